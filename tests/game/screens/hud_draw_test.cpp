/*
 * Tests the HUD drawing functions that turn Hud views into commands on a render::Ui2dList: the
 * gauge strip, the stat panels with their texts, particles and the shooting crosshair, plus
 * loading their images and strings from an installation. Commands are read back in insertion order
 * with their layers, so both what is drawn and its order are checked. Output coordinates scale
 * with the screen size, while image source rectangles stay in strip pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "game/screens/hud_draw.h"
#include "tests/game/ui/text_test_fonts.h"
#include "tests/support/byte_writer.h"
#include "tests/support/temp_dir.h"

namespace velmora::game::hud_draw {
namespace {

using render::Ui2dBlit;
using render::Ui2dList;
using render::Ui2dQuad;

// right and bottom equal the size, so the whole output is the drawing area.
Hud::Screen screenOf(int w, int h) {
    Hud::Screen s;
    s.width = static_cast<std::uint16_t>(w);
    s.height = static_cast<std::uint16_t>(h);
    s.right = w;
    s.bottom = h;
    return s;
}

// A 30 x 200 strip marked loaded three times over, so the drawing code emits its blits without any
// real image.
Resources loadedStrips() {
    Resources r;
    r.stripWidth = 30;
    r.stripHeight = 200;
    r.leftStripLoaded = r.rightStripLoaded = r.barStripLoaded = 1;
    return r;
}

struct Drawn {
    int layer;
    Ui2dList::Node node;
};

// Insertion order, not layer order, so the tests see the sequence in which commands were emitted.
std::vector<Drawn> drawnIn(const Ui2dList& list) {
    std::vector<Drawn> out;
    for (const auto& n : list.insertionOrder()) out.push_back({n.get().layer, n.get()});
    return out;
}

std::vector<int> xs(const Ui2dQuad& q) { return {q.x0, q.x1, q.x2, q.x3}; }
std::vector<int> ys(const Ui2dQuad& q) { return {q.y0, q.y1, q.y2, q.y3}; }

TEST(HudDraw, GaugeStripAtTwoOutputSizes) {
    const Resources res = loadedStrips();
    // The level comes from Hud::outputLevel for the same 640 x 480 screen, so it matches the
    // output size.
    const Hud::GaugeView view{0, 50, Hud::outputLevel(screenOf(640, 480), 50), 6};
    Ui2dList small;
    drawGauge(screenOf(640, 480), view, res, small);
    const auto a = drawnIn(small);
    // Two diamonds and the rail, the empty and filled blits, the shade over the empty part.
    ASSERT_EQ(a.size(), 6u);
    // A diamond centred on (24, 22), reaching 17 pixels each way.
    const auto& top = std::get<Ui2dQuad>(a[0].node.command);
    EXPECT_EQ(xs(top), (std::vector<int>{7, 24, 41, 24}));
    EXPECT_EQ(ys(top), (std::vector<int>{22, 5, 22, 39}));
    EXPECT_EQ(top.flags, 4u);
    const auto& rail = std::get<Ui2dQuad>(a[2].node.command);
    // The rail runs from y 22 down to 458, the level of the empty gauge at 480 lines.
    EXPECT_EQ(xs(rail), (std::vector<int>{17, 31, 31, 17}));
    EXPECT_EQ(ys(rail), (std::vector<int>{22, 22, 458, 458}));
    const auto& empty = std::get<Ui2dBlit>(a[3].node.command);
    const auto& filled = std::get<Ui2dBlit>(a[4].node.command);
    // The blits are on layer 3, under the shade's layer 4.
    EXPECT_EQ(a[3].layer, 3);
    EXPECT_EQ(empty.image, kLeftStripImage);
    EXPECT_EQ(std::tie(empty.source.left, empty.source.top, empty.source.right, empty.source.bottom),
              std::make_tuple(0, 0, 3, 100));
    EXPECT_EQ(std::tie(empty.target.left, empty.target.top, empty.target.right, empty.target.bottom),
              std::make_tuple(21, 25, 27, 243));
    EXPECT_EQ(std::tie(filled.source.left, filled.source.top, filled.source.right, filled.source.bottom),
              std::make_tuple(6, 100, 9, 200));
    EXPECT_EQ(std::tie(filled.target.top, filled.target.bottom), std::make_tuple(237, 455));
    const auto& shade = std::get<Ui2dQuad>(a[5].node.command);
    EXPECT_EQ(a[5].layer, 4);
    EXPECT_EQ(shade.color0, 0xE0E0E0u);
    EXPECT_EQ(shade.flags, 2u);

    // Doubling the output doubles every output coordinate and keeps the order and sources.
    Hud::GaugeView large = view;
    // Only the level depends on the output, so it is recomputed for 1280 x 960 and the rest of the
    // view is kept.
    large.levelY = Hud::outputLevel(screenOf(1280, 960), 50);
    Ui2dList big;
    drawGauge(screenOf(1280, 960), large, res, big);
    const auto b = drawnIn(big);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(b[i].layer, a[i].layer) << i;
        // The alternative held by the command picks which coordinates to compare.
        if (const auto* qa = std::get_if<Ui2dQuad>(&a[i].node.command)) {
            const auto& qb = std::get<Ui2dQuad>(b[i].node.command);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(xs(qb)[k], 2 * xs(*qa)[k]) << i << " " << k;
                EXPECT_EQ(ys(qb)[k], 2 * ys(*qa)[k]) << i << " " << k;
            }
        } else {
            const auto& ba = std::get<Ui2dBlit>(a[i].node.command);
            const auto& bb = std::get<Ui2dBlit>(b[i].node.command);
            EXPECT_EQ(bb.target.left, 2 * ba.target.left) << i;
            EXPECT_EQ(bb.target.bottom, 2 * ba.target.bottom) << i;
            // Source rectangles are in strip pixels and must not scale.
            EXPECT_EQ(bb.source.left, ba.source.left) << i;
        }
    }

    // Gauge 1 mirrors gauge 0 about the output's width and reads its strip from the right.
    Ui2dList right;
    drawGauge(screenOf(640, 480), Hud::GaugeView{1, 50, view.levelY, 6}, res, right);
    const auto r = drawnIn(right);
    ASSERT_EQ(r.size(), a.size());
    // Each x is 640 minus gauge 0's: 640-7, 640-24 and 640-41.
    EXPECT_EQ(xs(std::get<Ui2dQuad>(r[0].node.command)), (std::vector<int>{633, 616, 599, 616}));
    const auto& mirrored = std::get<Ui2dBlit>(r[4].node.command);
    EXPECT_EQ(mirrored.image, kRightStripImage);
    // The 30-pixel strip is read mirrored: columns 6 to 9 become 30-9 = 21 to 30-6 = 24.
    EXPECT_EQ(std::tie(mirrored.source.left, mirrored.source.right), std::make_tuple(21, 24));
    // Mirrors gauge 0's target columns 21 to 27: 640-27 = 613 and 640-21 = 619.
    EXPECT_EQ(std::tie(mirrored.target.left, mirrored.target.right), std::make_tuple(613, 619));

    // Without its strip the gauge keeps its quads.
    Resources none = res;
    none.leftStripLoaded = 0;
    Ui2dList bare;
    drawGauge(screenOf(640, 480), view, none, bare);
    // Six commands less the two blits: both diamonds, the rail and the shade.
    EXPECT_EQ(bare.insertionOrder().size(), 4u);
}

// The panels' texts go through the text layout in font 'C', whose test glyphs are solid
// blocks testing::kAdvance wide: a run's start shows its alignment in its box.
TEST(HudDraw, PanelsBarsAndTexts) {
    Resources res = loadedStrips();
    res.moodWords = {"calm", "tense", "angry", "sad", "glad"};
    res.panelLabels = {"A", "B", "C", "D", "E", "F"};
    FontSet fonts = testing::makeLayoutFonts();
    struct Case {
        int mood;
        const char* word;
    } cases[] = {{3, "sad"}, {5, "calm"}, {-1, "calm"}};
    for (const Case& c : cases) {
        Ui2dList list;
        std::vector<TextCall> calls;
        TextLayoutHost text;
        text.fonts = &fonts;
        text.screen = TextScreen{640, 480, 0};
        text.calls = &calls;
        // The second panel value is the mood, so it is shown as a word and gets no bar.
        drawPanels(screenOf(640, 480), Hud::PanelsView{{200, c.mood, 0, 100, 999, -50}, c.mood, 0}, res, list, text);
        std::vector<std::string> texts;
        for (const TextCall& call : calls) texts.push_back(call.text);
        // Label A comes first, then the mood word, then the other labels in order.
        ASSERT_EQ(texts, (std::vector<std::string>{"A", c.word, "B", "C", "D", "E", "F"})) << c.mood;
        for (const TextCall& call : calls) EXPECT_EQ(call.fontKey, 'C') << call.text;
        // The mood word starts at the rail's left end; the labels end 4 pixels before it.
        EXPECT_EQ(calls[1].x, 70);
        // Single-letter labels are one advance wide, so ending at 66 means they are right-aligned
        // in their box.
        EXPECT_EQ(calls[2].x + testing::kAdvance, 66);
        EXPECT_EQ(calls[6].x + testing::kAdvance, 66);
        EXPECT_LT(calls[0].y, calls[2].y);

        // Bars by row: 200 fills the rail (70 to 170), 0 is empty, the out-of-range script
        // values stay on the rail.
        std::vector<int> ends;
        for (const auto& n : list.insertionOrder()) {
            const auto* q = std::get_if<Ui2dQuad>(&n.get().command);
            // Layer-3 quads are the bars, and x1 is a bar's right end.
            if (q != nullptr && n.get().layer == 3) ends.push_back(q->x1);
        }
        // 200 spans the 100-pixel rail, so 100 ends at 70 + 50 = 120. 999 is clamped to 170 and
        // -50 to 70.
        EXPECT_EQ(ends, (std::vector<int>{170, 70, 120, 170, 70}));
    }

    // Without fonts the rails and bars are drawn all the same.
    Ui2dList list;
    // A default TextLayoutHost has no fonts, so no text is laid out, but all quads are still
    // emitted.
    drawPanels(screenOf(640, 480), Hud::PanelsView{{200, 0, 50, 100, 150, 200}, 0, 0}, res, list, TextLayoutHost{});
    EXPECT_EQ(list.insertionOrder().size(), 15u);
}

// A minimal 24-bit BMP: a 14-byte file header and a 40-byte info header (54 bytes), then zeroed
// pixel rows.
std::vector<std::uint8_t> bmp24(int w, int h) {
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded to (15+3)/4*4 =
    // 16.
    const int row = (w * 3 + 3) / 4 * 4;
    testkit::ByteWriter b;
    b.text("BM").u32(static_cast<std::uint32_t>(54 + row * h)).u32(0).u32(54);
    b.u32(40).i32(w).i32(h).u16(1).u16(24).u32(0).u32(static_cast<std::uint32_t>(row * h)).u32(0).u32(0).u32(0).u32(0);
    b.zeros(static_cast<std::size_t>(row * h));
    return b.take();
}

// One strip image is valid, one is truncated and one is absent. Only the valid one is marked
// loaded, and it sets the strip's size.
TEST(HudDraw, ResourcesFromTheInstallation) {
    testkit::TempDir dir;
    dir.write("Images/jauge1.bmp", bmp24(12, 40));
    dir.write("Images/jaugeg.bmp", std::vector<std::uint8_t>{'B', 'M', 1});  // broken
    std::string sneak;
    // IAM/SNEAK holds NUL-separated strings. Strings 0 to 25 are filler, 26 and 27 feed the panel
    // labels, 28 to 35 follow, and string 36 is mood word 0.
    for (int i = 0; i < 26; ++i) sneak += "s" + std::to_string(i) + '\0';
    sneak += std::string("Str 1a") + '\0' + "HEALTH" + '\0';
    for (int i = 28; i < 36; ++i) sneak += "x" + std::string(1, '\0');
    sneak += std::string("very calm");  // mood word 0, last string without a NUL
    dir.write("IAM/SNEAK", sneak);

    // Files are looked up under the temporary directory.
    GameFiles files{dir.path()};
    const Resources r = loadResources(files);
    EXPECT_EQ(std::tie(r.stripWidth, r.stripHeight), std::make_tuple(12, 40));
    EXPECT_EQ(r.leftStripLoaded, 1);
    EXPECT_EQ(r.rightStripLoaded, 0);
    EXPECT_EQ(r.barStripLoaded, 0);
    EXPECT_EQ(r.panelLabels[0], "S");
    EXPECT_EQ(r.panelLabels[1], "HEALTH");
    EXPECT_EQ(r.panelLabels[2], "");
    EXPECT_EQ(r.moodWords[0], "very calm");
    EXPECT_EQ(r.moodWords[1], "");  // past the end of the file
}

TEST(HudDraw, ParticleAndCrosshair) {
    Ui2dList list;
    // The particle uses layer 5 and its colour as given, with a diamond reaching 2 pixels either
    // side of x 100.
    drawParticle(Hud::ParticleView{0, 100, 50, 0x2418AD8C}, list);
    // The crosshair is drawn on the layer it is given, here 9, centred on 1280 x 960.
    drawShootCrosshair(1280, 960, 9, list);
    const auto nodes = list.insertionOrder();
    // One particle quad plus four crosshair quads.
    ASSERT_EQ(nodes.size(), 5u);
    const auto& p = std::get<Ui2dQuad>(nodes[0].get().command);
    EXPECT_EQ(nodes[0].get().layer, 5);
    EXPECT_EQ(xs(p), (std::vector<int>{98, 100, 102, 100}));
    EXPECT_EQ(p.color0, 0x2418AD8Cu);
    const auto& bar = std::get<Ui2dQuad>(nodes[1].get().command);
    EXPECT_EQ(nodes[1].get().layer, 9);
    EXPECT_EQ(std::tie(bar.x0, bar.y0, bar.x2, bar.y2), std::make_tuple(639, 484, 641, 492));
}

}  // namespace
}  // namespace velmora::game::hud_draw
