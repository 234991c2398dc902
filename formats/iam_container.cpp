/*
 * Reads an IAM container's page directory and serves its records as views into the file bytes that
 * the container owns. parse() takes the file by value and reads 2048-byte pages of 256 (offset,
 * size) entries until the directory is known to have ended. It then drops the trailing empty
 * entries and checks that every remaining entry lies inside the file. record() and
 * fixedStrideRecord() return bounded subspans, the latter for files of fixed-size records that
 * have no directory.
 */
#include "formats/iam_container.h"

#include <algorithm>
#include <string>

#include "formats/iam_read.h"

namespace velmora::formats {
namespace {

constexpr std::size_t kPageBytes = 2048;
constexpr std::size_t kEntriesPerPage = 256;
// At most 64 pages, so a directory holds at most 16384 entries.
constexpr std::size_t kMaxPages = 64;

}  // namespace

Result<IamContainer> IamContainer::parse(std::vector<std::uint8_t> file) {
    IamContainer container;
    container.bytes = std::move(file);
    const std::span<const std::uint8_t> data(container.bytes);

    // The directory runs page by page until a page reaches the lowest record offset seen.
    bool seen = false;
    std::uint32_t lowest = 0;
    // Records begin at the lowest offset, so the directory cannot run past it: with a lowest
    // offset of 6144, pages end at 2048, 4096 and 6144, and the loop stops after the third.
    for (std::size_t page = 0;; ++page) {
        const std::size_t pageEnd = (page + 1) * kPageBytes;
        if (data.size() < pageEnd) return makeError("IAM: truncated page directory");
        for (std::size_t e = 0; e < kEntriesPerPage; ++e) {
            const std::size_t at = page * kPageBytes + 8 * e;
            const IamEntry entry{iam::u32At(data, at), iam::u32At(data, at + 4)};
            // An entry with both fields zero is empty and is ignored here; an entry with offset 0
            // but a non-zero size makes the lowest offset 0 and ends the directory after its page.
            if (entry.offset != 0 || entry.size != 0) {
                lowest = seen ? std::min(lowest, entry.offset) : entry.offset;
                seen = true;
            }
            container.entries.push_back(entry);
        }
        if (seen && lowest <= pageEnd) break;
        // Pages that are all empty, or 64 pages that never reach the lowest offset, have no end to
        // find.
        if (!seen || page + 1 == kMaxPages) return makeError("IAM: unterminated page directory");
    }

    // Only trailing empty entries are dropped; empty entries between others stay, so every record
    // keeps its index.
    while (!container.entries.empty() && container.entries.back().offset == 0 && container.entries.back().size == 0) {
        container.entries.pop_back();
    }
    for (std::size_t i = 0; i < container.entries.size(); ++i) {
        const IamEntry& e = container.entries[i];
        // The sum is done in 64 bits so that a large offset plus size cannot wrap.
        if (std::uint64_t{e.offset} + e.size > data.size()) {
            return makeError("IAM: entry " + std::to_string(i) + " outside the file");
        }
    }
    return container;
}

Result<std::span<const std::uint8_t>> IamContainer::record(std::size_t index) const {
    if (index >= entries.size()) return makeError("IAM: entry " + std::to_string(index) + " does not exist");
    const IamEntry& e = entries[index];
    // An empty entry left between records is reported as empty rather than returned as a
    // zero-length view.
    if (e.offset == 0 && e.size == 0) return makeError("IAM: entry " + std::to_string(index) + " is empty");
    // parse() checked every entry against the file; check again in case the fields were edited.
    if (std::uint64_t{e.offset} + e.size > bytes.size()) {
        return makeError("IAM: entry " + std::to_string(index) + " outside the file");
    }
    return std::span<const std::uint8_t>(bytes).subspan(e.offset, e.size);
}

Result<std::span<const std::uint8_t>> fixedStrideRecord(std::span<const std::uint8_t> data, std::uint32_t stride,
                                                         std::uint32_t index, std::uint32_t size) {
    // Done in 64 bits: two 32-bit values multiplied, plus a 32-bit size, cannot wrap.
    const std::uint64_t at = std::uint64_t{stride} * index;
    if (at + size > data.size()) return makeError("IAM: entry " + std::to_string(index) + " outside the file");
    return data.subspan(static_cast<std::size_t>(at), size);
}

}  // namespace velmora::formats
