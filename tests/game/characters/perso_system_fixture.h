#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "tests/support/empty_sources.h"
#include "formats/scenario_state.h"
#include "game/characters/perso_system.h"
#include "game/scene/asset_sources.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_slots.h"
#include "game/script/world.h"
#include "tests/support/scene_world_builder.h"
#include "vm/tag_vm.h"

namespace velmora::game::testfix {

// The character system keeps a reference to the model source. The operations tested with
// this stand-in do not reach it, so the fixture hands it an object that is never used: raw
// storage of the object's size and alignment (the undefined-behaviour checks look at both
// when the reference is bound), never read or written through the reference.
template <typename T>
T& unusedStandIn() {
    alignas(T) static std::byte storage[sizeof(T)];
    return *reinterpret_cast<T*>(storage);
}

// Live scene slots over records held in memory, and the character system on them.
struct SceneSlotsFixture {
    World world{testkit::liveState()};
    vm::TagVm vm{world};
    testkit::MemorySceneSource source;
    SceneSlots slots{source, world.state, vm, nullptr};
    formats::ScenarioState& scenario = world.state;

    // Puts records straight into a scene slot, as a finished load leaves them.
    formats::Area& putArea(std::int32_t slot, std::int32_t areaId) {
        auto& s = slots.slots[static_cast<std::size_t>(slot)];
        s.area = std::make_shared<formats::Area>();
        s.areaId = areaId;
        return *s.area;
    }
    formats::Scene& putScene(std::int32_t slot, std::int32_t sceneId) {
        auto& s = slots.slots[static_cast<std::size_t>(slot)];
        s.scene = std::make_shared<formats::Scene>();
        s.sceneId = sceneId;
        return *s.scene;
    }
};

// A script source without scripts: the graph of these fixtures never loads one.
using testkit::NoScripts;

// A model source without models.
using testkit::NoModels;

struct PersoSystemFixture : SceneSlotsFixture {
    NoScripts scripts;
    SceneGraph graph{scripts, nullptr};
    NoModels models;
    PersoSystem system{graph, slots, scenario, models};

    Perso& slot(std::int32_t n) { return system.persos[static_cast<std::size_t>(n)]; }

    // A slot marked loaded with a model of one root node, as the loader leaves it.
    Perso& loaded(std::int32_t n, std::uint8_t state = kPersoLoaded) {
        Perso& p = slot(n);
        p.state = state;
        p.id = static_cast<std::int16_t>(500 + n);
        p.model = std::make_shared<formats::ThreeDoModel>();
        return p;
    }
};

}  // namespace velmora::game::testfix
