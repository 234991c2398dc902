#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/ui/cloud_overlay.h"
#include "game/ui/ui_draw.h"
#include "tests/game/ui/ui_test_tables.h"

namespace velmora {
namespace {

std::vector<std::uint8_t> cloudPicture() {
    std::vector<std::uint8_t> b(54 + 1024 + 65536, 0);
    b[18] = 0x00, b[19] = 0x01;  // width 256
    b[22] = 0x00, b[23] = 0x01;  // height 256
    for (std::size_t i = 0; i < 65536; ++i) {
        const std::size_t x = i % 256, y = i / 256;
        b[54 + 1024 + i] = static_cast<std::uint8_t>((x * 7) ^ (y * 13) ^ ((x * y) >> 5));
    }
    return b;
}

// One frame of the start menu's clouds, converted for the renderer as the session does.
void BM_CloudOverlayFrame(benchmark::State& state) {
    auto overlay = game::CloudOverlay::load(cloudPicture()).value();
    overlay.setMargin(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        overlay.render();
        benchmark::DoNotOptimize(overlay.rgba());
    }
}
BENCHMARK(BM_CloudOverlayFrame)->Arg(0)->Arg(160)->Unit(benchmark::kMillisecond);

// A tiled page of four lists holding 20 elements with bitmap pieces, coloured quads,
// frames and arrows, the way an options or shop page is built; no fonts, so the texts are
// laid out to nothing.
void BM_DrawPageOf20Elements(benchmark::State& state) {
    using namespace game::ui;
    test::TestTables t;
    std::vector<std::int32_t> lists;
    const std::uint32_t styles[] = {kStyleBitmapPiece, kStyleColouredQuad | kStyleFrame,
                                    kStyleBitmapPiece | kStyleArrowLeft | kStyleArrowRight,
                                    kStyleDimQuad | kStyleArrowIndicator};
    for (int l = 0; l < 4; ++l) {
        std::vector<std::int32_t> elements;
        for (int i = 0; i < 5; ++i) {
            const int e = t.element();
            t.elementDefs[static_cast<std::size_t>(e)].styleFlags = kSecondWordBit | styles[l];
            t.elementDisplay[static_cast<std::size_t>(e)] = {static_cast<std::int16_t>(40 + 150 * l),
                                                             static_cast<std::int16_t>(60 + 70 * i), 120, 40, 200, 180,
                                                             60, 6, 0, nullptr, 0xFF, 0, 0, 0, 0, 240};
            elements.push_back(e);
        }
        lists.push_back(t.widget({elements[0], elements[1], elements[2], elements[3], elements[4]}));
    }
    t.page(-1, {lists[0], lists[1], lists[2], lists[3]}, 0);
    t.classDefs[0].renderFlags = kSecondWordBit | kRenderDimQuad;
    System ui(t.set());
    Instance instance;
    instance.currentClass = 0;
    render::Ui2dList list;
    for (auto _ : state) {
        list.clear();
        UiDrawEnv env;
        env.text.width = 1280;
        env.text.height = 960;
        env.target = &list;
        env.screenImage = 1;
        env.fade = 200;
        drawInstance(ui, instance, env);
        benchmark::DoNotOptimize(list.nodes.size());
    }
}
BENCHMARK(BM_DrawPageOf20Elements)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
