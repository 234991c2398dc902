/*
 * Runs the weather of the visible areas once per frame: `run` reads the injected clock, lets
 * `checkShelter` cut a rain cycle short, steps a cycle of idle (state 0), fade-in (1), hold (2)
 * and fade-out (4) that sets `intensity` between 0 and 200, then moves the rain or snow particles
 * and returns their segments in a `Drawing`. The particle offsets stay in the three offset arrays
 * from frame to frame and are relative to a box that `boxShift` places ahead of the camera;
 * `regenerate` refills them. Every random value comes through `draw`, which prefers
 * `randomOverride`, then `random`, and otherwise yields 0.
 */
#include "game/effects/weather.h"

#include <cmath>

namespace velmora::game {

namespace {

// Clock arithmetic is 32-bit and wraps like the game's.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    // The sum is formed in unsigned arithmetic, where overflow wraps modulo 2^32, and is then
    // converted back, so 2147483647 + 1 gives -2147483648 instead of overflowing a signed value.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// trunc of a quotient, 0 when it is not finite or does not fit.
std::int32_t truncated(double value) {
    // The ±9.2e18 bounds keep the cast to int64 defined; a value that fits there but not in 32
    // bits keeps only its low 32 bits, so 5e9 becomes 705032704.
    if (!std::isfinite(value) || value <= -9.2e18 || value >= 9.2e18) return 0;
    const std::int64_t whole = static_cast<std::int64_t>(value);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

// The offset from the camera to the box centre, negated: d * side * (-1/3) / |d|. With the
// target on the camera there is no direction: the box is centred on the camera.
Weather::Point boxShift(const Weather::Vec3& camera, const Weather::Vec3& target, float side) {
    const float dx = target[0] - camera[0];
    const float dy = target[1] - camera[1];
    const float dz = target[2] - camera[2];
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The negated test also catches NaN; a zero, NaN or infinite length gives no shift.
    if (!(length > 0.0f) || !std::isfinite(length)) return {0.0, 0.0, 0.0};
    const float third = -0.33333334f;
    // Example: a target 10 units along +x with side 1000 gives an x shift of 10 * 1000 * (-1/3) /
    // 10, about -333.3; callers subtract it, so the box centre sits 333.3 in front of the camera.
    return {static_cast<double>(dx * side * third / length), static_cast<double>(dy * side * third / length),
            static_cast<double>(dz * side * third / length)};
}

}  // namespace

std::uint32_t weatherLayerFlags(std::uint16_t weather) {
    switch (weather) {
        case 1: return 2;
        case 2: return 4;
        case 3: return 8;
        default: return 0;
    }
}

int Weather::draw(std::uint32_t site) {
    // With neither source set every draw is 0, so a hold lasts exactly 150000, an idle lasts
    // 480000, and each offset lands at -size/2.
    if (randomOverride) return randomOverride(site);
    if (random != nullptr) return random->rand(site);
    return 0;
}

std::int32_t Weather::now() const { return clock ? static_cast<std::int32_t>(clock()) : 0; }

void Weather::checkShelter(const Vec3& cameraPosition) {
    if (!shelterTest) return;
    const Vec3 up{cameraPosition[0], cameraPosition[1] + -196.85039f, cameraPosition[2]};
    // The segment runs from the camera to a point moved along y by a fixed amount, and only a true
    // result acts: idle restarts its timer, fade-in and hold jump to a 200-long fade-out, and a
    // fade-out already under way is left alone.
    if (!shelterTest(cameraPosition, up)) return;
    switch (state) {
        case 0: stateStart = now(); break;
        case 1:
        case 2:
            stateStart = now();
            stateDuration = 200;
            state = 4;
            break;
        default: break;
    }
}

Weather::Drawing Weather::run(std::uint8_t flags, const Vec3& cameraPosition, const Vec3& cameraTarget,
                              std::int32_t playerMode) {
    Drawing drawing;
    const std::int32_t t = now();
    // Shelter runs after t was read but before elapsed and runOut read stateStart, so a change it
    // makes counts in this same frame.
    checkShelter(cameraPosition);
    const std::int32_t elapsed = wrapSub(t, stateStart);
    // The state ends strictly after its end time: it changes on the first frame whose time exceeds
    // start plus duration, compared as signed values after the wrapping sum.
    const bool runOut = t > wrapAdd(stateStart, stateDuration);
    const bool rainCycle = (flags & (2 | 8)) != 0;
    switch (state) {
        case 0:
            intensity = 0;
            if (runOut) {
                if (reportZone) reportZone(23);
                stateDuration = 20000;
                state = 1;
                stateStart = t;
            }
            break;
        case 1: {
            const std::int32_t product =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(elapsed) * 200u);
            intensity = truncated(static_cast<double>(product) / static_cast<double>(stateDuration));
            if (runOut) {
                stateStart = t;
                const int r = draw(kSiteHold);
                state = 2;
                stateDuration = 150000 + (r % 60000);
            }
            break;
        }
        case 2:
            intensity = 200;
            // Only the rain cycle (bits 2 or 8) ends a hold; with snow alone the intensity stays
            // at 200.
            if (rainCycle && runOut) {
                if (reportZone) reportZone(24);
                stateDuration = 10000;
                state = 4;
                stateStart = t;
            }
            break;
        case 4:
            if (rainCycle) {
                // The fade is linear from 200: 2500 into a 10000 fade-out gives 0.75 * 200 = 150.
                // With the initial duration of 0 the quotient is infinite or NaN, so truncated
                // yields 0, and the first frame past time 0 goes to idle.
                intensity = truncated((1.0 - static_cast<double>(elapsed) / static_cast<double>(stateDuration)) * 200.0);
                if (runOut) {
                    stateStart = t;
                    const int r = draw(kSiteIdle);
                    state = 0;
                    stateDuration = 480000 + (r % 360000);
                }
                // This runs on every fade-out frame, so each such frame spends 600 draws of the
                // random sequence.
                regenerate((flags & 8) ? 300 : 1000);
            } else if (flags & 4) {
                state = 2;
                regenerate(400);
            }
            break;
        default: break;
    }
    // These player modes cancel the weather and draw nothing. stateStart and stateDuration are
    // kept, so the idle timer may already have run out by the next frame.
    if (playerMode == 14 || playerMode == -1) {
        intensity = 0;
        state = 0;
        return drawing;
    }
    if (intensity != 0) {
        // Rain wins when both bits are set; bit 8 alone runs the cycle but draws nothing.
        if (flags & 2) {
            moveRain(cameraPosition, cameraTarget, drawing);
        } else if (flags & 4) {
            moveSnow(flags, cameraPosition, cameraTarget, drawing);
        }
    }
    return drawing;
}

void Weather::regenerate(int size) {
    // A size of 0 has no cube: every offset is 0.
    for (std::size_t i = 0; i < kParticles; ++i) {
        // Each particle takes three draws in X, Y, Z order, 600 per call. A draw r gives (r %
        // size) - size / 2, so size 1000 and r 1234 give 234 - 500 = -266.
        const int rx = draw(kSiteOffsetX);
        offsetX[i] = size > 0 ? static_cast<float>((rx % size) - size / 2) : 0.0f;
        const int ry = draw(kSiteOffsetY);
        offsetY[i] = size > 0 ? static_cast<float>((ry % size) - size / 2) : 0.0f;
        const int rz = draw(kSiteOffsetZ);
        offsetZ[i] = size > 0 ? static_cast<float>((rz % size) - size / 2) : 0.0f;
    }
}

void Weather::moveRain(const Vec3& cameraPosition, const Vec3& cameraTarget, Drawing& drawing) {
    if (intensity < 1) return;
    const Point c = boxShift(cameraPosition, cameraTarget, 1000.0f);
    // Intensity sets how many particles fall: at 150 the first 150 move and are drawn, and the
    // rest stay where they are.
    const std::int32_t count = intensity < 200 ? intensity : 200;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        // The world position before the move is the offset plus the camera minus the shift, so the
        // offsets are relative to the box centre.
        const Point p{static_cast<double>(offsetX[i]) - c[0] + cameraPosition[0],
                      static_cast<double>(offsetY[i]) - c[1] + cameraPosition[1],
                      static_cast<double>(offsetZ[i]) - c[2] + cameraPosition[2]};
        offsetX[i] = static_cast<float>(offsetX[i] + 32.0);
        // Each frame x gains 32 and y gains 55.424; a coordinate past 500 restarts at -500, which
        // keeps the box 1000 wide.
        if (offsetX[i] > 500.0f) offsetX[i] = -500.0f;
        offsetY[i] = static_cast<float>(offsetY[i] + static_cast<double>(55.424f));
        if (offsetY[i] > 500.0f) offsetY[i] = -500.0f;
        if (offsetZ[i] > 500.0f) offsetZ[i] = -500.0f;
        // The streak runs from the pre-move point to that point plus (6, 10.392, 0).
        drawing.streaks.push_back({p, {p[0] + 6.0, p[1] + static_cast<double>(10.392f), p[2]}});
    }
}

