/*
 * Exercises the saved-games module: building and editing the in-memory image, reading one slot
 * record, the signed game-time remainder, and the disk side. The image is a 3496-byte header
 * followed by 256 slots of 32808 bytes, 8402344 bytes in all. On disk, reading checks sizes and
 * reports a cause code, writing goes through a temporary file renamed over the target, a file cut
 * short is salvaged, and damaged bytes are set aside. The edit tests show that every check runs
 * before any byte changes. Disk tests work in a TempDir and list the folder afterwards to show no
 * temporary is left; process-wide hooks and limits are put back by scope guards.
 */
#include "formats/save_games.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/temp_dir.h"

namespace velmora::formats {
namespace {

namespace fs = std::filesystem;

// kSaveHeaderSize bytes of fill whose first 8 bytes are "VLM_SAVE", without its NUL. The fill lets
// a test tell headers apart at any byte past 8, such as byte 100.
std::vector<std::uint8_t> header(std::uint8_t fill = 0x5A) {
    std::vector<std::uint8_t> h(kSaveHeaderSize, fill);
    const char magic[] = "VLM_SAVE";
    std::copy(magic, magic + 8, h.begin());
    return h;
}

// value() assumes the header is accepted, which holds for header()'s exact size.
std::vector<std::uint8_t> newFile(std::uint8_t fill = 0x5A) { return makeNewSaveFile(header(fill)).value(); }

// The contents of one slot, each filled with its own byte so misplaced copies show.
struct SlotContent {
    // State and thumbnail are filled with 0x53 and 0x54 at exactly their required sizes, 8192 and
    // 24576 bytes, so any byte read back shows which field it came from.
    std::vector<std::uint8_t> state = std::vector<std::uint8_t>(kSaveStateSize, 0x53);
    std::vector<std::uint8_t> thumbnail = std::vector<std::uint8_t>(kSaveThumbnailSize, 0x54);
    // Names longer than 32 bytes are cut to 32; shorter ones fill only the front of the name
    // field.
    SaveSlotImage image(std::string_view name, std::uint32_t day = 3, std::uint32_t time = 0x01020304) const {
        SaveSlotImage img;
        std::copy(name.begin(), name.begin() + std::min<std::size_t>(name.size(), 32), img.name.begin());
        img.day = day;
        img.timeOfDay = time;
        img.state = state;
        img.thumbnail = thumbnail;
        return img;
    }
};

// The slot's 8232-byte record (name, day, time, state) without its thumbnail, which is what
// parseSaveSlot reads.
std::span<const std::uint8_t> slotRecord(const std::vector<std::uint8_t>& file, std::size_t slot) {
    return std::span(file).subspan(saveSlotOffset(slot), kSaveSlotRecordSize);
}

TEST(SaveFileImage, NewFileHoldsTheHeaderAndEmptySlots) {
    // One byte either side of 3496 is refused.
    for (std::size_t size : {kSaveHeaderSize - 1, kSaveHeaderSize + 1}) {
        auto bad = makeNewSaveFile(std::vector<std::uint8_t>(size, 0));
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().message, "IAM\\GAMES: header of " + std::to_string(size) + " bytes, expected 3496");
    }
    auto file = makeNewSaveFile(header());
    ASSERT_TRUE(file) << file.error().message;
    // 3496 + 256 × 32808 = 8402344.
    ASSERT_EQ(file.value().size(), 8402344u);
    const auto h = header();
    EXPECT_TRUE(std::equal(h.begin(), h.end(), file.value().begin()));
    // Everything past the header is zero, so every slot starts empty.
    EXPECT_TRUE(std::all_of(file.value().begin() + kSaveHeaderSize, file.value().end(), [](auto b) { return b == 0; }));
}

TEST(SaveFileImage, WriteSlotStoresEveryFieldAndTheHeader) {
    auto file = newFile(0x11);
    SlotContent content;
    const auto newHeader = header(0x22);
    // Slot 255, the last one; the call also replaces the header.
    ASSERT_TRUE(writeSaveSlot(file, 255, newHeader, content.image("Kael", 9, 0xAABBCCDD)));
    EXPECT_TRUE(std::equal(newHeader.begin(), newHeader.end(), file.begin()));

    const std::size_t at = saveSlotOffset(255);
    // Slot 255 ends exactly at the end of the file.
    EXPECT_EQ(at, 8402344u - 32808u);
    // Offsets within a slot: name at +0 (zero after "Kael"), day at +32, time at +36 little-endian
    // (0xDD first, 0xAA last), state from +40 to +8231, and the thumbnail from +8232 to the slot's
    // end.
    EXPECT_EQ(file[at], 'K');
    EXPECT_EQ(file[at + 4], 0);
    EXPECT_EQ(file[at + 32], 9);
    EXPECT_EQ(file[at + 36], 0xDD);
    EXPECT_EQ(file[at + 39], 0xAA);
    EXPECT_EQ(file[at + 40], 0x53);
    EXPECT_EQ(file[at + 8231], 0x53);
    EXPECT_EQ(file[at + 8232], 0x54);
    EXPECT_EQ(file[8402343], 0x54);
    EXPECT_EQ(file[at - 1], 0);  // slot 254 untouched

    auto slot = parseSaveSlot(slotRecord(file, 255));
    ASSERT_TRUE(slot) << slot.error().message;
    EXPECT_EQ(slot.value().name, "Kael");
    EXPECT_EQ(slot.value().day, 9u);
    EXPECT_EQ(slot.value().timeOfDay, 0xAABBCCDDu);
    EXPECT_EQ(slot.value().state, content.state);
}

// Every check runs before the first byte is written: a refused edit leaves the image alone.
TEST(SaveFileImage, RefusedWritesChangeNothing) {
    SlotContent content;
    SlotContent shortThumb;
    shortThumb.thumbnail.pop_back();
    SlotContent longState;
    longState.state.push_back(0);
    // One byte too short; it must still be all zeros afterwards.
    std::vector<std::uint8_t> small(kSaveFileSize - 1, 0);

    struct Case {
        const char* what;
        std::span<std::uint8_t> file;
        int slot;
        std::vector<std::uint8_t> head;
        SaveSlotImage image;
        std::string message;
    };
    auto file = newFile();
    const auto before = file;
    // The cases show the order of checks: image size (even with slot 300), then header length
    // (before slot 300 is looked at), then slot range 0 to 255, then state size, then thumbnail
    // size. Each header differs from the file's own, so a partial header write would show in the
    // comparison below.
    const std::vector<Case> cases = {
        {"image too small", small, 300, header(), content.image("x"), "IAM\\GAMES: 8402343 bytes, expected 8402344"},
        {"header too long", file, 300, std::vector<std::uint8_t>(3497, 1), content.image("x"),
         "IAM\\GAMES: header of 3497 bytes, expected 3496"},
        {"slot 256", file, 256, header(1), content.image("x"), "IAM\\GAMES: slot 256 out of file"},
        {"slot -1", file, -1, header(1), content.image("x"), "IAM\\GAMES: slot -1 out of file"},
        {"state 8193 bytes", file, 0, header(1), longState.image("x"),
         "IAM\\GAMES: scenario state of 8193 bytes, expected 8192"},
        {"thumbnail 24575 bytes", file, 0, header(1), shortThumb.image("x"),
         "IAM\\GAMES: thumbnail of 24575 bytes, expected 24576"},
    };
    for (const Case& c : cases) {
        auto r = writeSaveSlot(c.file, c.slot, c.head, c.image);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().message, c.message) << c.what;
    }
    // Unchanged after all the refusals.
    EXPECT_TRUE(file == before);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](auto b) { return b == 0; }));
}

