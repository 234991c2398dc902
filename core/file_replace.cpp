#include "core/file_replace.h"

#include <fcntl.h>
#include <sys/param.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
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

// As many links as the system itself follows in one path before it answers ELOOP: a chain
// the system reads through must be written through too. Linux follows 40 (the C library's
// MAXSYMLINKS, 20, is not the kernel's); the BSDs and macOS name theirs MAXSYMLINKS.
#if defined(__linux__) || !defined(MAXSYMLINKS)
constexpr int kMaxLinkHops = 40;
#else
constexpr int kMaxLinkHops = MAXSYMLINKS;
#endif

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

// Whether the regular file `path` (never followed through a link) holds exactly `bytes`.
bool holdsExactly(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) != bytes.size()) {
        return false;
    }
    std::array<std::uint8_t, 65536> buffer{};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), buffer.data(), std::min(buffer.size(), bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (std::memcmp(buffer.data(), bytes.data() + done, static_cast<std::size_t>(n)) != 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool followLinks(const std::filesystem::path& path, std::filesystem::path& file) {
    std::filesystem::path current = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            file = current;
            return true;
        }
        if (links == kMaxLinkHops) break;
        std::string text;
        if (!readLink(current, static_cast<std::size_t>(info.st_size), text)) return false;
        // A relative link names a file from its own folder, not from the first link's: a
        // chain may run through folders elsewhere (a synced folder's own link).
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
    // Created private, then given its permissions exactly: the process's umask must not take
    // away bits the copy is meant to have.
    UniqueFd out(::openat(dir.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid()) return report(lastError());
    int failure = 0;
    if (::fchmod(out.get(), static_cast<mode_t>(mode & 0777)) != 0 || !writeAll(out.get(), bytes.data(), bytes.size()) ||
        !syncToDisk(out.get())) {
        failure = lastError();
    }
    if (!out.close() && failure == 0) failure = lastError();
    if (failure != 0) {
        ::unlinkat(dir.get(), leaf.c_str(), 0);
        return report(failure);
    }
    syncFolder(dir.get());
    if (error != nullptr) *error = 0;
    return true;
}

std::optional<std::filesystem::path> keepFileAside(const std::filesystem::path& path,
                                                   std::span<const std::uint8_t> bytes, int* error) {
    const auto report = [error](int code) -> std::optional<std::filesystem::path> {
        if (error != nullptr) *error = code;
        return std::nullopt;
    };
    std::filesystem::path file;
    if (!followLinks(path, file)) return report(lastError());
    // What is left of a damaged file is as private as the file was.
    struct stat info {};
    const unsigned mode = ::stat(file.c_str(), &info) == 0 ? (info.st_mode & 0777u) : 0600u;
    constexpr int kNames = 100;
    int failure = 0;
    for (int n = 1; n <= kNames; ++n) {
        std::filesystem::path aside = file;
        aside += n == 1 ? std::string(".damaged") : ".damaged." + std::to_string(n);
        if (writeNewFile(aside, bytes, &failure, mode)) {
            if (error != nullptr) *error = 0;
            return aside;
        }
        if (failure != EEXIST) break;
        // A save that keeps failing on the same damaged file (a full disk) must not fill the
        // folder with copies of it: the copy already made is the copy.
        if (holdsExactly(aside, bytes)) {
            if (error != nullptr) *error = 0;
            return aside;
        }
    }
    return report(failure);
}

}  // namespace velmora
