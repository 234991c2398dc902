#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/effects.h"
#include "formats/three_do.h"
#include "game/effects/effect_system.h"

namespace velmora::game::testfx {

inline std::shared_ptr<const formats::ThreeDoModel> quadModel(std::size_t quads) {
    auto m = std::make_shared<formats::ThreeDoModel>();
    m->quads.resize(quads);
    return m;
}

inline EffectSpriteModel spriteModel(std::int16_t id, std::size_t quads) { return {id, quadModel(quads)}; }

// A slot that throws `count` still particles of sprite 7 at once, with no sound.
inline formats::SfxSlot slot(std::int32_t id, std::int16_t count = 1) {
    formats::SfxSlot s;
    s.id = id;
    s.soundId = -1;
    s.spriteType = 7;
    s.life = 30.0f;
    s.size = 1.0f;
    s.count = count;
    s.startColour = 0x102030;
    s.endColour = 0x102030;
    return s;
}

inline std::shared_ptr<formats::SceneEffects> effects(std::vector<formats::SfxSlot> slots) {
    auto fx = std::make_shared<formats::SceneEffects>();
    fx->slots = std::move(slots);
    fx->defaultSlot = slot(999);
    return fx;
}

// Records every call site asked for; answers from a script, then 0.
struct DrawRecorder {
    std::vector<std::uint32_t> sites;
    std::vector<int> answers;
    std::size_t next = 0;

    void attach(EffectSystem& fx) {
        fx.randomOverride = [this](std::uint32_t site) {
            sites.push_back(site);
            return next < answers.size() ? answers[next++] : 0;
        };
    }
};

}  // namespace velmora::game::testfx
