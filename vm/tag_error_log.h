#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"

namespace velmora::vm {

// The failures of the tag contexts, gathered for display. A context that fails on an
// instruction it cannot get past fails the same way every frame; such repeats are
// counted on the first entry instead of being stored again, and the list stops growing at
// `kMaxEntries` different failures (later ones are only counted as dropped).
class TagErrorLog {
public:
    static constexpr std::size_t kMaxEntries = 1024;

    struct Entry {
        std::string text;
        int source = -1;            // who failed, e.g. a pool slot; -1 for none
        std::uint64_t repeats = 0;  // further identical failures of the same source
    };

    void add(std::string text, int source = -1);
    void add(const Error& error, int source = -1) { add(error.message, source); }

    const std::vector<Entry>& entries() const { return entries_; }
    std::uint64_t dropped() const { return dropped_; }
    bool empty() const { return entries_.empty(); }
    void clear();

private:
    std::vector<Entry> entries_;
    std::uint64_t dropped_ = 0;
};

}  // namespace velmora::vm
