#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "render/ui2d_list.h"

namespace velmora::game::ui {

// The sparkles around a focused element: sixteen particles that glide toward the element's
// centre and size and orbit it. The draw pass hands it one frame record per frame and
// queues the quads it returns; the session keeps it across frames.
class ParticleEmitter {
public:
    struct Frame {
        std::int32_t centreX = 0;  // output pixels of the element
        std::int32_t centreY = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::uint8_t alpha = 0;  // the sparkle level
        std::uint8_t alarm = 0;  // 1: the element carries the alarm style bit
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
        std::uint8_t pairSwitch = 0;
        std::int32_t emitterWord = 0;
        float stepTime = 0.0f;  // ticks
        // The only source of randomness: 0 to 32767 per draw. An empty hook draws 0.
        std::function<int()> random;
    };

    struct Particle {
        std::int32_t followX = 0;
        std::int32_t followY = 0;
        std::int32_t drawnX = 0;
        std::int32_t drawnY = 0;
        float sizeFactor = 0.0f;
        std::int32_t currentWidth = 0;
        std::int32_t currentHeight = 0;
        float followSpeed = 0.0f;
        std::int32_t radiusX = 0;
        std::int32_t radiusY = 0;
        float angle = 0.0f;  // degrees as a number, though the orbit feeds it to cos and sin as radians
        float angularSpeed = 0.0f;
        std::uint32_t colour = 0;
    };

    static constexpr std::uint32_t kOrbit = 0x400;
    static constexpr std::uint32_t kJitter = 0x800;
    static constexpr std::uint32_t kRandomSize = 0x1000;
    static constexpr std::uint32_t kFallingSize = 0x2000;
    static constexpr std::uint32_t kRandomSpeed = 0x4000;
    static constexpr std::uint32_t kFallingSpeed = 0x8000;
    static constexpr std::uint32_t kRandomRadius = 0x10000;
    static constexpr std::uint32_t kGrowingRadius = 0x20000;
    static constexpr std::uint32_t kProduceQuads = 0x200000;
    static constexpr std::uint32_t kQuadBlendMode = 4;

    std::int32_t centreX = 0;
    std::int32_t centreY = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t colour = 0;
    std::uint32_t zero = 0;
    std::uint32_t flags = 0;
    std::array<Particle, 16> particles{};

    // Draws fresh parameters for an element; positions and sizes stay where they are. Sets
    // the quad, random-radius, falling-speed and orbit bits and keeps any others.
    //
    // Inferred, not specified: the follow and size steps multiply in float (the fields'
    // type); sizes glide at the particle's follow speed; the growing-radius variant gives
    // particle i the radius base * i / 16.
    void initialize(const Frame& frame);
    std::vector<render::Ui2dQuad> update(const Frame& frame);
    // The state as little-endian words, for comparing two runs.
    std::vector<std::uint8_t> dump() const;
};

}  // namespace velmora::game::ui
