/*
 * Drives ScenarioZones through the fixture. Zones are placed in slot records, entered into the
 * zone set and polygon grid by rebuild, and then found by scanning a character at chosen positions
 * and headings. Each scan is judged by the camera cuts the zone host recorded and by the tags of
 * the blocks it activated. Engine frames run the entry scripts, and their counts show which
 * entries ran. SetUp registers the player as a grid owner and stores that row in player.zoneOwner.
 */
#include "game/script/scenario_zones.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "game/characters/perso.h"
#include "tests/game/script/scenario_fixture.h"

namespace velmora::game {
namespace {

using testfix::countingScripts;
using testfix::kEntry1Runs;
using testfix::kEntry3Runs;
using testfix::makeZone;
using testfix::square;
using testfix::ZoneScripts;
using Tags = std::vector<std::int16_t>;

class ScenarioZonesTest : public ::testing::Test {
protected:
    testfix::ScenarioWorld w;
    testfix::RecordingZoneHost zoneHost;
    ZoneScripts scripts = countingScripts();
    Perso player;

    void SetUp() override {
        w.zones.setHost(&zoneHost);
        std::int16_t row = -1;
        ASSERT_TRUE(w.zones.grid.registerOwner(1, row));
        player.zoneOwner = row;
    }

    // Slot 0 holds an area with these zones, all enabled and entered.
    void place(const std::vector<formats::SceneZone>& zones) {
        // The area goes into slot 0 with id 3. A rebuild only enters zones whose tag is enabled,
        // so each tag is switched on first.
        w.placeArea(0, 3, scripts, zones);
        for (const formats::SceneZone& zone : zones) w.enableTag(zone.tag);
        ASSERT_TRUE(w.zones.rebuild(w.slots, w.world.state));
    }

    void standAt(float x, float y, float z, float heading = 0.0f) {
        player.position = {x, y, z};
        player.heading = heading;
        w.zones.scan(player, 1.0f);
    }

    // Forgets the blocks and camera cuts of earlier scans.
    void forget() {
        w.zones.blocks.reset();
        zoneHost.cuts.clear();
    }

    Tags blockTags() const {
        Tags tags;
        for (const auto& block : w.zones.blocks.blocks) {
            // A free block has zoneTag -1, so only activated blocks are listed, in table order.
            if (block.zoneTag != -1) tags.push_back(block.zoneTag);
        }
        return tags;
    }

