#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/error_list.h"
#include "core/result.h"
#include "formats/ctl.h"
#include "game/characters/camera_request.h"
#include "game/combat/fight_grid.h"
#include "game/combat/random_source.h"
#include "vm/tag_vm.h"

namespace velmora::game {

struct Perso;
class PersoSystem;
class CharacterUpdater;
class TagCharacters;
class SceneSlots;
class SceneGraph;

// The hand-to-hand duel between the player and one opponent. Both characters stay in the
// character system and walk their own move graphs; the duel feeds the opponent's graph
// (the fight AI), tests the striking limbs of each fighter against the other's body through
// the fight grid, resolves hits, blocks, throws and damage, keeps the fighters facing each
// other and apart, records the last steps and replays them twice after the knock-out, and
// places the camera.
//
// Every slot, move reference and cell index it reads from a character or a graph is
// checked: a missing character, control, graph, move or code move makes the step that
// needs it do nothing. Failures never stop the duel; they are kept in `errors`.
//
// Mended where the plain rules fail: the replay also ends when fewer than two steps were
// recorded; health saturates at the 16-bit limits instead of wrapping (a large damage
// value would heal); the separation pushes each fighter away from the other; an opponent
// whose graph has no fight profile fights with an empty one (timers of length 0, no
// chances, no sequences).
class Duel {
public:
    using Vec3 = std::array<float, 3>;

    // What the duel asks of the session. Every default does nothing.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void startDuelCamera(const CameraModeRequest& request) { (void)request; }
        // Loads the fight's script scene "fight.SCX".
        virtual void startDuelScene() {}
        virtual void initializeHud() {}
        // The letterbox: 1 on, 0 off.
        virtual void setScreenFadeMode(int mode) { (void)mode; }
        // A named presentation step; "LoadScptDataScene(aventure.scx)" returns to the
        // adventure's script scene.
        virtual void presentation(const char* text) { (void)text; }
    };

    // Camera modes of the rig.
    static constexpr std::int32_t kCameraOrbit = 1;
    static constexpr std::int32_t kCameraThrow = 2;
    static constexpr std::int32_t kCameraBack = 4;  // interpolation back to the orbit
    static constexpr std::int32_t kCameraReplay = 7;
    static constexpr std::uint32_t kThrowSweepSite = 0x4462A9;

    // Fighter flags.
    static constexpr std::int32_t kForcedHit = 0x1;
    static constexpr std::int32_t kAlwaysTurn = 0x2;
    static constexpr std::int32_t kNoTurnTable = 0x20;
    static constexpr std::int32_t kGuarding = 0x40;
    static constexpr std::int32_t kImmune = 0x80;
    static constexpr std::int32_t kGuardArmed = 0x100;
    static constexpr std::int32_t kHolding = 0x200;
    static constexpr std::int32_t kHeld = 0x400;
    // Combat state of a fighter that throws the other.
    static constexpr std::int32_t kThrowingState = 11;

    static constexpr std::size_t kMaxMotionSamples = 60;
    static constexpr std::int32_t kDuelMode = 2;  // character mode of both fighters
    static constexpr int kStatHealth = 1;
    static constexpr int kStatStrength = 16;
    static constexpr int kStatArmour = 18;
    static constexpr int kStatLevel = 19;
    static constexpr const char* kReturnToAdventure = "LoadScptDataScene(aventure.scx)";
    static constexpr const char* kResetSprites = "ResetSpriteSystem";

    // The code moves of a fighter, by the low 16 bits of the duel word.
    enum CodeMove : std::size_t { kCode3, kCode4, kCode5, kCode9, kCode18, kCode20, kCodeMoveCount };
    static constexpr std::array<std::uint32_t, kCodeMoveCount> kCodeMoveWords{3, 4, 5, 9, 18, 20};

    // One side of the fight; index 0 is always the player's character.
    struct Fighter {
        std::int32_t slot = -1;  // character slot, -1 when idle
        formats::CtlRef previousMove;
        formats::CtlRef previousMoveCopy;
        float stepFramePrevious = 0.0f;  // frame at step start, one step back
        float stepFrame = 0.0f;          // frame at step start
        formats::CtlRef currentMove;
        formats::CtlRef resolvedMove;  // the last move whose hit was resolved
        float frameFrom = 0.0f;        // the animation's previous frame this step
        float frameTo = 0.0f;          // and its current one
        std::array<formats::CtlRef, kCodeMoveCount> codeMoves{};
        std::int32_t previousState = 0;
        std::int32_t state = 0;  // combat state (low byte of the move's duel word)
        std::int32_t wordByte1 = 0;
        float fallFrame = 0.0f;
        std::int32_t moveFlags = 0;  // bit 0: the fighter falls
        std::int32_t flags = 0;
        const formats::CtlProfile* profile = nullptr;
        std::int32_t aiState = 0;
        std::uint32_t timer1Start = 0;
        std::uint32_t timer1End = 0;
        std::uint32_t timer2Start = 0;
        std::uint32_t timer2End = 0;
        float knockback = 0.0f;
        std::int16_t health = 0;
        std::int16_t lastDamage = 0;
        std::int32_t healthWriteDeferred = 0;
        float strength = 0.0f;
        float armour = 0.0f;
    };

