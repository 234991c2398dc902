/*
 * Pins the compiled-in interface tables. A few rows are compared word for word; then come the
 * links between the tables, the marker bits of the flag words, the split of the text index, the
 * font letters, the page backgrounds and tile maps, the screen assets and the map place names. A
 * class lists its widgets through a slice of kClassWidgets, and a widget lists its elements
 * through a slice of kWidgetElements; each slice is given as a first index and a count.
 * kElementDisplay runs parallel to kElementDefs, row for row, and kClassDisplay runs parallel to
 * kClassDefs.
 */
#include "game/ui/ui_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/ui_sound_names.h"

namespace velmora::game::ui {
namespace {

// Casts a signed table index to a subscript with no range check.
std::size_t at(std::int32_t index) {
    return static_cast<std::size_t>(index);
}

template <typename Rows>
int indexOf(const Rows& rows, std::uint32_t id) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// --- The rows given in full ------------------------------------------------------------

TEST(UiTablesGiven, SneakFirstTab) {
    // Row 0 is checked in full. Its display row stores the same position twice, as x/y and as
    // normalX/normalY, while the highlighted position differs.
    const ElementDef& e = kElementDefs[0];
    EXPECT_EQ(e.id, 0x4DDFB0u);
    EXPECT_EQ(e.textIndex, 0);
    EXPECT_EQ(e.textRoutine, 0u);
    EXPECT_EQ(e.fontKey, static_cast<std::uint32_t>('S'));
    EXPECT_EQ(e.activationHandler, 0u);
    EXPECT_EQ(e.targetClass, 0);
    EXPECT_EQ(e.stateFlags, 0x20000040u);
    EXPECT_EQ(e.styleFlags, 0x40000302u);
    EXPECT_EQ(e.thirdFlags, 0u);

    const ElementDisplay& d = kElementDisplay[0];
    EXPECT_EQ(d.x, 15);
    EXPECT_EQ(d.y, 60);
    EXPECT_EQ(d.width, 63);
    EXPECT_EQ(d.height, 63);
    EXPECT_EQ(d.red, 20);
    EXPECT_EQ(d.green, 165);
    EXPECT_EQ(d.blue, 250);
    EXPECT_EQ(d.layer, 6);
    EXPECT_EQ(d.drawHook, 0u);
    EXPECT_EQ(d.staticText, nullptr);
    EXPECT_EQ(d.fontKey, 'S');
    EXPECT_EQ(d.displayByte, 0);
    EXPECT_EQ(d.highlightedX, 128);
    EXPECT_EQ(d.highlightedY, 193);
    EXPECT_EQ(d.normalX, 15);
    EXPECT_EQ(d.normalY, 60);
}

TEST(UiTablesGiven, SneakFirstObjectRow) {
    // Row 5 has no text line (-1) and no target class (-1), but it does have a text routine, an
    // activation handler and a draw hook.
    const ElementDef& e = kElementDefs[5];
    EXPECT_EQ(e.id, 0x4DE440u);
    EXPECT_EQ(e.textIndex, -1);
    EXPECT_EQ(e.textRoutine, 0x42AA00u);
    EXPECT_EQ(e.fontKey, static_cast<std::uint32_t>('J'));
    EXPECT_EQ(e.activationHandler, 0x49BC60u);
    EXPECT_EQ(e.targetClass, -1);
    EXPECT_EQ(e.styleFlags, 0x40000210u);
    EXPECT_EQ(e.thirdFlags, 0x80000001u);

    const ElementDisplay& d = kElementDisplay[5];
    EXPECT_EQ(d.x, 190);
    EXPECT_EQ(d.y, 100);
    EXPECT_EQ(d.width, 400);
    EXPECT_EQ(d.height, 20);
    EXPECT_EQ(d.red, 255);
    EXPECT_EQ(d.green, 0);
    EXPECT_EQ(d.blue, 0);
    EXPECT_EQ(d.layer, 6);
    EXPECT_EQ(d.drawHook, 0x49C090u);
    EXPECT_EQ(d.fontKey, 'J');
    // It heads a nine-row list.
    EXPECT_EQ(kWidgetDefs[2].elementCount, 9);
    EXPECT_EQ(kWidgetElements[at(kWidgetDefs[2].firstElement)], 5);
}

TEST(UiTablesGiven, StartMenuMessageLine) {
    const ElementDef& e = kElementDefs[46];
    EXPECT_EQ(e.id, 0x4CEC28u);
    // This row draws its text through kNumberedTextRoutine, and its display row also carries a
    // static string.
    EXPECT_EQ(e.textRoutine, kNumberedTextRoutine);
    EXPECT_EQ(e.fontKey, static_cast<std::uint32_t>('J'));
    EXPECT_EQ(e.styleFlags, 0x40000004u);
    EXPECT_EQ(e.thirdFlags, 0x80000010u);

    const ElementDisplay& d = kElementDisplay[46];
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 420);
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 60);
    EXPECT_EQ(d.red, 255);
    EXPECT_EQ(d.green, 255);
    EXPECT_EQ(d.blue, 255);
    ASSERT_NE(d.staticText, nullptr);
    EXPECT_STREQ(d.staticText, "No more saves available, you must delete a game");
}

