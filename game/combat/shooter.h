#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/error_list.h"
#include "core/result.h"
#include "formats/ani.h"
#include "formats/effects.h"
#include "game/characters/animation_state.h"
#include "game/characters/collision_entries.h"
#include "game/characters/collision_world.h"
#include "game/characters/player_controller.h"
#include "game/combat/combat_slot.h"
#include "game/combat/projectile.h"
#include "game/combat/random_source.h"
#include "game/combat/shot_effects.h"
#include "game/scene/scene_node_tree.h"
#include "vm/tag_vm.h"

namespace velmora::game {

class CharacterUpdater;
class NavMap;
class PasserSystem;
class PersoSystem;
class SceneObjects;
class SceneSlots;
class TagCharacters;
struct Perso;

// Shooting mode: the fights in which the player aims a weapon in a third-person camera
// while enemies move on the scene's navigation map, shoot, strike and take damage. It holds
// one combat record per character slot, the projectiles in flight, the weapon tables and
// the boss state, and reaches the session through the hooks below (an empty hook makes its
// operation count in `notes` or do nothing).
//
// Scripts enter and leave a fight through the tag opcodes the world routes here; during a
// fight the character update reaches it through the character host (updatePlayer,
// spawnAttachedObject, attackAnimationTick) and the frame loop through updateProjectiles
// and addFireProjectile.
class Shooter {
public:
    using Vec3 = std::array<float, 3>;

    static constexpr std::size_t kProjectileCount = 256;
    static constexpr std::int32_t kSlotCount = 100;
    static constexpr std::size_t kWeakPointCount = 6;
    static constexpr std::uint32_t kProjectileLaunched = 0x80;
    static constexpr std::uint32_t kProjectileSafety = 0x2;  // the player's shot while its life runs
    // A shot that hits nothing is dropped once it has flown this far (50 metres).
    static constexpr float kProjectileRange = 1968.5039f;
    static constexpr std::int32_t kHitEffect = 93;
    // Character modes of a fight: shooting, and the player knocked down.
    static constexpr std::int32_t kModeShooting = 3;
    static constexpr std::int32_t kModeKnockedDown = 15;
    // The player's move-graph tables: the fight's stance, the aimed upper body, the knock-down.
    static constexpr std::uint32_t kFightTable = 200;
    static constexpr std::uint32_t kKnockDownTable = 201;
    static constexpr std::uint32_t kAimTable = 202;
    // Inventory slots that can hold a weapon; 5 to 9 count their ammunition.
    static constexpr std::int32_t kFirstWeaponSlot = 5;
    static constexpr std::int32_t kLastWeaponSlot = 14;
    static constexpr std::int32_t kDefaultWeaponSlot = 11;
    static constexpr std::int32_t kHeldObjectSlots = 48;
    // Screen codes of the shoot screen: the mech screen (ANI class 5) and the on-foot screen.
    static constexpr std::int32_t kMechScreen = 33;
    static constexpr std::int32_t kOnFootScreen = 34;
    static constexpr const char* kEffectsFile = "SCPTDATA\\shoot2.sfx";

    // Action-log codes written to `logEvent`.
    static constexpr std::uint8_t kLogEnemyFired = 1;
    static constexpr std::uint8_t kLogEnemyDied = 2;
    static constexpr std::uint8_t kLogPlayerHurt = 3;
    static constexpr std::uint8_t kLogEnemyHurt = 4;

    // Call sites of the shooter's own draws.
    static constexpr std::uint32_t kSiteSpreadX = 0x47C83F;
    static constexpr std::uint32_t kSiteSpreadY = 0x47C85F;
    static constexpr std::uint32_t kSiteSpreadZ = 0x47C87F;
    static constexpr std::uint32_t kSiteAimX = 0x44D49E;
    static constexpr std::uint32_t kSiteAimY = 0x44D4C9;
    static constexpr std::uint32_t kSiteAimZ = 0x44D4F4;
    static constexpr std::uint32_t kSiteRandomBank = 0x4345BF;

