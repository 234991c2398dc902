/*
 * Turns the 3D scene layers of the 2D interface into prepared draws. Each layer gets a view from
 * its camera with fixed near, fog and far distances, its scene tree is transformed and rasterised
 * into batches offset to the layer's corner, and a scissor in target pixels bounds it.
 * prepareSceneLayers walks the layers in segment order, hands out renderer indices through the
 * hooks, and keeps only layers that got a renderer and a non-empty scissor; scene 1 layers are
 * prepared from chain entries instead.
 */
#include "render/scene_layers.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "render/float_to_int.h"

namespace velmora::render {

namespace {

constexpr float kLayerFogStart = 1968.5039f;  // 50 m
constexpr float kLayerFogEnd = 7480.315f;     // 190 m
constexpr float kLayerFar = 7874.0156f;       // 200 m

// Clamps a layer side into the 16-bit view size and to at least one pixel: 0 or a negative side
// gives 1, 70000 gives 65535.
std::uint16_t layerSide(std::int32_t side) { return static_cast<std::uint16_t>(std::clamp(side, 1, 65535)); }

// A scaled edge clamped to 0..limit, computed in double so that no product overflows.
std::int32_t edge(double value, std::uint32_t limit) {
    // The negated test also sends NaN to 0, since every comparison with NaN is false; e.g. -3.5
    // gives 0, and 900.0 with limit 800 gives 800.
    if (!(value > 0.0)) return 0;
    return static_cast<std::int32_t>(std::min(value, static_cast<double>(limit)));
}

}  // namespace

SceneView sceneLayerView(const Ui2dSceneLayer& layer) {
    SceneView view;
    view.eye = layer.camera.eye;
    view.target = layer.camera.target;
    view.roll = layer.camera.roll;
    // A field of view of 1 or less counts as unset and becomes 80.
    view.fieldOfView = layer.camera.fieldOfView > 1.0f ? layer.camera.fieldOfView : 80.0f;
    view.width = layerSide(layer.width);
    view.height = layerSide(layer.height);
    view.nearPlane = 2.0f;
    view.fogStart = kLayerFogStart;
    view.fogEnd = kLayerFogEnd;
    view.farPlane = kLayerFar;
    view.keep4By3 = 0;
    return view;
}

SceneLayerFrame buildSceneLayerFrame(const Ui2dSceneLayer& layer, game::SceneNodeTree& tree, int scene,
                                     const SceneRasterList::MaterialSource& materials, int frameWidth,
                                     bool greyscale, ScenePasses& passes) {
    SceneLayerFrame frame;
    // A layer with no area or a scene number outside the tree yields the default-constructed
    // frame.
    if (layer.width < 1 || layer.height < 1 || scene < 0 || scene >= tree.sceneCount()) return frame;
    const SceneView view = sceneLayerView(layer);

    const std::int32_t first = tree.sceneRoots[static_cast<std::size_t>(scene)];
    std::int32_t root = first;
    // Applies transforms to each root of the sibling chain that starts at the scene's root; visits
    // are capped at the node count so a chain that loops back ends instead of spinning.
    for (std::size_t visits = 0; tree.validNode(root) && visits < tree.nodes.size(); ++visits) {
        tree.applyTransforms(root);
        root = tree.nodes[static_cast<std::size_t>(root)].nextSibling;
    }

    PipelineSettings settings;
    const formats::ThreeDoModel* model =
        static_cast<std::size_t>(scene) < tree.models.size() ? tree.models[static_cast<std::size_t>(scene)].get() : nullptr;
    std::uint32_t grey = 0;
    if (model != nullptr && model->ambientLevel() >= 0.0f) {
        // The ambient level is capped at 1 and scaled to a byte: 0.5 gives 127, 1.5 gives 255; a
        // negative level or no model leaves grey at 0.
        const std::int32_t g = truncToI32(255.0f * std::min(model->ambientLevel(), 1.0f));
        grey = static_cast<std::uint32_t>(std::clamp(g, 0, 255));
    }
    // Multiplying by 0x010101 copies the byte into all three colour channels: 127 becomes
    // 0x7F7F7F.
    settings.baseColour = grey * 0x010101u;
    settings.colourCeiling = 0x00FFFFFFu;
    settings.maxTriangles = 0x20000;
    settings.vertexLighting = 1;

    SceneRasterList& list = passes.list;
    list.restart(view, settings);
    list.submitScene(tree, scene, materials, -1);

    DrawListSettings draw;
    draw.offsetX = static_cast<float>(layer.x);
    draw.offsetY = static_cast<float>(layer.y);
    draw.mirror = 0;
    draw.white = layer.flags & 1u;
    draw.noCpuFog = 1;
    draw.fogColour = {0, 0, 0};
    draw.mirrorWidth = static_cast<float>(frameWidth);
    draw.greyscale = greyscale ? 1 : 0;
    frame.batches = passes.batches.build(list, view, draw);
    frame.nearPlane = view.nearPlane;
    frame.farPlane = view.farPlane;
    frame.fogStart = view.fogStart;
    frame.fogEnd = view.farPlane;  // the GPU fades to the far plane, as for world entries
    return frame;
}

LayerScissor sceneLayerScissor(const Ui2dSceneLayer& layer, double scaleX, double scaleY, std::uint32_t targetWidth,
                               std::uint32_t targetHeight) {
    const double x0 = static_cast<double>(layer.x), y0 = static_cast<double>(layer.y);
    const double x1 = x0 + static_cast<double>(layer.width), y1 = y0 + static_cast<double>(layer.height);
    // Left and top round down and right and bottom round up, so a partly covered target pixel
    // stays inside: x 11, width 20 at scale 1.5 gives left 16 (from 16.5) and right 47 (from
    // 46.5), width 31.
    const std::int32_t left = edge(std::floor(scaleX * x0), targetWidth);
    const std::int32_t top = edge(std::floor(scaleY * y0), targetHeight);
    const std::int32_t right = edge(std::ceil(scaleX * x1), targetWidth);
    const std::int32_t bottom = edge(std::ceil(scaleY * y1), targetHeight);
    // A rectangle that collapses after clamping, such as a layer wholly left of the target,
    // returns the default-constructed scissor.
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

std::vector<PreparedSceneLayer> prepareSceneLayers(const std::vector<const Ui2dSceneLayer*>& segmentLayers,
                                                   std::uint32_t uiWidth, std::uint32_t uiHeight,
                                                   std::uint32_t width, std::uint32_t height, bool greyscale,
                                                   const SceneRasterList::MaterialSource& materials,
                                                   const SceneLayerHooks& hooks) {
    std::vector<PreparedSceneLayer> prepared;
    // The interface space is at least one pixel each way.
    const std::uint32_t uw = std::max<std::uint32_t>(uiWidth, 1), uh = std::max<std::uint32_t>(uiHeight, 1);
    // Scale from interface to target pixels: a 640 x 480 interface on a 1280 x 960 target gives
    // 2.0 each way.
    const double scaleX = static_cast<double>(width) / uw, scaleY = static_cast<double>(height) / uh;
    std::uint32_t k = 0;
    // Hands out renderer indices in order from 0 across the whole call, refusing once
    // kMaxRenderers is reached, no renderer hook is set, or the hook declines index k; k then
    // stays where it is.
    const auto nextRenderer = [&](std::uint32_t& out) {
        if (k >= SceneLayerHooks::kMaxRenderers || !hooks.renderer || !hooks.renderer(k)) return false;
        out = k++;
        return true;
    };

    for (std::size_t segment = 0; segment < segmentLayers.size(); ++segment) {
        const Ui2dSceneLayer* layer = segmentLayers[segment];
        if (layer == nullptr) continue;
        PreparedSceneLayer entry;
        entry.layer = layer;
        entry.segment = segment;
        if (layer->scene == 1) {
            const SceneView view = sceneLayerView(*layer);
            DrawListSettings settings;
            settings.offsetX = static_cast<float>(layer->x);
            settings.offsetY = static_cast<float>(layer->y);
            settings.mirror = 0;
            settings.white = layer->flags & 1u;
            settings.noCpuFog = 1;
            settings.mirrorWidth = static_cast<float>(uw);
            settings.greyscale = greyscale ? 1 : 0;
            const std::vector<int> entries = hooks.chainEntries ? hooks.chainEntries() : std::vector<int>{};
            int successes = 0;
            for (const int chainEntry : entries) {
                // A chain layer keeps at most two prepared renderers; entries after the second
                // success are not tried.
                if (successes >= 2) break;
                std::uint32_t renderer = 0;
                if (!nextRenderer(renderer)) break;
                if (hooks.prepareEntry && hooks.prepareEntry(chainEntry, view, settings, renderer)) {
                    entry.renderers.push_back(renderer);
                    ++successes;
                } else {
                    --k;  // given back for the next pass
                }
            }
        } else {
            game::SceneNodeTree* tree = hooks.tree ? hooks.tree(layer->scene) : nullptr;
            if (tree == nullptr) continue;
            // The renderer is asked for first, so that the layer is prepared in its storage; a
            // layer left without one is still prepared (its transforms applied, its pages
            // fetched), in storage of its own.
            std::uint32_t renderer = 0;
            const bool drawn = nextRenderer(renderer);
            ScenePasses* kept = drawn && hooks.passes ? hooks.passes(renderer) : nullptr;
            std::optional<ScenePasses> own;
            if (kept == nullptr) kept = &own.emplace();
            const SceneLayerFrame frame =
                buildSceneLayerFrame(*layer, *tree, 0, materials, static_cast<int>(uw), greyscale, *kept);
            if (drawn) {
                if (hooks.upload) hooks.upload(frame, renderer);
                entry.renderers.push_back(renderer);
            }
        }
        // A layer that ended with no renderer, or whose scissor is empty, is left out of the
        // result.
        if (entry.renderers.empty()) continue;
        entry.scissor = sceneLayerScissor(*layer, scaleX, scaleY, width, height);
        if (entry.scissor.width > 0 && entry.scissor.height > 0) prepared.push_back(std::move(entry));
    }
    return prepared;
}

}  // namespace velmora::render
