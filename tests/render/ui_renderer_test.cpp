/*
 * Tests the CPU side of the interface renderer. buildUiGeometry turns a Ui2dList of 2D commands
 * into triangle vertices, draw ranges and segments. Neighbouring draws that are equal merge into
 * one range, and a segment closes at a scene layer or at a noise effect. A shift effect becomes
 * per-pixel instances with their code rows. The helpers build lines, blits, noise effects and
 * texture sources whose image callback answers for a single id. The last two tests drive
 * UiRenderer without a GPU device: init must fail with a named error, and a missing image must be
 * asked for only once.
 */
#include "render/ui_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace velmora::debug {
namespace {

using render::Ui2dList;

// Stand-ins for GPU textures: only their addresses are compared.
SDL_GPUTexture* fakeTexture(int n) {
    // n must stay within 0..7, the size of this array; each n gives a distinct address.
    static char storage[8];
    return reinterpret_cast<SDL_GPUTexture*>(&storage[n]);
}

render::Ui2dLine line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t flags = 0) {
    // Colour words hold alpha in the top byte, then red, green and blue. So 0xFF102030 becomes
    // rgba(16/255, 32/255, 48/255, 1) and 0x80405060 becomes rgba(64/255, 80/255, 96/255,
    // 128/255). The fields run: start point, start colour, end point, end colour, flags.
    return render::Ui2dLine{x0, y0, 0xFF102030u, x1, y1, 0x80405060u, flags};
}

// The source rectangle is 0,0..8,4 and the target is 10,20..26,28. With a 16 x 8 image the far
// corner maps to u = 8/16 = 0.5 and v = 4/8 = 0.5.
render::Ui2dBlit blit(std::int32_t image) { return render::Ui2dBlit{{0, 0, 8, 4}, {10, 20, 26, 28}, image}; }

// Every command, whatever its type, is counted against the line counter and kLineCap here.
bool insert(Ui2dList& list, const render::Ui2dCommand& command, int layer = 0) {
    return list.insert(command, layer, list.counters[Ui2dList::kLines], Ui2dList::kLineCap);
}

std::shared_ptr<const render::NoiseEffect> noiseOf(std::int32_t width, std::vector<render::NoiseEffect::Entry> entries) {
    auto effect = std::make_shared<render::NoiseEffect>();
    effect->width = width;
    effect->entries = std::move(entries);
    return effect;
}

UiTextureSource imagesOf(std::int32_t id, UiTextureRef ref) {
    UiTextureSource textures;
    // Any id other than the one given yields an empty UiTextureRef, which buildUiGeometry treats
    // as a missing texture; the blit of image 3 below adds nothing.
    textures.image = [id, ref](std::int32_t asked) { return asked == id ? ref : UiTextureRef{}; };
    return textures;
}

std::array<float, 4> rgba(float r, float g, float b, float a) { return {r, g, b, a}; }

TEST(UiGeometryTest, EmptySpaceSizesBecomeOnePixel) {
    // A zero width and a negative height both clamp to one pixel.
    const UiGeometry g = buildUiGeometry(Ui2dList{}, 0, -5, {});
    EXPECT_EQ(g.uiWidth, 1);
    EXPECT_EQ(g.uiHeight, 1);
    EXPECT_TRUE(g.vertices.empty());
    ASSERT_EQ(g.segments.size(), 1u) << "the closing segment is always there";
    EXPECT_EQ(g.segments[0].rangeBegin, 0u);
    EXPECT_EQ(g.segments[0].rangeEnd, 0u);
    EXPECT_TRUE(g.shift.empty());
}

