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

    // Translation key i; keys past the declared count come from the bytes that follow the
    // key array when the track keeps its source, else they are zero. Negative i is zero.
    std::array<float, 3> positionKey(long i) const;
};

struct AnimBank {
    std::uint32_t frameCount = 0;
    std::vector<AnimTrack> tracks;
    std::size_t byteExtent = 0;

    const AnimTrack* findTrack(std::uint32_t id) const;
};

// A bank whose first byte is at `offset` in `data`. `source`, when set, is the buffer that
// `data` views; its tracks then keep it.
Result<AnimBank> parseAnimBank(std::span<const std::uint8_t> data, std::size_t offset,
                               std::shared_ptr<const std::vector<std::uint8_t>> source);
Result<AnimBank> parse3da(std::span<const std::uint8_t> data);

namespace detail {

// Key arrays may overlap, so a small file can name the same bytes from any number of
// tracks (and containers can name one bank from any number of records). Each reader call
// therefore builds at most this much memory of tracks and keys, far above any real file.
inline constexpr std::uint64_t kDecodeBudgetBytes = 256u * 1024u * 1024u;

// parseAnimBank drawing on a budget shared by every bank of one container file.
Result<AnimBank> parseAnimBankWithBudget(std::span<const std::uint8_t> data, std::size_t offset,
                                         std::shared_ptr<const std::vector<std::uint8_t>> source,
                                         std::uint64_t& budget);

}  // namespace detail

}  // namespace velmora::formats
