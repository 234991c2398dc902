/*
 * Animates sixteen sparkle particles around a focused interface element and turns them into
 * coloured quads. update re-runs initialize whenever the element's centre or size differs from the
 * stored values. It then moves each particle's follow point and size toward the element, adds the
 * orbit and jitter offsets, recolours every particle and emits the quads. dump writes the
 * resulting state for comparison. Every random value comes from the frame's hook in a fixed order,
 * so equal hook sequences give equal dumps.
 */
#include "game/ui/particle_emitter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace velmora::game::ui {
namespace {

// The hook promises 0 to 32767; masking keeps a hook that breaks the promise from producing
// negative remainders (negative sizes and radii).
int draw(const ParticleEmitter::Frame& frame) { return frame.random ? frame.random() & 0x7FFF : 0; }

// Truncation toward zero of a value that may be out of range or not a number (a step time
// from a stalled clock); such values saturate, and NaN becomes 0.
std::int32_t truncToInt(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), lo, hi));
}

std::int32_t clampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// One step of current toward target: a step below one pixel still moves by one, so a
// particle always arrives.
std::int32_t follow(std::int32_t current, std::int32_t target, float speed, float stepTime) {
    if (current == target) {
        return current;
    }
    // The difference is taken in 64 bits so that opposite int32 extremes cannot overflow. With
    // speed 0.5 and step 1, moving from 0 to 100 gives d = 50; from 99 to 100 it gives 0.5, which
    // the next branch raises to 1.
    const float d = static_cast<float>(target - std::int64_t{current}) * speed * stepTime;
    std::int64_t move;
    if (d >= 0.0f && d < 1.0f) {
        move = 1;
    } else if (d > -1.0f && d < 0.0f) {
        move = -1;
    } else {
        move = truncToInt(d);
    }
    return clampToInt32(current + move);
}

void put(std::vector<std::uint8_t>& out, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) {
        // Low byte first, so the output is little-endian whatever the host's byte order.
        out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
}

void put(std::vector<std::uint8_t>& out, std::int32_t word) { put(out, static_cast<std::uint32_t>(word)); }

void put(std::vector<std::uint8_t>& out, float word) { put(out, std::bit_cast<std::uint32_t>(word)); }

render::Ui2dQuad quad(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t colour) {
    // Halving truncates, so an odd size loses a pixel: w = 5 puts the corners 2 left and 2 right
    // of x, a 4-pixel span.
    const std::int32_t hw = w / 2;
    const std::int32_t hh = h / 2;
    render::Ui2dQuad q;
    q.x0 = x - hw;
    q.y0 = y - hh;
    q.x1 = x + hw;
    q.y1 = y - hh;
    q.x2 = x + hw;
    q.y2 = y + hh;
    q.x3 = x - hw;
    q.y3 = y + hh;
    q.color0 = q.color1 = q.color2 = q.color3 = colour;
    q.flags = ParticleEmitter::kQuadBlendMode;
    return q;
}

}  // namespace

void ParticleEmitter::initialize(const Frame& frame) {
    centreX = frame.centreX;
    centreY = frame.centreY;
    width = frame.width;
    height = frame.height;
    flags |= kProduceQuads | kRandomRadius | kFallingSpeed | kOrbit;

    // Square-ish means neither side reaches twice the other: 100 x 60 qualifies and base becomes
    // 30, while 100 x 40 keeps base 40.
    const bool squareish = std::int64_t{height} < 2 * std::int64_t{width} && std::int64_t{width} < 2 * std::int64_t{height};
    std::int32_t base = std::min(width, height);
    if (squareish) {
        base /= 2;
    }
    std::int64_t baseSum = 0;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        Particle& p = particles[i];
        const double n = static_cast<double>(i);
        // Each particle's draws come in this order (size, speed, angle, angular speed, both
        // radii), and only for the branches taken; reordering them changes every later value for
        // the same hook sequence.
        if ((flags & kRandomSize) != 0) {
            p.sizeFactor = static_cast<float>((draw(frame) % 90 + 10) * 0.01);
        } else if ((flags & kFallingSize) != 0) {
            // Falling size runs from 1.0 for particle 0 down to 1 - 0.05625 * 15 = 0.15625 for
            // particle 15.
            p.sizeFactor = static_cast<float>(1.0 - 0.05625 * n);
        } else {
            p.sizeFactor = 1.0f;
        }
        if ((flags & kRandomSpeed) != 0) {
            p.followSpeed = static_cast<float>((draw(frame) % 400 + 300) * 0.001);
        } else if ((flags & kFallingSpeed) != 0) {
            // Particle 15 follows at 0.5 - 0.0125 * 15 = 0.3125.
            p.followSpeed = static_cast<float>(0.5 - 0.0125 * n);
        } else {
            p.followSpeed = 1.0f;
        }
        p.angle = static_cast<float>(draw(frame) % 360);
        p.angularSpeed = static_cast<float>((draw(frame) % 300 + 10) * 0.001);
        // A base below 1 skips the remainder by base, which would otherwise divide by zero.
        if (base < 1) {
            p.radiusX = 0;
            p.radiusY = 0;
        } else if ((flags & kRandomRadius) != 0) {
            p.radiusX = draw(frame) % base;
            p.radiusY = draw(frame) % base;
        } else if ((flags & kGrowingRadius) != 0) {
            // baseSum holds base * i at this point because it is incremented after the particle.
            p.radiusX = p.radiusY = static_cast<std::int32_t>(baseSum / 16);
        } else {
            p.radiusX = p.radiusY = base;
        }
        baseSum += base;
    }
}

