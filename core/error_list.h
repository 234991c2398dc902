#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora {

// The failures a component collects for the session to display, when a fault can feed the
// list every engine step (a script object that fails on each step, a scene that cannot be
// found on each call): each distinct text is kept once, in the order first met, with a
// count of its repeats, and past kMaxEntries distinct texts new ones are only counted as
// dropped. Memory stays bounded however long the game runs.
//
// It reads like the list of texts it holds (size, indexing, iteration, comparison with a
// list of strings); the repeat counts come on top.
class ErrorList {
public:
    static constexpr std::size_t kMaxEntries = 1024;
    using const_iterator = std::vector<std::string>::const_iterator;

    void add(std::string text);

    const std::vector<std::string>& texts() const { return texts_; }
    // The latest text added, whether new, repeated or dropped; empty when none came.
    const std::string& last() const { return last_; }
    // Further occurrences of texts()[i] after the first.
    std::uint64_t repeats(std::size_t i) const { return i < repeats_.size() ? repeats_[i] : 0; }
    // New distinct texts refused because the list was full.
    std::uint64_t dropped() const { return dropped_; }

    std::size_t size() const { return texts_.size(); }
    bool empty() const { return texts_.empty(); }
    const std::string& operator[](std::size_t i) const { return texts_[i]; }
    const std::string& front() const { return texts_.front(); }
    const std::string& back() const { return texts_.back(); }
    const_iterator begin() const { return texts_.begin(); }
    const_iterator end() const { return texts_.end(); }
    void clear();

    // Compares the texts only, in order.
    bool operator==(const std::vector<std::string>& other) const { return texts_ == other; }

private:
    std::vector<std::string> texts_;
    std::vector<std::uint64_t> repeats_;
    std::unordered_map<std::string, std::size_t> index_;
    std::uint64_t dropped_ = 0;
    std::string last_;
};

}  // namespace velmora
