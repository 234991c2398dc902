// What the interface screens' draw hooks read of the game: the 3D scenes shown inside
// elements, the sneak screen's selection, the player's statistics and the district map's
// player and markers.
#include "game/session/game_session.h"
#include "game/session/screen_host.h"
#include "game/ui/ui_predraw_hooks.h"

namespace velmora::game {

namespace {

// Interface scenes: the three cinematic scenes, and the objects' scenes from 256 on.
constexpr std::int32_t kCinematicScenes[3] = {2, 3, 4};
constexpr std::int32_t kAnimationSceneSlot = 5;
constexpr std::int32_t kObjectSceneBase = 256;
constexpr int kObjectSceneCount = 48;
// The renderer's id of the game world's active scene.
constexpr std::int32_t kActiveSceneTree = 1;
// The sneak screen's object list.
constexpr std::uint32_t kObjectListWidget = 0x4DE6F0;

}  // namespace

void GameSession::fillSceneHooks(ui::UiHookState& state) {
    for (std::size_t i = 0; i < state.cinematicScenes.size(); ++i) state.cinematicScenes[i] = uiScenes.view(kCinematicScenes[i]);
    state.animationScene = uiScenes.view(kAnimationSceneSlot);
    state.objectSceneIndex = [this](int position) {
        if (position == -1 || !screenHost) return -1;
        const ui::Host::Reply reply = screenHost->loadActiveObjectRecord(position);
        return reply.code == 3 ? -1 : reply.value;
    };
    state.sceneView = [this](int n) {
        if (n < 0 || n >= kObjectSceneCount) return ui::UiScene{};
        return uiScenes.view(kObjectSceneBase + n);
    };
    const bool activeScene = !graph.activeChain.empty() && graph.findEntry(graph.activeChain.front()) >= 0;
    state.activeTreeId = activeScene ? kActiveSceneTree : 0;
    state.activeCamera = {};
    if (cameraSystem) {
        state.activeCamera.eye = cameraSystem->viewEye;
        state.activeCamera.target = cameraSystem->viewTarget;
        state.activeCamera.roll = cameraSystem->viewAngle;
        state.activeCamera.fieldOfView = cameraSystem->viewFov;
    }
}

void GameSession::fillObjectHooks(const I2dScreens::Instance& instance, ui::UiHookState& state) {
    ui::System& system = interfaceScreens->system;
    if (instance.currentClass >= 0 && static_cast<std::size_t>(instance.currentClass) < system.classes.size()) {
        state.pageClassId = system.classes[static_cast<std::size_t>(instance.currentClass)].id;
    }
    const int list = system.widgetAt(kObjectListWidget);
    if (list >= 0) {
        const int selected = system.selectedElement(list);
        if (selected >= 0 && static_cast<std::size_t>(selected) < system.elements.size()) {
            state.selectedObjectElement = system.elements[static_cast<std::size_t>(selected)].id;
        }
    }
    state.characterStat = [this](int stat) { return screenHost ? screenHost->characterStat(stat) : 0; };
    state.valueText = [this](int n) {
        const int player = persos.playerSlot;
        return player < 0 ? std::string() : tagCharacters.characterStatText(player, n);
    };
    state.playerPosition = [this](float& x, float& z, float& heading) {
        const Perso* player = persos.player();
        if (player == nullptr) return false;
        x = player->position[0];
        z = player->position[2];
        heading = player->heading;
        return true;
    };
    state.markerCount = [this] { return static_cast<int>(enabledDestinations().size()); };
    state.markerName = [this](int n) {
        const std::vector<const formats::GlobalDestination*> enabled = enabledDestinations();
        return n >= 0 && static_cast<std::size_t>(n) < enabled.size() ? enabled[static_cast<std::size_t>(n)]->rawName
                                                                       : std::string();
    };
    // A marker of the area on show is placed at its touch sphere. One of another area is
    // not: finding it would load that area, and drawing must not change the game.
    state.markerPosition = [this](int n, std::array<float, 3>& position) {
        const std::vector<const formats::GlobalDestination*> enabled = enabledDestinations();
        if (n < 0 || static_cast<std::size_t>(n) >= enabled.size()) return false;
        const formats::GlobalDestination& destination = *enabled[static_cast<std::size_t>(n)];
        if (!SceneSlots::validSlot(slots.activeSlot) ||
            slots.slots[static_cast<std::size_t>(slots.activeSlot)].areaId != destination.area) {
            return false;
        }
        const formats::SceneShortKey* sphere = slots.findShortKey(destination.address);
        if (sphere == nullptr) return false;
        position = {static_cast<float>(sphere->position[0]), static_cast<float>(sphere->position[1]),
                    static_cast<float>(sphere->position[2])};
        return true;
    };
}

std::vector<const formats::GlobalDestination*> GameSession::enabledDestinations() const {
    std::vector<const formats::GlobalDestination*> enabled;
    if (!global) return enabled;
    for (const formats::GlobalDestination& destination : global->destinations) {
        auto on = world.state.isAddressEnabled(destination.address);
        if (on && on.value()) enabled.push_back(&destination);
    }
    return enabled;
}

}  // namespace velmora::game
