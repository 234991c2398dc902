/*
 * Turns the audio of a morph stream file into interleaved stereo 16-bit PCM, a piece at a time.
 * open() checks the size and picks the output rate from the first word. The first decode() then
 * reads the header, and each frame is entered through startFrame(), which skips the non-audio
 * records so the frame's audio slice begins at readOffset_. decodeIma() and decodeFilter() hand
 * that slice to the free codec routines, whose states carry across frame and call boundaries, then
 * charge what was used against bytesLeft_, frameAudioLeft_ and readOffset_. reset() rewinds all of
 * these so the next decode() reads the header again.
 */
#include "audio/adp_stream.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "audio/ima_tables.h"

namespace velmora::audio {

namespace {

// imaSample clamps the step index to 0..88, so the table's first and last entries are checked
// here.
static_assert(kImaStepTable[88] == 32767 && kImaStepTable[0] == 7);

// Channel counts and output bytes per input byte of formats 1 to 3.
constexpr std::uint32_t kFormatChannels[3] = {2, 1, 2};
// Mono gives 8 because each byte holds two codes and each code becomes one sample written to both
// channels, which is two 4-byte frames; stereo gives one frame per byte.
constexpr std::uint32_t kFormatOutputPerInput[3] = {4, 8, 4};

// Header words: format in the top byte and audio bytes per frame in the low 24 bits at 0, vertex
// count at 4, track count at 12, followed by the track ids.
constexpr std::uint32_t kHeaderBytes = 16;

Error truncatedHeader() { return makeError("ADP stream: truncated header"); }

std::int16_t clamp16(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp(v, std::int32_t{-32768}, std::int32_t{32767}));
}

// One IMA code: the difference has no step/8 term.
std::int16_t imaSample(std::uint8_t code, std::int16_t& predictor, std::int8_t& index) {
    // The three magnitude bits weigh step/4, step/2 and step, so the difference is step *
    // magnitude / 4 rounded down: step 16 with code 5 gives 20, code 13 gives -20. The index moves
    // by the code's table entry and stays within 0..88.
    const std::int32_t step = kImaStepTable[static_cast<std::size_t>(index)];
    std::int32_t diff = (step * (code & 7)) >> 2;
    if ((code & 8) != 0) diff = -diff;
    predictor = clamp16(predictor + diff);
    index = static_cast<std::int8_t>(std::clamp(index + kImaIndexTable[code & 15], 0, 88));
    return predictor;
}

// The block header of a filter block: false for filters 5 to 7.
bool takeHeader(std::uint8_t header, FilterState::Channel& channel) {
    // Above 0x4F the high nibble is 5 or more; callers test bit 7 as the end marker first. The
    // high nibble picks the prediction filter, the low nibble the right shift.
    if (header > 0x4F) return false;
    channel.filter = static_cast<std::uint8_t>(header >> 4);
    channel.shift = static_cast<std::uint8_t>(header & 15);
    return true;
}

std::int16_t filterSample(std::uint8_t nibble, FilterState::Channel& channel) {
    // Maps 0..7 to itself and 8..15 to -8..-1 (0xC gives 4 - 8 = -4). The value then moves into
    // the top nibble of 16 bits and shifts right by the block's shift: -4 * 4096 >> 2 is -4096.
    // Every product fits an int16.
    const std::int32_t signedNibble = static_cast<std::int32_t>(nibble ^ 8) - 8;
    const std::int32_t scaled = static_cast<std::int16_t>(signedNibble * 4096) >> channel.shift;
    const auto& filter = kAdpcmFilters[channel.filter];
    // Products in 64 bits: s1 and s2 keep the unclamped sums, which broken data can drive
    // far from the 16-bit range.
    const std::int64_t prediction =
        (static_cast<std::int64_t>(filter[0]) * channel.s1 + static_cast<std::int64_t>(filter[1]) * channel.s2) / 64;
    const std::int64_t sum = scaled + prediction;
    // s1 keeps the wider sum while only the returned sample saturates to 16 bits, so the next
    // prediction sees the unsaturated value.
    channel.s2 = channel.s1;
    channel.s1 = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(sum, -32768, 32767));
}

}  // namespace

