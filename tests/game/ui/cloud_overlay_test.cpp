#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/ui/cloud_overlay.h"

namespace velmora::game {
namespace {

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A 256 x 256 8-bit picture: header, `palette` entries (256 when 0), pixels bottom row
// first from height(x, y) with y counted from the top.
std::vector<std::uint8_t> cloudBmp(const std::function<std::uint8_t(int, int)>& height, std::uint32_t palette = 0,
                                   std::int32_t width = 256, std::int32_t rows = 256) {
    const std::size_t entries = palette == 0 ? 256 : palette;
    std::vector<std::uint8_t> b(54 + 4 * entries + 65536, 0);
    b[0] = 'B', b[1] = 'M';
    put32(b, 18, static_cast<std::uint32_t>(width));
    put32(b, 22, static_cast<std::uint32_t>(rows));
    put32(b, 46, palette);
    const std::size_t start = 54 + 4 * entries;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) b[start + static_cast<std::size_t>(255 - y) * 256 + static_cast<std::size_t>(x)] = height(x, y);
    }
    return b;
}

std::uint8_t flat(int, int) { return 40; }

TEST(CloudOverlay, RefusesBadPictures) {
    const std::string tooShort = "CLOUD.BMP: file too short";
    const std::string notIndices = "CLOUD.BMP: expected 256 x 256 indices";
    std::vector<std::uint8_t> good = cloudBmp(flat);
    ASSERT_EQ(good.size(), 66614u);
    ASSERT_TRUE(CloudOverlay::load(good).ok());

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const std::string& message;
    };
    std::vector<std::uint8_t> oneShort = good;
    oneShort.pop_back();
    // 54 + 4 * P + 65536 is 65534 in 32 bits for this P: a 32-bit check would pass and
    // read the pixels from far past the file.
    std::vector<std::uint8_t> wraps = good;
    put32(wraps, 46, 0x3FFFFFF2u);
    std::vector<std::uint8_t> hugeWraps = good;
    put32(hugeWraps, 46, 0xFFFFFFFFu);
    std::vector<std::uint8_t> longPalette = cloudBmp(flat, 300);
    const Case cases[] = {
        {"53 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 53), tooShort},
        {"one pixel short", oneShort, notIndices},
        {"palette count that wraps 32 bits", wraps, notIndices},
        {"largest palette count", hugeWraps, notIndices},
        {"more palette entries than 8 bits index", longPalette, notIndices},
        {"width 255", cloudBmp(flat, 0, 255), notIndices},
        {"top-down picture (height -256)", cloudBmp(flat, 0, 256, -256), notIndices},
    };
    for (const Case& c : cases) {
        const Result<CloudOverlay> r = CloudOverlay::load(c.bytes);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().message, c.message) << c.name;
    }
}

TEST(CloudOverlay, LoadsTopRowFirstAfterTheGivenPalette) {
    const auto r = CloudOverlay::load(cloudBmp([](int x, int y) { return static_cast<std::uint8_t>(x ^ (y * 3)); }, 16));
    ASSERT_TRUE(r.ok());
    for (int y : {0, 1, 255}) {
        for (int x : {0, 7, 255}) {
            EXPECT_EQ(r.value().indexMap[static_cast<std::size_t>(y * 256 + x)], static_cast<std::uint8_t>(x ^ (y * 3)));
        }
    }
    EXPECT_EQ(r.value().image.size(), 640u * 480u);
}

TEST(CloudOverlay, FlatPictureShadesToTheRampsMiddle) {
    auto overlay = CloudOverlay::load(cloudBmp(flat)).value();
    overlay.render();
    for (const std::uint16_t texel : overlay.litTexture) ASSERT_EQ(texel, 0x1081);
    for (const std::uint16_t pixel : overlay.image) ASSERT_EQ(pixel, 0x1081);
    const std::vector<std::uint32_t> rgba = overlay.rgba();
    ASSERT_EQ(rgba.size(), 640u * 480u);
    EXPECT_EQ(rgba[0], 0xFF081010u);  // r5 2, g6 4, b5 1 widened, red in the low byte
}

// Ridges in both directions, so that the light and the warp both show.
std::uint8_t ridges(int x, int y) { return static_cast<std::uint8_t>((x * 7) ^ (y * 13) ^ ((x * y) >> 5)); }

TEST(CloudOverlay, AnimationAtMargins0And160) {
    auto narrow = CloudOverlay::load(cloudBmp(ridges)).value();
    auto wide = CloudOverlay::load(cloudBmp(ridges)).value();
    wide.setMargin(160);
    ASSERT_EQ(wide.image.size(), 960u * 480u);
    for (int frame = 0; frame < 3; ++frame) {
        narrow.render();
        wide.render();
    }
    // The light circles: three steps of 0.0785 from phase 10.
    EXPECT_EQ(narrow.lightX, 128 + static_cast<int>(64 * std::cos(10.0 + 2 * 0.0785)));
    EXPECT_EQ(narrow.lightY, 128 + static_cast<int>(64 * std::sin(10.0 + 2 * 0.0785)));
    EXPECT_EQ(narrow.litTexture, wide.litTexture);

    // Pixel (x, y) is the texel at row (col[639 - x] + y) and column (row[479 - y] + x).
    for (int y : {0, 1, 239, 479}) {
        for (int x : {0, 1, 320, 639}) {
            const int texRow = (narrow.columnTable[static_cast<std::size_t>(639 - x)] + y) & 0xFF;
            const int texColumn = (narrow.rowTable[static_cast<std::size_t>(479 - y)] + x) & 0xFF;
            EXPECT_EQ(narrow.image[static_cast<std::size_t>(y * 640 + x)],
                      narrow.litTexture[static_cast<std::size_t>(texRow * 256 + texColumn)]);
        }
    }
    // The wide image holds the narrow one in its middle; the bands continue the same waves.
    int bandDiffers = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(wide.image[static_cast<std::size_t>(y * 960 + 160 + x)], narrow.image[static_cast<std::size_t>(y * 640 + x)])
                << x << "," << y;
        }
        bandDiffers += wide.image[static_cast<std::size_t>(y * 960)] != wide.image[static_cast<std::size_t>(y * 960 + 959)];
    }
    EXPECT_GT(bandDiffers, 0);
    EXPECT_EQ(wide.marginColumnTable[160], narrow.columnTable[0]);
    EXPECT_EQ(wide.marginColumnTable[0],
              static_cast<std::int8_t>(48 * (std::cos(wide.columnPhase1 - 0.0057 * 160) + std::cos(wide.columnPhase2 + 0.0099 * 160))));

    // The same margin keeps the picture; a new one clears it to black until the next render.
    const std::vector<std::uint16_t> before = wide.image;
    wide.setMargin(160);
    EXPECT_EQ(wide.image, before);
    wide.setMargin(-5);
    EXPECT_EQ(wide.margin, 0);
    EXPECT_TRUE(wide.marginColumnTable.empty());
    ASSERT_EQ(wide.image.size(), 640u * 480u);
    for (const std::uint16_t pixel : wide.image) ASSERT_EQ(pixel, 0);
    wide.setMargin(1 << 30);
    EXPECT_EQ(wide.margin, CloudOverlay::kMaxMargin);
}

}  // namespace
}  // namespace velmora::game
