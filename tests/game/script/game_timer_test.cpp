/*
 * Checks how GameTimer::frame turns a clock reading in milliseconds into a TimerFrame holding
 * minutes, seconds, centiseconds, visibility and an expiry flag. A timer expires only once the
 * elapsed time passes its duration. On expiry it restarts at that clock and sets kRunOut, and from
 * then on its frames show the whole duration without expiring again.
 */
#include "game/script/game_timer.h"

#include <gtest/gtest.h>

namespace velmora::game {
namespace {

TEST(GameTimer, CountdownShowsRemainingTimeThenExpiresOnceAndShowsItsDuration) {
    GameTimer timer{GameTimer::kCountsDown | GameTimer::kShown, 90000, 1000};
    // This reading comes 20 ms after the start of a 90000 ms countdown, so 89980 ms remain: 1
    // minute, 29 seconds and 98 centiseconds. The text pads the minutes to two places with a
    // space.
    TimerFrame f = timer.frame(1020);
    EXPECT_TRUE(f.visible);
    EXPECT_EQ(f.minutes, 1);
    EXPECT_EQ(f.seconds, 29);
    EXPECT_EQ(f.centiseconds, 98);
    EXPECT_FALSE(f.expired);
    EXPECT_EQ(f.text(), " 1:29:98");

    // Elapsed time equal to the duration (90000 ms) does not expire yet; one millisecond more
    // does.
    EXPECT_FALSE(timer.frame(91000).expired);
    f = timer.frame(91001);
    EXPECT_TRUE(f.expired);
    EXPECT_EQ(timer.startMs, 91001);
    EXPECT_NE(timer.flags & GameTimer::kRunOut, 0);

    // After running out, the countdown shows its full duration at any later clock and does not
    // expire a second time.
    f = timer.frame(200000);
    EXPECT_FALSE(f.expired);
    EXPECT_EQ(f.minutes, 1);
    EXPECT_EQ(f.seconds, 30);
    EXPECT_EQ(f.centiseconds, 0);
}

TEST(GameTimer, ChronometerCountsUpAndExpiresAfterItsDuration) {
    GameTimer timer{GameTimer::kShown, 60000, 5000};
    // Counting up from the start at 5000, 2500 ms have passed, which shows as 0:02:50.
    TimerFrame f = timer.frame(7500);
    EXPECT_EQ(f.minutes, 0);
    EXPECT_EQ(f.seconds, 2);
    EXPECT_EQ(f.centiseconds, 50);

    GameTimer zero{GameTimer::kShown, 0, 5000};
    EXPECT_FALSE(zero.frame(5000).expired);
    EXPECT_TRUE(zero.frame(5001).expired);
}

TEST(GameTimer, DisabledTimerNeverShowsNorExpires) {
    // kStopped wins over kShown and kCountsDown. The 10 ms duration is passed at the later clocks,
    // yet nothing expires and kRunOut stays clear.
    GameTimer timer{GameTimer::kStopped | GameTimer::kShown | GameTimer::kCountsDown, 10, 0};
    for (std::uint32_t clock : {0u, 100u, 1000000u}) {
        TimerFrame f = timer.frame(clock);
        EXPECT_FALSE(f.visible);
        EXPECT_FALSE(f.expired);
    }
    EXPECT_EQ(timer.flags & GameTimer::kRunOut, 0);
}

TEST(GameTimer, HiddenTimerStillExpires) {
    GameTimer timer{GameTimer::kCountsDown, 100, 0};
    TimerFrame f = timer.frame(101);
    EXPECT_FALSE(f.visible);
    EXPECT_TRUE(f.expired);
}

}  // namespace
}  // namespace velmora::game
