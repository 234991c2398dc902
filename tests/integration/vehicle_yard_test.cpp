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
#include "tests/integration/build_digests.h"
#include "tests/support/crowd_paths.h"
#include "tests/support/screen_keys.h"
#include "tests/support/synthetic_vehicle.h"

namespace velmora::integration {
namespace {

using Slot = game::PasserSystem::Slot;
namespace syn = testkit::synthetic;

constexpr std::uint32_t kLeaveInput = 0x20;
using namespace testkit::keys;
using route::press;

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
    ASSERT_TRUE(route::startInYard(g));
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

// The player's own route to the vehicle and away from it, by keys only: the sneak
// screen's slider tab calls the vehicle to the player with a destination picked from its
// list; beside the parked vehicle the action key boards it through the player's move graph,
// whose boarding move readies the vehicle and opens its screen; there the controls are
// taken, the forward key flies it, the leave key sets the player down seated, and the
// action key gets the player out.
struct VehicleRoute {
    bool called = false;     // the slider tab's destination sent the vehicle
    bool followed = false;   // the camera followed the coming vehicle
    bool parked = false;
    int arrivalArea = -1;
    std::uint32_t boardTable = 0;  // the player's table right after the action key
    std::int32_t boardMode = 0;
    int boardState = 0;
    bool screenOpened = false;  // the boarding move opened the vehicle's screen
    int enteredState = 0;
    bool driving = false;
    float flown = 0.0f;
    float lateral = 0.0f;
    float leftAtHeight = 0.0f;  // the player's height less the drive's, as it left
    std::uint32_t seatTable = 0;
    std::int32_t seatMode = 0;
    int leftState = 0;
    std::int32_t outMode = 0;
    int walkedAwayState = -1;
};

std::uint32_t walkerTable(game::Perso& p) {
    if (!p.control || !p.moveGraph || !p.control->current.valid()) return 0;
    return p.moveGraph->tables[static_cast<std::size_t>(p.control->current.table)].id;
}

// Up to the controls taken (`driving`).
VehicleRoute takeTheControls(PlayedSession& g) {
    VehicleRoute r;
    game::GameSession& s = g.s();
    game::PasserSystem& crowd = *s.crowd;
    if (!route::startInYard(g) || !g.walkTo(0.0f, 1600.0f, 20.0f, 400)) return r;

    // Screen 9 on its inventory; left twice to the tab bar, up to the slider tab; right to
    // its actions, where Return calls the vehicle to the player.
    game::I2dScreens& screens = *s.interfaceScreens;
    if (!screens.open(kSneakScreen, -1, -1)) return r;
    for (int i = 0; i < 20; ++i) press(g, 0);  // past the screen's input hold-off
    for (const std::uint32_t key : {kLeft, kLeft, kUp, kRight, kReturn}) press(g, key);
    r.called = crowd.cameraIndex == 0 && crowd.cameraState() == 2 && !screens.slotPresent(kSneakScreen);
    r.arrivalArea = crowd.arrivalArea;
    for (int i = 0; i < 600 && crowd.cameraState() == 2; ++i) {
        g.step(0);
        r.followed = r.followed || s.cameraSystem->live().mode == 8;
    }
    r.parked = crowd.cameraState() == 1;
    if (!r.parked) return r;

    // In front of the vehicle, the action key.
    const Slot& vehicle = *crowd.cameraSlot();
    if (!g.walkTo(vehicle.body[0], vehicle.body[2] - 90.0f, 15.0f, 400)) return r;
    g.steps(5);
    g.step(syn::kActionInput);
    r.boardTable = walkerTable(*g.player());
    r.boardMode = g.player()->mode;
    r.boardState = crowd.cameraState();
    for (int i = 0; i < 30 && !screens.slotPresent(kVehicleScreen); ++i) g.step(0);
    r.screenOpened = screens.slotPresent(kVehicleScreen);
    r.enteredState = crowd.cameraState();
    if (!r.screenOpened) return r;

    // The vehicle's screen opens on its actions: right to the controls, Return takes them.
    for (int i = 0; i < 20; ++i) press(g, 0);
    press(g, kRight);
    press(g, kReturn);
    r.driving = s.sliderDrive->on && !screens.slotPresent(kVehicleScreen);
    return r;
}

VehicleRoute playVehicleRoute(PlayedSession& g) {
    VehicleRoute r = takeTheControls(g);
    if (!r.driving) return r;
    game::GameSession& s = g.s();
    game::PasserSystem& crowd = *s.crowd;

    const std::array<float, 3> from = s.sliderDrive->position;
    fly(g, syn::kForwardInput, 40);
    r.flown = s.sliderDrive->position[0] - from[0];
    r.lateral = std::fabs(s.sliderDrive->position[2] - from[2]);
    for (int i = 0; i < 60 && std::fabs(s.sliderDrive->speed) >= 10.0f; ++i) fly(g, syn::kBackInput, 1);
    fly(g, kLeaveInput, 1);
    if (s.sliderDrive->on) return r;
    r.leftAtHeight = g.player()->position[1] - s.sliderDrive->position[1];
    r.seatTable = walkerTable(*g.player());
    r.seatMode = g.player()->mode;
    r.leftState = crowd.cameraState();
    g.steps(60);
    // Seated, the action key gets the player out; walking away and looking back gives the
    // vehicle back to the traffic.
    g.step(syn::kActionInput);
    g.steps(5);
    r.outMode = g.player()->mode;
    const std::array<float, 3> exit = g.player()->position;
    if (!g.walkTo(exit[0], exit[2] - 400.0f, 20.0f, 400)) return r;
    // Turned back to look at it from there.
    const std::array<float, 3> at = g.player()->position;
    const std::array<float, 3> left = crowd.cameraSlot()->body;
    g.face(PlayedSession::headingToward(left[0] - at[0], left[2] - at[2]), 120);
    g.steps(5);
    r.walkedAwayState = crowd.cameraState();
    return r;
}

TEST(VehicleInTheYard, TheSneakScreenCallsTheVehicleTheActionKeyBoardsItAndItFlies) {
    PlayedSession g;
    const VehicleRoute r = playVehicleRoute(g);
    game::GameSession& s = g.s();
    const game::PasserSystem& crowd = *s.crowd;
    ASSERT_TRUE(r.called) << "the slider tab's destination sent the vehicle";
    EXPECT_EQ(r.arrivalArea, -1) << "called to the player, no destination";
    EXPECT_TRUE(r.followed) << "the camera followed the vehicle";
    ASSERT_TRUE(r.parked);
    // The action key boards: the player's graph runs its boarding table, whose move readies
    // the vehicle and opens its screen.
    EXPECT_EQ(r.boardTable, syn::kBoardTable);
    EXPECT_EQ(r.boardMode, 6);
    EXPECT_EQ(r.boardState, 3);
    ASSERT_TRUE(r.screenOpened);
    EXPECT_EQ(r.enteredState, 4);
    ASSERT_TRUE(r.driving) << "the screen's controls start the drive";
    // The forward key flies it along +x on its lane.
    EXPECT_GT(r.flown, 200.0f);
    EXPECT_LT(r.lateral, 30.0f);
    // Leaving sets the player at the vehicle's height less 33.149605, seated on its table,
    // the camera coming back over 60 steps; the action key then gets the player out.
    EXPECT_FLOAT_EQ(r.leftAtHeight, -33.149605f);
    EXPECT_EQ(r.seatTable, syn::kSeatTable);
    EXPECT_EQ(r.seatMode, 8);
    EXPECT_EQ(r.leftState, 7);
    EXPECT_EQ(s.crowdRequest.mode, 17);
    EXPECT_FLOAT_EQ(s.crowdRequest.duration, 60.0f);
    EXPECT_EQ(r.outMode, 1);
    EXPECT_EQ(r.walkedAwayState, 0) << "the vehicle went back to the traffic";
    EXPECT_TRUE(crowd.lastError.empty()) << crowd.lastError;
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

// A flight by keys from where the vehicle parked onto the passers' pavement and down along
// it, against the passers walking up it: each step the forward key while slow, and the
// turning key that brings the heading toward a point ahead on the pavement's middle line.
// `hideName` gives the drive the pavement's ground under another name.
struct PavementFlight {
    bool driving = false;
    int overPavement = 0;   // steps with the vehicle over the pavement
    int blocked = 0;        // of those, steps with a passer in its way
    float widest = 0.0f;    // the vehicle's farthest from the middle line over the pavement
    float closest = 1e9f;   // the nearest a passer on the pavement came to the vehicle
    float endZ = 0.0f;
};

constexpr float kPavementLineZ = 1850.0f;  // the way along the far end
constexpr float kPavementSpeed = 6.0f;

PavementFlight flyDownThePavement(PlayedSession& g, bool hideName) {
    PavementFlight f;
    const VehicleRoute r = takeTheControls(g);
    f.driving = r.driving;
    if (!r.driving) return f;
    game::SliderDrive& drive = *g.s().sliderDrive;
    if (hideName) {
        drive.groundPickHook = [pick = drive.groundPickHook](float x, float y, float z, game::SliderDrive::Ground& ground) {
            if (!pick(x, y, z, ground)) return false;
            if (ground.name == "O") ground.name = "pavement";
            return true;
        };
    }
    const float middle = (syn::kPavementX0 + syn::kPavementX1) / 2.0f;
    const auto onPavement = [](const std::array<float, 3>& p) {
        return p[0] > syn::kPavementX0 && p[0] < syn::kPavementX1 && p[2] > syn::kPavementZ0 && p[2] < syn::kPavementZ1;
    };
    for (int step = 0; step < 600 && drive.position[2] > syn::kPavementZ0 + 60.0f; ++step) {
        const float x = drive.position[0];
        const float z = drive.position[2];
        // The drive moves along minus (sin heading, cos heading).
        // Along the far end to the pavement's line, then down it.
        const float aimX = middle - x;
        const float aimZ = x < middle - 110.0f ? kPavementLineZ - z : -150.0f;
        const float want = std::atan2(-aimX, -aimZ) * 57.29578f;
        float turn = std::fmod(drive.heading - want + 540.0f, 360.0f) - 180.0f;
        std::uint32_t input = std::fabs(drive.speed) < kPavementSpeed ? syn::kForwardInput : 0u;
        if (turn > 2.0f) input |= kLeft;
        if (turn < -2.0f) input |= kRight;
        if (onPavement(drive.position)) {
            ++f.overPavement;
            if (drive.findSightBlocker() != 0) ++f.blocked;
            f.widest = std::max(f.widest, std::fabs(drive.position[0] - middle));
            for (const game::PasserSystem::Passer& passer : g.s().crowd->passers) {
                if (passer.slot < 0) continue;
                const std::array<float, 3>& b = g.s().crowd->slots[static_cast<std::size_t>(passer.slot)].body;
                if (!onPavement(b)) continue;
                f.closest = std::min(f.closest, std::hypot(b[0] - drive.position[0], b[2] - drive.position[2]));
            }
        }
        fly(g, input, 1);
    }
    f.endZ = drive.position[2];
    return f;
}

// The pavement under the passers' way north is named "O": flying down it against them, the
// vehicle sidesteps each one in its way; the same flight over ground of another name goes
// straight through them.
TEST(VehicleInTheYard, FlyingDownThePavementTheVehicleSidestepsThePassersInItsWay) {
    PavementFlight seen[2];
    for (const bool hideName : {false, true}) {
        PlayedSession g;
        g.recording = false;
        seen[hideName ? 1 : 0] = flyDownThePavement(g, hideName);
        EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
    }
    const PavementFlight& avoided = seen[0];
    const PavementFlight& control = seen[1];
    ASSERT_TRUE(avoided.driving);
    ASSERT_TRUE(control.driving);
    // Under another name the vehicle flies down the pavement's middle through the passers.
    EXPECT_GT(control.overPavement, 40);
    EXPECT_EQ(control.blocked, 0);
    EXPECT_LT(control.closest, 20.0f);
    EXPECT_LT(control.widest, 5.0f);
    // Named "O", the passers ahead are seen and the vehicle steps aside, off the middle line,
    // keeping clear of them.
    EXPECT_GT(avoided.blocked, 5);
    EXPECT_GT(avoided.widest, 20.0f);
    EXPECT_GT(avoided.closest, 60.0f);
    // Stepped aside, it finds lane under all its corners beside the pavement and flies on
    // to the pavement's near end rather than stalling at its edge.
    EXPECT_LT(avoided.endZ, syn::kPavementZ0 + 60.0f);
    EXPECT_LT(control.endZ, syn::kPavementZ0 + 60.0f);
}

// The vehicle's flight is part of the per-step digest: played twice it gives the same
// digests at every step, and the optimised build's run (given the sanitizer run's digests
// in VELMORA_DIGEST_REFERENCE, with ".vehicle" added) matches it too.
TEST(GameDeterminism, AVehicleFlightPlaysTheSameWayInEveryBuild) {
    std::vector<std::vector<game::SessionDigest>> runs;
    for (int run = 0; run < 2; ++run) {
        PlayedSession g;
        const VehicleRoute r = playVehicleRoute(g);
        ASSERT_TRUE(r.driving);
        runs.push_back(g.digests);
    }
    std::set<std::uint32_t> crowdDigests;
    for (const game::SessionDigest& d : runs[0]) crowdDigests.insert(d.crowd);
    EXPECT_GT(crowdDigests.size(), runs[0].size() / 2) << "the digest follows the vehicle";
    const auto difference = game::firstDifference(runs[0], runs[1]);
    EXPECT_FALSE(difference) << difference->step << " " << difference->field;
    checkAgainstOtherBuilds(runs[0], ".vehicle");
}

}  // namespace
}  // namespace velmora::integration
