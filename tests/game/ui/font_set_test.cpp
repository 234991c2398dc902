/*
 * Checks the font set from screen size to glyph store. A screen size maps to a scale, and a
 * changed scale rebuilds every entry's glyph store by bilinear blending. Strings are measured with
 * per-font spacing and default widths. FNT files are loaded in table order, with refusals when
 * glyphs or scaled stores grow too large. A FontSetSlot caches a failed load until the scale or
 * the installation changes. Entries are built in memory or written as FNT bytes into a temporary
 * directory that GameFiles reads.
 */
#include "game/ui/font_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/ui/font_set_slot.h"
#include "game/ui/font_table.h"
#include "tests/game/ui/font_fixtures.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/temp_dir.h"

namespace velmora::game {
namespace {

using fonttest::entry;
using fonttest::fntFile;
using fonttest::GlyphSpec;

// Copies the glyph's pixel span into a vector so EXPECT_EQ can compare it with a literal list and
// print both sides on failure.
std::vector<std::uint8_t> levelsOf(const FontSet::Entry& e, std::uint8_t code) {
    const auto span = e.glyphPixels(code);
    return {span.begin(), span.end()};
}

// The scale is the smaller of width/640 and height/480, rounded to eighths and never below 1. For
// example, 1920 x 1080 gives min(3, 2.25) = 2.25, and 600 x 480 gives 0.9375, which is raised to
// 1. Zero or negative sides also give 1.
TEST(FontScale, StepsOfAnEighthThatNeverShrink) {
    struct Case {
        int width, height;
        double scale;
    };
    const Case cases[] = {
        {640, 480, 1.0},  {720, 480, 1.0},   {600, 480, 1.0},  {0, 480, 1.0},    {640, -1, 1.0},
        {1280, 960, 2.0}, {800, 600, 1.25},  {1920, 1080, 2.25}, {3840, 2160, 4.5},
        {1000, 960, 1.625},  // 1.5625 x 8 = 12.5 rounds away from zero to 13
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fontScaleForScreen(c.width, c.height), c.scale) << c.width << " x " << c.height;
    }
}

// Scales below 1 and NaN leave the set at scale 1 without a rebuild. Setting the same scale twice
// rebuilds only once.
TEST(FontSet, ScaleChangesRebuildOnceAndRoundSides) {
    FontSet set({entry('I', 2, 15, 36, {{'a', 1, 1, 0, {}}, {'b', 3, 3, -1, {}}})});
    set.setScale(0.5);  // counts as 1: nothing to do
    set.setScale(std::nan(""));
    EXPECT_EQ(set.rebuilds(), 0u);
    set.setScale(1.25);
    set.setScale(1.25);
    EXPECT_EQ(set.rebuilds(), 1u);
    const FontSet::Entry* e = set.find('I');
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->glyphs['a'].width, 1);  // round(1.25)
    EXPECT_EQ(e->glyphs['b'].width, 4);  // round(3.75)
    // -1 x 1.25 = -1.25 rounds to -1. The adjust is scaled like the sides, as the scale-two test
    // shows with 3 becoming 6.
    EXPECT_EQ(e->glyphs['b'].adjust, -1);
    EXPECT_EQ(e->spacing, 3);            // round(2.5), away from zero
    EXPECT_EQ(e->defaultWidth, 19);      // round(18.75)
    // 36 x 1.25 = 45 exactly.
    EXPECT_EQ(e->height, 45);
    set.setScale(1000.0);
    EXPECT_EQ(set.scale(), FontSet::kMaxScale);
    set.setScale(0.0);
    // Three rebuilds: 1.25, the clamped maximum, and the return to 1. The repeated 1.25 added
    // none.
    EXPECT_EQ(set.rebuilds(), 3u);
    EXPECT_EQ(set.find('I')->pixels, set.baseEntries()[0].pixels) << "back at scale 1 the base entry is used";
}

