#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/result.h"
#include "formats/effects.h"
#include "game/characters/collision_entries.h"
#include "game/characters/collision_world.h"
#include "game/combat/projectile.h"
#include "game/combat/shot_effects.h"
#include "game/scene/scene_node_tree.h"
#include "vm/tag_vm.h"

namespace velmora::game {

// The shooting mode, as the world's combat opcodes and the scene scripts' melee hits reach
// it. The defaults carry nothing out: the opcodes succeed without repeating the instruction
// and the melee attack answers 0.
class Shooter {
public:
    virtual ~Shooter() = default;

    // Written by the session from the settings: melee damage is scaled to 75, 100 or 125
    // percent for level 0, 1 or 2.
    std::int32_t level = 1;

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
    virtual int persoMeleeAttack(int slot, int damage, int move);

    // ---- shots and hits ----

    static constexpr std::size_t kProjectileCount = 256;
    static constexpr std::int32_t kSlotCount = 100;
    static constexpr std::uint32_t kProjectileLaunched = 0x80;
    static constexpr std::uint32_t kProjectileSafety = 0x2;  // the player's shot while its life runs
    // A shot that hits nothing is dropped once it has flown this far (50 metres).
    static constexpr float kProjectileRange = 1968.5039f;
    static constexpr std::int32_t kHitEffect = 93;

    // One hit of a ray test: (-1, -1, 0) fresh; a hit exists when `node` is not negative.
    struct RayHit {
        std::int32_t entry = -1;  // scene entry of the character
        std::int32_t node = -1;
        float distance = 0.0f;

        bool exists() const { return node >= 0; }
    };

    // Where a character's nodes are for a ray test.
    struct CharacterNodes {
        SceneNodeTree* tree = nullptr;  // not owned
        std::int32_t entry = -1;        // scene entry of that tree
        std::int32_t rootNode = -1;
    };

    std::function<bool(const std::array<float, 3>& from, const std::array<float, 3>& to)> segmentBlocked;
    std::function<bool(const std::array<float, 3>& from, const std::array<float, 3>& to,
                       std::array<float, 3>& hitPoint, ObjectRef* hitNode)>
            segmentHit;
    std::function<int(int hitCharacter, bool fromPlayer, bool flag)> projectileTarget;
    ShotEffects* effects = nullptr;  // may be null
    bool traceEnabled = false;
    std::uint32_t traceFrame = 0;
    bool active = false;
    bool weakPointsArmed = false;
    formats::EffectFile effectDescriptors;
    std::array<Projectile, kProjectileCount> projectiles{};
    // Operations that found no hook or met an object they do not handle, by routine name.
    std::map<std::string, std::int32_t> notes;

    // Awaiting the character slots (`persos`): the character step time, the player's slot,
    // the character collision table, a slot's nodes with its pose synced, and the slot whose
    // model a node of an entry belongs to. The session fills these until the slots arrive.
    float stepTime = 1.0f;
    std::int32_t playerSlot = -1;
    const CollisionEntries* bodies = nullptr;
    std::function<bool(std::int32_t slot, CharacterNodes& nodes)> characterNodes;
    std::function<std::int32_t(std::int32_t entry, std::int32_t node)> findByHandle;

    const formats::EffectDescriptor* findEffectDescriptor(const std::string& name) const;
    Projectile* firstFreeProjectile();
    void cloneNode(Projectile& projectile, const SceneNodeTree& tree, int node, int sceneIndex, bool dropFlags);
    void launchProjectile(Projectile& projectile, const std::array<float, 9>& orientation,
                          const std::array<float, 3>& direction);
    void updateProjectiles();
    void clearObjectProjectiles(int owner);

    bool raycastObjects(const float segment[6], int excludedSlot, RayHit& hit, const ObjectRef* filter = nullptr);
    void raycastNode(SceneNodeTree& tree, int sceneEntry, int node, const std::array<float, 3>& origin,
                     const std::array<float, 3>& direction, float maxDistance, RayHit& hit, const ObjectRef* filter);
    // Trace only: where the ray passes nearest the node's box.
    void traceNodeDistance(SceneNodeTree& tree, int node, const std::array<float, 3>& origin,
                           const std::array<float, 3>& direction, float maxDistance, bool sphereHit);

    // Awaiting the combat slots: what a hit does to a character. Until the slots arrive a
    // projectile hit is refused (-1), and the alarm, the area damage and the boss's weak
    // points do nothing.
    virtual int persoAttackSecondStrike(int victim, int damage, const Projectile& projectile, const float segment[6]);
    virtual void checkCombatHitDamages(int excludedSlot, const std::array<float, 3>& point);
    virtual void applyPersoAreaDamage(const std::array<float, 3>& centre, int strength, int excludedA, int excludedB);
    virtual void handleProjectileImpact(const ObjectRef& node);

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

private:
    // The tree of the node last taken as a ray hit, so that the hit can be followed to its
    // character's root.
    const SceneNodeTree* hitTree_ = nullptr;
    // Records noted for the projectileTarget hook in the current step.
    std::int32_t notedPlayerShot_ = -1;
    std::int32_t notedEnemyShot_ = -1;
};

}  // namespace velmora::game
