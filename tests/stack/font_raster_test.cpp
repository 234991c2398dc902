/*
 * Checks two ways of turning a TrueType font into pixels: stb_truetype directly, and the game's
 * own vector font, which must first accept the file when it is parsed. The define must come before
 * the include so that stb_truetype's function bodies are compiled into this file.
 */
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/ui/vector_font.h"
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
    // The scale makes the font's full height 32 pixels. The call allocates a one-byte-per-pixel
    // coverage bitmap of w by h for 'A', and it must be freed with stbtt_FreeBitmap.
    unsigned char* bitmap = stbtt_GetCodepointBitmap(&info, 0, scale, 'A', &w, &h, &xoff, &yoff);
    ASSERT_NE(bitmap, nullptr);
    int inked = 0, solid = 0;
    // inked counts pixels with any coverage and solid counts fully covered ones (255), so a glyph
    // that is both filled and shaped gives solid above zero and inked below w * h.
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

// The rune font is checked before the rasteriser reads it; a real font, with composite
// glyphs and a full character map, passes that check and draws.
TEST(FontRaster, TheRuneFontReadsARealFont) {
    const auto bytes = testkit::readFileBytes(VELMORA_TEST_FONT);
    ASSERT_FALSE(bytes.empty()) << "missing " << VELMORA_TEST_FONT;
    std::string error;
    const auto font = game::VectorFont::parse(bytes, &error);
    ASSERT_NE(font, nullptr) << error;
    EXPECT_TRUE(font->covers('A'));
    EXPECT_TRUE(font->covers(0xE9)) << "e acute, a composite glyph in most fonts";
    // A space has no outline to draw, so the test expects covers to report it as not covered.
    EXPECT_FALSE(font->covers(' '));
    std::vector<std::uint8_t> cell;
    // The 0.64 em in the message is 0.02 times the 32-pixel cell. Counting cells equal to 31
    // treats that value as full ink.
    ASSERT_TRUE(font->rasterize('A', 0.02, 32, 32, cell));
    EXPECT_GT(std::count(cell.begin(), cell.end(), 31), 20) << "a 0.64 em letter has solid ink";
}

}  // namespace
}  // namespace velmora
