#pragma once

// The host application's owner of one running game: it creates the session over the
// installation folder, opens the audio output on the session's sound device, hands the
// session its display callbacks, starts it and then advances it in engine steps, each with
// the step's input from the live devices. It also carries the scripted test hooks of the
// command line, all timed from the moment the save slot was requested.
//
// It draws the game's frames (game_view_render.cpp; the overlay is drawn on top by the
// program) and makes screenshots, save thumbnails and the benchmark from them
// (game_view_capture.cpp); it records sessions, replays recordings and oracle input traces
// (game_view_recording.cpp) and plays the game's movies in the window.

#include <SDL3/SDL.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <map>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/audio_output.h"
#include "app/bench_report.h"
#include "app/post_effects.h"
#include "app/command_line.h"
#include "app/flushed_keys.h"
#include "app/duel_watch.h"
#include "app/game_events_log.h"
#include "app/session_port.h"
#include "app/replay_files.h"
#include "app/session_recording.h"
#include "app/trace_inputs.h"
#include "core/frame_timing.h"
#include "core/game_files.h"
#include "game/session/game_session.h"
#include "game/session/movies.h"
#include "formats/area_scene.h"
#include "game/scene/scene_slots.h"
#include "render/draw_batches.h"
#include "render/environment_animation.h"
#include "render/model_textures.h"
#include "render/scene_view.h"
#include "render/ui_renderer.h"
#include "render/v3de_renderer.h"

namespace velmora::debug {

std::uint64_t steadyMicros();

class GameView {
public:
    // Per-area counts of the last drawn frame, listed by the overlay.
    struct SceneStats {
        std::uint32_t area = 0;
        std::size_t objects = 0;
        std::size_t triangles = 0;
        std::size_t draws = 0;
        std::size_t lit = 0;
    };
    struct Hold {
        std::uint32_t mask = 0;
        std::uint32_t steps = 0;
    };

    // Delays, in steps after the save request.
    static constexpr std::uint32_t kForceFadeAfter = 150;
    static constexpr std::uint32_t kHoldAfter = 60;
    static constexpr std::uint32_t kProgressEvery = 100;

    GameView() = default;
    ~GameView();
    GameView(const GameView&) = delete;
    GameView& operator=(const GameView&) = delete;
    GameView(GameView&&) = delete;
    GameView& operator=(GameView&&) = delete;

    void setTiming(FrameTiming::Mode mode, std::optional<std::uint32_t> seed);
    bool loadRecording(const std::filesystem::path& folder);
    bool loadReplay(const std::filesystem::path& file);
    // Recording and replay (game_view_recording.cpp).
    bool startRecording();
    FrameDigest digest() const;
    bool prepareReplayFiles();
    void checkReplay();
    // For a strict run: why the replay or the recording cannot be trusted (the replay
    // parted from its recording, or the recording lost records); empty when it can.
    std::string strictFailure() const;
    bool init(SDL_GPUDevice* device, SDL_Window* window, const std::filesystem::path& gameDir, std::int32_t slot,
              const std::string& saveFile, bool skipMovies, bool interactive);
    void shutdown();
    void update(float elapsedMs);
    void advance(std::uint32_t steps);
    void step(std::uint64_t nowUs);

    // Input (game_view_input.cpp).
    void handleEvent(const SDL_Event& event);
    void typeCharacter(char c);
    std::uint32_t inputMask() const;
    std::uint32_t mouseButtonMask() const;
    bool liveFirstPressedButton(int device, std::uint32_t& code) const;
    bool firstPressedButton(int device, std::uint32_t& code);

    // The overlay's window (game_view_overlay.cpp).
    void drawUi();

