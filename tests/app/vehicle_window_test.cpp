// The player's flying vehicle in the game view's window, played by held keys only: the
// sneak screen's slider tab calls it to the yard's lane, the action key boards it, its
// screen hands over the controls and the flight keys fly it, the camera behind it.

#include <algorithm>
#include <array>
#include <cmath>

#include "game/session/screen_host.h"
#include "tests/app/yard_window.h"
#include "tests/support/synthetic_vehicle.h"

namespace velmora::debug {
namespace {

using yard_window::Picture;
using yard_window::YardWindow;
namespace syn = testkit::synthetic;

// The interface's keys under the default bindings, as the screens read them.
constexpr std::uint32_t kLeft = 0x1;
constexpr std::uint32_t kRight = 0x2;
constexpr std::uint32_t kUp = 0x4;
constexpr std::uint32_t kReturn = 0x10;
constexpr std::int32_t kSneakScreen = 9;
constexpr std::int32_t kVehicleScreen = 7;

// A key held for one step and let go for the next, so the next press is a new edge.
void press(GameView& view, std::uint32_t word) {
    yard_window::hold(view, word);
    yard_window::hold(view, 0);
}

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

// The picture's row of a point on the ground far ahead of the camera: the horizon.
float horizon(const yard_window::Camera& camera, const Picture& picture) {
    const float dx = camera.target[0] - camera.eye[0];
    const float dz = camera.target[2] - camera.eye[2];
    const float length = std::hypot(dx, dz);
    const std::array<float, 3> far = {camera.eye[0] + dx / length * 1.0e5f, 0.0f, camera.eye[2] + dz / length * 1.0e5f};
    return yard_window::project(camera, picture.width, picture.height, far).y;
}

TEST_F(YardWindow, TheFlyingVehicleIsCalledBoardedAndFlownByKeysAndSeenFromBehind) {
    GameView view;
    ASSERT_TRUE(open(view)) << view.statusText;
    ASSERT_TRUE(yard_window::walkIntoYard(view, 1600.0f));
    game::GameSession& s = *view.session;
    game::I2dScreens& screens = *s.interfaceScreens;
    game::PasserSystem& crowd = *s.crowd;

    // Tab opens the sneak screen on its inventory; left twice to the tab bar, up to the
    // slider tab, right to its actions, where Return calls the vehicle to the player.
    press(view, syn::kSneakInput);
    for (int i = 0; i < 30 && !screens.slotPresent(kSneakScreen); ++i) idle(view, 1);
    ASSERT_TRUE(screens.slotPresent(kSneakScreen)) << "the sneak key opens its screen";
    idle(view, 20);  // past the screen's input hold-off
    for (const std::uint32_t key : {kLeft, kLeft, kUp, kRight, kReturn}) press(view, key);
    ASSERT_FALSE(screens.slotPresent(kSneakScreen));
    ASSERT_EQ(crowd.cameraIndex, 0);
    ASSERT_EQ(crowd.cameraState(), 2) << "called";
    for (int i = 0; i < 600 && crowd.cameraState() == 2; ++i) idle(view, 1);
    ASSERT_EQ(crowd.cameraState(), 1) << "parked";

    // In front of the parked vehicle the action key boards it; its screen opens on its
    // actions, right goes to the controls and Return takes them.
    const game::PasserSystem::Slot& vehicle = *crowd.cameraSlot();
    ASSERT_TRUE(yard_window::walkTo(view, vehicle.body[0], vehicle.body[2] - 90.0f, 15.0f, 400));
    idle(view, 5);
    yard_window::hold(view, syn::kActionInput);
    for (int i = 0; i < 30 && !screens.slotPresent(kVehicleScreen); ++i) idle(view, 1);
    ASSERT_TRUE(screens.slotPresent(kVehicleScreen)) << "boarding opens the vehicle's screen";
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
        EXPECT_GT(p.y, horizon(camera, flying)) << g.what << " lies under the horizon";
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

}  // namespace
}  // namespace velmora::debug
