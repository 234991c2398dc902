/*
 * Forwards the game view's requests to its game session: start-up, slot loading, start-menu and
 * screen control, start-up movies, and camera and player read-outs. Hooks set on the port take
 * precedence over the session's own operations, and the menu operations give false when the
 * session has no interface screens.
 */
#include "app/session_port.h"

namespace velmora::debug {

// The startGame hook comes first, then the start menu, then a plain new game.
void SessionPort::start() {
    if (startGame) {
        startGame(session);
        return;
    }
    if (startAtMenu) {
        session.startAtMenu();
        return;
    }
    session.start();
}

bool SessionPort::loadSlot(int slot, std::string& error) {
    // Checked before any hook, so a hook sees only slots 0 to 255; slot 256 gives "save slot 256
    // out of range".
    if (slot < 0 || slot > 255) {
        error = "save slot " + std::to_string(slot) + " out of range";
        return false;
    }
    if (loadSave) return loadSave(session, slot, error);
    if (session.loadScenarioFromSave(slot)) return true;
    // The session's most recent error text is passed on as the reason.
    error = session.errorList.last();
    return false;
}

bool SessionPort::startMenuOpen() const {
    return session.interfaceScreens != nullptr &&
           session.interfaceScreens->slotPresent(game::GameSession::kStartMenuSlot);
}

bool SessionPort::closeStartMenu() {
    return session.interfaceScreens != nullptr && session.interfaceScreens->closeStartMenu();
}

bool SessionPort::openScreen(int screen) {
    if (session.interfaceScreens == nullptr) return false;
    session.interfaceScreens->open(screen, -1, -1);
    // Success is judged by whether the screen is present afterwards.
    return session.interfaceScreens->slotPresent(screen);
}

void SessionPort::playStartupMovies(bool showSplash) {
    if (session.moviePlayer == nullptr) return;
    game::playStartupMovies(*session.moviePlayer, session.skipMovies, session.skipFollowingMovies, showSplash);
}

SessionPort::Camera SessionPort::camera() const {
    Camera c;
    if (!session.cameraSystem) return c;
    const std::int32_t current = session.cameraSystem->current;
    // An out-of-range current index yields the default camera: mode -1 and zeros.
    if (current < 0 || current >= static_cast<std::int32_t>(session.cameraSystem->objects.size())) return c;
    const game::CameraObject& live = session.cameraSystem->live();
    c.mode = live.mode;
    for (int i = 0; i < 3; ++i) {
        c.eye[i] = live.eye[static_cast<std::size_t>(i)];
        c.target[i] = live.target[static_cast<std::size_t>(i)];
    }
    c.fov = live.fov;
    return c;
}

const game::Perso* SessionPort::player() const { return session.persos.player(); }

}  // namespace velmora::debug
