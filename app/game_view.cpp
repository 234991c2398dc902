/*
 * GameView runs a game session inside the app window. init replaces any previous session,
 * SessionPort, audio output, render path, recording or replay, display callbacks and movie player,
 * then starts the game. update and advance run steps. Each step runs the test hooks, gathers
 * input, advances the port by one frame, feeds the frame clock and the recorder, checks the replay
 * and logs events. shutdown releases these in roughly the reverse order. The port is built on the
 * session and the audio output reads its sound device, so the port and the audio output are always
 * dropped before the session.
 */
#include "app/game_view.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <system_error>

#include "app/app_window.h"
#include "app/window_movie_player.h"
#include "game/screens/i2d_screens.h"
#include "core/install_discovery.h"

namespace velmora::debug {

// The steady clock's epoch is arbitrary, so only differences between these values carry meaning.
std::uint64_t steadyMicros() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The request rounds down to the nearest count SDL offers: 6 gives 4, 3 gives 2, and 1, 0 or any
// negative value gives 1.
SDL_GPUSampleCount msaaSampleCount(int samples) {
    if (samples > 7) return SDL_GPU_SAMPLECOUNT_8;
    if (samples > 3) return SDL_GPU_SAMPLECOUNT_4;
    if (samples > 1) return SDL_GPU_SAMPLECOUNT_2;
    return SDL_GPU_SAMPLECOUNT_1;
}

GameView::~GameView() { shutdown(); }

// The clock is reset against the current time, and the seed is only stored here; it is applied
// when init starts the port.
void GameView::setTiming(FrameTiming::Mode mode, std::optional<std::uint32_t> seed) {
    timing.configure(mode, steadyMicros());
    forcedSeed = seed;
}

bool GameView::init(SDL_GPUDevice* gpu, SDL_Window* win, const std::filesystem::path& gameDir, std::int32_t saveSlot,
                    const std::string& saveFile, bool skipMovies, bool interactive) {
    // 1
    device = gpu;
    window = win;
    // The swapchain format is queried only when both the device and the window exist;
    // msaaSupported later checks this format.
    if (device && window) swapchainFormat = SDL_GetGPUSwapchainTextureFormat(device, window);
    // 2
    if (gameDir.empty()) {
        // On this and every other early return, init reports failure and statusText or the log
        // says why.
        statusText = "Game view: no game installation given";
        return false;
    }
    // 3: a new session goes before the files it points at are replaced.
    audioOutput.close();
    port.reset();
    session.reset();
    files.emplace();
    files->root = gameDir;
    auto created = game::GameSession::create(*files);
    // The error's message becomes the status text shown for a failed start.
    if (!created) {
        statusText = created.error().message;
        return false;
    }
    session = std::move(created.value());
    // The start options are copied onto the new port before start() runs them.
    port = std::make_unique<SessionPort>(*session);
    port->startGame = startGame;
    port->loadSave = loadSave;
    port->startAtMenu = startAtMenu;
    // 4 - 5
    port->setFinishOnExactEnd(recording ? recording->header.finishOnExactEnd
                                        : timing.mode == FrameTiming::Mode::Deterministic);
    port->enableUiDrawing(true);
    // 6
    if (!audioOutput.open(port->soundDevice())) spdlog::warn("Audio: continuing without sound");
    // 7 - 10
    initRenderPath();
    // 11
    if (recording) {
        // A replay loads the recorded slot from private copies of the recorded files.
        slot = recording->header.slot;
        // When the replay files cannot be prepared, init fails with the session already created.
        if (!prepareReplayFiles()) return false;
        // Saves during a replay go to the private copy, so the user's GAMES file is neither read
        // nor changed.
        port->setSaveFile(replayFolder / "GAMES");
    } else {
        slot = saveSlot;
        // An empty name leaves the port's default save file in place.
        if (!saveFile.empty()) port->setSaveFile(pathFromUtf8(saveFile));
    }
    // 12
    installDisplayControl();
    // 13
    if (char* pref = SDL_GetPrefPath("Velmora", "new-velmora")) {
        engineSettingsPath = pathFromUtf8(pref) / "engine.ini";
        SDL_free(pref);
    }
    if (recording) engineSettingsPath = replayFolder / "engine.ini";
    // With no path available, the port is given none.
    if (!engineSettingsPath.empty()) port->setEngineSettingsPath(engineSettingsPath);
    // 14 - 15
    port->allowWrites();
    if (forcedSeed) port->setForcedSeed(*forcedSeed);
    // 16
    const std::uint32_t startMs = timing.timeMs(0, steadyMicros());
    port->setGameTime(startMs);
    // Recording and replay: the recorded start, or a new recording.
    if (recording) {
        // The recorded start time and seed replace the values set just above, so a replay starts
        // from the same state as the recording.
        port->setGameTime(recording->header.startMs);
        port->setForcedSeed(recording->header.seed);
    } else if (!recordFolder.empty()) {
        if (!startRecording()) return false;
    }
    // 17
    port->start();
    // Only a positive engine frame rate replaces the clock's rate; 0 or less keeps the current
    // one.
    if (port->engineSettings().frame_rate > 0) timing.setFrameRate(port->engineSettings().frame_rate);
    // 18
    const std::uint32_t shownSeed = forcedSeed ? *forcedSeed : startMs;
    if (recording)
        spdlog::info("Clock: from the recording");
    else if (timing.mode == FrameTiming::Mode::Deterministic)
        spdlog::info("Clock: deterministic (dt = 1, seed {})", shownSeed);
    else
        spdlog::info("Clock: original (measured dt, {} fps, seed {})", timing.frameRate, shownSeed);
    const game::EngineSettings& engine = port->engineSettings();
    spdlog::info("Engine settings: filtering {}, supersampling {}x, MSAA {}x",
                 engine.texture_filter == 1 ? "nearest" : "bilinear",
                 engine.supersampling, engine.msaa);
    // 19: the sizes are clamped to what a screen can be before the window takes them.
    if (window && port->settings().displayWidth != 0 && port->settings().displayHeight != 0) {
        const auto [width, height] = session->displaySize();
        applyWindowResolution(window, width, height);
    }
    // 20: the window movie player.
    if (port) port->setMoviePlayer(nullptr, skipMovies);
    moviePlayer.reset();
    {
        auto player = std::make_unique<WindowMoviePlayer>(device, window, *files);
        // Both callbacks capture this and read the clear colour and the widescreen setting each
        // time they are called, so later changes reach the movie player.
        player->clearColour = [this]() {
            return std::array<float, 3>{sceneClearColour[0], sceneClearColour[1], sceneClearColour[2]};
        };
        player->keepAspect = [this]() { return port && port->engineSettings().widescreen; };
        moviePlayer = std::move(player);
    }
    port->setMoviePlayer(moviePlayer.get(), skipMovies);
    // 21
    port->playStartupMovies(interactive);
    if (port->startMenuOpen()) spdlog::info("Game view: the start menu is open");
    return true;
}

void GameView::installDisplayControl() {
    game::GameSession::DisplayControl control;
    // The lambdas copy the raw window and device pointers, while the MSAA check captures this so
    // that it reads the current swapchainFormat.
    SDL_Window* win = window;
    SDL_GPUDevice* gpu = device;
    control.displayModes = [win]() {
        int desktopWidth = 0, desktopHeight = 0;
        const auto sizes = windowDisplaySizes(win, &desktopWidth, &desktopHeight);
        return game::selectDisplayModes(sizes, desktopWidth, desktopHeight);
    };
    control.applyDisplayMode = [win](int width, int height) { applyWindowResolution(win, width, height); };
    control.graphicsDeviceName = [gpu]() { return gpuDriverName(gpu); };
    control.msaaSupported = [this](int samples) { return msaaSupported(samples); };
    port->installDisplayControl(std::move(control),
                                [this](int deviceType, std::uint32_t& code) { return firstPressedButton(deviceType, code); });
}

bool GameView::msaaSupported(int samples) const {
    if (!device) return false;
    const SDL_GPUSampleCount count = msaaSampleCount(samples);
    // A sample count counts as supported only if the swapchain format and both 32-bit float
    // formats all accept it; any refusal returns false.
    const SDL_GPUTextureFormat formats[] = {swapchainFormat, SDL_GPU_TEXTUREFORMAT_D32_FLOAT,
                                            SDL_GPU_TEXTUREFORMAT_R32_FLOAT};
    for (SDL_GPUTextureFormat format : formats) {
        if (!SDL_GPUTextureSupportsSampleCount(device, format, count)) return false;
    }
    return true;
}

bool GameView::movieQuitRequested() const {
    // The player is stored as its base type, so the cast yields null, and the result false, when
    // it is absent or of another type.
    const auto* player = dynamic_cast<const WindowMoviePlayer*>(moviePlayer.get());
    return player && player->quitRequested;
}

void GameView::shutdown() {
    // 1 - 2: the recorder closes its file; only a replay folder this view made is removed.
    if (recorder) {
        spdlog::info("Record: {} frames in {}", recorder->writer.frame, pathToUtf8(recordFolder));
        recorder.reset();
    }
    // A replay that ends before all recorded frames have run says where it stopped.
    if (session && recording && frameCount < recording->frames.size())
        spdlog::info("Replay: stopped at frame {} of {}", frameCount, recording->frames.size());
    replayFiles.remove();
    replayFolder.clear();
    // 3
    if (clockSteps >= 2 && clockLastUs > clockFirstUs) {
        const double seconds = static_cast<double>(clockLastUs - clockFirstUs) / 1000000.0;
        spdlog::info("Clock: {} frames in {:.1f} s ({:.2f} per second), mean dt {:.3f} ({:.2f} to {:.2f}), game time "
                     "{:.1f} %",
                     clockSteps, seconds, clockSteps / seconds, clockDtSum / clockSteps,
                     static_cast<double>(clockDtMin), static_cast<double>(clockDtMax),
                     clockDtSum / 30.0 / seconds * 100.0);
        // Resetting the count keeps a second shutdown from logging the same figures again.
        clockSteps = 0;
    }
    // 4
    shutdownRenderPath();
    // 5: the audio thread reads the session's sound device until the output is closed.
    audioOutput.close();
    // 6 - 7
    if (port) port->setMoviePlayer(nullptr, false);
    moviePlayer.reset();
    port.reset();
    session.reset();
}

void GameView::update(float elapsedMs) {
    // 1 - 2
    if (!session) return;
    // While paused, no step runs and the timing is marked as at its first step again.
    if (paused) {
        timing.first = true;
        return;
    }
    // 3
    if (window) {
        // Text input follows the port: it is started only while the game takes characters and
        // stopped as soon as it no longer does.
        const bool active = SDL_TextInputActive(window);
        if (port->capturesCharacters() && !active) SDL_StartTextInput(window);
        else if (!port->capturesCharacters() && active) SDL_StopTextInput(window);
    }
    // 4 - 5
    if (port->engineSettings().frame_rate > 0) timing.setFrameRate(port->engineSettings().frame_rate);
    // In lockstep each update runs exactly one step whatever time has passed; otherwise the clock
    // may ask for none or for several.
    const int n = lockstep ? 1 : timing.stepsDue(elapsedMs);
    for (int i = 0; i < n; ++i) step(steadyMicros());
}

void GameView::advance(std::uint32_t steps) {
    for (std::uint32_t i = 0; i < steps; ++i) {
        // Steps run this way pass time 0 instead of the clock, and a progress line is written
        // every kProgressEvery frames.
        step(0);
        if (session && frameCount % kProgressEvery == 0) logProgress();
    }
}

void GameView::logProgress() {
    // Only the first error's text is written, while the summary line counts all of them.
    const std::vector<std::string> errors = port->errors();
    if (!errors.empty()) spdlog::warn("Game view: error: {}", errors.front());
    const std::vector<std::uint32_t> scenes = port->activeScenes();
    // An empty chain is logged as area -1.
    const long long firstScene = scenes.empty() ? -1LL : static_cast<long long>(scenes.front());
    spdlog::info("Game view: frame {}: start menu {}, chain of {} scene(s) (area {}), player {}, camera mode {}, {} "
                 "error(s)",
                 frameCount, port->startMenuOpen() ? "open" : "closed", scenes.size(), firstScene,
                 port->playerSlot() >= 0 ? "present" : "absent", port->camera().mode, errors.size());
}

void GameView::logEvents(char typedBefore) {
    GameEventsLog::Observation o;
    o.frame = frameCount;
    if (session->interfaceScreens) {
        const game::ui::System& ui = session->interfaceScreens->system;
        for (const auto& instance : session->interfaceScreens->instances) {
            // A screen whose code is out of range is skipped completely, with neither its bit set
            // nor its selection kept.
            if (instance.slotCode < 0 || instance.slotCode >= GameEventsLog::kSlotCodes) continue;
            o.openScreens.set(static_cast<std::size_t>(instance.slotCode));
            // Past the eighth screen, only the open bit is recorded.
            if (o.selectionCount >= o.selections.size()) continue;
            GameEventsLog::Observation::Selection& sel = o.selections[o.selectionCount++];
            sel.slot = instance.slotCode;
            const bool saveList = instance.slotCode == game::StartMenu::kStartMenuSlot ||
                                  instance.slotCode == game::StartMenu::kSaveScreenSlot;
            if (saveList && session->interfaceScreens->startMenu) {
                const game::StartMenu& menu = *session->interfaceScreens->startMenu;
                sel.hasRow = true;
                sel.row = menu.selectedRow;
                // At most 32 characters are copied, so the value-initialised last element stays
                // the terminating 0 and longer names are cut off.
                const std::size_t n = std::min(menu.selectedName.size(), sel.name.size() - 1);
                std::copy_n(menu.selectedName.begin(), n, sel.name.begin());
            }
            // A page, list or entry that cannot be resolved keeps its defaults: page 0, list -1
            // and entry -1.
            if (instance.currentClass < 0 || static_cast<std::size_t>(instance.currentClass) >= ui.classes.size()) continue;
            const game::ui::Class& page = ui.classes[static_cast<std::size_t>(instance.currentClass)];
            sel.page = page.id;
            if (page.currentWidget < 0 || static_cast<std::size_t>(page.currentWidget) >= page.widgets.size()) continue;
            sel.list = page.currentWidget;
            const std::int32_t widget = page.widgets[static_cast<std::size_t>(page.currentWidget)];
            if (widget >= 0 && static_cast<std::size_t>(widget) < ui.widgets.size())
                sel.entry = ui.widgets[static_cast<std::size_t>(widget)].selectedPosition;
        }
    }
    const game::Perso* player = port->playerSlot() >= 0 ? port->player() : nullptr;
    if (player) {
        o.playerPresent = true;
        const std::vector<std::uint32_t>& scenes = session->graph.activeChain;
        // The area is the first scene of the active chain, or 0 when the chain is empty.
        o.area = scenes.empty() ? 0u : scenes.front();
        o.x = player->position[0];
        o.y = player->position[1];
        o.z = player->position[2];
        o.heading = player->heading;
        // Money is reported only when the stat lookup yields a value.
        if (const auto money = session->tagCharacters.getCharacterStat(port->playerSlot(), game::ShopScreen::kMoneyStat, 0)) {
            o.moneyKnown = true;
            o.money = money.value();
        }
    }
    const game::ObjectLists& lists = session->world.lists;
    // A negative count is treated as 0, and at most the first 16 inventory slots are kept.
    const std::size_t carried = static_cast<std::size_t>(std::max<std::int16_t>(lists.count[0], 0));
    for (std::size_t i = 0; i < carried && o.carriedCount < o.carried.size(); ++i) o.carried[o.carriedCount++] = lists.slot(0, i);
    o.dialogue = session->dialogue.dialog != nullptr;
    const int menuState = session->updater.menuState;
    o.dialogueWaits = o.dialogue && (menuState == game::Dialogue::kMenuLine || menuState == game::Dialogue::kMenuLineAnyKey ||
                                     menuState == game::Dialogue::kMenuLineUntilSpoken ||
                                     menuState == game::Dialogue::kMenuChoices || menuState == game::Dialogue::kMenuPrompt);
    // State, entry and text are filled in only while the dialogue waits; otherwise they keep their
    // defaults, so changes outside a wait write nothing.
    if (o.dialogueWaits) {
        o.dialogueState = menuState;
        o.dialogueEntry = session->dialogue.entryId;
        o.dialogueText = session->dialogue.shownText;
    }
    o.fight = session->shooter.active;
    // observeFight must run before the log compares this step, so that a fight's final step still
    // carries its counts.
    observeFight(o);
    duelWatch.observe(session->duel, o);
    if (session->crowd) {
        const game::PasserSystem& crowd = *session->crowd;
        o.vehicleState = crowd.cameraState();
        if (const game::PasserSystem::Slot* vehicle = crowd.cameraSlot()) {
            o.vehicleX = vehicle->body[0];
            o.vehicleY = vehicle->body[1];
            o.vehicleZ = vehicle->body[2];
        }
    }
    o.vehicleFlies = session->sliderDrive && session->sliderDrive->on;
    o.savesWritten = session->menuHost->savesWritten;
    o.lastSavedSlot = session->menuHost->lastSavedSlot;
    o.input = deviceInput;
    o.ignored = flushedKeys.suppressedInputs;
    // The game takes a typed character by clearing it.
    if (typedBefore != 0 && session->menuHost->typedChar == 0) o.typed = typedBefore;
    eventsLog.observe(o, [](const std::string& line) { spdlog::info("{}", line); });
}

// fightOpponents gathers every slot other than the player's that is set up while the fight runs.
// The set survives into the step in which the fight ends, so that step can still count who fell,
// and is cleared afterwards.
void GameView::observeFight(GameEventsLog::Observation& o) {
    const game::Shooter& shooter = session->shooter;
    const std::int32_t player = shooter.playerSlot();
    if (shooter.active) {
        for (std::size_t i = 0; i < shooter.slots.size(); ++i) {
            if (static_cast<std::int32_t>(i) != player && (shooter.slots[i].flags & game::CombatSlot::kSetUp) != 0)
                fightOpponents.set(i);
        }
    }
    // A fight's end leaves the health where it was: the step it ends in still shows who fell.
    if (shooter.active || fightOpponents.any()) {
        // Health below 1 counts as down: 0 is down and 1 is standing. A player slot outside the
        // table never counts as down.
        o.playerDown = player >= 0 && static_cast<std::size_t>(player) < shooter.slots.size() &&
                       shooter.slots[static_cast<std::size_t>(player)].health < 1;
        for (std::size_t i = 0; i < shooter.slots.size(); ++i) {
            if (!fightOpponents.test(i)) continue;
            // Each gathered opponent adds to exactly one of the two counters.
            ++(shooter.slots[i].health < 1 ? o.opponentsDown : o.opponentsStanding);
        }
    }
    // The set is cleared only after the ending step has been counted, so the next fight starts
    // with an empty set.
    if (!shooter.active) fightOpponents.reset();
}

void GameView::runTestHooks() {
    // 2: the save slot, asked of the start menu as soon as it can be closed. A game started
    // without its menu (the test hook) loads the slot directly in the first step.
    if (slot >= 0 && !slotRequested) {
        // Without a start menu the slot is marked as requested even when loading fails, so a
        // failed load is not tried again.
        if (!port->hasStartMenu()) {
            slotRequested = true;
            slotRequestFrame = frameCount;
            std::string error;
            if (port->loadSlot(slot, error))
                spdlog::info("Game view: frame {}: save {} loaded (no start menu)", frameCount, slot);
            else
                spdlog::error("Game view: frame {}: save {} could not be loaded: {}", frameCount, slot, error);
        } else if (port->closeStartMenu()) {
            port->setPendingScenarioId(slot);
            slotRequested = true;
            slotRequestFrame = frameCount;
            spdlog::info("Game view: frame {}: save {} requested from the start menu", frameCount, slot);
        }
    }
    // Before a save has been requested, the hooks below that count from slotRequestFrame are not
    // reached.
    if (!slotRequested) {
        runOpenScreenHook();
        return;
    }
    // 3
    if (forceFade && frameCount == slotRequestFrame + kForceFadeAfter) {
        const std::int32_t previous = port->fadeType();
        port->setFadeMode(1);
        const bool armed = port->startColorFade(1, 0x336699, 60, 0);
        spdlog::info("Game view: frame {}: --force-fade: curtain closed, blue fade {} (previous type: {})", frameCount,
                     armed ? "armed" : "refused", previous);
    }
    // 4
    if (forceFadeNoise && !port->fadeNoiseArmed()) port->armFadeNoise();
    // 5
    if (forceWeather && port->weatherIdle()) port->holdWeather(port->elapsedTime(), 0x3FFFFFFF, 200);
    // 6: the slot reaching the speech is checked; a line for no character is dropped.
    if (speakArmed && frameCount >= slotRequestFrame + static_cast<std::uint32_t>(std::max(speakAfter, 0))) {
        speakArmed = false;
        // A negative character means the player's slot, which may itself be negative when there is
        // no player.
        const std::int32_t character = speakCharacter < 0 ? port->playerSlot() : speakCharacter;
        spdlog::info("Game view: frame {}: --speak: character {} says {}", frameCount, character, speakText);
        if (character >= 0 && character <= 99)
            port->startSpeechMorph(character, speakText);
        else
            spdlog::warn("Game view: --speak: no character in slot {}", character);
    }
    // 7
    if (tagMessage >= 0 && frameCount >= slotRequestFrame + static_cast<std::uint32_t>(std::max(tagMessageAfter, 0))) {
        spdlog::info("Game view: frame {}: --tag-message: DisplayTagMessage({})", frameCount, tagMessage);
        port->displayTagMessage({tagMessage});
        tagMessage = -1;
    }
    runOpenScreenHook();
}

void GameView::runOpenScreenHook() {
    if (openScreen < 0) return;
    // 8: its delay counts from the save's request. Without a save asked for, it counts from
    // the first step on which the start menu is closed (the player has left it by a new
    // game or a load), and the log says once why the screen waits until then.
    if (!slotRequested) {
        // When a slot was asked for but not yet requested, the screen waits for that request
        // instead.
        if (slot >= 0) return;
        if (port->startMenuOpen()) {
            if (!openScreenWaitLogged) {
                openScreenWaitLogged = true;
                spdlog::info("Game view: frame {}: --open-screen: screen {} waits for the start menu to close (no --slot given)",
                             frameCount, openScreen);
            }
            // Clearing the start frame makes the delay restart from zero if the menu opens again.
            openScreenFrom.reset();
            return;
        }
        if (!openScreenFrom) openScreenFrom = frameCount;
    }
    const std::uint32_t from = slotRequested ? slotRequestFrame : *openScreenFrom;
    // Never while the start menu is still closing. A screen opened beside it is refused
    // (the pause screen) or loses its options companion when the menu's release takes its
    // own; the game starts once the menu is gone.
    if (frameCount < from + static_cast<std::uint32_t>(std::max(openScreenAfter, 0)) || port->startMenuOpen()) return;
    if (port->openScreen(openScreen))
        spdlog::info("Game view: frame {}: --open-screen: screen {} open", frameCount, openScreen);
    else
        spdlog::warn("Game view: frame {}: --open-screen: screen {} did not open", frameCount, openScreen);
    // The request is dropped whether or not the screen opened, so it is attempted only once.
    openScreen = -1;
}

void GameView::step(std::uint64_t nowUs) {
    // 1
    if (!session) return;
    // 2 - 8
    runTestHooks();
    // 9
    gatherInput(nowUs);
    // 10 - 11: the recorder's input records; the trace frame answers the step's draws.
    recordStepInput();
    // The step about to run is number frameCount + 1, which is the value frameCount takes when
    // this step ends.
    traceFrame = traceInputs ? traceInputs->frame(frameCount + 1) : nullptr;
    // One flag is kept for each recorded random draw of this frame, all of them cleared.
    traceRandUsed.assign(traceFrame ? traceFrame->rands.size() : 0u, false);
    // 12
    const float dt = frameInput.dt;
    // Clock figures are gathered only with a measured clock, and the first step also seeds the
    // minimum and maximum dt.
    if (timing.mode != FrameTiming::Mode::Deterministic) {
        if (clockSteps == 0) {
            clockFirstUs = nowUs;
            clockDtMin = dt;
            clockDtMax = dt;
        }
        ++clockSteps;
        clockLastUs = nowUs;
        clockDtSum += static_cast<double>(dt);
        clockDtMin = std::min(clockDtMin, dt);
        clockDtMax = std::max(clockDtMax, dt);
    }
    // 13
    const char typedBefore = session->menuHost->typedChar;
    port->frame(dt);
    // The key-flush tracker is updated after the frame, using the number of input flushes the port
    // has made.
    flushedKeys.stepEnded(port->inputFlushCount());
    // 14
    const SessionPort::Speech speech = port->speechClock();
    timing.endFrame(nowUs, FrameClock::Speech{speech.playing, speech.position}, port->paused());
    // 15
    traceFrame = nullptr;
    // The counter is raised before recording, checking and logging, so these name the number of
    // completed steps.
    ++frameCount;
    // 16 - 17: the recorder's digest and the replay check.
    recordStepEnd();
    checkReplay();
    // 18
    if (port->paused() != loggedPause) {
        loggedPause = port->paused();
        spdlog::info("Game view: frame {}: game {}", frameCount, loggedPause ? "suspended (pause)" : "resumed");
    }
    logEvents(typedBefore);
    // 19
    drawnEnvironmentAnimation = environmentAnimation;
    environmentAnimation.advance(port->appliedStepTime());
}

}  // namespace velmora::debug
