/*
 * Tests of Ui2dList, a queue of 2D drawing commands. Each queue call either appends a node and
 * returns true, or refuses and leaves the list untouched. Refusals come from per-kind caps, from
 * an overall cap of 4862 nodes and from bad layers or empty rectangles. Nodes carry a layer from 0
 * to 15 and are read back through ordered(), which sorts by layer, then queue order, and leaves
 * hidden nodes out, or through insertionOrder(). placeInFrame(margin, content) then moves commands
 * into a frame wider by two margins according to the anchor. For centred content it also clips,
 * stretches or hides whatever crosses the content width.
 */
#include "render/ui2d_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velmora::render {
namespace {

// Rectangles here read as left, top, right, bottom, so this one is 10 wide and 10 tall.
const Ui2dRect kRect{0, 0, 10, 10};

// Horizontal line at y 0 from x0 to x1 with fixed end colours; tests that need a name write it
// into y0 afterwards.
Ui2dLine lineAt(int x0, int x1) { return Ui2dLine{x0, 0, 0xFF000000u, x1, 0, 0xFFFFFFFFu, 0}; }

// Every blit built here uses image 3, so only the two rectangles vary between cases.
Ui2dBlit blitOf(Ui2dRect source, Ui2dRect target) { return Ui2dBlit{source, target, 3}; }

// Other fields keep their defaults; scene 0 is refused by queueSceneLayer, so callers pass a
// nonzero scene to get a node.
Ui2dSceneLayer sceneLayerOf(int scene, int x = 0) {
    Ui2dSceneLayer layer;
    layer.scene = scene;
    layer.x = x;
    return layer;
}

// std::get throws std::bad_variant_access if the node holds anything but a line.
const Ui2dLine& lineOf(const Ui2dList::Node& node) { return std::get<Ui2dLine>(node.command); }

// One queue operation per kind with its cap: the cap-th command is accepted, the next not.
TEST(Ui2dListTest, EveryKindStopsAtItsOwnCap) {
    // std::function lets rows with different command types share one loop; cap is the number of
    // accepted calls before the first refusal.
    const struct {
        const char* name;
        std::uint64_t cap;
        std::function<bool(Ui2dList&)> queue;
    } kinds[] = {
        {"line", 4096, [](Ui2dList& l) { return l.queueLine(lineAt(1, 2), 0); }},
        {"triangle", 200, [](Ui2dList& l) { return l.queueTriangle(Ui2dTriangle{}, 0); }},
        {"quad", 100, [](Ui2dList& l) { return l.queueQuad(Ui2dQuad{}, 0); }},
        {"blit", 220, [](Ui2dList& l) { return l.queueBlit(blitOf(kRect, kRect), 0); }},
        {"text blit", 220, [](Ui2dList& l) { return l.queueTextBlit(Ui2dTextBlit{kRect, kRect}, 0); }},
        {"thumbnail", 10, [](Ui2dList& l) { return l.queueThumbnail(kRect, 512, 0); }},
        {"cloud", 4862, [](Ui2dList& l) { return l.queueCloud(640, 480, 0, 256); }},
        {"noise", 4862, [](Ui2dList& l) { return l.queueNoise(kRect, 0); }},
        {"scene layer", 16, [](Ui2dList& l) { return l.queueSceneLayer(sceneLayerOf(1), 0); }},
        {"world layer", 16, [](Ui2dList& l) { return l.queueWorldLayer(0); }},
    };
    // A fresh list per kind keeps each cap apart from the others and from the overall cap. The
    // failure message carries the 1-based count of the call that was refused too early.
    for (const auto& kind : kinds) {
        Ui2dList list;
        for (std::uint64_t i = 0; i < kind.cap; ++i) ASSERT_TRUE(kind.queue(list)) << kind.name << " #" << i + 1;
        EXPECT_FALSE(kind.queue(list)) << kind.name;
        // A refused call must not have appended a node.
        EXPECT_EQ(list.nodes.size(), kind.cap) << kind.name;
    }

    // Scene and world layers share their budget.
    Ui2dList list;
    // 8 world layers plus 8 scene layers reach the cap of 16 that each kind showed alone, so
    // either kind is refused after that.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(list.queueWorldLayer(1));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(list.queueSceneLayer(sceneLayerOf(5), 1));
    EXPECT_FALSE(list.queueWorldLayer(1));
    EXPECT_FALSE(list.queueSceneLayer(sceneLayerOf(5), 1));
}

// 4096 lines (the line cap) plus 766 clouds make 4862. Clouds alone may reach 4862, so the
// refusals below come from the overall node cap, not from a kind's own.
TEST(Ui2dListTest, TheListHoldsAtMost4862NodesOfAnyKind) {
    Ui2dList list;
    for (int i = 0; i < 4096; ++i) ASSERT_TRUE(list.queueLine(lineAt(0, 1), i % 16));
    for (int i = 0; i < 766; ++i) ASSERT_TRUE(list.queueCloud(640, 480, 2, 256));
    EXPECT_EQ(list.nodes.size(), 4862u);
    EXPECT_FALSE(list.queueCloud(640, 480, 2, 256));  // its own budget has room
    EXPECT_FALSE(list.queueTriangle(Ui2dTriangle{}, 2));
    EXPECT_EQ(list.counters[Ui2dList::kClouds], 766u);
    EXPECT_EQ(list.counters[Ui2dList::kTriangles], 0u);
}

// Every call below breaks one rule: layers must lie in 0..15 (16 is refused and 15 accepted), and
// a rectangle with zero or negative width is refused. For a plain blit, zero or negative height is
// refused only in the source.
TEST(Ui2dListTest, RefusalsChangeNothing) {
    Ui2dList list;
    ASSERT_TRUE(list.queueLine(lineAt(0, 1), 3));
    const auto before = list.counters;

    EXPECT_FALSE(list.queueLine(lineAt(0, 1), -1));
    EXPECT_FALSE(list.queueLine(lineAt(0, 1), 16));
    EXPECT_FALSE(list.queueBlit(blitOf({0, 0, 0, 10}, kRect), 0));   // source empty across
    EXPECT_FALSE(list.queueBlit(blitOf({0, 5, 10, 5}, kRect), 0));   // source empty down
    EXPECT_FALSE(list.queueBlit(blitOf(kRect, {4, 0, 4, 10}), 0));   // target empty across
    EXPECT_FALSE(list.queueTextBlit(Ui2dTextBlit{kRect, {4, 0, 3, 10}}, 0));
    EXPECT_FALSE(list.queueThumbnail({20, 0, 20, 96}, 512, 0));
    EXPECT_FALSE(list.queueNoise({0, 0, 0, 10}, 0));                 // width 0
    EXPECT_FALSE(list.queueSceneLayer(sceneLayerOf(0), 0));

    // After the refusals, node count, counters, head and layerLast still match the state after the
    // one accepted line.
    EXPECT_EQ(list.nodes.size(), 1u);
    EXPECT_EQ(list.counters, before);
    EXPECT_EQ(list.head, 0);
    EXPECT_EQ(list.layerLast[0], -1);

    EXPECT_TRUE(list.queueLine(lineAt(0, 1), 15));
    EXPECT_TRUE(list.queueBlit(blitOf(kRect, {0, 10, 10, 10}), 0));  // empty down is fine
}

// Thumbnails fill their own cap of 10 and noise still gets in. After 220 blits it is refused, so
// noise draws on the blit budget but not on the thumbnail one.
TEST(Ui2dListTest, NoiseIsRefusedOnceTheBlitsAreUsedUpButNotByThumbnails) {
    Ui2dList list;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(list.queueThumbnail(kRect, 512 + i, 0));
    EXPECT_TRUE(list.queueNoise(kRect, 0));
    for (int i = 0; i < 220; ++i) ASSERT_TRUE(list.queueBlit(blitOf(kRect, kRect), 0));
    EXPECT_FALSE(list.queueNoise(kRect, 0));
    EXPECT_EQ(list.counters[Ui2dList::kNoiseRects], 1u);
}

TEST(Ui2dListTest, QueueHelpersFillInTheirRectangles) {
    Ui2dList list;
    // The target is 128 by 96 (138 - 10, 116 - 20); the source becomes 0..127 by 0..95, with right
    // and bottom edges one less than the size.
    ASSERT_TRUE(list.queueThumbnail({10, 20, 138, 116}, 515, 4));
    ASSERT_TRUE(list.queueCloud(1280, 960, 5, 512));
    // The anchor is read when a node is queued: only the noise node gets kRightAligned, and the
    // earlier nodes keep the default kCentred.
    list.anchor = Ui2dList::kRightAligned;
    ASSERT_TRUE(list.queueNoise({1, 2, 3, 4}, 6));

    const auto& thumb = std::get<Ui2dBlit>(list.nodes[0].command);
    EXPECT_EQ(thumb.source.right, 127);
    EXPECT_EQ(thumb.source.bottom, 95);
    EXPECT_EQ(thumb.target.left, 10);
    EXPECT_EQ(thumb.image, 515);
    // A thumbnail is stored as a Ui2dBlit yet does not count toward the blit counter.
    EXPECT_EQ(list.counters[Ui2dList::kBlits], 0u);
    const auto& cloud = std::get<Ui2dCloud>(list.nodes[1].command);
    EXPECT_EQ(cloud.source.right, 511);
    EXPECT_EQ(cloud.source.bottom, 479);
    EXPECT_EQ(cloud.target.right, 1279);
    EXPECT_EQ(cloud.target.bottom, 959);
    EXPECT_EQ(list.nodes[2].command.index(), 6u);
    EXPECT_EQ(list.nodes[2].anchor, Ui2dList::kRightAligned);
    EXPECT_EQ(list.nodes[0].anchor, Ui2dList::kCentred);
    EXPECT_FALSE(std::get<Ui2dNoise>(list.nodes[2].command).effect);
}

// Each line's y0 holds a letter's offset from 'A', so the draw order reads as a string.
std::string drawOrder(const Ui2dList& list) {
    std::string names;
    for (const Ui2dList::Node& node : list.ordered()) names += static_cast<char>('A' + lineOf(node).y0);
    return names;
}

// For example 'C' gives y0 = 2; ASSERT_TRUE inside a void helper ends only the helper, not the
// calling test.
void queueNamed(Ui2dList& list, char name, int layer) {
    Ui2dLine line = lineAt(0, 1);
    line.y0 = name - 'A';
    ASSERT_TRUE(list.queueLine(line, layer));
}

// E (layer 0) draws first, then B and D (layer 1) in queue order, then A and C (layer 3). Later, H
// joins layer 0 after E, G falls between layers 1 and 3, and F at layer 15 goes last.
TEST(Ui2dListTest, DrawOrderIsByLayerThenQueueOrder) {
    Ui2dList list;
    queueNamed(list, 'A', 3);
    queueNamed(list, 'B', 1);
    queueNamed(list, 'C', 3);
    queueNamed(list, 'D', 1);
    queueNamed(list, 'E', 0);
    EXPECT_EQ(drawOrder(list), "EBDAC");
    queueNamed(list, 'F', 15);
    queueNamed(list, 'G', 2);
    queueNamed(list, 'H', 0);
    EXPECT_EQ(drawOrder(list), "EHBDGACF");

    std::string inserted;
    for (const Ui2dList::Node& node : list.insertionOrder()) inserted += static_cast<char>('A' + lineOf(node).y0);
    EXPECT_EQ(inserted, "ABCDEFGH");
}

// Clear must reset every field, including anchor, shift effect and unlayered lines, while keeping
// the node vector's capacity so that a refill does not reallocate.
TEST(Ui2dListTest, ClearReturnsToTheEmptyStateKeepingStorage) {
    Ui2dList list;
    list.anchor = Ui2dList::kLeftAligned;
    list.shift = std::make_shared<ShiftEffect>();
    list.unlayered.push_back(lineAt(0, 5));
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(list.queueLine(lineAt(0, 1), i % 4));
    const auto capacity = list.nodes.capacity();
    list.clear();
    EXPECT_TRUE(list.nodes.empty());
    EXPECT_EQ(list.nodes.capacity(), capacity);
    EXPECT_EQ(list.head, -1);
    for (int last : list.layerLast) EXPECT_EQ(last, -1);
    EXPECT_EQ(list.anchor, Ui2dList::kCentred);
    for (auto counter : list.counters) EXPECT_EQ(counter, 0u);
    EXPECT_FALSE(list.shift);
    EXPECT_TRUE(list.unlayered.empty());
    EXPECT_TRUE(list.ordered().empty());
    // After clear, ordering works as on a new list: B at layer 2 then A at layer 1 draws as "AB".
    queueNamed(list, 'B', 2);
    queueNamed(list, 'A', 1);
    EXPECT_EQ(drawOrder(list), "AB");
}

// noiseRects lists noise nodes in draw order, hidden ones included: node 1 (layer 2, left 2) comes
// before node 0 (layer 4, left 1). generateNoise calls the factory in that same order.
TEST(Ui2dListTest, NoiseWalksVisitHiddenNodesInDrawOrder) {
    Ui2dList list;
    ASSERT_TRUE(list.queueNoise({1, 0, 5, 5}, 4));
    ASSERT_TRUE(list.queueNoise({2, 0, 5, 5}, 2));
    ASSERT_TRUE(list.queueLine(lineAt(0, 1), 3));
    list.nodes[1].hidden = 1;

    const auto rects = list.noiseRects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].left, 2);
    EXPECT_EQ(rects[1].left, 1);
    int made = 0;
    // made counts calls, so node 1 gets 2 * 100 + 0 = 200 and node 0 gets 1 * 100 + 1 = 101, which
    // shows the visiting order.
    list.generateNoise([&](const Ui2dRect& rect) {
        auto effect = std::make_shared<NoiseEffect>();
        effect->width = rect.left * 100 + made++;
        return effect;
    });
    EXPECT_EQ(std::get<Ui2dNoise>(list.nodes[1].command).effect->width, 200);
    EXPECT_EQ(std::get<Ui2dNoise>(list.nodes[0].command).effect->width, 101);
    EXPECT_EQ(list.ordered().size(), 2u);  // the hidden noise node is not drawn
    list.generateNoise({});                // nothing to call: effects stay
    EXPECT_TRUE(std::get<Ui2dNoise>(list.nodes[0].command).effect);
}

