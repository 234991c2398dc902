#pragma once

// A text on a screenshot, checked as a reader sees it: the ink the text leaves in its box
// (the pixels that differ from the same frame drawn without the text plane) against the ink
// of the expected text set in the test kit's bitmap font, pixel for pixel. Ink that is
// merely there, or a word of the right length in the wrong letters, does not pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_view.h"
#include "formats/bmp.h"
#include "game/ui/font_table.h"
#include "game/ui/ui_records.h"
#include "tests/app/game_window.h"
#include "tests/support/pixel_font.h"

namespace velmora::debug::text_ink {

// A rectangle of the picture; right and bottom excluded.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// An element's box on a 640 x 480 picture (the interface's own grid), its page placed at
// (pageX, pageY).
inline Box boxOf(const game::ui::Element& e, int pageX = 0, int pageY = 0) {
    return {e.x + pageX, e.y + pageY, e.x + pageX + e.width, e.y + pageY + e.height};
}

// The index of (x, y) in a mask `w` wide.
inline std::size_t cellAt(int x, int y, int w) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
}

// Ink trimmed to its own box, which lies at (left, top) of the picture it was found in.
struct Ink {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> mask;  // width x height, row by row

    bool at(int x, int y) const { return mask[cellAt(x, y, width)] != 0; }
    int count() const { return static_cast<int>(std::count(mask.begin(), mask.end(), std::uint8_t{1})); }
    // The ink as rows of '#' and '.', for a failure's message.
    std::string drawn() const {
        std::string out;
        for (int y = 0; y < height; ++y) {
            out += '\n';
            for (int x = 0; x < width; ++x) out += at(x, y) ? '#' : '.';
        }
        return out;
    }
};

// `full` (w x h) trimmed to the rows and columns that hold ink; empty when none does.
inline Ink trimmed(const std::vector<std::uint8_t>& full, int w, int h, int originX, int originY) {
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (full[cellAt(x, y, w)] == 0) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    Ink ink;
    if (x1 < 0) return ink;
    ink.left = originX + x0;
    ink.top = originY + y0;
    ink.width = x1 - x0 + 1;
    ink.height = y1 - y0 + 1;
    ink.mask.resize(static_cast<std::size_t>(ink.width) * static_cast<std::size_t>(ink.height));
    for (int y = 0; y < ink.height; ++y) {
        for (int x = 0; x < ink.width; ++x) {
            ink.mask[cellAt(x, y, ink.width)] = full[cellAt(x0 + x, y0 + y, w)];
        }
    }
    return ink;
}

// The ink of `text` on one line in the font the test kit writes for `fontKey` (the first
// font for an unknown key): each cell pixel a square of the font's scale, a glyph as wide as
// its ink plus one blank column and followed by the font's spacing, a character without
// ink (the space) advancing by the default width and the spacing.
inline Ink expected(std::string_view text, int fontKey) {
    const game::FontRow* row = &game::kFontTable.front();
    for (const game::FontRow& r : game::kFontTable) {
        if (r.key == fontKey) {
            row = &r;
            break;
        }
    }
    const int scale = testkit::pixelFontScale(row->height);
    struct Placed {
        int pen;
        int first;
        testkit::PixelCell cell;
    };
    std::vector<Placed> glyphs;
    int pen = 0;
    for (const char c : text) {
        const std::optional<testkit::PixelCell> cell = testkit::pixelGlyph(static_cast<std::uint8_t>(c));
        std::uint8_t columns = 0;
        if (cell) {
            for (const std::uint8_t bits : *cell) columns = static_cast<std::uint8_t>(columns | bits);
        }
        if (columns == 0) {
            pen += row->defaultWidth + row->spacing;
            continue;
        }
        constexpr int kColumns = static_cast<int>(testkit::kPixelCellColumns);
        int first = 0, last = kColumns - 1;
        while ((columns >> (kColumns - 1 - first) & 1u) == 0) ++first;
        while ((columns >> (kColumns - 1 - last) & 1u) == 0) --last;
        glyphs.push_back({pen, first, *cell});
        pen += (last - first + 2) * scale + row->spacing;
    }
    const int w = std::max(pen, 1) + 8 * scale;
    const int h = static_cast<int>(testkit::kPixelCellRows) * scale;
    std::vector<std::uint8_t> full(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    for (const Placed& g : glyphs) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t bits = g.cell[static_cast<std::size_t>(y / scale)];
            for (int column = g.first; column < static_cast<int>(testkit::kPixelCellColumns); ++column) {
                if ((bits >> (testkit::kPixelCellColumns - 1 - static_cast<std::size_t>(column)) & 1u) == 0) continue;
                for (int s = 0; s < scale; ++s) {
                    const int x = g.pen + (column - g.first) * scale + s;
                    if (x >= 0 && x < w) full[cellAt(x, y, w)] = 1;
                }
            }
        }
    }
    return trimmed(full, w, h, 0, 0);
}

