#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/anim_bank.h"
#include "tests/support/byte_writer.h"

namespace velmora::testkit {

// Builds one animation bank: the 8-byte header, a 40-byte entry per track, then each
// track's translation keys and rotation keys. Offsets are relative to the bank's first
// byte, so the result can be embedded at any offset of a container. A track without keys
// of a kind gets offset 0 and count 0 for it.
class AnimBankBuilder {
public:
    struct Track {
        std::uint32_t id = 0;
        std::string name;
        std::vector<std::array<float, 3>> translations;
        std::vector<std::array<float, 4>> rotations;  // w, x, y, z
    };

    static constexpr std::size_t kHeaderBytes = 8;
    static constexpr std::size_t kEntryBytes = 40;
    // Offset within the bank of track i's entry, and of the entry's fields.
    static constexpr std::size_t entry(std::size_t i) { return kHeaderBytes + kEntryBytes * i; }
    static constexpr std::size_t kTranslationCount = 24;
    static constexpr std::size_t kTranslationOffset = 28;
    static constexpr std::size_t kRotationCount = 32;
    static constexpr std::size_t kRotationOffset = 36;

    AnimBankBuilder& frameCount(std::uint32_t frames) {
        frames_ = frames;
        return *this;
    }
    AnimBankBuilder& track(Track t) {
        tracks_.push_back(std::move(t));
        return *this;
    }
    AnimBankBuilder& track(std::uint32_t id, std::string name, std::vector<std::array<float, 3>> translations,
                           std::vector<std::array<float, 4>> rotations = {}) {
        return track(Track{id, std::move(name), std::move(translations), std::move(rotations)});
    }
    // Bytes appended after the last key array (what reads past a track's keys find).
    AnimBankBuilder& trailer(std::vector<std::uint8_t> bytes) {
        trailer_ = std::move(bytes);
        return *this;
    }

    std::vector<std::uint8_t> build() const {
        ByteWriter w;
        w.u32(frames_).u32(static_cast<std::uint32_t>(tracks_.size()));
        std::size_t at = entry(tracks_.size());
        std::vector<std::array<std::size_t, 2>> offsets;
        for (const Track& t : tracks_) {
            const std::size_t tOff = t.translations.empty() ? 0 : at;
            at += 12 * t.translations.size();
            const std::size_t rOff = t.rotations.empty() ? 0 : at;
            at += 16 * t.rotations.size();
            w.u32(t.id).fixed(t.name, 20);
            w.u32(static_cast<std::uint32_t>(t.translations.size())).u32(static_cast<std::uint32_t>(tOff));
            w.u32(static_cast<std::uint32_t>(t.rotations.size())).u32(static_cast<std::uint32_t>(rOff));
        }
        for (const Track& t : tracks_) {
            for (const auto& k : t.translations) w.f32(k[0]).f32(k[1]).f32(k[2]);
            for (const auto& k : t.rotations) w.f32(k[0]).f32(k[1]).f32(k[2]).f32(k[3]);
        }
        w.bytes(trailer_);
        return w.take();
    }

    // The bank as the reader returns it (the built bytes parsed back). A bank that does not
    // parse is a mistake of the test: value() then throws and the test fails.
    formats::AnimBank parsed() const {
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(build());
        return formats::parseAnimBank(*bytes, 0, bytes).value();
    }

private:
    std::uint32_t frames_ = 0;
    std::vector<Track> tracks_;
    std::vector<std::uint8_t> trailer_;
};

// The smallest valid bank: no frames, no tracks.
inline std::vector<std::uint8_t> emptyAnimBank() { return AnimBankBuilder().build(); }

// A bank of `frames` frames with one track per id: every track has one rotation key per
// frame, the identity, and a translation key for every frame step from 0 to the last
// frame: the translation of step k is k * `step` (root displacement that grows by `step`
// per frame). A step that ends between frames reads the key of the frame it reaches, up to
// the clip's last frame; without that key a move graph's bank would hand it the bytes after
// the track's keys (here the first rotation key), and a looping clip would creep by them
// whenever the game's steps are not whole frames.
inline AnimBankBuilder framesBank(std::uint32_t frames, const std::vector<std::uint32_t>& trackIds,
                                  std::array<float, 3> step = {0.0f, 0.0f, 0.0f}) {
    AnimBankBuilder b;
    b.frameCount(frames);
    for (std::uint32_t id : trackIds) {
        AnimBankBuilder::Track t;
        t.id = id;
        t.name = "track" + std::to_string(id);
        for (std::uint32_t k = 0; k <= frames; ++k) {
            const auto f = static_cast<float>(k);
            t.translations.push_back({step[0] * f, step[1] * f, step[2] * f});
            if (k < frames) t.rotations.push_back({1.0f, 0.0f, 0.0f, 0.0f});
        }
        b.track(std::move(t));
    }
    return b;
}

}  // namespace velmora::testkit
