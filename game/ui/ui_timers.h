#pragma once

#include <array>
#include <cstdint>

namespace velmora::game::ui {

// The interface timers that make elements blink, fade and turn: the screen manager ticks
// them once per step with the elapsed milliseconds and re-arms them when a screen becomes
// active; the draw pass reads their values.
class UiTimers {
public:
    struct Slot {
        std::int32_t elapsed = 0;  // ms
        std::int32_t period = 0;   // ms
        std::int32_t flags = 0;    // kArmed, kRepeating
        std::int32_t low = -1;     // ramp range
        std::int32_t high = -1;
        std::int32_t value = 0;
        std::int32_t mode = 0;  // kOnOff, kRamp, kAngle
    };

    static constexpr std::int32_t kArmed = 0x1;
    static constexpr std::int32_t kRepeating = 0x2;
    static constexpr std::int32_t kOnOff = 0;
    static constexpr std::int32_t kRamp = 1;  // low up to high and back down over a period
    static constexpr std::int32_t kAngle = 2;  // 0 to 359 degrees over a period

    // Never ticked; kept so the timers keep their numbers 0 to 3 after it.
    Slot leading{0, 0, 0, -1, -1, 0, kOnOff};
    std::array<Slot, 4> timers{{
        {0, 500, kArmed | kRepeating, -1, -1, 1, kOnOff},  // blink, running from the start
        {0, 1000, kRepeating, 45, 200, 0, kRamp},          // fade
        {0, 500, kRepeating, 230, 235, 0, kRamp},          // sparkle level
        {0, 5000, kRepeating, -1, -1, 0, kAngle},          // turn
    }};

    void tick(std::int32_t milliseconds);
    // Restarts every repeating timer.
    void armAll();
    // A repeating slot restarts with its value toggled; any other slot stops.
    static void toggle(Slot& slot);
};

}  // namespace velmora::game::ui
