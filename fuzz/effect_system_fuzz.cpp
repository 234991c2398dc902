/*
 * Runs the effect system through its whole life on a parsed scene-effects file: every host hook is
 * stubbed with fixed or input-seeded answers, then the global and two scene loads, path
 * activation, spawning of each slot, twelve update steps and three unloads follow in that order.
 * Counters are checked after the steps and again after unloading.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "formats/effects.h"
#include "fuzz/fuzz_support.h"
#include "game/effects/effect_system.h"

// Loads damaged effect files as a scene and as the shooting effects, then starts every
// effect, runs object emitters, paths and particles for some steps and unloads: nothing may
// crash, hang or leave the pools inconsistent.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    using namespace velmora::game;
    auto parsed = formats::parseSceneEffects(std::span<const std::uint8_t>(data, size));
    if (!parsed.ok()) return 0;
    auto effects = std::make_shared<const formats::SceneEffects>(std::move(parsed).value());

    std::uint32_t seed = 0;
    // The seed mixes at most the first 16 bytes, multiplying by 31 before each byte.
    for (std::size_t i = 0; i < size && i < 16; ++i) seed = seed * 31 + data[i];
    fuzzing::Choices choices(seed);

    auto fx = std::make_unique<EffectSystem>();
    // Random draws run from 0 to 32767.
    fx->randomOverride = [&](std::uint32_t) { return static_cast<int>(choices.next(32768)); };
    fx->listener = [](Vec3& p, float& range) {
        p = {0, 0, 0};
        range = 1000.0f;
        return true;
    };
    // Each node sits on the x axis at its own index.
    fx->nodePosition = [](std::uint32_t, std::int32_t node, Vec3& p) {
        p = {static_cast<float>(node), 0, 0};
        return true;
    };
    fx->activeScene = [](std::uint32_t& s) {
        s = 1;
        return true;
    };
    // Only even codes have a frame, with identity orientation at (1, 2, 3).
    fx->characterFrame = [](std::int32_t code, EffectSystem::ParentFrame& f) {
        if (code % 2 != 0) return false;
        f.position = {1, 2, 3};
        f.orientation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        return true;
    };
    // Every sound gets voice 3.
    fx->playSound = [](std::uint32_t, std::int16_t, bool, const Vec3*, float, float, std::uint32_t) { return 3; };
    fx->freeVoice = [](std::int32_t) {};

    // One sprite model per sprite type the slots name, with a few quads.
    std::vector<EffectSpriteModel> models;
    // Up to 16 models, each with zero to four quads.
    for (const formats::SfxSlot& s : effects->slots) {
        auto m = std::make_shared<formats::ThreeDoModel>();
        m->quads.resize(choices.next(5));
        models.push_back({static_cast<std::int16_t>(s.spriteType), std::move(m)});
        if (models.size() >= 16) break;
    }
    std::vector<EffectSystem::SceneObjectKey> keys;
    for (const auto& e : effects->emitters) {
        // Up to 64 keys, each true three times in four.
        keys.push_back({e.objectCode, choices.next(4) != 0});
        if (keys.size() >= 64) break;
    }
    std::vector<std::int16_t> animationIds;
    for (const auto& r : effects->animRecords) animationIds.push_back(r.animationId);

    fx->loadGlobal(effects, models);
    fx->load(1, effects, models, 0, keys, animationIds);
    // Scenes 1 and 2 load the same effects, differing only in the fourth argument.
    fx->load(2, effects, models, 1, keys, animationIds);
    for (const auto& p : effects->paths) {
        fx->activateObjectPaths(p.owner);
        fx->setPathActive(static_cast<std::int32_t>(p.id), choices.next(2) != 0);
    }
    // A quarter turn about the y axis.
    const std::array<float, 9> turn{0, 0, 1, 0, 1, 0, -1, 0, 0};
    for (const formats::SfxSlot& s : effects->slots) {
        fx->spawnById(s.id, {1, 2, 3}, choices.next(2) ? &turn : nullptr, choices.next(2));
        // Each slot is spawned twice, once by id with or without the turn and once into scene 1.
        fx->spawn(1, s.id, {0, 0, 0}, 0);
    }
    EffectSystem::ObjectSfxContext context;
    context.length = static_cast<float>(choices.next(6));
    context.step = 1.0f;
    context.locateNode = [&](std::int32_t, Vec3& p) {
        p = {0, 0, 0};
        return static_cast<int>(choices.next(3));
    };
    for (int step = 0; step < 12; ++step) {
        // Only the first eight animation indices get object sound updates.
        for (std::uint64_t k = 0; k < animationIds.size() && k < 8; ++k) fx->updateObjectSfx(1, k, context);
        fx->updateVoices(1.0f, {0, 0, 0});
        // Every fourth step passes zero time; the others pass 1 to 3.
        fx->update(step % 4 == 3 ? 0.0f : 1.0f + static_cast<float>(choices.next(3)));
        for (const auto& info : fx->paths(1)) {
            (void)info;
        }
    }
    if (fx->liveParticles < 0 || fx->liveParticles > 1000 || fx->usedSprites < 0 || fx->usedSprites > 2048) std::abort();
    if (fx->messages.size() > ErrorList::kMaxEntries) std::abort();
    fx->unload(2);
    fx->unload(1);
    fx->unloadGlobal();
    // Unloading every scene and the global set must leave no particles and no emitters.
    if (fx->liveParticles != 0 || fx->emitterCount() != 0) std::abort();
    return 0;
}