    // The player controller's view of the game during a fight.
    class PlayerHost final : public PlayerController::Host {
    public:
        explicit PlayerHost(Shooter* shooter) : shooter(shooter) {}
        void setCameraOffset(const PlayerController::CameraOffset& offset) override;
        void offsetNode(const Perso& perso, float x, float y, float z) override;

        Shooter* shooter;
    };

    // One hit of a ray test: (-1, -1, 0) fresh; a hit exists when `node` is not negative.
    struct RayHit {
        std::int32_t entry = -1;  // scene entry of the character
        std::int32_t node = -1;
        float distance = 0.0f;

        bool exists() const { return node >= 0; }
    };

    // The ray a character aims along, and what it found: the limits on entry, the nearest
    // target's geometry after a hit.
    struct AttackRay {
        float horizontalDistance = 0.0f;
        float distance = 0.0f;
        float horizontalCosine = 0.0f;
        float cosine = 0.0f;
        float horizontalConeLimit = 0.0f;
        float coneLimit = 0.0f;
        Vec3 offset{};
        Vec3 origin{};
        Vec3 direction{};
    };

    // Where a character's nodes are for a ray test.
    struct CharacterNodes {
        SceneNodeTree* tree = nullptr;  // not owned
        std::int32_t entry = -1;        // scene entry of that tree
        std::int32_t rootNode = -1;
    };

    // ---- data model ----

    RandomSource random;
    std::function<bool(const Vec3& from, const Vec3& to)> segmentBlocked;
    std::function<bool(const Vec3& from, const Vec3& to, Vec3& hitPoint, ObjectRef* hitNode)> segmentHit;
    std::function<ObjectRef(const std::string& name)> nodeByName;
    std::function<void(float amplitude, int ticks)> shakeCamera;
    // The session's effect system behind the operations shots start; may be null.
    ShotEffects* effects = nullptr;
    std::function<void(const std::vector<std::uint8_t>& bytes)> loadGlobalEffects;
    std::function<int(int inventorySlot)> weaponObjectId;
    std::function<int(int objectId)> inventoryIndex;
    std::function<std::string(int objectId)> objectModelName;
    std::function<std::optional<int>(int objectId)> objectKind;
    std::function<Result<std::vector<std::uint8_t>>(const std::string& path)> readFile;
    std::function<void(int health)> showHealth;
    std::function<void(int count)> showAmmunition;  // -1 hides the count
    std::function<void()> weaponAttached;
    std::function<void(const formats::AniAnimation* animation, float previousFrame, float frame, const Vec3& position)>
            footstep;
    std::function<void(int screenCode)> openScreen;
    std::function<int(int hitCharacter, bool fromPlayer, bool flag)> projectileTarget;
    bool traceEnabled = false;
    std::uint32_t traceFrame = 0;
    std::uint32_t difficulty = 1;
    float aimYaw = 0.0f;
    float aimPitch = 0.0f;
    float aimYawGoal = 0.0f;
    float recoverTime = 0.0f;
    std::int32_t lastTarget = -1;
    std::int32_t aimedTarget = -1;
    bool scanTargets = true;
    PersoSystem& persos;
    CharacterUpdater& updater;
    TagCharacters& tagCharacters;
    SceneSlots& sceneSlots;
    NavMap& navMap;
    PasserSystem& passers;
    SceneObjects& sceneObjects;
    PlayerHost playerHost{this};
    bool active = false;
    std::array<CombatSlot, kSlotCount> slots{};
    std::int32_t currentSlot = 0;
    std::uint8_t logEvent = 0;
    std::int32_t weaponSlot = -1;
    bool weaponShown = false;
    bool cycleWeapon = false;
    bool combatHold = false;
    bool aiSuspended = false;
    std::array<Projectile, kProjectileCount> projectiles{};
    formats::EffectFile effectDescriptors;
    float delta = 0.0f;
    float distance2 = 0.0f;
    float forward = 0.0f;
    float vertical = 0.0f;
    float lateral = 0.0f;
    float forwardX = 0.0f;
    float forwardZ = 0.0f;
    float bossSpeed = 1.0f;
    float bossBaseSpeed = 1.0f;
    std::int32_t weakPointsDestroyed = 0;
    std::array<ObjectRef, kWeakPointCount> weakPoints{};
    std::array<std::int32_t, kWeakPointCount> weakPointHits{};
    bool weakPointsArmed = false;
    ObjectRef bossBackNode;
    float bossLeapX = 0.0f;
    float bossLeapZ = 0.0f;
    bool behaviourZoneTriggered = false;
    const SceneNodeTree* behaviourNodeTree = nullptr;
    std::int32_t behaviourNode = -1;
    const formats::EffectDescriptor* bossEffect = nullptr;
    // Operations that found no hook or met an object they do not handle, by routine name.
    std::map<std::string, std::int32_t> notes;
    // Failures of the fight, newest last; a failure met every step is kept once with a count.
    ErrorList errors;

