/*
 * Tests setCharacterHeadAim, which clamps a target pitch to ±40 and a target yaw to ±70. It then
 * moves each stored angle a fraction step/8 of the remaining gap, stopping on the target, stores
 * the angles in 0 to 360, and rebuilds headMatrix from pitch, yaw and the roll it leaves
 * untouched. It also tests headAimToward, which gives the pitch and yaw offsets that turn a head
 * of a given orientation at the eye toward a target point.
 */
#include "game/characters/head_aim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/rotation.h"
#include "game/characters/perso.h"

namespace velmora::game {
namespace {

TEST(HeadAimTest, PitchIsLimitedAndEasedWithoutPassingTheTarget) {
    Perso perso;
    perso.headRoll = 3.0f;
    // The target of 60 is clamped to 40 before easing.
    const std::array<float, 9> m = setCharacterHeadAim(perso, 60.0f, 0.0f, 1.0f);
    EXPECT_EQ(perso.headPitch, 5.0f);  // an eighth of the way to 40
    EXPECT_EQ(perso.headYaw, 0.0f);
    // The matrix keeps the roll of 3 that was set before the call.
    EXPECT_EQ(m, orientationMatrix(5.0f, 0.0f, 3.0f));
    EXPECT_EQ(perso.headMatrix, m);

    float last = perso.headPitch;
    // Each step closes an eighth of the gap, so after 300 steps the pitch is 35*(7/8)^300 from 40,
    // well inside 1e-3, and it never overshoots.
    for (int i = 0; i < 300; ++i) {
        setCharacterHeadAim(perso, 60.0f, 0.0f, 1.0f);
        EXPECT_GE(perso.headPitch, last);
        EXPECT_LE(perso.headPitch, 40.0f);
        last = perso.headPitch;
    }
    EXPECT_NEAR(perso.headPitch, 40.0f, 1e-3f);

    // A step time long enough to pass the target stops on it.
    Perso fast;
    setCharacterHeadAim(fast, -60.0f, 0.0f, 20.0f);
    EXPECT_EQ(fast.headPitch, 320.0f);  // -40 stored as 320
}

TEST(HeadAimTest, YawIsLimitedAndStoredPositive) {
    Perso perso;
    setCharacterHeadAim(perso, 0.0f, -100.0f, 1.0f);
    // -100 is clamped to -70, and an eighth of that, -8.75, is stored as 351.25.
    EXPECT_EQ(perso.headYaw, 360.0f - 70.0f * 0.125f);
    setCharacterHeadAim(perso, 0.0f, -100.0f, 20.0f);  // would pass -70: stops there
    EXPECT_EQ(perso.headYaw, 290.0f);
    EXPECT_EQ(perso.headMatrix, orientationMatrix(0.0f, -70.0f, 0.0f));

    // Stored angles and targets of 180 or more read as negative: 350 is -10, and a target
    // of 300 is -60.
    Perso turned;
    turned.headYaw = 350.0f;
    // From -10 toward -60 with a step time of 8 the whole gap is covered, landing on 300.
    setCharacterHeadAim(turned, 0.0f, 300.0f, 8.0f);
    EXPECT_EQ(turned.headYaw, 300.0f);
    turned.headYaw = 350.0f;
    setCharacterHeadAim(turned, 0.0f, 30.0f, 1.0f);
    EXPECT_EQ(turned.headYaw, 355.0f);  // -10 + (30 + 10) / 8 = -5
}

TEST(HeadAimTest, NonFiniteInputLeavesTheAngles) {
    Perso perso;
    perso.headPitch = 10.0f;
    perso.headYaw = 20.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN target pitch leaves the pitch at 10, while the yaw still eases, here in one full step
    // to 30.
    setCharacterHeadAim(perso, nan, 30.0f, 8.0f);
    EXPECT_EQ(perso.headPitch, 10.0f);
    EXPECT_EQ(perso.headYaw, 30.0f);
    // An infinite step time changes neither angle.
    setCharacterHeadAim(perso, 0.0f, 0.0f, std::numeric_limits<float>::infinity());
    EXPECT_EQ(perso.headPitch, 10.0f);
    EXPECT_EQ(perso.headYaw, 30.0f);
}

TEST(HeadAimTest, AimTowardGivesTheOffsetsToTheTarget) {
    const struct {
        std::array<float, 3> target;
        float pitch;
        float yaw;
    } cases[] = {
        {{0.0f, 0.0f, -10.0f}, 0.0f, 0.0f},     // straight ahead
        {{0.0f, -10.0f, -10.0f}, 45.0f, 0.0f},  // above (y grows downward)
        {{0.0f, 10.0f, -10.0f}, -45.0f, 0.0f},
        {{10.0f, 0.0f, 0.0f}, 0.0f, 90.0f},
        {{-10.0f, 0.0f, 0.0f}, 0.0f, 270.0f},
        {{0.0f, 0.0f, 10.0f}, 0.0f, 180.0f},
    };
    // The eye is placed off the origin, so the offsets must come from target minus eye.
    const std::array<float, 3> eye{1.0f, 2.0f, 3.0f};
    for (const auto& c : cases) {
        const std::array<float, 3> target{eye[0] + c.target[0], eye[1] + c.target[1], eye[2] + c.target[2]};
        // With the identity head the angles are those of the direction alone: -Z ahead is 0, -Y is
        // up so (0,-10,-10) is pitch 45, +X is yaw 90, and -X is stored as 270.
        const HeadAngles angles = headAimToward(kIdentity3, eye, target);
        EXPECT_NEAR(angles.pitch, c.pitch, 1e-4f) << c.target[0] << " " << c.target[1] << " " << c.target[2];
        EXPECT_NEAR(angles.yaw, c.yaw, 1e-4f) << c.target[0] << " " << c.target[1] << " " << c.target[2];
    }

    // A head already turned toward the target needs no offset.
    const std::array<float, 9> head = orientationMatrix(0.0f, 30.0f, 0.0f);
    // The head's forward is -Z turned by its matrix, so a target five units along it needs no
    // turn.
    const std::array<float, 3> facing = transform({0.0f, 0.0f, -1.0f}, head);
    const HeadAngles none = headAimToward(head, eye, {eye[0] + 5 * facing[0], eye[1] + 5 * facing[1], eye[2] + 5 * facing[2]});
    EXPECT_NEAR(none.pitch, 0.0f, 1e-4f);
    // Folds a yaw of exactly 360 to 0 before the check.
    EXPECT_NEAR(std::fmod(none.yaw + 360.0f, 360.0f), 0.0f, 1e-3f);

    // Eye and target together give finite angles.
    const HeadAngles same = headAimToward(kIdentity3, eye, eye);
    EXPECT_TRUE(std::isfinite(same.pitch));
    EXPECT_TRUE(std::isfinite(same.yaw));
}

}  // namespace
}  // namespace velmora::game
