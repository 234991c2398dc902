#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "render/draw_batches.h"
#include "render/scene_raster_list.h"
#include "render/vertex_lighting.h"
#include "tests/render/raster_fixture.h"

namespace velmora {
namespace {

using render::testing::NodeGeometry;

// A scene of 20,000 triangles: 20 objects of 5 nodes, each node a 10 x 10 grid of cells
// (200 triangles, half of them as quads), lit by 8 lights whose boxes reach every object,
// seen at a 1280 x 960 frame, with its own light fade. With `fadingLights`, the last four
// lights stand at y = 50 and their boxes end at y = 75, which the five objects of the row
// at y = 135 (radius 60) touch while they stand there and leave when they step 10 further:
// every other object keeps all eight lights, as in the scene without.
struct BusyScene {
    static constexpr float kFadingRowY = 135.0f;
    static constexpr float kFadingRowStep = 10.0f;

    std::shared_ptr<formats::ThreeDoModel> model;
    game::SceneNodeTree tree;
    render::SceneView view;
    render::PipelineSettings settings;
    render::LightFade fade;
    std::vector<std::uint16_t> pages{1, 2, 3, 4};
    render::SceneRasterList::MaterialSource source = [this](const formats::ThreeDoModel&) {
        return render::SceneRasterList::ModelMaterials{pages.data(), pages.size(), nullptr};
    };
    render::DrawListSettings draw;
    std::uint32_t now = 0;

    explicit BusyScene(bool fadingLights = false) {
        std::vector<NodeGeometry> nodes;
        for (int object = 0; object < 20; ++object) {
            const auto root = static_cast<std::int32_t>(nodes.size());
            for (int part = 0; part < 5; ++part) {
                NodeGeometry n;
                n.name = "N";
                n.parent = part == 0 ? -1 : root;
                n.position = {static_cast<float>((object % 5) * 120 - 240), static_cast<float>((object / 5) * 90 - 135),
                              static_cast<float>(400 + object * 40)};
                n.offset = {static_cast<float>(part * 4), 0.0f, static_cast<float>(part)};
                n.radius = 60.0f;
                n.flags = part == 4 ? 0x08000000u : 0u;
                for (int y = 0; y <= 10; ++y)
                    for (int x = 0; x <= 10; ++x)
                        n.vertices.push_back(render::testing::vtx(static_cast<float>(x * 5 - 25),
                                                                  static_cast<float>(y * 5 - 25), 0.0f,
                                                                  0x00406080u, {0.0f, 0.3f, -0.95f}));
                for (int y = 0; y < 10; ++y) {
                    for (int x = 0; x < 10; ++x) {
                        const auto a = static_cast<std::uint16_t>(y * 11 + x);
                        const auto material = static_cast<std::uint32_t>((x + y) % 4);
                        if ((x + y) % 2 == 0) {
                            n.quads.push_back(render::testing::quad(a, a + 11, a + 12, a + 1, material));
                        } else {
                            n.triangles.push_back(render::testing::tri(a, a + 11, a + 1, material));
                            n.triangles.push_back(render::testing::tri(a + 1, a + 11, a + 12, material));
                        }
                    }
                }
                nodes.push_back(std::move(n));
            }
        }
        std::vector<formats::Light> lights;
        for (int i = 0; i < 8; ++i) {
            const bool fading = fadingLights && i >= 4;
            formats::Light light = render::testing::pointLight(
                {static_cast<float>(i * 50 - 200), fading ? 50.0f : 100.0f, 600.0f}, {0.0f, -0.6f, 0.8f}, 0.4f,
                3000.0f, 500.0f);
            light.points[1] = {-5000.0f, -5000.0f, -5000.0f};
            light.points[2] = {5000.0f, fading ? 75.0f : 5000.0f, 5000.0f};
            lights.push_back(light);
        }
        model = render::testing::buildModel(nodes, std::move(lights));
        tree = game::SceneNodeTree(model);
        for (std::size_t i = 0; i < tree.nodes.size(); i += 5) tree.nodes[i].objectLighting = true;

        view = render::testing::plainView();
        view.fieldOfView = 80.0f;
        view.width = 1280;
        view.height = 960;
        view.fogStart = 1968.5039f;
        view.fogEnd = 7480.315f;
        view.farPlane = 7874.0156f;
        settings = render::testing::plainSettings();
        settings.vertexLighting = 1;
        settings.enhancedLighting = 1;
        settings.baseColour = 0xFF202020u;
        settings.lightFade = &fade;
        draw.fogColour = {40, 50, 60};
    }
    BusyScene(const BusyScene&) = delete;
    BusyScene& operator=(const BusyScene&) = delete;

