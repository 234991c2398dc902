/*
 * Records failures for TagErrorLog. add folds a failure into an existing entry with the same
 * source and text, or appends a new one until kMaxEntries; clear empties both the list and the
 * dropped count.
 */
#include "vm/tag_error_log.h"

namespace velmora::vm {

void TagErrorLog::add(std::string text, int source) {
    for (Entry& entry : entries_) {
        if (entry.source == source && entry.text == text) {
            ++entry.repeats;
            return;
        }
    }
    if (entries_.size() >= kMaxEntries) {
        ++dropped_;
        return;
    }
    entries_.push_back(Entry{std::move(text), source, 0});
}

void TagErrorLog::clear() {
    entries_.clear();
    dropped_ = 0;
}

}  // namespace velmora::vm
