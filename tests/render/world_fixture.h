#pragma once

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "formats/three_do.h"
#include "game/characters/collision_queries.h"
#include "game/characters/collision_world.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_slots.h"
#include "game/script/world.h"
#include "tests/render/raster_fixture.h"
#include "tests/support/decor_builder.h"
#include "tests/support/empty_sources.h"
#include "tests/support/scene_world_builder.h"
#include "vm/tag_vm.h"

namespace velmora::render::testing {

// A character model: a root with one front-facing triangle and the seventeen body parts
// below it, each a node of radius 10 at its own offset.
inline std::shared_ptr<formats::ThreeDoModel> characterModel(float modelSize = 1.0f) {
    std::vector<NodeGeometry> nodes;
    NodeGeometry root = frontTriangleNode("Perso", {0, 0, 0});
    root.radius = 20.0f;
    nodes.push_back(root);
    for (std::size_t i = 0; i < game::kPartCount; ++i) {
        NodeGeometry part;
        part.name = std::string(game::kPartNames[i]);
        part.parent = 0;
        part.radius = 10.0f;
        part.offset = {static_cast<float>(i), 0.0f, 0.0f};
        nodes.push_back(part);
    }
    auto model = buildModel(nodes);
    model->rootExtra = std::bit_cast<std::uint32_t>(modelSize);
    return model;
}

// The shadow mesh: one node with four corners 10 apart from its centre and one quad.
inline std::shared_ptr<formats::ThreeDoModel> shadowModel(float size = 1.0f, std::uint32_t flags = 0x8000) {
    NodeGeometry n;
    n.name = "Ombre";
    n.flags = flags;
    n.vertices = {vtx(-10, 0, -10), vtx(10, 0, -10), vtx(10, 0, 10), vtx(-10, 0, 10)};
    formats::Quad q = quad(0, 1, 2, 3, 3);
    q.uv = {0, 0, 255, 0, 255, 255, 1, 255};
    n.quads = {q};
    auto model = buildModel({n});
    model->nodes[0].value12 = std::bit_cast<std::uint32_t>(size);
    return model;
}

// The scene graph and the character system over it, a collision world made of the standard
// room (its floor at y 0, y pointing down), and the shadow mesh.
struct CharacterWorld {
    game::World world{testkit::liveState()};
    vm::TagVm vm{world};
    testkit::MemorySceneSource source;
    game::SceneSlots slots{source, world.state, vm, nullptr};
    testkit::NoScripts scripts;
    game::SceneGraph graph{scripts, nullptr};
    testkit::NoModels models;
    game::PersoSystem characters{graph, slots, world.state, models};
    game::SceneNodeTree room = testkit::roomDecor().tree();
    game::CollisionWorld collision;
    game::CollisionQueries queries{collision};
    game::SceneNodeTree shadowTree{shadowModel()};
    std::shared_ptr<formats::ThreeDoModel> model = characterModel();

    CharacterWorld() { collision.trees.push_back(&room); }

    // Puts a character into the entry's tree (as a root of its scene 0) at `position` and
    // attaches it to `slot`.
    game::Perso& place(std::int32_t slot, std::int32_t entry, std::array<float, 3> position) {
        game::SceneNodeTree& tree = graph.entries[static_cast<std::size_t>(entry)].tree;
        if (tree.sceneCount() == 0) tree.addScene(nullptr);
        const std::int32_t scene = tree.addScene(model);
        const std::int32_t base = tree.sceneBase[static_cast<std::size_t>(scene)];
        tree.detach(base);
        tree.link(base, 0, -1);
        tree.nodes[static_cast<std::size_t>(base)].worldPosition = position;
        game::Perso& p = characters.persos[static_cast<std::size_t>(slot)];
        p.state = game::kPersoAttached;
        p.entry = entry;
        p.modelScene = scene;
        p.rootNode = base;
        for (std::size_t i = 0; i < game::kPartCount; ++i) p.partNodes[i] = base + 1 + static_cast<std::int32_t>(i);
        p.model = model;
        p.onScreen = 1;
        return p;
    }
};

}  // namespace velmora::render::testing
