#include "tests/support/synthetic_hud.h"

#include "tests/support/byte_writer.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/synthetic_parts.h"

namespace velmora::testkit::synthetic_parts {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A 24-bit picture of one colour, bottom row first as the format stores it.
Bytes stripPicture(const std::array<std::uint8_t, 3>& colour) {
    const int width = synthetic::kStripWidth;
    const int height = synthetic::kStripHeight;
    const auto rowBytes = static_cast<std::uint32_t>((width * 3 + 3) / 4 * 4);
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(height);
    ByteWriter w;
    w.u8('B').u8('M').u32(54 + pixelBytes).u32(0).u32(54);
    w.u32(40).i32(width).i32(height).u16(1).u16(24).u32(0).u32(pixelBytes).i32(2835).i32(2835).u32(0).u32(0);
    for (int row = 0; row < height; ++row) {
        const std::size_t start = w.size();
        for (int x = 0; x < width; ++x) w.u8(colour[2]).u8(colour[1]).u8(colour[0]);
        w.padTo(start + rowBytes);
    }
    return w.take();
}

// Points of three floats, then segments of two point indices. Unlike the world's, the
// wireframe's y is a height above the floor, growing upward: the radar sets a point at
// the player's height where it puts the player's own marker.
Bytes radarWireframe() {
    using synthetic::Point;
    const float near = synthetic::kHallFloorEnd;
    const float arenaRight = synthetic::kArenaOriginX + synthetic::kArenaTileSize * synthetic::kArenaColumns;
    const float arenaFar = synthetic::kArenaOriginZ + synthetic::kArenaTileSize * synthetic::kArenaRows;
    const Point tree = synthetic::kTreePoint;
    const std::array<Point, 10> points = {{
        {-1000.0f, 0.0f, near},
        {1000.0f, 0.0f, near},
        {1000.0f, 0.0f, 2000.0f},
        {-1000.0f, 0.0f, 2000.0f},
        {synthetic::kArenaOriginX, 0.0f, synthetic::kArenaOriginZ},
        {arenaRight, 0.0f, synthetic::kArenaOriginZ},
        {arenaRight, 0.0f, arenaFar},
        {synthetic::kArenaOriginX, 0.0f, arenaFar},
        {tree.x, 0.0f, tree.z},
        {tree.x, synthetic::kTreeTrunkHeight, tree.z},
    }};
    const std::array<std::array<std::uint16_t, 2>, synthetic::kRadarSegments> segments = {{
        {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {8, 9},
    }};
    ByteWriter w;
    w.u32(static_cast<std::uint32_t>(points.size())).u32(static_cast<std::uint32_t>(segments.size()));
    for (const Point& p : points) w.f32(p.x).f32(p.y).f32(p.z);
    for (const auto& s : segments) w.u16(s[0]).u16(s[1]);
    return w.take();
}

}  // namespace

void addHudFiles(Files& files) {
    // The game asks for "Images/jauge1.bmp"; the folder is the one of IMAGES/velmora.BMP.
    files["IMAGES/JAUGE1.BMP"] = stripPicture(synthetic::kLeftStripColour);
    files["IMAGES/JAUGE2.BMP"] = stripPicture(synthetic::kRightStripColour);
    files["IMAGES/JAUGEG.BMP"] = stripPicture(synthetic::kBarStripColour);
    files[synthetic::kRadarFile] = radarWireframe();
}

}  // namespace velmora::testkit::synthetic_parts
