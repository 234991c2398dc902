/*
 * Exercises recording and replay of game sessions through GameView against a synthetic
 * installation written into a temporary folder by the fixture. A recording run sets a folder
 * before init, steps the view and leaves a trace.bin of fixed 36-byte records after a 4096-byte
 * header, plus copies of the files the session reads. A replay run calls loadRecording (or
 * loadReplay for an oracle trace) before init, so the recording's seed, slot and clock replace the
 * ones asked for. Tests then read the trace back through testkit::traceRecords, filtering on
 * record kinds, or rewrite its bytes to force a divergence.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/game_view.h"
#include "core/install_discovery.h"
#include "app/host_input.h"
#include "tests/app/log_capture.h"
#include "tests/app/virtual_pad.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_records.h"

namespace velmora::debug {
namespace {

using testkit::LogCapture;

// Steps per full session; the scripted Escape at steps 280 and 282 needs this to be above 282.
constexpr std::uint32_t kSteps = 300;

// Truncates first, so rewriting trace.bin replaces it byte for byte rather than appending.
void writeBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian, lowest byte first: 0x00010000 at offset 12 puts 0x01 into byte 14 and zeros into
// bytes 12, 13 and 15; the caller must have sized the vector to at + 4.
void putU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Only the relative motion is set; the event carries no window, position or timestamp.
SDL_Event mouseMotion(float dx, float dy) {
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_MOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

// Both the event type and the down flag follow the argument, so one helper builds the press and
// the release.
SDL_Event escapeKey(bool down) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.key = SDLK_ESCAPE;
    e.key.down = down;
    return e;
}

// Records a session of the synthetic installation through the game view, with scripted
// mouse movement and Escape presses, and replays it.
class GameViewReplay : public ::testing::Test {
protected:
    void SetUp() override { testkit::SyntheticInstall().writeTo(game()); }

    std::filesystem::path game() const { return dir.path() / "game"; }
    std::filesystem::path folder() const { return dir.path() / "rec"; }

    // Deterministic steps driven as a batch run drives them, with the script's events
    // between steps. Escape comes after the walk: the pause screen it opens holds the game
    // from then on.
    static void runScript(GameView& view, std::uint32_t steps) {
        // Events are handled before that step's step(0), so they land in the same frame: motion
        // goes in at i = 3, 10, 17 and so on up to 297, which is 43 events over 300 steps.
        for (std::uint32_t i = 0; i < steps; ++i) {
            if (i % 7 == 3) view.handleEvent(mouseMotion(0.7f, -1.6f));
            // Down before step 280 and up before step 282 leaves Escape held for exactly steps 280
            // and 281.
            if (i == 280) view.handleEvent(escapeKey(true));
            if (i == 282) view.handleEvent(escapeKey(false));
            view.step(0);
        }
    }

    void record(std::uint32_t steps) {
        GameView view;
        // A fixed seed of 11, which the replay log line later reports as the recording's seed.
        view.setTiming(FrameTiming::Mode::Deterministic, 11u);
        // Must be set before init, which opens the recording.
        view.recordFolder = folder();
        ASSERT_TRUE(view.init(nullptr, nullptr, game(), testkit::synthetic::kSavedSlot, "", true, false))
            << view.statusText;
        // Walking, turning and acting once the save is loaded.
        view.holds = {{0x1, 40}, {0x5, 30}, {0x0, 10}, {0x9, 30}, {0x10, 1}, {0x2, 40}};
        runScript(view, steps);
        // Ends the recording here so that trace.bin is complete before the test reads it.
        view.shutdown();
    }

    testkit::TempDir dir;
};

TEST_F(GameViewReplay, RecordedSessionReplaysAllIdentical) {
    {
        LogCapture log;
        record(kSteps);
        // Each line must appear exactly once: one when recording starts, one with the frame count
        // at shutdown.
        EXPECT_EQ(log.count("info", "Record: into " + pathToUtf8(folder())), 1);
        EXPECT_EQ(log.count("info", "Record: " + std::to_string(kSteps) + " frames in " + pathToUtf8(folder())), 1);
    }
    const auto before = testkit::readFileBytes(folder() / "trace.bin");
    const auto records = testkit::traceRecords(before);
    // The session really moved: the player walked through many places.
    std::size_t mouseRecords = 0;
    std::uint32_t escapeSteps = 0;
    for (const auto& r : records) {
        // Kind 65 records appear only for steps whose accumulated mouse motion reached a whole
        // unit, so there are at most 43 of them here.
        if (r.kind == 65) ++mouseRecords;
        // Bit 0 of the input record's fifth value is set on the steps with Escape held, which here
        // are steps 280 and 281.
        if (r.kind == 64 && (r.values[4] & 1u) != 0) ++escapeSteps;
    }
    std::set<std::uint32_t> xs;
    std::set<std::uint32_t> randomStates;
    for (const auto& r : records) {
        // Kind 68 records hold the step's random state in values[0], its area in values[1] and the
        // x counted here in values[2].
        if (r.kind != 68) continue;
        xs.insert(r.values[2]);
        randomStates.insert(r.values[0]);
    }
    EXPECT_GT(xs.size(), 20u);
    // The compared random state moves all along: the hall's fountain spray draws every few
    // steps.
    EXPECT_GT(randomStates.size(), kSteps / 10);
    EXPECT_GT(mouseRecords, 10u);
    EXPECT_EQ(escapeSteps, 2u);

    LogCapture log;
    GameView replay;
    // Deliberately different from the recorded 11, to show that loadRecording's seed overrides
    // setTiming.
    replay.setTiming(FrameTiming::Mode::Deterministic, 99u);  // the recording's seed wins
    ASSERT_TRUE(replay.loadRecording(folder())) << replay.statusText;
    EXPECT_EQ(log.count("info", "Replay: " + std::to_string(kSteps) + " frames recorded by 0.1.1 (dt = 1), seed 11"), 1);
    EXPECT_EQ(log.count("info", "Replay: " + std::to_string(records.size()) + " records read"), 1);
    // Slot 5 is requested only to check that the recording's saved slot replaces it.
    ASSERT_TRUE(replay.init(nullptr, nullptr, game(), 5, "", true, false)) << replay.statusText;
    EXPECT_EQ(replay.slot, testkit::synthetic::kSavedSlot) << "the recording's slot replaces the one asked for";
    EXPECT_EQ(log.count("info", "Clock: from the recording"), 1);
    // The replay works from its own temporary folder, which must exist after init and disappear on
    // shutdown.
    const std::filesystem::path temp = replay.replayFolder;
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(replay.session->engineSettingsPath, temp / "engine.ini");
    // Live input has no say in a replay.
    runScript(replay, kSteps + 5);
    EXPECT_EQ(log.count("info", "Replay: end of recording at frame " + std::to_string(kSteps) + ", all identical"), 1);
    EXPECT_EQ(replay.replayIdenticalFrames, kSteps);
    EXPECT_FALSE(replay.replayDiverged);
    EXPECT_EQ(replay.strictFailure(), "");
    replay.shutdown();
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(temp, ec)) << "shutdown removes the replay's folder";
    // Comparing the whole file to the bytes read before the replay proves that nothing was
    // appended or rewritten.
    EXPECT_EQ(testkit::readFileBytes(folder() / "trace.bin"), before) << "a replay never writes into the recording";
}

// Each step's record holds the area the player is in: a walk from the saved game in the hall
// through its yard door into the yard records the hall's number, then the yard's.
TEST_F(GameViewReplay, EachStepRecordsTheAreaThePlayerIsIn) {
    namespace syn = testkit::synthetic;
    // Long enough for the holds below to carry the player from the hall into the yard.
    constexpr std::uint32_t kWalkSteps = 300;
    std::vector<std::uint32_t> areas;
    {
        GameView view;
        view.setTiming(FrameTiming::Mode::Deterministic, 11u);
        view.recordFolder = folder();
        ASSERT_TRUE(view.init(nullptr, nullptr, game(), syn::kSavedSlot, "", true, false)) << view.statusText;
        // Turning and walking from the fountain under the hall's yard door and on into the yard.
        view.holds = {{0x1, 10}, {0x4, 26}, {0x1, 40}, {0x4, 26}, {0x2, 20}, {0x4, 34}};
        for (std::uint32_t i = 0; i < kWalkSteps; ++i) {
            view.step(0);
            // Sampled after each step, so areas[k] belongs to frame k + 1, in the same order as
            // the kind 68 records.
            areas.push_back(static_cast<std::uint32_t>(view.session->slots.activeArea));
        }
        view.shutdown();
    }
    ASSERT_EQ(areas.front(), syn::kHall);
    ASSERT_EQ(areas.back(), syn::kYard) << "the walk reached the yard";
    std::vector<std::uint32_t> recorded;
    for (const auto& r : testkit::traceRecords(testkit::readFileBytes(folder() / "trace.bin"))) {
        // values[1] of each step record is the area, so the file and the live session must list
        // the same sequence.
        if (r.kind == 68) recorded.push_back(r.values[1]);
    }
    EXPECT_EQ(recorded, areas);
}

TEST_F(GameViewReplay, ADivergenceIsNamedOnceAndFailsAStrictRun) {
    // Twelve steps, so frame 5 falls well inside the trace with records after it.
    record(12);
    // The recorded generator state of step 5 no longer matches what the engine does.
    auto bytes = testkit::readFileBytes(folder() / "trace.bin");
    // Records start after the 4096-byte header; each pass parses the prefix up to the next 36-byte
    // boundary and looks at its last record.
    std::size_t at = 4096;
    for (; at + 36 <= bytes.size(); at += 36) {
        const auto r = testkit::traceRecords(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 36)));
        // The loop stops on the step record of frame 5; if none is found it runs to the end of the
        // file and the assert below fails.
        if (r.back().kind == 68 && r.back().frame == 5) break;
    }
    // Strictly less, so the record found is not the file's last one.
    ASSERT_LT(at + 36, bytes.size());
    // Offset 12 is values[0], the random state of that step record.
    const std::uint32_t recorded = testkit::readU32le(bytes, at + 12);
    // Flipping bit 16 makes the recorded state differ from what the engine produces at frame 5 and
    // nowhere else.
    putU32(bytes, at + 12, recorded ^ 0x00010000u);
    writeBytes(folder() / "trace.bin", bytes);

    LogCapture log;
    GameView replay;
    // No seed is forced; the recording supplies one.
    replay.setTiming(FrameTiming::Mode::Deterministic, std::nullopt);
    ASSERT_TRUE(replay.loadRecording(folder()));
    // Slot -1 is passed; the recording supplies the slot.
    ASSERT_TRUE(replay.init(nullptr, nullptr, game(), -1, "", true, false)) << replay.statusText;
    runScript(replay, 8);
    // After 8 steps the divergence at frame 5 has already been seen, so a strict run reports
    // failure this early.
    EXPECT_EQ(replay.strictFailure(), "Replay: the replay diverged from the recording");
    // Four more steps reach the recording's end at frame 12 without a second divergence warning.
    runScript(replay, 4);
    int divergences = 0;
    for (const auto& line : log.lines())
        if (line.rfind("warning|Replay: divergence at frame ", 0) == 0) {
            ++divergences;
            EXPECT_NE(line.find("divergence at frame 5: rand"), std::string::npos) << line;
        }
    EXPECT_EQ(divergences, 1);
    // Frames 1 to 4 matched before frame 5 diverged, hence four identical frames.
    EXPECT_EQ(log.count("info", "Replay: end of recording at frame 12, divergence above after 4 identical frames"), 1);
}

TEST_F(GameViewReplay, AReplayStoppedShortSaysHowFarItCame) {
    record(6);
    LogCapture log;
    GameView replay;
    replay.setTiming(FrameTiming::Mode::Deterministic, std::nullopt);
    ASSERT_TRUE(replay.loadRecording(folder()));
    ASSERT_TRUE(replay.init(nullptr, nullptr, game(), -1, "", true, false));
    // Four of the six recorded frames are replayed before shutdown.
    runScript(replay, 4);
    // A replay that stops short without diverging is not a strict failure.
    EXPECT_EQ(replay.strictFailure(), "");
    replay.shutdown();
    // The second shutdown must not log the stopped line again, as the count of 1 below checks.
    replay.shutdown();
    EXPECT_EQ(log.count("info", "Replay: stopped at frame 4 of 6"), 1);
    // Stopping early replaces the end-of-recording message rather than adding to it.
    EXPECT_FALSE(log.contains("end of recording"));
}

TEST_F(GameViewReplay, RecordingCopiesTheFilesAndRefusesAnOccupiedFolder) {
    // A saved-games file the session reads: the recording keeps a copy of it.
    const auto save = dir.path() / "GAMES";
    // Four distinctive bytes so that the copy in the recording can be compared exactly.
    writeBytes(save, {1, 2, 3, 4});
    {
        GameView view;
        view.setTiming(FrameTiming::Mode::Deterministic, std::nullopt);
        view.recordFolder = folder();
        ASSERT_TRUE(view.init(nullptr, nullptr, game(), -1, pathToUtf8(save), true, false)) << view.statusText;
        // The copy exists as soon as init returns, before any step.
        EXPECT_EQ(testkit::readFileBytes(folder() / "GAMES"), (std::vector<std::uint8_t>{1, 2, 3, 4}));
        const auto header = testkit::readFileBytes(folder() / "trace.bin");
        // The header's text lies between byte 16 and the first record at 4096.
        const std::string text(header.begin() + 16, header.begin() + 4096);
        EXPECT_NE(text.find("start_ms=0\nseed=0\nslot=-1\n"), std::string::npos)
            << "a deterministic run without a forced seed starts at 0";
    }
    GameView again;
    again.setTiming(FrameTiming::Mode::Deterministic, std::nullopt);
    again.recordFolder = folder();
    // The folder already holds the first run's recording, so init must fail rather than overwrite
    // it.
    EXPECT_FALSE(again.init(nullptr, nullptr, game(), -1, "", true, false));
    EXPECT_EQ(again.statusText, "Recording: " + pathToUtf8(folder()) + " already holds one");
}

TEST_F(GameViewReplay, AWriteFailureIsLoggedOnceAndFailsAStrictRun) {
    LogCapture log;
    GameView view;
    view.setTiming(FrameTiming::Mode::Deterministic, std::nullopt);
    view.recordFolder = folder();
    ASSERT_TRUE(view.init(nullptr, nullptr, game(), -1, "", true, false));
    // Frame 1 is written while the writer is still ok.
    view.step(0);
    // Clearing the writer's ok flag after frame 1 makes the write of frame 2 the first one that
    // fails.
    view.recorder->writer.ok = false;  // as after a full disk
    runScript(view, 5);
    // The error names the first lost frame, and the five failing steps produce only this one line.
    EXPECT_EQ(log.count("error", "Record: write failed at frame 2, the rest is lost"), 1);
    int errors = 0;
    for (const auto& line : log.lines()) errors += line.rfind("error|Record: write failed", 0) == 0;
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(view.strictFailure(), "Record: the recording lost records");
}

TEST_F(GameViewReplay, AReplayAnswersKeyCapturesFromTheStepsRecording) {
    GameView view;
    view.setTiming(FrameTiming::Mode::Deterministic, std::nullopt);
    ASSERT_TRUE(view.init(nullptr, nullptr, game(), -1, "", true, false));
    // A replay: each capture of the step answers one request of its device, in order.
    view.recording.emplace();
    // Pairs of (device, code), consumed in order per device; an entry for another device stays for
    // that device.
    view.frameInput.buttonCaptures = {{2, 13}, {1, 30}, {2, 12}};
    std::uint32_t code = 99;
    // The first request for device 2 gets 13, and the second gets 12, passing over device 1's
    // entry.
    EXPECT_TRUE(view.firstPressedButton(2, code));
    EXPECT_EQ(code, 13u);
    EXPECT_TRUE(view.firstPressedButton(2, code));
    EXPECT_EQ(code, 12u);
    // Once device 2's captures are used up the call fails and resets code to 0.
    EXPECT_FALSE(view.firstPressedButton(2, code));
    EXPECT_EQ(code, 0u);
    // A device with no captures fails without using up device 1's entry.
    EXPECT_FALSE(view.firstPressedButton(4, code));
    EXPECT_TRUE(view.firstPressedButton(1, code));
    EXPECT_EQ(code, 30u);
    // Typed characters never reach a replayed session from the keyboard.
    view.session->menuHost->captureText = true;
    view.session->menuHost->typedChar = 0;
    // In replay mode the live character is dropped, so typedChar stays 0 even while capture is on.
    view.typeCharacter('x');
    EXPECT_EQ(view.session->menuHost->typedChar, 0);
}

TEST_F(GameViewReplay, CharactersTypedWhileCapturingAreRecorded) {
    GameView view;
    view.setTiming(FrameTiming::Mode::Deterministic, std::nullopt);
    view.recordFolder = folder();
    ASSERT_TRUE(view.init(nullptr, nullptr, game(), -1, "", true, false));
    view.session->menuHost->captureText = false;
    // Typing without text capture leaves no kind 66 record.
    view.typeCharacter('a');  // not capturing: not recorded
    view.step(0);
    view.session->menuHost->captureText = true;
    // Both characters typed before the second step are recorded against frame 2, in typing order.
    view.typeCharacter('b');
    view.typeCharacter('c');
    view.step(0);
    view.shutdown();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> typed;  // (frame, character)
    for (const auto& r : testkit::traceRecords(testkit::readFileBytes(folder() / "trace.bin")))
        if (r.kind == 66) typed.emplace_back(r.frame, r.values[0]);
    EXPECT_EQ(typed, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 'b'}, {2, 'c'}}));
}

TEST_F(GameViewReplay, MouseMovementIsRecordedInWholeUnitsWithTheRestKept) {
    GameView view;
    view.setTiming(FrameTiming::Mode::Deterministic, std::nullopt);
    view.recordFolder = folder();
    ASSERT_TRUE(view.init(nullptr, nullptr, game(), -1, "", true, false));
    // 0.7 is below one unit, so step 1 records no mouse record.
    view.handleEvent(mouseMotion(0.7f, 0.0f));
    view.step(0);
    // 0.7 + 0.6 = 1.3, so step 2 records one whole unit and keeps 0.3, which is still below a unit
    // at step 3.
    view.handleEvent(mouseMotion(0.6f, 0.0f));
    view.step(0);
    view.step(0);
    view.shutdown();
    std::vector<std::pair<std::uint32_t, std::uint16_t>> kinds;  // (frame, kind)
    std::vector<std::uint32_t> sequences;
    for (const auto& r : testkit::traceRecords(testkit::readFileBytes(folder() / "trace.bin"))) {
        kinds.emplace_back(r.frame, r.kind);
        sequences.push_back(r.sequence);
        // Every mouse record carries the whole unit in x and nothing in the other five values.
        if (r.kind == 65) EXPECT_EQ(r.values, (std::array<std::uint32_t, 6>{1, 0, 0, 0, 0, 0}));
    }
    // Each step: its input, the mouse's whole units, the whole game's digest, the step's digest.
    EXPECT_EQ(kinds, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{1, 64},
                                                                           {1, 69},
                                                                           {1, 70},
                                                                           {1, 68},
                                                                           {2, 64},
                                                                           {2, 65},
                                                                           {2, 69},
                                                                           {2, 70},
                                                                           {2, 68},
                                                                           {3, 64},
                                                                           {3, 69},
                                                                           {3, 70},
                                                                           {3, 68}}));
    // Sequence numbers run from 1 across every record in the file, not per frame.
    EXPECT_EQ(sequences, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

// A live key capture while recording, answered by SDL's virtual gamepad.
TEST_F(GameViewReplay, ALiveKeyCaptureIsRecordedAndAnsweredAgainInTheReplay) {
    // A virtual joystick needs no physical device, so the gamepad subsystem is enough.
    ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError();  // virtual joysticks need no device
    VirtualPad pad;
    ASSERT_TRUE(pad.attach("pad"));
    {
        GameView view;
        view.setTiming(FrameTiming::Mode::Deterministic, std::nullopt);
        view.recordFolder = folder();
        ASSERT_TRUE(view.init(nullptr, nullptr, game(), -1, "", true, false));
        view.step(0);
        pad.button(SDL_GAMEPAD_BUTTON_WEST, true);
        std::uint32_t code = 0;
        // The live capture on device 4 returns the pad's pressed button as code 50, and the trace
        // records it against frame 1.
        EXPECT_TRUE(view.session->keyCaptureHook(4, code));
        EXPECT_EQ(code, 50u);
        pad.button(SDL_GAMEPAD_BUTTON_WEST, false);
        view.step(0);
        view.shutdown();
    }
    pad.detach();
    gamepadState(0);
    // Shuts the subsystem down before the replay so that the replay cannot answer the capture from
    // the live pad.
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
    std::vector<std::array<std::uint32_t, 3>> captures;  // (frame, device, button)
    for (const auto& r : testkit::traceRecords(testkit::readFileBytes(folder() / "trace.bin")))
        if (r.kind == 67) captures.push_back({r.frame, r.values[0], r.values[1]});
    EXPECT_EQ(captures, (std::vector<std::array<std::uint32_t, 3>>{{1, 4, 50}}));

    GameView replay;
    replay.setTiming(FrameTiming::Mode::Deterministic, std::nullopt);
    ASSERT_TRUE(replay.loadRecording(folder()));
    ASSERT_TRUE(replay.init(nullptr, nullptr, game(), -1, "", true, false));
    // After the same single step, the replay answers the capture from the recording.
    replay.step(0);
    std::uint32_t code = 0;
    EXPECT_TRUE(replay.session->keyCaptureHook(4, code));
    EXPECT_EQ(code, 50u);
    // The recorded capture answers one request only; the second finds nothing.
    EXPECT_FALSE(replay.session->keyCaptureHook(4, code));
}

// An oracle trace: the header's magic, then records numbered from 1.
std::vector<std::uint8_t> oracleTrace(const std::vector<testkit::TraceRecord>& records) {
    // The header is all zero apart from its leading eight-byte magic, which must match what
    // loadReplay expects.
    std::vector<std::uint8_t> bytes(4096, 0);
    std::memcpy(bytes.data(), "VELMTRC2", 8);
    std::uint32_t seq = 1;
    for (const auto& r : records) {
        const std::size_t at = bytes.size();
        // Each record takes 36 bytes: the sequence at 0, the frame at 4, the kind byte at 8 with
        // bytes 9 to 11 left zero, and six values from 12 to 35.
        bytes.resize(at + 36, 0);
        // The sequence field is renumbered from 1 here, whatever the input records carry.
        putU32(bytes, at, seq++);
        putU32(bytes, at + 4, r.frame);
        bytes[at + 8] = static_cast<std::uint8_t>(r.kind);
        for (std::size_t i = 0; i < 6; ++i) putU32(bytes, at + 12 + 4 * i, r.values[i]);
    }
    return bytes;
}

TEST_F(GameViewReplay, AnOracleTraceDrivesTheStepsAndAnswersDraws) {
    // One record for frame 1 and six for frame 2, which is why the log reports two frames with
    // inputs up to frame 2 and seven records.
    writeBytes(dir.path() / "oracle.bin", oracleTrace({
                                              {0, 1, 2, 0, {5, 1234, 0, 0, 0, 0}},          // srand
                                              {0, 2, 12, 0, {0x80000006u, 0, 0, 0, 0, 0}},  // mask
                                              {0, 2, 3, 0, {777, 42, 0, 0, 0, 0}},          // rand
                                              {0, 2, 15, 0, {9, 0, 2, 0, 0, 0}},            // key
                                              {0, 2, 15, 0, {8, 0, 1, 0, 0, 0}},            // key
                                              {0, 2, 16, 0, {3, 0xFFFFFFFEu, 0, 1, 0, 0}},  // mouse
                                              {0, 2, 14, 0, {27, 0x8000, 0, 0, 0, 0}},      // Escape
                                          }));
    LogCapture log;
    GameView view;
    view.setTiming(FrameTiming::Mode::Deterministic, std::nullopt);
    // Slot 3 is asked for, but loading the trace sets the slot to -1, as checked below.
    ASSERT_TRUE(view.init(nullptr, nullptr, game(), 3, "", true, false));
    // Unlike loadRecording, loadReplay is called after init here.
    ASSERT_TRUE(view.loadReplay(dir.path() / "oracle.bin")) << view.statusText;
    EXPECT_EQ(log.count("info", "Replay: 2 trace frames with inputs, up to frame 2"), 1);
    EXPECT_EQ(log.count("info", "Replay: 7 records read"), 1);
    EXPECT_EQ(view.slot, -1);
    // The seed comes from the second value of the frame 1 record labelled srand.
    EXPECT_EQ(view.session->random.forcedSeed, std::optional<std::uint32_t>(1234u));
    EXPECT_EQ(view.session->updater.finishOnExactEnd, 0);
    std::uint32_t code = 0;
    EXPECT_FALSE(view.liveFirstPressedButton(1, code)) << "key captures find nothing under a trace";

    // Frame 1 holds only the seed record, so no input events reach the session yet.
    view.step(0);  // step 1: no mask yet
    EXPECT_EQ(view.session->updater.inputEvents, 0u);
    view.step(0);  // step 2
    // 0x80000006 with bit 31 cleared leaves 6.
    EXPECT_EQ(view.session->updater.inputEvents, 6u) << "bit 31 never reaches the session";
    EXPECT_EQ(view.frameInput.keyQueueHead, 8u) << "keys in their order";
    EXPECT_FALSE(view.frameInput.escape);
    // The Escape record of frame 2 only shows in frameInput on the following step, while the input
    // events stay at 6.
    view.step(0);  // step 3: the key event of step 2 is Escape now; the mask stays
    EXPECT_TRUE(view.frameInput.escape);
    EXPECT_EQ(view.session->updater.inputEvents, 6u);
    view.step(0);  // past the trace's end: the last mask stays, Escape is off
    EXPECT_EQ(view.session->updater.inputEvents, 6u);
    EXPECT_FALSE(view.frameInput.escape);
    // Stepping past the trace's last frame clears traceFrame.
    EXPECT_EQ(view.traceFrame, nullptr);

    // The override answers a draw of the step's frame once per value, then the generator.
    view.traceFrame = view.traceInputs->frame(2);
    view.traceRandUsed.assign(1, false);
    const std::uint32_t state = view.session->random.state;
    // The frame's rand record {777, 42} answers a draw with bound 42 with 777 and leaves the
    // generator's state untouched.
    EXPECT_EQ(view.session->random.rand(42), 777);
    EXPECT_EQ(view.session->random.state, state);
    // With the single slot used, the next draw falls through to the generator and moves its state.
    view.session->random.rand(42);
    EXPECT_NE(view.session->random.state, state);
    view.traceFrame = nullptr;

    GameView bad;
    // A missing file is rejected with the same status text as a file that is not a v2 oracle
    // trace.
    EXPECT_FALSE(bad.loadReplay(dir.path() / "missing.bin"));
    EXPECT_EQ(bad.statusText, "Trace inputs: not a v2 oracle trace: " + pathToUtf8(dir.path() / "missing.bin"));
}

}  // namespace
}  // namespace velmora::debug
