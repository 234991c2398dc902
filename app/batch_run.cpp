/*
 * Turns the batch options into a plan: how many steps to take, how many of the final steps get
 * numbered screenshots, and the screenshot base name. It also builds each numbered file name.
 */
#include "app/batch_run.h"

#include <algorithm>

namespace velmora::debug {

BatchPlan planBatch(std::int32_t runFrames, std::int32_t screenshotSequence, std::int32_t benchFrames,
                    const std::string& screenshot) {
    BatchPlan plan;
    plan.steps = static_cast<std::uint32_t>(std::max(runFrames, 0));
    plan.bench = benchFrames >= 1;
    // A benchmark takes no sequence. Otherwise the sequence is clamped to 0..steps, so a sequence
    // of 10 with 4 steps gives 4.
    plan.sequence = plan.bench ? 0u
                               : std::min(static_cast<std::uint32_t>(std::max(screenshotSequence, 0)), plan.steps);
    // Only a name longer than the suffix loses it: "shot.bmp" gives base "shot", while ".bmp" and
    // "x.png" stay whole.
    const bool bmp = screenshot.size() > 4 && screenshot.compare(screenshot.size() - 4, 4, ".bmp") == 0;
    plan.base = bmp ? screenshot.substr(0, screenshot.size() - 4) : screenshot;
    return plan;
}

std::string numberedScreenshot(const BatchPlan& plan, std::uint32_t k) {
    return plan.base + "_" + std::to_string(k) + ".bmp";
}

}  // namespace velmora::debug
