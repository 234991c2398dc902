/*
 * Drives the player's perso during combat. updatePlayer passes every other slot to the common
 * perso update; for the player it runs the controller and then updatePersoObject, which tracks the
 * nav-map layer and tile under the player and keeps the path field seeded from them.
 * startPlayerController reads speed, jump and other values from the tagged-character stats. It
 * sizes the controller by the fight table's start animation, whose length tableStartLength reads
 * from the move graph. PlayerHost sends the controller's camera offset and node offsets back to
 * the updater and the perso system. A knocked-down player counts recoverTime down and is then
 * restored to shooting mode.
 */
#include <cmath>
#include <cstddef>

#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/move_helpers.h"
#include "game/characters/perso_system.h"
#include "game/combat/nav_map.h"
#include "game/combat/shooter.h"
#include "game/script/tag_characters.h"

namespace velmora::game {

namespace {

// A tile coordinate of a point offset from a layer origin, truncated toward zero; a value
// that does not fit (a NaN position, a point far off the map) gives -1, which every grid
// lookup answers as outside.
std::int32_t tileOf(float offset, float cell) {
    // Example with a cell of 4: offset 10 gives q 2.5 and tile 2, while offset -3 gives -0.75,
    // which truncates to tile 0 rather than -1. The negated range test also rejects a NaN q.
    const float q = offset / cell;
    if (!(q > -2147483520.0f && q < 2147483520.0f)) return -1;
    return static_cast<std::int32_t>(q);
}

}  // namespace

void Shooter::PlayerHost::setCameraOffset(const PlayerController::CameraOffset& offset) {
    shooter->updater.host.setCameraOffset({offset.x, offset.y, offset.z});
}

void Shooter::PlayerHost::offsetNode(const Perso& perso, float x, float y, float z) {
    shooter->persos.offsetNode(shooter->persos.slotOf(perso), {x, y, z});
}

// Gives 0 when the perso has no move graph or animation, the table is absent, or the start move's
// bank is out of range. The table's index is its position in graph.tables, found by pointer
// difference.
float Shooter::tableStartLength(const Perso& perso, std::uint32_t table) const {
    if (perso.moveGraph == nullptr || perso.animation == nullptr) return 0.0f;
    const formats::CtlFile& graph = *perso.moveGraph;
    const formats::CtlTable* found = graph.findTable(table);
    if (found == nullptr) return 0.0f;
    const formats::CtlMove* move = graph.move(graph.startMove(static_cast<int>(found - graph.tables.data())));
    if (move == nullptr || move->bank < 0 || static_cast<std::size_t>(move->bank) >= graph.banks.size()) return 0.0f;
    return static_cast<float>(perso.animation->animationLength(graph.banks[static_cast<std::size_t>(move->bank)]));
}

void Shooter::startPlayerController(Perso& perso, int slot, CombatSlot&) {
    PlayerController::InitStats stats;
    // A stat that the tagged characters do not supply reads as 0.
    const auto read = [&](int statistic, int entry) {
        auto value = tagCharacters.getCharacterStat(slot, statistic, entry);
        return value ? value.value() : 0;
    };
    stats.speed = read(3, 0);
    stats.jump = read(36, 3);
    stats.statSource = read(36, 1);
    stats.variant = read(7, 0);
    stats.cameraOffset = updater.host.cameraOffset();
    updater.controller.initialize(perso, tableStartLength(perso, kFightTable), stats);
    if (perso.control != nullptr) perso.control->flags |= CharacterControl::kMouseLook;
    // The attached object is spawned only when the hand part has a node (index 0 or more).
    if (perso.partNodes[kHandPart] >= 0) spawnAttachedObject(perso);
}

void Shooter::updatePlayer(Perso& perso) {
    const std::int32_t slot = persos.slotOf(perso);
    // A perso with no slot, or any slot other than the player's, gets the common update, and its
    // collision body is moved to its new position.
    if (slot < 0 || slot != playerSlot()) {
        dispatchPersoUpdate(perso);
        persos.bodies.setPosition(perso.bodyIndex, perso.position);
        return;
    }
    // A pending reorient hides the model unless it is pinned, sends the fight camera and restarts
    // the fight table. The flag is then cleared, so this runs once per request.
    if (perso.reorient != 0) {
        persos.setModelHiddenUnlessPinned(slot, true);
        sendFightCamera(8.0f);
        startFightTable(perso);
        perso.reorient = 0;
    }
    updater.controller.update(perso, stepTime(), playerHost);
    updatePersoObject(perso, slot);
    updater.followCharacterPath(perso);
}

void Shooter::updatePersoObject(Perso& perso, int slot) {
    if (!active || slot < 0 || slot >= kSlotCount) return;
    CombatSlot& s = slots[static_cast<std::size_t>(slot)];

    // While recoverTime is positive the step only counts it down. The first step that finds it at
    // zero or below restores mode, zone, health, camera, table and controller, and returns without
    // tracking the tile that step.
    if (perso.mode == kModeKnockedDown) {
        if (recoverTime > 0.0f) {
            recoverTime -= stepTime();
            return;
        }
        perso.mode = kModeShooting;
        addZoneToScene(1, slot);
        auto health = tagCharacters.getCharacterStat(slot, 1, 0);
        // Health keeps its previous value when the stat is absent.
        if (health) s.health = health.value();
        persos.setModelHiddenUnlessPinned(slot, true);
        sendFightCamera(0.0f);
        startFightTable(perso);
        startPlayerController(perso, slot, s);
        if (updater.physics != nullptr) updater.physics->radiusScale = 1.0f;
        return;
    }

    const int previousLayer = s.layer;
    // findLayerAtPoint gives -1 when no layer holds the position. The result is narrowed to int8.
    s.layer = static_cast<std::int8_t>(navMap.findLayerAtPoint(-1, perso.position[0], perso.position[1],
                                                               perso.position[2]));
    s.flags &= ~CombatSlot::kStruck;

    // The seed defaults to the last stored tile, so a blocked position or state 2 still seeds from
    // where the player last stood.
    std::int32_t seedColumn = s.tileX;
    std::int32_t seedRow = s.tileZ;
    if (s.layer != -1) {
        std::int32_t column = 0;
        std::int32_t row = 0;
        navMap.worldPointToTile(s.layer, perso.position[0], perso.position[2], column, row);
        // tileX and tileZ update only on an unblocked tile outside state 2. Otherwise only the
        // seed moves to the nearest walkable point, if one is found; if none is, it stays on the
        // stored tile.
        if (s.state != 2 && !navMap.isTileBlocked(s.layer, column, row)) {
            s.tileX = column;
            s.tileZ = row;
            seedColumn = column;
            seedRow = row;
        } else {
            float point[3] = {perso.position[0], perso.position[1], perso.position[2]};
            const auto& layer = navMap.layers()[static_cast<std::size_t>(s.layer)];
            if (navMap.findWalkableNearPoint(s.layer, point)) {
                seedColumn = tileOf(point[0] - layer.originX, navMap.tileSizeF());
                seedRow = tileOf(point[2] - layer.originZ, navMap.tileSizeF());
            }
        }

        // The field is rebuilt from the seed when the player changes layer or the map is marked
        // dirty. A true result from propagatePathField forces another rebuild from the same seed.
        if (s.layer != previousLayer || navMap.dirty) {
            navMap.initializePathField(s.layer, seedColumn, seedRow);
            navMap.dirty = false;
        }
        if (navMap.propagatePathField()) navMap.initializePathField(s.layer, seedColumn, seedRow);
    }

    enterTileOf(slot, perso.position[0], perso.position[2]);
    navMap.updateDoorCellTriggers();
    // The player holds its tile only while it has no health left, so enemies path into it
    // and stop beside it otherwise.
    if (s.health >= 1 && s.state != 2 && s.layer != -1) leaveTileOf(slot);
}

}  // namespace velmora::game
