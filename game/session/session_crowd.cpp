// The session's crowd: its wiring to the collision world, the audio and the scenario
// zones, its step, and the density and shadow settings it follows.

#include "game/crowd/passer_system.h"
#include "game/session/game_session.h"
#include "game/session/session_adapters.h"

namespace velmora::game {

void GameSession::wireCrowd() {
    crowd->random = &random;
    crowd->shadowModels = &persoModelSource;
    crowd->host = trafficHost.get();
    crowd->cameraRequest = &crowdRequest;
    crowd->setPasserDensity(crowdLevel);
    graph.pathHooks = crowd.get();
    loop->crowdUpdateHook = [this](float dt) { updateCrowd(dt); };
    physics->dynamicBody = [this](std::int32_t id, CollisionEntries::Body& body) { return crowd->body(id, body); };
    crowd->groundPick = [this](float x, float y, float z, std::array<float, 3>& ground, float& value) {
        CollisionQueries::InBox box;
        if (!physics->queries.pickObjectInBox(x, y, z, box)) return false;
        ground = box.normal;
        value = box.distance;
        return true;
    };
    crowd->playerZoneEvent = [this](int code) { characterHost.addZoneToSceneForPerso(code, persos.playerSlot); };
    crowd->zoneEvent = [this](int code) { characterHost.addZoneToScene(code); };
    crowd->footsteps = [this](const formats::AniAnimation* animation, float from, float to,
                              const std::array<float, 3>& position) { audio.playFootsteps(animation, from, to, position); };
    crowd->objectPersoSlot = [this](int object) { return slots.resolveObjectPersoSlot(object); };
    crowd->loadTrafficSound = [this] { audio.loadTrafficSound(); };
    // The player's action near a passer stopped at an event starts an interaction with it.
    characterHost.interactHook = [this](Perso& perso) { return crowd->findNearbyPersoForInteraction(perso); };
    // 41: a dialogue or a spoken line that names no character goes to the one the crowd
    // resolved for its object 1 when it built its passers.
    dialogue.controlledCharacter = [this] { return crowd ? crowd->resolvedSlot : -1; };
    wireVehicle();
}

void GameSession::unwireCrowd() {
    unwireVehicle();
    graph.pathHooks = nullptr;
    characterHost.interactHook = nullptr;
    dialogue.controlledCharacter = nullptr;
    if (loop) loop->crowdUpdateHook = nullptr;
    if (physics) physics->dynamicBody = nullptr;
}

void GameSession::updateCrowd(float dt) {
    if (!crowd) return;
    crowd->shadowsOn = settings.displayOptionRow5 != 0;
    crowd->update(dt);
    // A player riding the vehicle turns with it: the vehicle's orientation becomes the
    // player's override and its root node's rotation (whose explicit flag stays as it is).
    Perso* player = persos.player();
    if (player == nullptr || !player->overrideOrientation) return;
    const PasserSystem::Slot* vehicle = crowd->cameraSlot();
    if (vehicle == nullptr) return;
    player->overrideOrientation = vehicle->orientation;
    if (player->rootNode < 0) return;
    if (SceneNodeTree* tree = entryTree(player->entry); tree != nullptr && tree->validNode(player->rootNode)) {
        tree->nodes[static_cast<std::size_t>(player->rootNode)].rotation = vehicle->orientation;
    }
}

}  // namespace velmora::game
