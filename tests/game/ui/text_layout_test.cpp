#include "game/ui/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/ui/text_test_fonts.h"

namespace velmora::game {
namespace {

using testing::kAdvance;

// A 640 x 480 output with its surface and call list; the default font 'J' is 20 high, so a
// line advances 24.
struct Layout {
    FontSet fonts = testing::makeLayoutFonts();
    TextSurface surface;
    std::vector<TextCall> calls;
    std::uint8_t emphasis = 0;
    int width = 640;
    int height = 480;

    Layout() { resize(640, 480); }

    void resize(int w, int h) {
        width = w;
        height = h;
        surface.width = w;
        surface.height = h;
        surface.pixels.assign(static_cast<std::size_t>(w) * h, 0);
    }

    TextLayoutHost host() {
        TextLayoutHost host;
        host.fonts = &fonts;
        host.screen.width = width;
        host.screen.height = height;
        host.emphasis = emphasis;
        host.surface = &surface;
        host.calls = &calls;
        return host;
    }

    int lay(const std::string& text, int left, int top, int right, int bottom, const TextRenderParams* params = nullptr) {
        TextRenderState state;
        return configureTextRenderer(state, host(), left, top, right, bottom, text, params);
    }

    std::uint32_t pixel(int x, int y) const { return surface.pixels[static_cast<std::size_t>(y) * width + x]; }
    bool blank() const {
        return std::all_of(surface.pixels.begin(), surface.pixels.end(), [](std::uint32_t p) { return p == 0; });
    }
};

TextRenderParams withFlags(std::uint32_t flags) {
    TextRenderParams p;
    p.flags = flags;
    return p;
}

// Ten characters are 80 pixels wide; the box runs from `left` to 200.
TEST(TextLayout, HorizontalAlignment) {
    struct Case {
        const char* name;
        std::string text;
        std::uint32_t flags;
        int xOffset;
        int left;
        int x;
    };
    const std::vector<Case> cases = {
        {"centre code", "{C}ABCDEFGHIJ", 0, 0, 0, 60},
        {"centre parameter", "ABCDEFGHIJ", kTextAlignCentre, 0, 0, 60},
        {"centred ignores the x offset", "ABCDEFGHIJ", kTextAlignCentre | kTextOffsets, 5, 0, 60},
        // 119 pixels to share: the half pixel goes to the right-hand side.
        {"centre code, odd margin", "{C}ABCDEFGHIJ", 0, 0, 1, 60},
        {"centre parameter, odd margin", "ABCDEFGHIJ", kTextAlignCentre, 0, 1, 60},
        {"right code", "{D}ABCDEFGHIJ", 0, 0, 0, 120},
        {"right parameter", "ABCDEFGHIJ", kTextAlignRight, 0, 0, 120},
        {"left wins over right", "ABCDEFGHIJ", kTextAlignLeft | kTextAlignRight, 0, 0, 0},
        {"F code is placed like left", "{F}ABCDEFGHIJ", 0, 0, 10, 10},
        {"F parameter takes the x offset", "ABCDEFGHIJ", kTextAlignF | kTextOffsets, 5, 10, 5},
        {"left takes the x offset", "ABCDEFGHIJ", kTextOffsets, -7, 10, 17},
        {"G code after D", "{D}{G}ABCDEFGHIJ", 0, 0, 10, 10},
    };
    for (const Case& c : cases) {
        Layout layout;
        TextRenderParams params = withFlags(c.flags);
        params.xOffset = c.xOffset;
        layout.lay(c.text, c.left, 0, 200, 100, &params);
        ASSERT_EQ(layout.calls.size(), 1u) << c.name;
        EXPECT_EQ(layout.calls[0].x, c.x) << c.name;
        EXPECT_EQ(layout.calls[0].text, "ABCDEFGHIJ") << c.name;
    }

    // A code inside a line ends the line, placed as it began; the rest takes the new one.
    Layout layout;
    EXPECT_EQ(layout.lay("AB{C}CD", 0, 0, 200, 100), 48);
    ASSERT_EQ(layout.calls.size(), 2u);
    EXPECT_EQ((std::vector<int>{layout.calls[0].x, layout.calls[0].y, layout.calls[1].x, layout.calls[1].y}),
              (std::vector<int>{0, 0, (200 - 2 * kAdvance) / 2, 24}));
}

// Box from y 100 to 300; font 'J' 20 high.
TEST(TextLayout, VerticalPlacement) {
    struct Case {
        const char* name;
        std::string text;
        std::uint32_t flags;
        int yOffset;
        int y;
    };
    const std::vector<Case> cases = {
        {"default top", "AB", 0, 0, 100},
        {"top parameter", "AB", kTextTop, 0, 100},
        {"bottom parameter", "AB", kTextBottom, 0, 280},
        {"middle parameter", "AB", kTextMiddle, 0, 190},
        {"top before bottom", "AB", kTextTop | kTextBottom, 0, 100},
        {"bottom code", "{L}AB", 0, 0, 280},
        {"middle code", "{M}AB", 0, 0, 190},
        {"screen top code", "{H}AB", 0, 0, 0},
        {"the y offset moves the line up", "AB", kTextOffsets, 7, 93},
        {"a bottom code moves a line being built", "AB{L}", 0, 0, 280},
    };
    for (const Case& c : cases) {
        Layout layout;
        TextRenderParams params = withFlags(c.flags);
        params.yOffset = c.yOffset;
        layout.lay(c.text, 0, 100, 200, 300, &params);
        ASSERT_EQ(layout.calls.size(), 1u) << c.name;
        EXPECT_EQ(layout.calls[0].y, c.y) << c.name;
    }
}

struct LaidRun {
    std::string text;
    int x;
    int y;
    int red;
    bool operator==(const LaidRun&) const = default;
};

std::vector<LaidRun> runsOf(const std::vector<TextCall>& calls) {
    std::vector<LaidRun> runs;
    for (const TextCall& c : calls) runs.push_back({c.text, c.x, c.y, c.red});
    return runs;
}

void PrintTo(const LaidRun& r, std::ostream* os) { *os << "{\"" << r.text << "\", " << r.x << ", " << r.y << ", " << r.red << "}"; }

// Breaking into lines; every character is 8 pixels wide and a line advances 24.
TEST(TextLayout, LineBreaks) {
    struct Case {
        const char* name;
        std::string text;
        int right;
        int highlight;  // section drawn in (255, 0, 0) on a (0, 0, 0) text; -1 none
        std::vector<LaidRun> runs;
        int height;
    };
    const std::vector<Case> cases = {
        {"three words in a box for two", "AAAA BBBB CCCC", 80, -1, {{"AAAA BBBB", 0, 0, 0}, {"CCCC", 0, 24, 0}}, 48},
        {"a word wider than the line stays whole", "ABCDEFGHIJKLMNOP", 40, -1, {{"ABCDEFGHIJKLMNOP", 0, 0, 0}}, 24},
        {"a long word between short ones",
         "AB ABCDEFGHIJKLMNOP CD",
         40,
         -1,
         {{"AB", 0, 0, 0}, {"ABCDEFGHIJKLMNOP", 0, 24, 0}, {"CD", 0, 48, 0}},
         72},
        {"an empty line counts", "AB\n\nCD", 200, -1, {{"AB", 0, 0, 0}, {"CD", 0, 48, 0}}, 72},
        {"a carriage return is skipped", "AB\r\nCD", 200, -1, {{"AB", 0, 0, 0}, {"CD", 0, 24, 0}}, 48},
        {"a trailing newline counts", "AB\n", 200, -1, {{"AB", 0, 0, 0}}, 24},
        {"the text ends at a NUL", std::string("AB\0CD", 5), 200, -1, {{"AB", 0, 0, 0}}, 24},
        {"sections without a highlight", "[AB] [CD]", 200, -1, {{"AB CD", 0, 0, 0}}, 24},
        {"the second section highlighted",
         "[AB] [CD]",
         200,
         1,
         {{"AB ", 0, 0, 0}, {"CD", 3 * kAdvance, 0, 255}},
         24},
        // The line is cut at the space before the section after the section was read: the
        // text read again from that space must count the bracket once and light it again.
        {"a highlight read again after a cut",
         "AAA [BBB] CC",
         56,
         0,
         {{"AAA", 0, 0, 0}, {"BBB", 0, 24, 255}, {" CC", 3 * kAdvance, 24, 0}},
         48},
    };
    for (const Case& c : cases) {
        Layout layout;
        TextRenderParams params = withFlags(kTextColour | kTextHighlight);
        params.highlightSection = c.highlight;
        params.highlightRed = 255;
        const int height = layout.lay(c.text, 0, 0, c.right, 400, &params);
        EXPECT_EQ(runsOf(layout.calls), c.runs) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
    }

    // The long word runs past the box, and its pixels outside the clip are dropped.
    Layout layout;
    layout.lay("ABCDEFGHIJKLMNOP", 0, 0, 40, 400);
    EXPECT_NE(layout.pixel(39, 15), 0u);
    EXPECT_EQ(layout.pixel(40, 15), 0u);
    EXPECT_EQ(layout.pixel(100, 15), 0u);
}

// A two-run line records one call per run with its start, colour, font, layer and box.
TEST(TextLayout, CallsOfATwoRunLine) {
    Layout layout;
    layout.lay("AB{I000255000}CD", 50, 60, 300, 200);
    ASSERT_EQ(layout.calls.size(), 2u);
    const TextCall& first = layout.calls[0];
    const TextCall& second = layout.calls[1];
    // Glyphs stand on the baseline 20 below the line top and are 10 high.
    EXPECT_EQ(first.text, "AB");
    EXPECT_EQ((std::vector<int>{first.x, first.y, first.red, first.green, first.blue, first.fontKey, first.layer}),
              (std::vector<int>{50, 60, 255, 255, 255, 'J', 11}));
    EXPECT_EQ((std::vector<int>{first.rect.left, first.rect.top, first.rect.right, first.rect.bottom}),
              (std::vector<int>{50, 70, 66, 80}));
    EXPECT_TRUE(first.boxValid);
    EXPECT_EQ(first.kind, 1);
    EXPECT_EQ(second.text, "CD");
    EXPECT_EQ((std::vector<int>{second.x, second.y, second.red, second.green, second.blue}),
              (std::vector<int>{66, 60, 0, 255, 0}));
    EXPECT_EQ((std::vector<int>{second.rect.left, second.rect.top, second.rect.right, second.rect.bottom}),
              (std::vector<int>{66, 70, 82, 80}));
    EXPECT_FALSE(second.trailing);
    EXPECT_EQ(layout.pixel(51, 75), 0xFFFFFFFFu);
    EXPECT_EQ(layout.pixel(67, 75), 0xFF00FF00u);

    // Emphasis starts a run and, while the host's emphasis flag is set, draws it pure red.
    for (std::uint8_t emphasis : {0, 1}) {
        Layout emphasised;
        emphasised.emphasis = emphasis;
        emphasised.lay("A{B}B{B}C", 0, 0, 200, 100);
        const int other = emphasis != 0 ? 0 : 255;
        ASSERT_EQ(emphasised.calls.size(), 3u);
        const std::vector<TextCall>& c = emphasised.calls;
        EXPECT_EQ((std::vector<int>{c[0].green, c[1].red, c[1].green, c[1].blue, c[2].green}),
                  (std::vector<int>{255, 255, other, other, 255}));
    }

    // Plain text draws its markup; on a small screen the f code leaves the font 'L'.
    Layout plain;
    TextRenderParams params = withFlags(kTextPlain);
    plain.lay("{C}[A]", 0, 0, 200, 100, &params);
    ASSERT_EQ(plain.calls.size(), 1u);
    EXPECT_EQ(plain.calls[0].text, "{C}[A]");
    Layout small;
    small.resize(320, 240);
    small.lay("{fV}AB", 0, 0, 200, 100);
    ASSERT_EQ(small.calls.size(), 1u);
    EXPECT_EQ(small.calls[0].fontKey, 'L');
}

// Colour groups are three digits each; position groups are percentages of the output.
TEST(TextLayout, DigitCodes) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> colour;
    };
    // (100 c1 + 10 c2 + c3 - 5328) keeps its low eight bits: for "!!!" -1665 gives 127, for
    // three spaces -1776 gives 16, never a negative or out-of-range component.
    const std::vector<Case> colours = {
        {"red 255", "{I255000000}A", {255, 0, 0}},
        {"999 wraps to 231", "{I999000000}A", {231, 0, 0}},
        {"bytes below '0' keep the low bits", "{I!!!000   }A", {127, 0, 16}},
        {"a group may hold any byte", "{I\x01\x02\x03" "000000}A", {171, 0, 0}},
    };
    for (const Case& c : colours) {
        Layout layout;
        layout.lay(c.text, 0, 0, 200, 100);
        ASSERT_EQ(layout.calls.size(), 1u) << c.name;
        EXPECT_EQ((std::vector<int>{layout.calls[0].red, layout.calls[0].green, layout.calls[0].blue}), c.colour)
            << c.name;
    }

