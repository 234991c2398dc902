/*
 * Checks checkTrueType, which validates a TrueType font, or the first font of a collection,
 * against a small font from TrueTypeBuilder that each test damages in place. The helpers read and
 * write big-endian fields and find tables through the directory, so each case changes a field of
 * the directory, head, maxp, loca, glyf or cmap and expects one exact message. A font that passes
 * reports where it starts and how many glyphs it has. It also lists which glyphs are undrawable
 * because their points stray far from their stated box or they use such a glyph.
 */
#include "formats/truetype.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/truetype_builder.h"

namespace velmora::formats {
namespace {

using testkit::TrueTypeBuilder;
using Bytes = std::vector<std::uint8_t>;

// Three glyphs are added but the check counts four, so glyph 1 is 'A', glyph 2 the empty ' ' and
// glyph 3 'B', spanning 0..1000; the cases below rely on these indices.
Bytes font() { return TrueTypeBuilder().square('A', 100, 0, 500, 700).empty(' ').square('B', 0, 0, 1000, 1000).build(); }

// Big-endian, as sfnt fields are; b must already hold the bytes being written.
void putU16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
void putU32(Bytes& b, std::size_t at, std::uint32_t v) {
    putU16(b, at, static_cast<std::uint16_t>(v >> 16));
    putU16(b, at + 2, static_cast<std::uint16_t>(v));
}
std::uint32_t getU32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
}
// The directory record of a table.
std::size_t record(const Bytes& b, const char* tag) {
    // Records are 16 bytes long and start at offset 12, after the offset table. The loop has no
    // end bound, so the tag must be present.
    for (std::size_t rec = 12;; rec += 16) {
        if (std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(rec))) return rec;
    }
}
// Where glyph i's bytes start (the builder writes long loca offsets).
std::size_t glyphAt(const Bytes& b, std::size_t i) {
    // Each long loca entry is 4 bytes and holds an offset from the start of glyf.
    return TrueTypeBuilder::table(b, "glyf").first + getU32(b, TrueTypeBuilder::table(b, "loca").first + 4 * i);
}

TEST(TrueTypeCheck, AcceptsTheBuiltFontAndItsFirstFontInACollection) {
    const Bytes f = font();
    const auto plain = checkTrueType(f);
    ASSERT_TRUE(plain.ok()) << plain.error().message;
    EXPECT_EQ(plain.value().fontStart, 0u);
    EXPECT_EQ(plain.value().glyphCount, 4u);

    // A collection of one: its header, then the font with every table offset moved along.
    Bytes ttc = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16};
    // The collection header is the tag, version 1.0, a count of one font and that font's offset,
    // 16. Directory offsets count from the file start, so each of the builder's seven records has
    // its offset field (at +8) raised by 16.
    Bytes moved = f;
    for (std::size_t rec = 12; rec < 12 + 16 * 7; rec += 16) putU32(moved, rec + 8, getU32(moved, rec + 8) + 16);
    ttc.insert(ttc.end(), moved.begin(), moved.end());
    const auto collection = checkTrueType(ttc);
    ASSERT_TRUE(collection.ok()) << collection.error().message;
    EXPECT_EQ(collection.value().fontStart, 16u);
}

