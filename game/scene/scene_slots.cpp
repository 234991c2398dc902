/*
 * Keeps area records and their linked scene records in slots, loads them through a
 * container-backed source, and starts, tracks and frees the tag VM contexts that run their
 * scripts. An area change goes loadArea, which sets loadStep to 1, then repeated loadSlotAsync
 * calls that hand asset work to the hooks step by step and end in activate, which starts the area
 * and linked-scene entry contexts. Each slot holds only handles to its contexts, so every release
 * path clears those handles before or while the VM frees the contexts. The game is reached through
 * SceneHooks, whose defaults do nothing. Lookups search a slot's area record first and then its
 * linked scene record.
 */
#include "game/scene/scene_slots.h"

#include <string>
#include <utility>

namespace velmora::game {

namespace {

// loadSlotAsync runs asset steps 2 through 8 and then, at this step, applies the area settings and
// activates the slot.
constexpr std::int32_t kLastStep = 9;
// addZone stores the pool slot of a context started for this event in vm.zoneScriptSlot.
constexpr std::int32_t kEventZoneKind0 = 0;
// addZone runs a context for this event at once, within vm::kTagBudget, and frees it, instead of
// queueing it.
constexpr std::int32_t kEventRunAtOnce = 25;

// Prints ids as signed, so an id of all bits set reads as -1 in messages.
std::string signedText(std::uint32_t id) { return std::to_string(static_cast<std::int32_t>(id)); }

Error invalidSlot() { return Error{"Scene slots: invalid scene slot"}; }
Error poolFull() { return Error{"Scene slots: tag context pool full"}; }
Error outsideSceneTable(std::uint32_t area) {
    return Error{"Scene slots: area " + signedText(area) + " outside the area -> linked scene table"};
}

// An unsigned id with all bits set is the -1 that marks no area.
bool isNone(std::uint32_t id) { return static_cast<std::int32_t>(id) == -1; }

}  // namespace

// ---- SceneHooks defaults ----

void SceneHooks::loadAssets(std::int32_t, std::int32_t, std::uint32_t, const formats::Area&, const formats::Scene*) {}
// With these defaults loadSlotAsync never waits at steps 2 to 8, and perso and item lookups give
// 0.
bool SceneHooks::assetsLoaded() { return true; }
void SceneHooks::setAsyncChunkSize(std::uint32_t) {}
std::int32_t SceneHooks::asyncFileType() { return -1; }
void SceneHooks::areaSettingsApplied(std::int32_t, const formats::Area&) {}
void SceneHooks::zonesChanged(std::int32_t) {}
void SceneHooks::unloadSlotContent(std::uint32_t, std::int32_t, bool) {}
void SceneHooks::linkedSceneLoaded(std::uint32_t, std::int32_t) {}
void SceneHooks::unloadPersoScene(std::int32_t) {}
void SceneHooks::shopStockLoaded(const formats::Area&) {}
void SceneHooks::areaColorsRefreshed(std::uint32_t, const formats::Area&) {}
void SceneHooks::releaseAreaScene() {}
std::int16_t SceneHooks::persoIdBySlot(std::int32_t) { return 0; }
std::int16_t SceneHooks::inventorySlotItem(std::int32_t) { return 0; }
void SceneHooks::addSceneToActiveList(std::int32_t) {}
void SceneHooks::removeSceneFromActiveList(std::int32_t) {}
void SceneHooks::activateSceneObject(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
bool SceneHooks::objectHasPlayerSlotFlags(std::int32_t, std::int32_t) { return false; }
void SceneHooks::startTransitionCamera(std::int32_t) {}
void SceneHooks::flipActiveSceneOrder() {}
void SceneHooks::playAreaMusic(std::int16_t, std::int32_t) {}
void SceneHooks::activeAreaObjectListChanged(const formats::Area&) {}

// ---- GameSceneSource ----

namespace {

// Reads and parses the container once and caches it in `out`; later calls return at once. On a
// read or parse failure `out` stays empty, so the next call tries again.
Result<bool> openContainer(const GameFiles& files, std::string_view name, std::optional<formats::IamContainer>& out) {
    if (out) return true;
    auto bytes = files.read(name);
    if (!bytes) return bytes.error();
    auto parsed = formats::IamContainer::parse(std::move(bytes.value()));
    if (!parsed) return parsed.error();
    out = std::move(parsed.value());
    return true;
}

}  // namespace

Result<std::shared_ptr<formats::Area>> GameSceneSource::area(std::uint32_t id) {
    auto opened = openContainer(files, "IAM/AREA", areaContainer);
    if (!opened) return opened.error();
    // The id is unsigned, so only the upper bound needs checking.
    if (id >= areaContainer->entries.size()) {
        return Error{"Scene slots: area " + std::to_string(id) + " not in IAM\\AREA"};
    }
    auto record = areaContainer->record(id);
    if (!record) return record.error();
    auto parsed = formats::parseArea(record.value());
    if (!parsed) return parsed.error();
    // Shared ownership lets a slot and the contexts started from this record each keep it alive.
    return std::make_shared<formats::Area>(std::move(parsed.value()));
}

Result<std::shared_ptr<formats::Scene>> GameSceneSource::scene(std::int32_t id) {
    auto opened = openContainer(files, "IAM/SCENE", sceneContainer);
    if (!opened) return opened.error();
    // Negative ids are rejected first; the widened cast keeps the compare with the entry count
    // free of sign conversion.
    if (id < 0 || static_cast<std::uint64_t>(id) >= sceneContainer->entries.size()) {
        return Error{"Scene slots: scene " + std::to_string(id) + " not in IAM\\SCENE"};
    }
    auto record = sceneContainer->record(static_cast<std::size_t>(id));
    if (!record) return record.error();
    auto parsed = formats::parseScene(record.value());
    if (!parsed) return parsed.error();
    return std::make_shared<formats::Scene>(std::move(parsed.value()));
}

// ---- SceneSlots ----

SceneSlots::SceneSlots(SceneSource& sceneSource, formats::ScenarioState& liveState, vm::TagVm& machine,
                       SceneHooks* sceneHooks)
    : source(sceneSource), state(liveState), vm(machine), hooks(sceneHooks != nullptr ? sceneHooks : &defaultHooks) {
    // -1 marks an empty entry in both tables; reset fills them the same way.
    characterIds.fill(-1);
    objectIds.fill(-1);
}

// Released slots hold -1 as their area id, so without the early return an id of -1 would match an
// empty slot.
std::int32_t SceneSlots::slotOfArea(std::uint32_t id) const {
    const auto wanted = static_cast<std::int32_t>(id);
    if (wanted == -1) return -1;
    for (std::int32_t s = 0; s < kSlotCount; ++s) {
        if (slots[s].areaId == wanted) return s;
    }
    return -1;
}

// Same guard as slotOfArea: -1 marks a slot with no linked scene.
std::int32_t SceneSlots::slotOfScene(std::int32_t id) const {
    if (id == -1) return -1;
    for (std::int32_t s = 0; s < kSlotCount; ++s) {
        if (slots[s].sceneId == id) return s;
    }
    return -1;
}

// Returns nullptr for a slot index outside the table; otherwise whatever the VM finds for the
// stored handle.
vm::TagContext* SceneSlots::areaContext(std::int32_t slot) {
    return validSlot(slot) ? vm.find(slots[slot].areaContext) : nullptr;
}

vm::TagContext* SceneSlots::sceneContext(std::int32_t slot) {
    return validSlot(slot) ? vm.find(slots[slot].sceneContext) : nullptr;
}

// The scenario state maps each area to its linked scene; -1 means none, and an area outside that
// table is an error.
Result<std::int32_t> SceneSlots::linkedSceneOf(std::uint32_t area) const {
    auto scene = state.getAreaScene(static_cast<std::int32_t>(area));
    if (!scene) return outsideSceneTable(area);
    return static_cast<std::int32_t>(scene.value());
}

// The VM pool is cleared together with the slots, so no handle left in a slot can name a context
// from before the reset.
void SceneSlots::reset() {
    vm.clearPool();
    for (Slot& slot : slots) slot = Slot{};
    activeSlot = 0;
    activeArea = -1;
    loadStep = 0;
    characterIds.fill(-1);
    objectIds.fill(-1);
}

// Replacing the record drops the slot's hold on the old one; contexts started from it keep their
// own reference.
Result<bool> SceneSlots::loadScene(std::int32_t slot, std::int32_t id) {
    if (!validSlot(slot)) return invalidSlot();
    auto record = source.scene(id);
    if (!record) return record.error();
    slots[slot].scene = std::move(record.value());
    slots[slot].sceneId = id;
    return true;
}

// The linked scene is looked up before any record is read, so an area outside the state table
// fails without touching the slot. Returns false because loading is only begun: loadStep is set to
// 1 and loadSlotAsync has to be pumped until it returns true.
Result<bool> SceneSlots::loadArea(std::uint32_t id, std::int32_t slot) {
    if (!validSlot(slot)) return invalidSlot();
    auto linked = linkedSceneOf(id);
    if (!linked) return linked.error();
    auto record = source.area(id);
    if (!record) return record.error();

    Slot& target = slots[slot];
    target.area = std::move(record.value());
    if (slot == activeSlot) hooks->shopStockLoaded(*target.area);
    target.areaId = static_cast<std::int32_t>(id);
    target.scene.reset();
    if (linked.value() == -1) {
        target.sceneId = -1;
    } else {
        auto scene = loadScene(slot, linked.value());
        if (!scene) return scene.error();
    }
    loadStep = 1;
    return false;
}

// Returns true when nothing is pending, false while the hooks still load assets, and an error on
// failure. loadStep is one counter for the object, not per slot. For example, if assetsLoaded is
// false at step 5, the call returns false with loadStep still 5, and the next call resumes there.
Result<bool> SceneSlots::loadSlotAsync(std::int32_t slot) {
    if (!validSlot(slot) || !slots[slot].area) return false;
    if (loadStep == 0) return true;
    // Held here so that a hook that drops the slot's records cannot free them under the load.
    const std::shared_ptr<formats::Area> area = slots[slot].area;
    const std::shared_ptr<formats::Scene> scene = slots[slot].scene;
    const auto id = static_cast<std::uint32_t>(slots[slot].areaId);
    while (true) {
        if (loadStep == 1) {
            hooks->loadAssets(1, slot, id, *area, scene.get());
            loadStep = 2;
        } else if (loadStep >= 2 && loadStep <= 8) {
            // Each of steps 2 to 8 starts only once the hooks report the previous chunk finished.
            if (!hooks->assetsLoaded()) return false;
            hooks->loadAssets(loadStep, slot, id, *area, scene.get());
            ++loadStep;
        } else if (loadStep == kLastStep) {
            hooks->areaSettingsApplied(slot, *area);
            // If activation fails, loadStep stays at kLastStep, so the next pump retries the
            // activation.
            auto started = activate(id, slot);
            if (!started) return started.error();
            hooks->zonesChanged(slot);
            loadStep = 0;
            return true;
        } else {
            return Error{"Scene slots: unknown LoadSceneSlotAsync step " + std::to_string(loadStep)};
        }
    }
}

// The slot number is stored in the context as an 8-bit scene slot; releaseTagContexts and
// freeContextsOfScene match contexts by it.
vm::TagContext* SceneSlots::startContext(std::int32_t slot, const std::shared_ptr<formats::Scene>& record,
                                         std::uint32_t entry1, std::uint32_t entry2, std::uint32_t entry3) {
    // The context keeps the record alive: its code must outlive a record dropped under it.
    return vm.createContext(static_cast<std::uint8_t>(slot), record->bytes, entry1, entry2, entry3, record);
}

// Makes the slot and area the active ones while the entry contexts are created. The area may sit
// in another slot than `slot`; its handle is stored on the slot that holds it, while the context
// is tagged with `slot`.
Result<bool> SceneSlots::activate(std::uint32_t id, std::int32_t slot) {
    if (!validSlot(slot)) return invalidSlot();
    const std::int32_t savedSlot = activeSlot;
    const std::int32_t savedArea = activeArea;
    activeSlot = slot;
    activeArea = static_cast<std::int32_t>(id);

    const std::int32_t holder = slotOfArea(id);
    if (holder < 0 || !slots[holder].area) {
        return Error{"Scene slots: area " + signedText(id) + " not in any slot"};
    }
    const std::shared_ptr<formats::Area> area = slots[holder].area;
    vm::TagContext* context = startContext(slot, area, area->entryScript, 0, 0);
    if (context == nullptr) return poolFull();
    slots[holder].areaContext = context->handle();
    // Queues parameter 1 on the new context, as every entry context started in this file gets.
    vm.addParam(*context, 1);

    // A failure past this point would leave the new area context behind, and the next pump
    // retries the whole step: drop it so that retries cannot fill the pool.
    auto undo = [&](Error error) -> Result<bool> {
        vm.freeContext(slots[holder].areaContext);
        slots[holder].areaContext = {};
        return error;
    };
    auto linked = linkedSceneOf(id);
    if (!linked) return undo(linked.error());
    if (linked.value() != -1) {
        // loadArea loads the linked scene into the same slot before the last step, so this
        // normally finds it there.
        const std::int32_t sceneHolder = slotOfScene(linked.value());
        if (sceneHolder < 0 || !slots[sceneHolder].scene) {
            return undo(Error{"Scene slots: linked scene " + std::to_string(linked.value()) + " not in a slot"});
        }
        const std::shared_ptr<formats::Scene> scene = slots[sceneHolder].scene;
        auto created = createEntryContext(slot, scene, slots[sceneHolder].sceneContext);
        if (!created) return undo(created.error());
    }

    // Restores the saved slot; a saved area of -1 leaves the newly activated area as the active
    // one.
    activeSlot = savedSlot;
    if (savedArea != -1) activeArea = savedArea;
    return true;
}

// Writes the handle to `out` only when the context was created.
Result<bool> SceneSlots::createEntryContext(std::int32_t slot, const std::shared_ptr<formats::Scene>& scene,
                                            vm::TagHandle& out) {
    if (!validSlot(slot)) return invalidSlot();
    if (!scene) return Error{"Scene slots: no scene record"};
    vm::TagContext* context = startContext(slot, scene, scene->entryScript, 0, 0);
    if (context == nullptr) return poolFull();
    out = context->handle();
    vm.addParam(*context, 1);
    return true;
}

// Frees the contexts of the slot's area and of its linked scene, wherever those are held, then
// clears every handle whose context is gone or is tagged with this slot. Last, it frees every
// remaining context tagged with the slot, so no handle is left naming a freed context.
void SceneSlots::releaseTagContexts(std::int32_t slot) {
    if (!validSlot(slot)) return;
    if (slots[slot].areaId != -1) {
        const auto area = static_cast<std::uint32_t>(slots[slot].areaId);
        auto linked = linkedSceneOf(area);
        if (linked) {
            const std::int32_t sceneHolder = slotOfScene(linked.value());
            if (sceneHolder >= 0) {
                vm.freeContext(slots[sceneHolder].sceneContext);
                slots[sceneHolder].sceneContext = {};
            }
        }
        const std::int32_t holder = slotOfArea(area);
        if (holder >= 0) {
            vm.freeContext(slots[holder].areaContext);
            slots[holder].areaContext = {};
        }
    }
    // activate stores handles on the slot holding the record, which can differ from the slot a
    // context is tagged with, so every slot is swept.
    for (Slot& s : slots) {
        for (vm::TagHandle* handle : {&s.areaContext, &s.sceneContext}) {
            const vm::TagContext* context = vm.find(*handle);
            if (context == nullptr || context->sceneSlot == slot) *handle = {};
        }
    }
    vm.freeContextsOfScene(static_cast<std::uint8_t>(slot));
}

// The hooks are told before the area record is dropped; the -1 ids then stop slotOfArea and
// slotOfScene from finding the slot.
void SceneSlots::release(std::int32_t slot) {
    if (!validSlot(slot)) return;
    Slot& s = slots[slot];
    if (s.area) {
        releaseTagContexts(slot);
        hooks->unloadSlotContent(static_cast<std::uint32_t>(s.areaId), s.sceneId, true);
        s.area.reset();
    }
    s.areaId = -1;
    s.sceneId = -1;
}

// Asking for the area the slot already holds only refreshes its colours. Otherwise the old content
// is released, the new area is loaded and pumped once; a pump that returns false is not an error,
// so the load can still be pending and must be pumped further.
Result<bool> SceneSlots::switchAreaSlot(std::int32_t slot, std::uint32_t id) {
    if (!validSlot(slot)) return invalidSlot();
    Slot& target = slots[slot];
    if (target.areaId == static_cast<std::int32_t>(id)) {
        if (!isNone(id) && target.area) hooks->areaColorsRefreshed(id, *target.area);
        return true;
    }
    if (target.areaId != -1) {
        const auto oldArea = static_cast<std::uint32_t>(target.areaId);
        const std::int32_t oldScene = target.sceneId;
        releaseTagContexts(slot);
        hooks->unloadSlotContent(oldArea, oldScene, true);
        target.area.reset();
        target.areaId = -1;
        target.sceneId = -1;
    }
    hooks->zonesChanged(slot);
    hooks->setAsyncChunkSize(1);
    auto loaded = loadArea(id, slot);
    if (!loaded) return loaded.error();
    auto pumped = loadSlotAsync(slot);
    if (!pumped) return pumped.error();

    if (validSlot(activeSlot)) {
        const Slot& active = slots[activeSlot];
        // validSlot admits 0 and 1 here, so 1 - activeSlot names the other slot.
        const Slot& other = slots[1 - activeSlot];
        if (active.area && other.area && active.area->skyName.empty() && other.area->skyName.empty()) {
            hooks->releaseAreaScene();
        }
    }
    return true;
}

// activeArea is set even when the switch is refused. Returns false when the other slot holds no
// area; otherwise the slots swap roles and music is started only for a nonzero track that differs
// from the one playing.
bool SceneSlots::switchActiveSlot(std::int32_t id) {
    activeArea = id;
    if (!validSlot(activeSlot) || slots[1 - activeSlot].areaId == -1) return false;
    hooks->flipActiveSceneOrder();
    activeSlot = 1 - activeSlot;
    hooks->zonesChanged(activeSlot);
    const std::shared_ptr<formats::Area> area = slots[activeSlot].area;
    if (!area) return true;
    if (area->music != 0 && area->music != currentMusic) {
        hooks->setAsyncChunkSize(2);
        hooks->playAreaMusic(area->music, 1);
        currentMusic = area->music;
        hooks->setAsyncChunkSize(0);
    }
    hooks->activeAreaObjectListChanged(*area);
    return true;
}

// Clears any slot handle that names this context, for contexts freed outside this class.
void SceneSlots::forgetContext(const vm::TagContext* context) {
    if (context == nullptr) return;
    const vm::TagHandle handle = context->handle();
    for (Slot& s : slots) {
        if (s.areaContext == handle) s.areaContext = {};
        if (s.sceneContext == handle) s.sceneContext = {};
    }
}

// Finds the first address row whose event matches, in the linked scene first and then in the area,
// and starts a context at its offset. No row means nothing to do, so true is returned. Local 0
// holds a perso id for events 0 to 3 and 5 to 12, an inventory item for 4, 20 and 25, and 0
// otherwise.
Result<bool> SceneSlots::addZone(std::int32_t event, std::int32_t slot, std::int32_t argument) {
    if (!validSlot(slot)) return invalidSlot();
    const Slot& s = slots[slot];
    std::shared_ptr<formats::Scene> record;
    const formats::SceneAddress* row = nullptr;
    auto search = [&](const std::shared_ptr<formats::Scene>& candidate) {
        if (row != nullptr || !candidate) return;
        for (const formats::SceneAddress& address : candidate->addresses) {
            if (address.event == event) {
                row = &address;
                record = candidate;
                return;
            }
        }
    };
    if (s.sceneId != -1) search(s.scene);
    if (s.areaId != -1) search(s.area);
    if (row == nullptr) return true;

    const std::uint32_t offset = row->offset;
    vm::TagContext* context = startContext(slot, record, offset, 0, 0);
    if (context == nullptr) return poolFull();
    // The event is kept as a 16-bit zone tag.
    context->zoneTag = static_cast<std::uint16_t>(event);
    context->hasLocals = true;
    std::int16_t local0 = 0;
    if ((event >= 0 && event <= 3) || (event >= 5 && event <= 12)) {
        local0 = hooks->persoIdBySlot(argument);
    } else if (event == 4 || event == 20 || event == 25) {
        local0 = hooks->inventorySlotItem(argument);
    }
    context->locals = {local0, 0, 0};

    if (event == kEventRunAtOnce) {
        context->cursor = offset;
        context->waitState = vm::TagWaitState::Running;
        // The context is freed before the run's result is checked, so it is freed on both
        // outcomes.
        auto run = vm.run(*context, vm::kTagBudget);
        vm.freeContext(context);
        if (!run) return run.error();
        return true;
    }
    if (event == kEventZoneKind0) vm.zoneScriptSlot = context->poolSlot;
    vm.addParam(*context, 1);
    vm.addParam(*context, 4);
    return true;
}

// The handle is cleared in every case. A context that is the caller, with room left in its queue,
// is sent parameter 4 instead of being freed; a full queue or any other context is freed at once.
void SceneSlots::dropContext(vm::TagHandle& handle, const vm::TagContext* caller) {
    vm::TagContext* context = vm.find(handle);
    handle = {};
    if (context == nullptr) return;
    if (context == caller && context->paramCount < static_cast<std::int16_t>(vm::kTagQueueSize)) {
        // The script asking for the change is running it: let it end its entry, then free
        // itself. Its record stays alive with it.
        vm.addParam(*context, 4);
        return;
    }
    vm.freeContext(context);
}

// For each slot holding the area, drops the old scene's context, loads the new scene into that
// slot and starts its entry context. The state table is updated only after the loop, so
// linkedSceneOf still gives the old scene inside it. An area held by no slot changes only the
// table.
Result<bool> SceneSlots::loadLinkedScene(std::uint32_t area, std::int32_t scene, const vm::TagContext* caller) {
    auto old = linkedSceneOf(area);
    if (!old) return old.error();
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (isNone(area) || slots[slot].areaId != static_cast<std::int32_t>(area)) continue;
        if (old.value() != -1) {
            const std::int32_t holder = slotOfScene(old.value());
            if (holder >= 0) dropContext(slots[holder].sceneContext, caller);
            hooks->unloadSlotContent(area, old.value(), false);
        }
        auto loaded = loadScene(slot, scene);
        if (!loaded) return loaded.error();
        hooks->linkedSceneLoaded(area, scene);
        const std::shared_ptr<formats::Scene> record = slots[slot].scene;
        vm::TagContext* context = startContext(slot, record, record->entryScript, 0, 0);
        if (context == nullptr) return poolFull();
        slots[slot].sceneContext = context->handle();
        vm.addParam(*context, 1);
    }
    if (!state.setAreaScene(static_cast<std::int32_t>(area), static_cast<short>(scene))) {
        return outsideSceneTable(area);
    }
    hooks->zonesChanged(activeSlot);
    return true;
}

// Works like loadLinkedScene, but leaves every holding slot with no linked scene and the state
// table with -1. When the calling context is tagged with such a slot, it is flagged to release
// that scene slot itself.
Result<bool> SceneSlots::unloadLinkedScene(std::uint32_t area, vm::TagContext& context) {
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (isNone(area) || slots[slot].areaId != static_cast<std::int32_t>(area)) continue;
        auto old = linkedSceneOf(area);
        if (!old) return old.error();
        if (old.value() == -1) continue;
        const std::int32_t holder = slotOfScene(old.value());
        if (holder >= 0) dropContext(slots[holder].sceneContext, &context);
        hooks->unloadSlotContent(area, old.value(), false);
        slots[slot].sceneId = -1;
        if (context.sceneSlot == slot) context.flags |= vm::TagContextFlag::ReleaseSceneSlot;
    }
    if (!state.setAreaScene(static_cast<std::int32_t>(area), -1)) return outsideSceneTable(area);
    hooks->zonesChanged(activeSlot);
    return true;
}

