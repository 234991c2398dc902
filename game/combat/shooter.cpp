/*
 * Ties shooting mode to the character system. Tag entry points start the player's fight, bring a
 * scene character into it or pass it a combat action. Each character gets a combat slot filled
 * from its tag statistics, and a held tile on the navigation map: the tile is marked 128 while the
 * character stands on it, and its saved type is written back when the character leaves. The
 * constructor routes statistic changes into statisticChanged through the tag hook.
 * initializeSpawnScene sets `active`, which statisticChanged, setCombatFlag, restoreSpawnCamera
 * and startCharacterShooting all require.
 */
#include "game/combat/shooter.h"

#include <cmath>
#include <utility>

#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/move_helpers.h"
#include "game/characters/perso_system.h"
#include "game/combat/nav_map.h"
#include "game/crowd/passer_system.h"
#include "game/scene/scene_objects.h"
#include "game/scene/scene_slots.h"
#include "game/script/tag_characters.h"

namespace velmora::game {

namespace {

constexpr float kDegrees = 0.017453292f;  // radians per degree

// Keeps the low 16 bits and sign-extends them: 0x0001FFFF gives -1 and 0x00008000 gives -32768, so
// a tag operand of -1 survives whatever its high half holds.
std::int32_t low16(std::int32_t value) { return static_cast<std::int16_t>(value & 0xFFFF); }

}  // namespace

Shooter::Shooter(PersoSystem& persos, CharacterUpdater& updater, TagCharacters& tagCharacters, SceneSlots& sceneSlots,
                 NavMap& navMap, PasserSystem& passers, SceneObjects& sceneObjects)
    : persos(persos),
      updater(updater),
      tagCharacters(tagCharacters),
      sceneSlots(sceneSlots),
      navMap(navMap),
      passers(passers),
      sceneObjects(sceneObjects) {
    // The hook is a single field, so the Shooter constructed last is the one that receives the
    // changes.
    tagCharacters.statHook = [this](int slot, int stat, int value) { statisticChanged(slot, stat, value); };
}

// The hook points at this object: it must not outlive it.
Shooter::~Shooter() { tagCharacters.statHook = nullptr; }

// ---- small services ----

std::int32_t Shooter::playerSlot() const { return persos.playerSlot; }

float Shooter::stepTime() const { return updater.frameDelta; }

// A failed read is logged and answers 0, so a caller cannot tell a missing statistic from a zero
// one.
int Shooter::stat(int slot, int statistic, int entry) {
    auto value = tagCharacters.getCharacterStat(slot, statistic, entry);
    if (!value) {
        fail("Shooter: stat " + std::to_string(statistic) + " of character " + std::to_string(slot) + ": " +
             value.error().message);
        return 0;
    }
    return value.value();
}

void Shooter::fail(std::string text) { errors.add(std::move(text)); }

// Counts the calls that had no handler installed, by routine name.
void Shooter::note(const std::string& routineName) { ++notes[routineName]; }

std::array<float, 4> Shooter::position(int slot) const {
    // An invalid slot gives four zeros; the fourth element is the heading.
    if (!PersoSystem::validSlot(slot)) return {};
    const Perso& p = persos.persos[static_cast<std::size_t>(slot)];
    return {p.position[0], p.position[1], p.position[2], p.heading};
}

// The characters of a fight animate from the crowd's catalogue, and their random picks
// draw from the crowd's stream, as the crowd's own passers do.
const formats::AniClass* Shooter::bankClass(int bank) const { return passers.bankClass(bank); }

const formats::AniAnimation* Shooter::randomEntry(const formats::AniClass* cls, unsigned kind) const {
    return passers.randomEntry(cls, kind);
}

void Shooter::addZoneToScene(int zone, int slot) { updater.host.addZoneToSceneForPerso(zone, slot); }

void Shooter::statisticChanged(int slot, int statistic, int value) {
    // Changes arriving before the fight starts, or for slots past the combat array, are dropped.
    if (slot < 0 || slot >= kSlotCount || !active) return;
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if (statistic == 1) {
        s.health = value;
        if (slot == playerSlot() && showHealth) showHealth(value);
    } else if (statistic == 35) {
        // Statistic 35 packs an entry in the high half and an amount in the low half. For example,
        // 0x00030014 gives entry 3 and amount 20, which is shown only when the weapon's kind is 5.
        const auto packed = static_cast<std::uint32_t>(value);
        const auto entry = static_cast<std::int32_t>(packed >> 16);
        const auto amount = static_cast<std::int32_t>(packed & 0xFFFF);
        if (s.weapon != nullptr && s.weapon->kind >= 6 && s.weapon->kind == entry + 2 && showAmmunition) {
            showAmmunition(amount);
        }
    }
}

void Shooter::installAimMask(Perso& perso, const CombatSlot& slot) {
    // Without an animation the mask is not installed.
    if (perso.animation != nullptr) perso.animation->mask = kAimMaskFor(slot);
}

void Shooter::sendFightCamera(float duration) {
    CameraModeRequest& request = updater.cameraRequest;
    // The request is shared with the updater, so it is reset first to keep fields of an earlier
    // request from carrying over.
    request.reset();
    request.mode = 4;
    request.targetArgA = playerSlot();
    request.eyeArgA = playerSlot();
    request.duration = duration;
    request.easing = 1;
    request.waitId = -1;
    updater.host.setCameraMode(request);
}

bool Shooter::startFightTable(Perso& player) {
    if (configureBankMove(player, kFightTable)) return true;
    fail("Shooter: player move graph has no table 200");
    return false;
}

// ---- tag entry points ----

Result<vm::TagWorldResult> Shooter::startSpawnSearch(const vm::TagWorldCall& call) {
    // The weapon slot is chosen only while it is still -1; later calls keep it. The default stands
    // when the operand is -1 or no lookup is installed; otherwise the first slot in range whose
    // object id matches wins.
    if (weaponSlot == -1) {
        const std::int32_t wanted = low16(call.operands[0]);
        weaponSlot = kDefaultWeaponSlot;
        if (wanted != -1 && weaponObjectId) {
            for (int s = kFirstWeaponSlot; s <= kLastWeaponSlot; ++s) {
                if (weaponObjectId(s) == wanted) {
                    weaponSlot = s;
                    break;
                }
            }
        }
    }
    weaponShown = true;
    cycleWeapon = false;
    auto started = initializeSpawnScene();
    if (!started) return started.error();
    return vm::TagWorldResult{};
}

Result<vm::TagWorldResult> Shooter::triggerCharacterAction(const vm::TagWorldCall& call) {
    // An invalid scene slot gives area -1, which reaches the lookup as the largest unsigned value.
    const std::int32_t area = SceneSlots::validSlot(call.context.sceneSlot)
                                      ? sceneSlots.slots[static_cast<std::size_t>(call.context.sceneSlot)].areaId
                                      : -1;
    auto slot = sceneSlots.resolvePersoSlot(call.operands[0], static_cast<std::uint32_t>(area));
    if (!slot) return Error{"TriggerTagCharacterAction: " + slot.error().message};
    // A negative resolved slot names no character, and the tag finishes without effect.
    if (slot.value() < 0) return vm::TagWorldResult{};
    startCharacterShooting(slot.value());
    return vm::TagWorldResult{};
}

Result<vm::TagWorldResult> Shooter::combatTag(const vm::TagWorldCall& call) {
    const std::int32_t area = SceneSlots::validSlot(call.context.sceneSlot)
                                      ? sceneSlots.slots[static_cast<std::size_t>(call.context.sceneSlot)].areaId
                                      : -1;
    auto slot = sceneSlots.resolvePersoSlot(call.operands[0], static_cast<std::uint32_t>(area));
    if (!slot) return Error{"HandleCharactersCombatTag: " + slot.error().message};
    if (slot.value() == -1) return vm::TagWorldResult{};
    // Both action operands are passed as sign-extended 16-bit values.
    combatAction(slot.value(), low16(call.operands[1]), low16(call.operands[2]));
    return vm::TagWorldResult{};
}

void Shooter::setCombatFlag(bool on) {
    // While no fight runs, neither the slots nor combatHold change.
    if (!active) return;
    for (CombatSlot& s : slots) {
        if (on) {
            s.flags |= CombatSlot::kCombatHold;
        } else {
            s.flags &= ~CombatSlot::kCombatHold;
        }
    }
    // Remembered so that loadCombatStats gives slots set up later the hold as well.
    combatHold = on;
}

Result<bool> Shooter::resetInventory() {
    Perso* player = persos.player();
    if (player == nullptr) return Error{"ResetTagInventory: no player"};
    if (player->heldObject >= 0 && player->heldObject < kHeldObjectSlots) {
        // The held object's id is cleared before the player is detached from it.
        sceneSlots.objectIds[static_cast<std::size_t>(player->heldObject)] = -1;
        sceneObjects.detach(*player, true);
    }
    for (Projectile& p : projectiles) p.active = 0;
    persos.setModelHiddenUnlessPinned(playerSlot(), false);
    if (player->moveGraph != nullptr && player->control != nullptr) {
        const int first = player->moveGraph->firstTable();
        if (first >= 0) player->control->startTable(first);
    }
    clearCombatTarget();
    if (updater.physics != nullptr) updater.physics->radiusScale = 1.0f;
    updater.host.dispatchObjectTick();
    // Stays set until restoreSpawnCamera clears it.
    aiSuspended = true;
    updater.host.applyInputBindings(0);
    return true;
}

Result<bool> Shooter::resetSpawn() {
    Perso* player = persos.player();
    if (player == nullptr) return Error{"ResetTagSpawn: no player"};
    // The unsigned compare is true when the player holds no valid object slot: -1 becomes
    // 0xFFFFFFFF and exceeds the last slot index, and so does any index past the end.
    weaponShown = static_cast<std::uint32_t>(player->heldObject) > static_cast<std::uint32_t>(kHeldObjectSlots - 1);
    cycleWeapon = false;
    return restoreSpawnCamera();
}

// ---- the fight ----

Result<bool> Shooter::initializeSpawnScene() {
    Perso* player = persos.player();
    if (player == nullptr) return Error{"Shooter: no player"};
    const std::int32_t slot = playerSlot();
    active = true;
    // Every combat slot and held tile starts empty; the player's slot is then filled from its
    // statistics.
    for (CombatSlot& s : slots) s = CombatSlot{};
    heldTiles.fill(HeldTile{});
    currentSlot = 0;

    CombatSlot& own = slots[static_cast<std::size_t>(slot)];
    loadCombatStats(slot);
    // Layer -1 keeps the player off the navigation map: enterTileOf and leaveTileOf return early
    // for it.
    own.layer = -1;
    own.flags |= CombatSlot::kStands;
    own.aimKind = 1;
    installAimMask(*player, own);
    player->mode = kModeShooting;
    player->cameraKind = 1;

    if (effects != nullptr) effects->unloadGlobal();
    // The old descriptors are dropped before the read, so a failed read or parse leaves none. The
    // failure is logged and the scene still starts.
    effectDescriptors = formats::EffectFile{};
    if (readFile) {
        auto bytes = readFile(kEffectsFile);
        if (!bytes) {
            fail("Shooter: shoot2.sfx: " + bytes.error().message);
        } else {
            auto parsed = formats::parseEffectFile(bytes.value());
            if (!parsed) {
                fail("Shooter: shoot2.sfx: " + parsed.error().message);
            } else {
                effectDescriptors = std::move(parsed.value());
                if (loadGlobalEffects) loadGlobalEffects(bytes.value());
            }
        }
    }

    openShootScreen(slot);
    persos.setModelHiddenUnlessPinned(slot, true);
    sendFightCamera(0.0f);
    if (!configureBankMove(*player, kFightTable)) return Error{"Shooter: player move graph has no table 200"};
    startPlayerController(*player, slot, own);
    if (updater.physics != nullptr) updater.physics->radiusScale = 1.0f;
    updater.host.applyInputBindings(2);
    if (player->control != nullptr) player->control->resetControlSlot();
    updatePersoObject(*player, slot);
    return true;
}

// Repeats the player's side of initializeSpawnScene without clearing the slots or reloading
// effects, and lets the AI run again.
Result<bool> Shooter::restoreSpawnCamera() {
    Perso* player = persos.player();
    if (player == nullptr || !active) return Error{"RestoreTagSpawnCamera: no player or no combat array"};
    const std::int32_t slot = playerSlot();
    CombatSlot& own = slots[static_cast<std::size_t>(slot)];
    player->mode = kModeShooting;
    own.aimKind = 1;
    installAimMask(*player, own);
    openShootScreen(slot);
    persos.setModelHiddenUnlessPinned(slot, true);
    sendFightCamera(0.0f);
    if (!configureBankMove(*player, kFightTable)) return Error{"Shooter: player move graph has no table 200"};
    startPlayerController(*player, slot, own);
    if (updater.physics != nullptr) updater.physics->radiusScale = 1.0f;
    updater.host.applyInputBindings(2);
    if (player->control != nullptr) player->control->resetControlSlot();
    aiSuspended = false;
    return true;
}

void Shooter::openShootScreen(int slot) {
    auto variant = tagCharacters.getCharacterStat(slot, 7, 0);
    // Class 5 in statistic 7 picks the mech screen; a failed read picks the on-foot one.
    const int code = variant && variant.value() == 5 ? kMechScreen : kOnFootScreen;
    if (openScreen) {
        openScreen(code);
    } else {
        note("LoadI2DBitmap");
    }
}

bool Shooter::loadCombatStats(int slot) {
    // Statistics are read in a fixed order, and the first failed read stops the method, leaving
    // only the fields set before it.
    if (slot < 0 || slot >= kSlotCount) return false;
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    const auto read = [&](int statistic, int& out) {
        auto value = tagCharacters.getCharacterStat(slot, statistic, 0);
        if (!value) return false;
        out = value.value();
        return true;
    };
    int health = 0;
    int sight = 0;
    int close = 0;
    int chase = 0;
    int angle = 0;
    int options = 0;
    if (!read(1, health)) return false;
    s.health = health == 0 ? 10 : health;
    if (!read(26, sight)) return false;
    // Ranges come in tiles of 39 units: a sight of 10 becomes 390.
    s.sightRange = static_cast<float>(sight) * 39.0f;
    if (!read(27, close)) return false;
    s.closeRange = static_cast<float>(close) * 39.0f;
    if (!read(30, chase)) return false;
    s.chaseRange = static_cast<float>(chase) * 39.0f;
    if (!read(29, angle)) return false;
    // The angle is stored as its cosine: 60 degrees gives 0.5.
    s.sightCosine = std::cos(static_cast<float>(angle) * kDegrees);
    // The flags are rebuilt from scratch: kSetUp plus the hold while one is on, then the option
    // bits.
    s.flags = combatHold ? (CombatSlot::kSetUp | CombatSlot::kCombatHold) : CombatSlot::kSetUp;
    s.phase = 0;
    if (!read(37, options)) return false;
    const auto bits = static_cast<std::uint32_t>(options);
    if ((bits & 0x10) != 0) s.flags |= CombatSlot::kZone19OnRetreat;
    if ((bits & 0x4) != 0) s.flags |= CombatSlot::kLongRange;
    if ((bits & 0x8) != 0) s.flags |= CombatSlot::kPausesAfterAttacks;
    if ((bits & 0x2) != 0) s.flags |= CombatSlot::kNeverBacksOff;
    if ((bits & 0x20) != 0) s.flags |= CombatSlot::kStrikeBit;
    return true;
}

void Shooter::enterTileOf(int slot, float x, float z) {
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if (s.state == 2 || s.layer == -1) return;
    const HeldTile& held = heldTiles[static_cast<std::size_t>(slot)];
    // Entering its own tile again (twice in one step, or each step while it lies beaten)
    // keeps the type recorded when the tile was taken.
    if (held.layer == s.layer && held.column == s.tileX && held.row == s.tileZ) return;
    // One tile at most: one left without its leave gets its type back.
    releaseHeldTile(slot);
    // Read as signed, so a held tile (128) reads -128 and a type of 200 reads -56.
    const int type = navMap.tileType(s.layer, s.tileX, s.tileZ);
    // Another character's tile stays its own.
    if (type == -128) return;
    // enterDoorCell counts the walker into a door cell and may add 0x400 to the flags.
    s.flags = static_cast<std::uint32_t>(navMap.enterDoorCell(s.layer, type, static_cast<std::int32_t>(s.flags)));
    if (type == 1) {
        s.doorX = x;
        s.doorZ = z;
    }
    s.tileType = static_cast<std::int8_t>(type);
    // A held tile blocks isTileBlocked and findWalkableNearPoint for others, while the distance
    // field still crosses it.
    navMap.setTileType(s.layer, s.tileX, s.tileZ, 128);
    heldTiles[static_cast<std::size_t>(slot)] = {s.layer, s.tileX, s.tileZ, true};
}

void Shooter::leaveTileOf(int slot) {
    if (slots[static_cast<std::size_t>(slot)].layer == -1) return;
    releaseHeldTile(slot);
}

void Shooter::releaseHeldTile(int slot) {
    HeldTile& held = heldTiles[static_cast<std::size_t>(slot)];
    if (held.layer == -1) return;
    const CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    if (held.doorCounted) navMap.leaveDoorCell(held.layer, s.tileType);
    // The saved signed type goes back as a byte: -56 is written as 200, the type the tile had
    // before.
    navMap.setTileType(held.layer, held.column, held.row, static_cast<std::uint8_t>(s.tileType));
    held = HeldTile{};
}

void Shooter::startCharacterShooting(int slot) {
    if (!active || !PersoSystem::validSlot(slot)) return;
    Perso& perso = persos.persos[static_cast<std::size_t>(slot)];
    // Free characters, and characters already in a mode, are not drafted.
    if (perso.state == kPersoFree || perso.mode != 0) return;
    auto cls = tagCharacters.getCharacterStat(slot, 7, 0);
    if (!cls) {
        fail("StartTagCharacterShooting: " + cls.error().message);
        return;
    }
    if (perso.animation != nullptr) perso.animation->setOrientation(perso.activeOrientation());
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];
    s.bankClass = bankClass(cls.value());
    if (s.bankClass == nullptr) return;
    // Classes 7, 10 and 13 get their own routines; every other class shares one.
    switch (cls.value()) {
    case 7: s.routine = CombatSlot::kRoutineClass7; break;
    case 10: s.routine = CombatSlot::kRoutineClass10; break;
    case 13: s.routine = CombatSlot::kRoutineClass13; break;
    default: s.routine = CombatSlot::kRoutineOther; break;
    }
    perso.mode = kModeShooting;
    perso.cameraKind = 1;
    if (perso.reorient == 2) {
        perso.reorient = 0;
        perso.heading = perso.scriptEndHeading;
    }

