#include "formats/anim_track_keys.h"

#include "formats/le_bytes.h"

#include <algorithm>
#include <cstdint>

namespace velmora::formats {

namespace {

constexpr std::size_t kPositionKeyBytes = 12;

// Whole keys readable in the source buffer from the track's first key on.
std::size_t sourceKeyCount(const AnimTrack& track) {
    if (!track.source || track.sourceOffset > track.source->size()) return 0;
    return (track.source->size() - track.sourceOffset) / kPositionKeyBytes;
}

}  // namespace

std::array<float, 3> AnimTrack::positionKey(long i) const {
    if (i < 0) return {0.0f, 0.0f, 0.0f};
    const auto index = static_cast<std::uint64_t>(i);
    if (index < translationKeys.size()) return translationKeys[static_cast<std::size_t>(index)];
    // Move-graph banks are read past their declared keys, into the bytes that follow the
    // key array, as the game did; never past the buffer.
    if (index < sourceKeyCount(*this)) {
        const std::uint8_t* p = source->data() + sourceOffset + static_cast<std::size_t>(index) * kPositionKeyBytes;
        return le::vec3(p);
    }
    return {0.0f, 0.0f, 0.0f};
}

std::size_t positionKeyLimit(const AnimTrack& track) {
    return std::max(track.translationKeys.size(), sourceKeyCount(track));
}

}  // namespace velmora::formats
