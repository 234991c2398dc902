// The session's side of the traffic and the player's flying vehicle: the traffic's looping
// sounds, the character hooks that board, enter and animate the vehicle, the vehicle drive
// with its hooks (run in place of the character update while it is on), and the sneak
// screen's vehicle call.

#include "game/crowd/passer_system.h"
#include "game/crowd/slider_drive.h"
#include "game/session/game_session.h"
#include "game/session/screen_host.h"
#include "game/session/session_adapters.h"

namespace velmora::game {
namespace {

// Inferred, not specified: the traffic sound's speed scale, which only shapes a voice
// velocity that the mix does not use.
constexpr float kTrafficSoundScale = 1.0f;
constexpr std::uint32_t kTrafficOwnerBit = 0x20000;

}  // namespace

void GameSession::wireVehicle() {
    crowd->updateTrafficSound = [this](PasserSystem::TrafficObject& object, const PasserSystem::Slot& slot, int index) {
        audio.updateTrafficSound(object.voice, slot.body, slot.direction, slot.baseSpeed,
                                 (slot.flags & PasserSystem::kBlocked) != 0, kTrafficSoundScale,
                                 static_cast<std::uint32_t>(index) | kTrafficOwnerBit);
    };
    crowd->freeTrafficSound = [this](int voice) { audio.soundDevice.freeVoice(voice); };
    characterHost.sliderCameraExistsHook = [this] { return crowd->cameraIndex != -1; };
    characterHost.animateSliderCameraHook = [this](bool useCameraBank, float frame) {
        crowd->animateCameraObject(useCameraBank, frame);
    };
    characterHost.boardSliderHook = [this](Perso& perso) { return crowd->boardSlider(perso); };
    characterHost.prepareSliderHook = [this](Perso&) {
        if (crowd->enterSlider()) return true;
        characterHost.showError(crowd->lastError.c_str());
        return false;
    };

    sliderDrive = std::make_unique<SliderDrive>(*crowd, *trafficHost);
    SliderDrive& drive = *sliderDrive;
    drive.groundPickHook = [this](float x, float y, float z, SliderDrive::Ground& ground) {
        CollisionQueries::InBox box;
        if (!physics || !physics->queries.pickObjectInBox(x, y, z, box)) return false;
        ground.distance = box.distance;
        const ObjectView view = collisionWorld.view(box.ref);
        ground.name = view.node != nullptr ? view.node->name : std::string();
        return true;
    };
    drive.hidePersoHook = [this](Perso& perso) { persos.setModelRenderSuppressed(persos.slotOf(perso), true); };
    drive.scanZonesHook = [this](Perso& perso) { characterHost.scanScenarioZones(perso); };
    drive.reassignSceneHook = [this](Perso& perso) {
        if (physics) physics->reassignSceneFromPick(perso);
    };
    drive.inputMaskHook = [this] { return updater.inputEvents; };
    drive.segmentHitHook = [this](const std::array<float, 3>& from, const std::array<float, 3>& to,
                                  std::array<float, 3>& hit) {
        CollisionQueries::Segment result;
        if (!physics || !physics->queries.intersectSegmentObjects(from, to, result, false)) return false;
        hit = result.point;
        return true;
    };
}

void GameSession::unwireVehicle() {
    crowd->updateTrafficSound = nullptr;
    crowd->freeTrafficSound = nullptr;
    characterHost.sliderCameraExistsHook = nullptr;
    characterHost.animateSliderCameraHook = nullptr;
    characterHost.boardSliderHook = nullptr;
    characterHost.prepareSliderHook = nullptr;
    sliderDrive.reset();
}

// ---- The frame loop's vehicle operations -----------------------------------------------

bool GameSession::LoopHost::cameraFollowEnabled() {
    return session->sliderDrive != nullptr && session->sliderDrive->on;
}

void GameSession::LoopHost::updateCameraSystem() {
    if (session->sliderDrive) session->sliderDrive->update(session->updater.frameDelta);
}

// ---- The sneak screen's vehicle call -----------------------------------------------------

bool GameSession::ScreenHost::callSliderToPosition(const std::array<float, 3>& position) {
    return session->crowd->performSceneAreaTransition(position);
}

// The destination chosen for the vehicle is the area the crowd switches to when the
// vehicle carrying the player arrives.
int GameSession::ScreenHost::sceneAreaTransitionId() { return session->crowd->arrivalArea; }

void GameSession::ScreenHost::setSceneAreaTransitionId(int id) { session->crowd->arrivalArea = id; }

bool GameSession::ScreenHost::startCameraFollow() {
    return session->sliderDrive != nullptr && session->sliderDrive->start();
}

void GameSession::ScreenHost::seatPlayerInSlider() {
    if (Perso* player = session->persos.player()) session->crowd->attachCameraToObject(*player);
}

}  // namespace velmora::game