    // The frame (game_view_render.cpp): records one whole frame of the game into the
    // command buffer, which the caller submits.
    void render(SDL_GPUCommandBuffer* commandBuffer, SDL_GPUTexture* target, std::uint32_t width,
                std::uint32_t height);
    bool msaaSupported(int samples) const;
    struct PreparedLayer {
        const render::Ui2dSceneLayer* layer = nullptr;
        const UiRenderer::Segment* segment = nullptr;
        std::vector<V3deRenderer*> renderers;
        std::int32_t scissor[4] = {0, 0, 0, 0};  // x, y, width, height in target pixels
    };
    bool prepareEntry(int entry, const render::SceneView& view, const render::DrawListSettings& settings, float width,
                      float height, V3deRenderer& renderer, std::array<float, 3>* fogColour, SceneStats* stats);
    void prepareSceneLayers(std::uint32_t width, std::uint32_t height);
    bool ensureDepth(std::uint32_t width, std::uint32_t height);
    bool ensureNoiseTextures(std::uint32_t width, std::uint32_t height);
    bool ensureSupersampleTargets(std::uint32_t width, std::uint32_t height, int factor);
    bool ensureLinearDepth(std::uint32_t width, std::uint32_t height);
    bool ensureMsaaTargets(std::uint32_t width, std::uint32_t height, int samples, bool withLinearDepth);
    void resolveSupersample(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* destination, std::uint32_t width,
                            std::uint32_t height);
    int supersampleFactor(std::uint32_t width, std::uint32_t height) const;
    int msaaSamples(std::uint32_t width, std::uint32_t height) const;
    // Screenshots, save thumbnails and the benchmark (game_view_capture.cpp).
    using FrameTimings = BenchFrameTimings;
    void finishThumbnail();
    // Whether the game waits for a frame to be drawn, to keep as a save's thumbnail.
    bool awaitsThumbnail() const { return session && session->thumbnailRefresh; }
    bool saveScreenshot(const std::string& path, std::uint32_t width, std::uint32_t height);
    bool benchFrame(std::uint32_t width, std::uint32_t height, FrameTimings& timings);
    bool bench(std::uint32_t frames, std::uint32_t width, std::uint32_t height, const std::string& csvPath);
    // The reason the last screenshot failed (SDL's error text).
    std::string lastError() const;

    bool sessionQuitRequested() const { return port && port->quitRequested(); }
    bool movieQuitRequested() const;
    // Whether the overlay library has the keyboard (a Dear ImGui context exists and wants it).
    static bool overlayWantsKeyboard();

    // Replacements for the session's new game and save loading, given to the session port
    // by init (tests observe the calls through them); empty: the session's own.
    std::function<void(game::GameSession&)> startGame;
    std::function<bool(game::GameSession&, int slot, std::string& error)> loadSave;
    // The program opens the game at its start menu (a save slot is then asked of the menu);
    // false: the game starts at once, as a view made for a test or a benchmark wants it.
    bool startAtMenu = false;

