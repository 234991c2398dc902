/*
 * Computes the head-up display on a 640 × 480 virtual screen and passes view records to a Host.
 * drawBar turns a value into a percent, advances the strip phase, and draws the swim timer, the
 * panels or a gauge with its particles. onStatChange starts the active gauge, which
 * updateActiveGauge moves toward its target for 3000 ms, and initializeGauges reseeds the
 * particles and panel statistics. Random draws come from randomHook, then GameRandom, and are 0
 * without either.
 */
#include "game/screens/hud.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/game_random.h"

namespace velmora::game {
namespace {

constexpr int kVirtualWidth = 640;
constexpr int kVirtualHeight = 480;
// Ages live in the top (alpha) byte: a particle starts at 0x20 and gains 0x04 per update, so it is
// drawn for at most (0xF0 - 0x20) / 4 = 52 updates before rebirth.
constexpr std::uint32_t kNewbornAge = 0x20000000u;
constexpr std::uint32_t kAgeStep = 0x4000000u;
constexpr std::uint32_t kOldestDrawnAge = 0xF0000000u;
// ORed with the particle's age, one colour per gauge.
constexpr std::array<std::uint32_t, 2> kParticleColours = {0x18AD8Cu, 0x8C1008u};

int clampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
}

bool isGauge(int gauge) { return gauge == 0 || gauge == 1; }

}  // namespace

int Hud::Screen::scaleX(int x) const {
    // At a width of 640 the value passes through unscaled; at 1280, x = 100 becomes 200. With a
    // viewport it is scaled again by (right - left) / width, computed in 64 bits and then clamped.
    std::int64_t v = width == kVirtualWidth ? x : std::int64_t{x} * width / kVirtualWidth;
    if (width != 0 && viewport != 0) v = v * (std::int64_t{right} - left) / width;
    return clampToInt(v);
}

int Hud::Screen::scaleY(int y) const {
    std::int64_t v = height == kVirtualHeight ? y : std::int64_t{y} * height / kVirtualHeight;
    if (height != 0 && viewport != 0) v = v * (std::int64_t{bottom} - top) / height;
    return clampToInt(v);
}

// Percent 50 gives 22 + 436 × 50 / 100 = 240; 100 gives the top at 22, 0 the bottom at 458.
int Hud::virtualLevel(int percent) { return kGaugeTop + (kGaugeBottom - kGaugeTop) * (100 - percent) / 100; }

int Hud::outputLevel(const Screen& screen, int percent) {
    const int top = screen.scaleY(kGaugeTop);
    const int bottom = screen.scaleY(kGaugeBottom);
    // Interpolates between the scaled ends rather than scaling virtualLevel, so 100 % and 0 % land
    // exactly on the scaled top and bottom.
    return clampToInt(top + (std::int64_t{bottom} - top) * (100 - percent) / 100);
}

int Hud::draw(unsigned callSite) {
    if (randomHook) return randomHook(callSite);
    if (random != nullptr) return random->rand(callSite);
    return 0;
}

Hud::Particle Hud::reborn(int gauge, int y, unsigned callSite) {
    // For a non-negative draw the jitter is -1, 0 or 1 around column 24 or 640 - 24 = 616.
    const int jitter = draw(callSite) % 3 - 1;
    const int base = gauge == 0 ? kGaugeBase : kVirtualWidth - kGaugeBase;
    return Particle{base + jitter, y, kNewbornAge};
}

void Hud::initializeParticles(int gauge, int y) {
    if (host == nullptr || !isGauge(gauge)) return;
    const unsigned site = gauge == 0 ? kJitterSiteLeft : kJitterSiteRight;
    for (Particle& p : particles[static_cast<std::size_t>(gauge)]) p = reborn(gauge, y, site);
}

void Hud::updateParticles(int y, int gauge) {
    // At the bottom level (0 %), particles are neither moved nor drawn.
    if (host == nullptr || !isGauge(gauge) || y == kGaugeBottom) return;
    const Screen screen = host->screen();
    for (Particle& p : particles[static_cast<std::size_t>(gauge)]) {
        const int dx = draw(kDriftSiteX) % 3;
        // The left gauge drifts 0 to 2 columns left and the right gauge right; each particle rises
        // 0 to 3 rows.
        p.x += gauge == 0 ? -dx : dx;
        p.y -= draw(kDriftSiteY) & 3;
        p.age += kAgeStep;
        // Drawn while 3 ≤ x < 638, y ≥ 3 and age ≤ 0xF0; otherwise it is reborn at the current
        // level.
        if (p.x >= 3 && p.x < kVirtualWidth - 2 && p.y >= 3 && p.age <= kOldestDrawnAge) {
            // Gauge 1 mirrors gauge 0 about the output's width, as its strip does.
            const int x = gauge == 0 ? screen.scaleX(p.x) : screen.width - screen.scaleX(kVirtualWidth - p.x);
            // At width 640 with no viewport, x = 616 gives 640 - scaleX(24) = 616.
            host->drawParticle({gauge, x, screen.scaleY(p.y), p.age | kParticleColours[static_cast<std::size_t>(gauge)]});
        } else {
            p = reborn(gauge, y, kRebirthSite);
        }
    }
}

