// The shooting arena on the yard's east side: the shooting effects, the yard's navigation
// map, the animation class of the arena's two characters, and the yard's rows that place
// them, start the fights and end them (see kArenaWeapon and its neighbours in
// synthetic_install.h).
//
// The map is one layer at the floor's height: blocked tiles round the edge, a wall of two
// blocked tiles on the east side of the way between the enemy and the enemy zone (so that
// the enemy sees the player come in), the door cell under the target, a patrol path and a
// link at each end of the arena.

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ani_builder.h"
#include "tests/support/anim_bank_builder.h"
#include "tests/support/byte_writer.h"
#include "tests/support/effect_file_builder.h"
#include "tests/support/iam_builder.h"
#include "tests/support/scene_world_builder.h"
#include "tests/support/scx_builder.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/synthetic_terminals.h"
#include "tests/support/tag_assembler.h"

namespace velmora::testkit::synthetic_parts {

namespace {

using namespace synthetic;
using Bytes = std::vector<std::uint8_t>;

// Tile types of the map.
constexpr std::uint8_t kBlocked = 0;
constexpr std::uint8_t kOpen = 1;
constexpr std::uint8_t kDoorCell = 0x10;  // door slot 0 of layer 0
// The wall across the arena: row kWallRow, columns kWallFrom to kWallTo.
constexpr std::int32_t kWallRow = 13;
constexpr std::int32_t kWallFrom = 6;
constexpr std::int32_t kWallTo = 7;
constexpr std::int32_t kPatrolPath = 5;
constexpr std::int32_t kLinkKey = 1;

Bytes arenaMap() {
    ByteWriter w;
    w.f32(kArenaTileSize).u32(2);
    // Links: one at each end of the arena.
    w.i32(2);
    for (const float z : {kArenaOriginZ + 100.0f, kArenaOriginZ + 850.0f}) {
        w.i32(kLinkKey).f32(kArenaOriginX + 225.0f).f32(0.0f).f32(z).f32(0.0f).f32(0.0f).f32(0.0f);
    }
    w.f32(kArenaOriginX).f32(0.0f).f32(0.0f).f32(0.0f).f32(kArenaOriginZ).f32(0.0f);
    w.i32(kArenaColumns).i32(kArenaRows);
    for (std::int32_t r = 0; r < kArenaRows; ++r) {
        for (std::int32_t c = 0; c < kArenaColumns; ++c) {
            const bool edge = r == 0 || c == 0 || r == kArenaRows - 1 || c == kArenaColumns - 1;
            const bool wall = r == kWallRow && c >= kWallFrom && c <= kWallTo;
            std::uint8_t type = edge || wall ? kBlocked : kOpen;
            if (r == kArenaDoorRow && c == kArenaDoorColumn) type = kDoorCell;
            w.u8(type);
        }
    }
    addEnemiesLayer(w);
    // The enemy's patrol: a ping-pong path across the far end.
    w.i32(1);
    w.i32(3).i32(0x1).i32(kPatrolPath);
    for (const std::uint8_t column : {2, 4, 6}) w.u8(column).u8(17).u16(0);
    w.i32(0);  // the second layer: no paths
    // Door slot 0 of the door cell, never entered and without door objects; the rest unused.
    for (std::size_t d = 0; d < 2 * 16; ++d) w.i32(-1).i32(-1).i32(-1);
    return w.take();
}

// A bank over the figure's root, body and head: the root steps `stride` along -z a frame
// (the way a character's facing turns its tracks), the body leans over the clip. The clip's
// last frame step reads the root's translation key `frames`, one past the frames, so each
// track has that key too: read past its keys, a bank gives nothing, and a walk would stop
// short on every last frame step.
Bytes arenaBank(std::uint32_t frames, float stride) {
    AnimBankBuilder bank;
    bank.frameCount(frames);
    const std::array<const char*, 3> names = {"root", "body", "Tete"};
    for (std::uint32_t id = 1; id <= 3; ++id) {
        std::vector<std::array<float, 3>> translations(frames + 1, {0.0f, 0.0f, id == 1 ? -stride : 0.0f});
        std::vector<std::array<float, 4>> rotations;
        for (std::uint32_t f = 0; f < frames; ++f) {
            const float angle = 0.03f * static_cast<float>(f);
            rotations.push_back({std::cos(angle / 2.0f), std::sin(angle / 2.0f), 0.0f, 0.0f});
        }
        bank.track(id, names[id - 1], translations, rotations);
    }
    return bank.build();
}

std::vector<std::uint8_t> script(const TagAssembler& a) { return a.bytes(); }

// A character record: names, the player's move graphs and the figure's model, and the
// statistics a fight reads.
struct Fighter {
    std::int16_t id;
    const char* name;
    std::int16_t health;
    std::int16_t sight;  // statistics 26, 27, 30 in units of 39 inches
    std::int16_t close;
    std::int16_t chase;
    std::int16_t fieldOfView;  // statistic 29, degrees
    std::int16_t closeDamage;  // statistic 22 of every close attack
    std::int16_t closeReach;   // statistic 21, units of 39 inches
    std::int16_t coverBelow;   // statistic 24: at this health or less a hit sends it into cover
};

Bytes fighterRecord(const Fighter& f) {
    ByteWriter w;
    w.bytes(persoRow(f.id, f.name, "MIRA", 0, 0));
    w.patchFixed(40, f.name, 32);
    for (std::size_t b = 0; b < 3; ++b) w.patchFixed(72 + 9 * b, "KAEL", 9);
    w.patchFixed(108, "ADVENT", 8);
    w.patchI16(170, f.health);                   // 1
    w.patchI16(158, 4);                          // 3: speed
    w.patchU32(176, static_cast<std::uint32_t>(kArenaAniClass));  // 7
    w.patchI16(180, f.sight);                    // 26
    w.patchI16(182, f.fieldOfView);              // 29
    w.patchI16(186, f.close);                    // 27
    w.patchI16(188, f.chase);                    // 30
    w.patchI16(190, 3);                          // 31: run time, seconds
    w.patchI16(200, 2);                          // 23: retreat time, seconds
    w.patchI16(198, f.coverBelow);               // 24
    // Statistics 21 and 22 of the close attacks (ids 40 and 41 of the class).
    for (std::size_t k = 0; k < 2; ++k) {
        w.patchI16(226 + 2 * k, static_cast<std::int16_t>(40 + k));
        w.patchI16(234 + 2 * k, f.closeReach);
        w.patchI16(242 + 2 * k, f.closeDamage);
    }
    return w.take();
}

Bytes spawnAt(std::int16_t persoId, const Point& at, std::int16_t angle) {
    return ByteWriter()
        .i16(-1)
        .i16(persoId)
        .i32(recordUnits(at.x))
        .i32(recordUnits(-kHipHeight))
        .i32(recordUnits(at.z))
        .i16(angle)
        .u16(static_cast<std::uint16_t>(kGuideShownFlag))
        .take();
}

}  // namespace

// The shooting effects: the weapon's projectile starts a flash, leaves a trail and ends in
// an impact; slot 93 is the hit on a character.
void addArenaFiles(Files& files) {
    EffectFileBuilder effects;
    effects.descriptor({synthetic::kShotEffect, 1, 2, 3, 2.0f, 0.0f, {0.1f, 0.1f, 0.1f}});
    effects.slot({1, "FLASH"}).slot({2, "TRAIL"}).slot({3, "IMPACT"}).slot({93, "HIT"});
    files["SCPTDATA/shoot2.sfx"] = effects.build();
    // The shooting mode's script scene, which holds the effects' sprites and sounds: none.
    files["SCPTDATA/shoot2.SCX"] = ScxBuilder().build();
    files[std::string("MAP2D/") + synthetic::kYardMap + ".MPT"] = arenaMap();
    // The mech screen's pose of the player (the player's figure takes the fight graph's
    // first pose).
    if (const auto graph = files.find("ANIMS/KAEL.CTL"); graph != files.end()) files["ANIMS/MECA.CTL"] = graph->second;
}

// Class kArenaAniClass: the animation kinds an ordinary enemy plays, by kind: 9 walk, 10
// run, 11 and 25 idle, 12 close attacks (ids 40 and 41), 13 the pause, 17 and 18 the attack
// and aim banks, 20 to 22 the side steps, 23 backing off, 33 to 35 the turn and hold
// variants, 5 to 8 the deaths.
void addArenaClasses(AniBuilder& ani) {
    AniBuilder::Class cls;
    cls.id = static_cast<std::uint32_t>(kArenaAniClass);
    const std::array<std::uint16_t, 2> silent = {0xFFFF, 0xFFFF};
    const auto add = [&](std::uint32_t kind, std::uint32_t id, std::uint32_t frames, float stride, const char* name) {
        cls.animations.push_back({kind, id, arenaBank(frames, stride), {0.0f, 0.0f}, silent, name});
    };
    add(11, 1, 16, 0.0f, "idle");
    add(9, 2, 16, 2.0f, "walk");
    add(10, 3, 12, 5.0f, "run");
    add(12, 40, 12, 0.0f, "swing");
    add(12, 41, 14, 0.0f, "thrust");
    add(13, 4, 10, 0.0f, "pause");
    add(17, 5, 8, 0.0f, "fire");
    add(18, 6, 8, 0.0f, "aim");
    add(20, 7, 10, 3.0f, "sidestep left");
    add(21, 8, 10, 3.0f, "sidestep right");
    add(22, 9, 10, 0.0f, "lunge");
    add(23, 10, 12, -3.0f, "back off");
    add(25, 11, 16, 0.0f, "idle look");
    add(33, 12, 10, 0.0f, "turn");
    add(34, 13, 10, 0.0f, "hold");
    add(35, 14, 20, 0.0f, "breath");
    for (std::uint32_t kind = 5; kind <= 8; ++kind) add(kind, 15 + kind, 12, 0.0f, "fall");
    ani.cls(cls);
}

// The yard's part of the arena: the two characters, the two zones that start the fights
// and the death event that ends them.
void addArenaRows(SceneRecordBuilder& yard, std::int16_t followCamera) {
    // The target never sees the player: it stands where it is put.
    yard.row(4, fighterRecord({kTargetId, "Dummy", kTargetHealth, 0, 0, 0, 0, 0, 0, 0}));
    yard.row(4, fighterRecord({kEnemyId, "Raider", kEnemyHealth, 20, 2, 30, 80, 3, 2, kEnemyHealth - 1}));
    // Both face the way in: heading 0 turns a character's facing (0, 0, -1) not at all.
    yard.row(0, spawnAt(kTargetId, kTargetPoint, 0));
    yard.row(0, spawnAt(kEnemyId, kEnemyPoint, 0));

    // The fight against the target: the player takes the weapon, the fight starts with it
    // and the target joins it standing (action 5).
    TagAssembler target;
    target.op("AddTaggedObject", 0, kArenaWeapon)
        .op("StartTagSpawnSearch", kArenaWeapon)
        .op("TriggerTagCharacterAction", kTargetId)
        .op("HandleCharactersCombatTag", kTargetId, 5, 0)
        .op("DisableTagZone", kArenaZone)
        .op("EndTagScriptBlock");
    yard.row(2, squareZone(kArenaZone, kArenaZonePoint, kArenaZoneHalf, yard.payload(script(target))));
    // The fight against the enemy, told to idle: it engages on its own.
    TagAssembler enemy;
    enemy.op("AddTaggedObject", 0, kArenaWeapon)
        .op("StartTagSpawnSearch", kArenaWeapon)
        .op("TriggerTagCharacterAction", kEnemyId)
        .op("HandleCharactersCombatTag", kEnemyId, 0, 0)
        .op("DisableTagZone", kEnemyZone)
        .op("EndTagScriptBlock");
    yard.row(2, squareZone(kEnemyZone, kEnemyZonePoint, kArenaZoneHalf, yard.payload(script(enemy))));
    // A character killed in a fight (event 3) ends it, and the yard's camera follows the
    // player again: the fight's own camera stays where it is until a script gives another.
    // The west fight has two enemies: each death marks its character (the event's first
    // local holds the character's id; a dying enemy raises the event every step) and the
    // fight ends once both are marked. Outside that fight their deaths end nothing: in the
    // step that ends it the other one's event comes after the end.
    constexpr std::int32_t kEventCharacter = 0x4000;  // local 0
    TagAssembler over;
    over.op("PushTagScenarioVariable", kBossFightVar)
        .op("JumpTagIfTrue", TagAssembler::to("west"))
        .op("PushTagConstantShort", kEventCharacter)
        .op("PushTagConstantShort", kBossId)
        .op("CompareTagEqualValues")
        .op("JumpTagIfTrue", TagAssembler::to("done"))
        .op("PushTagConstantShort", kEventCharacter)
        .op("PushTagConstantShort", kFlyerId)
        .op("CompareTagEqualValues")
        .op("JumpTagIfTrue", TagAssembler::to("done"))
        .op("JumpTagRelative", TagAssembler::to("end"))
        .mark("west")
        .op("PushTagConstantShort", kEventCharacter)
        .op("PushTagConstantShort", kBossId)
        .op("CompareTagEqualValues")
        .op("JumpTagIfFalse", TagAssembler::to("flyer"))
        .op("PushTagConstantByte", 1)
        .op("OrTagVariable", kBossDeathsVar)
        .mark("flyer")
        .op("PushTagConstantShort", kEventCharacter)
        .op("PushTagConstantShort", kFlyerId)
        .op("CompareTagEqualValues")
        .op("JumpTagIfFalse", TagAssembler::to("both"))
        // The flyer's first death event pays its bounty into the player's money.
        .op("PushTagScenarioVariable", kBossDeathsVar)
        .op("PushTagConstantByte", 2)
        .op("CompareTagEqualValues")
        .op("JumpTagIfTrue", TagAssembler::to("paid"))
        .op("PushTagScenarioVariable", kBossDeathsVar)
        .op("PushTagConstantByte", 3)
        .op("CompareTagEqualValues")
        .op("JumpTagIfTrue", TagAssembler::to("paid"))
        .op("ReadTagCharacterStatIntoVar", -1, kMoneyStat, kBountyVar)
        .op("PushTagConstantByte", kFlyerBounty)
        .op("AddTagVariable", kBountyVar)
        .op("AssignTagCharacterStatFromVar", -1, kMoneyStat, kBountyVar)
        .mark("paid")
        .op("PushTagConstantByte", 2)
        .op("OrTagVariable", kBossDeathsVar)
        .mark("both")
        .op("PushTagScenarioVariable", kBossDeathsVar)
        .op("PushTagConstantByte", 3)
        .op("CompareTagDifferentValues")
        .op("JumpTagIfTrue", TagAssembler::to("done"))
        .op("ClearTagVariable", kBossFightVar)
        .mark("end")
        .op("EndTagFight", 0)
        .op("SetTagCameraEntity", followCamera, 0, 0)
        .op("PushTagConstantByte", 1)
        .op("AddTagVariable", kFightOverVar)
        .mark("done")
        .op("EndTagScriptBlock");
    yard.row(7, addressRow(yard.payload(script(over)), 3));
}

}  // namespace velmora::testkit::synthetic_parts