    SDL_GPUDevice* device = nullptr;
    SDL_Window* window = nullptr;
    SDL_GPUTextureFormat swapchainFormat = SDL_GPU_TEXTUREFORMAT_INVALID;
    std::optional<GameFiles> files;
    std::unique_ptr<game::GameSession> session;
    // The session's operations as the game view reaches them (see session_port.h).
    std::unique_ptr<SessionPort> port;
    // A WindowMoviePlayer, made by init.
    std::unique_ptr<game::MoviePlayer> moviePlayer;
    AudioOutput audioOutput;
    // The frame rendering: the model textures, the render path, the scene source and the
    // render targets (game_view_render.cpp, game_view_capture.cpp).
    std::unique_ptr<ModelTextures> modelTextures;
    std::array<V3deRenderer, 2> entryRenderers;
    std::deque<V3deRenderer> layerRenderers;
    std::vector<PreparedLayer> preparedLayers;
    UiRenderer uiRenderer;
    std::map<std::uint32_t, std::shared_ptr<const formats::Area>> areaCache;
    std::unique_ptr<game::SceneSource> sceneSource;
    struct Target {
        SDL_GPUTexture* texture = nullptr;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        int samples = 1;  // or the supersampling factor
    };
    Target depthTarget, supersampleColour, supersampleHalf, supersampleDepth;
    Target msaaColour, msaaDepth, msaaLinearDepth, linearDepth, frameTexture, frameCopy, benchTarget;
    SsaoRenderer ssao;
    bool ssaoReady = false;
    SsaoRenderer::View ssaoView;
    FilmGrainRenderer filmGrain;
    bool filmGrainReady = false;
    SDL_GPUTransferBuffer* readback = nullptr;
    std::uint32_t readbackCapacity = 0;
    std::uint32_t readbackWidth = 0;
    std::uint32_t readbackHeight = 0;
    bool readbackPending = false;
    double prepMs = 0.0, submitMs = 0.0, batchMs = 0.0, uploadMs = 0.0, encodeMs = 0.0;
    // A screenshot of a deterministic run draws its grain from the step number instead of
    // the program's time, so that the same run gives the same picture.
    bool fixedGrainSeed = false;
    std::uint64_t startUs = steadyMicros();
    // Oracle input trace.
    std::unique_ptr<TraceInputs> traceInputs;
    std::uint32_t traceMask = 0;
    const TraceInputFrame* traceFrame = nullptr;
    std::vector<bool> traceRandUsed;
    bool renderersReady = false;
    std::vector<Hold> holds;
    std::size_t holdIndex = 0;
    std::uint32_t holdStepsDone = 0;
    std::uint32_t slotRequestFrame = 0;
    std::int32_t slot = -1;
    bool slotRequested = false;
    std::int32_t openScreen = -1;
    std::int32_t tagMessage = -1;
    std::int32_t tagMessageAfter = 0;
    bool speakArmed = false;
    std::int32_t speakCharacter = -1;
    std::int32_t speakAfter = 0;
    std::string speakText;
    std::int32_t openScreenAfter = 50;
    // Without --slot: the first step the start menu was seen closed, and whether the wait
    // for it was logged.
    std::optional<std::uint32_t> openScreenFrom;
    bool openScreenWaitLogged = false;
    bool forceNoise = false;
    bool forceFade = false;
    bool forceFadeNoise = false;
    bool forceWeather = false;
    bool forceGrayscale = false;
    std::uint32_t frameCount = 0;
    std::filesystem::path recordFolder;
    std::filesystem::path engineSettingsPath;
    // Session recorder.
    std::optional<SessionRecorder> recorder;
    bool recordFailReported = false;
    std::vector<char> pendingCharacters;
    // Session replay; replayFiles owns the temporary folder named by replayFolder.
    std::optional<SessionRecording> recording;
    std::filesystem::path recordingFolder;
    std::filesystem::path replayFolder;
    ReplayFiles replayFiles;
    RecordedFrame frameInput;
    std::uint32_t replayIdenticalFrames = 0;
    bool replayDiverged = false;
    FrameTiming timing;
    std::optional<std::uint32_t> forcedSeed;
    std::uint64_t clockFirstUs = 0;
    std::uint64_t clockLastUs = 0;
    std::uint32_t clockSteps = 0;
    double clockDtSum = 0.0;
    float clockDtMin = 0.0f;
    float clockDtMax = 0.0f;
    bool paused = false;
    // Under a driver's lockstep each update runs exactly one step, whatever time has passed.
    bool lockstep = false;
    bool escapeHeld = false;
    FlushedKeys flushedKeys;
    float mouseAccX = 0.0f;
    float mouseAccY = 0.0f;
    bool loggedPause = false;
    // The log lines of the game's events (screens, areas, saves; the input when asked).
    GameEventsLog eventsLog;
    // The characters the running fight has set against the player: a fighter killed leaves
    // the fight's set-up before the fight ends, so the log's outcome needs them remembered.
    std::bitset<game::Shooter::kSlotCount> fightOpponents;
    // The duel's fall, remembered for the same lines.
    DuelWatch duelWatch;
    std::uint32_t deviceInput = 0;
    render::EnvironmentAnimation environmentAnimation;
    render::EnvironmentAnimation drawnEnvironmentAnimation;
    std::string statusText;
    std::vector<SceneStats> sceneStats;
    float sceneClearColour[3] = {0.1f, 0.1f, 0.15f};

private:
    // The per-step input (game_view_input.cpp).
    void gatherInput(std::uint64_t nowUs);
    bool holdRunning() const;
    void runTestHooks();
    void runOpenScreenHook();
    void logProgress();
    void logEvents(char typedBefore);
    void observeFight(GameEventsLog::Observation& o);
    void installDisplayControl();
    // The recorder's and the replay's part of a step (game_view_recording.cpp).
    void recordStepInput();
    void recordStepEnd();
    void gatherRecordedInput(std::uint32_t n);
    // The render path's start and end (game_view_render.cpp).
    void initRenderPath();
    void shutdownRenderPath();
    bool prepareScenes(std::uint32_t width, std::uint32_t height, std::vector<std::pair<int, int>>& prepared);
    SDL_GPUTexture* makeTarget(Target& target, SDL_GPUTextureFormat format, SDL_GPUTextureUsageFlags usage,
                               std::uint32_t width, std::uint32_t height, int samples);
    void releaseTarget(Target& target);
    float inputFps() const;
};

// The bytes a text-input event types: characters below 0x80 as they are, two-byte UTF-8
// characters up to 0xFF as their code point; control characters (below 0x20, and 0x7F),
// characters above 0xFF (the game's text is single-byte) and longer or broken sequences
// type nothing.
std::string typedBytes(const char* utf8);

// The steady clock in microseconds.
std::uint64_t steadyMicros();

// SDL's sample count for an asked number of samples: 8 above 7, 4 above 3, 2 above 1, else 1.
SDL_GPUSampleCount msaaSampleCount(int samples);

}  // namespace velmora::debug
