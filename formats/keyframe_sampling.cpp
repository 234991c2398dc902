/*
 * Samples keyed motion for the game side. interpolateKeyframeTrack finds the key interval of a
 * scene-script path that holds a time and writes either that key's values or a blend of the two
 * keys. interpolateTrackPosition sums an animation track's per-frame position keys over a
 * fractional span of frames. Intermediate values are held as doubles and rounded to float with
 * roundToFloat at fixed points, so where those roundings happen decides the exact results.
 */
#include "formats/keyframe_sampling.h"

#include <cmath>
#include <cstddef>

#include "core/float_rounding.h"
#include "core/quaternion.h"
#include "formats/anim_track_keys.h"

namespace velmora::game {

namespace {

// A frame value truncated toward zero, as a key index. Values beyond the range of long,
// and NaN, which bad frame data can produce, map to indexes that read a zero key.
long keyIndex(float frame) {
    // The float nearest 2^63: frames at or beyond it are clamped before the cast, which could not
    // represent them.
    constexpr float kLimit = 9.2233720368547758e18f;  // 2^63
    if (std::isnan(frame)) return -1;
    if (frame >= kLimit) return static_cast<long>(9223372036854775807LL);
    if (frame <= -kLimit) return -1;
    return static_cast<long>(frame);
}

std::array<double, 3> widen(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

}  // namespace

bool interpolateKeyframeTrack(const formats::ScxPath& path, float time, std::array<float, 3>* position,
                              std::array<float, 9>* rotation, int mode) {
    const auto& keys = path.keys;
    if (keys.size() < 2) return false;

    // Intervals are tried in order and the first one holding the time wins; a NaN time fails every
    // comparison and falls through to return false.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const float t0 = static_cast<float>(keys[i].time);
        const float t1 = static_cast<float>(keys[i + 1].time);
        if (!(t0 <= time && time <= t1)) continue;

        if (time == t0 || time == t1) {
            const formats::ScxPathKey& key = time == t0 ? keys[i] : keys[i + 1];
            *position = key.position;
            if (rotation != nullptr) *rotation = quaternionToMatrix(key.rotation);
            return true;
        }

        // Here t0 < time < t1, so t1 - t0 is positive and r lies strictly between 0 and 1: keys at
        // 10 and 20 with time 12.5 give r = 0.25.
        const float r = (time - t0) / (t1 - t0);
        const formats::ScxPathKey& k0 = keys[i];
        const formats::ScxPathKey& k1 = keys[i + 1];
        if (mode == 1) {
            for (int c = 0; c < 3; ++c) {
                (*position)[c] = k0.position[c] + r * (k1.position[c] - k0.position[c]);
            }
        }
        if (rotation != nullptr) {
            const std::array<float, 4>& a = k0.rotation;
            const std::array<float, 4>& b = k1.rotation;
            const double dot = ((static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1]) +
                                static_cast<double>(a[2]) * b[2]) +
                               static_cast<double>(a[3]) * b[3];
            // A dot product outside -1 to 1 makes acos return NaN, and since NaN > 0.1 is false,
            // those keys take the linear weights.
            const double omega = std::acos(dot);
            const double dr = r;
            double weightA;
            double weightB;
            // Below 0.1 radians sin(omega) is close to zero, so the weights fall back to the
            // linear r and 1 - r, such as 0.25 and 0.75.
            if (omega > 0.1) {
                // sinOmega and weightB are rounded to float but weightA is not; the blend depends
                // on that exact mix.
                const double sinOmega = roundToFloat(std::sin(omega));
                weightB = roundToFloat(std::sin(omega * dr) / sinOmega);
                weightA = std::sin((1.0 - dr) * omega) / sinOmega;
            } else {
                weightB = r;
                weightA = 1.0 - dr;
            }
            std::array<float, 4> blended;
            for (int c = 0; c < 4; ++c) {
                blended[c] = roundToFloat(weightA * a[c] + weightB * b[c]);
            }
            *rotation = quaternionToMatrix(blended);
        }
        return true;
    }
    return false;
}

std::array<float, 3> interpolateTrackPosition(const formats::AnimTrack& track, const std::array<float, 9>* rotation,
                                              float from, float to) {
    auto key = [&track](float frame) { return widen(track.positionKey(keyIndex(frame))); };

    // g is the first whole frame at or after `from`; the key of frame n covers the stretch from n
    // - 1 to n.
    float g = roundToFloat(std::ceil(static_cast<double>(from)));
    std::array<double, 3> sum{0.0, 0.0, 0.0};
    // Both ends fall before the same whole frame: from 2.25 to 2.75 gives g = 3 and a sum of 0.5 x
    // key(3).
    if (to < g) {
        // Both ends inside one frame.
        const double span = static_cast<double>(to) - static_cast<double>(from);
        const auto k = key(g);
        for (int c = 0; c < 3; ++c) sum[c] = span * k[c];
    } else {
        // From 2.25 to 5.5: the leading part 0.75 x key(3) is rounded to float here, the loop
        // below adds key(4) and key(5), and the tail adds 0.5 x key(6).
        if (from < g) {
            const double part = static_cast<double>(g) - static_cast<double>(from);
            const auto k = key(g);
            for (int c = 0; c < 3; ++c) sum[c] = roundToFloat(part * k[c]);
        }
        const float fl = roundToFloat(std::floor(static_cast<double>(to)));
        // Whole frames. Bad frame data can ask for spans far past the keys, or past the
        // point where a float counter stops advancing (2^24); every key there reads as
        // zero, so those stretches are skipped instead of counted one by one.
        const double limit = static_cast<double>(formats::positionKeyLimit(track));
        bool addedZeroKey = false;
        while (g < fl) {
            const float next = g + 1.0f;
            // Frames before -1 read zero keys, so g jumps to -1 at once, or to fl when that comes
            // first.
            if (next <= -1.0f) {
                // Before the first frame.
                g = fl < -1.0f ? fl : -1.0f;
                addedZeroKey = true;
                continue;
            }
            // Either adding 1 no longer changes g, or every key from here on reads zero; in both
            // cases the rest of the whole frames is skipped.
            if (!(next > g) || static_cast<double>(next) >= limit) {
                g = fl;
                addedZeroKey = true;
                break;
            }
            const auto k = key(next);
            for (int c = 0; c < 3; ++c) sum[c] += k[c];
            g = next;
        }
        // Adding a zero key still turns a negative zero sum into a positive one.
        if (addedZeroKey) {
            for (double& c : sum) c += 0.0;
        }
        // A fractional end past the last whole frame adds the next frame's key, weighted by the
        // part covered.
        if (to > g) {
            const double part = static_cast<double>(to) - static_cast<double>(g);
            const auto k = key(g + 1.0f);
            for (int c = 0; c < 3; ++c) sum[c] += part * k[c];
        }
    }

    // The sum is rounded to float before the rotation, which works on the rounded values.
    const std::array<float, 3> rounded{roundToFloat(sum[0]), roundToFloat(sum[1]), roundToFloat(sum[2])};
    if (rotation == nullptr) return rounded;
    const double x = rounded[0];
    const double y = rounded[1];
    const double z = rounded[2];
    const std::array<float, 9>& m = *rotation;
    // The order of the additions differs from one component to the next; changing it would change
    // the rounded results.
    return {roundToFloat((x * m[0] + y * m[3]) + z * m[6]), roundToFloat((y * m[4] + z * m[7]) + x * m[1]),
            roundToFloat((y * m[5] + z * m[8]) + x * m[2])};
}

}  // namespace velmora::game
