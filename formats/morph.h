#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"

namespace velmora::formats {

// A morph stream (the lip-sync .3dm files and the ADP music and voice files share it):
// fixed-size frames, each with one rotation per track, the translation of one selected
// track, the morph vertices and a slice of audio bytes that this reader leaves alone.
struct Morph3dm {
    std::uint32_t format = 0;              // audio format code (header bits 24 to 31)
    std::uint32_t audioBytesPerFrame = 0;  // header bits 0 to 23
    std::uint32_t vertexCount = 0;
    std::uint32_t spare = 0;
    std::uint32_t trackCount = 0;
    std::vector<std::uint32_t> trackIds;
    // Negative or not below trackCount: no track is selected, and the frames are read as
    // if the translation were absent.
    std::int32_t selectedTrack = -1;
    std::size_t frameSize = 0;
    std::size_t frameCount = 0;
    std::size_t dataOffset = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;

    bool hasSelectedTrack() const;

    // (w, x, y, z); the identity for a frame or track out of range.
    std::array<float, 4> quaternion(std::size_t frame, std::size_t track) const;
    // The selected track's translation; zeros out of range or with no selected track.
    std::array<float, 3> translation(std::size_t frame) const;
    // Position then normal; zeros out of range.
    std::array<float, 6> vertex(std::size_t frame, std::size_t index) const;
};

// The last track whose id equals trackId is selected; when none does, fallbackIndex is.
Result<Morph3dm> parseMorph3dm(std::vector<std::uint8_t> bytes, std::uint32_t trackId, int fallbackIndex);

}  // namespace velmora::formats
