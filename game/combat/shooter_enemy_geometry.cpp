/*
 * Pure geometry and table arithmetic for enemies, with no access to the shooter's state. Angles
 * are in degrees: headings stay in [0, 360) and differences in (-180, 180]. rangeGeometry's result
 * feeds inRange and steer. turnTowardGoal and turnRequest produce TurnChoice values whose angle
 * turnRateFor spreads over frames. The rest are self-contained formulas for aim frames, attack
 * choice by reach, movement alternatives, the behaviour sequence, edge zones and boss figures.
 */
#include <algorithm>
#include <cmath>

#include "core/rotation.h"
#include "game/combat/enemy_behaviour_table.h"
#include "game/combat/enemy_geometry.h"
#include "game/combat/enemy_state_table.h"

namespace velmora::game::enemy {

namespace {

constexpr float kPi = 3.14159265358979f;

bool finite(float v) { return std::isfinite(v); }

}  // namespace

float radians(float d) { return d * (kPi / 180.0f); }
float degrees(float r) { return r * (180.0f / kPi); }

// Any finite heading maps into [0, 360): -30 becomes 330 and 725 becomes 5. Non-finite input gives
// 0.
float wrapHeading(float heading) {
    if (!finite(heading)) return 0.0f;
    float h = std::fmod(heading, 360.0f);
    if (h < 0.0f) h += 360.0f;
    // fmod of a tiny negative value can round back up to 360.
    return h >= 360.0f ? 0.0f : h;
}

// Maps a difference into (-180, 180]: 270 becomes -90 and -180 becomes 180. Non-finite input gives
// 0.
float wrapDifference(float d) {
    if (!finite(d)) return 0.0f;
    d = std::fmod(d, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

// ---- Range check ---------------------------------------------------------------------------

RangeGeometry rangeGeometry(const std::array<float, 4>& p, const std::array<float, 4>& q) {
    // Takes the difference p minus q and measures it against the facing of p's heading p[3].
    // distance2 is its horizontal squared length and delta its full length. forward and lateral
    // are its projections on that facing and its side, and vertical is forward plus the y part.
    RangeGeometry g;
    const float dx = p[0] - q[0];
    const float dy = p[1] - q[1];
    const float dz = p[2] - q[2];
    g.distance2 = dx * dx + dz * dz;
    g.delta = std::sqrt(dy * dy + g.distance2);
    const std::array<float, 3> f = transformVectorByMatrix(0.0f, 0.0f, 1.0f, composeEulerMatrix(0.0f, radians(p[3]), 0.0f));
    g.forwardX = f[0];
    g.forwardZ = f[2];
    g.forward = dz * f[2] + dx * f[0];
    g.vertical = dy * f[1] + g.forward;
    g.lateral = dx * f[2] - dz * f[0];
    return g;
}

bool inRange(const RangeGeometry& g, float sightRange, float sightCosine) {
    // Within range means closer than sightRange and inside the cone: with sightCosine 0.5 and
    // delta 100, vertical must exceed 50.
    return g.delta < sightRange && sightCosine * g.delta < g.vertical;
}

Steering steer(const RangeGeometry& g, bool askTurn) {
    Steering s;
    // a is forward squared with forward's sign, so a against distance2 compares the signed squared
    // cosine of the bearing.
    const float a = g.forward >= 0.0f ? g.forward * g.forward : -(g.forward * g.forward);
    const float b = g.distance2;
    const float toward = g.lateral < 0.0f ? 1.0f : -1.0f;
    // Above 0.99 there is no steering; above 0.8 a one-degree nudge goes to the side lateral
    // points to.
    if (a > 0.99f * b) return s;
    if (a > 0.8f * b) {
        s.degreesPerTick = toward;
        return s;
    }
    // The test compares a squared length with a length, as the game does: far targets
    // therefore ask for turns more readily than near ones.
    if (askTurn && a <= 0.2f * g.delta) {
        // A target well behind, with a below -0.8 times distance2, asks for 180; any other asks
        // for a quarter turn toward its side.
        s.turn = a < -0.8f * b ? 180 : (g.lateral < 0.0f ? 90 : -90);
        return s;
    }
    s.degreesPerTick = toward * (a > 0.2f * g.delta ? 5.0f : 10.0f);
    return s;
}

// ---- Turns ---------------------------------------------------------------------------------

std::int32_t approachTurn(float x, float z, float stepTime, float& heading) {
    const float h = radians(heading);
    const float sinH = std::sin(h);
    const float cosH = std::cos(h);
    const float l = -x * sinH + z * cosH;
    const float s = x * cosH - z * -sinH;
    if (l > 0.0f) {
        if (l > 0.8f * std::sqrt(x * x + z * z)) return 180;
        return s > 0.0f ? 90 : -90;
    }
    const auto along = [&](float turned) {
        const float r = radians(turned);
        return x * std::cos(r) + z * std::sin(r);
    };
    const float snap = degrees(std::atan2(z, x)) + 90.0f;
    if (s > 0.0f) {
        float turned = heading + 10.0f * stepTime;
        if (turned >= 360.0f) turned = wrapHeading(turned);
        heading = along(turned) < 0.0f ? snap : turned;
    } else if (s < 0.0f) {
        float turned = heading - 10.0f * stepTime;
        if (turned < 0.0f) turned = wrapHeading(turned);
        heading = along(turned) > 0.0f ? snap : turned;
    }
    return 0;
}

TurnChoice turnTowardGoal(float heading, float goal, float stepTime) {
    TurnChoice c;
    c.heading = heading;
    // The gap to the goal, wrapped into (-180, 180].
    const float d = wrapDifference(goal - heading);
    const float size = std::fabs(d);
    if (d == 0.0f) return c;
    // Below 5 degrees heading snaps to the goal. Below 90 it turns a sixth of the gap per step
    // unit, so a gap of 60 with step time 1 gives 10. Larger gaps return animated turns of 90, -90
    // or -180, the last drawn at a site chosen by the gap's sign.
    if (size < 5.0f) {
        c.heading = goal;
    } else if (size < 90.0f) {
        c.heading = heading + d / 6.0f * stepTime;
    } else if (d >= 90.0f && d < 160.0f) {
        c = {true, 90, 31, 5.0f, 0, heading};
    } else if (d >= 160.0f) {
        c = {true, -180, 32, 10.0f, kSiteTurnAroundLeft, heading};
    } else if (d > -160.0f) {
        c = {true, -90, 30, -5.0f, 0, heading};
    } else {
        c = {true, -180, 32, 10.0f, kSiteTurnAroundRight, heading};
    }
    return c;
}

// Gives the same animated choices turnTowardGoal makes for 90, -90 and 180. Any other angle is
// refused and c is left unchanged.
bool turnRequest(std::int32_t angle, std::uint32_t site, TurnChoice& c) {
    switch (angle) {
        case -90: c = {true, -90, 30, -5.0f, 0, 0.0f}; return true;
        case 90: c = {true, 90, 31, 5.0f, 0, 0.0f}; return true;
        case 180: c = {true, -180, 32, 10.0f, site, 0.0f}; return true;
        default: return false;
    }
}

// Degrees per frame, with 0 for a frame count of 0 instead of dividing by zero.
float turnRateFor(std::int32_t angle, std::uint32_t frameCount) {
    if (frameCount == 0) return 0.0f;
    return static_cast<float>(angle) / static_cast<float>(frameCount);
}

// ---- Aim -----------------------------------------------------------------------------------

bool aimAngles(const std::array<float, 3>& s, const std::array<float, 3>& r, const std::array<float, 3>& f,
               float& yaw, float& pitch) {
    // Yaw is the angle between f and the horizontal direction from s to r, signed by their cross
    // product and clamped to ±45. Pitch is asin of -dy over the distance, so a target above s
    // gives a negative pitch. Returns false when either distance is zero or non-finite, as for a
    // target straight above.
    const float e = r[0] - s[0];
    const float g = r[2] - s[2];
    const float dy = r[1] - s[1];
    const float h = std::sqrt(e * e + g * g);
    const float l = std::sqrt(dy * dy + g * g + e * e);
    if (!(h > 0.0f) || !(l > 0.0f) || !finite(h) || !finite(l)) return false;
    // Rounding can carry a cosine just past 1; acos and asin of such a value are NaN.
    const float c = std::clamp((g * f[2] + e * f[0]) / h, -1.0f, 1.0f);
    const float v = std::clamp(-dy / l, -1.0f, 1.0f);
    if (!finite(c) || !finite(v)) return false;
    float y = degrees(std::acos(c));
    if (g * f[0] < e * f[2]) y = -y;
    yaw = std::clamp(y, -45.0f, 45.0f);
    pitch = degrees(std::asin(v));
    return true;
}

namespace {

// |angle| clamped to `limit`, scaled to 0..256; NaN weighs nothing.
std::int32_t aimWeight(float angle, float limit) {
    const float a = std::fabs(angle);
    if (!(a >= 0.0f)) return 0;
    // For example, 16.5 degrees against a limit of 33 weighs 128.
    const float w = std::min(a, limit) * 256.0f / limit;
    return std::clamp(static_cast<std::int32_t>(w), 0, 256);
}

// Only caps from above; with unsigned bank counts and a positive divisor the products here are
// never negative.
std::int32_t saturate(std::int64_t v) { return static_cast<std::int32_t>(std::min<std::int64_t>(v, INT32_MAX)); }

}  // namespace

// Splits the bank into blocks of a frames, where a is (bankFrameCount + 1) / aimFrameCount. It
// picks block 4, block 3 or 5 by yaw sign, block 1 or 7 by pitch sign, and a corner block from
// both. With 89 frames, 9 aim frames, yaw 20 and pitch -10, a is 10 and the frames are 40, 50, 70
// and 80.
bool aimFrames(std::uint32_t bankFrameCount, std::int32_t aimFrameCount, float yaw, float pitch, AimFrames& out) {
    if (aimFrameCount <= 0) return false;
    const std::int64_t a = (static_cast<std::int64_t>(bankFrameCount) + 1) / aimFrameCount;
    const bool down = pitch < 0.0f;
    const bool right = yaw >= 0.0f;
    out.frames[0] = saturate(4 * a);
    out.frames[1] = saturate((yaw < 0.0f ? 3 : 5) * a);
    out.frames[2] = saturate((down ? 7 : 1) * a);
    out.frames[3] = saturate(((down ? 6 : 0) + (right ? 2 : 0)) * a);
    out.weights[0] = aimWeight(pitch, 33.0f);
    out.weights[1] = aimWeight(yaw, 45.0f);
    return true;
}

// ---- Attack choices ------------------------------------------------------------------------

std::uint32_t pickShortestReach(std::span<const std::uint32_t> options, float distance2,
                                const std::function<float(std::uint32_t)>& reach,
                                const std::function<int()>& tieDraw) {
    // Scans options up to the first 0 and returns 0 when none qualifies. The first option must
    // have a reach under 1e6 to be taken. Later options with a reach equal to the best replace it
    // when bit 1 of tieDraw is clear.
    std::uint32_t chosen = 0;
    bool have = false;
    float best = 1000000.0f;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::uint32_t option = options[i];
        if (option == 0) break;
        const float r = reach(option);
        // The negated test also skips a NaN reach.
        if (!(r * r >= distance2)) continue;
        if (i == 0) {
            if (r < best) {
                chosen = option;
                have = true;
                best = r;
            }
            continue;
        }
        if (!(r <= best)) continue;
        if (!have || r < best || (tieDraw() & 2) == 0) {
            chosen = option;
            have = true;
            best = r;
        }
    }
    return chosen;
}

// Pick 2 prefers side 0 and pick 1 prefers side 1, each falling back to the other free side and
// then to 0. Any other pick gives 0.
std::int32_t sideAttackCandidate(std::int32_t pick, bool side0Free, bool side1Free) {
    if (pick == 2) return side0Free ? 2 : (side1Free ? 1 : 0);
    if (pick == 1) return side1Free ? 1 : (side0Free ? 2 : 0);
    return 0;
}

std::int32_t movementAlternatives(std::int32_t blocked, float dx, float dz, float speed,
                                  std::array<std::array<float, 2>, 3>& out) {
    // With blocked 3 and a move mostly along z, three alternatives are written. In every other
    // case only the first two entries are written and 2 is returned.
    if (blocked == 3 && std::fabs(dx) < std::fabs(dz)) {
        out = {{{0.0f, dz}, {speed, 0.0f}, {0.0f, speed}}};
        return 3;
    }
    if (blocked == 3) {
        out[0] = {dx, 0.0f};
        out[1] = {0.0f, speed};
        return 2;
    }
    out[0] = {dx, 0.0f};
    out[1] = {0.0f, dz};
    return 2;
}

// ---- Class-10 behaviour --------------------------------------------------------------------

std::int32_t nextBehaviourCode(std::int32_t health, std::int32_t& phase, std::int32_t& index, std::int32_t& step) {
    // The phase follows health, and entering a phase other than kPhaseHigh restarts its sequence
    // at the first code. Otherwise each entry's code is returned for its repetitions count before
    // the next entry's. A following code of 0, or an index out of bounds, restarts at index 0 and
    // returns 23 in the high phase or 24 otherwise.
    const std::int32_t wanted = behaviourPhaseOf(health);
    const std::span<const BehaviourStep> sequence = behaviourSequence(wanted);
    if (wanted != kPhaseHigh && phase != wanted) {
        phase = wanted;
        index = 0;
        step = 1;
        return sequence[0].code;
    }
    // The index is the slot's and may have been left by a longer sequence: past the last
    // code it starts the sequence again instead of reading beyond it.
    const std::int32_t last = static_cast<std::int32_t>(sequence.size()) - 2;
    if (index >= 0 && index <= last) {
        const BehaviourStep& entry = sequence[static_cast<std::size_t>(index)];
        if (step < entry.repetitions) {
            ++step;
            return entry.code;
        }
        // index is at most size - 2 here, so index + 1 is still inside the sequence.
        const BehaviourStep& next = sequence[static_cast<std::size_t>(index) + 1];
        if (next.code != 0) {
            ++index;
            step = 1;
            return next.code;
        }
    }
    index = 0;
    step = 1;
    return wanted == kPhaseHigh ? 23 : 24;
}

// Picks the nearer x edge and the nearer z edge, and returns the zone of whichever is closer. Ties
// go to x, and the z distances are truncated first.
std::int32_t edgeZone(float x, float z, float minX, float maxX, float minZ, float maxZ) {
    const float low = x - minX;
    const float high = maxX - x;
    const std::size_t xIndex = low < high ? 0 : 1;
    const float xDistance = low < high ? low : high;
    // The z distances are whole parts, kept as floats: no integer conversion is needed to
    // compare them, so no out-of-range value can reach one.
    const float zLow = z - minZ;
    const float zHigh = std::trunc(maxZ - z);
    const bool nearLow = zLow < zHigh;
    const std::size_t zIndex = nearLow ? 2 : 3;
    const float zDistance = nearLow ? std::trunc(zLow) : zHigh;
    return xDistance > zDistance ? kEdgeZones[zIndex] : kEdgeZones[xIndex];
}

// ---- Boss ----------------------------------------------------------------------------------

float bossSpeedFactor(std::int32_t health) { return health < 50 ? 2.0f : (health < 100 ? 1.5f : 1.0f); }

// Difficulties 0 to 2 map to fixed speeds; any other keeps current.
float bossBaseSpeed(std::uint32_t difficulty, float current) {
    switch (difficulty) {
        case 0: return 1.0f;
        case 1: return 1.2f;
        case 2: return 1.4f;
        default: return current;
    }
}

// Life shrinks with health and is divided by baseSpeed: health 80 at speed 1.2 gives 40 / 1.2,
// about 33.3. A non-positive or non-finite speed leaves it undivided.
float bossProjectileLife(std::int32_t health, float baseSpeed) {
    const float life = health < 50 ? 30.0f : (health < 100 ? 40.0f : 60.0f);
    if (!(baseSpeed > 0.0f) || !finite(baseSpeed)) return life;
    return life / baseSpeed;
}

// Damage falls in distance bands, and 273 or more does none.
std::int32_t bossStrikeDamage(float distance) {
    if (distance < 78.0f) return 3700;
    if (distance < 156.0f) return 2300;
    if (distance < 273.0f) return 1200;
    return 0;
}

}  // namespace velmora::game::enemy
