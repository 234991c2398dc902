#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/mpeg_movie.h"

// Whatever the bytes, a movie opens or is refused, decodes a bounded stretch without
// leaving its buffers, and keeps its picture opaque and its sound in stereo pairs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto r = velmora::formats::MpegMovie::open(std::vector<std::uint8_t>(data, data + size));
    if (!r.ok()) return 0;
    auto& movie = *r.value();
    if (movie.width() <= 0 || movie.height() <= 0 || movie.frameRate() <= 0.0) std::abort();
    const std::size_t bytes = static_cast<std::size_t>(movie.width()) * static_cast<std::size_t>(movie.height()) * 4;
    if (movie.rgba().size() != bytes) std::abort();
    for (int step = 0; step < 12 && !movie.ended(); ++step) {
        const std::uint32_t before = movie.framesDecoded();
        const bool fresh = movie.advance(0.1);
        if (fresh != (movie.framesDecoded() != before)) std::abort();
        if (movie.takeAudio().size() % 2 != 0) std::abort();
    }
    for (std::size_t i = 3; i < bytes; i += 4) {
        if (movie.rgba()[i] != 255) std::abort();
    }
    return 0;
}
