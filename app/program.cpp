#include "app/program.h"

#include <SDL3/SDL.h>
#include <spdlog/spdlog.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/app_window.h"
#include "app/batch_run.h"
#include "app/command_line.h"
#include "app/game_log.h"
#include "app/game_view.h"
#include "app/lockstep.h"
#include "app/sound_test.h"
#include "core/game_files.h"
#include "core/install_discovery.h"

namespace velmora::debug {

namespace {

std::string environmentText(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool laterShiftCheck(void* context) {
    auto* w = static_cast<AppWindow*>(context);
    return startupShiftDown(w->device, w->window);
}

// One main-loop turn's drawing: overlay data, the game's frame, the overlay on top.
void drawTurn(AppWindow& app, GameView& view) {
    SDL_GPUCommandBuffer* cmd = SDL_AcquireGPUCommandBuffer(app.device);
    if (!cmd) {
        app.overlay.skip();
        return;
    }
    SDL_GPUTexture* swapchain = nullptr;
    Uint32 width = 0, height = 0;
    if (SDL_WaitAndAcquireGPUSwapchainTexture(cmd, app.window, &swapchain, &width, &height) && swapchain) {
        app.overlay.prepare(cmd);
        view.render(cmd, swapchain, width, height);
        SDL_GPUColorTargetInfo color{};
        color.texture = swapchain;
        color.load_op = SDL_GPU_LOADOP_LOAD;
        color.store_op = SDL_GPU_STOREOP_STORE;
        if (SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(cmd, &color, 1, nullptr)) {
            app.overlay.draw(cmd, pass);
            SDL_EndGPURenderPass(pass);
        }
    } else {
        app.overlay.skip();
    }
    SDL_SubmitGPUCommandBuffer(cmd);
}

}  // namespace

namespace {

int runStages(int argc, const char* const* argv, HostDialogs& dialogs, ProgramReport* report) {
    ProgramReport local;
    ProgramReport& rep = report ? *report : local;

    // 1-2: Shift before anything else, then the log.
    const bool shiftAtStart = systemShiftDown();
    initGameLog("new-velmora.log");

    // 3-5: the environment's folder, the options, the start-up line.
    std::filesystem::path gameDir;
    if (const std::string env = environmentText("VELMORA_GAME_DIR"); !env.empty()) gameDir = pathFromUtf8(env);
    const CommandLine options = parseCommandLine(argc, argv);
    if (options.gameDir) gameDir = pathFromUtf8(*options.gameDir);
    spdlog::info("new-velmora {}", engineVersion());
    for (const auto& w : options.viewerWarnings) spdlog::warn("{}", w);

    // 6: the automatic search.
    const std::filesystem::path iniPath = engineIniPath(preferencesDir());
    {
        const char* base = SDL_GetBasePath();
        gameDir = searchGameDir(gameDir, base ? pathFromUtf8(base) : std::filesystem::path(),
                                pathFromUtf8(environmentText("APPIMAGE")), iniPath);
    }

    // 7: the sound test ends the run. Without a known installation there is nothing to read
    // from, and names must not fall back to the current folder.
    if (!options.play.empty()) {
        if (gameDir.empty()) {
            spdlog::error("Play: {}: Game files: not found: {}", options.play, options.play);
            return 1;
        }
        GameFiles files;
        files.root = gameDir;
        return runSoundTest(files, options.play, options.loop);
    }

    // 8-9: the window.
    const RunDecision run = decideRun(options);
    const bool interactive = !run.unattended;
    AppWindow app;
    if (!app.init(kWindowTitle, kWindowWidth, kWindowHeight)) {
        if (run.dialogs) showFatalError(dialogs, nullptr, std::string("The game window could not be created.\n\n") + SDL_GetError());
        app.shutdown();
        return 1;
    }
    rep.windowOpened = true;

    // 10-11: the folder prompt. A driver's run never waits on it: without a folder the game
    // view cannot start, and says so.
    if (run.dialogs) {
        const bool forced = shiftForcesPrompt(options.frames, shiftAtStart, &laterShiftCheck, &app);
        if (gameDir.empty() || forced) {
            rep.promptShown = true;
            const std::filesystem::path answer = promptGameDir(dialogs, app.window, gameDir);
            if (acceptPromptAnswer(dialogs, answer, gameDir, iniPath) == PromptAnswer::None) {
                app.shutdown();
                return 0;
            }
        }
    }

    // 12-13
    for (const auto& w : run.warnings) spdlog::warn("{}", w);
    GameView view;
    view.setTiming(run.deterministicClock ? FrameTiming::Mode::Deterministic : FrameTiming::Mode::Measured, run.seed);

    // 14-15
    bool replayIsRecording = false;
    if (!options.replay.empty() && SessionRecording::isRecording(pathFromUtf8(options.replay))) {
        replayIsRecording = true;
        if (!view.loadRecording(pathFromUtf8(options.replay))) {
            spdlog::error("Replay: {}", view.statusText);
            app.shutdown();
            return 1;
        }
        if (options.slot >= 0 || !options.save.empty())
            spdlog::warn("--save, --slot: no effect, the recording's are used");
    }
    if (!options.record.empty()) {
        if (!options.replay.empty()) spdlog::warn("--record: no effect with --replay");
        else view.recordFolder = pathFromUtf8(options.record);
    }

    // 16: the game opens at its start menu; --slot closes it and loads the slot.
    view.startAtMenu = true;
    if (!view.init(app.device, app.window, gameDir, options.slot, options.save, run.skipMovies, interactive)) {
        spdlog::error("Game: {}", view.statusText);
        if (run.dialogs) showFatalError(dialogs, app.window, "The game could not start.\n\n" + view.statusText);
        view.shutdown();
        app.shutdown();
        return 1;
    }

    // 17
    if (!options.replay.empty() && !replayIsRecording) {
        if (!view.loadReplay(pathFromUtf8(options.replay))) {
            spdlog::error("Replay: {}", view.statusText);
            view.shutdown();
            app.shutdown();
            return 1;
        }
    }

    // 18-19: the test hooks. A negative step count reads as 0 (one step).
    for (const InputHold& hold : options.holds)
        view.holds.push_back({hold.mask, static_cast<std::uint32_t>(std::max(hold.steps, 0))});
    if (options.openScreen >= 0) {
        view.openScreen = options.openScreen;
        view.openScreenAfter = options.openScreenAfter;
    }
    if (!options.speakText.empty()) {
        view.speakCharacter = options.speakCharacter;
        view.speakText = options.speakText;
        view.speakAfter = options.speakSteps;
        view.speakArmed = true;
    }
    if (options.tagMessage >= 0) {
        view.tagMessage = options.tagMessage;
        view.tagMessageAfter = options.tagMessageSteps;
    }
    view.forceGrayscale = options.forceGrayscale;
    view.forceNoise = options.forceNoise;
    view.forceFade = options.forceFade;
    view.forceFadeNoise = options.forceFadeNoise;
    view.forceWeather = options.forceWeather;
    view.eventsLog.logInput = options.logInput;
    view.lockstep = options.lockstep;
    if (!options.debug) app.overlay.visible = false;

    // 20: a batch run steps the game, then writes its screenshots or runs the benchmark.
    if (run.batch) {
        const BatchPlan plan = planBatch(options.runFrames, options.screenshotSequence, options.bench, options.screenshot);
        const bool ok = runBatch(view, plan, options.screenshot, static_cast<std::uint32_t>(std::max(options.bench, 0)),
                                 options.benchCsv, [](const std::string& line) { spdlog::info("{}", line); });
        const std::string strict = options.strictReplay ? view.strictFailure() : std::string();
        if (!strict.empty()) spdlog::error("{}", strict);
        view.shutdown();
        app.shutdown();
        return ok && strict.empty() ? 0 : 1;
    }

    // The main loop. Under a driver's lockstep each turn waits for its grant, and a quit asked
    // meanwhile (SIGTERM, which SDL turns into a quit event as it pumps) ends the run. A movie
    // or the splash takes that event from the queue while it plays (the start-up ones before
    // the first turn): what it took is asked too, or the program would wait for a grant that
    // a driver waiting for it to end never gives.
    std::optional<LockstepTurns> lockstep;
    if (options.lockstep) lockstep.emplace(STDIN_FILENO, stdout);
    const auto quitAsked = [&view] {
        SDL_PumpEvents();
        return SDL_HasEvent(SDL_EVENT_QUIT) || view.movieQuitRequested();
    };
    bool quit = false;
    std::uint64_t turns = 0;
    const double frequency = double(SDL_GetPerformanceFrequency());
    Uint64 previous = SDL_GetPerformanceCounter();
    for (;;) {
        if (lockstep) {
            if (lockstep->await(quitAsked) != LockstepTurns::Grant::Turn) break;
            // A round trip to the display first: every key and mouse move the driver sent
            // before it granted the turn has then arrived, and this turn's step sees it.
            SDL_SyncWindow(app.window);
        }
        const Uint64 turnStartNs = SDL_GetTicksNS();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            app.overlay.processEvent(event);
            view.handleEvent(event);
            if (event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat) {
                if (event.key.key == SDLK_F11) {
                    const bool fullscreen = (SDL_GetWindowFlags(app.window) & SDL_WINDOW_FULLSCREEN) != 0;
                    SDL_SetWindowFullscreen(app.window, !fullscreen);
                } else if (event.key.key == SDLK_F1) {
                    app.overlay.visible = !app.overlay.visible;
                }
            }
            if (event.type == SDL_EVENT_QUIT) quit = true;
        }
        if (view.sessionQuitRequested() || view.movieQuitRequested()) quit = true;

        const Uint64 now = SDL_GetPerformanceCounter();
        const bool wantRelative =
            !app.overlay.visible && (SDL_GetWindowFlags(app.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
        if (SDL_GetWindowRelativeMouseMode(app.window) != wantRelative)
            SDL_SetWindowRelativeMouseMode(app.window, wantRelative);
        const float elapsedMs = float(double(now - previous) * 1000.0 / frequency);
        previous = now;

        view.update(elapsedMs);
        app.overlay.newFrame(elapsedMs);
        if (app.overlay.visible) view.drawUi();
        // A turn a driver did not want drawn is drawn all the same while the game waits for
        // a picture of itself: a save's thumbnail is taken from the frame drawn after the step
        // that asked for it.
        if (!lockstep || lockstep->drawn() || view.awaitsThumbnail()) {
            drawTurn(app, view);
            view.finishThumbnail();
            if (options.pace > 0) SDL_DelayPrecise(paceDelayNs(SDL_GetTicksNS() - turnStartNs, options.pace));
        } else {
            app.overlay.skip();
        }
        if (lockstep) lockstep->finish(view.frameCount);

        ++turns;
        rep.turns = turns;
        if (options.frames >= 0) {
            if (turns >= std::uint64_t(options.frames) || quit) break;
        } else if (quit) {
            break;
        }
    }

    // An opt-in strict run fails when the replay or the recording cannot be trusted.
    const std::string strict = options.strictReplay ? view.strictFailure() : std::string();
    if (!strict.empty()) spdlog::error("{}", strict);

    view.shutdown();
    app.shutdown();
    return strict.empty() ? 0 : 1;
}

}  // namespace

int runProgram(int argc, const char* const* argv, HostDialogs& dialogs, ProgramReport* report) {
    const int status = runStages(argc, argv, dialogs, report);
    // The last lines reach the log file even when the process ends right after.
    if (auto logger = spdlog::default_logger()) logger->flush();
    return status;
}

}  // namespace velmora::debug
