/*
 * Tests WindowMoviePlayer: first the byte count it gives for sound samples, then playback and
 * splash pictures in a real SDL window. The window works over a temporary installation folder
 * whose movies and bitmaps the ffmpeg tool generates during the test. Each window test writes its
 * files with make(arguments, name), then builds a player with make() and drains queued events. It
 * then captures the log and checks the player's info and warning lines, its clear callback and its
 * quitRequested flag. TearDown destroys the player before the window it was built from.
 */
#include "app/window_movie_player.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_window.h"
#include "tests/app/log_capture.h"
#include "tests/support/gpu_skip.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

using testkit::LogCapture;

// Only whole two-sample frames count, at 4 bytes per sample: 3 samples hold one frame of 2, giving
// 8 bytes; 1001 hold 500 frames, giving 4000 bytes; a lone sample gives 0.
TEST(MovieSoundBytes, WholeStereoFloatFramesOnly) {
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 0}, {1, 0}, {2, 8}, {3, 8}, {4, 16}, {1001, 4000}};
    for (const auto& [samples, bytes] : cases) EXPECT_EQ(movieSoundBytes(samples), bytes) << samples;
}

// The player in a real window (Xvfb on CI) with silent audio, over an installation folder
// holding movies and a picture made by the ffmpeg tool.
class MoviePlayerWindow : public ::testing::Test {
protected:
    // Skips rather than fails when there is no X display, no SDL video or no window with a GPU
    // device, so machines without one still pass.
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << testkit::gpuSkip("no display: run under xvfb-run -a");
        // The dummy driver is chosen before any audio opens, so movies with sound play without a
        // real output device.
        SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
        if (!SDL_Init(SDL_INIT_VIDEO)) GTEST_SKIP() << testkit::gpuSkip(SDL_GetError());
        if (!app.init("movies", 320, 240)) GTEST_SKIP() << testkit::gpuSkip("no window with a GPU device here: ", SDL_GetError());
        // The player finds movies under FLIS and pictures under IMAGES, relative to this root.
        files.root = dir.path();
        std::filesystem::create_directories(dir.path() / "FLIS");
        std::filesystem::create_directories(dir.path() / "IMAGES");
    }
    void TearDown() override {
        // The player is destroyed first because it was constructed from app.device and app.window.
        // Audio is quit here although SetUp never initialises it, so audio started during a test
        // does not carry into the next.
        player.reset();
        app.shutdown();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Runs the ffmpeg tool without reading stdin, printing errors only and overwriting any earlier
    // output, and writes to the quoted path under the temporary folder. A nonzero exit fails the
    // assertion and prints the command.
    void make(const std::string& arguments, const std::string& name) {
        const std::string cmd = std::string(VELMORA_FFMPEG_TOOL) + " -nostdin -loglevel error -y " + arguments + " \"" +
                                (dir.path() / name).string() + "\"";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    // Replaces any earlier player; the reference stays valid until the next make() or TearDown.
    WindowMoviePlayer& make() {
        player = std::make_unique<WindowMoviePlayer>(app.device, app.window, files);
        return *player;
    }
    // Discards every queued SDL event, such as those from creating the window, so the calls under
    // test start from an empty queue.
    static void drain() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
    }

    testkit::TempDir dir;
    GameFiles files;
    AppWindow app;
    std::unique_ptr<WindowMoviePlayer> player;
};

TEST_F(MoviePlayerWindow, PlaysAMovieWithAndWithoutSoundToItsEnd) {
    // SOUND.MPG has 0.4 s of picture with a 440 Hz tone in mp2; QUIET.MPG has 0.3 s of picture and
    // no audio stream.
    make("-f lavfi -i color=c=0x2080C0:size=64x48:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 -t 0.4 "
         "-c:v mpeg1video -c:a mp2 -f mpeg",
         "FLIS/SOUND.MPG");
    make("-f lavfi -i color=c=0x2080C0:size=64x48:rate=25 -t 0.3 -c:v mpeg1video -f mpeg", "FLIS/QUIET.MPG");
    WindowMoviePlayer& movies = make();
    int clears = 0;
    // Counts how often the player asks for a clear colour: play with its last argument true asks
    // once, and with false it never asks.
    movies.clearColour = [&clears]() {
        ++clears;
        return std::array<float, 3>{0.2f, 0.3f, 0.4f};
    };
    drain();
    LogCapture log;
    bool skip = false;
    movies.play("FLIS/SOUND.MPG", game::MoviePoll::StartupSequence, skip, true);
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(log.count("info", "Movie: FLIS/SOUND.MPG: 64 x 48, 25.00 fps, sound 44100 Hz"), 1);
    EXPECT_TRUE(log.contains("Movie: FLIS/SOUND.MPG: ")) << "frames";
    bool finished = false;
    // Scans every log line of this movie and keeps the verdict of the last one that reports frames
    // and "finished". That verdict counts as finished only if the line does not report 0 frames.
    for (const auto& line : log.lines())
        if (line.rfind("info|Movie: FLIS/SOUND.MPG: ", 0) == 0 && line.find(" frame(s), finished") != std::string::npos)
            finished = line.find(": 0 frame(s)") == std::string::npos;
    EXPECT_TRUE(finished) << "pictures were decoded and the movie ran to its end";
    EXPECT_FALSE(skip);

    // A movie with no audio stream reports 0 Hz and raises no "no sound" warning, so silence is
    // not treated as a fault.
    movies.play("FLIS/QUIET.MPG", game::MoviePoll::Attract, skip, false);
    EXPECT_EQ(clears, 1) << "no clear asked";
    EXPECT_EQ(log.count("info", "Movie: FLIS/QUIET.MPG: 64 x 48, 25.00 fps, sound 0 Hz"), 1);
    EXPECT_FALSE(log.contains("no sound"));
}

