/*
 * Turns host time into game steps and a speed factor. FrameTiming decides how many steps run per
 * turn (stepsDue) and what game time they see (timeMs). After each frame, its endFrame feeds the
 * averaged frame time into FrameClock, which sets the speed and pulls it toward a playing voice.
 * configure must run before the first frame; the first endFrame after it only records the time.
 */
#include "core/frame_timing.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/trace_writer.h"

namespace velmora {

// A voice that starts playing this frame sets the speech clock to its position; one that keeps
// playing advances it by the previous frame's speed.
void FrameClock::endFrame(unsigned nowMs, const Speech& speech) {
    speechWasPlaying = speechPlaying;
    speechPlaying = speech.playing;
    const bool speechContinues = speechWasPlaying && speechPlaying;
    if (!speechWasPlaying && speechPlaying) {
        speechClock = static_cast<float>(speech.position);
    } else if (speechContinues) {
        speechClock += speed;
    }

    // Unsigned subtraction, so a wrap of the millisecond counter still gives the true gap.
    const std::uint32_t elapsed = nowMs - lastMs;
    // The floor of 2 keeps the average at 1 or more, so averageFps below never divides by zero.
    averageFrameMs = std::max<std::uint32_t>(averageFrameMs + elapsed, 2u) / 2u;
    frameMs = elapsed == 0 ? 1u : elapsed;
    fps = 1000.0f / static_cast<float>(frameMs);
    averageFps = 1000.0f / static_cast<float>(averageFrameMs);

    if (speedMode == 0) {
        if (measuredSpeed >= 0.0) {
            speed = static_cast<float>(measuredSpeed);
        } else {
            if (averageFps == 0.0f) averageFps = 1.0f;
            speed = 30.0f / averageFps;
        }
        speed = std::min(speed, 3.0f);
    } else if (speedMode == 1) {
        speed = 1.0f;
    }
    lastMs = nowMs;

    // Catch up with a playing voice so that lip sync and the scene stay together.
    if (speechContinues &&
        (speechTolerance == 0.0 || std::fabs(speech.position - static_cast<double>(speechClock)) > speechTolerance)) {
        // The gap is added to this frame's speed: voice at 10, clock at 8 and speed 1 give speed
        // 3. A voice behind the clock gives 0, never a negative speed.
        double s = (speech.position - static_cast<double>(speechClock)) + static_cast<double>(speed);
        if (!(s > 0.0)) s = 0.0;
        speed = static_cast<float>(s);
        if (capSpeed) speed = std::min(speed, 3.0f);
    }

    if (forcedSpeed != -1.0f) speed = forcedSpeed;
    stepSpeed = speed;
    if (paused) speed = 0.0f;
}

void FrameTiming::configure(Mode newMode, std::uint64_t nowUs) {
    mode = newMode;
    const bool deterministic = mode == Mode::Deterministic;
    // A fresh clock holds the reset values: no measured speed, speed 1, times and voice
    // state zero.
    clock = FrameClock{};
    clock.speedMode = deterministic ? 1 : 0;
    clock.forcedSpeed = deterministic ? 1.0f : -1.0f;
    startUs = nowUs;
    // The microsecond start as milliseconds modulo 2^24: nowUs 20,000,000,000 gives 20,000,000 -
    // 16,777,216 = 3,222,784.
    startMs = static_cast<std::uint32_t>((nowUs / 1000u) & 0xFFFFFFu);
    accumulator = 0.0f;
    first = true;
}

void FrameTiming::setFrameRate(int framesPerSecond) {
    if (framesPerSecond == frameRate) return;
    frameRate = framesPerSecond;
    averageFrameMs = 1000.0 / framesPerSecond;
    if (mode == Mode::Measured) {
        // The nominal speed for the new rate: 60 fps gives 0.5 tick per step.
        clock.speed = static_cast<float>(30.0 / framesPerSecond);
        clock.stepSpeed = clock.speed;
    }
    accumulator = 0.0f;
}

int FrameTiming::stepsDue(float elapsedMs) {
    const float seconds = elapsedMs * 0.001f;
    if (mode == Mode::Deterministic) {
        accumulator += seconds * 30.0f;
        int steps = 0;
        // 200 ms owes 6 ticks: 4 run now and 2 stay owed. At 500 ms, 15 are owed and 11 remain, so
        // the debt is dropped.
        while (steps < 4 && accumulator >= 1.0f) {
            accumulator -= 1.0f;
            ++steps;
        }
        // A long stall is not made up for in a burst.
        if (accumulator > 4.0f) accumulator = 0.0f;
        return steps;
    }

    const float x = seconds * static_cast<float>(frameRate);
    accumulator += x;
    // Calls that are nearly a frame apart or more run exactly one step and forget any debt.
    if (x > 0.9f) {
        accumulator = 0.0f;
        return 1;
    }
    // A step may come early by up to a quarter frame. At 60 fps and 10 ms, x is 0.6, so steps
    // start at 0.75 owed: 0.6 waits and 1.2 steps, leaving 0.2.
    if (accumulator < 1.0f - std::min(x * 0.5f, 0.25f)) return 0;
    accumulator -= 1.0f;
    if (accumulator >= 1.0f) accumulator = 0.0f;
    return 1;
}

unsigned FrameTiming::timeMs(unsigned step, std::uint64_t nowUs) const {
    // Computed in 64 bits so that large step numbers do not overflow: step 3 is 100 ms.
    if (mode == Mode::Deterministic) return static_cast<unsigned>(std::uint64_t{step} * 1000u / 30u);
    return startMs + static_cast<std::uint32_t>((nowUs - startUs) / 1000u);
}

void FrameTiming::endFrame(std::uint64_t nowUs, const FrameClock::Speech& speech, bool paused) {
    const std::uint32_t gameMs =
        mode == Mode::Deterministic ? 0u : startMs + static_cast<std::uint32_t>((nowUs - startUs) / 1000u);
    const std::uint64_t previous = lastUs;
    lastUs = nowUs;
    clock.paused = paused;
    // Clearing speechPlaying makes a voice already playing at the next frame count as starting, so
    // the speech clock takes its position.
    if (first) {
        first = false;
        clock.lastMs = gameMs;
        clock.speechPlaying = false;
        return;
    }

    // Each new frame time gets half the weight in the running average.
    averageFrameMs = (static_cast<double>(nowUs - previous) / 1000.0 + averageFrameMs) * 0.5;
    if (mode == Mode::Deterministic || frameRate == 30) {
        clock.measuredSpeed = -1.0;
        clock.speechTolerance = 0.0;
    } else {
        // Frame milliseconds divided by a 33.3 ms tick: 16.7 ms gives speed 0.5.
        clock.measuredSpeed = averageFrameMs * 0.03;
        clock.speechTolerance = 1.0;
    }
    clock.endFrame(gameMs, speech);
}

void emitFrameRecord(TraceWriter& writer, const FrameClock& clock, unsigned a, unsigned b, unsigned c, unsigned d) {
    writer.emit(TraceKind::FrameClock, std::bit_cast<std::uint32_t>(clock.speed), clock.speedMode, a, b, c, d);
}

}  // namespace velmora
