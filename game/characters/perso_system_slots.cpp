/*
 * Turns the spawn lists of area and scene records into loaded character slots, takes them down
 * again, and looks up character records by id. instantiate and unloadScene take the area record
 * (when asked) and the linked scene record and hand their spawns to instantiateSpawns or
 * unloadSpawns. Each spawn claims the first slot whose id-table entry is -1, writes that slot back
 * into the spawn, loads and places the model, attaches it when its scenario flag bit is set, and
 * marks the record's spawn as handled. unloadSpawns works from the slot stored in each spawn, so
 * it relies on instantiateSpawns having filled it in.
 */
#include <string>

#include "game/characters/perso_system.h"
#include "game/scene/scene_slots.h"

namespace velmora::game {

namespace {

// Area number meaning none: instantiateSpawns then requests entry -1, and unloadScene skips the
// area record.
constexpr std::uint32_t kNoArea = 0xFFFFFFFFu;
// Offset of the record's 16-bit field just before its id: -1 once its spawn is handled.
constexpr std::size_t kSpawnHandledOffset = 270;

// Linear search by id where the first match wins, so a duplicate id later in the list is never
// returned.
const formats::ScenePerso* findIn(const std::vector<formats::ScenePerso>& records, std::int16_t id) {
    for (const formats::ScenePerso& record : records) {
        if (record.id == id) return &record;
    }
    return nullptr;
}

}  // namespace

// -1 or the active id always yields the shared decoded copy, rebuilt on each call, so a pointer
// from an earlier call sees the refreshed contents. Other ids are searched slot by slot, area
// records before scene records. Slots with areaId -1 are skipped, as are scene records when
// sceneId is negative, and the first match across all slots is returned.
const formats::ScenePerso* PersoSystem::findFicheConst(std::int16_t id) const {
    if (id == -1 || id == static_cast<std::int16_t>(scenario.activePersoId())) {
        activeFiche = formats::decodePersoFields(scenario.activePersoRecord());
        return &activeFiche;
    }
    for (const SceneSlots::Slot& slot : slots.slots) {
        if (slot.areaId == -1) continue;
        if (slot.area != nullptr) {
            if (const formats::ScenePerso* found = findIn(slot.area->persos, id)) return found;
        }
        if (slot.sceneId >= 0 && slot.scene != nullptr) {
            if (const formats::ScenePerso* found = findIn(slot.scene->persos, id)) return found;
        }
    }
    return nullptr;
}

// Out-of-range slots answer -1, the same value the id table uses for a free slot.
std::int16_t PersoSystem::characterIdOf(std::int32_t slot) const {
    return validSlot(slot) ? slots.characterIds[static_cast<std::size_t>(slot)] : std::int16_t{-1};
}

// Area spawns run before scene spawns, so area characters claim free slots first.
void PersoSystem::instantiate(std::uint32_t area, std::int32_t scene, bool withArea) {
    if (withArea) {
        if (formats::Area* record = slots.areaRecord(area)) instantiateSpawns(area, record->spawns);
    }
    if (scene != -1) {
        if (formats::Scene* record = slots.linkedSceneRecord(scene)) instantiateSpawns(area, record->spawns);
    }
}

// Always includes the area's spawns, together with the scene that the slot records; an invalid
// slot does nothing.
void PersoSystem::instantiateSlot(std::int32_t slot, std::uint32_t area) {
    if (!SceneSlots::validSlot(slot)) return;
    instantiate(area, slots.slots[static_cast<std::size_t>(slot)].sceneId, true);
}

// Unlike instantiate, an area of kNoArea skips the area record even when withArea is set.
void PersoSystem::unloadScene(std::uint32_t area, std::int32_t scene, bool withArea) {
    if (area != kNoArea && withArea) {
        if (formats::Area* record = slots.areaRecord(area)) unloadSpawns(record->spawns);
    }
    if (scene != -1) {
        if (formats::Scene* record = slots.linkedSceneRecord(scene)) unloadSpawns(record->spawns);
    }
}

void PersoSystem::instantiateSpawns(std::uint32_t area, std::vector<formats::SceneSpawn>& spawns) {
    // The entry the models load into: -1 for no area, otherwise whatever entryOfArea answers,
    // which is also -1 when no entry holds the area.
    const std::int32_t requested = area == kNoArea ? -1 : entryOfArea(static_cast<std::int32_t>(area));
    for (formats::SceneSpawn& spawn : spawns) {
        // -1 marks a free slot in the id table: a slot taken for it would still read as
        // free, and the next spawn would load over it.
        if (spawn.persoId == -1) {
            spawn.slot = -1;
            errors.add("Perso: -1: record not found");
            continue;
        }
        // The scan for a free slot stops at the shorter of the id table and the slot array.
        std::int32_t slot = -1;
        for (std::size_t i = 0; i < slots.characterIds.size() && i < persos.size(); ++i) {
            if (slots.characterIds[i] == -1) {
                slot = static_cast<std::int32_t>(i);
                break;
            }
        }
        if (slot == -1) {
            spawn.slot = -1;
            errors.add("Perso: " + std::to_string(spawn.persoId) + ": no free slot");
            continue;
        }
        // The slot is claimed in the id table before the record lookup, so a spawn whose record is
        // missing or whose load fails still keeps its slot in the table and in spawn.slot.
        spawn.slot = static_cast<std::int16_t>(slot);
        slots.characterIds[static_cast<std::size_t>(slot)] = spawn.persoId;
        formats::ScenePerso* record = findFiche(spawn.persoId);
        if (record == nullptr) {
            errors.add("Perso: " + std::to_string(spawn.persoId) + ": record not found");
            continue;
        }
        if (!load(slot, record->modelName + ".3DO", requested)) continue;
        // The spawn's angle becomes the character's heading.
        setPosition(slot,
                    {static_cast<float>(spawn.position[0]), static_cast<float>(spawn.position[1]),
                     static_cast<float>(spawn.position[2])},
                    static_cast<float>(spawn.angle));
        // The spawn's value names a scenario flag bit. The character is attached only when the
        // read succeeds and the bit is non-zero; a failed read leaves it loaded but unattached.
        const Result<int> bit = scenario.readScenarioFlagBit(spawn.value);
        if (bit && bit.value() != 0) attach(slot);
        // The decoded record and the bytes that the character's statistics are read from.
        record->value270 = -1;
        const std::span<std::uint8_t> bytes = ficheBytes(spawn.persoId);
        // The byte pair 0xFF 0xFF is -1 as a 16-bit value in either byte order. A span shorter
        // than the offset plus two is left unchanged.
        if (bytes.size() >= kSpawnHandledOffset + 2) {
            bytes[kSpawnHandledOffset] = 0xFF;
            bytes[kSpawnHandledOffset + 1] = 0xFF;
        }
    }
}

void PersoSystem::unloadSpawns(const std::vector<formats::SceneSpawn>& spawns) {
    for (const formats::SceneSpawn& spawn : spawns) {
        // Spawns that got no slot carry -1 and are skipped. The player's slot is skipped too, so
        // the player survives the unload and keeps its id-table entry.
        if (!validSlot(spawn.slot) || spawn.slot == playerSlot) continue;
        unload(spawn.slot);
        slots.characterIds[static_cast<std::size_t>(spawn.slot)] = -1;
    }
}

}  // namespace velmora::game