TEST_F(MoviePlayerWindow, UnreadableFilesAreWarningsAndASplashStillTakesItsTime) {
    // BROKEN.MPG holds plain text, so it exists but cannot be decoded; SPLASH.BMP is a single 16 x
    // 8 frame.
    std::ofstream(dir.path() / "FLIS" / "BROKEN.MPG") << "not a movie";
    make("-f lavfi -i color=c=red:size=16x8 -frames:v 1", "IMAGES/SPLASH.BMP");
    WindowMoviePlayer& movies = make();
    drain();
    LogCapture log;
    bool skip = false;
    movies.play("FLIS/NONE.MPG", game::MoviePoll::StartupSequence, skip, false);
    EXPECT_EQ(log.count("warning", "Movie: FLIS/NONE.MPG: Game files: not found: FLIS/NONE.MPG"), 1);
    movies.play("FLIS/BROKEN.MPG", game::MoviePoll::StartupSequence, skip, false);
    EXPECT_TRUE(log.contains("warning|Movie: FLIS/BROKEN.MPG: "));

    // A missing picture still blocks for its whole 150 ms and is logged as 0 x 0.
    const Uint64 start = SDL_GetTicks();
    movies.showImage("IMAGES/NONE.BMP", 150);
    EXPECT_GE(SDL_GetTicks() - start, 150u) << "a missing picture still shows black for its time";
    EXPECT_EQ(log.count("warning", "Splash: IMAGES/NONE.BMP: Game files: not found: IMAGES/NONE.BMP"), 1);
    EXPECT_EQ(log.count("info", "Splash: IMAGES/NONE.BMP: 0 x 0, 150 ms"), 1);
    movies.showImage("IMAGES/SPLASH.BMP", 50);
    EXPECT_EQ(log.count("info", "Splash: IMAGES/SPLASH.BMP: 16 x 8, 50 ms"), 1);
    EXPECT_FALSE(log.contains("skipped"));
    EXPECT_FALSE(movies.quitRequested);
}

// LONG.MPG runs 5 s and the splash asks for 5000 ms. The queued quit must end the splash well
// under 2000 ms and set quitRequested. After that, play and showImage add no log line and return
// at once.
TEST_F(MoviePlayerWindow, AQuitEndsThePictureAndEveryLaterCall) {
    make("-f lavfi -i color=c=blue:size=32x32:rate=25 -t 5 -c:v mpeg1video -f mpeg", "FLIS/LONG.MPG");
    WindowMoviePlayer& movies = make();
    drain();
    LogCapture log;
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
    const Uint64 start = SDL_GetTicks();
    movies.showImage("IMAGES/NONE.BMP", 5000);
    EXPECT_LT(SDL_GetTicks() - start, 2000u);
    EXPECT_TRUE(movies.quitRequested);
    EXPECT_FALSE(log.contains("skipped")) << "a quit ends a splash quietly";
    bool skip = false;
    // Counted after the splash, so the later calls must leave the count unchanged.
    const auto lines = log.lines().size();
    movies.play("FLIS/LONG.MPG", game::MoviePoll::StartupSequence, skip, true);
    movies.showImage("IMAGES/NONE.BMP", 5000);
    EXPECT_EQ(log.lines().size(), lines) << "later calls return at once";
    EXPECT_LT(SDL_GetTicks() - start, 2000u);
}

}  // namespace
}  // namespace velmora::debug
