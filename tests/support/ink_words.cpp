/*
 * Finds a given text in a screenshot by its pixels. readBmp turns an uncompressed BMP into a
 * Picture of 0xRRGGBB values, and setText lays the text out in the test pixel font as trimmed
 * glyph bitmaps with their positions. findText then searches a box of the 640 x 480 grid: it tries
 * the box's most contrasting colours as the ink, builds a Region of ink, blank, line and outside
 * cells for each, and lets readAt match the glyphs left to right from each start. It returns the
 * first full match, or a report of the attempt that matched most glyphs. changedShare separately
 * measures how much of a box differs between two pictures.
 */
#include "tests/support/ink_words.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "game/ui/font_table.h"
#include "tests/support/pixel_font.h"

namespace velmora::testkit::ink {

namespace {

// Little-endian reads, as BMP headers store them; readBmp checks for 54 bytes before reading any
// header field.
std::uint32_t u16At(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}
std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at) { return u16At(b, at) | u16At(b, at + 2) << 16; }

// The interface's grid, which the window shows scaled by a whole factor.
constexpr int kGridWidth = 640;
constexpr int kGridHeight = 480;
// How far a channel of the ink may stray from the ink's colour.
constexpr int kInkTolerance = 24;
// How many of the box's colours are tried as the ink.
constexpr std::size_t kInkCandidates = 24;

// What a pixel of the searched region is.
enum Cell : std::uint8_t {
    kBlank = 0,    // not the ink's colour
    kInk = 1,      // the ink's colour
    kEither = 2,   // on a straight line longer than the text: a frame, not a letter
    kOutside = 3,  // beyond the box's top or bottom: blank is all it may be
};

// Compares the three low bytes channel by channel and ignores the top byte. For example, 0x102030
// and 0x182838 differ by 8 in each channel, which is within kInkTolerance, so they count as the
// same ink.
bool nearColour(std::uint32_t a, std::uint32_t b) {
    for (int k = 0; k < 3; ++k) {
        const int ca = static_cast<int>((a >> (8 * k)) & 0xFFu), cb = static_cast<int>((b >> (8 * k)) & 0xFFu);
        if (std::abs(ca - cb) > kInkTolerance) return false;
    }
    return true;
}

// Six hex digits of the low 24 bits, for the reports.
std::string hexColour(std::uint32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(c & 0xFFFFFFu));
    return text;
}

// An unknown key falls back to the table's first row rather than failing, so an unknown font still
// gets a layout.
const game::FontRow& fontRow(int fontKey) {
    for (const game::FontRow& r : game::kFontTable) {
        if (r.key == fontKey) return r;
    }
    return game::kFontTable.front();
}

// The box's colours that most often meet a clearly different colour one cell pixel away,
// those first (ties by value, so that every run tries them alike): a text's ink and what
// lies right behind it, rather than the many shades of a scene or a gradient.
std::vector<std::uint32_t> contrastingColours(const Picture& p, int x0, int y0, int x1, int y1, int step) {
    // How many clearly different neighbours each colour has inside the box.
    std::unordered_map<std::uint32_t, int> edges;
    const auto colour = [&](int x, int y) {
        return p.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) & 0xFFFFFFu;
    };
    const auto meet = [&](std::uint32_t a, std::uint32_t b) {
        if (nearColour(a, b)) return;
        ++edges[a];
        ++edges[b];
    };
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Pairs are one step (a cell pixel on screen) apart, to the right and downward, and
            // both pixels must lie inside the box, so colours outside it are not counted.
            if (x + step < x1) meet(colour(x, y), colour(x + step, y));
            if (y + step < y1) meet(colour(x, y), colour(x, y + step));
        }
    }
    std::vector<std::pair<std::uint32_t, int>> sorted(edges.begin(), edges.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < sorted.size() && i < kInkCandidates; ++i) out.push_back(sorted[i].first);
    return out;
}

