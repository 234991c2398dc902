#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "core/error_list.h"
#include "core/result.h"
#include "game/combat/fight_grid.h"
#include "game/combat/random_source.h"
#include "vm/tag_vm.h"

namespace velmora::game {

struct Perso;
class PersoSystem;
class CharacterUpdater;
class TagCharacters;

// The hand-to-hand duel between the player and one opponent, as the world's duel opcodes
// reach it. The defaults carry nothing out and succeed without repeating the instruction.
//
// Awaiting the duel's fights: the fighters' steps, hits and replay are not built yet; the
// camera rig is, and reads the fighters' records and characters as the fights will fill them.
class Duel {
public:
    using Vec3 = std::array<float, 3>;

    // Camera modes of the rig.
    static constexpr std::int32_t kCameraOrbit = 1;
    static constexpr std::int32_t kCameraThrow = 2;
    static constexpr std::int32_t kCameraBack = 4;  // interpolation back to the orbit
    static constexpr std::int32_t kCameraReplay = 7;
    static constexpr std::uint32_t kThrowSweepSite = 0x4462A9;
    // Fighter flag: this fighter holds the other.
    static constexpr std::int32_t kHolding = 0x200;
    // Combat state of a fighter that throws the other.
    static constexpr std::int32_t kThrowingState = 11;

    // One side of the fight. Awaiting the duel: only what the camera rig reads.
    struct Fighter {
        std::int32_t slot = -1;  // character slot, -1 when idle
        float frameFrom = 0.0f;  // the animation's previous frame this step
        std::int32_t state = 0;  // combat state (low byte of the move's duel word)
        float fallFrame = 0.0f;
        std::int32_t moveFlags = 0;  // bit 0: the fighter falls
        std::int32_t flags = 0;
        std::int16_t health = 0;
        std::int32_t healthWriteDeferred = 0;
    };

    // What the session reads and calls of the duel; awaits the duel's fights: no opponent,
    // no fighters, and the steps do nothing.
    FightGrid fightGrid;
    std::array<std::int32_t, 2> fighters{-1, -1};  // character indices of the two fighters
    std::int32_t opponent = -1;                    // -1 while no duel runs
    // The rig's eye and target, world inches.
    Vec3 rigEye{};
    Vec3 rigTarget{};

    // Collaborators; awaiting the duel, which binds them when it is built. Without the
    // character system the rig does nothing; without the updater the step time is 0 and no
    // replay runs; without the statistics the fall bob writes no health.
    PersoSystem* persos = nullptr;
    CharacterUpdater* updater = nullptr;
    TagCharacters* tagCharacters = nullptr;
    RandomSource random;
    // From the target to the eye: true with the hit point when scene geometry is in the way.
    std::function<bool(const Vec3& from, const Vec3& to, Vec3& hit)> segmentTest;

    // Index 0 is always the player's character, index 1 the opponent's.
    std::array<Fighter, 2> duelFighters{};
    std::int32_t replayPasses = 2;
    float fighterDistance = 0.0f;
    ErrorList errors;  // every failure text of the duel

    // Camera state.
    std::int32_t cameraMode = kCameraOrbit;
    std::int32_t orbitCounter = 0;
    std::int32_t orbitPeriod = 1;
    std::int32_t fallRequest = 0;
    float fallTimer = 0.0f;  // ticks since the fall bob began
    float fallCountdown = 7.480315f;
    std::uint8_t cameraHigh = 1;
    std::array<float, 2> blendFactors{0.5f, 0.1f};  // eye, target
    float interpolationDuration = 10.0f;            // ticks
    float interpolationElapsed = 0.0f;
    std::uint8_t cameraInitialised = 0;
    float orbitAngle = 0.0f;   // degrees
    float orbitRadius = 0.0f;  // inches
    float rigHeight = 0.0f;
    float sweepSpeed = 0.0f;  // degrees per tick
    std::int32_t replayPhaseSeen = 0;
    float savedEyeHeight = 0.0f;
    float savedTargetHeight = 0.0f;
    float bobPhase = 0.0f;  // degrees

    virtual ~Duel() = default;

    // The duel step of one fighter.
    virtual void updateDuelAI(Perso& perso) { (void)perso; }
    // After all characters; true when the fighters' gauges are to be drawn.
    virtual bool afterCharacters() { return false; }
    // One rig update per camera update; its eye and target are then in rigEye and rigTarget.
    virtual void updateCameraRig();
    // Written by the session from the settings; a fight reads them when it starts.
    std::int32_t level = 1;  // 0 to 2
    bool fightFlag = true;

    // StartTagDuel (62).
    virtual Result<vm::TagWorldResult> startTagDuel(const vm::TagWorldCall& call);
    // EndTagFight (81).
    virtual Result<vm::TagWorldResult> endTagFight(const vm::TagWorldCall& call);

    void updateOrbitCamera(bool smooth, float angleOffset, float eyeHeight, float targetHeight);
    void seedRandomDuelCamera(float height);
    // True while interpolating.
    bool interpolateDuelCamera();
    void updateDuelCameraFall(Fighter& fighter);

    // The 3D distance between the fighters' characters, also kept in fighterDistance; 0
    // without two characters.
    float computeGlobalDistance();
    int rand(std::uint32_t site) const { return random.rand(site); }

private:
    Perso* fighterPerso(std::size_t index) const;
    // False unless both fighters have characters.
    bool fighterPoints(Vec3& player, Vec3& opponentPoint, Vec3& mid) const;
    float stepTime() const;
    std::int32_t replayCounter() const;
    void pullEyeOutOfGeometry(const Vec3& mid);
};

}  // namespace velmora::game