    // One recorded step: both characters' placement, moves and frames.
    struct MotionSample {
        Vec3 playerPosition{};
        Vec3 opponentPosition{};
        Vec3 playerAngles{};  // pitch, heading, roll
        Vec3 opponentAngles{};
        formats::CtlRef playerMove;
        formats::CtlRef opponentMove;
        float playerFrame = 0.0f;
        float opponentFrame = 0.0f;
        float stepTime = 0.0f;  // ticks
    };

    // When set and true while the grid counted no contact, one contact counts.
    std::function<bool()> contactOverride;
    // Every draw of the fight: the override when set, else the game's generator.
    RandomSource random;
    // Run when the duel is reset: releases the waiting script and reloads the player's bank.
    std::function<void()> bankReload;
    // The world's game timer in milliseconds; the AI reads 0 without it.
    std::function<std::uint32_t()> gameClock;
    Host* host = &defaultHost;
    FightGrid fightGrid;
    // From the target to the eye: true with the hit point when scene geometry is in the way.
    std::function<bool(const Vec3& from, const Vec3& to, Vec3& hit)> segmentTest;
    // Run first when the fight scene ends.
    std::function<void()> endOfFight;
    std::uint8_t aiDisabled = 0;  // bit 0: the opponent's AI state is not advanced
    // Written by the session from the settings; a fight reads them when it starts. The
    // level (0 to 2) adds 0.5 (0) or 0.25 (1) to the player's armour; the flag chooses the
    // high camera.
    std::int32_t level = 1;
    bool fightFlag = true;

    // Collaborators, bound by the constructor; a default-built duel has none, and then its
    // fights do nothing (the rig alone can be given characters and an updater).
    PersoSystem* persos = nullptr;
    CharacterUpdater* updater = nullptr;
    TagCharacters* tagCharacters = nullptr;
    SceneSlots* slots = nullptr;
    SceneGraph* graph = nullptr;

    Host defaultHost;
    std::array<Fighter, 2> duelFighters{};
    std::int32_t opponent = -1;  // the opponent's slot, -1 while no duel runs
    std::uint8_t finisherRunning = 0;
    Fighter* finisherWinner = nullptr;
    Fighter* finisherLoser = nullptr;
    std::int32_t replayPasses = 2;

    // The rig's eye and target, world inches.
    Vec3 rigEye{};
    Vec3 rigTarget{};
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

    std::uint32_t actionMask = 0;  // ORed into every action the AI queues
    float fighterDistance = 0.0f;
    float minimumSeparation = 0.0f;
    std::vector<MotionSample> motionSamples;  // at most kMaxMotionSamples
    std::uint64_t replayCursor = 0;
    ErrorList errors;  // every failure text of the duel

    Duel();
    Duel(PersoSystem& persos, CharacterUpdater& updater, TagCharacters& tagCharacters, SceneSlots& slots,
         SceneGraph& graph, GameRandom& random);
    // The host points into the duel itself.
    Duel(const Duel&) = delete;
    Duel& operator=(const Duel&) = delete;
    virtual ~Duel() = default;

    // StartTagDuel (62): operand 0 the opponent's character key, 1 the camera transition
    // time, 2 the fight profile index.
    virtual Result<vm::TagWorldResult> startTagDuel(const vm::TagWorldCall& call);
    // EndTagFight (81).
    virtual Result<vm::TagWorldResult> endTagFight(const vm::TagWorldCall& call);
    void startPersoDuel(std::int32_t opponentSlot, std::int32_t profileIndex);
    void startFightScene(std::int32_t playerSlot, std::int32_t opponentSlot);
    void endFightScene(int unused);
    // The whole duel's reset (not only the camera).
    void resetDuelCamera();
    void abortForSceneReload();