// The searched region for one ink colour: the box's columns, and rows from a band's height
// above the box to a band's height below it, so that a text whose blank cell rows reach out
// of the box is still found.
struct Region {
    int width = 0;
    int height = 0;
    // One Cell per pixel, row by row: index(x, y) is y * width + x, with y counted from the
    // region's top (ry0 on the picture).
    std::vector<std::uint8_t> cells;
    // Per column, the ink cells above each row: inkAbove[x * (height + 1) + y].
    std::vector<int> inkAbove;

    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
    std::uint8_t at(int x, int y) const { return cells[index(x, y)]; }
    // True when column x has any kInk cell in rows y to y + rows - 1, worked out from two prefix
    // counts. For example, ink at rows 2 and 5 gives counts 0,0,0,1,1,1,2, so rows 3 and 4 read 1
    // - 1 = 0. Line and outside cells do not count.
    bool inkInColumn(int x, int y, int rows) const {
        const std::size_t base = static_cast<std::size_t>(x) * static_cast<std::size_t>(height + 1);
        return inkAbove[base + static_cast<std::size_t>(y + rows)] - inkAbove[base + static_cast<std::size_t>(y)] > 0;
    }
    bool inkInColumns(int from, int to, int y, int rows) const {
        for (int x = from; x < to; ++x) {
            if (inkInColumn(x, y, rows)) return true;
        }
        return false;
    }
};

// x0, x1, ry0 and ry1 bound the region on the picture. Only rows between boxY0 and boxY1 are
// classified; the rest stay kOutside. longestVertical and longestHorizontal are the text's height
// and width in pixels, and thickest is one cell pixel.
Region regionFor(const Picture& p, std::uint32_t ink, int x0, int x1, int ry0, int ry1, int boxY0, int boxY1,
                 int longestVertical, int longestHorizontal, int thickest) {
    Region r;
    r.width = x1 - x0;
    r.height = ry1 - ry0;
    r.cells.assign(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height), kOutside);
    for (int y = 0; y < r.height; ++y) {
        const int py = ry0 + y;
        if (py < boxY0 || py >= boxY1) continue;
        for (int x = 0; x < r.width; ++x) {
            const bool on = nearColour(p.at(static_cast<std::uint32_t>(x0 + x), static_cast<std::uint32_t>(py)), ink);
            r.cells[r.index(x, y)] = on ? kInk : kBlank;
        }
    }
    // Straight runs of ink longer than any the text has, no thicker than a cell pixel, are
    // lines drawn across it; thicker ones are areas of the colour and stay ink.
    const auto index = [&](int x, int y) { return r.index(x, y); };
    std::vector<std::uint8_t> vertical(r.cells.size(), 0), horizontal(r.cells.size(), 0);
    for (int x = 0; x < r.width; ++x) {
        for (int y = 0; y < r.height;) {
            int end = y;
            while (end < r.height && r.at(x, end) == kInk) ++end;
            // A vertical ink run longer than longestVertical is marked whole. For example, with a
            // 16-pixel band a 20-pixel run is marked and a 16-pixel one is not.
            for (int k = y; end - y > longestVertical && k < end; ++k) vertical[index(x, k)] = 1;
            // Moves past the run, or by one row when this cell is not ink, so every cell is
            // visited once.
            y = std::max(end, y + 1);
        }
    }
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width;) {
            int end = x;
            while (end < r.width && r.at(end, y) == kInk) ++end;
            for (int k = x; end - x > longestHorizontal && k < end; ++k) horizontal[index(k, y)] = 1;
            x = std::max(end, x + 1);
        }
    }
    std::vector<std::uint8_t> line(r.cells.size(), 0);
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width;) {
            int end = x;
            while (end < r.width && vertical[index(end, y)] != 0) ++end;
            // Of the cells on long vertical runs, only stretches no wider than thickest within a
            // row become lines. A wider stretch is a block of the colour and stays ink.
            for (int k = x; end - x <= thickest && k < end; ++k) line[index(k, y)] = 1;
            x = std::max(end, x + 1);
        }
    }
    for (int x = 0; x < r.width; ++x) {
        for (int y = 0; y < r.height;) {
            int end = y;
            while (end < r.height && horizontal[index(x, end)] != 0) ++end;
            // Likewise, long horizontal runs become lines only where they are at most thickest
            // rows tall.
            for (int k = y; end - y <= thickest && k < end; ++k) line[index(x, k)] = 1;
            y = std::max(end, y + 1);
        }
    }
    // Line cells turn to kEither only after all four passes, so the run searches above saw only
    // the original ink.
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != 0) r.cells[i] = kEither;
    }
    // Built last, so the prefix counts leave out cells just turned to kEither.
    r.inkAbove.assign(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height + 1), 0);
    for (int x = 0; x < r.width; ++x) {
        const std::size_t base = static_cast<std::size_t>(x) * static_cast<std::size_t>(r.height + 1);
        for (int y = 0; y < r.height; ++y) {
            const std::size_t at = base + static_cast<std::size_t>(y);
            r.inkAbove[at + 1] = r.inkAbove[at] + (r.at(x, y) == kInk ? 1 : 0);
        }
    }
    return r;
}

