#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/rotation.h"
#include "formats/effects.h"
#include "formats/three_do.h"

namespace velmora::game {

// One shot of shooting mode. The shooter owns 256 of these; the renderer draws each active
// one as a single node of its model.
struct Projectile {
    std::uint8_t active = 0;  // in flight
    std::array<float, 3> position{};
    std::array<float, 9> orientation = kIdentity3;  // by rows
    float speed = 0.0f;                             // distance per tick
    float travelled = 0.0f;                         // since launch
    std::array<float, 3> velocity{};                // speed times direction
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};   // size of the trail effect
    float growTime = 0.0f;                          // ticks of growth left
    std::int32_t owner = -1;                        // character slot that fired
    const formats::EffectDescriptor* descriptor = nullptr;
    float life = 0.0f;  // ticks left before it moves
    std::int32_t damage = 0;
    std::shared_ptr<const formats::ThreeDoModel> model;  // of the cloned node
    std::int32_t node = -1;                              // node index within that model
    // 0x80 launched; 0x2 the player's own shot still in its safety time; the rest comes
    // from the cloned node.
    std::uint32_t projectileFlags = 0;
    std::array<float, 3> nodeScale{1.0f, 1.0f, 1.0f};  // of the cloned node
    std::int32_t scene = -1;                            // scene entry that draws it
};

}  // namespace velmora::game
