/*
 * Checks the game's rotation math. Golden tables compare matrices and quaternions bit for bit
 * against recorded results, and the tests whose functions depend on sin, cos or acos skip on a C
 * library that rounds those differently. Two probe tests confirm that float products are rounded
 * before they are added and that double-to-float round trips keep their rounding. The remaining
 * tests pin properties by value: the elementary rotation per axis, which Euler angle maps to which
 * axis, the Hamilton order of quaternion products, and slerp's ends, its degenerate inputs and its
 * finite results for any input.
 */
#include "core/float_rounding.h"
#include "core/quaternion.h"
#include "core/rotation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "tests/core/golden/golden_check.h"
#include "tests/core/golden/rotation_golden.h"

namespace velmora {
namespace {

using golden::sameBits;

TEST(RotationGolden, BuildRotationMatrix) {
    // Skips with a description of the first disagreeing call when the platform's sin, cos or acos
    // differ from the recorded results. The check runs once per test, because each expansion keeps
    // its result in its own function-local static.
    VELMORA_SKIP_UNLESS_GOLDEN_LIBM();
    for (const auto& c : golden::kBuildRotationMatrix) {
        // On failure sameBits names the first differing element and prints the whole result in
        // hexadecimal; the streamed angles identify the table row.
        EXPECT_TRUE(sameBits(game::buildRotationMatrix(c.angles[0], c.angles[1], c.angles[2]), c.expected))
            << std::hexfloat << "angles " << c.angles[0] << ", " << c.angles[1] << ", " << c.angles[2];
    }
}

TEST(RotationGolden, OrientationMatrix) {
    VELMORA_SKIP_UNLESS_GOLDEN_LIBM();
    for (const auto& c : golden::kOrientationMatrix) {
        // These angles are labelled as degrees, since orientationMatrix takes degrees, as the
        // 90-degree check further down shows.
        EXPECT_TRUE(sameBits(game::orientationMatrix(c.angles[0], c.angles[1], c.angles[2]), c.expected))
            << std::hexfloat << "degrees " << c.angles[0] << ", " << c.angles[1] << ", " << c.angles[2];
    }
}

TEST(RotationGolden, ComposeEulerMatrix) {
    VELMORA_SKIP_UNLESS_GOLDEN_LIBM();
    for (const auto& c : golden::kComposeEulerMatrix) {
        EXPECT_TRUE(sameBits(game::composeEulerMatrix(c.angles[0], c.angles[1], c.angles[2]), c.expected))
            << std::hexfloat << "angles " << c.angles[0] << ", " << c.angles[1] << ", " << c.angles[2];
    }
}

TEST(RotationGolden, EulerToQuaternion) {
    VELMORA_SKIP_UNLESS_GOLDEN_LIBM();
    for (const auto& c : golden::kEulerToQuaternion) {
        EXPECT_TRUE(sameBits(game::eulerToQuaternion(c.angles[0], c.angles[1], c.angles[2]), c.expected))
            << std::hexfloat << "angles " << c.angles[0] << ", " << c.angles[1] << ", " << c.angles[2];
    }
}

TEST(RotationGolden, QuaternionToMatrix) {
    // This table runs without the C library check, so quaternionToMatrix's results are compared on
    // every platform.
    for (const auto& c : golden::kQuaternionToMatrix) {
        EXPECT_TRUE(sameBits(game::quaternionToMatrix(c.q), c.expected)) << std::hexfloat << "q0 " << c.q[0];
    }
}

TEST(RotationGolden, MatrixProducts) {
    for (const auto& c : golden::kMultiply) {
        EXPECT_TRUE(sameBits(game::multiply(c.a, c.b), c.expected));
    }
    for (const auto& c : golden::kTransform) {
        // Each row records two results for the same vector and matrix: inFloat for transform and
        // inDouble for transformVectorByMatrix, which takes the components separately.
        EXPECT_TRUE(sameBits(game::transform(c.v, c.m), c.inFloat)) << "transform";
        EXPECT_TRUE(sameBits(game::transformVectorByMatrix(c.v[0], c.v[1], c.v[2], c.m), c.inDouble))
            << "transformVectorByMatrix";
    }
}

TEST(RotationGolden, MultiplyQuaternion) {
    for (const auto& c : golden::kMultiplyQuaternion) {
        EXPECT_TRUE(sameBits(game::multiplyQuaternion(c.p, c.q), c.expected));
    }
}

TEST(RotationGolden, SlerpQuaternionEveryBranch) {
    VELMORA_SKIP_UNLESS_GOLDEN_LIBM();
    // Each row carries a branch label that is printed on failure, so the slerp case that broke is
    // known; t is switched back to decimal after the hexfloat components.
    for (const auto& c : golden::kSlerpQuaternion) {
        EXPECT_TRUE(sameBits(game::slerpQuaternion(c.p, c.q, c.t), c.expected))
            << std::hexfloat << c.branch << ": p " << c.p[0] << ", " << c.p[1] << ", " << c.p[2] << ", " << c.p[3]
            << "; q " << c.q[0] << ", " << c.q[1] << ", " << c.q[2] << ", " << c.q[3] << "; t " << std::dec << c.t;
    }
}

// (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24 rounds to 1 + 2^-11 in float, so a*a - a*a is 0 only when
// both products are rounded before the subtraction. A fused multiply-add, under whichever
// grouping, leaves +/-2^-24.
TEST(FloatContraction, ProductsAreRoundedBeforeTheyAreAdded) {
    // volatile keeps the value unknown at compile time, so the products and the subtraction below
    // happen at run time in this build's arithmetic.
    volatile float av = 1.0f + 0x1p-12f;
    volatile float bv = 1.0f + 0x1p-12f;
    const float a = av;
    const float b = bv;
    // Rounded separately, both products equal 1 + 2^-11 and cancel exactly.
    const float local = a * a - b * b;
    EXPECT_EQ(local, 0.0f) << "this build fuses multiply and add";

    const std::array<float, 9> m{a, 0.0f, 0.0f, a, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // Entries 0 and 3 of m are both a, so element 0 of transform({a, -a, 0}, m) is a*a + (-a)*a +
    // 0*0, which is 0 only if each product is rounded first.
    EXPECT_EQ(game::transform({a, -a, 0.0f}, m)[0], 0.0f) << "the core library fuses multiply and add";
    const std::array<float, 9> rows{a, -a, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const std::array<float, 9> cols{a, 0.0f, 0.0f, a, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // Row 0 of rows is (a, -a, 0) and column 0 of cols is (a, a, 0), giving a*a - a*a for element
    // 0 of the product.
    EXPECT_EQ(game::multiply(rows, cols)[0], 0.0f) << "the core library fuses multiply and add";
    // With quaternions stored as (w, x, y, z), the product's w is w1*w2 - x1*x2 - y1*y2 - z1*z2,
    // which here is a*a - a*a.
    EXPECT_EQ(game::multiplyQuaternion({a, a, 0.0f, 0.0f}, {a, a, 0.0f, 0.0f})[0], 0.0f)
        << "the core library fuses multiply and add";
}

// Two lanes of a double -> float -> double round trip followed by double arithmetic: the
// shape that GCC 12's SLP vectorizer (at -O2 and above) compiles without the rounding.
[[gnu::noinline]] std::array<double, 2> roundTripLanes(const double* in) {
    // The casts to float round each input before it is widened back; without them the low bits of
    // both sums change.
    const double x = static_cast<float>(in[0]);
    const double y = static_cast<float>(in[1]);
    return {x * 3.0 + y, y * 3.0 + x};
}

[[gnu::noinline]] std::array<double, 2> roundTripLanesViaHelper(const double* in) {
    // roundToFloat does the same rounding through the core helper; this lane function is expected
    // to match regardless of the plain casts.
    const double x = roundToFloat(in[0]);
    const double y = roundToFloat(in[1]);
    return {x * 3.0 + y, y * 3.0 + x};
}

TEST(FloatRounding, RoundTripsThroughFloatAreKept) {
    // The volatile inputs are unknown at compile time, so both lane functions do their arithmetic
    // at run time.
    volatile double a = 0x1.0075146fp-2;
    volatile double b = -0x1.868e3c9c8p+13;
    const double in[2] = {a, b};
    // Rounded: 0x1.007514p-2 and -0x1.868e3cp+13.
    const std::array<double, 2> expected{-0x1.8688394188p+13, -0x1.24ea2cc576p+15};
    EXPECT_EQ(roundTripLanesViaHelper(in), expected) << "roundToFloat lost its rounding";
    EXPECT_EQ(roundTripLanes(in), expected)
        << "this build drops float roundings in vectorized code (GCC 12 at -O2 and above): build with "
           "-fno-tree-vectorize, or every double -> float -> double step must use roundToFloat";
}

TEST(QuaternionToMatrix, IdentityAndHalfTurnAboutX) {
    // Quaternions are (w, x, y, z). w = 1 alone is the identity, and x = 1 alone is a half turn
    // about the first axis that flips the other two.
    EXPECT_EQ(game::quaternionToMatrix({1.0f, 0.0f, 0.0f, 0.0f}), game::kIdentity3);
    const std::array<float, 9> halfTurnX{1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, -1.0f};
    EXPECT_EQ(game::quaternionToMatrix({0.0f, 1.0f, 0.0f, 0.0f}), halfTurnX);
    // Not normalised first: a scaled identity quaternion gives a scaled-looking matrix.
    EXPECT_EQ(game::quaternionToMatrix({2.0f, 0.0f, 0.0f, 0.5f})[0], 0.5f);
}

TEST(RotationMatrices, SingleAxisRotationsAreTheElementaryOnes) {
    for (float angle : {0.25f, -1.0f, 2.5f}) {
        // s and c are rounded from double results in the way the expected matrices need, so the
        // comparisons can be exact.
        const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
        const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
        const std::array<float, 9> rz{c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f};
        const std::array<float, 9> rx{1.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, s, c};
        // rz comes from buildRotationMatrix's third argument, while rx comes from
        // composeEulerMatrix's first argument.
        EXPECT_EQ(game::buildRotationMatrix(0.0f, 0.0f, angle), rz) << angle;
        EXPECT_EQ(game::composeEulerMatrix(angle, 0.0f, 0.0f), rx) << angle;
    }
    // A 90-degree middle angle gives a quarter turn about y: entries 2 and 6 hold +1 and -1 and
    // entry 4 stays 1. The other entries are not checked.
    const auto yaw90 = game::orientationMatrix(0.0f, 90.0f, 0.0f);
    EXPECT_EQ(yaw90[2], 1.0f);
    EXPECT_EQ(yaw90[6], -1.0f);
    EXPECT_EQ(yaw90[4], 1.0f);
}

TEST(EulerToQuaternion, LastAngleTurnsAboutXFirstAboutZ) {
    const float angle = 0.8f;
    // The quaternion uses half the angle, so w is cos(0.4) and the axis component is sin(0.4),
    // each rounded from double.
    const float s = static_cast<float>(std::sin(static_cast<double>(angle) * 0.5));
    const float c = static_cast<float>(std::cos(static_cast<double>(angle) * 0.5));
    // The third angle fills x, the first fills z and the second fills y.
    EXPECT_EQ(game::eulerToQuaternion(0.0f, 0.0f, angle), (std::array<float, 4>{c, s, 0.0f, 0.0f}));
    EXPECT_EQ(game::eulerToQuaternion(angle, 0.0f, 0.0f), (std::array<float, 4>{c, 0.0f, 0.0f, s}));
    EXPECT_EQ(game::eulerToQuaternion(0.0f, angle, 0.0f), (std::array<float, 4>{c, 0.0f, s, 0.0f}));
}

TEST(MultiplyQuaternion, IdentityOnEitherSideKeepsTheOther) {
    const std::array<float, 4> identity{1.0f, 0.0f, 0.0f, 0.0f};
    const std::array<float, 4> q{0.5f, -0.25f, 0.75f, 0.3f};
    EXPECT_EQ(game::multiplyQuaternion(identity, q), q);
    EXPECT_EQ(game::multiplyQuaternion(q, identity), q);
    // Hamilton order: i * j = k, j * i = -k.
    EXPECT_EQ(game::multiplyQuaternion({0, 1, 0, 0}, {0, 0, 1, 0}), (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(game::multiplyQuaternion({0, 0, 1, 0}, {0, 1, 0, 0}), (std::array<float, 4>{0, 0, 0, -1}));
}

// Builds a unit quaternion (cos a, sin a times the normalised axis), so angle is half the
// rotation. The axis must not be zero.
std::array<float, 4> axisAngle(double angle, double x, double y, double z) {
    const double n = std::sqrt(x * x + y * y + z * z);
    const double s = std::sin(angle);
    return {static_cast<float>(std::cos(angle)), static_cast<float>(s * x / n), static_cast<float>(s * y / n),
            static_cast<float>(s * z / n)};
}

TEST(SlerpQuaternion, EndsGiveTheStoredCosines) {
    const auto p = axisAngle(0.3, 1, 2, 3);
    const auto q = axisAngle(0.7, -1, 0.5, 2);
    // t runs from 0 to 256. At 0 the w component equals p's exactly and at 256 it equals q's,
    // while the vector parts need only agree to within 1e-6.
    EXPECT_EQ(game::slerpQuaternion(p, q, 0)[0], p[0]);
    EXPECT_EQ(game::slerpQuaternion(p, q, 256)[0], q[0]);
    const auto atStart = game::slerpQuaternion(p, q, 0);
    const auto atEnd = game::slerpQuaternion(p, q, 256);
    for (int i = 1; i < 4; ++i) {
        EXPECT_NEAR(atStart[i], p[i], 1e-6f) << i;
        EXPECT_NEAR(atEnd[i], q[i], 1e-6f) << i;
    }
    // Two equal identities give the identity at an interior t.
    EXPECT_EQ(game::slerpQuaternion({1, 0, 0, 0}, {1, 0, 0, 0}, 100), (std::array<float, 4>{1, 0, 0, 0}));
}

bool finite(const std::array<float, 4>& q) {
    for (float c : q) {
        if (!std::isfinite(c)) return false;
    }
    return true;
}

// The game's formula divides by zero when neither quaternion has a vector part (q = -p,
// both plus or minus the identity): the blend must still be the identity rotation.
TEST(SlerpQuaternion, OppositeIdentitiesGiveAUnitIdentity) {
    const std::array<float, 4> plus{1, 0, 0, 0};
    const std::array<float, 4> minus{-1, 0, 0, 0};
    // Every step from 0 to 256 is tried for three pairs: the opposite identities in both orders,
    // and minus with itself.
    for (unsigned t = 0; t <= 256; ++t) {
        for (const auto& [p, q] : {std::pair{plus, minus}, std::pair{minus, plus}, std::pair{minus, minus}}) {
            const auto r = game::slerpQuaternion(p, q, t);
            ASSERT_TRUE(finite(r)) << "t " << t;
            // The sign of w may flip, since -1 and +1 both mean no rotation, which the matrix
            // check below confirms.
            EXPECT_EQ(std::fabs(r[0]), 1.0f) << "t " << t;
            EXPECT_EQ(r[1], 0.0f);
            EXPECT_EQ(game::quaternionToMatrix(r), game::kIdentity3);
        }
    }
    // At t = 256 the result is q itself, sign included.
    EXPECT_EQ(game::slerpQuaternion(plus, minus, 256), minus);
}

TEST(SlerpQuaternion, DegenerateAndBrokenInputNeverGiveNan) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // The 19 inputs include unit, non-unit, zero, NaN, infinite and huge quaternions, and a few
    // unit rotations, down to an angle of 1e-4.
    const std::array<float, 4> inputs[] = {
        {1, 0, 0, 0},         {-1, 0, 0, 0},   {0, 0, 0, 0},        {1, 1, 0, 0},       {0.5f, 1, 0, 0},
        {1, 0.3f, -0.2f, 0},  {-1, 0, 0.1f, 0}, {2, 0, 0, 0},        {0, 1, 0, 0},       {0, 0, -1, 0},
        {nan, 0, 0, 0},       {0.5f, nan, 0, 0}, {inf, 0, 0, 0},     {0.2f, inf, 0, 0},  {1e30f, 1e30f, 0, 0},
        axisAngle(0.4, 1, 0, 0), axisAngle(0.4, -1, 0, 0), axisAngle(3.0, 0, 1, 1), axisAngle(1e-4, 0, 0, 1),
    };
    for (const auto& p : inputs) {
        for (const auto& q : inputs) {
            // 19 x 19 pairs at seven values of t make 2527 calls, each of which must give four
            // finite floats. The value 1000 lies beyond the 0 to 256 range.
            for (unsigned t : {0u, 1u, 77u, 128u, 255u, 256u, 1000u}) {
                const auto r = game::slerpQuaternion(p, q, t);
                EXPECT_TRUE(finite(r)) << "p " << p[0] << " " << p[1] << " " << p[2] << " " << p[3] << "; q " << q[0]
                                       << " " << q[1] << " " << q[2] << " " << q[3] << "; t " << t;
            }
        }
    }
    // Broken input falls back to the identity.
    EXPECT_EQ(game::slerpQuaternion({nan, 0, 0, 0}, {1, 0, 0, 0}, 10), (std::array<float, 4>{1, 0, 0, 0}));
}

// A non-unit p without a rotation angle whose axis matches q's exactly: the spherical
// weight sin(u * phi) / sin(phi) is 0 / 0 in the game's formula; its limit u applies.
TEST(SlerpQuaternion, CoincidingAxesWithoutAngleUseTheLimitWeight) {
    // p has w = 1, so acos(1) = 0 leaves it no angle, and its axis (1, 0, 0) points the same way
    // as q's.
    const std::array<float, 4> p{1, 1, 0, 0};
    const std::array<float, 4> q{0.5f, 1, 0, 0};
    const auto r = game::slerpQuaternion(p, q, 128);
    ASSERT_TRUE(finite(r));
    const double sq = std::sin(std::acos(0.5));
    // At t = 128, half way, w is the plain blend 0.5 * 1 + 0.5 * 0.5 = 0.75.
    const float kf = static_cast<float>(0.5 * 1.0 + 0.5 * 0.5);
    const double st = static_cast<float>(std::sin(static_cast<double>(static_cast<float>(std::acos(kf)))));
    EXPECT_EQ(r[0], kf);
    // The x component is the sine of acos(0.75) over the sine of q's angle acos(0.5), times the
    // limit weight 0.5, with every float rounding of that formula reproduced.
    EXPECT_EQ(r[1], static_cast<float>(static_cast<float>(st / static_cast<float>(sq) * 0.5)));
}

}  // namespace
}  // namespace velmora
