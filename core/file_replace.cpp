#include "core/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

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

// As many hops as the system itself follows before it answers ELOOP.
constexpr int kMaxLinkHops = 40;

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = detail::fileReplaceWrite(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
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

// The errno of a step that failed; a step that failed without one still failed.
int lastError() { return errno != 0 ? errno : EIO; }

// The text of a symbolic link, however long.
bool readLink(const std::filesystem::path& link, std::size_t sizeHint, std::string& text) {
    std::size_t size = sizeHint + 1 < 256 ? 256 : sizeHint + 1;
    for (;;) {
        text.assign(size, '\0');
        const ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return true;
        }
        size *= 2;
    }
}

}  // namespace

bool followLinks(const std::filesystem::path& path, std::filesystem::path& file) {
    std::filesystem::path current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            file = current;
            return true;
        }
        std::string text;
        if (!readLink(current, static_cast<std::size_t>(info.st_size), text)) return false;
        const std::filesystem::path next(text);
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    errno = ELOOP;
    return false;
}

FileReplaceOutcome replaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                       bool (*folderSync)(int fd)) {
    FileReplaceOutcome outcome;
    outcome.tempPath = path.string() + ".tmp";
    std::filesystem::path file;
    if (!followLinks(path, file)) {
        outcome.error = lastError();
        return outcome;
    }
    const std::string target = file.string();
    const std::string leaf = file.filename().string();
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";

    // Everything happens relative to the folder's descriptor, so the temporary file, the
    // rename and the folder sync all concern the same folder.
    std::string tempLeaf = leaf + ".tmp";
    outcome.tempPath = target + ".tmp";
    UniqueFd dir(leaf.empty() ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        outcome.error = leaf.empty() ? EISDIR : lastError();
        return outcome;
    }
    // The replacement takes the permissions of the file it replaces: a file kept private
    // must not become readable by everyone through a save.
    struct stat old {};
    const bool keepMode = ::fstatat(dir.get(), leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);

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
        outcome.error = lastError();
        if (errno != EEXIST && errno != EINTR) break;
        if (errno == EEXIST) {
            const std::string suffix = uniqueSuffix();
            tempLeaf = leaf + suffix;
            outcome.tempPath = target + suffix;
        }
    }
    if (!out.valid()) return outcome;
    outcome.error = 0;

    int failure = 0;
    if ((keepMode && ::fchmod(out.get(), old.st_mode & 07777) != 0) || !writeAll(out.get(), bytes.data(), bytes.size()) ||
        !syncToDisk(out.get())) {
        failure = lastError();
    }
    if (!out.close() && failure == 0) failure = lastError();
    if (failure != 0) {
        ::unlinkat(dir.get(), tempLeaf.c_str(), 0);
        outcome.status = FileReplaceStatus::IncompleteWrite;
        outcome.error = failure;
        return outcome;
    }
    if (::renameat(dir.get(), tempLeaf.c_str(), dir.get(), leaf.c_str()) != 0) {
        outcome.error = lastError();
        ::unlinkat(dir.get(), tempLeaf.c_str(), 0);
        outcome.status = FileReplaceStatus::CannotReplace;
        return outcome;
    }
    outcome.status = FileReplaceStatus::Replaced;
    // The rename is durable only once the folder is; the new file is in place either way.
    outcome.folderSynced = (folderSync != nullptr ? folderSync : syncFolder)(dir.get());
    return outcome;
}

bool writeNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, int* error, unsigned mode) {
    const auto report = [error](int code) {
        if (error != nullptr) *error = code;
        return false;
    };
    const std::string leaf = path.filename().string();
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    if (leaf.empty()) return report(EISDIR);
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return report(lastError());
    UniqueFd out(::openat(dir.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode & 07777)));
    if (!out.valid()) return report(lastError());
    int failure = 0;
    if (!writeAll(out.get(), bytes.data(), bytes.size()) || !syncToDisk(out.get())) failure = lastError();
    if (!out.close() && failure == 0) failure = lastError();
    if (failure != 0) {
        ::unlinkat(dir.get(), leaf.c_str(), 0);
        return report(failure);
    }
    syncFolder(dir.get());
    if (error != nullptr) *error = 0;
    return true;
}

}  // namespace velmora
