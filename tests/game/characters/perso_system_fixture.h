#pragma once

#include <cstddef>
#include <memory>

#include "formats/scenario_state.h"
#include "game/characters/perso_system.h"
#include "tests/support/iam_builder.h"

namespace velmora::game::testfix {

// The character system keeps references to the scene graph, the scene slots and the model
// source. No operation tested here reaches them, so the fixture hands it stand-ins that
// are never used: raw storage, never read or written through the references.
template <typename T>
T& unusedStandIn() {
    alignas(std::max_align_t) static std::byte storage[1024];
    return *reinterpret_cast<T*>(storage);
}

struct PersoSystemFixture {
    formats::ScenarioState scenario = [] {
        auto state = formats::ScenarioState::fromBuffer(testkit::scenarioBlock({0, 1, 0, 8, 0, 0}));
        return std::move(state).value();
    }();
    PersoSystem system{unusedStandIn<SceneGraph>(), unusedStandIn<SceneSlots>(), scenario,
                       unusedStandIn<PersoModelSource>()};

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
