#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/crowd/slider_drive.h"
#include "tests/game/crowd/crowd_fixture.h"

namespace velmora::game {
namespace {

using Vec3 = SliderDrive::Vec3;
using Point = std::array<float, 2>;  // x, z
using Body = SliderDrive::Body;

constexpr float kVehicleY = -30.0f;
constexpr float kClearDepth = 39.37008f;

// A drive over a bare crowd, its hooks filled by each case: the ground under a point is
// named by `groundAt` ("" is nothing hit), and every probe is kept.
struct BareDrive {
    crowd_testing::CrowdWorld world;
    TrafficCameraHost host;
    SliderDrive drive{world.crowd, host};
    std::function<std::string(float x, float z)> groundAt = [](float, float) { return std::string("OPpiste"); };
    std::vector<Vec3> probes;

    BareDrive() {
        drive.groundPickHook = [this](float x, float y, float z, SliderDrive::Ground& ground) {
            probes.push_back({x, y, z});
            ground.name = groundAt(x, z);
            return !ground.name.empty();
        };
        drive.position = {0.0f, kVehicleY, 0.0f};
    }

    // Passer i on a slot of its own, at `at`, walking along `direction`.
    void passerAt(int i, const Vec3& at, const Vec3& direction = {0.0f, 0.0f, 1.0f}) {
        PasserSystem& crowd = world.crowd;
        if (crowd.passers.empty()) {
            crowd.passers.assign(PasserSystem::kPasserCount, {});
            crowd.slots.assign(PasserSystem::kSlotCount, {});
        }
        crowd.passers[static_cast<std::size_t>(i)].slot = i;
        crowd.slots[static_cast<std::size_t>(i)].body = at;
        crowd.slots[static_cast<std::size_t>(i)].direction = direction;
    }
};

// Turning changes the heading by h x r, the other way round while reversing; stopped, the
// vehicle turns as when moving forwards.
TEST(SliderDriveContact, SteeringTurnsTheOtherWayWhileReversing) {
    struct Case {
        std::uint32_t input;
        float speed;
        float heading;
    };
    const float h = 0.5f;
    for (const Case& c : {Case{SliderDrive::kTurnLeft, 5.0f, 97.5f}, Case{SliderDrive::kTurnLeft, -5.0f, 102.5f},
                          Case{SliderDrive::kTurnRight, 5.0f, 102.5f}, Case{SliderDrive::kTurnRight, -5.0f, 97.5f},
                          Case{SliderDrive::kTurnRight, 0.0f, 102.5f}}) {
        SCOPED_TRACE(c.input * 100 + c.speed);
        BareDrive w;
        w.drive.heading = 100.0f;
        w.drive.speed = c.speed;
        w.drive.updateMotion(h, c.input);
        EXPECT_FLOAT_EQ(w.drive.heading, c.heading);
    }
}

// The vehicle strikes the first traffic object (other than itself) within 1.5 x its size
// on both axes and closer than that by sqrt(dx^2 + 2 dz^2). When the two overlap and the
// contact point lies over a lane, it is set at the contact point and thrown off by two
// thirds of the closing speed; the object keeps its speed (7 x 256 when it had none).
TEST(SliderDriveContact, StrikingTrafficThrowsTheVehicleOffTheObject) {
    struct Case {
        const char* what;
        Vec3 vehicle;
        float heading;
        Point velocity;
        Body machine;
        const char* ground;
        int struck;        // -1 none
        bool bounces;
        Point position;    // x, z after
        Point newVelocity; // vx, vz after
        float speed;
        float kept;        // the speed the object keeps
    };
    // Size 20: a reach of 30. Straight behind the object along its line the overlap limit
    // is sqrt(2 (15^2) + 675 (1 + 1)) = sqrt(1800).
    const float contact = std::sqrt(1800.0f);
    const Body alongX{{0.0f, kVehicleY, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.0f, 20.0f};
    const Body alongZ{{0.0f, kVehicleY, 0.0f}, {0.0f, 0.0f, 1.0f}, 512.0f, 20.0f};
    const Case cases[] = {
        // At rest: s = 7, closing speed 7, the velocity loses 14/3 along +x.
        {"into a still object", {10.0f, kVehicleY, 0.0f}, 90.0f, {0.0f, 0.0f}, alongX, "OPpiste", 3, true,
         {contact, 0.0f}, {-14.0f / 3.0f, 0.0f}, -14.0f / 3.0f, 1792.0f},
        // s = 2 against vz = 3: closing speed 5; "X" begins a lane name here too.
        {"into a moving object", {0.0f, kVehicleY, 12.0f}, 0.0f, {0.0f, 3.0f}, alongZ, "Xroad", 3, true,
         {0.0f, contact}, {0.0f, 3.0f - 10.0f / 3.0f}, 3.0f - 10.0f / 3.0f, 512.0f},
        {"contact over the lawn", {10.0f, kVehicleY, 0.0f}, 90.0f, {0.0f, 0.0f}, alongX, "lawn", 3, false,
         {10.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, 0.0f},
        // Both headings across the line between them: the limit is sqrt(450) < 25.
        {"side by side", {25.0f, kVehicleY, 0.0f}, 0.0f, {0.0f, 0.0f}, alongZ, "OPpiste", 3, false,
         {25.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, 0.0f},
        {"beyond the reach on x", {31.0f, kVehicleY, 0.0f}, 90.0f, {0.0f, 0.0f}, alongX, "OPpiste", -1, false,
         {31.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, 0.0f},
        // Within the box but sqrt(2 x 22^2) = 31.1 is not within the reach.
        {"beyond the reach on z", {0.0f, kVehicleY, 22.0f}, 0.0f, {0.0f, 0.0f}, alongZ, "OPpiste", -1, false,
         {0.0f, 22.0f}, {0.0f, 0.0f}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BareDrive w;
        w.groundAt = [&c](float, float) { return std::string(c.ground); };
        // The driven object 0 stands where object 3 does: it is never struck. Object 5 is
        // struck too, but it comes later.
        std::map<int, Body> machines{{0, c.machine}, {3, c.machine}, {5, c.machine}};
        w.drive.trafficBody = [&machines](int i, Body& body) {
            const auto it = machines.find(i);
            if (it == machines.end()) return false;
            body = it->second;
            return true;
        };
        std::vector<std::pair<int, float>> kept;
        w.drive.setTrafficSpeed = [&kept](int i, float speed) { kept.emplace_back(i, speed); };
        w.drive.driven = 0;
        w.drive.position = c.vehicle;
        w.drive.heading = c.heading;
        w.drive.vx = c.velocity[0];
        w.drive.vz = c.velocity[1];
        w.drive.resolveCollision();
        EXPECT_EQ(w.drive.lastStruck, c.struck);
        EXPECT_NEAR(w.drive.position[0], c.position[0], 1e-4f);
        EXPECT_FLOAT_EQ(w.drive.position[1], kVehicleY);
        EXPECT_NEAR(w.drive.position[2], c.position[1], 1e-4f);
        EXPECT_NEAR(w.drive.vx, c.newVelocity[0], 1e-4f);
        EXPECT_NEAR(w.drive.vz, c.newVelocity[1], 1e-4f);
        EXPECT_NEAR(w.drive.speed, c.speed, 1e-4f);
        EXPECT_EQ(w.drive.collisionTimer, c.bounces ? 40 : 0);
        if (c.bounces) {
            EXPECT_EQ(kept, (std::vector<std::pair<int, float>>{{3, c.kept}}));
            // The contact point was probed at the vehicle's height.
            ASSERT_EQ(w.probes.size(), 1u);
            EXPECT_FLOAT_EQ(w.probes[0][1], kVehicleY);
        } else {
            EXPECT_TRUE(kept.empty());
        }
    }
}

TEST(SliderDriveContact, NoTrafficIsStruckDuringARecoilOrWithoutADrivenObject) {
    for (const bool recoil : {true, false}) {
        BareDrive w;
        const Body still{{0.0f, kVehicleY, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.0f, 20.0f};
        w.drive.trafficBody = [&still](int i, Body& body) {
            body = still;
            return i == 3;
        };
        w.drive.driven = recoil ? 0 : -1;
        w.drive.recoil = recoil ? 2 : 0;
        w.drive.position = {10.0f, kVehicleY, 0.0f};
        w.drive.resolveCollision();
        EXPECT_EQ(w.drive.lastStruck, -1) << recoil;
        EXPECT_FLOAT_EQ(w.drive.position[0], 10.0f) << recoil;
    }
}

// The wall test runs round a square of half-side 60 about the vehicle. With the identity
// orientation its corners are C0 (-60, -60), C1 (60, -60), C2 (60, 60), C3 (-60, 60) in
// (x, z), and edge k runs from Ck to Ck+1. Each case gives the hit point of each edge
// tested forwards and backwards, and the corners under which the ground is gone.
struct WallCase {
    const char* what;
    std::array<std::optional<Point>, 4> forwards;
    std::array<std::optional<Point>, 4> backwards;
    std::array<bool, 4> groundGone;
    Point shift;     // of the vehicle's x and z
    Point velocity;  // vx, vz after, from (2, 4)
    float turn;      // of the heading and of the drift
};

void runWallCase(const WallCase& c, float speed = 5.0f, float* speedAfter = nullptr) {
    BareDrive w;
    const std::array<Point, 4> corners{{{-60.0f, -60.0f}, {60.0f, -60.0f}, {60.0f, 60.0f}, {-60.0f, 60.0f}}};
    w.drive.objectMatrix = [](SliderDrive::Mat3& m) {
        m = kIdentity3;
        return true;
    };
    const auto edgeOf = [&corners](const Vec3& from, const Vec3& to) {
        for (std::size_t k = 0; k < 4; ++k) {
            const Point& a = corners[k];
            const Point& b = corners[(k + 1) % 4];
            if (from[0] == a[0] && from[2] == a[1] && to[0] == b[0] && to[2] == b[1]) return std::pair{k, true};
            if (from[0] == b[0] && from[2] == b[1] && to[0] == a[0] && to[2] == a[1]) return std::pair{k, false};
        }
        ADD_FAILURE() << "a segment off the square";
        return std::pair{std::size_t{0}, true};
    };
    int tests = 0;
    w.drive.segmentHitHook = [&](const Vec3& from, const Vec3& to, Vec3& hit) {
        EXPECT_FLOAT_EQ(from[1], kVehicleY);
        EXPECT_FLOAT_EQ(to[1], kVehicleY);
        ++tests;
        const auto [k, forwards] = edgeOf(from, to);
        const std::optional<Point>& p = forwards ? c.forwards[k] : c.backwards[k];
        if (!p) return false;
        hit = {(*p)[0], kVehicleY, (*p)[1]};
        return true;
    };
    w.groundAt = [&](float x, float z) {
        for (std::size_t k = 0; k < 4; ++k) {
            if (c.groundGone[k] && x == corners[k][0] && z == corners[k][1]) return std::string();
        }
        return std::string("OPpiste");
    };
    w.drive.heading = 30.0f;
    w.drive.speed = speed;
    w.drive.vx = 2.0f;
    w.drive.vz = 4.0f;
    w.drive.computeObstruction();
    EXPECT_EQ(tests, 8) << "each edge both ways";
    for (const Vec3& probe : w.probes) EXPECT_FLOAT_EQ(probe[1], kVehicleY - kClearDepth);
    EXPECT_NEAR(w.drive.position[0], c.shift[0], 1e-4f);
    EXPECT_FLOAT_EQ(w.drive.position[1], kVehicleY);
    EXPECT_NEAR(w.drive.position[2], c.shift[1], 1e-4f);
    EXPECT_NEAR(w.drive.vx, c.velocity[0], 1e-4f);
    EXPECT_NEAR(w.drive.vz, c.velocity[1], 1e-4f);
    EXPECT_FLOAT_EQ(w.drive.heading, 30.0f + c.turn);
    EXPECT_FLOAT_EQ(w.drive.drift, c.turn);
    if (speedAfter != nullptr) *speedAfter = w.drive.speed;
}

// The wall line and the corner that goes through it, by the edges hit: the vehicle moves
// half the way from the corner to its foot on the line, and keeps 0.95 of its velocity
// along the line.
TEST(SliderDriveContact, AWallPushesTheCornerThroughItHalfWayBack) {
    constexpr float kDiagonal = 2.85f;  // 0.95 x (2 + 4) / sqrt 2 on each axis
    const std::optional<Point> none;
    const std::array<bool, 4> solid{};
    const WallCase cases[] = {
        // From edge 0's point (40, -60) to edge 1's (60, -40); C1's foot is (50, -50).
        {"edges 0 and 1: corner C1", {Point{40, -60}, Point{60, -40}, none, none}, {}, solid, {-5, 5},
         {kDiagonal, kDiagonal}, 0},
        // From edge 2's point (40, 60) to edge 1's (60, 40); C2's foot is (50, 50).
        {"edges 1 and 2: corner C2", {none, Point{60, 40}, Point{40, 60}, none}, {}, solid, {-5, -5},
         {-0.95f, 0.95f}, 0},
        // Edge 3's point is 30 from C0: C1 goes through the line z = -30.
        {"edges 1 and 3 near C0: corner C1", {none, Point{60, -30}, none, Point{-60, -30}}, {}, solid, {0, 15},
         {1.9f, 0}, 0},
        // Edge 3's point is 90 from C0: C2 goes through the line z = 30.
        {"edges 1 and 3 far from C0: corner C2", {none, Point{60, 30}, none, Point{-60, 30}}, {}, solid, {0, -15},
         {1.9f, 0}, 0},
        // From edge 3's point (-60, 40) to edge 2's (-40, 60); C3's foot is (-50, 50).
        {"edges 2 and 3: corner C3", {none, none, Point{-40, 60}, Point{-60, 40}}, {}, solid, {5, -5},
         {kDiagonal, kDiagonal}, 0},
        // Edge 0's point is 40 from C0: C0 goes through the line x = -20.
        {"edges 0 and 2 near C0: corner C0", {Point{-20, -60}, none, Point{-20, 60}, none}, {}, solid, {20, 0},
         {0, 3.8f}, 0},
        // Edge 0's point is 80 from C0: C1 goes through the line x = 20.
        {"edges 0 and 2 far from C0: corner C1", {Point{20, -60}, none, Point{20, 60}, none}, {}, solid, {-20, 0},
         {0, 3.8f}, 0},
        // The backward test comes later: its point (-20, -60), near C0, is the one kept.
        {"edge 0 both ways: the later point", {Point{30, -60}, none, Point{-20, 60}, none},
         {Point{-20, -60}, none, none, none}, solid, {20, 0}, {0, 3.8f}, 0},
        {"edge 0 backwards only", {none, none, Point{-20, 60}, none}, {Point{-20, -60}, none, none, none}, solid,
         {20, 0}, {0, 3.8f}, 0},
        // From edge 0's point (-40, -60) to edge 3's (-60, -40); C0's foot is (-50, -50).
        {"edges 3 and 0: corner C0", {Point{-40, -60}, none, none, Point{-60, -40}}, {}, solid, {5, 5},
         {-0.95f, 0.95f}, 0},
        // A lone edge gives a line along it and no corner: without a corner over nothing,
        // nothing goes through.
        {"edge 1 alone over solid ground", {none, Point{60, 10}, none, none}, {}, solid, {0, 0}, {2, 4}, 0},
        // The first corner over nothing goes through: C0 to the line x = 60.
        {"edge 1 alone, C0 over nothing", {none, Point{60, 10}, none, none}, {}, {true, false, false, false},
         {60, 0}, {0, 3.8f}, -2},
        {"edge 2 alone, C1 over nothing", {none, none, Point{0, 60}, none}, {}, {false, true, false, false},
         {0, 60}, {1.9f, 0}, 2},
        {"edge 3 alone, C1 over nothing", {none, none, none, Point{-60, 0}}, {}, {false, true, false, false},
         {-60, 0}, {0, 3.8f}, 2},
        {"edge 0 alone, C2 over nothing", {Point{0, -60}, none, none, none}, {}, {false, false, true, false},
         {0, -60}, {1.9f, 0}, -2},
        {"no edge hit", {}, {}, {true, true, false, false}, {0, 0}, {2, 4}, 0},
    };
    for (const WallCase& c : cases) {
        SCOPED_TRACE(c.what);
        runWallCase(c);
    }
}

// The heading turns by 2 away from the ground that is gone: -2 when C1 stands over ground
// and C0 not, or C3 and not C2; else +2 when C0 and not C1, or C2 and not C3.
TEST(SliderDriveContact, AWallTurnsTheHeadingAwayFromTheMissingGround) {
    const std::optional<Point> none;
    // A wall across edge 1, its line x = 60; the first corner over nothing goes to it.
    const std::array<std::optional<Point>, 4> edge1{none, Point{60, 10}, none, none};
    const WallCase cases[] = {
        {"C0 gone", edge1, {}, {true, false, false, false}, {60, 0}, {0, 3.8f}, -2},
        {"C1 gone", edge1, {}, {false, true, false, false}, {0, 0}, {0, 3.8f}, 2},
        {"C2 gone", edge1, {}, {false, false, true, false}, {0, 0}, {0, 3.8f}, -2},
        {"C3 gone", edge1, {}, {false, false, false, true}, {60, 0}, {0, 3.8f}, 2},
        {"C1 and C2 gone", edge1, {}, {false, true, true, false}, {0, 0}, {0, 3.8f}, -2},
        {"C0 and C3 gone", edge1, {}, {true, false, false, true}, {60, 0}, {0, 3.8f}, -2},
        {"C2 and C3 gone", edge1, {}, {false, false, true, true}, {0, 0}, {0, 3.8f}, 0},
    };
    for (const WallCase& c : cases) {
        SCOPED_TRACE(c.what);
        runWallCase(c);
    }
    // A standing vehicle pushed off a wall is given a speed of 0.01; one that is not
    // pushed keeps standing.
    float after = -1.0f;
    runWallCase(cases[0], 0.0f, &after);
    EXPECT_FLOAT_EQ(after, 0.01f);
    runWallCase({"no wall", {}, {}, {true, true, true, true}, {0, 0}, {2, 4}, 0}, 0.0f, &after);
    EXPECT_EQ(after, 0.0f);
}

// The square follows the object's orientation: its right axis is the matrix's first row and
// its forward axis the third (the row vector times the matrix), so turned a quarter round
// the corners are probed at (60, -60), (60, 60), (-60, 60), (-60, -60).
TEST(SliderDriveContact, TheWallSquareTurnsWithTheObject) {
    BareDrive w;
    w.drive.objectMatrix = [](SliderDrive::Mat3& m) {
        m = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f};
        return true;
    };
    std::vector<std::pair<Point, Point>> segments;
    w.drive.segmentHitHook = [&segments](const Vec3& from, const Vec3& to, Vec3& hit) {
        segments.emplace_back(Point{from[0], from[2]}, Point{to[0], to[2]});
        hit = {from[0], from[1], from[2]};
        return segments.size() == 1;
    };
    w.drive.computeObstruction();
    ASSERT_EQ(segments.size(), 8u);
    EXPECT_EQ(segments[0], (std::pair{Point{60, -60}, Point{60, 60}}));
    EXPECT_EQ(segments[1], (std::pair{Point{60, 60}, Point{60, -60}}));
    ASSERT_EQ(w.probes.size(), 4u);
    const std::array<Point, 4> expected{{{60, -60}, {60, 60}, {-60, 60}, {-60, -60}}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(w.probes[k][0], expected[k][0]) << k;
        EXPECT_FLOAT_EQ(w.probes[k][2], expected[k][1]) << k;
    }
}

// The passer in the way: the first within 300 (in 3D) ahead of the vehicle (its direction
// at a cosine below -0.5 with the velocity over the speed) standing on ground named "O".
// The vehicle at the origin moves along -z (velocity (0, 10)).
TEST(SliderDriveContact, ThePasserInTheWayIsTheFirstAheadOnPassersGround) {
    struct Case {
        const char* what;
        Vec3 at;
        const char* ground;
        bool found;
    };
    const Case cases[] = {
        {"ahead on O", {0, kVehicleY, -200}, "O", true},
        {"ahead at the reach", {0, kVehicleY, -300}, "O", true},
        {"ahead beyond the reach", {0, kVehicleY, -301}, "O", false},
        {"ahead on a lane", {0, kVehicleY, -200}, "OP", false},
        {"ahead on ground named otherwise", {0, kVehicleY, -200}, "Oa", false},
        {"behind", {0, kVehicleY, 200}, "O", false},
        // cos = -0.894 and -0.447: only the first is ahead enough.
        {"ahead aside", {100, kVehicleY, -200}, "O", true},
        {"too far aside", {200, kVehicleY, -100}, "O", false},
        // 200 ahead but 250 above: 320 away.
        {"far above", {0, kVehicleY - 250, -200}, "O", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BareDrive w;
        w.drive.vz = 10.0f;
        w.drive.speed = 10.0f;
        w.groundAt = [&c](float, float) { return std::string(c.ground); };
        w.passerAt(7, c.at);
        EXPECT_EQ(w.drive.findSightBlocker(), c.found ? 8 : 0);
        // The ground is probed where the passer stands, when at all.
        for (const Vec3& probe : w.probes) EXPECT_EQ(probe, c.at);
    }
    BareDrive w;
    w.drive.vz = 10.0f;
    w.drive.speed = 10.0f;
    w.groundAt = [](float, float z) { return std::string(z < -250.0f ? "O" : "OPpiste"); };
    w.passerAt(2, {0, kVehicleY, -100});  // ahead but over a lane
    w.passerAt(9, {0, kVehicleY, -280});
    w.passerAt(4, {0, kVehicleY, -260});
    EXPECT_EQ(w.drive.findSightBlocker(), 5) << "the first one in order";
    w.drive.vz = 0.0f;
    w.drive.speed = 0.0f;
    EXPECT_EQ(w.drive.findSightBlocker(), 0) << "a standing vehicle has nobody in its way";
}

// With k = 2 x the vehicle's radius (40), (dx, dz) from the passer to the vehicle, g its
// length, (px, pz) the passer's direction and (m, o) = k (dz, -dx) / g: the vehicle steps
// aside by (m, o) / 15 when (dx - g px, dz - g pz) is within k, that is when the passer,
// walking g on, comes within k of it.
TEST(SliderDriveContact, AVehicleStepsAsideOfAPasserWalkingAtIt) {
    struct Case {
        const char* what;
        Vec3 vehicle;
        Vec3 direction;
        Point shift;
    };
    const Case cases[] = {
        {"walking straight at it", {0, kVehicleY, 100}, {0, 0, 1}, {40.0f / 15.0f, 0}},
        // (dx, dz) = (30, 40), g = 50, (m, o) = (32, -24); (30, -10) is within 40.
        {"walking past near it", {30, kVehicleY, 40}, {0, 0, 1}, {32.0f / 15.0f, -24.0f / 15.0f}},
        {"walking across", {0, kVehicleY, 100}, {1, 0, 0}, {0, 0}},
        {"walking away", {0, kVehicleY, 100}, {0, 0, -1}, {0, 0}},
        {"on the same spot", {0, kVehicleY, 0}, {0, 0, 1}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BareDrive w;
        w.drive.ownRadius = [] { return 20.0f; };
        w.passerAt(0, {0, kVehicleY, 0}, c.direction);
        w.drive.position = c.vehicle;
        w.drive.avoidBlocker(1);
        EXPECT_NEAR(w.drive.position[0], c.vehicle[0] + c.shift[0], 1e-5f);
        EXPECT_FLOAT_EQ(w.drive.position[1], kVehicleY);
        EXPECT_NEAR(w.drive.position[2], c.vehicle[2] + c.shift[1], 1e-5f);
    }
    BareDrive w;
    w.drive.ownRadius = [] { return 20.0f; };
    w.passerAt(0, {0, kVehicleY, 0});
    w.drive.position = {0, kVehicleY, 100};
    w.drive.avoidBlocker(2);
    EXPECT_EQ(w.drive.position, (Vec3{0, kVehicleY, 100})) << "a passer without a slot is nobody";
}

// The border search halves its step four times from the midpoint, back towards `from`
// after a probe over a lane and on towards `to` otherwise, probing 39.37008 below the
// vehicle.
TEST(SliderDriveContact, TheBorderSearchHalvesTowardsTheLanesEdge) {
    struct Case {
        const char* what;
        std::function<std::string(float x, float z)> ground;
        Point out;
        std::vector<float> probed;  // x of each probe
    };
    const Case cases[] = {
        {"a lane beyond x = 5", [](float x, float) { return std::string(x > 5.0f ? "X" : "lawn"); }, {5.5f, 0},
         {8, 4, 6, 5}},
        {"nothing below", [](float, float) { return std::string(); }, {15.5f, 0}, {8, 12, 14, 15}},
        {"a lane everywhere", [](float, float) { return std::string("OPpiste"); }, {0.5f, 0}, {8, 4, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BareDrive w;
        w.groundAt = c.ground;
        Point out{-1, -1};
        w.drive.findClearPos({0, 0}, {16, 0}, out);
        EXPECT_FLOAT_EQ(out[0], c.out[0]);
        EXPECT_FLOAT_EQ(out[1], c.out[1]);
        ASSERT_EQ(w.probes.size(), c.probed.size());
        for (std::size_t k = 0; k < c.probed.size(); ++k) {
            EXPECT_FLOAT_EQ(w.probes[k][0], c.probed[k]) << k;
            EXPECT_FLOAT_EQ(w.probes[k][1], kVehicleY - kClearDepth) << k;
        }
    }
    // Along z, from the far end back: the same halving on the other axis.
    BareDrive w;
    w.groundAt = [](float, float z) { return std::string(z < 10.0f ? "X" : "lawn"); };
    Point out{};
    w.drive.findClearPos({3, 16}, {3, 0}, out);
    EXPECT_FLOAT_EQ(out[0], 3.0f);
    EXPECT_FLOAT_EQ(out[1], 9.5f);
}

}  // namespace
}  // namespace velmora::game
