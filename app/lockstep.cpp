/*
 * Runs the driver side of lockstep. await polls the input descriptor in 100 ms slices, splits what
 * it reads into lines, and queues one grant per line. It then hands out one grant per call. finish
 * counts each turn and prints its marker, and paceDelayNs works out the wait for the pace hook.
 */
#include "app/lockstep.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <string_view>

namespace velmora::debug {

namespace {

// The poll timeout is also the interval between quitAsked checks while blocked.
constexpr int kQuitCheckMs = 100;
constexpr std::size_t kLongestGrant = 64;

}  // namespace

LockstepTurns::Grant LockstepTurns::await(const std::function<bool()>& quitAsked) {
    for (;;) {
        // Queued grants are handed out before anything more is read, so several lines arriving in
        // one read become several turns with no further blocking.
        if (!granted_.empty()) {
            drawn_ = granted_.front();
            granted_.pop_front();
            return Grant::Turn;
        }
        if (quitAsked && quitAsked()) return Grant::Quit;
        pollfd ready{input_, POLLIN, 0};
        const int r = ::poll(&ready, 1, kQuitCheckMs);
        // An interrupted poll falls through to the retry below.
        if (r < 0 && errno != EINTR) return Grant::Ended;
        if (r <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(input_, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A read of zero bytes is end of input: the driver has closed its end.
        if (n <= 0) return Grant::Ended;
        pending_.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string_view line(pending_.data() + start, end - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // Only "step" queues an undrawn turn; a trailing CR is removed first, so CRLF input
            // reads the same.
            granted_.push_back(line != "step");
        }
        // Whole lines are dropped, and a partial last line is kept for the next read.
        pending_.erase(0, start);
        // A line too long to be a grant keeps only its end: it still grants one turn. Lines
        // are read only once the grants before them are played, so those queued stay few.
        if (pending_.size() > kLongestGrant) pending_.erase(0, pending_.size() - kLongestGrant);
    }
}

void LockstepTurns::finish(std::uint32_t frame) {
    ++turns_;
    std::fprintf(output_, "Lockstep: turn %" PRIu64 ", frame %" PRIu32 "\n", turns_, frame);
    std::fflush(output_);
}

std::uint64_t paceDelayNs(std::uint64_t elapsedNs, std::int32_t pace) {
    if (pace <= 0) return 0;
    // At pace 60 the period is 16666666 ns; a 10 ms turn waits 6666666 ns more, and a turn longer
    // than the period waits 0.
    const std::uint64_t period = 1000000000u / static_cast<std::uint64_t>(pace);
    return elapsedNs < period ? period - elapsedNs : 0;
}

}  // namespace velmora::debug
