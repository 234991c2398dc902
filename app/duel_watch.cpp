#include "app/duel_watch.h"

namespace velmora::debug {

bool DuelWatch::observe(const game::Duel& duel, GameEventsLog::Observation& o) {
    const bool running = duel.opponent != -1;
    if (!running && !running_) return false;
    if (running) {
        if (!running_) fallen_ = Fallen::Nobody;
        // The first fighter to fall decides the bout: the finisher the fall starts names it.
        if (fallen_ == Fallen::Nobody && duel.finisherRunning != 0) {
            if (duel.finisherLoser == &duel.duelFighters[0]) fallen_ = Fallen::Player;
            else if (duel.finisherLoser == &duel.duelFighters[1]) fallen_ = Fallen::Opponent;
        }
    }
    o.fight = o.fight || running;
    o.playerDown = fallen_ == Fallen::Player;
    o.opponentsDown = fallen_ == Fallen::Opponent ? 1 : 0;
    o.opponentsStanding = fallen_ == Fallen::Opponent ? 0 : 1;
    running_ = running;
    return true;
}

}  // namespace velmora::debug
