#pragma once

#include <cstdint>

#include "app/game_events_log.h"
#include "game/combat/duel.h"

namespace velmora::debug {

// Who fell in a duel, for the log's fight lines. The duel resets both fighters (health and
// finisher) in the step it ends, so the fall is remembered from the steps it runs.
class DuelWatch {
public:
    // Marks the observation as a fight while the duel runs and, for every step it runs and
    // the step it ends in, gives the outcome so far. False when no duel runs nor just ended.
    bool observe(const game::Duel& duel, GameEventsLog::Observation& o);

private:
    enum class Fallen : std::uint8_t { Nobody, Player, Opponent };
    bool running_ = false;
    Fallen fallen_ = Fallen::Nobody;
};

}  // namespace velmora::debug
