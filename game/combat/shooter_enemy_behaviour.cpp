/*
 * Drives a flying enemy through a table of behaviour states. initializeBehaviourSlot places it at
 * a fixed height, picks a start animation and records a head node; updatePersoCombatBehavior then
 * runs once per frame. Each frame first plays out any pending transition animation. It then
 * advances the current state through updateBehaviour, and when that reports the state finished,
 * the next code from the health-driven sequencer becomes a table entry through enterBehaviour.
 * Movement goes through stepPathMovement, which checks every step with the path checker and falls
 * back to alternative steps, while touching the player is a bounding-sphere test against the
 * player's node boxes.
 */
#include <cmath>

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/combat/enemy_behaviour_table.h"
#include "game/combat/enemy_geometry.h"
#include "game/combat/fight_grid.h"
#include "game/combat/nav_map.h"
#include "game/combat/shooter.h"

// The class-10 enemy: a flying enemy that runs fixed behaviour sequences chosen by its
// health, rises, descends, hovers, shoots, strikes and sends the player to scenario zones
// by touching it.

namespace velmora::game {

namespace {

// The node's Y and the slot's groundY are set to this when the behaviour starts, before any rise
// or descent changes them.
constexpr float kHoverHeight = -147.0f;
constexpr std::int32_t kBehaviourLayer = 1;
constexpr std::uint32_t kStartKind = 19;
constexpr std::int32_t kStrikeDamageEntry = 11;
constexpr std::int32_t kDeathZone = 3;
// Dropped whenever a new behaviour starts, so the single-hit guard kStruckOnce and kBackingOff do
// not carry over from one behaviour into the next.
constexpr std::uint32_t kRiposteClearedFlags = CombatSlot::kBackingOff | CombatSlot::kStruckOnce;

// The 3DO node behind a scene node, null when the reference leads to none.
const formats::Node* modelNodeOf(const SceneNodeTree& tree, std::int32_t node) {
    if (!tree.validNode(node)) return nullptr;
    const std::int32_t scene = tree.nodes[static_cast<std::size_t>(node)].model;
    if (scene < 0 || static_cast<std::size_t>(scene) >= tree.models.size() ||
        static_cast<std::size_t>(scene) >= tree.sceneBase.size())
        return nullptr;
    const formats::ThreeDoModel* model = tree.models[static_cast<std::size_t>(scene)].get();
    if (model == nullptr) return nullptr;
    // Scene node numbers run across all models, and subtracting the model's sceneBase gives the
    // index in that model's own node list: node 130 in a model with base 120 is its node 10.
    const std::int64_t local = std::int64_t{node} - tree.sceneBase[static_cast<std::size_t>(scene)];
    if (local < 0 || static_cast<std::uint64_t>(local) >= model->nodes.size()) return nullptr;
    return &model->nodes[static_cast<std::size_t>(local)];
}

}  // namespace

// Zeroes phase, action and step so the sequencer in nextBehaviourCode starts from its beginning,
// then marks the slot as boss and engaged.
void Shooter::initializeBehaviourSlot(int slot, Perso& perso) {
    if (!validCombatSlot(slot)) return;
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    s.phase = 0;
    s.action = 0;
    s.step = 0;
    s.flags |= CombatSlot::kBoss | CombatSlot::kEngaged;
    // A nonzero path result for a zero-length move means the current spot itself is rejected. The
    // enemy is then moved to a walkable point near it on the behaviour layer, and left where it is
    // if none is found.
    if (moveCharacterAlongPath(slot, {perso.position[0], perso.position[2], 0.0f, 0.0f}, 1) != 0) {
        float point[3] = {perso.position[0], perso.position[1], perso.position[2]};
        if (navMap.findWalkableNearPoint(kBehaviourLayer, point)) {
            perso.position[0] = point[0];
            perso.position[2] = point[2];
        }
    }
    // Only Y is forced to the fixed height; X and Z keep the position, corrected or not.
    persos.setNodePosition(slot, {perso.position[0], kHoverHeight, perso.position[2]});
    s.groundY = kHoverHeight;
    // Integer math before the conversion: a stat of 100 gives 3900 / 30 = 130.0, and a stat of 7
    // gives 273 / 30 = 9.0.
    s.travel = static_cast<float>(stat(slot, 3, 0) * 39 / 30);
    s.flags |= CombatSlot::kBehaviour;
    setMoveAnimation(perso, slot, randomEntry(s.bankClass, kStartKind), 0);
    // State 23 is the shooting case of updateBehaviour, so the enemy opens by firing, with its
    // fire timer loaded from the class timing.
    s.state = 23;
    s.fireTimer = s.bankClass != nullptr ? static_cast<float>(s.bankClass->timing()) : 0.0f;
    // Both fields are cleared first and stay cleared if the name is not found under the
    // character's root.
    behaviourNodeTree = nullptr;
    behaviourNode = -1;
    CharacterNodes nodes;
    if (characterNodes(slot, nodes) && nodes.tree != nullptr) {
        const std::int32_t head = nodes.tree->findSubstring(nodes.rootNode, "D3Tete");
        if (head >= 0) {
            behaviourNodeTree = nodes.tree;
            behaviourNode = head;
        }
    }
    behaviourZoneTriggered = false;
}

int Shooter::nextBehaviourCode(int slot) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    std::int32_t phase = s.phase;
    // phase goes through a 32-bit local because the slot stores it as a byte; it is narrowed back
    // after the sequencer updates it.
    const int code = enemy::nextBehaviourCode(s.health, phase, s.action, s.step);
    s.phase = static_cast<std::uint8_t>(phase);
    return code;
}

