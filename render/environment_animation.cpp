#include "render/environment_animation.h"

#include "core/float_rounding.h"

namespace velmora::render {

void EnvironmentAnimation::advance(float ticks) {
    // Sums in double, stored in single precision; at most one wrap per step.
    double sum = static_cast<double>(scroll) + 2.0 * static_cast<double>(ticks);
    if (sum >= 256.0) sum -= 256.0;
    scroll = roundToFloat(sum);
    for (float& phase : phases) {
        double next = static_cast<double>(phase) + 0.0004 * static_cast<double>(ticks);
        if (next > 1.0) next -= 1.0;
        phase = roundToFloat(next);
    }
}

}  // namespace velmora::render