// How one attempt at reading the text went.
struct Attempt {
    int matched = 0;  // glyphs found in order
    int left = 0;     // the first glyph's left, in the region
    int top = 0;      // the band's top, in the region
    std::string why;
};

// Whether glyph `g` stands at (x, y) of the region, its cell pixels `scale` pixels square.
bool glyphAt(const Region& r, const Glyph& g, int rows, int scale, int x, int y, std::string& why) {
    // w and the rows are in picture pixels: the glyph's width and rows already include the font
    // scale, and scale multiplies them by the picture's.
    const int w = g.width * scale;
    if (x < 0 || x + w > r.width) {
        why = "runs out of the box";
        return false;
    }
    bool inked = false;
    for (int row = 0; row < rows * scale; ++row) {
        for (int column = 0; column < w; ++column) {
            const std::uint8_t seen = r.at(x + column, y + row);
            // inked records whether any compared cell was real ink. kEither cells match either
            // way, but they cannot by themselves make a glyph count as seen.
            inked = inked || seen == kInk;
            if (seen == kEither) continue;
            // Maps each screen pixel back to the glyph cell it scales from: row / scale and column
            // / scale index the glyph's own bitmap.
            const bool want = g.cell[static_cast<std::size_t>(row / scale) * static_cast<std::size_t>(g.width) +
                                     static_cast<std::size_t>(column / scale)] != 0;
            if (want != (seen == kInk)) {
                why = std::string(want ? "lacks ink" : "has ink where the glyph has none") + " at its pixel (" +
                      std::to_string(column) + ", " + std::to_string(row) + ")";
                return false;
            }
        }
    }
    // A glyph that lies wholly on lines is not seen.
    if (!inked) why = "lies wholly on a line";
    return inked;
}

// Matches the glyphs in order, the first at (x0, y) and each later one near where the layout puts
// it. On success why is empty and matched counts every glyph. Otherwise why names the first glyph
// that failed, or the ink after the last glyph.
Attempt readAt(const Region& r, const SetText& t, int scale, int tolerance, int x0, int y) {
    Attempt a;
    a.left = x0;
    a.top = y;
    const int band = t.rows * scale;
    int end = 0;
    for (std::size_t i = 0; i < t.glyphs.size(); ++i) {
        const Glyph& g = t.glyphs[i];
        std::string why;
        bool found = false;
        if (i == 0) {
            found = glyphAt(r, g, t.rows, scale, x0, y, why);
            if (found) end = x0 + g.width * scale;
        } else {
            const Glyph& before = t.glyphs[i - 1];
            // gap is the blank columns between the two glyphs in the layout, in picture pixels.
            // For example, lefts 0 and 8, a first width of 6 and scale 2 give (8 - 0 - 6) * 2 = 4.
            const int gap = (g.left - before.left - before.width) * scale;
            // Tries starts from gap - tolerance to gap + tolerance past the previous glyph's end,
            // left to right, never starting before that end.
            for (int x = end + std::max(0, gap - tolerance); x <= end + gap + tolerance && !found; ++x) {
                // Any ink between the previous glyph and this start means a stray mark or a
                // different text, so wider starts are not tried.
                if (r.inkInColumns(end, std::min(x, r.width), y, band)) {
                    if (why.empty()) why = "ink between it and the glyph before";
                    break;
                }
                std::string miss;
                found = glyphAt(r, g, t.rows, scale, x, y, miss);
                if (found) {
                    end = x + g.width * scale;
                } else if (why.empty() || x == end + gap) {
                    why = miss;
                }
            }
        }
        if (!found) {
            a.why = "glyph " + std::to_string(i + 1) + " of " + std::to_string(t.glyphs.size()) + " ('" +
                    std::string(1, g.code) + "') " + why;
            return a;
        }
        ++a.matched;
    }
    // Ink to the right of the last glyph in the band fails the read even though every glyph
    // matched, so a longer text does not pass for this one.
    if (r.inkInColumns(end, r.width, y, band)) {
        a.why = "more ink after the last glyph";
        return a;
    }
    return a;
}

