// Frame positions, keys and quaternions straight from bytes: sampling must end, stay in
// bounds and give finite blends whatever the values.
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/quaternion.h"
#include "formats/keyframe_sampling.h"

namespace {

// Consumes the input from the front; once it runs short, reads return zero-filled values instead
// of failing, so every step below still gets its arguments.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::uint32_t u32() {
        std::uint32_t v = 0;
        // With fewer than four bytes left, only those are copied and the rest of v stays zero; for
        // example, two bytes left gives n = 2 and size becomes 0.
        const std::size_t n = size < 4 ? size : 4;
        std::memcpy(&v, data, n);
        data += n;
        size -= n;
        return v;
    }
    // Reinterprets the bits, so NaN, infinities and denormals arrive as often as ordinary floats.
    float f32() { return std::bit_cast<float>(u32()); }
    std::array<float, 4> quaternion() { return {f32(), f32(), f32(), f32()}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora;
    Reader in{data, size};

    const auto p = in.quaternion();
    const auto q = in.quaternion();
    const auto blended = game::slerpQuaternion(p, q, in.u32());
    for (float c : blended) {
        if (!std::isfinite(c)) std::abort();
    }

    formats::AnimTrack track;
    const std::uint32_t declared = in.u32() % 8;
    for (std::uint32_t i = 0; i < declared; ++i) track.translationKeys.push_back({in.f32(), in.f32(), in.f32()});
    const float from = in.f32();
    const float to = in.f32();
    std::array<float, 9> m;
    for (float& c : m) c = in.f32();
    track.sourceOffset = in.u32() % 64;
    // The rest of the input is copied as the track's source but not consumed, so the path keys
    // below are read from those same bytes.
    track.source = std::make_shared<const std::vector<std::uint8_t>>(in.data, in.data + in.size);
    (void)game::interpolateTrackPosition(track, &m, from, to);
    (void)game::interpolateTrackPosition(track, nullptr, from, to);

    formats::ScxPath path;
    Reader keys{in.data, in.size};
    // Each key takes exactly 32 bytes, a time and seven floats, and at most 16 keys are built.
    while (keys.size >= 32 && path.keys.size() < 16) {
        formats::ScxPathKey key;
        key.time = keys.u32();
        key.position = {keys.f32(), keys.f32(), keys.f32()};
        key.rotation = keys.quaternion();
        path.keys.push_back(key);
    }
    std::array<float, 3> position{};
    std::array<float, 9> rotation{};
    (void)game::interpolateKeyframeTrack(path, from, &position, &rotation, static_cast<int>(declared % 3));
    return 0;
}
