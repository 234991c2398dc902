#pragma once

// The choices the game view's frame makes before it touches the GPU: the supersampling
// factor, the multisample count, the scene entries drawn and the colours the scene pass
// clears and fogs with. Kept apart from the GPU work so that they can be checked alone.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace velmora::game {
class SceneGraph;
}

namespace velmora::debug {

// Largest side of any target and most samples in one frame.
inline constexpr std::uint64_t kMaxTargetSide = 16384;
inline constexpr std::uint64_t kMaxFrameSamples = 64ull * 1024 * 1024;

// The supersampling factor for a w x h frame: the setting read as 4, 2 or 1 (a value in
// between is taken down to the one below it, so that the resolve always averages whole
// 2 x 2 blocks), halved while a side or the sample total would be too large. 1 for an
// empty frame.
int supersampleFactorFor(int setting, std::uint32_t width, std::uint32_t height);

// The multisample count for a scene of sw x sh pixels: the setting (above 8 read as 8),
// halved until the device takes it for every target format and the frame's samples fit;
// 1 means none, and always none when a side is over kMaxTargetSide (a guard added here).
int msaaSamplesFor(int setting, std::uint64_t sceneWidth, std::uint64_t sceneHeight,
                   const std::function<bool(int)>& supported);

// The scene entries of the world view in drawing order: the active-scene chain from its
// last area to its first, each area found in entry 1 before entry 0, an entry taken only
// while it is loaded. Callers stop after two entries that could be prepared.
std::vector<int> chainEntries(const game::SceneGraph& graph);

// Whether the entry is loaded and shown (in the active chain).
bool entryActive(const game::SceneGraph& graph, int entry);

// An area colour (0x00BBGGRR) as GPU colour channels.
std::array<float, 3> colourOfArea(std::uint32_t bbggrr);
// The grey of the fog with greyscale drawing: (R 299 + G 587 + B 114) / 1000 in all three.
std::array<float, 3> greyFog(std::uint32_t bbggrr);
// The grey a greyscale frame clears to: every channel taken to 6 bits, weighted, and spread
// back over 8 bits.
std::array<float, 3> greyClearColour(const std::array<float, 3>& colour);

}  // namespace velmora::debug
