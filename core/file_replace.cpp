#include "core/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace velmora {

bool UniqueFd::close() {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
}

bool syncToDisk(int fd) {
#ifdef F_FULLFSYNC
    if (::fcntl(fd, F_FULLFSYNC) == 0) return true;
#endif
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool syncFolder(int fd) { return syncToDisk(fd) || errno == EINVAL; }

namespace detail {
ssize_t (*fileReplaceWrite)(int fd, const void* data, std::size_t size) = ::write;
}  // namespace detail

namespace {

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = detail::fileReplaceWrite(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string uniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    std::string suffix = ".tmp.";
    suffix += std::to_string(static_cast<long>(::getpid()));
    suffix += '.';
    suffix += std::to_string(counter++);
    return suffix;
}

}  // namespace

FileReplaceOutcome replaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                       bool (*folderSync)(int fd)) {
    FileReplaceOutcome outcome;
    const std::string target = path.string();
    const std::string leaf = path.filename().string();
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";

    // Everything happens relative to the folder's descriptor, so the temporary file, the
    // rename and the folder sync all concern the same folder.
    std::string tempLeaf = leaf + ".tmp";
    outcome.tempPath = target + ".tmp";
    UniqueFd dir(leaf.empty() ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return outcome;

    // A fresh file, created exclusively: whatever already stands under the name (a stale
    // temporary file from a crash, another writer's file, a planted link) is never opened.
    UniqueFd out;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd =
            ::openat(dir.get(), tempLeaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            out.adopt(fd);
            break;
        }
        if (errno != EEXIST && errno != EINTR) break;
        if (errno == EEXIST) {
            const std::string suffix = uniqueSuffix();
            tempLeaf = leaf + suffix;
            outcome.tempPath = target + suffix;
        }
    }
    if (!out.valid()) return outcome;

    const bool written = writeAll(out.get(), bytes.data(), bytes.size()) && syncToDisk(out.get());
    if (!out.close() || !written) {
        ::unlinkat(dir.get(), tempLeaf.c_str(), 0);
        outcome.status = FileReplaceStatus::IncompleteWrite;
        return outcome;
    }
    if (::renameat(dir.get(), tempLeaf.c_str(), dir.get(), leaf.c_str()) != 0) {
        ::unlinkat(dir.get(), tempLeaf.c_str(), 0);
        outcome.status = FileReplaceStatus::CannotReplace;
        return outcome;
    }
    outcome.status = FileReplaceStatus::Replaced;
    // The rename is durable only once the folder is; the new file is in place either way.
    outcome.folderSynced = (folderSync != nullptr ? folderSync : syncFolder)(dir.get());
    return outcome;
}

}  // namespace velmora
