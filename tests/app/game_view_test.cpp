/*
 * Exercises the game view, which runs a game session from an installation without a window or GPU
 * device. The fixture writes a synthetic installation, then sets the clock mode, seed and save
 * callbacks before init, because init hands the session its settings and starts it. The tests then
 * drive steps through update, advance and step. They check how SDL events and a virtual gamepad
 * become per-step input, and how timed hooks count from the step that requests a save. The last
 * groups draw the ImGui overlay and check the audio order at teardown.
 */
#include "app/game_view.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <tuple>

#include "app/host_input.h"
#include "tests/app/log_capture.h"
#include "tests/app/virtual_pad.h"
#include "tests/support/morph_stream_builder.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

using velmora::testkit::LogCapture;

// A game view over the synthetic installation, without a window or GPU device.
class GameViewFixture : public ::testing::Test {
protected:
    // Every test's init reads this copy under the temporary directory, so each test starts from
    // the same fresh files.
    void SetUp() override { velmora::testkit::SyntheticInstall().writeTo(dir.path() / "game"); }

    // A slot of -1 asks for no save, and the timed hooks then never start; a slot of 0 or more is
    // loaded in the first step.
    void start(FrameTiming::Mode mode = FrameTiming::Mode::Deterministic, std::int32_t slot = -1) {
        // The forced seed reaches the session as random.forcedSeed, and the clock log lines report
        // it as "seed 7".
        view.setTiming(mode, 7u);
        // Counted at init even when a slot is given: the session starts a new game first, and the
        // slot load then replaces it.
        view.startGame = [this](game::GameSession&) { ++newGames; };
        view.loadSave = [this](game::GameSession&, int s, std::string&) {
            // Records the frame count at load time so tests can tell that the load ran in step 0;
            // returning true reports the load as successful.
            loads.push_back({s, view.frameCount});
            return true;
        };
        // ASSERT in a void helper returns only from start, not from the test; the status text
        // explains why init was refused.
        ASSERT_TRUE(view.init(nullptr, nullptr, dir.path() / "game", slot, "", true, false)) << view.statusText;
    }

    velmora::testkit::TempDir dir;
    GameView view;
    std::vector<std::pair<int, std::uint32_t>> loads;  // (slot, frame) of each save load
    // Number of startGame calls; init makes one for a run without a save.
    int newGames = 0;
};

TEST_F(GameViewFixture, InitFailuresLeaveTheirText) {
    GameView none;
    // An empty installation path fails before any file is read, and no session is created.
    EXPECT_FALSE(none.init(nullptr, nullptr, {}, -1, "", true, false));
    EXPECT_EQ(none.statusText, "Game view: no game installation given");
    EXPECT_FALSE(none.session);

    GameView wrong;
    // A directory without the game's files fails on the first required file, and the status text
    // names that file.
    EXPECT_FALSE(wrong.init(nullptr, nullptr, dir.makeDir("empty"), -1, "", true, false));
    EXPECT_EQ(wrong.statusText, "IAM/START: Game files: not found: IAM/START");
    EXPECT_FALSE(wrong.session);
    // Without a session nothing steps.
    wrong.update(1000.0f);
    // Each stepping entry point has to tolerate the missing session rather than dereference it.
    wrong.advance(3);
    wrong.step(0);
    // The frame counter only moves when a session exists, so it is still 0 after the update,
    // advance and step calls above.
    EXPECT_EQ(wrong.frameCount, 0u);
}

TEST_F(GameViewFixture, InitHandsTheSessionItsSettingsAndStartsIt) {
    start();
    game::GameSession& s = *view.session;
    EXPECT_TRUE(s.uiDrawingEnabled);
    EXPECT_TRUE(s.settingsWritable);
    EXPECT_TRUE(s.saveFileWritable);
    EXPECT_EQ(s.updater.finishOnExactEnd, 1) << "the deterministic clock finishes moves on their exact end";
    EXPECT_EQ(s.random.forcedSeed, std::optional<std::uint32_t>(7u));
    EXPECT_TRUE(s.skipMovies);
    EXPECT_EQ(newGames, 1) << "a run without --slot starts a new game";
    EXPECT_TRUE(loads.empty());
    // Init installs the display-control callbacks and the key-capture hook on the session, so the
    // game's option screens can call back into the host.
    EXPECT_TRUE(view.session->displayControl.displayModes);
    EXPECT_TRUE(view.session->displayControl.applyDisplayMode);
    EXPECT_TRUE(view.session->displayControl.graphicsDeviceName);
    EXPECT_TRUE(view.session->displayControl.msaaSupported);
    EXPECT_TRUE(view.session->keyCaptureHook);
    // The engine settings path is compared only when the view resolved one; an empty path leaves
    // the session's value unchecked.
    if (!view.engineSettingsPath.empty()) {
        EXPECT_EQ(s.engineSettingsPath, view.engineSettingsPath);
    }

    // The measured clock with no forced seed is the other configuration: moves finish by elapsed
    // time (0), and the session draws its own seed.
    GameView measured;
    measured.setTiming(FrameTiming::Mode::Measured, std::nullopt);
    ASSERT_TRUE(measured.init(nullptr, nullptr, dir.path() / "game", -1, "", true, false));
    EXPECT_EQ(measured.session->updater.finishOnExactEnd, 0);
    EXPECT_FALSE(measured.session->random.forcedSeed);
}

TEST_F(GameViewFixture, ShutdownClosesTheAudioAndDropsTheSession) {
    start();
    // A few steps first, so shutdown runs against a session that has really run.
    view.advance(3);
    view.shutdown();
    EXPECT_FALSE(view.audioOutput.isOpen());
    EXPECT_FALSE(view.session);
    EXPECT_FALSE(view.port);
    view.shutdown();  // twice is harmless
}

