/*
 * Holds the compiled-in table of interface screen slots and the bounds-checked lookup that hands
 * out a row by slot code.
 */
#include "game/ui/ui_tables.h"

// The screen slots: bitmap, short name (the name of the screen's text resource) and twelve
// sounds (validate, cancel, move, special key, open, close, then the screen's own), one row
// per slot code. Rows without bitmap and name are free codes that no opener uses.

namespace velmora::game::ui {

// The lookup indexes by position, so each row's code must equal its place; the rows run from 0 to
// 36 in order with none skipped. Each sound entry is a sound number, or -1 where the row has none,
// and the fourth field is 0 in every row. Row 14 has a bitmap but no name, while rows 34 and 35
// have a name but no bitmap, so either field can be null in a row that is in use. Rows 12 and 13
// use their cancel sound as their special-key sound too.
const Table<ScreenAsset, kScreenAssetCount> kScreenAssets{{
    {0, "sneak.bmp", "Sneak", 0, {6, 7, 5, -1, 14, 15, -1, -1, -1, -1, -1, -1}},
    {1, nullptr, nullptr, 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {2, "Multipla.bmp", "Multip", 0, {20, 21, 19, -1, 22, 23, -1, -1, -1, -1, -1, -1}},
    {3, nullptr, nullptr, 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {4, "Ascen.bmp", "Lift", 0, {28, -1, 27, -1, -1, 29, -1, -1, -1, -1, -1, -1}},
    {5, "Ecran36.bmp", "Term", 0, {20, 21, 19, -1, 22, 23, -1, -1, -1, -1, -1, -1}},
    {6, nullptr, nullptr, 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {7, "sneak.bmp", "Sneak", 0, {6, 7, 5, -1, 10, 11, -1, -1, -1, -1, -1, -1}},
    {8, nullptr, nullptr, 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {9, "sneak.bmp", "Sneak", 0, {6, 7, 5, -1, 10, 11, -1, 13, 8, 9, 12, -1}},
    {10, nullptr, nullptr, 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {11, "Ecran36.bmp", "Fsim", 0, {20, 21, 19, -1, 24, -1, -1, 26, -1, -1, -1, -1}},
    {12, "Gandhar.bmp", "Gand", 0, {36, 37, 35, 37, -1, -1, -1, 38, 39, -1, -1, -1}},
    {13, "Den00.bmp", "Den", 0, {31, 32, 30, 32, -1, -1, -1, 34, -1, -1, -1, -1}},
    {14, "Xanoir1.bmp", nullptr, 0, {41, -1, 42, -1, -1, -1, -1, 43, -1, -1, -1, -1}},
    {15, "Ecran36.bmp", "Surv", 0, {20, 21, 19, -1, 22, 23, -1, -1, -1, -1, -1, -1}},
    {16, "Ecran36.bmp", "Surv", 0, {20, 21, 19, -1, 22, 23, -1, -1, -1, -1, -1, -1}},
    {17, "Ecran36.bmp", "Surv", 0, {20, 21, 19, -1, 22, 23, -1, -1, -1, -1, -1, -1}},
    {18, "ecran36.bmp", "Arch", 0, {20, 21, 19, -1, 22, 23, -1, -1, -1, -1, -1, -1}},
    {19, "Ecran36.bmp", "Morg", 0, {20, 21, 19, -1, 22, 23, -1, -1, -1, -1, -1, -1}},
    {20, "boutiq.bmp", "Buy", 0, {20, 21, 19, -1, 22, 23, -1, 16, 18, -1, -1, -1}},
    {21, "boutiq.bmp", "Buy", 0, {20, 21, 19, -1, 22, 23, -1, 16, 18, -1, -1, -1}},
    {22, "boutiq.bmp", "Buy", 0, {20, 21, 19, -1, 22, 23, -1, 16, 18, -1, -1, -1}},
    {23, "boutiq.bmp", "Buy", 0, {20, 21, 19, -1, 22, 23, -1, 16, 18, -1, -1, -1}},
    {24, "boutiq.bmp", "Buy", 0, {20, 21, 19, -1, 22, 23, -1, 16, 18, -1, -1, -1}},
    {25, "boutiq.bmp", "Buy", 0, {20, 21, 19, -1, 22, 23, -1, 16, 18, -1, -1, -1}},
    {26, "boutiq.bmp", "Buy", 0, {20, 21, 19, -1, 22, 23, -1, 16, 18, -1, -1, -1}},
    {27, "boutiq.bmp", "Buy", 0, {20, 21, 19, -1, 22, 23, -1, 16, 18, -1, -1, -1}},
    {28, "boutiq.bmp", "Buy", 0, {20, 21, 19, -1, 22, 23, -1, 16, 18, -1, -1, -1}},
    {29, "gfxint.bmp", "Menu", 0, {1, 2, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {30, "gfxint.bmp", "Save", 0, {1, 2, 0, -1, 4, -1, -1, -1, -1, -1, -1, -1}},
    {31, "gfxint.bmp", "Pause", 0, {1, 2, 0, -1, 3, -1, -1, -1, -1, -1, -1, -1}},
    {32, "boutiq.bmp", "Buy", 0, {20, 21, 19, -1, 22, 23, -1, -1, -1, -1, -1, -1}},
    {33, "meca.BMP", "Meca", 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {34, nullptr, "Shoot", 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {35, nullptr, "Options", 0, {6, 7, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    {36, "shooting.bmp", "HScore", 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
}};

const ScreenAsset* screenAsset(int slot) {
    // Slot codes come from scripts and saved state: anything outside the table has no row.
    if (slot < 0 || slot >= kScreenAssetCount) {
        // Out-of-range codes give null, not a row. Free codes inside the range still return their
        // row, with a null bitmap and name.
        return nullptr;
    }
    // After the range check the index lies within the table, so the pointer refers to the
    // namespace-scope table and stays valid for the whole run.
    return &kScreenAssets[static_cast<std::size_t>(slot)];
}

}  // namespace velmora::game::ui
