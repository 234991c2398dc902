/*
 * Compresses a byte buffer greedily into the 3DT texture stream. The first byte goes out raw.
 * Items then follow in groups of eight, each group led by a flag byte whose bits, highest first,
 * mark references rather than literals. At each position the encoder measures a run repeating the
 * previous byte and walks a hash chain of earlier three-byte sequences for the longest copy. It
 * then emits a run, a copy or a literal.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::testkit {

// A greedy encoder for the 3DT texture compression: runs of the last byte, copies with a
// one-byte, two-byte or multiple-of-256 distance, and literals. It is not the game's own
// encoder; it only has to produce streams the decoder reads, for fixtures and benchmarks.
inline std::vector<std::uint8_t> compressLzss(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out;
    const std::size_t n = data.size();
    // Empty input gives an empty stream; a one-byte input gives that byte and an empty flag byte.
    if (n == 0) return out;
    out.push_back(data[0]);
    std::size_t flagPos = out.size();
    out.push_back(0);
    int items = 0;

    constexpr std::size_t kHashSize = 1 << 16;
    constexpr int kChainDepth = 48;
    std::vector<std::int64_t> head(kHashSize, -1);
    std::vector<std::int64_t> prev(n, -1);
    const auto hashAt = [&](std::size_t p) {
        // Hashes the three bytes at p, so callers must keep p + 2 below n.
        return ((std::size_t{data[p]} << 8) ^ (std::size_t{data[p + 1]} << 4) ^ data[p + 2]) & (kHashSize - 1);
    };
    std::size_t inserted = 0;
    const auto insertUpTo = [&](std::size_t end) {
        // Inserts each position before end that still has three bytes, so the chain read at i
        // holds only earlier positions, newest first.
        for (; inserted < end && inserted + 2 < n; ++inserted) {
            const std::size_t h = hashAt(inserted);
            prev[inserted] = head[h];
            head[h] = static_cast<std::int64_t>(inserted);
        }
    };

    std::size_t i = 1;
    while (i < n) {
        // A new flag byte opens only when a ninth item starts, so no empty flag byte trails the
        // last group.
        if (items == 8) {
            flagPos = out.size();
            out.push_back(0);
            items = 0;
        }
        // Runs stop at 65 so that (65 - 2) << 2 = 252 fits the item byte; copies stop at 66 for
        // the same reason.
        std::size_t runLength = 0;
        while (i + runLength < n && runLength < 65 && data[i + runLength] == data[i - 1]) ++runLength;

        insertUpTo(i);
        std::size_t bestLength = 0;
        std::size_t bestDistance = 0;
        if (i + 2 < n) {
            std::int64_t candidate = head[hashAt(i)];
            for (int depth = 0; candidate >= 0 && depth < kChainDepth; ++depth) {
                const std::size_t j = static_cast<std::size_t>(candidate);
                const std::size_t d = i - j;
                // Chains run from newest to oldest, so once a distance passes 65536, the two-byte
                // field's limit, every later candidate does too.
                if (d > 65536) break;
                std::size_t len = 0;
                while (i + len < n && len < 66 && data[j + len] == data[i + len]) ++len;
                if (len > bestLength) {
                    bestLength = len;
                    bestDistance = d;
                }
                candidate = prev[j];
            }
        }

        // A run costs one byte against two or three for a copy, so it wins unless the copy is at
        // least two longer: a run of 4 beats a copy of 5.
        if (runLength >= 2 && runLength + 1 >= bestLength) {
            out.push_back(static_cast<std::uint8_t>(((runLength - 2) << 2) | 0));
            out[flagPos] |= static_cast<std::uint8_t>(0x80 >> items);
            i += runLength;
        } else if (bestLength >= 3) {
            const std::size_t d = bestDistance;
            const auto lengthField = static_cast<std::uint8_t>((bestLength - 3) << 2);
            if (d <= 256) {
                out.push_back(lengthField | 1);
                out.push_back(static_cast<std::uint8_t>(d - 1));
            } else if (d % 256 == 0 && d / 256 <= 255) {
                out.push_back(lengthField | 3);
                out.push_back(static_cast<std::uint8_t>(d / 256));
            } else {
                out.push_back(lengthField | 2);
                out.push_back(static_cast<std::uint8_t>((d - 1) >> 8));
                out.push_back(static_cast<std::uint8_t>((d - 1) & 0xFF));
            }
            out[flagPos] |= static_cast<std::uint8_t>(0x80 >> items);
            i += bestLength;
        } else {
            out.push_back(data[i]);
            ++i;
        }
        ++items;
    }
    return out;
}

}  // namespace velmora::testkit
