/*
 * Tests MaterialPool, which keeps 256-by-256 texture pages in one flat texel array and 768-byte
 * palettes in one flat colour array; palettes number the pages plus the constructor's second
 * argument. Some pages are cut into equal cells and some palettes into equal lines for small
 * textures, while whole-page textures take a page and a palette shared by name. load decodes a
 * scene's textures, places each one and returns a reusable scene id, giving back everything it
 * took when any texture fails. release frees a scene's places, and atlasUvs moves a model's
 * texture coordinates to where its textures landed.
 */
#include "render/material_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/texture_set_builder.h"

namespace velmora::game {
namespace {

using testkit::TextureSet;
using Tex = TextureSet::Texture;

// seed changes the builder's texel and colour values, so shared pages can be told apart from
// copied ones.
Tex texture(std::string name, std::string palette, std::uint8_t format, std::int16_t width, std::uint16_t height,
            std::uint8_t seed = 0) {
    Tex t;
    t.textureName = std::move(name);
    t.paletteName = std::move(palette);
    t.format = format;
    t.width = width;
    t.height = height;
    t.seed = seed;
    return t;
}

// A 64-by-64 texture, the cell size of the game pool.
Tex cell64(std::string name, std::uint8_t format = 8, std::string palette = "pal") {
    return texture(std::move(name), std::move(palette), format, 64, 64);
}

// Fills a whole page, so it takes an uncut page and palette.
Tex wholePage(std::string name, std::string palette = "pal", std::uint8_t seed = 0) {
    return texture(std::move(name), std::move(palette), 8, 256, 256, seed);
}

// Returns the scene id, or -1 after failing the test with the error message.
int loadOk(MaterialPool& pool, const TextureSet& set) {
    auto id = pool.load(set.descriptors, set.file);
    EXPECT_TRUE(id.ok()) << (id.ok() ? "" : id.error().message);
    return id.ok() ? id.value() : -1;
}

// at() makes a wrong scene or slot fail the test with an exception instead of reading past the
// end.
const MaterialPool::TextureSlot& slotOf(const MaterialPool& pool, int scene, std::size_t i) {
    return pool.scenes.at(static_cast<std::size_t>(scene))->slots.at(i);
}

// A cell entry of 0 marks it free; uncut pages have no cells and add nothing.
std::size_t freeCells(const MaterialPool& pool) {
    std::size_t n = 0;
    for (const auto& p : pool.pages) n += static_cast<std::size_t>(std::count(p.cells.begin(), p.cells.end(), 0));
    return n;
}

std::size_t freeLines(const MaterialPool& pool) {
    std::size_t n = 0;
    for (const auto& p : pool.palettes) n += static_cast<std::size_t>(std::count(p.lines.begin(), p.lines.end(), 0));
    return n;
}

// Counts taken whole pages only: cut pages are also marked used (see the game pool test), so they
// are excluded by having cells.
std::size_t usedPages(const MaterialPool& pool) {
    return static_cast<std::size_t>(
        std::count_if(pool.pages.begin(), pool.pages.end(), [](const auto& p) { return p.used == 1 && p.cells.empty(); }));
}

std::size_t usedPalettes(const MaterialPool& pool) {
    return static_cast<std::size_t>(std::count_if(pool.palettes.begin(), pool.palettes.end(),
                                                  [](const auto& p) { return p.used == 1 && p.lines.empty(); }));
}

// The game pool has 58 pages and 58 palettes; the first four of each are cut into 16 cells of 64
// by 64 (a 4-by-4 grid) or 16 lines of 16 colours and marked used.
TEST(MaterialPoolTest, GamePoolCutsFourPagesIntoCellsAndFourPalettesIntoLines) {
    const MaterialPool pool = MaterialPool::forGame();
    ASSERT_EQ(pool.pages.size(), 58u);
    ASSERT_EQ(pool.palettes.size(), 58u);
    EXPECT_EQ(pool.texels.size(), 58u * 65536u);
    EXPECT_EQ(pool.colors.size(), 58u * 768u);
    for (std::size_t i = 0; i < 58; ++i) {
        const bool cut = i < 4;
        EXPECT_EQ(pool.pages[i].cells.size(), cut ? 16u : 0u) << i;
        EXPECT_EQ(pool.pages[i].used, cut ? 1 : 0) << i;
        EXPECT_EQ(pool.palettes[i].lines.size(), cut ? 16u : 0u) << i;
        EXPECT_EQ(pool.palettes[i].lineSize, cut ? 16 : 0) << i;
    }
    EXPECT_EQ(pool.pages[3].cellWidth, 64);
    EXPECT_EQ(pool.pages[3].cellHeight, 64);
    EXPECT_TRUE(pool.scenes.empty());
}

TEST(MaterialPoolTest, CuttingRefusesBadSizesAndStopsWhenPagesRunOut) {
    struct Case {
        const char* what;
        unsigned count, width, height;
        bool result;
        std::size_t cutPages;
    };
    // Widths must be 1 to 255 and divide 256. 17 cells of 64 need two pages at 16 per page; 1000
    // cells of 128 need 250 pages at 4 per page, so the call fails, but the three pages it did cut
    // stay cut.
    const Case cases[] = {
        {"zero width", 4, 0, 64, false, 0},
        {"256 is above 255", 1, 256, 256, false, 0},
        {"3 does not divide 256", 4, 3, 64, false, 0},
        {"count 0", 0, 64, 64, true, 0},
        {"one cell still takes a page", 1, 128, 128, true, 1},
        {"17 cells of 64 take two pages", 17, 64, 64, true, 2},
        {"more than three pages hold", 1000, 128, 128, false, 3},
    };
    for (const Case& c : cases) {
        MaterialPool pool(3, 0);
        EXPECT_EQ(pool.allocSubMaterialTexture(c.count, c.width, c.height), c.result) << c.what;
        const auto cut = std::count_if(pool.pages.begin(), pool.pages.end(), [](const auto& p) { return !p.cells.empty(); });
        EXPECT_EQ(static_cast<std::size_t>(cut), c.cutPages) << c.what;
    }
    // Two pages plus one extra give three palettes.
    MaterialPool pool(2, 1);
    // Line sizes of 0 and 256 are refused.
    EXPECT_FALSE(pool.allocSubMaterialPalette(4, 0));
    EXPECT_FALSE(pool.allocSubMaterialPalette(4, 256));
    EXPECT_TRUE(pool.allocSubMaterialPalette(33, 16));  // 16 lines per palette: three palettes
    EXPECT_FALSE(pool.allocSubMaterialPalette(1, 16));  // none left uncut
    EXPECT_EQ(pool.palettes[2].lines.size(), 16u);
}

TEST(MaterialPoolTest, CellsFillRowByRowAndTheSixtyFifthFindsNoRoom) {
    MaterialPool pool = MaterialPool::forGame();
    TextureSet first;
    first.repeat(cell64("a"), 6);
    const int scene = loadOk(pool, first);
    // Cell 5 of page 0: four cells per row, so row 1, column 1.
    const auto& s5 = slotOf(pool, scene, 5);
    EXPECT_EQ(s5.page, 0);
    EXPECT_EQ(s5.cell, 5);
    EXPECT_EQ(s5.x, 64);
    EXPECT_EQ(s5.y, 64);
    // The texels land there, offset by the palette base (0 for a whole palette).
    EXPECT_EQ(pool.page(0)[64 * 256 + 64 + 3], 3);
    EXPECT_EQ(pool.page(0)[65 * 256 + 64], 2);

    TextureSet rest;
    rest.repeat(cell64("b"), 58);
    loadOk(pool, rest);
    EXPECT_EQ(freeCells(pool), 0u);
    // 6 + 58 = 64 cells fill all four cut pages; overall cell 63 is page 3, cell 15, at (192,
    // 192).
    const auto& last = slotOf(pool, 1, 57);
    EXPECT_EQ(last.page, 3);
    EXPECT_EQ(last.cell, 15);
    EXPECT_EQ(last.x, 192);
    EXPECT_EQ(last.y, 192);

    TextureSet one;
    one.add(cell64("c"));
    auto full = pool.load(one.descriptors, one.file);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error().message, "Materials: texture 0 (c): no free atlas cell");
    // The palette it shared stays with the scenes still holding it.
    EXPECT_EQ(usedPalettes(pool), 1u);
    // Palette 4 is the first uncut palette, so it holds the shared whole palette "pal".
    EXPECT_EQ(pool.palettes[4].name, "pal");
}

TEST(MaterialPoolTest, RunningOutGivesEachOfTheFourTexts) {
    struct Case {
        const char* what;
        unsigned pages, extraPalettes;
        std::vector<Tex> textures;
        std::string error;
    };
    // The second texture reports a missing palette rather than a missing page when both run short,
    // and a missing page once an extra palette exists. Without cut palettes or pages, small
    // textures report no line or no cell.
    const Case cases[] = {
        {"two whole palettes, one palette", 1, 0, {wholePage("w1", "p1"), wholePage("w2", "p2")},
         "Materials: texture 1 (w2): no free palette"},
        {"two whole pages, one page", 1, 1, {wholePage("w1", "p1"), wholePage("w2", "p2")},
         "Materials: texture 1 (w2): no free textures"},
        {"a line without palettes", 0, 0, {cell64("l", 4)}, "Materials: texture 0 (l): no free palette line"},
        {"a line size nobody cut", 2, 0, {cell64("l", 2)}, "Materials: texture 0 (l): no free palette line"},
        {"a cell size nobody cut", 2, 0, {cell64("c")}, "Materials: texture 0 (c): no free atlas cell"},
    };
    for (const Case& c : cases) {
        MaterialPool pool(c.pages, c.extraPalettes);
        TextureSet set;
        for (const Tex& t : c.textures) set.add(t);
        auto result = pool.load(set.descriptors, set.file);
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error().message, c.error) << c.what;
        // Nothing stays taken.
        EXPECT_EQ(usedPages(pool), 0u) << c.what;
        EXPECT_EQ(usedPalettes(pool), 0u) << c.what;
        EXPECT_TRUE(pool.scenes.empty()) << c.what;
    }
}

