#pragma once

// The game view's reach into the game session, in one place: every operation here reads or
// writes the session's own state or calls its own operations, so the game view depends on
// this one surface rather than on the session's members. Nothing here is the session's own
// behaviour.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/screens/display_modes.h"
#include "game/screens/engine_settings.h"
#include "game/screens/game_settings.h"
#include "game/session/game_session.h"
#include "game/session/menu_host.h"
#include "game/ui/text_surface.h"
#include "formats/bmp.h"

namespace velmora::debug {

class SessionPort {
public:
    explicit SessionPort(game::GameSession& session) : session(session) {}
    SessionPort(const SessionPort&) = delete;
    SessionPort& operator=(const SessionPort&) = delete;

    game::GameSession& session;

    // --- Life cycle -------------------------------------------------------------------
    // A new game (the opening scene script and the scenario's first run) and the loading of
    // a save slot into the running game (false with the error text). When set, these
    // replace the session's own operations (tests watch the calls through them).
    std::function<void(game::GameSession&)> startGame;
    std::function<bool(game::GameSession&, int slot, std::string& error)> loadSave;
    // The session begins at its start menu (the program) rather than in a new game.
    bool startAtMenu = false;
    void start();
    bool loadSlot(int slot, std::string& error);

    // Whether the game began at its start menu: a save slot is then asked of the menu,
    // and waits until the menu can be closed. A game started by the startGame hook has
    // none, and the game view loads a slot directly.
    bool hasStartMenu() const { return session.startedAtMenu; }
    bool startMenuOpen() const;
    // True when the start menu was open and starts closing.
    bool closeStartMenu();
    void setPendingScenarioId(int slot) { session.menuHost->setPendingScenarioId(slot); }
    // True when a screen of that code is open afterwards.
    bool openScreen(int screen);
    bool quitRequested() const { return session.menuHost->quitRequested; }

    // --- Settings and files -----------------------------------------------------------
    game::GameSettings& settings() { return session.settings; }
    game::EngineSettings& engineSettings() { return session.engineSettings; }
    void setSaveFile(const std::filesystem::path& path) { session.saveFileOverride = path; }
    void setEngineSettingsPath(const std::filesystem::path& path) { session.engineSettingsPath = path; }
    void allowWrites() {
        session.settingsWritable = true;
        session.saveFileWritable = true;
    }
    void setFinishOnExactEnd(bool on) { session.updater.finishOnExactEnd = on ? 1 : 0; }
    void enableUiDrawing(bool on) { session.enableUiDrawing(on); }
    void setForcedSeed(std::uint32_t seed) { session.random.forcedSeed = seed; }
    void setMoviePlayer(game::MoviePlayer* player, bool skip) {
        session.moviePlayer = player;
        session.skipMovies = skip;
    }
    void playStartupMovies(bool showSplash);

    // Replaces any callbacks installed before.
    void installDisplayControl(game::GameSession::DisplayControl control, game::KeyCaptureHook capture) {
        session.displayControl = std::move(control);
        session.keyCaptureHook = std::move(capture);
    }

    // --- Per-step input ---------------------------------------------------------------
    // The step's input bits: the screens read them as the character globals' raw input.
    void setInput(std::uint32_t bits) { session.updater.inputEvents = bits; }
    std::deque<std::uint32_t>& inputQueue() { return session.characterHost.inputQueue; }
    std::deque<std::pair<std::int32_t, std::int32_t>>& mouseQueue() { return session.characterHost.mouseQueue; }
    void setPauseButton(bool down) { session.pauseButtonDown = down; }
    // The session's Escape flag is the character globals' pause request: the session opens
    // the pause screen from it at its next step.
    void setEscape(bool down) { session.updater.pauseRequest = down ? 1 : 0; }
    bool capturesCharacters() const { return session.menuHost->captureText; }
    void setPendingCharacter(char c) { session.menuHost->typedChar = c; }
    // Counts the game's input flushes: the character globals' reset counter.
    std::uint32_t inputFlushCount() const { return static_cast<std::uint32_t>(session.updater.resetCounter); }
    int controlProfile() const { return session.menuHost->inputConfigIndex(); }
    bool rightStickAimActive() const { return session.rightStickAimActive(); }
    // The world's game time in milliseconds: the step's time, which the game view writes
    // before every step and a recording starts from.
    void setGameTime(std::uint32_t ms) { session.world.clockNow = static_cast<std::int32_t>(ms); }
    std::uint32_t gameTime() const { return static_cast<std::uint32_t>(session.world.clockNow); }
    std::int32_t elapsedTime() { return session.world.elapsedTime(); }

    // --- Stepping ---------------------------------------------------------------------
    void frame(float dt) { session.frame(dt); }
    bool paused() const { return session.pausedAtStepEnd != 0; }
    float appliedStepTime() const { return session.stepTime; }
    // Whether a line is spoken and how far it is, in ticks: it paces the game speed.
    using Speech = game::GameSession::SpeechClock;
    Speech speechClock() const { return session.speechClock(); }
    std::vector<std::string> errors() const { return session.errors(); }

    // --- Test hooks -------------------------------------------------------------------
    std::int32_t fadeType() const { return session.screenFade.colorMode; }
    void setFadeMode(std::int32_t mode) { session.screenFade.setMode(mode); }
    bool startColorFade(std::int32_t type, std::uint32_t colour, std::int32_t duration, std::int32_t argument) {
        return session.screenFade.startColorFade(type, colour, duration, argument);
    }
    bool fadeNoiseArmed() const { return (session.fadeNoise.active & 1) != 0; }
    void armFadeNoise() { session.armFadeNoise(); }
    bool weatherIdle() const { return session.weather.state == 0; }
    void holdWeather(std::int32_t start, std::int32_t duration, std::int32_t intensity) {
        session.weather.state = 2;
        session.weather.stateStart = start;
        session.weather.stateDuration = duration;
        session.weather.intensity = intensity;
    }
    void startSpeechMorph(std::int32_t character, const std::string& name) {
        session.dialogue.startSpeechMorph(character, name);
    }
    void displayTagMessage(const std::vector<std::int32_t>& messages) { session.displayTagMessage(messages); }

    // --- Read-outs --------------------------------------------------------------------
    std::int32_t playerSlot() const { return session.persos.playerSlot; }
    const game::Perso* player() const;
    // The areas in view, the active one first (the scene graph's active chain).
    std::vector<std::uint32_t> activeScenes() const { return session.graph.activeChain; }
    struct Camera {
        std::int32_t mode = -1;
        float eye[3] = {0.0f, 0.0f, 0.0f};
        float target[3] = {0.0f, 0.0f, 0.0f};
        float fov = 0.0f;
    };
    // The camera system's current camera; mode -1 and zeros without one.
    Camera camera() const;
    // The game's own clock in milliseconds (the in-world time of day), which the frame loop
    // advances; not the step time of gameTime.
    std::uint32_t gameClockMs() const { return static_cast<std::uint32_t>(session.updater.gameClock); }
    audio::SoundDevice& soundDevice() { return session.audio.soundDevice; }

    // --- The frame's drawing ----------------------------------------------------------
    // Whether the session asks for the frame in greys.
    bool greyscale() const { return session.greyscale == 1; }
    // The image the step's texts were drawn into; empty until interface drawing is on.
    const game::TextSurface* textSurface() const { return &session.textPlane; }
    // The cloud overlay's picture of this frame; null when no page shows the clouds.
    std::shared_ptr<const formats::Bitmap> cloudImage() const { return session.cloudImage; }
};

}  // namespace velmora::debug
