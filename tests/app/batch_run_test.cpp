/*
 * Checks planBatch and runBatch against a recording view. Each saveScreenshot and bench call is
 * stamped with the step count at that moment, so the expected strings show both which file was
 * written and when it was written. The second test makes every screenshot fail, then checks that
 * runBatch returns false and logs the view's lastError text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/batch_run.h"

namespace velmora::debug {
namespace {

// Records what a batch run asks of the game view.
struct ScriptedView {
    std::uint32_t steps = 0;
    std::vector<std::string> calls;
    bool screenshotsWork = true;
    void advance(std::uint32_t n) { steps += n; }
    bool saveScreenshot(const std::string& path, unsigned w, unsigned h) {
        // Each call is recorded as "path@step WxH", for example "shot_8.bmp@8 1280x720" for a shot
        // taken after eight steps.
        calls.push_back(path + "@" + std::to_string(steps) + " " + std::to_string(w) + "x" + std::to_string(h));
        return screenshotsWork;
    }
    bool bench(std::uint32_t frames, unsigned, unsigned, const std::string& csv) {
        calls.push_back("bench " + std::to_string(frames) + " " + csv + "@" + std::to_string(steps));
        return true;
    }
    std::string lastError() const { return "disk full"; }
};

TEST(BatchRun, ScreenshotsFollowTheirSteps) {
    const struct {
        std::int32_t runFrames, sequence, bench;
        const char* name;
        std::vector<std::string> calls;
        std::string log;
    } cases[] = {
        {0, 0, 0, "shot.bmp", {"shot.bmp@0 1280x720"}, "Screenshot shot.bmp: written"},
        {10, 3, 0, "shot.bmp", {"shot_8.bmp@8 1280x720", "shot_9.bmp@9 1280x720", "shot.bmp@10 1280x720"}, ""},
        {10, 3, 0, "shot", {"shot_8.bmp@8 1280x720", "shot_9.bmp@9 1280x720", "shot@10 1280x720"}, ""},
        {10, 2, 0, "x.BMP", {"x.BMP_9.bmp@9 1280x720", "x.BMP@10 1280x720"}, ""},
        {3, 9, 0, "s.bmp", {"s_1.bmp@1 1280x720", "s_2.bmp@2 1280x720", "s.bmp@3 1280x720"}, ""},
        {5, -2, 0, "s.bmp", {"s.bmp@5 1280x720"}, ""},
        {-5, 1, 0, "s.bmp", {"s.bmp@0 1280x720"}, ""},
        {4, 1, 0, ".bmp", {".bmp@4 1280x720"}, ""},
        {6, 3, 20, "s.bmp", {"bench 20 b.csv@6"}, "Bench: done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.runFrames) + "/" + std::to_string(c.sequence));
        ScriptedView view;
        std::string log;
        // With 10 frames and sequence 3, the cases expect shots after steps 8 and 9, named with a
        // _N.bmp suffix on the name minus a lowercase .bmp, then the plain name at step 10. A
        // sequence longer than the run starts at step 1, and a nonzero bench replaces the
        // screenshots entirely.
        const BatchPlan plan = planBatch(c.runFrames, c.sequence, c.bench, c.name);
        EXPECT_TRUE(runBatch(view, plan, c.name, static_cast<std::uint32_t>(c.bench), "b.csv",
                             [&](const std::string& line) { log = line; }));
        EXPECT_EQ(view.calls, c.calls);
        // The view is advanced exactly runFrames steps, and a negative count runs none.
        EXPECT_EQ(view.steps, static_cast<std::uint32_t>(std::max(c.runFrames, 0)));
        // The callback keeps only the last logged line, so only the cases that give an expected
        // line check it.
        if (!c.log.empty()) EXPECT_EQ(log, c.log);
    }
}

TEST(BatchRun, OnlyTheFinalScreenshotDecides) {
    ScriptedView view;
    view.screenshotsWork = false;
    std::string log;
    EXPECT_FALSE(runBatch(view, planBatch(2, 0, 0, "a.bmp"), "a.bmp", 0, "", [&](const std::string& l) { log = l; }));
    EXPECT_EQ(log, "Screenshot a.bmp: disk full");
}

}  // namespace
}  // namespace velmora::debug
