#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "game/scene/scene_node_tree.h"
#include "render/draw_batches.h"
#include "render/scene_raster_list.h"
#include "render/scene_view.h"
#include "render/ui2d_list.h"

namespace velmora::render {

// One interface 3D scene drawn inside a layer's rectangle, and the depths the GPU side
// draws it with. The batches lie in the storage the layer was prepared in and last until it
// prepares again.
struct SceneLayerFrame {
    std::span<const DrawBatch> batches;
    float nearPlane = 2.0f;
    float farPlane = 0.0f;
    float fogStart = 0.0f;
    float fogEnd = 0.0f;
};

// The layer's camera and viewport as a scene view (the game world seen through a layer).
SceneView sceneLayerView(const Ui2dSceneLayer& layer);

// Draw batches of one scene of an interface scene tree, placed at the layer's position,
// built in `passes`. Empty for a layer without area or a scene the tree does not have.
SceneLayerFrame buildSceneLayerFrame(const Ui2dSceneLayer& layer, game::SceneNodeTree& tree, int scene,
                                     const SceneRasterList::MaterialSource& materials, int frameWidth,
                                     bool greyscale, ScenePasses& passes);

// A layer's rectangle in target pixels: the interface-space rectangle scaled by
// (scaleX, scaleY), outer edges rounded outwards, clamped to the target. Empty (width or
// height 0) when nothing of it remains.
struct LayerScissor {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};
LayerScissor sceneLayerScissor(const Ui2dSceneLayer& layer, double scaleX, double scaleY, std::uint32_t targetWidth,
                               std::uint32_t targetHeight);

// The scene layers of a frame, each with the renderers of its passes, drawn in order:
// what the frame's preparation hands to the GPU side. The renderers themselves belong to
// the caller, which answers through `Hooks`; renderer numbers are the k-th layer renderer
// handed out this frame.
struct PreparedSceneLayer {
    const Ui2dSceneLayer* layer = nullptr;
    std::size_t segment = 0;            // the interface segment that the layer ends
    std::vector<std::uint32_t> renderers;
    LayerScissor scissor;
};

struct SceneLayerHooks {
    static constexpr std::uint32_t kMaxRenderers = 32;
    // Makes layer renderer k ready (k below kMaxRenderers); false when it cannot be had.
    std::function<bool(std::uint32_t k)> renderer;
    // The active-scene chain's entries from its last element (at most two).
    std::function<std::vector<int>()> chainEntries;
    // Prepares a world entry with the layer's view and settings into renderer k; false when
    // the entry gives nothing.
    std::function<bool(int entry, const SceneView& view, const DrawListSettings& settings, std::uint32_t k)> prepareEntry;
    // The interface scene tree of a scene id, null when that scene is not loaded.
    std::function<game::SceneNodeTree*(std::int32_t scene)> tree;
    // Uploads an interface layer frame into renderer k.
    std::function<void(const SceneLayerFrame& frame, std::uint32_t k)> upload;
    // The storage renderer k's interface layer is prepared in, kept from frame to frame;
    // without it (or null) the layer is prepared in storage of its own.
    std::function<ScenePasses*(std::uint32_t k)> passes;
};

// For each interface segment that ends with a scene layer (null entries end with none), in
// segment order: a world layer (scene 1) takes a renderer per chain entry that prepares (at
// most two), an interface scene one renderer with its layer frame; a layer that kept a
// renderer and whose scissor is not empty is listed.
std::vector<PreparedSceneLayer> prepareSceneLayers(const std::vector<const Ui2dSceneLayer*>& segmentLayers,
                                                   std::uint32_t uiWidth, std::uint32_t uiHeight,
                                                   std::uint32_t width, std::uint32_t height, bool greyscale,
                                                   const SceneRasterList::MaterialSource& materials,
                                                   const SceneLayerHooks& hooks);

}  // namespace velmora::render
