/*
 * Parses arbitrary bytes as a morph file, using byte 16 as the track id and size % 7 - 3 (from -3
 * to 3) as the fallback. It then checks that the frame data fits inside the input and that the
 * track list matches its count, and queries frames, tracks and vertices up to one past their
 * counts.
 */
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/morph.h"

// Whatever the bytes, parsing and every query stay inside the file, and queries out of
// range give the neutral values.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using velmora::formats::parseMorph3dm;
    const std::uint32_t trackId = size > 16 ? data[16] : 0;
    const int fallback = static_cast<int>(size % 7) - 3;
    auto r = parseMorph3dm(std::vector<std::uint8_t>(data, data + size), trackId, fallback);
    if (!r.ok()) return 0;
    const auto& m = r.value();
    // A zero frame count skips the size check, whatever the data offset says.
    if (m.frameCount != 0 && m.dataOffset + m.frameCount * m.frameSize > size) std::abort();
    if (m.trackIds.size() != m.trackCount) std::abort();
    // The cap at eight keeps large frame counts from slowing a run; with frameCount 3 the loop
    // covers frames 0 to 3.
    const std::size_t frames = std::min<std::size_t>(m.frameCount + 1, 8);
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t t = 0; t <= m.trackCount; ++t) {
            const auto q = m.quaternion(f, t);
            if ((f >= m.frameCount || t >= m.trackCount) && q != std::array<float, 4>{1, 0, 0, 0}) std::abort();
        }
        const auto tr = m.translation(f);
        if ((f >= m.frameCount || !m.hasSelectedTrack()) && tr != std::array<float, 3>{}) std::abort();
        for (std::size_t i = 0; i <= m.vertexCount; ++i) {
            const auto v = m.vertex(f, i);
            if ((f >= m.frameCount || i >= m.vertexCount) && v != std::array<float, 6>{}) std::abort();
        }
    }
    return 0;
}