TEST_F(GameViewFixture, SlotIsLoadedInTheFirstStepWithoutAStartMenu) {
    LogCapture log;
    start(FrameTiming::Mode::Deterministic, 2);
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(newGames, 1) << "the session starts, then the slot replaces the new game";
    view.advance(5);
    ASSERT_EQ(loads.size(), 1u);
    // Slot 2 is loaded in the step numbered 0, i.e. the very first step after init, as recorded by
    // the fixture's callback.
    EXPECT_EQ(loads[0], std::make_pair(2, 0u));
    // The request frame, 0 here, is the reference from which every timed hook counts its delay.
    EXPECT_TRUE(view.slotRequested);
    EXPECT_EQ(view.slotRequestFrame, 0u);
    EXPECT_EQ(log.count("info", "Game view: frame 0: save 2 loaded (no start menu)"), 1);
}

TEST_F(GameViewFixture, FailedSlotLoadIsLoggedOnceAndTheHooksStillRun) {
    LogCapture log;
    start(FrameTiming::Mode::Deterministic, 300);
    // The port's callback is replaced after init, so this lambda applies to the load attempted in
    // the next step.
    view.port->loadSave = [](game::GameSession& s, int slot, std::string& error) {
        error = "slot " + std::to_string(slot) + " is empty";
        (void)s;
        return false;
    };
    // The tag message is armed even though the load will fail, to show that the hooks still count
    // from the request step.
    view.tagMessage = 4;
    view.advance(3);
    // The failure is logged once, at the request frame, with the error text from the load attempt.
    EXPECT_EQ(log.count("error", "Game view: frame 0: save 300 could not be loaded: save slot 300 out of range"), 1);
    EXPECT_EQ(log.count("info", "Game view: frame 0: --tag-message: DisplayTagMessage(4)"), 1);
}

TEST_F(GameViewFixture, TimedHooksWaitForTheSaveRequest) {
    LogCapture log;
    // Without a request there is no reference frame, so none of the hooks below ever fires.
    start();  // no --slot: nothing is ever requested
    view.tagMessage = 1;
    view.forceFade = true;
    view.holds = {{0x4u, 5}};
    view.advance(200);
    EXPECT_FALSE(log.contains("--tag-message"));
    // The tag message keeps its value, 1, instead of being reset to -1, which would have marked it
    // as consumed.
    EXPECT_EQ(view.tagMessage, 1);
    EXPECT_EQ(view.session->screenFade.colorMode, 0);
    // The hold list is never entered, so its index stays at the first entry.
    EXPECT_EQ(view.holdIndex, 0u);
}

TEST_F(GameViewFixture, ForcedFadeFires150StepsAfterTheRequestAndOnce) {
    LogCapture log;
    start(FrameTiming::Mode::Deterministic, 1);
    view.forceFade = true;
    // The request is in frame 0, so 150 steps cover frames 0 to 149 and the fade is still
    // untouched.
    view.advance(150);
    EXPECT_EQ(view.session->screenFade.colorMode, 0);
    // The 151st step is frame 150 = request frame 0 + 150, the step in which the fade fires.
    view.advance(1);
    EXPECT_EQ(view.session->screenFade.colorMode, 1);
    EXPECT_EQ(view.session->screenFade.color, 0x336699u);
    EXPECT_EQ(log.count("info", "Game view: frame 150: --force-fade: curtain closed, blue fade armed (previous type: 0)"),
              1);
    // Runs past frame 300 to show that the fade fires once and is never re-armed every 150 steps.
    view.advance(400);
    EXPECT_FALSE(log.contains("Game view: frame 300: --force-fade"));
    EXPECT_FALSE(log.contains("refused"));
}

TEST_F(GameViewFixture, TagMessageWithNoDelayFiresInTheRequestStep) {
    LogCapture log;
    start(FrameTiming::Mode::Deterministic, 0);
    view.tagMessage = 12;
    // A delay of 0 makes the hook fire in the same step as the save request, frame 0.
    view.tagMessageAfter = 0;
    view.advance(1);
    EXPECT_EQ(log.count("info", "Game view: frame 0: --tag-message: DisplayTagMessage(12)"), 1);
    // -1 marks the message as consumed, which stops it repeating in later steps.
    EXPECT_EQ(view.tagMessage, -1);
    view.advance(5);
    EXPECT_EQ(log.count("info", "Game view: frame 0: --tag-message: DisplayTagMessage(12)"), 1) << "once";
}

TEST_F(GameViewFixture, SpeakForNoCharacterIsDroppedWithAWarning) {
    LogCapture log;
    start(FrameTiming::Mode::Deterministic, 0);
    view.speakArmed = true;
    view.speakCharacter = 150;
    view.speakText = "line01";
    // With the request in frame 0 and a delay of 3, steps 0 to 2 leave the line armed and step 3
    // speaks it.
    view.speakAfter = 3;
    view.advance(3);
    EXPECT_TRUE(view.speakArmed);
    view.advance(1);
    EXPECT_FALSE(view.speakArmed);
    // The info line is logged before the lookup, so it still appears when no character is found in
    // the slot.
    EXPECT_EQ(log.count("info", "Game view: frame 3: --speak: character 150 says line01"), 1);
    EXPECT_EQ(log.count("warning", "Game view: --speak: no character in slot 150"), 1);
}

TEST_F(GameViewFixture, SpeakWithANegativeCharacterIsThePlayers) {
    LogCapture log;
    start(FrameTiming::Mode::Deterministic, 0);
    view.speakArmed = true;
    view.speakCharacter = -1;
    view.speakText = "line02";
    view.advance(1);
    // A negative character is replaced by the player's slot, which the port reports.
    const std::int32_t player = view.port->playerSlot();
    EXPECT_EQ(log.count("info", "Game view: frame 0: --speak: character " + std::to_string(player) + " says line02"), 1);
    // The warning appears only if the player slot is itself negative; otherwise the line goes to
    // the player.
    EXPECT_EQ(log.count("warning", "Game view: --speak: no character in slot -1"), player < 0 ? 1 : 0);
}

