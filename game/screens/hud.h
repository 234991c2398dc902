#pragma once

#include <cstdint>

namespace velmora::game {

// The head-up display as the session's character host and hooks reach it. Awaits the
// head-up display of the screens subsystem: every operation does nothing.
class Hud {
public:
    virtual ~Hud() = default;

    std::int32_t firstGaugeValue = 0;
    std::int32_t secondGaugeValue = 0;

    virtual void onStatChange(int statistic, int first, int second) { (void)statistic, (void)first, (void)second; }
    virtual void initializeGauges() {}
    virtual void drawBar(int value, int length, int row, int kind) { (void)value, (void)length, (void)row, (void)kind; }
    virtual void drawCharacterGauges(int first, int second) { (void)first, (void)second; }
    virtual void updateActiveGauge() {}
};

}  // namespace velmora::game