void Shooter::enterBehaviour(Perso& perso, int slot, int type) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    // Out-of-range types fall back to table entry 0 instead of reading past the table.
    if (type < 0 || type >= static_cast<int>(kBehaviourEntries.size())) type = 0;
    const BehaviourEntry& entry = kBehaviourEntries[static_cast<std::size_t>(type)];
    s.state = entry.state;
    const formats::AniAnimation* animation = nullptr;
    if (entry.animation == BehaviourAnimation::byKind) animation = randomEntry(s.bankClass, entry.value);
    if (entry.animation == BehaviourAnimation::byId) animation = entryById(s.bankClass, entry.value);
    // A missing animation leaves the current one playing; the state still changes.
    if (animation != nullptr) setMoveAnimation(perso, slot, animation, 0);
    if (entry.flying == FlyingFlag::set) s.flags |= CombatSlot::kBehaviour;
    if (entry.flying == FlyingFlag::cleared) s.flags &= ~CombatSlot::kBehaviour;
    // A missing bank class gives a time of 0.
    const float classTime = s.bankClass != nullptr ? static_cast<float>(s.bankClass->timing()) : 0.0f;
    if (entry.timer == BehaviourTimer::fireTimerClassTime) s.fireTimer = classTime;
    if (entry.timer == BehaviourTimer::hoverDraw) {
        // The low five bits of the draw plus 30 give a hover time from 30 to 61, which state 16
        // counts down.
        s.stateTimer = static_cast<float>((random.rand(kSiteHoverTime) & 31) + 30);
    }
}

// Used both when a state ends on its own and when a zone hit forces a change; clearing the riposte
// flags last gives the new behaviour a fresh single hit.
void Shooter::enterNextBehaviour(Perso& perso, int slot) {
    const int code = nextBehaviourCode(slot);
    enterBehaviour(perso, slot, behaviourTypeOfCode(code));
    slots[static_cast<std::size_t>(slot)].flags &= ~kRiposteClearedFlags;
}

