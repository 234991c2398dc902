#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace velmora {

// A file descriptor closed when it goes out of scope.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { close(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    void adopt(int fd) {
        close();
        fd_ = fd;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports whether the close succeeded (a late write error shows here).
    bool close();

private:
    int fd_;
};

// Flushes a file (or folder) to the storage device, not only to the system's cache.
bool syncToDisk(int fd);

// Flushes a folder; file systems that cannot sync a folder say so with EINVAL, and there is
// nothing more to do on them.
bool syncFolder(int fd);

enum class FileReplaceStatus {
    Replaced,         // the new contents stand under the name
    CannotCreate,     // no temporary file could be made beside the target
    IncompleteWrite,  // writing, flushing or closing the temporary file failed
    CannotReplace,    // the temporary file could not take the target's place
};

struct FileReplaceOutcome {
    FileReplaceStatus status = FileReplaceStatus::CannotCreate;
    std::filesystem::path tempPath;  // the temporary file last used (or tried)
    bool folderSynced = false;       // after a replacement: whether the folder reached the disk
    int error = 0;                   // errno of the step that failed; 0 when none did
};

// The file that `path` stands for: the end of its chain of symbolic links (a relative link
// is read from the folder of the link that holds it), or the path itself when it is no link.
// A link to nothing yet gives the path it names. False, with errno ELOOP, for a chain longer
// than the system itself follows (or one that does not end).
bool followLinks(const std::filesystem::path& path, std::filesystem::path& file);

// Replaces a file as a whole, so that a crash or a full disk can never leave it half
// written: the bytes go to a fresh file created exclusively beside the target (never
// following or reusing whatever already stands under the temporary name), reach the disk,
// and only then are renamed over the target; the folder is flushed last. Anything but
// Replaced leaves the target exactly as it was and removes the temporary file.
// A symbolic link is not replaced: the file it leads to is (a link kept elsewhere must
// still see every save), and the new file keeps the old one's permissions.
// `folderSync` flushes the folder after the rename (syncFolder when null).
FileReplaceOutcome replaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                       bool (*folderSync)(int fd) = nullptr);

// Writes a file that must not exist yet (nothing under the name is ever replaced or
// followed) and flushes it and its folder to the disk. On failure nothing is left under the
// name and `error` (when given) receives the errno of the step that failed; EEXIST when the
// name is taken.
// `mode` is the new file's permissions exactly (the process's umask takes nothing from it).
bool writeNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, int* error = nullptr,
                  unsigned mode = 0600);

// Keeps the bytes of a damaged file beside the file that `path` stands for (the end of its
// links) under the first of "<name>.damaged", "<name>.damaged.2" ... "<name>.damaged.100"
// that nothing holds, with the file's own permissions; nothing is ever replaced. A name that
// already holds exactly these bytes is taken as the copy, so the same damaged contents are
// kept once however often their file fails to be repaired. The name used; nullopt with
// `error` (when given) set to the errno of the failure (EEXIST when every name is taken).
std::optional<std::filesystem::path> keepFileAside(const std::filesystem::path& path,
                                                   std::span<const std::uint8_t> bytes, int* error = nullptr);

namespace detail {
// The write of the temporary file's bytes; replaceable so that a failing disk can be shown.
extern ssize_t (*fileReplaceWrite)(int fd, const void* data, std::size_t size);
}  // namespace detail

}  // namespace velmora