// The band of an attempt at grid resolution: '#' ink, '.' blank, '+' on a line, ' ' beyond
// the box; for a failure's report.
std::string drawn(const Region& r, int left, int top, int rows, int scale) {
    std::string out;
    // The drawing starts four grid pixels before the attempt and spans at most 160 grid columns.
    const int from = std::max(0, left - 4 * scale), to = std::min(r.width, from + 160 * scale);
    for (int y = top; y < top + rows * scale && y < r.height; y += scale) {
        out += "\n  ";
        // Samples every scale-th pixel. The cell value indexes the string, so kBlank, kInk,
        // kEither and kOutside print as '.', '#', '+' and ' '.
        for (int x = from; x < to; x += scale) out += ".#+ "[r.at(x, y)];
    }
    return out;
}

}  // namespace

// Returns nullopt, with why set, for anything but an uncompressed 24- or 32-bit BMP whose rows fit
// in the bytes. A negative height marks rows stored top row first.
std::optional<Picture> readBmp(std::span<const std::uint8_t> bytes, std::string& why) {
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
        why = "not a BMP";
        return std::nullopt;
    }
    const std::uint32_t offset = u32At(bytes, 10), header = u32At(bytes, 14);
    const auto width = static_cast<std::int32_t>(u32At(bytes, 18));
    const auto height = static_cast<std::int32_t>(u32At(bytes, 22));
    const std::uint32_t planes = u16At(bytes, 26), bits = u16At(bytes, 28), compression = u32At(bytes, 30);
    if (header < 40 || planes != 1 || (bits != 24 && bits != 32) || compression != 0) {
        why = "not an uncompressed 24- or 32-bit BMP";
        return std::nullopt;
    }
    constexpr std::int32_t kLargest = 16384;
    // Each side is held to 16384, which keeps the 64-bit size sums below small.
    if (width <= 0 || width > kLargest || height == 0 || height < -kLargest || height > kLargest) {
        why = "a size out of range";
        return std::nullopt;
    }
    const auto w = static_cast<std::uint64_t>(width);
    const auto h = static_cast<std::uint64_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
    // Rows are padded to four bytes; for example, 3 pixels at 24 bits take 9 bytes and need a
    // stride of 12.
    const std::uint64_t bytesPerPixel = bits / 8, stride = (w * bytesPerPixel + 3) / 4 * 4;
    if (offset < 54 || std::uint64_t{offset} + stride * h > bytes.size()) {
        why = "pixel rows beyond the end of the file";
        return std::nullopt;
    }
    Picture p;
    p.width = static_cast<std::uint32_t>(w);
    p.height = static_cast<std::uint32_t>(h);
    p.pixels.resize(static_cast<std::size_t>(w * h));
    for (std::uint64_t row = 0; row < h; ++row) {
        // A positive height stores the bottom row first, so output row 0 reads stored row h - 1.
        const std::uint64_t stored = height < 0 ? row : h - 1 - row;
        const std::size_t at = static_cast<std::size_t>(offset + stored * stride);
        for (std::uint64_t x = 0; x < w; ++x) {
            const std::size_t i = at + static_cast<std::size_t>(x * bytesPerPixel);
            // The stored bytes are blue, green, red, so the pixel becomes 0xRRGGBB. A 32-bit
            // pixel's fourth byte is dropped.
            p.pixels[static_cast<std::size_t>(row * w + x)] = static_cast<std::uint32_t>(bytes[i]) |
                                                              static_cast<std::uint32_t>(bytes[i + 1]) << 8 |
                                                              static_cast<std::uint32_t>(bytes[i + 2]) << 16;
        }
    }
    return p;
}

