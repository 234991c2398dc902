/*
 * Starts class animations for combat slots and keeps each enemy's upper body aimed at the player.
 * setMoveAnimation either plays a bank with its root step, or binds it masked with an aim-pose
 * overlay that is then stored as the slot's aimed bank. setupPersoAnimation binds a bank outright
 * and moves the character by its first displacement. updatePersoAimAngle stores yaw, pitch and a
 * cell count per slot, then calls computePersoAimFrame to turn them into the player's quad keys
 * and weights. idleChoice and randomOfKinds choose animations by kind with fallbacks.
 */
#include <algorithm>
#include <cmath>

#include "game/characters/perso_system.h"
#include "game/combat/enemy_geometry.h"
#include "game/combat/enemy_state_table.h"
#include "game/combat/shooter.h"

// The animation set-up every enemy routine uses: class animations, plain or with an aimed
// upper body, animations started with their root step, and the aim of an enemy at the
// player.
//
// Where the aim lives in the animation player is inferred, not specified: the aim frames
// and weights are the player's quad-blend keys and weights (keys centre, vertical,
// diagonal, horizontal; weight A vertical, weight B horizontal, as its reach blend orders
// them), so that interpolateBlocks mixes the aimed bank's variants with them. The aimed bank
// and the aim frame count are kept per slot here.

