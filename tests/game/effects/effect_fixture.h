#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/ctl.h"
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

// A CTL voice entry of size 2.
inline formats::CtlVoice voice(float length, float start, float end, float soundTime, std::uint16_t sprite,
                               std::int16_t sound, std::uint8_t flags) {
    formats::CtlVoice v;
    v.words = {std::bit_cast<std::uint32_t>(length), std::bit_cast<std::uint32_t>(start),
               std::bit_cast<std::uint32_t>(end), std::bit_cast<std::uint32_t>(soundTime)};
    v.spriteId = sprite;
    v.arg = sound;
    v.mode = flags;
    v.tail = std::bit_cast<std::uint32_t>(2.0f);
    return v;
}

// Sprites in use whose model is none of the models the system holds now (its banks' and
// its voices'): what the billboard pass would read after the model was freed.
inline std::size_t spritesOnLostModels(const EffectSystem& fx) {
    auto held = [&fx](const EffectSpriteModel* model) {
        for (const EffectSystem::Bank& bank : fx.banks) {
            for (const EffectSpriteModel& m : bank.sprites) {
                if (&m == model) return true;
            }
        }
        for (const EffectSpriteModel& m : fx.voiceSprites) {
            if (&m == model) return true;
        }
        return false;
    };
    std::size_t lost = 0;
    for (const EffectSprite& s : fx.sprites) {
        if (s.inUse && !held(s.model)) ++lost;
    }
    return lost;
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
