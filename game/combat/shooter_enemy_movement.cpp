/*
 * Moves enemies tile by tile and keeps the shooter's shared range figures. checkTargetInRange
 * stores the latest geometry in the shooter's fields. steerTowardTarget and the combat and attack
 * checks read those fields afterwards, so the check has to run first. updateCharacterMovement
 * applies an animation's root displacement through moveCharacterAlongPath and falls back to axis
 * slides when blocked. updatePersoPathMove plays scripted moves and ends transitions. Each
 * movement step finishes by entering the slot's tile again, and chooseCloseAttackAnimation probes
 * side cells before starting an attack.
 */
#include <cmath>

#include "game/characters/perso_system.h"
#include "game/combat/enemy_geometry.h"
#include "game/combat/enemy_state_table.h"
#include "game/combat/nav_map.h"
#include "game/combat/shooter.h"

// How enemies move over the fight's navigation map: by the root displacement of their
// animations, tile by tile, sliding along walls; plus the range check and steering every
// enemy routine shares and the close-attack choice with side steps.

namespace velmora::game {

namespace {

// The tile types a path check stops at: 0, 2 and 3, and a tile a character holds (128,
// read signed).
bool blocksPath(int type) { return type == 0 || type == 2 || type == 3 || type == -128; }

// The geometry of the shooter's last range check.
enemy::RangeGeometry lastRange(const Shooter& shooter) {
    enemy::RangeGeometry g;
    g.delta = shooter.delta;
    g.distance2 = shooter.distance2;
    g.forward = shooter.forward;
    g.vertical = shooter.vertical;
    g.lateral = shooter.lateral;
    g.forwardX = shooter.forwardX;
    g.forwardZ = shooter.forwardZ;
    return g;
}

}  // namespace

bool Shooter::validCombatSlot(int slot) { return slot >= 0 && slot < kSlotCount; }

// The geometry is stored even for an invalid slot, which then returns false. Callers read the
// stored figures whatever the result.
bool Shooter::checkTargetInRange(int slot, const std::array<float, 4>& self, const std::array<float, 4>& target) {
    const enemy::RangeGeometry g = enemy::rangeGeometry(self, target);
    delta = g.delta;
    distance2 = g.distance2;
    forward = g.forward;
    vertical = g.vertical;
    lateral = g.lateral;
    forwardX = g.forwardX;
    forwardZ = g.forwardZ;
    if (!validCombatSlot(slot)) return false;
    const CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    return enemy::inRange(g, s.sightRange, s.sightCosine);
}

// Works from the last range check, not the perso's current position. Returns the requested turn,
// or adds the per-tick rate times the step time to heading and returns 0.
int Shooter::steerTowardTarget(Perso& perso, bool askTurn) {
    const enemy::Steering s = enemy::steer(lastRange(*this), askTurn);
    if (s.turn != 0) return s.turn;
    perso.heading += s.degreesPerTick * stepTime();
    return 0;
}

bool Shooter::sightLineClear(int layer, const std::int32_t from[2], const std::int32_t to[2]) {
    // The walls of the map, types 0, 2 and 3, stop sight as they stop a walker. The map's
    // door walk is for walkers at doors: it stops only at type 0 and at a shut door cell, so
    // sight would pass through every wall of types 2 and 3. A door cell is no wall: what
    // stands beyond it is seen, and an enemy that comes for it opens the door on its way.
    return navMap.traceTileLine(layer, from, to, false);
}

void Shooter::enterTile(Perso& perso, int slot) {
    if (!validCombatSlot(slot)) return;
    enterTileOf(slot, perso.position[0], perso.position[2]);
}

void Shooter::leaveTile(int slot) {
    if (!validCombatSlot(slot)) return;
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    // A crossing slot with health of 0 or more keeps its tile, and so does a slot with layer -1.
    if ((s.state == kStateCrossing && s.health >= 0) || s.layer == -1) return;
    releaseHeldTile(slot);
}

// path holds the start x and z, then a per-step offset, and count steps are checked tile by tile.
// A blocking tile returns its type plus 1, which is -127 for a held tile, and leaves pathScratch
// at the current tile's centre. Returns -1 when a point maps to no tile. Returns 0 after moving
// the slot's tile and centring pathScratch on it; a crossing slot returns 0 without moving.
int Shooter::moveCharacterAlongPath(int slot, const std::array<float, 4>& path, int count) {
    if (!validCombatSlot(slot)) return -1;
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if (s.state == kStateCrossing) return 0;
    float x = path[0];
    float z = path[1];
    std::int32_t column = s.tileX;
    std::int32_t row = s.tileZ;
    for (int i = 0; i < count; ++i) {
        x += path[2];
        z += path[3];
        const std::int32_t tile = navMap.mapPointToTile(s.layer, x, z);
        if (tile == NavMap::kNoTile) return -1;
        // The tile value packs the column in its low 16 bits and the row in its high 16.
        column = tile & 0xFFFF;
        row = static_cast<std::int32_t>(static_cast<std::uint32_t>(tile) >> 16);
        const int type = navMap.tileType(s.layer, column, row);
        if (blocksPath(type)) {
            navMap.tileCenter(s.layer, s.tileX, s.tileZ, pathScratch.data());
            return type + 1;
        }
    }
    // kTileChanged reflects only the latest successful call.
    if (column != s.tileX || row != s.tileZ) {
        s.flags |= CombatSlot::kTileChanged;
    } else {
        s.flags &= ~CombatSlot::kTileChanged;
    }
    s.tileX = column;
    s.tileZ = row;
    navMap.tileCenter(s.layer, column, row, pathScratch.data());
    return 0;
}

bool Shooter::animationPlayable(const Perso& perso, const CombatSlot& s) {
    return perso.animation != nullptr && s.moveAnimation != nullptr && s.moveAnimation->hasBank;
}

bool Shooter::crossFadePending(const AnimationState& animation) {
    return animation.blend.fromBank != nullptr || animation.blend.toBank != nullptr;
}

void Shooter::dropCrossFade(AnimationState& animation) {
    animation.blend.fromBank = nullptr;
    animation.blend.toBank = nullptr;
    animation.blend.frames = 0.0f;
    animation.blend.progress = 0.0f;
}

void Shooter::updateCharacterMovement(Perso& perso, int slot, std::array<float, 4>& p, float speed) {
    if (!validCombatSlot(slot)) return;
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    // A character that does not move this step stays on the tile its step left at the
    // start: without entering it again, a standing fighter would give its tile back and
    // empty its door cell for as long as it stands there.
    if ((s.flags & CombatSlot::kStands) != 0 || !animationPlayable(perso, s)) {
        enterTile(perso, slot);
        return;
    }
    AnimationState& animation = *perso.animation;
    const formats::AnimBank& bank = s.moveAnimation->bank;

    animation.previousFrame = animation.frame;
    // A closed door holds the character still after previousFrame is saved, so this step plays no
    // frames.
    if ((s.flags & CombatSlot::kDoorClosed) != 0) {
        enterTile(perso, slot);
        return;
    }
    animation.frame += speed;
    // Loops the bank when no cross-fade is pending. With 30 frames, frame 29.5 and speed 1, the
    // frame reaches 30.5 and restarts at 2, and the skeleton node is reset to p at ground height.
    if (animation.frame >= static_cast<float>(bank.frameCount) && !crossFadePending(animation)) {
        animation.previousFrame = 0.0f;
        animation.frame = speed + 1.0f;
        persos.setNodePosition(slot, {p[0], s.groundY, p[2]});
    }
    // kCornered survives only while side-stepping.
    if (s.state != kStateSideStep) s.flags &= ~CombatSlot::kCornered;
    s.lastX = p[0];
    s.lastZ = p[2];

    AnimationState::Displacement d{};
    animation.trackDisplacement(d);
    float stepX = 0.0f;
    float stepZ = 0.0f;
    // With no displacement and no pending cross-fade the character stays on its tile. With a
    // cross-fade the step goes on with a zero move.
    if (d[0] == 0.0f && d[2] == 0.0f) {
        if (!crossFadePending(animation)) {
            enterTile(perso, slot);
            return;
        }
    } else if (moveCharacterAlongPath(slot, {p[0], p[2], d[0], d[2]}, 2) == 0) {
        stepX = d[0];
        stepZ = d[2];
    } else {
        // When blocked, a slide along z by the full length g of d is tried first, then a slide
        // along x. Unless turning, heading faces the slide and the other axis snaps to the new
        // tile's centre from pathScratch.
        const bool turning = (s.flags & CombatSlot::kTurning) != 0;
        const float g = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (!turning) perso.heading = d[2] > 0.0f ? 180.0f : 0.0f;
        if (moveCharacterAlongPath(slot, {p[0], p[2], 0.0f, d[2] > 0.0f ? g : -g}, 2) == 0) {
            if (!turning) stepX = pathScratch[0] - p[0];
            stepZ = d[2];
        } else {
            s.flags |= CombatSlot::kCornered;
            if (!turning) perso.heading = d[0] > 0.0f ? 90.0f : 270.0f;
            if (moveCharacterAlongPath(slot, {p[0], p[2], d[0] > 0.0f ? g : -g, 0.0f}, 2) == 0) {
                if (!turning) stepZ = pathScratch[1] - p[2];
                stepX = d[0];
            } else if (!turning) {
                // When both slides are blocked the heading reverses and the character stays put
                // apart from d's vertical part.
                perso.heading += 180.0f;
            }
        }
    }
    // The vertical displacement reaches only the skeleton node; perso.position's y is untouched.
    persos.offsetNode(slot, {stepX, d[1], stepZ});
    perso.position[0] += stepX;
    perso.position[2] += stepZ;
    p[0] = perso.position[0];
    p[2] = perso.position[2];
    enterTile(perso, slot);
}

// Returns true while a scripted move plays. Returns false at its end, clearing kTransition, or
// when nothing is playable. Heading turns by speed times turnRate each step: a rate of 3 at speed
// 1 adds 3 degrees.
bool Shooter::updatePersoPathMove(Perso& perso, int slot, std::array<float, 4>& p, float speed) {
    if (!validCombatSlot(slot)) return false;
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if (!animationPlayable(perso, s)) return false;
    AnimationState& animation = *perso.animation;
    const formats::AnimBank& bank = s.moveAnimation->bank;

    animation.previousFrame = animation.frame;
    animation.frame += speed;
    perso.heading = enemy::wrapHeading(perso.heading + speed * s.turnRate);

    // A pending cross-fade is resolved at once: the bank is bound, the fade is dropped and play
    // restarts at frame 1. The node is placed at ground height plus the first displacement.
    if (crossFadePending(animation)) {
        animation.bindAnimation(bank, stepTime());
        s.flags &= ~CombatSlot::kMaskedBank;
        dropCrossFade(animation);
        animation.previousFrame = 0.0f;
        animation.frame = 1.0f;
        AnimationState::Displacement d{};
        animation.trackDisplacement(d);
        persos.setNodePosition(slot, {perso.position[0], s.groundY + d[1], perso.position[2]});
        return true;
    }
    if (animation.frame >= static_cast<float>(bank.frameCount)) {
        s.flags &= ~CombatSlot::kTransition;
        return false;
    }
    AnimationState::Displacement d{};
    animation.commit(animation.previousFrame, animation.frame, d);
    // Only one step is checked here, with no lookahead; a blocked step applies only d's vertical
    // part.
    if (moveCharacterAlongPath(slot, {perso.position[0], perso.position[2], d[0], d[2]}, 1) == 0) {
        persos.offsetNode(slot, d);
        perso.position[0] += d[0];
        perso.position[2] += d[2];
    } else {
        persos.offsetNode(slot, {0.0f, d[1], 0.0f});
    }
    p[0] = perso.position[0];
    p[2] = perso.position[2];
    enterTile(perso, slot);
    return true;
}

// Returns true when the side is blocked or the probe cannot run. It offsets by half a tile along
// (cos, sin) of the heading, positive for side 0 and negative for side 1. A second half-tile is
// added if the first stays in the slot's own tile. It then tests that cell and the one a further
// half-tile out.
bool Shooter::probeSideStepCell(int side, int slot, const std::array<float, 4>& p, int layer) {
    if (layer < 0 || !validCombatSlot(slot) || static_cast<std::size_t>(layer) >= navMap.layers().size()) return true;
    const CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    const float c = navMap.tileSizeF();
    const float h = side == 0 ? 1.0f : -1.0f;
    const float heading = enemy::radians(p[3]);
    const float offX = h * std::cos(heading) * c / 2.0f;
    const float offZ = h * std::sin(heading) * c / 2.0f;
    float x = p[0] + offX;
    float z = p[2] + offZ;
    std::int32_t column = 0;
    std::int32_t row = 0;
    navMap.worldPointToTile(layer, x, z, column, row);
    if (column == s.tileX && row == s.tileZ) {
        x += offX;
        z += offZ;
        navMap.worldPointToTile(layer, x, z, column, row);
    }
    if (navMap.isTileBlocked(layer, column, row)) return true;
    navMap.worldPointToTile(layer, x + offX, z + offZ, column, row);
    return navMap.isTileBlocked(layer, column, row);
}

void Shooter::chooseCloseAttackAnimation(int slot, int target) {
    constexpr std::uint32_t kExcluded = 0x3002808;
    if (!validCombatSlot(slot) || !validCombatSlot(target)) return;
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if ((s.flags & kExcluded) != 0 || s.state == kStateCrossing) return;
    // Stat 32 works as a percent chance: 25 passes when the draw mod 100 is 25 or less, 26
    // outcomes out of 100.
    const int chance = stat(slot, 32, 0);
    if (chance < random.rand(kSiteSideAttackChance) % 100) return;

    const CombatSlot& t = slots[static_cast<std::size_t>(target)];
    if (s.layer != t.layer && (s.flags & CombatSlot::kBoss) == 0) return;
    const std::array<float, 4> self = position(slot);
    if (!checkTargetInRange(slot, self, position(target))) return;
    // Stat 33 is scaled by 39, the same factor pickRandomAction uses for reach.
    if (delta > static_cast<float>(stat(slot, 33, 0)) * 39.0f) return;

    const formats::AniAnimation* plain = randomEntry(s.bankClass, 22);
    const formats::AniAnimation* side1 = randomEntry(s.bankClass, 21);
    const formats::AniAnimation* side0 = randomEntry(s.bankClass, 20);
    if (plain == nullptr && side1 == nullptr && side0 == nullptr) return;
    std::int32_t pick = static_cast<std::int32_t>(static_cast<std::uint32_t>(random.rand(kSiteSideAttackPick)) % 3u);
    // Without a plain attack, a draw of 0 is redirected to 1 or 2 by a coin flip.
    if (plain == nullptr && pick == 0) pick = 1 + (random.rand(kSiteSideAttackSide) & 1);
    const bool side0Free = !probeSideStepCell(0, slot, self, s.layer);
    const bool side1Free = !probeSideStepCell(1, slot, self, s.layer);
    const std::int32_t candidate = enemy::sideAttackCandidate(pick, side0Free, side1Free);
    // Candidate 0 uses the plain attack, which may be null after the redirect when no side is
    // free; then nothing starts.
    const formats::AniAnimation* chosen = candidate == 0 ? plain : (candidate == 1 ? side1 : side0);
    if (chosen == nullptr) return;
    Perso& perso = persos.persos[static_cast<std::size_t>(slot)];
    setMoveAnimation(perso, slot, chosen, 2);
    // Boss slots get kBackingOff and others kTransition, which makes combatAction defer commands
    // until updatePersoPathMove clears it.
    s.flags |= (s.flags & CombatSlot::kBoss) != 0 ? CombatSlot::kBackingOff : CombatSlot::kTransition;
}

}  // namespace velmora::game
