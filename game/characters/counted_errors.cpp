/*
 * Repeated texts are found by a linear search over the stored entries, and last_ is updated on
 * every add, whether the text is new, repeated or dropped.
 */
#include "game/characters/counted_errors.h"

#include <utility>

namespace velmora::game {

void CountedErrors::add(std::string text) {
    for (Entry& entry : entries_) {
        if (entry.text == text) {
            ++entry.repeats;
            last_ = std::move(text);
            return;
        }
    }
    if (entries_.size() >= kMaxTexts) {
        ++dropped_;
        last_ = std::move(text);
        return;
    }
    // Copied before the move because both last_ and the new entry keep the text.
    last_ = text;
    entries_.push_back(Entry{std::move(text), 0});
}

std::vector<std::string> CountedErrors::texts() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const Entry& entry : entries_) out.push_back(entry.text);
    return out;
}

void CountedErrors::clear() {
    entries_.clear();
    last_.clear();
    dropped_ = 0;
}

}  // namespace velmora::game
