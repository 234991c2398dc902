#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace velmora::formats {

// The movie reader is written against pl_mpeg's decoder interface; this offers that
// interface on FFmpeg's libavformat/libavcodec/libswscale. Only MPEG program streams
// with MPEG-1 video and MP2 audio are read, and only from memory, as pl_mpeg reads them:
// a stream whose video is MPEG-2 (or anything but MPEG-1) has no headers, and neither has
// one whose picture is wider or taller than 4095 pixels, MPEG-1's own limit. A picture
// size that changes inside the stream is never decoded beyond that limit either.

class PlmDecoder;

// A decoded picture, valid during the video callback only.
class PlmFrame {
public:
    int width = 0;
    int height = 0;
    double time = 0.0;

    // Writes the picture as red, green, blue, alpha (255) bytes, `stride` bytes per row;
    // dest holds at least height rows.
    void toRgba(std::uint8_t* dest, int stride) const;

private:
    friend class PlmDecoder;
    const PlmDecoder* owner_ = nullptr;
};

// A block of decoded sound, valid during the audio callback only.
struct PlmSamples {
    double time = 0.0;
    unsigned count = 0;                  // samples per channel
    const float* interleaved = nullptr;  // count x 2 floats, left then right
};

class PlmDecoder {
public:
    using VideoCallback = std::function<void(const PlmFrame&)>;
    using AudioCallback = std::function<void(const PlmSamples&)>;

    // Reads `memory` in place: it must outlive the decoder, which neither copies nor frees
    // it. Null when no decoder can be set up over it.
    static std::unique_ptr<PlmDecoder> createWithMemory(std::span<const std::uint8_t> memory);
    ~PlmDecoder();
    PlmDecoder(const PlmDecoder&) = delete;
    PlmDecoder& operator=(const PlmDecoder&) = delete;

    // A video stream with its sequence header (size and frame rate) was found.
    bool hasHeaders() const;
    int width() const;
    int height() const;
    double framerate() const;
    int numAudioStreams() const;
    // Of the selected audio stream; 0 without one.
    int samplerate() const;

    // Looks through the first `probesize` bytes for streams that the start of the movie
    // did not show; true when it found any. Meant for before the first decode: it starts
    // the movie over.
    bool probe(std::size_t probesize);
    void setAudioEnabled(bool enabled);
    void setAudioStream(int index);
    void setVideoDecodeCallback(VideoCallback callback);
    void setAudioDecodeCallback(AudioCallback callback);

    // Decodes pictures and sound up to `seconds` past the current time, calling the
    // callbacks; once every stream has run dry at the end of the input, the movie ends.
    void decode(double seconds);
    bool hasEnded() const;

private:
    friend class PlmFrame;
    struct Impl;
    PlmDecoder();
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::formats
