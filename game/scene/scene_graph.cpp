/*
 * Manages scene entries for loaded areas. Each entry holds an area's decor node tree, its own copy
 * of the area's script objects, and whether it owns the crowd paths. An entry is free, in use, or
 * parked (loaded but taken off the chain). The area loader fills an entry through loadAssets step
 * by step and empties it through unloadSlotContent. The chain of active area ids decides which
 * decor nodes are flagged as duplicates and which area drives the sky and scene camera. update
 * plays each loaded entry's script objects through the handlers. Bindings and the mirror reference
 * point into entries, so freeing an entry drops them first.
 */
#include "game/scene/scene_graph.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace velmora::game {

namespace {


std::string decimal(std::int64_t value) { return std::to_string(value); }

// Area ids are shown as the signed numbers the scripts use.
std::string areaText(std::uint32_t area) { return std::to_string(static_cast<std::int32_t>(area)); }

// Sixteen bytes hold the at most eight hex digits of a 32-bit value plus the terminator.
std::string upperHex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

const formats::ThreeDoModel* firstModel(const SceneNodeTree& tree) {
    return tree.models.empty() ? nullptr : tree.models.front().get();
}

// Calls visit on the step record and then on each command chained after it, stopping after
// as many commands as the object has so that damaged links can never loop.
template <typename Visit>
bool walkChain(formats::ScxObject& object, formats::ScxCommand& head, Visit&& visit) {
    // Returns false as soon as visit returns false, so callers can stop at the first matching
    // command; it returns true when the chain ends or the bound is reached.
    if (!visit(head)) return false;
    const std::size_t count = object.commands.size();
    std::int32_t next = head.next;
    for (std::size_t visited = 0; visited < count; ++visited) {
        // A next index of -1, or any index outside the command list, ends the chain.
        if (next < 0 || static_cast<std::size_t>(next) >= count) return true;
        formats::ScxCommand& command = object.commands[static_cast<std::size_t>(next)];
        if (!visit(command)) return false;
        next = command.next;
    }
    return true;
}

formats::ScxObject* partnerOf(formats::Scx& scx, const formats::ScxObject& object) {
    // link is an index into the same script's objects; any negative or out-of-range link means the
    // object has no partner.
    if (object.link < 0 || static_cast<std::size_t>(object.link) >= scx.objects.size()) return nullptr;
    return &scx.objects[static_cast<std::size_t>(object.link)];
}

void stopObject(formats::ScxObject& object) {
    // Clearing the playing bits lets restart run again, and active 0 makes update release any
    // binding to the object.
    object.state = static_cast<std::uint16_t>(object.state & ~SceneGraph::kPlayingMask);
    object.active = 0;
}

}  // namespace

// With no handlers supplied, the graph uses its own defaultHandlers, so handlers is never null.
SceneGraph::SceneGraph(ScxSource& scx, ScriptHandlers* scriptHandlers)
    : scxSource(scx), handlers(scriptHandlers != nullptr ? scriptHandlers : &defaultHandlers) {}

