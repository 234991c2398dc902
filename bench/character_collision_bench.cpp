#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/characters/collision_queries.h"
#include "game/characters/collision_world.h"
#include "game/scene/scene_node_tree.h"
#include "tests/support/decor_builder.h"
#include "tests/support/scene_model_builder.h"

namespace velmora {
namespace {

using Vec3 = std::array<float, 3>;

// A decor of exactly 2,000 polygons over 800 x 800 inches: 1,600 floor tiles of 20 inches
// in 16 nodes of 100, and 80 boxes of 5 faces (sides and top) scattered over it.
game::SceneNodeTree bigDecor() {
    testkit::DecorBuilder decor;
    for (int block = 0; block < 16; ++block) {
        const float bx = -400.0f + 200.0f * static_cast<float>(block % 4);
        const float bz = -400.0f + 200.0f * static_cast<float>(block / 4);
        const int node = decor.model().node({"Tiles" + std::to_string(block), decor.root()});
        for (int i = 0; i < 100; ++i) {
            const float x = bx + 20.0f * static_cast<float>(i % 10);
            const float z = bz + 20.0f * static_cast<float>(i / 10);
            decor.model().quad(node, {{{x, 0, z}, {x + 20, 0, z}, {x + 20, 0, z + 20}, {x, 0, z + 20}}});
        }
    }
    for (int i = 0; i < 80; ++i) {
        const float x = -380.0f + 90.0f * static_cast<float>(i % 9);
        const float z = -380.0f + 85.0f * static_cast<float>(i / 9);
        decor.platform("Box" + std::to_string(i), x, x + 30, z, z + 30, 8.0f + static_cast<float>(i % 5) * 6.0f);
    }
    return decor.tree();
}

struct Scene {
    game::SceneNodeTree tree;
    game::CollisionWorld world;
    game::CollisionQueries queries{world};
    std::shared_ptr<const formats::ThreeDoModel> character = testkit::characterModelBuilder(12.0f).shared();

    explicit Scene(game::SceneNodeTree t) : tree(std::move(t)) { world.trees.push_back(&tree); }

    game::CollisionQueries::Actor actor(const Vec3& at) const {
        game::CollisionQueries::Actor a;
        a.model = character.get();
        a.radius = 24.0f;
        a.position = at;
        return a;
    }
};

// One character's step against the big decor: a walk of 6 inches resolved with collision
// (capsule, or touch spheres with range(0) = 0) and the floor probe under its new place.
void BM_OneCharacterBigDecor(benchmark::State& state) {
    Scene scene(bigDecor());
    const int flag = static_cast<int>(state.range(0));
    const game::CollisionQueries::Params params;
    const game::CollisionQueries::Callback ignore;
    int i = 0;
    for (auto _ : state) {
        // Positions cycle over the decor so that walls, box edges and open floor all occur.
        const float x = -370.0f + static_cast<float>((i * 37) % 740);
        const float z = -370.0f + static_cast<float>((i * 53) % 740);
        ++i;
        game::CollisionQueries::Actor a = scene.actor({x, 0, z});
        Vec3 push{};
        benchmark::DoNotOptimize(scene.queries.resolveCharacterCollision(a, {6, 0, 4}, push, 1, flag, params, ignore));
        benchmark::DoNotOptimize(scene.queries.pickNearestObject(a.position[0], a.position[1] - 30.0f, a.position[2],
                                                                 10.0f, 7.874016f));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneCharacterBigDecor)->Arg(1)->Arg(0);

// One step of 100 characters in the standard room: each walks 6 inches with the capsule
// and probes the floor under it.
void BM_HundredCharactersOneRoom(benchmark::State& state) {
    Scene scene(testkit::roomDecor().tree());
    std::vector<Vec3> starts;
    for (int i = 0; i < 100; ++i) {
        starts.push_back({-190.0f + 38.0f * static_cast<float>(i % 10), 0.0f, -190.0f + 38.0f * static_cast<float>(i / 10)});
    }
    const game::CollisionQueries::Params params;
    const game::CollisionQueries::Callback ignore;
    for (auto _ : state) {
        for (std::size_t i = 0; i < starts.size(); ++i) {
            game::CollisionQueries::Actor a = scene.actor(starts[i]);
            const Vec3 step{i % 2 == 0 ? 6.0f : -6.0f, 0.0f, i % 3 == 0 ? 4.0f : -4.0f};
            Vec3 push{};
            benchmark::DoNotOptimize(scene.queries.resolveCharacterCollision(a, step, push, 1, 1, params, ignore));
            benchmark::DoNotOptimize(scene.queries.pickNearestObject(a.position[0], a.position[1] - 30.0f,
                                                                     a.position[2], 10.0f, 7.874016f));
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_HundredCharactersOneRoom);

}  // namespace
}  // namespace velmora