void Shooter::updatePersoCombatBehavior(Perso& perso, int slot) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    // The health bar is drawn every frame, even on the frame the enemy dies.
    updater.host.drawHudBarAt(s.health, 200, 1, 0);
    // The enemy leaves its tile for the frame and enterTile puts it back at the end; the death and
    // mid-transition returns skip that re-entry.
    leaveTile(slot);
    // At zero or below, the death zone is added and no behaviour runs.
    if (s.health < 1) {
        addZoneToScene(kDeathZone, slot);
        return;
    }
    if ((s.flags & CombatSlot::kTransition) != 0) {
        s.flags |= CombatSlot::kBehaviour;
        // Without an animation state or a banked move animation the transition cannot play, so it
        // is dropped and the behaviour runs at once.
        if (perso.animation == nullptr || s.moveAnimation == nullptr || !s.moveAnimation->hasBank) {
            s.flags &= ~CombatSlot::kTransition;
        } else {
            AnimationState& a = *perso.animation;
            a.previousFrame = a.frame;
            a.frame += stepTime();
            if (a.frame >= static_cast<float>(s.moveAnimation->bank.frameCount)) {
                a.previousFrame = 0.0f;
                a.frame = 1.0f;
                // The transition is over: without clearing its flag the resumed animation
                // would be played as a transition again, for ever.
                s.flags &= ~CombatSlot::kTransition;
                setMoveAnimation(perso, slot, s.previousAnimation, 0);
                persos.setNodePosition(slot, {perso.position[0], s.groundY, perso.position[2]});
            } else {
                // While the transition plays, only its root displacement moves the node and the
                // behaviour waits.
                AnimationState::Displacement d{};
                a.commit(a.previousFrame, a.frame, d);
                persos.offsetNode(slot, d);
                return;
            }
        }
    }
    // Set by a successful touch in case 25 on an earlier frame; it forces one more behaviour
    // change here.
    if (behaviourZoneTriggered) {
        behaviourZoneTriggered = false;
        enterNextBehaviour(perso, slot);
    }
    // A finished state snaps the node back to groundY before the next behaviour is picked.
    if (updateBehaviour(perso, slot, s.state)) {
        persos.setNodePosition(slot, {perso.position[0], s.groundY, perso.position[2]});
        enterNextBehaviour(perso, slot);
    }
    enterTile(perso, slot);
}

// Advances the move animation by one time step and returns true when it reaches the end. A missing
// animation state counts as finished, and a missing bank gives 0 frames, so any step ends it. On
// the end the frame restarts at 1 plus the step, e.g. 1.5 for a step of 0.5, and no displacement
// is applied on that frame.
bool Shooter::playBehaviourAnimation(Perso& perso, int slot) {
    const CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if (perso.animation == nullptr) return true;
    AnimationState& a = *perso.animation;
    const float frames =
            s.moveAnimation != nullptr && s.moveAnimation->hasBank ? static_cast<float>(s.moveAnimation->bank.frameCount) : 0.0f;
    a.previousFrame = a.frame;
    a.frame += stepTime();
    if (a.frame >= frames) {
        a.previousFrame = 1.0f;
        a.frame = stepTime() + 1.0f;
        return true;
    }
    AnimationState::Displacement d{};
    a.commit(a.previousFrame, a.frame, d);
    persos.offsetNode(slot, d);
    return false;
}

// The node moves by exactly the step stepPathMovement accepted, which is zero when every attempt
// is rejected.
void Shooter::moveBehaviourEnemy(Perso& perso, int slot) {
    std::array<float, 2> step{};
    stepPathMovement(slot, perso, step, slots[static_cast<std::size_t>(slot)].travel);
    persos.offsetNode(slot, {step[0], 0.0f, step[1]});
}

// Returns false and changes nothing when no random action is picked. Otherwise a draw mod 100
// above the phase threshold picks the touch, else the strike: with threshold 60, a draw of 173
// gives 73 > 60, so touch.
bool Shooter::riposte(Perso& perso, int slot) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if (pickRandomAction(slot) == 0) return false;
    const int threshold = riposteThreshold(s.phase);
    const int v = random.rand(riposteSite(s.state));
    enterBehaviour(perso, slot, threshold < v % 100 ? kBehaviourTouch : kBehaviourStrike);
    s.flags &= ~kRiposteClearedFlags;
    return true;
}

