#include "core/frame_timing.h"

#include <gtest/gtest.h>

#include "core/trace_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_records.h"

namespace velmora {
namespace {

using Mode = FrameTiming::Mode;
const FrameClock::Speech kSilent{};

FrameTiming timingIn(Mode mode, std::uint64_t nowUs = 0) {
    FrameTiming timing;
    timing.configure(mode, nowUs);
    return timing;
}

TEST(FrameTimingTest, DeterministicStepsCarryTheFractionAndDropABacklogOverFour) {
    const struct {
        float owed;  // accumulator before the call
        float elapsedMs;
        int steps;
        float left;
    } cases[] = {
        {0.0f, 100.0f, 3, 0.0f},
        {0.0f, 1000.0f, 4, 0.0f},  // 30 owed: 4 run, 26 dropped
        {0.9f, 150.0f, 4, 1.4f},
        {0.0f, 20.0f, 0, 0.6f},
        {0.0f, 0.0f, 0, 0.0f},
        {8.0f, 0.0f, 4, 4.0f},  // exactly 4 left is kept
        {8.5f, 0.0f, 4, 0.0f},
    };
    for (const auto& c : cases) {
        FrameTiming timing = timingIn(Mode::Deterministic);
        timing.accumulator = c.owed;
        EXPECT_EQ(timing.stepsDue(c.elapsedMs), c.steps) << c.owed << " + " << c.elapsedMs << " ms";
        EXPECT_NEAR(timing.accumulator, c.left, 1e-5f) << c.owed << " + " << c.elapsedMs << " ms";
    }
}

TEST(FrameTimingTest, MeasuredClockRunsAtMostOneStepAtTheFrameRate) {
    const struct {
        int rate;
        float owed;
        float elapsedMs;
        int steps;
        float left;
    } cases[] = {
        {25, 0.0f, 20.0f, 0, 0.5f},    // 0.5 is below 1 - 0.25
        {25, 0.5f, 20.0f, 1, 0.0f},
        {25, 0.5f, 40.0f, 1, 0.0f},    // a whole frame or more: one step, nothing carried
        {25, 0.0f, 500.0f, 1, 0.0f},
        {25, 2.2f, 10.0f, 1, 0.0f},    // 1.45 would still be owed: cleared
        {25, 0.85f, 5.0f, 1, -0.025f}, // short frame: the threshold is 1 - x / 2
        {25, 0.8f, 5.0f, 0, 0.925f},
        {30, 0.3f, 25.0f, 1, 0.05f},
    };
    for (const auto& c : cases) {
        FrameTiming timing = timingIn(Mode::Measured);
        timing.setFrameRate(c.rate);
        timing.accumulator = c.owed;
        EXPECT_EQ(timing.stepsDue(c.elapsedMs), c.steps) << c.rate << " fps, " << c.owed << " + " << c.elapsedMs;
        EXPECT_NEAR(timing.accumulator, c.left, 1e-5f) << c.rate << " fps, " << c.owed << " + " << c.elapsedMs;
    }

    // Two short frames in a row add up to one step.
    FrameTiming timing = timingIn(Mode::Measured);
    timing.setFrameRate(25);
    EXPECT_EQ(timing.stepsDue(20.0f), 0);
    EXPECT_EQ(timing.stepsDue(20.0f), 1);
    EXPECT_NEAR(timing.accumulator, 0.0f, 1e-5f);
}

TEST(FrameTimingTest, GameTimeComesFromTheStepOrFromTheClock) {
    const FrameTiming deterministic = timingIn(Mode::Deterministic, 987654321);
    const struct {
        unsigned step;
        unsigned ms;
    } steps[] = {{0, 0}, {1, 33}, {3, 100}, {30, 1000}, {5000000, 166666666}};
    for (const auto& s : steps) {
        EXPECT_EQ(deterministic.timeMs(s.step, 0), s.ms) << s.step;
        EXPECT_EQ(deterministic.timeMs(s.step, 123456789012ull), s.ms) << s.step;
    }

    // The start in ms keeps its low 24 bits: 123456789 mod 2^24 = 6016277.
    FrameTiming measured = timingIn(Mode::Measured, 123456789012ull);
    EXPECT_EQ(measured.startMs, 6016277u);
    EXPECT_EQ(measured.timeMs(7, 123456789012ull + 2500999), 6016277u + 2500u);
    measured.endFrame(123456789012ull + 40000, kSilent, false);
    EXPECT_EQ(measured.clock.lastMs, 6016277u + 40u);
}

TEST(FrameTimingTest, NewFrameRateResetsTheAccumulatorAndTheMeasuredSpeed) {
    FrameTiming measured = timingIn(Mode::Measured);
    measured.accumulator = 0.5f;
    measured.setFrameRate(30);
    EXPECT_EQ(measured.accumulator, 0.5f);
    EXPECT_EQ(measured.clock.stepSpeed, 1.0f);
    measured.setFrameRate(60);
    EXPECT_EQ(measured.frameRate, 60);
    EXPECT_EQ(measured.accumulator, 0.0f);
    EXPECT_EQ(measured.clock.speed, 0.5f);
    EXPECT_EQ(measured.clock.stepSpeed, 0.5f);
    EXPECT_DOUBLE_EQ(measured.averageFrameMs, 1000.0 / 60.0);

    FrameTiming deterministic = timingIn(Mode::Deterministic);
    deterministic.accumulator = 0.5f;
    deterministic.setFrameRate(60);
    EXPECT_EQ(deterministic.accumulator, 0.0f);
    EXPECT_EQ(deterministic.clock.stepSpeed, 1.0f);

    // configure keeps the frame rate.
    deterministic.configure(Mode::Measured, 0);
    EXPECT_EQ(deterministic.frameRate, 60);
}

TEST(FrameTimingTest, FirstEndFrameOnlyTakesTheTime) {
    FrameTiming timing = timingIn(Mode::Measured, 5000000);
    timing.setFrameRate(60);
    timing.endFrame(5100000, FrameClock::Speech{true, 10.0}, false);
    EXPECT_FALSE(timing.first);
    EXPECT_EQ(timing.clock.speed, 0.5f);
    EXPECT_EQ(timing.clock.stepSpeed, 0.5f);
    EXPECT_EQ(timing.clock.lastMs, 5100u);
    EXPECT_FALSE(timing.clock.speechPlaying);
    EXPECT_EQ(timing.lastUs, 5100000u);
    EXPECT_DOUBLE_EQ(timing.averageFrameMs, 1000.0 / 60.0);

    // The game view sets `first` again while paused: the next end only takes the time.
    timing.endFrame(5200000, kSilent, false);
    const float speed = timing.clock.speed;
    timing.first = true;
    timing.endFrame(9000000, kSilent, false);
    EXPECT_EQ(timing.clock.speed, speed);
    EXPECT_EQ(timing.clock.lastMs, 9000u);
}

TEST(FrameTimingTest, MeasuredSpeedFollowsTheAveragedFrameTimeUpToThree) {
    FrameTiming timing = timingIn(Mode::Measured);
    timing.endFrame(0, kSilent, false);
    // Averages in whole ms from 0: 33 -> 16, then 24, then (24 + 500) / 2 = 262.
    timing.endFrame(33000, kSilent, false);
    EXPECT_EQ(timing.clock.frameMs, 33u);
    EXPECT_EQ(timing.clock.averageFrameMs, 16u);
    EXPECT_FLOAT_EQ(timing.clock.speed, 0.48f);  // 30 / 62.5 fps
    timing.endFrame(66000, kSilent, false);
    EXPECT_FLOAT_EQ(timing.clock.speed, 0.72f);
    EXPECT_FLOAT_EQ(timing.clock.stepSpeed, 0.72f);
    timing.endFrame(566000, kSilent, false);
    EXPECT_EQ(timing.clock.averageFrameMs, 262u);
    EXPECT_EQ(timing.clock.speed, 3.0f);

    // No time passed: the frame counts as 1 ms.
    timing.endFrame(566000, kSilent, true);
    EXPECT_EQ(timing.clock.frameMs, 1u);
    EXPECT_EQ(timing.clock.fps, 1000.0f);
    // Paused: the step's speed is 0, the speed handed on is not.
    EXPECT_EQ(timing.clock.speed, 0.0f);
    EXPECT_EQ(timing.clock.stepSpeed, 3.0f);
}

// A 30 fps measured run where a voice starts at position 10 in the second step.
FrameTiming voiceStarted() {
    FrameTiming timing = timingIn(Mode::Measured);
    timing.endFrame(0, kSilent, false);
    timing.endFrame(33000, FrameClock::Speech{true, 10.0}, false);  // speed 0.48
    return timing;
}

TEST(FrameTimingTest, PlayingVoicePullsTheSpeedAlong) {
    const struct {
        const char* what;
        bool capSpeed;
        std::uint64_t nowUs;
        double ahead;  // how far the voice is ahead of the speech clock
        float speed;
    } cases[] = {
        // The base speed here is 0.72 (average 24 ms) or 1.74 (average 58 ms after a 100 ms frame).
        {"two ticks ahead", true, 66000, 2.0, 2.72f},
        {"capped at 3", true, 133000, 2.0, 3.0f},
        {"not capped", false, 133000, 2.0, 3.74f},
        {"far behind", true, 66000, -5.0, 0.0f},
    };
    for (const auto& c : cases) {
        FrameTiming timing = voiceStarted();
        timing.clock.capSpeed = c.capSpeed;
        // The speech clock advances by the previous step's speed.
        const double position = 10.0 + 0.48 + c.ahead;
        timing.endFrame(c.nowUs, FrameClock::Speech{true, position}, false);
        EXPECT_NEAR(timing.clock.speechClock, 10.48f, 1e-5f) << c.what;
        EXPECT_NEAR(timing.clock.speed, c.speed, 1e-5f) << c.what;
        EXPECT_EQ(timing.clock.stepSpeed, timing.clock.speed) << c.what;
    }

    // A voice that stops leaves the speed to the frame time alone.
    FrameTiming timing = voiceStarted();
    timing.endFrame(66000, kSilent, false);
    EXPECT_FLOAT_EQ(timing.clock.speed, 0.72f);
}

TEST(FrameTimingTest, AtOtherFrameRatesTheVoiceIsFollowedOnlyPastOneTick) {
    FrameTiming timing = timingIn(Mode::Measured);
    timing.setFrameRate(60);
    timing.endFrame(0, kSilent, false);
    // The real frame time averages from 1000 / 60 ms: 18.33, 19.17, 19.58; speed = that x 0.03.
    timing.endFrame(20000, FrameClock::Speech{true, 10.0}, false);
    EXPECT_FLOAT_EQ(timing.clock.speed, 0.55f);
    timing.endFrame(40000, FrameClock::Speech{true, 10.55 + 0.5}, false);
    EXPECT_FLOAT_EQ(timing.clock.speed, 0.575f);
    timing.endFrame(60000, FrameClock::Speech{true, 11.125 + 1.5}, false);
    EXPECT_NEAR(timing.clock.speed, 0.5875f + 1.5f, 1e-5f);
}

TEST(FrameTimingTest, DeterministicStepsAreAlwaysOneTick) {
    FrameTiming timing = timingIn(Mode::Deterministic, 1000);
    timing.endFrame(1000, kSilent, false);
    for (int i = 1; i <= 4; ++i) {
        timing.endFrame(1000 + i * 250000u, FrameClock::Speech{true, 10.0 * i}, i == 3);
        EXPECT_EQ(timing.clock.stepSpeed, 1.0f) << i;
        EXPECT_EQ(timing.clock.speed, i == 3 ? 0.0f : 1.0f) << i;
        EXPECT_EQ(timing.clock.lastMs, 0u);
    }
}

TEST(FrameTimingTest, FrameRecordHoldsTheSpeedBitsAndSpeedMode) {
    testkit::TempDir dir;
    const auto path = dir.path() / "trace.bin";
    {
        auto writer = TraceWriter::create(path, {});
        ASSERT_TRUE(writer.ok());
        FrameClock clock;
        clock.speed = 0.75f;
        clock.speedMode = 0;
        writer.value().frame = 9;
        emitFrameRecord(writer.value(), clock, 1, 2, 3, 0xFFFFFFFFu);
    }
    const auto records = testkit::traceRecords(testkit::readFileBytes(path));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, 1);
    EXPECT_EQ(records[0].frame, 9u);
    EXPECT_EQ(records[0].values, (std::array<std::uint32_t, 6>{0x3F400000u, 0, 1, 2, 3, 0xFFFFFFFFu}));
}

}  // namespace
}  // namespace velmora
