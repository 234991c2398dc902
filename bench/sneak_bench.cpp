/*
 * Times two session-level costs on a synthetic installation written to a temporary directory:
 * rebuilding the interface frame while the sneak screen previews an inventory object, and loading
 * a 300-record object catalogue. Both build a GameSession through makeSession and skip with an
 * error when any setup step fails, so the timed loops only run on states whose preconditions were
 * checked first.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "core/game_files.h"
#include "game/session/game_session.h"
#include "tests/support/byte_writer.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

namespace syn = testkit::synthetic;

// Collapses the creation result into a pointer, nullptr on failure, so each caller tests one value
// and skips with its own message.
std::unique_ptr<game::GameSession> makeSession(GameFiles& files) {
    auto created = game::GameSession::create(files);
    return created ? std::move(created.value()) : nullptr;
}

// The sneak screen's inventory with the lantern examined: its preview page drawn as the
// session draws every frame, the model in an interface scene beside the list's texts.
void BM_DrawInventoryWithPreview(benchmark::State& state) {
    testkit::TempDir dir;
    testkit::SyntheticInstall().writeTo(dir.path());
    GameFiles files{dir.path()};
    std::unique_ptr<game::GameSession> session = makeSession(files);
    if (!session) {
        state.SkipWithError("no session on the synthetic installation");
        return;
    }
    session->start();
    session->enableUiDrawing(true);
    for (const std::int16_t id : {syn::kLanternObject, syn::kKeyObject}) session->world.lists.insert(0, id);
    game::I2dScreens& screens = *session->interfaceScreens;
    screens.open(9, -1, -1);
    // The opened screen is found by its slot code; if no instance carries 9, sneak stays null and
    // the check below skips before previewObject is ever called.
    game::I2dScreens::Instance* sneak = nullptr;
    for (game::I2dScreens::Instance& instance : screens.instances) {
        if (instance.slotCode == 9) sneak = &instance;
    }
    if (sneak == nullptr || screens.sneak->previewObject(*sneak, 0) != 1) {
        state.SkipWithError("the preview did not open");
        return;
    }
    // A step loads the fonts, without which no screen is drawn.
    session->frame(1.0f);
    session->buildUiFrame();
    bool preview = false;
    // The scan looks for a scene-layer command among the frame's nodes, since without one the
    // timed loop would measure a page drawn without its model.
    for (const render::Ui2dList::Node& node : session->frameList.insertionOrder()) {
        preview = preview || std::holds_alternative<render::Ui2dSceneLayer>(node.command);
    }
    if (!preview) {
        state.SkipWithError("the preview's model is not drawn");
        return;
    }
    for (auto _ : state) {
        session->buildUiFrame();
        benchmark::DoNotOptimize(session->frameList.nodes.size());
    }
}
BENCHMARK(BM_DrawInventoryWithPreview)->Unit(benchmark::kMicrosecond);

// IAM/OBJECT of 300 records read and parsed into the session's catalogue.
void BM_LoadObjectCatalogue300(benchmark::State& state) {
    testkit::TempDir dir;
    testkit::SyntheticInstall().writeTo(dir.path());
    testkit::ByteWriter w;
    for (std::int16_t id = 0; id < 300; ++id) {
        const std::size_t at = w.size();
        // Each record holds seven 16-bit fields (14 bytes), then 10 + 32 + 224 + 1024 bytes, 1304
        // in all, padded to 2048: record 299 starts at byte 612352 and the file is 614400 bytes.
        w.i16(id).i16(static_cast<std::int16_t>(id % 17)).i16(0).i16(0).i16(0).i16(static_cast<std::int16_t>(id)).i16(0);
        const std::string name = "OBJ" + std::to_string(id);
        w.fixed(name.c_str(), 10).fixed(("Object number " + std::to_string(id)).c_str(), 32).zeros(224);
        w.fixed("A text of some length, as the game's descriptions have.", 1024);
        w.padTo(at + 2048);
    }
    dir.write("IAM/OBJECT", w.take());
    GameFiles files{dir.path()};
    std::unique_ptr<game::GameSession> session = makeSession(files);
    if (!session) {
        state.SkipWithError("no session on the synthetic installation");
        return;
    }
    for (auto _ : state) {
        // Emptying the catalogue each iteration makes objectHeader ask again for the last id, 299,
        // so each iteration pays for filling it.
        session->objectCatalogue = game::GameSession::ObjectCatalogue{};
        benchmark::DoNotOptimize(session->objectHeader(299));
    }
    // After the loop all 300 headers must be present, or the figures are reported as an error.
    if (session->objectCatalogue.headers.size() != 300) state.SkipWithError("the catalogue did not load");
}
BENCHMARK(BM_LoadObjectCatalogue300)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
