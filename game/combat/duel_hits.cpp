// The duel's hits: whether a striking move lands, is guarded or blocked, the throws, the
// damage and the finisher.

#include <algorithm>
#include <cstdint>

#include "core/rotation.h"
#include "game/characters/character_control.h"
#include "game/characters/perso.h"
#include "game/characters/perso_system.h"
#include "game/combat/duel.h"

namespace velmora::game {

namespace {

constexpr std::uint32_t kDeferHealthWrite = 0x10;  // move flag of a reaction
constexpr std::int32_t kKnockbackFlag = 0x40;
constexpr std::int32_t kHoldBreaker = 8;  // move flags that may hit a fighter holding the other

// States 6 and 21 are treated as down: such a defender guards attacks with only bit 4 set and
// takes the kCode9 reaction.
bool down(std::int32_t state) { return state == 6 || state == 21; }

// Tests bit 0x10 of the top byte of duelWord; a null move never defers.
bool defersHealthWrite(const formats::CtlMove* move) {
    return move != nullptr && ((move->duelWord >> 24) & kDeferHealthWrite) != 0;
}

// The largest damage a hit deals: beyond it every health is gone anyway, and the product
// is brought into an integer's range before it is truncated.
constexpr float kMaxDamage = 1.0e6f;

}  // namespace

// Doubles the base when the defender is fighter 0, compared by address, so the defender must be an
// element of duelFighters. Example: base 10 against fighter 0, with strength 0.5 and armour 0.2,
// gives 20 × 1.5 × 0.8 = 24.
std::int32_t Duel::heavyDamage(const Fighter& attacker, const Fighter& defender, std::int32_t base) const {
    const float b = &defender == &duelFighters[0] ? 2.0f * static_cast<float>(base) : static_cast<float>(base);
    const float product = b * (1.0f + attacker.strength) * (1.0f - defender.armour);
    // Written so that a product that is not a number also deals the least damage.
    if (!(product > 0.0f)) return 1;
    return static_cast<std::int32_t>(std::min(product, kMaxDamage));
}

// Fighter 0 takes 2; any other fighter takes 1.
std::int32_t Duel::lightDamage(const Fighter& defender) const { return &defender == &duelFighters[0] ? 2 : 1; }

void Duel::applyDamage(Fighter& defender, std::int32_t damage) {
    // Saturates at the 16-bit limits: a wrapped subtraction would turn a large damage into
    // a heal and the knock-out would never come.
    const std::int64_t health = std::int64_t{defender.health} - damage;
    // Example: health 5 minus damage 40000 gives −39995, stored as −32768.
    defender.health = static_cast<std::int16_t>(std::clamp<std::int64_t>(health, INT16_MIN, INT16_MAX));
    defender.lastDamage = static_cast<std::int16_t>(std::clamp<std::int64_t>(damage, INT16_MIN, INT16_MAX));
}

// Once finisherRunning is set, resolveMeleeCombat returns before resolving anything. Each
// fighter's control loses its input flag and its hidden argument.
void Duel::startFinisher(Fighter& winner, Fighter& loser) {
    finisherWinner = &winner;
    finisherLoser = &loser;
    finisherRunning = 1;
    for (std::size_t i = 0; i < duelFighters.size(); ++i) {
        Perso* p = fighterPerso(i);
        if (p == nullptr || p->control == nullptr) continue;
        p->control->setHiddenArgument(false);
        p->control->flags &= ~CharacterControl::kTakesInput;
    }
}

// Deals chip damage after a guard or a block. Only when that empties health does the finisher
// start with the kCode5 move, and health is then pinned at 0.
void Duel::finishWithHealthZero(Fighter& attacker, Fighter& defender) {
    applyDamage(defender, lightDamage(defender));
    if (defender.health > 0) return;
    startFinisher(attacker, defender);
    setBank(defender, defender.codeMoves[kCode5], 1.0f);
    defender.health = 0;
}

void Duel::resolveThrow(Fighter& attacker, Fighter& defender, const formats::CtlMove& move) {
    const std::int32_t s = defender.state;
    // Only defenders in states 1, 6, 8, 13 or 21 can be thrown.
    if (s != 1 && s != 6 && s != 8 && s != 13 && s != 21) return;
    Perso* thrower = fighterPerso(attacker);
    Perso* thrown = fighterPerso(defender);
    if (thrower == nullptr || thrown == nullptr) return;
    // Both lookups use the thrower's move set: the striking move's first reaction names the throw,
    // and the throw's first reaction names the victim's move.
    const formats::CtlRef throwRef = findMoveById(*thrower, static_cast<std::uint32_t>(move.reactionIds[0]));
    const formats::CtlMove* throwMove = moveOf(attacker, throwRef);
    if (throwMove == nullptr) return;
    const formats::CtlRef victimRef = findMoveById(*thrower, static_cast<std::uint32_t>(throwMove->reactionIds[0]));
    const formats::CtlMove* victimMove = moveOf(attacker, victimRef);

    const Vec3 offset = transform(throwMove->throwOffset, thrown->orientation);
    const Vec3 place{thrown->position[0] + offset[0], thrown->position[1] + offset[1], thrown->position[2] + offset[2]};
    const Vec3 delta{place[0] - thrower->position[0], place[1] - thrower->position[1], place[2] - thrower->position[2]};
    // Only x and z of the thrower move to the placement, while the node is offset by the full
    // delta, y included.
    thrower->position[0] = place[0];
    thrower->position[2] = place[2];
    if (persos != nullptr) persos->offsetNode(attacker.slot, delta);
    rotateTowardTarget(attacker, defender, false);
    setBank(attacker, throwRef, 1.0f);
    if (thrown->control != nullptr && victimRef.valid()) thrown->control->setMove(victimRef, 1.0f, false);
    // States 11 and 12 mark thrower and thrown, and resolveMeleeCombat skips attackers in either
    // state.
    attacker.state = 11;
    defender.state = 12;
    applyDamage(defender, heavyDamage(attacker, defender, throwMove->damage));
    if (defersHealthWrite(victimMove)) defender.healthWriteDeferred = 1;
    // The victim's move keeps playing; no separate finisher move is set.
    if (defender.health <= 0) {
        startFinisher(attacker, defender);
        defender.health = 0;
    }
}

void Duel::resolveMeleeCombat(Fighter& attacker, Fighter& defender) {
    if ((defender.flags & kImmune) != 0) return;
    // A holding defender can only be hit by moves whose flags are exactly 8.
    if ((defender.flags & kHolding) != 0 && attacker.moveFlags != kHoldBreaker) return;
    if (fightGrid.contactCount != 0) fightGrid.contactCount = 1;
    if (finisherRunning != 0) return;
    // Each move resolves once: resolvedMove records it below.
    if (attacker.currentMove == attacker.resolvedMove) return;
    // kForcedHit is never cleared in this file, and it makes the hit land whatever the guard.
    if (defender.aiState == 8) defender.flags |= kForcedHit;
    const formats::CtlMove* move = moveOf(attacker, attacker.currentMove);
    if (move == nullptr || attacker.state == 11 || attacker.state == 12) return;
    if ((move->flagsByte() & formats::kCtlMoveStriking) == 0 || fightGrid.contactCount == 0) return;
    if (move->reactionIds[0] == 0 && move->reactionIds[1] == 0) return;
    const std::uint32_t attack = move->attackFlags;
    if (((attack & 4) != 0 && defender.state == 3) || ((attack & 2) != 0 && defender.state == 4)) return;
    const float lo = move->hitWindowStart - 1.0f;
    const float hi = move->hitWindowEnd + 1.0f;
    // Widens the hit window by one frame on each side. Example: window 10..20 becomes 9..21.
    // Frames 8..12 overlap it, but they are rejected because 9 > 8 and 21 > 12; frames 10..12
    // pass.
    if (!(lo <= attacker.frameTo && hi >= attacker.frameFrom) || (lo > attacker.frameFrom && hi > attacker.frameTo)) {
        return;
    }
    attacker.resolvedMove = attacker.currentMove;

    // An attacker in state 10 throws instead of striking.
    if (attacker.state == 10) {
        resolveThrow(attacker, defender, *move);
        return;
    }
    // A guarding defender plays kCode4 for attacks with bit 4 set, else kCode3, and takes only
    // chip damage.
    if ((defender.flags & kGuarding) != 0) {
        setBank(defender, defender.codeMoves[(attack & 4) != 0 ? kCode4 : kCode3], 1.0f);
        finishWithHealthZero(attacker, defender);
        return;
    }

    const formats::CtlMove* defenderMove = moveOf(defender, defender.currentMove);
    const std::uint16_t defence = defenderMove != nullptr ? defenderMove->hitFlags : 0;
    const bool d0 = (defence & 1) != 0;
    const bool d1 = (defence & 2) != 0;
    const std::int32_t s = defender.state;
    bool guarded = false;
    // Attacks with both bits set are guarded only by state 8. Bit 4 alone is guarded by down,
    // state 1, state 8 or defence bit 1. Bit 2 alone is guarded by state 2, or by state 8 with
    // defence bit 1.
    if ((attack & 4) != 0 && (attack & 2) != 0) {
        guarded = s == 8;
    } else if ((attack & 4) != 0) {
        guarded = down(s) || s == 1 || s == 8 || d1;
    } else if ((attack & 2) != 0) {
        guarded = s == 2 || (s == 8 && d1);
    }
    // A hit that neither guard stops nor its reactions allow counts as guarded.
    bool lands = !guarded && (!d0 || move->reactionIds[0] != -1) && (!d1 || move->reactionIds[1] != -1);
    if ((defender.flags & kForcedHit) != 0) lands = true;

    Perso* victim = fighterPerso(defender);
    if (lands) {
        applyDamage(defender, heavyDamage(attacker, defender, move->damage));
        formats::CtlRef reaction;
        // A down defender takes kCode9. Otherwise the reaction id matching the defence bit is
        // looked up in the victim's set, with bit 1 preferred, and it stays an empty reference
        // when neither bit is set.
        if (down(s)) {
            reaction = defender.codeMoves[kCode9];
        } else if (victim != nullptr && (d0 || d1)) {
            const std::int32_t id = d1 ? move->reactionIds[1] : move->reactionIds[0];
            if (id != -1) reaction = findMoveById(*victim, static_cast<std::uint32_t>(id));
        }
        if (defersHealthWrite(moveOf(defender, reaction))) defender.healthWriteDeferred = 1;
        if (defender.health > 0) {
            setBank(defender, reaction, 1.0f);
        } else {
            // For the finishing move, a down defender plays kCode9, a deferred reaction plays
            // itself, and anything else plays kCode5.
            startFinisher(attacker, defender);
            if (down(s)) {
                setBank(defender, defender.codeMoves[kCode9], 1.0f);
            } else if (defender.healthWriteDeferred != 0) {
                setBank(defender, reaction, 1.0f);
            } else {
                setBank(defender, defender.codeMoves[kCode5], 1.0f);
            }
            defender.health = 0;
        }
    } else {
        const std::uint16_t hit = move->hitFlags;
        // A blocked hit plays kCode3 or kCode4 when the attack's hit flags match the defender's
        // stance, then deals chip damage in every case.
        if ((hit & 1) != 0 && (s == 1 || (s == 8 && d0))) {
            setBank(defender, defender.codeMoves[kCode3], 1.0f);
        } else if ((hit & 2) != 0 && (s == 2 || (s == 8 && d1))) {
            setBank(defender, defender.codeMoves[kCode4], 1.0f);
        }
        finishWithHealthZero(attacker, defender);
    }
    // Knockback is set whether or not the hit landed.
    if ((attacker.moveFlags & kKnockbackFlag) != 0) defender.knockback = attacker.fallFrame;
}

}  // namespace velmora::game