// The 16-colour cell takes a cell and a line, the whole page takes page 4 and palette 4, then the
// 32-by-32 texture finds no cell of its size; the failed load must hand all of that back.
TEST(MaterialPoolTest, AFailedModelGivesBackEverythingItTook) {
    MaterialPool pool = MaterialPool::forGame();
    TextureSet set;
    set.add(cell64("cell", 4))
        .add(wholePage("page", "whole"))
        .add(texture("odd", "p", 8, 32, 32));
    auto result = pool.load(set.descriptors, set.file);
    ASSERT_FALSE(result.ok());
    // rfind from position 0 checks that the message starts with this text.
    EXPECT_EQ(result.error().message.rfind("Materials: texture 2 (odd): no free atlas cell", 0), 0u);
    EXPECT_EQ(freeCells(pool), 64u);
    EXPECT_EQ(freeLines(pool), 64u);
    EXPECT_EQ(usedPages(pool), 0u);
    EXPECT_EQ(usedPalettes(pool), 0u);
    EXPECT_TRUE(pool.pages[4].name.empty());
    EXPECT_TRUE(pool.scenes.empty());
}

TEST(MaterialPoolTest, AWholePageIsSharedByNameUntilItsLastSceneGoes) {
    MaterialPool pool = MaterialPool::forGame();
    TextureSet a, b;
    a.add(wholePage("stone wall", "stone", 1));
    // The second load finds page and palette by name and keeps the first load's contents.
    b.add(wholePage("stone wall", "stone", 9));  // other texels, other colours: not copied
    const int sa = loadOk(pool, a);
    const std::vector<std::uint8_t> texels(pool.page(4).begin(), pool.page(4).end());
    const std::vector<std::uint8_t> colours(pool.palette(4).begin(), pool.palette(4).end());
    const int sb = loadOk(pool, b);
    EXPECT_EQ(slotOf(pool, sa, 0).page, 4);
    EXPECT_EQ(slotOf(pool, sa, 0).cell, 0);
    EXPECT_EQ(slotOf(pool, sb, 0).page, 4);
    // kNone for the cell and line marks a slot that reuses a place without copying into it.
    EXPECT_EQ(slotOf(pool, sb, 0).cell, MaterialPool::kNone);
    EXPECT_EQ(slotOf(pool, sb, 0).palette, 4);
    EXPECT_EQ(slotOf(pool, sb, 0).line, MaterialPool::kNone);
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), pool.page(4).begin()));
    EXPECT_TRUE(std::equal(colours.begin(), colours.end(), pool.palette(4).begin()));

    // After the first release the page stays taken and named; only the last holder frees it and
    // clears the names.
    pool.release(sa);
    EXPECT_EQ(pool.pages[4].used, 1);
    EXPECT_EQ(pool.pages[4].name, "stone wall");
    EXPECT_EQ(pool.palettes[4].name, "stone");
    pool.release(sb);
    EXPECT_EQ(pool.pages[4].used, 0);
    EXPECT_TRUE(pool.pages[4].name.empty());
    EXPECT_EQ(pool.palettes[4].used, 0);
    EXPECT_TRUE(pool.palettes[4].name.empty());
    pool.release(sb);  // an empty place: nothing happens
}

