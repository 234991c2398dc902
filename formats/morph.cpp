/*
 * Reads a morph stream's 16-byte header and its table of track ids, picks the selected track, and
 * works out the fixed frame layout. The frame bytes go into a shared buffer, and the accessors
 * turn a frame and an index into an offset inside it. Within a frame, the 16-byte rotations come
 * first, one per track. The 12-byte translation sits just before the selected track's rotation, so
 * it pushes that rotation and every later one, plus the vertices, back by 12. For example, with 3
 * tracks and track 1 selected, the rotations start at 0, 28 and 44, and the vertices at 60.
 */
#include "formats/morph.h"

#include <string>
#include <utility>

#include "formats/le_bytes.h"

namespace velmora::formats {
namespace {

constexpr std::uint32_t kMaxVertices = 200;
constexpr std::uint32_t kMaxTracks = 30;
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kTranslationSize = 12;
constexpr std::size_t kRotationSize = 16;
constexpr std::size_t kVertexSize = 24;

// The caller has already checked that the N floats lie inside a whole frame.
template <std::size_t N>
std::array<float, N> readFloats(const std::uint8_t* p) {
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = le::f32(p + 4 * i);
    return out;
}

}  // namespace

bool Morph3dm::hasSelectedTrack() const {
    // The sign is checked first, so the unsigned comparison only ever sees a non-negative index.
    return selectedTrack >= 0 && static_cast<std::uint32_t>(selectedTrack) < trackCount;
}

std::array<float, 4> Morph3dm::quaternion(std::size_t frame, std::size_t track) const {
    if (!bytes || frame >= frameCount || track >= trackCount) return {1.0f, 0.0f, 0.0f, 0.0f};
    std::size_t at = dataOffset + frame * frameSize + kRotationSize * track;
    // Tracks from the selected one onward come after the translation.
    if (hasSelectedTrack() && static_cast<std::size_t>(selectedTrack) <= track) at += kTranslationSize;
    return readFloats<4>(bytes->data() + at);
}

std::array<float, 3> Morph3dm::translation(std::size_t frame) const {
    if (!bytes || frame >= frameCount || !hasSelectedTrack()) return {0.0f, 0.0f, 0.0f};
    const std::size_t at =
        dataOffset + frame * frameSize + kRotationSize * static_cast<std::size_t>(selectedTrack);
    return readFloats<3>(bytes->data() + at);
}

std::array<float, 6> Morph3dm::vertex(std::size_t frame, std::size_t index) const {
    if (!bytes || frame >= frameCount || index >= vertexCount) return {};
    std::size_t at = dataOffset + frame * frameSize + kRotationSize * trackCount + kVertexSize * index;
    if (hasSelectedTrack()) at += kTranslationSize;
    return readFloats<6>(bytes->data() + at);
}

Result<Morph3dm> parseMorph3dm(std::vector<std::uint8_t> bytes, std::uint32_t trackId, int fallbackIndex) {
    if (bytes.size() < kHeaderSize) return makeError("3DM: file too short");
    const std::uint8_t* p = bytes.data();
    Morph3dm m;
    const std::uint32_t head = le::u32(p);
    // For example, a head of 0x02000400 gives format 2 and 1024 audio bytes per frame.
    m.format = head >> 24;
    m.audioBytesPerFrame = head & 0x00FFFFFFu;
    m.vertexCount = le::u32(p + 4);
    m.spare = le::u32(p + 8);
    m.trackCount = le::u32(p + 12);
    if (m.vertexCount > kMaxVertices) {
        return makeError("3DM: too many vertices (" + std::to_string(m.vertexCount) + ")");
    }
    if (m.trackCount > kMaxTracks) {
        return makeError("3DM: too many tracks (" + std::to_string(m.trackCount) + ")");
    }
    // For example, 3 tracks give frames starting at 16 + 12 = 28.
    m.dataOffset = kHeaderSize + 4 * static_cast<std::size_t>(m.trackCount);
    if (bytes.size() < m.dataOffset) return makeError("3DM: truncated track ids");

    // An out-of-range fallback simply leaves no track selected.
    m.selectedTrack = fallbackIndex;
    m.trackIds.reserve(m.trackCount);
    for (std::uint32_t t = 0; t < m.trackCount; ++t) {
        const std::uint32_t id = le::u32(p + kHeaderSize + 4 * static_cast<std::size_t>(t));
        m.trackIds.push_back(id);
        if (id == trackId) m.selectedTrack = static_cast<std::int32_t>(t);
    }

    // The frame size always counts the translation, selected track or not.
    m.frameSize = kRotationSize * m.trackCount + m.audioBytesPerFrame + kVertexSize * m.vertexCount +
                  kTranslationSize;
    // The translation term keeps frameSize at 12 or more, so this division is never by zero. A
    // trailing partial frame is dropped. For example, 1 track, 2 vertices and 100 audio bytes give
    // 16 + 100 + 48 + 12 = 176 bytes per frame.
    m.frameCount = (bytes.size() - m.dataOffset) / m.frameSize;
    // Copies of the Morph3dm share this one buffer.
    m.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return m;
}

}  // namespace velmora::formats