TEST(UiTablesGiven, OnlyTwoRowsCarryAStaticText) {
    // Ids are collected in table order, so the expected vector also fixes that 0x4CEC28 comes
    // before 0x4C4418 in kElementDefs.
    std::vector<std::uint32_t> withText;
    for (std::size_t i = 0; i < kElementDisplay.size(); ++i) {
        if (kElementDisplay[i].staticText != nullptr) {
            withText.push_back(kElementDefs[i].id);
        }
    }
    EXPECT_EQ(withText, (std::vector<std::uint32_t>{0x4CEC28, 0x4C4418}));
    const int rings = indexOf(kElementDefs, 0x4C4418);
    ASSERT_GE(rings, 0);
    // The second static text is "{C}" followed by 19 spaces, 22 characters in all.
    EXPECT_EQ(std::string(kElementDisplay[at(rings)].staticText), "{C}" + std::string(19, ' '));
}

// --- Links between the tables ----------------------------------------------------------

TEST(UiTablesLinks, SizesMatchTheCounts) {
    // kWidgetElements holds 212 entries for 210 elements because two elements sit in two widgets
    // each, as a later test pins. Each display table matches its definition table in length.
    EXPECT_EQ(kClassDefs.size(), 52u);
    EXPECT_EQ(kClassWidgets.size(), 123u);
    EXPECT_EQ(kWidgetDefs.size(), 64u);
    EXPECT_EQ(kWidgetElements.size(), 212u);
    EXPECT_EQ(kElementDefs.size(), 210u);
    EXPECT_EQ(kElementDisplay.size(), 210u);
    EXPECT_EQ(kClassDisplay.size(), 52u);
    EXPECT_EQ(kClassTiles.size(), 9u);
    EXPECT_EQ(kScreenAssets.size(), 37u);
    EXPECT_EQ(kUiSoundNames.size(), static_cast<std::size_t>(kUiSoundNameCount));
    EXPECT_EQ(kUiSoundNameCount, 45);
}

// The slices of the classes cover kClassWidgets in order, without gap or overlap, and every
// entry names a widget; the same for the widgets over kWidgetElements.
TEST(UiTablesLinks, SlicesTileTheirListsAndIndicesAreInRange) {
    // next is the running end of the slices seen so far. With counts 2 and 3, class 0 must start
    // at 0, class 1 must start at 2, and the total must reach 5. Each count must also be positive.
    std::int32_t next = 0;
    for (std::size_t c = 0; c < kClassDefs.size(); ++c) {
        SCOPED_TRACE("class " + std::to_string(c));
        EXPECT_EQ(kClassDefs[c].firstWidget, next);
        EXPECT_GT(kClassDefs[c].widgetCount, 0);
        next += kClassDefs[c].widgetCount;
        EXPECT_LE(next, kClassWidgetCount);
    }
    EXPECT_EQ(next, kClassWidgetCount);
    // Every entry is a widget index, so it must lie in 0 to kWidgetDefCount - 1.
    for (const std::int32_t w : kClassWidgets) {
        EXPECT_GE(w, 0);
        EXPECT_LT(w, kWidgetDefCount);
    }

    next = 0;
    for (std::size_t w = 0; w < kWidgetDefs.size(); ++w) {
        SCOPED_TRACE("widget " + std::to_string(w));
        EXPECT_EQ(kWidgetDefs[w].firstElement, next);
        EXPECT_GT(kWidgetDefs[w].elementCount, 0);
        next += kWidgetDefs[w].elementCount;
        EXPECT_LE(next, kWidgetElementCount);
    }
    EXPECT_EQ(next, kWidgetElementCount);
    for (const std::int32_t e : kWidgetElements) {
        EXPECT_GE(e, 0);
        EXPECT_LT(e, kElementDefCount);
    }
}

