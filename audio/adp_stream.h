#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"

namespace velmora::audio {

// IMA ADPCM decoding state. There are no block headers: predictors and step indexes start
// at zero with the stream and run on across frames and calls.
struct ImaState {
    std::int16_t predictorLeft = 0;  // also the only channel of a mono stream
    std::int16_t predictorRight = 0;
    std::int8_t indexLeft = 0;  // 0..88
    std::int8_t indexRight = 0;
    bool lowNibbleNext = false;  // mono: the held byte's low nibble is still unused
    std::uint8_t heldByte = 0;
};

// Filter ADPCM decoding state: the position in the current block and, per channel (left
// or only channel first), the last two samples, the block's shift and filter and the data
// byte whose high nibble is still to come. A block may continue in the next frame's audio.
struct FilterState {
    struct Channel {
        std::int32_t s1 = 0;
        std::int32_t s2 = 0;
        std::uint8_t shift = 0;   // 0..15
        std::uint8_t filter = 0;  // 0..4
        std::uint8_t heldByte = 0;
    };
    // Mono: samples left in the block (0..30, 0 = a header comes next). Stereo: position
    // 0..63 in the two-channel block cycle.
    std::uint32_t phase = 0;
    Channel left;
    Channel right;
};

// The codec routines. Each reads from `cursor` (advancing it), writes interleaved stereo
// 16-bit samples through `out` (advancing it) and keeps everything else in the state, so
// it can stop after any value and resume in the next call.
//
// IMA: writes (outBytes + 3) / 4 frames; the caller makes sure the input holds them.
void decodeImaMono(const std::uint8_t*& cursor, std::int16_t*& out, std::uint32_t outBytes, ImaState& state);
void decodeImaStereo(const std::uint8_t*& cursor, std::int16_t*& out, std::uint32_t outBytes, ImaState& state);
// Filter: stops when `outLeft` reaches 0, when a byte is needed and `inLeft` is 0, or at an
// end marker (a header byte with bit 7 set, left unread); both counts are updated. False
// only for a block header naming filter 5, 6 or 7.
bool decodeFilterMono(const std::uint8_t*& cursor, std::int16_t*& out, std::uint32_t& outLeft,
                      std::uint32_t& inLeft, FilterState& state);
bool decodeFilterStereo(const std::uint8_t*& cursor, std::int16_t*& out, std::uint32_t& outLeft,
                        std::uint32_t& inLeft, FilterState& state);

// The audio of a morph stream file (ADP music and voices, the voice of a speech file) as
// interleaved stereo 16-bit PCM, decoded a piece at a time.
//
// The file walks frame by frame: for each track a 12-byte record before the selected
// track's 16-byte one (every track has the 16-byte record), the morph vertices, then the
// frame's slice of one continuous ADPCM bit stream. The decoder skips everything but the
// audio and reads the audio in place from the shared bytes.
//
// Opened on the main thread and moved into the sound device; from then on only the mixer
// uses it. After a failed decode it is used again only through reset().
class AdpStream {
public:
    struct Config {
        std::uint32_t sampleRate = 0;  // Hz
        std::uint32_t channels = 0;    // 1 or 2
        std::uint32_t frameRate = 0;   // kept; decoding does not use it
    };

    static constexpr std::uint32_t kFilterRate = 21600;
    static constexpr std::uint32_t kMaxVertices = 200;
    static constexpr std::uint32_t kMaxTracks = 30;

    static Result<AdpStream> open(std::shared_ptr<const std::vector<std::uint8_t>> file, Config config,
                                  std::uint32_t trackId);

    // Writes up to `bytes` bytes (rounded down to whole 4-byte frames) at `out`; the count
    // written, 0 once the data is used up.
    Result<std::uint32_t> decode(std::int16_t* out, std::uint32_t bytes);
    // Back to the start of the file, with fresh codec states.
    void reset();

    // The container walk that decode() drives.
    Result<bool> readHeader();
    Result<bool> startFrame();
    bool readSkip(std::uint32_t n);

    std::uint32_t outputRate() const { return outputRate_; }
    std::uint32_t format() const { return format_; }
    std::uint32_t channels() const { return channels_; }
    std::uint32_t bytesLeft() const { return bytesLeft_; }
    std::uint32_t selectedTrack() const { return selectedTrack_; }
    const Config& config() const { return config_; }
    const ImaState& imaState() const { return ima_; }
    const FilterState& filterState() const { return filter_; }

private:
    AdpStream() = default;

    Result<std::uint32_t> decodeIma(std::int16_t* out, std::uint32_t bytes);
    Result<std::uint32_t> decodeFilter(std::int16_t* out, std::uint32_t bytes);
    std::uint32_t wordAt(std::uint64_t offset) const;

    std::shared_ptr<const std::vector<std::uint8_t>> file_;
    Config config_;
    std::uint32_t trackId_ = 0;
    std::uint32_t outputRate_ = 0;
    std::uint32_t format_ = 0;
    ImaState ima_;
    FilterState filter_;
    std::uint32_t channels_ = 0;
    std::uint32_t outputPerInput_ = 0;
    std::uint32_t bytesLeft_ = 0;
    bool headerRead_ = false;
    std::uint32_t frameAudioLeft_ = 0;
    std::uint32_t imaPartial_ = 0;
    std::uint64_t readOffset_ = 0;
    std::uint32_t audioBytesPerFrame_ = 0;
    std::uint32_t vertexCount_ = 0;
    std::uint32_t trackCount_ = 0;
    std::uint32_t selectedTrack_ = 0;
};

}  // namespace velmora::audio
