// The player's flying vehicle in the game view's window, played by held keys only: the
// sneak screen's slider tab calls it to the yard's lane, the action key boards it, its
// screen hands over the controls and the flight keys fly it, the camera behind it.

#include <algorithm>
#include <array>
#include <cmath>

#include "game/characters/collision_geometry.h"
#include "game/session/screen_host.h"
#include "tests/app/yard_window.h"
#include "tests/support/screen_keys.h"
#include "tests/support/synthetic_vehicle.h"

namespace velmora::debug {
namespace {

using yard_window::Picture;
using yard_window::YardWindow;
namespace syn = testkit::synthetic;

using namespace testkit::keys;

// A key held for 4 steps, as a person taps it (about 130 ms), and let go for the next, so
// the next press is a new edge.
void press(GameView& view, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) yard_window::hold(view, word);
    yard_window::hold(view, 0);
}

// The drive's leave input, as the character globals' events give it.
constexpr std::uint32_t kLeaveInput = 0x20;

void idle(GameView& view, int steps) {
    for (int i = 0; i < steps; ++i) yard_window::hold(view, 0);
}

// The colours of the yard's ground textures as the window shows them under the yard's
// light: the lane's grey (no channel far from the others) and the pavement's sand (red
// over green over blue, well apart).
bool laneGrey(std::uint32_t p) {
    const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
    return std::max({r, g, b}) > 24 && std::max({r, g, b}) - std::min({r, g, b}) < 24 && !yard_window::lawn(p);
}

bool pavingSand(std::uint32_t p) {
    const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
    return r > g && g > b && r - b > 40;
}

// How many pixels of the rectangle of half-sides `w` and `h` around a world point's place
// in the picture pass `test`; -1 when the rectangle is not wholly in the picture.
int around(const Picture& picture, const yard_window::Camera& camera, const std::array<float, 3>& at, int w, int h,
           bool (*test)(std::uint32_t)) {
    const yard_window::ScreenPoint s = yard_window::project(camera, picture.width, picture.height, at);
    const int x = static_cast<int>(s.x);
    const int y = static_cast<int>(s.y);
    if (!s.inFront || s.x < 0.0f || s.y < 0.0f || x - w < 0 || y - h < 0 || x + w >= int(picture.width) ||
        y + h >= int(picture.height)) {
        return -1;
    }
    int count = 0;
    for (int dy = -h; dy <= h; ++dy) {
        for (int dx = -w; dx <= w; ++dx) {
            count += test(picture.at(static_cast<std::uint32_t>(x + dx), static_cast<std::uint32_t>(y + dy))) ? 1 : 0;
        }
    }
    return count;
}

// Tab opens the sneak screen on its inventory; left twice to the tab bar, up to the slider
// tab, right to its actions, where Return calls the vehicle to the player; then it comes and
// parks.
::testing::AssertionResult callTheVehicle(GameView& view) {
    game::I2dScreens& screens = *view.session->interfaceScreens;
    const game::PasserSystem& crowd = *view.session->crowd;
    press(view, syn::kSneakInput);
    for (int i = 0; i < 30 && !screens.slotPresent(kSneakScreen); ++i) idle(view, 1);
    if (!screens.slotPresent(kSneakScreen)) return ::testing::AssertionFailure() << "the sneak key opens no screen";
    idle(view, 20);  // past the screen's input hold-off
    for (const std::uint32_t key : {kLeft, kLeft, kUp, kRight, kReturn}) press(view, key);
    if (screens.slotPresent(kSneakScreen) || crowd.cameraIndex != 0 || crowd.cameraState() != 2)
        return ::testing::AssertionFailure() << "not called: camera object " << crowd.cameraIndex << ", state " << crowd.cameraState();
    for (int i = 0; i < 600 && crowd.cameraState() == 2; ++i) idle(view, 1);
    if (crowd.cameraState() != 1) return ::testing::AssertionFailure() << "not parked: state " << crowd.cameraState();
    return ::testing::AssertionSuccess();
}

// In front of the parked vehicle the action key boards it: its screen opens.
::testing::AssertionResult boardTheVehicle(GameView& view) {
    const game::PasserSystem::Slot& vehicle = *view.session->crowd->cameraSlot();
    if (!yard_window::walkTo(view, vehicle.body[0], vehicle.body[2] - 90.0f, 15.0f, 400))
        return ::testing::AssertionFailure() << "the player does not reach the vehicle";
    idle(view, 5);
    yard_window::hold(view, syn::kActionInput);
    const game::I2dScreens& screens = *view.session->interfaceScreens;
    for (int i = 0; i < 30 && !screens.slotPresent(kVehicleScreen); ++i) idle(view, 1);
    if (!screens.slotPresent(kVehicleScreen)) return ::testing::AssertionFailure() << "boarding opens no vehicle screen";
    return ::testing::AssertionSuccess();
}

TEST_F(YardWindow, TheFlyingVehicleIsCalledBoardedAndFlownByKeysAndSeenFromBehind) {
    GameView view;
    ASSERT_TRUE(open(view)) << view.statusText;
    ASSERT_TRUE(yard_window::walkIntoYard(view, 1600.0f));
    game::GameSession& s = *view.session;
    game::I2dScreens& screens = *s.interfaceScreens;
    game::PasserSystem& crowd = *s.crowd;
    ASSERT_TRUE(callTheVehicle(view));

    // Boarded, the vehicle's screen opens on its actions; right goes to the controls and
    // Return takes them.
    ASSERT_TRUE(boardTheVehicle(view));
    EXPECT_EQ(crowd.cameraState(), 4);
    idle(view, 20);
    press(view, kRight);
    press(view, kReturn);
    ASSERT_TRUE(s.sliderDrive->on) << "the screen's controls start the drive";
    ASSERT_FALSE(screens.slotPresent(kVehicleScreen));

    // The forward key flies it along +x down the lane's far end.
    const std::array<float, 3> from = s.sliderDrive->position;
    for (int i = 0; i < 24; ++i) yard_window::hold(view, syn::kForwardInput);
    ASSERT_TRUE(s.sliderDrive->on);
    EXPECT_GT(s.sliderDrive->position[0] - from[0], 100.0f) << "the forward key flies it";
    EXPECT_LT(std::fabs(s.sliderDrive->position[2] - from[2]), 30.0f) << "along the lane";
    EXPECT_EQ(s.cameraSystem->live().mode, 8) << "the vehicle's camera";

    Picture flying;
    ASSERT_TRUE(yard_window::shoot(view, dir.path() / "flying.bmp", flying)) << view.lastError();
    ASSERT_EQ(flying.width, 640u);
    const yard_window::Camera camera = yard_window::liveCamera(view);
    // The camera rides behind and above the vehicle: its hull fills the lower middle of the
    // picture, under the horizon.
    int hull = 0;
    for (std::uint32_t y = 300; y < 480; ++y) {
        for (std::uint32_t x = 200; x < 360; ++x) hull += yard_window::figure(flying.at(x, y)) ? 1 : 0;
    }
    EXPECT_GT(hull, 160 * 180 / 2) << "the hull below the camera";

    // The ground under the horizon, at known points seen with the vehicle's camera: the
    // lane it flies down is grey, the lawn beyond the lane green.
    const std::array<float, 3> d = s.sliderDrive->position;
    struct Ground {
        const char* what;
        std::array<float, 3> at;
        bool (*test)(std::uint32_t);
    };
    const Ground grounds[] = {{"the lane ahead, left", {d[0] + 300.0f, -1.0f, 1850.0f}, laneGrey},
                              {"the lane ahead, right", {d[0] + 500.0f, -1.0f, 1700.0f}, laneGrey},
                              {"the lawn beyond the lane", {800.0f, 0.0f, 1300.0f}, yard_window::lawn},
                              {"the lawn farther on", {800.0f, 0.0f, 1450.0f}, yard_window::lawn}};
    for (const Ground& g : grounds) {
        const yard_window::ScreenPoint p = yard_window::project(camera, flying.width, flying.height, g.at);
        ASSERT_TRUE(p.inFront) << g.what;
        EXPECT_GT(p.y, yard_window::horizon(camera, flying)) << g.what << " lies under the horizon";
        EXPECT_GE(around(flying, camera, g.at, 4, 1, g.test), 24) << g.what;
    }
    // The passers' pavement, seen from the side far off as a narrow sand strip with the lane's
    // grey on both sides: along its middle line, a passer hiding a point now and then.
    int sand = 0;
    int besideGrey = 0;
    for (float z = syn::kPavementZ0 + 50.0f; z < syn::kPavementZ1 - 20.0f; z += 50.0f) {
        const float middle = (syn::kPavementX0 + syn::kPavementX1) / 2.0f;
        sand += around(flying, camera, {middle, 0.0f, z}, 0, 0, pavingSand) > 0 ? 1 : 0;
        besideGrey += around(flying, camera, {syn::kPavementX0 - 60.0f, -1.0f, z}, 0, 0, laneGrey) > 0 ? 1 : 0;
        besideGrey += around(flying, camera, {syn::kPavementX1 + 60.0f, -1.0f, z}, 0, 0, laneGrey) > 0 ? 1 : 0;
    }
    EXPECT_GE(sand, 6) << "of 9 points along the pavement";
    EXPECT_GE(besideGrey, 14) << "of 18 points of the lane beside it";
    view.shutdown();
}

// Once the called vehicle has parked, the crowd gives the camera back to the player (mode 0)
// with a camera of the player's own: the lawn around the player, at known points between the
// camera and the player and beyond it, lies well under the horizon in the lawn's green.
TEST_F(YardWindow, AfterTheCalledVehicleParksTheCameraOnThePlayerShowsTheLawnUnderTheHorizon) {
    GameView view;
    ASSERT_TRUE(open(view)) << view.statusText;
    ASSERT_TRUE(yard_window::walkIntoYard(view, 1200.0f));
    // West along the passers' loop, where the lawn lies all round (the lane and the pavement
    // are farther north and east).
    ASSERT_TRUE(yard_window::walkTo(view, -300.0f, 1200.0f, 15.0f, 400));
    ASSERT_TRUE(callTheVehicle(view));
    idle(view, 61);  // the camera's move back to the player
    game::GameSession& s = *view.session;
    ASSERT_EQ(s.cameraSystem->live().mode, 0) << "the crowd's camera on the player";

    Picture picture;
    ASSERT_TRUE(yard_window::shoot(view, dir.path() / "parked.bmp", picture)) << view.lastError();
    const yard_window::Camera camera = yard_window::liveCamera(view);
    const std::array<float, 3> at = view.session->persos.player()->position;
    // Along the camera's way over the ground, from the player.
    const float dx = at[0] - camera.eye[0];
    const float dz = at[2] - camera.eye[2];
    const float length = std::hypot(dx, dz);
    ASSERT_GT(length, 10.0f) << "the camera stands back from the player";
    const float fx = dx / length, fz = dz / length;
    const float edge = yard_window::horizon(camera, picture);
    int lawnSeen = 0;
    int points = 0;
    // Near the camera the picture spans less of the ground to either side.
    for (const float along : {-0.4f * length, 80.0f, 160.0f}) {
        for (const float side : {along < 0.0f ? -20.0f : -60.0f, along < 0.0f ? 20.0f : 60.0f}) {
            const std::array<float, 3> ground = {at[0] + fx * along + fz * side, 0.0f, at[2] + fz * along - fx * side};
            ASSERT_LT(ground[2], syn::kLaneApproachZ0) << "south of the lane";
            ASSERT_LT(ground[0], syn::kPavementX0 - syn::kPavementSide) << "west of the lane beside the pavement";
            const yard_window::ScreenPoint p = yard_window::project(camera, picture.width, picture.height, ground);
            ASSERT_TRUE(p.inFront) << along << ", " << side;
            // A camera at the player's feet would see the ground edge-on, along the horizon.
            EXPECT_GT(p.y, edge + 30.0f) << along << ", " << side << " lies well under the horizon";
            ++points;
            // A passer on the loop may stand in front of a point now and then.
            lawnSeen += around(picture, camera, ground, 4, 1, yard_window::lawn) >= 20 ? 1 : 0;
        }
    }
    EXPECT_GE(lawnSeen, points - 1) << "of " << points << " points on the lawn";
    view.shutdown();
}


// Points of the hull's deck well inside its outline, from its middle: across it (its x) and
// along it (its z); the deck lies this far over the place the hull is drawn at.
constexpr float kInHullAcross = syn::kVehicleWidth / 2.0f - 10.0f;
constexpr float kInHullAlong = syn::kVehicleLength / 2.0f - 20.0f;
constexpr float kDeckHeight = 8.0f;
// The traffic's machines fly the lane the vehicle sets down on, a machine's height over it,
// and through its place one after another: one within this distance of its middle may hide
// the player seated there from the camera over him.
constexpr float kMachineReach = 60.0f;

// The player's skin as the window shows it, lit or in shade: red well above green and blue
// (the machines' orange keeps more green, the passers' purple more blue).
bool playerRed(std::uint32_t p) {
    const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
    return r > 24 && 5 * g < 2 * r && 5 * b < 2 * r;
}

// The ground the player walks on: the lawn or the lane.
bool ground(std::uint32_t p) { return yard_window::lawn(p) || laneGrey(p); }

// The player in a picture taken with the game's camera as a follow camera shows him: his
// figure in view, small, not against the eye; and the ground ahead of him (where he faces),
// a little to either side of him, in view beyond him, higher in the picture than his feet,
// as seen from behind him (a passer may stand in front of one side).
::testing::AssertionResult seenFromBehind(const Picture& picture, const yard_window::Camera& camera, const game::Perso& p) {
    const std::array<float, 3> body = {p.position[0], p.position[1] - 8.0f, p.position[2]};
    const int ink = around(picture, camera, body, 3, 3, playerRed);
    if (ink < 20) return ::testing::AssertionFailure() << "his figure shows " << ink << " of 49 pixels";
    int red = 0;
    for (const std::uint32_t pixel : picture.pixels) red += playerRed(pixel) ? 1 : 0;
    if (red * 12 > static_cast<int>(picture.pixels.size())) {
        return ::testing::AssertionFailure() << "his figure fills " << red << " pixels of the picture";
    }
    const float fx = std::sin(p.heading * 0.017453292f);
    const float fz = -std::cos(p.heading * 0.017453292f);
    const float feetY = p.position[1] + syn::kHipHeight;
    const std::array<float, 3> feet = {p.position[0], feetY, p.position[2]};
    const yard_window::ScreenPoint feetAt = yard_window::project(camera, picture.width, picture.height, feet);
    int floors = 0;
    for (const float side : {-50.0f, 50.0f}) {
        const std::array<float, 3> ahead = {p.position[0] + 150.0f * fx - side * fz, feetY, p.position[2] + 150.0f * fz + side * fx};
        const yard_window::ScreenPoint aheadAt = yard_window::project(camera, picture.width, picture.height, ahead);
        if (!aheadAt.inFront || !feetAt.inFront || !(aheadAt.y < feetAt.y - 10.0f)) {
            return ::testing::AssertionFailure() << "the ground ahead of him at " << aheadAt.y << " (in front "
                                                 << aheadAt.inFront << "), his feet at " << feetAt.y;
        }
        floors += around(picture, camera, ahead, 4, 1, ground) >= 20 ? 1 : 0;
    }
    if (floors == 0) return ::testing::AssertionFailure() << "no ground ahead of him";
    return ::testing::AssertionSuccess();
}

// The game's own camera once the called vehicle has parked: it moves from the vehicle over
// to the player and takes him from behind, and stays behind him as he walks to the vehicle.
TEST_F(YardWindow, AfterTheCalledVehicleParksTheFollowCameraShowsThePlayerFromBehind) {
    GameView view;
    ASSERT_TRUE(open(view)) << view.statusText;
    ASSERT_TRUE(yard_window::walkIntoYard(view, 1600.0f));
    ASSERT_TRUE(callTheVehicle(view));
    game::GameSession& s = *view.session;
    const game::CameraSystem& cameras = *s.cameraSystem;
    for (int i = 0; i < 61 && cameras.transitionActive; ++i) idle(view, 1);
    ASSERT_EQ(cameras.live().mode, 0) << "the crowd's camera on the player";
    ASSERT_FALSE(cameras.transitionActive);
    const game::Perso& player = *s.persos.player();

    Picture parked;
    ASSERT_TRUE(yard_window::shoot(view, dir.path() / "parked.bmp", parked)) << view.lastError();
    EXPECT_TRUE(seenFromBehind(parked, yard_window::liveCamera(view), player)) << "parked";

    // On the way to the vehicle: turned toward it, then eight steps.
    const game::PasserSystem::Slot& vehicle = *s.crowd->cameraSlot();
    const auto toward = [&] {
        return testkit::headingToward(vehicle.body[0] - player.position[0], vehicle.body[2] - 90.0f - player.position[2]);
    };
    for (int i = 0; i < 120; ++i) yard_window::hold(view, testkit::steerInput(toward() - player.heading) & ~syn::kForwardInput);
    int walked = 0;
    for (int i = 0; i < 20 && walked < 8; ++i) {
        const std::uint32_t word = testkit::steerInput(toward() - player.heading);
        yard_window::hold(view, word);
        walked += (word & syn::kForwardInput) != 0 ? 1 : 0;
    }
    ASSERT_EQ(walked, 8);
    Picture walking;
    ASSERT_TRUE(yard_window::shoot(view, dir.path() / "walking.bmp", walking)) << view.lastError();
    EXPECT_TRUE(seenFromBehind(walking, yard_window::liveCamera(view), player)) << "walking to the vehicle";
    view.shutdown();
}

// Idles until no machine of the traffic is within kMachineReach of `at`.
::testing::AssertionResult machinesPass(GameView& view, const std::array<float, 3>& at) {
    const game::PasserSystem& crowd = *view.session->crowd;
    const auto near = [&] {
        for (int i = 0; i < game::PasserSystem::kTrafficCount; ++i) {
            const std::int32_t slot = crowd.traffic[static_cast<std::size_t>(i)].slot;
            if (i == crowd.cameraIndex || slot < 0) continue;
            const std::array<float, 3>& body = crowd.slots[static_cast<std::size_t>(slot)].body;
            if (std::hypot(body[0] - at[0], body[2] - at[2]) < kMachineReach) return true;
        }
        return false;
    };
    for (int i = 0; i < 300 && near(); ++i) idle(view, 1);
    if (near()) return ::testing::AssertionFailure() << "a machine stays near the vehicle";
    return ::testing::AssertionSuccess();
}

// Set down by the vehicle, the player is seen seated in its hull in the camera the drive
// leaves waiting over him; the action key gets him out beside the hull, and once he has
// walked away from it, the follow camera takes him from behind.
TEST_F(YardWindow, LeftByTheVehicleThePlayerStandsBesideItAndIsThenFollowedFromBehind) {
    GameView view;
    ASSERT_TRUE(open(view)) << view.statusText;
    ASSERT_TRUE(yard_window::walkIntoYard(view, 1600.0f));
    game::GameSession& s = *view.session;
    const game::PasserSystem& crowd = *s.crowd;
    ASSERT_TRUE(callTheVehicle(view));
    const game::PasserSystem::Slot& vehicle = *crowd.cameraSlot();
    ASSERT_TRUE(boardTheVehicle(view));
    idle(view, 20);
    press(view, kRight);
    press(view, kReturn);
    ASSERT_TRUE(s.sliderDrive->on) << "the screen's controls start the drive";
    for (int i = 0; i < 24; ++i) yard_window::hold(view, syn::kForwardInput);
    for (int i = 0; i < 60 && std::fabs(s.sliderDrive->speed) >= 10.0f; ++i) yard_window::hold(view, syn::kBackInput);
    yard_window::hold(view, kLeaveInput);
    ASSERT_FALSE(s.sliderDrive->on) << "the leave key sets him down";
    const game::CameraSystem& cameras = *s.cameraSystem;
    for (int i = 0; i < 61 && cameras.transitionActive; ++i) idle(view, 1);
    ASSERT_EQ(cameras.live().mode, 17);
    ASSERT_FALSE(cameras.transitionActive);
    const game::Perso& player = *s.persos.player();
    const auto bodyOf = [&] {
        return std::array<float, 3>{player.position[0], player.position[1] - 8.0f, player.position[2]};
    };

    // Seated, seen from over him: his figure in the middle of the hull, which hides the
    // lane round him.
    ASSERT_TRUE(machinesPass(view, vehicle.body));
    Picture seated;
    ASSERT_TRUE(yard_window::shoot(view, dir.path() / "seated.bmp", seated)) << view.lastError();
    const yard_window::Camera over = yard_window::liveCamera(view);
    const std::array<float, 3> middle = {vehicle.body[0], bodyOf()[1], vehicle.body[2]};
    EXPECT_GE(around(seated, over, middle, 3, 3, playerRed), 40) << "his figure in the middle of the hull";
    const std::array<float, 3> across = game::collision::transformVector({1.0f, 0.0f, 0.0f}, vehicle.orientation);
    const std::array<float, 3> along = game::collision::transformVector({0.0f, 0.0f, 1.0f}, vehicle.orientation);
    for (const float a : {-kInHullAcross, kInHullAcross}) {
        for (const float b : {-kInHullAlong, kInHullAlong}) {
            const std::array<float, 3>& hull = vehicle.renderPosition;
            const std::array<float, 3> deck = {hull[0] + a * across[0] + b * along[0], hull[1] - kDeckHeight,
                                               hull[2] + a * across[2] + b * along[2]};
            EXPECT_LE(around(seated, over, deck, 2, 2, laneGrey), 2)
                << "the hull round him, " << a << " across, " << b << " along";
        }
    }

    // The action key gets him out: he stands beside the hull, whole, and the hull, over the
    // lane at its place, is empty.
    press(view, syn::kActionInput);
    idle(view, 12);
    ASSERT_EQ(player.mode, 1) << "out of the vehicle";
    ASSERT_EQ(cameras.live().mode, 17) << "the camera still waits";
    Picture out;
    ASSERT_TRUE(yard_window::shoot(view, dir.path() / "out.bmp", out)) << view.lastError();
    const yard_window::Camera waiting = yard_window::liveCamera(view);
    EXPECT_GE(around(out, waiting, bodyOf(), 3, 3, playerRed), 40) << "his figure";
    EXPECT_LE(around(out, waiting, vehicle.renderPosition, 3, 3, laneGrey), 3) << "the hull hides the lane";
    EXPECT_LE(around(out, waiting, vehicle.renderPosition, 3, 3, playerRed), 3) << "nobody in the hull";

    // Away with his back to it until the follow camera has taken over.
    const std::array<float, 3> exit = player.position;
    for (int i = 0; i < 400 && cameras.live().mode == 17; ++i) {
        const float dx = exit[0] - player.position[0];
        const float dz = exit[2] - 400.0f - player.position[2];
        yard_window::hold(view, testkit::steerInput(testkit::headingToward(dx, dz) - player.heading));
    }
    ASSERT_EQ(cameras.live().mode, 0) << "the follow camera once he strayed from the waiting one";
    for (int i = 0; i < 61 && cameras.transitionActive; ++i) idle(view, 1);
    ASSERT_FALSE(cameras.transitionActive);
    Picture followed;
    ASSERT_TRUE(yard_window::shoot(view, dir.path() / "followed.bmp", followed)) << view.lastError();
    EXPECT_TRUE(seenFromBehind(followed, yard_window::liveCamera(view), player)) << "walked away";
    view.shutdown();
}

}  // namespace
}  // namespace velmora::debug
