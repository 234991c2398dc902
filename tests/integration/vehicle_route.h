#pragma once

// The player's route to the flying vehicle in the yard and away from it, by keys only, for
// the tests that play it (vehicle_yard_test.cpp) or start from one of its moments.

#include <array>
#include <cmath>
#include <cstdint>

#include "tests/integration/game_route.h"
#include "tests/support/screen_keys.h"
#include "tests/support/synthetic_vehicle.h"

namespace velmora::integration::vehicle_route {

using Slot = game::PasserSystem::Slot;
namespace syn = testkit::synthetic;
using namespace testkit::keys;
using route::press;

constexpr std::uint32_t kLeaveInput = 0x20;

// A step with the drive's input as the game view gives it: the character globals' events.
inline void fly(PlayedSession& g, std::uint32_t input, int count) {
    for (int i = 0; i < count; ++i) {
        g.s().updater.inputEvents = input;
        g.step(input);
    }
    g.s().updater.inputEvents = 0;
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

inline std::uint32_t walkerTable(game::Perso& p) {
    if (!p.control || !p.moveGraph || !p.control->current.valid()) return 0;
    return p.moveGraph->tables[static_cast<std::size_t>(p.control->current.table)].id;
}

// Screen 9 on its inventory; left twice to the tab bar, up to the slider tab; right to its
// actions, where Return calls the vehicle to the player; then it comes and parks (`parked`).
inline void callTheVehicle(PlayedSession& g, VehicleRoute& r) {
    game::GameSession& s = g.s();
    game::PasserSystem& crowd = *s.crowd;
    game::I2dScreens& screens = *s.interfaceScreens;
    if (!screens.open(kSneakScreen, -1, -1)) return;
    for (int i = 0; i < 20; ++i) press(g, 0);  // past the screen's input hold-off
    for (const std::uint32_t key : {kLeft, kLeft, kUp, kRight, kReturn}) press(g, key);
    r.called = crowd.cameraIndex == 0 && crowd.cameraState() == 2 && !screens.slotPresent(kSneakScreen);
    r.arrivalArea = crowd.arrivalArea;
    for (int i = 0; i < 600 && crowd.cameraState() == 2; ++i) {
        g.step(0);
        r.followed = r.followed || s.cameraSystem->live().mode == 8;
    }
    r.parked = crowd.cameraState() == 1;
}

// From beside the parked vehicle up to the controls taken (`driving`).
inline void boardAndTakeTheControls(PlayedSession& g, VehicleRoute& r) {
    game::GameSession& s = g.s();
    game::PasserSystem& crowd = *s.crowd;
    game::I2dScreens& screens = *s.interfaceScreens;
    // In front of the vehicle, the action key.
    const Slot& vehicle = *crowd.cameraSlot();
    if (!g.walkTo(vehicle.body[0], vehicle.body[2] - 90.0f, 15.0f, 400)) return;
    g.steps(5);
    g.step(syn::kActionInput);
    r.boardTable = walkerTable(*g.player());
    r.boardMode = g.player()->mode;
    r.boardState = crowd.cameraState();
    for (int i = 0; i < 30 && !screens.slotPresent(kVehicleScreen); ++i) g.step(0);
    r.screenOpened = screens.slotPresent(kVehicleScreen);
    r.enteredState = crowd.cameraState();
    if (!r.screenOpened) return;

    // The vehicle's screen opens on its actions: right to the controls, Return takes them.
    for (int i = 0; i < 20; ++i) press(g, 0);
    press(g, kRight);
    press(g, kReturn);
    r.driving = s.sliderDrive->on && !screens.slotPresent(kVehicleScreen);
}

// From the yard up to the controls taken (`driving`).
inline VehicleRoute takeTheControlsInTheYard(PlayedSession& g) {
    VehicleRoute r;
    if (!g.walkTo(0.0f, 1600.0f, 20.0f, 400)) return r;
    callTheVehicle(g, r);
    if (r.parked) boardAndTakeTheControls(g, r);
    return r;
}

// A new game, up to the controls taken.
inline VehicleRoute takeTheControls(PlayedSession& g) {
    if (!route::startInYard(g)) return {};
    return takeTheControlsInTheYard(g);
}

// At the controls: the forward key flies it, the back key brakes and the leave key sets the
// player down; true once the drive is off.
inline bool flyAndLeave(PlayedSession& g, VehicleRoute& r) {
    game::GameSession& s = g.s();
    const std::array<float, 3> from = s.sliderDrive->position;
    fly(g, syn::kForwardInput, 40);
    r.flown = s.sliderDrive->position[0] - from[0];
    r.lateral = std::fabs(s.sliderDrive->position[2] - from[2]);
    for (int i = 0; i < 60 && std::fabs(s.sliderDrive->speed) >= 10.0f; ++i) fly(g, syn::kBackInput, 1);
    fly(g, kLeaveInput, 1);
    if (s.sliderDrive->on) return false;
    r.leftAtHeight = g.player()->position[1] - s.sliderDrive->position[1];
    r.seatTable = walkerTable(*g.player());
    r.seatMode = g.player()->mode;
    r.leftState = s.crowd->cameraState();
    return true;
}

inline VehicleRoute playVehicleRoute(PlayedSession& g) {
    VehicleRoute r = takeTheControls(g);
    if (!r.driving || !flyAndLeave(g, r)) return r;
    const game::PasserSystem& crowd = *g.s().crowd;
    g.steps(60);
    // Seated, the action key gets the player out; walking away, his back to it, gives the
    // vehicle back to the traffic once he is far enough.
    g.step(syn::kActionInput);
    g.steps(5);
    r.outMode = g.player()->mode;
    const std::array<float, 3> exit = g.player()->position;
    if (!g.walkTo(exit[0], exit[2] - 400.0f, 20.0f, 400)) return r;
    g.steps(5);
    r.walkedAwayState = crowd.cameraState();
    return r;
}

}  // namespace velmora::integration::vehicle_route
