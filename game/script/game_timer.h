#pragma once

#include <cstdint>
#include <string>

namespace velmora::game {

// One step of the game timer: what to show, and whether it ran out in this step.
struct TimerFrame {
    bool visible = false;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::int32_t centiseconds = 0;
    bool expired = false;

    // "%2d:%02d:%02d" of minutes, seconds and centiseconds.
    std::string text() const;
};

// The scenario's on-screen countdown or chronometer. The world's timer opcodes set it; the
// frame loop steps it with the game clock.
struct GameTimer {
    static constexpr std::int32_t kStopped = 0x01;
    static constexpr std::int32_t kCountsDown = 0x04;
    static constexpr std::int32_t kShown = 0x08;
    static constexpr std::int32_t kRunOut = 0x10;

    // Stopped until a script starts it: a timer that ran from the start of the game would
    // run out at once.
    std::int32_t flags = kStopped;
    std::int32_t limitMs = 0;
    std::int32_t startMs = 0;

    // `now` is the game clock in milliseconds. A timer runs out once: the step that finds
    // it run out restarts `startMs` there and marks it, and later steps only show it.
    TimerFrame frame(std::uint32_t now);
};

}  // namespace velmora::game