    struct Place {
        const char* name;
        std::string text;
        int x;
        int y;
    };
    const std::vector<Place> places = {
        {"half across, a tenth down", "{X050010}A", 320, 48},
        {"negative groups stay within a byte", "{X!!!   }A", 640 * 127 / 100, 480 * 16 / 100},
    };
    for (const Place& p : places) {
        Layout layout;
        layout.lay(p.text, 400, 100, 600, 400);
        ASSERT_EQ(layout.calls.size(), 1u) << p.name;
        EXPECT_EQ((std::vector<int>{layout.calls[0].x, layout.calls[0].y}), (std::vector<int>{p.x, p.y})) << p.name;
    }

    // Markup cut off inside a code ends the text there, after laying out what came before;
    // nothing is read past the end.
    Layout cut;
    EXPECT_EQ(cut.lay("AB{I25", 0, 0, 200, 100), 24);
    ASSERT_EQ(cut.calls.size(), 1u);
    EXPECT_EQ((std::vector<int>{cut.calls[0].red, cut.calls[0].green}), (std::vector<int>{255, 255}));
    EXPECT_EQ(cut.calls[0].text, "AB");
    EXPECT_EQ(cut.lay("{X", 0, 0, 200, 100), 0);
    EXPECT_EQ(cut.lay("{E", 0, 0, 200, 100), 0);
    EXPECT_EQ(cut.lay("{fJ", 0, 0, 200, 100), 0);
}