    Shooter(PersoSystem& persos, CharacterUpdater& updater, TagCharacters& tagCharacters, SceneSlots& sceneSlots,
            NavMap& navMap, PasserSystem& passers, SceneObjects& sceneObjects);
    virtual ~Shooter();
    Shooter(const Shooter&) = delete;
    Shooter& operator=(const Shooter&) = delete;

    // ---- tag entry points (shooter.cpp) ----

    // StartTagSpawnSearch (80).
    virtual Result<vm::TagWorldResult> startSpawnSearch(const vm::TagWorldCall& call);
    // TriggerTagCharacterAction (82).
    virtual Result<vm::TagWorldResult> triggerCharacterAction(const vm::TagWorldCall& call);
    // HandleCharactersCombatTag (84).
    virtual Result<vm::TagWorldResult> combatTag(const vm::TagWorldCall& call);
    // SetTagCombatFlag (106, on) and ClearTagCombatFlag (107, off).
    virtual void setCombatFlag(bool on);
    // ResetTagInventory (116).
    virtual Result<bool> resetInventory();
    // ResetTagSpawn (117).
    virtual Result<bool> resetSpawn();

    // ---- the fight and its characters (shooter.cpp, shooter_weapons.cpp) ----

    Result<bool> initializeSpawnScene();
    Result<bool> restoreSpawnCamera();
    void startCharacterShooting(int slot);
    bool loadCombatStats(int slot);
    void openShootScreen(int slot);
    int spawnScenarioObject(Perso& perso);
    const WeaponRow* resolveAnimBank(Perso& perso, int slot);
    void spawnAttachedObject(Perso& perso);
    // The statistic-change hook installed in TagCharacters.
    void statisticChanged(int slot, int stat, int value);

    int stat(int slot, int stat, int entry);
    void fail(std::string text);
    void note(const std::string& routineName);
    // The character's position x, y, z and heading in degrees; zeros for an empty slot.
    std::array<float, 4> position(int slot) const;
    // The crowd's catalogue (PasserSystem::bankClass, randomEntry); null when absent.
    const formats::AniClass* bankClass(int bank) const;
    const formats::AniAnimation* randomEntry(const formats::AniClass* cls, unsigned kind) const;
    // The character host's zone operation for a character.
    void addZoneToScene(int zone, int slot);
    std::int32_t playerSlot() const;
    float stepTime() const;

    // ---- the player (shooter_player.cpp) ----

    void updatePlayer(Perso& perso);
    void startPlayerController(Perso& perso, int slot, CombatSlot& combatSlot);
    void updatePersoObject(Perso& perso, int slot);
    float tableStartLength(const Perso& perso, std::uint32_t table) const;

    // ---- shots (shooter_fire.cpp, shooter_projectiles.cpp) ----

