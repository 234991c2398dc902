#pragma once

#include <chrono>
#include <filesystem>

#include "core/file_replace.h"

namespace velmora {

// An advisory lock that makes a read, edit and rewrite of a file one step for every program
// that takes it, so that two programs saving into one file each see the other's last write.
// It is held on "<name>.lock" beside the file that the path stands for (the end of its
// links): a file replaced through a rename is a new file each time, the lock file beside it
// stays. flock() locks belong to the open file, so two descriptors exclude each other even
// within one program. The lock file holds nothing and is never removed (removing it would
// let two programs lock two different files). Released when the object goes.
class FileLock {
public:
    enum class Status {
        Held,         // the lock is ours
        Busy,         // another holder kept it for the whole patience
        Unavailable,  // no lock file could be opened (a read-only or missing folder, a link
                      // under the name): the caller goes on without, as before locks
    };

    // Waits up to `patience` for the lock.
    static FileLock take(const std::filesystem::path& path,
                         std::chrono::milliseconds patience = std::chrono::seconds(10));

    Status status() const { return status_; }
    // The errno of the failure when the lock is not held.
    int error() const { return error_; }
    // The lock file, or the one tried.
    const std::filesystem::path& lockPath() const { return lockPath_; }

private:
    UniqueFd fd_;
    Status status_ = Status::Unavailable;
    int error_ = 0;
    std::filesystem::path lockPath_;
};

}  // namespace velmora