std::int32_t SceneGraph::findEntry(std::uint32_t area) const {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Free entries keep their old areaId, so they are skipped; the first loaded entry for the
        // area wins.
        if (entries[i].state != kEntryFree && entries[i].areaId == area) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// ---- Scene hooks ------------------------------------------------------------------------

void SceneGraph::loadAssets(std::int32_t step, std::int32_t slot, std::uint32_t area, const formats::Area& record,
                            const formats::Scene* /*scene*/) {
    const std::string prefix = "Scene graph: area " + areaText(area) + ": ";
    // The loader calls the steps in order: 1 decor, 2 chain and script, 3 navigation map, 4 sky, 5
    // characters, 6 objects, 7 crowd animations, 8 crowd paths. Steps 2 to 8 rely on the entry
    // created in step 1.
    switch (step) {
        case 1:
            // loadDecor fails only when no entry is free or parked; a missing decor file is
            // reported by loadDecor itself.
            if (!loadDecor(area, record.decorName + ".3DO")) errors.add(prefix + "no free scene entry for the decor");
            break;
        case 2:
            addSceneSlot(area);
            setAsyncChunkSize(0);
            if (!record.scriptName.empty()) loadEffects(area, record.scriptName + ".SCX");
            break;
        case 3:
            if (!record.navMapName.empty() && navigationMapLoader) navigationMapLoader(record.navMapName + ".MPT", area);
            break;
        case 4:
            if (!record.skyName.empty() && miscMeshSource != nullptr &&
                !sky.load(*miscMeshSource, record.skyName + ".3DO")) {
                errors.add(prefix + "cannot read sky " + record.skyName);
            }
            break;
        case 5:
            if (persoHooks != nullptr) persoHooks->instantiateSlot(slot, area);
            break;
        case 6:
            if (objectHooks != nullptr) objectHooks->loadSlot(slot, area);
            break;
        case 7:
            if (!record.crowdAnimName.empty() && pathHooks != nullptr) {
                pathHooks->loadAnimationBank(record.crowdAnimName + ".ANI");
            }
            break;
        case 8:
            if (!record.pathsName.empty()) loadScenePaths(area, record);
            break;
        default:
            break;
    }
}

bool SceneGraph::assetsLoaded() { return asyncFiles == nullptr || asyncFiles->complete(); }

void SceneGraph::setAsyncChunkSize(std::uint32_t mode) {
    if (asyncFiles != nullptr) asyncFiles->setChunkSize(mode);
}

std::int32_t SceneGraph::asyncFileType() { return asyncFiles != nullptr ? asyncFiles->fileType : -1; }

void SceneGraph::zonesChanged(std::int32_t slot) {
    if (zonesChangedListener) zonesChangedListener(slot);
}

void SceneGraph::unloadSlotContent(std::uint32_t area, std::int32_t scene, bool wholeSlot) {
    if (persoHooks != nullptr) persoHooks->unloadScene(area, scene, wholeSlot);
    if (objectHooks != nullptr) objectHooks->unloadObjects(area, scene, wholeSlot);
    if (!wholeSlot) return;
    // The entry is emptied only for a whole slot; otherwise only the linked scene's characters and
    // objects were removed.
    const std::int32_t entry = findEntry(area);
    if (entry < 0) return;
    chainDelete(area);
    // front is taken after chainDelete, so the sky is released unless its owner is the area now
    // leading the chain; an empty chain gives -1.
    const std::int64_t front = activeChain.empty() ? -1 : static_cast<std::int64_t>(activeChain.front());
    if (sky.root >= 0 && sky.owner != front) sky.release();
    // Bindings go and entryReleased is told while the entry still exists; freeEntry then clears
    // it.
    releaseBindings(area);
    if (entryReleased) entryReleased(area);
    freeEntry(entry);
}

void SceneGraph::linkedSceneLoaded(std::uint32_t area, std::int32_t scene) {
    if (persoHooks != nullptr) persoHooks->instantiate(area, scene, false);
    if (objectHooks != nullptr) objectHooks->loadObjects(area, scene, false);
}

void SceneGraph::shopStockLoaded(const formats::Area& record) {
    if (stockLoader) stockLoader(record);
}

void SceneGraph::releaseAreaScene() { sky.release(); }

std::int16_t SceneGraph::persoIdBySlot(std::int32_t slot) { return persoIdLookup ? persoIdLookup(slot) : 0; }

std::int16_t SceneGraph::inventorySlotItem(std::int32_t slot) {
    return inventoryItemLookup ? inventoryItemLookup(slot) : 0;
}

void SceneGraph::addSceneToActiveList(std::int32_t area) {
    const auto id = static_cast<std::uint32_t>(area);
    const std::int32_t entry = findEntry(id);
    // An unknown area, or one already in use, is left as it is, so the chain never gets the same
    // area twice from here.
    if (entry < 0 || entries[static_cast<std::size_t>(entry)].state == kEntryInUse) return;
    chainInsert(id);
    entries[static_cast<std::size_t>(entry)].state = kEntryInUse;
}

void SceneGraph::removeSceneFromActiveList(std::int32_t area) {
    const auto id = static_cast<std::uint32_t>(area);
    const std::int32_t entry = findEntry(id);
    // Parking takes the area off the chain but keeps its entry loaded; loadDecor may later reuse a
    // parked entry.
    if (entry < 0 || entries[static_cast<std::size_t>(entry)].state == kEntryParked) return;
    chainDelete(id);
    entries[static_cast<std::size_t>(entry)].state = kEntryParked;
}

void SceneGraph::startTransitionCamera(std::int32_t camera) {
    if (transitionCameraStarter) transitionCameraStarter(camera);
}

// Reversing the chain changes which area is its front, and the front decides sky ownership and
// sceneCameraActive.
void SceneGraph::flipActiveSceneOrder() { std::reverse(activeChain.begin(), activeChain.end()); }

void SceneGraph::playAreaMusic(std::int16_t music, std::int32_t mode) {
    if (musicPlayer) musicPlayer(music, mode);
}

void SceneGraph::activeAreaObjectListChanged(const formats::Area& record) {
    if (stockLoader) stockLoader(record);
}

// ---- Active chain --------------------------------------------------------------------------

void SceneGraph::markDuplicateObjects(std::uint32_t a, std::uint32_t b, bool set) {
    const std::int32_t entryA = findEntry(a);
    const std::int32_t entryB = findEntry(b);
    if (entryA < 0 || entryB < 0) return;
    const SceneNodeTree& treeA = entries[static_cast<std::size_t>(entryA)].tree;
    SceneNodeTree& treeB = entries[static_cast<std::size_t>(entryB)].tree;
    const formats::ThreeDoModel* modelA = firstModel(treeA);
    const formats::ThreeDoModel* modelB = firstModel(treeB);
    // Only the first model of each tree, starting at its first scene base, is compared. Empty
    // decors, and those above kMaxComparedNodes nodes, are left unmarked.
    const std::size_t countA = modelA != nullptr ? modelA->nodes.size() : 0;
    const std::size_t countB = modelB != nullptr ? modelB->nodes.size() : 0;
    if (countA == 0 || countB == 0 || countA > kMaxComparedNodes || countB > kMaxComparedNodes) return;
    if (treeA.sceneBase.empty() || treeB.sceneBase.empty()) return;

    // A node of B is marked when any decor node of A has its name; a set of A's names gives
    // the same marks as comparing every pair.
    std::unordered_set<std::string_view> namesA;
    namesA.reserve(countA);
    const auto baseA = static_cast<std::size_t>(treeA.sceneBase.front());
    for (std::size_t i = 0; i < countA && baseA + i < treeA.nodes.size(); ++i) namesA.insert(treeA.nodes[baseA + i].name);

    const auto baseB = static_cast<std::size_t>(treeB.sceneBase.front());
    for (std::size_t j = 0; j < countB && baseB + j < treeB.nodes.size(); ++j) {
        SceneNode& node = treeB.nodes[baseB + j];
        if (namesA.count(node.name) == 0) continue;
        // Only B's nodes change: set adds kNodeDuplicate and clear removes it, whatever other
        // areas marked.
        node.flags = set ? (node.flags | kNodeDuplicate) : (node.flags & ~kNodeDuplicate);
    }
}

void SceneGraph::chainInsert(std::uint32_t area) {
    if (activeChain.empty()) {
        activeChain.push_back(area);
        return;
    }
    // The front area, or any area present but not last, is left unchanged. The area at the tail is
    // marked again without being appended.
    if (activeChain.front() == area) return;
    const auto found = std::find(activeChain.begin(), activeChain.end(), area);
    const bool present = found != activeChain.end();
    if (present && found != activeChain.end() - 1) return;
    // Marking may not change the chain, but copy it so that nothing here depends on that.
    const std::vector<std::uint32_t> shown = activeChain;
    for (const std::uint32_t other : shown) {
        // For example, with the chain [10,20], inserting 30 flags 30's nodes whose names occur in
        // the decor of 10 or 20, and the chain becomes [10,20,30].
        if (other != area) markDuplicateObjects(other, area, true);
    }
    if (!present) activeChain.push_back(area);
}

void SceneGraph::chainDelete(std::uint32_t area) {
    const auto found = std::find(activeChain.begin(), activeChain.end(), area);
    if (found == activeChain.end()) return;
    // Clears the duplicate flag on the front area's nodes that share a name with the leaving area.
    // When the leaving area is itself the front, the second area's nodes are cleared instead.
    if (found != activeChain.begin()) {
        markDuplicateObjects(area, activeChain.front(), false);
    } else if (activeChain.size() >= 2) {
        markDuplicateObjects(area, activeChain[1], false);
    }
    activeChain.erase(std::find(activeChain.begin(), activeChain.end(), area));
}

// ---- Entries and asset steps ----------------------------------------------------------------

void SceneGraph::dropBindingsInto(std::size_t index) {
    Entry& entry = entries[index];
    // Bindings hold raw pointers into this entry's script copy. They must be stopped and cleared
    // before the copy is reset or replaced, or they would dangle.
    if (!entry.scx || entry.scx->objects.empty()) return;
    const formats::ScxObject* first = entry.scx->objects.data();
    const formats::ScxObject* last = first + entry.scx->objects.size();
    for (std::size_t slot = 0; slot < bindings.size(); ++slot) {
        ScriptBinding& binding = bindings[slot];
        // Pointers into different scripts compare only through std::less.
        const std::less<const formats::ScxObject*> before;
        // Only pointers in the range [first, last) of this script's objects are dropped.
        if (binding.object == nullptr || before(binding.object, first) || !before(binding.object, last)) continue;
        stopObject(*binding.object);
        binding.object = nullptr;
        if (scriptSlotReleased) scriptSlotReleased(static_cast<std::int32_t>(slot));
    }
}

void SceneGraph::freeEntry(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
    const auto i = static_cast<std::size_t>(index);
    // The character system is told first, while the node tree still exists.
    if (persoHooks != nullptr) persoHooks->entryFreed(index);
    Entry& entry = entries[i];
    if (const formats::ThreeDoModel* model = firstModel(entry.tree);
        model != nullptr && mirror.entry == index && mirror.serial == model->serial) {
        mirror = MirrorRef{};
    }
    if (entry.ownsPaths) {
        // Crowd paths are freed only when this entry owns them, since a single entry owns the
        // paths at a time.
        if (pathHooks != nullptr) pathHooks->freePersoControl();
        entry.ownsPaths = false;
    }
    // Bindings are dropped before the script copy is reset.
    dropBindingsInto(i);
    entry.scx.reset();
    entry.decorName.clear();
    entry.tree = SceneNodeTree();
    entry.decorReady = false;
    entry.state = kEntryFree;
}

bool SceneGraph::loadDecor(std::uint32_t area, const std::string& name) {
    std::int32_t chosen = -1;
    // A free entry is preferred. Otherwise the first parked entry is evicted: its bindings, chain
    // place and contents are released before reuse. Entries that are all in use make the decor
    // fail.
    for (std::size_t i = 0; i < entries.size() && chosen < 0; ++i) {
        if (entries[i].state == kEntryFree) chosen = static_cast<std::int32_t>(i);
    }
    if (chosen < 0) {
        for (std::size_t i = 0; i < entries.size() && chosen < 0; ++i) {
            if (entries[i].state == kEntryParked) chosen = static_cast<std::int32_t>(i);
        }
        if (chosen < 0) return false;
        const std::uint32_t parkedArea = entries[static_cast<std::size_t>(chosen)].areaId;
        releaseBindings(parkedArea);
        chainDelete(parkedArea);
        freeEntry(chosen);
    }

    const auto index = static_cast<std::size_t>(chosen);
    Entry& entry = entries[index];
    entry.areaId = area;
    entry.decorName = name;
    entry.state = kEntryInUse;
    // The entry gets a tree with an empty model first, so a decor that fails to load still leaves
    // a valid tree. decorReady stays false, so update does not propagate positions for it.
    entry.tree = SceneNodeTree(std::make_shared<const formats::ThreeDoModel>());

    if (decorSource != nullptr) {
        ModelResult model = decorSource->decor(name);
        if (!model.ok()) {
            errors.add("Scene graph: area " + areaText(area) + ": decor " + name + ": " + model.error().message);
        } else {
            std::shared_ptr<const formats::ThreeDoModel> shared = std::move(model).value();
            entry.tree = SceneNodeTree(shared);
            entry.decorReady = true;
            if (hideHelperNodes && shared != nullptr && formats::isAapkaylPath("MESHES\\DECORS\\" + name)) {
                const std::int32_t base = entry.tree.sceneBase.empty() ? 0 : entry.tree.sceneBase.front();
                // Each listed node index is offset by the decor's first scene base, and its whole
                // subtree is flagged hidden. Indices that fall outside the tree are skipped.
                for (const std::uint32_t node : formats::aapkaylHiddenNodes(*shared)) {
                    const std::int64_t at = static_cast<std::int64_t>(node) + base;
                    if (at > INT32_MAX || !entry.tree.validNode(static_cast<std::int32_t>(at))) continue;
                    entry.tree.walkSubtree(static_cast<std::int32_t>(at), [&entry](std::int32_t visited) {
                        entry.tree.nodes[static_cast<std::size_t>(visited)].flags |= kNodeHidden;
                    });
                }
            }
        }
    }

    if (asyncFiles != nullptr && asyncFiles->mode != 0) {
        const std::string path = "MESHES\\DECORS\\" + name;
        const formats::ThreeDoModel* model = firstModel(entry.tree);
        const std::uint64_t serial = model != nullptr ? model->serial : 0;
        // The callback captures the entry index rather than the entry. Before scanning, it checks
        // that the entry still holds a model with the recorded serial, since the entry may have
        // been reused by the time the read completes.
        auto done = [this, chosen, serial] {
            if (asyncFiles != nullptr) asyncFiles->reset();
            const formats::ThreeDoModel* current = firstModel(entries[static_cast<std::size_t>(chosen)].tree);
            if (current != nullptr && current->serial == serial) scanMirror(chosen);
        };
        auto cancel = [this, path] {
            errors.add("Scene graph: " + path + ": async read cancelled, the original never parses this decor");
        };
        if (asyncFiles->queueFile(path, std::move(done), std::move(cancel))) {
            asyncFiles->setChunkSize(0);
        } else {
            // When the file cannot be queued, the mirror is scanned at once, just as without
            // asynchronous reads.
            scanMirror(chosen);
        }
    } else {
        scanMirror(chosen);
    }
    return true;
}

void SceneGraph::addSceneSlot(std::uint32_t area) {
    if (findEntry(area) >= 0) {
        chainInsert(area);
    } else {
        errors.add("Scene graph: area " + areaText(area) + ": no scene entry to add to the chain");
    }
}

void SceneGraph::loadEffects(std::uint32_t area, const std::string& name) {
    const std::int32_t index = findEntry(area);
    if (index < 0) {
        errors.add("Scene graph: area " + areaText(area) + ": no scene entry for the effects");
        return;
    }
    ScxResult script = scxSource.scx(name);
    if (!script.ok()) {
        errors.add(script.error().message);
        return;
    }
    const std::shared_ptr<const formats::Scx> shared = std::move(script).value();
    const auto i = static_cast<std::size_t>(index);
    Entry& entry = entries[i];
    // Bindings into the old script copy go before it is replaced. If the source yields no script,
    // the entry stays without one.
    dropBindingsInto(i);
    entry.scx.reset();
    if (shared == nullptr) return;
    // The entry keeps its own copy, so playback state changes never touch the shared script.
    entry.scx.emplace(*shared);
    if (effectsLoaded) effectsLoaded(area, name, *entry.scx);
}

void SceneGraph::loadScenePaths(std::uint32_t area, const formats::Area& record) {
    // Only one entry owns the crowd paths: every current owner's paths are freed before new ones
    // load, even when the area has no entry.
    for (Entry& entry : entries) {
        if (entry.state == kEntryFree || !entry.ownsPaths) continue;
        if (pathHooks != nullptr) pathHooks->freePersoControl();
        entry.ownsPaths = false;
    }
    const std::int32_t index = findEntry(area);
    if (index < 0) return;
    if (pathHooks != nullptr) pathHooks->loadScenePaths(record.pathsName + ".OPT", area, record);
    // Ownership is recorded whatever loadScenePaths returns.
    entries[static_cast<std::size_t>(index)].ownsPaths = true;
}

// ---- Script objects ----------------------------------------------------------------------

SceneGraph::Entry* SceneGraph::scriptedEntry(std::int32_t area) {
    const std::int32_t index = findEntry(static_cast<std::uint32_t>(area));
    if (index < 0) return nullptr;
    Entry& entry = entries[static_cast<std::size_t>(index)];
    // Null unless the area has a loaded entry that carries a script.
    return entry.scx ? &entry : nullptr;
}

SceneGraph::Found SceneGraph::findScriptObject(std::int32_t object, std::int32_t area) {
    Found found;
    found.entry = scriptedEntry(area);
    if (found.entry == nullptr) return found;
    // The object number is cut to int16 before comparing, and the first object with that id is
    // taken.
    const auto id = static_cast<std::int16_t>(object);
    for (formats::ScxObject& candidate : found.entry->scx->objects) {
        if (candidate.id == id) {
            found.object = &candidate;
            break;
        }
    }
    // entry is set even when the object is missing, so callers can report the two failures
    // differently.
    return found;
}

void SceneGraph::setPlayingAreas(std::size_t index) {
    const Entry& entry = entries[index];
    // index must be 0 or 1. For example, with entry 0 for area 5 and entry 1 in use for area 7,
    // index 0 gives playingArea 5 and otherArea 7; a free or same-area partner entry gives -1.
    const Entry& other = entries[1 - index];
    playingArea = static_cast<std::int32_t>(entry.areaId);
    otherArea = other.state != kEntryFree && other.areaId != entry.areaId ? static_cast<std::int32_t>(other.areaId) : -1;
}

void SceneGraph::reinit(formats::Scx& scx, formats::ScxObject& object) { restart(scx, object, false); }

void SceneGraph::restart(formats::Scx& scx, formats::ScxObject& object, bool nextPass) {
    // Refused while the object or its partner is playing, so linked objects never run at the same
    // time.
    if ((object.state & kPlayingMask) != 0) return;
    if (const formats::ScxObject* partner = partnerOf(scx, object);
        partner != nullptr && (partner->state & kPlayingMask) != 0) {
        return;
    }
    object.active = 1;
    object.step = 0;
    // A next pass keeps repeatsDone, so repeat counting survives a restart from playScript.
    if (!nextPass) object.repeatsDone = 0;
    object.elapsed = 0.0f;
    for (std::size_t s = 0; s < object.steps.size(); ++s) {
        walkChain(object, object.steps[s], [&](formats::ScxCommand& command) {
            command.count = 0;
            handlers->reinit(scx, object, command);
            return true;
        });
    }
}

void SceneGraph::activateSceneObject(std::int32_t object, std::int32_t area, std::int32_t waitingSlot,
                                     std::int32_t mode) {
    const Found found = findScriptObject(object, area);
    if (found.entry == nullptr) {
        errors.add("Scene graph: activating object " + decimal(object) + ": no scripted scene for area " +
                         decimal(area));
        return;
    }
    if (found.object == nullptr) {
        errors.add("Scene graph: activation: object " + decimal(object) + " is not in the scene of area " +
                         decimal(area));
        return;
    }
    // -1 means no binding; any other slot must lie in the binding table.
    if (waitingSlot < -1 || waitingSlot >= static_cast<std::int32_t>(kBindingCount)) {
        errors.add("Scene graph: activation: table slot " + decimal(waitingSlot) +
                         " outside the scene object table");
        return;
    }
    // The playing areas are set before reinit, so the handlers see this entry's areas.
    setPlayingAreas(static_cast<std::size_t>(found.entry - entries.data()));
    formats::ScxObject& target = *found.object;
    reinit(*found.entry->scx, target);
    if (waitingSlot != -1) bindings[static_cast<std::size_t>(waitingSlot)] = {area, &target};
    // A nonzero mode sets kObjectBlocksPlayer and zero clears it.
    target.flags = static_cast<std::uint8_t>(mode != 0 ? (target.flags | kObjectBlocksPlayer)
                                                       : (target.flags & ~kObjectBlocksPlayer));
    if (objectActivated) objectActivated(target.id);
}

bool SceneGraph::objectHasPlayerSlotFlags(std::int32_t object, std::int32_t area) {
    const Found found = findScriptObject(object, area);
    if (found.object == nullptr) return false;
    const auto& editings = found.object->editings;
    // True when any of the object's camera editing ids is nonzero.
    return std::any_of(editings.begin(), editings.end(), [](std::uint8_t id) { return id != 0; });
}

void SceneGraph::bindObjectToNode(std::int32_t object, std::int32_t area, std::int32_t node, std::int32_t waitingSlot) {
    const Found found = findScriptObject(object, area);
    if (found.entry == nullptr) {
        errors.add("SwapSceneObject: no scripted scene for area " + decimal(area));
        return;
    }
    if (found.object == nullptr) {
        errors.add("SwapSceneObject: object " + decimal(object) + " is not in the scene of area " +
                         decimal(area));
        return;
    }
    formats::Scx& scx = *found.entry->scx;
    formats::ScxObject& target = *found.object;

    const formats::ScxCommand* body = nullptr;
    // Finds the first command in any step whose opcode has 0x0200 in its upper 16 bits; the walk
    // stops there.
    for (std::size_t s = 0; s < target.steps.size() && body == nullptr; ++s) {
        walkChain(target, target.steps[s], [&body](formats::ScxCommand& command) {
            if ((command.opcode >> 16) != 0x0200u) return true;
            body = &command;
            return false;
        });
    }
    if (body == nullptr) {
        errors.add("SwapSceneObject: object " + decimal(object) + " has no body command");
    } else if (body->opcode != 0x2000004u && body->opcode != 0x200002Au) {
        errors.add("SwapSceneObject: Script_GetNumParam does not know command 0x" + upperHex(body->opcode));
    } else if (body->parameterIndex >= scx.parameters.size()) {
        errors.add("SwapSceneObject: node parameter outside the pool");
    } else {
        // The command's parameter selects a pool value, which is used as a name index. For
        // example, pool value 2 with five object names sets nameNodes[2] to node, first growing
        // nameNodes to five entries filled with -1.
        const std::uint32_t name = scx.parameters[body->parameterIndex];
        if (name < target.objectNames.size()) {
            if (target.nameNodes.size() < target.objectNames.size()) target.nameNodes.resize(target.objectNames.size(), -1);
            target.nameNodes[name] = node;
        }
    }

    // Errors above are only recorded; the object is still restarted, bound and cleared of
    // kObjectBlocksPlayer.
    setPlayingAreas(static_cast<std::size_t>(found.entry - entries.data()));
    reinit(scx, target);
    if (waitingSlot >= 0 && waitingSlot < static_cast<std::int32_t>(kBindingCount)) {
        bindings[static_cast<std::size_t>(waitingSlot)] = {area, &target};
    } else if (waitingSlot != -1) {
        errors.add("SwapSceneObject: table slot " + decimal(waitingSlot) + " outside the scene object table");
    }
    target.flags = static_cast<std::uint8_t>(target.flags & ~kObjectBlocksPlayer);
    if (objectActivated) objectActivated(target.id);
}

formats::ScxObject* SceneGraph::findObject(std::int32_t object, std::int32_t area) {
    return findScriptObject(object, area).object;
}

void SceneGraph::resetObject(std::int32_t object, std::int32_t area) {
    // Only stops the object. Its binding, if any, is released by the next update because active is
    // 0.
    if (formats::ScxObject* target = findObject(object, area)) stopObject(*target);
}

void SceneGraph::releaseBindings(std::uint32_t area) {
    for (std::size_t slot = 0; slot < bindings.size(); ++slot) {
        ScriptBinding& binding = bindings[slot];
        // Unlike dropBindingsInto, bindings are matched by area id here, not by pointer range.
        if (binding.object == nullptr || binding.areaId != static_cast<std::int32_t>(area)) continue;
        stopObject(*binding.object);
        binding.object = nullptr;
        if (scriptSlotReleased) scriptSlotReleased(static_cast<std::int32_t>(slot));
    }
}

// ---- Playback ------------------------------------------------------------------------------

void SceneGraph::update(float dt) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].state == kEntryFree) continue;
        setPlayingAreas(i);
        entries[i].cameraEdited = false;
        // Indexed, and the script looked up again for each object: a handler may reach back
        // into the graph.
        for (std::size_t k = 0; entries[i].scx && k < entries[i].scx->objects.size(); ++k) {
            formats::Scx& scx = *entries[i].scx;
            // A script error stops the rest of this entry's objects for this frame only.
            if (playScript(scx, scx.objects[k], dt) == kScriptError) break;
        }
        // Only the entry of the chain's front area decides whether the scene camera is active.
        if (!activeChain.empty() && findEntry(activeChain.front()) == static_cast<std::int32_t>(i)) {
            sceneCameraActive = entries[i].cameraEdited;
        }
    }
    for (Entry& entry : entries) {
        if (entry.state != kEntryFree && entry.decorReady) entry.tree.propagatePositions();
    }
    // Runs after all scripts have played, so an object that stopped during this frame frees its
    // slot in the same frame.
    for (std::size_t slot = 0; slot < bindings.size(); ++slot) {
        ScriptBinding& binding = bindings[slot];
        if (binding.object == nullptr || binding.object->active != 0) continue;
        binding.object = nullptr;
        if (scriptSlotReleased) scriptSlotReleased(static_cast<std::int32_t>(slot));
    }
}

