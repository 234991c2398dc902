#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::game {

// Failure texts gathered for display. Some failures come back every step (a character
// that cannot be handed to its script object, a spawn that never finds a slot), so each
// distinct text is stored once with the number of times it came again, and the list stops
// growing at kMaxTexts distinct texts: later new texts are only counted as dropped.
class CountedErrors {
public:
    static constexpr std::size_t kMaxTexts = 256;

    struct Entry {
        std::string text;
        std::uint64_t repeats = 0;  // times the text came again after its first time
    };

    void add(std::string text);

    // In the order the texts first came.
    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<std::string> texts() const;
    // The latest text added, whether new, repeated or dropped; empty when none came.
    const std::string& last() const { return last_; }
    std::uint64_t dropped() const { return dropped_; }
    bool empty() const { return entries_.empty() && dropped_ == 0; }
    std::size_t size() const { return entries_.size(); }
    void clear();

private:
    std::vector<Entry> entries_;
    std::string last_;
    std::uint64_t dropped_ = 0;
};

}  // namespace velmora::game
