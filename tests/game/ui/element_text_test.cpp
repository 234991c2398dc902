#include "game/ui/element_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/ui/text_test_fonts.h"

namespace velmora::game::ui {
namespace {

// A 640 x 480 output, so grid and output pixels agree; font 'J' advances a line by 24.
struct Screen {
    FontSet fonts = testing::makeLayoutFonts();
    TextSurface surface{640, 480, std::vector<std::uint32_t>(640 * 480, 0)};
    std::vector<TextCall> calls;
    TextObject texts;
    UiTextEnv env;

    Screen() {
        env.fonts = &fonts;
        env.width = 640;
        env.height = 480;
        env.surface = &surface;
        env.calls = &calls;
        env.texts = &texts;
    }
};

UiElementView textElement(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height) {
    UiElementView view;
    view.x = x;
    view.y = y;
    view.width = width;
    view.height = height;
    view.red = 200;
    view.green = 100;
    view.blue = 50;
    view.layer = 6;
    view.fontKey = 'J';
    view.stateFlags = 0x3;  // focused and selected: lit
    return view;
}

TEST(ElementText, SourcesAndLines) {
    Screen screen;
    screen.texts.bytes = std::string("A\0B\0[one][two]\0", 15);
    screen.env.formatters[0x4AAAAA] = [](const UiElementView& v) { return "value " + std::to_string(v.elementValue); };
    const std::string longText(300, 'x');

    struct Case {
        const char* name;
        const char* own;
        std::uint32_t routine;
        std::int16_t line;
        std::int16_t section;
        std::uint32_t third;
        char placeholder;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"own text cut to 256", longText.c_str(), kDisplayTextRoutine, 1, -1, 0, 0, std::string(256, 'x')},
        {"line 1 of the resource", nullptr, kDisplayTextRoutine, 1, -1, 0, 0, "B"},
        {"a line past the last", nullptr, kDisplayTextRoutine, 3, -1, 0, 0, ""},
        {"a negative line", nullptr, kDisplayTextRoutine, -1, -1, 0, '?', ""},
        {"the line's section", nullptr, kDisplayTextRoutine, 2, 1, 0, 0, "two"},
        {"the whole line when its section is highlighted", nullptr, kDisplayTextRoutine, 2, 1, kTextFlagWholeLine, 0,
         "[one][two]"},
        {"a missing section is marked", nullptr, kDisplayTextRoutine, 1, 0, 0, 0, "{TEXT ERROR!}B"},
        {"a registered formatter", nullptr, 0x4AAAAA, 0, -1, 0, '?', "value 7"},
        {"an unknown routine falls to the placeholder", nullptr, 0x4BBBBB, 0, -1, 0, '?', "?"},
        {"no source and no placeholder", nullptr, 0, 0, -1, 0, 0, ""},
    };
    for (const Case& c : cases) {
        UiElementView view = textElement(0, 0, 100, 20);
        view.staticText = c.own;
        view.textRoutine = c.routine;
        view.textLine = c.line;
        view.sectionIndex = c.section;
        view.thirdFlags = c.third;
        view.elementValue = 7;
        screen.env.placeholder = c.placeholder;
        EXPECT_EQ(uiElementText(view, screen.env), c.text) << c.name;
    }

