#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "formats/three_do.h"

namespace velmora::render {

// A model light in view space; also the record handed to the GPU for per-pixel lighting.
struct ViewLight {
    std::array<float, 3> position{};
    std::array<float, 3> direction{};
    float outerRadius = 0.0f;
    float innerRadius = 0.0f;
    float maxDistanceSquared = 0.0f;
    float innerDistanceSquared = 0.0f;
    float intensity = 0.0f;
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
};

ViewLight transformLight(const formats::Light& light, const std::array<float, 9>& camera,
                         const std::array<float, 3>& translation);

// Adds one light to a node's vertex colours (0xAARRGGBB), for the first min(vertex count,
// colour count) vertices. The sum is formed in 64 bits and each channel kept to 0..255, so
// no light strength, however extreme, can wrap a channel. A light whose inner and outer
// radius are equal has no fall-off band: beyond its inner radius it adds nothing.
void computeVertexLighting(const ViewLight& light, const std::array<float, 3>& nodeViewPosition,
                           const std::array<float, 9>& nodeViewMatrix, std::uint32_t nodeFlags,
                           std::span<const formats::Vertex> vertices, std::span<std::uint32_t> colours);
// The same for several lights, applied in their order.
void computeVertexLighting(std::span<const ViewLight> lights, const std::array<float, 3>& nodeViewPosition,
                           const std::array<float, 9>& nodeViewMatrix, std::uint32_t nodeFlags,
                           std::span<const formats::Vertex> vertices, std::span<std::uint32_t> colours);

// Blends lights in and out over half a second of clock time per lit object, instead of
// switching them when an object enters or leaves a light's box. Owned by the session.
struct LightFade {
    struct Object {
        const void* lightsModel = nullptr;
        std::uint32_t lastUsed = 0;
        std::vector<float> raw;
        std::vector<float> eased;
    };

    std::map<std::pair<const void*, std::int32_t>, Object> objects;
    std::uint32_t lastPurge = 0;

    // Eased weights (0..1) of the object's lights; valid until the next call.
    const std::vector<float>& weights(const void* object, int index, const void* lightsModel,
                                      std::size_t lightCount, const std::function<bool(std::size_t)>& reaches,
                                      std::uint32_t nowMs);
};

}  // namespace velmora::render
