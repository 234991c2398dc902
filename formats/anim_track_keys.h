#pragma once

#include <cstddef>

#include "formats/anim_bank.h"

namespace velmora::formats {

// The first frame step from which AnimTrack::positionKey reads nothing but zeros: the
// declared keys, or as many whole keys as the track's source buffer holds past its key
// array, whichever is more. Lets callers that sum keys over a frame span stop early.
std::size_t positionKeyLimit(const AnimTrack& track);

}  // namespace velmora::formats