// At scale 2 every side doubles, so spacing -1 becomes -2, default width 6 becomes 12 and height
// 17 becomes 34.
TEST(FontSet, BilinearRebuildAtScaleTwo) {
    // Levels above 31 count as 31 before blending.
    FontSet set({entry('I', -1, 6, 17, {{'h', 2, 1, 0, {0, 40}}, {'d', 2, 2, 3, {0, 31, 31, 31}}})});
    set.setScale(2.0);
    const FontSet::Entry& e = *set.find('I');
    EXPECT_EQ(e.spacing, -2);
    EXPECT_EQ(e.defaultWidth, 12);
    EXPECT_EQ(e.height, 34);
    // The fixture's store leads with 8 zero bytes, but a rebuilt store leads with 2048 zero bytes,
    // so every glyph offset lands at or past 2048.
    ASSERT_GE(e.pixels.size(), 2048u);
    EXPECT_EQ(std::vector<std::uint8_t>(e.pixels.begin(), e.pixels.begin() + 2048), std::vector<std::uint8_t>(2048, 0));
    EXPECT_GE(e.glyphs['h'].pixelOffset, 2048u);

    // Source x for output column i is (i + 0.5) / 2 - 0.5: -0.25, 0.25, 0.75, 1.25.
    EXPECT_EQ(e.glyphs['h'].width, 4);
    EXPECT_EQ(e.glyphs['h'].height, 2);
    // With source levels 0 and 31 (40 clamped), column 1 at x 0.25 blends 0.75 x 0 + 0.25 x 31 =
    // 7.75, which rounds to 8. Column 2 gives 23.25, which rounds to 23. Columns outside the
    // source take the nearest edge. The single source row makes both output rows alike.
    EXPECT_EQ(levelsOf(e, 'h'), (std::vector<std::uint8_t>{0, 8, 23, 31, 0, 8, 23, 31}));

    // Rows blend the same way: row 1 = 0.75 x top + 0.25 x bottom, and so on.
    EXPECT_EQ(e.glyphs['d'].adjust, 6);
    // Each blend rounds to nearest, so 13.5625 becomes 14 and 25.1875 becomes 25. The corner
    // column stays 31 on every row.
    EXPECT_EQ(levelsOf(e, 'd'), (std::vector<std::uint8_t>{0, 8, 23, 31,     //
                                                           8, 14, 25, 31,    // 7.75, 13.5625, 25.1875, 31
                                                           23, 25, 29, 31,   // 23.25, 25.1875, 29.0625, 31
                                                           31, 31, 31, 31}));
    // A rebuild only scales glyphs that exist; it adds none.
    EXPECT_FALSE(e.hasGlyph('x'));
}

TEST(FontSet, MeasuresWithSpacingDefaultsAndTheFirstFontForUnknownKeys) {
    // Both fonts hold 'a' 4 wide and 'b' 5 wide. Each glyph advances by its width plus the font's
    // spacing.
    FontSet set({entry('D', 1, 6, 17, {{'a', 4, 2, 0, {}}, {'b', 5, 2, 0, {}}}),
                 entry('R', -1, 6, 17, {{'a', 4, 2, 0, {}}, {'b', 5, 2, 0, {}}})});
    EXPECT_EQ(set.stringWidth("ab", 'D'), 5 + 6);
    EXPECT_EQ(set.stringWidth(std::string_view("ab\0b", 4), 'D'), 11) << "stops at the NUL";
    EXPECT_EQ(set.stringWidth("ab", 'R'), 3 + 4) << "negative spacing: narrower than the glyphs";
    EXPECT_EQ(set.stringWidth("a?", 'D'), 5 + 7) << "no glyph: default width plus spacing";
    EXPECT_EQ(set.stringWidth("", 'D'), 0);
    EXPECT_EQ(set.stringWidth("ab", 'Z'), 11) << "an unknown key measures with the first font";
    EXPECT_EQ(set.glyphWidth('b', 'R'), 5);
    // Code 300 has no glyph in 'R', so its advance is the default width 6 plus spacing -1 = 5.
    // glyphWidth above returns the bare width without spacing.
    EXPECT_EQ(set.glyphAdvance(300, 'R'), 5);
    EXPECT_EQ(set.vectorUnitsToPixels('R'), 0.0);
}

