/*
 * Implements the GameSession operations that move the player between scene areas and that drive
 * the camera and music from scene events. switchSceneArea picks the nth enabled global destination
 * and calls loadDestinationArea when the area differs from the active slot's area. It then returns
 * the touch sphere's object reference. loadDestinationArea releases both scene slots, loads the
 * area into slot 0 and reinstalls the player before switching the active slot. Camera cuts, zone
 * cameras and leaving a slider each fill the shared updater.cameraRequest and hand it to
 * characterHost.setCameraMode, with cutCameraState holding the state the request points to.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "game/characters/camera_system.h"
#include "game/characters/character_control.h"
#include "game/session/game_session.h"

namespace velmora::game {

namespace {

// A touch sphere's object reference: this base plus its object index.
constexpr std::int32_t kTrackObjectBase = 0x20000000;
// The scene camera mode of a camera request, and the follow modes a vehicle exit keeps.
constexpr std::int32_t kSceneCameraMode = 12;
constexpr std::int32_t kFollowMode = 0;
constexpr std::int32_t kSliderCameraMode = 17;
// The player's mode after an area switch.
constexpr std::int32_t kArrivedMode = 7;
// File type that marks music in the file queue; a queued music file is dropped before a new track
// starts.
constexpr std::int32_t kMusicFileKind = 2;
// Duration of the transition back to the follow camera after leaving a slider.
constexpr float kExitCameraTicks = 60.0f;

// The object index of a touch sphere is its 16-bit key (inferred, not specified: the
// record holds no other 16-bit field but its angle).
std::int32_t trackObject(const formats::SceneShortKey& sphere) { return kTrackObjectBase + sphere.address; }

}  // namespace

// n counts only destinations whose address is enabled, and n == 0 picks the first enabled one.
// Example: with A disabled and B, C enabled, n = 1 skips A, passes B (n becomes 0) and selects C.
std::int32_t GameSession::switchSceneArea(int n, std::array<float, 3>* out) {
    const formats::GlobalDestination* selected = nullptr;
    if (global) {
        for (const formats::GlobalDestination& destination : global->destinations) {
            auto enabled = world.state.isAddressEnabled(destination.address);
            // An error from the enable check is treated like a disabled address.
            if (!enabled || !enabled.value()) continue;
            if (n == 0) {
                selected = &destination;
                break;
            }
            --n;
        }
    }
    // Returns -1 when there is no global data or n is not less than the number of enabled
    // destinations.
    if (selected == nullptr) return -1;
    // An invalid active slot counts as area -1.
    const std::int32_t activeArea =
        SceneSlots::validSlot(slots.activeSlot) ? slots.slots[static_cast<std::size_t>(slots.activeSlot)].areaId : -1;
    // The area is loaded only when it differs from the active slot's area; the sphere is then
    // looked up in whatever slots are loaded.
    if (activeArea != selected->area) loadDestinationArea(static_cast<std::uint32_t>(selected->area));
    const formats::SceneShortKey* sphere = slots.findShortKey(selected->address);
    // A destination whose sphere is not found gives -1, even after the area has been loaded.
    if (sphere == nullptr) return -1;
    if (out != nullptr) {
        *out = {static_cast<float>(sphere->position[0]), static_cast<float>(sphere->position[1]),
                static_cast<float>(sphere->position[2])};
    }
    return trackObject(*sphere);
}

// The player is deactivated and detached before the slots are released, and is reinstalled only
// after slot 0 has loaded the new area.
void GameSession::loadDestinationArea(std::uint32_t area) {
    const std::int32_t p = persos.playerSlot;
    persos.activate(-1);
    if (p >= 0) persos.detachFromScene(p);
    const std::int32_t active = SceneSlots::validSlot(slots.activeSlot) ? slots.activeSlot : 0;
    // The slot other than the active one is released first; with an invalid active slot, slot 0
    // counts as active.
    slots.release(1 - active);
    slots.release(active);
    vm.clearPool();
    zones.blocks.reset();
    slots.activeSlot = 0;
    auto loaded = slots.loadArea(area, 0);
    // On a failed load the session fails, and the player stays deactivated and detached.
    if (!loaded) return fail("SwitchSceneArea: area " + std::to_string(area) + ": " + loaded.error().message);
    auto pumped = slots.loadSlotAsync(0);
    if (!pumped) return fail("SwitchSceneArea: " + pumped.error().message);
    if (PersoSystem::validSlot(p)) {
        persos.reinstallModel(p);
        persos.activate(p);
        Perso& player = persos.persos[static_cast<std::size_t>(p)];
        // A move graph without a start move is reported, but the player setup continues.
        if (player.moveGraph && !updater.startControl(p, player.moveGraph, true)) {
            fail("SwitchSceneArea: the player's move graph has no start move");
        }
        player.targetEntry = -1;
        persos.attach(p);
        // The player arrives riding the vehicle: it turns with it.
        if (const PasserSystem::Slot* vehicle = crowd->cameraSlot()) setPlayerNodeMatrix(vehicle->orientation);
        player.mode = kArrivedMode;
        persos.resetScript(p);
        player.savedMode = kArrivedMode;
    }
    slots.activeSlot = 1;
    slots.switchActiveSlot(static_cast<std::int32_t>(area));
}

void GameSession::playMusic(std::int16_t track, int mode) {
    // A music file already in the queue is reset so the new track replaces it.
    if (fileQueue.fileType == kMusicFileKind) fileQueue.reset();
    // Queue mode 0 plays the track directly; any other mode streams the track file through the
    // queue.
    if (fileQueue.mode == 0) {
        audio.playMusicTrack(track, mode);
        return;
    }
    if (!audio.beginMusicTrack(track, mode)) return;
    char name[32];
    // Example: track 12 gives TRACKS\12.ADP; 32 bytes hold the name for any int track.
    std::snprintf(name, sizeof name, "TRACKS\\%d.ADP", static_cast<int>(track));
    const bool queued = fileQueue.queueFile(
        name,
        [this, track, mode] {
            // The callback resets the queue and starts the stream with the captured track and
            // mode.
            fileQueue.reset();
            audio.startMusicStream(track, mode);
        },
        nullptr);
    // The chunk size is set to 0 only when the file was queued.
    if (queued) fileQueue.setChunkSize(0);
}

void GameSession::cameraCut(const World::Listener::CameraCut& cut) {
    // A cut without a camera record is ignored.
    if (cut.camera == nullptr) return;
    CameraModeRequest& request = updater.cameraRequest;
    // The request points at cutCameraState, a session member, so the pointer outlives this call;
    // the next cut or zone camera overwrites it.
    cutCameraState = cameraStateFromRecord(*cut.camera);
    request.state = &cutCameraState;
    request.duration = static_cast<float>(cut.time);
    request.waitId = cut.waitingSlot;
    request.waitEntry = cut.sceneSlot;
    // Opcode 126 aims eye and target at the touch sphere's object reference (0 if the key is
    // unknown) with easing 1. Other cuts follow the player and use the cut's flags as easing.
    if (cut.opcode == 126) {
        const formats::SceneShortKey* sphere = slots.findShortKey(cut.key);
        const std::int32_t target = sphere != nullptr ? trackObject(*sphere) : 0;
        request.targetArgA = target;
        request.eyeArgA = target;
        request.easing = 1;
    } else {
        request.targetArgA = persos.playerSlot;
        request.eyeArgA = persos.playerSlot;
        request.easing = cut.flags;
    }
    request.mode = kSceneCameraMode;
    characterHost.setCameraMode(request);
}

void GameSession::cameraFromZone(const ZoneRef& zone) {
    if (zone.zone == nullptr) return;
    // The zone's camera entity key is its last 16-bit word (inferred, not specified).
    const auto key = static_cast<std::int16_t>(zone.zone->value);
    // A key of -1 means the zone names no camera.
    if (key == -1) return;
    const formats::CameraRecord* camera = slots.findCameraEntity(key);
    if (camera == nullptr) {
        // An unknown key is a failure, unlike a key of -1.
        return fail("CameraFromSceneEntity: camera entity " + std::to_string(key) + " not found");
    }
    CameraModeRequest& request = updater.cameraRequest;
    cutCameraState = cameraStateFromRecord(*camera);
    request.state = &cutCameraState;
    request.targetArgA = persos.playerSlot;
    request.eyeArgA = persos.playerSlot;
    request.duration = 0.0f;
    request.waitEntry = slots.activeSlot;
    request.mode = kSceneCameraMode;
    characterHost.setCameraMode(request);
}

void GameSession::loadExplorationBank() {
    if (persos.player() == nullptr) return;
    // The player slot gets animation bank 0.
    auto loaded = tagCharacters.loadAnimBank(persos.playerSlot, 0);
    if (!loaded) fail("LoadPersoAnimBank: " + loaded.error().message);
}

void GameSession::leaveSlider(Perso& character) {
    // snapToFloor is raised only for the settle call and lowered right after it.
    updater.snapToFloor = 1;
    if (physics) physics->settleAfterMove(character, nullptr);
    updater.snapToFloor = 0;
    if (character.control) character.control->resetControlSlot();
    // If the crowd cannot exit the slider camera, its error is shown and the heading and matrix
    // keep their values.
    if (!crowd->exitSliderCamera(character)) {
        characterHost.showError(crowd->lastError.c_str());
        return;
    }
    const std::int32_t slot = persos.slotOf(character);
    // The heading comes from the root rotation; when character is the player, passing its own
    // orientation array clears the override.
    character.heading = exitHeading(persos.rootWorldRotation(slot));
    setPlayerNodeMatrix(character.orientation);
    if (persos.player() == nullptr) return;
    // Without a camera system only a note is logged, and the camera mode is left as it is.
    if (!cameraSystem) {
        characterHost.note("GetCameraMode");
        return;
    }
    const std::int32_t mode = cameraSystem->live().mode;
    // Follow and slider modes are kept; any other mode is switched back to follow over
    // kExitCameraTicks.
    if (mode == kFollowMode || mode == kSliderCameraMode) return;
    CameraModeRequest& request = updater.cameraRequest;
    request.targetArgA = persos.playerSlot;
    request.eyeArgA = persos.playerSlot;
    request.duration = kExitCameraTicks;
    request.easing = 1;
    request.transitionKind = 1;
    request.waitEntry = -1;
    request.mode = kFollowMode;
    characterHost.setCameraMode(request);
}

// In double precision from the float matrix, stored as float.
float GameSession::exitHeading(const std::array<float, 9>& m) {
    // Example: m[6] = 1 and m[8] = 0 give atan2(0, 1) = 0, so the heading is 180; m[6] = 0 and
    // m[8] = 1 give 90 + 180 = 270.
    return static_cast<float>(std::atan2(static_cast<double>(m[8]), static_cast<double>(m[6])) * 57.29577951308232 +
                              180.0);
}

void GameSession::setPlayerNodeMatrix(const std::array<float, 9>& matrix) {
    Perso* player = persos.player();
    if (player == nullptr) return;
    // This uses the same identity rule as the traffic host: only the player's own array clears the
    // override.
    if (&matrix != &player->orientation) {
        player->overrideOrientation = matrix;
    } else {
        player->overrideOrientation.reset();
    }
    // The entry is range-checked against graph.entries before setRotation is called.
    if (player->rootNode < 0 || player->entry < 0 || static_cast<std::size_t>(player->entry) >= graph.entries.size()) {
        return;
    }
    graph.entries[static_cast<std::size_t>(player->entry)].tree.setRotation(player->rootNode, matrix);
}

void GameSession::syncCollisionWorld() { collisionWorld.rebuild(graph); }

bool GameSession::rightStickAimActive() const {
    // Every condition must hold: the setting is on, pause bit 0 is clear, input config is 2, the
    // player slot is valid and its control has mouse look.
    if (!engineSettings.right_stick_aiming) return false;
    if ((updater.pauseFlags & 1) != 0) return false;
    if (characterHost.inputConfig != 2) return false;
    const std::int32_t slot = persos.playerSlot;
    if (!PersoSystem::validSlot(slot)) return false;
    const Perso& player = persos.persos[static_cast<std::size_t>(slot)];
    return player.control != nullptr && (player.control->flags & CharacterControl::kMouseLook) != 0;
}

}  // namespace velmora::game
