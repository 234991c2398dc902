/*
 * Tests the save and load screen hooks. They cover the visible window of the slot list, the list
 * rows and the selected row's frame, and the empty-list message. They also cover the typed-name
 * line with its cursor, the thumbnail and the list highlight. The SaveHooks fixture places the
 * list element at 30,120, 380 by 270 on a 640 by 480 output, and stubs slot names as "{row n}".
 * The last test builds the list element from kElementDisplay and measures each row's ink against
 * the frame bands at five output sizes. It checks that the bands never overlap text and that the
 * frame encloses the selected row.
 */
#include "game/ui/ui_predraw_saves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "game/ui/text_surface.h"
#include "game/ui/ui_draw.h"
#include "game/ui/ui_system.h"
#include "tests/game/ui/text_test_fonts.h"
#include "tests/game/ui/ui_audit_layout.h"
#include "tests/support/kit_fonts.h"

namespace velmora::game::ui {
namespace {

// The cases fit first = selected - 4, held between -1 and listEnd - 10. So 20 of 40 gives 16, 35
// of 40 gives 31 held at 30, 8 of 9 gives 4 held at -1, and no selection stays -1.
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

// Rows start at -1, so selectedRow 1 is the third drawn row. lastRow 2 stops the list at four runs
// while listEnd is 4.
TEST_F(SaveHooks, TheListDrawsItsVisibleRowsAsPlainTextAndStopsAtTheLastRow) {
    state.nameCount = 2;
    state.selectedRow = 1;
    state.listEnd = 4;
    state.lastRow = 2;
    ASSERT_TRUE(runPreDrawHook(kHookSaveList, view, PagePosition{}, env, state));
    // Rows -1 to the last row; the braces of a name are its own characters, not markup.
    EXPECT_EQ(texts(), (std::vector<std::string>{"{row -1}", "{row 0}", "{row 1}", "{row 2}"}));
    ASSERT_EQ(calls.size(), 4u);
    // 270 / 9 = 30 pixels per row.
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
    // 203 characters including braces, and a cursor far past the end.
    state.typedName = std::string(200, 'n') + "{X}";
    state.cursor = 500;
    ASSERT_TRUE(runPreDrawHook(kHookSaveNameEntry, view, PagePosition{}, env, state));
    ASSERT_GE(calls.size(), 2u) << ::testing::PrintToString(texts());
    EXPECT_EQ(calls.back().text, "_") << "the cursor follows while the focus flag is on";
    std::size_t shown = 0;
    // Every call except the last, which is the cursor, counts toward the shown characters.
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) shown += calls[i].text.size();
    EXPECT_GT(shown, 0u);
    EXPECT_LE(shown, 127u) << "label, separator and name are cut to 127 characters";
    calls.clear();
    env.text.focusFlag = 0;
    state.typedName = "Ana";
    runPreDrawHook(kHookSaveNameEntry, view, PagePosition{}, env, state);
    EXPECT_EQ(texts(), std::vector<std::string>{"T13 : Ana"});
}

// The element spans 466 to 594 across, inside 640. A page offset of 100 moves its right edge to
// 694, past the screen, so no blit is queued.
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
    // The image number is thumbnailIndex as given, 512 + 7.
    EXPECT_EQ(blit->image, 519);
    runPreDrawHook(kHookThumbnail, view, PagePosition::of(100, 0), env, state);
    EXPECT_EQ(list.nodes.size(), 1u) << "a page sliding it off the screen draws none";
}

// The highlight needs both state.system and a selectedRow of at least 0; with both it queues three
// quads.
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

