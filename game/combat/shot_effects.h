#pragma once

#include <array>
#include <cstdint>

#include "formats/effects.h"

namespace velmora::game {

// The effect operations that shots start: the session hands its effect system in behind
// this interface, so that the combat library neither links the effect system nor needs one
// loaded to fly a projectile. The names and arguments are the effect system's own.
//
// Which of these a shot calls, and where, is fixed; that they travel through an interface
// rather than a pointer to the effect system is inferred, not specified.
class ShotEffects {
public:
    using Vec3 = std::array<float, 3>;

    virtual ~ShotEffects() = default;
    virtual bool spawnById(std::int32_t id, const Vec3& position, const std::array<float, 9>* orientation,
                           std::uint32_t mute) = 0;
    virtual bool spawnByDescriptor(const formats::EffectDescriptor* descriptor, const Vec3& position,
                                   const std::array<float, 9>* orientation, std::uint32_t mute) = 0;
    virtual bool emitTrail(const formats::EffectDescriptor* descriptor, const Vec3& position,
                           const std::array<float, 9>* orientation) = 0;
    virtual bool triggerImpact(const formats::EffectDescriptor* descriptor, const Vec3& position,
                               const std::array<float, 9>* orientation) = 0;
    // Drops the global bank that the shooting effects were loaded into.
    virtual void unloadGlobal() {}
};

}  // namespace velmora::game
