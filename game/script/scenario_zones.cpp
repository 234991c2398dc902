/*
 * Builds the player's zone set from the loaded slots and tests the player against it each frame.
 * rebuild enters every accepted zone of each slot's area and scene records into the polygon grid.
 * It keeps refs and owners_ in step so that polygon id n maps to refs[n - 1]. scan takes the
 * grid's coarse box matches, applies the exact quad and facing tests, then cuts the camera and
 * activates blocks. purgeContexts frees block contexts whose zone tag has vanished.
 */
#include "game/script/scenario_zones.h"

#include "game/characters/perso.h"
#include "game/script/zone_geometry.h"

namespace velmora::game {

ScenarioZones::ScenarioZones() : grid(kPolygonCapacity, kOwnerCapacity) {
    refs.reserve(grid.polygonCapacity);
    owners_.reserve(grid.polygonCapacity);
}

void ScenarioZones::clear() {
    grid.removeAll();
    refs.clear();
    owners_.clear();
}

bool ScenarioZones::rebuild(const SceneSlots& slots, const formats::ScenarioState& state) {
    // A negative tag becomes a large unsigned flag index, for example -1 becomes 65535; a read
    // that fails rejects the zone.
    return rebuild(slots, [&state](std::int16_t tag) {
        const Result<int> bit = state.getScenarioFlag(static_cast<std::uint16_t>(tag));
        return bit.ok() && bit.value() != 0;
    });
}

bool ScenarioZones::rebuild(const SceneSlots& slots, const std::function<bool(std::int16_t)>& accepts) {
    clear();
    for (std::int32_t s = 0; s < SceneSlots::kSlotCount; ++s) {
        const SceneSlots::Slot& slot = slots.slots[static_cast<std::size_t>(s)];
        // A slot without an area is skipped whole, even if it holds a scene.
        if (slot.areaId == -1 || !slot.area) continue;
        std::shared_ptr<const formats::Scene> records[2] = {slot.area, nullptr};
        if (slot.sceneId != -1 && slot.scene) records[1] = slot.scene;
        for (std::uint8_t table = 0; table < 2; ++table) {
            const std::shared_ptr<const formats::Scene>& record = records[table];
            if (!record) continue;
            for (std::size_t i = 0; i < record->zones.size(); ++i) {
                const formats::SceneZone& zone = record->zones[i];
                if (!accepts(zone.tag)) continue;
                // The grid holds as many polygons as `refs` was sized for: a zone past
                // that could not be added, and `refs` must not grow past its storage.
                if (refs.size() >= refs.capacity()) {
                    clear();
                    return false;
                }
                refs.push_back(ZoneRef{s, table, i, &zone});
                owners_.push_back(record);
                // Ids start at 1 because the grid rejects 0: the first zone gets id 1 and refs[0].
                // The slot passed as value comes back from the grid as its low bit only.
                const auto id = static_cast<std::uint32_t>(refs.size());
                if (!grid.addPolygon(id, zone.corners, static_cast<std::uint32_t>(s))) {
                    clear();
                    return false;
                }
            }
        }
    }
    return true;
}

void ScenarioZones::purgeContexts(const SceneSlots& slots, vm::TagVm& vm) {
    for (std::size_t i = 0; i < vm::kTagPoolSize; ++i) {
        vm::TagContext* context = vm.slot(i);
        if (context == nullptr || context->blockKey == -1) continue;
        // A context is kept while any loaded slot still holds a zone with its tag.
        if (slots.findZoneByTag(context->blockKey)) continue;
        const vm::TagHandle handle = context->handle();
        for (ScenarioBlocks::Block& block : blocks.blocks) {
            if (block.context != handle) continue;
            // Every block holding the handle is emptied and released before the context itself is
            // freed.
            block.context = vm::TagHandle{};
            blocks.release(block);
        }
        vm.freeContext(context);
    }
}

void ScenarioZones::scan(Perso& perso, float radius) {
    // Cleared first, so a character outside every zone, or not registered in the grid, ends with
    // inZone 0.
    perso.inZone = 0;
    const std::int32_t row = perso.zoneOwner;
    if (row < 0 || row >= grid.ownerCapacity) return;
    const std::array<float, 3> centre = perso.position;
    std::int32_t cursor = grid.sortAndCull(row, centre, radius);
    const bool demo = host().demoMode();

    std::uint32_t id = 0;
    std::uint32_t value = 0;
    while (grid.next(cursor, id, value)) {
        // The grid and `refs` are rebuilt together; an id outside them names nothing.
        if (id == 0 || id > refs.size()) continue;
        const ZoneRef& ref = refs[id - 1];
        // The grid matches bounding boxes only; the quad test on x and z decides whether the
        // player really stands in the zone.
        if (!pointInQuad(ref.zone->corners, centre[0], centre[2])) continue;
        // The camera cuts before the facing test: standing in the zone facing away still
        // shows the zone's camera.
        if (!demo) host().cameraFromSceneEntity(ref);
        if (!facingAccepts(*ref.zone, perso.heading)) continue;
        // Each zone passing both tests activates its block, so overlapping zones activate several.
        if (!demo) blocks.activate(*ref.zone, static_cast<int>(value));
        perso.inZone = 1;
    }
}

}  // namespace velmora::game
