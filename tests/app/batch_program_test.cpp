#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "tests/app/program_fixture.h"
#include "core/install_discovery.h"
#include "formats/bmp.h"
#include "tests/app/fake_dialogs.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

// Batch runs of the whole program over the synthetic installation: the screenshots and the
// benchmark that the command line asks for, drawn off screen.
class BatchProgramRun : public ProgramFixture {
protected:
    // The program on the synthetic installation.
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--game-dir", pathToUtf8(install())});
        return ProgramFixture::run(std::move(args));
    }

    static formats::Bitmap readBmp(const std::filesystem::path& path) {
        const std::vector<std::uint8_t> bytes = testkit::readFileBytes(path);
        auto parsed = formats::parseBmp(bytes);
        EXPECT_TRUE(parsed.ok()) << path << ": " << (parsed.ok() ? "" : parsed.error().message);
        return parsed.ok() ? parsed.value() : formats::Bitmap{};
    }
};

TEST_F(BatchProgramRun, ScreenshotSequenceThenTheFinalOne) {
    const std::filesystem::path shot = dir.path() / "shot.bmp";
    EXPECT_EQ(run({"--screenshot", pathToUtf8(shot), "--run-frames", "4", "--screenshot-sequence", "3"}), 0);
    EXPECT_TRUE(dialogs.asked.empty()) << "a batch run never asks for the folder";
    // Numbered files after steps 2 and 3, the final one after step 4; all at 1280 x 720.
    for (const char* name : {"shot_2.bmp", "shot_3.bmp", "shot.bmp"}) {
        const formats::Bitmap b = readBmp(dir.path() / name);
        EXPECT_EQ(b.width, 1280u) << name;
        EXPECT_EQ(b.height, 720u) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "shot_4.bmp"));
    EXPECT_NE(logText().find("Screenshot " + pathToUtf8(shot) + ": written"), std::string::npos) << logText();
}

TEST_F(BatchProgramRun, UnwritableScreenshotEndsWithOneAndTheReason) {
    const std::filesystem::path shot = dir.path() / "missing" / "shot.bmp";
    EXPECT_EQ(run({"--screenshot", pathToUtf8(shot)}), 1);
    EXPECT_NE(logText().find("Screenshot " + pathToUtf8(shot) + ": "), std::string::npos) << logText();
    EXPECT_EQ(logText().find(": written"), std::string::npos);
}

TEST_F(BatchProgramRun, BenchmarkPrintsItsSummaryAndWritesItsCsv) {
    const std::filesystem::path csv = dir.path() / "bench.csv";
    testing::internal::CaptureStdout();
    const int status = run({"--bench", "3", "--bench-csv", pathToUtf8(csv), "--run-frames", "2", "--screenshot",
                            pathToUtf8(dir.path() / "never.bmp")});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("Bench: 3 frames at 1280x720 (3 to 5)"), std::string::npos) << out;
    EXPECT_NE(out.find("TOTAL"), std::string::npos) << out;
    std::ifstream in(csv);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "never.bmp")) << "a benchmark run writes no screenshot";
    EXPECT_NE(logText().find("Bench: done"), std::string::npos);
}

// --tag-message in a batch run from the saved game: the lantern's message shows at the
// bottom of the screenshot, and nothing else of the picture changes.
TEST_F(BatchProgramRun, TagMessageOptionShowsTheMessageAtTheBottom) {
    const std::filesystem::path with = dir.path() / "with.bmp";
    const std::filesystem::path without = dir.path() / "without.bmp";
    const std::string message = std::to_string(testkit::synthetic::kLanternObject);
    EXPECT_EQ(
        run({"--slot", "0", "--tag-message", message, "2", "--run-frames", "12", "--screenshot", pathToUtf8(with)}), 0);
    EXPECT_NE(logText().find("--tag-message: DisplayTagMessage(" + message + ")"), std::string::npos) << logText();
    EXPECT_EQ(run({"--slot", "0", "--run-frames", "12", "--screenshot", pathToUtf8(without)}), 0);
    const formats::Bitmap a = readBmp(with);
    const formats::Bitmap b = readBmp(without);
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    ASSERT_FALSE(a.pixels.empty());
    std::size_t below = 0, above = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if ((a.pixels[i] & 0xFFFFFFu) == (b.pixels[i] & 0xFFFFFFu)) continue;
        if (i / a.width >= a.height * 3 / 4) {
            ++below;
        } else {
            ++above;
        }
    }
    EXPECT_GT(below, 100u) << "the message's glyphs";
    EXPECT_EQ(above, 0u);
}

}  // namespace
}  // namespace velmora::debug

namespace velmora::debug {
namespace {

// --open-screen 36 opens the best-times page over the loaded save: the shooting screen's
// picture fills the screen (its colour-coded tiles where no text lies) and the first rank
// shows the synthetic installation's best time. The screenshot is taken once the white
// flash of the save's loading from the start menu is over.
TEST_F(BatchProgramRun, OpenScreen36ShowsTheBestTimesPage) {
    const std::filesystem::path shot = dir.path() / "scores.bmp";
    EXPECT_EQ(run({"--slot", "0", "--open-screen", "36", "--open-screen-after", "2", "--run-frames", "40",
                   "--screenshot", pathToUtf8(shot)}),
              0)
        << logText();
    const formats::Bitmap b = readBmp(shot);
    ASSERT_EQ(b.pixels.size(), std::size_t{b.width} * b.height);
    ASSERT_EQ(b.height, 720u);
    const auto at = [&b](std::uint32_t x, std::uint32_t y) { return b.pixels[std::size_t{y} * b.width + x]; };
    const auto channel = [](std::uint32_t pixel, int k) { return static_cast<int>((pixel >> (8 * k)) & 0xFFu); };
    // Tile (9, 6) of the picture, (96, 232, 184) in the synthetic installation, where no text lies.
    const std::uint32_t tile = at(608 * b.width / 640, 416 * b.height / 480);
    EXPECT_NEAR(channel(tile, 0), 96, 4);
    EXPECT_NEAR(channel(tile, 1), 232, 4);
    EXPECT_NEAR(channel(tile, 2), 184, 4);
    // The rank rows lie height / 16 apart, the first after the title, the heading and a
    // gap; their text is light on the picture. The first rank carries the best time's
    // holder, so its text reaches further right than the empty second rank's.
    const std::uint32_t gap = b.height * 50 / 480;
    const auto lastLightX = [&](std::uint32_t row, std::uint32_t x0, std::uint32_t x1) {
        std::int64_t last = -1;
        const std::uint32_t top = 2 * gap + b.height / 16 + gap + row * (b.height / 16);
        for (std::uint32_t y = top; y < top + b.height / 24; ++y) {
            for (std::uint32_t x = x0; x < x1; ++x) {
                const std::uint32_t p = at(x, y);
                if (channel(p, 0) > 200 && channel(p, 1) > 200 && channel(p, 2) > 200) last = std::max<std::int64_t>(last, x);
            }
        }
        return last;
    };
    const std::int64_t holder = lastLightX(0, 0, b.width / 2);
    const std::int64_t empty = lastLightX(1, 0, b.width / 2);
    EXPECT_GT(holder, empty + 30) << "the first rank names the holder of the best time";
    EXPECT_GT(empty, 0) << "the second rank shows its number";
    EXPECT_GT(lastLightX(0, b.width / 2, b.width), std::int64_t{b.width} * 9 / 10) << "the time, right-aligned";
}

}  // namespace
}  // namespace velmora::debug
