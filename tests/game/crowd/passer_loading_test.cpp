/*
 * Tests that loading a path file fills the crowd: passers placed along path points with their
 * bodies behind their cursors, per-node and per-point lists, skins, banks, speeds and collision
 * bodies, and that failures and frees leave no crowd. Each test builds a LoadWorld, which writes
 * an OPT file into a temporary installation and calls loadScenePaths. Every random draw returns
 * the world's `draw` field, so bank and speed picks are fixed. Tests then read the crowd's
 * passers, slots, list nodes and heads directly. Some tests load twice, so that the second load
 * has to release the first crowd.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/crowd/crowd_fixture.h"
#include "tests/support/crowd_paths.h"
#include "tests/support/opt_builder.h"
#include "tests/support/temp_dir.h"

namespace velmora::game {
namespace {

using crowd_testing::CrowdWorld;

// A crowd whose installation holds the path files written into it, wearing the yard's two
// skins, with every random draw answered by `draw`.
struct LoadWorld : CrowdWorld {
    // Installation root for the crowd; the constructor points files.root at it, so every file the
    // world writes is what the loader reads.
    testkit::TempDir dir;
    formats::Area area;
    // Returned for every random draw; set it before load(), because the lambda reads it only when
    // each draw is made.
    int draw = 0;

    LoadWorld() {
        files.root = dir.path();
        giveCatalogue();
        models.byName["PSH_FN.3DO"] = crowd_testing::passerModel(20.0f);
        models.byName["FSH_FN.3DO"] = crowd_testing::passerModel(16.0f);
        area.bank1SkinMask = 1;
        area.bank2SkinMask = 1;
        crowd.randomOverride = [this](unsigned) { return draw; };
    }
    // Writes the file under TRAJECTOIRES/ and loads it by its bare name. The error texts at 232
    // and 233 show the loader adds that folder back.
    bool load(const formats::OptFile& file, const std::string& name = "YARD.OPT") {
        dir.write("TRAJECTOIRES/" + name, testkit::optBytes(file));
        return crowd.loadScenePaths(name, 1, area);
    }
    // Only passers with slot >= 0 got a place; the rest are records without a slot. With the yard,
    // 200 records give 7 slots. The order follows the passers, so it lines up with `expected` in
    // the first test.
    std::vector<const PasserSystem::Slot*> placed() const {
        std::vector<const PasserSystem::Slot*> out;
        for (const auto& p : crowd.passers) {
            if (p.slot >= 0) out.push_back(&crowd.slots[static_cast<std::size_t>(p.slot)]);
        }
        return out;
    }
};

TEST(PasserLoadingTest, TheYardPlacesPassersAlongItsPointsBehindTheirCursors) {
    LoadWorld w;
    ASSERT_TRUE(w.load(testkit::yardPaths()));
    EXPECT_TRUE(w.crowd.errors.empty()) << w.crowd.errors.front();
    // 200 records exist whatever the density; only 7 of them are placed at the default level.
    ASSERT_EQ(w.crowd.passers.size(), 200u);
    ASSERT_EQ(w.crowd.passerCount(), 7);
    struct Expected {
        float x, z;
        int node, point;
    };
    // Node 0 runs along +x at z 1200 through points 2 to 4, 200 apart; node 1 runs back along -x
    // at z 1600 through points 1 to 4.
    const Expected expected[] = {{-200, 1200, 0, 2}, {0, 1200, 0, 3},   {200, 1200, 0, 4},  {400, 1600, 1, 1},
                                 {200, 1600, 1, 2},  {0, 1600, 1, 3}, {-200, 1600, 1, 4}};
    const auto slots = w.placed();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const PasserSystem::Slot& s = *slots[i];
        const Expected& e = expected[i];
        EXPECT_EQ(s.cursor, (PasserSystem::Vec3{e.x, 0, e.z})) << i;
        EXPECT_EQ(s.node, e.node) << i;
        EXPECT_EQ(s.point, e.point) << i;
        // The body starts 117 behind its cursor along the path.
        const float back = e.node == 0 ? -117.0f : 117.0f;
        EXPECT_EQ(s.body, (PasserSystem::Vec3{e.x + back, 0, e.z})) << i;
        // 200 * 256 = 51200 is a full 200-long segment in the 256-per-unit scale that place() in
        // the motion tests also uses. There, remaining = (len - along) * 256, so a cursor with
        // along 0 still has the whole segment ahead.
        EXPECT_EQ(s.remaining, 200.0f * 256.0f);
        EXPECT_EQ(s.lane, e.node);
        EXPECT_EQ(s.flags, PasserSystem::kInUse | PasserSystem::kOnPath);
        EXPECT_GE(s.bodyId, 0);
    }
    // Each list runs from the last object placed to the first; node 1's first point list
    // holds the one heading for its point 1.
    const auto slotOfHead = [&](std::int32_t head) { return head < 0 ? -1 : w.crowd.listNodes[static_cast<std::size_t>(head)].slot; };
    // Passer 3 is the one at (400, 1600) heading for node 1's point 1. Nobody heads for node 0's
    // point 1, so that head stays -1. pointHeads[0] is node 0's point 2, where passer 0 is.
    EXPECT_EQ(slotOfHead(w.crowd.nodeHeads[1]), w.crowd.passers[3].slot);
    EXPECT_EQ(slotOfHead(w.crowd.pointHeads[0]), w.crowd.passers[0].slot);
    EXPECT_EQ(w.crowd.nodeHeads[0], -1);
    // One group lock, free at 0. Event enabling holds the yard's event animation. There is one
    // pending per event.
    EXPECT_EQ(w.crowd.groupLocks, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(w.crowd.eventEnable, (std::vector<std::int32_t>{testkit::kYardEventAnimation}));
    EXPECT_EQ(w.crowd.pendings.size(), 1u);
    // One collision body for each of the seven placed passers.
    EXPECT_EQ(w.bodies.used, 7);
}

TEST(PasserLoadingTest, DensitySpacesPassersAndLevelsFromOutsideAreClamped) {
    struct Case {
        std::int32_t level;
        int passers;
    };
    // Level 6 unclamped would give a negative spacing: a passer at every point, 8 of them.
    for (const Case c : {Case{0, 3}, Case{2, 3}, Case{3, 7}, Case{4, 7}, Case{5, 7}, Case{6, 7}, Case{-3, 3}}) {
        LoadWorld w;
        w.crowd.setPasserDensity(c.level);
        ASSERT_TRUE(w.load(testkit::yardPaths()));
        EXPECT_EQ(w.crowd.passerCount(), c.passers) << c.level;
    }
}

TEST(PasserLoadingTest, BanksFollowTheDrawAndSpeedFactorsItsTenSteps) {
    struct Case {
        int draw;
        int bank;
        float factor;
    };
    // The four cases agree with bank 1 for an even draw and 2 for an odd one. They also agree with
    // a factor of 1.25 minus 0.05 per step of draw mod 10, so draw 14 gives step 4 and 1.05.
    for (const Case c : {Case{0, 1, 1.25f}, Case{1, 2, 1.2f}, Case{9, 2, 0.8f}, Case{14, 1, 1.05f}}) {
        LoadWorld w;
        w.draw = c.draw;
        ASSERT_TRUE(w.load(testkit::yardPaths()));
        const PasserSystem::Passer& p = w.crowd.passers[0];
        EXPECT_EQ(p.bank, c.bank) << c.draw;
        EXPECT_FLOAT_EQ(p.speedFactor, c.factor) << c.draw;
        const PasserSystem::Slot& s = w.crowd.slots[static_cast<std::size_t>(p.slot)];
        EXPECT_EQ(s.skin->name, c.bank == 1 ? "PSH_FN" : "FSH_FN");
        EXPECT_EQ(p.size, c.bank == 1 ? 20.0f : 16.0f);
        // The radius is half the skin's size: 10 for bank 1, 8 for bank 2.
        EXPECT_EQ(s.radius, p.size / 2);
        // Walking along +x: the natural stride of the walk (2 per frame over frames 1 to
        // 9 of 10) times 256 / 10, at the passer's own pace.
        ASSERT_NE(p.animation, nullptr);
        EXPECT_EQ(p.animation->kind, 9u);
        // 16 * 256 / 10 = 409.6, times the factor; at 1.25 this gives 512.
        EXPECT_NEAR(s.baseSpeed, 16.0f * 256.0f / 10.0f * c.factor, 0.01f) << c.draw;
        EXPECT_EQ(s.speed, s.baseSpeed);
    }
}

// A single straight node of 200 points 40 apart: density 4 with spacing 1 puts a passer on
// every point but the first.
formats::OptFile longStreet() {
    formats::OptFile f;
    f.header = {0, 1, 1, 0};
    f.nodes = {{{0, 0, 0}, 0, 0, 1, 200}};
    f.points.assign(200, {{40.0f, 0.0f, 0.0f}, 0xFFFF});
    f.lanes = {{0, 0, -1, 0, 0}};
    return f;
}

TEST(PasserLoadingTest, QuotasShareSkinsAndNamesComeRoundAgain) {
    LoadWorld w;
    // All twelve bank-1 bits are set and bank 2 has none, so every passer is bank 1 whatever the
    // draw.
    w.area.bank1SkinMask = 0xFFF;
    w.area.bank2SkinMask = 0;
    // Each bank-1 name gets a model, so none of the twelve skins fails to load.
    for (const char* name : PasserSystem::kBank1SkinNames) w.models.byName[std::string(name) + ".3DO"] = crowd_testing::passerModel();
    w.crowd.setPasserDensity(4);
    ASSERT_TRUE(w.load(longStreet()));
    ASSERT_EQ(w.crowd.passerCount(), 199);
    ASSERT_EQ(w.crowd.bank1Skins.size(), 12u);
    for (int i = 0; i < 199; ++i) {
        const PasserSystem::Passer& p = w.crowd.passers[static_cast<std::size_t>(i)];
        const PasserSystem::Skin* skin = w.crowd.slots[static_cast<std::size_t>(p.slot)].skin;
        // Twelve skins with quotas of 8 cover the first 96 passers in runs of 8. Once the quotas
        // are spent, every later passer gets skin 0.
        const int expected = i < 96 ? i / 8 : 0;
        EXPECT_EQ(skin, &w.crowd.bank1Skins[static_cast<std::size_t>(expected)]) << i;
    }
    // Names come round with a period of 31: passer 31 repeats passer 0's name, passer 30 does not.
    EXPECT_STREQ(w.crowd.passers[31].name, w.crowd.passers[0].name);
    EXPECT_STRNE(w.crowd.passers[30].name, w.crowd.passers[0].name);
}

TEST(PasserLoadingTest, SevenSkinsGetQuotasOfFourteenAndMasksPastTheListEnableNothing) {
    LoadWorld w;
    // 0x7F sets seven bits, and 0xF000 sets bits 12 to 15, past the twelve names, which add no
    // skin.
    w.area.bank1SkinMask = 0x7F | 0xF000;
    for (const char* name : PasserSystem::kBank1SkinNames) w.models.byName[std::string(name) + ".3DO"] = crowd_testing::passerModel();
    ASSERT_TRUE(w.load(testkit::yardPaths()));
    ASSERT_EQ(w.crowd.bank1Skins.size(), 7u);
    // Seven passers took the first skin's quota down by seven (some went to bank 2).
    EXPECT_EQ(w.crowd.bank1Skins[1].quota, 14);
}

TEST(PasserLoadingTest, SkinsKeepTheirLevelsFeetAndDistances) {
    LoadWorld w;
    const std::vector<PasserSystem::Skin> skins = w.crowd.loadSkins({"PSH_FN", "GONE", "FSH_FN"}, 0x7, 0,
                                                                    PasserSystem::kPasserLodDistances, 0x4000000);
    ASSERT_EQ(skins.size(), 3u);
    const PasserSystem::Skin& s = skins[0];
    EXPECT_EQ(s.levels, 2);
    // The root with more polygons is the first level.
    EXPECT_EQ(s.root, (std::array<std::int32_t, 4>{0, 3, -1, -1}));
    EXPECT_EQ(s.size[0], 20.0f);
    EXPECT_EQ(s.size[1], 10.0f);
    EXPECT_EQ(s.leftFoot, 1);
    EXPECT_EQ(s.rightFoot, 2);
    ASSERT_EQ(s.lods.size(), 2u);
    EXPECT_EQ(s.lods[1].root, 3);
    EXPECT_EQ(s.lods[1].distance, PasserSystem::kPasserLodDistances[1]);
    for (const SceneNode& node : s.tree->nodes) EXPECT_NE(node.flags & 0x4000000u, 0u) << node.name;
    // A missing model keeps its skin, without a model and never drawn.
    EXPECT_EQ(skins[1].model, nullptr);
    EXPECT_EQ(skins[1].levels, 0);
    EXPECT_EQ(w.crowd.errors, (std::vector<std::string>{"GONE.3DO: no such model"}));

    // Vehicle skins start one level down.
    const auto vehicles = w.crowd.loadSkins({"PSH_FN"}, 1, 1, PasserSystem::kTrafficLodDistances, 0);
    ASSERT_EQ(vehicles[0].lods.size(), 1u);
    EXPECT_EQ(vehicles[0].lods[0].root, 3);
    EXPECT_EQ(vehicles[0].lods[0].distance, PasserSystem::kTrafficLodDistances[0]);
}

TEST(PasserLoadingTest, NoPassersWithoutRangeSkinOrClassAndTheRecordsOnlyWithASkin) {
    struct Case {
        const char* what;
        std::uint32_t firstPasser, firstTraffic;
        bool catalogue;
        std::uint32_t mask;
        std::size_t records;
    };
    // A passer node range that starts and ends at 2 is empty. With no catalogue, with both masks
    // at 0, or with an empty range, the load still succeeds but makes no records. Slots are always
    // 240.
    for (const Case c : {Case{"range", 2, 2, true, 1, 0}, Case{"catalogue", 0, 2, false, 1, 0},
                         Case{"masks", 0, 2, true, 0, 0}, Case{"yard", 0, 2, true, 1, 200}}) {
        LoadWorld w;
        // Empties the catalogue loaded by the fixture.
        if (!c.catalogue) w.crowd.catalogue.reset();
        w.area.bank1SkinMask = c.mask;
        w.area.bank2SkinMask = c.mask;
        formats::OptFile f = testkit::yardPaths();
        f.header.firstPasserNode = c.firstPasser;
        f.header.firstTrafficNode = c.firstTraffic;
        ASSERT_TRUE(w.load(f)) << c.what;
        EXPECT_EQ(w.crowd.passers.size(), c.records) << c.what;
        EXPECT_EQ(w.crowd.slots.size(), 240u);
    }
}

// Each failed load releases the previous crowd before reading. Errors accumulate in call order,
// each prefixed with the path under TRAJECTOIRES.
TEST(PasserLoadingTest, BadFilesAreRefusedWithTheirPathAndLeaveNoCrowd) {
    LoadWorld w;
    ASSERT_TRUE(w.load(testkit::yardPaths()));
    ASSERT_EQ(w.bodies.used, 7);
    // The first failure comes right after a good load, so the checks below show the old crowd was
    // released.
    EXPECT_FALSE(w.crowd.loadScenePaths("MISSING.OPT", 1, w.area));
    EXPECT_EQ(w.bodies.used, 0) << "the old crowd is released first";
    EXPECT_TRUE(w.crowd.passers.empty());
    EXPECT_FALSE(w.crowd.paths.has_value());

    // Written directly because two bytes cannot come from optBytes.
    w.dir.write("TRAJECTOIRES/SHORT.OPT", std::vector<std::uint8_t>{'V', '1'});
    EXPECT_FALSE(w.crowd.loadScenePaths("SHORT.OPT", 1, w.area));
    formats::OptFile bad = testkit::yardPaths();
    // The yard has no node 9, so lane 1's target fails the range check.
    bad.lanes[1].targetNode = 9;
    EXPECT_FALSE(w.load(bad, "BAD.OPT"));
    ASSERT_EQ(w.crowd.errors.size(), 3u);
    EXPECT_NE(w.crowd.errors[0].find("MISSING.OPT"), std::string::npos);
    EXPECT_EQ(w.crowd.errors[1], "TRAJECTOIRES/SHORT.OPT: OPT: truncated header");
    EXPECT_EQ(w.crowd.errors[2], "TRAJECTOIRES/BAD.OPT: OPT: lane 1 target out of range");
    EXPECT_FALSE(w.crowd.paths.has_value());
    // Nothing moves without a path file.
    w.crowd.update(1.0f);
    EXPECT_TRUE(w.crowd.renderInstances().empty());
}

// Animation banks are read from ANIMS/. A missing file and a malformed one both leave the
// catalogue empty and log an error.
TEST(PasserLoadingTest, CatalogueFailuresLeaveNoCatalogue) {
    LoadWorld w;
    EXPECT_FALSE(w.crowd.loadAnimationBank("NONE.ANI"));
    EXPECT_FALSE(w.crowd.catalogue.has_value());
    w.dir.write("ANIMS/BAD.ANI", std::vector<std::uint8_t>{1, 2, 3});
    EXPECT_FALSE(w.crowd.loadAnimationBank("BAD.ANI"));
    ASSERT_EQ(w.crowd.errors.size(), 2u);
    // rfind with position 0 is a starts-with test on the path prefix.
    EXPECT_EQ(w.crowd.errors[1].rfind("ANIMS/BAD.ANI: ", 0), 0u) << w.crowd.errors[1];
}

TEST(PasserLoadingTest, FreeingEmptiesTheCrowdButKeepsTheCatalogue) {
    LoadWorld w;
    ASSERT_TRUE(w.load(testkit::yardPaths()));
    // Releases paths, passers, slots and bodies but keeps the catalogue. That is why the reload at
    // 262 needs no new animation bank.
    w.crowd.freePersoControl();
    EXPECT_TRUE(w.crowd.catalogue.has_value());
    EXPECT_FALSE(w.crowd.paths.has_value());
    EXPECT_TRUE(w.crowd.passers.empty());
    EXPECT_TRUE(w.crowd.slots.empty());
    EXPECT_EQ(w.bodies.used, 0);
    w.crowd.update(1.0f);
    EXPECT_TRUE(w.crowd.renderInstances().empty());
    // And it loads again.
    ASSERT_TRUE(w.load(testkit::yardPaths()));
    EXPECT_EQ(w.crowd.passerCount(), 7);
}

TEST(PasserLoadingTest, PointsAndLanesOfNoLengthAreWalkedPastWithoutDividingByZero) {
    LoadWorld w;
    w.draw = 3;
    formats::OptFile f = testkit::yardPaths();
    f.points[1].delta = {0, 0, 0};  // node 0's second point repeats its first
    f.points[5].delta = {0, 0, 0};
    f.deltas[1].delta = {0, 0, 0};  // lane 1's only stretch goes nowhere
    // Density 4 puts passers on more points, so some start on the zero-length points.
    w.crowd.setPasserDensity(4);
    ASSERT_TRUE(w.load(f));
    ASSERT_GT(w.crowd.passerCount(), 0);
    // 2000 ticks give the passers time to walk over every zero-length point and the lane. Any
    // division by a zero length would show up as a non-finite direction, position or orientation.
    for (int step = 0; step < 2000; ++step) {
        w.crowd.update(1.0f);
        for (const auto& p : w.crowd.passers) {
            if (p.slot < 0) continue;
            const PasserSystem::Slot& s = w.crowd.slots[static_cast<std::size_t>(p.slot)];
            for (float v : s.direction) ASSERT_TRUE(std::isfinite(v)) << step;
            for (float v : s.renderPosition) ASSERT_TRUE(std::isfinite(v)) << step;
            for (float v : s.orientation) ASSERT_TRUE(std::isfinite(v)) << step;
        }
    }
    // The list-miss counter must stay at zero through all the walking.
    EXPECT_EQ(w.crowd.listMisses, 0u);
}

}  // namespace
}  // namespace velmora::game
