/*
 * Advances one ordinary enemy by a step of combat. updatePersoCombatState is the entry point: it
 * first finishes any transition animation and deferred command, then handles death, then runs the
 * per-state logic that picks a phase value v. After movement it hands v to attackPhase, which
 * drives firing or melee. Crossing a link is split in two: crossLinkStart reserves the far tile
 * and aims the enemy along the link, and crossLinkStep lifts it each step until the distance is
 * used up. The CombatSlot in slots[slot] carries all state between steps, and a count of attacks
 * can set off a pause animation at the end of a step.
 */
#include <cmath>

#include "game/characters/perso_system.h"
#include "game/combat/enemy_geometry.h"
#include "game/combat/enemy_state_table.h"
#include "game/combat/nav_map.h"
#include "game/combat/shooter.h"

// One step of the ordinary enemy's combat-state routine: the transition it plays, its death,
// the step of its state, its movement and attack phase, and the pause after attacks.

namespace velmora::game {

namespace {

// Kind of entry drawn from the bank class for the pause played after a run of attacks.
constexpr std::uint32_t kPauseKind = 35;
// Scale applied to stat 21 before it is compared with a distance in the close-attack phase.
constexpr float kInches = 39.0f;

}  // namespace

// Starts crossing s.link when its far tile is free: it snaps the perso to the link's start, turns
// it along the link and stores the horizontal length in s.travel for crossLinkStep to count down.
// Nothing changes if there is no link, the far point has no tile or the tile is not free, so the
// state stays kStateToLink and the start is tried again next step.
void Shooter::crossLinkStart(Perso& perso, int slot) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    const formats::MptLink* link = s.link;
    if (link == nullptr) return;
    // A link runs from its own point on the layer it belongs to, to (value16, value20,
    // value24) on the layer its key names (inferred, not specified).
    const int farLayer = link->key;
    const std::int32_t tile = navMap.worldPointToTileIndex(farLayer, link->value16, link->value24);
    if (tile == NavMap::kNoTile) return;
    // The tile index packs the column in the low 16 bits and the row in the high 16: 0x00030005
    // gives column 5, row 3.
    const std::int32_t column = tile & 0xFFFF;
    const std::int32_t row = static_cast<std::int32_t>(static_cast<std::uint32_t>(tile) >> 16);
    const int type = navMap.tileType(farLayer, column, row);
    // Types 1 and above 3 count as free; 0, 2, 3 and any negative type block the crossing. A type
    // of 5 passes and a type of 2 does not.
    const bool free = (type > 3 || type == 1) && type != -128;
    if (!free) return;
    perso.position[0] = link->x;
    perso.position[2] = link->z;
    // The scene node takes the new x and z but keeps its own height; the height changes only as
    // crossLinkStep lifts it.
    persos.setNodePosition(slot, {link->x, persos.nodePosition(slot)[1], link->z});
    s.state = kStateCrossing;
    const float dx = link->value16 - link->x;
    const float dz = link->value24 - link->z;
    // The heading is the link's direction in degrees plus 90: a link running along +x gives
    // atan2(0, 1) = 0, so heading 90.
    perso.heading = enemy::degrees(std::atan2(dz, dx)) + 90.0f;
    s.travel = std::sqrt(dx * dx + dz * dz);
    // The tile left behind gets its type back; the far tile is reserved until the crossing
    // ends. Reserving it counts no walker in its door cell, so its release takes none away.
    if (s.layer >= 0) releaseHeldTile(slot);
    // The far tile's own type is kept so releaseHeldTile can give it back when the crossing ends.
    s.tileType = static_cast<std::int8_t>(type);
    navMap.setTileType(farLayer, column, row, 128);
    heldTiles[static_cast<std::size_t>(slot)] = {farLayer, column, row, false};
    // kTileChanged is raised only when the reserved tile differs from the one last recorded.
    if (column != s.tileX || row != s.tileZ) s.flags |= CombatSlot::kTileChanged;
    s.tileX = column;
    s.tileZ = row;
}

