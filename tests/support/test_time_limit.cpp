// A time limit on every case of a window-test program. A window test can wait on its display
// for ever (a movie player rightly stays paused while its window has no focus); without a
// limit of its own the whole program would run on into CTest's limit, minutes later, and
// its output would not say which case hung. A case still running after 300 seconds (or
// VELMORA_TEST_TIME_LIMIT seconds; 0 switches the limit off, for a debugger) ends the
// program with a message naming it.
//
// Linked into the window-test programs themselves (velmora_test_folder ... WINDOWS): the
// listener registers itself while the program starts, before GoogleTest runs any case.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace velmora::testkit {
namespace {

using Clock = std::chrono::steady_clock;

class TimeLimit : public ::testing::EmptyTestEventListener {
public:
    explicit TimeLimit(std::chrono::seconds limit) : limit_(limit) {}
    ~TimeLimit() override { stop(); }

    void OnTestProgramStart(const ::testing::UnitTest&) override { watcher_ = std::thread([this] { watch(); }); }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { stop(); }

    void OnTestStart(const ::testing::TestInfo& test) override {
        const std::lock_guard lock(mutex_);
        name_ = std::string(test.test_suite_name()) + "." + test.name();
        deadline_ = Clock::now() + limit_;
        running_ = true;
        changed_.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        const std::lock_guard lock(mutex_);
        running_ = false;
        changed_.notify_all();
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (!running_) {
                changed_.wait(lock);
            } else if (Clock::now() < deadline_) {
                changed_.wait_until(lock, deadline_);
            } else {
                // Straight to the descriptor: the hung case may hold the lock of stdout.
                const std::string text = "\ntest time limit: " + name_ + " still running after " +
                                         std::to_string(limit_.count()) + " s: stopped as hung\n";
                [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
                std::_Exit(1);
            }
        }
    }
    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        if (watcher_.joinable()) watcher_.join();
    }

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string name_;
    Clock::time_point deadline_{};
    bool running_ = false;
    bool stopping_ = false;
    std::thread watcher_;
};

// The limit in seconds: VELMORA_TEST_TIME_LIMIT when it holds a whole number of at most a
// day, otherwise 300. A guard against a hang, not a measure of speed: on two cores shared
// with other builds a sound window case (the shader tools' run over every shader, a strict
// replay's two programs) took over a minute, and a tighter limit failed it as hung.
long limitSeconds() {
    constexpr long kDefault = 300, kMost = 24 * 60 * 60;
    const char* text = std::getenv("VELMORA_TEST_TIME_LIMIT");
    if (text == nullptr || *text == '\0') return kDefault;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value < 0 || value > kMost) return kDefault;
    return value;
}

[[maybe_unused]] const bool registered = [] {
    const long seconds = limitSeconds();
    if (seconds > 0)
        ::testing::UnitTest::GetInstance()->listeners().Append(new TimeLimit(std::chrono::seconds(seconds)));
    return true;
}();

}  // namespace
}  // namespace velmora::testkit
