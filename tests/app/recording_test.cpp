/*
 * Exercises the session recorder and its reader, the oracle trace input reader and the replay file
 * staging, each against real files in a temporary folder that each test makes for itself. RawTrace
 * builds trace files by hand: a 4096-byte header with an 8-byte magic at offset 0 and key=value
 * text from offset 16, then 36-byte little-endian records of sequence, frame, 16-bit kind plus two
 * padding bytes, and six 32-bit values. Recorder tests write through SessionRecorder and then read
 * the raw bytes back or load them; loader tests feed RawTrace output straight to the readers and
 * compare the steps, digests or error messages returned.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/replay_files.h"
#include "app/session_recording.h"
#include "app/trace_inputs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_records.h"

namespace velmora::debug {
namespace {

using testkit::TempDir;

// A trace file written byte by byte, so that tests can make headers and record streams the
// writer would never produce.
class RawTrace {
public:
    // Starts from 4096 zero bytes, so offsets 8 to 15 stay zero and header text shorter than 4080
    // bytes ends at a NUL. Longer text is cut at 4080 bytes and then has no NUL at all. Without
    // magic the first eight bytes stay zero.
    explicit RawTrace(std::string headerText, bool magic = true) : bytes_(4096, 0) {
        if (magic) std::memcpy(bytes_.data(), "VELMTRC2", 8);
        std::memcpy(bytes_.data() + 16, headerText.data(), std::min<std::size_t>(headerText.size(), 4096 - 16));
    }
    // Appends one 36-byte record: sequence, frame, kind, two zero bytes, then the six values, all
    // little-endian. Values not given are zero.
    RawTrace& record(std::uint32_t frame, std::uint16_t kind, std::array<std::uint32_t, 6> v = {},
                     std::uint32_t sequence = 0) {
        // A sequence of 0 means the next in line, counting from 1. An explicit one also moves the
        // counter, so record with sequence 9 followed by a plain record writes 9 then 10.
        const std::uint32_t seq = sequence ? sequence : next_;
        next_ = seq + 1;
        put(seq);
        put(frame);
        // The kind goes low byte first into a 32-bit slot whose upper two bytes are zero padding.
        bytes_.push_back(static_cast<std::uint8_t>(kind));
        bytes_.push_back(static_cast<std::uint8_t>(kind >> 8));
        bytes_.push_back(0);
        bytes_.push_back(0);
        for (auto x : v) put(x);
        return *this;
    }
    // Appends n filler bytes after the last record. With n 35 this is one byte short of a whole
    // record, which the loader tests treat as a torn tail.
    RawTrace& tail(std::size_t n) {
        bytes_.insert(bytes_.end(), n, 0xAB);
        return *this;
    }
    std::filesystem::path writeTo(const TempDir& dir, const std::string& relative) const {
        return dir.write(relative, bytes_);
    }
    std::vector<std::uint8_t> bytes_;

private:
    // Writes v low byte first: 0x01020304 becomes 04 03 02 01.
    void put(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::uint32_t next_ = 1;
};

// A header the recording loader accepts: one key=value per line, each ended by a newline. The
// error cases replace single lines of it.
const std::string kGoodHeader =
    "source=engine\nsession_record=1\nengine=0.1.1\nmeasured=0\nfinish_on_exact_end=1\nstart_ms=500\nseed=77\nslot=-1\n";

// The float's bit pattern, so -0.0f (0x80000000) and 0.0f (0) compare as different words.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(SessionRecorder, WritesHeaderInOrderAndTheRecordsOfEachStep) {
    TempDir dir;
    const auto folder = dir.path() / "rec" / "one";
    // Going by the expected header text below, these are engine, measured, finish on exact end,
    // start ms, seed and slot.
    RecordHeader header{"0.1.1", false, true, 0, 0, -1};
    auto recorder = SessionRecorder::create(folder, header);
    ASSERT_TRUE(recorder.ok()) << recorder.error().message;

    RecordedFrame quiet;
    quiet.dt = 1.0f;
    quiet.timeMs = 33;
    quiet.inputMask = 5;
    quiet.keyQueueHead = 5;
    // The quiet frame has no mouse, text or button input, so the Want table shows only its kind 64
    // frame record and the kind 68 digest from endFrame.
    ASSERT_TRUE(recorder.value().beginFrame(1, quiet));
    recorder.value().endFrame({7, 3, 1.0f, -0.0f, 2.5f, 90.0f});

    RecordedFrame busy = quiet;
    busy.escape = true;
    busy.pauseButton = true;
    busy.mouseDx = -3;
    // 0xE9 passes through char, which may be signed; the Want table expects the unsigned byte
    // 0xE9, not a sign-extended word.
    busy.typedCharacters = {'a', static_cast<char>(0xE9)};
    ASSERT_TRUE(recorder.value().beginFrame(2, busy));
    recorder.value().button(kCaptureMouse, 12);
    recorder.value().endFrame({});
    { auto done = std::move(recorder).value(); }

    const auto file = testkit::readFileBytes(tracePath(folder));
    // The header text starts at offset 16, and this string stops at its first NUL, which the
    // zeroed rest of the 4096 bytes supplies.
    const std::string text(reinterpret_cast<const char*>(file.data()) + 16);
    EXPECT_EQ(text,
              "source=engine\nsession_record=1\nengine=0.1.1\nmeasured=0\nfinish_on_exact_end=1\nstart_ms=0\nseed=0\n"
              "slot=-1\n");
    const auto records = testkit::traceRecords(file);
    struct Want {
        std::uint32_t frame;
        std::uint16_t kind;
        std::uint32_t a, b, e;
    };
    // Each row is frame, kind, values[0], values[1] and values[4]. Frame 2's kind 64 carries 3 in
    // values[4] once escape and pause are both set. The mouse step of -3 appears as 0xFFFFFFFD.
    // Each typed character is its own kind 66 record. The button call becomes kind 67 with 12 in
    // values[1]. An empty digest still writes kind 68.
    const Want want[] = {
        {1, 64, bits(1.0f), 33, 0}, {1, 68, 7, 3, bits(2.5f)},     {2, 64, bits(1.0f), 33, 3}, {2, 65, 0xFFFFFFFDu, 0, 0},
        {2, 66, 'a', 0, 0},         {2, 66, 0xE9, 0, 0}, {2, 67, 2, 12, 0},          {2, 68, 0, 0, 0},
    };
    ASSERT_EQ(records.size(), std::size(want));
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].sequence, i + 1);
        EXPECT_EQ(records[i].frame, want[i].frame);
        EXPECT_EQ(records[i].kind, want[i].kind);
        EXPECT_EQ(records[i].values[0], want[i].a);
        EXPECT_EQ(records[i].values[1], want[i].b);
        EXPECT_EQ(records[i].values[4], want[i].e);
    }
    // values[3] of the digest is the second float passed to endFrame, -0.0f, checked by its bits
    // because -0.0f == 0.0f as floats.
    EXPECT_EQ(records[1].values[3], bits(-0.0f));
}

TEST(SessionRecorder, RefusesAFolderThatHoldsATraceOfAnyKind) {
    TempDir dir;
    const RecordHeader header{"0.1.1", false, false, 0, 0, -1};
    dir.makeDir("empty");
    EXPECT_TRUE(SessionRecorder::create(dir.path() / "empty", header).ok());

    // A regular file, a directory and a dangling symlink named trace.bin must each make create
    // fail.
    dir.write("file/trace.bin", "old");
    dir.makeDir("dir/trace.bin");
    dir.makeDir("link");
    // The link's target does not exist. Create must still refuse, and the checks at the end show
    // that it neither overwrote the old file nor created the target through the link.
    std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "link" / "trace.bin");
    for (const char* name : {"file", "dir", "link"}) {
        SCOPED_TRACE(name);
        auto r = SessionRecorder::create(dir.path() / name, header);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, "Recording: " + (dir.path() / name).string() + " already holds one");
    }
    EXPECT_EQ(testkit::readFileBytes(dir.path() / "file" / "trace.bin").size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere"));
}

TEST(SessionRecording, RoundTripsWhatTheRecorderWrote) {
    TempDir dir;
    const auto folder = dir.path() / "rec";
    {
        // Extremes for the header: start ms near the top of uint32, seed at its maximum
        // 4294967295, slot positive.
        auto recorder = SessionRecorder::create(folder, {"9.9", true, false, 4000000000u, 4294967295u, 12});
        ASSERT_TRUE(recorder.ok());
        RecordedFrame f;
        f.dt = 0.75f;
        f.timeMs = 4000000033u;
        f.inputMask = 0x7FFFFFFF;
        f.keyQueueHead = 9;
        f.pauseButton = true;
        f.mouseDx = 4;
        f.mouseDy = -2;
        f.typedCharacters = {'x'};
        f.buttonCaptures = {{4, 3}};
        recorder.value().beginFrame(1, f);
        recorder.value().endFrame({1, 2, 3.0f, 4.0f, 5.0f, 6.0f});
        // Frame 2 is begun but never ended, so it loads as a frame with no digest.
        recorder.value().beginFrame(2, RecordedFrame{});
    }
    auto loaded = SessionRecording::load(folder);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    const SessionRecording& r = loaded.value();
    EXPECT_EQ(r.header.engine, "9.9");
    EXPECT_TRUE(r.header.measured);
    EXPECT_FALSE(r.header.finishOnExactEnd);
    EXPECT_EQ(r.header.startMs, 4000000000u);
    EXPECT_EQ(r.header.seed, 4294967295u);
    EXPECT_EQ(r.header.slot, 12);
    ASSERT_EQ(r.frames.size(), 2u);
    const RecordedFrame f = r.frame(1);
    EXPECT_EQ(f.dt, 0.75f);
    EXPECT_EQ(f.inputMask, 0x7FFFFFFFu);
    EXPECT_TRUE(f.pauseButton);
    EXPECT_FALSE(f.escape);
    EXPECT_EQ(f.mouseDx, 4);
    EXPECT_EQ(f.mouseDy, -2);
    EXPECT_EQ(f.typedCharacters, std::vector<char>{'x'});
    ASSERT_EQ(f.buttonCaptures.size(), 1u);
    EXPECT_EQ(f.buttonCaptures[0], (std::pair<std::uint32_t, std::uint32_t>{4, 3}));
    // digest answers only for ended frames: 2 was left open, 3 was never begun, and 0 comes before
    // the first frame.
    ASSERT_TRUE(r.digest(1).has_value());
    EXPECT_TRUE(sameDigest(*r.digest(1), {1, 2, 3.0f, 4.0f, 5.0f, 6.0f}));
    EXPECT_FALSE(r.digest(2).has_value());
    EXPECT_FALSE(r.digest(3).has_value());
    EXPECT_FALSE(r.digest(0).has_value());
}

TEST(SessionRecording, TheWholeGamesDigestTravelsWithTheStepAndCountsOnlyWhole) {
    FrameDigest full;
    full.randState = 7;
    // The game fields are 100, 101 and so on, so a half stored in the wrong place shows as a wrong
    // value.
    for (std::uint32_t i = 0; i < FrameDigest::kGameFields; ++i) full.game[i] = 100 + i;
    full.hasGame = true;
    TempDir dir;
    {
        auto recorder = SessionRecorder::create(dir.path() / "rec", {"9.9", false, false, 0, 1, -1});
        ASSERT_TRUE(recorder.ok());
        recorder.value().beginFrame(1, RecordedFrame{});
        recorder.value().endFrame(full);
    }
    auto written = SessionRecording::load(dir.path() / "rec");
    ASSERT_TRUE(written.ok()) << written.error().message;
    ASSERT_TRUE(written.value().digest(1));
    EXPECT_TRUE(written.value().digest(1)->hasGame);
    EXPECT_EQ(written.value().digest(1)->game, full.game);

    // A half without its other half, even one left from the step before, does not count.
    TempDir halves;
    // Going by the results, kind 69 carries the first six game fields and kind 70 the last three,
    // so game[8] ends up 9. Frame 1 has both halves. Frame 2 has only 69 and frame 3 only 70,
    // which must not pair with frame 2's 69.
    RawTrace(kGoodHeader)
        .record(1, 64).record(1, 69, {1, 2, 3, 4, 5, 6}).record(1, 70, {7, 8, 9}).record(1, 68, {5})
        .record(2, 64).record(2, 69, {1, 2, 3, 4, 5, 6}).record(2, 68, {5})
        .record(3, 64).record(3, 70, {7, 8, 9}).record(3, 68, {5})
        .writeTo(halves, "rec/trace.bin");
    auto r = SessionRecording::load(halves.path() / "rec");
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_TRUE(r.value().digest(1)->hasGame);
    EXPECT_EQ(r.value().digest(1)->game[8], 9u);
    EXPECT_FALSE(r.value().digest(2)->hasGame);
    EXPECT_FALSE(r.value().digest(3)->hasGame);

    struct Case {
        std::size_t field;
        const char* name;
    };
    // Flipping the low bit of each named field breaks sameDigest, and firstGameFieldDiffering
    // reports that field's name. Once one side lacks the game fields, only the six base fields are
    // compared.
    for (const Case c : {Case{0, "player mode"}, Case{5, "duel"}, Case{6, "screens"}, Case{7, "crowd"}, Case{8, "combat"}}) {
        SCOPED_TRACE(c.name);
        FrameDigest other = full;
        other.game[c.field] ^= 1u;
        EXPECT_FALSE(sameDigest(full, other));
        EXPECT_EQ(firstGameFieldDiffering(full, other), c.name);
        other.hasGame = false;
        EXPECT_TRUE(sameDigest(full, other)) << "a recording without the game's fields compares the six";
    }
}

TEST(SessionRecording, LoadErrorsAndTolerances) {
    struct Case {
        const char* name;
        RawTrace trace;
        std::string error;  // empty: loads
        std::size_t frames;
    };
    // Each error message is "Recording: " plus the folder plus the suffix given here. An empty
    // suffix means the load succeeds with the given frame count.
    std::vector<Case> cases;
    cases.push_back({"header only", RawTrace(kGoodHeader), "", 0});
    cases.push_back({"wrong magic", RawTrace(kGoodHeader, false), " unreadable", 0});
    // Frame numbers must rise by exactly one, so a skipped frame fails the whole load rather than
    // truncating it.
    cases.push_back({"frames 1 2 4", RawTrace(kGoodHeader).record(1, 64).record(2, 64).record(4, 64),
                     ": frame 4 out of order", 0});
    // Records may only belong to the newest frame. One for an earlier frame, or for frame 0 before
    // any frame exists, is an error.
    cases.push_back({"digest of an earlier frame", RawTrace(kGoodHeader).record(1, 64).record(2, 64).record(1, 68),
                     ": record for frame 1 without the frame", 0});
    cases.push_back({"record before any frame", RawTrace(kGoodHeader).record(0, 65), ": record for frame 0 without the frame",
                     0});
    // A stream whose first sequence is 2 loads with no frames. A jump from sequence 2 to 9 stops
    // reading and keeps the two frames before it. 35 trailing bytes are ignored. Kinds 3 and 99
    // are skipped without error.
    cases.push_back({"first sequence 2", RawTrace(kGoodHeader).record(1, 64, {}, 2), "", 0});
    cases.push_back({"gap ends it", RawTrace(kGoodHeader).record(1, 64).record(2, 64).record(3, 64, {}, 9), "", 2});
    cases.push_back({"torn tail", RawTrace(kGoodHeader).record(1, 64).tail(35), "", 1});
    cases.push_back({"other kinds skipped", RawTrace(kGoodHeader).record(1, 64).record(1, 3).record(1, 99), "", 1});
    // Builds a trace whose header has one substring swapped; each replaced text occurs in
    // kGoodHeader, so find always hits.
    const auto header = [](const std::string& replace, const std::string& with) {
        std::string h = kGoodHeader;
        h.replace(h.find(replace), replace.size(), with);
        return RawTrace(h);
    };
    // The seed must be plain decimal digits within uint32. A sign, a leading space, a carriage
    // return, 4294967296, an empty value, or a blank line in place of the seed line each make the
    // header incomplete.
    for (const char* bad : {"seed=-1\n", "seed= 77\n", "seed=77\r\n", "seed=4294967296\n", "seed=\n", "seed=+7\n", "\n"}) {
        cases.push_back({bad, header("seed=77\n", bad), ": incomplete header", 0});
    }
    cases.push_back({"no slot", header("slot=-1\n", ""), ": incomplete header", 0});
    // -2147483649 is one below the smallest int32, so slot must fit a 32-bit signed value.
    cases.push_back({"slot too small", header("slot=-1\n", "slot=-2147483649\n"), ": incomplete header", 0});
    // The format value must be exactly the text 1. Repeating the same line is accepted. Leaving it
    // out counts as an unknown format rather than an incomplete header.
    cases.push_back({"format 01", header("session_record=1", "session_record=01"), ": unknown format", 0});
    cases.push_back({"format twice", header("session_record=1", "session_record=1\nsession_record=1"), "", 0});
    cases.push_back({"no format", header("session_record=1\n", ""), ": unknown format", 0});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.trace.writeTo(dir, "rec/trace.bin");
        auto r = SessionRecording::load(dir.path() / "rec");
        if (c.error.empty()) {
            ASSERT_TRUE(r.ok()) << r.error().message;
            EXPECT_EQ(r.value().frames.size(), c.frames);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().message, "Recording: " + (dir.path() / "rec").string() + c.error);
        }
    }
}

TEST(SessionRecording, MissingOrShortFilesAreUnreadable) {
    TempDir dir;
    // 4095 bytes is one short of the header, so the file is unreadable. An empty folder and a
    // missing folder give the same message.
    dir.write("short/trace.bin", std::vector<std::uint8_t>(4095, 0));
    dir.makeDir("none");
    for (const char* name : {"short", "none", "absent"}) {
        SCOPED_TRACE(name);
        auto r = SessionRecording::load(dir.path() / name);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, "Recording: " + (dir.path() / name).string() + " unreadable");
    }
    // isRecording is satisfied by the short file that load rejects, but not by the folder without
    // any trace file.
    EXPECT_TRUE(SessionRecording::isRecording(dir.path() / "short"));
    EXPECT_FALSE(SessionRecording::isRecording(dir.path() / "none"));
}

TEST(SessionRecording, HeaderWithoutNulIsReadWithinItsBytes) {
    // A header text that fills the header to its last byte: the reader must stop there.
    std::string text = kGoodHeader + "engine=";
    // The text fills all 4080 header bytes: kGoodHeader is 106 bytes, "engine=" adds 7, and 3967
    // 'e's complete it, so there is no NUL before the records at offset 4096.
    text.append(4096 - 16 - text.size(), 'e');
    TempDir dir;
    RawTrace(text).record(1, 64).writeTo(dir, "rec/trace.bin");
    auto r = SessionRecording::load(dir.path() / "rec");
    ASSERT_TRUE(r.ok()) << r.error().message;
    // The second engine= line replaces the first, so engine is exactly the 3967 'e's. That length
    // shows reading stopped at the header's last byte.
    EXPECT_EQ(r.value().header.engine.size(), 4096 - 16 - kGoodHeader.size() - 7);
    EXPECT_EQ(r.value().frames.size(), 1u);
}

TEST(SessionRecording, LaterRecordsOfAFrameReplaceEarlierOnesAndIdleFramesFollowTheEnd) {
    TempDir dir;
    // Frame 1 at 1000 ms gets two mouse records and two digests, and the second of each is the one
    // kept.
    RawTrace(kGoodHeader)
        .record(1, 64, {bits(1.0f), 1000})
        .record(1, 65, {1, 1})
        .record(1, 65, {2, 3})
        .record(1, 68, {5})
        .record(1, 68, {6, 0, bits(-0.0f)})
        .writeTo(dir, "rec/trace.bin");
    auto r = SessionRecording::load(dir.path() / "rec");
    ASSERT_TRUE(r.ok());
    const auto& rec = r.value();
    EXPECT_EQ(rec.frame(1).mouseDx, 2);
    EXPECT_EQ(rec.frame(1).mouseDy, 3);
    ASSERT_TRUE(rec.digest(1));
    EXPECT_EQ(rec.digest(1)->randState, 6u);
    // The kept digest's x is -0.0, so a digest with 0.0 there differs.
    EXPECT_FALSE(sameDigest(*rec.digest(1), FrameDigest{6, 0, 0.0f}));
    EXPECT_TRUE(sameDigest(*rec.digest(1), FrameDigest{6, 0, -0.0f}));
    // Past the end: 33 or 34 ms a step from the last recorded time, dt 1 and no input.
    EXPECT_EQ(rec.frame(2).timeMs, 1033u);
    // Each step past the last recorded frame adds steps*1000/30 ms, truncated. Frame 2 is one
    // step, 1000+33. Frame 4 is three, 1000+100. Frame 0 gives the last recorded time.
    EXPECT_EQ(rec.frame(4).timeMs, 1100u);
    EXPECT_EQ(rec.frame(4).dt, 1.0f);
    EXPECT_EQ(rec.frame(0).timeMs, 1000u);
    // For the largest frame number the step count is UINT32_MAX-1, multiplied in 64 bits and then
    // cut back to 32 bits.
    EXPECT_EQ(rec.frame(UINT32_MAX).timeMs, 1000u + static_cast<std::uint32_t>(std::uint64_t{UINT32_MAX - 1} * 1000 / 30));

    TempDir empty;
    RawTrace(kGoodHeader).record(1, 64, {}, 2).writeTo(empty, "rec/trace.bin");
    auto none = SessionRecording::load(empty.path() / "rec");
    ASSERT_TRUE(none.ok());
    // With no frames loaded, the header's start_ms of 500 is the base, so frame 1 is one step past
    // it: 533.
    EXPECT_EQ(none.value().frame(1).timeMs, 533u);
}

// TraceInputs loads with only this source line in the header.
const std::string kOracleHeader = "source=game\n";

// A replay stops being identical as soon as any one field of the digest differs: each
// word, each float by its bits (so 0.0 and -0.0 differ too, as a changed rounding would).
TEST(SessionRecording, EachDigestFieldOnItsOwnMakesADivergence) {
    const FrameDigest base{0x1234u, 1u, 10.5f, -20.25f, 900.0f, 90.0f};
    struct Case {
        const char* field;
        void (*change)(FrameDigest&);
    };
    const Case cases[] = {
        {"random state", [](FrameDigest& d) { d.randState ^= 1u; }},
        {"area", [](FrameDigest& d) { d.area = 0u; }},
        {"x", [](FrameDigest& d) { d.x = std::nextafter(d.x, 0.0f); }},
        {"y", [](FrameDigest& d) { d.y = std::nextafter(d.y, 0.0f); }},
        {"z", [](FrameDigest& d) { d.z = std::nextafter(d.z, 0.0f); }},
        {"yaw", [](FrameDigest& d) { d.yaw = std::nextafter(d.yaw, 0.0f); }},
    };
    EXPECT_TRUE(sameDigest(base, base));
    for (const Case& c : cases) {
        FrameDigest changed = base;
        c.change(changed);
        EXPECT_FALSE(sameDigest(base, changed)) << c.field;
        // Both orders are checked, so the result must not depend on which side comes first.
        EXPECT_FALSE(sameDigest(changed, base)) << c.field;
    }
    // Zero against negative zero, in each float field in turn.
    float FrameDigest::*const floats[] = {&FrameDigest::x, &FrameDigest::y, &FrameDigest::z, &FrameDigest::yaw};
    for (float FrameDigest::*field : floats) {
        FrameDigest zero = base;
        FrameDigest negative = base;
        zero.*field = 0.0f;
        negative.*field = -0.0f;
        EXPECT_TRUE(sameDigest(zero, zero));
        EXPECT_FALSE(sameDigest(zero, negative)) << "0.0 against -0.0";
    }
}

TEST(TraceInputs, ReadsTheStepsOfAnOracleTrace) {
    TempDir dir;
    // As this test reads them: kind 2 is an srand with the seed in values[1], 3 a drawn value as
    // index and value, 12 an input mask, 15 a key as value, 0 and index, 16 a mouse step as dx,
    // dy, 0 and index. In kind 14, only 27 with 0x8000 marks Escape.
    const auto path = RawTrace(kOracleHeader)
                          .record(1, 3, {11, 100})  // before any srand: dropped
                          .record(1, 2, {5, 42})
                          .record(1, 2, {6, 43})
                          .record(4, 12, {0x80000003u})
                          .record(4, 12, {0x80000007u})
                          .record(5, 3, {1, 0xA})
                          .record(5, 3, {2, 0xB})
                          .record(6, 15, {30, 0, 3})
                          .record(6, 15, {10, 0, 1})
                          .record(6, 15, {20, 0, 2})
                          .record(6, 16, {0xFFFFFFFFu, 2, 0, 1})
                          .record(6, 16, {5, 5, 0, 0})
                          .record(9, 14, {27, 0x8000})
                          .record(11, 14, {27, 0x7FFF})
                          .record(12, 14, {28, 0x8000})
                          .record(20, 99)
                          .writeTo(dir, "oracle.trace");
    TraceInputs trace;
    std::string error;
    ASSERT_TRUE(trace.load(path.string(), &error)) << error;
    // Only the first srand sets the seed: 42, not 43.
    EXPECT_EQ(trace.seed, 42u);
    // lastFrame comes from the kind 99 record at frame 20, which adds no step.
    EXPECT_EQ(trace.lastFrame, 20u);
    // Steps 4, 5, 6 and 10 (the Escape of step 9 shows in step 10).
    EXPECT_EQ(trace.frames.size(), 4u);
    // Frame 1 holds only the srand and a dropped draw, so it is no step. Frame 9's Escape moves to
    // step 10. 27 with 0x7FFF at frame 11 and 28 with 0x8000 at frame 12 give no step.
    EXPECT_EQ(trace.frame(1), nullptr);
    EXPECT_EQ(trace.frame(9), nullptr);
    ASSERT_NE(trace.frame(10), nullptr);
    EXPECT_TRUE(trace.frame(10)->escape);
    // The second mask of step 4 replaces the first.
    EXPECT_EQ(trace.frame(4)->mask, 0x80000007u);
    const auto* six = trace.frame(6);
    ASSERT_NE(six, nullptr);
    // Keys come back as index and value pairs sorted by index, whatever order they were recorded
    // in.
    EXPECT_EQ(six->keys, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 10}, {2, 20}, {3, 30}}));
    ASSERT_EQ(six->mouse.size(), 2u);
    EXPECT_EQ(six->mouse[0], std::make_tuple(0u, 5, 5));
    // Mouse steps come back as index, dx and dy sorted by index, with dx read as signed:
    // 0xFFFFFFFF is -1.
    EXPECT_EQ(six->mouse[1], std::make_tuple(1u, -1, 2));

    // Step 5 drew A then B in the reference; this step asks B, A, A.
    std::vector<bool> used;
    const auto* five = trace.frame(5);
    // traceRandomValue looks up a drawn value, returns its recorded index and marks it in used, so
    // each recorded draw serves once. B gives 2, A gives 1, and a second A finds nothing. A null
    // step gives nothing.
    EXPECT_EQ(traceRandomValue(five, used, 0xB), 2);
    EXPECT_EQ(traceRandomValue(five, used, 0xA), 1);
    EXPECT_EQ(traceRandomValue(five, used, 0xA), std::nullopt);
    EXPECT_EQ(traceRandomValue(nullptr, used, 0xA), std::nullopt);
}

TEST(TraceInputs, RefusesFilesWithoutInputs) {
    TempDir dir;
    const auto randsOnly = RawTrace(kOracleHeader).record(1, 3, {1, 2}).record(2, 3, {3, 4}).writeTo(dir, "a");
    const auto notTrace = RawTrace(kOracleHeader, false).record(1, 12).writeTo(dir, "b");
    TraceInputs trace;
    std::string error;
    // A trace of draws alone has no inputs, because without an srand they are all dropped.
    EXPECT_FALSE(trace.load(randsOnly.string(), &error));
    EXPECT_EQ(error, "Trace inputs: no inputs in trace: " + randsOnly.string());
    EXPECT_FALSE(trace.load(notTrace.string(), &error));
    // Missing magic is reported as not a v2 oracle trace. A missing file fails too, and a null
    // error pointer is accepted.
    EXPECT_EQ(error, "Trace inputs: not a v2 oracle trace: " + notTrace.string());
    EXPECT_FALSE(trace.load((dir.path() / "missing").string(), nullptr));

    const auto seeded = RawTrace(kOracleHeader).record(1, 2, {0, 9}).record(1, 3, {1, 2}).record(2, 3, {3, 4}).writeTo(dir, "c");
    // Once an srand comes first, the same draws count and give steps 1 and 2.
    ASSERT_TRUE(trace.load(seeded.string(), &error));
    EXPECT_EQ(trace.frames.size(), 2u);
}

TEST(ReplayFiles, CopiesIntoAPrivateFreshFolderAndRemovesOnlyThat) {
    TempDir dir;
    const auto rec = dir.makeDir("rec");
    dir.write("rec/GAMES", "games");
    dir.write("rec/engine.ini", "ini");
    // The source GAMES is read-only for its owner; the copy still has owner write, so prepare does
    // not carry over that mode.
    std::filesystem::permissions(rec / "GAMES", std::filesystem::perms::owner_read);
    const auto root = dir.makeDir("tmp");

    std::filesystem::path first;
    {
        ReplayFiles files;
        std::string error;
        // prepare makes a fresh folder directly under root, named with kPrefix and with mode 0700,
        // and copies the recording's files into it.
        ASSERT_TRUE(files.prepare(rec, root, error)) << error;
        first = files.folder();
        EXPECT_EQ(first.parent_path(), root);
        EXPECT_EQ(first.filename().string().rfind(ReplayFiles::kPrefix, 0), 0u);
        struct stat st {};
        // lstat reports the entry itself, so the mode check sees the folder and not anything a
        // link there might point at.
        ASSERT_EQ(::lstat(first.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(testkit::readFileBytes(first / "engine.ini").size(), 3u);
        EXPECT_NE(std::filesystem::status(first / "GAMES").permissions() & std::filesystem::perms::owner_write,
                  std::filesystem::perms::none);

        ReplayFiles second;
        ASSERT_TRUE(second.prepare(rec, root, error));
        // A second prepare on the same source and root gets its own folder.
        EXPECT_NE(second.folder(), first);
    }
    // Both ReplayFiles are gone. Their folders were removed, the source's GAMES is still there and
    // root is empty again.
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(rec / "GAMES"));
    EXPECT_TRUE(std::filesystem::is_empty(root));

    // A recording without its files still gives a folder; a root that can't hold one fails.
    ReplayFiles bare;
    std::string error;
    // A folder with neither GAMES nor engine.ini still prepares. A root whose parent does not
    // exist fails with an error that begins "Replay: ".
    EXPECT_TRUE(bare.prepare(dir.makeDir("bare"), root, error));
    ReplayFiles nowhere;
    EXPECT_FALSE(nowhere.prepare(rec, dir.path() / "missing" / "root", error));
    EXPECT_EQ(error.rfind("Replay: ", 0), 0u);
}

}  // namespace
}  // namespace velmora::debug
