#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "formats/effects.h"
#include "game/effects/effect_system.h"

namespace velmora {
namespace {

using game::EffectSystem;

// One effect-system step with 1,000 live particles spread over a scene list: every
// particle moves, turns, scales, recolours, fades and picks its quad.
void BM_EffectUpdate1000Particles(benchmark::State& state) {
    auto fx = std::make_unique<EffectSystem>();
    auto effects = std::make_shared<formats::SceneEffects>();
    formats::SfxSlot slot;
    slot.id = 1;
    slot.soundId = -1;
    slot.spriteType = 7;
    slot.flags = 0x2 | 0x4 | 0x10 | 0x100 | 0x1000;
    slot.direction = {0.0f, 2.0f, 0.5f};
    slot.gravity = 0.1f;
    slot.life = 1.0e9f;  // they live through the whole run
    slot.startColour = 0xFF8000;
    slot.endColour = 0x0000FF;
    slot.size = 1.0f;
    slot.coneAngle = 30.0f;
    slot.spin = 5.0f;
    slot.count = 1000;
    effects->slots = {slot};
    auto model = std::make_shared<formats::ThreeDoModel>();
    model->quads.resize(8);
    std::uint32_t seed = 1;
    fx->randomOverride = [&seed](std::uint32_t) {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    };
    fx->load(1, effects, {{7, model}}, 1, {}, {});
    fx->spawn(1, 1, {0, 0, 0}, 1);
    fx->update(1.0f);
    if (fx->liveParticles != 1000) state.SkipWithError("particles were not created");
    for (auto _ : state) {
        fx->update(1.0f);
        benchmark::DoNotOptimize(fx->sprites.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_EffectUpdate1000Particles);

}  // namespace
}  // namespace velmora
