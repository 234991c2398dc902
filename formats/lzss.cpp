#include "formats/lzss.h"

#include <algorithm>
#include <cstring>

namespace velmora::formats {
namespace {

// The most one item can take from the input (token plus two distance bytes) and give to
// the output (length field 63 plus 3).
constexpr std::size_t kMaxItemInput = 3;
constexpr std::size_t kMaxItemOutput = 66;
constexpr std::size_t kItemsPerFlag = 8;

enum class Status { Ok, Overflow, Truncated, BadDistance };

// Repeats one byte; runs are short, so fixed-size stores beat a library call. Paired
// stores may overlap each other but stay inside [dst, dst + length).
inline void fill(std::uint8_t* dst, std::uint8_t value, std::size_t length) {
    const std::uint64_t word = 0x0101010101010101ULL * value;
    if (length >= 16) {
        std::uint8_t block[16];
        std::memcpy(block, &word, 8);
        std::memcpy(block + 8, &word, 8);
        std::size_t k = 0;
        for (; k + 16 <= length; k += 16) std::memcpy(dst + k, block, 16);
        if (k < length) std::memcpy(dst + length - 16, block, 16);
    } else if (length >= 8) {
        std::memcpy(dst, &word, 8);
        std::memcpy(dst + length - 8, &word, 8);
    } else if (length >= 4) {
        std::memcpy(dst, &word, 4);
        std::memcpy(dst + length - 4, &word, 4);
    } else {
        for (std::size_t k = 0; k < length; ++k) dst[k] = value;
    }
}

// Appends `length` bytes taken from `distance` bytes back (1 <= distance <= bytes already
// written). Short distances repeat bytes the copy itself writes, so they go byte by byte
// (distance 1 is a fill of the last byte); from 32 on, blocks of 32 bytes never overlap
// their source.
inline void copyBack(std::uint8_t* dst, std::size_t distance, std::size_t length) {
    const std::uint8_t* src = dst - distance;
    if (distance == 1) {
        fill(dst, *src, length);
    } else if (distance < 32) {
        for (std::size_t k = 0; k < length; ++k) dst[k] = src[k];
    } else {
        for (; length >= 32; length -= 32, dst += 32, src += 32) std::memcpy(dst, src, 32);
        // The rest is shorter than the distance, so its source lies wholly before it; the
        // paired fixed-size copies may overlap each other but write the same bytes.
        if (length >= 16) {
            std::memcpy(dst, src, 16);
            std::memcpy(dst + length - 16, src + length - 16, 16);
        } else if (length >= 8) {
            std::memcpy(dst, src, 8);
            std::memcpy(dst + length - 8, src + length - 8, 8);
        } else {
            for (std::size_t k = 0; k < length; ++k) dst[k] = src[k];
        }
    }
}

// One item. kChecked = false is only used where the caller has made sure that the input
// holds kMaxItemInput more bytes and the output has room for kMaxItemOutput more.
template <bool kChecked>
inline Status decodeItem(bool token, const std::uint8_t* in, std::size_t inSize, std::size_t& pos,
                         std::uint8_t* out, std::size_t outSize, std::size_t& produced) {
    if (!token) {
        if (kChecked && produced >= outSize) return Status::Overflow;
        out[produced++] = in[pos++];
        return Status::Ok;
    }
    const unsigned t = in[pos++];
    const std::size_t lengthField = t >> 2;
    std::size_t distance = 1;
    std::size_t length = lengthField + 3;
    switch (t & 3) {
        case 0:
            length = lengthField + 2;
            break;
        case 1:
            if (kChecked && inSize - pos < 1) return Status::Truncated;
            distance = std::size_t{in[pos]} + 1;
            pos += 1;
            break;
        case 2:
            if (kChecked && inSize - pos < 2) return Status::Truncated;
            distance = std::size_t{in[pos]} * 256 + in[pos + 1] + 1;
            pos += 2;
            break;
        default:
            if (kChecked && inSize - pos < 1) return Status::Truncated;
            distance = std::size_t{in[pos]} * 256;
            pos += 1;
            break;
    }
    // Kind 0 repeats the last byte; there always is one.
    if (distance == 0 || distance > produced) return Status::BadDistance;
    if (kChecked && outSize - produced < length) return Status::Overflow;
    copyBack(out + produced, distance, length);
    produced += length;
    return Status::Ok;
}

Error statusError(Status status) {
    switch (status) {
        case Status::Overflow:
            return Error{"LZSS: output overflow"};
        case Status::Truncated:
            return Error{"LZSS: truncated reference"};
        default:
            return Error{"LZSS: reference before start of output"};
    }
}

}  // namespace

Result<std::size_t> decompressLzss(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
    if (input.size() < 2) return Error{"LZSS: stream too short"};
    if (output.empty()) return Error{"LZSS: empty output buffer"};

    const std::uint8_t* in = input.data();
    const std::size_t inSize = input.size();
    std::uint8_t* out = output.data();
    const std::size_t outSize = output.size();

    out[0] = in[0];
    std::size_t produced = 1;
    if (inSize == 2) return produced;

    unsigned flags = in[1];
    std::size_t itemsLeft = kItemsPerFlag;
    std::size_t pos = 2;
    while (pos < inSize) {
        if (itemsLeft == kItemsPerFlag && inSize - pos >= kItemsPerFlag * kMaxItemInput &&
            outSize - produced >= kItemsPerFlag * kMaxItemOutput) {
            // A whole flag byte's items fit on both sides: no bounds checks inside.
            if (flags == 0) {
                std::memcpy(out + produced, in + pos, kItemsPerFlag);
                produced += kItemsPerFlag;
                pos += kItemsPerFlag;
                if (pos < inSize) flags = in[pos++];
                continue;
            }
            for (std::size_t k = 0; k < kItemsPerFlag; ++k) {
                const Status s = decodeItem<false>((flags & 0x80) != 0, in, inSize, pos, out, outSize, produced);
                if (s != Status::Ok) return statusError(s);
                flags <<= 1;
            }
            if (pos < inSize) flags = in[pos++];
            continue;
        }
        const Status s = decodeItem<true>((flags & 0x80) != 0, in, inSize, pos, out, outSize, produced);
        if (s != Status::Ok) return statusError(s);
        if (--itemsLeft == 0) {
            if (pos < inSize) {
                flags = in[pos++];
                itemsLeft = kItemsPerFlag;
            }
        } else {
            flags <<= 1;
        }
    }
    return produced;
}

}  // namespace velmora::formats
