// The opponent's fight AI: it feeds the opponent's move graph with queued actions, from
// the distance between the fighters, their combat states, two timers on the game clock and
// the random choices of the opponent's fight profile.

#include <cstdint>
#include <vector>

#include "formats/ctl.h"
#include "game/characters/character_control.h"
#include "game/characters/perso.h"
#include "game/characters/perso_system.h"
#include "game/combat/duel.h"

namespace velmora::game {

namespace {

// The queued action sequences.
const std::vector<std::uint32_t> kRelease{0x40000000};
const std::vector<std::uint32_t> kAdvance{2, 2, 2, 2, 2};
const std::vector<std::uint32_t> kSequence8{8, 8, 8, 8, 8};
const std::vector<std::uint32_t> kSequence4{4, 4, 4, 4, 4};
const std::vector<std::uint32_t> kPressureA{0x48, 0x40000000};
const std::vector<std::uint32_t> kPressureB{0x88, 0x40000000};

// A graph without the fight profile the duel asked for fights with this one: timers of
// length 0, every chance 0 and no sequences (inferred, not specified).
const formats::CtlProfile kNoProfile{};

// Both are compared with computeGlobalDistance(): beyond kFar the fighter approaches, unless its
// combat state is 19, and counters and the guard need the fighters within kNear.
constexpr float kFar = 78.74016f;
constexpr float kNear = 59.05512f;

// Each value is passed to rand as the site of exactly one draw, so every draw of the AI reaches
// the random source under its own identifier.
enum Site : std::uint32_t {
    kTimer1AtStart = 0x46531F,
    kTimer2 = 0x4650E5,
    kRecoveryItem = 0x465128,
    kPressure = 0x46504F,
    kTimer1AfterApproach = 0x464A2D,
    kTacticAfterApproach = 0x464A78,
    kTimer1AfterSelection = 0x464F7F,
    kTacticAfterSelection = 0x464FCA,
    kTimer1AtExpiry = 0x464C18,
    kAttackRoll = 0x464C34,
    kCounterRoll = 0x464CA1,
    kCounterItem = 0x464CD2,
    kAttackGroup = 0x46517B,
    kAttackItem = 0x4651D0,
    kReactionGroup = 0x465225,
    kReactionItem = 0x46527A,
};

// A fighter in state 6 or 21 runs only the recovery timer; the rest of the AI is skipped for it.
bool down(std::int32_t state) { return state == 6 || state == 21; }

// The chance is the group value's low byte, 0 to 255, compared with draws reduced to 0 to 99.
std::uint32_t chance(const formats::CtlProfile& profile, std::size_t group) { return profile.groups[group].value & 0xFFu; }

// A draw as an unsigned number, so that a negative override cannot give a negative index.
std::uint32_t draw(const Duel& duel, std::uint32_t site) { return static_cast<std::uint32_t>(duel.rand(site)); }

// The end of a timer started at `start`: the minimum plus a draw below the span; with a
// span of 0 nothing is drawn. The span is taken unsigned.
std::uint32_t timerEnd(const Duel& duel, std::uint32_t start, std::uint16_t minimum, std::uint16_t maximum,
                       std::uint32_t site) {
    // Equal bounds give a fixed length, and this return keeps the modulo below from dividing by
    // zero. Example: start 1000, minimum 200, maximum 500, draw 1234 gives span 300, 1234 % 300 =
    // 34, end 1234.
    if (maximum == minimum) return start + maximum;
    const std::uint32_t span = static_cast<std::uint32_t>(maximum) - static_cast<std::uint32_t>(minimum);
    return start + minimum + draw(duel, site) % span;
}

}  // namespace

// Fighter 0 is chosen only when the slot equals the player character's controlSlot; any other
// slot, or a missing player character, selects fighter 1.
Duel::Fighter& Duel::fighterOfSlot(std::int32_t controlSlot) {
    const Perso* player = fighterPerso(0);
    return player != nullptr && controlSlot == player->controlSlot ? duelFighters[0] : duelFighters[1];
}

// Falling back to kNoProfile lets every caller index groups and values without a null check.
const formats::CtlProfile& Duel::profileOf(const Fighter& fighter) const {
    return fighter.profile != nullptr ? *fighter.profile : kNoProfile;
}

void Duel::timer1Delay(Fighter& fighter, std::uint32_t site) {
    const formats::CtlProfile& p = profileOf(fighter);
    fighter.timer1Start = now();
    fighter.timer1End = timerEnd(*this, fighter.timer1Start, p.values[0], p.values[1], site);
}

void Duel::timer2Delay(Fighter& fighter, std::uint32_t site) {
    const formats::CtlProfile& p = profileOf(fighter);
    fighter.timer2Start = now();
    fighter.timer2End = timerEnd(*this, fighter.timer2Start, p.values[2], p.values[3], site);
}

// The control's file is preferred over the character's own move graph, and profile profileIndex +
// 1 is looked up, so index 0 asks for profile 1; when none is found the profile stays null and the
// empty one is used. The AI then starts in state 10 with a fresh timer 1.
void Duel::setFightAnimationBank(std::int32_t slot, std::int32_t profileIndex) {
    Fighter& fighter = fighterOfSlot(slot);
    const Perso* perso = fighterPerso(fighter);
    const formats::CtlFile* file =
        perso == nullptr ? nullptr : (perso->control != nullptr ? perso->control->file : perso->moveGraph.get());
    fighter.profile =
        file != nullptr ? file->findProfile(static_cast<std::uint32_t>(profileIndex) + 1u) : nullptr;
    actionMask = 0;
    fighter.aiState = 10;
    timer1Delay(fighter, kTimer1AtStart);
}

// The three tests overlap and later ones win. With chances 20, 30 and 40 and r = 35, r ≤ 90 sets
// 10, r ≤ 50 sets 9, r ≤ 20 fails, so the state is 9. A draw above the sum leaves aiState as it
// was; with all chances 0 a draw of 0 still gives 8.
void Duel::drawWeights(Fighter& fighter, std::uint32_t site) {
    const formats::CtlProfile& p = profileOf(fighter);
    const std::uint32_t r = draw(*this, site) % 100u;
    const std::uint32_t g8 = chance(p, 8);
    const std::uint32_t g9 = chance(p, 9);
    const std::uint32_t g10 = chance(p, 10);
    if (r <= g8 + g9 + g10) fighter.aiState = 10;
    if (r <= g8 + g9) fighter.aiState = 9;
    if (r <= g8) fighter.aiState = 8;
}

// The timer is restarted before the queue is released with the current mask, and the new tactic is
// drawn last.
void Duel::resetTimer1(Fighter& fighter, std::uint32_t lengthSite, std::uint32_t tacticSite) {
    timer1Delay(fighter, lengthSite);
    queue(fighter, kRelease, actionMask);
    drawWeights(fighter, tacticSite);
}

namespace {

// The group of a selection: the first of three whose cumulative chance covers the draw,
// else group 0.
std::size_t selectGroup(const formats::CtlProfile& p, std::uint32_t r, std::size_t first) {
    // Example with first 4 and chances 10, 20, 30: r = 25 fails at 10 and passes at 30, giving
    // group 5; r = 70 passes none and falls back to group 0.
    std::uint32_t sum = 0;
    for (std::size_t g = first; g < first + 3; ++g) {
        sum += chance(p, g);
        if (r <= sum) return g;
    }
    return 0;
}

}  // namespace

// Attack groups are 4 to 6; the group and then the item are drawn separately, and an empty group
// queues nothing.
void Duel::selectRandomAttackAnimation(Fighter& fighter) {
    const formats::CtlProfile& p = profileOf(fighter);
    const std::vector<formats::CtlProfileItem>& items = p.groups[selectGroup(p, draw(*this, kAttackGroup) % 100u, 4)].items;
    if (items.empty()) return;
    queueProfileItem(fighter, items[draw(*this, kAttackItem) % items.size()], actionMask);
}

// Reaction groups are 1 to 3, chosen the same way as attacks.
void Duel::selectRandomReactionAnimation(Fighter& fighter) {
    const formats::CtlProfile& p = profileOf(fighter);
    const std::vector<formats::CtlProfileItem>& items =
        p.groups[selectGroup(p, draw(*this, kReactionGroup) % 100u, 1)].items;
    if (items.empty()) return;
    queueProfileItem(fighter, items[draw(*this, kReactionItem) % items.size()], actionMask);
}

void Duel::updateFightAiState(std::int32_t slot) {
    // While the finisher runs the AI is frozen.
    if (finisherRunning != 0) return;
    Fighter& fighter = fighterOfSlot(slot);
    const Fighter& rival = other(fighter);
    const formats::CtlProfile& p = profileOf(fighter);

    if (down(fighter.state)) {
        // A zero start marks timer 2 as idle, so the first down step only starts it. Without a
        // game clock it never expires, and the recovery item from group 7 is never queued.
        if (fighter.timer2Start == 0) {
            timer2Delay(fighter, kTimer2);
        } else if (gameClock && fighter.timer2End < now()) {
            fighter.timer2Start = 0;
            fighter.timer2End = 0;
            const std::vector<formats::CtlProfileItem>& items = p.groups[7].items;
            if (!items.empty()) queueProfileItem(fighter, items[draw(*this, kRecoveryItem) % items.size()], 0);
            fighter.aiState = 107;
        }
        return;
    }

    // Bit 1 of actionMask is set only by the approach below, so clearing it here keeps it to steps
    // where the fighters are still far apart.
    actionMask &= ~2u;
    const float distance = computeGlobalDistance();
    if (fighter.state != 19 && distance > kFar) {
        fighter.aiState = 104;
        queue(fighter, kRelease, actionMask);
        actionMask = 2;
        queue(fighter, kAdvance, 2);
        return;
    }

    const std::int32_t s = fighter.state;
    // An approach ends here with a new timer and tactic; if the tactic draw exceeds every chance,
    // aiState stays 104 and this repeats on the next step.
    if (fighter.aiState == 104) {
        resetTimer1(fighter, kTimer1AfterApproach, kTacticAfterApproach);
    } else if ((s == 1 || s == 2) && rival.state == 6) {
        fighter.aiState = 108;
        actionMask = 8;
        queue(fighter, kRelease, actionMask);
        queue(fighter, draw(*this, kPressure) % 100u <= 49u ? kPressureA : kPressureB, actionMask);
    } else if (fighter.aiState == 108) {
        if (s == 2) {
            queue(fighter, kRelease, actionMask);
            fighter.aiState = 105;
            selectRandomAttackAnimation(fighter);
        } else {
            queue(fighter, kSequence8, actionMask);
        }
    } else if (fighter.aiState == 105 || fighter.aiState == 107) {
        // States 105 and 107 wait for the fighter to return to state 1, 2 or 15 before a new timer
        // and tactic.
        if (s == 1 || s == 2 || s == 15) resetTimer1(fighter, kTimer1AfterSelection, kTacticAfterSelection);
    } else if (fighter.aiState >= 8 && fighter.aiState <= 10) {
        const std::uint32_t t = now();
        // Both fighters stand in a guard stance (combat state 1 or 2); the answer is a
        // reaction from stance 1 and an attack otherwise (inferred, not specified).
        const bool guardAnswer = (s == 1 || s == 2) && (rival.state == 1 || rival.state == 2);
        // An armed guard is used only once: the answer clears kGuardArmed along with kGuarding and
        // kImmune.
        if ((fighter.flags & kGuardArmed) != 0 && guardAnswer) {
            fighter.flags &= ~(kGuarding | kImmune | kGuardArmed);
            fighter.aiState = 105;
            if (s == 1) {
                selectRandomReactionAnimation(fighter);
            } else {
                selectRandomAttackAnimation(fighter);
            }
        }
        // At expiry, chance 0 is the chance of not attacking: with chance 30, draws 31 to 99
        // attack and 0 to 30 take the other branch. An attack made while the mask was 0 also moves
        // the AI to state 108.
        if (fighter.timer1End < t) {
            fighter.flags &= ~kForcedHit;
            fighter.aiState = 105;
            timer1Delay(fighter, kTimer1AtExpiry);
            const std::uint32_t r = draw(*this, kAttackRoll) % 100u;
            if (chance(p, 0) < r) {
                if (actionMask == 0) fighter.aiState = 108;
                actionMask = 8;
                selectRandomAttackAnimation(fighter);
            } else {
                actionMask = 0;
                // The group 11 counter needs the rival close and standing and a counter draw below
                // chance 11; every other case falls back to a reaction.
                if (distance >= kNear || down(rival.state)) {
                    selectRandomReactionAnimation(fighter);
                } else if (draw(*this, kCounterRoll) % 100u >= chance(p, 11)) {
                    selectRandomReactionAnimation(fighter);
                } else if (const auto& items = p.groups[11].items; !items.empty()) {
                    queueProfileItem(fighter, items[draw(*this, kCounterItem) % items.size()], actionMask);
                }
            }
        } else if (fighter.aiState == 9 && distance <= kNear && (fighter.flags & kGuardArmed) == 0) {
            fighter.flags |= kGuardArmed;
            queue(fighter, kRelease, 0);
            fighter.flags |= kGuarding;
            const formats::CtlMove* own = moveOf(fighter, fighter.currentMove);
            const std::uint16_t h = own != nullptr ? own->hitFlags : 0;
            const formats::CtlMove* theirs = moveOf(rival, rival.currentMove);
            if (theirs != nullptr && (theirs->flagsByte() & formats::kCtlMoveStriking) != 0) {
                const std::uint32_t a = theirs->attackFlags;
                const std::int32_t rs = rival.state;
                const bool feint = (rival.moveFlags & 8) != 0;
                // A rival attack with bit 4 against own hit bit 2 ends the step here; otherwise
                // each of the two tests below may queue its sequence, both with mask 0.
                if ((a & 4) != 0 && (h & 2) != 0) return;
                if ((a & 4) != 0 && (rs == 32 || rs == 16) && feint && (h & 1) != 0) queue(fighter, kSequence8, 0);
                if ((a & 2) != 0 && rs == 32 && feint && (h & 1) != 0) queue(fighter, kSequence4, 0);
            }
        }
    }
}

}  // namespace velmora::game
