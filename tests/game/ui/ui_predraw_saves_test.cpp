#include "game/ui/ui_predraw_saves.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "game/ui/text_surface.h"
#include "tests/game/ui/text_test_fonts.h"

namespace velmora::game::ui {
namespace {

TEST(SaveListRows, TheFirstVisibleRowKeepsTheSelectionInView) {
    struct Case {
        std::int32_t selected;
        std::int32_t listEnd;
        std::int32_t first;
    };
    for (const Case& c : {Case{-1, 5, -1}, Case{8, 9, -1}, Case{3, 40, -1}, Case{4, 40, 0}, Case{20, 40, 16},
                          Case{35, 40, 30}, Case{39, 40, 30}}) {
        EXPECT_EQ(firstVisibleSaveRow(c.selected, c.listEnd), c.first) << c.selected << " of " << c.listEnd;
    }
}

class SaveHooks : public ::testing::Test {
protected:
    FontSet fonts = testing::makeTestFonts({{'J', 20}});
    TextSurface surface;
    std::vector<TextCall> calls;
    render::Ui2dList list;
    UiDrawEnv env;
    UiHookState state;
    UiElementView view;

    void SetUp() override {
        surface.width = 640;
        surface.height = 480;
        surface.pixels.assign(640 * 480, 0u);
        env.text.fonts = &fonts;
        env.text.width = 640;
        env.text.height = 480;
        env.text.surface = &surface;
        env.text.calls = &calls;
        env.target = &list;
        view.x = 30;
        view.y = 120;
        view.width = 380;
        view.height = 270;
        view.red = view.green = view.blue = 200;
        view.layer = 6;
        view.fontKey = 'J';
        state.screenText = [](int line) { return "T" + std::to_string(line); };
        state.slotName = [](int row) { return "{row " + std::to_string(row) + "}"; };
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const TextCall& call : calls) out.push_back(call.text);
        return out;
    }
    template <typename T>
    int count() const {
        int n = 0;
        for (const auto& node : list.nodes) n += std::holds_alternative<T>(node.command) ? 1 : 0;
        return n;
    }
};

TEST_F(SaveHooks, TheListDrawsItsVisibleRowsAsPlainTextAndStopsAtTheLastRow) {
    state.nameCount = 2;
    state.selectedRow = 1;
    state.listEnd = 4;
    state.lastRow = 2;
    ASSERT_TRUE(runPreDrawHook(kHookSaveList, view, PagePosition{}, env, state));
    // Rows -1 to the last row; the braces of a name are its own characters, not markup.
    EXPECT_EQ(texts(), (std::vector<std::string>{"{row -1}", "{row 0}", "{row 1}", "{row 2}"}));
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].y - calls[0].y, 30) << "nine rows in the element's height";
    EXPECT_EQ(count<render::Ui2dQuad>(), 4) << "the selected row's frame";
}

TEST_F(SaveHooks, AnEmptyLoadListShowsItsMessageAndTheSaveListDoesNot) {
    state.nameCount = 0;
    ASSERT_TRUE(runPreDrawHook(kHookSaveList, view, PagePosition{}, env, state));
    EXPECT_EQ(texts(), std::vector<std::string>{"T11"});
    calls.clear();
    state.slotCode = 30;
    state.lastRow = 0;
    runPreDrawHook(kHookSaveList, view, PagePosition{}, env, state);
    EXPECT_EQ(texts(), (std::vector<std::string>{"{row -1}", "{row 0}"}));
}

TEST_F(SaveHooks, TheTypedNameIsCutAndItsCursorStaysOnTheLine) {
    env.text.focusFlag = 1;
    state.typedName = std::string(200, 'n') + "{X}";
    state.cursor = 500;
    ASSERT_TRUE(runPreDrawHook(kHookSaveNameEntry, view, PagePosition{}, env, state));
    ASSERT_GE(calls.size(), 2u) << ::testing::PrintToString(texts());
    EXPECT_EQ(calls.back().text, "_") << "the cursor follows while the focus flag is on";
    std::size_t shown = 0;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) shown += calls[i].text.size();
    EXPECT_GT(shown, 0u);
    EXPECT_LE(shown, 127u) << "label, separator and name are cut to 127 characters";
    calls.clear();
    env.text.focusFlag = 0;
    state.typedName = "Ana";
    runPreDrawHook(kHookSaveNameEntry, view, PagePosition{}, env, state);
    EXPECT_EQ(texts(), std::vector<std::string>{"T13 : Ana"});
}

TEST_F(SaveHooks, TheThumbnailIsQueuedOnlyInsideTheScreen) {
    state.thumbnailIndex = 512 + 7;
    view.x = 466;
    view.y = 150;
    view.width = 128;
    view.height = 96;
    runPreDrawHook(kHookThumbnail, view, PagePosition{}, env, state);
    ASSERT_EQ(list.nodes.size(), 1u);
    const auto* blit = std::get_if<render::Ui2dBlit>(&list.nodes[0].command);
    ASSERT_NE(blit, nullptr);
    EXPECT_EQ(blit->image, 519);
    runPreDrawHook(kHookThumbnail, view, PagePosition::of(100, 0), env, state);
    EXPECT_EQ(list.nodes.size(), 1u) << "a page sliding it off the screen draws none";
}

TEST_F(SaveHooks, TheConnectorNeedsASelectionAndTheEngine) {
    System system;
    state.selectedRow = 20;
    state.listEnd = 40;
    runPreDrawHook(kHookSaveListHighlight, view, PagePosition{}, env, state);
    EXPECT_TRUE(list.nodes.empty()) << "no engine";
    state.system = &system;
    state.selectedRow = -1;
    runPreDrawHook(kHookSaveListHighlight, view, PagePosition{}, env, state);
    EXPECT_TRUE(list.nodes.empty()) << "no selection";
    state.selectedRow = 20;
    runPreDrawHook(kHookSaveListHighlight, view, PagePosition{}, env, state);
    EXPECT_EQ(count<render::Ui2dQuad>(), 3);
}

}  // namespace
}  // namespace velmora::game::ui
