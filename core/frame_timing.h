#pragma once

#include <cstdint>

namespace velmora {

class TraceWriter;

// Works out the game speed factor: how many ticks of 1/30 s the next step advances the
// game, from the measured frame time and, while a voice plays, from the voice's clock.
struct FrameClock {
    // The voice clock handed in each step.
    struct Speech {
        bool playing = false;
        double position = 0.0;  // in ticks, the unit the speech clock advances in
    };

    std::uint16_t speedMode = 1;   // 0: speed from the measured frame time; 1: speed 1
    float forcedSpeed = 1.0f;      // when not -1, the speed of every step
    double measuredSpeed = -1.0;   // when 0 or more, the speed to use in speed mode 0
    bool capSpeed = true;          // the speech-adjusted speed stops at 3
    double speechTolerance = 0.0;  // 0: follow the voice every step; else only past this gap
    bool paused = false;
    float speed = 1.0f;            // after the pause
    float stepSpeed = 1.0f;        // before the pause: the step time handed to the session
    std::uint32_t frameMs = 0;
    std::uint32_t averageFrameMs = 0;
    float fps = 0.0f;
    float averageFps = 0.0f;
    std::uint32_t lastMs = 0;
    bool speechPlaying = false;
    bool speechWasPlaying = false;
    float speechClock = 0.0f;

    void endFrame(unsigned nowMs, const Speech& speech);
};

// The host's step timing. Deterministic: 30 steps per second of real time, at most 4 at a
// time, each exactly one tick, with game time derived from the step number alone.
// Measured: at most one step per turn at the game's frame rate, the speed factor following
// the measured frame time.
struct FrameTiming {
    enum class Mode { Measured = 0, Deterministic = 1 };

    Mode mode = Mode::Deterministic;
    FrameClock clock;
    int frameRate = 30;
    std::uint64_t startUs = 0;
    std::uint64_t lastUs = 0;
    double averageFrameMs = 1000.0 / 30.0;
    std::uint32_t startMs = 0;  // (startUs / 1000) modulo 2^24
    float accumulator = 0.0f;   // steps owed
    bool first = true;          // the next endFrame only takes the time

    void configure(Mode newMode, std::uint64_t nowUs);
    void setFrameRate(int framesPerSecond);
    // Steps to run now (0 to 4) for the real time since the previous call.
    int stepsDue(float elapsedMs);
    unsigned timeMs(unsigned step, std::uint64_t nowUs) const;
    void endFrame(std::uint64_t nowUs, const FrameClock::Speech& speech, bool paused);
};

// One frame-clock record: the bits of the clock's speed, its speed mode and four values.
void emitFrameRecord(TraceWriter& writer, const FrameClock& clock, unsigned a, unsigned b, unsigned c, unsigned d);

}  // namespace velmora
