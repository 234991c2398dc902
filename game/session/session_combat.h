/*
 * Adapts the session's EffectSystem to the ShotEffects interface that shots call. Each override
 * passes its arguments unchanged to the EffectSystem method of the same name and returns that
 * method's result. The adapter holds no state of its own beyond the reference it was built with.
 */
#pragma once

#include <array>
#include <cstdint>

#include "game/combat/shot_effects.h"
#include "game/effects/effect_system.h"

namespace velmora::game {

// The shots' way to the session's effect system.
class SessionShotEffects final : public ShotEffects {
public:
    // Keeps a reference, not a copy. The EffectSystem must outlive this adapter, or every
    // forwarded call reaches a destroyed object.
    explicit SessionShotEffects(EffectSystem& effects) : effects_(effects) {}

    bool spawnById(std::int32_t id, const Vec3& position, const std::array<float, 9>* orientation,
                   std::uint32_t mute) override {
        return effects_.spawnById(id, position, orientation, mute);
    }
    bool spawnByDescriptor(const formats::EffectDescriptor* descriptor, const Vec3& position,
                           const std::array<float, 9>* orientation, std::uint32_t mute) override {
        return effects_.spawnByDescriptor(descriptor, position, orientation, mute);
    }
    bool emitTrail(const formats::EffectDescriptor* descriptor, const Vec3& position,
                   const std::array<float, 9>* orientation) override {
        return effects_.emitTrail(descriptor, position, orientation);
    }
    bool triggerImpact(const formats::EffectDescriptor* descriptor, const Vec3& position,
                       const std::array<float, 9>* orientation) override {
        return effects_.triggerImpact(descriptor, position, orientation);
    }
    // Only this call returns nothing. The other four pass back the effect system's success flag as
    // they get it.
    void unloadGlobal() override { effects_.unloadGlobal(); }

private:
    EffectSystem& effects_;
};

}  // namespace velmora::game