TEST(UiTablesLinks, PositionsAndTargetsStayInsideTheirLists) {
    for (std::size_t c = 0; c < kClassDefs.size(); ++c) {
        SCOPED_TRACE("class " + std::to_string(c));
        const ClassDef& k = kClassDefs[c];
        // A parent of -1 is allowed, and a class may not be its own parent. currentWidget is a
        // position within the class's own slice, not a widget index, so it is bounded by
        // widgetCount.
        EXPECT_GE(k.parent, -1);
        EXPECT_LT(k.parent, kClassDefCount);
        EXPECT_NE(k.parent, static_cast<std::int32_t>(c));
        EXPECT_GE(k.currentWidget, 0);
        EXPECT_LT(k.currentWidget, k.widgetCount);
    }
    for (std::size_t w = 0; w < kWidgetDefs.size(); ++w) {
        SCOPED_TRACE("widget " + std::to_string(w));
        // selected is either -1 or a position within the widget's own slice.
        EXPECT_GE(kWidgetDefs[w].selected, -1);
        EXPECT_LT(kWidgetDefs[w].selected, kWidgetDefs[w].elementCount);
    }
    for (std::size_t e = 0; e < kElementDefs.size(); ++e) {
        SCOPED_TRACE("element " + std::to_string(e));
        // A target of -1 passes as no target; any other value must be a class index.
        EXPECT_GE(kElementDefs[e].targetClass, -1);
        EXPECT_LT(kElementDefs[e].targetClass, kClassDefCount);
    }
}

TEST(UiTablesLinks, IdsAreUniqueWithinEachTable) {
    // The set drops repeats, so equal sizes mean no duplicate id. Each row is also required to
    // have a non-zero id.
    const auto unique = [](const auto& rows) {
        std::set<std::uint32_t> ids;
        for (const auto& row : rows) {
            EXPECT_NE(row.id, 0u);
            ids.insert(row.id);
        }
        return ids.size() == rows.size();
    };
    EXPECT_TRUE(unique(kClassDefs));
    EXPECT_TRUE(unique(kWidgetDefs));
    EXPECT_TRUE(unique(kElementDefs));
}

TEST(UiTablesLinks, EveryElementBelongsToAWidgetAndOnlyTwoToTwo) {
    // Counts how often each element appears across all widget slices. Elements 30 and 202 appear
    // twice and every other element once, which is how 210 elements fill 212 entries.
    std::vector<int> uses(kElementDefs.size(), 0);
    for (const std::int32_t e : kWidgetElements) {
        ++uses[at(e)];
    }
    for (std::size_t e = 0; e < uses.size(); ++e) {
        SCOPED_TRACE("element " + std::to_string(e));
        EXPECT_EQ(uses[e], (e == 30 || e == 202) ? 2 : 1);
    }
}

TEST(UiTablesLinks, DerivedClassesNameTableClasses) {
    std::set<std::uint32_t> newIds;
    for (const DerivedClass& d : kDerivedClasses) {
        SCOPED_TRACE(std::to_string(d.id));
        // Each derived class must build on a class from the table. It may name a parent from the
        // table, and a parentId of 0 skips that check. Its id must be new, found neither in
        // kClassDefs nor twice among the derived classes, and its enter handler must be non-zero.
        EXPECT_GE(indexOf(kClassDefs, d.baseId), 0);
        if (d.parentId != 0) {
            EXPECT_GE(indexOf(kClassDefs, d.parentId), 0);
        }
        EXPECT_EQ(indexOf(kClassDefs, d.id), -1);
        EXPECT_NE(d.enterHandler, 0u);
        newIds.insert(d.id);
    }
    EXPECT_EQ(newIds.size(), kDerivedClasses.size());
    // The bases are the game page and the joypad page of the options screen.
    EXPECT_EQ(indexOf(kClassDefs, 0x4DD570), 28);
    EXPECT_EQ(indexOf(kClassDefs, 0x4DD848), 35);
}

