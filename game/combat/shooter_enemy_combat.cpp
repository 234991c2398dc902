/*
 * Turns commands and the target's position into combat states and animations for an ordinary
 * enemy's slot. combatAction looks up the command's row in kEnemyActions, picks the animation and
 * applies the row's state, flags and setup. updateCombatAIBehaviour decides whether to engage,
 * chase, attack or give up. It reads the delta and vertical figures that checkTargetInRange leaves
 * on the shooter, so that check has to run before those fields are used. updatePersoAnimationState
 * then starts the animation the enemy state table gives for the slot's state, or reissues a stored
 * command. A command that arrives during a transition is stored on the slot and flagged instead of
 * run.
 */
#include "game/characters/perso_system.h"
#include "game/combat/enemy_action_table.h"
#include "game/combat/enemy_geometry.h"
#include "game/combat/enemy_state_table.h"
#include "game/combat/nav_map.h"
#include "game/combat/shooter.h"

// The ordinary enemy's action commands, its engagement decision and the animation each of
// its combat states starts.

namespace velmora::game {

namespace {

// Either this distance or a quarter of the slot's closeRange makes room to side-step. With
// closeRange 800, a delta of 200 already counts as roomy.
constexpr std::int32_t kBackOffDistance = 312;  // side-steps rather than backs off beyond this

// A slot with no bank class counts as not aiming.
bool classAims(const CombatSlot& s) { return s.bankClass != nullptr && s.bankClass->aimsWhileMoving(); }

// idleChoice picks by site and byKind draws among two kinds with a fallback. Every other pick mode
// yields null, which combatAction reports as a missing animation.
const formats::AniAnimation* pickAnimation(Shooter& shooter, int slot, EnemyAnimationPick pick, std::uint32_t site,
                                           std::uint32_t kind, std::uint32_t fallbackKind) {
    switch (pick) {
        case EnemyAnimationPick::idleChoice: return shooter.idleChoice(slot, site);
        case EnemyAnimationPick::byKind: return shooter.randomOfKinds(slot, kind, fallbackKind);
        default: return nullptr;
    }
}

}  // namespace

// Returns false if the shooter is inactive, the slot is invalid, the perso is not in shooting
// mode, the folded action is outside the table or no animation is found. Returns true once the
// animation is started or the command is deferred.
bool Shooter::combatAction(int slot, int action, int param) {
    if (!active) {
        fail("PersoCombatAction: no combat array");
        return false;
    }
    if (!validCombatSlot(slot)) return false;
    Perso& perso = persos.persos[static_cast<std::size_t>(slot)];
    if (perso.mode != kModeShooting) {
        fail("error : perso is not in shoot mode");
        return false;
    }
    if (perso.animation != nullptr) perso.animation->setOrientation(perso.activeOrientation());
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    // During a transition the command is only remembered and flagged with kDeferredAction. A
    // second command in the meantime overwrites the first.
    if ((s.flags & CombatSlot::kTransition) != 0) {
        s.deferredAction = action;
        s.deferredParam = param;
        s.flags |= CombatSlot::kDeferredAction;
        return true;
    }
    // A slot whose current action is 1 keeps its pathPoint busy, so the point is released before a
    // new command replaces it.
    if (s.action == 1) NavMap::clearPointBusy(s.pathPoint);
    // A nonzero param keeps the raw command as requestedAction and folds it into a base action:
    // any positive param runs action 1, -1 runs action 0, and other negatives keep the action. For
    // example, action 5 with param 3 stores 5 and runs action 1.
    if (param != 0) {
        s.actionParam = param;
        s.requestedAction = action;
        if (param > 0) action = 1;
        if (param == -1) action = 0;
    } else {
        // With no param nothing stays requested, and -1 is shorthand for action 0.
        s.requestedAction = -1;
        if (action == -1) action = 0;
    }
    s.flags &= ~CombatSlot::kBackOffSecond;
    // Bounds are checked on the folded action, not the raw command.
    if (action < 0 || action >= static_cast<int>(kEnemyActions.size())) return false;
    const EnemyActionRow& row = kEnemyActions[static_cast<std::size_t>(action)];

    const formats::AniAnimation* animation = pickAnimation(*this, slot, row.pick, row.site, row.kind, row.fallbackKind);
    if (animation == nullptr) {
        fail(std::string(row.missing));
        return false;
    }
    // A row records either the command itself as the slot's action or a fixed value of its own.
    s.action = row.actionField == kActionIsCommand ? action : row.actionField;
    if (row.state != kStateUnchanged) s.state = row.state;
    // The row's clear mask applies before its set mask, so a bit named in both ends up set.
    s.flags = (s.flags & ~row.clearFlags) | row.setFlags;
    switch (row.extra) {
        case ActionExtra::walkPointList: {
            // The low byte of param selects the point entry at the slot's tile, and the walk
            // restarts at node 0, whose world position becomes the waypoint. With no entry the old
            // waypoint stays.
            s.pathPoint = navMap.findPointEntry(s.layer, s.tileX, s.tileZ, param & 255);
            s.step = 0;
            float node[2] = {s.waypointX, s.waypointZ};
            if (s.pathPoint != nullptr) navMap.pointNodeWorldPosition(s.pathPoint, s.layer, 0, node);
            s.waypointX = node[0];
            s.waypointZ = node[1];
            break;
        }
        // Stats are scaled by 30 into timer units: a stat of 2 gives a timer of 60.
        case ActionExtra::runTimer: s.stateTimer = static_cast<float>(stat(slot, 31, 0)) * 30.0f; break;
        case ActionExtra::retreatTimer:
            s.downhill = 0;
            s.stateTimer = static_cast<float>(stat(slot, 23, 0)) * 30.0f;
            break;
        case ActionExtra::turnAndRetreat:
            s.stateTimer = static_cast<float>(stat(slot, 25, 0)) * 30.0f;
            // Heading is not wrapped here and can pass 360.
            perso.heading += 180.0f;
            s.downhill = 0;
            break;
        case ActionExtra::none: break;
    }
    const bool aimed = row.aim == EnemyAim::byClass && classAims(s);
    setMoveAnimation(perso, slot, animation, aimed ? 1 : 0);
    return true;
}

// A pickRandomAction result of 0 means no attack is in reach and leaves the slot untouched.
// Otherwise the slot is engaged and enters the close-attack state, unless it is already in the
// after-attack state.
bool Shooter::chooseAttack(int slot) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    const std::uint32_t chosen = pickRandomAction(slot);
    if (chosen == 0) return false;
    s.chosenAttack = chosen;
    s.flags |= CombatSlot::kEngaged;
    if (s.state != kStateAfterAttack) s.state = kStateCloseAttack;
    return true;
}

