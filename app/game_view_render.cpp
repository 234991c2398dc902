// The game view's frame: the interface list, the scene entries of the world view and the
// scene layers of the interface, with the targets that supersampling, multisampling,
// ambient occlusion and the effects that read the picture need.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/frame_choices.h"
#include "app/game_view.h"
#include "game/scene/scene_graph.h"
#include "render/area_colors.h"
#include "render/scene_layers.h"
#include "render/world_entry_frame.h"

namespace velmora::debug {

namespace {

// Shared by depthTarget, supersampleDepth, msaaDepth and every entry and layer renderer, so each
// renderer can draw with any of these depth textures.
constexpr SDL_GPUTextureFormat kDepthFormat = SDL_GPU_TEXTUREFORMAT_D32_FLOAT;
// Format of the view-distance targets, linearDepth and msaaLinearDepth. The entry renderers write
// them as a second colour output when ambient occlusion is on, and the SSAO pass reads them.
constexpr SDL_GPUTextureFormat kLinearDepthFormat = SDL_GPU_TEXTUREFORMAT_R32_FLOAT;

// Wall-clock milliseconds as a double, added into the per-stage timing fields.
double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Scales the whole source rectangle into the whole destination rectangle. Because the destination
// is fully covered, its earlier content is not loaded. It is used for the linear supersample
// downscale and the final nearest-filter copy to the target.
void blit(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* source, std::uint32_t sw, std::uint32_t sh,
          SDL_GPUTexture* destination, std::uint32_t dw, std::uint32_t dh, SDL_GPUFilter filter) {
    SDL_GPUBlitInfo info{};
    info.source.texture = source;
    info.source.w = sw;
    info.source.h = sh;
    info.destination.texture = destination;
    info.destination.w = dw;
    info.destination.h = dh;
    info.load_op = SDL_GPU_LOADOP_DONT_CARE;
    info.filter = filter;
    SDL_BlitGPUTexture(commands, &info);
}

// Copies the top-left w by h texels of level 0 without cycling the destination. If the copy pass
// cannot begin, nothing is copied and the caller is not told.
void copyTexture(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* source, SDL_GPUTexture* destination,
                 std::uint32_t w, std::uint32_t h) {
    SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(commands);
    if (!copy) return;
    SDL_GPUTextureLocation from{};
    from.texture = source;
    SDL_GPUTextureLocation to{};
    to.texture = destination;
    SDL_CopyGPUTextureToTexture(copy, &from, &to, w, h, 1, false);
    SDL_EndGPUCopyPass(copy);
}

// A pass that draws onto the picture as it stands.
SDL_GPURenderPass* beginOnto(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* picture) {
    SDL_GPUColorTargetInfo colour{};
    colour.texture = picture;
    colour.load_op = SDL_GPU_LOADOP_LOAD;
    colour.store_op = SDL_GPU_STOREOP_STORE;
    return SDL_BeginGPURenderPass(commands, &colour, 1, nullptr);
}

}  // namespace

void GameView::initRenderPath() {
    // Tearing down first lets initRenderPath be called again on a view that already has renderers
    // and targets.
    shutdownRenderPath();
    // 7
    modelTextures = std::make_unique<ModelTextures>(device, *files);
    // 8
    sceneSource = std::make_unique<game::GameSceneSource>(*files);
    // 9: without a device nothing is drawn.
    renderersReady = device != nullptr;
    // The model textures and scene source exist even without a device, but renderersReady stays
    // false, so render draws nothing.
    if (!device) return;
    std::string error;
    if (!uiRenderer.init(device, swapchainFormat, &error)) {
        statusText = error;
        renderersReady = false;
    }
    // Every entry renderer is tried even after an earlier one failed. statusText keeps the last
    // error, and any failure leaves renderersReady false.
    for (V3deRenderer& renderer : entryRenderers) {
        if (!renderer.init(device, swapchainFormat, kDepthFormat, &error)) {
            statusText = error;
            renderersReady = false;
        }
    }
    // 10
    error.clear();
    ssaoReady = ssao.init(device, swapchainFormat, &error);
    if (!ssaoReady) spdlog::warn("{}: running without ambient occlusion", error);
    error.clear();
    filmGrainReady = filmGrain.init(device, swapchainFormat, &error);
    if (!filmGrainReady) spdlog::warn("{}: running without film grain", error);
}

void GameView::shutdownRenderPath() {
    // When nothing has been created the function returns before waiting for the GPU, so repeated
    // calls cost nothing.
    const bool anything = renderersReady || modelTextures || readback || depthTarget.texture || benchTarget.texture ||
                          frameTexture.texture || linearDepth.texture || supersampleColour.texture ||
                          msaaColour.texture || !layerRenderers.empty() || ssao.device || filmGrain.device ||
                          uiRenderer.device || entryRenderers[0].device;
    if (!anything) return;
    // Waiting for the GPU to go idle keeps command buffers already submitted from using textures
    // and buffers that are released below.
    if (device) SDL_WaitForGPUIdle(device);
    for (V3deRenderer& renderer : entryRenderers) renderer.shutdown();
    for (V3deRenderer& renderer : layerRenderers) renderer.shutdown();
    layerRenderers.clear();
    preparedLayers.clear();
    ssao.shutdown();
    filmGrain.shutdown();
    ssaoReady = filmGrainReady = false;
    uiRenderer.shutdown();
    // Nulling the device pointers lets the test at the top see these renderers as gone on a later
    // call.
    for (V3deRenderer& renderer : entryRenderers) renderer.device = nullptr;
    uiRenderer.device = nullptr;
    if (modelTextures) modelTextures->clear();
    modelTextures.reset();
    for (Target* t : {&depthTarget, &supersampleColour, &supersampleHalf, &supersampleDepth, &msaaColour, &msaaDepth,
                      &msaaLinearDepth, &linearDepth, &frameTexture, &frameCopy, &benchTarget})
        releaseTarget(*t);
    if (readback && device) SDL_ReleaseGPUTransferBuffer(device, readback);
    readback = nullptr;
    readbackCapacity = 0;
    readbackPending = false;
    renderersReady = false;
}

void GameView::releaseTarget(Target& target) {
    if (target.texture && device) SDL_ReleaseGPUTexture(device, target.texture);
    // Resetting width, height and samples as well makes the next makeTarget create a fresh
    // texture.
    target = Target{};
}

// Reuses the texture when width, height and sample count match. Format and usage are not compared,
// so each Target must always be made with the same format and usage. No device or a zero size
// returns null with the target empty, and so does a failed creation.
SDL_GPUTexture* GameView::makeTarget(Target& target, SDL_GPUTextureFormat format, SDL_GPUTextureUsageFlags usage,
                                     std::uint32_t width, std::uint32_t height, int samples) {
    if (target.texture && target.width == width && target.height == height && target.samples == samples)
        return target.texture;
    releaseTarget(target);
    if (!device || width == 0 || height == 0) return nullptr;
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = format;
    info.usage = usage;
    info.width = width;
    info.height = height;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    info.sample_count = msaaSampleCount(samples);
    target.texture = SDL_CreateGPUTexture(device, &info);
    if (!target.texture) return nullptr;
    target.width = width;
    target.height = height;
    target.samples = samples;
    return target.texture;
}

bool GameView::ensureDepth(std::uint32_t w, std::uint32_t h) {
    return makeTarget(depthTarget, kDepthFormat, SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET, w, h, 1) != nullptr;
}

// frameTexture is the off-screen picture, drawn into and sampled. frameCopy is only sampled: it
// takes a copy of the picture before an effect that reads the picture while drawing onto it.
// Either both exist or neither does.
bool GameView::ensureNoiseTextures(std::uint32_t w, std::uint32_t h) {
    const bool ok =
        makeTarget(frameTexture, swapchainFormat, SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, w, h,
                   1) != nullptr &&
        makeTarget(frameCopy, swapchainFormat, SDL_GPU_TEXTUREUSAGE_SAMPLER, w, h, 1) != nullptr;
    if (!ok) {
        releaseTarget(frameTexture);
        releaseTarget(frameCopy);
    }
    return ok;
}

// Colour and depth are factor times the output size. Factor 4 also makes a half-step target at
// twice the size: 800x600 at 4x gives 3200x2400 colour and depth plus 1600x1200 half. At factor 2
// supersampleHalf is left as it was. Any failure releases all three.
bool GameView::ensureSupersampleTargets(std::uint32_t w, std::uint32_t h, int factor) {
    const std::uint32_t f = static_cast<std::uint32_t>(factor);
    bool ok = makeTarget(supersampleColour, swapchainFormat,
                         SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, w * f, h * f, 1) != nullptr &&
              makeTarget(supersampleDepth, kDepthFormat, SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET, w * f, h * f, 1) !=
                  nullptr;
    if (ok && factor >= 4)
        ok = makeTarget(supersampleHalf, swapchainFormat,
                        SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, w * 2, h * 2, 1) != nullptr;
    if (!ok) {
        releaseTarget(supersampleColour);
        releaseTarget(supersampleDepth);
        releaseTarget(supersampleHalf);
    }
    return ok;
}

// Made at the scene size (sw by sh in render), so it matches the colour target it is drawn
// alongside.
bool GameView::ensureLinearDepth(std::uint32_t w, std::uint32_t h) {
    return makeTarget(linearDepth, kLinearDepthFormat, SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET,
                      w, h, 1) != nullptr;
}

// The multisampled targets are only drawn into and resolved, never sampled. Without occlusion
// msaaLinearDepth is left untouched, and any failure releases all three.
bool GameView::ensureMsaaTargets(std::uint32_t w, std::uint32_t h, int samples, bool withLinearDepth) {
    bool ok = makeTarget(msaaColour, swapchainFormat, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, w, h, samples) != nullptr &&
              makeTarget(msaaDepth, kDepthFormat, SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET, w, h, samples) != nullptr;
    if (ok && withLinearDepth)
        ok = makeTarget(msaaLinearDepth, kLinearDepthFormat, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, w, h, samples) != nullptr;
    if (!ok) {
        releaseTarget(msaaColour);
        releaseTarget(msaaDepth);
        releaseTarget(msaaLinearDepth);
    }
    return ok;
}

void GameView::resolveSupersample(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* destination, std::uint32_t w,
                                  std::uint32_t h) {
    if (!supersampleColour.texture || !destination) return;
    // A 4x target is halved twice with linear filtering. Each halving averages 2x2 texels, whereas
    // a single 4:1 linear blit would read only part of each 4x4 block.
    if (supersampleColour.width == w * 4 && supersampleHalf.texture) {
        blit(commands, supersampleColour.texture, w * 4, h * 4, supersampleHalf.texture, w * 2, h * 2,
             SDL_GPU_FILTER_LINEAR);
        blit(commands, supersampleHalf.texture, w * 2, h * 2, destination, w, h, SDL_GPU_FILTER_LINEAR);
    } else {
        // Any other case is treated as 2x, reading a source twice the output size.
        blit(commands, supersampleColour.texture, w * 2, h * 2, destination, w, h, SDL_GPU_FILTER_LINEAR);
    }
}

int GameView::supersampleFactor(std::uint32_t w, std::uint32_t h) const {
    // Supersampling is off without a session or ready renderers. Otherwise supersampleFactorFor
    // chooses from the setting and the output size.
    if (!session || !renderersReady) return 1;
    return supersampleFactorFor(session->engineSettings.supersampling, w, h);
}

int GameView::msaaSamples(std::uint32_t w, std::uint32_t h) const {
    if (!session) return 1;
    // The msaaSupported callback lets msaaSamplesFor choose a sample count the device accepts,
    // which may differ from the requested one.
    return msaaSamplesFor(session->engineSettings.msaa, w, h, [this](int n) { return msaaSupported(n); });
}

// Returns false when the entry is inactive, its area cannot be fetched, or the frame cannot be
// built. On success the entry's batches are uploaded into the given renderer, with timings added
// to submitMs and uploadMs.
bool GameView::prepareEntry(int entry, const render::SceneView& view, const render::DrawListSettings& settings,
                            float width, float height, V3deRenderer& renderer, std::array<float, 3>* fogColour,
                            SceneStats* stats) {
    // 1
    if (!session || !modelTextures || !entryActive(session->graph, entry)) return false;
    game::SceneGraph& graph = session->graph;
    const game::SceneGraph::Entry& slot = graph.entries[static_cast<std::size_t>(entry)];
    // 2
    std::shared_ptr<const formats::Area> area;
    if (const auto found = areaCache.find(slot.areaId); found != areaCache.end()) {
        area = found->second;
    } else {
        if (!sceneSource) return false;
        auto fetched = sceneSource->area(slot.areaId);
        // A failed or empty fetch is not cached, so it is tried again on the next frame.
        if (!fetched || !fetched.value()) return false;
        area = fetched.value();
        areaCache[slot.areaId] = area;
    }
    // 3
    const auto submitStart = std::chrono::steady_clock::now();
    // Prepared in the renderer's own storage, kept from frame to frame.
    const render::WorldEntryFrame frame = render::buildWorldEntryFrame(
        *session, entry, *area, view, settings, drawnEnvironmentAnimation, modelTextures->source(), renderer.passes);
    submitMs += millisecondsSince(submitStart);
    // 4
    if (!frame.ok) return false;
    V3deRenderer::Frame gpuFrame;
    gpuFrame.width = width;
    gpuFrame.height = height;
    gpuFrame.near = frame.view.nearPlane;
    gpuFrame.far = frame.view.farPlane;
    gpuFrame.fogStart = frame.view.fogStart;
    // The drawn fog ends at the far plane, so geometry at the far plane gets full fog.
    gpuFrame.fogEnd = frame.view.farPlane;
    const std::array<float, 3> fog = colourOfArea(frame.fogColour);
    // The caller receives the colour before any greyscale conversion; prepareScenes applies
    // greyClearColour itself when it derives the clear colour.
    if (fogColour) *fogColour = fog;
    const std::array<float, 3> drawnFog = settings.greyscale ? greyFog(frame.fogColour) : fog;
    gpuFrame.fogRed = drawnFog[0];
    gpuFrame.fogGreen = drawnFog[1];
    gpuFrame.fogBlue = drawnFog[2];
    gpuFrame.greyscale = settings.greyscale;
    // 5
    const auto uploadStart = std::chrono::steady_clock::now();
    renderer.upload(frame.batches, gpuFrame);
    uploadMs += millisecondsSince(uploadStart);
    // 6
    const bool mainEntry = !graph.activeChain.empty() && slot.areaId == graph.activeChain.front();
    // Only the two entry renderers drawing the front area of the active chain set ssaoView; layer
    // renderers never do. Occlusion fades out at 0.6 of the far plane.
    if ((&renderer == &entryRenderers[0] || &renderer == &entryRenderers[1]) && mainEntry) {
        const render::Projection projection = render::setupCameraProjection(frame.view);
        ssaoView = SsaoRenderer::View{width,
                                      height,
                                      projection.scaleX,
                                      projection.scaleY,
                                      projection.centreX,
                                      projection.centreY,
                                      frame.view.fogStart,
                                      0.6f * frame.view.farPlane};
    }
    // 7
    if (stats) {
        stats->area = slot.areaId;
        stats->objects = static_cast<std::size_t>(frame.stats.rootsDrawn);
        stats->triangles = static_cast<std::size_t>(frame.stats.trianglesQueued);
        stats->draws = frame.batches.size();
        stats->lit = static_cast<std::size_t>(frame.stats.rootsLit);
    }
    return true;
}

// Dereferences session, so it needs one. It prepares at most two chain entries into
// entryRenderers[0] and [1] and fills prepared with (entry, renderer index) pairs. It then picks
// the clear colour and prepares the scene layers, and returns whether any entry was prepared.
bool GameView::prepareScenes(std::uint32_t w, std::uint32_t h, std::vector<std::pair<int, int>>& prepared) {
    // 1
    sceneStats.clear();
    prepared.clear();
    game::SceneGraph& graph = session->graph;
    // 2: the decors' pages are taken from the pool before anything else of the frame. The
    // entries keep no clock of their own here, so they go in their fixed order (inferred).
    for (int e = 0; e < static_cast<int>(game::SceneGraph::kEntryCount); ++e) {
        const game::SceneGraph::Entry& slot = graph.entries[static_cast<std::size_t>(e)];
        if (entryActive(graph, e) && !slot.tree.models.empty() && slot.tree.models[0])
            modelTextures->materials(*slot.tree.models[0]);
    }
    // 3 - 7
    const bool greyscale = forceGrayscale || port->greyscale();
    std::vector<bool> dayCycle;
    std::vector<std::array<float, 3>> fogs;
    std::size_t fallback = 0;
    for (const int entry : chainEntries(graph)) {
        if (prepared.size() >= 2) break;
        // An entry listed twice in the chain is prepared only once.
        if (std::any_of(prepared.begin(), prepared.end(), [entry](const auto& p) { return p.first == entry; }))
            continue;
        render::SceneView view;
        if (session->cameraSystem) {
            const game::CameraSystem& camera = *session->cameraSystem;
            view.eye = camera.viewEye;
            view.target = camera.viewTarget;
            view.roll = camera.viewAngle;
            view.fieldOfView = camera.viewFov > 1.0f ? camera.viewFov : 80.0f;
        } else {
            view.fieldOfView = 80.0f;
        }
        view.width = static_cast<std::uint16_t>(std::min<std::uint32_t>(w, 65535));
        view.height = static_cast<std::uint16_t>(std::min<std::uint32_t>(h, 65535));
        view.nearPlane = 2.0f;
        view.keep4By3 = session->engineSettings.widescreen ? 1 : 0;
        render::DrawListSettings settings;
        settings.noCpuFog = 1;
        settings.mirrorWidth = static_cast<float>(w);
        settings.greyscale = greyscale ? 1 : 0;
        // The renderer index is the count of entries prepared so far, so a failed entry does not
        // use one up. With chain 3, 5, 7 and entry 3 failing, 5 takes renderer 0 and 7 takes
        // renderer 1.
        const int i = static_cast<int>(prepared.size());
        std::array<float, 3> fog{};
        SceneStats stats;
        if (!prepareEntry(entry, view, settings, static_cast<float>(w), static_cast<float>(h),
                          entryRenderers[static_cast<std::size_t>(i)], &fog, &stats))
            continue;
        sceneStats.push_back(stats);
        const game::SceneGraph::Entry& slot = graph.entries[static_cast<std::size_t>(entry)];
        // fallback is the index of the prepared entry showing the front area of the active chain,
        // or 0 when neither does.
        if (!graph.activeChain.empty() && slot.areaId == graph.activeChain.front())
            fallback = static_cast<std::size_t>(i);
        const auto cached = areaCache.find(slot.areaId);
        dayCycle.push_back(cached != areaCache.end() && cached->second && cached->second->colorMode == 1);
        fogs.push_back(fog);
        prepared.emplace_back(entry, i);
    }
    // 8
    if (!prepared.empty()) {
        // std::vector<bool> has no contiguous storage to view as a span, so its one or two values
        // are copied into a plain array first.
        bool flags[2] = {dayCycle[0], dayCycle.size() > 1 ? static_cast<bool>(dayCycle[1]) : false};
        const std::size_t c = render::clearColorScene(std::span<const bool>(flags, dayCycle.size()), fallback);
        // The min keeps an index past the last prepared entry on the last fog colour.
        std::array<float, 3> clear = fogs[std::min(c, fogs.size() - 1)];
        if (greyscale) clear = greyClearColour(clear);
        for (int k = 0; k < 3; ++k) sceneClearColour[k] = clear[static_cast<std::size_t>(k)];
    }
    // 9
    prepareSceneLayers(w, h);
    return !prepared.empty();
}

void GameView::prepareSceneLayers(std::uint32_t w, std::uint32_t h) {
    // 1
    preparedLayers.clear();
    // The list is cleared before the checks, so render never draws layers left from an earlier
    // frame.
    if (!session || !renderersReady || !modelTextures) return;
    // 2
    const bool greyscale = forceGrayscale || port->greyscale();
    // An interface size of 0 is raised to 1, so the layer projections never work with a zero size.
    const std::uint32_t uiWidth = static_cast<std::uint32_t>(std::max(uiRenderer.uiWidth, 1));
    const std::uint32_t uiHeight = static_cast<std::uint32_t>(std::max(uiRenderer.uiHeight, 1));
    std::vector<const render::Ui2dSceneLayer*> segmentLayers;
    segmentLayers.reserve(uiRenderer.segments.size());
    for (const UiRenderer::Segment& segment : uiRenderer.segments) segmentLayers.push_back(segment.layer);
    // 4: layer renderers are reused by number; a new one starts the first time it is needed.
    render::SceneLayerHooks hooks;
    // Renderers are kept from frame to frame and indexed by k. When k lies beyond the list, one
    // renderer is appended, up to kMaxRenderers. A failed init is undone and its error goes to
    // statusText.
    hooks.renderer = [this](std::uint32_t k) {
        if (k < layerRenderers.size()) return true;
        if (layerRenderers.size() >= render::SceneLayerHooks::kMaxRenderers) return false;
        // emplace_back can move the existing renderers, so pointers into layerRenderers are taken
        // only after render::prepareSceneLayers has returned.
        V3deRenderer& added = layerRenderers.emplace_back();
        added.depthFormat = kDepthFormat;
        std::string error;
        if (!added.init(device, swapchainFormat, kDepthFormat, &error)) {
            statusText = error;
            added.shutdown();
            layerRenderers.pop_back();
            return false;
        }
        return true;
    };
    hooks.chainEntries = [this]() { return chainEntries(session->graph); };
    hooks.prepareEntry = [this, uiWidth, uiHeight](int entry, const render::SceneView& view,
                                                  const render::DrawListSettings& settings, std::uint32_t k) {
        // Layer entries are prepared at the interface size, with no fog output and no statistics,
        // so sceneStats counts only world entries.
        return prepareEntry(entry, view, settings, static_cast<float>(uiWidth), static_cast<float>(uiHeight),
                            layerRenderers[k], nullptr, nullptr);
    };
    hooks.tree = [this](std::int32_t scene) { return session->uiScenes.tree(scene); };
    hooks.passes = [this](std::uint32_t k) { return k < layerRenderers.size() ? &layerRenderers[k].passes : nullptr; };
    hooks.upload = [this, uiWidth, uiHeight, greyscale](const render::SceneLayerFrame& frame, std::uint32_t k) {
        V3deRenderer::Frame gpuFrame;
        gpuFrame.width = static_cast<float>(uiWidth);
        gpuFrame.height = static_cast<float>(uiHeight);
        gpuFrame.near = frame.nearPlane;
        gpuFrame.far = frame.farPlane;
        gpuFrame.fogStart = frame.fogStart;
        gpuFrame.fogEnd = frame.fogEnd;
        // Layer scenes are given a black fog colour.
        gpuFrame.fogRed = gpuFrame.fogGreen = gpuFrame.fogBlue = 0.0f;
        gpuFrame.greyscale = greyscale ? 1 : 0;
        layerRenderers[k].upload(frame.batches, gpuFrame);
    };
    const std::vector<render::PreparedSceneLayer> layers = render::prepareSceneLayers(
        segmentLayers, uiWidth, uiHeight, w, h, greyscale, modelTextures->source(), hooks);
    // 3: the layers in segment order with their renderers.
    for (const render::PreparedSceneLayer& layer : layers) {
        PreparedLayer out;
        out.layer = layer.layer;
        // render matches this segment pointer by address against each segment while drawing the
        // interface.
        out.segment = &uiRenderer.segments[layer.segment];
        for (const std::uint32_t k : layer.renderers) out.renderers.push_back(&layerRenderers[k]);
        out.scissor[0] = layer.scissor.x;
        out.scissor[1] = layer.scissor.y;
        out.scissor[2] = layer.scissor.width;
        out.scissor[3] = layer.scissor.height;
        preparedLayers.push_back(std::move(out));
    }
}

// Builds and uploads the interface list and the scene entries. It draws the world through the
// optional supersample, multisample and occlusion targets, then runs readback and film grain, and
// draws the interface segments with their noise and scene layers. The result reaches target
// directly or through a final blit.
void GameView::render(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* target, std::uint32_t w, std::uint32_t h) {
    if (!commands || !target) return;
    // 1 - 2
    ensureDepth(w, h);
    preparedLayers.clear();
    // The timings start from zero every frame; prepareEntry adds to submitMs and uploadMs.
    prepMs = submitMs = batchMs = uploadMs = encodeMs = 0.0;
    sceneStats.clear();
    bool prepared = false;
    std::vector<std::pair<int, int>> entries;
    const bool drawing = session && renderersReady;
    const bool sized = w > 0 && h > 0;
    // 3
    if (drawing) {
        // forceNoise overwrites the screen noise state before the interface frame is built, so the
        // forced bands show on this frame.
        if (forceNoise) {
            session->screenNoise.bandPos = 0;
            session->screenNoise.bandsOn = 1;
            session->screenNoise.burst = 8;
        }
        session->buildUiFrame();
        UiRenderer::Sources sources;
        sources.text = port->textSurface();
        game::GameSession* s = session.get();
        // The lambda holds the session's raw pointer for the image lookups made during this
        // upload.
        sources.image = [s](std::int32_t id) { return s->screenImage(id); };
        sources.cloud = port->cloudImage();
        const auto [uiWidth, uiHeight] = session->screenResolution();
        uiRenderer.upload(session->frameList, uiWidth, uiHeight, sources);
    }
    // 4
    if (drawing && sized && modelTextures) {
        const auto prepStart = std::chrono::steady_clock::now();
        session->persos.prepareRender();
        session->buildCharacterShadows();
        prepMs = millisecondsSince(prepStart);
        modelTextures->pages.collect();
        const std::uint64_t clears = modelTextures->pages.generation;
        prepared = prepareScenes(w, h, entries);
        // The generation changes when the pool is cleared. A clear during preparation prepares
        // everything once more against the pool as it now stands, and a second clear is only
        // logged.
        if (modelTextures->pages.generation != clears) {
            spdlog::warn("Game view: frame {}: full texture pool cleared during preparation, preparing again",
                         frameCount);
            const std::uint64_t again = modelTextures->pages.generation;
            prepared = prepareScenes(w, h, entries);
            if (modelTextures->pages.generation != again)
                spdlog::warn("Game view: frame {}: the frame's models do not fit in the texture pool", frameCount);
        }
    }
    // 5
    SDL_GPUTexture* environment = nullptr;
    // The environment texture is the first of the sky model's pages found in the texture list, or
    // null when there is no sky model.
    if (drawing && modelTextures && !session->graph.sky.tree.nodes.empty() && !session->graph.sky.tree.models.empty() &&
        session->graph.sky.tree.models[0]) {
        const render::SceneRasterList::ModelMaterials sky = modelTextures->materials(*session->graph.sky.tree.models[0]);
        for (std::size_t m = 0; m < sky.count && !environment; ++m) {
            const std::uint16_t page = sky.pages[m];
            if (page < modelTextures->textures.size()) environment = modelTextures->textures[page];
        }
    }
    // 6
    const bool readbackWanted = renderersReady && session && session->thumbnailRefresh && sized;
    const bool grainWanted = prepared && filmGrainReady && session->engineSettings.film_grain > 0;
    // 7
    SDL_GPUTexture* picture = target;
    // The picture is drawn off-screen when a later step must read it: readback, film grain or
    // interface noise. If those textures cannot be made, drawing goes straight to target, and each
    // of those steps is then skipped by its picture != target test.
    if (drawing && sized && (readbackWanted || grainWanted || uiRenderer.hasNoise())) {
        if (ensureNoiseTextures(w, h)) picture = frameTexture.texture;
    }
    // 8
    const auto encodeStart = std::chrono::steady_clock::now();
    const bool nearest = session && session->engineSettings.texture_filter == 1;
    for (V3deRenderer& renderer : entryRenderers) renderer.nearestFiltering = nearest;
    for (V3deRenderer& renderer : layerRenderers) renderer.nearestFiltering = nearest;
    // 9
    int factor = drawing && sized ? supersampleFactor(w, h) : 1;
    // A target failure turns supersampling off for this frame only; the next frame tries again.
    if (factor >= 2 && !ensureSupersampleTargets(w, h, factor)) {
        spdlog::warn("Supersampling {}x: targets not created ({}), frame without supersampling", factor,
                     SDL_GetError());
        factor = 1;
    }
    SDL_GPUTexture* sceneColour = factor >= 2 ? supersampleColour.texture : picture;
    SDL_GPUTexture* sceneDepth = factor >= 2 ? supersampleDepth.texture : depthTarget.texture;
    // Scene size: 1280x720 at factor 2 gives 2560x1440, the size that linear depth and the MSAA
    // targets take.
    const std::uint32_t sw = w * static_cast<std::uint32_t>(factor), sh = h * static_cast<std::uint32_t>(factor);
    // 10
    bool occlusion = false;
    int samples = 1;
    if (prepared) {
        if (ssaoReady && session->engineSettings.ambient_occlusion) {
            occlusion = ensureLinearDepth(sw, sh);
            if (!occlusion) spdlog::warn("SSAO: linear depth not created ({})", SDL_GetError());
        }
        samples = msaaSamples(sw, sh);
        if (samples >= 2) {
            // matching is computed before the targets are ensured, so the log line appears only
            // when the multisample targets are created anew, for example after a resize.
            const bool matching = msaaColour.texture && msaaColour.width == sw && msaaColour.height == sh &&
                                  msaaColour.samples == samples &&
                                  (!occlusion || (msaaLinearDepth.texture && msaaLinearDepth.samples == samples &&
                                                  msaaLinearDepth.width == sw && msaaLinearDepth.height == sh));
            if (!ensureMsaaTargets(sw, sh, samples, occlusion)) {
                spdlog::warn("MSAA {}x: targets not created ({}), frame without MSAA", samples, SDL_GetError());
                samples = 1;
            } else if (!matching) {
                spdlog::info("MSAA: {}x requested, {}x used ({} x {})", session->engineSettings.msaa, samples, sw, sh);
            }
        }
    }
    // Maps the sample count to a level: 8 or more gives 3, 4 gives 2, 2 gives 1, and 1 gives 0.
    const int sampleLevel = samples >= 8 ? 3 : samples >= 4 ? 2 : samples >= 2 ? 1 : 0;
    for (V3deRenderer& renderer : entryRenderers) {
        renderer.linearDepthOutput = occlusion;
        renderer.sampleLevel = sampleLevel;
    }
    const bool multisampled = samples >= 2;
    // 11
    SDL_GPUColorTargetInfo colours[2]{};
    // With MSAA the scene is drawn into msaaColour and resolved into sceneColour, which is the
    // supersample target or the picture.
    colours[0].texture = multisampled ? msaaColour.texture : sceneColour;
    colours[0].clear_color = SDL_FColor{sceneClearColour[0], sceneClearColour[1], sceneClearColour[2], 1.0f};
    colours[0].load_op = SDL_GPU_LOADOP_CLEAR;
    // With occlusion the multisampled picture is kept for the second phase. It is resolved
    // into C here as well, although the second phase resolves it again: SDL's Vulkan
    // back end pairs the resolve targets of a pass wrongly when only the second colour
    // target resolves, and the picture would come out as the view distances.
    colours[0].store_op = !multisampled ? SDL_GPU_STOREOP_STORE
                          : occlusion   ? SDL_GPU_STOREOP_RESOLVE_AND_STORE
                                        : SDL_GPU_STOREOP_RESOLVE;
    if (multisampled) colours[0].resolve_texture = sceneColour;
    // Bound only with occlusion, through the colour count of 2 below; with MSAA it resolves into
    // linearDepth, the texture the SSAO pass reads.
    colours[1].texture = multisampled ? msaaLinearDepth.texture : linearDepth.texture;
    colours[1].clear_color = SDL_FColor{0.0f, 0.0f, 0.0f, 0.0f};
    colours[1].load_op = SDL_GPU_LOADOP_CLEAR;
    colours[1].store_op = multisampled ? SDL_GPU_STOREOP_RESOLVE : SDL_GPU_STOREOP_STORE;
    if (multisampled) colours[1].resolve_texture = linearDepth.texture;
    SDL_GPUDepthStencilTargetInfo depth{};
    depth.texture = multisampled ? msaaDepth.texture : sceneDepth;
    depth.clear_depth = 0.0f;
    depth.load_op = SDL_GPU_LOADOP_CLEAR;
    // Depth is stored only with occlusion, because the second phase loads it to draw the remaining
    // ranges against the same depths.
    depth.store_op = occlusion ? SDL_GPU_STOREOP_STORE : SDL_GPU_STOREOP_DONT_CARE;
    depth.stencil_load_op = SDL_GPU_LOADOP_DONT_CARE;
    depth.stencil_store_op = SDL_GPU_STOREOP_DONT_CARE;
    const std::vector<SDL_GPUTexture*> noPages;
    const std::vector<SDL_GPUTexture*>& pages = modelTextures ? modelTextures->textures : noPages;
    if (SDL_GPURenderPass* pass =
            SDL_BeginGPURenderPass(commands, colours, occlusion ? 2 : 1, depth.texture ? &depth : nullptr)) {
        for (const auto& [entry, i] : entries)
            entryRenderers[static_cast<std::size_t>(i)].draw(
                commands, pass, pages, environment, occlusion ? V3deRenderer::kOpaqueRanges : V3deRenderer::kAllRanges);
        SDL_EndGPURenderPass(pass);
    }
    // 12
    if (occlusion) {
        ssao.apply(commands, linearDepth.texture, colours[0].texture, w, h, ssaoView, samples);
        // The second pass binds a single colour target, so the renderers must stop writing linear
        // depth.
        for (V3deRenderer& renderer : entryRenderers) renderer.linearDepthOutput = false;
        SDL_GPUColorTargetInfo again = colours[0];
        again.load_op = SDL_GPU_LOADOP_LOAD;
        again.store_op = multisampled ? SDL_GPU_STOREOP_RESOLVE : SDL_GPU_STOREOP_STORE;
        SDL_GPUDepthStencilTargetInfo depthAgain = depth;
        depthAgain.load_op = SDL_GPU_LOADOP_LOAD;
        // Nothing reads the depth after the second pass, so it is not stored.
        depthAgain.store_op = SDL_GPU_STOREOP_DONT_CARE;
        if (SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &again, 1, &depthAgain)) {
            for (const auto& [entry, i] : entries)
                entryRenderers[static_cast<std::size_t>(i)].draw(commands, pass, pages, environment,
                                                                 V3deRenderer::kOtherRanges);
            SDL_EndGPURenderPass(pass);
        }
    }
    // 13
    if (factor >= 2) resolveSupersample(commands, picture, w, h);
    // 14
    if (readbackWanted && picture == frameTexture.texture && picture != target) {
        const std::optional<std::uint32_t> bytes = readbackBytes(w, h);
        // The download buffer only grows. A failed creation leaves the capacity at 0, so no copy
        // is made this frame.
        if (bytes && readbackCapacity < *bytes) {
            if (readback) SDL_ReleaseGPUTransferBuffer(device, readback);
            SDL_GPUTransferBufferCreateInfo info{};
            info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD;
            info.size = *bytes;
            readback = SDL_CreateGPUTransferBuffer(device, &info);
            readbackCapacity = readback ? *bytes : 0;
        }
        if (bytes && readback && readbackCapacity >= *bytes) {
            if (SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(commands)) {
                SDL_GPUTextureRegion region{};
                region.texture = picture;
                region.w = w;
                region.h = h;
                region.d = 1;
                SDL_GPUTextureTransferInfo into{};
                into.transfer_buffer = readback;
                SDL_DownloadFromGPUTexture(copy, &region, &into);
                SDL_EndGPUCopyPass(copy);
                readbackWidth = w;
                readbackHeight = h;
                // readbackWidth and readbackHeight record the size the buffer was filled with, to
                // go with the pending flag.
                readbackPending = true;
            }
        }
    }
    // 15
    if (grainWanted && picture == frameTexture.texture && picture != target) {
        // Grain reads from the copy and writes onto the picture, because the picture cannot be
        // sampled while it is the pass's render target.
        copyTexture(commands, picture, frameCopy.texture, w, h);
        // A fixed grain seed follows the frame count, so runs repeat; otherwise the seed comes
        // from the milliseconds since startUs.
        const unsigned seed = fixedGrainSeed ? frameCount : filmGrainSeed((steadyMicros() - startUs) / 1000);
        filmGrain.apply(commands, frameCopy.texture, picture, w, h, session->engineSettings.film_grain, seed);
    }
    // 16
    if (drawing) {
        const float vw = static_cast<float>(w), vh = static_cast<float>(h);
        // The shift is drawn from a copy of the picture, so it needs the off-screen picture.
        if (picture != target && uiRenderer.shiftCount > 0) {
            copyTexture(commands, picture, frameCopy.texture, w, h);
            if (SDL_GPURenderPass* pass = beginOnto(commands, picture)) {
                uiRenderer.drawShift(commands, pass, vw, vh, frameCopy.texture);
                SDL_EndGPURenderPass(pass);
            }
        }
        // Segments are drawn in order, each with its interface range, then its noise, then its
        // scene layers, so later segments cover earlier ones.
        for (const UiRenderer::Segment& segment : uiRenderer.segments) {
            if (segment.rangeBegin < segment.rangeEnd) {
                if (SDL_GPURenderPass* pass = beginOnto(commands, picture)) {
                    uiRenderer.draw(commands, pass, vw, vh, static_cast<std::size_t>(segment.rangeBegin),
                                    static_cast<std::size_t>(segment.rangeEnd));
                    SDL_EndGPURenderPass(pass);
                }
            }
            if (segment.noise && segment.noiseCount > 0 && picture != target) {
                copyTexture(commands, picture, frameCopy.texture, w, h);
                if (SDL_GPURenderPass* pass = beginOnto(commands, picture)) {
                    uiRenderer.drawNoise(commands, pass, vw, vh, frameCopy.texture, segment);
                    SDL_EndGPURenderPass(pass);
                }
            }
            // Each layer pass clears the shared output-size depth target, so layers never
            // depth-test against each other. The scissor keeps each layer inside its rectangle.
            if (segment.layer && depthTarget.texture) {
                for (const PreparedLayer& layer : preparedLayers) {
                    if (layer.segment != &segment) continue;
                    SDL_GPUColorTargetInfo colour{};
                    colour.texture = picture;
                    colour.load_op = SDL_GPU_LOADOP_LOAD;
                    colour.store_op = SDL_GPU_STOREOP_STORE;
                    SDL_GPUDepthStencilTargetInfo layerDepth{};
                    layerDepth.texture = depthTarget.texture;
                    layerDepth.clear_depth = 0.0f;
                    layerDepth.load_op = SDL_GPU_LOADOP_CLEAR;
                    layerDepth.store_op = SDL_GPU_STOREOP_DONT_CARE;
                    layerDepth.stencil_load_op = SDL_GPU_LOADOP_DONT_CARE;
                    layerDepth.stencil_store_op = SDL_GPU_STOREOP_DONT_CARE;
                    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &colour, 1, &layerDepth);
                    // A pass that cannot begin skips only this layer.
                    if (!pass) continue;
                    const SDL_Rect scissor{layer.scissor[0], layer.scissor[1], layer.scissor[2], layer.scissor[3]};
                    SDL_SetGPUScissor(pass, &scissor);
                    for (V3deRenderer* renderer : layer.renderers)
                        renderer->draw(commands, pass, pages, environment, V3deRenderer::kAllRanges);
                    SDL_EndGPURenderPass(pass);
                }
            }
        }
    }
    // 17
    if (picture != target) blit(commands, picture, w, h, target, w, h, SDL_GPU_FILTER_NEAREST);
    // 18
    encodeMs = millisecondsSince(encodeStart);
}

}  // namespace velmora::debug
