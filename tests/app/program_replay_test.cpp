#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_view.h"
#include "app/program.h"
#include "tests/app/program_fixture.h"
#include "core/install_discovery.h"
#include "tests/app/fake_dialogs.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_records.h"

namespace velmora::debug {
namespace {

// Replays through the whole program on a display (Xvfb on CI), with the preferences
// folder in a temporary folder and silent audio.
class ProgramReplay : public ProgramFixture {
protected:
    std::filesystem::path folder() const { return dir.path() / "rec"; }

    // A short recording with the player walking, made through the game view as the
    // program makes one: the game opens at its start menu, which the saved game closes.
    void record(std::uint32_t steps) {
        GameView view;
        view.setTiming(FrameTiming::Mode::Deterministic, std::nullopt);
        view.startAtMenu = true;
        view.recordFolder = folder();
        ASSERT_TRUE(view.init(nullptr, nullptr, install(), testkit::synthetic::kSavedSlot, "", true, false))
            << view.statusText;
        view.holds = {{0x1, 100}};
        view.advance(steps);
        view.shutdown();
    }
};

TEST_F(ProgramReplay, AStrictReplayEndsNonZeroOnlyWhenItDiverges) {
    constexpr std::uint32_t kSteps = 4;
    record(kSteps);
    // 2.5 times the recording's steps reach its end; more frames would only take time to draw.
    const std::string frames = std::to_string(kSteps * 5 / 2);
    const std::vector<std::string> args = {"--game-dir", pathToUtf8(install()), "--replay", pathToUtf8(folder()),
                                           "--frames", frames, "--strict-replay"};
    EXPECT_EQ(run(args), 0);
    std::string log = logText();
    EXPECT_NE(log.find("Replay: end of recording at frame 4, all identical"), std::string::npos) << log;

    // The last step's recorded position is off by one bit.
    std::vector<std::uint8_t> bytes = testkit::readFileBytes(folder() / "trace.bin");
    ASSERT_GT(bytes.size(), 4096u + 36u);
    const std::size_t last = bytes.size() - 36;
    ASSERT_EQ(testkit::readU16le(bytes, last + 8), 68);
    bytes[last + 20] ^= 1;
    std::ofstream(folder() / "trace.bin", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    EXPECT_EQ(run(args), 1);
    log = logText();
    EXPECT_NE(log.find("Replay: divergence at frame 4:"), std::string::npos) << log;
    EXPECT_NE(log.find("[error] Replay: the replay diverged from the recording"), std::string::npos) << log;

    // Without the flag a divergence is only reported.
    EXPECT_EQ(run({"--game-dir", pathToUtf8(install()), "--replay", pathToUtf8(folder()), "--frames", frames}), 0);
}

TEST_F(ProgramReplay, AReplayChecksTheWholeGameNotOnlyThePlayer) {
    constexpr std::uint32_t kSteps = 4;
    record(kSteps);
    const std::string frames = std::to_string(kSteps * 5 / 2);
    const std::vector<std::string> args = {"--game-dir", pathToUtf8(install()), "--replay", pathToUtf8(folder()),
                                           "--frames", frames, "--strict-replay"};
    // The last step's recorded crowd state is off by one bit; the player's fields are not.
    std::vector<std::uint8_t> bytes = testkit::readFileBytes(folder() / "trace.bin");
    ASSERT_GT(bytes.size(), 4096u + 3u * 36u);
    const std::size_t second = bytes.size() - 2 * 36;
    ASSERT_EQ(testkit::readU16le(bytes, second + 8), 70);
    bytes[second + 16] ^= 1;
    std::ofstream(folder() / "trace.bin", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    EXPECT_EQ(run(args), 1);
    const std::string log = logText();
    EXPECT_NE(log.find("Replay: divergence at frame 4:"), std::string::npos) << log;
    EXPECT_NE(log.find("first differing game state: crowd"), std::string::npos) << log;
}

}  // namespace
}  // namespace velmora::debug
