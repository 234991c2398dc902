#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A small, self-consistent game installation written from scratch: the IAM records and
// scenario state, two areas with their decors, textures, sky, scene scripts, characters,
// move graphs, animation banks, a navigation map, a sound, the bitmap fonts and the
// saved-games file. Every name in one file that points at another file or record (decor,
// script, sky, navigation map, move graph, character and object ids, zone tags, scenario
// variables, addresses) points at something that exists. See tests/support/README.md.
namespace velmora::testkit {

namespace synthetic {

// Areas: the hall (area 0, with linked scene 0) and the yard (area 1). The scenario
// state's area table has kAreaCount entries.
inline constexpr std::uint32_t kHall = 0;
inline constexpr std::uint32_t kYard = 1;
inline constexpr std::int32_t kHallScene = 0;
inline constexpr int kAreaCount = 8;

// Section counts of the scenario state.
inline constexpr int kVariableCount = 64;
inline constexpr int kTwoBitFlagCount = 64;
inline constexpr int kFlagBitCount = 64;
inline constexpr int kAddressCount = 32;
inline constexpr int kTagZoneCount = 32;

// Characters (ids of the character records), their models and move graph.
inline constexpr std::int16_t kPlayerId = 1;  // "Kael", the active character of IAM/START
inline constexpr std::int16_t kGuideId = 2;   // "Mira", owner of dialogue 0, spawned in the hall
// The guide's spawn is shown while this flag bit is set (it is at the start).
inline constexpr int kGuideShownFlag = 1;

// The player's input bits under the default keyboard bindings (left, right and up arrow):
// the move graph turns on the first two (kTurnPerStep degrees a step, left lowering the
// heading) and walks on the third.
inline constexpr std::uint32_t kTurnLeftInput = 0x01;
inline constexpr std::uint32_t kTurnRightInput = 0x02;
inline constexpr std::uint32_t kForwardInput = 0x04;
inline constexpr float kTurnPerStep = 3.0f;
// In a dialogue the up and down arrows move the answer cursor and Enter picks the answer.
inline constexpr std::uint32_t kBackInput = 0x08;
inline constexpr std::uint32_t kConfirmInput = 0x10;
// The sneak key (the Tab key, action 13 of the default bindings) opens the sneak screen.
inline constexpr std::uint32_t kSneakInput = 0x2000;

// Objects of IAM/OBJECT: the key and the lamp combine into the lantern.
inline constexpr std::int16_t kKeyObject = 10;
inline constexpr std::int16_t kLampObject = 11;
inline constexpr std::int16_t kLanternObject = 12;
// The hall's events that present things: kMessageEvent shows the lantern's text with its
// voice (VOICEOFF/<short name>.ADP; the key, the lamp and the lantern have one), and
// kPictureEvent shows the still picture kStillPicture, IMAGES/"001a2b".BMP, a
// kStillPictureWidth x kStillPictureHeight picture of kStillPictureColour with a lighter frame.
inline constexpr std::int16_t kMessageEvent = 44;
inline constexpr std::int16_t kPictureEvent = 45;
inline constexpr std::int32_t kStillPicture = 0x1A2B;
inline constexpr std::uint32_t kStillPictureWidth = 320;
inline constexpr std::uint32_t kStillPictureHeight = 240;
inline constexpr std::uint32_t kStillPictureColour = 0x2A6E3C;  // 0xRRGGBB
// The hall places the key; this two-bit scenario flag (3 at the start) says it exists and
// is shown.
inline constexpr int kKeyPlacementFlag = 1;

// Scenario variables the scripts write, with the values they write.
inline constexpr int kHallEnteredVar = 1;   // hall entry script: 10
inline constexpr int kSceneEnteredVar = 2;  // linked scene 0 entry script: 20
inline constexpr int kYardEnteredVar = 3;   // yard entry script: 30
inline constexpr int kLeftHallVar = 4;      // hall event kToYardEvent, once the yard is loaded: 40
inline constexpr int kFountainVar = 5;      // fountain zone, on entering: 50
inline constexpr int kActionVar = 6;        // hall event 26 (action without a zone): 60
inline constexpr int kGlobalEventVar = 7;   // GLOBAL event script of event kGlobalEvent: 70
inline constexpr int kAdviceVar = 8;        // GLOBAL header value 20 names it
inline constexpr int kAnswerVar = 9;        // dialogue 0: 1 for the first answer, 2 for "Goodbye."
inline constexpr int kGateVar = 10;         // yard gate zone, on entering: 100

// Zone tags. The fountain and the guide's corner are in the hall; the fountain is switched
// on by the hall's entry script, the guide's corner and the gate are on from the start,
// the scene's alcove stays off.
inline constexpr std::int16_t kFountainZone = 3;
inline constexpr std::int16_t kGuideZone = 4;
inline constexpr std::int16_t kAlcoveZone = 6;
inline constexpr std::int16_t kGateZone = 7;

// Points (inches) inside the zones and outside every zone; the player starts at kStartPoint.
struct Point {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
// A standing figure's position (its root node, where the game keeps it) is at its hips,
// kHipHeight above its feet: the game places characters by their touch spheres' lowest
// point and raises the fight camera's eye by 0.7 of that height above the root. So a
// figure on the floor at height 0 stands at y = -kHipHeight.
inline constexpr float kHipHeight = 32.0f;
// kHipHeight in the records' unit of 1/256 m.
inline constexpr std::int32_t kHipUnits = 208;
inline constexpr Point kStartPoint{-1.0f, -1.0f - kHipHeight, -788.0f};
inline constexpr Point kFountainPoint{0.0f, 0.0f, 0.0f};
inline constexpr Point kGuidePoint{980.0f, 0.0f, 0.0f};
inline constexpr Point kAlcovePoint{-980.0f, 0.0f, 0.0f};
inline constexpr Point kGatePoint{0.0f, 0.0f, 980.0f};
inline constexpr Point kOutsidePoint{-1500.0f, 0.0f, -1500.0f};

// The hall's floor is flat at height 0 from -1000 to 1000 in X and from -1000 to
// kHallFloorEnd in Z. Walking from
// kStartPoint toward +Z the player meets a step (kStepHeight up) and behind it a terrace
// twice as high, both between kStepX0 and kStepX1; the step spans kStepZ0 to kTerraceZ0,
// the terrace kTerraceZ0 to kTerraceZ1, where it drops back to the floor. Farther on a wall
// from kWallA to kWallB (kWallHeight high) stands slanted across the way, facing -Z.
// The hall's floor ends at kHallFloorEnd in Z, where the yard's floor (height 0, to 2000)
// goes on: walking across that line takes the player from the hall's decor onto the yard's.
inline constexpr float kHallFloorEnd = 900.0f;
inline constexpr float kStepHeight = 10.0f;
inline constexpr float kStepX0 = -150.0f;
inline constexpr float kStepX1 = 150.0f;
inline constexpr float kStepZ0 = -620.0f;
inline constexpr float kTerraceZ0 = -500.0f;
inline constexpr float kTerraceZ1 = -250.0f;
inline constexpr Point kWallA{-300.0f, 0.0f, -100.0f};
inline constexpr Point kWallB{200.0f, 0.0f, 50.0f};
inline constexpr float kWallHeight = 120.0f;

// The ledge, in the hall's south-west corner: stairs of kLedgeStairCount steps of
// kStepHeight, kLedgeStairDepth deep, climbing along +X from kLedgeStairX0 between
// kLedgeZ0 and kLedgeZ1; past the top step the floor lies kLedgeHeight (3.56 m) below, so
// walking off it is a fall of over 3 m (event kFallEvent, which writes kLedgeFallVar: 110).
inline constexpr int kLedgeStairCount = 14;
inline constexpr float kLedgeStairDepth = 40.0f;
inline constexpr float kLedgeStairX0 = -960.0f;
inline constexpr float kLedgeZ0 = -990.0f;
inline constexpr float kLedgeZ1 = -850.0f;
inline constexpr float kLedgeEndX = kLedgeStairX0 + kLedgeStairDepth * kLedgeStairCount;
inline constexpr float kLedgeHeight = kStepHeight * kLedgeStairCount;
inline constexpr std::int16_t kFallEvent = 10;
inline constexpr int kLedgeFallVar = 11;
// The yard door: a zone of the hall (on from the start) just before kHallFloorEnd whose
// entry script loads the yard beside the hall and writes kYardDoorVar: 130; walking on
// across kHallFloorEnd then makes the yard active (the hall stays loaded beside it).
inline constexpr std::int16_t kYardDoorZone = 8;
inline constexpr std::int32_t kYardDoorZ = 5202;    // 1/256 m: 800 inches
inline constexpr std::int32_t kYardDoorHalf = 520;  // 1/256 m: about 80 inches
inline constexpr Point kYardDoorPoint{0.0f, 0.0f, 800.0f};
inline constexpr int kYardDoorVar = 13;
inline constexpr std::int16_t kYardDoorValue = 130;
// The yard door's script also sets the player's health (statistic 1) to kDoorHealth of 200
// through scenario variable kHealthVar: the head-up display's left gauge then shows for
// three seconds, and its particles rise (synthetic_hud.cpp).
inline constexpr int kHealthVar = 40;
inline constexpr int kDoorHealth = 150;
// The yard's pool, east of its floor: the water surface kWaterSurfaceDepth below the
// floor, the bottom (a water volume) kPoolDepth (3 m) below.
inline constexpr float kPoolX0 = 1000.0f;
inline constexpr float kPoolX1 = 1400.0f;
inline constexpr float kPoolZ0 = 1200.0f;
inline constexpr float kPoolZ1 = 1800.0f;
inline constexpr float kPoolDepth = 118.11024f;
inline constexpr float kWaterSurfaceDepth = 7.874016f;

// Walls kHallWallHeight high stand around the hall's floor, facing in; where the hall's
// floor ends the wall leaves the doorway, kDoorwayHalf to each side of X 0, under the arch.
// The arch (two posts and a lintel kArchHeight up) is part of both decors, with the same
// geometry, so while both areas are loaded one of them is a duplicate.
inline constexpr float kHallWallHeight = 160.0f;
inline constexpr float kDoorwayHalf = 400.0f;
inline constexpr float kArchHeight = 150.0f;
// The pillar of the hall's west side (a box kPillarHalf to each side, kPillarHeight high)
// and where the door's camera looks at it from.
inline constexpr Point kPillarPoint{-700.0f, 0.0f, -200.0f};
inline constexpr float kPillarHalf = 25.0f;
inline constexpr float kPillarHeight = 120.0f;
inline constexpr Point kDoorCameraEye{-350.0f, -80.0f, -550.0f};
// The vehicle's lane: the yard's strip from kLaneZ0 to its far end, an inch above the lawn,
// named as a drivable lane ("OP..."); the traffic flies above it (crowd_paths.h).
inline constexpr float kLaneZ0 = 1650.0f;
// The passers' pavement under their way north (crowd_paths.h, lane 0 along x 400), level
// with the lawn and named "O": over it the vehicle sidesteps the passers in its way. It is
// narrower than the vehicle, and the lane lies around it (on both sides, beyond its ends,
// and from the lane's far end down to kLaneApproachZ0 between kLaneApproachX0 and the
// pavement), so a vehicle turning off the far end onto the pavement and flying along it
// keeps its corners over the lane.
inline constexpr float kPavementX0 = 370.0f;
inline constexpr float kPavementX1 = 430.0f;
inline constexpr float kPavementZ0 = 1150.0f;
inline constexpr float kPavementZ1 = 1630.0f;
inline constexpr float kLaneApproachX0 = -450.0f;
inline constexpr float kLaneApproachZ0 = 1450.0f;
// How far the lane reaches beside the pavement on either side: wider than the vehicle's
// lane-keeping square (2 x 60.37) turned a little, so a vehicle stepped off the pavement has
// room on the lane with all its corners. A narrower strip catches it between the pavement
// and the lawn, where each step finds a corner off the lane, starts the recoil again, and
// the recoil holds the throttle at zero.
inline constexpr float kPavementSide = 200.0f;
// The colours of the lane's and the pavement's textures (their palettes run from 55% to all
// of these), told apart on screen from the lawn's green and from each other.
inline constexpr std::array<std::uint8_t, 3> kLaneColour{125, 115, 110};
inline constexpr std::array<std::uint8_t, 3> kPavingColour{210, 150, 80};
// The yard's tree, west of the way in.
inline constexpr Point kTreePoint{-600.0f, 0.0f, 1600.0f};
// The yard's lawn spans -kYardFloorHalf to kYardFloorHalf in X and kHallFloorEnd to
// kYardFloorEnd in Z. A hedge kYardHedgeHeight high and kYardHedgeThickness thick stands
// just outside its west, north and east edges and round the pool's far sides, so a player
// who walks to the yard's end stops there instead of walking off the world; the hall's
// walls close the south side. It stands higher than the follow camera's eye and than the
// traffic flies, so from the yard the machines are seen against it, over the lawn.
inline constexpr float kYardFloorHalf = 1000.0f;
inline constexpr float kYardFloorEnd = 2000.0f;
inline constexpr float kYardHedgeHeight = 120.0f;
inline constexpr float kYardHedgeThickness = 20.0f;

// The player's figure: boxes for the body (from the feet up to kBodyTop), the head
// ("Tete", up to kHeadTop) and the hand; heights are above the feet; its colour is kPlayerColour (the darkest shade of its palette is
// 55% of it, the lightest all of it).
inline constexpr float kBodyTop = -48.0f;
inline constexpr float kHeadTop = -62.0f;
inline constexpr std::array<std::uint8_t, 3> kPlayerColour = {200, 60, 50};

// The hall's fountain throws a spray: an effect path of the hall's scene effects, started
// when the hall's effects load, spawns an emitter with a random direction (three draws of
// the game's random generator) on the first kSprayOnTicks of every kSprayCycleTicks ticks.
inline constexpr float kSprayOnTicks = 1.0f;
inline constexpr float kSprayCycleTicks = 7.0f;

// Objects of the hall's scene script: the hall's entry script starts the door (it slides
// the pillar up along a path for 60 ticks, then waits 30 and stops; a camera editing of 60
// ticks belongs to it); event 26 starts the bell (it plays the script's sound).
inline constexpr std::int16_t kDoorObject = 1;
inline constexpr std::int16_t kBellObject = 2;

// Hall events: kToYardEvent moves the player to the yard through the area transition.
inline constexpr std::int16_t kToYardEvent = 5;
inline constexpr std::int16_t kActionEvent = 26;
inline constexpr std::int16_t kGlobalEvent = 18;
// Hall event kDuelEvent starts a duel against the sparring partner kSparringId ("Doran",
// model "SPARRING", a figure with every body part a fight strikes at, kSparringHealth of
// health); once the duel is over the script ends the fight scene, takes him out of the
// scene, gives the hall its camera back and writes kDuelOverVar: 150. He is loaded at
// kSparringPoint but out of the scene (his spawn's flag bit kSparringShownFlag is clear)
// until the duel. The characters' third move graph (bank 2) is the fight graph, whose
// strike the player's kStrikeInput starts: the duel's fourth control configuration gives
// that bit to its first attack key (Q on a fresh installation), so a player strikes by key.
inline constexpr std::int16_t kDuelEvent = 62;
inline constexpr int kDuelOverVar = 62;
inline constexpr std::uint32_t kStrikeInput = 0x10;
inline constexpr std::int16_t kSparringId = 6;
inline constexpr int kSparringShownFlag = 20;
inline constexpr std::int32_t kSparringHealth = 60;
inline constexpr Point kSparringPoint{800.0f, 0.0f, -880.0f};
// Standing this far (inches, feet to feet) to the player's +x side, the partner's chest
// ("Buste", kSparringChestHeight above his feet) is where the player's strike reaches, and
// nothing else of him is: the player's hand stands 13 inches to its +x side whichever way
// it faces.
inline constexpr float kDuelDistance = 23.5f;
inline constexpr float kSparringChestHeight = 44.0f;
// Walking onto the sparring partner's mark (the duel zone, on from the start, kDuelZoneHalf
// to each side of kSparringPoint) starts the duel: the zone's script puts the player at scene
// address kDuelAddress, kDuelDistance to the partner's -x side (kDuelStandPoint), and runs
// the same fight as kDuelEvent, with the zone switched off. The partner fights back: his
// profile attacks with the strike on most of his turns, each landed blow taking
// twice the strike's damage from the player, so a player who keeps striking wins, and one
// who stands still is knocked out. The player's health is the most the health statistic
// holds, three of his blows against the two strikes the partner takes: a player whose key
// presses land a few steps late (on a busy machine) still wins.
inline constexpr std::int16_t kDuelZone = 27;
inline constexpr float kDuelZoneHalf = 30.0f;
inline constexpr std::int16_t kDuelAddress = 90;
inline constexpr Point kDuelStandPoint{kSparringPoint.x - kDuelDistance, 0.0f, kSparringPoint.z};
inline constexpr int kDuelHealthVar = 30;
inline constexpr std::int32_t kDuelPlayerHealth = 200;

inline constexpr std::int16_t kHallMusic = 3;
inline constexpr int kGuideDialogue = 0;
inline constexpr int kDialogueCount = 1;

// The shooting effects of SCPTDATA/shoot2.sfx: the descriptor of the weapon's projectile.
inline constexpr const char* kShotEffect = "BOLT";

// The arena, on the yard's east side (synthetic_arena.cpp): the yard's navigation map
// MAP2D/SOUKT.MPT (kYardMap, a name the radar has a wireframe for) covers it, a kArenaTileSize grid of kArenaColumns x kArenaRows tiles from
// (kArenaOriginX, kArenaOriginZ), walled round by blocked tiles. Walking into the arena zone
// (on from the start) starts a fight against the standing target: the player gets the
// weapon object kArenaWeapon (model "BOLT", whose projectile is kShotEffect) in inventory
// slot 5 with the shooting graph's fire move on kFireInput, and the target joins the fight
// standing on the arena's door cell. Walking into the enemy zone starts a fight against the
// enemy, which stands at the arena's far end. A character killed in a fight ends it.
inline constexpr const char* kYardMap = "SOUKT";
inline constexpr std::int16_t kArenaWeapon = 13;
inline constexpr std::int16_t kTargetId = 3;  // "Dummy", a standing target
inline constexpr std::int16_t kEnemyId = 4;   // "Raider", the enemy
inline constexpr std::int32_t kArenaAniClass = 4;  // both characters' class in the yard's ANI
inline constexpr std::uint32_t kFireInput = 0x100;  // the duel's strike key
inline constexpr std::int16_t kArenaZone = 9;
inline constexpr std::int16_t kEnemyZone = 11;
inline constexpr float kArenaOriginX = 500.0f;
inline constexpr float kArenaOriginZ = 950.0f;
inline constexpr float kArenaTileSize = 50.0f;
inline constexpr std::int32_t kArenaColumns = 9;
inline constexpr std::int32_t kArenaRows = 20;
// The zones lie off the straight ways from the yard's middle to its pool.
inline constexpr Point kArenaZonePoint{725.0f, 0.0f, 1050.0f};
inline constexpr Point kEnemyZonePoint{725.0f, 0.0f, 1200.0f};
inline constexpr float kArenaZoneHalf = 40.0f;
inline constexpr Point kTargetPoint{575.0f, 0.0f, 1425.0f};
inline constexpr Point kEnemyPoint{725.0f, 0.0f, 1825.0f};
inline constexpr std::int32_t kTargetHealth = 12;  // two of the weapon's shots (7 each)
inline constexpr std::int32_t kEnemyHealth = 20;   // three shots
// Enough for a player who sweeps the aim with the trigger held, as the played run does: an
// empty weapon fires nothing.
inline constexpr std::int32_t kPlayerAmmunition = 250;
// The tile of the arena's door cell (door slot 0 of the map, no door objects), where the
// target stands, and the scenario variable that the end of each fight (a character's death
// event) raises by one.
inline constexpr std::int32_t kArenaDoorColumn = 1;
inline constexpr std::int32_t kArenaDoorRow = 9;
inline constexpr int kFightOverVar = 12;

// The fight on the yard's west side (synthetic_enemies.cpp): walking into kBossFightZone
// gives the player the arena's weapon and starts a fight against the boss "Zazuvuri" (ANI
// class kBossAniClass) and the flyer "Skimmer" (class kFlyerAniClass), who stand on the
// second layer of the yard's map, a kArenaTileSize grid of kFightColumns x kFightRows tiles
// from (kFightOriginX, kFightOriginZ) walled round by blocked tiles. Both wear the model
// kEnemyModel, whose gun node is named kShotEffect and holds fire nodes "Tire1" and "Tire2"
// (their aim nodes "Vise1", "Vise2"), with the left shoulder "Epauleg", the boss's back
// "AstDos" and the flyer's head "D3Tete". The boss's six weak points "PAame01" to "PAame06"
// are boxes of the yard's decor in a row beside it (kWeakPointX, kWeakPointY); each one
// shot away raises kWeakPointVar by one. The flyer wears kFlyerModel, the same figure whose
// "D3Tete" hangs from its root down to the height of the player's shots: the player's
// weapon never aims up, and only a hit on that node hurts the flyer.
inline constexpr std::int16_t kBossId = 7;
inline constexpr std::int16_t kFlyerId = 8;
inline constexpr std::int32_t kBossAniClass = 13;
inline constexpr std::int32_t kFlyerAniClass = 10;
inline constexpr std::uint16_t kFlyerFireTime = 20;  // its class's timing value, ticks
inline constexpr const char* kEnemyModel = "ZAZU";
inline constexpr const char* kFlyerModel = "SKIMMER";
// Their skins' hues, violet for the boss and yellow for the flyer: neither the lawn's green
// nor the sky's blue.
inline constexpr std::array<std::uint8_t, 3> kBossColour{175, 60, 205};
inline constexpr std::array<std::uint8_t, 3> kFlyerColour{235, 185, 35};
inline constexpr std::int16_t kBossFightZone = 28;
inline constexpr float kFightOriginX = -950.0f;
inline constexpr float kFightOriginZ = 1150.0f;
inline constexpr std::int32_t kFightColumns = 10;
inline constexpr std::int32_t kFightRows = 9;
inline constexpr Point kBossFightZonePoint{-700.0f, 0.0f, 1220.0f};
inline constexpr float kBossFightZoneHalf = 30.0f;
inline constexpr Point kBossPoint{-825.0f, 0.0f, 1475.0f};
inline constexpr Point kFlyerPoint{-575.0f, 0.0f, 1475.0f};
inline constexpr float kBackPlateBehind = 12.0f;  // "AstDos" behind the body's middle
inline constexpr std::int32_t kBossHealth = 120;
inline constexpr std::int32_t kFlyerHealth = 120;
inline constexpr std::int16_t kEnemyShotDamage = 3;
// A row at the height of the player's shots (its hand's), three on each side of the boss.
inline constexpr std::array<float, 6> kWeakPointX = {kBossPoint.x - 44.0f, kBossPoint.x - 32.0f, kBossPoint.x - 20.0f,
                                                     kBossPoint.x + 20.0f, kBossPoint.x + 32.0f, kBossPoint.x + 44.0f};
inline constexpr float kWeakPointY = -38.0f;  // box centres
inline constexpr float kWeakPointHalf = 6.0f;
inline constexpr int kWeakPointVar = 31;
// The fight's own weapon, object kBossWeapon: kind 1 with a model named kBossWeaponModel, a
// seven-letter name starting with "B", which makes its shots the only player shots either
// enemy takes (damage 6). The fight zone gives it and sets kBossFightVar; the death event
// marks the boss (1) and the flyer (2) in kBossDeathsVar and ends the fight only when both
// are marked, clearing kBossFightVar.
inline constexpr std::int16_t kBossWeapon = 20;
inline constexpr const char* kBossWeaponModel = "BLASTER";
inline constexpr int kBossWeaponSlot = 10;  // its inventory slot among the shooting mode's weapons
inline constexpr int kBossFightVar = 32;
inline constexpr int kBossDeathsVar = 33;
// The flyer's first death event adds kFlyerBounty to the player's money (kMoneyStat of
// synthetic_terminals.h), through scenario variable kBountyVar.
inline constexpr int kBountyVar = 34;
inline constexpr int kFlyerBounty = 25;

// IAM/GAMES holds one saved game.
inline constexpr int kSavedSlot = 0;
inline constexpr const char* kSavedName = "Kael in the hall";
inline constexpr std::uint32_t kSavedDay = 3;
inline constexpr std::uint32_t kSavedTimeOfDay = 41000;

// The thirteen bitmap fonts of the interface, by file stem.
inline constexpr std::array<const char*, 13> kFontNames = {
    "MENUINTR", "MENUSAVE", "DIALOGUE", "DIALSELE", "PARCHEMI", "COMPUTER", "SNEAK",
    "JOURNAL",  "VOIXOFF",  "GENERIC1", "GENERIC2", "GENERIC3", "SMALL"};

}  // namespace synthetic

// The installation's files by their path below the installation folder, spelled in the
// game's own letter case. Built in memory; tests may replace or drop a file before writing.
class SyntheticInstall {
public:
    SyntheticInstall();

    std::map<std::string, std::vector<std::uint8_t>> files;

    // The bytes of one file; throws std::logic_error for a name it does not hold.
    const std::vector<std::uint8_t>& file(const std::string& name) const;
    // Writes every file below `root`, creating the folders on the way.
    void writeTo(const std::filesystem::path& root) const;
};

}  // namespace velmora::testkit