    int usedPolygons() const {
        int n = 0;
        // Polygon entries with id 0 are empty, so this counts the polygons actually in the grid.
        for (const auto& polygon : w.zones.grid.polygons) n += polygon.id != 0 ? 1 : 0;
        return n;
    }
};

TEST_F(ScenarioZonesTest, RebuildEntersTheEnabledZonesOfTheLoadedRecordsInSlotOrder) {
    w.placeArea(0, 3, scripts, {makeZone(1, scripts), makeZone(2, scripts)});
    w.placeScene(0, 8, scripts, {makeZone(3, scripts)});
    w.placeArea(1, 4, scripts, {makeZone(4, scripts, square(40, 0))});
    w.placeScene(1, 9, scripts, {makeZone(5, scripts)});
    w.slots.slots[1].sceneId = -1;  // unlinked: the record stays but is not loaded
    // Tag 2 stays off here, so the second half of the test can enable it later.
    for (std::int16_t tag : {1, 3, 4, 5}) w.enableTag(tag);

    using Ref = std::tuple<std::int32_t, std::uint8_t, std::uint64_t, std::int16_t>;
    auto refs = [&] {
        std::vector<Ref> out;
        // table is 0 for an area's zones and 1 for a scene's zones; index is the zone's position
        // within that table.
        for (const ZoneRef& ref : w.zones.refs) out.emplace_back(ref.slot, ref.table, ref.index, ref.zone->tag);
        return out;
    };
    ASSERT_TRUE(w.zones.rebuild(w.slots, w.world.state));
    // Slot 0's area comes before its scene, and both come before slot 1. Zone 2 is disabled and
    // zone 5 belongs to the unlinked scene, so both are missing.
    EXPECT_EQ(refs(), (std::vector<Ref>{{0, 0, 0, 1}, {0, 1, 0, 3}, {1, 0, 0, 4}}));
    EXPECT_EQ(usedPolygons(), 3);
    // The grid keeps the slot as the polygon's value.
    EXPECT_EQ(w.zones.grid.polygons[2].value, 1);

    // A zone whose tag bit is set is entered at the next rebuild.
    w.enableTag(2);
    ASSERT_TRUE(w.zones.rebuild(w.slots, w.world.state));
    // Zone 2 appears after zone 1, not at the end, so refs follow record order rather than the
    // order in which tags were enabled.
    EXPECT_EQ(refs(), (std::vector<Ref>{{0, 0, 0, 1}, {0, 0, 1, 2}, {0, 1, 0, 3}, {1, 0, 0, 4}}));
    EXPECT_EQ(usedPolygons(), 4);
}

TEST_F(ScenarioZonesTest, RebuildFailsEmptyWhenTheZonesDoNotFit) {
    for (const std::size_t count : {256u, 257u}) {
        std::vector<formats::SceneZone> zones(count, makeZone(1, scripts));
        w.placeArea(0, 3, scripts, zones);
        w.enableTag(1);
        // All or nothing: a rebuild that reports failure must leave no refs and no polygons, not a
        // partial set.
        const bool fits = count <= ScenarioZones::kPolygonCapacity;
        EXPECT_EQ(w.zones.rebuild(w.slots, w.world.state), fits) << count;
        EXPECT_EQ(w.zones.refs.size(), fits ? count : 0u) << count;
        EXPECT_EQ(usedPolygons(), fits ? static_cast<int>(count) : 0) << count;
    }
}

TEST_F(ScenarioZonesTest, StandingInAZoneCutsTheCameraAndActivatesItsBlockWhenFacingIn) {
    const struct {
        const char* name;
        float x, z, heading;
        bool demo;
        bool inZone;
        Tags cuts;
        Tags blocks;
    } cases[] = {
        {"inside facing in", 5, 5, 10, false, true, {7}, {7}},
        {"outside", 15, 5, 10, false, false, {}, {}},
        {"inside facing away", 5, 5, 180, false, false, {7}, {}},
        {"inside in demo mode", 5, 5, 10, true, true, {}, {}},
        {"window across 360", 5, 5, 330, false, true, {7}, {7}},
    };
    // Zone 7 covers x and z from 0 to 10, with facing 0 and range 90. The cases show that a cut
    // needs only the position, while a block and inZone also need the heading. Heading 330 is 30
    // degrees from facing 0 across the wrap, so it counts as facing in; heading 180 does not. In
    // demo mode there is neither a cut nor a block, yet inZone stays 1.
    place({makeZone(7, scripts, square(0, 0), 0, 90)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        zoneHost.demo = c.demo;
        // inZone is set to 1 before every scan, so a case that expects 0 proves the scan cleared
        // it.
        player.inZone = 1;
        standAt(c.x, 0, c.z, c.heading);
        EXPECT_EQ(player.inZone, c.inZone ? 1 : 0);
        EXPECT_EQ(zoneHost.cuts, c.cuts);
        EXPECT_EQ(blockTags(), c.blocks);
    }
    // The block records the zone's slot.
    forget();
    zoneHost.demo = false;
    standAt(5, 0, 5);
    // After forget(), zone 7 takes block 0, and sceneSlot holds slot 0, where place() put the
    // area.
    EXPECT_EQ(w.zones.blocks.blocks[0].sceneSlot, 0);
    EXPECT_EQ(w.zones.blocks.blocks[0].zone.tag, 7);
}

TEST_F(ScenarioZonesTest, AnEdgeBelongsToOneZoneOnly) {
    // A at x 0..10, B at x 10..20, both z 0..10: each holds x in (left, right], z in [0, 10).
    place({makeZone(1, scripts, square(0, 0)), makeZone(2, scripts, square(10, 0))});
    const struct {
        float x, z;
        Tags tags;
    } cases[] = {
        {0, 5, {}},      {0.001f, 5, {1}}, {5, 5, {1}},  {10, 5, {1}}, {10.001f, 5, {2}}, {20, 5, {2}},
        {20.001f, 5, {}}, {5, 0, {1}},     {5, 10, {}},  {15, 9.999f, {2}}, {10, 10, {}}, {10, 0, {1}},
    };
    // Walked in order, then back: the grid's lists follow the player both ways.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            // The second pass reads the cases backwards, so each position is reached from the
            // other side.
            const auto& c = cases[pass == 0 ? k : std::size(cases) - 1 - k];
            forget();
            // forget() clears blocks and cuts but not the grid's list, so the list carries over
            // from the previous position.
            standAt(c.x, 0, c.z);
            EXPECT_EQ(blockTags(), c.tags) << c.x << ", " << c.z;
            EXPECT_EQ(zoneHost.cuts, c.tags) << c.x << ", " << c.z;
        }
    }
}

TEST_F(ScenarioZonesTest, GridCullsZonesAboveAndBelowThePlayer) {
    // The ground zone at height 0 reaches 19.673 below its corners; the other floats above.
    place({makeZone(1, scripts, square(0, 0, 10, 0)), makeZone(2, scripts, square(0, 0, 10, 200))});
    const struct {
        float y;
        Tags tags;
    } cases[] = {
        {0, {1}}, {1, {1}}, {1.5f, {}}, {-15, {1}}, {-25, {}}, {180.5f, {2}}, {100, {}}, {-15, {1}},
    };
    // The cases put a zone within reach from 1 above its top but not from 1.5, and from 15 below
    // its corners but not from 25. The final -15 follows a jump to 100 and checks the list after a
    // large move.
    for (const auto& c : cases) {
        forget();
        standAt(5, c.y, 5);
        EXPECT_EQ(blockTags(), c.tags) << c.y;
    }
}

TEST_F(ScenarioZonesTest, CharactersOutsideTheGridOnlyLoseTheirFlag) {
    place({makeZone(1, scripts)});
    // Neither row finds the zone: the character gets no cut and no block, and inZone only drops
    // from 1 to 0.
    for (const std::int16_t row : {std::int16_t{-1}, std::int16_t{1}}) {
        Perso other;
        other.zoneOwner = row;
        other.inZone = 1;
        other.position = {5, 0, 5};
        w.zones.scan(other, 1.0f);
        EXPECT_EQ(other.inZone, 0) << row;
        EXPECT_TRUE(zoneHost.cuts.empty()) << row;
        EXPECT_EQ(w.zones.blocks.count, 0) << row;
    }
}

TEST_F(ScenarioZonesTest, ZonesOutliveARecordDroppedBeforeTheNextRebuild) {
    place({makeZone(1, scripts)});
    w.slots.slots[0].area.reset();
    w.slots.slots[0].areaId = -1;
    w.placeArea(0, 5, scripts, {makeZone(2, scripts, square(100, 100))});
    // Zone 1 still answers at (5, 5) because the zone set keeps what the last rebuild entered,
    // even though the record was replaced.
    standAt(5, 0, 5);
    EXPECT_EQ(blockTags(), Tags{1});
    // After the rebuild, slot 0 holds only zone 2, which sits at (100, 100) with tag 2 disabled,
    // so nothing answers at (5, 5).
    ASSERT_TRUE(w.zones.rebuild(w.slots, w.world.state));
    forget();
    standAt(5, 0, 5);
    EXPECT_TRUE(blockTags().empty());
}

TEST_F(ScenarioZonesTest, WalkingThroughAZoneRunsItsEntryAndLeaveScripts) {
    place({makeZone(1, scripts)});
    // Positions 2, 5 and 8 lie inside the zone (x 0 to 10); -5 is before it, and 15, 25 and 35 are
    // after it.
    const float path[] = {-5, 2, 5, 8, 15, 25, 35};
    for (float x : path) {
        // A frame runs before each scan, and one more runs after the last scan, so scripts started
        // by the final scan also run before the checks.
        w.engine.run(ScenarioEngine::RunType::Frame);
        standAt(x, 0, 5);
    }
    w.engine.run(ScenarioEngine::RunType::Frame);
    // Entry 1 ran once on the way in and entry 3 once on leaving, not once per step. Each of the
    // three inside positions cut the camera.
    EXPECT_EQ(w.variable(kEntry1Runs), 1);
    EXPECT_EQ(w.variable(kEntry3Runs), 1);
    EXPECT_EQ(w.liveContexts(), 0);
    EXPECT_EQ(w.zones.blocks.count, 0);
    EXPECT_EQ(zoneHost.cuts, (Tags{1, 1, 1}));
    EXPECT_TRUE(w.engine.errors.empty());
}

TEST_F(ScenarioZonesTest, PurgeFreesOnlyBlockContextsOfVanishedZones) {
    // The scene in slot 0 carries zone 2 at x 50 to 60. place() rebuilds with only tag 1 enabled,
    // so tag 2 is enabled afterwards and the zones are rebuilt again.
    w.placeScene(0, 8, scripts, {makeZone(2, scripts, square(50, 0))});
    place({makeZone(1, scripts)});
    w.enableTag(2);
    ASSERT_TRUE(w.zones.rebuild(w.slots, w.world.state));
    // Standing in each zone in turn gives zone 1 block 0 and zone 2 block 1, and the frame then
    // creates their contexts.
    standAt(5, 0, 5);
    standAt(55, 0, 5);
    w.engine.run(ScenarioEngine::RunType::Frame);
    ASSERT_EQ(w.liveContexts(), 2);
    const vm::TagHandle kept = w.zones.blocks.blocks[0].context;
    const vm::TagHandle purged = w.zones.blocks.blocks[1].context;
    // A context made directly on the area bytes, owned by no block; purge must leave it alone.
    vm::TagContext* loose = w.vm.createContext(0, w.slots.slots[0].area->bytes, 0, 0, 0, w.slots.slots[0].area);
    ASSERT_NE(loose, nullptr);

    w.slots.slots[0].sceneId = -1;  // the linked scene with zone 2 was unloaded
    // Only the block whose zone came from the unlinked scene loses its context, and that block is
    // freed.
    w.zones.purgeContexts(w.slots, w.vm);
    EXPECT_NE(w.vm.find(kept), nullptr);
    EXPECT_EQ(w.vm.find(purged), nullptr);
    EXPECT_NE(w.vm.find(loose->handle()), nullptr);
    EXPECT_EQ(w.zones.blocks.blocks[1].zoneTag, -1);
    EXPECT_EQ(w.zones.blocks.count, 1);
}

}  // namespace
}  // namespace velmora::game
