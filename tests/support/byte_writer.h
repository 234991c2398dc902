#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace velmora::testkit {

// Builds little-endian binary fixtures the way the game's files lay them out.
class ByteWriter {
public:
    ByteWriter& u8(std::uint8_t v) { bytes_.push_back(v); return *this; }
    ByteWriter& u16(std::uint16_t v) { return raw(&v, 2); }
    ByteWriter& u32(std::uint32_t v) { return raw(&v, 4); }
    ByteWriter& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
    ByteWriter& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    ByteWriter& f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    ByteWriter& bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + n);
        return *this;
    }
    ByteWriter& bytes(const std::vector<std::uint8_t>& v) { return bytes(v.data(), v.size()); }
    // Literal text without terminator (magic words such as "OD3X").
    ByteWriter& text(std::string_view s) { return bytes(s.data(), s.size()); }
    // A fixed-width field: the text's bytes (taken as Windows-1252), NUL-padded; a text
    // longer than the field is cut, as the game's own writers do.
    ByteWriter& fixed(std::string_view s, std::size_t width) {
        const std::size_t n = s.size() < width ? s.size() : width;
        bytes(s.data(), n);
        return zeros(width - n);
    }
    ByteWriter& zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); return *this; }
    // Pads with zeros up to an absolute size (no-op when already there).
    ByteWriter& padTo(std::size_t size) {
        if (bytes_.size() < size) zeros(size - bytes_.size());
        return *this;
    }

    // Patches at an absolute offset, growing the buffer if needed.
    ByteWriter& patchU8(std::size_t at, std::uint8_t v) { return patch(at, &v, 1); }
    ByteWriter& patchU16(std::size_t at, std::uint16_t v) { return patch(at, &v, 2); }
    ByteWriter& patchU32(std::size_t at, std::uint32_t v) { return patch(at, &v, 4); }
    ByteWriter& patchI16(std::size_t at, std::int16_t v) { return patchU16(at, static_cast<std::uint16_t>(v)); }
    ByteWriter& patchI32(std::size_t at, std::int32_t v) { return patchU32(at, static_cast<std::uint32_t>(v)); }
    ByteWriter& patchF32(std::size_t at, float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return patchU32(at, bits);
    }
    ByteWriter& patchFixed(std::size_t at, std::string_view s, std::size_t width) {
        std::vector<std::uint8_t> field(width, 0);
        std::memcpy(field.data(), s.data(), s.size() < width ? s.size() : width);
        return patch(at, field.data(), width);
    }
    ByteWriter& patch(std::size_t at, const void* data, std::size_t n) {
        if (bytes_.size() < at + n) bytes_.resize(at + n, 0);
        std::memcpy(bytes_.data() + at, data, n);
        return *this;
    }

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& data() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    // Fixture files are little-endian like the game's; hosts here are too (checked below).
    ByteWriter& raw(const void* v, std::size_t n) {
        std::uint8_t tmp[8] = {};
        std::memcpy(tmp, v, n);
        if (!littleEndianHost()) {
            for (std::size_t i = 0; i < n / 2; ++i) std::swap(tmp[i], tmp[n - 1 - i]);
        }
        return bytes(tmp, n);
    }
    static bool littleEndianHost() {
        const std::uint16_t one = 1;
        std::uint8_t first;
        std::memcpy(&first, &one, 1);
        return first == 1;
    }

    std::vector<std::uint8_t> bytes_;
};

}  // namespace velmora::testkit