// Runs one frame of the given state. True means the state is done, and the caller then snaps the
// node to groundY and picks the next behaviour.
bool Shooter::updateBehaviour(Perso& perso, int slot, int index) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    const std::array<float, 3> root = persos.nodePosition(slot);
    const std::array<float, 4> self{root[0], root[1], root[2], perso.heading};
    const std::array<float, 4> target = position(s.target);
    const std::array<float, 3> targetPoint{target[0], target[1], target[2]};
    const float dt = stepTime();
    // True once the animation has reached half its frames; hits and the aimed shot are only
    // allowed from then on.
    const auto middle = [&] {
        const float frames = s.moveAnimation != nullptr && s.moveAnimation->hasBank
                                     ? static_cast<float>(s.moveAnimation->bank.frameCount)
                                     : 0.0f;
        return perso.animation != nullptr && perso.animation->frame >= frames / 2.0f;
    };
    const auto rangeAndSteer = [&] {
        const bool in = checkTargetInRange(slot, self, target);
        steerTowardTarget(perso, false);
        return in;
    };

    switch (index) {
        // Hover: steers and moves until the drawn hover time runs out.
        case 16: {
            rangeAndSteer();
            moveBehaviourEnemy(perso, slot);
            s.stateTimer -= dt;
            return s.stateTimer <= 0.0f;
        }
        // Rise: groundY follows the node so a later snap keeps the height reached; it climbs by
        // travel times the time step until 250 above s.height.
        case 18: {
            const float rise = root[1] - s.height;
            rangeAndSteer();
            s.groundY = root[1];
            moveBehaviourEnemy(perso, slot);
            if (rise < 250.0f) {
                persos.offsetNode(slot, {0.0f, s.travel * dt, 0.0f});
                return false;
            }
            return true;
        }
        // When the animation ends, a riposte that starts a new behaviour keeps this call from
        // reporting done; without one the state ends.
        case 19: {
            rangeAndSteer();
            if (!playBehaviourAnimation(perso, slot)) return false;
            return !riposte(perso, slot);
        }
        case 20: {
            rangeAndSteer();
            moveBehaviourEnemy(perso, slot);
            const bool done = playBehaviourAnimation(perso, slot);
            return !riposte(perso, slot) && done;
        }
        case 21:
        case 22:
            rangeAndSteer();
            return playBehaviourAnimation(perso, slot);
        // Shoots at most once per entry: after mid-animation, in range and not yet struck, from
        // fire node 1. Once kStruckOnce is set the enemy also stops steering.
        case 23: {
            const bool in = checkTargetInRange(slot, self, target);
            if ((s.flags & CombatSlot::kStruckOnce) == 0) steerTowardTarget(perso, false);
            const bool done = playBehaviourAnimation(perso, slot);
            if (middle() && in && (s.flags & CombatSlot::kStruckOnce) == 0 && spawnProjectile(perso, 1, targetPoint)) {
                s.flags |= CombatSlot::kStruckOnce;
            }
            if (done) return true;
            riposte(perso, slot);
            return false;
        }
        case 24: {
            const bool in = rangeAndSteer();
            moveBehaviourEnemy(perso, slot);
            const bool done = playBehaviourAnimation(perso, slot);
            // On any frame in range, about half the draws fire from fire node 0.
            if (in && (random.rand(kSiteStrafeShot) & 1) != 0 && spawnProjectile(perso, 0, targetPoint)) {
                s.flags |= CombatSlot::kStruckOnce;
            }
            // Unlike 19 and 20, the riposte's result does not decide the return, and the state
            // still ends when its animation does.
            if (done) return true;
            riposte(perso, slot);
            return false;
        }
        // Touch: after the animation, a miss starts the after-touch behaviour, and a hit sends the
        // target to the zone nearest the enemy's position on the layer bounds and flags a
        // behaviour change for the next frame.
        case 25: {
            checkTargetInRange(slot, self, target);
            if (!playBehaviourAnimation(perso, slot)) return false;
            if (!touchesPlayer(perso)) {
                enterBehaviour(perso, slot, kBehaviourAfterTouch);
                s.flags &= ~kRiposteClearedFlags;
                return true;
            }
            addZoneToScene(nearestEdgeZone(slot, root), s.target);
            behaviourZoneTriggered = true;
            return true;
        }
        case 26: {
            checkTargetInRange(slot, self, target);
            const bool done = playBehaviourAnimation(perso, slot);
            // One melee hit per entry, after mid-animation and only while touching, along the flat
            // direction to the target, with damage from stat 22 entry 11.
            if (middle() && (s.flags & CombatSlot::kStruckOnce) == 0 && touchesPlayer(perso)) {
                const float direction[3] = {target[0] - self[0], 0.0f, target[2] - self[2]};
                persoMeleeAttack(s.target, stat(slot, 22, kStrikeDamageEntry), direction);
                s.flags |= CombatSlot::kStruckOnce;
            }
            return done;
        }
        case 27: return playBehaviourAnimation(perso, slot);
        default: {
            // 17, descend, and any state outside the behaviours.
            const float rise = root[1] - s.height;
            rangeAndSteer();
            s.groundY = root[1];
            moveBehaviourEnemy(perso, slot);
            // Keeps descending while less than 150 below s.height.
            if (rise > -150.0f) {
                persos.offsetNode(slot, {0.0f, -(s.travel * dt), 0.0f});
                return false;
            }
            return true;
        }
    }
}