    // The line index keeps its low 16 bits as a signed number.
    EXPECT_EQ(textLineByIndex(&screen.texts, 0x10001, -1), "B");
    EXPECT_EQ(textLineByIndex(&screen.texts, 0xFFFF, -1), "");
    EXPECT_EQ(textLineByIndex(&screen.texts, 2, 0), "one");
    EXPECT_EQ(textLineByIndex(nullptr, 0, -1), "");
    const TextObject empty;
    EXPECT_EQ(textLineByIndex(&empty, 0, -1), "");
}

// Lit elements keep their colour, unlit ones are halved; style 8 always lights, 4 follows
// the focus flag, 2 the focus flag on the selected entry, none needs focused and selected.
TEST(ElementText, LitAndHighlightedColours) {
    struct Case {
        std::uint32_t style;
        std::uint32_t state;
        std::int32_t focus;
        bool lit;
    };
    const std::vector<Case> cases = {
        {0x8, 0, 0, true},      {0x4, 0, 1, true},   {0x4, 0x3, 0, false}, {0x2, 0x2, 1, true},
        {0x2, 0x2, 0x100, false}, {0x2, 0x1, 1, false}, {0x0, 0x3, 0, true},  {0x0, 0x2, 1, false},
    };
    for (const Case& c : cases) {
        Screen screen;
        screen.env.focusFlag = c.focus;
        UiElementView view = textElement(0, 0, 100, 20);
        view.styleFlags = 0x40000000u | c.style;
        view.stateFlags = 0x20000000u | c.state;
        const TextRenderParams p = buildUiElementRenderParams(view, nullptr, screen.env);
        const std::vector<int> expected = c.lit ? std::vector<int>{200, 100, 50} : std::vector<int>{100, 50, 25};
        EXPECT_EQ((std::vector<int>{p.red, p.green, p.blue}), expected) << c.style << " " << c.state << " " << c.focus;
        EXPECT_EQ(p.flags, 0x8021u);
    }

    // Flag 0x200 shows the whole line with the element's section in red, in the
    // element's alignment; without it only the section is shown.
    Screen screen;
    screen.texts.bytes = std::string("[one] [two]\0", 12);
    UiElementView view = textElement(100, 50, 300, 40);
    view.textRoutine = kDisplayTextRoutine;
    view.textLine = 0;
    view.sectionIndex = 1;
    view.thirdFlags = kTextFlagWholeLine | 0x1 | 0x10 | 0x80;  // white, centred, bottom
    TextRenderParams used;
    EXPECT_EQ(drawUiElementText(view, PagePosition{(20u << 16) | 0xFFF6u}, screen.env, &used), "[one] [two]");
    EXPECT_EQ(used.flags, 0x8021u | kTextAlignCentre | kTextBottom | kTextHighlight);
    EXPECT_EQ(used.highlightFlags, unsigned{kTextAlignCentre});
    ASSERT_EQ(screen.calls.size(), 2u);
    // The page slid 10 left and 20 down: box 90..390 across, 70..110 down; "one two" is
    // 7 characters centred, on the box's last line.
    const int left = 90 + (300 - 7 * testing::kAdvance) / 2;
    EXPECT_EQ((std::vector<int>{screen.calls[0].x, screen.calls[0].y, screen.calls[0].red, screen.calls[0].green}),
              (std::vector<int>{left, 110 - 20, 255, 255}));
    EXPECT_EQ(screen.calls[0].text, "one ");
    EXPECT_EQ(screen.calls[1].text, "two");
    // Lighting the section does not end the line: it follows on the same line.
    EXPECT_EQ((std::vector<int>{screen.calls[1].x, screen.calls[1].y}),
              (std::vector<int>{left + 4 * testing::kAdvance, 110 - 20}));
    EXPECT_EQ((std::vector<int>{screen.calls[1].red, screen.calls[1].green, screen.calls[1].blue, screen.calls[1].layer}),
              (std::vector<int>{255, 0, 0, 6}));

    view.thirdFlags = 0;
    screen.calls.clear();
    EXPECT_EQ(drawUiElementText(view, PagePosition{}, screen.env, nullptr), "two");
    ASSERT_EQ(screen.calls.size(), 1u);
    EXPECT_EQ(screen.calls[0].text, "two");

    // An element without text draws nothing.
    view.textRoutine = 0;
    screen.calls.clear();
    EXPECT_EQ(drawUiElementText(view, PagePosition{}, screen.env, nullptr), "");
    EXPECT_TRUE(screen.calls.empty());
}

// Scrolling elements are shifted up by what does not fit, never by more than the screen's
// scroll limit, which each of them lowers to its own shift.
TEST(ElementText, ScrollLimitIsShared) {
    Screen screen;
    screen.env.scrollLimit = 1000;
    const std::string fiveLines = "A\nB\nC\nD\nE";           // 5 x 24 = 120 in a box of 80
    const std::string tenLines = fiveLines + "\nF\nG\nH\nI\nJ";  // 240
    const std::string twoLines = "A\nB";                          // fits

    UiElementView view = textElement(10, 100, 200, 80);
    view.thirdFlags = kTextFlagScroll;
    view.staticText = fiveLines.c_str();
    TextRenderParams used;
    drawUiElementText(view, PagePosition{}, screen.env, &used);
    EXPECT_EQ(used.yOffset, 40);
    EXPECT_EQ(used.flags & kTextOffsets, unsigned{kTextOffsets});
    EXPECT_EQ(screen.env.scrollLimit, 40);
    ASSERT_FALSE(screen.calls.empty());
    EXPECT_EQ(screen.calls[0].y, 100 - 40);
    // Lines moved above the box are clipped away: the first line is not drawn.
    EXPECT_FALSE(screen.calls[0].boxValid);

    view.staticText = tenLines.c_str();
    drawUiElementText(view, PagePosition{}, screen.env, &used);
    EXPECT_EQ(used.yOffset, 40);
    EXPECT_EQ(screen.env.scrollLimit, 40);

    view.staticText = twoLines.c_str();
    drawUiElementText(view, PagePosition{}, screen.env, &used);
    EXPECT_EQ(used.yOffset, 0);
    EXPECT_EQ(screen.env.scrollLimit, 0);

    // The measuring helpers report the same overflow without drawing.
    screen.calls.clear();
    TextRenderParams defaults;
    EXPECT_EQ(measureTextBoxHeight(screen.env, fiveLines, 10, 100, 210, 180, defaults), 120);
    EXPECT_EQ(measureTextRenderHeight(screen.env, &fiveLines, 10, 100, 200, 80), 40);
    EXPECT_EQ(measureTextRenderHeight(screen.env, nullptr, 10, 100, 200, 80), 0);
    screen.env.scrollLimit = 100;
    EXPECT_EQ(measureTextRenderMaxWidth(screen.env, &fiveLines, 10, 100, 200, 80), 40);
    EXPECT_EQ(screen.env.scrollLimit, 40);
    EXPECT_EQ(measureTextRenderMaxWidth(screen.env, &tenLines, 10, 100, 200, 80), 40);
    screen.env.scrollLimit = -5;
    EXPECT_EQ(measureTextRenderMaxWidth(screen.env, &twoLines, 10, 100, 200, 80), 0);
    EXPECT_EQ(screen.env.scrollLimit, 0);
    EXPECT_TRUE(screen.calls.empty());
}

}  // namespace
}  // namespace velmora::game::ui
