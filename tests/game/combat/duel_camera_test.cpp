/*
 * Tests the duel camera rig by recomputing its expected eye and target in double precision and
 * comparing them within kTolerance. orbit models the orbit camera from the two fighter positions,
 * and pulledIn models the final horizontal pull of the eye toward the target. Rig wires a Duel to
 * a character system fixture with fighters 0 and 1 in slots 0 and 1 and a frame delta of 1, so
 * each updateCameraRig call advances one tick. The tests cover the plain orbit, easing toward it,
 * geometry hits, the throw sweep and its ten-tick return, replay passes, the fall bob and
 * degenerate or missing inputs.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/combat/duel.h"
#include "tests/game/characters/perso_system_fixture.h"

namespace velmora::game {
namespace {

using Vec3 = std::array<float, 3>;
using DVec = std::array<double, 3>;

constexpr double kPi = 3.14159265358979323846;
// The rig works in float, so results are compared within 2e-3 of the double model.
constexpr double kTolerance = 2e-3;

// The orbit camera computed here in double from its definition.
struct Orbit {
    DVec eye;
    DVec target;
    double angle;
    double radius;
};

DVec midpoint(const Vec3& a, const Vec3& b) { return {(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0}; }

double length(const DVec& a, const DVec& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The angle is the heading from a to b in degrees plus 90, plus the offset for a high camera or
// -70 for a low one. The radius grows with the fighter distance d as (d + 157.48032) * 0.6516126.
// For a = (0,0,0) and b = (100,0,0) on a high camera with offset 25, this gives an angle of 115
// and a radius of about 167.78.
Orbit orbit(const Vec3& a, const Vec3& b, bool high, double offset, double eyeHeight, double targetHeight) {
    const DVec mid = midpoint(a, b);
    const double d = length({a[0], a[1], a[2]}, {b[0], b[1], b[2]});
    const double angle = (high ? offset : -70.0) + std::atan2(b[2] - a[2], b[0] - a[0]) * 180.0 / kPi + 90.0;
    const double radius = (d + 157.48032) * 0.6516126;
    // Both cameras share this base height above the midpoint. The low eye sits 59.05512 below the
    // high one, and the low target stays at the base height without targetHeight.
    const double h = mid[1] + 5.9055123 + 9.8425198;
    Orbit o;
    o.angle = angle;
    o.radius = radius;
    o.eye = {mid[0] - std::cos(angle * kPi / 180.0) * radius, high ? h + eyeHeight : h + eyeHeight - 59.05512,
             mid[2] - std::sin(angle * kPi / 180.0) * radius};
    o.target = {mid[0], high ? h + targetHeight : h, mid[2]};
    return o;
}

// The eye moved 9.8425198 toward the target, horizontally, by its distance to the midpoint.
DVec pulledIn(const DVec& base, const DVec& target, const DVec& mid) {
    // The direction toward the target is divided by the eye's distance from the midpoint, not from
    // the target. The height stays unchanged.
    const double d = length(mid, base);
    return {base[0] + (target[0] - base[0]) / d * 9.8425198, base[1], base[2] + (target[2] - base[2]) / d * 9.8425198};
}

void expectNear(const Vec3& actual, const DVec& expected, const char* what) {
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], kTolerance) << what << " axis " << i;
}

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

struct Rig : testfix::PersoSystemFixture {
    CharacterHost host;
    CharacterUpdater updater{system, host};
    Duel duel;

    Rig() {
        duel.persos = &system;
        duel.updater = &updater;
        duel.duelFighters[0].slot = 0;
        duel.duelFighters[1].slot = 1;
        // A frame delta of 1 makes every update one full tick of easing, interpolation and bob.
        updater.frameDelta = 1.0f;
    }
    void place(const Vec3& player, const Vec3& opponent) {
        slot(0).position = player;
        slot(1).position = opponent;
    }
    // Reads positions from the system's characters, so the result follows any place call.
    DVec mid() const { return midpoint(system.persos[0].position, system.persos[1].position); }
};

struct Placement {
    Vec3 player;
    Vec3 opponent;
};

// The placements point the fighters along different headings, at different heights and at
// different separations, so the angle and radius formulas are exercised in several quadrants.
const Placement kPlacements[] = {
    {{0.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}},
    {{-40.0f, 12.0f, 300.0f}, {25.0f, 20.0f, 220.0f}},
    {{500.0f, -30.0f, -500.0f}, {500.0f, -30.0f, -650.0f}},
    {{7.0f, 3.0f, 9.0f}, {-61.0f, 3.0f, 44.0f}},
};

TEST(DuelCameraRig, OrbitAroundTheFighters) {
    for (const bool high : {true, false}) {
        for (const Placement& p : kPlacements) {
            Rig rig;
            rig.place(p.player, p.opponent);
            rig.duel.cameraHigh = high ? 1 : 0;
            // Offset 25 and both heights are passed identically to the model below, and cameraHigh
            // chooses which branch of the model applies.
            rig.duel.updateOrbitCamera(false, 25.0f, -9.8425198f, -13.779528f);
            const Orbit o = orbit(p.player, p.opponent, high, 25.0, -9.8425198, -13.779528);
            SCOPED_TRACE(testing::Message() << "high " << high << " player " << p.player[0] << "," << p.player[2]);
            expectNear(rig.duel.rigEye, o.eye, "eye");
            expectNear(rig.duel.rigTarget, o.target, "target");
            EXPECT_NEAR(rig.duel.orbitAngle, o.angle, kTolerance);
            EXPECT_NEAR(rig.duel.orbitRadius, o.radius, kTolerance);
            // fighterDistance is the full three-dimensional distance, height difference included.
            EXPECT_NEAR(rig.duel.fighterDistance, length({p.player[0], p.player[1], p.player[2]},
                                                          {p.opponent[0], p.opponent[1], p.opponent[2]}),
                        kTolerance);
        }
    }
}

// A rig update eases the eye half-way and the target a tenth of the way to the orbit across
// the ground; heights follow at once; then the eye is pulled in.
TEST(DuelCameraRig, UpdateEasesTowardTheOrbitAndPullsTheEyeIn) {
    for (const Placement& p : kPlacements) {
        Rig rig;
        rig.place(p.player, p.opponent);
        const Vec3 eye0{30.0f, 70.0f, -80.0f};
        const Vec3 target0{-10.0f, 5.0f, 20.0f};
        rig.duel.rigEye = eye0;
        rig.duel.rigTarget = target0;
        rig.duel.updateCameraRig();
        // A rig update is modelled as a high orbit with offset 0 and the same eye and target
        // heights as the first test.
        const Orbit o = orbit(p.player, p.opponent, true, 0.0, -9.8425198, -13.779528);
        const DVec eased{o.eye[0] * 0.5 + eye0[0] * 0.5, o.eye[1], o.eye[2] * 0.5 + eye0[2] * 0.5};
        const DVec target{o.target[0] * 0.1 + target0[0] * 0.9, o.target[1], o.target[2] * 0.1 + target0[2] * 0.9};
        EXPECT_EQ(rig.duel.cameraMode, Duel::kCameraOrbit);
        expectNear(rig.duel.rigTarget, target, "target");
        // The pull uses the eased target, not the orbit target.
        expectNear(rig.duel.rigEye, pulledIn(eased, target, rig.mid()), "eye");
    }
}

// With geometry in the way the eye starts from the hit point and, close to the fighters,
// drops by the height of the 118.11024 sphere around them, at most 98.4252 (high camera)
// or 59.05512.
TEST(DuelCameraRig, GeometryHitPullsTheEyeInAndDown) {
    struct Case {
        Vec3 hitOffset;  // from the midpoint
        bool high;
        bool drops;
    };
    const Case cases[] = {
        {{200.0f, 0.0f, 0.0f}, true, false},  {{0.0f, 0.0f, -130.0f}, false, false},
        {{40.0f, 0.0f, 30.0f}, true, true},   {{40.0f, 0.0f, 30.0f}, false, true},
        {{5.0f, 0.0f, 0.0f}, true, true},     {{-90.0f, 0.0f, 10.0f}, false, true},
    };
    // One placement with the fighters at different heights serves for every hit.
    const Placement p = kPlacements[1];
    for (const Case& c : cases) {
        // Both rigs settle on the orbit first, so that the target is at the midpoint.
        Rig free;
        Rig blocked;
        for (Rig* rig : {&free, &blocked}) {
            rig->place(p.player, p.opponent);
            rig->duel.cameraHigh = c.high ? 1 : 0;
            // Two hundred updates let the easing converge, and both rigs then take exactly one
            // more update, so free gives the unblocked result of the same tick.
            for (int k = 0; k < 200; ++k) rig->duel.updateCameraRig();
        }
        free.duel.updateCameraRig();
        const DVec mid = blocked.mid();
        // The hit lies on the ground plane, height 0, offset from the midpoint only across the
        // ground.
        const Vec3 hit{static_cast<float>(mid[0] + c.hitOffset[0]), 0.0f, static_cast<float>(mid[2] + c.hitOffset[2])};
        // The segment test reports a hit at the chosen point on every query.
        blocked.duel.segmentTest = [&](const Vec3&, const Vec3&, Vec3& out) {
            out = hit;
            return true;
        };
        blocked.duel.updateCameraRig();

        const DVec target{free.duel.rigTarget[0], free.duel.rigTarget[1], free.duel.rigTarget[2]};
        // The expected eye keeps the unblocked height, takes the hit's ground position and is
        // pulled in toward the target.
        const DVec eye = pulledIn({hit[0], free.duel.rigEye[1], hit[2]}, target, mid);
        const double l = length(mid, eye);
        const double limit = c.high ? 98.4252 : 59.05512;
        // 13950.028 is 118.11024 squared, so the drop is the sphere's height above the ground
        // circle at distance l. At l = 50 that is about 107, which is capped to 98.4252 for a high
        // camera or 59.05512 for a low one.
        const double drop = l < 118.11024 ? std::min(limit, std::sqrt(std::max(0.0, 13950.028 - l * l))) : 0.0;
        SCOPED_TRACE(testing::Message() << "hit " << c.hitOffset[0] << "," << c.hitOffset[2] << " high " << c.high);
        expectNear(blocked.duel.rigEye, {eye[0], eye[1] - drop, eye[2]}, "eye");
        EXPECT_EQ(drop > 0.0, c.drops);
        // The drop from the unblocked height never exceeds the cap.
        EXPECT_LE(free.duel.rigEye[1] - blocked.duel.rigEye[1], limit + kTolerance);
    }
}

TEST(DuelCameraRig, ThrowSweepThenEasesBackOverTenTicks) {
    Rig rig;
    rig.place(kPlacements[0].player, kPlacements[0].opponent);
    std::vector<std::uint32_t> sites;
    rig.duel.random.override = [&](std::uint32_t site) {
        sites.push_back(site);
        // Every draw returns 675 here, which the rig turns into the 225-degree sweep checked
        // below.
        return 45 + 90 * 7;
    };
    rig.duel.updateCameraRig();
    // The orbit from one plain update is the base that the throw sweep starts from.
    const float orbitAngle = rig.duel.orbitAngle;
    const float orbitRadius = rig.duel.orbitRadius;

    rig.duel.duelFighters[0].state = Duel::kThrowingState;
    rig.duel.updateCameraRig();
    EXPECT_EQ(rig.duel.cameraMode, Duel::kCameraThrow);
    EXPECT_EQ(sites, std::vector<std::uint32_t>{Duel::kThrowSweepSite});
    // A thrower without a move has no sweep speed: the camera turns by the drawn 225 degrees.
    EXPECT_NEAR(rig.duel.orbitAngle, orbitAngle + 225.0f, kTolerance);
    const DVec mid = rig.mid();
    const double a = (orbitAngle + 225.0) * kPi / 180.0;
    // During the throw, the eye orbits 39.370079 beyond the orbit radius, and both the eye and the
    // target are raised by 9.8425198 above the midpoint.
    const DVec base{mid[0] - std::cos(a) * (orbitRadius + 39.370079), mid[1] + 9.8425198,
                    mid[2] - std::sin(a) * (orbitRadius + 39.370079)};
    const DVec target{mid[0], mid[1] + 9.8425198, mid[2]};
    expectNear(rig.duel.rigTarget, target, "target");
    expectNear(rig.duel.rigEye, pulledIn(base, target, mid), "eye");
    rig.duel.updateCameraRig();
    EXPECT_EQ(sites.size(), 1u);  // drawn once per throw

    rig.duel.duelFighters[0].state = 0;
    // After the throw ends, ten updates stay in the back mode, and the eleventh returns to the
    // orbit.
    for (int k = 1; k <= 10; ++k) {
        rig.duel.updateCameraRig();
        EXPECT_EQ(rig.duel.cameraMode, Duel::kCameraBack) << k;
    }
    rig.duel.updateCameraRig();
    EXPECT_EQ(rig.duel.cameraMode, Duel::kCameraOrbit);

    // Paused, the interpolation does not advance.
    rig.duel.duelFighters[1].state = Duel::kThrowingState;
    rig.duel.updateCameraRig();
    rig.duel.duelFighters[1].state = 0;
    // With a frame delta of 0, the back interpolation never accumulates time, so it never
    // finishes.
    rig.updater.frameDelta = 0.0f;
    for (int k = 0; k < 50; ++k) rig.duel.updateCameraRig();
    EXPECT_EQ(rig.duel.cameraMode, Duel::kCameraBack);
    EXPECT_EQ(rig.duel.interpolationElapsed, 0.0f);
}

TEST(DuelCameraRig, ReplayPassesCircleTheFighters) {
    Rig rig;
    const Placement p = kPlacements[3];
    rig.place(p.player, p.opponent);
    // Replay angles are based on an orbit with no offset and no height adjustments.
    const Orbit fresh = orbit(p.player, p.opponent, true, 0.0, 0.0, 0.0);
    rig.updater.duelFreeze = 1;
    // The first pass starts 45 degrees before that angle and advances 3 degrees per update.
    const double pass1[] = {fresh.angle - 45.0, fresh.angle - 42.0, fresh.angle - 39.0};
    for (const double angle : pass1) {
        rig.duel.updateCameraRig();
        EXPECT_EQ(rig.duel.cameraMode, Duel::kCameraReplay);
        EXPECT_NEAR(rig.duel.orbitAngle, angle, kTolerance);
        EXPECT_NEAR(rig.duel.orbitRadius, 118.11024, kTolerance);
        const DVec mid = rig.mid();
        const double a = angle * kPi / 180.0;
        // The replay eye circles at radius 118.11024, 19.685039 above the midpoint, while the
        // target stays on the midpoint, so the pull runs straight toward it.
        const DVec base{mid[0] - std::cos(a) * 118.11024, mid[1] + 19.685039, mid[2] - std::sin(a) * 118.11024};
        expectNear(rig.duel.rigTarget, mid, "target");
        expectNear(rig.duel.rigEye, pulledIn(base, mid, mid), "eye");
    }
    // The last pass sets its angle again on every update.
    rig.updater.duelFreeze = 2;
    for (int k = 0; k < 3; ++k) {
        rig.duel.updateCameraRig();
        EXPECT_NEAR(rig.duel.orbitAngle, fresh.angle + 135.0, kTolerance);
        EXPECT_NEAR(rig.duel.orbitRadius, 157.48032, kTolerance);
        EXPECT_NEAR(rig.duel.rigHeight, -59.055119, kTolerance);
    }
}

TEST(DuelCameraRig, FallBobLastsAtMostTwentyUpdates) {
    Rig rig;
    rig.place(kPlacements[1].player, kPlacements[1].opponent);
    Duel::Fighter& falling = rig.duel.duelFighters[1];
    // Fighter 1 is falling with a fall frame of 3. At animation frame 2, the fall is requested but
    // the bob has not started and the deferred health write is still pending.
    falling.moveFlags = 1;
    falling.fallFrame = 3.0f;
    falling.frameFrom = 2.0f;
    falling.healthWriteDeferred = 1;
    rig.duel.updateCameraRig();
    EXPECT_EQ(rig.duel.fallRequest, 1);
    EXPECT_EQ(rig.duel.fallTimer, 0.0f);  // before the fall frame
    EXPECT_EQ(falling.healthWriteDeferred, 1);

    // Reaching the fall frame clears the deferred health write and starts the bob.
    falling.frameFrom = 3.0f;
    rig.duel.updateCameraRig();
    EXPECT_EQ(falling.healthWriteDeferred, 0);
    Rig still;  // the same rig without the fall, for the heights the bob starts from
    still.place(kPlacements[1].player, kPlacements[1].opponent);
    still.duel.updateCameraRig();
    still.duel.updateCameraRig();
    // The first bob lowers the eye and the target by sin(80°) * 7.874016 relative to the same rig
    // after two updates without a fall.
    const double d = std::sin(80.0 * kPi / 180.0) * 7.874016;
    EXPECT_NEAR(rig.duel.rigEye[1], still.duel.rigEye[1] - d, kTolerance);
    EXPECT_NEAR(rig.duel.rigTarget[1], still.duel.rigTarget[1] - d, kTolerance);

    // Counts the updates that change fallTimer, starting from the bob just checked, and expects
    // the bob to end after 19 or 20 of them.
    int bobs = 1;
    for (int k = 0; k < 60; ++k) {
        const float before = rig.duel.fallTimer;
        rig.duel.updateCameraRig();
        if (rig.duel.fallTimer != before) ++bobs;
    }
    EXPECT_GE(bobs, 19);
    EXPECT_LE(bobs, 20);
    // Clearing the move flags resets the bob timer on the next update.
    falling.moveFlags = 0;
    rig.duel.updateCameraRig();
    EXPECT_EQ(rig.duel.fallTimer, 0.0f);
}

// Fighters on one spot, an eye driven onto the midpoint and hits that are not numbers give
// finite cameras in every mode.
TEST(DuelCameraRig, DegeneratePlacementsStayFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The hits tested are at the fighters' shared spot, at the origin, and at coordinates that are
    // not numbers.
    const Vec3 hits[] = {{0.0f, 0.0f, 0.0f}, {50.0f, 0.0f, 50.0f}, {nan, nan, nan}};
    for (const Vec3& hit : hits) {
        Rig rig;
        rig.place({50.0f, 0.0f, 50.0f}, {50.0f, 0.0f, 50.0f});
        rig.duel.segmentTest = [&](const Vec3&, const Vec3&, Vec3& out) {
            out = hit;
            return true;
        };
        const auto step = [&](const char* what) {
            rig.duel.updateCameraRig();
            EXPECT_TRUE(finite(rig.duel.rigEye)) << what;
            EXPECT_TRUE(finite(rig.duel.rigTarget)) << what;
        };
        step("orbit");
        rig.duel.duelFighters[0].state = Duel::kThrowingState;
        step("throw");
        rig.duel.duelFighters[0].state = 0;
        step("back");
        // A zero interpolation duration must not produce a non-finite back-mode camera.
        rig.duel.interpolationDuration = 0.0f;
        step("back, no duration");
        rig.updater.duelFreeze = 1;
        step("replay 1");
        rig.updater.duelFreeze = 2;
        step("replay 2");
        // Fighters on one spot give a fighter distance of exactly 0.
        EXPECT_EQ(rig.duel.fighterDistance, 0.0f);
    }
    // Without two characters the rig leaves the camera where it is.
    Rig rig;
    // Slot 100 names no character, so the update returns without touching rigEye.
    rig.duel.duelFighters[1].slot = 100;
    rig.duel.rigEye = {1.0f, 2.0f, 3.0f};
    rig.duel.updateCameraRig();
    EXPECT_EQ(rig.duel.rigEye, (Vec3{1.0f, 2.0f, 3.0f}));
}

}  // namespace
}  // namespace velmora::game