namespace velmora::game {

namespace {

// Passed as the aim frame count for every slot whose aim angle is updated.
constexpr std::int32_t kAimCells = 9;
// Animation kind of the aim-pose banks drawn as the upper-body overlay.
constexpr std::uint32_t kAimPoseKind = 18;
constexpr std::size_t kShoulderPart = 3;  // "Epauleg"

// The flags of a new class animation: an aimed bank committed before stays noted as such.
void noteAimedBank(CombatSlot& s) {
    // A committed flag is kept and echoed into the was-committed bit; otherwise both bits clear.
    // Each caller then sets or clears the committed bit itself.
    if ((s.flags & Shooter::kAimedBankCommitted) != 0) {
        s.flags |= Shooter::kAimedBankWasCommitted;
    } else {
        s.flags &= ~(Shooter::kAimedBankWasCommitted | Shooter::kAimedBankCommitted);
    }
}

}  // namespace

// Mode bit 2 saves the previous animation and bit 1 selects the masked, aimed path. The slot's
// animation fields change even when the animation has no bank and nothing plays.
void Shooter::setMoveAnimation(Perso& perso, int slot, const formats::AniAnimation* animation, int mode) {
    if (!validCombatSlot(slot)) return;
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if ((mode & 2) != 0) s.previousAnimation = s.moveAnimation;
    noteAimedBank(s);
    s.turnRate = 0.0f;
    s.moveAnimation = animation;
    if (perso.animation == nullptr || animation == nullptr || !animation->hasBank) return;
    AnimationState& a = *perso.animation;
    AnimationState::Displacement start{};
    if ((mode & 1) != 0) {
        a.bindMasked(animation->bank, 0, stepTime());
        s.flags |= CombatSlot::kMaskedBank;
        a.frame = 1.0f;
        a.previousFrame = 0.0f;
        // The overlay input below makes a second, separate random draw, so it may differ from this
        // bound bank.
        const formats::AnimBank* aimed = randomBank(s.bankClass, kAimPoseKind);
        if (aimed != nullptr) {
            a.bindMasked(*aimed, 1, stepTime());
            s.flags |= CombatSlot::kMaskedBank;
        }
        // Storing the aimed bank (possibly null) lets computePersoAimFrame write keys only for
        // slots on the aimed path.
        aimedBanks[static_cast<std::size_t>(slot)] = aimed;
        AnimationState::AimInput input;
        input.overlayBank = randomBank(s.bankClass, kAimPoseKind);
        a.commitAimed(a.previousFrame, a.frame, input, start);
        s.flags |= Shooter::kAimedBankCommitted;
    } else {
        aimedBanks[static_cast<std::size_t>(slot)] = nullptr;
        s.flags &= ~CombatSlot::kMaskedBank;
        start = a.play(animation->bank);
        s.flags &= ~Shooter::kAimedBankCommitted;
    }
    // The node is placed at groundY plus the vertical start displacement unless a cross-fade is
    // pending.
    if (!crossFadePending(a)) persos.setNodePosition(slot, {perso.position[0], s.groundY + start[1], perso.position[2]});
}

void Shooter::setupPersoAnimation(Perso& perso, int slot, CombatSlot& s, const formats::AniAnimation* animation,
                                  std::array<float, 4>& p) {
    s.turnRate = 0.0f;
    // Unlike setMoveAnimation, the previous animation is always saved here.
    s.previousAnimation = s.moveAnimation;
    noteAimedBank(s);
    s.moveAnimation = animation;
    if (perso.animation == nullptr || animation == nullptr || !animation->hasBank || !validCombatSlot(slot)) {
        fail("SetupPersoAnimation: missing animation (the original reads a null pointer)");
        return;
    }
    AnimationState& a = *perso.animation;
    aimedBanks[static_cast<std::size_t>(slot)] = nullptr;
    a.bindAnimation(animation->bank, stepTime());
    s.flags &= ~CombatSlot::kMaskedBank;
    // Quad keys and weights are cleared because this path has no aimed bank.
    a.quadKeys = {};
    a.quadWeightA = 0;
    a.quadWeightB = 0;
    a.frame = 1.0f;
    a.previousFrame = 0.0f;
    AnimationState::Displacement d{};
    a.trackDisplacement(d);
    // Only the horizontal displacement moves the stored position; the vertical one offsets the
    // node from groundY.
    perso.position[0] += d[0];
    perso.position[2] += d[2];
    persos.setNodePosition(slot, {perso.position[0], s.groundY + d[1], perso.position[2]});
    p = position(slot);
    // Yaw and pitch are refreshed. Because the aimed bank was just set to null,
    // computePersoAimFrame leaves the quad keys at zero.
    updatePersoAimAngle(perso);
    s.flags &= ~Shooter::kAimedBankCommitted;
}

bool Shooter::updatePersoAimAngle(Perso& perso) {
    const std::int32_t player = playerSlot();
    if (!PersoSystem::validSlot(player)) return false;
    const Perso& target = persos.persos[static_cast<std::size_t>(player)];
    // Needs a valid player, root nodes on both characters and a shoulder node on the aimer.
    if (perso.rootNode < 0 || target.rootNode < 0 || perso.partNodes[kShoulderPart] < 0) return false;
    const std::int32_t slot = persos.slotOf(perso);
    if (!validCombatSlot(slot)) return false;
    // The pose is synced first so the shoulder position read next is current.
    persos.syncPose(perso);
    const std::array<float, 3> shoulder = persos.partPosition(slot, static_cast<std::int32_t>(kShoulderPart));
    const std::array<float, 3> root = persos.nodePosition(player);
    const std::array<float, 3> facing = transformVectorByMatrix(0.0f, 0.0f, -1.0f, perso.activeOrientation());
    float yaw = 0.0f;
    float pitch = 0.0f;
    // The aim runs from the shoulder to the player's node, measured against -Z under the aimer's
    // active orientation.
    if (!enemy::aimAngles(shoulder, root, facing, yaw, pitch)) return false;
    enemyAimYaw[static_cast<std::size_t>(slot)] = yaw;
    enemyAimPitch[static_cast<std::size_t>(slot)] = pitch;
    aimFrameCounts[static_cast<std::size_t>(slot)] = kAimCells;
    computePersoAimFrame(perso);
    return true;
}

void Shooter::computePersoAimFrame(Perso& perso) {
    const std::int32_t slot = persos.slotOf(perso);
    if (!validCombatSlot(slot) || perso.animation == nullptr) return;
    const auto index = static_cast<std::size_t>(slot);
    const formats::AnimBank* aimed = aimedBanks[index];
    if (aimed == nullptr) return;
    enemy::AimFrames out;
    // Frames are derived from the aimed bank's frame count, the cell count and the stored angles.
    if (!enemy::aimFrames(aimed->frameCount, aimFrameCounts[index], enemyAimYaw[index], enemyAimPitch[index], out)) {
        return;
    }
    const auto key = [](std::int32_t frame) { return static_cast<std::uint16_t>(std::clamp(frame, 0, 0xFFFF)); };
    AnimationState& a = *perso.animation;
    // Output frames 0, 2, 3 and 1 fill the keys in that order, each clamped to 0..65535.
    a.quadKeys = {key(out.frames[0]), key(out.frames[2]), key(out.frames[3]), key(out.frames[1])};
    a.quadWeightA = out.weights[0];
    a.quadWeightB = out.weights[1];
}

const formats::AniAnimation* Shooter::idleChoice(int slot, std::uint32_t site) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    constexpr std::uint32_t kIdle = 11;
    constexpr std::uint32_t kIdleSecond = 25;
    std::uint32_t kind = kIdle;
    // idleCount drops on every call. Starting from 10, nine calls choose by the busy flags and the
    // tenth flips a coin, then resets the count to 10.
    const std::int32_t before = s.idleCount--;
    if (before > 1) {
        const bool busy = (s.flags & (CombatSlot::kUpdatedBefore | CombatSlot::kTransition |
                                      CombatSlot::kAttackChosen)) != 0;
        kind = busy ? kIdleSecond : kIdle;
    } else {
        kind = (random.rand(site) & 1) != 0 ? kIdle : kIdleSecond;
        s.idleCount = 10;
    }
    const formats::AniAnimation* chosen = randomEntry(s.bankClass, kind);
    // A missing second idle falls back to the first idle kind, and the flag below follows the kind
    // finally used.
    if (chosen == nullptr && kind != kIdle) {
        kind = kIdle;
        chosen = randomEntry(s.bankClass, kind);
    }
    if (kind == kIdleSecond) {
        s.flags |= CombatSlot::kIdleSecond;
    } else {
        s.flags &= ~CombatSlot::kIdleSecond;
    }
    return chosen;
}

// A fallback kind of zero means no fallback.
const formats::AniAnimation* Shooter::randomOfKinds(int slot, std::uint32_t kind, std::uint32_t fallbackKind) {
    const CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    const formats::AniAnimation* chosen = randomEntry(s.bankClass, kind);
    if (chosen == nullptr && fallbackKind != 0) chosen = randomEntry(s.bankClass, fallbackKind);
    return chosen;
}

}  // namespace velmora::game
