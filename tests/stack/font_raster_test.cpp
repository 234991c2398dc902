#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

TEST(FontRaster, RastersAGlyphOfATrueTypeFont) {
    const auto font = testkit::readFileBytes(VELMORA_TEST_FONT);
    ASSERT_FALSE(font.empty()) << "missing " << VELMORA_TEST_FONT;

    stbtt_fontinfo info;
    ASSERT_TRUE(stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0)));
    const float scale = stbtt_ScaleForPixelHeight(&info, 32.0f);
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* bitmap = stbtt_GetCodepointBitmap(&info, 0, scale, 'A', &w, &h, &xoff, &yoff);
    ASSERT_NE(bitmap, nullptr);
    int inked = 0, solid = 0;
    for (int i = 0; i < w * h; ++i) {
        inked += bitmap[i] > 0;
        solid += bitmap[i] == 255;
    }
    stbtt_FreeBitmap(bitmap, nullptr);
    EXPECT_GT(w, 10);
    EXPECT_GT(h, 15);
    EXPECT_GT(solid, 20) << "an 'A' at 32 px has fully covered pixels";
    EXPECT_LT(inked, w * h) << "and empty ones";
}

}  // namespace
}  // namespace velmora