TEST(UiGeometryTest, LineIsAOnePixelQuadAlongItWithItsEndColour) {
    Ui2dList list;
    // Flag value 4 alongside kUi2dPerVertexColors selects kind 3.
    insert(list, line(2, 5, 12, 5, render::kUi2dPerVertexColors | 4));
    // Vertex positions stay in the pixel units of this 640 x 480 space, not normalised.
    const UiGeometry g = buildUiGeometry(list, 640, 480, {});
    ASSERT_EQ(g.vertices.size(), 6u);
    const auto start = rgba(16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f);
    const auto end = rgba(64 / 255.0f, 80 / 255.0f, 96 / 255.0f, 128 / 255.0f);
    // The corners run (x0, y+0.5), (x1, y+0.5), (x1, y-0.5), then (x0, y+0.5), (x1, y-0.5), (x0,
    // y-0.5). So the quad is one pixel thick around y = 5, and vertices at x1 take the end colour
    // while those at x0 take the start colour.
    const float expected[6][2] = {{2, 5.5f}, {12, 5.5f}, {12, 4.5f}, {2, 5.5f}, {12, 4.5f}, {2, 4.5f}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g.vertices[static_cast<std::size_t>(i)].x, expected[i][0]) << i;
        EXPECT_EQ(g.vertices[static_cast<std::size_t>(i)].y, expected[i][1]) << i;
    }
    EXPECT_EQ(g.vertices[0].colour, start);
    EXPECT_EQ(g.vertices[1].colour, end);
    EXPECT_EQ(g.vertices[5].colour, start);
    ASSERT_EQ(g.ranges.size(), 1u);
    EXPECT_EQ(g.ranges[0].kind, 3);
    EXPECT_EQ(g.ranges[0].texture, nullptr);

    // Without per-vertex colours both ends take the first colour; a zero-length line is a
    // degenerate quad, not a division by zero.
    Ui2dList single;
    // The start and end points are equal at (3,3), so all six vertices sit at x = 3.
    insert(single, line(3, 3, 3, 3));
    const UiGeometry point = buildUiGeometry(single, 640, 480, {});
    ASSERT_EQ(point.vertices.size(), 6u);
    for (const UiVertex& v : point.vertices) {
        EXPECT_EQ(v.x, 3.0f);
        EXPECT_EQ(v.colour, start);
    }
}

TEST(UiGeometryTest, FlagsPickTheKindFirstSetBitFirst) {
    // Bits 1, 2 and 4 map to kinds 1, 2 and 3, and the lowest set bit wins: 7 gives 1 and 6 gives
    // 2. Without any of them, even with a higher bit such as 8 or 0x10, the kind is 0.
    const std::pair<std::uint32_t, int> cases[] = {{0, 0}, {1, 1}, {7, 1}, {2, 2}, {6, 2}, {4, 3}, {8, 0}, {0x10, 0}};
    for (const auto& [flags, kind] : cases) EXPECT_EQ(uiKindOfFlags(flags), kind) << flags;
}

TEST(UiGeometryTest, TrianglesAndQuadsTakeOwnColoursOnlyWithTheFlag) {
    Ui2dList list;
    // With flags 0 every corner takes the first colour, 0xFF0000FF, which is opaque blue.
    insert(list, render::Ui2dTriangle{0, 0, 0xFF0000FFu, 4, 0, 0xFF00FF00u, 0, 4, 0xFFFF0000u, 0});
    insert(list, render::Ui2dQuad{0, 0, 0xFF0000FFu, 4, 0, 0xFF00FF00u, 4, 4, 0xFFFF0000u, 0, 4, 0xFF000000u,
                                  render::kUi2dPerVertexColors | 2});
    const UiGeometry g = buildUiGeometry(list, 640, 480, {});
    // Three vertices come from the triangle and six from the quad, which is split into two
    // triangles.
    ASSERT_EQ(g.vertices.size(), 9u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g.vertices[static_cast<std::size_t>(i)].colour, rgba(0, 0, 1, 1));
    // The quad's two triangles: corners 0, 1, 2 and 0, 3, 2.
    const float xs[6] = {0, 4, 4, 0, 0, 4};
    const float ys[6] = {0, 0, 4, 0, 4, 4};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g.vertices[static_cast<std::size_t>(3 + i)].x, xs[i]) << i;
        EXPECT_EQ(g.vertices[static_cast<std::size_t>(3 + i)].y, ys[i]) << i;
    }
    EXPECT_EQ(g.vertices[4].colour, rgba(0, 1, 0, 1));
    // Vertex 7 is the quad's fourth corner (0,4) with 0xFF000000, opaque black; vertex 4 is corner
    // 1 with its own green.
    EXPECT_EQ(g.vertices[7].colour, rgba(0, 0, 0, 1));
    // The triangle (kind 0) and the quad (kind 2) differ in kind, so they cannot share a range.
    ASSERT_EQ(g.ranges.size(), 2u);
    EXPECT_EQ(g.ranges[1].kind, 2);
}