// --- placement ------------------------------------------------------------------------

constexpr int kMargin = 160;
constexpr int kContent = 960;

// A zero margin moves nothing, clips nothing and hides nothing, even for coordinates outside the
// content width.
TEST(Ui2dListPlacementTest, MarginZeroLeavesEverythingAlone) {
    Ui2dList list;
    ASSERT_TRUE(list.queueLine(lineAt(-50, -10), 0));
    ASSERT_TRUE(list.queueBlit(blitOf(kRect, {2000, 0, 2100, 10}), 0));
    list.placeInFrame(0, kContent);
    EXPECT_EQ(lineOf(list.nodes[0]).x0, -50);
    EXPECT_EQ(std::get<Ui2dBlit>(list.nodes[1].command).target.left, 2000);
    for (const auto& node : list.nodes) EXPECT_EQ(node.hidden, 0);
}

// Four rounds, one per anchor including the unknown value 7, each queue four nodes, so node 4 * i
// + k is round i's k-th command.
TEST(Ui2dListPlacementTest, AnchorsChooseTheShift) {
    Ui2dList list;
    const std::uint8_t anchors[] = {Ui2dList::kCentred, Ui2dList::kLeftAligned, Ui2dList::kRightAligned, 7};
    for (std::uint8_t a : anchors) {
        list.anchor = a;
        ASSERT_TRUE(list.queueLine(lineAt(100, 200), 0));
        ASSERT_TRUE(list.queueNoise({100, 5, 20, 20}, 0));
        ASSERT_TRUE(list.queueSceneLayer(sceneLayerOf(2, 100), 0));
        ASSERT_TRUE(list.queueCloud(kContent, 480, 0, 256));
    }
    // A left-aligned line outside the content area is neither clipped nor hidden.
    list.anchor = Ui2dList::kLeftAligned;
    ASSERT_TRUE(list.queueLine(lineAt(-30, -20), 0));
    list.placeInFrame(kMargin, kContent);

    // Centred shifts by the margin, left-aligned by 0 and right-aligned by two margins; the
    // unknown anchor 7 is expected to act as centred.
    const int shifts[] = {160, 0, 320, 160};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lineOf(list.nodes[4 * i]).x0, 100 + shifts[i]) << i;
        EXPECT_EQ(lineOf(list.nodes[4 * i]).x1, 200 + shifts[i]) << i;
        EXPECT_EQ(std::get<Ui2dNoise>(list.nodes[4 * i + 1].command).rect.left, 100 + shifts[i]);
        // Only the noise rectangle's left moves; its right field keeps the 20 it was given.
        EXPECT_EQ(std::get<Ui2dNoise>(list.nodes[4 * i + 1].command).rect.right, 20);
        EXPECT_EQ(std::get<Ui2dSceneLayer>(list.nodes[4 * i + 2].command).x, 100 + shifts[i]);
        // The cloud target spans the content width 0..959 before the shift.
        EXPECT_EQ(std::get<Ui2dCloud>(list.nodes[4 * i + 3].command).target.left, shifts[i]);
        EXPECT_EQ(std::get<Ui2dCloud>(list.nodes[4 * i + 3].command).target.right, kContent - 1 + shifts[i]);
    }
    EXPECT_EQ(lineOf(list.nodes.back()).x0, -30);
    EXPECT_EQ(list.nodes.back().hidden, 0);
}