// --- Words ---------------------------------------------------------------------------

TEST(UiTablesWords, FlagWordsKeepTheirNamingBits) {
    for (const ClassDef& k : kClassDefs) {
        SCOPED_TRACE(std::to_string(k.id));
        // The top three bits, masked by 0xE0000000, must equal the marker for the word's position.
        // Class words and the widget list word may instead be entirely zero, while element state
        // and style words always carry their marker.
        EXPECT_TRUE(k.behaviourFlags == 0 || (k.behaviourFlags & 0xE0000000u) == kFirstWordBit);
        EXPECT_TRUE(k.renderFlags == 0 || (k.renderFlags & 0xE0000000u) == kSecondWordBit);
        EXPECT_EQ(k.reserved, 0u);
    }
    for (const WidgetDef& w : kWidgetDefs) {
        SCOPED_TRACE(std::to_string(w.id));
        EXPECT_TRUE(w.firstListWord == 0 || (w.firstListWord & 0xE0000000u) == kFirstWordBit);
        // secondListWord, reserved and itemCount stay zero in every widget row.
        EXPECT_EQ(w.secondListWord, 0u);
        EXPECT_EQ(w.reserved, 0u);
        EXPECT_EQ(w.itemCount, 0);
    }
    for (const ElementDef& e : kElementDefs) {
        SCOPED_TRACE(std::to_string(e.id));
        EXPECT_EQ(e.stateFlags & 0xE0000000u, kFirstWordBit);
        EXPECT_EQ(e.styleFlags & 0xE0000000u, kSecondWordBit);
        // The third element word is either zero or marked with kThirdWordBit.
        EXPECT_TRUE(e.thirdFlags == 0 || (e.thirdFlags & 0xE0000000u) == kThirdWordBit);
    }
}

TEST(UiTablesWords, TextIndexHalves) {
    EXPECT_EQ(textLine(0xFFFF), -1);
    EXPECT_EQ(textSection(0xFFFF), 0);
    EXPECT_EQ(textLine(static_cast<std::int32_t>(0xFFFF0008u)), 8);
    EXPECT_EQ(textSection(static_cast<std::int32_t>(0xFFFF0008u)), -1);
    EXPECT_EQ(textLine(-1), -1);
    EXPECT_EQ(textSection(-1), -1);
    EXPECT_EQ(textLine(0x00010007), 7);
    EXPECT_EQ(textSection(0x00010007), 1);
}

// A text-bearing element names a font of the bitmap font set; one without text has 0xFF.
// The display row repeats the definition's font byte.
TEST(UiTablesWords, FontKeysNameBitmapFonts) {
    // hasText counts either a text routine or a static string. Only the low byte of fontKey is
    // tested against this set, and any higher bits are ignored here.
    const std::string_view fonts = "JSICL";
    for (std::size_t i = 0; i < kElementDefs.size(); ++i) {
        const ElementDef& e = kElementDefs[i];
        SCOPED_TRACE(std::to_string(i));
        const auto letter = static_cast<char>(e.fontKey & 0xFFu);
        const bool hasText = e.textRoutine != 0 || kElementDisplay[i].staticText != nullptr;
        if (hasText) {
            EXPECT_NE(fonts.find(letter), std::string_view::npos);
        }
        EXPECT_TRUE(fonts.find(letter) != std::string_view::npos || (e.fontKey & 0xFFu) == kNoFont);
        EXPECT_EQ(kElementDisplay[i].fontKey, e.fontKey & 0xFFu);
        // The display row's spare byte is 0 in every row.
        EXPECT_EQ(kElementDisplay[i].displayByte, 0);
    }
}

// --- Page backgrounds ----------------------------------------------------------------