std::uint8_t SceneGraph::playScript(formats::Scx& scx, formats::ScxObject& object, float dt) {
    if (object.active == 0) return kNotActive;
    // A linked object without the turn is stopped; its partner is the one that plays.
    if (object.link >= 0 && object.hasTurn == 0) {
        stopObject(object);
        return kLostTurn;
    }

    std::uint8_t camera = 0;
    if (scx.camera != nullptr) {
        // The wanted editing slot comes from the state bits, but a slot with id 0 gives way to the
        // next nonzero slot above it, or to slot 0. For example, wanted 1 with editings {4,0,0,9}
        // plays slot 3.
        const std::uint32_t wanted = (object.state & kEditingSlotMask) >> 8;
        std::uint32_t slot = 0;
        if (wanted <= 3) {
            slot = wanted;
            if (object.editings[wanted] == 0) {
                slot = 0;
                for (std::uint32_t s = wanted + 1; s < 4; ++s) {
                    if (object.editings[s] != 0) {
                        slot = s;
                        break;
                    }
                }
            }
        }
        const std::uint8_t id = object.editings[slot];
        const formats::ScxCameraEditing* editing = id != 0 ? scx.camera->findEditing(id) : nullptr;
        if (editing != nullptr) {
            if (object.elapsed < static_cast<float>(editing->duration)) {
                playCameraEditing(*scx.camera, *editing, object.elapsed);
                for (Entry& entry : entries) {
                    if (entry.state != kEntryFree && static_cast<std::int32_t>(entry.areaId) == playingArea) {
                        entry.cameraEdited = true;
                    }
                }
                camera = 1;
            } else {
                // Once the editing's duration has passed, the state moves to the next slot,
                // wrapping from 3 to 0.
                const std::uint32_t next = (slot + 1) & 3u;
                object.state = static_cast<std::uint16_t>((object.state & ~kEditingSlotMask) | (next << 8));
            }
        }
    }

    std::uint8_t result = 0;
    if (object.steps.empty()) {
        if (camera == 0) {
            // With no steps and no camera, only the playing bits are cleared; active and elapsed
            // stay as they are.
            object.state = static_cast<std::uint16_t>(object.state & ~kPlayingMask);
            return 0;
        }
    } else {
        // A step index that the script's data put outside its steps plays no command.
        if (object.step < object.steps.size()) {
            bool failed = false;
            walkChain(object, object.steps[object.step], [&](formats::ScxCommand& command) {
                // limit -1 plays without bound. Otherwise a command plays while count stays below
                // limit, comparing both as unsigned.
                const bool counting = command.limit == -1 ||
                                      static_cast<std::uint32_t>(command.count) < static_cast<std::uint32_t>(command.limit);
                // Commands with opcodes 0x1000001 and 0x1000002 are never played here.
                if (!counting || command.opcode == 0x1000001u || command.opcode == 0x1000002u) return true;
                const std::uint8_t played = handlers->play(scx, object, command, dt);
                if (played == kScriptError) {
                    failed = true;
                    return false;
                }
                result = static_cast<std::uint8_t>(result | played);
                return true;
            });
            // On an error, elapsed is not advanced and the object's state is left as it is.
            if (failed) return kScriptError;
        }
        // A result of 0 means the step has finished: play moves on to the next step, or after the
        // last one counts a repeat.
        if (result == 0) {
            if (static_cast<std::size_t>(object.step) + 1 < object.steps.size()) {
                object.step += 1;
                result = 1;
            } else {
                object.repeatsDone += 1;
                const auto repeats = static_cast<std::uint32_t>(object.repeatCount);
                if (object.repeatCount == -1 || object.repeatsDone < repeats) {
                    // The playing bits are cleared first so that restart does not refuse the
                    // object for its own state. For example, repeatCount 2 restarts after the
                    // first pass and ends after the second; -1 repeats forever.
                    object.state = static_cast<std::uint16_t>(object.state & ~kPlayingMask);
                    restart(scx, object, true);
                    result = 1;
                }
            }
        }
    }

    object.elapsed += dt;
    const auto combined = static_cast<std::uint8_t>(result + camera);
    if (combined != 0) {
        // The object keeps playing and is marked kHasRun.
        object.state = static_cast<std::uint16_t>(object.state | combined | kHasRun);
        return combined;
    }
    if (formats::ScxObject* partner = partnerOf(scx, object)) {
        // An object that has finished hands the turn to its partner before stopping.
        object.hasTurn = 0;
        partner->hasTurn = 1;
    }
    stopObject(object);
    return 0;
}

