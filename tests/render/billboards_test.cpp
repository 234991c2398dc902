/*
 * Checks that submitBillboards turns each in-use effect sprite into two screen-space triangles in
 * a SceneRasterList. The triangles are built from one quad of the sprite's model, projected at the
 * sprite's position. SpriteFixture supplies a one-quad model and sprites that point at it. submit
 * builds a fresh list from plainView and the given settings, passes the sprites by pointer, and
 * reads back what was filed. The cases cover corner positions and texture coordinates, near and
 * far culling, fog and blend bits, missing pages, skipped sprites, the triangle budget and
 * rotation.
 */
#include "render/billboards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numbers>
#include <vector>

#include "game/effects/effect_system.h"
#include "tests/render/raster_fixture.h"

namespace velmora::render {
namespace {

using testing::filedTriangles;
using testing::FiledTriangle;
using testing::pagesSource;
using testing::plainSettings;
using testing::plainView;

// A sprite model of one quad whose corner 0 is (0, 0) and corner 2 is (20, 10).
struct SpriteFixture {
    // Only vertex 2 is given a position, so the quad spans from the default corner 0 to (20, 10).
    // The uv bytes are the texel corners that later appear divided by 256. textureIndex 1 picks
    // the second entry of the page source, which is page 9 under submit's default pagesSource({3,
    // 9}).
    std::shared_ptr<formats::ThreeDoModel> model = [] {
        auto m = std::make_shared<formats::ThreeDoModel>();
        m->vertices.resize(4);
        m->vertices[2].position = {20.0f, 10.0f, 0.0f};
        formats::Quad q;
        q.vertices = {0, 1, 2, 3};
        q.uv = {16, 32, 0, 0, 48, 64, 0, 0};
        q.textureIndex = 1;
        m->quads.push_back(q);
        return m;
    }();
    game::EffectSpriteModel spriteModel{1, model};

    // Opacity 0.5 comes out as triangle alpha 127, and the colour is carried unchanged to every
    // corner.
    game::EffectSprite sprite(float z) const {
        game::EffectSprite s;
        s.inUse = 1;
        s.model = &spriteModel;
        s.quad = 0;
        s.position = {0.0f, 0.0f, z};
        s.opacity = 0.5f;
        s.colour = 0x00123456;
        return s;
    }
};

// The sprites are taken by value and live until submitBillboards returns, so the pointers handed
// to it stay valid for the whole call.
std::vector<FiledTriangle> submit(std::vector<game::EffectSprite> sprites, PipelineSettings settings = plainSettings(),
                                   const SceneRasterList::MaterialSource& materials = pagesSource({3, 9})) {
    SceneRasterList list(plainView(), settings);
    std::vector<const game::EffectSprite*> pointers;
    for (const auto& s : sprites) pointers.push_back(&s);
    submitBillboards(list, pointers, materials);
    return filedTriangles(list);
}

TEST(BillboardsTest, ASpriteBecomesTwoTrianglesAroundItsProjectedPosition) {
    SpriteFixture f;
    game::EffectSprite s = f.sprite(100.0f);
    s.u = 0.5f;
    const std::vector<FiledTriangle> t = submit({s});
    ASSERT_EQ(t.size(), 2u);
    // w = 20 * 320 / 100 = 64 and h = 10 * 320 / 100 = 32 around (320, 240).
    const auto& a = t[0].corners[0];
    const auto& b = t[0].corners[1];
    const auto& c = t[0].corners[2];
    const auto& d = t[1].corners[2];
    // With half-widths of 32 and 16, corner a sits at (320 + 32, 240 - 16) = (352, 224) and corner
    // b at 320 - 32 = 288.
    EXPECT_FLOAT_EQ(a.screenX, 352.0f);
    EXPECT_FLOAT_EQ(a.screenY, 224.0f);
    EXPECT_FLOAT_EQ(b.screenX, 288.0f);
    EXPECT_FLOAT_EQ(c.screenY, 256.0f);
    EXPECT_FLOAT_EQ(d.screenX, 352.0f);
    EXPECT_FLOAT_EQ(d.screenY, 256.0f);
    // u is the quad's texel over 256 plus the sprite's own u offset of 0.5, so 16 / 256 + 0.5; v
    // has no offset.
    EXPECT_FLOAT_EQ(a.u, 16.0f / 256.0f + 0.5f);
    EXPECT_FLOAT_EQ(a.v, 32.0f / 256.0f);
    EXPECT_FLOAT_EQ(b.u, 48.0f / 256.0f + 0.5f);
    EXPECT_FLOAT_EQ(c.v, 64.0f / 256.0f);
    // The second triangle reuses corner a and the bottom edge, so both triangles together cover
    // the full quad.
    EXPECT_EQ(t[1].corners[0].screenX, a.screenX);
    EXPECT_EQ(t[1].corners[1].screenY, c.screenY);
    for (const auto& tri : t) {
        EXPECT_EQ(tri.page, 9);
        EXPECT_EQ(tri.alpha, 127);
        EXPECT_EQ(tri.node, -1);
        EXPECT_EQ(tri.flags, 9u | 0x80u);  // nearer than the fog start
        for (const auto& k : tri.corners) {
            EXPECT_EQ(k.colour, 0x00123456u);
            EXPECT_EQ(k.sourceColour, 0x00123456u);
            EXPECT_FLOAT_EQ(k.depth, 100.0f);
            // inverseDepth is 1 / 100 for a sprite at z = 100.
            EXPECT_FLOAT_EQ(k.inverseDepth, 0.01f);
            EXPECT_EQ(k.lightSet, -1);
        }
    }
}

// The drawn/undrawn pairs place the near plane at 2 and the far plane at 4000, both excluded.
// Anything behind the camera is dropped as well.
TEST(BillboardsTest, OnlySpritesStrictlyBetweenTheNearAndFarPlanesAreDrawn) {
    SpriteFixture f;
    for (const auto& [z, drawn] : std::vector<std::pair<float, bool>>{
             {2.0f, false}, {2.5f, true}, {3999.0f, true}, {4000.0f, false}, {-50.0f, false}}) {
        EXPECT_EQ(submit({f.sprite(z)}).size(), drawn ? 2u : 0u) << z;
    }
}

TEST(BillboardsTest, FogBitsFollowTheSpriteDepth) {
    SpriteFixture f;
    struct Case {
        float z;
        std::uint16_t page;
        std::uint32_t fog;
    };
    // Below 1000 the 0x80 bit is set, from 1000 up to 2999 no fog bit is set, and at 3000 0x1000
    // is set. The last case shows that with page 0x809 the same depth adds no fog bit.
    for (const Case c : {Case{999, 9, 0x80}, Case{1000, 9, 0}, Case{2999, 9, 0}, Case{3000, 9, 0x1000},
                         Case{3000, 0x809, 0}}) {
        const auto t = submit({f.sprite(c.z)}, plainSettings(), pagesSource({3, c.page}));
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].flags, c.page | c.fog) << c.z;
    }
}

