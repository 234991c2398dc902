// What the player sees once the flying vehicle has set him down, played by keys: either he
// is free, and the walk and turn keys move him, or he is still seated in the vehicle, seen
// in its hull, until the action key gets him out, and then he walks. Never seen standing
// beside the hull while every walk and turn key does nothing.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "game/characters/collision_geometry.h"
#include "tests/integration/game_route.h"
#include "tests/integration/vehicle_route.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;
using vehicle_route::VehicleRoute;

// Steps each key is held, as a person tries it, and steps given to the way out.
constexpr int kTrySteps = 12;
constexpr int kOutSteps = 20;
// How much farther from the hull a walk of kTrySteps steps takes him at the least: some
// eight of the walk's 27-inch steps.
constexpr float kWalkedAway = 200.0f;
// Farther than this off the hull's sides, the player stands clear of it.
constexpr float kClear = 12.0f;

// Where the player is drawn (his figure's root node), in the hull's own frame: across it
// (its x) and along it (its z).
struct FromHull {
    float across = 0.0f;
    float along = 0.0f;
};

FromHull drawnFromHull(PlayedSession& g) {
    game::GameSession& s = g.s();
    const game::PasserSystem::Slot& hull = *s.crowd->cameraSlot();
    const std::array<float, 3> at = s.persos.nodePosition(s.persos.playerSlot);
    const std::array<float, 3> side = game::collision::transformVector({1.0f, 0.0f, 0.0f}, hull.orientation);
    const std::array<float, 3> length = game::collision::transformVector({0.0f, 0.0f, 1.0f}, hull.orientation);
    const float dx = at[0] - hull.body[0];
    const float dz = at[2] - hull.body[2];
    return {dx * side[0] + dz * side[2], dx * length[0] + dz * length[2]};
}

bool inHull(const FromHull& p) {
    return std::fabs(p.across) < syn::kVehicleWidth / 2.0f && std::fabs(p.along) < syn::kVehicleLength / 2.0f;
}

bool clearOfHull(const FromHull& p) {
    return std::fabs(p.across) > syn::kVehicleWidth / 2.0f + kClear ||
           std::fabs(p.along) > syn::kVehicleLength / 2.0f + kClear;
}

float distance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return std::hypot(a[0] - b[0], a[2] - b[2]);
}

TEST(VehicleSetDown, ThePlayerIsSeenInTheVehicleUntilTheActionKeyGetsHimOutOrElseHeWalks) {
    PlayedSession g;
    g.recording = false;
    ASSERT_TRUE(vehicle_route::takeTheControls(g).driving);
    VehicleRoute r;
    ASSERT_TRUE(vehicle_route::flyAndLeave(g, r));
    game::GameSession& s = g.s();
    const game::Perso& player = *g.player();
    const std::array<float, 3> setDown = s.persos.nodePosition(s.persos.playerSlot);
    const float setDownHeading = player.heading;

    // Each key a person tries, held and then let go. Where he does not move or turn, he must
    // be seen in the hull.
    const struct {
        const char* name;
        std::uint32_t word;
    } tried[] = {{"walk", syn::kForwardInput},
                 {"turn left", syn::kTurnLeftInput},
                 {"turn right", syn::kTurnRightInput}};
    bool free = false;
    for (const auto& key : tried) {
        for (int i = 0; i < kTrySteps; ++i) {
            g.step(key.word);
            const std::array<float, 3> at = s.persos.nodePosition(s.persos.playerSlot);
            const bool moved = distance(at, setDown) > 1.0f || std::fabs(player.heading - setDownHeading) > 0.5f;
            free = free || moved;
            const FromHull place = drawnFromHull(g);
            ASSERT_TRUE(moved || inHull(place))
                << key.name << " step " << i << ": seen beside the hull (" << place.across << " across, " << place.along
                << " along), yet the key does not move him";
        }
        g.step(0);
    }

    // Seated, the action key, tapped, gets him out. Then the walk key, pressed as soon as
    // the action key is let go and held: he steps clear of the hull and walks away from it.
    if (!free) {
        g.steps(4, syn::kActionInput);
        g.step(0);
    }
    const game::PasserSystem::Slot& hull = *s.crowd->cameraSlot();
    const float before = distance(s.persos.nodePosition(s.persos.playerSlot), hull.body);
    bool cleared = false;
    for (int i = 0; i < kOutSteps && !cleared; ++i) {
        g.step(syn::kForwardInput);
        cleared = clearOfHull(drawnFromHull(g));
    }
    const FromHull place = drawnFromHull(g);
    ASSERT_TRUE(cleared) << "out of the vehicle: " << place.across << " across, " << place.along << " along";
    EXPECT_EQ(player.mode, 1) << "walking";
    g.steps(kTrySteps, syn::kForwardInput);
    EXPECT_GT(distance(s.persos.nodePosition(s.persos.playerSlot), hull.body), before + kWalkedAway) << "he walks away";
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

}  // namespace
}  // namespace velmora::integration
