#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/byte_writer.h"

namespace velmora::testkit {

// A morph stream file (speech .3dm, ADP music and voices): a 16-byte header, the track
// ids, then frames of per-track rotations (the selected track's translation before its
// rotation), morph vertices and a slice of compressed audio.
struct MorphStreamBuilder {
    struct Frame {
        std::vector<std::array<float, 4>> rotations;  // per track; missing ones are the identity
        std::array<float, 3> translation{};           // of the selected track
        std::vector<std::array<float, 6>> vertices;   // position, normal; missing ones are zero
        std::vector<std::uint8_t> audio;              // cut or zero-padded to audioBytesPerFrame
    };

    std::uint32_t format = 0;
    std::uint32_t audioBytesPerFrame = 0;
    std::uint32_t vertexCount = 0;
    std::vector<std::uint32_t> trackIds;
    int selectedTrack = 0;  // where the 12-byte translation sits; -1: nowhere
    std::vector<Frame> frames;

    // A stream that is only audio: no tracks, no vertices, one frame per slice.
    static MorphStreamBuilder audioOnly(std::uint32_t format, const std::vector<std::vector<std::uint8_t>>& slices,
                                        std::uint32_t bytesPerFrame) {
        MorphStreamBuilder b;
        b.format = format;
        b.audioBytesPerFrame = bytesPerFrame;
        b.selectedTrack = -1;
        for (const auto& slice : slices) b.frames.push_back(Frame{{}, {}, {}, slice});
        return b;
    }

    std::vector<std::uint8_t> build() const {
        ByteWriter w;
        w.u32(format << 24 | (audioBytesPerFrame & 0xFFFFFF)).u32(vertexCount).u32(0x12345678u);
        w.u32(static_cast<std::uint32_t>(trackIds.size()));
        for (std::uint32_t id : trackIds) w.u32(id);
        for (const Frame& f : frames) {
            for (std::size_t t = 0; t < trackIds.size(); ++t) {
                if (static_cast<int>(t) == selectedTrack) {
                    for (float v : f.translation) w.f32(v);
                }
                const std::array<float, 4> q = t < f.rotations.size() ? f.rotations[t] : std::array<float, 4>{1, 0, 0, 0};
                for (float v : q) w.f32(v);
            }
            for (std::size_t i = 0; i < vertexCount; ++i) {
                const std::array<float, 6> v = i < f.vertices.size() ? f.vertices[i] : std::array<float, 6>{};
                for (float x : v) w.f32(x);
            }
            for (std::size_t i = 0; i < audioBytesPerFrame; ++i) w.u8(i < f.audio.size() ? f.audio[i] : 0);
        }
        return w.take();
    }
};

}  // namespace velmora::testkit
