/*
 * Manages scene objects held in model slots. Each slot's Object records the scene-graph entry
 * whose tree holds its model, the scene the model became in that tree, its root and muzzle nodes,
 * and its status and holder. Loading an area's placements, and those of its linked scene, reserves
 * an id slot, loads the model into the area's entry, places the root from the placement and links
 * it under scene 0 when shown; unloading hides the nodes and frees the slots. Two-bit placement
 * flags in the scenario state decide what loads and what shows. Characters hold an object by
 * linking its root under their hand node.
 */
#include "game/scene/scene_objects.h"

#include <bit>
#include <cmath>
#include <utility>

#include "core/rotation.h"
#include "game/characters/perso.h"
#include "game/scene/object_lists.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_node_tree.h"
#include "game/scene/scene_slots.h"

namespace velmora::game {

namespace {

// Converts degrees to radians (pi / 180), since object angles are kept in degrees.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr const char* kMuzzleName = "tir";

std::string decimal(std::int64_t value) { return std::to_string(value); }

// Angles (0, 90, 0) are passed to buildRotationMatrix as about (0, 1.5708, 0) radians.
std::array<float, 9> partMatrixOf(const std::array<float, 3>& angles) {
    return buildRotationMatrix(angles[0] * kDegreesToRadians, angles[1] * kDegreesToRadians,
                               angles[2] * kDegreesToRadians);
}

// Bit 0 of an object's two-bit state: the object exists. An unreadable state counts as 0.
int twoBitState(const formats::ScenarioState& state, std::uint16_t flag) {
    const Result<int> value = state.getTwoBitFlag(flag);
    // A failed read therefore counts as absent, and loadPlacements skips the placement.
    return value.ok() ? value.value() : 0;
}

}  // namespace

SceneObjects::SceneObjects(SceneGraph& graphIn, SceneSlots& slotsIn, formats::ScenarioState& stateIn,
                           ObjectModelSource& modelsIn)
    : graph(graphIn), slots(slotsIn), state(stateIn), models(modelsIn) {}

SceneNodeTree* SceneObjects::treeOfEntry(std::int32_t entry) const {
    // Returns null for any entry outside the graph, including -1.
    if (entry < 0 || static_cast<std::size_t>(entry) >= graph.entries.size()) return nullptr;
    return &graph.entries[static_cast<std::size_t>(entry)].tree;
}

SceneNodeTree* SceneObjects::treeOf(const Object& object) const { return treeOfEntry(object.entry); }

std::int32_t SceneObjects::heldSlot(const Perso& perso) {
    // An out-of-range heldObject, including -1, means nothing is held.
    return validModelSlot(perso.heldObject) ? perso.heldObject : -1;
}

std::int32_t SceneObjects::reserveIdSlot(std::int32_t id) {
    // Takes the first free id slot (-1 marks free) and stores the id in 16 bits; returns -1 when
    // every slot is taken.
    for (std::size_t i = 0; i < slots.objectIds.size(); ++i) {
        if (slots.objectIds[i] != -1) continue;
        slots.objectIds[i] = static_cast<std::int16_t>(id);
        return static_cast<std::int32_t>(i);
    }
    return -1;
}

void SceneObjects::clearObject(std::int32_t slot) {
    // Out-of-range slots, including -1, are ignored, so callers can pass a failed reservation
    // straight through.
    if (validModelSlot(slot)) objects[static_cast<std::size_t>(slot)] = Object{};
}

std::int32_t SceneObjects::unusedScene(std::int32_t entry, const SceneNodeTree& tree,
                                       const formats::ThreeDoModel* model, std::int32_t slot) {
    // Scenes are matched by model pointer, so a copy is reused only when the model source hands
    // back the same shared model for the name.
    if (model == nullptr) return -1;
    const auto inUse = [&](std::int32_t scene) {
        for (std::int32_t e = 0; e < kModelSlots; ++e) {
            const Object& other = objects[static_cast<std::size_t>(e)];
            if (e == slot || other.entry != entry || other.scene != scene) continue;
            // A scene counts as taken while any other object of this entry that names it is not
            // free or is held. The slot itself is skipped because its old object is being
            // replaced.
            if (other.status != kFree || other.holder == kHeld) return true;
        }
        return false;
    };
    // For example, object 3 is unloaded (free, standing) with its model in scene 2. Loading the
    // same model into slot 5 returns scene 2 and clears object 3, so it no longer names nodes that
    // are about to be reset.
    for (std::int32_t scene = 0; scene < tree.sceneCount(); ++scene) {
        if (tree.models[static_cast<std::size_t>(scene)].get() != model || inUse(scene)) continue;
        // Free objects that still name the scene let go of it before it changes hands.
        for (std::int32_t e = 0; e < kModelSlots; ++e) {
            const Object& other = objects[static_cast<std::size_t>(e)];
            if (e != slot && other.entry == entry && other.scene == scene) clearObject(e);
        }
        return scene;
    }
    return -1;
}

void SceneObjects::show(std::int32_t slot) {
    Object& object = objects[static_cast<std::size_t>(slot)];
    SceneNodeTree* tree = treeOf(object);
    if (object.node == -1 || tree == nullptr) return;
    // Detach comes first because link refuses a node still in any list, even the root list of its
    // own scene where loading left it.
    tree->detach(object.node);
    tree->link(object.node, 0, -1);
    object.status = kShown;
}

void SceneObjects::hide(Object& object) {
    SceneNodeTree* tree = treeOf(object);
    if (object.node == -1 || tree == nullptr) return;
    tree->detach(object.node);
    // Scene -1 sends the node back to the root list of the scene its model created, out of scene
    // 0; the caller sets the status.
    tree->link(object.node, -1, -1);
}

void SceneObjects::placeNode(Object& object) {
    SceneNodeTree* tree = treeOf(object);
    if (object.node == -1 || tree == nullptr || !tree->validNode(object.node)) return;
    // A root gets its world position directly; a node under a parent gets an offset from that
    // parent.
    tree->setWorldPosition(object.node, object.position);
    SceneNode& node = tree->nodes[static_cast<std::size_t>(object.node)];
    node.partMatrix = partMatrixOf(object.angles);
    // hasPartMatrix makes applyParentTransform apply the placement angles on top of the node's
    // local rotation.
    node.hasPartMatrix = true;
}

// ---- Object hooks ------------------------------------------------------------------------

void SceneObjects::loadSlot(std::int32_t slot, std::uint32_t area) {
    if (!SceneSlots::validSlot(slot)) return;
    loadObjects(area, slots.slots[static_cast<std::size_t>(slot)].sceneId, true);
}

void SceneObjects::loadObjects(std::uint32_t area, std::int32_t scene, bool withArea) {
    // An area of 0xFFFFFFFF loads nothing, not even the linked scene, whereas unloadObjects still
    // unloads the scene in that case.
    if (area == 0xFFFFFFFFu) return;
    if (withArea) {
        if (formats::Area* record = slots.areaRecord(area)) loadPlacements(area, record->placements);
    }
    if (scene != -1) {
        if (formats::Scene* record = slots.linkedSceneRecord(scene)) loadPlacements(area, record->placements);
    }
}

void SceneObjects::unloadObjects(std::uint32_t area, std::int32_t scene, bool withArea) {
    if (area != 0xFFFFFFFFu && withArea) {
        if (formats::Area* record = slots.areaRecord(area)) unloadPlacements(record->placements);
    }
    if (scene != -1) {
        if (formats::Scene* record = slots.linkedSceneRecord(scene)) unloadPlacements(record->placements);
    }
}

void SceneObjects::loadPlacements(std::uint32_t area, std::vector<formats::ScenePlacement>& placements) {
    for (formats::ScenePlacement& placement : placements) {
        const int flag = twoBitState(state, placement.flag);
        // When bit 0 is clear the placement is skipped, as with flag 2. Flag 1 loads the object
        // hidden, and flag 3 loads and shows it.
        if ((flag & 1) == 0) continue;
        const std::int32_t slot = reserveIdSlot(placement.objectId);
        // The placement keeps the reserved slot, or -1 when none was free, so unloadPlacements and
        // slot lookups can find its object.
        placement.slot = static_cast<std::int16_t>(slot);

        const formats::SceneObjectDef* definition = findDefinition(placement.objectId);
        if (definition == nullptr) {
            errors.add("Scene objects: object " + decimal(placement.objectId) + ": definition not found");
            // The slot stays reserved for the placement, but must not keep the node of the
            // object that held it before: attaching it would take that node out of whatever
            // tree now holds it.
            clearObject(slot);
            continue;
        }
        // This is checked after the definition, so a missing definition reports that error even
        // when no slot was free.
        if (slot < 0) {
            errors.add("Scene objects: object " + decimal(placement.objectId) + ": no free slot");
            continue;
        }
        // The model file is the definition's short name plus .3DO. A failed load has already
        // logged the error and cleared the object, while the id slot stays reserved.
        if (!loadModel(slot, definition->shortName + ".3DO", area)) continue;

        Object& object = objects[static_cast<std::size_t>(slot)];
        for (std::size_t k = 0; k < 3; ++k) {
            object.position[k] = static_cast<float>(placement.position[k]);
            object.angles[k] = static_cast<float>(placement.angles[k]);
        }
        // Position and angles are copied into the object first, so placeNode, and a later detach
        // from a hand, can put the node there.
        placeNode(object);
        if ((flag & 2) != 0 && object.node != -1) show(slot);
    }
}

void SceneObjects::unloadPlacements(const std::vector<formats::ScenePlacement>& placements) {
    for (const formats::ScenePlacement& placement : placements) {
        const Result<int> flag = state.getTwoBitFlag(placement.flag);
        // Only placements that were loaded (bit 0 set, slot recorded) are undone; an unreadable
        // flag leaves the placement alone.
        if (!flag.ok() || (flag.value() & 1) == 0 || !validModelSlot(placement.slot)) continue;
        Object& object = objects[static_cast<std::size_t>(placement.slot)];
        hide(object);
        object.status = kFree;
        object.holder = kStanding;
        // The id slot is released so reserveIdSlot can hand it out again.
        slots.objectIds[static_cast<std::size_t>(placement.slot)] = -1;
    }
}

// ---- Models --------------------------------------------------------------------------------

bool SceneObjects::loadModel(std::int32_t slot, const std::string& name, std::uint32_t area) {
    // The area is mapped to its scene-graph entry, and 0xFFFFFFFF maps to none.
    const std::int32_t entry = area != 0xFFFFFFFFu ? graph.findEntry(area) : -1;
    if (entry < 0) {
        errors.add("Scene objects: " + name + ": area " + decimal(static_cast<std::int32_t>(area)) +
                         " has no scene entry");
        clearObject(slot);
        return false;
    }
    return loadModelInEntry(slot, name, entry, true);
}

bool SceneObjects::loadModelInEntry(std::int32_t slot, const std::string& name, std::int32_t entry, bool fromArea) {
    if (!validModelSlot(slot)) {
        errors.add("Scene objects: object " + decimal(slot) + " out of range");
        return false;
    }
    SceneNodeTree* tree = treeOfEntry(entry);
    if (tree == nullptr) {
        errors.add("Scene objects: " + name + ": no scene entry " + decimal(entry));
        clearObject(slot);
        return false;
    }
    ModelResult model = models.object(name);
    if (!model.ok()) {
        errors.add("Scene objects: " + name + ": " + model.error().message);
        clearObject(slot);
        return false;
    }

    Object& object = objects[static_cast<std::size_t>(slot)];
    // The slot's previous object is wiped before a scene is chosen; unusedScene skips this slot in
    // any case.
    object = Object{};
    object.entry = entry;
    // A copy of the model that no object uses any more (its placement was unloaded, say by
    // a linked scene reloading) is taken again: the tree never shrinks, so adding a copy at
    // every reload would grow it without end.
    const std::int32_t reusable = unusedScene(entry, *tree, model.value().get(), slot);
    // unusedScene runs while model still holds the pointer; only the addScene branch moves it into
    // the tree.
    if (reusable >= 0 && tree->resetScene(reusable)) {
        object.scene = reusable;
    } else {
        object.scene = tree->addScene(std::move(model).value());
    }
    const std::int32_t root = tree->sceneRoots[static_cast<std::size_t>(object.scene)];
    // A model without a valid top node leaves the object with no node, and show, hide and
    // placeNode then do nothing.
    object.node = tree->validNode(root) ? root : -1;
    if (object.node != -1) {
        SceneNode& node = tree->nodes[static_cast<std::size_t>(object.node)];
        node.objectLighting = true;
        node.flags |= SceneNode::kFlagObjectLit;
    }
    // The muzzle is looked up only inside this object's scene and detached, so it stays out of the
    // hierarchy until linkMuzzle links it under a hand.
    object.muzzle = tree->find(kMuzzleName, object.scene);
    if (object.muzzle != -1) tree->detach(object.muzzle);
    // Objects loaded for an area start standing; spawned ones are marked kSpawned.
    object.holder = fromArea ? kStanding : kSpawned;
    object.status = kLoaded;
    return true;
}

std::int32_t SceneObjects::spawn(std::int32_t id, const std::string& name, std::int32_t entry) {
    const std::int32_t slot = reserveIdSlot(id);
    if (slot < 0) return -1;
    if (!loadModelInEntry(slot, name, entry, false)) {
        // On failure the id slot is released again, whereas loadPlacements keeps it for the
        // placement.
        slots.objectIds[static_cast<std::size_t>(slot)] = -1;
        return -1;
    }
    return slot;
}

std::int32_t SceneObjects::spawnInArea(std::int32_t id, const std::string& name, std::uint32_t area) {
    const std::int32_t slot = reserveIdSlot(id);
    if (slot < 0) return -1;
    if (!loadModel(slot, name, area)) {
        slots.objectIds[static_cast<std::size_t>(slot)] = -1;
        return -1;
    }
    return slot;
}

// ---- Placement -----------------------------------------------------------------------------

void SceneObjects::setTransform(std::int32_t slot, const std::array<float, 3>& position,
                                const std::array<float, 3>& angles) {
    if (!validModelSlot(slot)) return;
    Object& object = objects[static_cast<std::size_t>(slot)];
    object.position = position;
    object.angles = angles;
    // The values stay in the object, so detach can place the node there again when the object is
    // put down.
    placeNode(object);
}

void SceneObjects::linkToScene(std::int32_t slot) {
    if (validModelSlot(slot)) show(slot);
}

void SceneObjects::relink(std::int32_t slot) {
    if (!validModelSlot(slot)) return;
    Object& object = objects[static_cast<std::size_t>(slot)];
    SceneNodeTree* tree = treeOf(object);
    if (object.node == -1 || tree == nullptr) return;
    tree->detach(object.node);
    // Returns the node to its own scene's root list, out of scene 0; kLoaded marks it as loaded
    // but not shown.
    tree->link(object.node, object.scene, -1);
    object.status = kLoaded;
}

std::array<float, 3> SceneObjects::position(std::int32_t slot) const {
    if (!validModelSlot(slot)) return {0.0f, 0.0f, 0.0f};
    const Object& object = objects[static_cast<std::size_t>(slot)];
    const SceneNodeTree* tree = treeOf(object);
    if (tree == nullptr || !tree->validNode(object.node)) return {0.0f, 0.0f, 0.0f};
    // worldPosition is translation-only, and for a held object it is current only after
    // propagatePositions or applyTransforms.
    return tree->nodes[static_cast<std::size_t>(object.node)].worldPosition;
}

float SceneObjects::boxTop(std::int32_t slot) const {
    if (!validModelSlot(slot)) return 0.0f;
    const Object& object = objects[static_cast<std::size_t>(slot)];
    const SceneNodeTree* tree = treeOf(object);
    if (tree == nullptr || object.node == -1 || object.scene < 0 || object.scene >= tree->sceneCount()) return 0.0f;
    const auto& model = tree->models[static_cast<std::size_t>(object.scene)];
    if (model == nullptr) return 0.0f;
    // Subtracting the scene's base from the tree index gives the node's model-local index: root 37
    // in a scene based at 30 reads model node 7, whose value 8 is read back as float bits.
    const std::int64_t index =
        static_cast<std::int64_t>(object.node) - tree->sceneBase[static_cast<std::size_t>(object.scene)];
    if (index < 0 || static_cast<std::uint64_t>(index) >= model->nodes.size()) return 0.0f;
    return std::bit_cast<float>(model->nodes[static_cast<std::size_t>(index)].values[8]);
}

const formats::SceneObjectDef* SceneObjects::findDefinition(std::int32_t id) const {
    for (const SceneSlots::Slot& slot : slots.slots) {
        // Slots with areaId -1 are skipped. The area record is searched before the scene record,
        // and the first definition whose header[0] equals id wins.
        if (slot.areaId == -1) continue;
        const formats::Scene* records[2] = {slot.area.get(), slot.scene.get()};
        for (const formats::Scene* record : records) {
            if (record == nullptr) continue;
            for (const formats::SceneObjectDef& definition : record->objectDefs) {
                if (definition.header[0] == id) return &definition;
            }
        }
    }
    return nullptr;
}

// ---- Characters ----------------------------------------------------------------------------

void SceneObjects::attach(Perso& perso, std::int32_t slot) {
    if (!validModelSlot(slot)) return;
    Object& object = objects[static_cast<std::size_t>(slot)];
    // The character holds the object even when its node cannot be linked below.
    perso.heldObject = slot;
    object.holder = kHeld;
    SceneNodeTree* tree = treeOf(object);
    if (object.node == -1 || tree == nullptr) return;
    tree->detach(object.node);
    if (object.entry == perso.entry && tree->validNode(perso.rootNode)) {
        const std::int32_t scene = tree->nodes[static_cast<std::size_t>(perso.rootNode)].scene;
        // The object joins the scene of the character's root under its hand node; a hand part of
        // -1 makes it a root of that scene instead.
        tree->link(object.node, scene, perso.partNodes[kHandPart]);
        // Without the part matrix the placement angles no longer turn the object, so it follows
        // the hand's rotation.
        if (tree->validNode(object.node)) tree->nodes[static_cast<std::size_t>(object.node)].hasPartMatrix = false;
    } else {
        errors.add("Scene objects: object " + decimal(slot) + ": the character is not in the object's node pool");
    }
}

bool SceneObjects::detach(Perso& perso, bool hideIt) {
    const std::int32_t slot = heldSlot(perso);
    // Returns false only when nothing is held.
    if (slot < 0) return false;
    perso.heldObject = -1;
    Object& object = objects[static_cast<std::size_t>(slot)];
    SceneNodeTree* tree = treeOf(object);
    if (object.node == -1 || tree == nullptr) return true;
    tree->detach(object.node);
    if (hideIt) {
        // A hidden object goes back to its own scene's root list and is freed.
        tree->link(object.node, -1, -1);
        object.status = kFree;
        object.holder = kStanding;
        return true;
    }
    tree->link(object.node, 0, -1);
    // Mode 4 resets only the root's local rotation. Because the node is already parentless,
    // placeNode writes the stored position as a world position rather than as an offset from the
    // hand.
    tree->resetTransform(object.node, 4);
    placeNode(object);
    object.holder = kStanding;
    return true;
}

void SceneObjects::dropForSceneSwap(Perso& perso, std::uint32_t area) {
    const std::int32_t slot = heldSlot(perso);
    if (slot < 0) return;
    const formats::ScenePlacement* placement = slots.findPlacementBySlot(area, slot);
    bool hideIt = false;
    if (placement != nullptr) {
        const Result<int> flag = state.getTwoBitFlag(placement->flag);
        // The object is hidden when its placement's flag is unreadable or has bit 0 clear. Without
        // a placement, as for a spawned object, it is put down visible in scene 0.
        hideIt = !flag.ok() || (flag.value() & 1) == 0;
    }
    detach(perso, hideIt);
}

void SceneObjects::findNearest(const Perso& perso, std::int32_t& slot, float& distance, float& threshold,
                               std::int32_t skip) const {
    slot = -1;
    std::array<float, 3> origin{};
    // The origin stays at zero when the character's root is not in its entry's tree.
    if (const SceneNodeTree* tree = treeOfEntry(perso.entry); tree != nullptr && tree->validNode(perso.rootNode)) {
        origin = tree->nodes[static_cast<std::size_t>(perso.rootNode)].worldPosition;
    }
    const auto squaredDistance = [&](std::int32_t e) {
        const std::array<float, 3> at = position(e);
        const float dx = at[0] - origin[0];
        const float dz = at[2] - origin[2];
        // Height (index 1) is ignored: distances are squared and measured in the X-Z plane.
        return dx * dx + dz * dz;
    };
    const auto candidate = [this](std::int32_t e) {
        const Object& object = objects[static_cast<std::size_t>(e)];
        // Only objects shown in scene 0 and standing, neither held nor spawned, can be picked.
        return object.status == kShown && object.holder == kStanding;
    };

    std::int32_t first = -1;
    for (std::int32_t e = 0; e < kModelSlots && first < 0; ++e) {
        if (candidate(e)) first = e;
    }
    // With no candidate the slot is -1, the distance is 0 and the threshold is unchanged.
    if (first < 0) {
        distance = 0.0f;
        return;
    }
    slot = first;
    float best = squaredDistance(first);
    float nextBest = best;
    std::int32_t next = -1;
    distance = -1.0f;
    for (std::int32_t e = first; e < kModelSlots; ++e) {
        if (!candidate(e)) continue;
        const float d = squaredDistance(e);
        // next is the nearest candidate farther than threshold and not farther than the first
        // candidate, since nextBest starts at the first candidate's distance; skip is never taken
        // as next. The remaining candidates feed best, the plain nearest.
        if (e != skip && d <= nextBest && d > threshold) {
            nextBest = d;
            next = e;
        } else if (d < best) {
            best = d;
            slot = e;
        }
    }
    distance = std::sqrt(nextBest);
    // Take squared distances A 4 (first), B 1 and C 9 with threshold 0. Within kReach, next is B
    // at distance 1 and threshold becomes 1; called again, next is A at distance 2 and threshold
    // becomes 4. With no next, or one beyond kReach, the nearest of the rest is returned and
    // threshold is set to its squared distance.
    if (next != -1 && distance <= kReach) {
        slot = next;
        threshold = nextBest;
    } else {
        distance = std::sqrt(best);
        threshold = best;
    }
}

bool SceneObjects::useInventoryItem(std::int32_t slot, ObjectLists& lists) {
    // An index below kIdSlots names an id slot; any other index uses id -1.
    const bool idSlot = slot >= 0 && slot < kIdSlots;
    const std::int32_t id = idSlot ? slots.objectIds[static_cast<std::size_t>(slot)] : -1;

    bool insert = true;
    // Without a definition the id is always inserted; with one, list 0 decides from the
    // definition's header.
    if (const formats::SceneObjectDef* definition = findDefinition(id)) {
        ObjectLists::Header header;
        header.values = definition->header;
        insert = lists.acceptsInsertion(0, header);
    }
    if (insert) {
        // A full list 0 rejects the item before anything else changes, and the method returns
        // false.
        if (lists.count[0] >= lists.capacity[0]) return false;
        lists.insert(0, id);
    }

    // The object leaves scene 0 and its slot is freed for reuse.
    if (validModelSlot(slot)) {
        Object& object = objects[static_cast<std::size_t>(slot)];
        hide(object);
        object.status = kFree;
        object.holder = kStanding;
    }
    if (idSlot) slots.objectIds[static_cast<std::size_t>(slot)] = -1;

    const std::int32_t area = SceneSlots::validSlot(slots.activeSlot)
                                  ? slots.slots[static_cast<std::size_t>(slots.activeSlot)].areaId
                                  : -1;
    if (area == -1) return true;
    formats::ScenePlacement* placement = slots.findPlacement(static_cast<std::uint32_t>(area), id);
    if (placement == nullptr) return true;
    const Result<int> flag = state.getTwoBitFlag(placement->flag);
    // Clearing bit 0 keeps the taken object from loading again with the area (flag 3 becomes 2),
    // and the placement forgets its slot.
    if (flag.ok() && (flag.value() & 1) != 0) {
        placement->slot = -1;
        state.setTwoBitFlag(placement->flag, static_cast<std::uint8_t>(flag.value() & 0xFE));
    }
    // Returns true even when there is no active area or matching placement.
    return true;
}

bool SceneObjects::linkMuzzle(const Perso& perso, std::array<float, 3>& out) {
    const std::int32_t slot = heldSlot(perso);
    if (slot < 0) return false;
    const Object& object = objects[static_cast<std::size_t>(slot)];
    SceneNodeTree* tree = treeOf(object);
    if (object.muzzle == -1 || tree == nullptr || object.entry != perso.entry || !tree->validNode(perso.rootNode)) {
        return false;
    }
    const std::int32_t scene = tree->nodes[static_cast<std::size_t>(perso.rootNode)].scene;
    // link fails while the muzzle is still linked, for example on a second call without
    // unlinkMuzzle in between.
    if (!tree->link(object.muzzle, scene, perso.partNodes[kHandPart])) {
        errors.add("cant move object dans add Fire");
        return false;
    }
    // Transforms are recomputed from the character's root down, so the muzzle's
    // transformedPosition includes the hand's rotation.
    tree->applyTransforms(perso.rootNode);
    out = tree->nodes[static_cast<std::size_t>(object.muzzle)].transformedPosition;
    return true;
}

void SceneObjects::unlinkMuzzle(const Perso& perso) {
    const std::int32_t slot = heldSlot(perso);
    if (slot < 0) return;
    const Object& object = objects[static_cast<std::size_t>(slot)];
    // Detaching returns the muzzle to its unlinked state, so the next linkMuzzle can link it
    // again.
    if (SceneNodeTree* tree = treeOf(object); object.muzzle != -1 && tree != nullptr) tree->detach(object.muzzle);
}

std::string SceneObjects::heldName(const Perso& perso) const {
    const std::int32_t slot = heldSlot(perso);
    if (slot < 0) return {};
    const Object& object = objects[static_cast<std::size_t>(slot)];
    const SceneNodeTree* tree = treeOf(object);
    if (tree == nullptr || !tree->validNode(object.node)) return {};
    // Returns the held object's root node name, or an empty string when nothing is held or the
    // node is missing.
    return tree->nodes[static_cast<std::size_t>(object.node)].name;
}

}  // namespace velmora::game