// placed holds the expected values before the margin shift, which is added when x is compared. A
// hidden line is checked for x only.
TEST(Ui2dListPlacementTest, CentredLinesAreClippedWithTheirYAndColoursInterpolated) {
    const struct {
        Ui2dLine line;
        Ui2dLine placed;  // before the shift by the margin
        bool hidden;
    } cases[] = {
        {{-10, 0, 0xFF000000, 10, 0, 0xFFFFFFFF, 8}, {0, 0, 0xFF808080, 10, 0, 0xFFFFFFFF, 8}, false},
        {{-10, 0, 0x00000000, 10, 21, 0x00000000, 0}, {0, 11, 0, 10, 21, 0, 0}, false},   // 10.5 rounds up
        {{10, 21, 0x00000000, -10, 0, 0x00000000, 0}, {10, 21, 0, 0, 11, 0, 0}, false},
        {{950, 0, 0xFF0000FF, 970, 0, 0xFF000001, 0}, {950, 0, 0xFF0000FF, 960, 0, 0xFF000080, 0}, false},
        {{-20, 0, 0, 980, 10, 0, 0}, {0, 0, 0, 960, 10, 0, 0}, false},   // both ends cut
        {{0, 0, 0, 0, 50, 0, 0}, {0, 0, 0, 0, 50, 0, 0}, true},           // vertical at 0
        {{960, 0, 0, 960, 50, 0, 0}, {960, 0, 0, 960, 50, 0, 0}, true},   // vertical at w
        {{-5, 0, 0, -1, 0, 0, 0}, {-5, 0, 0, -1, 0, 0, 0}, true},         // wholly left
        {{961, 0, 0, 999, 0, 0, 0}, {961, 0, 0, 999, 0, 0, 0}, true},     // wholly right
        {{-10, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, true},           // nothing left inside
    };
    for (const auto& c : cases) {
        Ui2dList list;
        ASSERT_TRUE(list.queueLine(c.line, 0));
        list.placeInFrame(kMargin, kContent);
        const Ui2dLine& got = lineOf(list.nodes[0]);
        const auto label = ::testing::Message() << "line " << c.line.x0 << "," << c.line.y0 << " - " << c.line.x1
                                                << "," << c.line.y1;
        EXPECT_EQ(list.nodes[0].hidden, c.hidden ? 1 : 0) << label;
        EXPECT_EQ(got.x0, c.placed.x0 + kMargin) << label;
        EXPECT_EQ(got.x1, c.placed.x1 + kMargin) << label;
        if (c.hidden) continue;
        EXPECT_EQ(got.y0, c.placed.y0) << label;
        EXPECT_EQ(got.y1, c.placed.y1) << label;
        EXPECT_EQ(got.color0, c.placed.color0) << label;
        EXPECT_EQ(got.color1, c.placed.color1) << label;
    }
}

// A centred quad that touches both content edges is stretched across the full 1280-wide frame. One
// cut on a single side has its outside corners clamped to the content edge, unless kUi2dNoClamp is
// set. A quad wholly outside the content collapses onto the nearer edge and is hidden.
TEST(Ui2dListPlacementTest, CentredShapesAreStretchedHiddenOrClamped) {
    struct Shape {
        int xs[4];
        std::uint32_t flags;
    };
    const struct {
        const char* name;
        Shape quad;
        int placed[4];  // after placement
        bool hidden;
    } cases[] = {
        {"spans the content", {{0, 960, 960, 0}, 0}, {0, 1280, 1280, 0}, false},
        {"spans with inner corners", {{-5, 480, 1000, 0}, 0}, {-5, 640, 1320, 0}, false},
        {"half cut on the left", {{-20, 100, 100, -20}, 0}, {160, 260, 260, 160}, false},
        {"half kept unclamped", {{-20, 100, 100, -20}, kUi2dNoClamp}, {140, 260, 260, 140}, false},
        {"three columns not clamped", {{-20, 50, 100, 100}, 0}, {140, 210, 260, 260}, false},
        {"wholly left", {{-20, 0, 0, -20}, 0}, {160, 160, 160, 160}, true},
        {"wholly right", {{960, 1000, 1000, 960}, 0}, {1120, 1120, 1120, 1120}, true},
    };
    for (const auto& c : cases) {
        Ui2dList list;
        const int* x = c.quad.xs;
        // The y values are fixed; only the x corners and flags vary between cases.
        ASSERT_TRUE(list.queueQuad(Ui2dQuad{x[0], 0, 0, x[1], 0, 0, x[2], 9, 0, x[3], 9, 0, c.quad.flags}, 0));
        list.placeInFrame(kMargin, kContent);
        const auto& q = std::get<Ui2dQuad>(list.nodes[0].command);
        EXPECT_EQ(list.nodes[0].hidden, c.hidden ? 1 : 0) << c.name;
        EXPECT_EQ(q.x0, c.placed[0]) << c.name;
        EXPECT_EQ(q.x1, c.placed[1]) << c.name;
        EXPECT_EQ(q.x2, c.placed[2]) << c.name;
        EXPECT_EQ(q.x3, c.placed[3]) << c.name;
    }

    // Triangles follow the same rules: 0, 480, 960 stretch to 0, 640, 1280, and a corner at -30
    // clamps to the left content edge, 0 + 160.
    Ui2dList list;
    ASSERT_TRUE(list.queueTriangle(Ui2dTriangle{0, 0, 0, 480, 0, 0, 960, 5, 0, 0}, 0));
    ASSERT_TRUE(list.queueTriangle(Ui2dTriangle{-30, 0, 0, 10, 0, 0, 10, 5, 0, 0}, 0));
    list.placeInFrame(kMargin, kContent);
    const auto& spanning = std::get<Ui2dTriangle>(list.nodes[0].command);
    EXPECT_EQ(spanning.x0, 0);
    EXPECT_EQ(spanning.x1, 640);
    EXPECT_EQ(spanning.x2, 1280);
    const auto& cut = std::get<Ui2dTriangle>(list.nodes[1].command);
    EXPECT_EQ(cut.x0, 160);
    EXPECT_EQ(cut.x1, 170);
}

// When a centred target crosses a content edge, the target is cut at the edge and the source is
// cut by the same fraction. Plain and text blits are placed alike, and ordered() skips the hidden
// ones.
TEST(Ui2dListPlacementTest, CentredBlitsKeepTheSourcePartThatStaysVisible) {
    const struct {
        Ui2dRect source, target;
        Ui2dRect placedSource, placedTarget;
        bool hidden;
    } cases[] = {
        {{0, 0, 128, 32}, {-64, 0, 64, 32}, {64, 0, 128, 32}, {160, 0, 224, 32}, false},
        {{0, 0, 120, 32}, {900, 0, 1020, 32}, {0, 0, 60, 32}, {1060, 0, 1120, 32}, false},
        {{10, 0, 13, 5}, {-1, 0, 2, 5}, {11, 0, 13, 5}, {160, 0, 162, 5}, false},
        {{0, 0, 2, 5}, {-99, 0, 1, 5}, {1, 0, 2, 5}, {160, 0, 161, 5}, false},  // 2 * 99 / 100 truncates
        {{0, 0, 1, 5}, {-99, 0, 1, 5}, {0, 0, 1, 5}, {160, 0, 161, 5}, false},  // 1 * 99 / 100 = 0
        {{0, 0, 128, 32}, {-64, 0, 0, 32}, {0, 0, 128, 32}, {96, 0, 160, 32}, true},
        {{0, 0, 128, 32}, {960, 0, 990, 32}, {0, 0, 128, 32}, {1120, 0, 1150, 32}, true},
    };
    for (const auto& c : cases) {
        Ui2dList list;
        ASSERT_TRUE(list.queueBlit(blitOf(c.source, c.target), 0));
        ASSERT_TRUE(list.queueTextBlit(Ui2dTextBlit{c.source, c.target}, 0));
        list.placeInFrame(kMargin, kContent);
        const auto& blit = std::get<Ui2dBlit>(list.nodes[0].command);
        const auto& text = std::get<Ui2dTextBlit>(list.nodes[1].command);
        const auto label = ::testing::Message() << "target " << c.target.left << ".." << c.target.right;
        for (const auto* r : {&blit.source, &text.source}) {
            EXPECT_EQ(r->left, c.placedSource.left) << label;
            EXPECT_EQ(r->right, c.placedSource.right) << label;
        }
        for (const auto* r : {&blit.target, &text.target}) {
            EXPECT_EQ(r->left, c.placedTarget.left) << label;
            EXPECT_EQ(r->right, c.placedTarget.right) << label;
        }
        EXPECT_EQ(list.nodes[0].hidden, c.hidden ? 1 : 0) << label;
        EXPECT_EQ(list.nodes[1].hidden, c.hidden ? 1 : 0) << label;
        EXPECT_EQ(list.ordered().size(), c.hidden ? 0u : 2u) << label;
    }
}

}  // namespace
}  // namespace velmora::render