TEST_F(GameViewFixture, EscapeHoldGivesTenEscapeStepsWithAnEmptyMask) {
    start(FrameTiming::Mode::Deterministic, 0);
    // Holds start 60 steps after the request. Bit 31 means escape: frames 60 to 69 hold it, then
    // 0x5 holds for one step at frame 70.
    view.holds = {{0x80000000u, 10}, {0x5u, 0}};
    std::vector<std::tuple<std::uint32_t, bool, std::uint32_t>> seen;  // frame, escape, mask
    for (int i = 0; i < 75; ++i) {
        // The frame number is read before the step, so it names the step being checked.
        const std::uint32_t frame = view.frameCount;
        view.step(0);
        // Frames without hold or pad input leave both fields clear, so only the hold steps are
        // collected.
        if (view.frameInput.escape || view.frameInput.inputMask != 0)
            seen.emplace_back(frame, view.frameInput.escape, view.frameInput.inputMask);
        if (frame >= 60 && frame < 70) {
            EXPECT_EQ(view.frameInput.keyQueueHead, 0u) << "bit 31 never reaches the game";
            // The escape hold raises a pause request in the updater rather than queueing a key.
            EXPECT_EQ(view.session->updater.pauseRequest, 1);
        }
    }
    // 11 = 10 escape steps + 1 step of the zero-length entry.
    ASSERT_EQ(seen.size(), 11u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(seen[i], std::make_tuple(60u + i, true, 0u));
    EXPECT_EQ(seen[10], std::make_tuple(70u, false, 0x5u)) << "an entry of 0 steps lasts one step";
    // An index of 2 is one past the last entry: the list is finished and no hold applies any more.
    EXPECT_EQ(view.holdIndex, 2u);
}

TEST_F(GameViewFixture, MeasuredClockLogsItsLineAtShutdownAndTheDeterministicOneNone) {
    {
        LogCapture log;
        // The measured clock takes the time given to step instead of a fixed dt, and counts its
        // steps for the line logged at shutdown.
        start(FrameTiming::Mode::Measured);
        view.step(1000000);
        view.step(1033333);
        view.step(1066666);
        // Each measured step is counted, and the count becomes the "3 frames" of the shutdown
        // line.
        EXPECT_EQ(view.clockSteps, 3u);
        view.shutdown();
        // Three steps at 30 fps make 0.1 s.
        EXPECT_TRUE(log.contains("Clock: 3 frames in 0.1 s ("));
        EXPECT_TRUE(log.contains("Clock: original (measured dt, 30 fps, seed 7)"));
    }
    {
        LogCapture log;
        GameView det;
        // With no forced seed, the deterministic clock line reports seed 0, and it is logged at
        // init.
        det.setTiming(FrameTiming::Mode::Deterministic, std::nullopt);
        ASSERT_TRUE(det.init(nullptr, nullptr, dir.path() / "game", -1, "", true, false));
        EXPECT_TRUE(log.contains("Clock: deterministic (dt = 1, seed 0)"));
        det.advance(5);
        det.shutdown();
        // The deterministic clock counts no steps, so shutdown logs no frame line for it.
        EXPECT_FALSE(log.contains("Clock: 5 frames"));
        EXPECT_EQ(det.clockSteps, 0u);
    }
}

TEST_F(GameViewFixture, PauseBoxStopsUpdateButStepStillRuns) {
    start();
    view.paused = true;
    // While paused, update runs no step at all, whatever time has passed.
    view.update(1000.0f);
    EXPECT_EQ(view.frameCount, 0u);
    // No step consumed the first-frame flag, so the next update still counts as the first.
    EXPECT_TRUE(view.timing.first);
    // Step ignores the pause box and always runs one frame, so a driver can still advance a paused
    // view.
    view.step(0);
    EXPECT_EQ(view.frameCount, 1u);
    view.paused = false;
    view.update(100.0f);  // three steps of 1/30 s
    EXPECT_EQ(view.frameCount, 4u);
    view.update(10000.0f);  // a stall costs game time, not a burst
    // The count goes from 4 to 8: a 10000 ms gap yields only four steps, so a stall is capped at a
    // few frames.
    EXPECT_EQ(view.frameCount, 8u);
}

// In lockstep with a driver the real time between two turns counts for nothing: one step a
// turn, none while the view is paused.
TEST_F(GameViewFixture, LockstepRunsOneStepEachUpdateWhateverTimePassed) {
    start();
    view.lockstep = true;
    // Elapsed times range from zero to ten seconds, and each one must give exactly one step.
    const float elapsed[] = {0.0f, 1.0f, 100.0f, 10000.0f, 33.3f};
    for (std::size_t i = 0; i < std::size(elapsed); ++i) {
        view.update(elapsed[i]);
        EXPECT_EQ(view.frameCount, i + 1) << elapsed[i] << " ms";
    }
    view.paused = true;
    view.update(1000.0f);
    // Paused lockstep still runs nothing; the frame count stays at 5.
    EXPECT_EQ(view.frameCount, 5u);
    view.paused = false;
    view.update(1000.0f);
    EXPECT_EQ(view.frameCount, 6u);
    // The step length stays at 1 even though 1000 ms passed, because lockstep ignores real time.
    EXPECT_EQ(view.frameInput.dt, 1.0f);
}

TEST_F(GameViewFixture, AdvanceLogsProgressEveryHundredSteps) {
    LogCapture log;
    start();
    // 250 steps cross frames 100 and 200, so two progress lines are expected, and none at frame 0.
    view.advance(250);
    int progress = 0;
    for (const auto& l : log.lines())
        if (l.find("Game view: frame ") != std::string::npos && l.find(": start menu ") != std::string::npos) ++progress;
    EXPECT_EQ(progress, 2);
    // The progress line reports the start menu state, the scene chain, whether a player exists and
    // the camera mode, all read from the port.
    EXPECT_TRUE(log.contains("Game view: frame 100: start menu closed, chain of 0 scene(s) (area -1), player " +
                             std::string(view.port->playerSlot() >= 0 ? "present" : "absent") + ", camera mode " +
                             std::to_string(view.port->camera().mode) + ","));
    EXPECT_TRUE(log.contains("Game view: frame 200: start menu closed"));
}

TEST_F(GameViewFixture, PauseChangesAreLoggedOnce) {
    LogCapture log;
    start();
    // The flag is set before step 0, but the log reports the change at frame 1.
    view.session->updater.pauseFlags = 1;
    view.advance(3);
    // Cleared before frame 3, and the resume is reported at frame 4: each change is logged once,
    // one frame after the step that first ran with it.
    view.session->updater.pauseFlags = 0;
    view.advance(3);
    EXPECT_EQ(log.count("info", "Game view: frame 1: game suspended (pause)"), 1);
    EXPECT_EQ(log.count("info", "Game view: frame 4: game resumed"), 1);
}

TEST_F(GameViewFixture, WholeMouseUnitsGoToTheQueueAndTheFractionStays) {
    start();
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.xrel = 0.6f;
    motion.motion.yrel = -0.6f;
    // 0.6 is below a whole unit, so nothing reaches the frame input or the queue and the fraction
    // is kept.
    view.handleEvent(motion);
    view.step(0);
    EXPECT_EQ(view.frameInput.mouseDx, 0);
    EXPECT_TRUE(view.session->characterHost.mouseQueue.empty());
    view.handleEvent(motion);
    view.step(0);
    // 0.6 + 0.6 = 1.2 gives dx 1 with 0.2 kept, and -1.2 gives dy -1; the whole units also go to
    // the character host's queue.
    EXPECT_EQ(view.frameInput.mouseDx, 1);
    EXPECT_EQ(view.frameInput.mouseDy, -1);
    ASSERT_EQ(view.session->characterHost.mouseQueue.size(), 1u);
    EXPECT_EQ(view.session->characterHost.mouseQueue.front(), std::make_pair(1, -1));
    // Still queued (nothing took it): the next whole units are added to the front pair.
    motion.motion.xrel = 2.5f;
    motion.motion.yrel = 0.0f;
    // 0.2 kept + 2.5 = 2.7 gives 2 whole units, and since the queued pair was not consumed it
    // grows from (1, -1) to (3, -1).
    view.handleEvent(motion);
    view.step(0);
    ASSERT_EQ(view.session->characterHost.mouseQueue.size(), 1u);
    EXPECT_EQ(view.session->characterHost.mouseQueue.front(), std::make_pair(3, -1));
}

TEST_F(GameViewFixture, AbsurdMouseMovementIsBoundedNotUndefined) {
    start();
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    // Close to the float maximum, so the second event pushes the sum to infinity.
    motion.motion.xrel = 3.0e38f;
    view.handleEvent(motion);
    view.handleEvent(motion);  // infinity
    view.step(0);
    // A non-finite sum produces no movement at all instead of an undefined conversion to int.
    EXPECT_EQ(view.frameInput.mouseDx, 0);
    motion.motion.xrel = 1.0e9f;
    view.handleEvent(motion);
    view.step(0);
    // 1e9 is bounded to 1048576 (2^20) units in one step.
    EXPECT_EQ(view.frameInput.mouseDx, 1048576);
}

TEST(TypedBytes, Utf8Decoding) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"\xC3\xA9", "\xE9"},               // e acute
        {"\xE2\x82\xAC", ""},               // the euro sign: three bytes
        {"a\x7F" "b", "ab"},                // DEL dropped, the letters around it kept
        {"x\x1By", "xy"},                   // control characters dropped
        {"\xC2\x80", "\x80"},               // two-byte characters up to 0xFF are bytes
        {"\xC5\x81z", "z"},                 // beyond 0xFF: no byte of the game's text
        {"\x80\x80q", "q"},                 // stray continuation bytes
        {"\xC3", ""},                       // a cut sequence
        {"\xF0\x9F\x98\x80!", "!"},         // four bytes skipped whole
        {"\xC0\x80k", "k"},                 // an overlong NUL is a control character
    };
    // Each UTF-8 text converts to the single bytes the game's text uses; characters it cannot
    // represent, and control characters, are dropped.
    for (const Case& c : cases) EXPECT_EQ(typedBytes(c.text), c.bytes) << c.text;
}

