#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace velmora::debug {

// One step's input and random values from an input trace written by a reference run.
struct TraceInputFrame {
    bool hasMask = false;
    std::uint32_t mask = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;                   // (order, key)
    std::vector<std::tuple<std::uint32_t, std::int32_t, std::int32_t>> mouse;  // (order, dx, dy)
    bool escape = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rands;  // (caller id, value), file order
};

// An input trace of a reference run, read whole.
class TraceInputs {
public:
    // Clears what it held, then reads the UTF-8 path; on failure the message goes to
    // *error when given.
    bool load(const std::string& path, std::string* error);
    const TraceInputFrame* frame(std::uint32_t n) const;

    std::map<std::uint32_t, TraceInputFrame> frames;
    std::uint32_t lastFrame = 0;
    std::optional<std::uint32_t> seed;
    // Records read before the end of the trace (a gap or a cut tail ends it early).
    std::uint64_t recordsRead = 0;
};

// Answers a draw from the trace frame of the running step: the first unused value of that
// caller id, marking it used; nothing when there is no frame or no value left.
std::optional<int> traceRandomValue(const TraceInputFrame* frame, std::vector<bool>& used, std::uint32_t callerId);

}  // namespace velmora::debug
