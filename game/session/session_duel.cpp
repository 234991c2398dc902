// The duel's side of the session: its host and the hooks it calls.

#include <string_view>

#include "game/characters/camera_system.h"
#include "game/characters/character_physics.h"
#include "game/screens/hud.h"
#include "game/session/game_session.h"

namespace velmora::game {

// Each host method reaches the session through its session pointer, which must be set before the
// duel calls it.
void GameSession::DuelHost::startDuelCamera(const CameraModeRequest& request) {
    session->characterHost.setCameraMode(request);
}

void GameSession::DuelHost::startDuelScene() { session->loadScptDataScene("fight.SCX"); }

void GameSession::DuelHost::initializeHud() {
    if (session->hud) session->hud->initializeGauges();
}

void GameSession::DuelHost::setScreenFadeMode(int mode) { session->screenFade.setMode(mode); }

// The comparison is exact, letter case included, and a null text does nothing.
void GameSession::DuelHost::presentation(const char* text) {
    // The whole text, letter case included; every other step has nothing to do here.
    if (text != nullptr && std::string_view(text) == Duel::kReturnToAdventure) session->loadScptDataScene("aventure.SCX");
}

void GameSession::wireDuel() {
    // With no physics the test reports no hit. hit is written only when an object is struck.
    duel.segmentTest = [this](const Duel::Vec3& from, const Duel::Vec3& to, Duel::Vec3& hit) {  // 49
        if (!physics) return false;
        CollisionQueries::Segment result;
        result.ref = ObjectRef{};
        if (!physics->queries.intersectSegmentObjects(from, to, result, false)) return false;
        hit = result.point;
        return true;
    };
    // This hook is installed only if physics exists at wiring time. Physics created later does not
    // get it.
    if (physics) {
        physics->afterDuelMove = [this](Perso& perso) { duel.separateOverlappingPersos(perso); };  // 92
    }
    duel.gameClock = [this] { return static_cast<std::uint32_t>(world.elapsedTime()); };  // 93
    duel.bankReload = [this] { loop->engine.loadPersoAnimBank(); };                        // 94
}

// Clears the duel's hooks, puts back its default host and drops the duel pointers held by the
// updater, character host and world. Physics may already be gone, so its hook is cleared only when
// physics is present.
void GameSession::unwireDuel() {
    duel.segmentTest = nullptr;
    duel.gameClock = nullptr;
    duel.bankReload = nullptr;
    duel.host = &duel.defaultHost;
    if (physics) physics->afterDuelMove = nullptr;
    updater.duel = nullptr;
    characterHost.duel = nullptr;
    world.duel = nullptr;
}

}  // namespace velmora::game
