#include "game/ui/ui_tables.h"

// The three pages that the options screen adds to the game's own options pages. Each is a
// copy of its base class (widget list, leave and update handlers, flags and display row)
// with its own id, enter handler and, when nonzero, parent; the engine appends them after
// the table classes.

namespace velmora::game::ui {

const Table<DerivedClass, kDerivedClassCount> kDerivedClasses{{
    {0xE0000100, 0x4DD570, 0xE0000101, 0},         // Interface Enhancement, a copy of the game page
    {0xE0000102, 0x4DD848, 0xE0000103, 0x4DD438},  // Joypad Enhancement, under the options main page
    {0xE0000104, 0x4DD570, 0xE0000105, 0},         // Video Enhancement, a copy of the game page
}};

}  // namespace velmora::game::ui