    void attackAnimationTick(Perso& perso, bool& fire);
    int updatePersoAttackAnimation(Perso& perso, int target, bool fire, CombatSlot& slot);
    bool addFireProjectile(Perso& perso);
    bool addFireNodeProjectiles(Perso& perso);
    bool spawnProjectile(Perso& perso, int fireNode, const Vec3& targetPoint);
    const formats::EffectDescriptor* findEffectDescriptor(const std::string& name) const;
    Projectile* firstFreeProjectile();
    void cloneNode(Projectile& projectile, const SceneNodeTree& tree, int node, int sceneIndex, bool dropFlags);
    void launchProjectile(Projectile& projectile, const std::array<float, 9>& orientation, const Vec3& direction);
    void updateProjectiles();
    void clearObjectProjectiles(int owner);

    // ---- aim helpers shared with the enemies (shooter_aim.cpp) ----

    void calculateAttackRay(int slot, Perso& perso, AttackRay& ray);
    bool raycastToTarget(Perso& perso, Perso& character, AttackRay& ray);
    const formats::AnimBank* randomBank(const formats::AniClass* cls, unsigned kind);
    static const formats::AniAnimation* entryById(const formats::AniClass* cls, std::uint32_t id);
    void commitFrame(Perso& perso, int slot, float from, float to, AnimationState::Displacement& displacement,
                     const AnimationState::AimInput* aim);

    // ---- ray casts and damage (shooter_raycast.cpp, shooter_damage.cpp) ----

    bool raycastObjects(const float segment[6], int excludedSlot, RayHit& hit, const ObjectRef* filter = nullptr);
    void raycastNode(SceneNodeTree& tree, int sceneEntry, int node, const Vec3& origin, const Vec3& direction,
                     float maxDistance, RayHit& hit, const ObjectRef* filter);
    // Trace only: where the ray passes nearest the node's box.
    void traceNodeDistance(SceneNodeTree& tree, int node, const Vec3& origin, const Vec3& direction,
                           float maxDistance, bool sphereHit);
    virtual int persoAttackSecondStrike(int victim, int damage, const Projectile& projectile, const float segment[6]);
    int checkCombatRaycastHit(int slot, Perso& perso, int damage, const float segment[6]);
    int raycastAndTriggerEffect(int damage, const float segment[6]);
    std::uint32_t applyStrike(int victim, Perso& perso, CombatSlot& slot, bool victimIsPlayer, int damage,
                              const std::array<float, 4>& victimPose, const float direction[3], std::uint32_t bit);
    int persoMeleeAttack(int victim, int damage, const float direction[3]);
    virtual void applyPersoAreaDamage(const Vec3& centre, int strength, int excludedA, int excludedB);
    virtual void checkCombatHitDamages(int excludedSlot, const Vec3& point);
    void resetAllPersoCombat(int victim);
    void clearCombatTarget();
    void endFightScene();
    void clearCombatHold();
    void startPlayerHitRecoil(int hitDirection);
    void updateCombatActionState(int slot);

    // Hit rules shared by every kind of blow. `pose` is the victim's position and heading
    // (degrees); the code is 0 to 3, 3 from behind and 2 from the front.
    static int calculateHitDirection(const std::array<float, 4>& pose, const float direction[3]);
    // damage - trunc(damage x percent / 100), at least 1.
    static int reduceDamage(int damage, int percent);
    static int deathAnimationKind(int hitDirection);
    static std::array<float, 2> recoilVector(int hitDirection);
    // A melee blow on the player by difficulty 0, 1, 2 (a quarter less, as is, a quarter more).
    static int meleeDamageForDifficulty(int damage, std::uint32_t difficulty);
    // Health an explosion of `strength` takes at `distance`; 0 or less hurts nobody.
    static int areaDamageLoss(int strength, float distance);

    // ---- enemy behaviour (shooter_enemy_*.cpp) ----
    // Built elsewhere and used by both sides: calculateAttackRay, raycastToTarget,
    // randomBank, entryById, commitFrame (shooter_aim.cpp).

    // Combat flags of the animation binding: an aimed bank was committed before the current
    // animation started; an aimed bank is committed.
    static constexpr std::uint32_t kAimedBankWasCommitted = 0x10000000;
    static constexpr std::uint32_t kAimedBankCommitted = 0x20000000;