bool SceneGraph::playCameraEditing(const formats::ScxCameraFile& file, const formats::ScxCameraEditing& editing,
                                   float t) {
    // A time at or past the duration leaves the camera unchanged and counts as played.
    if (!(t < static_cast<float>(editing.duration))) return true;
    const auto keyAt = [&file](std::int32_t index) -> const formats::ScxCameraKey* {
        if (index < 0 || static_cast<std::size_t>(index) >= file.keys.size()) return nullptr;
        return &file.keys[static_cast<std::size_t>(index)];
    };
    // Takes are laid end to end: base grows by each take's last key time. For example, with take A
    // at 0 and 4 and take B at 0, 2 and 6, t = 5 falls in B's pair (0, 2) with base 4, giving u =
    // 1 and d = 2, so the camera is halfway.
    float base = 0.0f;
    for (const std::int32_t takeIndex : editing.takeIndices) {
        if (takeIndex < 0 || static_cast<std::size_t>(takeIndex) >= file.takes.size()) continue;
        const std::vector<std::int32_t>& keys = file.takes[static_cast<std::size_t>(takeIndex)].keyIndices;
        if (keys.empty()) continue;
        for (std::size_t j = 0; j + 1 < keys.size(); ++j) {
            const formats::ScxCameraKey* from = keyAt(keys[j]);
            const formats::ScxCameraKey* to = keyAt(keys[j + 1]);
            if (from == nullptr || to == nullptr) continue;
            if (!(base + from->time <= t && t < base + to->time)) continue;
            if (from->state < 0 || static_cast<std::size_t>(from->state) >= file.states.size() || to->state < 0 ||
                static_cast<std::size_t>(to->state) >= file.states.size()) {
                // A key that names a camera state outside the file makes the editing fail.
                return false;
            }
            const auto& previous = file.states[static_cast<std::size_t>(from->state)].values;
            const auto& following = file.states[static_cast<std::size_t>(to->state)].values;
            const float u = (t - base) - from->time;
            // d is positive whenever a pair is chosen, because from time ≤ t − base < to time.
            const float d = to->time - from->time;
            for (std::size_t v = 0; v < sceneCamera.size(); ++v) {
                const float q = (following[v] - previous[v]) / d;
                sceneCamera[v] = previous[v] + u * q;
            }
            return true;
        }
        if (const formats::ScxCameraKey* last = keyAt(keys.back())) base += last->time;
    }
    // False when no key pair brackets t.
    return false;
}