TEST(UiTablesBackgrounds, ClassDisplayRows) {
    // Spells out which class row uses which tile map. Classes 10 to 36, 48 and 50 get -1.
    const auto tileMapOf = [](std::size_t c) {
        if (c <= 9) return 0;
        if (c >= 37 && c <= 39) return 1;
        if (c == 40 || c == 41) return 2;
        if (c == 42) return 3;
        if (c == 43) return 4;
        if (c == 44) return 5;
        if (c >= 45 && c <= 47) return 6;
        if (c == 49) return 7;
        if (c == 51) return 8;
        return -1;
    };
    for (std::size_t c = 0; c < kClassDisplay.size(); ++c) {
        SCOPED_TRACE(std::to_string(c));
        EXPECT_EQ(kClassDisplay[c].reserved, 0);
        // Only classes 11 to 17 name a background routine, and all seven name the same one.
        EXPECT_EQ(kClassDisplay[c].backgroundRoutine, (c >= 11 && c <= 17) ? 0x476490u : 0u);
        EXPECT_EQ(kClassDisplay[c].tileMap, tileMapOf(c));
    }
}

TEST(UiTablesBackgrounds, TileMapsNameBitmapTiles) {
    // Maps 0, 1, 5, 6 and 7 begin with tiles 0 to 9 in order, and map 3 begins with tiles 70 to
    // 79.
    for (const std::size_t map : {0u, 1u, 5u, 6u, 7u}) {
        for (std::int8_t i = 0; i < 10; ++i) {
            EXPECT_EQ(kClassTiles[map][at(i)], i) << "map " << map;
        }
    }
    for (std::int8_t i = 0; i < 10; ++i) {
        EXPECT_EQ(kClassTiles[3][at(i)], 70 + i);
    }
    // The digit lock's page never shows the last two tile columns, where its wheels' digit
    // strip lies, and shows every other tile where it stands.
    for (std::int8_t i = 0; i < 80; ++i) {
        SCOPED_TRACE(static_cast<int>(i));
        // tile / 10 must equal i / 10, and tile % 10 must stay below 8. So entry 18 may hold 10 to
        // 17, but not 18 or 19.
        const std::int8_t tile = kClassTiles[4][at(i)];
        EXPECT_LT(tile % 10, 8);
        EXPECT_EQ(tile / 10, i / 10);
        if (i % 10 < 8) EXPECT_EQ(tile, i);
    }
    // Every tile of every map lies in 0 to 79.
    for (const auto& map : kClassTiles) {
        for (const std::int8_t tile : map) {
            EXPECT_GE(tile, 0);
            EXPECT_LT(tile, 80);
        }
    }
}

// --- Screen assets -------------------------------------------------------------------

TEST(UiTablesScreenAssets, LookupByCode) {
    // -1, 37 and 1 << 30 all miss and give null. Every slot below kScreenAssetCount is found, slot
    // 36 among them.
    EXPECT_EQ(screenAsset(-1), nullptr);
    EXPECT_EQ(screenAsset(37), nullptr);
    EXPECT_EQ(screenAsset(1 << 30), nullptr);
    const ScreenAsset* high = screenAsset(36);
    ASSERT_NE(high, nullptr);
    EXPECT_STREQ(high->shortName, "HScore");
    EXPECT_STREQ(high->bitmap, "shooting.bmp");
    for (int slot = 0; slot < kScreenAssetCount; ++slot) {
        ASSERT_NE(screenAsset(slot), nullptr);
        // Each row records its own slot number, so a row out of order fails here. Its sounds hold
        // -1 or an index into kUiSoundNames.
        EXPECT_EQ(screenAsset(slot)->slot, slot);
        EXPECT_EQ(screenAsset(slot)->drawOptions, 0u);
        for (const std::int32_t sound : screenAsset(slot)->sounds) {
            EXPECT_GE(sound, -1);
            EXPECT_LT(sound, kUiSoundNameCount);
        }
    }
}

