#include "core/quaternion.h"

#include <cmath>

#include "core/float_rounding.h"

namespace velmora::game {

namespace {

// Broken input (NaN or infinite components) must not spread into poses and replay digests.
std::array<float, 4> finiteOrIdentity(const std::array<float, 4>& r) {
    for (float c : r) {
        if (!std::isfinite(c)) return {1.0f, 0.0f, 0.0f, 0.0f};
    }
    return r;
}

// The float pi/2 and pi, as the game compares and offsets with them.
constexpr double kHalfPiFloat = 1.5707963705062866;
constexpr double kPiFloat = 3.1415927410125732;
constexpr double kHalfPi = 1.5707963267948966;

}  // namespace

std::array<float, 9> quaternionToMatrix(const std::array<float, 4>& q) {
    const float w = q[0];
    const float x = q[1];
    const float y = q[2];
    const float z = q[3];
    const float x2 = x + x;
    const float y2 = y + y;
    const float z2 = z + z;
    return {
        1.0f - (y * y2 + z * z2),
        x * y2 - w * z2,
        w * y2 + x * z2,
        x * y2 + w * z2,
        1.0f - (x * x2 + z * z2),
        y * z2 - w * x2,
        x * z2 - w * y2,
        w * x2 + y * z2,
        1.0f - (x * x2 + y * y2),
    };
}

std::array<float, 4> eulerToQuaternion(float a, float b, float c) {
    // The halving happens in double, before the library call.
    const float sa = roundToFloat(std::sin(static_cast<double>(a) * 0.5));
    const float ca = roundToFloat(std::cos(static_cast<double>(a) * 0.5));
    const float sb = roundToFloat(std::sin(static_cast<double>(b) * 0.5));
    const float cb = roundToFloat(std::cos(static_cast<double>(b) * 0.5));
    const float sc = roundToFloat(std::sin(static_cast<double>(c) * 0.5));
    const float cc = roundToFloat(std::cos(static_cast<double>(c) * 0.5));
    return {
        (sb * sc) * sa + (cb * cc) * ca,
        (cb * sc) * ca - (sb * cc) * sa,
        (sb * cc) * ca + (cb * sc) * sa,
        (cb * cc) * sa - (sb * sc) * ca,
    };
}

std::array<float, 4> multiplyQuaternion(const std::array<float, 4>& p, const std::array<float, 4>& q) {
    return {
        ((p[0] * q[0] - q[1] * p[1]) - q[2] * p[2]) - q[3] * p[3],
        p[2] * q[3] + ((p[0] * q[1] + q[0] * p[1]) - q[2] * p[3]),
        (q[0] * p[2] + (p[0] * q[2] + q[1] * p[3])) - p[1] * q[3],
        (p[1] * q[2] + p[0] * q[3]) + (q[0] * p[3] - q[1] * p[2]),
    };
}

std::array<float, 4> slerpQuaternion(std::array<float, 4> p, std::array<float, 4> q, unsigned t) {
    const float u = roundToFloat(static_cast<double>(t) / 256.0);
    const float v = 1.0f - u;
    const double p0 = p[0];
    const double q0 = q[0];

    // Rotation half-angles from the stored cosines; the one of q stays in double.
    const float alphaP = std::fabs(p[0]) < 1.0f ? roundToFloat(std::acos(p0)) : 0.0f;
    const double alphaQ = std::fabs(q[0]) < 1.0f ? std::acos(q0) : 0.0;
    const float sp = roundToFloat(std::sin(static_cast<double>(alphaP)));
    const double sq = std::sin(alphaQ);
    const float sqf = roundToFloat(sq);

    // Cosine between the two rotation axes.
    float d = roundToFloat(static_cast<double>(p[1]) * q[1] +
                           (static_cast<double>(p[2]) * q[2] + static_cast<double>(p[3]) * q[3]));
    const double sines = sq * static_cast<double>(sp);
    if (sines != 0.0) d = roundToFloat(static_cast<double>(d) / sines);

    double k;
    float spSigned = sp;
    float sqSigned = sqf;
    bool negateQ = false;
    if (d >= 0.0f) {
        if (std::fabs(alphaQ - static_cast<double>(alphaP)) <= kHalfPi) {
            k = static_cast<double>(v) * p0 + static_cast<double>(u) * q0;
        } else if (p[0] >= 0.0f) {
            k = static_cast<double>(v) * p0 + static_cast<double>(u) * -q0;
            sqSigned = -sqf;
        } else {
            k = static_cast<double>(v) * -p0 + static_cast<double>(u) * q0;
            spSigned = -sp;
        }
    } else {
        d = -d;
        if (p0 * q0 < 0.0) {
            k = std::fabs(p0) * static_cast<double>(v) + std::fabs(q0) * static_cast<double>(u);
            if (p[0] < 0.0f) {
                spSigned = -sp;
            } else {
                sqSigned = -sqf;
            }
        } else if (static_cast<double>(alphaP) + alphaQ > kHalfPiFloat) {
            k = std::cos(static_cast<double>(alphaP) +
                         ((kPiFloat - alphaQ) - static_cast<double>(alphaP)) * static_cast<double>(u));
            negateQ = true;
        } else {
            k = std::cos(static_cast<double>(alphaP) * static_cast<double>(v) + alphaQ * static_cast<double>(u));
        }
    }

    const float kf = roundToFloat(k);
    const float theta = roundToFloat(std::acos(static_cast<double>(kf)));
    const float phi = roundToFloat(std::acos(static_cast<double>(d)));
    if (theta == 0.0f || std::isnan(theta)) {
        return finiteOrIdentity({kf, 0.0f, 0.0f, 0.0f});
    }

    if (spSigned == 0.0f && sqSigned == 0.0f) {
        // Neither side has a vector part (for unit input both are plus or minus the
        // identity), so there is nothing to blend but the sign; the game's formula divides
        // by zero here.
        return {kf < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f, 0.0f};
    }

    const double st = roundToFloat(std::sin(static_cast<double>(theta)));
    const double dphi = phi;
    const double du = u;
    const double dv = v;
    const double sinPhi = std::sin(dphi);
    // Only a non-unit pair can make the axes coincide (phi = 0) or their cosine leave
    // [-1, 1] on a side without a vector part; use the limit sin(w * phi) / sin(phi) -> w.
    const bool phiDegenerate = sinPhi == 0.0 || std::isnan(sinPhi);
    double i;
    float kq;
    if (spSigned == 0.0f) {
        i = 0.0;
        kq = phiDegenerate ? roundToFloat((st / sqSigned) * du)
                           : roundToFloat(std::sin(du * dphi) * (st / sqSigned) / sinPhi);
    } else if (sqSigned == 0.0f) {
        kq = 0.0f;
        i = phiDegenerate ? (st / spSigned) * dv : std::sin(dv * dphi) * (st / spSigned) / sinPhi;
    } else if (phi > 0.1f) {
        const double l = roundToFloat(sinPhi / st);
        const double m = roundToFloat(std::sin(dv * dphi));
        i = m / (static_cast<double>(spSigned) * l);
        kq = roundToFloat(std::sin(du * dphi) / (static_cast<double>(sqSigned) * l));
    } else {
        i = (st / spSigned) * dv;
        kq = roundToFloat((st / sqSigned) * du);
    }

    const double kd = kq;
    std::array<float, 4> r{kf, 0.0f, 0.0f, 0.0f};
    for (int c = 1; c < 4; ++c) {
        const double qc = negateQ ? -static_cast<double>(q[c]) : static_cast<double>(q[c]);
        r[c] = roundToFloat(i * p[c] + kd * qc);
    }
    return finiteOrIdentity(r);
}

}  // namespace velmora::game