// Layer bounds in world units are origin plus columns or rows times tile size: origin 0, 40
// columns and size 50 give X from 0 to 2000. An unknown layer falls back to the first edge zone.
std::int32_t Shooter::nearestEdgeZone(int slot, const std::array<float, 3>& root) const {
    const CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if (s.layer < 0 || static_cast<std::size_t>(s.layer) >= navMap.layers().size()) return kEdgeZones[0];
    const formats::MptLayer& layer = navMap.layers()[static_cast<std::size_t>(s.layer)];
    const float size = navMap.tileSizeF();
    return enemy::edgeZone(root[0], root[2], layer.originX, layer.originX + static_cast<float>(layer.columns) * size,
                           layer.originZ, layer.originZ + static_cast<float>(layer.rows) * size);
}

// The wanted step is minus the forward vector times speed and time step. If the current spot is
// rejected, the step becomes a jump to the nearest walkable point, or nothing if there is none.
void Shooter::stepPathMovement(int slot, Perso& perso, std::array<float, 2>& step, float speed) {
    const float dt = stepTime();
    float dx = -(dt * speed * forwardX);
    float dz = -(dt * speed * forwardZ);
    const float x = perso.position[0];
    const float z = perso.position[2];
    if (moveCharacterAlongPath(slot, {x, z, 0.0f, 0.0f}, 1) != 0) {
        float point[3] = {x, perso.position[1], z};
        dx = 0.0f;
        dz = 0.0f;
        if (navMap.findWalkableNearPoint(kBehaviourLayer, point)) {
            dx = point[0] - x;
            dz = point[2] - z;
        }
    }
    const int result = moveCharacterAlongPath(slot, {x, z, dx, dz}, 1);
    if (result == 0) {
        perso.position[0] += dx;
        perso.position[2] += dz;
        step = {dx, dz};
        return;
    }
    // A rejected step is retried with at most three alternatives built from the path result, and
    // the first one accepted is taken; if none is, the position stays and the step is zero.
    std::array<std::array<float, 2>, 3> alternatives{};
    const int count = enemy::movementAlternatives(result, dx, dz, speed, alternatives);
    for (int i = 0; i < count; ++i) {
        const std::array<float, 2>& a = alternatives[static_cast<std::size_t>(i)];
        if (moveCharacterAlongPath(slot, {x, z, a[0], a[1]}, 1) == 0) {
            perso.position[0] += a[0];
            perso.position[2] += a[1];
            step = a;
            return;
        }
    }
    step = {0.0f, 0.0f};
}

// Poses both characters and applies their node transforms so the world positions are current. It
// then places the enemy root model's bounding sphere in the world: its centre is rotated by the
// root's world rotation and moved by its world position. Without a player, nodes or model the
// answer is false.
bool Shooter::touchesPlayer(Perso& perso) {
    const std::int32_t player = playerSlot();
    const std::int32_t slot = persos.slotOf(perso);
    if (!PersoSystem::validSlot(player) || !validCombatSlot(slot)) return false;
    Perso& target = persos.persos[static_cast<std::size_t>(player)];
    if (target.rootNode < 0 || perso.rootNode < 0) return false;
    persos.syncPose(perso);
    persos.syncPose(target);
    CharacterNodes own;
    CharacterNodes other;
    if (!characterNodes(slot, own) || !characterNodes(player, other) || own.tree == nullptr || other.tree == nullptr) {
        return false;
    }
    own.tree->applyTransforms(own.rootNode);
    other.tree->applyTransforms(other.rootNode);
    const formats::Node* model = modelNodeOf(*own.tree, own.rootNode);
    if (model == nullptr) return false;
    const SceneNode& node = own.tree->nodes[static_cast<std::size_t>(own.rootNode)];
    const formats::BoundingSphere sphere = model->boundingSphere();
    const std::array<float, 3> turned = transform(sphere.centre, node.worldRotation);
    const std::array<float, 3> centre{turned[0] + node.worldPosition[0], turned[1] + node.worldPosition[1],
                                      turned[2] + node.worldPosition[2]};
    bool touching = false;
    const std::int32_t start = other.rootNode;
    // The player's root itself is not tested. After the first hit the walk goes on but tests
    // nothing more.
    other.tree->walkSubtree(start, [&](std::int32_t n) {
        if (touching || n == start) return;
        touching = FightGrid::sphereInBox(centre, sphere.radius, ObjectRef{other.tree, n, 0});
    });
    return touching;
}

}  // namespace velmora::game
