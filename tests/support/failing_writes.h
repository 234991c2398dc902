#pragma once

#include <cerrno>
#include <cstddef>

#include <sys/types.h>

#include "core/file_replace.h"

namespace velmora::testkit {

// While it lives, every write of a file being replaced fails as the system reports a full
// disk (or the error given), so a test can show what a failing disk does; the real write
// comes back when it goes.
class FailingWrites {
public:
    explicit FailingWrites(int error = ENOSPC) {
        code() = error;
        detail::fileReplaceWrite = &fail;
    }
    ~FailingWrites() { detail::fileReplaceWrite = saved_; }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

    void failWith(int error) { code() = error; }

private:
    static int& code() {
        static int error = ENOSPC;
        return error;
    }
    static ssize_t fail(int, const void*, std::size_t) {
        errno = code();
        return -1;
    }

    decltype(detail::fileReplaceWrite) saved_ = detail::fileReplaceWrite;
};

}  // namespace velmora::testkit
