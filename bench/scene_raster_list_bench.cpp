#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "render/draw_batches.h"
#include "render/scene_raster_list.h"
#include "tests/render/raster_fixture.h"

namespace velmora {
namespace {

using render::testing::NodeGeometry;

// A scene of 20,000 triangles: 20 objects of 5 nodes, each node a 10 x 10 grid of cells
// (200 triangles, half of them as quads), lit by 8 lights whose boxes reach every object,
// seen at a 1280 x 960 frame.
struct BusyScene {
    std::shared_ptr<formats::ThreeDoModel> model;
    game::SceneNodeTree tree;
    render::SceneView view;
    render::PipelineSettings settings;
    std::vector<std::uint16_t> pages{1, 2, 3, 4};

    BusyScene() {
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
            formats::Light light = render::testing::pointLight({static_cast<float>(i * 50 - 200), 100.0f, 600.0f},
                                                               {0.0f, -0.6f, 0.8f}, 0.4f, 3000.0f, 500.0f);
            light.points[1] = {-5000.0f, -5000.0f, -5000.0f};
            light.points[2] = {5000.0f, 5000.0f, 5000.0f};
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
    }
};

void BM_SubmitAndBatchScene(benchmark::State& state) {
    BusyScene scene;
    render::LightFade fade;
    scene.settings.lightFade = &fade;
    const render::SceneRasterList::MaterialSource source = [&](const formats::ThreeDoModel&) {
        return render::SceneRasterList::ModelMaterials{scene.pages.data(), scene.pages.size(), nullptr};
    };
    render::DrawListSettings drawSettings;
    drawSettings.fogColour = {40, 50, 60};
    std::uint64_t queued = 0;
    std::uint32_t now = 0;
    for (auto _ : state) {
        scene.settings.fadeTime = now += 33;
        render::SceneRasterList list(scene.view, scene.settings);
        list.submitScene(scene.tree, 0, source, -1);
        const auto batches = render::buildDrawBatches(list, scene.view, drawSettings);
        queued = list.stats.trianglesQueued;
        benchmark::DoNotOptimize(batches.data());
    }
    state.counters["triangles"] = static_cast<double>(queued);
}
BENCHMARK(BM_SubmitAndBatchScene)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