TEST(TrueTypeCheck, RefusesWhatTheRasteriserWouldReadOutOfBounds) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* message;
    };
    // Offsets used: numTables at 4; a record's offset at +8 and length at +12; indexToLocFormat at
    // head+50, past a 40-byte head; numGlyphs at maxp+4. loca+16 is entry 4, where glyph 3 ends,
    // so a huge value pushes glyph 3 out of glyf. A simple glyph's first contour end is at +10,
    // after its count and box, so 60000 claims 60001 points.
    const Case cases[] = {
        {"not a font", [](Bytes& b) { b[0] = 'X'; }, "TrueType: not a font"},
        {"directory past the end", [](Bytes& b) { putU16(b, 4, 500); }, "TrueType: table directory outside the file"},
        {"head past the end", [](Bytes& b) { putU32(b, record(b, "head") + 8, static_cast<std::uint32_t>(b.size())); },
         "TrueType: table head outside the file"},
        {"head cut short", [](Bytes& b) { putU32(b, record(b, "head") + 12, 40); }, "TrueType: head too short"},
        {"unknown loca format", [](Bytes& b) { putU16(b, TrueTypeBuilder::table(b, "head").first + 50, 2); },
         "TrueType: unknown glyph index format"},
        {"more glyphs than loca holds", [](Bytes& b) { putU16(b, TrueTypeBuilder::table(b, "maxp").first + 4, 40); },
         "TrueType: loca shorter than the glyph count"},
        {"glyph past glyf", [](Bytes& b) { putU32(b, TrueTypeBuilder::table(b, "loca").first + 16, 0x7FFFFFF0u); },
         "TrueType: glyph 3 outside glyf"},
        {"contour end beyond the glyph's points",
         [](Bytes& b) { putU16(b, glyphAt(b, 1) + 10, 60000); }, "TrueType: glyph 1: flags outside the glyph"},
        {"last contour a single off-curve point",
         [](Bytes& b) {
             putU16(b, glyphAt(b, 1) + 10, 0);  // one point
             b[glyphAt(b, 1) + 14] = 0;         // off the curve, 16-bit coordinates
         },
         "TrueType: glyph 1: last contour is one off-curve point"},
        {"composite naming itself",
         [](Bytes& b) {
             // A contour count of 0xFFFF (-1) marks a composite; its first component's flags sit
             // at +10 and its glyph index at +12.
             const std::size_t g = glyphAt(b, 1);
             putU16(b, g, 0xFFFF);             // composite
             putU16(b, g + 10, 0x0002);        // offsets in bytes, last component
             putU16(b, g + 12, 1);             // glyph 1: itself
         },
         "TrueType: glyph 1: components form a circle"},
        {"composite placed by points",
         [](Bytes& b) {
             // Flags 0 leave the x/y-offset bit clear, so the two arguments would name points to
             // match.
             const std::size_t g = glyphAt(b, 1);
             putU16(b, g, 0xFFFF);
             putU16(b, g + 10, 0x0000);
             putU16(b, g + 12, 3);
         },
         "TrueType: glyph 1: component placed by matching points"},
        {"composite moved out of range",
         [](Bytes& b) {
             const std::size_t g = glyphAt(b, 1);
             putU16(b, g, 0xFFFF);
             putU16(b, g + 10, 0x0003);        // 16-bit offsets
             putU16(b, g + 12, 3);
             putU16(b, g + 14, 32000);         // glyph 3 reaches x 1000: 33000 overflows
             putU16(b, g + 16, 0);
         },
         "TrueType: glyph 1: component moved out of range"},
        {"cmap subtable past the table",
         [](Bytes& b) { putU32(b, TrueTypeBuilder::table(b, "cmap").first + 8, 0xFFFF); },
         "TrueType: character map outside the cmap table"},
        {"cmap search hints that leave the segments",
         [](Bytes& b) { putU16(b, TrueTypeBuilder::table(b, "cmap").first + 12 + 12, 200); },
         "TrueType: character map search hints do not match its segments"},
        {"cmap glyph ids past the table",
         [](Bytes& b) {
             // The first segment's range offset (after 4 x 4 segment words of 2 bytes).
             const std::size_t sub = TrueTypeBuilder::table(b, "cmap").first + 12;
             // In cmap, +4 and +8 are the first encoding record's platform id and subtable offset;
             // the format 4 subtable follows at +12, with its rangeShift 12 bytes in. Here 0xFFF0
             // as the first idRangeOffset sends glyph id lookups past the table.
             putU16(b, sub + 14 + 2 * 4 + 2 + 2 * 4 + 2 * 4, 0xFFF0);
         },
         "TrueType: character map glyph ids outside the cmap table"},
        {"no Unicode map", [](Bytes& b) { putU16(b, TrueTypeBuilder::table(b, "cmap").first + 4, 1); },
         "TrueType: no Unicode character map"},
        {"CFF outlines", [](Bytes& b) { std::copy_n("CFF ", 4, b.begin() + static_cast<std::ptrdiff_t>(record(b, "glyf"))); },
         "TrueType: CFF outlines are not supported"},
    };
    // Each case starts from a fresh font, so only its own change is tested.
    for (const Case& c : cases) {
        Bytes b = font();
        c.damage(b);
        const auto r = checkTrueType(b);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().message, c.message) << c.what;
    }
    const Bytes f = font();
    // Cuts: an empty file, one byte short of the 12-byte offset table, a directory of only three
    // whole records, and two cuts through the tables.
    for (const std::size_t size : {std::size_t{0}, std::size_t{11}, std::size_t{12 + 16 * 3}, f.size() / 2, f.size() - 3}) {
        EXPECT_FALSE(checkTrueType(std::span(f.data(), size)).ok()) << "cut at " << size;
    }
}

// A font with CFF outlines of either version is refused as one, not as a TrueType font
// short of a table, also when a tool has left a glyf table without its loca behind.
TEST(TrueTypeCheck, RefusesACffFontAsOne) {
    struct Case {
        const char* what;
        std::string_view tag;
        bool leftoverGlyf;
    };
    const Case cases[] = {
        {"CFF", "CFF ", false},
        {"CFF2, a variable font's outlines", "CFF2", false},
        {"CFF2 beside a glyf table without loca", "CFF2", true},
        {"CFF beside a glyf table without loca", "CFF ", true},
    };
    // Both the built and the renamed font must be reported as CFF, not as a font missing loca or
    // glyf.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = c.leftoverGlyf ? font() : TrueTypeBuilder().square('A', 100, 0, 500, 700).cffOutlines(c.tag).build();
        // The loca record renamed as the outline table: glyf stays, loca is gone.
        if (c.leftoverGlyf) std::copy_n(c.tag.data(), 4, b.begin() + static_cast<std::ptrdiff_t>(record(b, "loca")));
        const auto r = checkTrueType(b);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, "TrueType: CFF outlines are not supported");
    }
}

