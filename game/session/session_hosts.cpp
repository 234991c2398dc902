#include <algorithm>

#include "game/session/game_session.h"
#include "game/session/session_camera_host.h"

namespace velmora::game {


// ---- Loop host ------------------------------------------------------------------------
// The vehicle drive, the shooting mode, the interface screens, the camera cuts and the text
// host are not there yet: the operations that reach them answer as absent.

// The camera follows the flying vehicle only while its drive runs, and there is no drive yet.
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
        s.objectTick();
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
        s.renderBackend1 = opcode == kEnableTagRenderBackend1 ? 1 : 0;
        break;
    default:
        break;
    }
    s.tagFade(opcode, operands, context);
    ++s.presentationCounts[opcode];
    return true;
}

void GameSession::LoopHost::cameraShake(float duration, std::int32_t amplitude) {
    session->cameraSystem->startShake(duration, amplitude);
}

// Runs the vehicle drive, which is not there yet.
void GameSession::LoopHost::updateCameraSystem() {}

void GameSession::LoopHost::updateProjectiles() {}

void GameSession::LoopHost::addFireProjectile(Perso*) {}

void GameSession::LoopHost::updateObjectTimers() {
    if (session->interfaceScreens != nullptr) session->interfaceScreens->update(session->world.elapsedTime());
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
    const std::int64_t area = chain.empty() ? -1 : static_cast<std::int64_t>(chain.front());
    // The sky switch is the settings' first display option (inferred, not specified).
    s.graph.sky.update(s.cameraSystem->viewEye, s.settings.displayOptionRow4 != 0, area);
}

void GameSession::LoopHost::flush2DRenderList() {
    queueWorldLayers();
    applyPageViewports();
    drawTextMenuAndMessage();
    // The shooting screen, the weather and the fade noise come with their subsystems.
    advanceFades();
}

void GameSession::LoopHost::queueWorldLayers() {
    GameSession& s = *session;
    s.worldLayerCount = 0;
    if (s.updater.worldBehindScreens == 1 && !s.graph.activeChain.empty()) {
        s.worldLayerCount = s.graph.activeChain.size() == 1 ? 1 : 2;
    }
}

void GameSession::LoopHost::applyPageViewports() {
    // Scans the open interface screens, which are not there yet.
}

void GameSession::LoopHost::drawTextMenuAndMessage() {
    // The text menu panel and the message wait for the text host.
}

void GameSession::LoopHost::advanceFades() {
    GameSession& s = *session;
    s.fadeQuads.clear();
    Perso* player = s.persos.player();
    if (player == nullptr || player->mode == 9 || player->mode == 17) return;
    auto [width, height] = s.displaySize();
    if (s.engineSettings.widescreen && 4 * static_cast<std::int32_t>(height) < 3 * static_cast<std::int32_t>(width)) {
        width = static_cast<std::uint16_t>(static_cast<std::int32_t>(height) * 4 / 3);
    }
    s.fadeQuads = s.screenFade.render(s.stepTime, width, height, true);
}

// The timer text is laid out by the text host, which is not there yet.
void GameSession::LoopHost::drawTimerText(const std::string&) { session->absent("DrawTimerText"); }

void GameSession::LoopHost::updateAreaSlotObjectColors() {
    session->cameraUnderwater = session->cameraSystem->underwater == 1;
}

// ---- Tag fades --------------------------------------------------------------------------

void GameSession::tagFade(std::uint16_t opcode, std::span<const std::int32_t> operands,
                          const vm::TagContext& context) {
    constexpr std::uint16_t kBeginTagScreenColorFade = 118;
    constexpr std::uint16_t kBeginTagScreenFlash = 119;
    constexpr std::uint16_t kEnableTagScreenFade = 132;
    constexpr std::uint16_t kDisableTagScreenFade = 133;
    // A fade started by the script of a zone event shows red, whatever colour it asks for.
    constexpr std::uint32_t kZoneFadeColour = 0xFF0000;
    switch (opcode) {
    case kBeginTagScreenColorFade:
    case kBeginTagScreenFlash: {
        if (operands.size() < 3) return;
        const std::uint32_t colour =
            context.poolSlot == vm.zoneScriptSlot ? kZoneFadeColour : static_cast<std::uint32_t>(operands[0]);
        // A refused fade (another one runs) is simply not started.
        (void)screenFade.startColorFade(opcode == kBeginTagScreenColorFade ? 1 : 2, colour, operands[1], operands[2]);
        return;
    }
    case kEnableTagScreenFade:
        screenFade.setMode(1);
        return;
    case kDisableTagScreenFade:
        screenFade.setMode(0);
        return;
    default:
        return;
    }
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