// ---- lookups ----

formats::Area* SceneSlots::areaRecord(std::uint32_t id) {
    const std::int32_t holder = slotOfArea(id);
    return holder >= 0 ? slots[holder].area.get() : nullptr;
}

// Finds the slot whose linked scene has this id; the record stays valid only while that slot keeps
// it.
formats::Scene* SceneSlots::linkedSceneRecord(std::int32_t id) {
    const std::int32_t holder = slotOfScene(id);
    return holder >= 0 ? slots[holder].scene.get() : nullptr;
}

// Searches the area's spawns first, then those of its linked scene; the returned pointer points
// into the slot's record.
formats::SceneSpawn* SceneSlots::findSpawn(std::int32_t slot, std::int32_t characterId) {
    if (!validSlot(slot) || slots[slot].areaId == -1) return nullptr;
    const auto area = static_cast<std::uint32_t>(slots[slot].areaId);
    formats::Area* record = areaRecord(area);
    if (record == nullptr) return nullptr;
    for (formats::SceneSpawn& spawn : record->spawns) {
        if (spawn.persoId == characterId) return &spawn;
    }
    auto linked = linkedSceneOf(area);
    if (!linked || linked.value() == -1) return nullptr;
    formats::Scene* scene = linkedSceneRecord(linked.value());
    if (scene == nullptr) return nullptr;
    for (formats::SceneSpawn& spawn : scene->spawns) {
        if (spawn.persoId == characterId) return &spawn;
    }
    return nullptr;
}

