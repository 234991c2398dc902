/*
 * Checks parseWre on buffers from makeWre. makeWre lays out an 8-byte header holding the point
 * count and the segment count, then three floats per point and two 16-bit indices per segment. The
 * tests cover decoding in file order, the rule that each segment index must be below the point
 * count, and the size checks. The size checks include counts whose byte sizes overflow 32 bits.
 */
#include "formats/wre.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/byte_writer.h"
#include "tests/support/error_text.h"

namespace velmora::formats {
namespace {

std::vector<std::uint8_t> makeWre(const std::vector<std::array<float, 3>>& points,
                                  const std::vector<std::array<std::uint16_t, 2>>& segments) {
    testkit::ByteWriter w;
    // The counts are patched into the zeroed header, so the header always matches the lengths of
    // the given vectors.
    w.zeros(8).patchU32(0, static_cast<std::uint32_t>(points.size()));
    w.patchU32(4, static_cast<std::uint32_t>(segments.size()));
    for (const auto& p : points) w.f32(p[0]).f32(p[1]).f32(p[2]);
    for (const auto& s : segments) w.u16(s[0]).u16(s[1]);
    return w.take();
}

// testkit::errorOf gives "(parsed)" for a buffer that parses, as the valid one-point file shows,
// and the error message otherwise.
std::string errorOf(const std::vector<std::uint8_t>& bytes) { return testkit::errorOf(parseWre(bytes)); }

TEST(ParseWre, AnEmptyWireframeIsEightBytes) {
    const auto result = parseWre(makeWre({}, {}));
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_TRUE(result.value().points.empty());
    EXPECT_TRUE(result.value().segments.empty());
}

TEST(ParseWre, DecodesPointsAndSegmentsInFileOrder) {
    auto bytes = makeWre({{1.0f, -2.0f, 3.5f}, {4.0f, 5.0f, 6.0f}, {0.0f, 0.0f, -1e6f}}, {{0, 1}, {2, 0}, {1, 2}});
    bytes.push_back(0x55);  // trailing bytes are ignored
    const auto result = parseWre(bytes);
    ASSERT_TRUE(result.ok()) << result.error().message;
    const WreFile& f = result.value();
    EXPECT_EQ(f.points, (std::vector<std::array<float, 3>>{{1.0f, -2.0f, 3.5f}, {4.0f, 5.0f, 6.0f}, {0.0f, 0.0f, -1e6f}}));
    EXPECT_EQ(f.segments, (std::vector<std::array<std::uint16_t, 2>>{{0, 1}, {2, 0}, {1, 2}}));
}

TEST(ParseWre, SegmentIndicesMustNameAPoint) {
    const std::vector<std::array<float, 3>> three(3);
    // With three points, 3 is the first index out of range and 2 is the highest valid one. A bad
    // index in a later segment fails the file just as a bad first one does.
    EXPECT_EQ(errorOf(makeWre(three, {{0, 3}})), "WRE: segment index out of range");
    EXPECT_EQ(errorOf(makeWre(three, {{0, 1}, {3, 0}})), "WRE: segment index out of range");
    EXPECT_EQ(errorOf(makeWre(three, {{2, 0}})), "(parsed)");
    // With no points, every index, even 0, is out of range.
    EXPECT_EQ(errorOf(makeWre({}, {{0, 0}})), "WRE: segment index out of range");
}

TEST(ParseWre, SizeChecks) {
    const auto one = makeWre({{1, 2, 3}}, {{0, 0}});
    // 8 header bytes + 12 for the point + 4 for the segment. One byte short fails on the body, and
    // 7 bytes fail on the header.
    ASSERT_EQ(one.size(), 24u);
    EXPECT_EQ(errorOf(one), "(parsed)");
    EXPECT_EQ(errorOf(std::vector<std::uint8_t>(one.begin(), one.begin() + 23)), "WRE: truncated file");
    EXPECT_EQ(errorOf(std::vector<std::uint8_t>(one.begin(), one.begin() + 7)), "WRE: truncated header");

    // Counts whose byte sizes wrap around in 32 bits (12 x 0x40000000 is 0 there).
    testkit::ByteWriter wrap;
    wrap.u32(0x40000000).u32(0).zeros(16);
    EXPECT_EQ(errorOf(wrap.take()), "WRE: truncated file");
    testkit::ByteWriter huge;
    // With both counts at their maximum, the file must be refused as truncated rather than
    // accepted through a wrapped size.
    huge.u32(0xFFFFFFFF).u32(0xFFFFFFFF).zeros(16);
    EXPECT_EQ(errorOf(huge.take()), "WRE: truncated file");
}

}  // namespace
}  // namespace velmora::formats