std::vector<render::Ui2dQuad> ParticleEmitter::update(const Frame& frame) {
    // A fresh emitter given all-zero geometry never initializes, so its flags stay 0 and the
    // update returns no quads.
    if (frame.centreX != centreX || frame.centreY != centreY || frame.width != width || frame.height != height) {
        initialize(frame);
    }
    for (Particle& p : particles) {
        p.followX = follow(p.followX, frame.centreX, p.followSpeed, frame.stepTime);
        p.followY = follow(p.followY, frame.centreY, p.followSpeed, frame.stepTime);
        p.drawnX = p.followX;
        p.drawnY = p.followY;
    }
    width = frame.width;
    height = frame.height;
    for (Particle& p : particles) {
        const std::int32_t w = truncToInt(static_cast<double>(width) * p.sizeFactor);
        const std::int32_t h = truncToInt(static_cast<double>(height) * p.sizeFactor);
        p.currentWidth = follow(p.currentWidth, w, p.followSpeed, frame.stepTime);
        p.currentHeight = follow(p.currentHeight, h, p.followSpeed, frame.stepTime);
    }
    if ((flags & kOrbit) != 0) {
        for (Particle& p : particles) {
            p.angle += p.angularSpeed * frame.stepTime;
            // A single subtraction keeps the angle below 360 only while angularSpeed * stepTime
            // stays below 360.
            if (p.angle >= 360.0f) {
                p.angle -= 360.0f;
            }
            p.drawnX = clampToInt32(std::int64_t{p.drawnX} + truncToInt(p.radiusX * std::cos(double{p.angle})));
            p.drawnY = clampToInt32(std::int64_t{p.drawnY} + truncToInt(p.radiusY * std::sin(double{p.angle})));
        }
    }
    if ((flags & kJitter) != 0) {
        for (Particle& p : particles) {
            // Offsets run from -10 to 9.
            p.drawnX = clampToInt32(std::int64_t{p.drawnX} + draw(frame) % 20 - 10);
            p.drawnY = clampToInt32(std::int64_t{p.drawnY} + draw(frame) % 20 - 10);
        }
    }
    // The alarm style replaces the frame's colour but keeps its alpha: alpha 0x80 with the alarm
    // set gives 0x80FF3232.
    const std::uint32_t rgb = frame.alarm != 0 ? 0xFF3232u
                                               : (std::uint32_t{frame.red} << 16 | std::uint32_t{frame.green} << 8 |
                                                  std::uint32_t{frame.blue});
    colour = std::uint32_t{frame.alpha} << 24 | rgb;
    for (Particle& p : particles) {
        p.colour = colour;
    }

    std::vector<render::Ui2dQuad> quads;
    if ((flags & kProduceQuads) == 0) {
        return quads;
    }
    // Otherwise a single quad covers the element itself in the emitter colour.
    if (frame.emitterWord != 2 && frame.pairSwitch != 0) {
        quads.reserve(particles.size());
        for (const Particle& p : particles) {
            quads.push_back(quad(p.drawnX, p.drawnY, p.currentWidth, p.currentHeight, p.colour));
        }
    } else {
        quads.push_back(quad(centreX, centreY, width, height, colour));
    }
    return quads;
}

std::vector<std::uint8_t> ParticleEmitter::dump() const {
    std::vector<std::uint8_t> out;
    // The header has twelve words (the geometry, colour, zero, five zero words and flags),
    // followed by thirteen words per particle: 4 * (12 + 13 * 16) = 880 bytes.
    out.reserve(4 * (12 + 13 * particles.size()));
    put(out, centreX);
    put(out, centreY);
    put(out, width);
    put(out, height);
    put(out, colour);
    put(out, zero);
    for (int i = 0; i < 5; ++i) {
        put(out, std::uint32_t{0});
    }
    put(out, flags);
    for (const Particle& p : particles) {
        put(out, p.followX);
        put(out, p.followY);
        put(out, p.drawnX);
        put(out, p.drawnY);
        put(out, p.sizeFactor);
        put(out, p.currentWidth);
        put(out, p.currentHeight);
        put(out, p.followSpeed);
        put(out, p.radiusX);
        put(out, p.radiusY);
        put(out, p.angle);
        put(out, p.angularSpeed);
        put(out, p.colour);
    }
    return out;
}

}  // namespace velmora::game::ui