// One matcher serves all three lookups; the placement flag is widened to 32 bits before comparing.
formats::ScenePlacement* SceneSlots::findPlacementBy(std::uint32_t area, std::int32_t key, PlacementKey kind) {
    auto matches = [&](const formats::ScenePlacement& p) {
        switch (kind) {
            case PlacementKey::Object: return p.objectId == key;
            case PlacementKey::Slot: return p.slot == key;
            case PlacementKey::Flag: return static_cast<std::int32_t>(p.flag) == key;
        }
        return false;
    };
    formats::Area* record = areaRecord(area);
    if (record == nullptr) return nullptr;
    for (formats::ScenePlacement& placement : record->placements) {
        if (matches(placement)) return &placement;
    }
    auto linked = linkedSceneOf(area);
    if (!linked || linked.value() == -1) return nullptr;
    formats::Scene* scene = linkedSceneRecord(linked.value());
    if (scene == nullptr) return nullptr;
    for (formats::ScenePlacement& placement : scene->placements) {
        if (matches(placement)) return &placement;
    }
    return nullptr;
}

formats::ScenePlacement* SceneSlots::findPlacement(std::uint32_t area, std::int32_t objectId) {
    return findPlacementBy(area, objectId, PlacementKey::Object);
}

formats::ScenePlacement* SceneSlots::findPlacementBySlot(std::uint32_t area, std::int32_t slot) {
    return findPlacementBy(area, slot, PlacementKey::Slot);
}

