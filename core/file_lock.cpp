/*
 * Resolves the path's links, opens or creates the lock file beside the result without following a
 * link there, then tries a non-blocking flock every 5 ms until it is held or the patience runs
 * out.
 */
#include "core/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace velmora {

FileLock FileLock::take(const std::filesystem::path& path, std::chrono::milliseconds patience) {
    FileLock lock;
    std::filesystem::path file;
    if (!followLinks(path, file)) {
        lock.error_ = errno;
        return lock;
    }
    lock.lockPath_ = file;
    lock.lockPath_ += ".lock";
    // Never through a link planted under the name, never blocking on a pipe; a lock file that
    // cannot be created (a read-only folder) may still be there to be opened.
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(lock.lockPath_.c_str(), kFlags | O_CREAT, 0666);
    // Retries without O_CREAT, so a lock file already present in a folder the process cannot write
    // to is still used.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) fd = ::open(lock.lockPath_.c_str(), kFlags);
    if (fd < 0) {
        lock.error_ = errno;
        return lock;
    }
    lock.fd_.adopt(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        lock.error_ = errno != 0 ? errno : EINVAL;
        lock.fd_.close();
        return lock;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lock.status_ = Status::Held;
            lock.error_ = 0;
            return lock;
        }
        // A signal interrupted the call: it is retried at once, before the deadline is checked.
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            // Any other failure leaves the status at its default, Unavailable.
            lock.error_ = errno;
            lock.fd_.close();
            return lock;
        }
        // With the default 10 s patience this allows at most about 2000 tries, 5 ms apart.
        if (std::chrono::steady_clock::now() >= deadline) {
            lock.status_ = Status::Busy;
            lock.error_ = EWOULDBLOCK;
            lock.fd_.close();
            return lock;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace velmora