TEST(FontSet, LoadsTheTableInOrderAndNamesTheFailingFont) {
    testkit::TempDir dir;
    for (const FontRow& row : kFontTable) {
        // Every font of the table gets the same one-glyph file, a 5 x 7 'A' with adjust 1.
        dir.write("FONTS/" + std::string(row.name) + ".FNT", fntFile({{'A', 5, 7, 1, {}}}));
    }
    GameFiles files{dir.path()};
    auto loaded = FontSet::load(files);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    const FontSet& set = loaded.value();
    ASSERT_EQ(set.activeEntries().size(), 13u);
    for (std::size_t i = 0; i < kFontTable.size(); ++i) {
        const FontSet::Entry& e = set.activeEntries()[i];
        EXPECT_EQ(e.key, kFontTable[i].key);
        EXPECT_EQ(e.name, kFontTable[i].name);
        EXPECT_EQ(e.spacing, kFontTable[i].spacing);
        EXPECT_EQ(e.height, kFontTable[i].height);
        EXPECT_EQ(e.glyphs['A'].width, 5);
        // 35 = 5 x 7 pixels, read back from the loaded store.
        EXPECT_EQ(e.glyphPixels('A').size(), 35u);
    }
    EXPECT_EQ(set.find('R')->spacing, -1);

    // 100 bytes cannot hold the 2048-byte glyph table. The error is prefixed with "Fonts: " and
    // the font's name.
    dir.write("FONTS/DIALOGUE.FNT", std::vector<std::uint8_t>(100, 0));
    auto damaged = FontSet::load(files);
    ASSERT_FALSE(damaged.ok());
    EXPECT_EQ(damaged.error().message, "Fonts: DIALOGUE: FNT: file shorter than the glyph table");

    // A glyph larger than any screen font is refused before a rebuild could size a store
    // from it.
    dir.write("FONTS/DIALOGUE.FNT", fntFile({{'A', 5, 7, 1, {}}}));
    // Width 300 exceeds the 256-pixel limit. The message gives the glyph code in decimal, 65 for
    // 'A'.
    dir.write("FONTS/MENUINTR.FNT", fntFile({{'A', 300, 2, 0, {}}}));
    auto huge = FontSet::load(files);
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error().message, "Fonts: MENUINTR: glyph 65 larger than 256 pixels");

    std::filesystem::remove(dir.path() / "FONTS" / "MENUINTR.FNT");
    auto missing = FontSet::load(files);
    ASSERT_FALSE(missing.ok());
    // A missing file fails load with the file reader's own message, with no font prefix added.
    EXPECT_EQ(missing.error().message, files.read("FONTS/MENUINTR.FNT").error().message)
        << "the reader's text, unchanged";
}

TEST(FontSet, LoadBoundsTheStoresARebuildAtTheLargestScaleWouldMake) {
    // Each font file's glyphs share one block, so the files stay small whatever they name;
    // a 256 x 256 glyph becomes 4 MiB at scale 8.
    using Files = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;
    const auto everyFont = [](const auto& file) {
        Files files;
        for (const FontRow& row : kFontTable) files.emplace_back(std::string(row.name), file(row));
        return files;
    };
    // Each font holds one 5 x 7 glyph. withMenuFont replaces only files[0], the first table row,
    // which the expected messages name MENUINTR.
    const auto small = everyFont([](const FontRow&) { return fntFile({{'A', 5, 7, 1, {}}}); });
    const auto withMenuFont = [&](std::vector<std::uint8_t> menu) {
        Files files = small;
        files[0].second = std::move(menu);
        return files;
    };
    struct Case {
        const char* what;
        Files files;
        const char* message;  // null: loads
    };
    // One 256 x 256 glyph is 64 KiB, and at scale 8 it grows 64-fold to 4 MiB. Sixteen such glyphs
    // reach 64 MiB and eight reach 32 MiB; the store's lead adds to each total. Seven give 28 MiB,
    // under one font's 32 MiB. Across 13 fonts, 13 x 28 = 364 MiB, past the 128 MiB total bound.
    const Case cases[] = {
        {"sixteen full-size glyphs: 64 MiB scaled",
         withMenuFont(fonttest::sharedBlockFntFile('A', 'P', 256, 256)),
         "Fonts: MENUINTR: glyphs larger than a screen font in total: 65 MiB at the largest scale, at most 32 MiB"},
        {"eight full-size glyphs and the store's lead: just past one font's bound",
         withMenuFont(fonttest::sharedBlockFntFile('A', 'H', 256, 256)),
         "Fonts: MENUINTR: glyphs larger than a screen font in total: 33 MiB at the largest scale, at most 32 MiB"},
        {"seven full-size glyphs in one font", withMenuFont(fonttest::sharedBlockFntFile('A', 'G', 256, 256)), nullptr},
        {"seven full-size glyphs in every font: 364 MiB together",
         everyFont([](const FontRow&) { return fonttest::sharedBlockFntFile('A', 'G', 256, 256); }),
         "Fonts: glyphs larger than the screen fonts in total: 365 MiB at the largest scale, at most 128 MiB"},
        // Larger than the screen fonts can be: every code from the space up has a glyph as
        // wide as the font's line height and a quarter taller than it.
        {"fonts larger than the game's",
         everyFont([](const FontRow& row) {
             // Codes 32 through 255 make 224 glyphs per font, all sharing one block. This set must
             // load, so neither bound refuses fonts of this size.
             return fonttest::sharedBlockFntFile(' ', 255, row.height, static_cast<std::int16_t>(row.height * 5 / 4));
         }),
         nullptr},
    };
    for (const Case& c : cases) {
        testkit::TempDir dir;
        // A fresh directory for each case keeps one case's files from leaking into the next.
        for (const auto& [name, bytes] : c.files) dir.write("FONTS/" + name + ".FNT", bytes);
        const auto loaded = FontSet::load(GameFiles{dir.path()});
        if (c.message) {
            ASSERT_FALSE(loaded.ok()) << c.what;
            EXPECT_EQ(loaded.error().message, c.message) << c.what;
        } else {
            EXPECT_TRUE(loaded.ok()) << c.what << ": " << loaded.error().message;
        }
    }
}