// A box in output pixels, right and bottom excluded.
struct Box {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    // Two half-open boxes meet only when they overlap on both axes; boxes that just touch do not.
    bool meets(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

// The ink a run leaves, placed as the text layout places its glyphs.
std::optional<Box> inkOf(const FontSet& fonts, const TextCall& call) {
    const audit_kit::InkBox ink = audit_kit::inkOf(fonts, call);
    if (!ink.any) return std::nullopt;
    return Box{ink.left, ink.top, ink.right, ink.bottom};
}

// The selected row's frame surrounds its text, accents and descenders whole, at every output
// size the game is played at, and its bands cross no row's text: neither the selected row's
// nor its neighbours'. The rows keep their step of a ninth of the list.
TEST(SaveListFrame, TheSelectedRowsFrameSurroundsItsTextAndCrossesNone) {
    const System system;
    int listElement = -1;
    // The view is built for the kElementDisplay entry that uses kHookSaveList, the last one if
    // several do.
    for (std::size_t i = 0; i < kElementDisplay.size(); ++i) {
        if (kElementDisplay[i].drawHook == kHookSaveList) listElement = static_cast<int>(i);
    }
    ASSERT_GE(listElement, 0);
    UiElementView view = elementView(system, listElement);
    std::string faults;
    for (const auto& [width, height] :
         {std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768}, std::pair{1280, 720}, std::pair{1920, 1080}}) {
        // Fonts are rebuilt and scaled for each output size, so glyph heights follow the screen.
        FontSet fonts = testkit::kitFonts();
        fonts.setScale(fontScaleForScreen(width, height));
        TextSurface surface{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0u)};
        for (const std::int32_t selected : {0, 3}) {
            std::vector<TextCall> calls;
            render::Ui2dList target;
            UiDrawEnv env;
            env.text.fonts = &fonts;
            env.text.width = width;
            env.text.height = height;
            env.text.surface = &surface;
            env.text.calls = &calls;
            env.target = &target;
            UiHookState state;
            state.nameCount = 1;
            state.selectedRow = selected;
            // listEnd 8 and lastRow 6 give rows -1 to 6, eight runs. Selections 0 and 3 are the
            // second and fifth runs.
            state.listEnd = 8;
            state.lastRow = 6;
            // An accented capital at the top, descenders at the bottom.
            state.slotName = [](int row) { return "\xC9gy9 " + std::to_string(row); };
            ASSERT_TRUE(runPreDrawHook(kHookSaveList, view, PagePosition{}, env, state));
            std::vector<Box> bands;
            for (const auto& node : target.nodes) {
                if (const auto* q = std::get_if<render::Ui2dQuad>(&node.command)) {
                    bands.push_back({std::min(q->x0, q->x2), std::min(q->y0, q->y2), std::max(q->x0, q->x2),
                                     std::max(q->y0, q->y2)});
                }
            }
            ASSERT_EQ(bands.size(), 4u);
            // Top, bottom, left and right band, as the frame is queued.
            const Box inside{bands[2].right, bands[0].bottom, bands[3].left, bands[1].top};
            const std::string where = std::to_string(width) + " x " + std::to_string(height) + ", row " +
                                      std::to_string(selected) + ": ";
            ASSERT_EQ(calls.size(), 8u);
            // The expected step truncates view.height / 9 before scaling by height / 480, both in
            // integer division.
            EXPECT_EQ(calls[2].y - calls[1].y, view.height / 9 * height / 480) << where << "the rows' step";
            for (std::size_t i = 0; i < calls.size(); ++i) {
                const std::optional<Box> ink = inkOf(fonts, calls[i]);
                if (!ink) continue;
                for (const Box& band : bands) {
                    // The row index is i - 1 because the first run is row -1.
                    if (band.meets(*ink)) faults += where + "a band crosses the text of row " + std::to_string(i - 1) + "\n";
                }
                const bool isSelected = static_cast<std::int32_t>(i) - 1 == selected;
                if (isSelected && !(inside.left <= ink->left && inside.top <= ink->top && ink->right <= inside.right &&
                                    ink->bottom <= inside.bottom)) {
                    faults += where + "ink " + std::to_string(ink->top) + " to " + std::to_string(ink->bottom) +
                              " outside the frame's " + std::to_string(inside.top) + " to " + std::to_string(inside.bottom) + "\n";
                }
            }
        }
    }
    // Faults are gathered over every size and row, so one failure lists every bad case.
    EXPECT_TRUE(faults.empty()) << faults;
}

}  // namespace
}  // namespace velmora::game::ui