    // What the enemies keep besides their combat records. The aimed bank (the aim-pose bank
    // bound to the upper body) and the aim angles in degrees, with the aim frame count, per
    // slot; the centre of the tile last checked by a path check, which sliding snaps to; and
    // the life of each boss's shots, kept per boss rather than written into the effect
    // descriptor that every shot of that effect shares.
    std::array<const formats::AnimBank*, kSlotCount> aimedBanks{};
    std::array<std::int32_t, kSlotCount> aimFrameCounts{};
    std::array<float, kSlotCount> enemyAimYaw{};
    std::array<float, kSlotCount> enemyAimPitch{};
    std::array<float, 2> pathScratch{};
    std::array<float, kSlotCount> bossShotLife{};
    // The tile on which each slot's held mark sits; layer -1 when it holds none. A character
    // placed without a path check may stand on a tile another one holds: it takes nothing
    // there, and leaving must then neither write its old tile's type over the other's mark
    // nor release a door cell it never entered.
    struct HeldTile {
        std::int32_t layer = -1;
        std::int32_t column = 0;
        std::int32_t row = 0;
        bool doorCounted = false;  // the tile's door cell counts this character
    };
    std::array<HeldTile, kSlotCount> heldTiles{};

    static bool validCombatSlot(int slot);

    // One enemy step (from updatePlayer): the routine chosen by the ANI class.
    void dispatchPersoUpdate(Perso& perso);
    // 1 arrived at the waypoint, 0 turning, or a turn to play (180, 90, -90).
    int computePersoApproachAngle(Perso& perso, int slot, const std::array<float, 4>& self);
    bool turnPersoTowardTarget(Perso& perso, int slot, bool walk);
    void startTurn(Perso& perso, int slot, int angle, std::uint32_t site);
    // A close-attack id, 0 none.
    std::uint32_t pickRandomAction(int slot);

    // Movement and attack geometry (shooter_enemy_movement.cpp).
    bool checkTargetInRange(int slot, const std::array<float, 4>& self, const std::array<float, 4>& target);
    // 0, or a turn to play (180, 90, -90).
    int steerTowardTarget(Perso& perso, bool askTurn);
    // True when nothing stops an enemy's sight (or its leap) between two tiles of a layer.
    bool sightLineClear(int layer, const std::int32_t from[2], const std::int32_t to[2]);
    void enterTile(Perso& perso, int slot);
    void leaveTile(int slot);
    // path = (x, z, dx, dz): 0 free, -1 outside the map, else the blocking tile's type + 1.
    int moveCharacterAlongPath(int slot, const std::array<float, 4>& path, int count);
    void updateCharacterMovement(Perso& perso, int slot, std::array<float, 4>& position, float speed);
    bool updatePersoPathMove(Perso& perso, int slot, std::array<float, 4>& position, float speed);
    // True when blocked.
    bool probeSideStepCell(int side, int slot, const std::array<float, 4>& position, int layer);
    void chooseCloseAttackAnimation(int slot, int target);
    static bool animationPlayable(const Perso& perso, const CombatSlot& slot);
    static bool crossFadePending(const AnimationState& animation);
    static void dropCrossFade(AnimationState& animation);

    // Animation set-up and aim (shooter_enemy_animation.cpp).
    void setMoveAnimation(Perso& perso, int slot, const formats::AniAnimation* animation, int mode);
    void setupPersoAnimation(Perso& perso, int slot, CombatSlot& combatSlot, const formats::AniAnimation* animation,
                             std::array<float, 4>& position);
    bool updatePersoAimAngle(Perso& perso);
    void computePersoAimFrame(Perso& perso);
    // The idle choice drawn at `site`: kind 11 or 25.
    const formats::AniAnimation* idleChoice(int slot, std::uint32_t site);
    // Random of `kind`, else of `fallbackKind` when that is not 0.
    const formats::AniAnimation* randomOfKinds(int slot, std::uint32_t kind, std::uint32_t fallbackKind);

