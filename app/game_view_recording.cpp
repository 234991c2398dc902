// The game view's recording, replay and input-trace work: starting the recorder, the
// digest each step leaves, loading a recording or an oracle trace, the replay's private
// copies of the recorded files, and the per-step comparison.

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/game_view.h"
#include "core/install_discovery.h"
#include "game/screens/engine_settings.h"
#include "game/session/session_digest.h"

namespace velmora::debug {

namespace {

// Mask cleared from the recorded input mask before it reaches setInput; the recorded escape state
// goes to the port on its own through setEscape.
constexpr std::uint32_t kEscapeBit = 0x80000000u;
// Number of copies of the recorded key queue head that replace the port's input queue on each
// replayed step.
constexpr std::size_t kQueueCopies = 16;

// Adds in unsigned arithmetic, so overflow wraps modulo 2^32 instead of being signed overflow:
// 2147483647 plus 1 gives -2147483648.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

// On failure only statusText changes and any earlier recording stays loaded. On success the
// divergence state is reset, so a reloaded recording is compared from scratch.
bool GameView::loadRecording(const std::filesystem::path& folder) {
    auto loaded = SessionRecording::load(folder);
    if (!loaded) {
        statusText = loaded.error().message;
        return false;
    }
    recording = std::move(loaded.value());
    recordingFolder = folder;
    replayIdenticalFrames = 0;
    replayDiverged = false;
    const RecordHeader& h = recording->header;
    spdlog::info("Replay: {} frames recorded by {} ({}), seed {}", recording->frames.size(), h.engine,
                 h.measured ? "measured dt" : "dt = 1", h.seed);
    spdlog::info("Replay: {} records read", recording->recordsRead);
    // A different engine version only warns; the replay still loads.
    if (h.engine != engineVersion())
        spdlog::warn("Replay: this engine is {}, the game may diverge from the recording", engineVersion());
    return true;
}

// Works from recordingFolder, so loadRecording must have succeeded first. The copies go under the
// system temporary directory.
bool GameView::prepareReplayFiles() {
    std::error_code ec;
    std::filesystem::path tempRoot = std::filesystem::temp_directory_path(ec);
    if (ec) {
        statusText = "Replay: " + ec.message();
        return false;
    }
    std::string error;
    const bool prepared = replayFiles.prepare(recordingFolder, tempRoot, error);
    // Whatever was made is named here so that shutdown removes it.
    replayFolder = replayFiles.folder();
    if (!prepared) {
        statusText = error;
        return false;
    }
    return true;
}

// Expects a live session and port. With no forcedSeed the seed is the game time at the start, e.g.
// startMs 5000 gives seed 5000.
bool GameView::startRecording() {
    // 1
    RecordHeader header;
    header.engine = std::string(engineVersion());
    header.measured = timing.mode != FrameTiming::Mode::Deterministic;
    header.finishOnExactEnd = session->updater.finishOnExactEnd != 0;
    header.startMs = port->gameTime();
    header.seed = forcedSeed ? *forcedSeed : header.startMs;
    header.slot = slot;
    // The replay forces the recorded seed on every seeding of the generator; the recorded run
    // must seed the same way, or a game reseeded from the clock (a new game started from the
    // start menu) would draw other numbers than its replay.
    port->setForcedSeed(header.seed);
    // 2
    auto created = SessionRecorder::create(recordFolder, header);
    if (!created) {
        statusText = created.error().message;
        return false;
    }
    // 3: the copy never replaces a file already in the folder.
    std::error_code ec;
    const std::filesystem::path games = session->saveFilePath();
    if (!games.empty() && std::filesystem::is_regular_file(games, ec)) {
        // copy_options::none makes copy_file report an error when GAMES already exists in the
        // folder, and that error stops the start of the recording.
        std::filesystem::copy_file(games, recordFolder / "GAMES", std::filesystem::copy_options::none, ec);
        if (ec) {
            statusText = "Record: GAMES: " + ec.message();
            return false;
        }
    }
    // 4: settings that cannot be read leave the recording without them.
    if (auto settings = game::loadEngineSettings(engineSettingsPath)) {
        std::string error;
        if (!game::saveEngineSettings(recordFolder / "engine.ini", settings.value(), &error)) {
            statusText = error;
            return false;
        }
    }
    // 5
    recorder.emplace(std::move(created.value()));
    recordFailReported = false;
    spdlog::info("Record: into {}", pathToUtf8(recordFolder));
    return true;
}

// Without a session the digest is default-constructed and hasGame stays false. The area is the
// first active scene, or 0 when there is none. The player fields are filled only when a player
// exists.
FrameDigest GameView::digest() const {
    FrameDigest d;
    if (!session) return d;
    d.randState = session->random.state;
    const std::vector<std::uint32_t> scenes = port->activeScenes();
    d.area = scenes.empty() ? 0u : scenes.front();
    if (port->playerSlot() >= 0) {
        if (const game::Perso* p = port->player()) {
            d.x = p->position[0];
            d.y = p->position[1];
            d.z = p->position[2];
            d.yaw = p->heading;
        }
    }
    const std::array<std::uint32_t, game::SessionDigest::kFieldCount> all = game::digestSession(*session).values();
    // Only the last kGameFields values of the session digest are kept, in the same order.
    std::copy(all.end() - FrameDigest::kGameFields, all.end(), d.game.begin());
    d.hasGame = true;
    return d;
}

// Compares the live digest of frame frameCount with the recorded one when the recording has a
// digest for that frame. Only the first divergence is logged, and the end message is logged when
// frameCount reaches the recorded frame count.
void GameView::checkReplay() {
    if (!recording) return;
    const std::uint32_t n = frameCount;
    if (const std::optional<FrameDigest> recorded = recording->digest(n)) {
        const FrameDigest live = digest();
        if (sameDigest(live, *recorded)) {
            // The count freezes at the first divergence, so it reports how many frames matched
            // before the first difference.
            if (!replayDiverged) ++replayIdenticalFrames;
        } else if (!replayDiverged) {
            replayDiverged = true;
            const std::string field = firstGameFieldDiffering(live, *recorded);
            spdlog::warn("Replay: divergence at frame {}: rand {:08x} (recorded {:08x}), area {} ({}), player {} {} {} "
                         "yaw {} ({} {} {} yaw {}){}{}",
                         n, live.randState, recorded->randState, live.area, recorded->area, live.x, live.y, live.z,
                         live.yaw, recorded->x, recorded->y, recorded->z, recorded->yaw,
                         field.empty() ? "" : ", first differing game state: ", field);
        }
    }
    if (n == recording->frames.size()) {
        if (replayDiverged)
            spdlog::info("Replay: end of recording at frame {}, divergence above after {} identical frames", n,
                         replayIdenticalFrames);
        else
            spdlog::info("Replay: end of recording at frame {}, all identical", n);
    }
}

// An empty string means no failure. Lost records take precedence, and divergence counts only while
// a recording is loaded.
std::string GameView::strictFailure() const {
    if (recordFailReported) return "Record: the recording lost records";
    if (!recording) return {};
    if (replayDiverged) return "Replay: the replay diverged from the recording";
    return {};
}

bool GameView::loadReplay(const std::filesystem::path& file) {
    // 1
    auto trace = std::make_unique<TraceInputs>();
    std::string error;
    if (!trace->load(pathToUtf8(file), &error)) {
        statusText = error;
        return false;
    }
    // 2
    spdlog::info("Replay: {} trace frames with inputs, up to frame {}", trace->frames.size(), trace->lastFrame);
    spdlog::info("Replay: {} records read", trace->recordsRead);
    // 3
    if (session) {
        port->setFinishOnExactEnd(false);
        if (trace->seed) {
            session->random.forcedSeed = *trace->seed;
            session->random.srand(*trace->seed);
        }
        // The lambda captures this, so it reads traceFrame and traceRandUsed when the session
        // draws a number, not when the trace is loaded.
        session->random.override = [this](unsigned site) -> std::optional<int> {
            return traceRandomValue(traceFrame, traceRandUsed, site);
        };
    }
    // 4
    traceInputs = std::move(trace);
    traceFrame = nullptr;
    traceRandUsed.clear();
    traceMask = 0;
    slot = -1;
    return true;
}

void GameView::recordStepInput() {
    if (!recorder) return;
    // The input is filed under frameCount + 1, the number the step about to run will carry.
    recorder->beginFrame(frameCount + 1, frameInput);
}

void GameView::recordStepEnd() {
    if (!recorder) return;
    recorder->endFrame(digest());
    // The failure is logged once. recordFailReported also makes strictFailure report the loss.
    if (!recorder->writer.ok && !recordFailReported) {
        recordFailReported = true;
        spdlog::error("Record: write failed at frame {}, the rest is lost", frameCount);
    }
}

// The step's input from the loaded recording: live devices never reach the session.
void GameView::gatherRecordedInput(std::uint32_t n) {
    // Expects a loaded recording. Live devices are not read here.
    frameInput = recording->frame(n);
    const std::uint32_t keys = frameInput.inputMask & ~kEscapeBit;
    // Whatever the queue held is replaced by kQueueCopies copies of the recorded head.
    port->inputQueue().assign(kQueueCopies, frameInput.keyQueueHead);
    const std::int32_t ix = frameInput.mouseDx;
    const std::int32_t iy = frameInput.mouseDy;
    // Motion is merged into the first pending entry instead of being queued again: front (10, -3)
    // plus recorded (2, 5) gives (12, 2). An empty queue gets a new entry.
    if (ix != 0 || iy != 0) {
        if (!port->mouseQueue().empty()) {
            auto& front = port->mouseQueue().front();
            front.first = wrapAdd(front.first, ix);
            front.second = wrapAdd(front.second, iy);
        } else {
            port->mouseQueue().emplace_back(ix, iy);
        }
    }
    port->setInput(keys);
    // Typed characters reach the port only while it captures characters, and the check is made for
    // each character.
    for (char c : frameInput.typedCharacters)
        if (port->capturesCharacters()) port->setPendingCharacter(c);
    port->setEscape(frameInput.escape);
    port->setPauseButton(frameInput.pauseButton);
    // The step sees the recorded game clock instead of the live one.
    port->setGameTime(frameInput.timeMs);
}

}  // namespace velmora::debug