// Only the first 19 characters are stored, so a 20-character name never matches the stored one and
// each texture takes its own page.
TEST(MaterialPoolTest, NamesKeepNineteenCharactersSoLongerOnesNeverShare) {
    MaterialPool pool = MaterialPool::forGame();
    const std::string name20 = "abcdefghijklmnopqrst";
    TextureSet set;
    set.add(wholePage(name20)).add(wholePage(name20));
    const int s = loadOk(pool, set);
    EXPECT_EQ(pool.pages[4].name, name20.substr(0, 19));
    EXPECT_NE(slotOf(pool, s, 0).page, slotOf(pool, s, 1).page);
    EXPECT_EQ(usedPages(pool), 2u);
}

// Empty names never match, so each texture takes its own page and palette.
TEST(MaterialPoolTest, EmptyNamesNeverShareAFreePageOrPalette) {
    MaterialPool pool = MaterialPool::forGame();
    TextureSet set;
    set.add(wholePage("", "", 7)).add(wholePage("", "", 7));
    const int s = loadOk(pool, set);
    const auto& a = slotOf(pool, s, 0);
    const auto& b = slotOf(pool, s, 1);
    EXPECT_NE(a.page, b.page);
    EXPECT_NE(a.palette, b.palette);
    EXPECT_EQ(b.cell, 0);  // placed, so its texels were copied
    EXPECT_EQ(b.line, 0);
    // With seed 7, texel 1 holds 1 + 7.
    EXPECT_EQ(pool.page(b.page)[1], 8);        // (1 + 7) mod 256
    EXPECT_EQ(pool.palette(b.palette)[3], 8);  // colour 1, red: 1 + 7
}

