/*
 * Picks a weapon object for a character, spawns it and binds the matching weapon row. When
 * cycleWeapon is set, spawnScenarioObject steps through the weapon slots from weaponSlot to the
 * next one whose object is in the inventory and, for slots up to 9, has a positive stat 35 count.
 * It then drops what the character holds and spawns the model. spawnAttachedObject chains
 * spawning, attaching, resolveAnimBank and the weaponAttached callback. resolveAnimBank reads the
 * held object's kind, maps it through weaponKind to a player or enemy row, and updates the
 * ammunition display for the player.
 */
#include <cctype>
#include <string>

#include "game/characters/perso_system.h"
#include "game/combat/shooter.h"
#include "game/scene/scene_objects.h"
#include "game/scene/scene_slots.h"
#include "game/script/tag_characters.h"

namespace velmora::game {

namespace {

// Kind 1 objects whose model path has 'B' as its eleventh character from the end
// ("MESHES\OBJETS\...B....3DO") are the other hand weapon, kind -2.
int weaponKind(int kind, const std::string& name) {
    // Only kind 1 is ever remapped; every other kind passes through unchanged.
    if (kind != 1) return kind;
    // The tested character is the seventh from the end of the name: "ABCDEFGH" gives a
    // 26-character path whose index 15 is the name's 'B', so it maps to -2.
    std::string path = "MESHES\\OBJETS\\" + name + ".3DO";
    // Uppercasing lets a lowercase 'b' match too; going through unsigned char keeps toupper
    // defined for negative chars.
    for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (path.size() >= 11 && path[path.size() - 11] == 'B') return -2;
    return kind;
}

}  // namespace

int Shooter::spawnScenarioObject(Perso& perso) {
    const int start = weaponSlot;
    // Without a slot or callback the id stays -1, and a later spawn is asked for object -1.
    int objectId = weaponSlot >= 0 && weaponObjectId ? weaponObjectId(weaponSlot) : -1;
    const std::int32_t slot = persos.slotOf(perso);
    if (cycleWeapon) {
        // Each of the ten weapon slots is tried once at most: the cycle ends back at the
        // starting slot, or after one full turn when it starts from no weapon slot at all.
        int s = start;
        bool found = false;
        for (int tried = 0; tried < kLastWeaponSlot - kFirstWeaponSlot + 1 && !found; ++tried) {
            // Past kLastWeaponSlot, or from a start below kFirstWeaponSlot such as -1, the cycle
            // wraps to kFirstWeaponSlot.
            s = s + 1 > kLastWeaponSlot || s + 1 < kFirstWeaponSlot ? kFirstWeaponSlot : s + 1;
            if (s == start) break;
            const int id = weaponObjectId ? weaponObjectId(s) : -1;
            // A slot counts only if its object has an inventory index other than -1.
            bool usable = inventoryIndex && inventoryIndex(id) != -1;
            // Slots above 9 need only the inventory check; lower ones also need a present,
            // positive count from stat 35 at index s - kFirstWeaponSlot.
            if (usable && s <= 9) {
                auto count = tagCharacters.getCharacterStat(slot, 35, s - kFirstWeaponSlot);
                usable = count && count.value() > 0;
            }
            if (usable) {
                weaponSlot = s;
                objectId = id;
                found = true;
            }
        }
        weaponShown = found;
        // Nothing usable hides the weapon and returns before the held object is touched.
        if (!found) {
            cycleWeapon = true;
            return -1;
        }
    }
    int result = -1;
    if (weaponShown) {
        // The old held object loses its scene slot id and is detached before the new one is
        // spawned.
        if (perso.heldObject >= 0 && perso.heldObject < kHeldObjectSlots) {
            sceneSlots.objectIds[static_cast<std::size_t>(perso.heldObject)] = -1;
            sceneObjects.detach(perso, true);
        }
        if (objectModelName) result = sceneObjects.spawn(objectId, objectModelName(objectId) + ".3DO", perso.entry);
    }
    // Every return from this method leaves cycleWeapon set.
    cycleWeapon = true;
    return result;
}

const WeaponRow* Shooter::resolveAnimBank(Perso& perso, int slot) {
    // These early exits leave the slot's previous weapon row in place.
    if (!active || perso.heldObject < 0 || slot < 0 || slot >= kSlotCount) return nullptr;
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    // Cleared here so that every later failure leaves the slot with no weapon row.
    s.weapon = nullptr;
    if (perso.heldObject >= kHeldObjectSlots) return nullptr;
    const int id = sceneSlots.objectIds[static_cast<std::size_t>(perso.heldObject)];
    int kind = 0;
    std::string name;
    if (objectKind) {
        const std::optional<int> found = objectKind(id);
        if (!found) {
            fail("Shooter: weapon object " + std::to_string(id) + " missing from IAM\\OBJECT");
            return nullptr;
        }
        kind = *found;
        if (objectModelName) name = objectModelName(id);
    } else {
        const formats::SceneObjectDef* definition = sceneObjects.findDefinition(id);
        if (definition == nullptr) {
            fail("Shooter: weapon object " + std::to_string(id) + " has no definition");
            return nullptr;
        }
        kind = definition->header[1];
        name = definition->shortName;
    }
    // A kind the row table lacks gives a negative row, and the ammunition display is cleared even
    // for enemies.
    const int row = weaponRowOfKind(weaponKind(kind, name));
    if (row < 0) {
        if (showAmmunition) showAmmunition(-1);
        return nullptr;
    }
    const bool player = slot == playerSlot();
    s.weapon = player ? &kPlayerWeapons[static_cast<std::size_t>(row)] : &kEnemyWeapons[static_cast<std::size_t>(row)];
    if (player && showAmmunition) {
        const int n = s.weapon->ammunition;
        // The ammunition field is 1-based: 3 shows stat(slot, 35, 2), and 0 or less shows -1.
        showAmmunition(n > 0 ? stat(slot, 35, n - 1) : -1);
    }
    return s.weapon;
}

void Shooter::spawnAttachedObject(Perso& perso) {
    const int index = spawnScenarioObject(perso);
    // -1 means nothing was spawned, so nothing is attached or resolved.
    if (index == -1) return;
    sceneObjects.attach(perso, index);
    const std::int32_t slot = persos.slotOf(perso);
    // Runs after attach because resolveAnimBank reads the perso's heldObject.
    resolveAnimBank(perso, slot);
    if (slot == playerSlot() && weaponAttached) weaponAttached();
}

}  // namespace velmora::game
