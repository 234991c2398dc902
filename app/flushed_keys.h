#pragma once

#include <cstdint>

namespace velmora::debug {

// The keys a flush of the game's input hides from it: each key held when the game flushed
// stays hidden until it comes up. The game flushes within a step (a screen closing, a
// script taking the player), after the step has read the keys: the keys held then are the
// ones the step read, and a key that goes down after that read counts at once, however soon
// after the flush the next step reads it. A flush between steps hides every key held at the
// next read.
class FlushedKeys {
public:
    // The held keys the game sees at the start of a step, given the game's flush count then.
    std::uint32_t read(std::uint32_t held, std::uint32_t flushes) {
        if (flushes != seen_) {
            seen_ = flushes;
            hidden_ = held;
        } else {
            hidden_ &= held;
        }
        read_ = held;
        return held & ~hidden_;
    }
    // At the end of a step, given the game's flush count then.
    void stepEnded(std::uint32_t flushes) {
        if (flushes == seen_) return;
        seen_ = flushes;
        hidden_ = read_;
    }
    // The keys hidden at the last read.
    std::uint32_t hidden() const { return hidden_; }

private:
    std::uint32_t seen_ = 0;
    std::uint32_t hidden_ = 0;
    std::uint32_t read_ = 0;
};

}  // namespace velmora::debug