void decodeImaMono(const std::uint8_t*& cursor, std::int16_t*& out, std::uint32_t outBytes, ImaState& state) {
    // One code, and so one frame, per turn. A byte's high nibble is used first, and its low nibble
    // waits in the state for the next frame, even across calls.
    for (std::uint32_t frames = (outBytes + 3) / 4; frames > 0; --frames) {
        std::uint8_t code;
        if (state.lowNibbleNext) {
            code = state.heldByte & 15;
            state.lowNibbleNext = false;
        } else {
            state.heldByte = *cursor++;
            code = static_cast<std::uint8_t>(state.heldByte >> 4);
            state.lowNibbleNext = true;
        }
        const std::int16_t sample = imaSample(code, state.predictorLeft, state.indexLeft);
        *out++ = sample;
        *out++ = sample;
    }
}

void decodeImaStereo(const std::uint8_t*& cursor, std::int16_t*& out, std::uint32_t outBytes, ImaState& state) {
    for (std::uint32_t frames = (outBytes + 3) / 4; frames > 0; --frames) {
        const std::uint8_t byte = *cursor++;
        *out++ = imaSample(static_cast<std::uint8_t>(byte >> 4), state.predictorLeft, state.indexLeft);
        *out++ = imaSample(static_cast<std::uint8_t>(byte & 15), state.predictorRight, state.indexRight);
    }
}

bool decodeFilterMono(const std::uint8_t*& cursor, std::int16_t*& out, std::uint32_t& outLeft, std::uint32_t& inLeft,
                      FilterState& state) {
    FilterState::Channel& channel = state.left;
    while (outLeft >= 4) {
        if (state.phase == 0) {
            if (inLeft == 0) return true;
            if ((*cursor & 0x80) != 0) return true;  // end of the audio
            if (!takeHeader(*cursor, channel)) return false;
            ++cursor;
            --inLeft;
            // A mono block yields 30 samples from 15 data bytes, so 16 input bytes give 120 output
            // bytes.
            state.phase = 30;
            continue;
        }
        std::uint8_t nibble;
        // Even phases (30, 28, ...) read a new byte and use its low nibble; the following odd
        // phase uses the high nibble without reading.
        if ((state.phase & 1) == 0) {
            if (inLeft == 0) return true;
            channel.heldByte = *cursor++;
            --inLeft;
            nibble = channel.heldByte & 15;
        } else {
            nibble = static_cast<std::uint8_t>(channel.heldByte >> 4);
        }
        --state.phase;
        const std::int16_t sample = filterSample(nibble, channel);
        *out++ = sample;
        *out++ = sample;
        outLeft -= 4;
    }
    return true;
}

bool decodeFilterStereo(const std::uint8_t*& cursor, std::int16_t*& out, std::uint32_t& outLeft, std::uint32_t& inLeft,
                        FilterState& state) {
    while (outLeft >= 2) {
        if (state.phase < 4) {
            // Phase 0 reads the left header, phase 2 the right one.
            if (inLeft == 0) return true;
            if ((*cursor & 0x80) != 0) return true;  // end of the audio
            if (!takeHeader(*cursor, state.phase < 2 ? state.left : state.right)) return false;
            ++cursor;
            --inLeft;
            // Headers move the phase from 0 to 2 and from 2 to 4, so phases 1 and 3 never occur.
            state.phase = state.phase < 2 ? 2 : 4;
            continue;
        }
        // From phase 4 to 63 the 60 samples alternate left (even) and right (odd). In each group
        // of four, the first two phases read a new byte per channel and use the low nibble, and
        // the next two use the high nibbles, so a stereo block is 32 input bytes.
        const bool right = (state.phase & 1) != 0;
        FilterState::Channel& channel = right ? state.right : state.left;
        const bool newByte = (state.phase & 2) == 0;
        // A left sample never starts without an input byte left, even when it needs none. A right
        // sample that only needs its held high nibble goes ahead.
        if (inLeft == 0 && (!right || newByte)) return true;
        std::uint8_t nibble;
        if (newByte) {
            channel.heldByte = *cursor++;
            --inLeft;
            nibble = channel.heldByte & 15;
        } else {
            nibble = static_cast<std::uint8_t>(channel.heldByte >> 4);
        }
        // After 63 the cycle returns to 0, where the next left header is due.
        state.phase = state.phase == 63 ? 0 : state.phase + 1;
        *out++ = filterSample(nibble, channel);
        outLeft -= 2;
    }
    return true;
}

