// The session's side of the vehicle in the hall, which has no traffic: the sneak screen's
// vehicle operations through the screen host, the character hooks, the camera host's object
// queries and the frame loop's drive switch, each answering for a vehicle that is not there.

#include <gtest/gtest.h>

#include "game/session/screen_host.h"
#include "game/session/session_adapters.h"
#include "tests/game/session/started_session.h"

namespace velmora::game {
namespace {

using testing::SessionOnInstall;

class HallWithoutTraffic : public ::testing::Test {
protected:
    SessionOnInstall game;
    GameSession& s = game.s();

    void SetUp() override {
        s.start();
        for (int i = 0; i < 5; ++i) s.frame(1.0f);
        ASSERT_TRUE(s.errors().empty()) << s.errors().front();
        ASSERT_FALSE(s.crowd->trafficLoaded);
    }
};

TEST_F(HallWithoutTraffic, TheScreenHostForwardsTheVehicleCallToTheCrowd) {
    GameSession::ScreenHost& host = *s.screenHost;
    EXPECT_EQ(host.sceneAreaTransitionId(), -1);
    host.setSceneAreaTransitionId(1);
    EXPECT_EQ(host.sceneAreaTransitionId(), 1);
    EXPECT_EQ(s.crowd->arrivalArea, 1) << "the area the vehicle's arrival switches to";
    // Nothing to call, start or sit in: the answers say so and nothing is counted as absent.
    EXPECT_FALSE(host.callSliderToPosition(s.persos.player()->position));
    EXPECT_FALSE(host.startCameraFollow());
    EXPECT_FALSE(s.loopHost->cameraFollowEnabled());
    host.seatPlayerInSlider();
    EXPECT_EQ(s.crowd->lastError, "AttachCameraToObject: no camera object");
    EXPECT_TRUE(host.callCounts.empty());
}

TEST_F(HallWithoutTraffic, TheCharacterHooksReachTheCrowdsVehicle) {
    Perso& player = *s.persos.player();
    EXPECT_FALSE(s.characterHost.sliderCameraExists());
    EXPECT_FALSE(s.characterHost.prepareSlider(player));
    EXPECT_EQ(s.characterHost.errors.last(), "no active slider !");
    std::array<float, 3> out{};
    EXPECT_FALSE(s.cameraHost->objectWorldPosition(PasserSystem::kObjectRefBase, out));
    EXPECT_FALSE(s.cameraHost->objectAimDirection(PasserSystem::kObjectRefBase, out));
    EXPECT_TRUE(s.unhandledHookCounts.empty());

    // The saved vehicle is a camera object: it exists, and the seat animation moves it.
    s.crowd->saved.emplace();
    s.crowd->saved->object.state = 3;
    s.crowd->saved->slot.body = {10.0f, -40.0f, 20.0f};
    s.crowd->cameraIndex = PasserSystem::kSavedCameraIndex;
    EXPECT_TRUE(s.characterHost.sliderCameraExists());
    EXPECT_TRUE(s.characterHost.prepareSlider(player));
    EXPECT_EQ(s.crowd->cameraState(), 4);
    s.characterHost.animateSliderCamera(true, 1.0f);
    EXPECT_FLOAT_EQ(s.crowd->saved->slot.renderPosition[1], -40.0f - PasserSystem::kSeatHeight);
    EXPECT_EQ(s.crowd->saved->slot.frame, 1.0f);
}

TEST_F(HallWithoutTraffic, ARidingPlayerTurnsWithTheVehicle) {
    Perso& player = *s.persos.player();
    const std::array<float, 9> turned{0, 0, 1, 0, 1, 0, -1, 0, 0};
    s.crowd->saved.emplace();
    s.crowd->saved->slot.orientation = turned;
    s.crowd->cameraIndex = PasserSystem::kSavedCameraIndex;
    // Not riding (no override): the crowd's step leaves the player's turn alone.
    s.updateCrowd(1.0f);
    EXPECT_FALSE(player.overrideOrientation.has_value());
    player.overrideOrientation = std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1};
    s.updateCrowd(1.0f);
    ASSERT_TRUE(player.overrideOrientation.has_value());
    EXPECT_EQ(*player.overrideOrientation, turned);
    ASSERT_GE(player.entry, 0);
    const SceneNodeTree& tree = s.graph.entries[static_cast<std::size_t>(player.entry)].tree;
    EXPECT_EQ(tree.nodes[static_cast<std::size_t>(player.rootNode)].rotation, turned);
}

}  // namespace
}  // namespace velmora::game