// The ink in `box`: the pixels of `shown` that differ from `behind` in a colour channel by
// more than a rounding's worth.
inline Ink between(const formats::Bitmap& shown, const formats::Bitmap& behind, const Box& box) {
    const int pw = static_cast<int>(shown.width), ph = static_cast<int>(shown.height);
    if (shown.width != behind.width || shown.height != behind.height) return {};
    const int x0 = std::max(0, box.left), y0 = std::max(0, box.top);
    const int x1 = std::min(pw, box.right), y1 = std::min(ph, box.bottom);
    if (x1 <= x0 || y1 <= y0) return {};
    const int w = x1 - x0, h = y1 - y0;
    std::vector<std::uint8_t> full(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y0 + y) * shown.width + static_cast<std::size_t>(x0 + x);
            const std::uint32_t a = shown.pixels[i], b = behind.pixels[i];
            bool differs = false;
            for (int k = 0; k < 3; ++k) {
                const int ca = static_cast<int>((a >> (8 * k)) & 0xFFu), cb = static_cast<int>((b >> (8 * k)) & 0xFFu);
                differs = differs || std::abs(ca - cb) > 16;
            }
            full[cellAt(x, y, w)] = differs ? 1 : 0;
        }
    }
    return trimmed(full, w, h, x0, y0);
}

// Whether the ink seen in `box` is `text` in the kit's font for `fontKey`: an ink box of
// the same size, inside `box`, holding the same pixels.
inline ::testing::AssertionResult showsText(const formats::Bitmap& shown, const formats::Bitmap& behind, const Box& box,
                                            std::string_view text, int fontKey) {
    const Ink want = expected(text, fontKey);
    const Ink seen = between(shown, behind, box);
    std::ostringstream where;
    where << "\"" << text << "\" in the box (" << box.left << ", " << box.top << ") - (" << box.right << ", "
          << box.bottom << "): ";
    if (seen.count() == 0) return ::testing::AssertionFailure() << where.str() << "no ink";
    const auto failure = [&](const std::string& why) {
        return ::testing::AssertionFailure() << where.str() << why << "\nexpected:" << want.drawn() << "\nseen at ("
                                             << seen.left << ", " << seen.top << "):" << seen.drawn();
    };
    if (seen.width != want.width || seen.height != want.height) {
        std::ostringstream why;
        why << "ink " << seen.width << " x " << seen.height << ", the text's " << want.width << " x " << want.height;
        return failure(why.str());
    }
    int different = 0;
    for (int y = 0; y < want.height; ++y) {
        for (int x = 0; x < want.width; ++x) different += want.at(x, y) != seen.at(x, y) ? 1 : 0;
    }
    if (different > 0) return failure(std::to_string(different) + " pixels differ");
    return ::testing::AssertionSuccess();
}

