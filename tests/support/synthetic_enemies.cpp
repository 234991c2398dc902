// The fight on the yard's west side: the boss "Zazuvuri" (ANI class 13) and the flyer
// "Skimmer" (class 10), met by walking into kBossFightZone. Their classes in the yard's ANI
// carry the animation kinds and ids their routines play; their model carries the fire nodes
// and the nodes the routines look for; the yard's navigation map has a second layer under
// them (the flyer's routine keeps to layer 1), and the yard's decor holds the boss's six
// weak points beside it (see kBossId and its neighbours in synthetic_install.h).

#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/ani_builder.h"
#include "tests/support/anim_bank_builder.h"
#include "tests/support/byte_writer.h"
#include "tests/support/iam_builder.h"
#include "tests/support/scene_world_builder.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/tag_assembler.h"

namespace velmora::testkit::synthetic_parts {

namespace {

using namespace synthetic;
using Bytes = std::vector<std::uint8_t>;

// A bank over the figure's root alone that keeps the root where it is: the boss and the
// flyer move by their routines' own steps, not by their animations. One track and short
// banks: the yard's catalogue is held from the yard's first visit on, fight or no fight.
Bytes stillBank(std::uint32_t frames) {
    AnimBankBuilder bank;
    bank.frameCount(frames);
    const std::vector<std::array<float, 3>> still(frames + 1, {0.0f, 0.0f, 0.0f});
    bank.track(1, "root", still, std::vector<std::array<float, 4>>(frames, {1.0f, 0.0f, 0.0f, 0.0f}));
    return bank.build();
}

struct Enemy {
    std::int16_t id;
    const char* name;
    const char* model;
    std::int16_t health;
    std::int32_t aniClass;
    std::int16_t fireTimer;  // ticks between two shots of one fire node
    std::int16_t fireDamage;
};

Bytes enemyRecord(const Enemy& e) {
    ByteWriter w;
    w.bytes(persoRow(e.id, e.name, e.model, 0, 0));
    w.patchFixed(40, e.name, 32);
    for (std::size_t b = 0; b < 3; ++b) w.patchFixed(72 + 9 * b, "KAEL", 9);
    w.patchFixed(108, "ADVENT", 8);
    w.patchI16(170, e.health);                                  // 1
    w.patchI16(158, 4);                                         // 3: speed
    w.patchU32(176, static_cast<std::uint32_t>(e.aniClass));    // 7
    w.patchI16(180, 25);                                        // 26: sight, units of 39 inches
    w.patchI16(182, 80);                                        // 29: field of view, degrees
    w.patchI16(186, 2);                                         // 27
    w.patchI16(188, 30);                                        // 30
    // Both fire nodes: their timers, speeds, damage, and the shots each has (statistic 35).
    for (std::size_t node = 0; node < 2; ++node) {
        w.patchI16(202 + 2 * node, e.fireTimer);
        w.patchI16(210 + 2 * node, 20);
        w.patchI16(218 + 2 * node, e.fireDamage);
        w.patchI16(260 + 2 * node, 5000);
    }
    return w.take();
}

Bytes spawnAt(std::int16_t persoId, const Point& at) {
    return ByteWriter()
        .i16(-1)
        .i16(persoId)
        .i32(recordUnits(at.x))
        .i32(0)
        .i32(recordUnits(at.z))
        .i16(0)
        .u16(static_cast<std::uint16_t>(kGuideShownFlag))
        .take();
}

}  // namespace

void addEnemiesLayer(ByteWriter& w) {
    w.i32(0);  // no links
    w.f32(kFightOriginX).f32(0.0f).f32(0.0f).f32(0.0f).f32(kFightOriginZ).f32(0.0f);
    w.i32(kFightColumns).i32(kFightRows);
    for (std::int32_t r = 0; r < kFightRows; ++r) {
        for (std::int32_t c = 0; c < kFightColumns; ++c) {
            const bool edge = r == 0 || c == 0 || r == kFightRows - 1 || c == kFightColumns - 1;
            w.u8(edge ? 0 : 1);
        }
    }
}

// Class 13, the boss: the ids its routine starts (1 the stance, 4 the wind-up, 5 the leap,
// 6 the landing, 11 the ranged attack, 12 the strike, 13 the opening volley, 14 the flinch)
// and the aim kind 18; the shoot cycles of ids 1 and 13 are a ninth of their frames, and
// the shot leaves half-way through the cycle. Class 10, the flyer: the kinds its behaviours
// play (19 shooting, 17, 18, 11) and ids 1, 6 and 9.
void addEnemyClasses(AniBuilder& ani) {
    // A still, silent animation of `frames` frames.
    const auto add = [](AniBuilder::Class& cls, std::uint32_t kind, std::uint32_t id, std::uint32_t frames,
                        const char* name) {
        const std::array<std::uint16_t, 2> silent = {0xFFFF, 0xFFFF};
        cls.animations.push_back({kind, id, stillBank(frames), {0.0f, 0.0f}, silent, name});
    };
    AniBuilder::Class boss;
    boss.id = static_cast<std::uint32_t>(kBossAniClass);
    add(boss, 11, 1, 35, "stance");
    add(boss, 4, 4, 12, "wind-up");
    add(boss, 11, 5, 12, "leap");
    add(boss, 11, 6, 12, "landing");
    add(boss, 11, 11, 16, "ranged");
    add(boss, 11, 12, 12, "strike");
    add(boss, 11, 13, 35, "volley");
    add(boss, 11, 14, 12, "flinch");
    add(boss, 18, 15, 35, "aim");
    ani.cls(boss);

    AniBuilder::Class flyer;
    flyer.id = static_cast<std::uint32_t>(kFlyerAniClass);
    flyer.params = {kFlyerFireTime, 0, 0};
    add(flyer, 19, 1, 20, "dive");
    add(flyer, 17, 2, 16, "sweep");
    add(flyer, 18, 3, 16, "aim");
    add(flyer, 11, 4, 16, "hover");
    add(flyer, 18, 6, 12, "spin");
    add(flyer, 18, 9, 12, "strike");
    ani.cls(flyer);
}

// The yard's part of the fight: the two characters, the zone that starts the fight with the
// fight's weapon, and the weak points' events, each counting into kWeakPointVar.
void addEnemyRows(SceneRecordBuilder& yard) {
    yard.row(4, enemyRecord({kBossId, "Zazuvuri", kEnemyModel, kBossHealth, kBossAniClass, 30, kEnemyShotDamage}));
    yard.row(4, enemyRecord({kFlyerId, "Skimmer", kFlyerModel, kFlyerHealth, kFlyerAniClass, 20, kEnemyShotDamage}));
    yard.row(0, spawnAt(kBossId, kBossPoint));
    yard.row(0, spawnAt(kFlyerId, kFlyerPoint));

    TagAssembler start;
    start.op("AddTaggedObject", 0, kBossWeapon)
        .op("SetTagVariableOne", kBossFightVar)
        .op("ClearTagVariable", kBossDeathsVar)
        .op("StartTagSpawnSearch", kBossWeapon)
        .op("TriggerTagCharacterAction", kBossId)
        .op("TriggerTagCharacterAction", kFlyerId)
        .op("DisableTagZone", kBossFightZone)
        .op("EndTagScriptBlock");
    yard.row(2, squareZone(kBossFightZone, kBossFightZonePoint, kBossFightZoneHalf, yard.payload(start.bytes())));
    TagAssembler weak;
    weak.op("PushTagConstantByte", 1).op("AddTagVariable", kWeakPointVar).op("EndTagScriptBlock");
    const std::uint32_t weakAt = yard.payload(weak.bytes());
    for (std::int16_t i = 0; i < 6; ++i) yard.row(7, addressRow(weakAt, static_cast<std::int16_t>(27 + i)));
}

}  // namespace velmora::testkit::synthetic_parts
