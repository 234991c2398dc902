#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace velmora::formats {

// One node's keyframes: a translation step and a rotation per frame.
struct AnimTrack {
    std::uint32_t id = 0;
    std::string name;
    std::vector<std::array<float, 3>> translationKeys;
    // Only banks read from move graphs keep their bytes: their position keys may be read
    // past the declared key count.
    std::shared_ptr<const std::vector<std::uint8_t>> source;
    std::size_t sourceOffset = 0;
    std::vector<std::array<float, 4>> rotationKeys;  // w, x, y, z

    std::array<float, 3> positionKey(long i) const;
};

struct AnimBank {
    std::uint32_t frameCount = 0;
    std::vector<AnimTrack> tracks;
    std::size_t byteExtent = 0;

    const AnimTrack* findTrack(std::uint32_t id) const;
};

Result<AnimBank> parseAnimBank(std::span<const std::uint8_t> data, std::size_t offset,
                               std::shared_ptr<const std::vector<std::uint8_t>> source);
Result<AnimBank> parse3da(std::span<const std::uint8_t> data);

}  // namespace velmora::formats
