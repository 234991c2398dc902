#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/three_do.h"
#include "game/combat/fight_grid.h"
#include "game/scene/scene_node_tree.h"

namespace {

using namespace velmora;

// One fighter's body: a root with the 15 body parts under it, each with a sphere and a box.
std::shared_ptr<const formats::ThreeDoModel> fighterModel() {
    auto model = std::make_shared<formats::ThreeDoModel>();
    constexpr int kParts = 15;
    model->nodes.resize(kParts + 1);
    for (int i = 0; i <= kParts; ++i) {
        formats::Node& n = model->nodes[static_cast<std::size_t>(i)];
        n.parent = i == 0 ? -1 : 0;
        n.firstChild = i == 0 ? 1 : -1;
        n.nextSibling = i == 0 || i == kParts ? -1 : i + 1;
        n.offset = {0.0f, 4.0f * static_cast<float>(i), 0.0f};
        const std::array<float, 10> values{0.0f, 1.0f, 0.0f, 3.0f, -2.0f, -2.0f, -2.0f, 2.0f, 2.0f, 2.0f};
        for (std::size_t k = 0; k < values.size(); ++k) n.values[k] = std::bit_cast<std::uint32_t>(values[k]);
    }
    return model;
}

// One duel step of the grid: the flags reset, then each fighter's limbs (13 striking parts)
// against the other's 15 body parts, fighters close enough for the 16-contact cap to bind.
void BM_FightGridStepTwoFighters(benchmark::State& state) {
    game::SceneNodeTree tree;
    const std::int32_t first = tree.addScene(fighterModel());
    const std::int32_t second = tree.addScene(fighterModel());
    const std::array<std::int32_t, 2> roots{tree.sceneBase[static_cast<std::size_t>(first)],
                                            tree.sceneBase[static_cast<std::size_t>(second)]};
    tree.nodes[static_cast<std::size_t>(roots[1])].worldPosition = {3.0f, 0.0f, 0.0f};
    game::FightGrid grid;
    for (std::size_t c = 0; c < 2; ++c) {
        grid.allocate(game::ObjectRef{&tree, roots[c], 1});
        grid.cells[c].partner = static_cast<std::uint16_t>(1 - c);
        for (std::int32_t part = 1; part <= 15; ++part) {
            const game::ObjectRef ref{&tree, roots[c] + part, 1};
            if (part <= 13) grid.addObject(static_cast<int>(c), ref);
            grid.addBox(static_cast<int>(c), ref);
        }
    }
    for (auto _ : state) {
        grid.resetFlags();
        grid.applyChildren(0);
        grid.collide(0);
        grid.applyChildren(1);
        grid.collide(1);
        benchmark::DoNotOptimize(grid.contactCount);
    }
    state.counters["contacts"] = grid.contactCount;
}
BENCHMARK(BM_FightGridStepTwoFighters);

}  // namespace
