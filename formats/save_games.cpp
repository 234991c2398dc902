/*
 * Reads, writes and edits save game images: a settings header followed by kSaveSlotCount slots,
 * each a record (32-byte name, day, time of day, scenario state) followed by a thumbnail.
 * readWholeFile refuses non-regular and oversized files, and writeSaveFile replaces the file
 * through replaceFileContents with a folder sync that detail lets be swapped. The editors check
 * the image and header sizes before writing at offsets from saveSlotOffset, while salvage and
 * creation start from a zeroed image holding the given header. Optional int pointers receive an
 * errno-like cause.
 */
#include "formats/save_games.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core/file_replace.h"
#include "core/game_files.h"
#include "formats/iam_read.h"

namespace velmora::formats {
namespace {

const std::string kPrefix = "IAM\\GAMES: ";

Error imageTooSmall(std::size_t size) {
    return makeError(kPrefix + std::to_string(size) + " bytes, expected " + std::to_string(kSaveFileSize));
}

Error slotOutOfFile(int slot) { return makeError(kPrefix + "slot " + std::to_string(slot) + " out of file"); }

// The unsigned cast turns negative slots into huge values, so one comparison rejects both ends; -1
// becomes 4294967295.
bool slotInFile(int slot) { return static_cast<unsigned>(slot) < kSaveSlotCount; }

// A longer image is accepted; the header must match kSaveHeaderSize exactly.
Result<bool> checkFile(std::span<const std::uint8_t> file, std::span<const std::uint8_t> header) {
    if (file.size() < kSaveFileSize) return imageTooSmall(file.size());
    if (header.size() != kSaveHeaderSize) {
        return makeError(kPrefix + "header of " + std::to_string(header.size()) + " bytes, expected " +
                         std::to_string(kSaveHeaderSize));
    }
    return true;
}

using Fd = UniqueFd;

}  // namespace

namespace detail {
// Default to the real folder sync and fstat; replacing them changes how writeSaveFile syncs and
// how readWholeFile inspects the file.
bool (*saveFolderSync)(int fd) = syncFolder;
int (*saveFileStat)(int fd, struct stat* info) = ::fstat;
}  // namespace detail

namespace {

// failure is zeroed first, then receives the open or fstat errno, EISDIR or ENODEV for a
// non-regular file, EINVAL for a short file when fullSizeOnly is set, EFBIG past
// kMaxSaveFileBytes, or EIO when reading ends before the stat size.
Result<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path, bool fullSizeOnly, int* failure) {
    const std::string name = path.string();
    const auto failed = [failure](int code, Error error) -> Result<std::vector<std::uint8_t>> {
        if (failure != nullptr) *failure = code;
        return error;
    };
    if (failure != nullptr) *failure = 0;
    // Non-blocking so that a FIFO in the file's place cannot stall the open; it is then
    // refused as not a regular file.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return failed(errno, makeError(kPrefix + "cannot read " + name));
    struct stat info {};
    if (detail::saveFileStat(fd.get(), &info) != 0) return failed(errno, makeError(kPrefix + "cannot read " + name));
    if (!S_ISREG(info.st_mode)) {
        return failed(S_ISDIR(info.st_mode) ? EISDIR : ENODEV, makeError(kPrefix + "cannot read " + name));
    }
    // The size is taken once from fstat, and the loop reads exactly that many bytes.
    const auto length = static_cast<std::uint64_t>(info.st_size);
    if (fullSizeOnly && length < kSaveFileSize) {
        return failed(EINVAL, makeError(kPrefix + name + " is " + std::to_string(length) + " bytes, expected " +
                                        std::to_string(kSaveFileSize)));
    }
    // A longer file is read whole, but never one larger than any installation file may be:
    // a damaged (or sparse) file of a terabyte must not take the game's memory.
    if (length > kMaxSaveFileBytes) {
        return failed(EFBIG, makeError(kPrefix + name + " is " + std::to_string(length) + " bytes, more than " +
                                       std::to_string(kMaxSaveFileBytes)));
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 means the file ended before its stat size; it is reported as EIO.
        if (n <= 0) return failed(n < 0 ? errno : EIO, makeError(kPrefix + name + ": incomplete read"));
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

}  // namespace

// Requires at least one whole save image; readSaveFileBytes accepts any size up to the cap.
Result<std::vector<std::uint8_t>> readSaveFile(const std::filesystem::path& path, int* failure) {
    return readWholeFile(path, true, failure);
}

Result<std::vector<std::uint8_t>> readSaveFileBytes(const std::filesystem::path& path, int* failure) {
    return readWholeFile(path, false, failure);
}

Result<bool> writeSaveFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                           std::string* warning, int* failure) {
    // Both outputs are reset first, so no stale warning or code remains after any return.
    if (warning != nullptr) warning->clear();
    if (failure != nullptr) *failure = 0;
    // A short image is refused before anything touches the disk.
    if (bytes.size() < kSaveFileSize) {
        return makeError(kPrefix + std::to_string(bytes.size()) + " bytes to write, expected " +
                         std::to_string(kSaveFileSize));
    }
    const std::string target = path.string();
    // Only the file's own size is written; a longer image is cut.
    const FileReplaceOutcome outcome = replaceFileContents(path, bytes.first(kSaveFileSize), detail::saveFolderSync);
    // Creation and write errors name the temporary file; a failed replacement names the target.
    const std::string tempPath = outcome.tempPath.string();
    // failure receives the outcome's code whatever the status.
    if (failure != nullptr) *failure = outcome.error;
    switch (outcome.status) {
        case FileReplaceStatus::CannotCreate:
            return makeError(kPrefix + "cannot create " + tempPath);
        case FileReplaceStatus::IncompleteWrite:
            return makeError(kPrefix + "incomplete write of " + tempPath);
        case FileReplaceStatus::CannotReplace:
            return makeError(kPrefix + "cannot replace " + target);
        case FileReplaceStatus::Replaced:
            break;
    }
    // The new file is in place, so a failed folder sync is a warning, not a failed save.
    if (!outcome.folderSynced && warning != nullptr) {
        *warning = kPrefix + "saved " + target + ", but its folder could not be flushed to disk";
    }
    return true;
}

Result<std::vector<std::uint8_t>> salvageSaveFile(std::span<const std::uint8_t> damaged,
                                                  std::span<const std::uint8_t> header) {
    // A header of the wrong size fails here, before the damaged data is looked at.
    auto rebuilt = makeNewSaveFile(header);
    if (!rebuilt) return rebuilt;
    std::vector<std::uint8_t>& file = rebuilt.value();
    // A complete damaged header replaces the given one.
    if (damaged.size() >= kSaveHeaderSize) std::memcpy(file.data(), damaged.data(), kSaveHeaderSize);
    // A slot cut inside its record could never be loaded; its name would only list a game
    // that is not there.
    for (std::size_t slot = 0; slot < kSaveSlotCount; ++slot) {
        const std::size_t at = saveSlotOffset(slot);
        // Slots are copied in order, and the first slot whose record is cut stops the loop; bytes
        // after that record may be partial, and what is missing stays zero.
        if (damaged.size() < at + kSaveSlotRecordSize) break;
        const std::size_t held = std::min(kSaveSlotSize, damaged.size() - at);
        std::memcpy(file.data() + at, damaged.data() + at, held);
    }
    return rebuilt;
}

Result<std::filesystem::path> keepDamagedSaveFile(const std::filesystem::path& path,
                                                  std::span<const std::uint8_t> bytes, int* failure) {
    int error = 0;
    // failure gets whatever keepFileAside leaves in error, starting from 0.
    std::optional<std::filesystem::path> kept = keepFileAside(path, bytes, &error);
    if (failure != nullptr) *failure = error;
    if (!kept) return makeError(kPrefix + "cannot keep " + path.string() + " aside");
    return std::move(*kept);
}

Result<std::vector<std::uint8_t>> makeNewSaveFile(std::span<const std::uint8_t> header) {
    if (header.size() != kSaveHeaderSize) {
        return makeError(kPrefix + "header of " + std::to_string(header.size()) + " bytes, expected " +
                         std::to_string(kSaveHeaderSize));
    }
    // Every slot starts with a zero first name byte, the same mark clearSaveSlot leaves.
    std::vector<std::uint8_t> file(kSaveFileSize, 0);
    std::memcpy(file.data(), header.data(), kSaveHeaderSize);
    return file;
}

Result<bool> replaceSaveHeader(std::span<std::uint8_t> file, std::span<const std::uint8_t> header) {
    auto checked = checkFile(file, header);
    if (!checked) return checked;
    std::memcpy(file.data(), header.data(), kSaveHeaderSize);
    return true;
}

Result<bool> writeSaveSlot(std::span<std::uint8_t> file, int slot, std::span<const std::uint8_t> header,
                           const SaveSlotImage& image) {
    // Everything is checked before the first write, so a refused call leaves the image untouched.
    auto checked = checkFile(file, header);
    if (!checked) return checked;
    if (!slotInFile(slot)) return slotOutOfFile(slot);
    if (image.state.size() != kSaveStateSize) {
        return makeError(kPrefix + "scenario state of " + std::to_string(image.state.size()) + " bytes, expected " +
                         std::to_string(kSaveStateSize));
    }
    if (image.thumbnail.size() != kSaveThumbnailSize) {
        return makeError(kPrefix + "thumbnail of " + std::to_string(image.thumbnail.size()) + " bytes, expected " +
                         std::to_string(kSaveThumbnailSize));
    }
    // Saving a game also stores the current settings.
    std::memcpy(file.data(), header.data(), kSaveHeaderSize);
    const std::size_t at = saveSlotOffset(static_cast<std::size_t>(slot));
    // The name comes first in the record, then day and time of day as 32-bit values at 32 and 36,
    // then the state at 40.
    std::memcpy(file.data() + at, image.name.data(), image.name.size());
    iam::putU32(file, at + 32, image.day);
    iam::putU32(file, at + 36, image.timeOfDay);
    std::memcpy(file.data() + at + 40, image.state.data(), kSaveStateSize);
    std::memcpy(file.data() + at + kSaveSlotRecordSize, image.thumbnail.data(), kSaveThumbnailSize);
    return true;
}

Result<bool> clearSaveSlot(std::span<std::uint8_t> file, int slot) {
    if (file.size() < kSaveFileSize) return imageTooSmall(file.size());
    if (!slotInFile(slot)) return slotOutOfFile(slot);
    // Only the first name byte is zeroed; the rest of the slot keeps its bytes.
    file[saveSlotOffset(static_cast<std::size_t>(slot))] = 0;
    return true;
}

Result<int> clearSaveSlotsByName(std::span<std::uint8_t> file, std::string_view name) {
    if (file.size() < kSaveFileSize) return imageTooSmall(file.size());
    int cleared = 0;
    for (std::size_t slot = 0; slot < kSaveSlotCount; ++slot) {
        const std::uint8_t* field = file.data() + saveSlotOffset(slot);
        // Equal up to the name's end, where the field must end too; a field of 32 non-zero
        // bytes matches any name that begins with them.
        bool match = true;
        // The name "ab" matches a field "ab\0…" but not "abc…". An empty name matches, and counts,
        // slots whose first byte is already zero.
        for (std::size_t j = 0; j < 32; ++j) {
            if (j == name.size()) {
                match = field[j] == 0;
                break;
            }
            if (field[j] == 0 || field[j] != static_cast<std::uint8_t>(name[j])) {
                match = false;
                break;
            }
        }
        if (match) {
            file[saveSlotOffset(slot)] = 0;
            ++cleared;
        }
    }
    return cleared;
}

Result<SaveSlot> parseSaveSlot(std::span<const std::uint8_t> record) {
    if (record.size() < kSaveSlotRecordSize) {
        return makeError("Save slot: " + std::to_string(record.size()) + " bytes, expected " +
                         std::to_string(kSaveSlotRecordSize));
    }
    SaveSlot slot;
    // The name is kept both as text and as its raw 32 bytes.
    slot.name = iam::rawField(record, 0, 32);
    std::memcpy(slot.nameBytes.data(), record.data(), 32);
    slot.day = iam::u32At(record, 32);
    slot.timeOfDay = iam::u32At(record, 36);
    slot.state.assign(record.begin() + 40, record.begin() + 40 + kSaveStateSize);
    return slot;
}

// Both values are reinterpreted as signed 32-bit, so the remainder follows C++ truncation and can
// be negative: time 0xFFFFFFFF (-1) with period 24 gives -1. A period of 0 or 0xFFFFFFFF gives 0.
int gameTimeHourOffset(unsigned time, unsigned period) {
    const auto t = static_cast<std::int32_t>(time);
    const auto p = static_cast<std::int32_t>(period);
    if (p == 0 || p == -1) return 0;  // -1 also spares INT32_MIN / -1
    return t % p;
}

}  // namespace velmora::formats
