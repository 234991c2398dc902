#include "formats/lzss.h"

#include <bit>
#include <cstring>

namespace velmora::formats {
namespace {

// The most one item can take from the input (token plus two distance bytes) and give to
// the output (length field 63 plus 3).
constexpr std::size_t kMaxItemInput = 3;
constexpr std::size_t kMaxItemOutput = 66;
constexpr std::size_t kItemsPerFlag = 8;

// A whole flag byte's items decode without bounds checks once both sides have room for
// their worst case. Its stores are wide: they may run up to kOverrun bytes past the item
// that makes them, and its loads up to kOverread bytes past the group's last item.
constexpr std::size_t kOverrun = 48;
constexpr std::size_t kOverread = 16;
constexpr std::size_t kGroupInput = kItemsPerFlag * kMaxItemInput;
constexpr std::size_t kGroupOutput = kItemsPerFlag * kMaxItemOutput + kOverrun;
// Input that must remain after a group before it takes the unchecked path. Every item
// writes at least as many bytes as it reads (a literal one for one, a run two or more from
// one, a copy three or more from two or three), and a flag byte comes with eight items, so
// a stream that decodes to its end turns that much input into at least kOverrun more
// output bytes: a store past an item's end only lands on bytes a later item writes again,
// and on success nothing past the returned count is touched.
constexpr std::size_t kTrailingInput = 128;
static_assert((kTrailingInput - 2) * kItemsPerFlag / (kItemsPerFlag + 1) >= kOverrun);
static_assert(kTrailingInput >= kOverread);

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
// written), writing nothing past them. Short distances repeat bytes the copy itself
// writes, so they go byte by byte (distance 1 is a fill of the last byte); from 32 on,
// blocks of 32 bytes never overlap their source.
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

// Rows of 16 equal bytes, one per byte value: a run stores its row.
struct RunRows {
    std::uint8_t rows[256][16];
    constexpr RunRows() : rows{} {
        for (unsigned v = 0; v < 256; ++v)
            for (unsigned k = 0; k < 16; ++k) rows[v][k] = static_cast<std::uint8_t>(v);
    }
};
constexpr RunRows kRunRows;

// The same copy in whole blocks, for the unchecked path: it may write up to kOverrun
// bytes past `length`. A block never reads bytes that it or a later block writes: from
// distance 16 on the source of a 16-byte block lies wholly before it, from 8 on that of an
// 8-byte block, and a run stores its row. Below 8, the first 8 bytes go one at a time;
// after them the output repeats with the distance's period, so the rest may be read from
// the first multiple of the distance that is 8 or more, which still lies inside the
// repeated bytes.
inline void copyBackWide(std::uint8_t* dst, std::size_t distance, std::size_t length) {
    if (distance - 2 < 14) {
        std::uint8_t* const end = dst + length;
        const std::uint8_t* src = dst - distance;
        if (distance < 8) {
            // Multiples of the distances 2 to 7 that are 8 or more and at most 8 + distance.
            static constexpr std::uint8_t kPeriodAtLeast8[8] = {0, 0, 8, 9, 8, 10, 12, 14};
            for (std::size_t k = 0; k < 8; ++k) dst[k] = src[k];
            dst += 8;
            src = dst - kPeriodAtLeast8[distance];
        }
        while (dst < end) {
            std::memcpy(dst, src, 8);
            dst += 8;
            src += 8;
        }
        return;
    }
    // Distance 1 or from 16 on: two blocks, or five for anything longer than 32 (up to
    // kMaxItemOutput), rather than a loop whose count flat pictures' long items would
    // keep changing. The blocks all start at a multiple of 16 from the item's start, so
    // that a later copy's loads mostly find their bytes in single earlier stores.
    static_assert(5 * 16 >= kMaxItemOutput && 5 * 16 - 33 <= kOverrun && 2 * 16 - 1 <= kOverrun);
    if (distance == 1) {
        const std::uint8_t* row = kRunRows.rows[dst[-1]];
        std::memcpy(dst, row, 16);
        std::memcpy(dst + 16, row, 16);
        if (length <= 32) return;
        std::memcpy(dst + 32, row, 16);
        std::memcpy(dst + 48, row, 16);
        std::memcpy(dst + 64, row, 16);
        return;
    }
    const std::uint8_t* src = dst - distance;
    std::memcpy(dst, src, 16);
    std::memcpy(dst + 16, src + 16, 16);
    if (length <= 32) return;
    std::memcpy(dst + 32, src + 32, 16);
    std::memcpy(dst + 48, src + 48, 16);
    std::memcpy(dst + 64, src + 64, 16);
}

// One item with every bound checked, for the ends of the buffers.
inline Status decodeItem(bool token, const std::uint8_t* in, std::size_t inSize, std::size_t& pos, std::uint8_t* out,
                         std::size_t outSize, std::size_t& produced) {
    if (!token) {
        if (produced >= outSize) return Status::Overflow;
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
            if (inSize - pos < 1) return Status::Truncated;
            distance = std::size_t{in[pos]} + 1;
            pos += 1;
            break;
        case 2:
            if (inSize - pos < 2) return Status::Truncated;
            distance = std::size_t{in[pos]} * 256 + in[pos + 1] + 1;
            pos += 2;
            break;
        default:
            if (inSize - pos < 1) return Status::Truncated;
            distance = std::size_t{in[pos]} * 256;
            pos += 1;
            break;
    }
    // Kind 0 repeats the last byte; there always is one.
    if (distance == 0 || distance > produced) return Status::BadDistance;
    if (outSize - produced < length) return Status::Overflow;
    copyBack(out + produced, distance, length);
    produced += length;
    return Status::Ok;
}

// A token's distance from the two bytes after it (read whether or not the kind has them),
// by kind: 0 gives 1, 1 gives b + 1, 2 gives h * 256 + l + 1, 3 gives b * 256. Tables
// rather than a switch, since the kinds follow each other with no pattern to predict.
constexpr std::uint8_t kDistanceShift[4] = {0, 8, 0, 0};
constexpr std::uint16_t kDistanceMask[4] = {0, 0xFF, 0xFFFF, 0xFF00};
constexpr std::uint8_t kDistanceAdd[4] = {1, 1, 1, 0};

// Bytes in stream order as a number, the first lowest.
inline std::uint32_t leWord(std::uint32_t loaded) {
    if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(loaded);
    return loaded;
}

// Whole flag bytes' items, as long as the input holds kGroupInput + kTrailingInput more
// bytes and the output has room for kGroupOutput more. `flags` is the flag byte already
// read; it is left holding the next one. The literals before each token are copied as one
// block.
inline Status decodeGroups(unsigned& flags, const std::uint8_t* in, std::size_t inSize, std::size_t& pos,
                           std::uint8_t* out, std::size_t outSize, std::size_t& produced) {
    if (inSize - pos < kGroupInput + kTrailingInput || outSize - produced < kGroupOutput) return Status::Ok;
    const std::uint8_t* ip = in + pos;
    std::uint8_t* op = out + produced;
    const std::uint8_t* const lastGroupInput = in + inSize - (kGroupInput + kTrailingInput);
    const std::uint8_t* const lastGroupOutput = out + outSize - kGroupOutput;
    unsigned flagByte = flags;
    do {
        // The flag bits at the top of a word: shifting out the items done leaves zeros,
        // so the word is zero once only literals remain.
        std::uint32_t bits = std::uint32_t{flagByte} << 24;
        std::size_t itemsLeft = kItemsPerFlag;
        if (bits != 0) {
            std::size_t literals = static_cast<std::size_t>(std::countl_zero(bits));
            std::memcpy(op, ip, 8);
            op += literals;
            ip += literals;
            bits <<= literals + 1;
            itemsLeft -= literals + 1;
            unsigned t = *ip;
            for (;;) {
                const unsigned kind = t & 3;
                // Kinds 0 to 2 have that many extra bytes, kind 3 one.
                const unsigned extraBytes = kind == 3 ? 1 : kind;
                // The next token's byte is read at its three possible places before this
                // token's size is known, and picked once it is: the next item's position
                // no longer waits on a read after this token's.
                literals = static_cast<std::size_t>(std::countl_zero(bits | 0x800000u));
                std::uint32_t nextCandidates;
                std::memcpy(&nextCandidates, ip + 1 + literals, 4);
                nextCandidates = leWord(nextCandidates);

                const std::uint32_t extra = std::uint32_t{ip[1]} << 8 | ip[2];
                const std::size_t distance =
                    ((extra >> kDistanceShift[kind]) & kDistanceMask[kind]) + kDistanceAdd[kind];
                const std::size_t length = (t >> 2) + 3 - (kind == 0);
                ip += 1 + extraBytes;
                // Unsigned, so that distance 0 fails with the distances beyond the output.
                if (distance - 1 >= static_cast<std::size_t>(op - out)) return Status::BadDistance;
                copyBackWide(op, distance, length);
                op += length;
                if (bits == 0) break;
                std::memcpy(op, ip, 8);
                op += literals;
                ip += literals;
                bits <<= literals + 1;
                itemsLeft -= literals + 1;
                t = (nextCandidates >> (8 * extraBytes)) & 0xFF;
            }
        }
        std::memcpy(op, ip, 8);
        op += itemsLeft;
        ip += itemsLeft;
        // The room checked for the group leaves a next flag byte.
        flagByte = *ip++;
    } while (ip <= lastGroupInput && op <= lastGroupOutput);
    flags = flagByte;
    pos = static_cast<std::size_t>(ip - in);
    produced = static_cast<std::size_t>(op - out);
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
        if (itemsLeft == kItemsPerFlag) {
            const Status s = decodeGroups(flags, in, inSize, pos, out, outSize, produced);
            if (s != Status::Ok) return statusError(s);
            if (pos >= inSize) break;
        }
        const Status s = decodeItem((flags & 0x80) != 0, in, inSize, pos, out, outSize, produced);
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