TEST(UiGeometryTest, EqualNeighboursShareARangeButNeverAcrossASegment) {
    // Only image 7 resolves, to a 16 x 8 texture at fakeTexture(1).
    const UiTextureSource textures = imagesOf(7, {fakeTexture(1), 16, 8});
    {
        Ui2dList list;
        insert(list, line(0, 0, 5, 0));
        insert(list, line(0, 1, 5, 1));
        const UiGeometry g = buildUiGeometry(list, 640, 480, textures);
        ASSERT_EQ(g.ranges.size(), 1u);
        // Two untextured kind-0 lines merge into one range of 2 x 6 = 12 vertices.
        EXPECT_EQ(g.ranges[0].count, 12u);
    }
    {
        Ui2dList list;
        insert(list, line(0, 0, 5, 0));
        insert(list, blit(7));
        insert(list, line(0, 1, 5, 1));
        const UiGeometry g = buildUiGeometry(list, 640, 480, textures);
        // The textured blit between them differs in texture, so the lines cannot merge across it.
        ASSERT_EQ(g.ranges.size(), 3u);
        EXPECT_EQ(g.ranges[1].kind, 0);
        EXPECT_EQ(g.ranges[1].texture, fakeTexture(1));
        EXPECT_EQ(g.ranges[1].first, 6u);
        // Source rectangle in the 16 x 8 image, target in the 2D space, white.
        const UiVertex& corner = g.vertices[8];
        EXPECT_EQ(corner.x, 26.0f);
        EXPECT_EQ(corner.y, 28.0f);
        EXPECT_EQ(corner.u, 0.5f);
        EXPECT_EQ(corner.v, 0.5f);
        EXPECT_EQ(corner.colour, rgba(1, 1, 1, 1));
    }
    {
        Ui2dList list;
        insert(list, line(0, 0, 5, 0));
        render::Ui2dSceneLayer layer;
        layer.scene = 2;
        // A scene layer ends the current segment and is recorded as that segment's layer.
        insert(list, layer);
        insert(list, line(0, 1, 5, 1));
        const UiGeometry g = buildUiGeometry(list, 640, 480, textures);
        ASSERT_EQ(g.ranges.size(), 2u) << "the second line opens a range of the next segment";
        ASSERT_EQ(g.segments.size(), 2u);
        EXPECT_EQ(g.segments[0].rangeBegin, 0u);
        EXPECT_EQ(g.segments[0].rangeEnd, 1u);
        ASSERT_NE(g.segments[0].layer, nullptr);
        EXPECT_EQ(g.segments[0].layer->scene, 2);
        EXPECT_EQ(g.segments[1].rangeBegin, 1u);
        EXPECT_EQ(g.segments[1].rangeEnd, 2u);
        EXPECT_EQ(g.segments[1].layer, nullptr);
    }
}

