#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::testkit {

// What the plain decoder makes of a stream: the bytes it produced, or its error text.
struct LzssReference {
    std::string error;
    std::vector<std::uint8_t> out;
};

// The 3DT texture decompressor written the plain way: one item at a time, one byte at a
// time, every bound checked before it is used, into at most `room` bytes. The engine's
// decoder must agree with it on every input, error texts included.
inline LzssReference decompressLzssReference(std::span<const std::uint8_t> in, std::size_t room) {
    LzssReference r;
    if (in.size() < 2) return {"LZSS: stream too short", {}};
    if (room == 0) return {"LZSS: empty output buffer", {}};
    r.out.push_back(in[0]);
    if (in.size() == 2) return r;
    unsigned flags = in[1];
    int left = 8;
    std::size_t pos = 2;
    while (pos < in.size()) {
        if ((flags & 0x80) == 0) {
            if (r.out.size() + 1 > room) return {"LZSS: output overflow", {}};
            r.out.push_back(in[pos++]);
        } else {
            const unsigned t = in[pos++];
            const unsigned kind = t & 3;
            const std::size_t length = (t >> 2) + (kind == 0 ? 2 : 3);
            std::size_t distance = 1;
            const std::size_t extra = kind == 0 ? 0 : kind == 2 ? 2 : 1;
            if (pos + extra > in.size()) return {"LZSS: truncated reference", {}};
            if (kind == 1) distance = in[pos] + 1u;
            if (kind == 2) distance = in[pos] * 256u + in[pos + 1] + 1u;
            if (kind == 3) distance = in[pos] * 256u;
            pos += extra;
            if (distance == 0 || distance > r.out.size()) return {"LZSS: reference before start of output", {}};
            if (r.out.size() + length > room) return {"LZSS: output overflow", {}};
            for (std::size_t k = 0; k < length; ++k) r.out.push_back(r.out[r.out.size() - distance]);
        }
        if (--left == 0) {
            if (pos < in.size()) {
                flags = in[pos++];
                left = 8;
            }
        } else {
            flags <<= 1;
        }
    }
    return r;
}

}  // namespace velmora::testkit
