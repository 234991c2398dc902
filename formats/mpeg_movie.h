#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "formats/plm_adapter.h"

namespace velmora::formats {

// An MPEG-1 movie held in memory, decoded by elapsed time into an RGBA picture and
// interleaved stereo float sound.
class MpegMovie {
public:
    static Result<std::unique_ptr<MpegMovie>> open(std::vector<std::uint8_t> bytes);

    MpegMovie(const MpegMovie&) = delete;
    MpegMovie& operator=(const MpegMovie&) = delete;
    ~MpegMovie();

    // Decodes `seconds` more of the movie; true when a new picture is in rgba(). Nothing
    // happens for zero or less.
    bool advance(double seconds);
    bool ended() const;

    int width() const { return width_; }
    int height() const { return height_; }
    double frameRate() const { return frameRate_; }
    int sampleRate() const { return sampleRate_; }  // 0 for a movie without sound
    // width x height x 4 bytes, row by row; alpha is 255 everywhere.
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }
    std::uint32_t framesDecoded() const { return framesDecoded_; }
    // The sound decoded since the last call, left and right interleaved.
    std::vector<float> takeAudio();

private:
    MpegMovie() = default;

    // Declared before the decoder, which reads these bytes in place until it is gone.
    std::vector<std::uint8_t> bytes_;
    std::unique_ptr<PlmDecoder> decoder_;
    int width_ = 0;
    int height_ = 0;
    int sampleRate_ = 0;
    double frameRate_ = 0.0;
    std::vector<std::uint8_t> rgba_;
    std::vector<float> audio_;
    std::uint32_t framesDecoded_ = 0;
    bool newFrame_ = false;
};

}  // namespace velmora::formats
