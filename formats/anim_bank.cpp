/*
 * Decodes an animation bank found at an offset in a buffer: an 8-byte header with frame count and
 * track count, then 40-byte track entries, each holding an id, a 20-byte name and count/offset
 * pairs for translation and rotation keys, with offsets measured from the bank start. The decoded
 * size is estimated and charged to the caller's budget before any key array is allocated, and
 * byteExtent records the furthest byte the bank uses. parseAnimBank and parse3da start a fresh
 * budget; ANI parsing passes its running one.
 */
#include "formats/anim_bank.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "formats/le_bytes.h"

namespace velmora::formats {

namespace {

constexpr std::uint64_t kTrackEntryBytes = 40;
constexpr std::uint64_t kTranslationKeyBytes = 12;
constexpr std::uint64_t kRotationKeyBytes = 16;

// Clamps at the largest value instead of wrapping, so a huge total still exceeds every budget.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    return a > kMax - b ? kMax : a + b;
}

// What the tracks will take in memory, counting only the key arrays that lie inside the
// bank (the others fail the parse anyway, with their own message).
std::uint64_t decodedSize(const std::uint8_t* base, std::uint64_t remaining, std::uint32_t trackCount) {
    std::uint64_t total = sizeof(AnimTrack) * std::uint64_t{trackCount};
    for (std::uint32_t i = 0; i < trackCount; ++i) {
        const std::uint8_t* entry = base + 8 + kTrackEntryBytes * i;
        // The key size is 64-bit, so 12 or 16 times any 32-bit count cannot overflow.
        const std::uint64_t translations = kTranslationKeyBytes * le::u32(entry + 24);
        if (le::u32(entry + 28) != 0 && le::fits(remaining, le::u32(entry + 28), translations)) {
            total = saturatingAdd(total, translations);
        }
        const std::uint64_t rotations = kRotationKeyBytes * le::u32(entry + 32);
        if (le::u32(entry + 36) != 0 && le::fits(remaining, le::u32(entry + 36), rotations)) {
            total = saturatingAdd(total, rotations);
        }
    }
    return total;
}

}  // namespace

const AnimTrack* AnimBank::findTrack(std::uint32_t id) const {
    for (const AnimTrack& track : tracks) {
        if (track.id == id) return &track;
    }
    return nullptr;
}

namespace detail {

Result<AnimBank> parseAnimBankWithBudget(std::span<const std::uint8_t> data, std::size_t offset,
                                         std::shared_ptr<const std::vector<std::uint8_t>> source,
                                         std::uint64_t& budget) {
    if (!le::fits(data.size(), offset, 8)) return Error{"Animation bank: truncated header"};
    const std::uint8_t* base = data.data() + offset;
    const std::uint64_t remaining = data.size() - offset;

    AnimBank bank;
    bank.frameCount = le::u32(base);
    const std::uint32_t trackCount = le::u32(base + 4);
    // remaining is at least 8 after the header check; dividing keeps trackCount * 40 from
    // overflowing.
    if ((remaining - 8) / kTrackEntryBytes < trackCount) return Error{"Animation bank: truncated track table"};

    // Starts at the end of the track table and only grows: two tracks give 8 + 80 = 88, and 3
    // translation keys at offset 200 raise it to 236.
    std::uint64_t extent = 8 + kTrackEntryBytes * trackCount;
    const std::uint64_t cost = decodedSize(base, remaining, trackCount);
    // Charged once for the whole bank, before any allocation; a refused bank leaves the budget
    // unchanged.
    if (cost > budget) return Error{"Animation bank: keys exceed the decoding limit"};
    budget -= cost;
    bank.tracks.reserve(trackCount);

    for (std::uint32_t i = 0; i < trackCount; ++i) {
        const std::uint8_t* entry = base + 8 + kTrackEntryBytes * i;
        const std::string prefix = "Animation bank: track " + std::to_string(i) + ": ";
        AnimTrack track;
        track.id = le::u32(entry);
        track.name = le::text(entry + 4, 20);

        const std::uint32_t translationCount = le::u32(entry + 24);
        const std::uint32_t translationOffset = le::u32(entry + 28);
        // An offset of 0 means no keys; the count is then ignored and the array stays empty.
        if (translationOffset != 0) {
            const std::uint64_t bytes = kTranslationKeyBytes * translationCount;
            if (!le::fits(remaining, translationOffset, bytes)) {
                return Error{prefix + "translation keys outside the bank"};
            }
            track.translationKeys.resize(translationCount);
            const std::uint8_t* p = base + translationOffset;
            for (auto& key : track.translationKeys) {
                key = le::vec3(p);
                p += kTranslationKeyBytes;
            }
            if (source) {
                track.source = source;
                // sourceOffset counts from the start of data, not from the start of the bank.
                track.sourceOffset = offset + translationOffset;
            }
            extent = std::max(extent, translationOffset + bytes);
        }

        const std::uint32_t rotationCount = le::u32(entry + 32);
        const std::uint32_t rotationOffset = le::u32(entry + 36);
        if (rotationOffset != 0) {
            const std::uint64_t bytes = kRotationKeyBytes * rotationCount;
            if (!le::fits(remaining, rotationOffset, bytes)) {
                return Error{prefix + "rotation keys outside the bank"};
            }
            track.rotationKeys.resize(rotationCount);
            const std::uint8_t* p = base + rotationOffset;
            for (auto& key : track.rotationKeys) {
                key = {le::f32(p), le::f32(p + 4), le::f32(p + 8), le::f32(p + 12)};
                p += kRotationKeyBytes;
            }
            extent = std::max(extent, rotationOffset + bytes);
        }

        bank.tracks.push_back(std::move(track));
    }

    bank.byteExtent = static_cast<std::size_t>(extent);
    return bank;
}

}  // namespace detail

Result<AnimBank> parseAnimBank(std::span<const std::uint8_t> data, std::size_t offset,
                               std::shared_ptr<const std::vector<std::uint8_t>> source) {
    std::uint64_t budget = detail::kDecodeBudgetBytes;
    return detail::parseAnimBankWithBudget(data, offset, std::move(source), budget);
}

// A 3DA file is one bank starting at byte 0, with no source buffer recorded.
Result<AnimBank> parse3da(std::span<const std::uint8_t> data) { return parseAnimBank(data, 0, {}); }

}  // namespace velmora::formats
