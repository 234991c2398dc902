/*
 * Tests the trace file writer. TraceWriter::create checks the header key and value pairs, writes a
 * 4096-byte header and reports failures as messages. After that, emit appends 36-byte records
 * numbered from one and stamped with the writer's current frame, and flush reports whether
 * everything reached the file. A failed write turns the writer off: its ok flag drops, and later
 * records are neither written nor counted. The Linux-only test causes that failure by swapping the
 * writer's open file for /dev/full through /proc/self/fd and dup2.
 */
#include "core/trace_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "tests/support/temp_dir.h"
#include "tests/support/trace_records.h"

namespace velmora {
namespace {
namespace fs = std::filesystem;
using testkit::readFileBytes;
using testkit::TempDir;
using testkit::traceRecords;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Reads the header text from offset 16 up to its first NUL, stopping at offset 4096 at most. The
// file must hold at least the full header.
std::string headerText(const std::vector<std::uint8_t>& file) {
    std::string text;
    for (std::size_t i = 16; i < 4096 && file[i] != 0; ++i) text.push_back(static_cast<char>(file[i]));
    return text;
}

TEST(TraceWriterTest, HeaderHoldsMagicSizesAndTheSourceLineThenNuls) {
    TempDir dir;
    const fs::path path = dir.path() / "trace.bin";
    {
        // The inner scope destroys the writer and closes the file before it is read back.
        auto writer = TraceWriter::create(path, {});
        ASSERT_TRUE(writer.ok()) << writer.error().message;
    }
    const auto file = readFileBytes(path);
    ASSERT_EQ(file.size(), 4096u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "VELMTRC2");
    // Bytes 8 to 11 hold the record size (36) and bytes 12 to 15 the header size (4096), both
    // little-endian.
    EXPECT_EQ(testkit::readU32le(file, 8), 36u);
    EXPECT_EQ(testkit::readU32le(file, 12), 4096u);
    // The source line comes first and is 14 bytes long, so the NUL padding starts at offset 30.
    EXPECT_EQ(std::string(file.begin() + 16, file.begin() + 30), "source=engine\n");
    for (std::size_t i = 30; i < 4096; ++i) ASSERT_EQ(file[i], 0) << "offset " << i;
}

TEST(TraceWriterTest, PairsFollowInTheirOrderAndValuesMayHoldEqualsSigns) {
    TempDir dir;
    const fs::path path = dir.path() / "trace.bin";
    // The empty value still produces the line "empty=", and a value holding '=' and a space is
    // written as it is.
    ASSERT_TRUE(TraceWriter::create(path, Pairs{{"seed", "7"}, {"game_dir", "/x/a=b c"}, {"empty", ""}}).ok());
    EXPECT_EQ(headerText(readFileBytes(path)), "source=engine\nseed=7\ngame_dir=/x/a=b c\nempty=\n");
}

TEST(TraceWriterTest, HeaderTextUpTo4079BytesFitsAndLongerIsRefusedWithoutTouchingTheFile) {
    TempDir dir;
    // "source=engine\n" (14) + "k=" + value + "\n": the value makes up the rest.
    const auto pairOfText = [](std::size_t textBytes) { return Pairs{{"k", std::string(textBytes - 17, 'v')}}; };

    const fs::path fits = dir.path() / "fits.bin";
    // 16 fixed bytes plus 4079 text bytes end at offset 4094, which leaves offset 4095 as the one
    // NUL that ends the text.
    ASSERT_TRUE(TraceWriter::create(fits, pairOfText(4079)).ok());
    const auto file = readFileBytes(fits);
    ASSERT_EQ(file.size(), 4096u);
    EXPECT_EQ(headerText(file).size(), 4079u);
    EXPECT_EQ(file[4094], '\n');
    EXPECT_EQ(file[4095], 0);

    // An earlier trace at the path stays as it was, and no file appears where none was.
    const fs::path existing = dir.write("existing.bin", std::string("earlier trace"));
    for (const fs::path& path : {existing, dir.path() / "new.bin"}) {
        // 4080 text bytes would leave no NUL inside the 4096-byte header, so create refuses before
        // it touches the path.
        auto refused = TraceWriter::create(path, pairOfText(4080));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message, "Trace: header too long");
    }
    EXPECT_EQ(readFileBytes(existing), std::vector<std::uint8_t>({'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 't', 'r',
                                                                  'a', 'c', 'e'}));
    EXPECT_FALSE(fs::exists(dir.path() / "new.bin"));