TEST(MaterialPoolTest, SixteenColourTexturesTakeTheirOwnLinesAndAreOffsetIntoThem) {
    MaterialPool pool = MaterialPool::forGame();
    TextureSet set;
    // Two 16-colour textures with one palette name still take separate lines, 0 and 1 of palette
    // 0.
    set.add(cell64("a", 4, "same")).add(cell64("b", 4, "same"));
    const int s = loadOk(pool, set);
    const auto& a = slotOf(pool, s, 0);
    const auto& b = slotOf(pool, s, 1);
    EXPECT_EQ(a.palette, 0);
    EXPECT_EQ(a.line, 0);
    EXPECT_EQ(b.palette, 0);
    EXPECT_EQ(b.line, 1);
    // Texel (3, 0) is index 3 in both files.
    EXPECT_EQ(pool.page(a.page)[a.y * 256 + a.x + 3], 3);
    EXPECT_EQ(pool.page(b.page)[b.y * 256 + b.x + 3], 16 + 3);
    // Line 1's colours start at colour 16.
    EXPECT_EQ(pool.palette(0)[16 * 3 + 3], 1);
    EXPECT_EQ(pool.palettes[0].name, "");  // lines carry no name
}

TEST(MaterialPoolTest, APaletteLargerThanItsLineStaysInsideIt) {
    // One palette cut into 16 lines; the last line is the last 48 bytes of the pool.
    MaterialPool pool(1, 0);
    ASSERT_TRUE(pool.allocSubMaterialPalette(16, 16));
    // 16-by-16 cells give 256 cells on the one page.
    ASSERT_TRUE(pool.allocSubMaterialTexture(1, 16, 16));
    MaterialPool::Scene scene;
    formats::TextureDescriptor d;
    d.textureName = "t";
    d.paletteName = "p";
    d.format = 4;
    d.width = 16;
    d.height = 16;
    scene.descriptors.assign(16, d);
    scene.slots.resize(16);
    formats::DecodedTexture texture;
    static_cast<formats::TextureDescriptor&>(texture) = d;
    texture.palette.assign(768, 0xAB);  // 256 colours for a 16-colour line
    texture.pixels.assign(256, 1);
    pool.palettes[0].lines.assign(16, 1);
    pool.palettes[0].lines[15] = 0;  // only the last line is free
    ASSERT_EQ(pool.loadTexture(scene, 0, texture), "");
    EXPECT_EQ(scene.slots[0].line, 15);
    EXPECT_EQ(pool.colors.size(), 768u);
    // Only 16 colours (48 bytes) are copied; the rest of the 256-colour palette is dropped, and
    // byte 719 before the line is untouched.
    EXPECT_EQ(std::count(pool.colors.begin(), pool.colors.end(), 0xAB), 48);
    EXPECT_EQ(pool.colors[720], 0xAB);
    EXPECT_EQ(pool.colors[719], 0);

    // A texture with fewer texels than its size says is refused before anything is taken.
    texture.pixels.resize(10);
    pool.palettes[0].lines[14] = 0;
    EXPECT_NE(pool.loadTexture(scene, 1, texture), "");
    EXPECT_EQ(pool.palettes[0].lines[14], 0);
    // An index past the scene's descriptors is refused by name.
    EXPECT_EQ(pool.loadTexture(scene, 99, texture), "no such texture");
}

