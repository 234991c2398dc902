// The zones are scanned for the player and the scenario engine runs on every engine step:
// once the zones are built, neither may allocate. This file replaces the global
// allocation functions of the test program with counting ones.

#include <gtest/gtest.h>

#include "tests/support/counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "game/characters/perso.h"
#include "tests/game/script/scenario_fixture.h"

using velmora::testkit::gAllocations;

namespace velmora::game {
namespace {

TEST(ZoneScanAllocation, RebuildScanAndFramesAllocateNothing) {
    testfix::ScenarioWorld w;
    const testfix::ZoneScripts scripts = testfix::countingScripts();
    // A full grid: 16 x 16 zones of 40 inches with 10-inch gaps.
    std::vector<formats::SceneZone> zones;
    for (std::int32_t i = 0; i < 256; ++i) {
        const auto tag = static_cast<std::int16_t>(i % 32);
        zones.push_back(testfix::makeZone(tag, scripts, testfix::square((i / 16) * 50, (i % 16) * 50, 40)));
        w.enableTag(tag);
    }
    w.placeArea(0, 3, scripts, zones);
    Perso player;
    std::int16_t row = -1;
    ASSERT_TRUE(w.zones.grid.registerOwner(1, row));
    player.zoneOwner = row;

    const std::size_t before = gAllocations.load();
    ASSERT_TRUE(w.zones.rebuild(w.slots, w.world.state));
    int entered = 0;
    for (int step = 0; step < 400; ++step) {
        w.engine.run(ScenarioEngine::RunType::Frame);
        player.position = {static_cast<float>(step * 2), 0.0f, 20.0f + static_cast<float>(step)};
        w.zones.scan(player, 30.0f);
        entered += player.inZone;
    }
    EXPECT_EQ(gAllocations.load() - before, 0u);
    EXPECT_GT(entered, 0);
    EXPECT_GT(w.variable(testfix::kEntry1Runs), 3);
    EXPECT_TRUE(w.engine.errors.empty());
}

}  // namespace
}  // namespace velmora::game
