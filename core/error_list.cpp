/*
 * Keeps each distinct text once: a known text only raises its repeat count, a new one past
 * kMaxEntries raises dropped_, and both counts stop at UINT64_MAX.
 */
#include "core/error_list.h"

#include <utility>

namespace velmora {

void ErrorList::add(std::string text) {
    // Copied here before text is moved into texts_.
    last_ = text;
    const auto found = index_.find(text);
    if (found != index_.end()) {
        std::uint64_t& repeats = repeats_[found->second];
        if (repeats != UINT64_MAX) ++repeats;
        return;
    }
    if (texts_.size() >= kMaxEntries) {
        if (dropped_ != UINT64_MAX) ++dropped_;
        return;
    }
    index_.emplace(text, texts_.size());
    texts_.push_back(std::move(text));
    repeats_.push_back(0);
}

void ErrorList::clear() {
    texts_.clear();
    repeats_.clear();
    index_.clear();
    dropped_ = 0;
    last_.clear();
}

}  // namespace velmora
