/*
 * Measures one game step of posing 100 animated characters of 20 bones each. A synthetic skeleton
 * and two synthetic animation banks are built through the test builders and parsers. Each timed
 * iteration gives every character a different target frame and calls updateObject on it. Argument
 * 1 sets every character in a cross-fade between the two banks instead of plain frames.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/three_do.h"
#include "game/characters/animation_state.h"
#include "tests/support/anim_bank_builder.h"
#include "tests/support/three_do_builder.h"

namespace velmora {
namespace {

constexpr int kCharacters = 100;
constexpr std::uint32_t kBones = 20;
constexpr std::uint32_t kFrames = 30;

// A humanoid-sized tree: a spine of five bones from the root, three limbs of five bones
// branching from it; every bone driven by the track of its own id.
std::shared_ptr<formats::ThreeDoModel> skeletonModel() {
    testkit::ThreeDoSpec spec;
    for (std::uint32_t id = 1; id <= kBones; ++id) {
        testkit::ThreeDoSpec::Node node;
        node.id = id;
        node.name = "bone" + std::to_string(id);
        // Bones 1 to 5 form the spine. Bones 6, 11 and 16 attach to bone 5 and start the three
        // limbs; every other bone hangs from the bone before it.
        node.parentId = id == 1 ? testkit::ThreeDoSpec::kNone : (id % 5 == 1 ? 5 : id - 1);
        node.offset = {0.0f, -4.0f, 0.0f};
        spec.nodes.push_back(node);
    }
    spec.topNodeId = 1;
    auto parsed = formats::parseThreeDo(testkit::buildThreeDo(spec));
    // A null model makes the benchmark skip with an error instead of crashing.
    if (!parsed.ok()) return nullptr;
    return std::make_shared<formats::ThreeDoModel>(std::move(parsed).value());
}

formats::AnimBank walkBank(float turn) {
    testkit::AnimBankBuilder builder;
    builder.frameCount(kFrames);
    for (std::uint32_t id = 1; id <= kBones; ++id) {
        std::vector<std::array<float, 3>> steps;
        std::vector<std::array<float, 4>> rotations;
        // kFrames + 1 keys per track, so frame kFrames has a key of its own.
        for (std::uint32_t k = 0; k <= kFrames; ++k) {
            // Half of an angle given in degrees, in radians: (turn + k·id mod 40) × π/360. Bones
            // and frames therefore rotate differently, and turn offsets the second bank.
            const double half = (turn + static_cast<float>(k * id % 40)) * 3.14159265358979 / 360.0;
            rotations.push_back({static_cast<float>(std::cos(half)), 0.0f, static_cast<float>(std::sin(half)), 0.0f});
            steps.push_back({0.5f, 0.1f * static_cast<float>(k % 3), 1.0f});
        }
        builder.track(id, "t" + std::to_string(id), steps, rotations);
    }
    const std::vector<std::uint8_t> bytes = builder.build();
    auto parsed = formats::parseAnimBank(bytes, 0, nullptr);
    // A parse failure yields an empty bank rather than stopping the benchmark.
    return parsed.ok() ? std::move(parsed).value() : formats::AnimBank{};
}

// One game step of posing 100 characters of 20 bones. Argument 0: plain frames; 1: every
// character in a cross-fade between two banks.
void BM_PoseCharacters(benchmark::State& state) {
    const auto model = skeletonModel();
    if (model == nullptr) {
        state.SkipWithError("model did not parse");
        return;
    }
    const formats::AnimBank walk = walkBank(0.0f);
    const formats::AnimBank run = walkBank(25.0f);
    const bool fading = state.range(0) != 0;
    std::vector<std::unique_ptr<game::AnimationState>> characters;
    for (int i = 0; i < kCharacters; ++i) {
        auto animation = std::make_unique<game::AnimationState>(*model);
        animation->setAnimation(walk, 0);
        if (fading) animation->configure(&walk, 10.0f, &run, 1.0f, 1000000);
        characters.push_back(std::move(animation));
    }
    std::uint32_t tick = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCharacters; ++i) {
            game::AnimationState& a = *characters[static_cast<std::size_t>(i)];
            // Targets cycle through frames 1 to 29 and are staggered by character. At tick 0,
            // character 0 gets 1, character 28 gets 29 and character 29 gets 1 again.
            const float target = static_cast<float>((tick + static_cast<std::uint32_t>(i)) % (kFrames - 1) + 1);
            // When the target wraps back below the last frame, previousFrame is reset to 0 so the
            // next update starts from the beginning.
            if (a.previousFrame > target) a.previousFrame = 0.0f;
            game::AnimationState::Displacement displacement;
            float next = 0.0f;
            benchmark::DoNotOptimize(a.updateObject(target, false, 1.0f, false, displacement, next, {}));
            benchmark::DoNotOptimize(displacement);
        }
        ++tick;
    }
    // Items processed are counted as characters posed: 100 per iteration.
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_PoseCharacters)->Arg(0)->Arg(1);

}  // namespace
}  // namespace velmora