TEST_F(GameViewFixture, TypedCharactersReachTheSessionOnlyWhileItCaptures) {
    start();
    SDL_Event text{};
    text.type = SDL_EVENT_TEXT_INPUT;
    text.text.text = "q";
    // Without text capture the session sees nothing that is typed.
    view.handleEvent(text);
    EXPECT_EQ(view.session->menuHost->typedChar, 0);
    view.session->menuHost->captureText = true;
    text.text.text = "ab\xC3\xA9";
    view.handleEvent(text);
    // Three characters arrive in one event, and the last, é, converts to 0xE9 through typedBytes.
    EXPECT_EQ(view.session->menuHost->typedChar, '\xE9') << "a later character replaces an earlier one";

    SDL_Event key{};
    key.type = SDL_EVENT_KEY_DOWN;
    struct Case {
        SDL_Keycode key;
        bool repeat;
        char typed;
    };
    // Enter (either key), Escape and Tab also count when repeated, Backspace counts on the first
    // press, and a letter key gives 0 because letters arrive as text input events.
    const Case cases[] = {{SDLK_RETURN, false, 13}, {SDLK_RETURN, true, 13}, {SDLK_KP_ENTER, true, 13},
                          {SDLK_ESCAPE, true, 27},  {SDLK_BACKSPACE, false, 8}, {SDLK_TAB, true, 9},
                          {SDLK_A, false, 0}};
    for (const Case& c : cases) {
        // Reset before each key, so a case that produces nothing shows 0 rather than the previous
        // case's value.
        view.session->menuHost->typedChar = 0;
        key.key.key = c.key;
        key.key.repeat = c.repeat;
        view.handleEvent(key);
        EXPECT_EQ(view.session->menuHost->typedChar, c.typed) << c.key;
    }
}

TEST_F(GameViewFixture, EscapeHeldFollowsTheKeyAndIgnoresRepeats) {
    start();
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.key = SDLK_ESCAPE;
    e.key.repeat = true;
    // Repeats come only while the key is held down, so a repeat alone never starts a press.
    view.handleEvent(e);
    EXPECT_FALSE(view.escapeHeld) << "a repeat alone does not press it";
    e.key.repeat = false;
    view.handleEvent(e);
    EXPECT_TRUE(view.escapeHeld);
    // The held state is sampled by the next step into the frame's escape flag.
    view.step(0);
    EXPECT_TRUE(view.frameInput.escape);
    e.type = SDL_EVENT_KEY_UP;
    view.handleEvent(e);
    EXPECT_FALSE(view.escapeHeld);
    view.step(0);
    EXPECT_FALSE(view.frameInput.escape);
}

