#pragma once

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_files.h"
#include "core/result.h"

namespace velmora::formats {

// IAM/GAMES: a settings header followed by 256 save slots, at fixed size.
inline constexpr std::size_t kSaveHeaderSize = 3496;
inline constexpr std::size_t kSaveSlotSize = 32808;
inline constexpr std::size_t kSaveSlotRecordSize = 8232;  // name, two words and the state
inline constexpr std::size_t kSaveStateSize = 8192;
inline constexpr std::size_t kSaveThumbnailSize = 24576;  // 128 x 96 pixels of 16 bits
inline constexpr std::size_t kSaveSlotCount = 256;
inline constexpr std::size_t kSaveFileSize = kSaveHeaderSize + kSaveSlotCount * kSaveSlotSize;

// Offset of slot i in the file.
constexpr std::size_t saveSlotOffset(std::size_t slot) { return kSaveHeaderSize + kSaveSlotSize * slot; }

// One slot's record as read (without its thumbnail).
struct SaveSlot {
    std::string name;                        // the name bytes before the first NUL, unconverted
    std::array<std::uint8_t, 32> nameBytes{};
    std::uint32_t day = 0;                   // in-world calendar day at saving
    std::uint32_t timeOfDay = 0;             // game clock within that day at saving
    std::vector<std::uint8_t> state;         // the 8192-byte scenario state
};

// What writeSaveSlot stores in a slot.
struct SaveSlotImage {
    std::array<std::uint8_t, 32> name{};     // written as is; a first byte of 0 is an empty slot
    std::uint32_t day = 0;
    std::uint32_t timeOfDay = 0;
    std::span<const std::uint8_t> state;     // 8192 bytes
    std::span<const std::uint8_t> thumbnail; // 24576 bytes
};

// A saved-games file larger than this is refused rather than read: the same cap as for any
// installation file.
inline constexpr std::uint64_t kMaxSaveFileBytes = GameFiles::kMaxReadBytes;

// Only regular files are read, and only up to kMaxSaveFileBytes. `failure` (when given)
// receives why a read failed: the errno of the open or the read, EISDIR for a folder,
// ENODEV for anything else that is not a regular file, EFBIG for a file over the cap,
// EINVAL for one too short; 0 after a read.
Result<std::vector<std::uint8_t>> readSaveFile(const std::filesystem::path& path, int* failure = nullptr);
// The same, whatever the file's size below the cap: a file too short for its layout (cut
// off by a crash, or emptied) is read as it is, for what it still holds.
Result<std::vector<std::uint8_t>> readSaveFileBytes(const std::filesystem::path& path, int* failure = nullptr);

// Replaces the file as a whole: the new contents go to a fresh file beside it, reach the
// disk, and only then take the old file's place. Any failure leaves the old file as it was.
// Once the new file has taken the old one's place the save has succeeded; if the folder
// could then not be flushed (the replacement might not survive a power loss), `warning`
// (when given) receives a text for the caller to log.
// `failure` (when given) receives the errno of the step that failed, 0 when none is known.
Result<bool> writeSaveFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                           std::string* warning = nullptr, int* failure = nullptr);

// A saved-games file too short for its layout, rebuilt at full size: its own settings
// header when it holds all of it (else `header`), every slot whose record it holds whole
// (with what it has of the slot's thumbnail), and empty slots after them.
Result<std::vector<std::uint8_t>> salvageSaveFile(std::span<const std::uint8_t> damaged,
                                                  std::span<const std::uint8_t> header);

// Keeps a damaged saved-games file's bytes beside the file (beside the file a link leads
// to) under the first name nothing holds: "<name>.damaged", "<name>.damaged.2", ... with
// exactly the file's own permissions. Nothing is ever replaced; a name that already holds
// these bytes is the copy (keepFileAside). Returns the name used; `failure` (when given)
// receives the errno of a failure.
Result<std::filesystem::path> keepDamagedSaveFile(const std::filesystem::path& path,
                                                  std::span<const std::uint8_t> bytes, int* failure = nullptr);

namespace detail {
// Flushes the saved-games folder after the rename; replaceable so that a failing flush can
// be shown.
extern bool (*saveFolderSync)(int fd);
// The status of the saved-games file once opened for reading (fstat); replaceable so that a
// failing one can be shown.
extern int (*saveFileStat)(int fd, struct stat* info);
}  // namespace detail

// Edits of a whole-file image. A failing edit changes nothing.
Result<std::vector<std::uint8_t>> makeNewSaveFile(std::span<const std::uint8_t> header);
Result<bool> replaceSaveHeader(std::span<std::uint8_t> file, std::span<const std::uint8_t> header);
Result<bool> writeSaveSlot(std::span<std::uint8_t> file, int slot, std::span<const std::uint8_t> header,
                           const SaveSlotImage& image);
Result<bool> clearSaveSlot(std::span<std::uint8_t> file, int slot);
Result<int> clearSaveSlotsByName(std::span<std::uint8_t> file, std::string_view name);

Result<SaveSlot> parseSaveSlot(std::span<const std::uint8_t> record);

// time modulo period as signed 32-bit values; 0 when period is 0 or -1.
int gameTimeHourOffset(unsigned time, unsigned period);

}  // namespace velmora::formats
