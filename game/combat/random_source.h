#pragma once

#include <cstdint>
#include <functional>

#include "core/game_random.h"

namespace velmora::game {

// The random draws of a fight. Every draw names its call site; a replay or a test answers
// draws through the override, and without a generator a draw is 0 so that a map or a fight
// built on its own stays deterministic.
struct RandomSource {
    GameRandom* generator = nullptr;  // not owned
    std::function<int(std::uint32_t site)> override;

    int rand(std::uint32_t site) const {
        if (override) return override(site);
        if (generator != nullptr) return generator->rand(site);
        return 0;
    }
};

}  // namespace velmora::game