    // Placement runs only until loadCombatStats marks the slot set up, so a second call keeps the
    // earlier tile.
    if ((s.flags & CombatSlot::kSetUp) == 0) {
        // Class 10 always goes on layer 1; others take the layer under their position.
        s.layer = static_cast<std::int8_t>(cls.value() == 10 ? 1
                                                             : navMap.findLayerAtPoint(-1, perso.position[0],
                                                                                       perso.position[1],
                                                                                       perso.position[2]));
        bool placed = false;
        if (s.layer != -1) {
            std::int32_t column = 0;
            std::int32_t row = 0;
            navMap.worldPointToTile(s.layer, perso.position[0], perso.position[2], column, row);
            if (s.state != 2 && !navMap.isTileBlocked(s.layer, column, row)) {
                s.tileX = column;
                s.tileZ = row;
                placed = true;
            }
        }
        // When the own tile is blocked or no layer was found, a walkable tile near the point is
        // searched. If a layer lies under the found point, the character moves there; otherwise it
        // stays put on its own layer with the tile of the found point, or of its position.
        if (!placed) {
            float point[3] = {perso.position[0], perso.position[1], perso.position[2]};
            const bool found = navMap.findWalkableNearPoint(s.layer, point);
            const int anyLayer = found ? navMap.findLayerAtPoint(-1, point[0], point[1], point[2]) : -1;
            if (found && anyLayer != -1) {
                s.layer = static_cast<std::int8_t>(anyLayer);
                navMap.worldPointToTile(s.layer, point[0], point[2], s.tileX, s.tileZ);
                perso.position[0] = point[0];
                perso.position[2] = point[2];
                persos.setNodePosition(slot, perso.position);
            } else if (s.layer != -1) {
                const float x = found ? point[0] : perso.position[0];
                const float z = found ? point[2] : perso.position[2];
                navMap.worldPointToTile(s.layer, x, z, s.tileX, s.tileZ);
            } else {
                return;
            }
        }
    }
    s.aniClass = cls.value();
    s.aimKind = cls.value() == 13 ? 2 : 1;
    installAimMask(perso, s);
    enterTileOf(slot, perso.position[0], perso.position[2]);
    float top = 0.0f;
    if (perso.model != nullptr) {
        bool first = true;
        // The top is the highest sphere top; a model without spheres gives 0.
        for (const formats::TouchSphere& sphere : perso.model->touchSpheres) {
            const float t = sphere.centre[1] + sphere.radius;
            if (first || t > top) top = t;
            first = false;
        }
    }
    s.height = top;
    if (s.layer != -1) {
        const auto& layers = navMap.layers();
        if (static_cast<std::size_t>(s.layer) < layers.size()) {
            // y grows downward, so the ground height sits the character's height above the layer
            // level: level 100 and height 30 give 70.
            s.groundY = layers[static_cast<std::size_t>(s.layer)].level - s.height;
        }
    }
    // Sets kSetUp, so a later call on this slot skips the placement above.
    loadCombatStats(slot);
    s.target = playerSlot();
    s.fireTimer = 0.0f;
    persos.setNodePosition(slot, {perso.position[0], s.groundY, perso.position[2]});
    s.lastX = perso.position[0];
    s.lastZ = perso.position[2];
    s.state = 0;
    s.attackOptions = {};
    // The first animations of kind 12, in catalogue order, fill the options up to the array size;
    // the rest stay empty.
    std::size_t options = 0;
    for (const formats::AniAnimation& a : s.bankClass->animations) {
        if (options == s.attackOptions.size()) break;
        if (a.kind == 12) s.attackOptions[options++] = a.id;
    }
    if (cls.value() == 13) {
        initializeShootAction(slot, perso);
    } else if (cls.value() == 10) {
        initializeBehaviourSlot(slot, perso);
    } else {
        setMoveAnimation(perso, slot, randomEntry(s.bankClass, 11), 0);
    }
    resolveAnimBank(perso, slot);
    // The height is taken back from the scene node, which was placed at the ground height.
    perso.position[1] = persos.nodePosition(slot)[1];
}

}  // namespace velmora::game