    // The combat-state routine (shooter_enemy_combat.cpp, shooter_enemy_state.cpp).
    bool combatAction(int slot, int action, int param);
    // 0, 1 or 2.
    int updateCombatAIBehaviour(int slot, const std::array<float, 4>& self, int targetSlot,
                                const std::array<float, 4>& target);
    int updatePersoAnimationState(Perso& perso, int slot, int value);
    void updatePersoCombatState(Perso& perso, int slot);
    bool chooseAttack(int slot);
    const formats::AniAnimation* sideStepAnimation(int slot);
    void crossLinkStart(Perso& perso, int slot);
    void crossLinkStep(Perso& perso, int slot, const std::array<float, 4>& position);
    void holdPosition(int slot);
    void attackPhase(Perso& perso, int slot, int value, const std::array<float, 4>& position);

    // The class-10 behaviour enemy (shooter_enemy_behaviour.cpp).
    void initializeBehaviourSlot(int slot, Perso& perso);
    void updatePersoCombatBehavior(Perso& perso, int slot);
    int nextBehaviourCode(int slot);
    void enterBehaviour(Perso& perso, int slot, int type);
    void enterNextBehaviour(Perso& perso, int slot);
    // True when the behaviour is done.
    bool updateBehaviour(Perso& perso, int slot, int index);
    void stepPathMovement(int slot, Perso& perso, std::array<float, 2>& delta, float speed);
    bool touchesPlayer(Perso& perso);
    bool playBehaviourAnimation(Perso& perso, int slot);
    void moveBehaviourEnemy(Perso& perso, int slot);
    bool riposte(Perso& perso, int slot);
    std::int32_t nearestEdgeZone(int slot, const std::array<float, 3>& root) const;

    // The boss (shooter_enemy_boss.cpp).
    void dispatchPersoAction(Perso& perso, int slot);
    void initializeShootAction(int slot, Perso& perso);
    virtual void handleProjectileImpact(const ObjectRef& node);
    bool updatePersoShootAction(Perso& perso, int slot);
    bool updatePersoRangedAttack(Perso& perso, int slot);
    bool updatePersoMeleeWindup(Perso& perso, int slot);
    bool updatePersoMeleeLeap(Perso& perso, int slot);
    bool updatePersoMeleeStrike(Perso& perso, int slot);
    void startZazuvuriAnimation(Perso& perso, int slot, CombatSlot& combatSlot, int code, std::array<float, 4>& position);
    bool bossSpawnProjectile(Perso& perso, int slot, int fireNode, const Vec3& target);
    static float animationFrames(const CombatSlot& slot);
    void placeOnTileAt(int slot, float x, float z);
    void commitAndApply(Perso& perso, int slot);

    // ---- end of enemy behaviour ----

protected:
    // Where a character's nodes are, its pose synced; false for a slot without them.
    virtual bool characterNodes(std::int32_t slot, CharacterNodes& nodes);
    // The character whose model root a node of a scene entry is; -1 none.
    virtual std::int32_t characterOfNode(std::int32_t entry, std::int32_t node);

private:
    // The node tree holding the character's model; null without one.
    SceneNodeTree* characterTree(const Perso& perso) const;
    void enterTileOf(int slot, float x, float z);
    void leaveTileOf(int slot);
    // Gives the slot's held tile back its type and its door cell one walker less.
    void releaseHeldTile(int slot);
    // The fight camera on the player; `duration` is the request's first binding argument.
    void sendFightCamera(float duration);
    bool startFightTable(Perso& player);
    void installAimMask(Perso& perso, const CombatSlot& slot);

    // The tree of the node last taken as a ray hit, so that the hit can be followed to its
    // character's root.
    const SceneNodeTree* hitTree_ = nullptr;
    // Records noted for the projectileTarget hook in the current step.
    std::int32_t notedPlayerShot_ = -1;
    std::int32_t notedEnemyShot_ = -1;
};

}  // namespace velmora::game
