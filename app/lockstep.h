#pragma once

// The main loop under a driver (the --lockstep test hook). The driver grants each turn by a
// line on the program's standard input; the program answers each turn it has played with a
// marker line on its standard output, written after every log line of the turn. A driver
// that presses keys before it grants a turn and reads the log up to the marker after it
// sees what each step did before the next one runs: with one step a turn on the
// deterministic clock, a played run takes the same steps on a fast machine as on a slow
// one, never several between two looks. The markers go to standard output alone: the log
// file stays the player's.
//
// A grant "step" plays its turn without drawing it (unless the game waits for a picture of
// itself): drawing the frame costs a software renderer many times what the step does, and a
// driver that steers step by step needs the picture only now and then. Any other line
// ("draw", or an empty line typed by hand) plays the turn and draws it.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>

namespace velmora::debug {

class LockstepTurns {
public:
    enum class Grant { Turn, Quit, Ended };

    // `input`: the descriptor the grants are read from; `output`: where the markers go.
    LockstepTurns(int input, std::FILE* output) : input_(input), output_(output) {}

    // Blocks until the next turn is granted (Turn; `drawn` then tells whether it is to be
    // drawn) or the input ends or fails (Ended: the driver is gone). A quit asked while it waits (SIGTERM, the window closed) would
    // otherwise wait for a grant that may never come: `quitAsked` is asked before it blocks
    // and every tenth of a second while it does, and a yes ends the wait (Quit).
    Grant await(const std::function<bool()>& quitAsked);
    // "Lockstep: turn N, frame F": the turn just played, counted from 1, and the number of
    // steps the game has taken after it; flushed at once.
    void finish(std::uint32_t frame);
    std::uint64_t turns() const { return turns_; }
    bool drawn() const { return drawn_; }

private:
    int input_;
    std::FILE* output_;
    std::string pending_;             // read and not yet a whole line
    std::deque<bool> granted_;        // grants read and not yet played: whether each is drawn
    std::uint64_t turns_ = 0;
    bool drawn_ = true;
};

// How long a turn that took `elapsedNs` still waits so that turns come at most `pace` a
// second (the --pace test hook: a slow machine on any machine); 0 for a pace of 0 or less.
std::uint64_t paceDelayNs(std::uint64_t elapsedNs, std::int32_t pace);

}  // namespace velmora::debug
