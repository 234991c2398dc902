#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/three_do.h"
#include "render/scene_view.h"

namespace velmora::render {

struct PipelineSettings;

// Per-node inputs of the vertex projection.
struct VertexProjectionParams {
    std::array<float, 9> viewMatrix{};
    std::array<float, 3> viewPosition{};
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    std::uint8_t lit = 0;
    std::uint8_t animatedColour = 0;
    std::uint8_t environment = 0;
    std::uint32_t firstVertex = 0;  // phases the colour wave only
};

// One model vertex after projection. The last six fields carry per-pixel lighting data.
struct ProjectedVertex {
    float viewX = 0.0f;
    float viewY = 0.0f;
    float depth = 0.0f;
    float inverseDepth = 0.0f;
    std::int32_t depthFixed = 0;  // depth * 16384
    float screenX = 0.0f;
    float screenY = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    float envU = 0.0f;
    float envV = 0.0f;
    std::uint32_t colour = 0;  // 0xAARRGGBB
    std::uint32_t sourceColour = 0;
    float normalX = 0.0f;
    float normalY = 0.0f;
    float normalZ = 0.0f;
    std::uint32_t baseColour = 0;
    std::int32_t lightSet = -1;
    // Its index among a raster list's shared vertices once a queued triangle uses it.
    std::uint32_t queued = 0xFFFFFFFFu;
};

// The colour wave of animated surfaces.
inline constexpr std::array<std::int8_t, 32> kWave{0,   10,  13,  18,  28,  32,  48,  56,  64,  56,  48,
                                                    32,  28,  18,  13,  10,  0,   -10, -13, -18, -28, -32,
                                                    -48, -56, -64, -56, -48, -32, -28, -18, -13, -10};

// The wave value of vertex `index` of a node whose first model vertex is `firstVertex`.
int waveAt(const PipelineSettings& settings, std::uint32_t firstVertex, std::size_t index);

void projectVertices(const Projection& projection, const PipelineSettings& settings,
                     const VertexProjectionParams& params, std::span<const formats::Vertex> vertices,
                     std::vector<ProjectedVertex>& out);

// Re-colours a lit animated node from its model colours; the lit RGB is dropped, the top
// byte kept.
void applyAnimatedVertexColor(const Projection& projection, const PipelineSettings& settings,
                              std::uint32_t firstVertex, std::span<const formats::Vertex> vertices,
                              std::vector<ProjectedVertex>& projected);

int colorClampAt(const Projection& projection, int value);

}  // namespace velmora::render
