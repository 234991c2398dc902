/*
 * Turns head-up display state into 2D draw commands. loadResources reads the three strip bitmaps
 * and the panel strings once, and the draw functions then queue quads, blits and text layouts into
 * a Ui2dList from those resources. Each draw function passes a fixed layout through the screen's
 * scaleX and scaleY. In drawGauge and drawSwimTimer the strip blits are skipped when their bitmap
 * failed to load, but the black frames and shade quads are queued in every case. Frames go on
 * layer 2, strip blits on 3, shades on 4 and particles on 5.
 */
#include "game/screens/hud_draw.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "formats/bmp.h"

namespace velmora::game::hud_draw {
namespace {

using render::Ui2dList;
using render::Ui2dQuad;
using render::Ui2dRect;

constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kEmptyShade = 0xE0E0E0;
constexpr std::uint32_t kTimerFill = 0x103080;
// One colour per panel row, indexed by row number; row 1 shows the mood word and never uses its
// colour.
constexpr std::array<std::uint32_t, 6> kRowColours = {0xFF2ABA, 0x838EFF, 0xDFFF87, 0x65CFFF, 0xFF9547, 0x83FFD7};
// Width in source pixels of the one animation column sampled from a strip on each blit.
constexpr int kStripColumn = 3;
constexpr std::int32_t kPanelFont = 'C';

// Strings 26 to 31 of IAM/SNEAK are the panel labels, 36 to 40 the mood words.
constexpr std::size_t kFirstLabel = 26;
constexpr std::size_t kFirstMoodWord = 36;

// All four corners get the same colour, so the quad is flat; the corners are passed in the order
// given.
void queueQuad(Ui2dList& list, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3, std::uint32_t colour,
               std::uint32_t blend, int layer) {
    list.queueQuad(Ui2dQuad{x0, y0, colour, x1, y1, colour, x2, y2, colour, x3, y3, colour, blend}, layer);
}

void queueRect(Ui2dList& list, int left, int top, int right, int bottom, std::uint32_t colour, std::uint32_t blend,
               int layer) {
    // Corners go top-left, top-right, bottom-right, bottom-left.
    queueQuad(list, left, top, right, top, right, bottom, left, bottom, colour, blend, layer);
}

void queueDiamond(Ui2dList& list, int x, int y, int dx, int dy, std::uint32_t colour, std::uint32_t blend, int layer) {
    // dx and dy are half-widths: x 24 with dx 17 spans 7 to 41, with corners left, top, right,
    // bottom.
    queueQuad(list, x - dx, y, x, y - dy, x + dx, y, x, y + dy, colour, blend, layer);
}

void queueBlit(Ui2dList& list, Ui2dRect source, Ui2dRect target, int image, int layer) {
    list.queueBlit(render::Ui2dBlit{source, target, image}, layer);
}

// The NUL-separated strings of a file; string n is the piece after the n-th NUL.
std::vector<std::string_view> splitAtNul(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string_view> out;
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t start = 0;
    // The `<=` lets a trailing NUL yield a last empty string: "A\0B\0" gives "A", "B", "". Empty
    // input gives one empty string. The views point into bytes, so bytes must outlive them.
    while (start <= all.size()) {
        const std::size_t end = all.find('\0', start);
        if (end == std::string_view::npos) {
            out.push_back(all.substr(start));
            break;
        }
        out.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Keeps only ASCII A to Z, so "Health 1" becomes "H".
std::string upperLettersOnly(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c >= 'A' && c <= 'Z') out.push_back(c);
    }
    return out;
}

// One label or mood word in its box: the alignment and the font come from the parameters.
void layPanelText(const TextLayoutHost& host, const Ui2dRect& box, const std::string& text, std::uint32_t alignment) {
    TextRenderParams params;
    // Every panel text uses font kPanelFont; only the alignment comes from the caller.
    params.flags = kTextFont | alignment;
    params.fontKey = kPanelFont;
    TextRenderState state;
    configureTextRenderer(state, host, box.left, box.top, box.right, box.bottom, text, &params);
}

}  // namespace

Resources loadResources(const GameFiles& files) {
    Resources r;
    // A read error is passed through as the result; otherwise the bytes are parsed as a BMP.
    auto strip = [&](std::string_view name) -> Result<formats::Bitmap> {
        auto bytes = files.read(name);
        if (!bytes) return bytes.error();
        return formats::parseBmp(bytes.value());
    };
    // Only jauge1 supplies the sizes. If it fails, both sizes stay 0 even when the other strips
    // load.
    if (auto left = strip("Images/jauge1.bmp")) {
        r.leftStripLoaded = 1;
        // Strips are a few columns of a few hundred rows; the size only feeds blit rectangles
        // and a phase, so any size a bitmap can have is safe.
        r.stripWidth = static_cast<std::int32_t>(std::min<std::uint32_t>(left.value().width, 0x7FFF));
        r.stripHeight = static_cast<std::int32_t>(std::min<std::uint32_t>(left.value().height, 0x7FFF));
    }
    // Only success is kept; the parsed bitmap itself is dropped.
    r.rightStripLoaded = strip("Images/jauge2.bmp").ok() ? 1 : 0;
    r.barStripLoaded = strip("Images/jaugeg.bmp").ok() ? 1 : 0;

    if (auto sneak = files.read("IAM/SNEAK")) {
        const auto strings = splitAtNul(sneak.value());
        // Indexes past the end give an empty string, so a short file leaves the later labels and
        // words empty.
        auto at = [&](std::size_t n) { return n < strings.size() ? strings[n] : std::string_view(); };
        for (std::size_t i = 0; i < r.panelLabels.size(); ++i) r.panelLabels[i] = upperLettersOnly(at(kFirstLabel + i));
        // Mood words are copied as they are, unlike the labels, which are filtered.
        for (std::size_t i = 0; i < r.moodWords.size(); ++i) r.moodWords[i] = std::string(at(kFirstMoodWord + i));
    }
    return r;
}

void drawGauge(const Hud::Screen& screen, const Hud::GaugeView& view, const Resources& resources, Ui2dList& list) {
    // A nonzero gauge mirrors the whole gauge through X: with width 640, centre 24 lands at 616.
    const bool mirrored = view.gauge != 0;
    const int width = screen.width;
    auto X = [&](int x) { return mirrored ? width - x : x; };
    const int centre = screen.scaleX(24);
    const int s17 = screen.scaleX(17), s7 = screen.scaleX(7), s3 = screen.scaleX(3);
    const int top = screen.scaleY(22), bottom = screen.scaleY(458);
    const int t17 = screen.scaleY(17), t3 = screen.scaleY(3);

    // Mirroring maps every x, so the diamond's corners keep their order but swap sides.
    const int dx = mirrored ? -s17 : s17;
    // Diamond caps at the top and the bottom, joined by a black column 2*s7 wide.
    queueDiamond(list, X(centre), top, dx, t17, kBlack, 4, 2);
    queueDiamond(list, X(centre), bottom, dx, t17, kBlack, 4, 2);
    queueRect(list, X(centre - s7), top, X(centre + s7), bottom, kBlack, 4, 2);

    // The strip's x range, left edge first on either side.
    const int left = mirrored ? width - centre - s3 : centre - s3;
    const int right = mirrored ? width - centre + s3 : centre + s3;
    // The mirrored gauge checks the right strip and draws image kLeftStripImage + 1.
    const bool loaded = mirrored ? resources.rightStripLoaded != 0 : resources.leftStripLoaded != 0;
    if (loaded) {
        const int bw = resources.stripWidth, bh = resources.stripHeight;
        const int percent = std::clamp(view.percent, 0, 100);
        // k is how many strip rows show the empty part: bh 400 at 75 percent gives k 100. The
        // empty source takes rows 0 to k and the filled source takes rows k to bh.
        const int k = bh * (100 - percent) / 100;
        const int f = view.phase;
        const int image = kLeftStripImage + (mirrored ? 1 : 0);
        // The empty part always samples the first column (the last when mirrored). Only the filled
        // part follows the phase, reading columns f to f+3, or backward from the right edge when
        // mirrored.
        const Ui2dRect emptySource = mirrored ? Ui2dRect{bw - kStripColumn, 0, bw, k} : Ui2dRect{0, 0, kStripColumn, k};
        const Ui2dRect filledSource = mirrored ? Ui2dRect{bw - f - kStripColumn, k, bw - f, bh}
                                               : Ui2dRect{f, k, f + kStripColumn, bh};
        // The two targets meet at view.levelY, which comes from the view rather than from percent,
        // and they overlap by 2*t3 there.
        queueBlit(list, emptySource, {left, top + t3, right, view.levelY + t3}, image, 3);
        queueBlit(list, filledSource, {left, view.levelY - t3, right, bottom - t3}, image, 3);
    }
    // Shade over the empty part of the column, on layer 4.
    queueRect(list, left, top + t3, right, view.levelY, kEmptyShade, 2, 4);
}

void drawSwimTimer(const Hud::Screen& screen, const Hud::SwimTimerView& view, const Resources& resources,
                   Ui2dList& list) {
    // The timer is a horizontal bar from scaleX(100) to scaleX(540) at height scaleY(24).
    const int start = screen.scaleX(100), end = screen.scaleX(540);
    const int y = screen.scaleY(24), t17 = screen.scaleY(17), t7 = screen.scaleY(7), t3 = screen.scaleY(3);
    const int s17 = screen.scaleX(17);
    queueDiamond(list, start, y, s17, t17, kBlack, 4, 2);
    queueDiamond(list, end, y, s17, t17, kBlack, 4, 2);
    queueRect(list, start, y - t7, end, y + t7, kBlack, 4, 2);

    const int p = std::clamp(view.percent, 0, 100);
    // u is where the fill ends: start 100, end 540 and 50 percent give u 320.
    const int u = start + p * (end - start) / 100;
    if (resources.barStripLoaded != 0) {
        const int bw = resources.stripWidth, f = view.phase;
        // Here the strip is sampled in rows of height kStripColumn, not in columns. The filled
        // part takes rows f to f+3 and the first p percent of the width; the empty part takes the
        // rest of the width.
        queueBlit(list, {p * bw / 100, 0, bw, kStripColumn}, {u, y - t3, end, y + t3}, kBarStripImage, 3);
        queueBlit(list, {0, f, bw * p / 100, f + kStripColumn}, {start, y - t3, u, y + t3}, kBarStripImage, 3);
    }
    queueRect(list, u, y - t3, end, y + t3, kEmptyShade, 2, 4);
    // The filled part gets kTimerFill with blend 1; the empty part gets the shade with blend 2.
    queueRect(list, start, y - t3, u, y + t3, kTimerFill, 1, 4);
}

void drawPanels(const Hud::Screen& screen, const Hud::PanelsView& view, const Resources& resources, Ui2dList& list,
                const TextLayoutHost& text) {
    const int left = screen.scaleX(70), railEnd = screen.scaleX(170);
    const int d = screen.scaleY(4), e = screen.scaleY(2);
    const int bh = resources.stripHeight, f = view.phase;
    for (int i = 0; i < 6; ++i) {
        // Rows sit 20 units apart from 348, before scaling; row 1 holds the mood word and the
        // other rows hold bars.
        const int c = screen.scaleY(348 + 20 * i);
        if (i == 1) {
            // A mood outside 0..4 falls back to word 0, so the index stays inside the five words.
            const int mood = view.mood >= 0 && view.mood <= 4 ? view.mood : 0;
            layPanelText(text, {left, c - 2 * d, screen.scaleX(510), c + 6 * d},
                         resources.moodWords[static_cast<std::size_t>(mood)], kTextAlignLeft);
        } else {
            queueRect(list, left, c - d, railEnd, c + d, kBlack, 4, 2);
            // Statistics come from the game's scripts: a value outside 0..200 would draw the
            // bar beyond its rail, so it is held to the rail's ends.
            const int v = std::clamp(view.values[static_cast<std::size_t>(i)], 0, 200);
            // Length is proportional to the rail: a rail 100 wide with v 100 gives 50.
            const int length = (railEnd - left) * v / 200;
            const int image = resources.barStripLoaded != 0 ? kBarStripImage : 0;
            queueBlit(list, {bh * (200 - v) / 200, f, bh, f + kStripColumn}, {left, c - e, left + length, c + e}, image, 3);
            // The row colour is drawn over the strip blit on the same layer, with blend 1.
            queueRect(list, left, c - e, left + length, c + e, kRowColours[static_cast<std::size_t>(i)], 1, 3);
        }
        // Each row, the mood row included, gets a right-aligned label in a box that ends scaleX(4)
        // left of the rail.
        layPanelText(text, {left - 2 * screen.scaleX(12), c - 2 * d, left - screen.scaleX(4), c + 6 * d},
                     resources.panelLabels[static_cast<std::size_t>(i)], kTextAlignRight);
    }
}

void drawParticle(const Hud::ParticleView& view, Ui2dList& list) {
    // Fixed size of 2 pixels each way, not scaled, on layer 5.
    queueDiamond(list, view.x, view.y, 2, 2, view.colour, 4, 5);
}

void drawShootCrosshair(int width, int height, int layer, Ui2dList& list) {
    const int cx = static_cast<std::uint16_t>(width) / 2, cy = static_cast<std::uint16_t>(height) / 2;
    constexpr std::uint32_t kWhite = 0xFFFFFF;
    // Four white arms 2 pixels thick and 8 long, starting 4 pixels from the centre, not scaled: at
    // 640x480 the lower arm spans y 244 to 252 around x 320.
    queueRect(list, cx - 1, cy + 4, cx + 1, cy + 12, kWhite, 8, layer);
    queueRect(list, cx - 1, cy - 12, cx + 1, cy - 4, kWhite, 8, layer);
    queueRect(list, cx + 4, cy - 1, cx + 12, cy + 1, kWhite, 8, layer);
    queueRect(list, cx - 12, cy - 1, cx - 4, cy + 1, kWhite, 8, layer);
}

}  // namespace velmora::game::hud_draw
