#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/ui/option_fields.h"
#include "game/ui/text_surface.h"
#include "game/ui/ui_predraw_hooks.h"
#include "render/ui2d_list.h"
#include "tests/game/ui/text_test_fonts.h"

namespace velmora::game::ui {
namespace {

using Record = std::array<std::int32_t, kOptionColumnCount>;

// One entry drawn by the options screen's hook over a few hand-made records. The screen's
// text lines are "[Ln]", so line n of group 0 reads "Ln"; every font glyph is 8 pixels wide.
// The element lies at (100, 100), 440 x 20: the label half ends at 300 and the value column
// starts at 340.
class OptionTextHook : public ::testing::Test {
protected:
    FontSet fonts = testing::makeTestFonts({{'J', 20}, {'S', 20}});
    TextSurface surface;
    TextObject texts;
    std::vector<TextCall> calls;
    render::Ui2dList list;
    UiDrawEnv env;
    UiHookState state;
    UiElementView view;
    std::map<int, Record> records;
    std::vector<std::string> devices{"GPU A", "GPU B"};

    void SetUp() override {
        setOutput(640, 480);
        for (int n = 0; n < 100; ++n) texts.bytes += "[L" + std::to_string(n) + "]" + '\0';
        env.text.fonts = &fonts;
        env.text.calls = &calls;
        env.text.texts = &texts;
        env.target = &list;
        view.x = 100;
        view.y = 100;
        view.width = 440;
        view.height = 20;
        view.red = view.green = view.blue = 200;
        view.layer = 6;
        view.fontKey = 'J';
        view.thirdFlags = 0x10;  // centred: a text's start shows the box it was given
        view.drawHookId = kHookOptionText;
        state.optionField = [this](int record, int column) {
            const auto it = records.find(record);
            return it == records.end() || column < 0 || column >= kOptionColumnCount
                       ? 0
                       : it->second[static_cast<std::size_t>(column)];
        };
        state.keyName = [](int device, std::uint32_t code) {
            if (code == 26) return std::string("[");  // a key whose name is markup
            return std::string(device == 1 ? "k" : device == 2 ? "j" : "m") + std::to_string(code);
        };
        state.deviceNames = [this](int record) { return record == 8 || record == 2 ? &devices : nullptr; };
    }
    void setOutput(int width, int height) {
        surface.width = width;
        surface.height = height;
        surface.pixels.assign(static_cast<std::size_t>(width) * height, 0u);
        env.text.surface = &surface;
        env.text.width = width;
        env.text.height = height;
    }
    Record& add(int n, OptionKind kind, int label, int group = 0) {
        Record r{};
        r[kOptionKind] = kind;
        r[kOptionLabelText] = label;
        r[kOptionLabelGroup] = group;
        for (int i = 0; i < kOptionMaxValues; ++i) r[static_cast<std::size_t>(kOptionValueText + i)] = -1;
        return records[n] = r;
    }
    void draw(int record) {
        calls.clear();
        list.clear();
        view.elementValue = record;
        ASSERT_TRUE(runPreDrawHook(kHookOptionText, view, PagePosition{}, env, state));
    }
    // Each text drawn with its pen x.
    std::map<std::string, int> drawn() const {
        std::map<std::string, int> out;
        for (const TextCall& call : calls) out[call.text] = call.x;
        return out;
    }
    static int centred(int left, int right, const std::string& text) {
        return left + (right - left - testing::kAdvance * static_cast<int>(text.size())) / 2;
    }
    std::vector<render::Ui2dQuad> quads() const {
        std::vector<render::Ui2dQuad> out;
        for (const auto& node : list.nodes) {
            if (const auto* q = std::get_if<render::Ui2dQuad>(&node.command)) out.push_back(*q);
        }
        return out;
    }
};

TEST_F(OptionTextHook, ChoicesShowTheCurrentCaptionInTheValueColumn) {
    Record& game = add(3, kOptionChoice, 2);
    game[kOptionCurrent] = 1;
    game[kOptionValueText + 1] = 6;
    game[kOptionValueGroup + 1] = 0;
    draw(3);
    EXPECT_EQ(drawn(), (std::map<std::string, int>{{"L2", centred(100, 300, "L2")}, {"L6", 340}}));

    // An added record: label and caption from the added texts, English beside English lines.
    Record& added = add(85, kOptionChoice, 15, kEngineTextGroup);
    added[kOptionCurrent] = 3;
    added[kOptionValueText + 3] = 17;
    added[kOptionValueGroup + 3] = kEngineTextGroup;
    draw(85);
    EXPECT_EQ(drawn(), (std::map<std::string, int>{{"Crowd Detail", centred(100, 300, "Crowd Detail")}, {"Max", 340}}));

    // A caption column holding no text draws no value.
    added[kOptionCurrent] = 4;
    draw(85);
    EXPECT_EQ(drawn().size(), 1u);
}

TEST_F(OptionTextHook, TitlesAndButtonsSpanTheWholeEntry) {
    for (const OptionKind kind : {kOptionTitle, kOptionBack, kOptionRestoreDefaults}) {
        add(72, kind, 80);
        draw(72);
        EXPECT_EQ(drawn(), (std::map<std::string, int>{{"L80", centred(100, 540, "L80")}})) << kind;
    }
    // A record of no known kind draws nothing; so does an entry without a record, or a
    // screen that gives no record table.
    add(40, static_cast<OptionKind>(9), 80);
    draw(40);
    EXPECT_TRUE(calls.empty());
    add(72, kOptionTitle, 80);
    draw(-1);
    EXPECT_TRUE(calls.empty());
    state.optionField = nullptr;
    draw(72);
    EXPECT_TRUE(calls.empty());
}

TEST_F(OptionTextHook, SliderBarGrowsWithTheLevelInItsCornerColours) {
    Record& r = add(10, kOptionSlider, 17);
    r[kOptionValue] = 50;
    setOutput(1280, 960);
    draw(10);
    EXPECT_EQ(drawn(), (std::map<std::string, int>{{"L17", centred(200, 600, "L17")}}));
    const std::vector<render::Ui2dQuad> bar = quads();
    ASSERT_EQ(bar.size(), 1u);
    const render::Ui2dQuad& q = bar[0];
    // From the value column (x 340) to 340 + 2 x level, over the middle half of the entry;
    // everything at twice the grid.
    EXPECT_EQ(q.x0, 680);
    EXPECT_EQ(q.x1, 880);
    EXPECT_EQ(q.x2, 880);
    EXPECT_EQ(q.x3, 680);
    EXPECT_EQ(q.y0, 210);
    EXPECT_EQ(q.y2, 230);
    EXPECT_EQ(q.flags, 12u);
    EXPECT_EQ(q.color0, 0x64FFF500u);
    EXPECT_EQ(q.color3, 0x647F7A00u);
    const OptionSliderColours right = optionSliderColours(50);
    EXPECT_EQ(q.color1, right.top);
    EXPECT_EQ(q.color2, right.bottom);
    EXPECT_EQ(list.nodes.back().layer, 6);

    // The level is the value at the current index.
    r[kOptionCurrent] = 1;
    r[kOptionValue + 1] = 0;
    draw(10);
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_EQ(quads()[0].x1, 680);
}

TEST_F(OptionTextHook, BindingsNameTheControlsOfTheDisplayMode) {
    Record& r = add(29, kOptionBinding, 36);
    r[kOptionKeyboardCode] = 30;
    r[kOptionJoystickCode] = 48;
    r[kOptionMouseCode] = 12;
    struct Case {
        std::int32_t mode;
        std::string value;
    };
    const Case cases[] = {{1, "k30; m12"}, {2, "j48"}, {0, ""}, {7, ""}};
    for (const Case& c : cases) {
        state.bindingDisplayMode = c.mode;
        draw(29);
        std::map<std::string, int> expected{{"L36", centred(100, 300, "L36")}};
        if (!c.value.empty()) expected[c.value] = 340;
        EXPECT_EQ(drawn(), expected) << c.mode;
    }
    // Names are shown as they are, never read as markup.
    r[kOptionMouseCode] = 26;
    state.bindingDisplayMode = 1;
    draw(29);
    EXPECT_EQ(drawn().count("k30; ["), 1u) << ::testing::PrintToString(drawn());
    // No key-name callable: empty names around the separator.
    state.keyName = nullptr;
    draw(29);
    EXPECT_EQ(drawn().count("; "), 1u);
}

TEST_F(OptionTextHook, RuntimeListsShowTheirCurrentEntryWhenInsideTheList) {
    Record& modes = add(2, kOptionList, 1);
    modes[kOptionValueCount] = 2;
    modes[kOptionCurrent] = 1;
    draw(2);
    EXPECT_EQ(drawn(), (std::map<std::string, int>{{"L1", centred(100, 300, "L1")}, {"GPU B", 340}}));
    for (const std::int32_t outside : {2, -1, 1000}) {
        modes[kOptionCurrent] = outside;
        draw(2);
        EXPECT_EQ(drawn().size(), 1u) << outside;
    }
    // A list not ready yet has no names.
    Record& other = add(5, kOptionList, 9);
    other[kOptionCurrent] = 0;
    draw(5);
    EXPECT_EQ(drawn().size(), 1u);

    // The device row names its last device by the game's text line 68 while the special
    // switch is on.
    Record& device = add(8, kOptionList, 67);
    device[kOptionValueCount] = 2;
    device[kOptionCurrent] = 1;
    state.deviceSpecialSwitch = 1;
    draw(8);
    EXPECT_EQ(drawn().count("L68"), 1u);
    device[kOptionCurrent] = 0;
    draw(8);
    EXPECT_EQ(drawn().count("GPU A"), 1u);
    state.deviceSpecialSwitch = 0;
    device[kOptionCurrent] = 1;
    draw(8);
    EXPECT_EQ(drawn().count("GPU B"), 1u);
}

TEST_F(OptionTextHook, AddedTextsFollowTheLanguageOfTheGamesTexts) {
    texts.bytes = std::string("Vid\xE9o") + '\0' + texts.bytes.substr(texts.bytes.find('\0') + 1);
    Record& r = add(80, kOptionChoice, 10, kEngineTextGroup);
    r[kOptionCurrent] = 0;
    r[kOptionValueText] = 62;
    r[kOptionValueGroup] = 0;
    draw(80);
    EXPECT_EQ(drawn().count("\xC9" "cran large"), 1u) << ::testing::PrintToString(drawn());
    EXPECT_EQ(drawn().count("L62"), 1u);
}

TEST_F(OptionTextHook, ALabelThatWrapsUnderALargerFontStartsAtTheScreenEdge) {
    // "Texture Filtering", 17 characters, in a label half of 200 / 2 - 20 = 80 units: 160
    // pixels at 1280 x 960, where the label fits at scale 1 (136 pixels) but not at scale 2
    // (272), unless it starts from the screen's edge.
    add(74, kOptionChoice, 0, kEngineTextGroup);
    view.thirdFlags = 0x4;  // left-aligned
    view.x = 150;
    view.width = 200;
    setOutput(1280, 960);
    draw(74);
    EXPECT_EQ(drawn().at("Texture Filtering"), 300) << "one line at scale 1 stays in its box";
    fonts.setScale(2.0);
    draw(74);
    EXPECT_EQ(drawn().at("Texture Filtering"), 0) << ::testing::PrintToString(drawn());
    // An element left of the screen keeps its box, and the label wraps.
    view.x = -10;
    draw(74);
    EXPECT_EQ(drawn().at("Texture"), -20) << ::testing::PrintToString(drawn());
}

}  // namespace
}  // namespace velmora::game::ui