// A glyph whose points lie far outside its box costs the font that glyph (and every
// composite that uses it), not the whole font. The slack is the box's size, at least 64.
TEST(TrueTypeCheck, MarksGlyphsWithPointsFarOutsideTheirBoxUndrawable) {
    // Glyphs 1 'A', 2 'B' and 3 'C'; glyph 4 'D' is made a composite in some cases.
    const auto fontWith = [](std::int16_t x1, std::int16_t y1) {
        // statedBox gives B the box 0..100, so the slack is 100 and points up to 200 pass; B's
        // points form the square from 0 to x1 and y1.
        return TrueTypeBuilder()
            .square('A', 100, 0, 500, 700)
            .square('B', 0, 0, x1, y1)
            .statedBox(0, 0, 100, 100)
            .square('C', 0, 0, 1000, 1000)
            .square('D', 0, 0, 10, 10)
            .build();
    };
    // Glyph 4 as a composite of one glyph, in the box 0 .. side on both axes.
    const auto compositeOf = [](std::uint16_t glyph, std::uint16_t side) {
        // Rewrites glyph 4 in place: contour count -1, xMax and yMax at +6 and +8 set to side,
        // xMin and yMin left at D's 0, then one component placed at offset 0, 0.
        return [glyph, side](Bytes& b) {
            const std::size_t g = glyphAt(b, 4);
            putU16(b, g, 0xFFFF);
            putU16(b, g + 6, side);
            putU16(b, g + 8, side);
            putU16(b, g + 10, 0x0003);  // 16-bit offsets, the last component
            putU16(b, g + 12, glyph);
            putU16(b, g + 14, 0);
            putU16(b, g + 16, 0);
        };
    };
    struct Case {
        const char* what;
        std::int16_t x1, y1;  // glyph 2's points
        std::function<void(Bytes&)> damage;
        std::vector<bool> undrawable;
    };
    // undrawable holds one flag per glyph 0..4. A 0..10 box gets the minimum slack of 64, so glyph
    // 3 reaching 1000 makes the composite undrawable. A composite of glyph 2 is undrawable
    // whenever glyph 2 is, whatever its own box.
    const Case cases[] = {
        {"points at the edge of the slack", 200, 200, {}, {false, false, false, false, false}},
        {"points one unit past it", 201, 100, {}, {false, false, true, false, false}},
        {"points far past it", 9000, 9000, {}, {false, false, true, false, false}},
        {"a composite of a sound glyph", 200, 200, compositeOf(3, 1000), {false, false, false, false, false}},
        {"a composite whose part lies far outside its box", 200, 200, compositeOf(3, 10),
         {false, false, false, false, true}},
        {"a composite of the stray glyph, even in a box that holds it", 9000, 9000, compositeOf(2, 10000),
         {false, false, true, false, true}},
    };
    for (const Case& c : cases) {
        Bytes b = fontWith(c.x1, c.y1);
        if (c.damage) c.damage(b);
        const auto r = checkTrueType(b);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().message;
        EXPECT_EQ(r.value().undrawable, c.undrawable) << c.what;
        // drawable(g) must agree with the undrawable list for every glyph.
        for (std::uint32_t g = 0; g < c.undrawable.size(); ++g) EXPECT_EQ(r.value().drawable(g), !c.undrawable[g]);
    }
}

TEST(TrueTypeCheck, AcceptsACompositeOfSimpleGlyphs) {
    Bytes b = font();
    // Two components, both glyph 3 with byte offsets. Flags 0x0022 add the more-components bit to
    // the x/y bit, so the second record starts at +16. The offsets are (10, 0) and (0, 20).
    const std::size_t g = glyphAt(b, 1);
    putU16(b, g, 0xFFFF);
    putU16(b, g + 10, 0x0022);  // byte offsets, more components follow
    putU16(b, g + 12, 3);
    b[g + 14] = 10;
    b[g + 15] = 0;
    putU16(b, g + 16, 0x0002);
    putU16(b, g + 18, 3);
    b[g + 20] = 0;
    b[g + 21] = 20;
    const auto r = checkTrueType(b);
    EXPECT_TRUE(r.ok()) << r.error().message;
}

TEST(TrueTypeCheck, FuzzSeedsAreFonts) {
    // Every stored seed must pass; the size check also fails when the seed set is missing or
    // empty.
    const auto seeds = testkit::fuzzSeeds("vector_font_fuzz");
    ASSERT_GE(seeds.size(), 2u);
    for (const auto& seed : seeds) {
        const auto r = checkTrueType(seed);
        EXPECT_TRUE(r.ok()) << r.error().message;
    }
}

}  // namespace
}  // namespace velmora::formats