// Returns 1 when the enemy engages, 2 when an engaged long-range enemy on another layer only goes
// idle, and 0 otherwise, setting the slot's next state on the way. A slot off the map, an unknown
// target, a target with health below 1 or a hold flag returns 0 with nothing changed.
int Shooter::updateCombatAIBehaviour(int slot, const std::array<float, 4>& self, int targetSlot,
                                     const std::array<float, 4>& target) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    const bool targetKnown = validCombatSlot(targetSlot);
    const CombatSlot* t = targetKnown ? &slots[static_cast<std::size_t>(targetSlot)] : nullptr;
    if (s.layer < 0 || t == nullptr || t->health < 1 || (s.flags & CombatSlot::kCombatHold) != 0) return 0;
    // With no segmentBlocked callback set, no line counts as blocked.
    const auto blocked = [&] {
        return segmentBlocked && segmentBlocked({target[0], target[1], target[2]}, {self[0], self[1], self[2]});
    };

    // Slots with aniClass 12 decide on view and the blocked line alone. Seen and unblocked means
    // idle, engaged and 1; otherwise they return to their walk list.
    if (s.aniClass == 12) {
        const bool inView = checkTargetInRange(slot, self, target);
        if (!inView || blocked()) {
            s.state = kStateWalkList;
            return 0;
        }
        s.state = kStateIdle;
        s.flags |= CombatSlot::kEngaged;
        return 1;
    }

    if (s.layer != t->layer) {
        if ((s.flags & CombatSlot::kLongRange) != 0) {
            // This call is made for the delta and vertical it stores. Its own answer is ignored
            // because the test below allows twice the sight range.
            checkTargetInRange(slot, self, target);
            // This is the same cone test as inRange: with sightCosine 0.5 and delta 100, vertical
            // must exceed 50.
            const bool cone = s.sightCosine * delta < vertical;
            if (cone && delta < 2.0f * s.sightRange && !blocked()) {
                s.state = kStateIdle;
                s.flags |= CombatSlot::kEngaged;
                return 1;
            }
            if ((s.flags & CombatSlot::kEngaged) != 0) {
                s.state = kStateIdle;
                return 2;
            }
            return 0;
        }
        if ((s.flags & CombatSlot::kEngaged) != 0) {
            const float point[3] = {self[0], self[1], self[2]};
            // An engaged enemy heads for the nearest link between the two layers. With no link it
            // tries an attack in reach, and walks its list when none is found.
            s.link = navMap.findNearestLink(s.layer, t->layer, point);
            if (s.link != nullptr) {
                s.waypointX = s.link->x;
                s.waypointZ = s.link->z;
                s.state = kStateToLink;
            } else if (!chooseAttack(slot)) {
                s.state = kStateWalkList;
            }
            return 0;
        }
        // An unengaged enemy on another layer only gets an attack if one is in reach.
        chooseAttack(slot);
        return 0;
    }

    // From here on, delta holds this check's distance and every comparison below uses it.
    const bool inView = checkTargetInRange(slot, self, target);
    const bool wasChasing = (s.flags & CombatSlot::kEngaged) != 0;
    // An unengaged enemy that cannot see the target only gets an attack if one is in reach.
    if (!wasChasing && !inView) {
        chooseAttack(slot);
        return 0;
    }
    // Sight is traced over tiles from the target's tile to the enemy's.
    const std::int32_t from[2] = {t->tileX, t->tileZ};
    const std::int32_t to[2] = {s.tileX, s.tileZ};
    const bool clear = sightLineClear(s.layer, from, to);
    // An attack in reach wins. Without one, an enemy that never backs off, or whose line is
    // blocked, runs; any other enemy side-steps when roomy and backs off when not. kAttackChosen
    // is set in every case.
    const auto closeAttack = [&] {
        s.flags |= CombatSlot::kAttackChosen;
        const std::uint32_t chosen = pickRandomAction(slot);
        if (chosen != 0) {
            s.chosenAttack = chosen;
            if (s.state != kStateAfterAttack) s.state = kStateCloseAttack;
        } else if ((s.flags & CombatSlot::kNeverBacksOff) != 0 || blocked()) {
            s.state = kStateRun;
        } else {
            // With closeRange 800, an uncornered enemy at delta 150 reaches neither 200 nor 312
            // and backs off. At delta 250 it side-steps.
            const bool roomy = delta >= s.closeRange / 4.0f || delta >= static_cast<float>(kBackOffDistance) ||
                               (s.flags & CombatSlot::kCornered) != 0;
            s.state = roomy ? kStateSideStep : kStateBackOff;
        }
    };
    // A first sighting within sight range on a clear line starts the chase. It also chooses an
    // attack at once when the target is closer than half the close range.
    if (!wasChasing && delta < s.sightRange && clear) {
        s.state = kStateRun;
        s.flags |= CombatSlot::kEngaged;
        if (delta < s.closeRange / 2.0f) closeAttack();
    } else if (delta < s.closeRange / 2.0f && clear) {
        closeAttack();
    } else if (wasChasing) {
        s.state = kStateRun;
    }
    // A running enemy at or beyond chaseRange gives up and is disengaged. A kSiteGiveUp coin flip
    // sends it idle, or back to its walk list with its point cleared. The negated test also treats
    // a NaN delta as out of range.
    if (!(delta < s.chaseRange) && s.state == kStateRun) {
        if ((random.rand(kSiteGiveUp) & 1) != 0) {
            s.state = kStateIdle;
        } else {
            s.pathPoint = nullptr;
            s.state = kStateWalkList;
        }
        s.flags &= ~CombatSlot::kEngaged;
        return 0;
    }
    // Returns 1 only for a target that is seen, inside the close range and on a clear line.
    return inView && delta < s.closeRange && clear ? 1 : 0;
}

