#pragma once

#include <cstdint>
#include <string>

namespace velmora::debug {

// What a batch run does: `steps` engine steps in all, of which the last `sequence` are each
// followed by a numbered screenshot (the last one by the final screenshot or the benchmark).
struct BatchPlan {
    std::uint32_t steps = 0;
    std::uint32_t sequence = 0;
    bool bench = false;
    // The numbered screenshots' base name: the screenshot name without a final ".bmp".
    std::string base;
};

// Batch runs draw at this size, whatever the window's.
inline constexpr unsigned kBatchWidth = 1280;
inline constexpr unsigned kBatchHeight = 720;

BatchPlan planBatch(std::int32_t runFrames, std::int32_t screenshotSequence, std::int32_t benchFrames,
                    const std::string& screenshot);
// The file of the screenshot taken after step k of a sequence.
std::string numberedScreenshot(const BatchPlan& plan, std::uint32_t k);

// The steps of a batch run over the game view's operations, in order; the view type has
// `advance(steps)`, `saveScreenshot(path, w, h)` and `bench(frames, w, h, csv)`. Returns
// whether the final screenshot was written or the benchmark succeeded.
template <typename View, typename Log>
bool runBatch(View& view, const BatchPlan& plan, const std::string& screenshot, std::uint32_t benchFrames,
              const std::string& benchCsv, Log&& log) {
    view.advance(plan.steps - plan.sequence);
    if (plan.sequence >= 2) {
        for (std::uint32_t k = plan.steps - plan.sequence + 1; k <= plan.steps - 1; ++k) {
            view.advance(1);
            view.saveScreenshot(numberedScreenshot(plan, k), kBatchWidth, kBatchHeight);
        }
    }
    if (plan.sequence >= 1) view.advance(1);
    if (plan.bench) {
        const bool ok = view.bench(benchFrames, kBatchWidth, kBatchHeight, benchCsv);
        log("Bench: " + std::string(ok ? "done" : "failed"));
        return ok;
    }
    const bool ok = view.saveScreenshot(screenshot, kBatchWidth, kBatchHeight);
    log("Screenshot " + screenshot + ": " + (ok ? std::string("written") : view.lastError()));
    return ok;
}

}  // namespace velmora::debug