TEST_F(GameViewFixture, StepsTakeTheirTimeAndGameClockFromTheStepNumber) {
    start();
    view.advance(3);
    // Three steps of 1000/30 ms give 100 ms, computed from the step number, so no rounding builds
    // up.
    EXPECT_EQ(view.frameInput.timeMs, 100u);
    EXPECT_FLOAT_EQ(view.frameInput.dt, 1.0f);
    // The world clock takes the same step time as the frame input.
    EXPECT_EQ(view.session->world.clockNow, 100);
}

TEST(MsaaSampleCount, AskedSamplesRoundDownToSdlCounts) {
    const std::pair<int, SDL_GPUSampleCount> cases[] = {
        {3, SDL_GPU_SAMPLECOUNT_2},  {16, SDL_GPU_SAMPLECOUNT_8}, {8, SDL_GPU_SAMPLECOUNT_8},
        {7, SDL_GPU_SAMPLECOUNT_4},  {4, SDL_GPU_SAMPLECOUNT_4},  {2, SDL_GPU_SAMPLECOUNT_2},
        {1, SDL_GPU_SAMPLECOUNT_1},  {0, SDL_GPU_SAMPLECOUNT_1},  {-5, SDL_GPU_SAMPLECOUNT_1}};
    // The asked count rounds down to the nearest of 1, 2, 4 or 8: 7 gives 4, 16 gives 8, and 0 or
    // less gives 1.
    for (const auto& [asked, count] : cases) EXPECT_EQ(msaaSampleCount(asked), count) << asked;
}

// With an overlay context that wants the keyboard, and a gamepad holding a bound button.
class GameViewPad : public GameViewFixture {
protected:
    void SetUp() override {
        GameViewFixture::SetUp();
        // SDL's gamepad subsystem and its virtual joysticks need no device: failing to start
        // them is a fault of the test's set-up, never a machine without gamepads.
        ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError();
        // The pad must be attached before start, so it is present when the view reads input.
        ASSERT_TRUE(pad.attach("pad"));
    }
    void TearDown() override {
        // Teardown releases the pad before quitting the subsystem, and destroys the ImGui context
        // only if a test created one.
        pad.detach();
        gamepadState(0);
        if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
        SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
    }
    VirtualPad pad;
};

TEST_F(GameViewPad, OverlayFocusKeepsKeysAndPadFromTheGameButEscapeIsFollowed) {
    start();
    pad.button(SDL_GAMEPAD_BUTTON_SOUTH, true);  // action 4 in the first profile
    pad.button(SDL_GAMEPAD_BUTTON_START, true);
    // Without the overlay, the south button yields bit 4 (0x10) and the start button sets the
    // pause flag.
    view.step(0);
    EXPECT_EQ(view.frameInput.inputMask, 0x10u);
    EXPECT_TRUE(view.frameInput.pauseButton);

    ImGui::CreateContext();
    // The overlay now claims the keyboard, and the same pad buttons stay held.
    ImGui::GetIO().WantCaptureKeyboard = true;
    view.session->menuHost->captureText = true;
    SDL_Event text{};
    text.type = SDL_EVENT_TEXT_INPUT;
    text.text.text = "z";
    view.handleEvent(text);
    // Typed text is withheld from the game even though the session captures text.
    EXPECT_EQ(view.session->menuHost->typedChar, 0);
    SDL_Event esc{};
    esc.type = SDL_EVENT_KEY_DOWN;
    esc.key.key = SDLK_ESCAPE;
    view.handleEvent(esc);
    // Escape is still followed, so the game can be left while the overlay has focus.
    EXPECT_TRUE(view.escapeHeld);
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.xrel = 4.0f;
    view.handleEvent(motion);

    view.step(0);
    // Pad buttons, key queue and pause are all blocked while the overlay has focus, both in the
    // frame input and on the session.
    EXPECT_EQ(view.frameInput.inputMask, 0u);
    EXPECT_EQ(view.frameInput.keyQueueHead, 0u);
    EXPECT_FALSE(view.frameInput.pauseButton);
    EXPECT_FALSE(view.session->pauseButtonDown);
    EXPECT_TRUE(view.frameInput.escape);
    EXPECT_EQ(view.frameInput.mouseDx, 4) << "mouse movement still accumulates";
    std::uint32_t code = 99;
    // Key capture sees no pressed button either, and resets the code to 0.
    EXPECT_FALSE(view.firstPressedButton(4, code));
    EXPECT_EQ(code, 0u);
}

TEST_F(GameViewPad, KeyCaptureAnswersTheFirstPadButton) {
    start();
    std::uint32_t code = 7;
    // With no button pressed, the hook fails and writes 0 to the code.
    EXPECT_FALSE(view.session->keyCaptureHook(4, code));
    EXPECT_EQ(code, 0u);
    pad.button(SDL_GAMEPAD_BUTTON_WEST, true);
    pad.button(SDL_GAMEPAD_BUTTON_NORTH, true);
    EXPECT_TRUE(view.session->keyCaptureHook(4, code));
    // With west and north both held, the hook answers code 50 for argument 4.
    EXPECT_EQ(code, 50u);
    // With argument 3 the same held buttons give no answer, and the code is reset to 0.
    EXPECT_FALSE(view.session->keyCaptureHook(3, code));
    EXPECT_EQ(code, 0u);
}

