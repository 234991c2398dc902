#pragma once

// AWAITING the session recorder: everything the game view hands the session for one engine
// step. The game view fills it every step; the recorder (live) and the replay (recorded
// values) come with their own work.

#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::debug {

struct RecordedFrame {
    float dt = 1.0f;
    std::uint32_t timeMs = 0;
    std::uint32_t inputMask = 0;
    std::uint32_t keyQueueHead = 0;
    bool escape = false;
    bool pauseButton = false;
    std::int32_t mouseDx = 0;
    std::int32_t mouseDy = 0;
    std::vector<char> typedCharacters;
    // (device type, button) answers to key-capture requests; filled only in a replay.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> buttonCaptures;
};

}  // namespace velmora::debug
