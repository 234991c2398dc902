#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "core/install_discovery.h"
#include "formats/bmp.h"
#include "tests/app/fake_dialogs.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

// Batch runs of the whole program over the synthetic installation: the screenshots and the
// benchmark that the command line asks for, drawn off screen.
class BatchProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run -a";
        if (!SDL_Init(SDL_INIT_VIDEO)) GTEST_SKIP() << "no video device: " << SDL_GetError();
        SDL_GPUDevice* probe = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV, false, nullptr);
        const std::string why = SDL_GetError();
        if (probe) SDL_DestroyGPUDevice(probe);
        SDL_Quit();
        if (!probe) GTEST_SKIP() << "no GPU device can be made here: " << why;
        setEnv("XDG_DATA_HOME", (dir.path() / "data").c_str());
        setEnv("VELMORA_GAME_DIR", nullptr);
        setEnv("SDL_AUDIO_DRIVER", "dummy");
        testkit::SyntheticInstall().writeTo(install());
    }
    void TearDown() override { setEnv("SDL_AUDIO_DRIVER", nullptr); }

    static void setEnv(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
            SDL_SetEnvironmentVariable(SDL_GetEnvironment(), name, value, true);
        } else {
            unsetenv(name);
            SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), name);
        }
    }

    std::filesystem::path install() const { return dir.path() / "Velmora"; }

    int run(std::vector<std::string> args) {
        args.insert(args.begin(), {"velmora", "--game-dir", pathToUtf8(install())});
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        return runProgram(int(argv.size()), argv.data(), dialogs, nullptr);
    }

    std::string logText() const {
        std::ifstream in(dir.path() / "data" / "Velmora" / "new-velmora" / "new-velmora.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static formats::Bitmap readBmp(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto parsed = formats::parseBmp(bytes);
        EXPECT_TRUE(parsed.ok()) << path << ": " << (parsed.ok() ? "" : parsed.error().message);
        return parsed.ok() ? parsed.value() : formats::Bitmap{};
    }

    testkit::TempDir dir;
    testkit::FakeDialogs dialogs;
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

}  // namespace
}  // namespace velmora::debug