    // Many pairs that only together pass the limit are refused the same way.
    Pairs many(407, {"key", "value"});  // 14 + 407 x 10 = 4084 bytes
    auto tooMany = TraceWriter::create(dir.path() / "many.bin", many);
    ASSERT_FALSE(tooMany.ok());
    EXPECT_EQ(tooMany.error().message, "Trace: header too long");
}

TEST(TraceWriterTest, KeysAndValuesThatWouldForgeHeaderLinesAreRefused) {
    const std::string nul(1, '\0');
    const struct {
        std::string key;
        std::string value;
        const char* message;
    } cases[] = {
        {"game\ndir", "x", "Trace: header key may not hold a line break, NUL or '='"},
        {"game\rdir", "x", "Trace: header key may not hold a line break, NUL or '='"},
        {"seed=1\nx", "x", "Trace: header key may not hold a line break, NUL or '='"},
        {"a=b", "x", "Trace: header key may not hold a line break, NUL or '='"},
        {"a" + nul + "b", "x", "Trace: header key may not hold a line break, NUL or '='"},
        {"game_dir", "/x\nseed=1", "Trace: header value of game_dir may not hold a line break or NUL"},
        {"game_dir", "/x\r", "Trace: header value of game_dir may not hold a line break or NUL"},
        {"game_dir", "/x" + nul + "y", "Trace: header value of game_dir may not hold a line break or NUL"},
    };
    TempDir dir;
    const fs::path path = dir.path() / "trace.bin";
    // Each case pairs a valid seed with one bad key or value. The value message names the key the
    // value belongs to, and no file may be created.
    for (const auto& c : cases) {
        auto writer = TraceWriter::create(path, Pairs{{"seed", "7"}, {c.key, c.value}});
        ASSERT_FALSE(writer.ok());
        EXPECT_EQ(writer.error().message, c.message);
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST(TraceWriterTest, UnopenableAndUnwritablePathsFailWithTheirMessages) {
    TempDir dir;
    // A path below a regular file cannot be created, even by root.
    const fs::path blocker = dir.write("caf\xC3\xA9", std::string("file"));
    const fs::path below = blocker / "trace.bin";
    auto cannotCreate = TraceWriter::create(below, {});
    ASSERT_FALSE(cannotCreate.ok());
    EXPECT_EQ(cannotCreate.error().message, "Trace: cannot create " + dir.path().string() + "/caf\xC3\xA9/trace.bin");

    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // /dev/full opens but fails every write, so create gets past opening and fails at the header.
    auto full = TraceWriter::create("/dev/full", {});
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error().message, "Trace: cannot write header");
}

TEST(TraceWriterTest, RecordsAreNumberedFromOneAndStampedWithTheCurrentFrame) {
    TempDir dir;
    const fs::path path = dir.path() / "trace.bin";
    {
        auto created = TraceWriter::create(path, {});
        ASSERT_TRUE(created.ok());
        // create returns a result holding the writer, which is moved out and used directly.
        TraceWriter writer = std::move(created.value());
        // This first record is emitted while frame is still 0.
        writer.emit(TraceKind::Rand, 41, 4314833, 0, 0, 0, 0);
        for (unsigned i = 2; i <= 10; ++i) {
            // frame is a public field read at each emit; i / 3 gives frames 0, 1, 1, 1, 2, 2, 2,
            // 3, 3 for records 2 to 10.
            writer.frame = i / 3;
            writer.emit(i == 10 ? TraceKind::Digest : TraceKind::RecordedFrame, i, 0xFFFFFFFFu, 0x80000000u, 3, 4,
                        0x01020304u);
        }
        EXPECT_EQ(writer.count, 10u);
        // flush pushes the buffered records out and returns true while nothing has failed.
        EXPECT_TRUE(writer.flush());
    }
    const auto file = readFileBytes(path);
    ASSERT_EQ(file.size(), 4096u + 10u * 36u);
    // The tenth record starts at 4096 + 9 x 36, little-endian throughout.
    const std::vector<std::uint8_t> tenth(file.begin() + 4096 + 9 * 36, file.end());
    // The words in order are sequence 10, frame 10 / 3 = 3, the kind together with the reserved
    // field in bytes 8 to 11, and then the six values; the last value, 0x01020304, is stored as 04
    // 03 02 01.
    const std::vector<std::uint8_t> expectTenth = {10, 0, 0, 0, 3, 0, 0, 0, 68, 0, 0, 0, 10, 0, 0, 0, 0xFF, 0xFF,
                                                   0xFF, 0xFF, 0, 0, 0, 0x80, 3, 0, 0, 0, 4, 0, 0, 0, 4, 3, 2, 1};
    EXPECT_EQ(tenth, expectTenth);

    // traceRecords parses the records after the header into sequence, frame, kind, reserved and
    // values.
    const auto records = traceRecords(file);
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(records[0].sequence, 1u);
    EXPECT_EQ(records[0].frame, 0u);  // before the owner first set a frame
    EXPECT_EQ(records[0].kind, 3);
    EXPECT_EQ(records[0].values, (std::array<std::uint32_t, 6>{41, 4314833, 0, 0, 0, 0}));
    for (unsigned i = 2; i <= 10; ++i) {
        EXPECT_EQ(records[i - 1].sequence, i);
        EXPECT_EQ(records[i - 1].frame, i / 3);
        EXPECT_EQ(records[i - 1].reserved, 0);
    }
}

#ifdef __linux__
// The descriptor a writer holds on `path`, found through /proc.
std::optional<int> descriptorOf(const fs::path& path) {
    std::error_code ec;
    // Each entry in /proc/self/fd is a link to what that descriptor has open. The targets are
    // absolute paths with links resolved, so callers must pass canonical paths.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkEc;
        const fs::path target = fs::read_symlink(entry.path(), linkEc);
        // The entry's file name is the descriptor number.
        if (!linkEc && target == path) return std::stoi(entry.path().filename().string());
    }
    return std::nullopt;
}

// Points the writer's open file at /dev/full, as if the disk filled up mid-session.
bool fillDiskUnder(const fs::path& path) {
    const std::optional<int> fd = descriptorOf(path);
    if (!fd) return false;
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) return false;
    // dup2 makes the writer's descriptor refer to /dev/full, so its next write fails; the extra
    // descriptor is closed whether or not the swap worked.
    const bool swapped = ::dup2(full, *fd) == *fd;
    ::close(full);
    return swapped;
}