    // The duel step of one fighter (the character host's duelAI).
    virtual void updateDuelAI(Perso& perso);
    // After all characters; false while the replay runs (no gauges then).
    virtual bool afterCharacters();
    // The character physics' separation hook.
    void separateOverlappingPersos(Perso& perso);
    // One rig update per camera update; its eye and target are then in rigEye and rigTarget.
    virtual void updateCameraRig();

    // Hits.
    void resolveMeleeCombat(Fighter& attacker, Fighter& defender);
    std::int32_t heavyDamage(const Fighter& attacker, const Fighter& defender, std::int32_t base) const;
    std::int32_t lightDamage(const Fighter& defender) const;
    void applyDamage(Fighter& defender, std::int32_t damage);
    void startFinisher(Fighter& winner, Fighter& loser);

    // The fight AI.
    void setFightAnimationBank(std::int32_t slot, std::int32_t profileIndex);
    void updateFightAiState(std::int32_t slot);
    void resetTimer1(Fighter& fighter, std::uint32_t lengthSite, std::uint32_t tacticSite);
    void timer1Delay(Fighter& fighter, std::uint32_t site);
    void timer2Delay(Fighter& fighter, std::uint32_t site);
    void drawWeights(Fighter& fighter, std::uint32_t site);
    void selectRandomAttackAnimation(Fighter& fighter);
    void selectRandomReactionAnimation(Fighter& fighter);

    // The rig.
    void updateOrbitCamera(bool smooth, float angleOffset, float eyeHeight, float targetHeight);
    void seedRandomDuelCamera(float height);
    // True while interpolating.
    bool interpolateDuelCamera();
    void updateDuelCameraFall(Fighter& fighter);

    // Helpers.
    std::int32_t stat(std::int32_t slot, int statistic);
    float statFloat(std::int32_t slot, int statistic) { return static_cast<float>(stat(slot, statistic)); }
    // The node of the character's scene node tree; {null, -1} for a negative node.
    ObjectRef nodeOf(const Perso& perso, std::int32_t node) const;
    // The first move in table then move order whose duel word ANDed with mask equals value,
    // or whose 16-bit id equals id; {-1, -1} when none.
    static formats::CtlRef findMoveByCombat(const Perso& perso, std::uint32_t value, std::uint32_t mask);
    static formats::CtlRef findMoveById(const Perso& perso, std::uint32_t id);
    void setBank(Fighter& fighter, formats::CtlRef move, float frame);
    void queue(Fighter& fighter, const std::vector<std::uint32_t>& actions, std::uint32_t mask);
    void queueProfileItem(Fighter& fighter, const formats::CtlProfileItem& item, std::uint32_t mask);
    int rand(std::uint32_t site) const { return random.rand(site); }
    // The 3D distance between the fighters' characters, also kept in fighterDistance; 0
    // without two characters.
    float computeGlobalDistance();
    void rotateTowardTarget(Fighter& fighter, const Fighter& other, bool smooth);
    void recordMotionSample();
    void applyMotionSample(Fighter& fighter);
    void rebuildCellContents(Fighter& fighter, std::uint16_t parts);
    void initDuelCharacter(Fighter& fighter);
    void updateDuelCharacter(Fighter& fighter);

    // The character of fighter 0 or 1; null without one.
    Perso* fighterPerso(std::size_t index) const;
    Perso* fighterPerso(const Fighter& fighter) const;
    // The graph move a fighter's reference names; null when there is none.
    const formats::CtlMove* moveOf(const Fighter& fighter, formats::CtlRef move) const;

private:
    // False unless both fighters have characters.
    bool fighterPoints(Vec3& player, Vec3& opponentPoint, Vec3& mid) const;
    float stepTime() const;
    std::int32_t replayCounter() const;
    void pullEyeOutOfGeometry(const Vec3& mid);
    Fighter& other(const Fighter& fighter) { return &fighter == &duelFighters[0] ? duelFighters[1] : duelFighters[0]; }
    Fighter& fighterOfSlot(std::int32_t controlSlot);
    const formats::CtlProfile& profileOf(const Fighter& fighter) const;
    std::uint32_t now() const { return gameClock ? gameClock() : 0u; }
    void writeHealth(Fighter& fighter);
    void resetFighter(Fighter& fighter);
    bool mayTurnFreely(const Fighter& fighter, const Fighter& other) const;
    void finishWithHealthZero(Fighter& attacker, Fighter& defender);
    void resolveThrow(Fighter& attacker, Fighter& defender, const formats::CtlMove& move);
    void releaseOpponentControl();
};

}  // namespace velmora::game
