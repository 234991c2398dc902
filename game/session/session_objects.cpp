// The session's object side of the interface screens: the screen host's object slots, the
// active object shown as a model inside a screen, moving objects between the object lists,
// using, combining, buying and selling them, and the map page's scene picture.
//
// Every position, list and id from a screen is checked before a list is touched: a bad one
// is answered with a reply code.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "game/session/game_session.h"
#include "game/session/screen_host.h"
#include "formats/object_record.h"
#include "game/ui/ui_formatters.h"
#include "game/ui/ui_predraw_hooks.h"
#include "game/ui/ui_tables.h"

namespace velmora::game {

namespace {

using Reply = ui::Host::Reply;

// Reply codes for the screens: 1 is done, 2 is refused, and 3 means no list is selected or the
// object is unavailable. Some replies use 0 or the command number as the code instead.
constexpr std::int32_t kCodeDone = 1;
constexpr std::int32_t kCodeRefused = 2;
constexpr std::int32_t kCodeUnavailable = 3;
// Header flag bits. Bit 0 makes using an object apply its header values instead of placing it; bit
// 1 is tested by move commands 6 and 10.
constexpr std::int16_t kFlagUseApplies = 0x1;
constexpr std::int16_t kFlagTagged = 0x2;
// Indices of the four object lists in world.lists.
constexpr int kInventory = 0;
constexpr int kSecondList = 1;
constexpr int kAdviceList = 2;
constexpr int kStockList = 3;
// Statistic index holding the player's money. A sale caps the money at kMaxMoney.
constexpr int kMoneyStat = 4;
constexpr int kMaxMoney = 65535;
// Longest part of an object's catalogue text kept as activeObjectText.
constexpr std::size_t kActiveTextBytes = 1024;
// Name of the node detached from each object model loaded for a screen.
constexpr const char* kMuzzleName = "tir";
constexpr const char* kModelSuffix = ".3DO";
// Screen image ids: the map background is 768 plus a district's number, and an object's picture is
// 1024 plus its id.
constexpr std::int32_t kDistrictImageBase = 768;
constexpr std::int32_t kObjectPictureBase = 1024;
constexpr int kSceneNameCut = 4;  // the decor file's extension
// A scene name needs at least 5 characters, so that cutting its 4-character extension leaves
// something.
constexpr std::size_t kShortestSceneName = 5;

// objectListContext is -1 when no list is selected, which fails this test.
bool listSelected(int list) { return list >= 0 && list < ObjectLists::kListCount; }

// Upper-cases ASCII letters only and leaves other bytes as they are, so the result does not depend
// on the locale.
std::string upperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The first district whose name equals the upper-cased scene name; -1 when none does.
int districtRow(const std::string& name) {
    const std::string wanted = upperAscii(name);
    for (std::size_t row = 0; row < ui::kMapZones.size(); ++row) {
        const ui::MapZone& zone = ui::kMapZones[row];
        // Zone names are fixed-size arrays that may have no terminator, so strnlen stops at the
        // array's end.
        if (wanted == std::string(zone.name, strnlen(zone.name, sizeof zone.name))) return static_cast<int>(row);
    }
    return -1;
}

}  // namespace

// ---- Session operations ------------------------------------------------------------------------

std::optional<std::int16_t> GameSession::selectedObjectAt(int position) const {
    // Returns the object id at a position of the selected list, or nothing when no list is
    // selected or the position is outside its count.
    const int list = objectListContext;
    if (!listSelected(list) || position < 0 || position >= world.lists.count[static_cast<std::size_t>(list)]) {
        return std::nullopt;
    }
    return world.lists.slot(list, static_cast<std::size_t>(position));
}

// Claims the first object-id slot holding -1 and returns its index, or -1 when all slots are
// taken. The index also offsets the object's ui scene from kObjectSceneBase.
std::int32_t GameSession::registerZone(std::int32_t objectId) {
    for (std::size_t i = 0; i < slots.objectIds.size(); ++i) {
        if (slots.objectIds[i] != -1) continue;
        slots.objectIds[i] = static_cast<std::int16_t>(objectId);
        return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Releases the ui scene and frees the id slot. activeObjectId is kept, so a later load of the same
// id does not reload.
void GameSession::unloadActiveObject() {
    if (activeObjectSlot < 0) return;
    uiScenes.release(kObjectSceneBase + activeObjectSlot);
    if (static_cast<std::size_t>(activeObjectSlot) < slots.objectIds.size()) {
        slots.objectIds[static_cast<std::size_t>(activeObjectSlot)] = -1;
    }
    activeObjectSlot = -1;
}

// Makes the object at the position the screen's active object, and does nothing new when its id
// matches the last one. Otherwise the old slot is released, the header is read, and the catalogue
// text is cut to 1024 bytes. Outside the advice list, the short name's model is also loaded into a
// ui scene, with its root object-lit and its muzzle node detached.
Reply GameSession::loadActiveObject(int position) {
    const std::optional<std::int16_t> found = selectedObjectAt(position);
    if (!found) return {0, kCodeUnavailable};
    const std::int32_t id = *found;
    if (id != activeObjectId) {
        unloadActiveObject();
        // The returned header is not used here.
        objectHeader(id);
        activeObjectText.clear();
        if (id >= 0 && static_cast<std::size_t>(id) < objectCatalogue.texts.size()) {
            const std::string& text = objectCatalogue.texts[static_cast<std::size_t>(id)];
            activeObjectText = text.substr(0, std::min(text.size(), kActiveTextBytes));
        }
        // The advice list shows no model.
        if (objectListContext != kAdviceList) {
            activeObjectSlot = registerZone(id);
            const bool named = id >= 0 && static_cast<std::size_t>(id) < objectCatalogue.shortNames.size() &&
                               !objectCatalogue.shortNames[static_cast<std::size_t>(id)].empty();
            if (activeObjectSlot >= 0 && named) {
                const std::string& shortName = objectCatalogue.shortNames[static_cast<std::size_t>(id)];
                auto model = objectModelSource.object(shortName + kModelSuffix);
                // A model that fails to load is reported through fail, and the slot stays claimed
                // with no scene.
                if (!model) {
                    fail("Object " + shortName + ": " + model.error().message);
                } else {
                    const std::int32_t scene = kObjectSceneBase + activeObjectSlot;
                    uiScenes.load(scene, std::move(model.value()));
                    if (SceneNodeTree* tree = uiScenes.tree(scene)) {
                        const std::int32_t root = tree->sceneRoots.empty() ? -1 : tree->sceneRoots.front();
                        if (root >= 0 && static_cast<std::size_t>(root) < tree->nodes.size()) {
                            SceneNode& node = tree->nodes[static_cast<std::size_t>(root)];
                            node.objectLighting = true;
                            node.flags |= SceneNode::kFlagObjectLit;
                        }
                        const std::int32_t muzzle = tree->find(kMuzzleName, 0);
                        if (muzzle != -1) tree->detach(muzzle);
                    }
                }
            }
        }
    }
    activeObjectId = id;
    // A missing slot answers 0xFFFFFFFF, the slot read as unsigned.
    return {activeObjectSlot, 0};
}

void GameSession::removeUsedObject(int position, std::int16_t id) {
    // The object used leaves the inventory. The position is one of the selected list: when
    // that is not the inventory, the inventory's entry at that place is another object, so
    // the object itself is taken out instead.
    if (position < world.lists.count[kInventory] && world.lists.slot(kInventory, static_cast<std::size_t>(position)) == id) {
        world.lists.removeAt(kInventory, position);
    } else {
        world.lists.remove(kInventory, id);
    }
}

// Either consumes the object at once or places it in the active area. With the use-applies flag,
// its header goes to the absorb hook and it leaves the inventory, but nothing is placed. Otherwise
// it is spawned in the active slot's area. On success it leaves the inventory, an action check is
// requested, and the reply value is the placed object.
Reply GameSession::useObjectFromList(int position) {
    if (!listSelected(objectListContext)) return {0, kCodeUnavailable};
    const std::optional<std::int16_t> found = selectedObjectAt(position);
    if (!found) return {0, kCodeRefused};
    const std::int16_t id = *found;
    const ObjectLists::Header* header = objectHeader(id);
    if (header == nullptr) return {0, kCodeRefused};
    if ((header->flags() & kFlagUseApplies) != 0) {
        if (world.lists.absorb) world.lists.absorb(*header);
        removeUsedObject(position, id);
        return {0, kCodeRefused};
    }
    // -1 when there is no valid active slot, which skips the spawn and reports failure.
    const std::int32_t area =
        SceneSlots::validSlot(slots.activeSlot) ? slots.slots[static_cast<std::size_t>(slots.activeSlot)].areaId : -1;
    const std::string& shortName = objectCatalogue.shortNames[static_cast<std::size_t>(id)];
    const std::int32_t placed =
        area >= 0 ? sceneObjects.spawnInArea(id, shortName + kModelSuffix, static_cast<std::uint32_t>(area)) : -1;
    if (placed < 0) {
        fail("UseObjectFromList: object " + std::to_string(id) + " could not be loaded into area " +
             std::to_string(area));
        return {0, kCodeRefused};
    }
    removeUsedObject(position, id);
    // The object is about to be put into the player's hand: the zone's action may follow.
    vm.requestActionCheck();
    return {placed, kCodeDone};
}

// packed holds two positions of the selected list: the first object in the low 16 bits, and the
// second in the high 16 bits, or 0xFFFF for a single-object test. The test sets combineState to 1
// when the object equals the global single-object value and to 0 otherwise. A pair combines only
// when its entry's flagValue equals combineState. Both objects then leave the list, the result
// goes in, and combineState becomes -1.
Reply GameSession::combineObjects(std::uint32_t packed) {
    const int list = objectListContext;
    if (!listSelected(list)) return {0, kCodeUnavailable};
    const int count = world.lists.count[static_cast<std::size_t>(list)];
    const auto low = static_cast<std::int16_t>(packed & 0xFFFFu);
    if (low < 0 || low >= count) return {0, kCodeRefused};
    const std::int16_t a = world.lists.slot(list, static_cast<std::size_t>(low));
    // Example: 0x00030005 pairs position 5 with position 3, and 0xFFFF0003 tests position 3 alone.
    const auto high = static_cast<std::int16_t>(packed >> 16);
    if (high == -1) {
        const std::int16_t tested =
            global ? global->headerValues[formats::Global::kSingleObjectTest] : std::int16_t{-1};
        combineState = a == tested ? 1 : 0;
        return {0, combineState == 1 ? kCodeDone : kCodeRefused};
    }
    if (high < 0 || high >= count) return {0, kCodeRefused};
    const std::int16_t b = world.lists.slot(list, static_cast<std::size_t>(high));
    const formats::GlobalPair* pair = findScenarioObjectByPair(a, b);
    if (pair == nullptr || pair->flagValue != combineState) return {0, kCodeRefused};
    world.lists.remove(list, a);
    world.lists.remove(list, b);
    world.lists.insert(list, pair->result);
    combineState = -1;
    return {0, kCodeDone};
}

// Copies the active object's text into the hook state. When a picture is chosen and its image
// exists, the state also gets id 1024 plus the image and the clamped size. The sneak screen's
// combining switch and first object are copied too.
void GameSession::fillActiveObjectHooks(ui::UiHookState& state) {
    state.scenarioText = activeObjectText;
    if (scenarObjectImage >= 0) {
        const std::int32_t id = kObjectPictureBase + scenarObjectImage;
        if (const std::shared_ptr<const formats::Bitmap> picture = screenImage(id)) {
            state.pictureId = id;
            // A decoded picture's sides fit in 32 bits; clamp them all the same.
            state.pictureWidth = static_cast<std::int32_t>(std::min<std::uint32_t>(picture->width, 0x7FFF));
            state.pictureHeight = static_cast<std::int32_t>(std::min<std::uint32_t>(picture->height, 0x7FFF));
        }
    }
    if (interfaceScreens && interfaceScreens->sneak) {
        const Sneak& sneak = *interfaceScreens->sneak;
        state.combineSwitch = sneak.combining ? 1 : 0;
        state.combineObjects = {sneak.firstObject, -1, -1};
    }
}

// ---- The interface engine's object slots ----------------------------------------------------------

Reply GameSession::ScreenHost::objectListCount() {
    const int list = session->objectListContext;
    if (!listSelected(list)) return {0, kCodeUnavailable};
    return {session->world.lists.count[static_cast<std::size_t>(list)], 0};
}

Reply GameSession::ScreenHost::loadActiveObjectRecord(int index) { return session->loadActiveObject(index); }

// The price is read as 16 bits unsigned. An object with no header answers 0 with code done.
Reply GameSession::ScreenHost::objectField(int index) {
    const std::optional<std::int16_t> id = session->selectedObjectAt(index);
    if (!id) return {0, kCodeUnavailable};
    const ObjectLists::Header* header = session->objectHeader(*id);
    if (header == nullptr) return {0, kCodeDone};
    return {static_cast<std::uint16_t>(header->values[formats::ObjectRecord::kPrice]), kCodeDone};
}

// Commands: 6 drops a tagged object from the second list. 7 moves an inventory object into the
// second list unless its type is 1 or that list is full. 8 moves a second-list object to the
// inventory when there is room. 9 and 10 only test the type and the tag. A bad position or unknown
// command answers with the command number as the code, and a missing header answers 0.
Reply GameSession::ScreenHost::moveObjectBetweenLists(int index, int op) {
    if (!listSelected(session->objectListContext)) return {0, kCodeUnavailable};
    ObjectLists& lists = session->world.lists;
    // Commands 6 to 8 take an object out of one list by its position: the position is
    // checked against, and the object read from, that list, whatever list is selected, so a
    // position of another list can neither remove the wrong object nor credit a wrong one.
    int from = session->objectListContext;
    if (op == 6 || op == 8) from = kSecondList;
    if (op == 7) from = kInventory;
    if (index < 0 || index >= lists.count[static_cast<std::size_t>(from)]) return {0, op};
    const std::int16_t id = lists.slot(from, static_cast<std::size_t>(index));
    const ObjectLists::Header* header = session->objectHeader(id);
    if (header == nullptr) return {0, 0};
    switch (op) {
    case 6:
        if ((header->flags() & kFlagTagged) == 0) return {0, kCodeRefused};
        lists.removeAt(kSecondList, index);
        return {0, kCodeDone};
    case 7:
        if (header->type() == 1 || lists.count[kSecondList] >= lists.capacity[kSecondList]) return {0, kCodeRefused};
        lists.insert(kSecondList, id);
        lists.removeAt(kInventory, index);
        return {0, kCodeDone};
    case 8:
        if (lists.count[kInventory] >= lists.capacity[kInventory]) return {0, kCodeRefused};
        if (lists.acceptsInsertion(kInventory, *header)) lists.insert(kInventory, id);
        lists.removeAt(kSecondList, index);
        return {0, kCodeDone};
    case 9: return {0, header->type() == 1 ? kCodeRefused : kCodeDone};
    case 10: return {0, (header->flags() & kFlagTagged) != 0 ? kCodeDone : kCodeRefused};
    default: return {0, op};
    }
}

// Works only on the stock list. Objects of types 2 to 6 that the inventory or second list already
// holds are refused. Every other case, a missing object included, answers done.
Reply GameSession::ScreenHost::isObjectInList(int index) {
    if (session->objectListContext != kStockList) return {0, kCodeUnavailable};
    const std::optional<std::int16_t> id = session->selectedObjectAt(index);
    if (!id) return {0, kCodeDone};
    const ObjectLists::Header* header = session->objectHeader(*id);
    if (header == nullptr) return {0, kCodeDone};
    const int type = header->type();
    const ObjectLists& lists = session->world.lists;
    if (type >= 2 && type <= 6 && (lists.find(kInventory, *id) >= 0 || lists.find(kSecondList, *id) >= 0)) {
        return {0, kCodeRefused};
    }
    return {0, kCodeDone};
}

// Counts the global destinations whose address the world state reports as enabled. A failed query
// counts as disabled.
int GameSession::ScreenHost::countVisibleObjects() {
    if (!session->global) return 0;
    int visible = 0;
    for (const formats::GlobalDestination& destination : session->global->destinations) {
        auto enabled = session->world.state.isAddressEnabled(destination.address);
        if (enabled && enabled.value()) ++visible;
    }
    return visible;
}

// -1 keeps the current picture, and so does an object with no header.
void GameSession::ScreenHost::loadScenarObjectImage(int index) {
    if (index == -1) return;
    const std::optional<std::int16_t> id = session->selectedObjectAt(index);
    if (id && session->objectHeader(*id) != nullptr) session->scenarObjectImage = *id;
}

void GameSession::ScreenHost::freeScenarObjectImage() { session->scenarObjectImage = -1; }

// Leaving the inventory clears the selected list. An active object is unloaded and its id
// forgotten, so the next load starts afresh.
void GameSession::ScreenHost::clearActiveObjectSlot() {
    if (session->objectListContext == kInventory) session->objectListContext = -1;
    if (session->activeObjectSlot >= 0) {
        session->unloadActiveObject();
        session->activeObjectId = -1;
    }
}

// ---- The sneak screen's object slots ----------------------------------------------------------------

Reply GameSession::ScreenHost::useObjectFromList(int index) { return session->useObjectFromList(index); }

// Advice is paid through payAdvice instead. Otherwise the purchase is refused when the inventory
// is full or the money is below the price: money 100 with price 120 is refused. Money is deducted
// only when there is a player slot.
Reply GameSession::ScreenHost::buyObject(int index) {
    const int list = session->objectListContext;
    if (!listSelected(list)) return {0, kCodeUnavailable};
    if (list == kAdviceList) return {0, session->payAdvice(index) ? kCodeDone : kCodeRefused};
    const std::optional<std::int16_t> id = session->selectedObjectAt(index);
    if (!id) return {0, 0};
    const ObjectLists::Header* header = session->objectHeader(*id);
    if (header == nullptr) return {0, kCodeRefused};
    const ObjectLists::Header bought = *header;
    // Through the slot, so that an override of the statistic is what pays.
    const int money = characterStat(kMoneyStat);
    const int price = bought.values[formats::ObjectRecord::kPrice];
    ObjectLists& lists = session->world.lists;
    if (lists.count[kInventory] >= lists.capacity[kInventory] || money < price) return {0, kCodeRefused};
    if (lists.acceptsInsertion(kInventory, bought)) lists.insert(kInventory, *id);
    if (session->persos.playerSlot >= 0) {
        (void)session->tagCharacters.setCharacterStat(session->persos.playerSlot, kMoneyStat, money - price);
    }
    return {0, kCodeDone};
}

// The credit is half the price rounded down, and the money is capped: price 75 credits 37, and
// 65500 + 37 becomes 65535. The object leaves the inventory even with no header, for no credit.
Reply GameSession::ScreenHost::sellObject(int index) {
    const int list = session->objectListContext;
    if (!listSelected(list)) return {0, kCodeUnavailable};
    // The object sold leaves the inventory: its position is checked against the inventory
    // and the credit is that object's, whatever list is selected.
    ObjectLists& lists = session->world.lists;
    if (index < 0 || index >= lists.count[kInventory]) return {0, 0};
    const std::int16_t id = lists.slot(kInventory, static_cast<std::size_t>(index));
    const ObjectLists::Header* header = session->objectHeader(id);
    const int credit = header != nullptr ? header->values[formats::ObjectRecord::kPrice] / 2 : 0;
    const std::int64_t money = characterStat(kMoneyStat);
    const auto total = static_cast<int>(std::min<std::int64_t>(money + credit, kMaxMoney));
    if (session->persos.playerSlot >= 0) {
        (void)session->tagCharacters.setCharacterStat(session->persos.playerSlot, kMoneyStat, total);
    }
    lists.removeAt(kInventory, index);
    return {0, kCodeDone};
}

void GameSession::ScreenHost::addZoneToScene(int zone, int record) {
    session->characterHost.addZoneToSceneForPerso(zone, record);
}

void GameSession::ScreenHost::attachObjectToPlayer(int object) {
    if (Perso* player = session->persos.player()) session->sceneObjects.attach(*player, object);
}

// With no second position, the low half holds the first position and the high half 0xFFFF.
// Otherwise the second position goes low and the first high. Only a done reply counts as true.
bool GameSession::ScreenHost::combineObjects(int first, int second) {
    if (first == -1) return false;
    const std::uint32_t low = static_cast<std::uint32_t>(second == -1 ? first : second) & 0xFFFFu;
    const std::uint32_t high = second == -1 ? 0xFFFFu : static_cast<std::uint32_t>(first) & 0xFFFFu;
    return session->combineObjects((high << 16) | low).code == kCodeDone;
}

// position is written only when switchSceneArea finds the destination.
bool GameSession::ScreenHost::destinationPosition(int destination, std::array<float, 3>& position) {
    std::array<float, 3> found{};
    if (session->switchSceneArea(destination, &found) < 0) return false;
    position = found;
    return true;
}

int GameSession::ScreenHost::objectTypeCode(int index) {
    return ui::getObjectTypeCode(session->objectTextSource(), index);
}

// ---- The map page's scene picture ---------------------------------------------------------------------

std::string GameSession::ScreenHost::activeSceneBaseName() {
    if (session->persos.player() == nullptr || session->graph.activeChain.empty()) return std::string();
    const std::int32_t entry = session->graph.findEntry(session->graph.activeChain.front());
    if (entry < 0) return std::string();
    std::string path = "MESHES\\DECORS\\" + session->graph.entries[static_cast<std::size_t>(entry)].decorName;
    const std::size_t slash = path.find_last_of('\\');
    std::string name = path.substr(slash + 1);
    if (name.size() < kShortestSceneName) return std::string();
    name.resize(name.size() - kSceneNameCut);
    return name;
}

// Answers 0 when the name matches no district or the picture cannot be had, and otherwise 768 plus
// the district's number.
int GameSession::ScreenHost::loadSceneBackgroundImage(const std::string& name) {
    const int row = districtRow(name);
    if (row < 0) return 0;
    const std::int32_t id = kDistrictImageBase + ui::kMapZones[static_cast<std::size_t>(row)].number;
    return session->screenImage(id) ? id : 0;
}

// Zero and negative values mean no image, matching the 0 that loadSceneBackgroundImage returns on
// failure.
void GameSession::ScreenHost::freeSceneBackgroundImage(int image) {
    if (image > 0) session->screenImages.erase(image);
}

}  // namespace velmora::game