// A draw of 0..2 tries the idle choice on 0 and the kind-33 step on 1 if side 0 is free. When that
// yields nothing, it tries the kind-34 step if side 1 is free, then the fallback idle choice. A
// draw of 2 with side 1 blocked therefore ends on the fallback.
const formats::AniAnimation* Shooter::sideStepAnimation(int slot) {
    const CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    const std::array<float, 4> self = position(slot);
    // probeSideStepCell returns true for a blocked side, hence the negation.
    const bool side0Free = !probeSideStepCell(0, slot, self, s.layer);
    const bool side1Free = !probeSideStepCell(1, slot, self, s.layer);
    const std::uint32_t v = static_cast<std::uint32_t>(random.rand(kSiteSideStep)) % 3u;
    const formats::AniAnimation* chosen = nullptr;
    if (v == 0) {
        chosen = idleChoice(slot, kSiteSideStepIdle);
    } else if (v == 1 && side0Free) {
        chosen = randomEntry(s.bankClass, 33);
    }
    if (chosen == nullptr && side1Free) chosen = randomEntry(s.bankClass, 34);
    if (chosen == nullptr) chosen = idleChoice(slot, kSiteSideStepFallback);
    return chosen;
}

// Returns the row's result, or value when the row names kResultValue. Returns -1 when the state
// has no row or the animation is missing. kCloseHit is cleared on every call, before any early
// return.
int Shooter::updatePersoAnimationState(Perso& perso, int slot, int value) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    s.flags &= ~CombatSlot::kCloseHit;
    const EnemyStateAnimationRow* row = enemyStateAnimation(s.state);
    if (row == nullptr) return -1;
    const int result = row->result == kResultValue ? value : row->result;

    if (row->special == StateAnimationSpecial::runCommand) {
        // Reissues the stored requested command, or command 2 when none is stored. It is sent for
        // currentSlot, the slot dispatchPersoUpdate last set.
        combatAction(currentSlot, s.requestedAction == -1 ? 2 : s.requestedAction, 0);
        return result;
    }
    if (row->special == StateAnimationSpecial::walkOrCommand) {
        s.flags &= ~(CombatSlot::kEngaged | CombatSlot::kCloseHit);
        // Without a path point the walk restarts with command 1 instead of picking an animation;
        // with a point the row's pick goes on.
        if (s.pathPoint == nullptr) {
            combatAction(currentSlot, 1, 0);
            return result;
        }
    }

    const formats::AniAnimation* animation = nullptr;
    switch (row->pick) {
        case EnemyAnimationPick::none: return result;
        case EnemyAnimationPick::byAttackId: animation = entryById(s.bankClass, s.chosenAttack); break;
        case EnemyAnimationPick::byPointId: {
            std::uint32_t id = 0;
            // The node id of the current step, or 0 when there is no point or step lies outside
            // its nodes.
            if (s.pathPoint != nullptr && s.step >= 0 && static_cast<std::size_t>(s.step) < s.pathPoint->nodes.size()) {
                id = s.pathPoint->nodes[static_cast<std::size_t>(s.step)].value;
            }
            animation = entryById(s.bankClass, id);
            break;
        }
        case EnemyAnimationPick::sideStep: animation = sideStepAnimation(slot); break;
        default: animation = pickAnimation(*this, slot, row->pick, row->site, row->kind, row->fallbackKind); break;
    }
    if (animation == nullptr) {
        // Rows with an empty message return -1 without reporting.
        if (!row->missing.empty()) fail(std::string(row->missing));
        return -1;
    }
    const bool aimed = row->aim == EnemyAim::byClass && classAims(s);
    setMoveAnimation(perso, slot, animation, aimed ? 1 : 0);
    return result;
}

}  // namespace velmora::game