TEST(SaveFileImage, ReplaceHeader) {
    auto file = newFile(0x11);
    file.resize(kSaveFileSize + 10, 0x77);  // a larger image passes; its tail is never touched
    ASSERT_TRUE(replaceSaveHeader(file, header(0x33)));
    EXPECT_EQ(file[100], 0x33);
    // The first slot byte is still zero, so only header bytes were written.
    EXPECT_EQ(file[kSaveHeaderSize], 0);
    EXPECT_EQ(file.back(), 0x77);

    auto wrong = replaceSaveHeader(file, std::vector<std::uint8_t>(10, 0));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message, "IAM\\GAMES: header of 10 bytes, expected 3496");
    std::vector<std::uint8_t> empty;
    auto tiny = replaceSaveHeader(empty, header());
    ASSERT_FALSE(tiny);
    // The image size is checked here too: 0 bytes.
    EXPECT_EQ(tiny.error().message, "IAM\\GAMES: 0 bytes, expected 8402344");
}

TEST(SaveFileImage, ClearKeepsEverythingButTheFirstNameByte) {
    auto file = newFile();
    SlotContent content;
    ASSERT_TRUE(writeSaveSlot(file, 7, header(), content.image("Kael", 5, 66)));
    // Clearing zeroes only the first name byte of the slot.
    ASSERT_TRUE(clearSaveSlot(file, 7));
    auto slot = parseSaveSlot(slotRecord(file, 7));
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot.value().name, "");
    // 'a' is the second byte of "Kael", still in place.
    EXPECT_EQ(slot.value().nameBytes[1], 'a');
    EXPECT_EQ(slot.value().day, 5u);
    EXPECT_EQ(slot.value().timeOfDay, 66u);
    EXPECT_EQ(slot.value().state, content.state);
    // The last thumbnail byte of slot 7 is untouched.
    EXPECT_EQ(file[saveSlotOffset(7) + kSaveSlotSize - 1], 0x54);

    EXPECT_EQ(clearSaveSlot(file, 256).error().message, "IAM\\GAMES: slot 256 out of file");
    EXPECT_EQ(clearSaveSlot(file, -1).error().message, "IAM\\GAMES: slot -1 out of file");
    std::vector<std::uint8_t> small(100, 0);
    EXPECT_EQ(clearSaveSlot(small, 0).error().message, "IAM\\GAMES: 100 bytes, expected 8402344");
    EXPECT_EQ(clearSaveSlotsByName(small, "x").error().message, "IAM\\GAMES: 100 bytes, expected 8402344");
}