TEST(TraceWriterTest, AFailedWriteSilencesTheWriterForGood) {
    TempDir dir;
    {
        // Failure seen by flush: the records already counted stay counted, nothing more is.
        const fs::path path = fs::canonical(dir.path()) / "flush.bin";
        auto created = TraceWriter::create(path, {});
        ASSERT_TRUE(created.ok());
        TraceWriter& writer = created.value();
        // The record is only buffered, so it is counted before the disk fills, and the failure
        // shows up at flush.
        writer.emit(TraceKind::Rand, 1, 2, 3, 4, 5, 6);
        // Skips when the descriptor cannot be found or swapped.
        if (!fillDiskUnder(path)) GTEST_SKIP() << "cannot redirect the trace to /dev/full";
        EXPECT_FALSE(writer.flush());
        EXPECT_FALSE(writer.ok);
        writer.emit(TraceKind::Rand, 1, 2, 3, 4, 5, 6);
        EXPECT_EQ(writer.count, 1u);
        EXPECT_FALSE(writer.flush());
    }
    {
        // Failure seen while emitting, once the stream's buffer spills.
        const fs::path path = fs::canonical(dir.path()) / "emit.bin";
        auto created = TraceWriter::create(path, {});
        ASSERT_TRUE(created.ok());
        TraceWriter& writer = created.value();
        ASSERT_TRUE(fillDiskUnder(path));
        unsigned emitted = 0;
        // Records pile up in the stream's buffer until it spills. The loop stops after the first
        // emit that leaves ok false, with a cap of 100000 tries.
        for (; emitted < 100000 && writer.ok; ++emitted) writer.emit(TraceKind::Digest, emitted, 0, 0, 0, 0, 0);
        ASSERT_FALSE(writer.ok);
        const std::uint32_t countAtFailure = writer.count;
        // emitted is incremented after the failing emit, so equality means the record whose write
        // failed was still counted.
        EXPECT_EQ(countAtFailure, emitted);
        // Ten more emits after the failure neither write anything nor change the count.
        for (int i = 0; i < 10; ++i) writer.emit(TraceKind::Digest, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(writer.count, countAtFailure);
        EXPECT_FALSE(writer.flush());
    }  // closing a failed writer is quiet too
}
#endif

}  // namespace
}  // namespace velmora