void Weather::moveSnow(std::uint8_t flags, const Vec3& cameraPosition, const Vec3& cameraTarget, Drawing& drawing) {
    // Calls from run always have this bit set, so run always gets the coarse values.
    const bool coarse = (flags & 4) != 0;
    drawing.fineFlakes = !coarse;
    const float side = coarse ? 400.0f : 300.0f;
    const double drift = coarse ? 20.0 : 30.0;
    const double width = coarse ? 8.0 : 15.0;
    const float half = side / 2.0f;
    const Point c = boxShift(cameraPosition, cameraTarget, side);
    // Unlike rain, every particle moves once the intensity is nonzero.
    for (std::size_t i = 0; i < kParticles; ++i) {
        const Point p{static_cast<double>(offsetX[i]) - c[0] + cameraPosition[0],
                      static_cast<double>(offsetY[i]) - c[1] + cameraPosition[1],
                      static_cast<double>(offsetZ[i]) - c[2] + cameraPosition[2]};
        // Coarse flakes step x by -17.32 and y by +6 per frame, and wrap at the half side to the
        // opposite face.
        offsetX[i] = static_cast<float>(offsetX[i] - drift * 0.8659999966621399);
        if (offsetX[i] < -half) offsetX[i] = half;
        offsetY[i] = static_cast<float>(offsetY[i] - drift * -0.30000001192092896);
        if (offsetY[i] > half) offsetY[i] = -half;
        if (offsetZ[i] > half) offsetZ[i] = -half;
        // Each flake is drawn as a segment along x, 8 wide when coarse.
        drawing.flakes.push_back({p, {p[0] + width, p[1], p[2]}});
    }
}

}  // namespace velmora::game
