#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "render/model_pages.h"
#include "render/world_entry_frame.h"
#include "tests/integration/game_route.h"

namespace velmora::integration {
namespace {

// The scene queueing of one frame as the program makes it: every loaded entry of the
// active chain, newest area first, seen from the game's camera at 1280 x 720, with the
// textures looked up in the page pool as the program's passes do (without a GPU), each
// entry prepared in the storage its renderer keeps from frame to frame.
struct QueuedFrame {
    PlayedSession g;
    render::ModelPages pages{g.files};
    std::array<render::ScenePasses, 2> passes;
    render::SceneRasterList::MaterialSource materials = [this](const formats::ThreeDoModel& model) {
        return pages.materials(model);
    };

    std::vector<int> entries() {
        std::vector<int> out;
        const game::SceneGraph& graph = g.s().graph;
        for (auto it = graph.activeChain.rbegin(); it != graph.activeChain.rend() && out.size() < 2; ++it) {
            const int e = graph.findEntry(*it);
            if (e >= 0 && graph.entries[static_cast<std::size_t>(e)].state == game::SceneGraph::kEntryInUse)
                out.push_back(e);
        }
        return out;
    }

    const formats::Area* areaOf(int entry) {
        const std::uint32_t id = g.s().graph.entries[static_cast<std::size_t>(entry)].areaId;
        for (const auto& slot : g.s().slots.slots)
            if (slot.area && static_cast<std::uint32_t>(slot.areaId) == id) return slot.area.get();
        return nullptr;
    }

    // The batches' vertex count, so that nothing of the frame is optimised away.
    std::size_t frame() {
        render::SceneView view;
        if (g.s().cameraSystem) {
            const game::CameraSystem& camera = *g.s().cameraSystem;
            view.eye = camera.viewEye;
            view.target = camera.viewTarget;
            view.roll = camera.viewAngle;
            view.fieldOfView = camera.viewFov > 1.0f ? camera.viewFov : 80.0f;
        } else {
            view.fieldOfView = 80.0f;
        }
        view.width = 1280;
        view.height = 720;
        view.nearPlane = 2.0f;
        render::DrawListSettings settings;
        settings.noCpuFog = 1;
        settings.mirrorWidth = 1280.0f;
        std::size_t vertices = 0;
        std::size_t drawn = 0;
        for (const int entry : entries()) {
            const formats::Area* area = areaOf(entry);
            if (area == nullptr) continue;
            const render::WorldEntryFrame built = render::buildWorldEntryFrame(
                g.s(), entry, *area, view, settings, render::EnvironmentAnimation{}, materials, passes[drawn++]);
            for (const render::DrawBatch& batch : built.batches) vertices += batch.vertices.size();
        }
        return vertices;
    }
};

void queueFrames(benchmark::State& state, QueuedFrame& q) {
    if (q.frame() == 0) {
        state.SkipWithError("the frame queued nothing");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(q.frame());
}

// The frame queued in the yard among its passers.
void BM_SubmitYardWithCrowd(benchmark::State& state) {
    QueuedFrame q;
    q.g.recording = false;
    q.g.s().start();
    route::settle(q.g);
    if (!route::walkIntoYard(q.g) || !q.g.s().crowd || q.g.s().crowd->passerCount() == 0) {
        state.SkipWithError("the yard has no passers");
        return;
    }
    queueFrames(state, q);
}
BENCHMARK(BM_SubmitYardWithCrowd)->Unit(benchmark::kMicrosecond);

// The same in the hall, where the game starts.
void BM_SubmitHall(benchmark::State& state) {
    QueuedFrame q;
    q.g.recording = false;
    q.g.s().start();
    route::settle(q.g);
    queueFrames(state, q);
}
BENCHMARK(BM_SubmitHall)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora::integration