Result<AdpStream> AdpStream::open(std::shared_ptr<const std::vector<std::uint8_t>> file, Config config,
                                  std::uint32_t trackId) {
    // Fewer than 16 bytes fails here, which keeps wordAt(0) below in range.
    if (!file || file->size() < kHeaderBytes) return truncatedHeader();
    AdpStream stream;
    stream.file_ = std::move(file);
    stream.config_ = config;
    stream.trackId_ = trackId;
    // Byte counts are 32-bit, so a larger file is walked as if it ended after 2^32 - 1 bytes.
    stream.bytesLeft_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(stream.file_->size(), std::numeric_limits<std::uint32_t>::max()));
    // Bits 25..31 equal to 1 means format byte 2 or 3, the filter formats, which play at
    // kFilterRate (3 >> 1 is 1). Other formats use the configured rate.
    stream.outputRate_ = (stream.wordAt(0) >> 25) == 1 ? kFilterRate : config.sampleRate;
    stream.channels_ = config.channels;
    // These values hold until readHeader(), which replaces both for formats 1 to 3.
    stream.outputPerInput_ = config.channels == 1 ? 8 : 4;
    return stream;
}

std::uint32_t AdpStream::wordAt(std::uint64_t offset) const {
    // Little-endian, with no bounds check: callers first make sure four bytes exist at offset.
    const std::uint8_t* p = file_->data() + offset;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void AdpStream::reset() {
    bytesLeft_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(file_->size(), std::numeric_limits<std::uint32_t>::max()));
    readOffset_ = 0;
    headerRead_ = false;
    format_ = 0;
    ima_ = {};
    filter_ = {};
    frameAudioLeft_ = 0;
    imaPartial_ = 0;
}

bool AdpStream::readSkip(std::uint32_t n) {
    if (bytesLeft_ < n) return false;
    bytesLeft_ -= n;
    readOffset_ += n;
    return true;
}

Result<bool> AdpStream::readHeader() {
    // The flag is set before any check, so decode() does not read a failing header again until
    // reset().
    headerRead_ = true;
    if (bytesLeft_ < kHeaderBytes) return truncatedHeader();
    const std::uint32_t first = wordAt(readOffset_);
    format_ = first >> 24;
    if (format_ >= 1 && format_ <= 3) {
        channels_ = kFormatChannels[format_ - 1];
        outputPerInput_ = kFormatOutputPerInput[format_ - 1];
    }
    audioBytesPerFrame_ = first & 0xFFFFFF;
    vertexCount_ = wordAt(readOffset_ + 4);
    trackCount_ = wordAt(readOffset_ + 12);
    if (vertexCount_ > kMaxVertices) return makeError("Game internal error : too much voices");
    if (trackCount_ > kMaxTracks) return makeError("Game internal error : too much tracks");
    // With at most 30 ids, 4 * trackCount_ cannot wrap.
    if (bytesLeft_ < kHeaderBytes + 4 * trackCount_) return makeError("ADP stream: truncated track ids");
    for (std::uint32_t t = 0; t < trackCount_; ++t) {
        // The last track whose id matches wins. With no match, selectedTrack_ keeps its value,
        // which is 0 for a new stream.
        if (wordAt(readOffset_ + kHeaderBytes + 4 * t) == trackId_) selectedTrack_ = t;
    }
    readSkip(kHeaderBytes + 4 * trackCount_);
    return true;
}

Result<bool> AdpStream::startFrame() {
    for (std::uint32_t t = 0; t < trackCount_; ++t) {
        // Each frame skips 16 bytes per track, 12 more for the selected one, then 24 per vertex:
        // two tracks and ten vertices skip 32 + 12 + 240 = 284 bytes. A selected index outside the
        // track count skips no 12-byte record.
        if (t == selectedTrack_ && !readSkip(12)) return makeError("ADP stream: truncated frame");
        if (!readSkip(16)) return makeError("ADP stream: truncated frame");
    }
    // The count is checked at the header, but a stream used after a failed header read
    // still walks with what it read: keep the product from wrapping.
    const std::uint64_t vertexBytes = static_cast<std::uint64_t>(vertexCount_) * 24;
    if (vertexBytes > bytesLeft_ || !readSkip(static_cast<std::uint32_t>(vertexBytes))) {
        return makeError("ADP stream: truncated frame");
    }
    frameAudioLeft_ = audioBytesPerFrame_;
    return true;
}

Result<std::uint32_t> AdpStream::decode(std::int16_t* out, std::uint32_t bytes) {
    bytes &= ~std::uint32_t{3};  // whole frames only: never write past what was asked
    if (!headerRead_) {
        auto header = readHeader();
        if (!header) return header.error();
    }
    // Formats 0 and 1 take the IMA path; every other value takes the filter path.
    return format_ <= 1 ? decodeIma(out, bytes) : decodeFilter(out, bytes);
}

