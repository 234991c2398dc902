/*
 * Fixed-order 3 x 3 float matrix helpers: products of two matrices or of a row vector and a
 * matrix, and rotation matrices built from three angles, either in radians or, through
 * orientationMatrix, in degrees. The angle-based builders get each sine and cosine through sinF
 * and cosF, so the library call runs in double and only the rounded float enters the products.
 * Nothing is shared between calls; every function depends only on its arguments.
 */
#include "core/rotation.h"

#include <cmath>

#include "core/float_rounding.h"

namespace velmora::game {

namespace {

// The game widens to double for the library's sine and cosine and keeps the float.
float sinF(float angle) { return roundToFloat(std::sin(static_cast<double>(angle))); }
float cosF(float angle) { return roundToFloat(std::cos(static_cast<double>(angle))); }

}  // namespace

std::array<float, 9> multiply(const std::array<float, 9>& a, const std::array<float, 9>& b) {
    std::array<float, 9> r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Row i of a times column j of b, with the first two products added before the third:
            // r[1] is a[0] * b[1] + a[1] * b[4], then + a[2] * b[7].
            r[3 * i + j] = (a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j]) + a[3 * i + 2] * b[6 + j];
        }
    }
    return r;
}

std::array<float, 3> transform(const std::array<float, 3>& v, const std::array<float, 9>& m) {
    const float x = v[0];
    const float y = v[1];
    const float z = v[2];
    return {(x * m[0] + y * m[3]) + z * m[6], (x * m[1] + y * m[4]) + z * m[7], (x * m[2] + y * m[5]) + z * m[8]};
}

std::array<float, 3> transformVectorByMatrix(float x, float y, float z, const std::array<float, 9>& m) {
    const double dx = x;
    const double dy = y;
    const double dz = z;
    std::array<float, 3> r;
    for (int j = 0; j < 3; ++j) {
        // Each product of two floats is exact in double, so only the two additions and the final
        // roundToFloat can change bits.
        r[j] = roundToFloat((dx * m[j] + dy * m[3 + j]) + dz * m[6 + j]);
    }
    return r;
}

std::array<float, 9> buildRotationMatrix(float a, float b, float c) {
    const float sa = sinF(a);
    const float ca = cosF(a);
    const float sb = sinF(b);
    const float cb = cosF(b);
    const float sc = sinF(c);
    const float cc = cosF(c);
    return {
        cb * cc,
        -(cb * sc),
        sb,
        ca * sc + (sa * sb) * cc,
        ca * cc - (sb * sc) * sa,
        -(cb * sa),
        sa * sc - (sb * cc) * ca,
        sa * cc + (sb * sc) * ca,
        ca * cb,
    };
}

std::array<float, 9> orientationMatrix(float a, float b, float c) {
    constexpr double kRadiansPerDegree = 0.017453292519943295;
    // Each angle is converted in double and rounded before its sine is taken: 90 degrees becomes
    // 90 * 0.01745329... = 1.5707963..., then a float.
    return buildRotationMatrix(roundToFloat(a * kRadiansPerDegree), roundToFloat(b * kRadiansPerDegree),
                               roundToFloat(c * kRadiansPerDegree));
}

std::array<float, 9> composeEulerMatrix(float a, float b, float c) {
    const float sa = sinF(a);
    const float ca = cosF(a);
    const float sb = sinF(b);
    const float cb = cosF(b);
    const float sc = sinF(c);
    const float cc = cosF(c);
    // Half of the terms are formed in double; S deliberately uses the unrounded sine of c.
    const double dsa = sa;
    const double dca = ca;
    const double dsb = sb;
    const double dsc = sc;
    const double dcc = cc;
    // s stands for sb * sc, is shared by entries 4 and 5, and is rounded to float once before
    // either uses it.
    const double s = roundToFloat(std::sin(static_cast<double>(c)) * dsb);
    return {
        cb * cc,
        roundToFloat((dsa * dsb) * dcc - dca * dsc),
        roundToFloat(dsa * dsc + (dsb * dcc) * dca),
        cb * sc,
        roundToFloat(dcc * dca + s * dsa),
        roundToFloat(s * dca - dcc * dsa),
        -sb,
        sa * cb,
        ca * cb,
    };
}

}  // namespace velmora::game
