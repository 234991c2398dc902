#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/byte_writer.h"

// Builders of synthetic IAM records: area and scene records, camera and character rows,
// and scenario state blocks.
namespace velmora::testkit {

inline constexpr std::array<std::size_t, 8> kSceneRowSizes = {20, 24, 68, 24, 276, 16, 44, 8};

// An area or scene record: header, then any payload bytes (scripts, texts), then the eight
// tables in order. Payload offsets are known as soon as the payload is added.
class SceneRecordBuilder {
public:
    static SceneRecordBuilder area() { return SceneRecordBuilder(32, 180); }
    static SceneRecordBuilder scene() { return SceneRecordBuilder(0, 68); }

    std::size_t base() const { return base_; }
    std::size_t headerSize() const { return headerSize_; }

    // Bytes right after the header; returns their offset in the record.
    std::uint32_t payload(const std::vector<std::uint8_t>& bytes) {
        const auto at = static_cast<std::uint32_t>(headerSize_ + payload_.size());
        payload_.insert(payload_.end(), bytes.begin(), bytes.end());
        return at;
    }
    // A NUL-terminated text in the payload.
    std::uint32_t text(std::string_view s) {
        std::vector<std::uint8_t> bytes(s.begin(), s.end());
        bytes.push_back(0);
        return payload(bytes);
    }

    SceneRecordBuilder& entryScript(std::uint32_t offset) { return header(4, ByteWriter().u32(offset).take()); }
    // Raw bytes into the header (area fields such as names, colours, stock).
    SceneRecordBuilder& header(std::size_t at, const std::vector<std::uint8_t>& bytes) {
        patches_.emplace_back(at, bytes);
        return *this;
    }
    // One row of a table, padded with zeros (or cut) to the table's row size.
    SceneRecordBuilder& row(std::size_t table, std::vector<std::uint8_t> bytes) {
        bytes.resize(kSceneRowSizes[table], 0);
        tables_[table].push_back(std::move(bytes));
        return *this;
    }

    std::vector<std::uint8_t> build() const {
        ByteWriter w;
        w.zeros(headerSize_);
        w.bytes(payload_);
        std::array<std::uint32_t, 8> offsets{};
        for (std::size_t t = 0; t < 8; ++t) {
            offsets[t] = static_cast<std::uint32_t>(w.size());
            for (const auto& r : tables_[t]) w.bytes(r);
        }
        for (std::size_t t = 0; t < 8; ++t) {
            w.patchU32(base_ + 8 + 4 * t, offsets[t]);
            w.patchU16(base_ + 40 + 2 * t, static_cast<std::uint16_t>(tables_[t].size()));
        }
        for (const auto& [at, bytes] : patches_) w.patch(at, bytes.data(), bytes.size());
        return w.take();
    }

private:
    SceneRecordBuilder(std::size_t base, std::size_t headerSize) : base_(base), headerSize_(headerSize) {}

    std::size_t base_;
    std::size_t headerSize_;
    std::vector<std::uint8_t> payload_;
    std::array<std::vector<std::vector<std::uint8_t>>, 8> tables_;
    std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> patches_;
};

// A 44-byte camera record.
inline std::vector<std::uint8_t> cameraRow(const std::array<std::int32_t, 6>& coords, std::int16_t id,
                                           std::int16_t mode, std::int16_t angle, std::int16_t fieldOfView,
                                           const std::array<std::int16_t, 6>& tail = {}) {
    ByteWriter w;
    for (std::int32_t c : coords) w.i32(c);
    w.i16(id).i16(mode).i16(angle).i16(fieldOfView);
    for (std::int16_t v : tail) w.i16(v);
    return w.take();
}

// A 276-byte character record with its names, text offsets and id.
inline std::vector<std::uint8_t> persoRow(std::int16_t id, std::string_view name = {}, std::string_view model = {},
                                          std::uint32_t text0 = 0, std::uint32_t text1 = 0) {
    ByteWriter w;
    w.u32(text0).u32(text1).fixed(name, 32);
    w.padTo(144).fixed(model, 8).padTo(272).i16(id).padTo(276);
    return w.take();
}

// A scenario state block laid out for the given section counts, `size` bytes long (8192
// for a save slot's block, 5686 for IAM/START; bytes past the size are dropped).
inline std::vector<std::uint8_t> scenarioBlock(const std::array<std::uint16_t, 6>& counts, std::int16_t currentArea = 0,
                                               std::size_t size = 8192) {
    ByteWriter w;
    w.zeros(8192);
    std::uint32_t start = 1420;
    for (std::size_t s = 0; s < 6; ++s) {
        const std::uint32_t n = counts[s];
        w.patchU32(8 + 4 * s, start);
        w.patchU16(32 + 2 * s, counts[s]);
        std::uint32_t bytes = 0;
        switch (s) {
            case 0: bytes = n * 4; break;
            case 1: bytes = (n * 2 + 3) & ~3u; break;
            case 2: bytes = (((n * 2 + 7) / 8) + 3) & ~3u; break;
            case 3:
            case 4: bytes = (((n + 7) / 8) + 3) & ~3u; break;
            default: bytes = (n + 7) / 8; break;
        }
        start += bytes;
    }
    w.patchI16(1414, currentArea);
    auto block = w.take();
    block.resize(size);
    return block;
}

}  // namespace velmora::testkit