TEST(SaveFileImage, ClearByNameMatrix) {
    // 32 'X' bytes fill the name field with no NUL.
    const std::string full(32, 'X');
    struct Case {
        const char* what;
        std::string name;
        std::vector<int> cleared;  // of the named slots 0 to 3 below
    };
    // A stored name is the bytes before the first NUL, or all 32. A given name matches when it
    // equals that name, or when it is longer than 32 bytes and starts with a full field. Prefixes,
    // longer forms of short names, 31 bytes of a full field and names with an inner NUL match
    // nothing.
    const std::vector<Case> cases = {
        {"exact short name", "Alpha", {0}},
        {"proper prefix", "Alph", {}},
        {"longer than a short name", "Alphabets", {}},
        {"second stored name", "Alphabet", {1}},
        {"a full 32-byte field", full, {2}},
        {"longer name with the field as its start", full + "tail", {2}},
        {"31 of the 32 bytes", std::string(31, 'X'), {}},
        {"NUL inside the name", std::string("Al\0ha", 5), {}},
        {"the two-letter name", "Al", {3}},
    };
    for (const Case& c : cases) {
        auto file = newFile();
        SlotContent content;
        const std::vector<std::string> names = {"Alpha", "Alphabet", full, "Al"};
        for (int s = 0; s < 4; ++s) ASSERT_TRUE(writeSaveSlot(file, s, header(), content.image(names[s])));
        // A stale name after the terminator of slot 3 must not count.
        file[saveSlotOffset(3) + 3] = 'x';

        // The value is the number of slots cleared.
        auto r = clearSaveSlotsByName(file, c.name);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r.value(), static_cast<int>(c.cleared.size())) << c.what;
        for (int s = 0; s < 4; ++s) {
            const bool cleared = std::find(c.cleared.begin(), c.cleared.end(), s) != c.cleared.end();
            // The written names are all non-empty, so a zero first byte means that slot was
            // cleared.
            EXPECT_EQ(file[saveSlotOffset(s)] == 0, cleared) << c.what << " slot " << s;
            // The second byte survives whether or not the slot was cleared.
            EXPECT_EQ(file[saveSlotOffset(s) + 1], static_cast<std::uint8_t>(names[s][1])) << c.what;
        }
    }
}