// Lays the text out as the font draws it, at the font's scale but at picture scale 1. It gives
// each glyph's used columns and pen position, and the band height in rows.
SetText setText(std::string_view text, int fontKey) {
    const game::FontRow& row = fontRow(fontKey);
    const int scale = pixelFontScale(row.height);
    constexpr int kColumns = static_cast<int>(kPixelCellColumns);
    SetText out;
    out.rows = static_cast<int>(kPixelCellRows) * scale;
    int pen = 0;
    for (const char c : text) {
        const std::optional<PixelCell> cell = pixelGlyph(static_cast<std::uint8_t>(c));
        std::uint8_t columns = 0;
        if (cell) {
            // OR-ing all rows gives the columns any row uses, which is what trims the glyph's
            // blank sides.
            for (const std::uint8_t bits : *cell) columns = static_cast<std::uint8_t>(columns | bits);
        }
        // A character with no glyph or no set pixel, such as a space, only advances the pen by the
        // font's default width plus spacing.
        if (columns == 0) {
            pen += row.defaultWidth + row.spacing;
            continue;
        }
        int first = 0, last = kColumns - 1;
        while ((columns >> (kColumns - 1 - first) & 1u) == 0) ++first;
        while ((columns >> (kColumns - 1 - last) & 1u) == 0) --last;
        Glyph g;
        g.code = c;
        g.left = pen;
        g.width = (last - first + 1) * scale;
        g.cell.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(out.rows), 0);
        for (int y = 0; y < out.rows; ++y) {
            const std::uint8_t bits = (*cell)[static_cast<std::size_t>(y / scale)];
            for (int x = 0; x < g.width; ++x) {
                const int column = first + x / scale;
                g.cell[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x)] =
                    static_cast<std::uint8_t>(bits >> (kColumns - 1 - column) & 1u);
            }
        }
        out.glyphs.push_back(std::move(g));
        // Example at scale 2: a glyph using columns 1 to 3 is 6 pixels wide, and the pen moves (3
        // - 1 + 2) * 2 = 8 plus spacing, which leaves one blank column.
        pen += (last - first + 2) * scale + row.spacing;
    }
    // Lefts are made relative to the first glyph, so leading spaces do not shift the search.
    if (!out.glyphs.empty()) {
        const int origin = out.glyphs.front().left;
        for (Glyph& g : out.glyphs) g.left -= origin;
    }
    return out;
}