// Moves the crossing on by however far the perso travelled since lastX/lastZ. It raises the perso
// by the same fraction of the link's height difference and ends the crossing once s.travel is
// spent.
void Shooter::crossLinkStep(Perso& perso, int slot, const std::array<float, 4>& p) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    const formats::MptLink* link = s.link;
    if (link == nullptr) return;
    const float dx = link->value16 - link->x;
    const float dz = link->value24 - link->z;
    const float length = std::sqrt(dx * dx + dz * dz);
    const float lx = p[0] - s.lastX;
    const float lz = p[2] - s.lastZ;
    // l is the horizontal distance covered since the last recorded position, not an intended
    // speed.
    const float l = std::sqrt(lx * lx + lz * lz);
    // A link without horizontal length rises all at once rather than dividing by zero.
    const float rise = length > 0.0f ? l * (link->value20 - link->y) / length : 0.0f;
    // Node, perso and groundY rise together so they stay in step. For example, a link 100 long
    // that rises 10, with 5 covered this step, lifts all three by 0.5.
    persos.offsetNode(slot, {0.0f, rise, 0.0f});
    perso.position[1] += rise;
    s.groundY += rise;
    s.travel -= l;
    // The crossing ends when travel reaches zero or below, or at once for a link without
    // horizontal length. The perso is then placed exactly on the far point, so rounding in the
    // per-step rises does not build up.
    if (s.travel > 0.0f && length > 0.0f) return;
    s.state = kStateRun;
    perso.position[0] = link->value16;
    perso.position[2] = link->value24;
    // The far point's y marks the top of the figure: subtracting s.height puts the feet, and
    // groundY, below it.
    perso.position[1] = link->value20 - s.height;
    s.groundY = perso.position[1];
    persos.setNodePosition(slot, {perso.position[0], s.groundY, perso.position[2]});
    // The perso now belongs to the layer the link's key names; the reserved tile is released only
    // when that layer is not -1.
    s.layer = static_cast<std::int8_t>(link->key);
    if (s.layer != -1) releaseHeldTile(slot);
}

// Response to a combat hold. A slot whose action is 8 drops its engagement and its struck-once
// mark, a non-boss gets a reset command through combatAction, and a boss is left alone.
void Shooter::holdPosition(int slot) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if (s.action == 8) {
        s.flags &= ~(CombatSlot::kEngaged | CombatSlot::kStruckOnce);
    } else if ((s.flags & CombatSlot::kBoss) == 0) {
        combatAction(slot, 0, 0);
    }
}