TEST(BillboardsTest, BlendModesSetTheirRenderBits) {
    // Indexed by blend mode 0 to 9. Mode 8 gives the same bits as mode 1, and mode 9 gives none,
    // like mode 0.
    const std::vector<std::uint32_t> expected{0, 0x400, 0x2000, 0x2400, 0x2100, 0x2500, 0x2200, 0x2600, 0x400, 0};
    SpriteFixture f;
    for (int mode = 0; mode <= 9; ++mode) {
        game::EffectSprite s = f.sprite(1500.0f);
        s.blendMode = static_cast<std::int16_t>(mode);
        const auto t = submit({s});
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].flags, 9u | expected[static_cast<std::size_t>(mode)]) << mode;
    }
    EXPECT_EQ(billboardBlendFlags(-1), 0u);
}

TEST(BillboardsTest, MaterialsWithoutAPageAndTheNoMaterialMark) {
    SpriteFixture f;
    // A source with one entry has nothing for textureIndex 1, and an empty source has nothing at
    // all; both fall back to the untextured page. The no-material mark instead gives page 0.
    EXPECT_EQ(submit({f.sprite(1500)}, plainSettings(), pagesSource({3}))[0].page, SceneRasterList::kUntexturedPage);
    EXPECT_EQ(submit({f.sprite(1500)}, plainSettings(), {})[0].page, SceneRasterList::kUntexturedPage);
    f.model->quads[0].textureIndex = 0xFFFFFFFF;
    EXPECT_EQ(submit({f.sprite(1500)})[0].page, 0);
}

TEST(BillboardsTest, SpritesWithoutAUsableQuadAreSkipped) {
    SpriteFixture f;
    game::EffectSprite noQuad = f.sprite(100), badQuad = f.sprite(100), noModel = f.sprite(100), noMesh = f.sprite(100);
    noQuad.quad = -1;  // 0xFFFF
    badQuad.quad = 1;
    noModel.model = nullptr;
    game::EffectSpriteModel empty{2, nullptr};
    noMesh.model = &empty;
    // None of these four sprites yields a quad, so all of them are dropped without filing
    // anything.
    EXPECT_TRUE(submit({noQuad, badQuad, noModel, noMesh}).empty());
    // A quad that names a fifth vertex of a four-vertex model is also skipped, even though the
    // sprite itself is valid.
    f.model->quads[0].vertices[2] = 4;  // past the vertices
    EXPECT_TRUE(submit({f.sprite(100)}).empty());
}

TEST(BillboardsTest, ARefusedQuadStopsTheRemainingSprites) {
    SpriteFixture f;
    PipelineSettings settings = plainSettings();
    // Three sprites need six triangles. After two sprites four are filed; the third sprite's pair
    // would pass the limit of 5, so its quad is refused whole and no later sprite is tried.
    settings.maxTriangles = 5;
    game::EffectSprite s = f.sprite(100);
    const auto t = submit({s, s, s}, settings);
    EXPECT_EQ(t.size(), 4u);
}

TEST(BillboardsTest, AQuarterTurnSwapsWidthAndHeightOnScreen) {
    SpriteFixture f;
    // Measures the screen bounding box of all filed corners as {width, height}.
    const auto extent = [](const std::vector<FiledTriangle>& t) {
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const auto& tri : t)
            for (const auto& c : tri.corners) {
                minX = std::min(minX, c.screenX);
                maxX = std::max(maxX, c.screenX);
                minY = std::min(minY, c.screenY);
                maxY = std::max(maxY, c.screenY);
            }
        return std::array<float, 2>{maxX - minX, maxY - minY};
    };
    game::EffectSprite s = f.sprite(100);
    const auto flat = extent(submit({s}));
    EXPECT_NEAR(flat[0], 64.0f, 1e-3f);
    EXPECT_NEAR(flat[1], 32.0f, 1e-3f);
    // A quarter turn of the angle turns the 64 by 32 footprint into 32 by 64.
    s.angle = std::numbers::pi_v<float> / 2;
    const auto turned = extent(submit({s}));
    EXPECT_NEAR(turned[0], 32.0f, 1e-3f);
    EXPECT_NEAR(turned[1], 64.0f, 1e-3f);
}

}  // namespace
}  // namespace velmora::render