TEST(MaterialPoolTest, ReleaseFreesCellsAndLinesAndTheIdIsReused) {
    MaterialPool pool = MaterialPool::forGame();
    TextureSet a, b, c;
    a.add(cell64("a", 4));
    b.add(cell64("b", 4)).add(wholePage("page", "whole"));
    c.add(cell64("c"));
    EXPECT_EQ(loadOk(pool, a), 0);
    EXPECT_EQ(loadOk(pool, b), 1);
    // The game pool's 64 cells minus one each for a and b.
    EXPECT_EQ(freeCells(pool), 62u);
    pool.release(0);
    EXPECT_EQ(freeCells(pool), 63u);
    // 63 lines free: b still holds one.
    EXPECT_EQ(freeLines(pool), 63u);
    // c reuses id 0, so the scene list stays at two places.
    EXPECT_EQ(loadOk(pool, c), 0);
    EXPECT_EQ(pool.scenes.size(), 2u);
    pool.release(1);
    EXPECT_EQ(usedPages(pool), 0u);
    // c's 8-bit cell still holds the whole palette "pal".
    EXPECT_EQ(usedPalettes(pool), 1u);  // scene 0's whole palette
    // Ids outside the scene list are ignored.
    pool.release(-1);
    pool.release(7);
}

TEST(MaterialPoolTest, DecodingErrorsComeBackUnchanged) {
    MaterialPool pool = MaterialPool::forGame();
    TextureSet set;
    set.add(cell64("a"));
    // Cutting the file short makes the decoder fail; its message keeps its own prefix, without one
    // from the pool.
    set.file.resize(100);
    auto result = pool.load(set.descriptors, set.file);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message.rfind("3DT: texture 0", 0), 0u);
}

TEST(MaterialPoolTest, AtlasCoordinatesAddTheSlotCornerInEightBits) {
    MaterialPool pool = MaterialPool::forGame();
    TextureSet set;
    set.repeat(cell64("t"), 6);
    const int s = loadOk(pool, set);  // texture 5 sits at (64, 64)
    formats::ThreeDoModel model;
    formats::Triangle t;
    t.uv = {0, 1, 200, 63, 10, 255};
    t.textureIndex = 5;
    model.triangles.push_back(t);
    t.textureIndex = 40;  // outside the scene: no offset
    model.triangles.push_back(t);
    formats::Quad q;
    q.uv = {1, 2, 3, 4, 5, 6, 7, 8};
    q.textureIndex = 1;  // (64, 0)
    model.quads.push_back(q);
    const auto uvs = pool.atlasUvs(model, s);
    ASSERT_EQ(uvs.triangles.size(), 2u);
    ASSERT_EQ(uvs.quads.size(), 1u);
    // u and v add the slot's x and y modulo 256: 200 + 64 = 264 becomes 8, and 255 + 64 = 319
    // becomes 63.
    EXPECT_EQ(uvs.triangles[0], (std::array<std::uint8_t, 6>{64, 65, 8, 127, 74, 63}));
    // Texture 40 is outside the six-texture scene, so its coordinates stay as they were.
    EXPECT_EQ(uvs.triangles[1], t.uv);
    // Slot 1 sits at (64, 0), so only the u values grow by 64.
    EXPECT_EQ(uvs.quads[0], (std::array<std::uint8_t, 8>{65, 2, 67, 4, 69, 6, 71, 8}));
}

TEST(MaterialPoolTest, MoveAssignmentTakesEverythingAndLeavesTheOtherEmpty) {
    MaterialPool source = MaterialPool::forGame();
    TextureSet set;
    set.add(cell64("a"));
    loadOk(source, set);
    MaterialPool target(1, 0);
    target = std::move(source);
    EXPECT_EQ(target.pages.size(), 58u);
    EXPECT_EQ(target.scenes.size(), 1u);
    EXPECT_TRUE(source.pages.empty());
    EXPECT_TRUE(source.palettes.empty());
    EXPECT_TRUE(source.texels.empty());
    EXPECT_TRUE(source.colors.empty());
    EXPECT_TRUE(source.scenes.empty());
    // page() gives an empty view for an emptied pool and for an index past the last page.
    EXPECT_TRUE(source.page(0).empty());
    EXPECT_EQ(target.page(57).size(), 65536u);
    EXPECT_TRUE(target.page(58).empty());
}

}  // namespace
}  // namespace velmora::game