// Measuring lays out exactly as drawing does, and draws and records nothing.
TEST(TextLayout, MeasureOnlyMatchesDrawing) {
    const std::vector<std::string> texts = {
        "AAAA BBBB CCCC DDDD EEEE",
        "{C}AB\nCD{D}EF GHIJKLMNOPQRSTUVWXYZ",
        "[AB] [CD EF GH IJ] [KL]",
        "{L}AB CD EF GH",
        "{M}AB\n\nCD",
        "{I255000000}AB{B}CD\n\n{B}EF",
        "{fV}AB CD {fJ}EF GH IJ KL MN",
        "{H}AB CD",
        "{X010020}AB CD EF GH",
        "",
    };
    for (const std::string& text : texts) {
        for (std::uint32_t placement : {0u, unsigned{kTextBottom}, unsigned{kTextMiddle}}) {
            Layout layout;
            TextRenderParams params = withFlags(kTextHighlight | placement);
            params.highlightSection = 1;
            TextRenderParams measuring = params;
            measuring.flags |= kTextMeasureOnly;
            const int measured = layout.lay(text, 20, 30, 100, 300, &measuring);
            EXPECT_TRUE(layout.blank()) << text;
            EXPECT_TRUE(layout.calls.empty()) << text;
            const int drawn = layout.lay(text, 20, 30, 100, 300, &params);
            EXPECT_EQ(measured, drawn) << text << " placement " << placement;
            EXPECT_EQ(layout.calls.empty(), text.empty()) << text;
        }
    }

    // No fonts or an empty text: nothing is laid out, whatever the box.
    Layout layout;
    TextLayoutHost host = layout.host();
    host.fonts = nullptr;
    TextRenderState state;
    EXPECT_EQ(configureTextRenderer(state, host, 0, 50, 200, 300, "AB", nullptr), 0);
    EXPECT_EQ(layout.lay("", 0, 50, 200, 300), 0);
}

TEST(TextSection, Sections) {
    struct Case {
        const char* name;
        int index;
        const char* text;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"no sections", 0, "abc", "{TEXT ERROR!}abc"},
        {"the first section", 0, "[one][two]", "one"},
        {"the second section", 1, "x[one] y [two] z", "two"},
        {"a missing section shows the whole text", 2, "[one][two]", "{TEXT ERROR!}[one]["},
        {"a negative index never matches", -1, "[one]", "{TEXT ERROR!}[on"},
        {"an unclosed section", 0, "[abc", "{TEXT ERROR!}abc"},
        {"an unclosed second section", 1, "[a][bc", "{TEXT ERROR!}bc"},
        {"a nested bracket", 0, "[a[b]c]", "{TEXT ERROR!}a[b"},
        {"a bracket after an unbalanced close opens nothing", 0, "x][ab]", "{TEXT ERROR!}x]["},
        {"an empty section", 0, "[]", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseTextSection(c.index, c.text), c.result) << c.name;
    }
    EXPECT_EQ(parseTextSection(0, nullptr), "{TEXT ERROR !}");
}

}  // namespace
}  // namespace velmora::game
