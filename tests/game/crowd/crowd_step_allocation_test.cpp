// The crowd's step runs for up to 200 passers on every engine step: once the path file is
// loaded it must not allocate. This file replaces the test program's allocation functions
// with counting ones.

#include <gtest/gtest.h>

#include "tests/support/counting_allocator.h"

#include "game/crowd/slider_drive.h"
#include "tests/game/crowd/crowd_fixture.h"
#include "tests/game/crowd/traffic_fixture.h"
#include "tests/support/crowd_paths.h"
#include "tests/support/opt_builder.h"

using velmora::testkit::gAllocations;

namespace velmora::game {
namespace {

TEST(CrowdStepAllocation, WalkingStoppingAndShadowsAllocateNothing) {
    crowd_testing::CrowdWorld w;
    w.crowd.trace = nullptr;
    w.giveCatalogue();
    w.models.byName["PSH_FN.3DO"] = crowd_testing::passerModel(20.0f);
    w.models.byName["FSH_FN.3DO"] = crowd_testing::passerModel(16.0f);
    w.models.byName["shadows.3DO"] = crowd_testing::passerModel(1.0f);
    w.crowd.shadowModels = &w.models;
    GameRandom random;
    w.crowd.random = &random;
    int footsteps = 0;
    w.crowd.footsteps = [&footsteps](const formats::AniAnimation*, float, float, const PasserSystem::Vec3&) { ++footsteps; };
    w.crowd.groundPick = [](float, float, float, std::array<float, 3>& ground, float& value) {
        ground = {0.0f, -1.0f, 0.0f};
        value = 1.0f;
        return true;
    };
    formats::Area area;
    area.bank1SkinMask = 1;
    area.bank2SkinMask = 1;
    w.crowd.setPasserDensity(4);
    const std::vector<std::uint8_t> bytes = testkit::optBytes(testkit::yardPaths());
    ASSERT_TRUE(w.crowd.loadPathBytes("TRAJECTOIRES/YARD.OPT", bytes, area));
    ASSERT_GT(w.crowd.passerCount(), 0);
    for (auto& slot : w.crowd.slots) slot.visible = 1;
    // A first stretch: whatever is built once (nothing should be) is built here.
    for (int i = 0; i < 20; ++i) w.crowd.update(1.0f);

    const std::size_t before = gAllocations.load();
    for (int i = 0; i < 600; ++i) w.crowd.update(1.0f);
    EXPECT_EQ(gAllocations.load() - before, 0u);
    EXPECT_GT(footsteps, 0);
    EXPECT_TRUE(w.crowd.errors.empty()) << w.crowd.errors.front();
}

// The traffic's step and the vehicle's drive run every step too.
TEST(CrowdStepAllocation, TrafficAndTheFlyingVehicleAllocateNothing) {
    crowd_testing::TrafficWorld w;
    w.crowd.trace = nullptr;
    w.seatPlayerNear({0.0f, 0.0f, 1700.0f});
    ASSERT_TRUE(w.crowd.performSceneAreaTransition(w.player.position));
    for (int i = 0; i < 600 && w.crowd.cameraState() == 2; ++i) w.steps(1);
    const PasserSystem::Slot& vehicle = w.slotOf(0);
    w.player.position = {vehicle.body[0], 0.0f, vehicle.body[2] - 100.0f};
    ASSERT_TRUE(w.crowd.boardSlider(w.player));
    ASSERT_TRUE(w.crowd.enterSlider());
    SliderDrive drive(w.crowd, w.host);
    // A lane along the traffic's near side, lawn beyond it: the drive meets its border.
    drive.groundPickHook = [](float, float y, float z, SliderDrive::Ground& ground) {
        ground.distance = -y;
        ground.name = z > 1690.0f && z < 1810.0f ? "OPpiste" : "lawn";
        return ground.distance >= 0.0f;
    };
    std::uint32_t input = 0;
    drive.inputMaskHook = [&input] { return input; };
    ASSERT_TRUE(drive.start());
    const auto run = [&](int n) {
        for (int i = 0; i < n; ++i) {
            input = (i / 25) % 2 == 0 ? SliderDrive::kForwards | SliderDrive::kTurnRight : SliderDrive::kBackwards;
            w.crowd.update(1.0f);
            drive.update(1.0f);
        }
    };
    run(20);
    const std::size_t before = gAllocations.load();
    run(300);
    EXPECT_EQ(gAllocations.load() - before, 0u);
    EXPECT_TRUE(drive.on);
}

}  // namespace
}  // namespace velmora::game