TEST_F(GameViewPad, InputHeldAcrossAFlushStaysOffUntilReleased) {
    start();
    pad.button(SDL_GAMEPAD_BUTTON_SOUTH, true);
    view.step(0);
    EXPECT_EQ(view.frameInput.inputMask, 0x10u);
    // Raising the reset counter makes the view mask every button held at that moment until it is
    // released.
    ++view.session->updater.resetCounter;  // the game flushes its input
    view.step(0);
    EXPECT_EQ(view.frameInput.inputMask, 0u);
    // East was not held during the flush, so its bit 0x20 counts at once while south stays masked.
    pad.button(SDL_GAMEPAD_BUTTON_EAST, true);  // pressed after the flush: counts at once
    view.step(0);
    EXPECT_EQ(view.frameInput.inputMask, 0x20u);
    pad.button(SDL_GAMEPAD_BUTTON_SOUTH, false);
    view.step(0);
    pad.button(SDL_GAMEPAD_BUTTON_SOUTH, true);
    // South released and pressed again counts again, giving 0x10 | 0x20 = 0x30.
    view.step(0);
    EXPECT_EQ(view.frameInput.inputMask, 0x30u);
}

TEST_F(GameViewPad, StickTurnsAndAHoldReplacesThePad) {
    start(FrameTiming::Mode::Deterministic, 0);
    pad.axis(SDL_GAMEPAD_AXIS_LEFTX, -32767);
    pad.axis(SDL_GAMEPAD_AXIS_LEFTY, -32767);
    // Full-scale stick on both axes maps to two direction bits, 0x5; this first step is also the
    // request frame, 0.
    view.step(0);
    EXPECT_EQ(view.frameInput.inputMask, 0x5u) << "left and forward";
    view.holds = {{0x2u, 1}};
    // Frames 1 to 60 run, and frame 60, the first hold step, uses 0x2 instead of the stick.
    view.advance(60);
    EXPECT_EQ(view.frameInput.inputMask, 0x2u);
    view.step(0);
    // The one-step hold is over, so the stick's 0x5 is back.
    EXPECT_EQ(view.frameInput.inputMask, 0x5u);
}

// The frame timing follows the session's speech clock: a spoken line is reported playing
// from the step it starts, with its position, until it ends.
TEST_F(GameViewFixture, TheFrameTimingFollowsASpokenLine) {
    testkit::MorphStreamBuilder line;  // 30 frames: 1033 ms
    line.trackIds = {1};
    line.audioBytesPerFrame = 2;
    line.frames.resize(30);
    // The file goes into the installation before init, so the session can find it when the line
    // starts.
    dir.write("game/MORPH/LINE.3dm", line.build());
    view.setTiming(FrameTiming::Mode::Deterministic, 7u);
    ASSERT_TRUE(view.init(nullptr, nullptr, dir.path() / "game", -1, "", true, false)) << view.statusText;
    // Forty steps let the session load its scene and place a player, which the speech needs.
    view.advance(40);  // the hall and its player are in place by then
    game::GameSession& s = *view.session;
    const std::int32_t player = view.port->playerSlot();
    ASSERT_GE(player, 0);
    EXPECT_FALSE(view.timing.clock.speechPlaying);

    // The line starts at the world's current elapsed time, so its position grows from the next
    // step on.
    ASSERT_TRUE(s.speechMorph.start(player, "LINE.3dm", static_cast<std::uint32_t>(s.world.elapsedTime())));
    view.advance(1);
    const game::GameSession::SpeechClock speech = s.speechClock();
    ASSERT_TRUE(speech.playing);
    EXPECT_GT(speech.position, 0.0);
    EXPECT_TRUE(view.timing.clock.speechPlaying);
    // The view copies the session's speech position into its frame timing in the same step.
    EXPECT_EQ(view.timing.clock.speechClock, static_cast<float>(speech.position)) << "taken up when it starts";

    // 40 steps at 33.3 ms are 1333 ms, longer than the 1033 ms line.
    view.advance(40);  // 1333 ms later the line has ended
    EXPECT_FALSE(s.speechClock().playing);
    EXPECT_FALSE(view.timing.clock.speechPlaying);
}

// Two runs with the same holds on the deterministic clock hand the session the same input
// and leave it in the same state, step for step.
TEST_F(GameViewFixture, HoldRunIsReproducibleStepForStep) {
    // Each run builds its own view with seed 11 and the same holds, so only determinism can make
    // the traces match.
    auto run = [this](GameView& v) {
        v.setTiming(FrameTiming::Mode::Deterministic, 11u);
        v.loadSave = [](game::GameSession&, int, std::string&) { return true; };
        EXPECT_TRUE(v.init(nullptr, nullptr, dir.path() / "game", 0, "", true, false));
        // Holds start at frame 60: 0x4 for frames 60 to 89, then 0x80000001 for frames 90 to 94,
        // then 0x6 for 20 steps.
        v.holds = {{0x4u, 30}, {0x80000001u, 5}, {0x6u, 20}};
        std::vector<std::tuple<std::uint32_t, std::uint32_t, bool, std::uint32_t, float, std::uint32_t, std::int32_t>>
            trace;
        for (int i = 0; i < 140; ++i) {
            v.step(0);
            // The trace records the input, the clock values, the random state and the world clock
            // after each step.
            trace.emplace_back(v.frameCount, v.frameInput.inputMask, v.frameInput.escape, v.frameInput.timeMs,
                               v.frameInput.dt, v.session->random.state, v.session->world.clockNow);
        }
        return trace;
    };
    GameView a, b;
    const auto ta = run(a);
    const auto tb = run(b);
    ASSERT_EQ(ta.size(), tb.size());
    for (std::size_t i = 0; i < ta.size(); ++i) EXPECT_EQ(ta[i], tb[i]) << "step " << i;
    // Trace entry 60 is the step for frame 60, the first hold step.
    EXPECT_EQ(std::get<1>(ta[60]), 0x4u);
    // Bit 31 becomes the escape flag and is removed, and the other bits stay in the mask:
    // 0x80000001 gives 0x1.
    EXPECT_EQ(std::get<1>(ta[90]), 0x1u);
    EXPECT_TRUE(std::get<2>(ta[90]));
}

}  // namespace
}  // namespace velmora::debug

