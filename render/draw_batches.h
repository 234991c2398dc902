#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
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

// The same batches, built pass after pass into storage kept from one pass to the next. At
// 20,000 triangles a pass's batches and working lists take megabytes; built afresh, the
// allocator handed that memory back to the system after the pass and the next pass took it
// back a page at a time, and those page faults cost several times the work itself.
class DrawBatchBuilder {
public:
    // This pass's batches, valid until the next build or append.
    std::span<const DrawBatch> build(const SceneRasterList& list, const SceneView& view,
                                     const DrawListSettings& settings);
    // A further pass's batches after those built since the last build (a mirror pass and
    // then the main pass of one destination): all of them, this pass's last.
    std::span<const DrawBatch> append(const SceneRasterList& list, const SceneView& view,
                                      const DrawListSettings& settings);
    // The batches since the last build, moved out; the builder keeps no storage of theirs.
    std::vector<DrawBatch> take();

private:
    // Batch i of a frame reuses the vectors of batch i of the previous one: a scene drawn
    // again fills the same buckets in the same order. Only the first `used_` are this frame's.
    std::vector<DrawBatch> batches_;
    std::size_t used_ = 0;
    std::vector<std::uint32_t> setStart_;
    std::vector<std::uint32_t> seenIn_;
    std::vector<std::uint32_t> setLength_;
    std::vector<std::uint32_t> bucketSizes_;
    std::vector<std::uint16_t> keys_;
    std::vector<std::uint32_t> bucketStart_;
    std::vector<std::int32_t> expected_;
    std::vector<std::uint32_t> fill_;
};

// What the scene passes of one destination (a world entry, a scene layer) are prepared in,
// kept from frame to frame by whoever draws there: the list serves one pass at a time, as
// each pass's batches are built before the next pass starts it again, and the builder
// holds the batches of all the frame's passes until they are uploaded.
struct ScenePasses {
    SceneRasterList list{SceneView{}, PipelineSettings{}};
    DrawBatchBuilder batches;
};

}  // namespace velmora::render
