#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "game/ui/ui_instance.h"
#include "game/ui/ui_system.h"
#include "tests/game/ui/ui_test_tables.h"

namespace velmora::game::ui {
namespace {

using Positions = std::vector<std::pair<int, int>>;

struct PageSlides : ::testing::Test {
    test::TestTables t;
    PageSlides() { t.page(-1, {}, 0); }
};

TEST_F(PageSlides, DirectionalSlidesStepInDoubleAndTruncate) {
    struct Case {
        const char* name;
        int direction;
        float duration;
        float step;
        std::pair<int, int> from;
        Positions positions;  // after each step; the tween ends with the last
    };
    const Case cases[] = {
        {"right edge: 0, 213, then 640 when the time is up", 3, 15, 5, {0, 0}, {{0, 0}, {213, 0}, {640, 0}}},
        {"left edge", 4, 15, 5, {0, 0}, {{0, 0}, {-213, 0}, {-640, 0}}},
        {"top edge", 1, 15, 5, {0, 0}, {{0, 0}, {0, -160}, {0, -480}}},
        {"any other value is a point on both axes; 0 slides back", 0, 15, 5, {640, 0},
         {{640, 0}, {427, 0}, {0, 0}}},
        {"a point on both axes", 7, 15, 5, {0, 0}, {{0, 0}, {2, 2}, {7, 7}}},
        // Each ratio lands just below a whole number in double precision; float arithmetic
        // would round up to 112, 224 and 336.
        {"ratios in double precision", 2, 3, 0.7f, {0, 0}, {{0, 0}, {0, 111}, {0, 223}, {0, 335}, {0, 480}}},
    };
    for (const Case& c : cases) {
        System ui(t.set());
        std::vector<System::SlideCall> log;
        ui.slideLog = &log;
        Class& page = ui.classes[0];
        page.renderFlags = kSecondWordBit | 0x800;
        page.pageX = static_cast<std::int16_t>(c.from.first);
        page.pageY = static_cast<std::int16_t>(c.from.second);
        ui.startDirectionalSlide(0, c.direction, c.duration, 0x40010000);
        ASSERT_EQ(log.size(), 1u) << c.name;
        EXPECT_EQ(log[0].classId, page.id) << c.name;
        EXPECT_EQ(log[0].direction, c.direction) << c.name;
        EXPECT_EQ(log[0].duration, c.duration) << c.name;
        EXPECT_EQ(log[0].flags, 0x40010000u) << c.name;
        Positions seen;
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            EXPECT_NE(page.renderFlags & kTweenRunning, 0u) << c.name << " step " << i;
            ui.stepPage(0, c.step);
            seen.emplace_back(page.pageX, page.pageY);
        }
        EXPECT_EQ(seen, c.positions) << c.name;
        // The end clears the tween bits and keeps the others.
        EXPECT_EQ(page.renderFlags, kSecondWordBit | 0x800) << c.name;
    }
}

TEST_F(PageSlides, MoveTweens) {
    System ui(t.set());
    Class& page = ui.classes[0];

    // Duration 0 moves at once and sets nothing; a negative or undefined duration does nothing.
    ui.startObjectMoveTween(0, 100, 50, 0.0f, 0x40010000);
    EXPECT_EQ(page.pageX, 100);
    EXPECT_EQ(page.pageY, 50);
    EXPECT_EQ(page.renderFlags, 0u);
    ui.startObjectMoveTween(0, 0, 0, -1.0f, 0x40010000);
    ui.startObjectMoveTween(0, 0, 0, std::nanf(""), 0x40010000);
    EXPECT_EQ(page.renderFlags, 0u);
    EXPECT_EQ(page.pageX, 100);

    // Without the advancing bit the tween runs but never moves.
    ui.startObjectMoveTween(0, 0, 0, 10.0f, 0x40000000);
    for (int i = 0; i < 5; ++i) ui.stepPage(0, 5.0f);
    EXPECT_EQ(page.pageX, 100);
    EXPECT_NE(page.renderFlags & kTweenRunning, 0u);

    // A kept axis does not move.
    page.renderFlags = 0;
    ui.startObjectMoveTween(0, 0, 0, 10.0f, 0x40010000 | kTweenKeepY);
    ui.stepPage(0, 10.0f);
    EXPECT_EQ(page.pageX, 0);
    EXPECT_EQ(page.pageY, 50);
    EXPECT_EQ(page.renderFlags, 0u);
}

TEST_F(PageSlides, AnInstanceStepsThePagesItShows) {
    t.page(-1, {}, 0);
    t.page(-1, {}, 0);
    struct Case {
        const char* name;
        int current;
        int previous;
        std::uint8_t keepPrevious;
        std::vector<int> moved;  // the pages that reach the right edge
    };
    const Case cases[] = {
        {"the current page", 1, 0, 0, {1}},
        {"and the outgoing one while both show", 1, 0, 1, {0, 1}},
        {"a page that is both is stepped once", 1, 1, 1, {1}},
        {"no previous page", 2, -1, 1, {2}},
        {"no page at all", -1, 0, 1, {0}},
    };
    for (const Case& c : cases) {
        System ui(t.set());
        for (int p = 0; p < 3; ++p) ui.startDirectionalSlide(p, 3, 15, 0x40010000);
        Instance instance;
        instance.currentClass = c.current;
        instance.previousClass = c.previous;
        instance.keepPreviousPage = c.keepPrevious;
        // 0 after the first step, 213 after the second: a page stepped twice in one call
        // would be further on.
        ui.stepInstancePages(instance, 5);
        ui.stepInstancePages(instance, 5);
        for (int p = 0; p < 3; ++p) {
            const bool moves = std::find(c.moved.begin(), c.moved.end(), p) != c.moved.end();
            EXPECT_EQ(ui.classes[static_cast<std::size_t>(p)].pageX, moves ? 213 : 0) << c.name << ", page " << p;
        }
    }
}

}  // namespace
}  // namespace velmora::game::ui
