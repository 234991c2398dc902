/*
 * Turns a stream of per-step snapshots of the game into log lines that are written only when
 * something changes, by comparing each new Observation with the one kept from the previous call.
 * observe is called once per step and reports through the caller's Emit callback, with each line
 * prefixed by the frame number. The helpers in the unnamed namespace format positions, typed
 * characters, fight outcomes and vehicle states. last_ and first_ are the only state carried from
 * one call to the next. Input and position lines are written only while logInput is set.
 */
#include "app/game_events_log.h"

#include <fmt/format.h>

#include <iterator>

namespace velmora::debug {

namespace {

// Each coordinate is printed with one decimal, so an x of 3.14159 shows as 3.1.
std::string where(const GameEventsLog::Observation& o) {
    return fmt::format("player at ({:.1f}, {:.1f}, {:.1f})", o.x, o.y, o.z);
}

// Printable characters as themselves, the rest by code: a log line stays one line.
std::string shown(char c) {
    // The cast makes bytes above 0x7F count as 128 to 255 rather than as negative numbers. 'A'
    // prints as 'A', and a newline prints as 0x0a.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) return fmt::format("'{}'", c);
    return fmt::format("0x{:02x}", u);
}

// Won: the player stands and every opponent is down; lost: the player is down; otherwise
// the fight was ended with opponents still standing.
std::string outcome(const GameEventsLog::Observation& o) {
    // The player being down is checked first, so a fight in which both sides fall counts as lost.
    if (o.playerDown) return "lost";
    // At least one opponent must be down, so a fight with no counted opponents (0 and 0) reads
    // "broken off, 0 opponent(s) standing".
    if (o.opponentsDown > 0 && o.opponentsStanding == 0) return "won";
    return fmt::format("broken off, {} opponent(s) standing", o.opponentsStanding);
}

// The vehicle's camera states by number; a state outside them is written as its number.
std::string vehicleState(std::int32_t state) {
    static constexpr const char* kNames[] = {"back in the traffic", "parked", "called", "boarded",
                                             "entered", "seated", "carrying the player", "left"};
    // The state indexes the table directly: 6 gives "carrying the player", while 8 or -1 gives "in
    // state 8" or "in state -1".
    if (state >= 0 && state < static_cast<std::int32_t>(std::size(kNames))) return kNames[state];
    return fmt::format("in state {}", state);
}

std::string vehiclePlace(const GameEventsLog::Observation& o) {
    return fmt::format("({:.1f}, {:.1f}, {:.1f})", o.vehicleX, o.vehicleY, o.vehicleZ);
}

}  // namespace

void GameEventsLog::observe(const Observation& now, const Emit& emit) {
    // The frame written is always that of the new observation, not of the step the change began
    // in.
    const auto line = [&](const std::string& text) { emit(fmt::format("Game view: frame {}: {}", now.frame, text)); };
    // On the first call the baseline is a default Observation, so anything already open, present
    // or set at the first step is reported as a change.
    const Observation before = first_ ? Observation{} : last_;

    for (int code = 0; code < kSlotCodes; ++code) {
        const auto at = static_cast<std::size_t>(code);
        if (now.openScreens[at] == before.openScreens[at]) continue;
        line(fmt::format("screen {} {}", code, now.openScreens[at] ? "opened" : "closed"));
    }
    // A selection is written unless some selection of the previous step equals it in every field,
    // whatever its position. Reordered screens therefore write nothing, while an entry moving from
    // 2 to 3 writes a line. Both counts are capped at kScreens.
    for (std::size_t i = 0; i < now.selectionCount && i < Observation::kScreens; ++i) {
        const Observation::Selection& sel = now.selections[i];
        bool same = false;
        for (std::size_t k = 0; k < before.selectionCount && k < Observation::kScreens; ++k)
            same = same || before.selections[k] == sel;
        if (same) continue;
        std::string text = fmt::format("screen {} page 0x{:x}, list {}, entry {}", sel.slot, sel.page, sel.list, sel.entry);
        // The name is printed up to its terminating 0, which the array keeps in its last element.
        if (sel.hasRow) text += fmt::format(", row {}, name \"{}\"", sel.row, sel.name.data());
        line(text);
    }
    // Only one of these three lines is written per step, and the game start takes precedence over
    // the area line.
    if (now.playerPresent && !before.playerPresent)
        line(fmt::format("the game starts in area {}, {}", now.area, where(now)));
    else if (now.playerPresent && now.area != before.area)
        line(fmt::format("area {} entered, {}", now.area, where(now)));
    else if (!now.playerPresent && before.playerPresent)
        line("the game has ended");
    // A change in the count or in any of the 16 stored slots rewrites the whole list as it is now.
    if (now.playerPresent && (now.carriedCount != before.carriedCount || now.carried != before.carried)) {
        std::string text = "inventory:";
        for (std::size_t i = 0; i < now.carriedCount && i < Observation::kCarried; ++i)
            text += fmt::format(" {}", now.carried[i]);
        line(text);
    }
    if (now.playerPresent && now.moneyKnown && (!before.moneyKnown || now.money != before.money))
        line(fmt::format("money: {}", now.money));
    if (now.dialogue != before.dialogue) line(now.dialogue ? "a dialogue starts" : "the dialogue ends");
    // A wait counts as new unless the previous step waited on the same state, entry and text. A
    // key that moves the dialogue from one wait to the next within a step changes at least one of
    // these, and so writes a second line.
    const bool sameWait = before.dialogueWaits && now.dialogueState == before.dialogueState &&
                          now.dialogueEntry == before.dialogueEntry && now.dialogueText == before.dialogueText;
    if (now.dialogue && now.dialogueWaits && !sameWait) line("the dialogue waits for a key");
    if (now.fight && !before.fight) line("a fight starts");
    // The outcome is read from the ending step's own fields, which the caller still fills in for
    // that step.
    if (!now.fight && before.fight) line("the fight ends: " + outcome(now));
    // In flight the drive keeps a camera state of its own, which says nothing to a player.
    if (now.vehicleFlies != before.vehicleFlies)
        line(now.vehicleFlies ? "the vehicle flies" : "the vehicle lands at " + vehiclePlace(now));
    // While flying, changes of the camera state write nothing. After landing, only a state that
    // differs from the last observed one is written.
    if (!now.vehicleFlies && now.vehicleState != before.vehicleState) {
        std::string text = "the vehicle is " + vehicleState(now.vehicleState);
        // State 0 means the vehicle is back in the traffic, so no place is added.
        if (now.vehicleState != 0) text += ", at " + vehiclePlace(now);
        line(text);
    }
    if (now.savesWritten != before.savesWritten)
        line(fmt::format("saved into slot {}, {}", now.lastSavedSlot, where(now)));
    if (logInput) {
        if (now.input != before.input) line(fmt::format("input 0x{:08x}", now.input));
        if (now.ignored != before.ignored) line(fmt::format("keys ignored until released: 0x{:08x}", now.ignored));
        // Unlike the other fields this is not compared with the previous step, so the same key
        // taken on two steps writes two lines.
        if (now.typed != 0) line(fmt::format("typed {}", shown(now.typed)));
        const bool moved = now.x != before.x || now.y != before.y || now.z != before.z || now.heading != before.heading;
        // A player who has just appeared writes the place even when the coordinates match the
        // default baseline.
        if (now.playerPresent && (moved || !before.playerPresent))
            line(fmt::format("{}, heading {:.1f}", where(now), now.heading));
    }
    // The new observation becomes the baseline only after all its lines have been written.
    last_ = now;
    first_ = false;
}

}  // namespace velmora::debug
