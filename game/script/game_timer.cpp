/*
 * Steps the scenario timer from the game clock. frame shows a countdown as limit plus start minus
 * now, or a chronometer as now minus start, and fixes the shown value at the limit once the timer
 * has run out. It reports expiry only in the step where the clock first passes start plus limit.
 * All clock arithmetic wraps at 32 bits.
 */
#include "game/script/game_timer.h"

#include <cstdio>

namespace velmora::game {

namespace {

// The game's clock arithmetic is 32-bit and wraps.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    // The sum goes through unsigned values, so overflow wraps instead of being undefined.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

std::string TimerFrame::text() const {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%2d:%02d:%02d", static_cast<int>(minutes), static_cast<int>(seconds),
                  static_cast<int>(centiseconds));
    return buffer;
}

TimerFrame GameTimer::frame(std::uint32_t now) {
    TimerFrame result;
    // A stopped timer shows nothing and never expires.
    if ((flags & kStopped) != 0) return result;
    const auto clock = static_cast<std::int32_t>(now);
    const bool runOut = (flags & kRunOut) != 0;
    if ((flags & kShown) != 0) {
        std::int32_t value = limitMs;
        if (!runOut) {
            // For example, a limit of 90000 started at 1000 and counting down shows 60000 ms at
            // clock 31000, which is "1:00:00".
            value = (flags & kCountsDown) != 0 ? wrapSub(wrapAdd(limitMs, startMs), clock) : wrapSub(clock, startMs);
        }
        result.visible = true;
        // For example, 61234 ms gives 1 minute, 1 second and 23 centiseconds. Minutes wrap at 60.
        result.minutes = (value / 60000) % 60;
        result.seconds = (value / 1000) % 60;
        result.centiseconds = (value % 1000) / 10;
    }
    // The comparison is signed, on the wrapped end time.
    if (!runOut && wrapAdd(limitMs, startMs) < clock) {
        startMs = clock;
        flags |= kRunOut;
        result.expired = true;
    }
    return result;
}

}  // namespace velmora::game
