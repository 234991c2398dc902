#pragma once

// The skip of a GPU or window test, counted by CI. Such a test skips where no display, window
// or GPU device can be had; on CI one always can, so a skip there means the test did not run
// for a passing reason (a device that failed to open under load): CI sets VELMORA_GPU_SKIP_LOG
// to a file, every skip appends a line "<test>: <reason>" to it, and any line fails the run.
//
//     if (!device) GTEST_SKIP() << testkit::gpuSkip("no GPU device: ", SDL_GetError());

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace velmora::testkit {

// Appends "<test>: <reason>" in one write to the file VELMORA_GPU_SKIP_LOG names, so that
// the lines of test programs running side by side never interleave.
inline void noteGpuSkip(const std::string& reason) {
    const char* path = std::getenv("VELMORA_GPU_SKIP_LOG");
    if (path == nullptr || *path == '\0') return;
    std::string line = "(outside a test)";
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
        line = std::string(test->test_suite_name()) + "." + test->name();
    line += ": " + reason + "\n";
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

// The skip message made of `parts`, noted as a GPU skip.
template <typename... Parts>
std::string gpuSkip(const Parts&... parts) {
    std::ostringstream text;
    (text << ... << parts);
    noteGpuSkip(text.str());
    return text.str();
}

}  // namespace velmora::testkit
