#include <SDL3/SDL.h>
#include <gtest/gtest.h>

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
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
