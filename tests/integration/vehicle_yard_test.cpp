// The yard's traffic and the player's flying vehicle in a running game: the machines fly
// their loop with their sounds, the vehicle comes when the sneak screen calls it, the player
// boards it and flies it with the forward key, and leaving sets the player down with the
// camera coming back to it.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/session/screen_host.h"
#include "game/session/session_digest.h"
#include "tests/integration/game_route.h"
#include "tests/support/crowd_paths.h"

namespace velmora::integration {
namespace {

using Slot = game::PasserSystem::Slot;
namespace syn = testkit::synthetic;

constexpr std::uint32_t kLeaveInput = 0x20;

// A step with the drive's input as the game view gives it: the character globals' events.
void fly(PlayedSession& g, std::uint32_t input, int count) {
    for (int i = 0; i < count; ++i) {
        g.s().updater.inputEvents = input;
        g.step(input);
    }
    g.s().updater.inputEvents = 0;
}

TEST(VehicleInTheYard, TrafficFliesItsLoopWithItsSound) {
    PlayedSession g;
    g.recording = false;
    g.s().start();
    route::settle(g);
    ASSERT_TRUE(route::walkIntoYard(g));
    ASSERT_TRUE(g.walkTo(0.0f, 1600.0f, 20.0f, 400));
    const game::PasserSystem& crowd = *g.s().crowd;
    ASSERT_TRUE(crowd.trafficLoaded);
    ASSERT_EQ(crowd.trafficCount(), 7);
    std::vector<float> flown(7, 0.0f);
    std::vector<std::array<float, 3>> last;
    for (int i = 0; i < 7; ++i) last.push_back(crowd.slots[static_cast<std::size_t>(crowd.traffic[static_cast<std::size_t>(i)].slot)].body);
    std::set<int> nodes;
    int heard = 0;
    for (int step = 0; step < 300; ++step) {
        g.step(0);
        for (int i = 0; i < 7; ++i) {
            const game::PasserSystem::TrafficObject& t = crowd.traffic[static_cast<std::size_t>(i)];
            const Slot& s = crowd.slots[static_cast<std::size_t>(t.slot)];
            flown[static_cast<std::size_t>(i)] += std::hypot(s.body[0] - last[static_cast<std::size_t>(i)][0],
                                                             s.body[2] - last[static_cast<std::size_t>(i)][2]);
            last[static_cast<std::size_t>(i)] = s.body;
            nodes.insert(s.node);
            // On the traffic's loop.
            ASSERT_GT(s.body[2], testkit::kYardTrafficNear - 100.0f);
            ASSERT_LT(s.body[2], testkit::kYardTrafficFar + 100.0f);
            ASSERT_LT(std::fabs(s.body[0]), testkit::kYardTrafficHalf + 300.0f);
            ASSERT_NEAR(s.body[1], testkit::kYardTrafficHeight, 1.0f);
            if (t.voice >= 0) {
                // Its looping sound is placed where it flies.
                const auto voice = g.s().audio.soundDevice.voice(t.voice);
                ASSERT_EQ(voice.params.position, s.body) << "machine " << i;
                ASSERT_EQ(voice.ownerToken, static_cast<std::uint32_t>(i) | 0x20000u);
                ++heard;
            }
        }
    }
    for (float f : flown) EXPECT_GT(f, 1000.0f);
    EXPECT_EQ(nodes, (std::set<int>{2, 3}));
    EXPECT_GT(heard, 0) << "machines near the listener are heard";
    EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
}

TEST(VehicleInTheYard, TheCalledVehicleIsBoardedFlownAndLeft) {
    PlayedSession g;
    g.s().start();
    route::settle(g);
    ASSERT_TRUE(route::walkIntoYard(g));
    ASSERT_TRUE(g.walkTo(0.0f, 1600.0f, 20.0f, 400));
    game::GameSession& s = g.s();
    game::PasserSystem& crowd = *s.crowd;

    // The sneak screen's call brings the vehicle along its path to the point nearest the
    // player, the camera following it, and parks it.
    ASSERT_TRUE(s.screenHost->callSliderToPosition(g.player()->position));
    EXPECT_EQ(crowd.cameraIndex, 0);
    bool followed = false;
    for (int i = 0; i < 600 && crowd.cameraState() == 2; ++i) {
        g.step(0);
        followed = followed || s.cameraSystem->live().mode == 8;
    }
    ASSERT_EQ(crowd.cameraState(), 1);
    EXPECT_TRUE(followed) << "the camera followed the vehicle";
    const Slot& vehicle = *crowd.cameraSlot();
    EXPECT_NEAR(vehicle.body[2], testkit::kYardTrafficNear, 1.0f);

    // Beside it, the player's action boards it; the character enters and takes the controls.
    ASSERT_TRUE(g.walkTo(vehicle.body[0], vehicle.body[2] - 90.0f, 15.0f, 400));
    g.steps(5);
    ASSERT_TRUE(s.characterHost.actionNearby(*g.player()));
    EXPECT_EQ(crowd.cameraState(), 3);
    ASSERT_TRUE(s.characterHost.prepareSlider(*g.player()));
    EXPECT_EQ(crowd.cameraState(), 4);
    ASSERT_TRUE(s.screenHost->startCameraFollow());
    ASSERT_TRUE(s.loopHost->cameraFollowEnabled());

    // The forward key flies it along +x, the player and the camera with it.
    const std::array<float, 3> from = s.sliderDrive->position;
    const std::size_t digestsBefore = g.digests.size();
    fly(g, syn::kForwardInput, 40);
    const std::array<float, 3>& at = s.sliderDrive->position;
    EXPECT_GT(at[0] - from[0], 200.0f);
    EXPECT_NEAR(at[2], from[2], 30.0f) << "on its lane";
    EXPECT_GT(s.sliderDrive->speed, 20.0f);
    EXPECT_FLOAT_EQ(g.player()->position[0], at[0]);
    EXPECT_FLOAT_EQ(crowd.cameraSlot()->body[0], at[0]);
    EXPECT_EQ(s.cameraSystem->live().mode, 8);
    std::set<std::uint32_t> crowdDigests;
    for (std::size_t i = digestsBefore; i < g.digests.size(); ++i) crowdDigests.insert(g.digests[i].crowd);
    EXPECT_EQ(crowdDigests.size(), g.digests.size() - digestsBefore) << "the digest follows the flight";

    // Too fast to leave; slowed down, leaving sets the player at the vehicle's height less
    // 33.149605 and the camera comes back to the player over 60 steps.
    fly(g, kLeaveInput, 1);
    EXPECT_TRUE(s.sliderDrive->on);
    for (int i = 0; i < 60 && std::fabs(s.sliderDrive->speed) >= 10.0f; ++i) fly(g, syn::kBackInput, 1);
    ASSERT_LT(std::fabs(s.sliderDrive->speed), 10.0f);
    fly(g, kLeaveInput, 1);
    EXPECT_FALSE(s.sliderDrive->on);
    EXPECT_FLOAT_EQ(g.player()->position[1], s.sliderDrive->position[1] - 33.149605f);
    EXPECT_EQ(crowd.cameraState(), 7);
    const game::CameraModeRequest& r = s.crowdRequest;
    EXPECT_EQ(r.mode, 17);
    EXPECT_EQ(r.targetArgA, s.persos.playerSlot);
    EXPECT_FLOAT_EQ(r.duration, 60.0f);
    EXPECT_EQ(s.cameraSystem->live().mode, 17);
    EXPECT_FALSE(s.loopHost->cameraFollowEnabled());
    g.steps(60);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

}  // namespace
}  // namespace velmora::integration