formats::ScenePlacement* SceneSlots::findPlacementByFlags(std::uint32_t area, std::int32_t flag) {
    return findPlacementBy(area, flag, PlacementKey::Flag);
}

// Returns the first zone with the tag, with its slot, table (0 for the area, 1 for the linked
// scene) and index.
std::optional<ZoneRef> SceneSlots::findZoneByTag(std::int32_t tag) const {
    for (std::int32_t s = 0; s < kSlotCount; ++s) {
        const Slot& slot = slots[s];
        const formats::Scene* tables[2] = {slot.areaId >= 0 ? slot.area.get() : nullptr,
                                           slot.sceneId >= 0 ? slot.scene.get() : nullptr};
        for (std::uint8_t t = 0; t < 2; ++t) {
            if (tables[t] == nullptr) continue;
            const auto& zones = tables[t]->zones;
            for (std::size_t i = 0; i < zones.size(); ++i) {
                if (zones[i].tag == tag) return ZoneRef{s, t, i, &zones[i]};
            }
        }
    }
    return std::nullopt;
}

// Only area records are searched here, not linked scenes.
formats::SceneShortKey* SceneSlots::findShortKey(std::int32_t address) {
    for (Slot& slot : slots) {
        if (!slot.area || slot.areaId == -1) continue;
        for (formats::SceneShortKey& key : slot.area->shortKeys) {
            if (key.address == address) return &key;
        }
    }
    return nullptr;
}

