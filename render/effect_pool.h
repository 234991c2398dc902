#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace velmora::render {

// Effects are handed out as shared, read-only objects and are made anew every step. To
// make them without allocating once warm, their generator keeps the ones it made and
// refills one that nobody else holds any more, keeping its vectors' capacity. A copy of
// the generator shares the pooled objects, which then count as held on both sides and are
// never refilled by either, so copies stay safe.
template <class Effect>
class EffectPool {
public:
    // An effect only the pool holds (its old contents still in place), or a new one.
    std::shared_ptr<Effect> acquire() {
        for (const std::shared_ptr<Effect>& slot : slots_) {
            if (slot.use_count() == 1) return slot;
        }
        auto fresh = std::make_shared<Effect>();
        // Past this many effects alive at once the extra ones are simply not kept.
        if (slots_.size() < kMaxKept) slots_.push_back(fresh);
        return fresh;
    }

private:
    static constexpr std::size_t kMaxKept = 64;
    std::vector<std::shared_ptr<Effect>> slots_;
};

}  // namespace velmora::render
