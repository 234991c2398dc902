#pragma once

#include <cstdint>

namespace velmora::debug {

// The keys a flush of the game's input hides from it: each key held when the game flushed
// stays hidden until it comes up. The game flushes within a step (a screen closing, a
// script taking the player), after the step has read the keys: the keys held then are the
// ones the step read, and a key that goes down after that read counts at once, however soon
// after the flush the next step reads it. A flush between steps hides every key held at the
// next read.
struct FlushedKeys {
    // The held keys the game sees at the start of a step, given the game's flush count then.
    std::uint32_t read(std::uint32_t held, std::uint32_t flushes) {
        if (flushes != flushCountSeen) {
            flushCountSeen = flushes;
            suppressedInputs = held;
        } else {
            suppressedInputs &= held;
        }
        heldAtRead = held;
        return held & ~suppressedInputs;
    }
    // At the end of a step, given the game's flush count then.
    void stepEnded(std::uint32_t flushes) {
        if (flushes == flushCountSeen) return;
        flushCountSeen = flushes;
        suppressedInputs = heldAtRead;
    }

    // The game's input flush count as last seen.
    std::uint32_t flushCountSeen = 0;
    // Keys held when the game last flushed; each is ignored until it is released.
    std::uint32_t suppressedInputs = 0;
    // The keys held at the last read.
    std::uint32_t heldAtRead = 0;
};

}  // namespace velmora::debug
