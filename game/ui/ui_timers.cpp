#include "game/ui/ui_timers.h"

#include <algorithm>
#include <limits>

namespace velmora::game::ui {
namespace {

std::int32_t toggled(std::int32_t value) { return value == 0 ? 1 : 0; }

std::int32_t clampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void UiTimers::tick(std::int32_t milliseconds) {
    for (Slot& t : timers) {
        if ((t.flags & kArmed) == 0) {
            continue;
        }
        // A long stall (a debugger stop, a huge clock jump) must not overflow the counter.
        t.elapsed = clampToInt32(std::int64_t{t.elapsed} + milliseconds);
        if (t.elapsed >= t.period) {
            if ((t.flags & kRepeating) != 0) {
                t.elapsed = 0;
                t.value = toggled(t.value);
            } else {
                t.flags &= ~(kArmed | kRepeating);
            }
        }
        // The ramps divide by the period: a slot whose period was set to zero or below
        // keeps its value instead of dividing by zero.
        const std::int64_t elapsed = t.elapsed;
        if (t.mode == kAngle && t.period > 0) {
            t.value = clampToInt32(elapsed * 360 / t.period);
        } else if (t.mode == kRamp && t.period / 2 > 0) {
            const std::int64_t half = t.period / 2;
            const std::int64_t span = std::int64_t{t.high} - t.low;
            const std::int64_t v = elapsed < half ? t.low + span * elapsed / half
                                                  : t.high - (elapsed - half) * span / half;
            t.value = static_cast<std::int32_t>(v & 255);
        }
    }
}

void UiTimers::armAll() {
    auto arm = [](Slot& s) {
        if ((s.flags & kRepeating) != 0) {
            s.elapsed = 0;
            s.flags |= kArmed;
        }
    };
    arm(leading);
    for (Slot& t : timers) {
        arm(t);
    }
}

void UiTimers::toggle(Slot& slot) {
    if ((slot.flags & kRepeating) != 0) {
        slot.elapsed = 0;
        slot.value = toggled(slot.value);
    } else {
        slot.flags &= ~(kArmed | kRepeating);
    }
}

}  // namespace velmora::game::ui