// How well the text in `box` reads against what lies behind it: the contrast ratio of the
// mean colour of its ink and the mean colour behind those pixels, as accessibility
// guidelines measure it (1 the same light, 21 black on white; 4.5 and above reads at text
// sizes); 1 when the box holds no ink.
inline double contrastRatio(const formats::Bitmap& shown, const formats::Bitmap& behind, const Box& box) {
    const Ink ink = between(shown, behind, box);
    if (ink.count() == 0) return 1.0;
    std::array<double, 3> front{}, back{};
    for (int y = 0; y < ink.height; ++y) {
        for (int x = 0; x < ink.width; ++x) {
            if (!ink.at(x, y)) continue;
            const std::size_t i =
                static_cast<std::size_t>(ink.top + y) * shown.width + static_cast<std::size_t>(ink.left + x);
            for (std::size_t k = 0; k < 3; ++k) {
                front[k] += static_cast<double>((shown.pixels[i] >> (8 * k)) & 0xFFu);
                back[k] += static_cast<double>((behind.pixels[i] >> (8 * k)) & 0xFFu);
            }
        }
    }
    // Relative luminance of a mean colour whose channels are in pixel order (red in the low
    // byte, as the pictures hold them).
    const auto luminance = [n = static_cast<double>(ink.count())](const std::array<double, 3>& sum) {
        const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(sum[0] / n / 255.0) + 0.7152 * linear(sum[1] / n / 255.0) +
               0.0722 * linear(sum[2] / n / 255.0);
    };
    const double a = luminance(front), b = luminance(back);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Whether two pictures of one size hold the same colours in `box` (a channel may stray by a
// rounding's worth), but for at most `allowed` pixels (where a scene that moves on shows
// through): what lies there was drawn alike in both. The first pixel that differs
// otherwise, and how many do.
inline ::testing::AssertionResult sameIn(const formats::Bitmap& a, const formats::Bitmap& b, const Box& box,
                                         int allowed = 0) {
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) {
        return ::testing::AssertionFailure() << "the pictures differ in size";
    }
    const int x0 = std::max(0, box.left), y0 = std::max(0, box.top);
    const int x1 = std::min(static_cast<int>(a.width), box.right), y1 = std::min(static_cast<int>(a.height), box.bottom);
    int differing = 0;
    std::ostringstream first;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * a.width + static_cast<std::size_t>(x);
            bool differs = false;
            for (int k = 0; k < 3; ++k) {
                const int ca = static_cast<int>((a.pixels[i] >> (8 * k)) & 0xFFu);
                const int cb = static_cast<int>((b.pixels[i] >> (8 * k)) & 0xFFu);
                differs = differs || std::abs(ca - cb) > 3;
            }
            if (differs && differing++ == 0) {
                first << " first at (" << x << ", " << y << "): " << std::hex << (a.pixels[i] & 0xFFFFFFu) << " against "
                      << (b.pixels[i] & 0xFFFFFFu);
            }
        }
    }
    if (differing <= allowed) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels of (" << box.left << ", " << box.top << ") - ("
                                         << box.right << ", " << box.bottom << ") differ;" << first.str();
}

// The picture of the view's present state saved under `shown`, and the same frame with its
// text plane left empty saved under `behind`: what the screen shows behind its texts. The
// interface's particles, their random draws and the clouds (which move on with each drawn
// frame) are put back between the two, so that both frames are drawn alike but for the
// texts; the plane and the drawing switch are put back afterwards.
struct Pictures {
    formats::Bitmap shown;
    formats::Bitmap behind;
};
inline Pictures picturesWithAndWithoutTexts(GameView& view, const std::filesystem::path& shown,
                                            const std::filesystem::path& behind) {
    game::GameSession& s = *view.session;
    const game::ui::ParticleEmitter particles = s.uiParticles;
    const std::uint32_t random = s.uiRandomState;
    const std::optional<game::CloudOverlay> clouds =
        s.cloudOverlay ? std::optional<game::CloudOverlay>(*s.cloudOverlay) : std::nullopt;
    Pictures out;
    out.shown = game_window::screenshot(view, shown);
    const game::ui::ParticleEmitter particlesAfter = s.uiParticles;
    const std::uint32_t randomAfter = s.uiRandomState;
    const std::optional<game::CloudOverlay> cloudsAfter =
        s.cloudOverlay ? std::optional<game::CloudOverlay>(*s.cloudOverlay) : std::nullopt;
    s.uiParticles = particles;
    s.uiRandomState = random;
    if (clouds && s.cloudOverlay) *s.cloudOverlay = *clouds;
    const bool drawing = s.uiDrawingEnabled;
    const std::vector<std::uint32_t> kept = s.textPlane.pixels;
    s.uiDrawingEnabled = false;
    std::fill(s.textPlane.pixels.begin(), s.textPlane.pixels.end(), 0u);
    out.behind = game_window::screenshot(view, behind);
    s.uiDrawingEnabled = drawing;
    s.textPlane.pixels = kept;
    s.uiParticles = particlesAfter;
    s.uiRandomState = randomAfter;
    if (cloudsAfter && s.cloudOverlay) *s.cloudOverlay = *cloudsAfter;
    return out;
}

}  // namespace velmora::debug::text_ink