TEST(UiGeometryTest, CopiesWithoutATextureAddNothingAndUnlayeredCommandsComeFirst) {
    Ui2dList list;
    insert(list, blit(3));                                               // no image under 3
    insert(list, render::Ui2dTextBlit{{0, 0, 4, 4}, {0, 0, 4, 4}});      // no text texture
    insert(list, render::Ui2dCloud{{0, 0, 4, 4}, {0, 0, 4, 4}});         // no cloud
    insert(list, render::Ui2dNoise{{0, 0, 4, 4}, nullptr});              // no effect yet
    insert(list, render::Ui2dWorldLayer{});
    insert(list, line(0, 9, 1, 9));
    // This line is pushed straight into unlayered rather than through insert, with flags 1, so its
    // kind (1) tells it apart from the layered line's kind 0.
    list.unlayered.push_back(line(0, 7, 1, 7, 1));
    const UiGeometry g = buildUiGeometry(list, 640, 480, imagesOf(7, {fakeTexture(1), 16, 8}));
    // Only the two lines make ranges, so none of the four copy commands produced vertices.
    ASSERT_EQ(g.ranges.size(), 2u);
    EXPECT_EQ(g.ranges[0].kind, 1) << "the unlayered line";
    EXPECT_EQ(g.ranges[1].kind, 0);
    // Only the closing segment exists: neither the null noise command nor the world layer added
    // one.
    EXPECT_EQ(g.segments.size(), 1u) << "a noise command without effect closes nothing";
}

TEST(UiGeometryTest, EveryCloudCommandOfAFrameDrawsFromOneUpload) {
    Ui2dList list;
    for (int i = 0; i < 3; ++i) {
        insert(list, render::Ui2dCloud{{0, 0, 255, 479}, {0, 0, 639, 479}});
        insert(list, line(0, i, 5, i));
    }
    int asked = 0;
    UiTextureSource textures;
    // The callback counts its calls and hands out a new address per call, so a second call would
    // show up as a different texture.
    textures.cloud = [&asked] {
        ++asked;
        return UiTextureRef{fakeTexture(asked), 256, 480};
    };
    const UiGeometry g = buildUiGeometry(list, 640, 480, textures);
    // Three cloud commands lead to one texture request per buildUiGeometry call.
    EXPECT_EQ(asked, 1);
    // Clouds and lines alternate, so no two neighbours merge: six ranges, with the clouds at even
    // indices.
    ASSERT_EQ(g.ranges.size(), 6u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g.ranges[static_cast<std::size_t>(2 * i)].texture, fakeTexture(1));
}

// The cloud band as the list queues it covers the frame to its last column and row, and
// copies its whole picture: pages on the clouds cover the window to its edges.
TEST(UiGeometryTest, TheQueuedCloudBandCoversTheWholeFrameWithItsWholePicture) {
    const struct {
        std::int32_t frameWidth, frameHeight, imageWidth;
    } cases[] = {
        {640, 480, 640},   // the interface's own size
        {1280, 960, 640},  // a larger interface space
        {854, 480, 854},   // a wide frame, its band widened by the margins
    };
    for (const auto& c : cases) {
        Ui2dList list;
        // queueCloud takes the frame size, a 0 and the image width, and must report success.
        ASSERT_TRUE(list.queueCloud(c.frameWidth, c.frameHeight, 0, c.imageWidth));
        UiTextureSource textures;
        textures.cloud = [&c] {
            return UiTextureRef{fakeTexture(1), static_cast<std::uint32_t>(c.imageWidth), 480};
        };
        const UiGeometry g = buildUiGeometry(list, c.frameWidth, c.frameHeight, textures);
        ASSERT_EQ(g.vertices.size(), 6u) << c.frameWidth;
        float right = 0.0f, bottom = 0.0f, u = 0.0f, v = 0.0f;
        for (const UiVertex& vertex : g.vertices) {
            EXPECT_GE(vertex.x, 0.0f);
            EXPECT_GE(vertex.y, 0.0f);
            right = std::max(right, vertex.x);
            bottom = std::max(bottom, vertex.y);
            u = std::max(u, vertex.u);
            v = std::max(v, vertex.v);
        }
        // The largest x and y equal the frame size exactly, and u and v reach 1, whatever the
        // ratio of frame to image width.
        EXPECT_EQ(right, static_cast<float>(c.frameWidth)) << c.frameWidth;
        EXPECT_EQ(bottom, static_cast<float>(c.frameHeight)) << c.frameWidth;
        EXPECT_EQ(u, 1.0f) << c.frameWidth;
        EXPECT_EQ(v, 1.0f) << c.frameWidth;
    }
}

