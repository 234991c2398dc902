#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/ctl_builder.h"

// The synthetic installation's files by topic, each in a file of its own so that the
// interface, combat and crowd content can grow apart. Every function adds its files to the
// installation's map; the constructor calls them after the areas, characters and fonts.
namespace velmora::testkit {
class AniBuilder;
class ByteWriter;
class SceneRecordBuilder;
namespace synthetic {
struct Point;
}
}  // namespace velmora::testkit

namespace velmora::testkit::synthetic_parts {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// Positions in records are in 1/256 m; the installation's points are in inches.
std::int32_t recordUnits(float inches);
// An area record's square zone on the ground, `half` inches either side of `at`, with two
// corners two metres up and no camera of its own, running script `entry` when entered.
std::vector<std::uint8_t> squareZone(std::int16_t tag, const synthetic::Point& at, float half, std::uint32_t entry);

void addTextFiles(Files& files);    // synthetic_text.cpp: fonts, object texts and voices, still pictures
void addScreenFiles(Files& files);  // synthetic_screens.cpp: screen bitmaps, sounds, pages, cloud
void addHudFiles(Files& files);     // synthetic_hud.cpp: gauge strips, radar
void addArenaFiles(Files& files);   // synthetic_arena.cpp: the shooting arena and its enemies
// The arena's rows of the yard's area record and its characters' class in the yard's ANI;
// `followCamera` is the key of the yard's camera record that follows the player.
void addArenaRows(SceneRecordBuilder& yard, std::int16_t followCamera);
void addArenaClasses(AniBuilder& ani);
// synthetic_enemies.cpp: the boss's and the flyer's classes, their rows in the yard, and the
// second layer of the yard's navigation map (its links, header and tiles).
void addEnemyClasses(AniBuilder& ani);
void addEnemyRows(SceneRecordBuilder& yard);
void addEnemiesLayer(ByteWriter& w);
// synthetic_play.cpp: the hall's save point behind the player's start.
void addStartSaveRows(SceneRecordBuilder& hall);
void addDuelFiles(Files& files);    // synthetic_duel.cpp: the duel's move graph, fighter, script
// The sparring partner's record and spawn among the hall's rows.
void addDuelRows(SceneRecordBuilder& hall);
void addCrowdFiles(Files& files);   // synthetic_crowd.cpp: passer paths, skins, shadows, traffic
void addShopFiles(Files& files);    // synthetic_shops.cpp: shop, multiplan, terminal, lock and lift screens
void addSneakFiles(Files& files);   // synthetic_sneak.cpp: sneak bitmap and texts, district map, object pictures
void addSneakRows(SceneRecordBuilder& hall);  // the hall's altar zone, where objects are used
void addOptionsFiles(Files& files); // synthetic_options.cpp: the options screen's texts
void addMenuFiles(Files& files);    // synthetic_menu.cpp: start menu and save screen texts, more saves
void addShootScreenFiles(Files& files);  // synthetic_shootscreen.cpp: shooting screens' picture and texts
// synthetic_route.cpp: the key's niche and the lock's door in the hall, the yard's save point.
void addRouteHallRows(SceneRecordBuilder& hall);
void addRouteYardRows(SceneRecordBuilder& yard);
// synthetic_terminals.cpp: the hall's zones of the shops, the terminal, the multiplan and the lift.
void addTerminalRows(SceneRecordBuilder& hall);
// synthetic_locks.cpp: the doors of the dial and the board lock in the hall.
void addLockDoorRows(SceneRecordBuilder& hall);
// synthetic_vehicle.cpp: the player's graph for the flying vehicle: the exploring table's
// action move (a link move to `link`) and the boarding and seated tables.
CtlBuilder::Move vehicleActionMove(std::uint32_t id, std::uint32_t link);
void addVehicleTables(CtlBuilder& ctl);

}  // namespace velmora::testkit::synthetic_parts
