/*
 * Feeds pending action codes into an eleven-entry ring and renders the ring as the screen's log
 * text. consume writes at next_ and then advances it modulo eleven, so next_ always indexes the
 * oldest entry. text starts reading there. build runs both in that order, so a code taken this
 * frame already shows as the last line.
 */
#include "game/combat/combat_action_log.h"

namespace velmora::game {

void CombatActionLog::consume(std::uint8_t& pending, const std::function<void()>& onCode3) {
    if (pending == 0) return;
    if (pending == kCodeWithCallback && onCode3) onCode3();
    entries_[next_] = pending;
    pending = 0;
    // Wraps after the last entry: with next_ at 10, the write goes to entry 10 and next_ returns
    // to 0, so the following code overwrites the oldest one.
    next_ = (next_ + 1) % kEntryCount;
}

std::string CombatActionLog::text(const std::function<std::string(int)>& name) const {
    std::string out = kColour;
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        const std::uint8_t code = entries_[(next_ + i) % kEntryCount];
        if (code <= kLastNamedCode && name) out += name(code);
        // Every entry keeps its line, so the newest action always sits on the last one.
        out += '\n';
    }
    return out;
}

std::string CombatActionLog::build(std::uint8_t& pending, const std::function<void()>& onCode3,
                                   const std::function<std::string(int)>& name) {
    consume(pending, onCode3);
    return text(name);
}

}  // namespace velmora::game
