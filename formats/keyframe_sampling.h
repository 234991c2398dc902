#pragma once

// Sampling of keyed paths and animation tracks. These are rotation helpers of the game
// side, kept with the formats library because they read its path and track types; like
// the other rotation helpers they keep the game's float/double split exactly.

#include <array>

#include "formats/anim_bank.h"
#include "formats/scx_path.h"

namespace velmora::game {

// Samples a scene-script path at `time` (in the keys' unit). Returns false, writing
// nothing, when the path has fewer than two keys or no key interval holds the time. At a
// key's own time that key's position is written whatever the mode; between keys the
// position is blended linearly only when `mode` is 1 and otherwise left as it was.
// `position` must point to storage; `rotation` may be null, otherwise it receives the
// blended rotation (the keys' quaternions mixed without normalising or taking the shorter
// arc).
bool interpolateKeyframeTrack(const formats::ScxPath& path, float time, std::array<float, 3>* position,
                              std::array<float, 9>* rotation, int mode);

// The sum of a track's per-frame position keys over the frame span from `from` to `to`,
// partial frames weighted by the part covered, turned by `rotation` as a row vector when
// one is given.
std::array<float, 3> interpolateTrackPosition(const formats::AnimTrack& track, const std::array<float, 9>* rotation,
                                              float from, float to);

}  // namespace velmora::game