// Carries out the phase chosen by updatePersoCombatState. v 0 aims or plays the frame, 1 fires, 2
// waits out the gap before a close attack, 3 is the window in which a close attack can hit, and 4
// plays a walking frame only when the move animation has a bank. Without an animation state
// nothing happens.
void Shooter::attackPhase(Perso& perso, int slot, int v, const std::array<float, 4>& p) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if (perso.animation == nullptr) return;
    AnimationState& a = *perso.animation;
    const bool aims = s.bankClass != nullptr && s.bankClass->aimsWhileMoving();
    const float classTime = s.bankClass != nullptr ? static_cast<float>(s.bankClass->timing()) : 0.0f;
    AnimationState::Displacement d{};
    const auto commit = [&] { commitFrame(perso, slot, a.previousFrame, a.frame, d, nullptr); };
    // A hold applies either from kCombatHold, or for phases 2 and above while a cross-fade is
    // pending on a masked bank. It turns phases 1 to 3 into phase 0, so no shot or hit lands that
    // step.
    const bool hold = (s.flags & CombatSlot::kCombatHold) != 0 ||
                      (v >= 2 && crossFadePending(a) && (s.flags & CombatSlot::kMaskedBank) != 0);
    if (v >= 1 && v <= 3 && hold) {
        holdPosition(slot);
        v = 0;
    }
    switch (v) {
        case 0:
            if ((s.flags & CombatSlot::kStands) != 0) break;
            if (!aims) {
                commit();
            } else {
                if (s.weapon != nullptr && s.cooldown <= 0.0f) s.cooldown = s.weapon->interval;
                updatePersoAttackAnimation(perso, s.target, false, s);
            }
            break;
        case 1:
            // Standing enemies keep their fire timer unchanged, so they fire only once it has
            // already run out.
            if ((s.flags & CombatSlot::kStands) == 0) s.fireTimer -= stepTime();
            if (aims) {
                if (s.weapon == nullptr) resolveAnimBank(perso, slot);
                if (s.weapon == nullptr) {
                    updatePersoAttackAnimation(perso, s.target, false, s);
                } else {
                    if (s.cooldown <= 0.0f) s.cooldown = s.weapon->interval;
                    // A result of 2 means the shot was released this step; it counts as one attack
                    // in s.phase.
                    if (updatePersoAttackAnimation(perso, s.target, true, s) == 2) {
                        s.flags |= CombatSlot::kStruckOnce;
                        ++s.phase;
                    }
                }
                break;
            }
            if (s.fireTimer <= 0.0f) {
                if (s.aniClass == 12) {
                    // Two shots every step once the timer has run out, as the game has it.
                    if (validCombatSlot(s.target)) {
                        const std::array<float, 4> q = position(s.target);
                        spawnProjectile(perso, 0, {q[0], q[1], q[2]});
                        spawnProjectile(perso, 1, {q[0], q[1], q[2]});
                    }
                } else if (addFireProjectile(perso)) {
                    s.flags |= CombatSlot::kStruckOnce;
                    s.fireTimer = classTime;
                    ++s.phase;
                    // The fired event is recorded only when no other event is already waiting in
                    // logEvent.
                    if (logEvent == 0) logEvent = kLogEnemyFired;
                }
            }
            commit();
            break;
        case 2:
            // Phase 2 runs the same timer. When it expires the state switches to the close attack
            // and the timer restarts for the next gap.
            s.fireTimer -= stepTime();
            if (s.fireTimer <= 0.0f) {
                s.fireTimer = classTime;
                s.state = kStateCloseAttack;
            }
            commit();
            break;
        case 3: {
            commit();
            // kCloseHit limits each close attack to one hit; a missing target ends the check.
            if ((s.flags & CombatSlot::kCloseHit) != 0 || !validCombatSlot(s.target)) break;
            const std::array<float, 4> q = position(s.target);
            const float dx = q[0] - p[0];
            const float dy = q[1] - p[1];
            const float dz = q[2] - p[2];
            const int attack = static_cast<int>(s.chosenAttack);
            // The hit lands when the full 3D distance is under stat 21 for the chosen attack times
            // 39, so a stat of 2 gives a reach of 78. The damage comes from stat 22 for the same
            // attack, and the push direction is horizontal only.
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < static_cast<float>(stat(slot, 21, attack)) * kInches) {
                s.flags |= CombatSlot::kCloseHit;
                ++s.phase;
                const float direction[3] = {dx, 0.0f, dz};
                persoMeleeAttack(s.target, stat(slot, 22, attack), direction);
            }
            break;
        }
        case 4:
            if (s.moveAnimation != nullptr && s.moveAnimation->hasBank) commit();
            break;
        default: break;
    }
}