// ---- Mirror ------------------------------------------------------------------------------

void SceneGraph::scanMirror(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
    const SceneNodeTree& tree = entries[static_cast<std::size_t>(index)].tree;
    const formats::ThreeDoModel* model = firstModel(tree);
    if (model == nullptr || tree.sceneBase.empty()) return;
    const std::int64_t base = tree.sceneBase.front();
    // The last node carrying the mirror flag wins. A decor with no mirror node leaves the previous
    // reference as it was.
    for (std::size_t j = 0; j < model->nodes.size(); ++j) {
        if ((model->nodes[j].flags & kModelNodeMirror) == 0) continue;
        // The model's serial is kept so that activeMirror and freeEntry can tell when the entry
        // holds another decor.
        mirror = MirrorRef{index, static_cast<std::int32_t>(base + static_cast<std::int64_t>(j)), model->serial};
    }
}

const SceneGraph::MirrorRef* SceneGraph::activeMirror() const {
    if (mirror.entry < 0 || static_cast<std::size_t>(mirror.entry) >= entries.size()) return nullptr;
    const Entry& entry = entries[static_cast<std::size_t>(mirror.entry)];
    if (entry.state == kEntryFree) return nullptr;
    const formats::ThreeDoModel* model = firstModel(entry.tree);
    // A free entry, or one whose decor changed since the scan, has no active mirror.
    if (model == nullptr || model->serial != mirror.serial) return nullptr;
    return &mirror;
}

void SceneGraph::setMirrorVisible(bool show) {
    if (show) {
        // Showing copies back the last hidden reference, which remains stored. Hiding with no
        // mirror keeps the earlier stored one.
        if (hiddenMirror.entry >= 0) mirror = hiddenMirror;
        return;
    }
    if (mirror.entry >= 0) {
        hiddenMirror = mirror;
        mirror = MirrorRef{};
    }
}

}  // namespace velmora::game
