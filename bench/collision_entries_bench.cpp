#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/rotation.h"
#include "game/characters/collision_entries.h"
#include "tests/support/scene_model_builder.h"

namespace velmora {
namespace {

// A full body table: 100 characters (static, ids 1 to 100) and 220 passers and traffic
// objects (dynamic, ids from 0x10000) spread over a 2000 x 2000 inch area in a fixed
// pattern, with 8 movers among them. Every body has three touch spheres stacked up.
struct Crowd {
    game::CollisionEntries bodies;
    std::shared_ptr<const formats::ThreeDoModel> model;
    std::array<float, 9> facing = game::orientationMatrix(0.0f, 30.0f, 0.0f);
    std::vector<std::array<float, 3>> moverPositions;
    std::vector<std::int32_t> moverSlots;

    Crowd() {
        testkit::ModelBuilder b;
        b.node({"Corps"});
        b.touchSphere({0.0f, -12.0f, 0.0f}, 12.0f);
        b.touchSphere({0.0f, -36.0f, 0.0f}, 12.0f);
        b.touchSphere({0.0f, -60.0f, 0.0f}, 10.0f);
        model = b.shared();
        std::uint32_t state = 12345;
        const auto next = [&state] {
            state = state * 1103515245u + 12345u;
            return static_cast<float>((state >> 8) % 2000u) - 1000.0f;
        };
        for (std::int32_t i = 0; i < 320; ++i) {
            const std::array<float, 3> at{next(), 0.0f, next()};
            if (i < 100) {
                bodies.addStatic(i + 1, at);
            } else {
                bodies.setPosition(bodies.addDynamic(0x10000 + i), at);
            }
        }
        // Movers stand among the bodies: each next to one of them, so that the coarse test
        // lets some pairs through to the sphere tests.
        for (std::int32_t m = 0; m < 8; ++m) {
            moverSlots.push_back(bodies.addObject(1000 + m));
            const auto& near = bodies.entries[static_cast<std::size_t>(m * 37)].position;
            moverPositions.push_back({near[0] + 15.0f, 0.0f, near[2] + 5.0f});
        }
    }

    game::CollisionEntries::Lookup lookup() const {
        return [this](std::int32_t, bool, game::CollisionEntries::Body& body) {
            body.radius = 70.0f;
            body.model = model.get();
            body.orientation = &facing;
            return true;
        };
    }
};

// One step of the body pushes: every mover resolved against the 320 entries.
void BM_CollisionEntriesResolve(benchmark::State& state) {
    Crowd crowd;
    const game::CollisionEntries::Lookup lookup = crowd.lookup();
    std::array<float, 3> push{};
    for (auto _ : state) {
        for (std::size_t m = 0; m < crowd.moverSlots.size(); ++m) {
            push = {0.0f, 0.0f, 0.0f};
            crowd.bodies.resolve(crowd.moverSlots[m], crowd.moverPositions[m], lookup, push);
            benchmark::DoNotOptimize(push);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(crowd.moverSlots.size()));
}
BENCHMARK(BM_CollisionEntriesResolve);

}  // namespace
}  // namespace velmora