TEST(UiGeometryTest, NoiseBecomesRunsOfOneRowWithTheirColourOrMask) {
    using Entry = render::NoiseEffect::Entry;
    // An entry holds a pixel index, a source pixel (-1 for a solid colour), a colour and a mask.
    // Pixel p of a width-16 effect lies at x = p % 16 on row p / 16. Runs split at gaps, at colour
    // changes and at row ends: 15 and 16 split. Copy runs also split on a mask change or on
    // non-consecutive sources (42 then 50). Sources 47 and 48 split too, because 48 starts the
    // next source row. The middle entry of the first case (0x1230 with mask 4) still joins its
    // neighbours.
    const struct {
        const char* name;
        std::vector<Entry> entries;
        std::vector<std::pair<float, float>> quads;  // left, width
    } cases[] = {
        {"one solid colour", {{10, -1, 0x1234, 0}, {11, -1, 0x1230, 4}, {12, -1, 0x1234, 0}}, {{10, 3}}},
        {"a colour change", {{10, -1, 0x1234, 0}, {11, -1, 0x1234, 0}, {12, -1, 0x4321, 0}}, {{10, 2}, {12, 1}}},
        {"a gap", {{10, -1, 0x1234, 0}, {12, -1, 0x1234, 0}}, {{10, 1}, {12, 1}}},
        {"the end of a row", {{15, -1, 0x1234, 0}, {16, -1, 0x1234, 0}}, {{15, 1}, {0, 1}}},
        {"copies", {{3, 40, 0, 0x0841}, {4, 41, 0, 0x0841}, {5, 42, 0, 0x0001}, {6, 50, 0, 0x0001}},
         {{3, 2}, {5, 1}, {6, 1}}},
        {"copies reading across a row end", {{3, 47, 0, 0}, {4, 48, 0, 0}}, {{3, 1}, {4, 1}}},
        {"a negative pixel is left out", {{-3, -1, 0x1234, 0}, {2, -1, 0x1234, 0}}, {{2, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ui2dList list;
        insert(list, line(0, 0, 1, 0));
        // The noise sits between two lines, so segment 0 must close after the first line's range,
        // and the noise vertices start at 6, after that line's six.
        insert(list, render::Ui2dNoise{{0, 0, 16, 4}, noiseOf(16, c.entries)});
        insert(list, line(0, 1, 1, 1));
        // No texture source is given, because noise draws need none.
        const UiGeometry g = buildUiGeometry(list, 16, 4, {});
        ASSERT_EQ(g.segments.size(), 2u);
        EXPECT_EQ(g.segments[0].rangeEnd, 1u);
        ASSERT_NE(g.segments[0].noise, nullptr);
        EXPECT_EQ(g.segments[0].noiseFirst, 6u);
        ASSERT_EQ(g.segments[0].noiseCount, 6 * c.quads.size());
        for (std::size_t q = 0; q < c.quads.size(); ++q) {
            // Each run is one quad of six vertices; vertex 0 is its top-left corner and vertex 2
            // its bottom-right.
            const UiVertex& topLeft = g.vertices[6 + 6 * q];
            const UiVertex& bottomRight = g.vertices[6 + 6 * q + 2];
            EXPECT_EQ(topLeft.x, c.quads[q].first) << q;
            EXPECT_EQ(bottomRight.x - topLeft.x, c.quads[q].second) << q;
            EXPECT_EQ(bottomRight.y - topLeft.y, 1.0f);
        }
        EXPECT_EQ(g.ranges.size(), 2u) << "the noise vertices sit between the two lines' ranges";
    }

    // A solid run carries its expanded colour with alpha 0; a copy run its mask fields with
    // alpha 1 and the source row's texture coordinates.
    Ui2dList list;
    // Pixel 0 is a solid entry. Pixels 20 and 21 copy from 35 and 36 with equal masks, so they
    // form one run of two. Pixel 20 lies at x = 4 on row 1, and source 35 lies at x = 3 on row 2
    // of the 16 x 4 effect. That gives u = 3/16, v = 2/4 at the run's top-left and u = 5/16, v =
    // 3/4 at its bottom-right.
    insert(list, render::Ui2dNoise{{0, 0, 16, 4}, noiseOf(16, {{0, -1, 0xF800, 0x001F}, {20, 35, 0, 0x0841},
                                                                {21, 36, 0, 0x0841}})});
    const UiGeometry g = buildUiGeometry(list, 16, 4, {});
    ASSERT_EQ(g.vertices.size(), 12u);
    EXPECT_EQ(g.vertices[0].colour, rgba(1, 0, 1, 0));
    EXPECT_EQ(g.vertices[6].colour, rgba(1, 2, 1, 1));
    EXPECT_EQ(g.vertices[6].x, 4.0f);
    EXPECT_EQ(g.vertices[6].y, 1.0f);
    EXPECT_EQ(g.vertices[6].u, 3.0f / 16.0f);
    EXPECT_EQ(g.vertices[6].v, 2.0f / 4.0f);
    EXPECT_EQ(g.vertices[8].u, 5.0f / 16.0f);
    EXPECT_EQ(g.vertices[8].v, 3.0f / 4.0f);
}

// The codes a shift instance draws with: its pattern's row, or the row after it for a pixel
// that starts a row, as "ui_shift_vs" picks them.
UiShiftCodes codesOf(const UiGeometry& g, std::size_t instance) {
    // Each pattern has two code rows: row 2p inside a row, and row 2p + 1 when the pixel's x is 0.
    // For example, pixel 8 with width 4 and pattern 1 reads row 3.
    const UiShiftInstance& i = g.shift[instance];
    const std::size_t row = 2 * std::size_t{i.pattern} + (i.pixel % static_cast<std::uint32_t>(g.shiftWidth) == 0 ? 1 : 0);
    // A row past the table returns a fixed value that no expected code matches, so such an
    // instance fails its check instead of reading out of bounds.
    return row < g.shiftCodes.size() ? g.shiftCodes[row] : UiShiftCodes{0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD};
}

UiShiftCodes codes(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) { return {a, b, c, d}; }

TEST(UiGeometryTest, ShiftEntriesBecomePixelInstancesOfUpToFourCodes) {
    auto shift = std::make_shared<render::ShiftEffect>();
    // Entries are a pixel, a first segment and a segment count; segments are a source pixel, a
    // shift and a mask. With width 8, pixel 16 is x = 0 of row 2, so pixel 15 lies on the previous
    // row.
    shift->width = 8;
    shift->segments = {
        {15, 0, 0xFFFF},   // 0: pixel 16 (x = 0) reading the pixel before it: not possible on the GPU
        {17, 0, 0xFFFF},   // 1: its own pixel
        {16, -15, 0x0001}, // 2: the left pixel's top bit
        {5, 0, 0xFFFF},    // 3: some other pixel: skipped
        {17, 20, 0xFFFF},  // 4: shifted out entirely: takes no channel
        {17, 1, 0x00F0},   // 5
        {17, 2, 0x0F00},   // 6
        {17, 3, 0xF000},   // 7: a fifth code
    };
    shift->entries = {{16, 0, 1}, {17, 1, 7}, {18, 0, 0}, {19, 6, 100}, {20, -2, 3}, {-4, 1, 1}};
    Ui2dList list;
    list.shift = shift;
    insert(list, line(0, 0, 1, 0));
    // A width of 8 gives the shift its row width, which comes back as shiftWidth.
    const UiGeometry g = buildUiGeometry(list, 8, 4, {});
    EXPECT_EQ(g.vertices.size(), 6u) << "the shift takes no vertices of the list's buffer";
    EXPECT_EQ(g.shiftWidth, 8);
    ASSERT_EQ(g.shift.size(), 5u) << "an entry before the first pixel is not drawn";
    EXPECT_EQ(codesOf(g, 0), codes(0, 0, 0, 0)) << "black: its only term reads the previous row";
    // Each code packs the mask in its low 16 bits, and above them 32 plus the shift, plus 64 when
    // the term reads the left neighbour. So shift 0 gives 32, shift 1 gives 33, and the left pixel
    // at shift -15 gives 32 - 15 + 64 = 81. Segments 3, 4 and 7 add nothing.
    EXPECT_EQ(codesOf(g, 1), codes(0xFFFF | 32 << 16, 0x0001 | (32 - 15 + 64) << 16, 0x00F0 | 33 << 16, 0x0F00 | 34 << 16));
    EXPECT_EQ(codesOf(g, 2), codes(0, 0, 0, 0)) << "no terms: black";
    // Entry 19 starts at segment 6 and asks for 100 segments; only segments 6 and 7 exist, and
    // both read pixel 17.
    EXPECT_EQ(codesOf(g, 3), codes(0, 0, 0, 0)) << "its terms are other pixels'";
    EXPECT_EQ(codesOf(g, 4), codes(0, 0, 0, 0)) << "a negative first term index reads as the CPU form does";
    EXPECT_EQ(g.shift[0].pixel, 16u);
    EXPECT_EQ(g.shift[1].pixel, 17u);
    EXPECT_EQ(g.shift[4].pixel, 20u);
}

// Pixels that share a pattern share its codes; a pixel at the start of a row gets the
// pattern without its left neighbour's terms, which leaves their channels to the others.
TEST(UiGeometryTest, PatternedShiftPixelsShareTheirPatternsCodes) {
    auto shift = std::make_shared<render::ShiftEffect>();
    shift->width = 4;
    // Terms are a pixel offset (0 for its own pixel, -1 for the left neighbour, 2 for two to the
    // right), a shift and a mask. Patterns are a first term and a count; patterned entries are a
    // pixel and a pattern. Width 4 puts pixels 4 and 8 at x = 0.
    shift->terms = {
        {0, 1, 0xFFFE},  // pattern 0: its own bits moved up, and the left pixel's top bit
        {-1, -15, 0x0001},
        {-1, -14, 0x0002},  // pattern 1: two left terms, then four of its own
        {-1, -13, 0x0004},
        {0, 3, 0x0008},
        {0, 4, 0x0010},
        {0, 5, 0x0020},
        {0, 6, 0x0040},
        {2, 0, 0xFFFF},  // pattern 2: a pixel further right: nothing the GPU can read
    };
    // Pattern 3 asks for five terms from term 7, but only terms 7 and 8 exist. Term 8 reads x + 2
    // and is dropped, which leaves term 7's 0x0040 at shift 6 (38).
    shift->patterns = {{0, 2}, {2, 6}, {8, 1}, {7, 5}};  // the last runs past the terms
    // Pixel -3 is dropped, and patterns 7 and -1 lie outside the four patterns.
    shift->patterned = {{1, 0}, {2, 0}, {4, 0}, {5, 1}, {8, 1}, {9, 2}, {10, 7}, {11, -1}, {-3, 0}, {13, 3}};
    Ui2dList list;
    list.shift = shift;
    const UiGeometry g = buildUiGeometry(list, 4, 4, {});
    ASSERT_EQ(g.shift.size(), 9u) << "a pixel before the first is not drawn";
    ASSERT_EQ(g.shiftCodes.size(), 2 * (shift->patterns.size() + 1)) << "two rows per pattern and a blank one";
    // Term 0 gives 0xFFFE with 32 + 1 = 33. Term 1 reads the left pixel at shift -15, giving 17 +
    // 64 = 81.
    const UiShiftCodes own = codes(0xFFFE | 33 << 16, 0x0001 | (17 + 64) << 16, 0, 0);
    EXPECT_EQ(codesOf(g, 0), own);
    EXPECT_EQ(codesOf(g, 1), own);
    EXPECT_EQ(codesOf(g, 2), codes(0xFFFE | 33 << 16, 0, 0, 0)) << "x = 0: no left neighbour";
    // Inside a row, pattern 1 fills its channels with the two left terms (18 and 19, plus 64) and
    // then its first two own terms. Its other two own terms get no channel.
    EXPECT_EQ(codesOf(g, 3), codes(0x0002 | (18 + 64) << 16, 0x0004 | (19 + 64) << 16, 0x0008 | 35 << 16, 0x0010 | 36 << 16));
    EXPECT_EQ(codesOf(g, 4), codes(0x0008 | 35 << 16, 0x0010 | 36 << 16, 0x0020 | 37 << 16, 0x0040 | 38 << 16))
        << "x = 0: the left terms give their channels to the pixel's own";
    EXPECT_EQ(codesOf(g, 5), codes(0, 0, 0, 0)) << "only the pixel and its left neighbour can be read";
    // Patterns 7 and -1 still map to a row inside shiftCodes, since codesOf would otherwise return
    // its fixed fallback; that row is all zero.
    EXPECT_EQ(codesOf(g, 6), codes(0, 0, 0, 0)) << "a pattern past the table is blank";
    EXPECT_EQ(codesOf(g, 7), codes(0, 0, 0, 0)) << "a negative pattern is blank";
    EXPECT_EQ(codesOf(g, 8), codes(0x0040 | 38 << 16, 0, 0, 0)) << "terms past the list are not read";
    // Ten entries with one dropped give nine instances, so the last one is pixel 13.
    EXPECT_EQ(g.shift[8].pixel, 13u);
}

TEST(UiRendererTest, WithoutADeviceInitFailsNamingTheRenderer) {
    UiRenderer renderer;
    std::string error;
    // With a null device init fails, and its error names the renderer and the shader stage; rfind
    // at position 0 tests that prefix.
    EXPECT_FALSE(renderer.init(nullptr, SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, &error));
    EXPECT_EQ(error.rfind("UI renderer: shaders: ", 0), 0u) << error;
    EXPECT_EQ(renderer.pipeline(0, false), nullptr);
    // pipeline returns null both for a drawn kind and for kind 4 when nothing was built.
    EXPECT_EQ(renderer.pipeline(4, true), nullptr) << "kinds 4 and 5 belong to the noise and shift draws";
    // Calling shutdown twice on a renderer that never started must not fail.
    renderer.shutdown();
    renderer.shutdown();
}

TEST(UiRendererTest, AnImageThatCannotBeHadIsAskedForOnce) {
    UiRenderer renderer;
    int asked = 0;
    UiRenderer::Sources sources;
    // The callback returns no bitmap and counts how often it is asked.
    sources.image = [&asked](std::int32_t) {
        ++asked;
        return std::shared_ptr<const formats::Bitmap>();
    };
    Ui2dList list;
    insert(list, blit(9));
    insert(list, blit(9));
    // Two blits of the same image over two uploads still ask once: the first miss is stored in
    // images as null, and later lookups, imageTexture included, reuse it.
    renderer.upload(list, 640, 480, sources);
    renderer.upload(list, 640, 480, sources);
    EXPECT_EQ(asked, 1);
    // With no texture, neither blit makes a range.
    EXPECT_TRUE(renderer.ranges.empty());
    ASSERT_EQ(renderer.images.count(9), 1u);
    EXPECT_EQ(renderer.images.at(9), nullptr);
    EXPECT_EQ(renderer.imageTexture(9, sources), nullptr);
    EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace velmora::debug
