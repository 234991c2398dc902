#include <algorithm>

#include "game/session/game_session.h"

namespace velmora::game {


// ---- Loop host ------------------------------------------------------------------------
// The camera system, the vehicle drive, the shooting mode, the interface screens and the
// text host are not there yet: the operations that reach them answer as absent.

bool GameSession::LoopHost::cameraFollowEnabled() { return false; }

void GameSession::LoopHost::cameraCut(const World::Listener::CameraCut&) { session->absent("CameraCut"); }

void GameSession::LoopHost::pollInput() {
    if (session->interfaceScreens != nullptr) session->interfaceScreens->pollInput();
}

bool GameSession::LoopHost::presentation(std::uint16_t opcode, std::span<const std::int32_t> operands,
                                         const vm::TagContext& context) {
    GameSession& s = *session;
    switch (opcode) {
    case kDisplayTagMessage:
        s.absent("DisplayTagMessage");
        break;
    case kLoadTagBitmap:
        s.absent("LoadTagBitmap");
        break;
    case kStartTagMusicVolumeFade:
        if (operands.size() >= 2) s.audio.fadeMusicTo(operands[0], operands[1]);
        break;
    case kStopTagCutscene:
        s.dispatchObjectTick();
        break;
    case kStartTagSpeechMorph:
        s.absent("StartTagSpeechMorph");
        break;
    case kEnableTagPath:
    case kDisableTagPath:
        if (!operands.empty()) s.effects.setPathActive(operands[0], opcode == kEnableTagPath);
        break;
    case kRestoreTagMirrorNode:
    case kSuspendTagMirrorNode:
        s.graph.setMirrorVisible(opcode == kRestoreTagMirrorNode);
        break;
    case kEnableTagRenderBackend1:
    case kEnableTagRenderBackend0:
        s.renderBackend1 = opcode == kEnableTagRenderBackend1 ? 1 : 0;
        break;
    default:
        break;
    }
    s.tagFade(opcode, operands, context);
    ++s.presentationCounts[opcode];
    return true;
}

bool GameSession::LoopHost::insertBestTime(std::int32_t a, std::int32_t b, std::int32_t c) {
    session->insertBestTimeAndShowScores(a, b, c);
    return true;
}

void GameSession::LoopHost::cameraShake(float, std::int32_t) {}

void GameSession::LoopHost::updateCameraSystem() {}

void GameSession::LoopHost::updateProjectiles() {}

void GameSession::LoopHost::addFireProjectile(Perso*) {}

void GameSession::LoopHost::updateObjectTimers() {
    if (session->interfaceScreens != nullptr) session->interfaceScreens->update(session->world.elapsedTime());
}

void GameSession::LoopHost::updateCameraAudioSwitch() {}

void GameSession::LoopHost::placeSky() {}

void GameSession::LoopHost::flush2DRenderList() {
    GameSession& s = *session;
    s.queueWorldLayers();
    s.applyPageViewports();
    drawTextMenuAndMessage();
    // The shooting screen comes with its subsystem.
    s.advanceFades();
    s.runWeather();
    s.applyFadeNoise();
}

void GameSession::LoopHost::drawTextMenuAndMessage() {
    // The text menu panel and the message wait for the text host.
}

void GameSession::LoopHost::drawTimerText(const std::string&) {}

void GameSession::LoopHost::updateAreaSlotObjectColors() {
    // No camera system yet, so the camera is never under water.
    session->cameraUnderwater = false;
}

// ---- Zone host ------------------------------------------------------------------------

void GameSession::ZoneHost::cameraFromSceneEntity(const ZoneRef&) { session->absent("CameraFromZone"); }

// ---- Duel host ------------------------------------------------------------------------

void GameSession::DuelHost::startDuelScene() { session->absent("LoadScptDataScene"); }

void GameSession::DuelHost::initializeHud() {}

void GameSession::DuelHost::setScreenFadeMode(std::int32_t mode) { session->screenFade.setMode(mode); }

void GameSession::DuelHost::presentation(const std::string& text) {
    if (text == kReturnToAdventure) session->absent("LoadScptDataScene");
}

}  // namespace velmora::game
