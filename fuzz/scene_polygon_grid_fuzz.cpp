/*
 * Drives a scene polygon grid through up to 400 input-chosen operations: adding and removing
 * polygons with ids 0 to 31, clearing, registering owners, resetting culling, and sorting and
 * culling around a centre, after which the resulting list is walked. The remaining case calls the
 * zone tests with arbitrary corners, points and facings. Reader's coordinate() and corner() mostly
 * give small values so that boxes overlap, and sometimes give raw 32-bit patterns. A walk aborts
 * if a cell comes back a second time, if an entry has id 0 or if its value is above 1.
 */
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>

#include "formats/area_scene.h"
#include "game/script/scene_polygon_grid.h"
#include "game/script/zone_geometry.h"

using namespace velmora;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return pos_ < size_; }
    // Past the end it returns 0, so a short input ends in zeros rather than failing.
    std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        // Bytes are assembled low first, so bytes 01 00 00 00 give 1.
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    // Mostly small coordinates, so that boxes meet; now and then any bits at all (NaN,
    // infinities, huge values).
    float coordinate() {
        const std::uint8_t kind = u8();
        // 200 of 256 kinds take this branch: the byte is read as signed, times 4, plus 0.5, so
        // 0xFF gives -3.5 and the range is -511.5..508.5.
        if (kind < 200) return static_cast<float>(static_cast<std::int8_t>(u8())) * 4.0f + 0.5f;
        const std::uint32_t bits = u32();
        float f = 0.0f;
        // memcpy reinterprets the bits, so NaN, infinities and denormals all occur.
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    std::int32_t corner() {
        const std::uint8_t kind = u8();
        // 220 of 256 kinds give a multiple of 4 in -512..508, for example 0x80 gives -512; the
        // rest take any 32-bit value.
        if (kind < 220) return static_cast<std::int32_t>(static_cast<std::int8_t>(u8())) * 4;
        return static_cast<std::int32_t>(u32());
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace

// Arbitrary sequences of grid operations must keep every list finite, duplicate-free and
// made of polygons in use; the zone tests take any input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    // Both grid dimensions are at least 1: the first is 1..24 and the second 1..3.
    game::ScenePolygonGrid grid(static_cast<std::uint16_t>(1 + in.u8() % 24), static_cast<std::uint16_t>(1 + in.u8() % 3));
    // row is never changed, so registerOwner always receives -1.
    std::int16_t row = -1;
    for (int step = 0; step < 400 && in.more(); ++step) {
        switch (in.u8() % 7) {
            case 0: {
                game::ScenePolygonGrid::Corners corners{};
                for (auto& c : corners) c = {in.corner(), in.corner(), in.corner()};
                grid.addPolygon(in.u8() % 32, corners, in.u8());
                break;
            }
            case 1: grid.removePolygon(in.u8() % 32); break;
            // Only bytes below 16 clear the grid, 1 in 16 of these cases, so polygons usually pile
            // up.
            case 2: if (in.u8() < 16) grid.removeAll(); break;
            case 3: grid.registerOwner(in.u8() % 4, row); break;
            // The argument is -1..4.
            case 4: grid.resetCulling(static_cast<int>(in.u8() % 6) - 1); break;
            case 5: {
                const std::array<float, 3> centre{in.coordinate(), in.coordinate(), in.coordinate()};
                std::int32_t cursor = grid.sortAndCull(static_cast<int>(in.u8() % 6) - 1, centre, in.coordinate());
                std::set<std::int32_t> cells;
                std::uint32_t id = 0;
                std::uint32_t value = 0;
                // at holds the cursor from before each next() call, so a repeated value means the
                // list has looped back on itself.
                for (std::int32_t at = cursor; grid.next(cursor, id, value); at = cursor) {
                    check(cells.insert(at).second);  // no cell twice: the list ends
                    check(id != 0 && value <= 1);
                }
                break;
            }
            default: {
                // Every corner has 0 as its middle coordinate, so the quad is flat.
                const std::array<std::array<std::int32_t, 3>, 4> corners{
                    {{in.corner(), 0, in.corner()}, {in.corner(), 0, in.corner()}, {in.corner(), 0, in.corner()},
                     {in.corner(), 0, in.corner()}}};
                game::pointInQuad(corners, in.coordinate(), in.coordinate());
                formats::SceneZone zone;
                // Converting to int16 keeps the low 16 bits, so facing and facingRange can take
                // any 16-bit value, negative ones included.
                zone.facing = static_cast<std::int16_t>(in.u32());
                zone.facingRange = static_cast<std::int16_t>(in.u32());
                game::facingAccepts(zone, in.coordinate());
                break;
            }
        }
    }
    return 0;
}