namespace velmora::debug {
namespace {

// The overlay window draws from what the game view holds, with or without a session.
class GameViewOverlay : public GameViewFixture {
protected:
    void SetUp() override {
        GameViewFixture::SetUp();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800.0f, 600.0f);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // The font atlas must be built before NewFrame, and doing it here needs no GPU texture.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    void TearDown() override { ImGui::DestroyContext(); }
    // Draws one overlay frame and gives the number of vertices the window produced.
    int drawFrame() {
        ImGui::NewFrame();
        view.drawUi();
        ImGui::Render();
        int vertices = 0;
        // Vertices are summed over every draw list, so more drawn content gives a larger total.
        for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists) vertices += list->VtxBuffer.Size;
        return vertices;
    }
};

TEST_F(GameViewOverlay, DrawsTheStatusWithoutASessionAndTheReadOutWithOne) {
    view.statusText = "Game view: no game installation given";
    // Even without a session, the window shows the status text and so produces vertices.
    const int statusOnly = drawFrame();
    EXPECT_GT(statusOnly, 0);
    start();
    // Scene statistics add rows to the read-out beyond the status line.
    view.sceneStats = {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}};
    EXPECT_GT(drawFrame(), statusOnly);
    // The overlay only reads the view's state; drawing it runs no step.
    EXPECT_EQ(view.frameCount, 0u) << "drawing never steps";
}

// The text one overlay frame shows, as the library's own log of the frame captures it.
std::string overlayText(GameView& view) {
    ImGui::NewFrame();
    ImGui::LogToBuffer();
    view.drawUi();
    // Copied before LogFinish, so the text is kept once logging ends.
    std::string text = GImGui->LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::Render();
    return text;
}

TEST_F(GameViewOverlay, TheTextureLineCountsTheModelsInThePoolAndShowsTheLastError) {
    start();
    ASSERT_TRUE(view.modelTextures);
    // A freshly started session has put no model in the texture pool.
    EXPECT_NE(overlayText(view).find("textures: 0 models in the pool"), std::string::npos);

    // A model whose texture file is missing still takes an entry, and leaves the error.
    auto model = std::make_shared<formats::ThreeDoModel>();
    model->meshPath = "DECORS/GONE.3DO";
    model->serial = 5;
    model->textures.resize(1);
    // Asking for the materials adds the model to the pool even though its texture file is missing.
    view.modelTextures->materials(*model);
    const std::string& error = view.modelTextures->pages.lastError;
    ASSERT_FALSE(error.empty());
    const std::string text = overlayText(view);
    EXPECT_NE(text.find("textures: 1 models in the pool"), std::string::npos) << text;
    // The overlay shows the texture pool's last error as it is.
    EXPECT_NE(text.find(error), std::string::npos) << text;
}

// The read-out's game time is the game's own clock (the time of day the frame loop
// advances), not the step time the game view hands the world.
TEST_F(GameViewOverlay, TheGameTimeIsTheSessionsGameClock) {
    start();
    view.session->world.clockNow = 100;
    // The two clocks are given different values so the read-out shows which one it uses.
    view.session->updater.gameClock = 2000166;
    const std::string text = overlayText(view);
    EXPECT_NE(text.find("game time: 2000166 ms"), std::string::npos) << text;
    // The port's game time is the world's step clock, 100, while the read-out shows the updater's
    // clock.
    EXPECT_EQ(view.port->gameTime(), 100u);
}

}  // namespace
}  // namespace velmora::debug

namespace velmora::debug {
namespace {

// SDL's audio thread pulls the session's sound device while the game steps; destroying
// the game view closes the output before the session goes (ASan would see the thread
// reach a destroyed device otherwise).
TEST_F(GameViewFixture, AudioThreadStopsBeforeTheSessionGoes) {
    // Earlier game views may have brought audio up on another driver; start it afresh.
    while (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The hint must be set before the audio subsystem starts to take effect.
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    // The dummy driver needs no sound device, so it always starts.
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_AUDIO)) << SDL_GetError();
    {
        GameView local;
        local.setTiming(FrameTiming::Mode::Deterministic, std::nullopt);
        ASSERT_TRUE(local.init(nullptr, nullptr, dir.path() / "game", -1, "", true, false));
        // With the dummy driver running, init opens a real output stream, so the audio thread runs
        // during the steps.
        EXPECT_TRUE(local.audioOutput.isOpen());
        for (int i = 0; i < 20; ++i) {
            local.advance(1);
            // Short delays between steps give the audio thread time to pull from the session
            // before the view is destroyed at the end of the scope.
            SDL_Delay(2);
        }
    }
    // Quits the subsystem and clears the hint, so later tests do not inherit the dummy driver.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
}

}  // namespace
}  // namespace velmora::debug

namespace velmora::debug {
namespace {

TEST_F(GameViewFixture, ForcedWeatherIsHeldAgainWheneverItFallsIdle) {
    start(FrameTiming::Mode::Deterministic, 0);
    view.forceWeather = true;
    game::Weather& weather = view.session->weather;
    weather.state = 0;
    view.step(0);
    // An idle state, 0, is replaced by state 2 with intensity 200 and a duration of 0x3FFFFFFF.
    EXPECT_EQ(weather.state, 2);
    EXPECT_EQ(weather.intensity, 200);
    EXPECT_EQ(weather.stateDuration, 0x3FFFFFFF);
    weather.state = 3;  // not idle: left alone
    weather.intensity = 50;
    view.step(0);
    // Any state other than 0 is left as the game set it, including its intensity.
    EXPECT_EQ(weather.intensity, 50);
    weather.state = 0;
    view.step(0);
    // Once idle again, the weather is forced back to state 2 with intensity 200 in the next step.
    EXPECT_EQ(weather.state, 2);
    EXPECT_EQ(weather.intensity, 200);
}

TEST_F(GameViewFixture, ForcedFadeNoiseIsArmedAgainWheneverItStops) {
    start(FrameTiming::Mode::Deterministic, 0);
    view.forceFadeNoise = true;
    view.step(0);
    // Only bit 0 of the active flags is checked; the view sets it each step while it is clear.
    EXPECT_EQ(view.session->fadeNoise.active & 1, 1);
    view.session->fadeNoise.active = 0;
    view.step(0);
    EXPECT_EQ(view.session->fadeNoise.active & 1, 1);
}

}  // namespace
}  // namespace velmora::debug

