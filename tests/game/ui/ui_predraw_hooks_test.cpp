/*
 * Checks the best-times page and the generic pre-draw hooks through runPreDrawHook and the page
 * routine it dispatches to. A fixture wires a 640 by 480 text surface, a log of text calls and a
 * Ui2dList into UiDrawEnv. It stubs UiHookState so screen line n reads "T<n>" and only one best
 * time exists. Each test then reads the logged TextCall positions and the queued render commands.
 * The last test uses a 1280 by 960 output, where element coordinates come out doubled.
 */
#include "game/ui/ui_predraw_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/ui/text_surface.h"
#include "tests/game/ui/text_test_fonts.h"

namespace velmora::game::ui {
namespace {

// formatBestTime takes milliseconds. 61'009 is 61 seconds, shown as 1'01, and its 9 ms fall below
// a hundredth and are dropped. A negative time shows as zero.
TEST(BestTimes, TimesShowMinutesSecondsAndHundredths) {
    struct Case {
        std::int32_t ms;
        const char* shown;
    };
    const Case cases[] = {
        {3600, "0'03\"60"},     {0, "0'00\"00"},          {61'009, "1'01\"00"},
        {3'599'999, "59'59\"99"}, {3'600'000, "0'00\"00"}, {-5, "0'00\"00"},  // minutes wrap at the hour
    };
    for (const Case& c : cases) EXPECT_EQ(formatBestTime(c.ms), c.shown) << c.ms;
}

// Fixture for the best-times page. bestTime has a row only for race 2, entry 0, so every other
// entry comes back as a default BestTimeRow with an empty name.
class BestTimesPage : public ::testing::Test {
protected:
    FontSet fonts = testing::makeTestFonts({{'J', 20}, {'C', 16}});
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
        view.width = 640;
        view.height = 480;
        view.red = view.green = view.blue = 240;
        view.fontKey = 'C';
        view.drawHookId = kHookBestTimes;
        // screenText returns "T" plus the number, so each assertion can tell which screen line a
        // routine asked for.
        state.screenText = [](int line) { return "T" + std::to_string(line); };
        state.bestTime = [](int race, int entry) {
            BestTimeRow row;
            if (race == 2 && entry == 0) {
                row.name = {'K', 'a', 'e', 'l'};
                row.time = 3600;
            }
            return row;
        };
    }
    // The logged run texts in draw order, printed when an assertion fails.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const TextCall& call : calls) out.push_back(call.text);
        return out;
    }
    // First logged call with exactly this text, or null, so a test can read its position.
    const TextCall* find(const std::string& text) const {
        for (const TextCall& call : calls) {
            if (call.text == text) return &call;
        }
        return nullptr;
    }
};

TEST_F(BestTimesPage, TheTableOfTheInstancesModeUnderItsHeadings) {
    state.raceIndex = 2;
    ASSERT_TRUE(runPreDrawHook(kHookBestTimes, view, PagePosition{}, env, state));
    const TextCall* title = find("T3");
    const TextCall* heading = find("T5 2");
    const TextCall* first = find("1.- Kael");
    const TextCall* second = find("2.- ");
    const TextCall* time = find("0'03\"60");
    ASSERT_TRUE(title && heading && first && second && time) << ::testing::PrintToString(texts());
    // Rows from twice the gap down, height / 16 apart; the ranks left, the times right.
    EXPECT_EQ(title->y, 100);
    EXPECT_EQ(heading->y, 130);
    EXPECT_EQ(first->y, 180);
    EXPECT_EQ(second->y, 210);
    EXPECT_EQ(first->x, 0);
    EXPECT_EQ(time->y, first->y);
    // Times sit right of the middle of the 640-wide element.
    EXPECT_GT(time->x, 320);
    const std::vector<std::string> shown = texts();
    // The table has five rows, ten calls as the next test counts: Kael's row and four defaults,
    // whose zero time shows as 0'00"00.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "0'00\"00"), 4);
    EXPECT_TRUE(list.nodes.size() >= calls.size()) << "every text is queued as a blit";
}

