#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "render/screen_fade_noise.h"
#include "render/ui2d_list.h"
#include "render/ui_renderer.h"
#include "render/v3de_renderer.h"

namespace velmora {
namespace {

// The CPU side of the UI renderer's upload for a frame at 1280 x 960 during the fade shift
// (its densest step) plus a busy list of lines: what one frame costs before the GPU copy.
void BM_UiGeometryFadeShift1280x960(benchmark::State& state) {
    std::uint32_t seed = 1;
    const std::function<int(unsigned)> random = [&seed](unsigned) {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 0x7FFFu);
    };
    render::ScreenFadeNoise fade;
    fade.start(10000);
    render::Ui2dList list;
    list.shift = fade.apply(10000, 1280, 960, random);
    for (int i = 0; i < 4000; ++i)
        list.queueLine(render::Ui2dLine{i % 1280, i % 960, 0xFF000000u, i % 1280 + 10, i % 960, 0xFFFFFFFFu, 8}, i % 16);
    std::size_t vertices = 0;
    std::size_t shifted = 0;
    for (auto _ : state) {
        const debug::UiGeometry geometry = debug::buildUiGeometry(list, 1280, 960, {});
        vertices = geometry.vertices.size();
        shifted = geometry.shift.size();
        benchmark::DoNotOptimize(geometry.vertices.data());
        benchmark::DoNotOptimize(geometry.shift.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["shift_instances"] = static_cast<double>(shifted);
}
BENCHMARK(BM_UiGeometryFadeShift1280x960)->Unit(benchmark::kMillisecond);

// The 3D renderer's packing of one scene pass: 40,000 lit triangles in 64 batches, into the
// geometry the renderer keeps from upload to upload.
void BM_V3deGeometry40kTriangles(benchmark::State& state) {
    std::vector<render::DrawBatch> batches(64);
    for (std::size_t b = 0; b < batches.size(); ++b) {
        batches[b].flags = static_cast<std::uint32_t>(b);
        batches[b].lights.resize(4);
        for (int v = 0; v < 40000 * 3 / 64; ++v) {
            render::DrawBatchVertex vertex;
            vertex.x = static_cast<float>(v % 1280);
            vertex.y = static_cast<float>(v % 960);
            vertex.depth = 100.0f + static_cast<float>(v % 50);
            vertex.colour = 0xFF808080u;
            vertex.firstLight = static_cast<std::uint32_t>(v % 2);
            vertex.lightCount = 2;
            batches[b].vertices.push_back(vertex);
        }
    }
    debug::V3deRenderer::Frame frame;
    debug::V3deGeometry geometry;
    for (auto _ : state) {
        debug::buildV3deGeometry(batches, frame, geometry);
        benchmark::DoNotOptimize(geometry.vertices.data());
    }
}
BENCHMARK(BM_V3deGeometry40kTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
