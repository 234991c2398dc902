// What the interface screens' draw hooks read of the game: the 3D scenes shown inside
// elements, the sneak screen's selection, the player's statistics and the district map's
// player and markers.
#include <algorithm>

#include "formats/object_record.h"
#include "game/session/game_session.h"
#include "game/session/screen_host.h"
#include "game/ui/ui_draw.h"
#include "game/ui/ui_formatters.h"
#include "game/ui/ui_predraw_hooks.h"

namespace velmora::game {

namespace {

// Interface scenes: the three cinematic scenes, and the objects' scenes from 256 on.
constexpr std::int32_t kCinematicScenes[3] = {2, 3, 4};
// The uiScenes slot read as the animation scene.
constexpr std::int32_t kAnimationSceneSlot = 5;
// sceneView accepts n from 0 to 47 and maps it to kObjectSceneBase + n; any other n gives an empty
// UiScene.
constexpr int kObjectSceneCount = 48;
// The pictures of the objects, by object id.
constexpr std::int32_t kObjectPictureBase = 1024;
// The renderer's id of the game world's active scene.
constexpr std::int32_t kActiveSceneTree = 1;
// The sneak screen's object list.
constexpr std::uint32_t kObjectListWidget = 0x4DE6F0;
// The other lists whose selection a text shows: the lift keypad and the advice rows.
constexpr std::uint32_t kLiftKeypadWidget = 0x4E5058;
// The item count of this widget is passed to both advice formatters as the number available.
constexpr std::uint32_t kAdviceWidget = 0x4E2AF0;
// The terminal's keypad.
constexpr std::uint32_t kTerminalKeypadWidget = 0x4E3FE0;
// The character record's words from this byte on count the objects held by type.
constexpr std::size_t kRecordWordsStart = 256;

// The display text of the element selected in a widget; empty when there is none.
std::string selectedElementText(ui::System& system, const ui::TextObject* texts, std::uint32_t widgetId) {
    // Returns empty when no widget has this id or when it has no selected element.
    const int widget = system.widgetAt(widgetId);
    if (widget < 0) return {};
    const int element = system.selectedElement(widget);
    if (element < 0) return {};
    return ui::copyUiElementDisplayText(texts, ui::elementView(system, element));
}

}  // namespace

// Fills the scene fields that draw hooks read. The two lambdas capture this and query the session
// each time they are called, so the state must not outlive the session.
void GameSession::fillSceneHooks(ui::UiHookState& state) {
    for (std::size_t i = 0; i < state.cinematicScenes.size(); ++i) state.cinematicScenes[i] = uiScenes.view(kCinematicScenes[i]);
    state.animationScene = uiScenes.view(kAnimationSceneSlot);
    state.objectSceneIndex = [this](int position) {
        if (position == -1 || !screenHost) return -1;
        const ui::Host::Reply reply = screenHost->loadActiveObjectRecord(position);
        // A reply code of 3, a position of -1 or a missing screen host all give -1, meaning no
        // scene.
        return reply.code == 3 ? -1 : reply.value;
    };
    state.sceneView = [this](int n) {
        if (n < 0 || n >= kObjectSceneCount) return ui::UiScene{};
        return uiScenes.view(GameSession::kObjectSceneBase + n);
    };
    // Tree id 1 is given only when the front scene of the active chain has an entry in the graph;
    // otherwise it is 0.
    const bool activeScene = !graph.activeChain.empty() && graph.findEntry(graph.activeChain.front()) >= 0;
    state.activeTreeId = activeScene ? kActiveSceneTree : 0;
    state.activeCamera = gameCameraState();
}

// Without a camera system, ui::SceneCamera{} is returned as is; the field of view is passed raw,
// with no fallback.
ui::SceneCamera GameSession::gameCameraState() const {
    ui::SceneCamera camera{};
    if (cameraSystem) {
        camera.eye = cameraSystem->viewEye;
        camera.target = cameraSystem->viewTarget;
        camera.roll = cameraSystem->viewAngle;
        camera.fieldOfView = cameraSystem->viewFov;
    }
    return camera;
}

// Reads interfaceScreens without a null check, so callers must have screens loaded.
void GameSession::fillObjectHooks(const I2dScreens::Instance& instance, ui::UiHookState& state) {
    ui::System& system = interfaceScreens->system;
    // An out-of-range current class leaves pageClassId unchanged.
    if (instance.currentClass >= 0 && static_cast<std::size_t>(instance.currentClass) < system.classes.size()) {
        state.pageClassId = system.classes[static_cast<std::size_t>(instance.currentClass)].id;
    }
    const int list = system.widgetAt(kObjectListWidget);
    if (list >= 0) {
        const int selected = system.selectedElement(list);
        if (selected >= 0 && static_cast<std::size_t>(selected) < system.elements.size()) {
            // The element's id is stored, not its index.
            state.selectedObjectElement = system.elements[static_cast<std::size_t>(selected)].id;
        }
    }
    // Inferred, not specified: the sneak screen keeps one object of the pair being combined,
    // which stands first of the three; the others name none.
    if (const Sneak* sneak = interfaceScreens->sneak.get()) {
        state.combineSwitch = sneak->combining ? 1 : 0;
        state.combineObjects = {sneak->firstObject, -1, -1};
    }
    // A negative scenarObjectImage means no picture; image 7 reads picture 1031. Its sizes are
    // clamped to 0x7FFF.
    if (scenarObjectImage >= 0) {
        const std::int32_t picture = kObjectPictureBase + scenarObjectImage;
        if (const std::shared_ptr<const formats::Bitmap> bitmap = screenImage(picture)) {
            state.pictureId = picture;
            state.pictureWidth = static_cast<std::int32_t>(std::min<std::uint32_t>(bitmap->width, 0x7FFF));
            state.pictureHeight = static_cast<std::int32_t>(std::min<std::uint32_t>(bitmap->height, 0x7FFF));
        }
    }
    state.scenarioText = activeObjectText;
    state.characterStat = [this](int stat) { return screenHost ? screenHost->characterStat(stat) : 0; };
    state.elementType = [this](int value) { return ui::getObjectTypeCode(objectTextSource(), value); };
    // Gives an empty string when there is no player slot.
    state.valueText = [this](int n) {
        const int player = persos.playerSlot;
        return player < 0 ? std::string() : tagCharacters.characterStatText(player, n);
    };
    // Only x, z and heading are reported, the plane that a map needs; y is dropped.
    state.playerPosition = [this](float& x, float& z, float& heading) {
        const Perso* player = persos.player();
        if (player == nullptr) return false;
        x = player->position[0];
        z = player->position[2];
        heading = player->heading;
        return true;
    };
    // Each marker call rebuilds the enabled list, so indices match across calls only while no
    // address changes its enabled state.
    state.markerCount = [this] { return static_cast<int>(enabledDestinations().size()); };
    state.markerName = [this](int n) {
        const std::vector<const formats::GlobalDestination*> enabled = enabledDestinations();
        return n >= 0 && static_cast<std::size_t>(n) < enabled.size() ? enabled[static_cast<std::size_t>(n)]->rawName
                                                                       : std::string();
    };
    // A marker of the area on show is placed at its touch sphere. One of another area is
    // not: finding it would load that area, and drawing must not change the game.
    state.markerPosition = [this](int n, std::array<float, 3>& position) {
        // Returns false for an index out of range, an invalid active slot, a destination in
        // another area, or a missing short key.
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

// Builds the text source for objectListContext; an invalid list gives a count of 0.
ui::ObjectTextSource GameSession::objectTextSource() {
    ui::ObjectTextSource source;
    source.list = objectListContext;
    source.count = ObjectLists::validList(objectListContext) ? world.lists.count[static_cast<std::size_t>(objectListContext)] : 0;
    // The list is captured by value, so a later change to objectListContext does not reach this
    // source.
    source.entry = [this, list = objectListContext](int position) {
        ui::ObjectEntry entry;
        if (position < 0) return entry;
        const std::int32_t id = world.lists.slot(list, static_cast<std::size_t>(position));
        const ObjectLists::Header* header = objectHeader(id);
        // objectHeader gives null for an out-of-range id, and loads the catalogue on first use.
        if (header == nullptr || static_cast<std::size_t>(id) >= objectCatalogue.names.size()) return entry;
        entry.name = objectCatalogue.names[static_cast<std::size_t>(id)];
        entry.type = static_cast<std::uint16_t>(header->values[formats::ObjectRecord::kType]);
        entry.flags = static_cast<std::uint16_t>(header->values[formats::ObjectRecord::kFlags]);
        entry.count = header->values[formats::ObjectRecord::kSecondValue];
        entry.price = header->values[formats::ObjectRecord::kPrice];
        return entry;
    };
    // Reads signed little-endian 16-bit word i from byte 256 of the active character record. For i
    // = 3 it reads bytes 262 and 263; 0xFE then 0xFF gives -2. A word past the record's end gives
    // 0.
    source.typeCount = [this](int i) {
        const std::span<const std::uint8_t> record = world.state.activePersoRecord();
        if (i < 0 || kRecordWordsStart + 2 * static_cast<std::size_t>(i) + 1 >= record.size()) return 0;
        const std::size_t at = kRecordWordsStart + 2 * static_cast<std::size_t>(i);
        return static_cast<int>(static_cast<std::int16_t>(record[at] | record[at + 1] << 8));
    };
    // The second argument is ignored; n picks from the enabled destinations, as markerName does.
    source.nameOverride = [this](int n, std::uint32_t) -> std::optional<std::string> {
        const std::vector<const formats::GlobalDestination*> enabled = enabledDestinations();
        if (n < 0 || static_cast<std::size_t>(n) >= enabled.size()) return std::nullopt;
        return enabled[static_cast<std::size_t>(n)]->rawName;
    };
    return source;
}

// Maps formatter keys to text routines. Several routines capture system or objects by reference,
// so text must not outlive them.
void GameSession::registerTextRoutines(const I2dScreens::Instance& instance, const ui::ObjectTextScreen& objects,
                                       ui::UiTextEnv& text) {
    ui::System& system = interfaceScreens->system;
    const ui::TextObject* texts = objects.texts;
    const auto playerStat = [this](int stat) { return screenHost ? screenHost->characterStat(stat) : 0; };
    auto& routines = text.formatters;
    // This key always formats as empty text.
    routines[0x47BE50] = [](const ui::UiElementView&) { return std::string(); };
    // The sneak screen's clock line: the game day, then the time within the day.
    routines[0x49E090] = [this](const ui::UiElementView&) {
        return ui::formatSneakClockText(updater.hours, updater.gameClock, updater.hourLength);
    };
    routines[0x4AEF10] = [texts, playerStat](const ui::UiElementView& view) {
        // The element's own text is formatted with player stat 4, which is 0 without a screen
        // host.
        return ui::formatCharacterStatText(ui::copyUiElementDisplayText(texts, view), playerStat(4));
    };
    // The mode and page are copied at registration, while the keypad selection is read on each
    // call.
    routines[0x4AF5D0] = [this, &system, texts, mode = instance.mode, page = instance.currentClass](const ui::UiElementView&) {
        const bool keypadPage = page >= 0 && page == system.classAt(TerminalScreen::kKeypadPage);
        const int keypad = system.widgetAt(kTerminalKeypadWidget);
        const int key = keypad < 0 ? -1 : system.selectedElement(keypad);
        // Uses the selected key's value, or 0 when no key is selected.
        const int value = key >= 0 ? system.elements[static_cast<std::size_t>(key)].value : 0;
        const int line = ui::menuEntryHelpLine(mode, keypadPage, interfaceScreens->holdOff.armed != 0,
                                               interfaceScreens->closeDelay.armed != 0, value);
        // A negative help line gives empty text.
        return line >= 0 ? ui::textLineByIndex(texts, line, -1) : std::string();
    };
    routines[0x4B01C0] = [&system, texts](const ui::UiElementView&) {
        return selectedElementText(system, texts, kLiftKeypadWidget);
    };
    // A null object source gives an empty name.
    routines[0x42AA00] = [source = objects.source](const ui::UiElementView& view) {
        std::string name;
        if (source != nullptr) ui::copyObjectDisplayName(*source, view.elementValue, view.stateFlags, name);
        return name;
    };
    routines[0x49DC20] = [&objects](const ui::UiElementView&) { return ui::formatUiElementDisplayText(objects); };
    routines[0x4AEE30] = [&objects](const ui::UiElementView&) { return ui::formatShopTitleText(objects); };
    routines[0x4AEF60] = [&objects](const ui::UiElementView& view) { return ui::formatSelectedObjectValue(objects, view); };
    routines[0x4AEFD0] = [&objects](const ui::UiElementView&) { return ui::displaySelectedObjectName(objects); };
    routines[0x4B0B60] = [&objects](const ui::UiElementView&) { return ui::formatMultiplanTitleText(objects); };
    routines[0x4B0C30] = [&objects](const ui::UiElementView&) { return ui::copySelectedObjectName(objects); };
    routines[0x4AE290] = [&system, texts, playerStat](const ui::UiElementView& view) {
        const int widget = system.widgetAt(kAdviceWidget);
        const int available = widget < 0 ? 0 : system.widgets[static_cast<std::size_t>(widget)].itemCount;
        // Player stat 5 is passed along with the number available.
        return ui::formatAdviceRingsText(texts, view, available, playerStat(5));
    };
    routines[0x4AE340] = [this, &system, texts](const ui::UiElementView& view) {
        const int widget = system.widgetAt(kAdviceWidget);
        const int available = widget < 0 ? 0 : system.widgets[static_cast<std::size_t>(widget)].itemCount;
        const StartMenu* menu = interfaceScreens->startMenu.get();
        // Without a start menu, the advice cost is 0.
        return ui::formatAdviceCostText(texts, view, available, menu != nullptr ? menu->adviceCost : 0);
    };
    // The terminal's heading: the text line of the key selected on its keypad.
    routines[0x4AF5A0] = [&system, texts](const ui::UiElementView&) {
        return selectedElementText(system, texts, kTerminalKeypadWidget);
    };
}

// Keeps the order of global destinations and returns pointers into global, so they stay valid only
// while global is unchanged. Without global, the list is empty.
std::vector<const formats::GlobalDestination*> GameSession::enabledDestinations() const {
    std::vector<const formats::GlobalDestination*> enabled;
    if (!global) return enabled;
    for (const formats::GlobalDestination& destination : global->destinations) {
        auto on = world.state.isAddressEnabled(destination.address);
        // A failed address lookup counts as disabled, just as a false one does.
        if (on && on.value()) enabled.push_back(&destination);
    }
    return enabled;
}

}  // namespace velmora::game