TEST(UiTablesScreenAssets, FreeCodesAndRepeatedRows) {
    // These slots still have rows, but with no bitmap, no short name and only -1 sounds.
    for (const int slot : {1, 3, 6, 8, 10}) {
        EXPECT_EQ(screenAsset(slot)->bitmap, nullptr);
        EXPECT_EQ(screenAsset(slot)->shortName, nullptr);
        for (const std::int32_t sound : screenAsset(slot)->sounds) {
            EXPECT_EQ(sound, -1);
        }
    }
    // The terminal slots 16 to 19 play the sounds of slot 15; the shops 20 to 28 are alike.
    for (const int slot : {16, 17, 18, 19}) {
        EXPECT_EQ(screenAsset(slot)->sounds, screenAsset(15)->sounds) << slot;
    }
    EXPECT_STREQ(screenAsset(18)->bitmap, "ecran36.bmp");
    EXPECT_STREQ(screenAsset(18)->shortName, "Arch");
    // Slot 20 sets the sounds for slots 21 to 28; slot 20's own bitmap and name are not checked
    // here.
    for (int slot = 21; slot <= 28; ++slot) {
        EXPECT_STREQ(screenAsset(slot)->bitmap, "boutiq.bmp");
        EXPECT_STREQ(screenAsset(slot)->shortName, "Buy");
        EXPECT_EQ(screenAsset(slot)->sounds, screenAsset(20)->sounds) << slot;
    }
    // Two rows are only partly empty: slot 14 has no short name, and slot 34 has no bitmap but
    // keeps a short name.
    EXPECT_EQ(screenAsset(14)->shortName, nullptr);
    EXPECT_EQ(screenAsset(34)->bitmap, nullptr);
    EXPECT_STREQ(screenAsset(34)->shortName, "Shoot");
}

// --- Map tables ----------------------------------------------------------------------

TEST(UiTablesMap, DistrictsAreNumberedUpperCaseNames) {
    const char* names[] = {"ANEKBAH", "QALISAR", "JAUNPUR", "LAHOREH"};
    // Zone i must carry number i and the i-th of these names. names holds four entries, so
    // kMapZones may have at most four rows.
    for (std::size_t i = 0; i < kMapZones.size(); ++i) {
        EXPECT_EQ(kMapZones[i].number, static_cast<std::int32_t>(i));
        EXPECT_STREQ(kMapZones[i].name, names[i]);
        EXPECT_LT(kMapZones[i].zExtent, 0.0f);
        EXPECT_GT(kMapZones[i].xExtent, 0.0f);
    }
}

TEST(UiTablesMap, PlaceNamesAreWindows1252AndNulPadded) {
    // Copies the bytes up to the first NUL, so the comparisons see the raw bytes with no
    // re-encoding.
    const auto bytes = [](const MapPlace& place) { return std::string(place.name); };
    EXPECT_EQ(bytes(kMapPlaces[6]), std::string("Buchgesch") + '\xE4' + "ft Sektor 9");
    EXPECT_EQ(bytes(kMapPlaces[14]), std::string("Jard") + '\xED' + "n - C/Iliam, 572");
    // "Buchgesch" is 9 bytes, the single byte 0xE4 adds 1, and "ft Sektor 9" adds 11, giving 21. A
    // UTF-8 encoding of the same name would take 22.
    EXPECT_EQ(bytes(kMapPlaces[6]).size(), 21u);  // one byte per letter, not two
    EXPECT_EQ(bytes(kMapPlaces[0]), "Bookstore Sector 9");
    for (std::size_t row = 0; row < kMapPlaces.size(); ++row) {
        const MapPlace& place = kMapPlaces[row];
        const std::size_t length = std::strlen(place.name);
        // A length below sizeof name guarantees a NUL inside the array. Every byte after that NUL
        // must be NUL too.
        ASSERT_LT(length, sizeof place.name);
        for (std::size_t i = length; i < sizeof place.name; ++i) {
            EXPECT_EQ(place.name[i], '\0');
        }
        for (std::size_t i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(place.name[i]);
            // The only bytes above ASCII are the two accented letters, never a UTF-8 lead byte.
            EXPECT_TRUE(byte < 0x80 || byte == 0xE4 || byte == 0xED) << row;
        }
        // The three places repeat in every language at the same positions.
        const MapPlace& english = kMapPlaces[row % 3];
        // row % 3 maps row 6 to row 0 and row 14 to row 2. So each group of three rows shares the
        // coordinates of the first three rows.
        EXPECT_EQ(place.x, english.x);
        EXPECT_EQ(place.y, english.y);
        EXPECT_EQ(place.z, english.z);
    }
}

}  // namespace
}  // namespace velmora::game::ui