Finding findText(const Picture& picture, const Box& box, std::string_view text, int fontKey) {
    Finding f;
    const std::string quoted = "\"" + std::string(text) + "\"";
    // The picture must be the grid times a whole factor; for example, 1280 x 960 gives scale 2.
    const int scale = static_cast<int>(picture.width / kGridWidth);
    if (scale < 1 || picture.width != static_cast<std::uint32_t>(kGridWidth * scale) ||
        picture.height != static_cast<std::uint32_t>(kGridHeight * scale) ||
        picture.pixels.size() != std::size_t{picture.width} * picture.height) {
        f.report = "the picture is " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                   ", not 640 x 480 scaled by a whole factor";
        return f;
    }
    const SetText t = setText(text, fontKey);
    if (t.glyphs.empty()) {
        f.report = quoted + " has no glyph to look for";
        return f;
    }
    const int left = std::clamp(box.left, 0, kGridWidth), right = std::clamp(box.right, 0, kGridWidth);
    const int top = std::clamp(box.top, 0, kGridHeight), bottom = std::clamp(box.bottom, 0, kGridHeight);
    const std::string where = quoted + " in the box (" + std::to_string(box.left) + ", " + std::to_string(box.top) +
                              ") - (" + std::to_string(box.right) + ", " + std::to_string(box.bottom) + ")";
    if (right <= left || bottom <= top) {
        f.report = where + ": the box is empty on the picture";
        return f;
    }
    const int band = t.rows * scale;
    const int x0 = left * scale, x1 = right * scale, boxY0 = top * scale, boxY1 = bottom * scale;
    // The region reaches one band above and one band below the box, clipped to the picture.
    const int ry0 = std::max(0, boxY0 - band), ry1 = std::min(static_cast<int>(picture.height), boxY1 + band);
    const Glyph& lastGlyph = t.glyphs.back();
    const int textWidth = (lastGlyph.left + lastGlyph.width) * scale;
    // One font cell pixel on screen. It serves as the step for contrast, the widest a line may be,
    // and the gap tolerance.
    const int cellPixel = pixelFontScale(fontRow(fontKey).height) * scale;

    Attempt best;
    std::uint32_t bestInk = 0;
    std::string bestBand;
    for (const std::uint32_t ink : contrastingColours(picture, x0, boxY0, x1, boxY1, cellPixel)) {
        const Region r = regionFor(picture, ink, x0, x1, ry0, ry1, boxY0, boxY1, band, textWidth, cellPixel);
        // Every row where a full band fits is tried as the text's top.
        for (int y = 0; y + band <= r.height; ++y) {
            int first = 0;
            while (first < r.width && !r.inkInColumn(first, y, band)) ++first;
            if (first == r.width) continue;
            // The first glyph's left columns may lie on a line drawn across the text.
            for (int x = first; x >= std::max(0, first - t.glyphs.front().width * scale); --x) {
                const Attempt a = readAt(r, t, scale, cellPixel, x, y);
                if (a.why.empty()) {
                    f.shown = true;
                    f.report = where + ": shown in ink " + hexColour(ink) + ", its cells from (" +
                               std::to_string((x0 + x) / scale) + ", " + std::to_string((ry0 + y) / scale) +
                               ") of the 640 x 480 grid";
                    return f;
                }
                // Keeps the attempt that matched most glyphs for the failure report; on a tie the
                // earlier attempt stays, and the very first attempt is kept when none match.
                if (a.matched > best.matched || bestBand.empty()) {
                    best = a;
                    bestInk = ink;
                    bestBand = drawn(r, x, y, t.rows, scale);
                }
            }
        }
    }
    if (bestBand.empty()) {
        f.report = where + ": no ink";
        return f;
    }
    f.report = where + ": not shown; nearest in ink " + hexColour(bestInk) + " at (" +
               std::to_string((x0 + best.left) / scale) + ", " + std::to_string((ry0 + best.top) / scale) +
               "), " + best.why + ":" + bestBand;
    return f;
}

// The share of the box's pixels whose colour changed beyond the ink tolerance, from 0 to 1. It
// returns nullopt when the first picture is not a whole-factor grid, the sizes differ or the box
// is empty. For example, a 10 x 10 box at scale 2 holds 400 pixels, and 100 changed gives 0.25.
std::optional<double> changedShare(const Picture& before, const Picture& after, const Box& box) {
    const std::uint32_t scale = before.width / kGridWidth;
    if (scale == 0 || before.width != kGridWidth * scale || before.height != kGridHeight * scale ||
        after.width != before.width || after.height != before.height ||
        before.pixels.size() != std::size_t{before.width} * before.height ||
        after.pixels.size() != before.pixels.size())
        return std::nullopt;
    const int left = std::clamp(box.left, 0, kGridWidth), right = std::clamp(box.right, 0, kGridWidth);
    const int top = std::clamp(box.top, 0, kGridHeight), bottom = std::clamp(box.bottom, 0, kGridHeight);
    if (right <= left || bottom <= top) return std::nullopt;
    std::size_t changed = 0, all = 0;
    const auto x0 = static_cast<std::uint32_t>(left) * scale, x1 = static_cast<std::uint32_t>(right) * scale;
    const auto y0 = static_cast<std::uint32_t>(top) * scale, y1 = static_cast<std::uint32_t>(bottom) * scale;
    for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
            ++all;
            if (!nearColour(before.at(x, y), after.at(x, y))) ++changed;
        }
    }
    return static_cast<double>(changed) / static_cast<double>(all);
}

}  // namespace velmora::testkit::ink
