/*
 * Times how a fresh SceneRasterList takes two kinds of inserted geometry, blob shadows as inserted
 * polygons and an effect sprite pool as billboards. Each benchmark builds its input once outside
 * the timed loop, uses the view from frameView, and makes a new list each iteration, so every run
 * starts from an empty list.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/effects/effect_system.h"
#include "render/billboards.h"
#include "render/inserted_polygons.h"
#include "render/scene_raster_list.h"
#include "tests/render/raster_fixture.h"

namespace velmora {
namespace {

// Starts from the fixture's plain view and sets a 1280 x 960 target with its own far and fog
// distances.
render::SceneView frameView() {
    render::SceneView view = render::testing::plainView();
    view.width = 1280;
    view.height = 960;
    view.farPlane = 7874.0156f;
    view.fogEnd = 7480.315f;
    return view;
}

// The most the blob shadows can lay in a frame: 400 blobs of 5 points, 1000 triangles,
// spread over the view, a tenth of them crossing the near plane.
void BM_SubmitInsertedShadows(benchmark::State& state) {
    game::InsertedPolygons set;
    for (int blob = 0; blob < 400; ++blob) {
        // Twenty blobs per row, x from -300 to 270 in steps of 30; every tenth blob sits at z 1,
        // the others at 50 plus 40 per row, so blob 21 lands at (-270, 90).
        const float x = static_cast<float>((blob % 20) * 30 - 300);
        const float z = blob % 10 == 0 ? 1.0f : static_cast<float>(50 + (blob / 20) * 40);
        const auto first = static_cast<std::uint16_t>(set.points.size());
        set.points.push_back({x - 10, 50, z - 10});
        set.points.push_back({x + 10, 50, z - 10});
        set.points.push_back({x + 10, 50, z + 10});
        set.points.push_back({x - 10, 50, z + 10});
        set.points.push_back({x, 50, z});
        // A fan of four triangles per blob reaches the 1000-triangle cap after 250 blobs; the
        // other 150 blobs add points only.
        for (int e = 0; e < 4 && set.polygons.size() < 1000; ++e) {
            game::InsertedPolygon p;
            // Edge e joins corners e and e + 1 to the centre point; for e = 3 the modulo wraps
            // back to corner 0.
            p.corners = {static_cast<std::uint16_t>(first + e), static_cast<std::uint16_t>(first + (e + 1) % 4),
                         static_cast<std::uint16_t>(first + 4)};
            p.cornerColours = {0x808080, 0x808080, 0x808080};
            p.flags = 0x20008000;
            p.opacity = 0.5f;
            set.polygons.push_back(p);
        }
    }
    const render::SceneView view = frameView();
    const render::PipelineSettings settings = render::testing::plainSettings();
    for (auto _ : state) {
        render::SceneRasterList list(view, settings);
        list.submitInserted(set, {});
        benchmark::DoNotOptimize(list.triangles.data());
    }
}
BENCHMARK(BM_SubmitInsertedShadows)->Unit(benchmark::kMicrosecond);

// A full effect sprite pool (2048 sprites) as billboards.
void BM_SubmitBillboards(benchmark::State& state) {
    auto mesh = std::make_shared<formats::ThreeDoModel>();
    mesh->vertices.resize(4);
    mesh->vertices[2].position = {20, 10, 0};
    mesh->quads.push_back(render::testing::quad(0, 1, 2, 3, 0));
    const game::EffectSpriteModel model{1, mesh};
    std::vector<game::EffectSprite> sprites(game::EffectSystem::kSpriteCount);
    std::vector<const game::EffectSprite*> pointers;
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        sprites[i].model = &model;
        sprites[i].quad = 0;
        // With 2048 sprites at 64 per row and 10 apart, x runs from -320 to 310 and the 32 rows
        // take y from -160 to 150, all at depth 400.
        sprites[i].position = {static_cast<float>(i % 64) * 10 - 320, static_cast<float>(i / 64) * 10 - 160, 400};
        sprites[i].angle = static_cast<float>(i) * 0.01f;
        sprites[i].blendMode = static_cast<std::int16_t>(i % 9);
        pointers.push_back(&sprites[i]);
    }
    const render::SceneView view = frameView();
    const render::PipelineSettings settings = render::testing::plainSettings();
    const auto materials = render::testing::pagesSource({1});
    for (auto _ : state) {
        render::SceneRasterList list(view, settings);
        render::submitBillboards(list, pointers, materials);
        benchmark::DoNotOptimize(list.triangles.data());
    }
}
BENCHMARK(BM_SubmitBillboards)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
