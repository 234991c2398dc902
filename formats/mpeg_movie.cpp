/*
 * Opens an in-memory MPEG-1 movie through the PlmDecoder adapter, checks its sequence header and
 * sets up an opaque RGBA picture buffer. It then registers callbacks that the decoder calls from
 * inside advance(): the video callback overwrites the picture, and the audio callback appends
 * samples until takeAudio() drains them. The callbacks capture a raw pointer to the heap-allocated
 * movie, which is why open() returns it inside a unique_ptr.
 */
#include "formats/mpeg_movie.h"

#include <utility>

namespace velmora::formats {
namespace {

constexpr std::size_t kMinimumSize = 16;
constexpr std::size_t kAudioProbeSize = 0x100000;

}  // namespace

MpegMovie::~MpegMovie() = default;

Result<std::unique_ptr<MpegMovie>> MpegMovie::open(std::vector<std::uint8_t> bytes) {
    if (bytes.size() < kMinimumSize) return makeError("MPEG: file too short");
    // Plain new is used because the constructor is private and std::make_unique cannot reach it.
    std::unique_ptr<MpegMovie> movie(new MpegMovie());
    movie->bytes_ = std::move(bytes);
    // The decoder is built over the member buffer, not over the parameter that the move has just
    // emptied.
    movie->decoder_ = PlmDecoder::createWithMemory(movie->bytes_);
    if (!movie->decoder_) return makeError("MPEG: unreadable stream");
    PlmDecoder& decoder = *movie->decoder_;
    if (!decoder.hasHeaders() || decoder.width() <= 0 || decoder.height() <= 0) {
        return makeError("MPEG: no video sequence header");
    }
    movie->width_ = decoder.width();
    movie->height_ = decoder.height();
    movie->frameRate_ = decoder.framerate();
    const std::size_t pixels = static_cast<std::size_t>(movie->width_) * static_cast<std::size_t>(movie->height_);
    movie->rgba_.assign(pixels * 4, 0);
    // Sets every fourth byte, starting at index 3, which is each pixel's alpha.
    for (std::size_t i = 3; i < movie->rgba_.size(); i += 4) movie->rgba_[i] = 255;

    // Some movies only show their sound stream after the first packets.
    if (decoder.numAudioStreams() == 0) decoder.probe(kAudioProbeSize);
    // Without a stream or a positive rate, sound is turned off and sampleRate_ stays 0.
    if (decoder.numAudioStreams() == 0 || decoder.samplerate() <= 0) {
        decoder.setAudioEnabled(false);
    } else {
        decoder.setAudioEnabled(true);
        decoder.setAudioStream(0);
        movie->sampleRate_ = decoder.samplerate();
    }

    MpegMovie* self = movie.get();
    decoder.setVideoDecodeCallback([self](const PlmFrame& frame) {
        // A picture whose size differs from the header is skipped, so rgba_ is only written with
        // pictures that match its allocation.
        if (frame.width != self->width_ || frame.height != self->height_) return;
        frame.toRgba(self->rgba_.data(), self->width_ * 4);
        ++self->framesDecoded_;
        self->newFrame_ = true;
    });
    decoder.setAudioDecodeCallback([self](const PlmSamples& samples) {
        // count stereo frames, so 2 * count floats are appended.
        self->audio_.insert(self->audio_.end(), samples.interleaved,
                            samples.interleaved + 2 * static_cast<std::size_t>(samples.count));
    });
    return movie;
}

bool MpegMovie::advance(double seconds) {
    // Cleared first, so the result is true only if the video callback fired during this call.
    newFrame_ = false;
    if (seconds > 0.0) decoder_->decode(seconds);
    return newFrame_;
}

bool MpegMovie::ended() const { return decoder_->hasEnded(); }

std::vector<float> MpegMovie::takeAudio() { return std::exchange(audio_, {}); }

}  // namespace velmora::formats