void Hud::drawGauge(int percent, int gauge) {
    if (host == nullptr) return;
    percent = std::clamp(percent, 0, 100);
    host->drawGauge({gauge, percent, outputLevel(host->screen(), percent), phase});
}

void Hud::drawBar(int value, int maximum, int gauge, int type) {
    if (host == nullptr || maximum == 0) return;
    // Value is clamped to 0 to maximum: 150 of 200 gives 75 %.
    const std::int64_t shown = std::min<std::int64_t>(std::max(value, 0), maximum);
    const int percent = clampToInt(shown * 100 / maximum);

    // Incremented as unsigned, so wrapping past the largest value stays defined.
    frameCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(frameCounter) + 1u);
    // A strip narrower than one column has nothing to animate.
    const std::int64_t columns = std::int64_t{phasePeriod} - 3;
    // Phase cycles from 0 to phasePeriod - 4.
    phase = columns > 0 ? static_cast<std::int32_t>(static_cast<std::uint32_t>(frameCounter) % columns) : 0;

    if (type == 1) {
        host->drawSwimTimer({percent, phase});
        return;
    }
    // Panels are shown only within 4000 ms of the gauges' last initialisation; type 2 then draws
    // the gauge too.
    if (type == 2 && host->elapsedTime() < std::int64_t{gaugesTime} + 4000) {
        PanelsView panels{panelValues, panelValues[1], phase};
        host->drawPanels(panels);
    }
    // The gauge number comes from scripts: only the two gauges exist.
    if (!isGauge(gauge)) return;
    host->drawGauge({gauge, percent, outputLevel(host->screen(), percent), phase});
    updateParticles(virtualLevel(percent), gauge);
}

void Hud::initializeGauges() {
    if (host == nullptr) return;
    initializeParticles(0, kGaugeTop);
    initializeParticles(1, kGaugeTop);
    gaugesTime = host->elapsedTime();
    if (!host->hasPlayer()) return;
    // Without a player, the previous panel values stay.
    panelValues = {host->stat(-1, 16), host->stat(-1, 19) / 41, host->stat(-1, 17),
                   host->stat(-1, 3),  host->stat(-1, 18),      host->stat(-1, 2)};
}

void Hud::onStatChange(int kind, int target, int start) {
    if (host == nullptr) return;
    // Only kind 1 animates a value from start to target; other kinds switch to type 2 and keep the
    // old values.
    if (kind == 1) {
        barType = 0;
        targetValue = target;
        shownValue = start;
    } else {
        barType = 2;
    }
    changeTime = host->elapsedTime();
    initializeGauges();
}

void Hud::updateActiveGauge() {
    if (host == nullptr || changeTime == 0) return;
    const std::int64_t e = std::int64_t{host->elapsedTime()} - changeTime;
    // After 3000 ms the gauge goes idle and is no longer drawn.
    if (e >= 3000) {
        changeTime = 0;
        return;
    }
    if (e >= 2500) {
        shownValue = targetValue;
    } else if (e >= 0) {
        // Each step closes an eighth of what is left (at least one unit), and the step at
        // 2500 ms lands on the target whatever came before.
        const std::int64_t left = std::int64_t{targetValue} - shownValue;
        // From 0 toward 80, the step is 10, then 8, and so on until the remainder is below 8, when
        // it moves 1 per update.
        const std::int64_t move = left / 8 != 0 ? left / 8 : (left > 0) - (left < 0);
        shownValue = clampToInt(shownValue + move);
    }
    drawBar(shownValue, 200, 0, barType);
}

void Hud::drawCharacterGauges(int characterA, int characterB) {
    if (host == nullptr) return;
    // Statistic 1 is truncated to a signed 16-bit value; the first character uses gauge 0 with
    // panels, the second gauge 1.
    drawBar(static_cast<std::int16_t>(host->stat(characterA, 1)), 200, 0, 2);
    drawBar(static_cast<std::int16_t>(host->stat(characterB, 1)), 200, 1, 0);
}

bool Hud::drawMinimapBar(bool on) {
    drawBar(minimapValue, 200, 0, 0);
    return !on;
}

std::pair<std::uint16_t, std::uint16_t> Hud::computeBarBounds() {
    if (minimapValue < 0) minimapValue = 0;
    // Percent 50 gives 50 × 434 / 100 = 217, so the bounds are 217 and 237.
    const auto k = static_cast<std::uint16_t>(std::int64_t{minimapValue} * 434 / 100);
    return {k, static_cast<std::uint16_t>(454 - k)};
}

std::string Hud::ringsCounterText(int rings) { return "{C}" + std::to_string(rings); }

std::string Hud::recordCounterText(int record) { return record == -1 ? std::string() : std::to_string(record); }

std::string Hud::mecaCoordinateText(bool product, float a, float b) {
    const float c = product ? a * b : b * 100.0f + a;
    std::int64_t shown = 0;
    // Only a finite value well inside the 64-bit range is converted.
    if (std::isfinite(c) && std::fabs(c) < 9.2e18f) shown = static_cast<std::int64_t>(c) % 100000;
    // Truncation keeps the last five digits, and a negative value keeps its sign.
    return "{C}{M}{I255255255}" + std::to_string(shown);
}

}  // namespace velmora::game
