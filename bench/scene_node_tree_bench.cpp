#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/scene/scene_node_tree.h"
#include "tests/support/scene_model_builder.h"

namespace velmora {
namespace {

// A decor-sized scene: 64 roots of 64 nodes each (4096 nodes), every root holding chains
// of eight, as building parts hang under the decor's top nodes.
game::SceneNodeTree decorTree() {
    std::vector<testkit::ModelNodeSpec> specs;
    for (int r = 0; r < 64; ++r) {
        const auto root = static_cast<std::int32_t>(specs.size());
        specs.push_back({"part" + std::to_string(r), -1, 0, {static_cast<float>(r), 0.0f, 0.0f}, {}});
        for (int k = 1; k < 64; ++k) {
            const std::int32_t parent = k % 8 == 1 ? root : static_cast<std::int32_t>(specs.size()) - 1;
            specs.push_back({"piece" + std::to_string(k), parent, 0, {}, {0.5f, 0.25f, 0.125f}});
        }
    }
    game::SceneNodeTree tree(testkit::makeModel(specs));
    tree.setWorldPosition(0, {0.0f, 0.0f, 0.0f});
    tree.propagatePositions();  // builds the cached order
    return tree;
}

// The common case: nothing in the entry moved this step.
void BM_PropagateNothingMoved(benchmark::State& state) {
    game::SceneNodeTree tree = decorTree();
    for (auto _ : state) {
        tree.propagatePositions();
        benchmark::DoNotOptimize(tree.nodes.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_PropagateNothingMoved);

// One root moved: every node of the displayed hierarchy is brought up to date.
void BM_PropagateOneRootMoved(benchmark::State& state) {
    game::SceneNodeTree tree = decorTree();
    float x = 0.0f;
    for (auto _ : state) {
        x += 1.0f;
        tree.setWorldPosition(64 * 17, {x, 1.0f, 2.0f});
        tree.propagatePositions();
        benchmark::DoNotOptimize(tree.nodes.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tree.nodes.size()));
}
BENCHMARK(BM_PropagateOneRootMoved);

}  // namespace
}  // namespace velmora
