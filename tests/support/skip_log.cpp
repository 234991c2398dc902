// Every skipped case of a test program, listed for CI. A case skips where what it needs
// cannot be had (no display, no GPU device, a tool that is not installed, rights the
// superuser overrides); on CI everything can be had, so a skip there means a case did not
// run for a passing reason. CI sets VELMORA_SKIP_LOG to a file, every skipped case appends
// a line "<suite>.<case>: <reason>" to it, and CI fails on any line it does not expect.
//
// Linked into every test program (velmora_test_folder): the listener registers itself while
// the program starts, so a skip counts whichever way a case skips (GTEST_SKIP in the case,
// its fixture or its suite's set-up).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace velmora::testkit {
namespace {

class SkipLog : public ::testing::EmptyTestEventListener {
public:
    explicit SkipLog(std::string path) : path_(std::move(path)) {}

    void OnTestEnd(const ::testing::TestInfo& test) override {
        const ::testing::TestResult* result = test.result();
        if (result == nullptr || !result->Skipped()) return;
        std::string reason;
        for (int i = 0; i < result->total_part_count(); ++i) {
            const ::testing::TestPartResult& part = result->GetTestPartResult(i);
            if (part.skipped() && part.message() != nullptr && *part.message() != '\0') reason = part.message();
        }
        std::string line = std::string(test.test_suite_name()) + "." + test.name() + ": ";
        line += reason.empty() ? "(no reason given)" : reason;
        // One line per skip, whatever the reason holds.
        for (char& c : line) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        line += '\n';
        // One write on a file opened for appending, so that the lines of test programs
        // running side by side never interleave.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return;
        [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
        ::close(fd);
    }

private:
    std::string path_;
};

[[maybe_unused]] const bool registered = [] {
    const char* path = std::getenv("VELMORA_SKIP_LOG");
    if (path != nullptr && *path != '\0') ::testing::UnitTest::GetInstance()->listeners().Append(new SkipLog(path));
    return true;
}();

}  // namespace
}  // namespace velmora::testkit
