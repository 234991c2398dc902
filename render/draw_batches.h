#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/scene_raster_list.h"
#include "render/scene_view.h"
#include "render/vertex_lighting.h"

namespace velmora::render {

struct DrawListSettings {
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    std::uint8_t mirror = 0;  // 1: x becomes mirrorWidth - offsetX - x
    std::uint8_t white = 0;   // not 0: RGB forced to white, alpha kept
    std::uint8_t noCpuFog = 0;  // bit 0: the GPU fogs
    std::array<std::uint8_t, 3> fogColour{};  // red, green, blue
    float mirrorWidth = 0.0f;
    std::uint8_t greyscale = 0;
};

// One vertex as the GPU reads it: twenty 32-bit words.
struct DrawBatchVertex {
    float x = 0.0f;
    float y = 0.0f;
    float inverseDepth = 0.0f;
    float inverseDepth2 = 0.0f;
    std::uint32_t colour = 0;     // 0xAARRGGBB
    std::uint32_t fogColour = 0;  // 0x00RRGGBB premultiplied by the fog amount
    float u = 0.0f;
    float v = 0.0f;
    float envU = 0.0f;
    float envV = 0.0f;
    std::uint32_t sourceColour = 0;
    float depth = 0.0f;
    float viewX = 0.0f;
    float viewY = 0.0f;
    float normalX = 0.0f;
    float normalY = 0.0f;
    float normalZ = 0.0f;
    std::uint32_t baseColour = 0;
    std::uint32_t firstLight = 0;
    std::uint32_t lightCount = 0;
};
static_assert(sizeof(DrawBatchVertex) == 80);

struct DrawBatch {
    std::uint32_t flags = 0;  // the bucket key
    std::vector<DrawBatchVertex> vertices;
    std::vector<ViewLight> lights;
};

// One batch per used bucket, in key order; within a batch, the bucket's triangles newest
// first.
std::vector<DrawBatch> buildDrawBatches(const SceneRasterList& list, const SceneView& view,
                                        const DrawListSettings& settings);

}  // namespace velmora::render