TEST(SaveFileImage, EmptyNameCountsTheEmptySlotsAndChangesNothing) {
    auto file = newFile();
    SlotContent content;
    ASSERT_TRUE(writeSaveSlot(file, 10, header(), content.image("a")));
    ASSERT_TRUE(writeSaveSlot(file, 200, header(), content.image("b")));
    const auto before = file;
    // An empty name matches every slot whose first byte is already zero: 256 − 2 = 254. Clearing
    // those writes nothing new.
    auto r = clearSaveSlotsByName(file, "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r.value(), 254);
    EXPECT_TRUE(file == before);
}

TEST(SaveSlotReader, FieldsAndSize) {
    // Five bytes more than a record is accepted, and only the first 8232 are read.
    std::vector<std::uint8_t> record(kSaveSlotRecordSize + 5, 0xEE);
    for (std::size_t i = 0; i < 32; ++i) record[i] = static_cast<std::uint8_t>('A' + i % 26);
    // Bytes 32 to 35, little-endian 1,0,0,0, give day 1.
    record[32] = 1;
    record[33] = record[34] = record[35] = 0;
    auto slot = parseSaveSlot(record);
    ASSERT_TRUE(slot) << slot.error().message;
    EXPECT_EQ(slot.value().name, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF");  // no NUL: all 32 bytes
    EXPECT_EQ(slot.value().day, 1u);
    // The time bytes keep their 0xEE fill.
    EXPECT_EQ(slot.value().timeOfDay, 0xEEEEEEEEu);
    EXPECT_EQ(slot.value().state.size(), 8192u);

    // One byte short of a record.
    auto shortRecord = parseSaveSlot(std::span(record).first(8231));
    ASSERT_FALSE(shortRecord);
    EXPECT_EQ(shortRecord.error().message, "Save slot: 8231 bytes, expected 8232");
}

TEST(SaveGameTime, HourOffsetAsSignedRemainder) {
    struct Case {
        unsigned time;
        unsigned period;
        int out;
    };
    // Both values are taken as signed 32-bit. 0xFFFFFFF6 is -10, and -10 % 30 = -10, with the sign
    // following the time. 0xFFFFFFE2 is -30, and 100 % -30 = 10. A zero period gives 0, as does
    // 0x80000000 (INT32_MIN) with period -1, the one pair whose quotient does not fit in an int.
    const Case cases[] = {
        {100, 30, 10}, {100, 0, 0}, {100, 0xFFFFFFFFu, 0}, {0xFFFFFFF6u, 30, -10},
        {0x80000000u, 0xFFFFFFFFu, 0}, {0x80000000u, 0xFFFFFFFEu, 0}, {100, 0xFFFFFFE2u, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(gameTimeHourOffset(c.time, c.period), c.out) << c.time << " % " << c.period;
}

TEST(SaveFileDisk, ReadChecksTheFile) {
    testkit::TempDir dir;
    const fs::path missing = dir.path() / "GAMES";
    // A missing file and a folder both get the plain "cannot read" message.
    EXPECT_EQ(readSaveFile(missing).error().message, "IAM\\GAMES: cannot read " + missing.string());
    EXPECT_EQ(readSaveFile(dir.path()).error().message, "IAM\\GAMES: cannot read " + dir.path().string());

    // One byte short: the message names the path and both sizes.
    const fs::path shortFile = dir.write("IAM/GAMES", std::vector<std::uint8_t>(kSaveFileSize - 1, 1));
    EXPECT_EQ(readSaveFile(shortFile).error().message,
              "IAM\\GAMES: " + shortFile.string() + " is 8402343 bytes, expected 8402344");

    // A longer file is read whole, extra byte included.
    auto longer = newFile();
    longer.push_back(0x99);
    const fs::path longFile = dir.write("IAM/GAMES", longer);
    auto read = readSaveFile(longFile);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_TRUE(read.value() == longer);
}

TEST(SaveFileDisk, ReadRefusesAFileLargerThanTheCapWithoutReadingIt) {
    testkit::TempDir dir;
    const fs::path huge = dir.write("IAM/GAMES", std::string());
    // Sparse: costs no disk. Whatever its size, nothing is allocated for it.
    for (const std::uintmax_t size : {static_cast<std::uintmax_t>(kMaxSaveFileBytes) + 1,
                                      static_cast<std::uintmax_t>(1) << 40}) {
        SCOPED_TRACE(size);
        fs::resize_file(huge, size);
        auto r = readSaveFile(huge);
        ASSERT_FALSE(r);
        // The message gives the file's size and the cap.
        EXPECT_EQ(r.error().message, "IAM\\GAMES: " + huge.string() + " is " + std::to_string(size) +
                                         " bytes, more than " + std::to_string(kMaxSaveFileBytes));
    }
}

// A read that fails says why, so that the player can be told: what stands in the file's
// place, a link that leads nowhere, a file over the cap or too short for the full reader.
TEST(SaveFileDisk, AFailedReadSaysWhy) {
    testkit::TempDir dir;
    const fs::path whole = dir.write("whole", newFile());
    const fs::path cut = dir.write("cut", std::vector<std::uint8_t>(100, 1));
    const fs::path huge = dir.write("huge", std::string());
    fs::resize_file(huge, kMaxSaveFileBytes + 1);
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(dir.path() / "nothing", dir.path() / "dangling");
    // A link to itself, which resolves to ELOOP.
    fs::create_symlink(dir.path() / "loop", dir.path() / "loop");
    struct Case {
        const char* what;
        fs::path path;
        int full;   // readSaveFile
        int bytes;  // readSaveFileBytes
    };
    // The out-parameter receives an errno value, or 0 on success. A file cut short fails only the
    // full reader, with EINVAL; the byte reader takes it. Every other case fails both readers with
    // the same code.
    const std::vector<Case> cases = {
        {"whole", whole, 0, 0},
        {"cut short", cut, EINVAL, 0},
        {"missing", dir.path() / "missing", ENOENT, ENOENT},
        {"dangling link", dir.path() / "dangling", ENOENT, ENOENT},
        {"link loop", dir.path() / "loop", ELOOP, ELOOP},
        {"folder", dir.path(), EISDIR, EISDIR},
        {"pipe", fifo, ENODEV, ENODEV},
        {"over the cap", huge, EFBIG, EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // -1 first, so a match shows the reader itself wrote the value, including 0.
        int failure = -1;
        EXPECT_EQ(static_cast<bool>(readSaveFile(c.path, &failure)), c.full == 0);
        EXPECT_EQ(failure, c.full);
        failure = -1;
        EXPECT_EQ(static_cast<bool>(readSaveFileBytes(c.path, &failure)), c.bytes == 0);
        EXPECT_EQ(failure, c.bytes);
    }
}

// Sorted, so comparisons do not depend on the order the directory is listed in.
std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SaveFileDisk, WriteReplacesTheFileAndCutsALongerImage) {
    testkit::TempDir dir;
    const fs::path target = dir.write("IAM/GAMES", std::string("old"));
    auto image = newFile(0x41);
    // One extra byte; only kSaveFileSize bytes are written, as the pop_back below shows.
    image.push_back(0x99);
    auto r = writeSaveFile(target, image);
    ASSERT_TRUE(r) << r.error().message;
    image.pop_back();
    EXPECT_TRUE(testkit::readFileBytes(target) == image);
    // Only GAMES remains: the temporary is gone after the rename.
    EXPECT_EQ(folderEntries(target.parent_path()), std::vector<std::string>{"GAMES"});

    // Too small, so it is refused before the disk is touched; the file keeps the previous image.
    auto tooSmall = writeSaveFile(target, std::vector<std::uint8_t>(10, 0));
    ASSERT_FALSE(tooSmall);
    EXPECT_EQ(tooSmall.error().message, "IAM\\GAMES: 10 bytes to write, expected 8402344");
    EXPECT_TRUE(testkit::readFileBytes(target) == image);
}

TEST(SaveFileDisk, FailedFolderSyncAfterTheRenameIsAWarningNotAFailure) {
    testkit::TempDir dir;
    const fs::path target = dir.write("IAM/GAMES", std::string("old"));
    const auto image = newFile(0x42);
    // Puts the folder-sync hook back at scope exit, even after a failed assertion, so later tests
    // use the real one.
    struct Restore {
        bool (*saved)(int) = detail::saveFolderSync;
        ~Restore() { detail::saveFolderSync = saved; }
    } restore;

    // "stale" shows that a successful sync resets the warning to empty.
    std::string warning = "stale";
    ASSERT_TRUE(writeSaveFile(target, image, &warning));
    EXPECT_EQ(warning, "");

    // Makes the folder sync report failure. The save still succeeds and the file holds the new
    // image; only the warning tells.
    detail::saveFolderSync = [](int) { return false; };
    auto r = writeSaveFile(target, image, &warning);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(warning, "IAM\\GAMES: saved " + target.string() + ", but its folder could not be flushed to disk");
    EXPECT_TRUE(testkit::readFileBytes(target) == image);
    EXPECT_EQ(folderEntries(target.parent_path()), std::vector<std::string>{"GAMES"});
    // Without a place for the warning the save still succeeds.
    EXPECT_TRUE(writeSaveFile(target, image));
}

TEST(SaveFileDisk, FolderThatCannotBeWritten) {
    // A regular file where the folder should be: nothing can be created in it, even as root.
    testkit::TempDir dir;
    const fs::path blocker = dir.write("IAM", std::string("not a folder"));
    const fs::path target = blocker / "GAMES";
    int failure = 0;
    // The out-parameter receives the errno from creating target.tmp.
    auto r = writeSaveFile(target, newFile(), nullptr, &failure);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "IAM\\GAMES: cannot create " + target.string() + ".tmp");
    EXPECT_EQ(failure, ENOTDIR) << "the cause travels with the failure";
    // The blocking file keeps its contents.
    EXPECT_EQ(testkit::readFileBytes(blocker), std::vector<std::uint8_t>({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'l',
                                                                          'd', 'e', 'r'}));
}

// Limits the size of files this process may write, as a filling disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of the signal
        // ending the process. The old handler is kept for the destructor.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit changes; the hard limit is copied from the saved values.
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        // setrlimit can refuse, for example a value above the hard limit. active() lets the test
        // stop instead of running without a limit.
        active_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // Restores the limit, then the handler, even when active_ is false.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    bool active() const { return active_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    bool active_ = false;
};

TEST(SaveFileDisk, WriteThatFailsPartWayLeavesTheOldFile) {
    testkit::TempDir dir;
    const auto old = newFile(0x4F);
    const fs::path target = dir.write("IAM/GAMES", old);
    auto image = newFile(0x4E);
    Result<bool> r = true;
    int failure = 0;
    {
        // 1 MiB is far below the 8402344-byte image, so the temporary's write fails partway. The
        // inner block lifts the limit before the checks below run.
        FileSizeLimit limit(1 << 20);
        ASSERT_TRUE(limit.active());
        r = writeSaveFile(target, image, nullptr, &failure);
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(failure, EFBIG);
    EXPECT_EQ(r.error().message, "IAM\\GAMES: incomplete write of " + target.string() + ".tmp");
    // The old file is whole, and the folder listing shows the partial temporary was removed.
    EXPECT_TRUE(testkit::readFileBytes(target) == old);
    EXPECT_EQ(folderEntries(target.parent_path()), std::vector<std::string>{"GAMES"});
}

TEST(SaveFileDisk, RenameThatFailsLeavesWhatWasThere) {
    // A non-empty folder in the file's place cannot be replaced by a file.
    testkit::TempDir dir;
    // A non-empty folder stands at the target path.
    dir.write("IAM/GAMES/keep", std::string("k"));
    const fs::path target = dir.path() / "IAM" / "GAMES";
    auto r = writeSaveFile(target, newFile());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "IAM\\GAMES: cannot replace " + target.string());
    // No temporary is left, and the folder keeps its content.
    EXPECT_EQ(folderEntries(target.parent_path()), std::vector<std::string>{"GAMES"});
    EXPECT_EQ(folderEntries(target), std::vector<std::string>{"keep"});
}

TEST(SaveFileDisk, ExistingTemporaryNameIsNeverFollowedOrReused) {
    testkit::TempDir dir;
    const fs::path victim = dir.write("elsewhere/victim", std::string("precious"));
    const fs::path target = dir.write("IAM/GAMES", newFile(0x4F));
    // A link at the name GAMES.tmp, pointing at an unrelated file.
    fs::create_symlink(victim, dir.path() / "IAM" / "GAMES.tmp");

    auto image = newFile(0x4E);
    auto r = writeSaveFile(target, image);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_TRUE(testkit::readFileBytes(target) == image);
    // The victim is unchanged, and the link is still there after the save. The writer neither
    // wrote through the link nor replaced it, and no other temporary is left.
    EXPECT_EQ(testkit::readFileBytes(victim), std::vector<std::uint8_t>({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "IAM" / "GAMES.tmp"));
    EXPECT_EQ(folderEntries(target.parent_path()), (std::vector<std::string>{"GAMES", "GAMES.tmp"}));

    // A second save works the same way.
    ASSERT_TRUE(writeSaveFile(target, newFile(0x4D)));
    // The last header byte is the second image's fill.
    EXPECT_EQ(testkit::readFileBytes(target)[kSaveHeaderSize - 1], 0x4D);
    EXPECT_EQ(folderEntries(target.parent_path()), (std::vector<std::string>{"GAMES", "GAMES.tmp"}));
}

// A file cut short keeps what it holds whole: its header, the slots whose record is there
// (with what is there of their pictures); the slot the cut runs through and those after it
// are empty, and the rest of the file is as a new one.
TEST(SaveFileSalvage, ACutFileKeepsItsWholeSlots) {
    SlotContent content;
    auto full = newFile(0x61);
    // Slots 0, 1, 2 and 255 are named "P0", "P1", "P2" and "P255".
    for (int slot : {0, 1, 2, 255}) {
        ASSERT_TRUE(writeSaveSlot(full, slot, header(0x61), content.image("P" + std::to_string(slot))));
    }
    const std::size_t slot1 = saveSlotOffset(1);
    struct Case {
        const char* what;
        std::size_t size;
        bool ownHeader;
        std::vector<int> kept;           // slots whose record survives
        std::size_t thumbnailBytesOf1;   // of slot 1's picture
    };
    // A slot is kept only when its whole 8232-byte record is present; its thumbnail may be
    // partial. 100 bytes past slot 1's record keep slot 1 with 100 picture bytes, while 32 bytes
    // into slot 2 drop slot 2. The file's own header is kept only when all 3496 bytes are there;
    // otherwise the given one is used.
    const std::vector<Case> cases = {
        {"empty", 0, false, {}, 0},
        {"inside the header", kSaveHeaderSize - 1, false, {}, 0},
        {"header only", kSaveHeaderSize, true, {}, 0},
        {"inside slot 1's record", slot1 + kSaveSlotRecordSize - 1, true, {0}, 0},
        {"inside slot 1's picture", slot1 + kSaveSlotRecordSize + 100, true, {0, 1}, 100},
        {"after slot 2's name", saveSlotOffset(2) + 32, true, {0, 1}, kSaveThumbnailSize},
        {"one byte short", kSaveFileSize - 1, true, {0, 1, 2, 255}, kSaveThumbnailSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first c.size bytes of the full image.
        const std::span<const std::uint8_t> damaged(full.data(), c.size);
        auto rebuilt = salvageSaveFile(damaged, header(0x33));
        ASSERT_TRUE(rebuilt) << rebuilt.error().message;
        const std::vector<std::uint8_t>& file = rebuilt.value();
        ASSERT_EQ(file.size(), kSaveFileSize);
        // Byte 100 is 0x61 in the file's own header and 0x33 in the fallback.
        EXPECT_EQ(file[100], c.ownHeader ? 0x61 : 0x33) << "whose settings header";
        // Slot 3 was never written and must come back empty in every case.
        for (int slot : {0, 1, 2, 3, 255}) {
            const bool kept = std::find(c.kept.begin(), c.kept.end(), slot) != c.kept.end();
            auto parsed = parseSaveSlot(slotRecord(file, static_cast<std::size_t>(slot)));
            ASSERT_TRUE(parsed);
            EXPECT_EQ(parsed.value().name, kept ? "P" + std::to_string(slot) : "") << slot;
            if (kept) {
                EXPECT_EQ(parsed.value().state, content.state) << slot;
            }
        }
        const auto picture = file.begin() + static_cast<std::ptrdiff_t>(slot1 + kSaveSlotRecordSize);
        // The 0x54 bytes in slot 1's picture area count how much of its thumbnail was salvaged;
        // the rest stays zero as in a new file.
        EXPECT_EQ(std::count(picture, picture + static_cast<std::ptrdiff_t>(kSaveThumbnailSize), 0x54),
                  static_cast<std::ptrdiff_t>(c.thumbnailBytesOf1));
    }
    // The fallback header's length is checked even when the file holds a whole header of its own.
    auto badHeader = salvageSaveFile(full, std::vector<std::uint8_t>(10, 0));
    ASSERT_FALSE(badHeader);
    EXPECT_EQ(badHeader.error().message, "IAM\\GAMES: header of 10 bytes, expected 3496");
}

TEST(SaveFileSalvage, ReadingBytesTakesAShortFileAsItIs) {
    testkit::TempDir dir;
    for (const std::size_t size : {std::size_t{0}, std::size_t{5000}}) {
        // 0 and 5000 bytes, both shorter than a full file.
        const fs::path file = dir.write("IAM/GAMES", std::vector<std::uint8_t>(size, 7));
        auto bytes = readSaveFileBytes(file);
        ASSERT_TRUE(bytes) << bytes.error().message;
        EXPECT_EQ(bytes.value(), std::vector<std::uint8_t>(size, 7));
        EXPECT_FALSE(readSaveFile(file)) << "the full reader still refuses it";
    }
    // A folder is refused.
    EXPECT_FALSE(readSaveFileBytes(dir.path() / "IAM"));
}

// The damaged bytes are kept beside the file under a name of their own, never over
// anything: a second damaged file gets the next name.
TEST(SaveFileSalvage, DamagedBytesAreKeptAsideUnderANewName) {
    testkit::TempDir dir;
    const fs::path games = dir.write("IAM/GAMES", std::string("cut"));
    // The source file is owner read/write only; the copy set aside must match.
    fs::permissions(games, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    const std::vector<std::uint8_t> first = {1, 2, 3};
    const std::vector<std::uint8_t> second = {4, 5};
    auto kept = keepDamagedSaveFile(games, first);
    ASSERT_TRUE(kept) << kept.error().message;
    EXPECT_EQ(kept.value(), dir.path() / "IAM" / "GAMES.damaged");
    auto again = keepDamagedSaveFile(games, second);
    ASSERT_TRUE(again) << again.error().message;
    // .damaged already exists, so the second copy takes .damaged.2 and the first is not
    // overwritten.
    EXPECT_EQ(again.value(), dir.path() / "IAM" / "GAMES.damaged.2");
    EXPECT_EQ(testkit::readFileBytes(kept.value()), first);
    EXPECT_EQ(testkit::readFileBytes(again.value()), second);
    EXPECT_EQ(fs::status(again.value()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write) << "as private as the file";
    // The original file is left as it was.
    EXPECT_EQ(testkit::readFileBytes(games), std::vector<std::uint8_t>({'c', 'u', 't'}));

    // Beside the file a link leads to.
    const fs::path real = dir.write("cloud/GAMES", std::string("cut"));
    const fs::path link = dir.path() / "LINKED" / "GAMES";
    dir.makeDir("LINKED");
    fs::create_symlink(real, link);
    auto beside = keepDamagedSaveFile(link, first);
    ASSERT_TRUE(beside) << beside.error().message;
    // Set aside next to the link's target, in cloud and not in LINKED.
    EXPECT_EQ(beside.value(), dir.path() / "cloud" / "GAMES.damaged");

    // Nowhere to put it: reported, nothing made.
    int failure = 0;
    const fs::path blocker = dir.write("FILE", std::string("x"));
    // The parent is a regular file, so the call fails with ENOTDIR.
    auto refused = keepDamagedSaveFile(blocker / "GAMES", first, &failure);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "IAM\\GAMES: cannot keep " + (blocker / "GAMES").string() + " aside");
    EXPECT_EQ(failure, ENOTDIR);
}

// The fuzz targets of the saved-games file start from inputs that reach its salvage and
// its writer: a slot record that parses, files cut inside a slot whose whole slots the
// salvage keeps, and, for the file target (a flag byte and two of where a write fails, then
// the file), a link, a write that fails, a whole file and a longer one.
TEST(SaveFileSalvage, FuzzSeedsReachTheSalvageAndTheWriter) {
    int records = 0;
    int keptSlots = 0;
    for (const std::vector<std::uint8_t>& seed : testkit::fuzzSeeds("save_games_fuzz")) {
        // Counts seeds that parse as a slot record.
        if (parseSaveSlot(seed)) ++records;
        auto rebuilt = salvageSaveFile(seed, header());
        ASSERT_TRUE(rebuilt);
        // Slot 0 counts as kept only if the seed covers its whole record and the rebuilt first
        // name byte is non-zero.
        if (seed.size() >= saveSlotOffset(0) + kSaveSlotRecordSize && rebuilt.value()[saveSlotOffset(0)] != 0) ++keptSlots;
    }
    EXPECT_GE(records, 1);
    EXPECT_GE(keptSlots, 1);

    std::set<int> flags;
    int cutWithASlot = 0;
    for (const std::vector<std::uint8_t>& seed : testkit::fuzzSeeds("save_file_fuzz")) {
        // Bytes 0 to 2 are the flag byte and the two write-failure bytes; the file contents start
        // at byte 3.
        ASSERT_GE(seed.size(), 3u);
        // The low three bits of the flag byte, recorded as 0 to 7.
        flags.insert(seed[0] & 7);
        if ((seed[0] & 4) != 0 && (seed[0] >> 4) != 0) flags.insert(8);  // longer than the layout
        const std::span<const std::uint8_t> contents = std::span(seed).subspan(3);
        // Bit 2 clear, and contents that reach slot 1 but fall short of a full file: a cut file
        // whose slot 0 is whole.
        if ((seed[0] & 4) == 0 && contents.size() >= saveSlotOffset(1) && contents.size() < kSaveFileSize) ++cutWithASlot;
    }
    // Flags 0, 1, 2 and 4 must appear, plus the marker 8.
    EXPECT_TRUE(flags.count(0) && flags.count(1) && flags.count(2) && flags.count(4) && flags.count(8))
        << ::testing::PrintToString(flags);
    EXPECT_GE(cutWithASlot, 1);
}

}  // namespace
}  // namespace velmora::formats