// The fuzz target of the font set's bounds starts from fonts (after their scale byte, each
// standing as every font of the table) that load and that meet each bound.
TEST(FontSet, FuzzSeedsLoadAndMeetEveryBound) {
    std::set<std::string> outcomes;
    // Each seed's first byte is skipped, and the rest is written as every font of the table.
    for (const std::vector<std::uint8_t>& seed : testkit::fuzzSeeds("font_set_fuzz")) {
        ASSERT_FALSE(seed.empty());
        testkit::TempDir dir;
        for (const FontRow& row : kFontTable) {
            dir.write("FONTS/" + std::string(row.name) + ".FNT", std::vector<std::uint8_t>(seed.begin() + 1, seed.end()));
        }
        const auto loaded = FontSet::load(GameFiles{dir.path()});
        const std::string message = loaded.ok() ? "loads" : loaded.error().message;
        // Without the sizes, which follow "in total".
        const std::size_t total = message.find(" in total");
        // Cutting after " in total", whose 9 characters are kept, drops the sizes. Seeds that
        // differ only in sizes then count as one outcome.
        outcomes.insert(total == std::string::npos ? message : message.substr(0, total + 9));
    }
    // The set must match exactly: every seed loads or hits one of these refusals, and each refusal
    // is reached by some seed.
    EXPECT_EQ(outcomes, (std::set<std::string>{"loads", "Fonts: MENUINTR: glyph 65 larger than 256 pixels",
                                               "Fonts: MENUINTR: glyphs larger than a screen font in total",
                                               "Fonts: glyphs larger than the screen fonts in total"}));
}

TEST(FontSetSlot, RemembersAFailedLoadUntilTheScaleOrInstallationChanges) {
    testkit::TempDir dir;
    GameFiles files{dir.path()};
    FontSetSlot slot;
    // Five gets on an empty directory make one load attempt. The later four count as repeats of
    // the first error.
    for (int call = 0; call < 5; ++call) EXPECT_EQ(slot.get(files, 1.0), nullptr);
    EXPECT_EQ(slot.loadAttempts(), 1u);
    ASSERT_EQ(slot.errors().size(), 1u);
    EXPECT_EQ(slot.errors().repeats(0), 4u);
    // MENUINTR is the first row, so it is the first file found missing.
    EXPECT_NE(slot.errors()[0].find("MENUINTR"), std::string::npos) << slot.errors()[0];

    for (const FontRow& row : kFontTable) {
        dir.write("FONTS/" + std::string(row.name) + ".FNT", fntFile({{'A', 2, 2, 0, {}}}));
    }
    // Writing valid files does not trigger a reload; only a changed scale or installation does.
    EXPECT_EQ(slot.get(files, 1.0), nullptr) << "the failure holds while nothing changed";
    EXPECT_EQ(slot.loadAttempts(), 1u);

    FontSet* set = slot.get(files, 2.0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(slot.loadAttempts(), 2u);
    EXPECT_EQ(set->scale(), 2.0);
    // The 2 x 2 'A' doubles to 4 at scale 2.
    EXPECT_EQ(set->find('I')->glyphs['A'].width, 4);
    // The same pointer comes back, and no new load is attempted.
    EXPECT_EQ(slot.get(files, 2.0), set);
    EXPECT_EQ(slot.loadAttempts(), 2u);

    testkit::TempDir other;
    GameFiles elsewhere{other.path()};
    EXPECT_EQ(slot.get(elsewhere, 2.0), nullptr) << "another installation is loaded anew";
    EXPECT_EQ(slot.loadAttempts(), 3u);
    ASSERT_EQ(slot.errors().size(), 1u) << "the same text: counted, not listed again";
    // Six repeats: four from the first loop, one from the unchanged call after the files were
    // written, and one from this new installation's failure.
    EXPECT_EQ(slot.errors().repeats(0), 6u);
}

TEST(Cp1252, HighBytesFollowTheCodePage) {
    EXPECT_EQ(cp1252ToUnicode(0x80), 0x20ACu);
    EXPECT_EQ(cp1252ToUnicode(0x9F), 0x0178u);
    // These five bytes have no character in the code page and map to 0.
    for (const std::uint8_t undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(cp1252ToUnicode(undefined), 0u);
    EXPECT_EQ(cp1252ToUnicode('A'), 0x41u);
    // Bytes from 0xA0 upward map to the same Unicode value, as 0xE9 shows.
    EXPECT_EQ(cp1252ToUnicode(0xE9), 0xE9u);
}

}  // namespace
}  // namespace velmora::game
