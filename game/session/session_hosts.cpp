/*
 * Holds the session's answers to callbacks from the world loop and the zones. Each LoopHost and
 * ZoneHost method forwards through its session pointer, adding at most a guard or a fixed order of
 * steps. presentation is the entry point for tag presentation opcodes: it runs the opcode's own
 * action, then always runs the tag fade and counts the opcode.
 */
#include <algorithm>

#include "game/session/game_session.h"
#include "game/session/session_adapters.h"

namespace velmora::game {


// ---- Loop host ------------------------------------------------------------------------
// The vehicle drive's two operations are with the vehicle (session_vehicle.cpp).

void GameSession::LoopHost::cameraCut(const World::Listener::CameraCut& cut) { session->cameraCut(cut); }

void GameSession::LoopHost::pollInput() {
    if (session->interfaceScreens != nullptr) session->interfaceScreens->pollInput();
}

// Opcodes not listed do nothing in the switch but still reach tagFade and presentationCounts, and
// the result is always true. Cases that read operands check the count first, and a short list
// skips the action silently.
bool GameSession::LoopHost::presentation(std::uint16_t opcode, std::span<const std::int32_t> operands,
                                         const vm::TagContext& context) {
    GameSession& s = *session;
    switch (opcode) {
    case kDisplayTagMessage:
        s.displayTagMessage(operands);
        break;
    case kLoadTagBitmap:
        s.loadTagBitmap(operands);
        break;
    case kStartTagMusicVolumeFade:
        if (operands.size() >= 2) s.audio.fadeMusicTo(operands[0], operands[1]);
        break;
    case kStopTagCutscene:
        s.dispatchObjectTick();
        break;
    case kStartTagSpeechMorph:
        s.startTagSpeechMorph(operands, context);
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
        // Both backend opcodes share one case: the result is 1 for backend 1 and 0 for the other.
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

void GameSession::LoopHost::cameraShake(float duration, std::int32_t amplitude) {
    session->cameraSystem->startShake(duration, amplitude);
}

void GameSession::LoopHost::updateProjectiles() { session->shooter.updateProjectiles(); }

void GameSession::LoopHost::addFireProjectile(Perso* perso) {
    if (perso != nullptr) session->shooter.addFireProjectile(*perso);
}

// The screens time their delays on the running clock, not on the game time: the pause
// screen freezes the game time, and the input hold-off it arms at its first update would
// then never run out, leaving the pause screen deaf to every key.
void GameSession::LoopHost::updateObjectTimers() {
    // Without interface screens, polling and timer updates are skipped.
    if (session->interfaceScreens != nullptr) {
        session->interfaceScreens->update(static_cast<std::uint32_t>(session->world.clockNow));
    }
}

void GameSession::LoopHost::updateCameraAudioSwitch() {
    CameraSystem& camera = *session->cameraSystem;
    const float dt = session->updater.frameDelta;
    camera.updateAudioSwitch(dt);
    camera.advanceEnvironmentMap(dt);
}

void GameSession::LoopHost::placeSky() {
    GameSession& s = *session;
    const std::vector<std::uint32_t>& chain = s.graph.activeChain;
    // -1 stands for no area when the chain is empty. The front id is widened to 64 bits so that
    // every 32-bit id stays positive.
    const std::int64_t area = chain.empty() ? -1 : static_cast<std::int64_t>(chain.front());
    // The sky switch is the settings' first display option (inferred, not specified).
    s.graph.sky.update(s.cameraSystem->viewEye, s.settings.displayOptionRow4 != 0, area);
}

// Fills the 2D list in a fixed order: world layers and page viewports, then the text menu and
// message, the shoot screen, fades, weather, and finally the fade noise.
void GameSession::LoopHost::flush2DRenderList() {
    GameSession& s = *session;
    s.queueWorldLayers();
    s.applyPageViewports();
    drawTextMenuAndMessage();
    s.renderShootScreen();
    s.advanceFades();
    s.runWeather();
    s.applyFadeNoise();
}

void GameSession::LoopHost::drawTextMenuAndMessage() {
    session->drawTextMenu();
    session->drawMessage();
}

void GameSession::LoopHost::drawTimerText(const std::string& text) {
    game::drawTimerText(text, session->textHost(&session->textCalls));
}

void GameSession::LoopHost::updateAreaSlotObjectColors() {
    // Only caches the camera's underwater state; effectListener reads it to choose the underwater
    // range.
    session->cameraUnderwater = session->cameraSystem->underwater == 1;
}

// ---- Zone host ------------------------------------------------------------------------

void GameSession::ZoneHost::cameraFromSceneEntity(const ZoneRef& zone) { session->cameraFromZone(zone); }

}  // namespace velmora::game