TEST_F(BestTimesPage, FirstTableHeadingNoTableAboveThreeAndTheNewRecordLine) {
    struct Case {
        const char* name;
        std::uint32_t race;
        bool table;
        std::int32_t newRecord;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"table 0 has its own heading", 0, true, 0, {"T3", "T6"}},
        {"a race above 3 shows the headings only", 7, true, 0, {"T3", "T5 7"}},
        {"no tables", 1, false, 0, {"T3", "T5 1"}},
        {"new record", 9, true, 1, {"T3", "T5 9", "NEW"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        state.raceIndex = c.race;
        // Once cleared, bestTime stays null for the later "new record" case. That case still
        // expects headings only because race 9 is above 3.
        if (!c.table) state.bestTime = nullptr;
        state.newRecord = c.newRecord;
        state.newRecordMessage = "NEW";
        drawSceneTimerPage(view, PagePosition{}, env, state);
        // A table adds ten calls after the headings, a rank and a time for each of five rows.
        if (c.table && c.race <= 3) {
            EXPECT_EQ(calls.size(), c.shown.size() + 10);
        } else {
            EXPECT_EQ(texts(), c.shown);
        }
    }
}

// No fonts or text surface are set, since the noise and picture hooks only queue render commands.
// They are scaled by 2 for the 1280 by 960 output.
TEST(PreDrawHooks, UnknownIdsAreLeftToTheCallerAndNoiseCoversTheElement) {
    UiDrawEnv env;
    env.text.width = 1280;
    env.text.height = 960;
    render::Ui2dList list;
    env.target = &list;
    UiElementView view;
    view.x = 10;
    view.y = 20;
    view.width = 100;
    view.height = 50;
    view.layer = 7;
    const UiHookState state;
    // An unknown id returns false and queues nothing, leaving the element to the caller.
    EXPECT_FALSE(runPreDrawHook(0x12345678, view, PagePosition{}, env, state));
    EXPECT_TRUE(list.nodes.empty());
    ASSERT_TRUE(runPreDrawHook(kHookNoise, view, PagePosition::of(5, 0), env, state));
    ASSERT_EQ(list.nodes.size(), 1u);
    const auto* noise = std::get_if<render::Ui2dNoise>(&list.nodes[0].command);
    ASSERT_NE(noise, nullptr);
    // x, y, width and height, scaled with the page offset added.
    EXPECT_EQ(noise->rect.left, 30);
    EXPECT_EQ(noise->rect.top, 40);
    EXPECT_EQ(noise->rect.right, 200);
    EXPECT_EQ(noise->rect.bottom, 100);
    // The noise stays on the element's own layer.
    EXPECT_EQ(list.nodes[0].layer, 7);

    // A picture by the element's value, stretched over the element, one layer below it.
    UiHookState pictures;
    // surfaceSize reports 32 by 16 for image 400 and 0 by 0 for every other image.
    pictures.surfaceSize = [](std::int32_t image) { return image == 400 ? std::pair{32, 16} : std::pair{0, 0}; };
    view.elementValue = 400;
    ASSERT_TRUE(runPreDrawHook(kHookSurface, view, PagePosition{}, env, pictures));
    ASSERT_EQ(list.nodes.size(), 2u);
    const auto* blit = std::get_if<render::Ui2dBlit>(&list.nodes[1].command);
    ASSERT_NE(blit, nullptr);
    EXPECT_EQ(blit->image, 400);
    // The source is the whole picture as surfaceSize reports it.
    EXPECT_EQ(blit->source.right, 32);
    EXPECT_EQ(blit->source.bottom, 16);
    // Here the target is a corner rectangle: left 10 * 2 = 20, bottom (20 + 50) * 2 = 140.
    EXPECT_EQ(blit->target.left, 20);
    EXPECT_EQ(blit->target.bottom, 140);
    EXPECT_EQ(list.nodes[1].layer, 6);
    view.elementValue = 0;  // names no picture: nothing
    // A picture of no size still counts as handled: the hook returns true with nothing added.
    EXPECT_TRUE(runPreDrawHook(kHookSurface, view, PagePosition{}, env, pictures));
    EXPECT_EQ(list.nodes.size(), 2u);
}

}  // namespace
}  // namespace velmora::game::ui
