#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace velmora::render::testing {

// The session's screen-effect generator: seed * 214013 + 2531011, value (seed >> 16) &
// 0x7FFF; it ignores the call site.
struct ScreenLcg {
    std::uint32_t seed = 1;
    int operator()(unsigned) {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 0x7FFFu);
    }
};

// Records the call site of every draw and answers from a script, then from a fallback
// generator.
struct RecordingRandom {
    std::vector<unsigned> sites;
    std::deque<int> script;
    ScreenLcg fallback;

    std::function<int(unsigned)> function() {
        return [this](unsigned site) {
            sites.push_back(site);
            if (!script.empty()) {
                const int value = script.front();
                script.pop_front();
                return value;
            }
            return fallback(site);
        };
    }
};

}  // namespace velmora::render::testing