// Runs one combat step for the enemy in slot, and the order matters. A running transition is
// finished before the state logic, and death is handled before any state. The state switch then
// sets v and may change s.state, and attackPhase sees v only after movement has moved the perso.
void Shooter::updatePersoCombatState(Perso& perso, int slot) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    const float dt = stepTime();
    std::array<float, 4> p = position(slot);
    leaveTile(slot);

    if ((s.flags & CombatSlot::kTransition) != 0) {
        // While the transition animation is still playing, the whole step is this path move and
        // nothing else.
        if (updatePersoPathMove(perso, slot, p, dt)) return;
        // Cleared here too: without an animation the path move reports the end without
        // clearing it, and a deferred command would then only be deferred again.
        s.flags &= ~CombatSlot::kTransition;
        leaveTile(slot);
        // An enemy that died during the transition adds zone 3 and stops here.
        if (s.health < 1) {
            addZoneToScene(3, slot);
            return;
        }
        // A command put off while the transition played is carried out now. Otherwise the
        // animation from before the transition is restored, in its aiming form if the class aims
        // while moving.
        if ((s.flags & CombatSlot::kDeferredAction) != 0) {
            s.flags &= ~CombatSlot::kDeferredAction;
            combatAction(slot, s.deferredAction, s.deferredParam);
        } else {
            const bool aims = s.bankClass != nullptr && s.bankClass->aimsWhileMoving();
            setMoveAnimation(perso, slot, s.previousAnimation, aims ? 1 : 0);
        }
        if (perso.mode == kModeShooting) s.target = playerSlot();
        s.flags &= ~CombatSlot::kAttackChosen;
    }

    // Dead enemies in shooting mode are torn down once: mode is set to 0, so on later steps the
    // early return leaves them alone, and the path point they held is freed.
    if (s.health < 1) {
        if (perso.mode != kModeShooting) return;
        leaveTile(slot);
        perso.mode = 0;
        s.flags &= ~CombatSlot::kSetUp;
        NavMap::clearPointBusy(s.pathPoint);
        return;
    }

    const std::array<float, 4> q = position(s.target);
    s.flags &= ~CombatSlot::kTurning;
    s.pendingAnimation = nullptr;
    const int startState = s.state;
    int v = 0;
    // reanimate picks a new animation only when this step changed the state, so an unchanged state
    // keeps its running animation and the v set by the case.
    const auto reanimate = [&](int value) {
        if (s.state != startState) v = updatePersoAnimationState(perso, slot, value);
    };
    const auto turnIfAsked = [&](std::uint32_t site) {
        const int turn = steerTowardTarget(perso, true);
        if (turn != 0) startTurn(perso, slot, turn, site);
    };
    const auto decide = [&] { return updateCombatAIBehaviour(slot, p, s.target, q); };
    const auto releaseUnlessWalking = [&] {
        if (s.state != kStateWalkList && s.state != kStatePointAnimation) NavMap::clearPointBusy(s.pathPoint);
    };
    // endsThisStep is true when the move animation will run past its last frame within this step:
    // 20 frames, frame 19.5 and dt 1 give 20 <= 20.5. With no bank, frames is 0 and it is always
    // true.
    const std::uint32_t frames = s.moveAnimation != nullptr && s.moveAnimation->hasBank
                                         ? s.moveAnimation->bank.frameCount
                                         : 0;
    const float frame = perso.animation != nullptr ? perso.animation->frame : 0.0f;
    const bool endsThisStep = static_cast<float>(frames) <= frame + dt;

    switch (s.state) {
        case kStateToLink: {
            s.flags &= ~(CombatSlot::kTurning | CombatSlot::kAttackChosen);
            // Once the target is on the same layer there is no link to cross, so the enemy runs
            // instead; the approach below still runs this step.
            if (validCombatSlot(s.target) && s.layer == slots[static_cast<std::size_t>(s.target)].layer) {
                s.state = kStateRun;
            }
            // An approach result of 1 starts the crossing and other non-zero results start a turn.
            // A new animation is picked only if the state changed, and after a turn only when the
            // turn set no pending animation.
            const int r = computePersoApproachAngle(perso, slot, p);
            if (r == 1) {
                crossLinkStart(perso, slot);
                if (s.state != kStateToLink) reanimate(0);
            } else if (r != 0) {
                startTurn(perso, slot, r, kSiteTurnToLink);
                if (s.pendingAnimation == nullptr && s.state != kStateToLink) reanimate(0);
            } else if (s.state != kStateToLink) {
                reanimate(0);
            }
            break;
        }
        case kStateCrossing:
            s.flags &= ~(CombatSlot::kTurning | CombatSlot::kAttackChosen);
            if (s.link == nullptr) break;
            crossLinkStep(perso, slot, p);
            reanimate(0);
            break;
        case kStateIdle: {
            // The lowest bit of the AI result picks the phase: 3 gives v 1, so the enemy fires,
            // while 2 gives v 0.
            const int r = decide();
            s.flags |= CombatSlot::kTurning;
            if (r != 0) {
                v = r & 1;
                steerTowardTarget(perso, false);
            }
            reanimate(v);
            break;
        }
        case kStateWalkList:
            if (s.pathPoint != nullptr) {
                s.flags |= CombatSlot::kTurning;
                const int r = computePersoApproachAngle(perso, slot, p);
                if (r == 1) {
                    // On reaching the current node the cursor moves on. A negative answer means
                    // there is no further node, so the enemy keeps its waypoint and stays in the
                    // list walk.
                    const int next = NavMap::advancePointCursor(s.pathPoint, s.step);
                    float node[2] = {s.waypointX, s.waypointZ};
                    if (next >= 0) {
                        s.step = next;
                        navMap.pointNodeWorldPosition(s.pathPoint, s.layer, s.step, node);
                        s.waypointX = node[0];
                        s.waypointZ = node[1];
                        s.state = kStatePointAnimation;
                    }
                } else if (r != 0) {
                    startTurn(perso, slot, r, kSiteTurnWalkList);
                }
            }
            decide();
            v = 4;
            if (s.state != startState) {
                reanimate(v);
                // Leaving the two walking states frees the path point the enemy held.
                releaseUnlessWalking();
            }
            break;
        case kStatePointAnimation:
            s.flags |= CombatSlot::kTurning;
            // The point animation lasts until its last frame, and then the walk along the list
            // resumes.
            if (endsThisStep) s.state = kStateWalkList;
            decide();
            v = 4;
            if (s.state != startState) {
                reanimate(v);
                releaseUnlessWalking();
            }
            break;
        case kStateRun:
            // Held in the run state, the enemy behaves as in holdPosition, except that the
            // action-8 case clears kTurning instead of kStruckOnce.
            if ((s.flags & CombatSlot::kCombatHold) != 0) {
                if (s.action == 8) {
                    s.flags &= ~(CombatSlot::kEngaged | CombatSlot::kTurning);
                } else if ((s.flags & CombatSlot::kBoss) == 0) {
                    combatAction(slot, 0, 0);
                }
                v = 0;
                break;
            }
            {
                const int r = decide();
                const bool armed = perso.heldObject >= 0 || perso.fireNodes[0] >= 0;
                // Firing needs an AI result and either a held object or a fire node. Otherwise a
                // cornered enemy only steers, and any other enemy turns toward the target,
                // steering instead when that turn fails.
                if (r != 0 && armed) {
                    v = 1;
                    turnIfAsked(kSiteTurnRunAim);
                } else if ((s.flags & CombatSlot::kCornered) != 0) {
                    s.flags |= CombatSlot::kTurning;
                    turnIfAsked(kSiteTurnRunCornered);
                } else if (!turnPersoTowardTarget(perso, slot, true)) {
                    turnIfAsked(kSiteTurnRunNoWay);
                }
                // The run lasts until stateTimer runs out, and then combatAction resets the
                // command.
                s.stateTimer -= dt;
                if (s.stateTimer <= 0.0f) combatAction(slot, 0, 0);
                if (s.state != kStateRun) reanimate(v);
            }
            break;
        case kStateRetreat: {
            s.flags &= ~(CombatSlot::kTurning | CombatSlot::kAttackChosen);
            s.stateTimer -= dt;
            const bool otherLayer =
                    validCombatSlot(s.target) && slots[static_cast<std::size_t>(s.target)].layer != s.layer;
            const auto endRetreat = [&] {
                combatAction(slot, 0, 0);
                if ((s.flags & CombatSlot::kZone19OnRetreat) != 0) addZoneToScene(19, slot);
            };
            // The retreat ends when its timer runs out, when the target is on another layer, or
            // when no turn toward the target is possible.
            if (s.stateTimer <= 0.0f || otherLayer) endRetreat();
            if (!turnPersoTowardTarget(perso, slot, false)) endRetreat();
            break;
        }
        case kStateBackOff:
            s.flags |= CombatSlot::kTurning;
            v = decide() != 0 ? 1 : 0;
            turnIfAsked(kSiteTurnBackOff);
            reanimate(v);
            break;
        case kStateTurnedIdle:
        case kStateTurnedIdle2:
            s.flags |= CombatSlot::kTurning;
            v = decide() != 0 ? 1 : 0;
            turnIfAsked(kSiteTurnTurnedIdle);
            reanimate(v);
            break;
        case kStateCloseAttack:
            s.flags |= CombatSlot::kTurning;
            checkTargetInRange(slot, p, q);
            steerTowardTarget(perso, false);
            if (!endsThisStep) {
                // Phase 2 covers the first half of the attack animation and everything after a
                // hit; only the second half before a hit opens the hit window of phase 3. With 20
                // frames, frame 12 and no hit, v is 3.
                const bool beforeMiddle = frame < static_cast<float>(frames) / 2.0f;
                v = beforeMiddle || (s.flags & CombatSlot::kCloseHit) != 0 ? 2 : 3;
                reanimate(v);
            } else {
                s.state = kStateAfterAttack;
                v = updatePersoAnimationState(perso, slot, 0);
            }
            break;
        case kStateAfterAttack:
            s.flags |= CombatSlot::kTurning;
            // A new close attack starts only after frame 5 of the follow-up animation, and it
            // clears the target's struck mark so the target can be hit again.
            if (decide() != 0 && frame > 5.0f) {
                s.state = kStateCloseAttack;
                if (validCombatSlot(s.target)) slots[static_cast<std::size_t>(s.target)].flags &= ~CombatSlot::kStruck;
            }
            steerTowardTarget(perso, false);
            v = 2;
            if (s.state != startState) v = updatePersoAnimationState(perso, slot, 0);
            break;
        case kStateTurnRetreat: {
            s.flags &= ~(CombatSlot::kTurning | CombatSlot::kAttackChosen);
            std::int32_t column = 0;
            std::int32_t row = 0;
            navMap.worldPointToTile(s.layer, p[0], p[2], column, row);
            // The turn-retreat ends by reissuing the current action once the approach is done. It
            // also ends at once if the enemy stands on a blocked tile, and a turn is then started
            // if one was still needed.
            const int r = computePersoApproachAngle(perso, slot, p);
            if (r == 1) {
                combatAction(slot, s.action, 0);
            } else if (navMap.isTileBlocked(s.layer, column, row)) {
                combatAction(slot, s.action, 0);
                if (r != 0) startTurn(perso, slot, r, kSiteTurnRetreat);
            }
            break;
        }
        case kStateSideStep:
            s.flags |= CombatSlot::kTurning;
            v = decide() != 0 ? 1 : 0;
            turnIfAsked(kSiteTurnSideStep);
            if (endsThisStep || s.state != startState) v = updatePersoAnimationState(perso, slot, v);
            break;
        case kStateWalkPoint: {
            const int r = computePersoApproachAngle(perso, slot, p);
            if (r == 1) {
                s.state = kStateWalkList;
                s.pathPoint = nullptr;
            } else if (r != 0) {
                startTurn(perso, slot, r, kSiteTurnWalkPoint);
            }
            decide();
            if (s.state != kStateWalkPoint) v = updatePersoAnimationState(perso, slot, 0);
            break;
        }
        case kStateGuard:
            if ((s.flags & CombatSlot::kCombatHold) == 0) {
                // The guard fires only with the target in range and a clear sight line between
                // their tiles.
                const bool seen = checkTargetInRange(slot, p, q);
                const std::int32_t from[2] = {s.tileX, s.tileZ};
                const std::int32_t to[2] = {validCombatSlot(s.target) ? slots[static_cast<std::size_t>(s.target)].tileX : 0,
                                            validCombatSlot(s.target) ? slots[static_cast<std::size_t>(s.target)].tileZ : 0};
                bool clear = seen && sightLineClear(s.layer, from, to);
                const bool targetAlive =
                        validCombatSlot(s.target) && slots[static_cast<std::size_t>(s.target)].health >= 1;
                // Once engaged, the guard stays engaged and keeps turning toward a living target
                // even when sight is lost.
                if ((clear || (s.flags & CombatSlot::kEngaged) != 0) && targetAlive) {
                    s.flags |= CombatSlot::kEngaged;
                    turnIfAsked(kSiteTurnGuard);
                    clear = clear && delta < s.closeRange;
                }
                v = clear ? 1 : 0;
            }
            break;
        default: break;
    }

    // Movement and the attack phase.
    if ((s.flags & CombatSlot::kTransition) != 0) {
        updatePersoPathMove(perso, slot, p, dt);
    } else {
        updateCharacterMovement(perso, slot, p, dt);
        // kStruckOnce is cleared before attackPhase so that it marks only a shot or hit made in
        // this step.
        s.flags &= ~CombatSlot::kStruckOnce;
        perso.heading = enemy::wrapHeading(perso.heading);
        attackPhase(perso, slot, v, p);
    }

    // The pause after a number of attacks.
    if ((s.flags & CombatSlot::kPausesAfterAttacks) != 0) {
        // Stat 18 is the number of attacks before a pause, and s.phase counts them. With 3, the
        // third attack sets a random pause animation, stops turning and restarts the count. A stat
        // below 1 never pauses.
        const int attacks = stat(slot, 18, 0);
        if (attacks >= 1 && static_cast<int>(s.phase) >= attacks) {
            s.turnRate = 0.0f;
            s.pendingAnimation = randomEntry(s.bankClass, kPauseKind);
            s.phase = 0;
        }
    }
    if (s.pendingAnimation != nullptr) {
        // turnRate is kept across setMoveAnimation so the value decided this step, including the
        // pause's zero, stays in force. kTransition makes the next step play the animation out
        // first.
        const float rate = s.turnRate;
        setMoveAnimation(perso, slot, s.pendingAnimation, 2);
        s.turnRate = rate;
        s.flags |= CombatSlot::kTransition;
    }
}

}  // namespace velmora::game