    // The row that steps in and out of the fading lights' boxes: out by one step or back.
    void stepFadingRow(bool out) {
        for (std::size_t i = 0; i < tree.nodes.size(); i += 5) {
            float& y = tree.nodes[i].worldPosition[1];
            if (y == kFadingRowY || y == kFadingRowY + kFadingRowStep) y = out ? kFadingRowY + kFadingRowStep : kFadingRowY;
        }
    }

    // Raw weights strictly between 0 and 1 in the light fade: the lights still fading.
    std::size_t fadingWeights() const {
        std::size_t n = 0;
        for (const auto& [key, entry] : fade.objects)
            for (const float w : entry.raw) n += (w > 0.0f && w < 1.0f) ? 1 : 0;
        return n;
    }
};

// The storage of one frame's preparation, kept from frame to frame as a renderer keeps it.
struct FramePreparation {
    render::SceneRasterList list{render::SceneView{}, render::PipelineSettings{}};
    render::DrawBatchBuilder builder;
    std::uint64_t triangles = 0;
    std::uint64_t lightPasses = 0;

    // One frame 33 ms after the scene's last: the list submitted and its batches built.
    void frame(BusyScene& scene) {
        scene.settings.fadeTime = scene.now += 33;
        list.restart(scene.view, scene.settings);
        list.submitScene(scene.tree, 0, scene.source, -1);
        const auto batches = builder.build(list, scene.view, scene.draw);
        benchmark::DoNotOptimize(batches.data());
        triangles = list.stats.trianglesQueued;
        lightPasses = list.stats.lightPasses;
    }

    void report(benchmark::State& state) const {
        state.counters["triangles"] = static_cast<double>(triangles);
        state.counters["lightPasses"] = static_cast<double>(lightPasses);
    }
};

// Every figure is taken with storage that has already prepared frames of this size: the
// first frames of a fresh store fault its pages in from the system, which says how the
// kernel maps memory, not what a frame costs, and varied tenfold from run to run.
void warm(FramePreparation& preparation) {
    BusyScene scene;
    for (int i = 0; i < 3; ++i) preparation.frame(scene);
}

// The first frame of a scene: a scene and light fade never drawn before (every lit object
// gets its fade entry), drawn by a renderer that has drawn frames before.
void BM_SubmitAndBatchSceneFirstFrame(benchmark::State& state) {
    FramePreparation preparation;
    warm(preparation);
    std::optional<BusyScene> scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.reset();
        scene.emplace();
        state.ResumeTiming();
        preparation.frame(*scene);
    }
    preparation.report(state);
}
BENCHMARK(BM_SubmitAndBatchSceneFirstFrame)->Unit(benchmark::kMillisecond);

// Frames while lights fade: five objects step in and out of four lights' boxes every 13
// frames, so that those lights fade in and out without ever finishing (their weights stay
// between 0.066 and 0.924).
void BM_SubmitAndBatchSceneDuringALightFade(benchmark::State& state) {
    FramePreparation preparation;
    warm(preparation);
    BusyScene scene(true);
    scene.stepFadingRow(true);
    preparation.frame(scene);  // the row starts outside the boxes: its weights start at 0
    scene.stepFadingRow(false);
    preparation.frame(scene);
    std::uint64_t frame = 0;
    for (auto _ : state) {
        scene.stepFadingRow((frame++ / 13) % 2 == 1);
        preparation.frame(scene);
    }
    // Five objects, four lights each.
    if (scene.fadingWeights() != 20) state.SkipWithError("the lights are not fading");
    preparation.report(state);
}
BENCHMARK(BM_SubmitAndBatchSceneDuringALightFade)->Unit(benchmark::kMillisecond);

// Frames of a scene whose lights have long settled.
void BM_SubmitAndBatchSceneSteady(benchmark::State& state) {
    FramePreparation preparation;
    warm(preparation);
    BusyScene scene;
    for (int i = 0; i < 20; ++i) preparation.frame(scene);
    for (auto _ : state) preparation.frame(scene);
    preparation.report(state);
}
BENCHMARK(BM_SubmitAndBatchSceneSteady)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
