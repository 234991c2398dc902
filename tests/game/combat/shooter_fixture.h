#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/characters/collision_entries.h"
#include "game/combat/nav_map.h"
#include "game/combat/shooter.h"
#include "game/combat/shot_effects.h"
#include "game/scene/scene_node_tree.h"
#include "game/crowd/passer_system.h"
#include "tests/game/script/tag_characters_fixture.h"
#include "tests/support/scene_model_builder.h"

namespace velmora::game::testing {

using Vec3 = std::array<float, 3>;

// Records every effect a shot starts.
struct RecordingEffects : ShotEffects {
    struct Call {
        char kind;  // 'i' by id, 's' spawn, 't' trail, 'x' impact
        std::int32_t id;
        const formats::EffectDescriptor* descriptor;
        Vec3 position;
    };
    std::vector<Call> calls;

    bool spawnById(std::int32_t id, const Vec3& p, const std::array<float, 9>*, std::uint32_t) override {
        calls.push_back({'i', id, nullptr, p});
        return true;
    }
    bool spawnByDescriptor(const formats::EffectDescriptor* d, const Vec3& p, const std::array<float, 9>*,
                           std::uint32_t) override {
        calls.push_back({'s', 0, d, p});
        return true;
    }
    bool emitTrail(const formats::EffectDescriptor* d, const Vec3& p, const std::array<float, 9>*) override {
        calls.push_back({'t', 0, d, p});
        return true;
    }
    bool triggerImpact(const formats::EffectDescriptor* d, const Vec3& p, const std::array<float, 9>*) override {
        calls.push_back({'x', 0, d, p});
        return true;
    }
    int count(char kind) const {
        int n = 0;
        for (const Call& c : calls) n += c.kind == kind ? 1 : 0;
        return n;
    }
};

inline void setSphereAndBox(formats::Node& node, const Vec3& centre, float radius, const Vec3& min, const Vec3& max) {
    const float values[10] = {centre[0], centre[1], centre[2], radius, min[0], min[1], min[2], max[0], max[1], max[2]};
    for (int i = 0; i < 10; ++i) node.values[static_cast<std::size_t>(i)] = std::bit_cast<std::uint32_t>(values[i]);
}

// One character: a root whose radius covers a body node, a 20-inch cube around its origin.
// The root's own sphere centre lies far above, so that the root node itself is never hit:
// the character test reads only the root's radius, the node test its placed centre.
struct Character {
    std::unique_ptr<SceneNodeTree> tree;
    std::int32_t entry = -1;
    std::int32_t slot = -1;
};

inline Character makeCharacter(std::int32_t slot, std::int32_t entry, const Vec3& position, float boxHalf = 10.0f) {
    formats::ThreeDoModel model = testkit::makeModel({{"root", -1}, {"body", 0}});
    setSphereAndBox(model.nodes[0], {0, 1000, 0}, 40.0f, {0, 0, 0}, {0, 0, 0});
    setSphereAndBox(model.nodes[1], {0, 0, 0}, boxHalf * 1.8f, {-boxHalf, -boxHalf, -boxHalf},
                    {boxHalf, boxHalf, boxHalf});
    Character c;
    c.tree = std::make_unique<SceneNodeTree>(model);
    c.tree->setWorldPosition(0, position);
    c.entry = entry;
    c.slot = slot;
    return c;
}

// A shooter whose hit rules record what reaches them.
struct RecordingShooter : Shooter {
    using Shooter::Shooter;

    struct Strike {
        int victim;
        int damage;
    };
    std::vector<Strike> strikes;
    std::vector<std::array<int, 3>> areaDamages;  // strength, excluded a, excluded b
    int alarms = 0;

    int persoAttackSecondStrike(int victim, int damage, const Projectile&, const float*) override {
        strikes.push_back({victim, damage});
        return 0x100000;
    }
    void checkCombatHitDamages(int, const std::array<float, 3>&) override { ++alarms; }
    void applyPersoAreaDamage(const std::array<float, 3>&, int strength, int a, int b) override {
        areaDamages.push_back({strength, a, b});
    }

    // The characters stand in their own trees rather than in scene entries.
    std::vector<Character>* characters = nullptr;
    std::int32_t rootNode = 0;  // the root node index every character answers with
    bool characterNodes(std::int32_t slot, CharacterNodes& nodes) override {
        for (Character& c : *characters) {
            if (c.slot != slot) continue;
            nodes = {c.tree.get(), c.entry, rootNode};
            return true;
        }
        return false;
    }
    std::int32_t characterOfNode(std::int32_t entry, std::int32_t node) override {
        for (const Character& c : *characters) {
            if (c.entry == entry && node == 0) return c.slot;
        }
        return -1;
    }
};

// A shooter with characters in slots, reachable through the collision table by id slot + 1.
struct ShooterFixture {
    testfix::TagCharactersRig rig;
    NavMap navMap;
    PasserSystem passers{rig.files, rig.persoModels, rig.persos.bodies};
    RecordingShooter shooter{rig.persos, rig.updater, rig.characters, rig.slots, navMap, passers, rig.objects};
    RecordingEffects effects;
    CollisionEntries& bodies = rig.persos.bodies;
    std::vector<Character> characters;

    ShooterFixture() {
        shooter.effects = &effects;
        shooter.active = true;
        shooter.characters = &characters;
    }

    void addCharacter(std::int32_t slot, const Vec3& position, float boxHalf = 10.0f) {
        characters.push_back(makeCharacter(slot, static_cast<std::int32_t>(characters.size()) + 1, position, boxHalf));
        bodies.addStatic(slot + 1, position);
    }
};

}  // namespace velmora::game::testing