Result<std::uint32_t> AdpStream::decodeIma(std::int16_t* out, std::uint32_t bytes) {
    // f is output bytes per input byte. imaPartial_ is output already made from an input byte not
    // yet fully used; it is nonzero only for mono, where one byte spans two frames.
    const std::uint64_t f = outputPerInput_;
    const std::uint64_t target = std::min<std::uint64_t>(bytes, f * bytesLeft_);
    std::uint64_t written = 0;
    while (written < target) {
        if (frameAudioLeft_ == 0) {
            auto started = startFrame();
            if (!started) {
                // A frame error after some output returns that output; only a call that produced
                // nothing reports the error.
                if (written > 0) break;
                return started.error();
            }
        }
        const std::uint64_t n = std::min({target - written, f * bytesLeft_ - imaPartial_,
                                          f * frameAudioLeft_ - imaPartial_});
        if (n == 0) break;
        const std::uint8_t* cursor = file_->data() + readOffset_;
        const std::uint8_t* const begin = cursor;
        std::int16_t* dst = out + written / 2;
        if (channels_ == 1) {
            decodeImaMono(cursor, dst, static_cast<std::uint32_t>(n), ima_);
        } else {
            decodeImaStereo(cursor, dst, static_cast<std::uint32_t>(n), ima_);
        }
        // The cursor moves when a byte's first nibble is read, so readOffset_ runs ahead of the
        // counters below while half a mono byte is pending.
        readOffset_ += static_cast<std::uint64_t>(cursor - begin);
        const std::uint64_t position = imaPartial_ + n;
        // Only fully used bytes are charged. For mono, n = 4 from partial 0 gives position 4, no
        // byte and partial 4; a following n = 12 gives position 16, two bytes and partial 0.
        const auto completed = static_cast<std::uint32_t>(position / f);
        bytesLeft_ -= completed;
        frameAudioLeft_ -= completed;
        imaPartial_ = static_cast<std::uint32_t>(position % f);
        written += n;
    }
    return static_cast<std::uint32_t>(written);
}

Result<std::uint32_t> AdpStream::decodeFilter(std::int16_t* out, std::uint32_t bytes) {
    // A mono block turns 16 bytes into 120 output bytes (7.5 per byte) and a stereo block 32 into
    // 120 (3.75). The truncated ratio of 7 or 3 keeps the budget at or under what full blocks of
    // the remaining input produce.
    const std::uint64_t perInput = (static_cast<std::uint64_t>(outputPerInput_) * 15) / 16;
    // Masking keeps whole frames: 7 per byte with 3 bytes left gives 21, cut to 20.
    const std::uint64_t budget = std::min<std::uint64_t>(bytes, perInput * bytesLeft_) & ~std::uint64_t{3};
    std::uint64_t written = 0;
    while (written < budget) {
        if (frameAudioLeft_ == 0) {
            auto started = startFrame();
            // Unlike the IMA path, a frame error is returned even when output was already written
            // in this call.
            if (!started) return started.error();
        }
        const std::uint64_t budgetLeft = budget - written;
        auto inLeft = static_cast<std::uint32_t>(
            std::min<std::uint64_t>({budgetLeft, frameAudioLeft_, bytesLeft_}));
        auto outLeft = static_cast<std::uint32_t>(budgetLeft);
        const std::uint32_t inBefore = inLeft;
        const std::uint32_t outBefore = outLeft;
        const std::uint8_t* cursor = file_->data() + readOffset_;
        std::int16_t* dst = out + written / 2;
        const bool ok = channels_ == 1 ? decodeFilterMono(cursor, dst, outLeft, inLeft, filter_)
                                       : decodeFilterStereo(cursor, dst, outLeft, inLeft, filter_);
        if (!ok) return makeError("ADP stream: invalid filter");
        const std::uint32_t read = inBefore - inLeft;
        const std::uint32_t wrote = outBefore - outLeft;
        bytesLeft_ -= read;
        frameAudioLeft_ -= read;
        readOffset_ += read;
        // A turn that neither reads nor writes, such as one at an end marker, ends the call with
        // an error instead of turning again.
        if (read == 0 && wrote == 0) return makeError("ADP stream: final block (the original loops forever)");
        written += wrote;
    }
    return static_cast<std::uint32_t>(written);
}

}  // namespace velmora::audio