namespace velmora::debug {
namespace {

TEST_F(GameViewFixture, InterfaceScreenOpensItsDelayAfterTheRequestOnce) {
    start(FrameTiming::Mode::Deterministic, 0);
    view.openScreen = 7;
    view.openScreenAfter = 5;
    // This first step is frame 0, the request, and with a delay of 5 the screen is due at frame 5.
    view.advance(1);  // the save request (loaded directly: the start menu is not open)
    game::I2dScreens& screens = *view.session->interfaceScreens;
    // Frames 1 to 4 run and no screen is open yet.
    view.advance(4);
    EXPECT_TRUE(screens.instances.empty());
    // Frame 5 opens one instance with slot code 7.
    view.advance(1);
    ASSERT_EQ(screens.instances.size(), 1u);
    EXPECT_EQ(screens.instances[0].slotCode, 7);
    const std::uint32_t serial = screens.instances[0].serial;
    view.advance(20);
    // Opened once: the same instance, no second sneak screen beside it.
    ASSERT_EQ(screens.instances.size(), 1u);
    EXPECT_EQ(screens.instances[0].serial, serial);
    // -1 marks the request as done, and the same serial shows that no later step reopened it.
    EXPECT_EQ(view.openScreen, -1);
}

}  // namespace
}  // namespace velmora::debug

namespace velmora::debug {
namespace {

// Opened from the command line with no delay, a screen waits for the start menu that the
// save request closes: beside the closing menu the pause screen would be refused and the
// sneak screen would lose its options companion with the menu's.
TEST_F(GameViewFixture, InterfaceScreenWaitsForTheStartMenuToClose) {
    struct Case {
        std::int32_t screen;
        std::int32_t after;
        std::vector<int> open;
    };
    // Screen 9 opens with screen 35 next to it, while screen 31 opens alone; each delay is counted
    // once the menu has closed.
    const Case cases[] = {
        {31, 0, {31}},
        {9, 0, {9, 35}},
        {9, 3, {9, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << c.screen << " after " << c.after);
        testkit::LogCapture log;
        GameView menuView;
        menuView.setTiming(FrameTiming::Mode::Deterministic, 7u);
        // Starting at the menu means the save given as the slot is loaded through the start menu,
        // which has to close first.
        menuView.startAtMenu = true;
        ASSERT_TRUE(menuView.init(nullptr, nullptr, dir.path() / "game", testkit::synthetic::kSavedSlot, "", true,
                                  false))
            << menuView.statusText;
        menuView.openScreen = c.screen;
        menuView.openScreenAfter = c.after;
        // Two extra steps cover the menu closing before the delay is counted.
        menuView.advance(static_cast<std::uint32_t>(c.after) + 2);
        std::vector<int> open;
        for (const game::I2dScreens::Instance& instance : menuView.session->interfaceScreens->instances)
            open.push_back(instance.slotCode);
        EXPECT_EQ(open, c.open);
        // A delay of 0 still opens at frame 1, since the menu closes in frame 0; a delay of 3
        // opens at frame 3.
        EXPECT_EQ(log.count("info", "Game view: frame " + std::to_string(std::max(c.after, 1)) + ": --open-screen: screen " +
                                        std::to_string(c.screen) + " open"),
                  1);
        // Shut down inside each case, so the next case's view starts with no session left over.
        menuView.shutdown();
    }
}

}  // namespace
}  // namespace velmora::debug

namespace velmora::debug {
namespace {

// Without a save asked for, a screen waits for the player to leave the start menu (by a
// load here), saying once why it waits, and opens its delay after the menu has gone.
TEST_F(GameViewFixture, InterfaceScreenWithoutASaveWaitsForThePlayerToLeaveTheStartMenu) {
    testkit::LogCapture log;
    GameView menuView;
    menuView.setTiming(FrameTiming::Mode::Deterministic, 7u);
    menuView.startAtMenu = true;
    ASSERT_TRUE(menuView.init(nullptr, nullptr, dir.path() / "game", -1, "", true, false)) << menuView.statusText;
    menuView.openScreen = 9;
    menuView.openScreenAfter = 2;
    const auto sneakOpen = [&] {
        for (const game::I2dScreens::Instance& instance : menuView.session->interfaceScreens->instances) {
            if (instance.slotCode == 9) return true;
        }
        return false;
    };
    // Thirty steps with the menu still open: the screen stays waiting, and the wait is logged at
    // frame 0 only.
    menuView.advance(30);
    EXPECT_TRUE(menuView.port->startMenuOpen());
    EXPECT_FALSE(sneakOpen());
    EXPECT_EQ(log.count("info", "Game view: frame 0: --open-screen: screen 9 waits for the start menu to close (no --slot given)"),
              1);
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("waits for the start menu") != std::string::npos; }),
              1)
        << "said once";

    // Leaves the menu through the port, as a player's load would, with the saved scenario pending.
    ASSERT_TRUE(menuView.port->closeStartMenu());
    menuView.port->setPendingScenarioId(testkit::synthetic::kSavedSlot);
    // Steps one at a time until the menu is gone, with a limit of 200 steps so a menu that never
    // closes fails instead of looping.
    for (int step = 0; step < 200 && menuView.port->startMenuOpen(); ++step) menuView.advance(1);
    ASSERT_FALSE(menuView.port->startMenuOpen());
    // The next step is the first without the menu; it is numbered with this count.
    const std::uint32_t closed = menuView.frameCount;
    menuView.advance(2);
    // Frames closed and closed + 1 have run, which is still inside the delay of 2.
    EXPECT_FALSE(sneakOpen()) << "two steps after the menu has gone";
    menuView.advance(1);
    EXPECT_TRUE(sneakOpen());
    // The third step, frame closed + 2, opens the screen, so the delay counts from the first step
    // without the menu.
    EXPECT_EQ(log.count("info", "Game view: frame " + std::to_string(closed + 2) + ": --open-screen: screen 9 open"), 1);
    menuView.shutdown();
}

}  // namespace
}  // namespace velmora::debug