const formats::CameraRecord* SceneSlots::findCameraEntity(std::int16_t id) const {
    for (const Slot& slot : slots) {
        const formats::Scene* tables[2] = {slot.areaId != -1 ? slot.area.get() : nullptr,
                                           slot.sceneId != -1 ? slot.scene.get() : nullptr};
        for (const formats::Scene* table : tables) {
            if (table == nullptr) continue;
            for (const formats::CameraRecord& camera : table->cameras) {
                if (camera.id == id) return &camera;
            }
        }
    }
    return nullptr;
}

// Looks in the area's spawns, then its linked scene's, and falls back to the index of the id in
// characterIds; for example, with no spawn and characterIds[3] == 42, id 42 gives 3. An area of -1
// goes straight to the fallback. An area or linked scene missing from every slot is an error.
Result<std::int32_t> SceneSlots::resolvePersoSlot(std::int32_t characterId, std::uint32_t area) {
    if (!isNone(area)) {
        formats::Area* record = areaRecord(area);
        if (record == nullptr) return Error{"Scene slots: area " + signedText(area) + " not in any slot"};
        for (const formats::SceneSpawn& spawn : record->spawns) {
            if (spawn.persoId == characterId) return static_cast<std::int32_t>(spawn.slot);
        }
        auto linked = linkedSceneOf(area);
        if (!linked) return linked.error();
        if (linked.value() != -1) {
            formats::Scene* scene = linkedSceneRecord(linked.value());
            if (scene == nullptr) {
                return Error{"Scene slots: linked scene " + std::to_string(linked.value()) + " not in any slot"};
            }
            for (const formats::SceneSpawn& spawn : scene->spawns) {
                if (spawn.persoId == characterId) return static_cast<std::int32_t>(spawn.slot);
            }
        }
    }
    if (characterId != -1) {
        for (std::size_t i = 0; i < characterIds.size(); ++i) {
            if (characterIds[i] == characterId) return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// The first perso whose i32At(176) value equals `object` decides the result: the index of its id
// in characterIds, or -1 if its id is -1 or not in that table.
std::int32_t SceneSlots::resolveObjectPersoSlot(std::int32_t object) const {
    for (const Slot& slot : slots) {
        const formats::Scene* tables[2] = {slot.areaId != -1 ? slot.area.get() : nullptr,
                                           slot.sceneId != -1 ? slot.scene.get() : nullptr};
        for (const formats::Scene* table : tables) {
            if (table == nullptr) continue;
            for (const formats::ScenePerso& perso : table->persos) {
                if (perso.i32At(176) != object) continue;
                if (perso.id == -1) return -1;
                for (std::size_t i = 0; i < characterIds.size(); ++i) {
                    if (characterIds[i] == perso.id) return static_cast<std::int32_t>(i);
                }
                return -1;
            }
        }
    }
    return -1;
}

}  // namespace velmora::game
