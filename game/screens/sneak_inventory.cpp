/*
 * Handlers the interface engine calls as the inventory tab and its sub-pages open, close or
 * confirm. Confirming a list row goes by listMode: destinations and memories leave at once, and
 * inventory rows open the use-on page. There, use hands the object to the host, combine collects
 * two picks through combining and firstObject, and examine opens the preview. The skipped flags
 * decide where page selection can land: the tab bar and list while browsing, the action row on the
 * use-on page. The map page turns the active scene's name into a district picture and a kMapZones
 * row.
 */
#include <cstring>
#include <string>

#include "game/screens/sneak.h"
#include "game/ui/ui_tables.h"

// The sneak screen's inventory tab and its sub-pages: the use-on page (use, combine,
// examine), the object preview and the map of the scene's district.

namespace velmora::game {

namespace {

// Index into kTabs and tabClasses, which run identity, slider, inventory and so on.
constexpr int kInventory = 2;  // tab number
constexpr int kListRows = 9;
// Positions within the use-on page's widgets given to setCurrentWidget: the action row at 2, the
// object list at 3.
constexpr int kActionsPosition = 2;
constexpr int kListPosition = 3;
constexpr int kPreviewWidgetPosition = 2;
// Zone numbers passed to addZoneToScene when an object is used or examined.
constexpr int kUseZone = 20;
constexpr int kExamineZone = 4;
constexpr int kPictureType = 5;
constexpr std::int32_t kUnavailable = 3;

// The record a zone is added for: the active object's reply value, -1 when none.
int zoneRecord(const ui::Host::Reply& reply) { return reply.code == kUnavailable ? -1 : reply.value; }

}  // namespace

// Resets the list to kListRows rows in inventory mode and clears its selection render. The list
// becomes reachable and the action row unreachable, and all three widgets take the inventory tab's
// colour.
int Sneak::enterInventory(ui::Instance& instance, int c) {
    (void)instance;
    if (objectList >= 0) system_.widgets[static_cast<std::size_t>(objectList)].elementCount = kListRows;
    listMode = kListInventory;
    system_.applyObjectListSelectionRender(objectList, -1, kListInventory);
    // Focus left on a list with no objects moves to position 0, so page selection does not rest on
    // an empty widget.
    if (currentWidget(c) == objectList && listEmpty()) setCurrentWidget(c, 0);
    setSkipped(objectList, false);
    setSkipped(inventoryActions, true);
    system_.applyObjectFlagsToList(objectList, kStyleListArrows, false);
    const int tab = element(kTabs[kInventory]);
    system_.copyListColor(objectList, tab);
    system_.copyListColor(inventoryActions, tab);
    system_.copyListColor(pageFrame, tab);
    return 0;
}

int Sneak::confirmObject(ui::Instance& instance, int e) {
    // An out-of-range element index is ignored with 0.
    if (e < 0 || static_cast<std::size_t>(e) >= system_.elements.size()) return 0;
    const int value = system_.elements[static_cast<std::size_t>(e)].value;
    if (listMode == kListDestinations) return activateDestination(instance, value);
    if (listMode == kListMemories) {
        system_.switchClass(instance, memoryDetailClass);
        return 1;
    }
    // A row without an object does nothing.
    if (value == -1) return 0;
    if (!combining) {
        system_.switchClass(instance, useOnClass);
        return 1;
    }
    // The first pick of a pair is only stored. If combineStart kept a value here, this confirm is
    // already the second pick.
    if (firstObject == -1) {
        firstObject = value;
        return 0;
    }
    if (host_.combineObjects(firstObject, value)) {
        system_.applyObjectListSelectionRender(objectList, -1, -1);
        host_.playUiSound(kSoundCombined);
    } else {
        host_.message(kMessageNoCombination);
    }
    // Back on the inventory tab, which ends the use-on page and the combining with it.
    system_.switchClass(instance, tabClasses[kInventory]);
    // The combine action lit by combineStart goes dark whether or not the pair combined.
    system_.setObjectRenderFlags(element(kCombineAction), kStyleLit, false);
    return 0;
}

// Makes the action row the only reachable widget, marks the chosen row and focuses the actions.
int Sneak::enterUseOnPage() {
    setSkipped(inventoryActions, false);
    setSkipped(tabBar, true);
    setSkipped(inventoryExtras, true);
    setSkipped(objectList, true);
    system_.applyObjectFlagsToList(objectList, kStyleListArrows, false);
    const int selected = system_.selectedElement(objectList);
    if (selected >= 0) system_.setObjectRenderFlags(selected, kStyleMarked, true);
    setCurrentWidget(useOnClass, kActionsPosition);
    return 0;
}

// Undoes enterUseOnPage and unlights every action. Clearing combining here stops a half-made pair
// from taking part in later confirms.
int Sneak::leaveUseOnPage() {
    setSkipped(inventoryActions, true);
    setSkipped(tabBar, false);
    setSkipped(inventoryExtras, false);
    setSkipped(objectList, false);
    system_.applyObjectFlagsToList(inventoryActions, kStyleLit, false);
    const int selected = system_.selectedElement(objectList);
    if (selected >= 0) system_.setObjectRenderFlags(selected, kStyleMarked, false);
    if (combining) {
        combining = false;
        firstObject = -1;
    }
    return 0;
}

int Sneak::useHighlightedObject(ui::Instance& instance) {
    const int value = highlightedListObject();
    if (value == -1) return 0;
    // The use zone is recorded before the host tries the object, so it is added even when the use
    // fails.
    host_.addZoneToScene(kUseZone, zoneRecord(host_.loadActiveObjectRecord(value)));
    const ui::Host::Reply used = host_.useObjectFromList(value);
    if (used.code == 1) {
        // The object is now in the player's hand.
        host_.attachObjectToPlayer(used.value);
        system_.applyObjectListSelectionRender(objectList, -1, -1);
        // Closing the instance leaves the screen with the object in hand.
        closeInstance(instance);
        return 1;
    }
    host_.playUiSound(kSoundUnusable);
    system_.applyObjectListSelectionRender(objectList, -1, -1);
    system_.switchClass(instance, tabClasses[kInventory]);
    // A list emptied by the attempt loses the focus to position 0.
    if (listEmpty()) setCurrentWidget(tabClasses[kInventory], 0);
    return 0;
}

// Focus moves from the action row back to the list so the player can pick. The combine action
// stays lit until confirmObject finishes the pair.
int Sneak::combineStart(ui::Instance& instance, int value) {
    (void)instance;
    if (value == -1) return 0;
    combining = true;
    // An object that answers the single test alone waits for a pair of two more picks.
    firstObject = host_.combineObjects(value, -1) ? -1 : value;
    setSkipped(inventoryActions, true);
    setSkipped(objectList, false);
    system_.setObjectRenderFlags(element(kCombineAction), kStyleLit, true);
    system_.applyObjectFlagsToList(objectList, kStyleMarked, false);
    setCurrentWidget(useOnClass, kListPosition);
    return 1;
}

int Sneak::previewObject(ui::Instance& instance, int value) {
    // A second examine while the preview page is current is ignored.
    if (value == -1 || (previewClass >= 0 && instance.currentClass == previewClass)) return 0;
    const int preview = element(kPreviewElement);
    // The preview element carries the object value for the draw pass.
    if (preview >= 0) system_.elements[static_cast<std::size_t>(preview)].value = value;
    system_.switchClass(instance, previewClass);
    host_.addZoneToScene(kExamineZone, zoneRecord(host_.loadActiveObjectRecord(value)));
    return 1;
}

int Sneak::enterPreviewPage(ui::Instance& instance) {
    system_.scrollWord = 0;
    setSkipped(inventoryActions, true);
    system_.setObjectRenderFlags(element(kExamineAction), kStyleLit, true);
    setCurrentWidget(previewClass, kPreviewWidgetPosition);
    const int value = highlightedListObject();
    // Only objects of picture type (code 5) load an image.
    if (value != -1 && host_.objectTypeCode(value) == kPictureType) host_.loadScenarObjectImage(value);
    // silent stays 1 until leavePreviewPage resets it.
    instance.silent = 1;
    host_.playUiSound(kSoundPreviewOpen);
    return 0;
}

// Reverses enterPreviewPage: unlights examine, frees the object image, sets the input mask to
// kInputEdgeMask and plays the close sound.
int Sneak::leavePreviewPage(ui::Instance& instance) {
    system_.setObjectRenderFlags(element(kExamineAction), kStyleLit, false);
    host_.freeScenarObjectImage();
    host_.setInputButtonMask(ui::kInputEdgeMask);
    instance.silent = 0;
    host_.playUiSound(kSoundPreviewClose);
    return 0;
}

int Sneak::enterSceneBackground(ui::Instance& instance) {
    const std::string name = host_.activeSceneBaseName();
    const int picture = name.empty() ? 0 : host_.loadSceneBackgroundImage(name);
    const int pictureElement = element(kMapPicture);
    // The picture id is stored even when it is 0, so the map element never keeps a stale picture.
    if (pictureElement >= 0) system_.elements[static_cast<std::size_t>(pictureElement)].value = picture;
    if (picture == 0) {
        system_.switchClass(instance, tabClasses[kInventory]);
        return 0;
    }
    std::string upper = name;
    // ASCII-only upper-casing, so a lower-case scene name can match the table's names.
    for (char& ch : upper) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    // A name found in no row leaves kNoDistrict (255) on the overlay.
    int district = kNoDistrict;
    for (std::size_t row = 0; row < ui::kMapZones.size(); ++row) {
        const ui::MapZone& zone = ui::kMapZones[row];
        // strnlen bounds the table name by its field size, so a name filling the whole field
        // without a terminator still compares.
        if (upper == std::string(zone.name, strnlen(zone.name, sizeof zone.name))) {
            district = static_cast<int>(row);
            break;
        }
    }
    const int overlay = element(kMapOverlay);
    if (overlay >= 0) system_.elements[static_cast<std::size_t>(overlay)].value = district;
    return 0;
}

int Sneak::leaveSceneBackground() {
    const int pictureElement = element(kMapPicture);
    if (pictureElement < 0) return 0;
    ui::Element& picture = system_.elements[static_cast<std::size_t>(pictureElement)];
    // Frees the id stored on entry, which may be 0. Resetting it to 0 means a second leave passes
    // 0 again.
    host_.freeSceneBackgroundImage(picture.value);
    picture.value = 0;
    return 0;
}

}  // namespace velmora::game
