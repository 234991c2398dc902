/*
 * Tests ModelPages, which takes a model's texture descriptors and bytes and produces page images
 * and a per-model material entry out of a game::MaterialPool. Each test builds a texture file with
 * testkit::TextureSet, wraps it in a ThreeDoModel through carrying(), and calls materials(). It
 * then checks the returned pages, count and atlas, along with the state the class exposes: pool
 * scenes, entries keyed by model address, touched pages, lastError, and the generation and cleared
 * counters. The cases cover caching, detection of a reused address by serial, colour-key
 * transparency, shared whole pages, a clear and one retry when the pool is full, refusal without
 * disturbing other models, reading files through GameFiles, and collection of released models.
 */
#include "render/model_pages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/texture_set_builder.h"

namespace velmora::render {
namespace {

using testkit::TextureSet;
using Tex = TextureSet::Texture;
using Pool = game::MaterialPool;

Tex texture(std::string name, std::string palette, std::uint8_t format, std::int16_t width = 64,
            std::uint16_t height = 64, std::uint8_t seed = 0, bool blackFirst = false) {
    // Fills one texture spec for the builder. Width and height default to 64, and seed and
    // blackFirst go through unchanged.
    Tex t;
    t.textureName = std::move(name);
    t.paletteName = std::move(palette);
    t.format = format;
    t.width = width;
    t.height = height;
    t.seed = seed;
    t.blackFirst = blackFirst;
    return t;
}

std::uint64_t nextSerial() {
    // Starts at 1000 and grows by one per call, so every model made here gets a serial no other
    // model has. The reuse test depends on a fresh serial differing from the one stored in the
    // entry.
    static std::uint64_t serial = 1000;
    return ++serial;
}

// A model that carries its texture bytes, held by shared ownership.
std::shared_ptr<formats::ThreeDoModel> carrying(const TextureSet& set, std::string path = "DECORS/M.3DO") {
    auto model = std::make_shared<formats::ThreeDoModel>();
    model->meshPath = std::move(path);
    model->name = "model";
    model->serial = nextSerial();
    model->textures = set.descriptors;
    // The file bytes are copied into a shared buffer, so materials() can use them without reading
    // the installation. TextureFilesAreReadThroughTheInstallation resets this pointer to force a
    // read.
    model->textureData = std::make_shared<const std::vector<std::uint8_t>>(set.file);
    return model;
}

class ModelPagesTest : public ::testing::Test {
protected:
    // Members initialise in declaration order: dir exists before files takes its path, and files
    // before pages takes files.
    testkit::TempDir dir;
    GameFiles files{dir.path()};
    ModelPages pages{files};

    // RGBA of pixel (x, y) of a page image.
    std::array<std::uint8_t, 4> pixel(std::size_t page, std::size_t x, std::size_t y) const {
        const auto& image = pages.images.at(page);
        // Page images are 256 pixels wide with four bytes per pixel, so pixel (3, 2) starts at
        // byte (2 * 256 + 3) * 4 = 2060.
        const std::size_t at = (y * 256 + x) * 4;
        return {image.at(at), image.at(at + 1), image.at(at + 2), image.at(at + 3)};
    }
};

TEST_F(ModelPagesTest, AModelIsLoadedOnceAndKeepsItsEntry) {
    TextureSet set;
    set.add(texture("a", "pal", 8)).add(texture("b", "pal", 4));
    auto model = carrying(set);
    const auto first = pages.materials(*model);
    ASSERT_EQ(first.count, 2u);
    EXPECT_EQ(first.pages[0], 0);  // both in cells of the first cut page
    EXPECT_EQ(first.pages[1], 0);
    ASSERT_NE(first.atlas, nullptr);
    // The second call is answered from the model's entry. It gives the same pages and atlas and
    // makes no new scene.
    const auto second = pages.materials(*model);
    EXPECT_EQ(second.pages, first.pages);
    EXPECT_EQ(second.atlas, first.atlas);
    EXPECT_EQ(pages.pool.scenes.size(), 1u);
    EXPECT_EQ(pages.models.size(), 1u);
    EXPECT_EQ(pages.models.at(model.get()).tracked, 1);
    // takeTouched hands over the touched pages and empties the list, so the call after it returns
    // nothing.
    EXPECT_EQ(pages.takeTouched(), std::vector<std::uint32_t>{0});
    EXPECT_TRUE(pages.takeTouched().empty());
    // The images vector gets all 58 slots on first use, but only a touched page gets its 256 x 256
    // x 4 bytes. Page 1 stays empty.
    EXPECT_EQ(pages.images.size(), 58u);
    EXPECT_EQ(pages.images[0].size(), 256u * 256u * 4u);
    EXPECT_TRUE(pages.images[1].empty());
}

TEST_F(ModelPagesTest, AReusedAddressIsReportedAndGetsAFreshEntry) {
    TextureSet set;
    set.add(texture("a", "pal", 4));
    auto model = carrying(set);
    pages.materials(*model);
    const std::uint64_t old = model->serial;
    model->serial = nextSerial();  // another model now lives at this address
    model->meshPath.clear();       // ... without a file name: its other name is shown
    ::testing::internal::CaptureStderr();
    const auto fresh = pages.materials(*model);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // With meshPath empty, the message names the model by its name and gives both the new serial
    // and the one the entry held.
    EXPECT_EQ(err, "Textures: model address reused: model (serial " + std::to_string(model->serial) +
                       ", entry was serial " + std::to_string(old) + ")\n");
    // The entry was replaced and now carries the new serial.
    EXPECT_EQ(pages.models.at(model.get()).serial, model->serial);
    // The old scene was given back, so the new one takes the same cell and line again.
    EXPECT_EQ(pages.pool.scenes.size(), 1u);
    EXPECT_EQ(pages.pool.scenes[0]->slots[0].cell, 0);
    EXPECT_EQ(pages.pool.scenes[0]->slots[0].line, 0);
    EXPECT_EQ(fresh.count, 1u);
}

TEST_F(ModelPagesTest, ABlackFirstColourOfTheLineIsTransparentOnlyOnItsIndex) {
    struct Case {
        const char* what;
        std::uint8_t format;
        bool blackFirst;
    };
    const Case cases[] = {
        {"16 colours, black first", 4, true},
        {"16 colours, coloured first", 4, false},
        {"256 colours, black first", 8, true},
    };
    for (const Case& c : cases) {
        pages.clear();
        // The second texture goes on line 1 and in cell 1: its key is palette index 16.
        TextureSet set;
        set.add(texture("first", "p1", c.format)).add(texture("second", "p2", c.format, 64, 64, 0, c.blackFirst));
        auto model = carrying(set);
        const auto m = pages.materials(*model);
        ASSERT_EQ(m.count, 2u) << c.what;
        const Pool::TextureSlot& slot = pages.pool.scenes[0]->slots[1];
        // A format of 4 gives 16 colours and a format of 8 gives 256.
        const std::size_t colours = std::size_t{1} << c.format;
        std::size_t transparent = 0, keys = 0;
        for (std::size_t y = 0; y < 64; ++y) {
            for (std::size_t x = 0; x < 64; ++x) {
                // The builder's pixel pattern as this test expects it. For example x = 3, y = 7
                // with 16 colours gives (3 + 14) % 16 = 1.
                const std::size_t index = (x + 2 * y) % colours;
                const auto p = pixel(m.pages[1], slot.x + x, slot.y + y);
                // Only index 0 of a black-first line is keyed. A line whose first colour is not
                // black keeps alpha 255 on index 0 too.
                const bool key = c.blackFirst && index == 0;
                if (key) ++keys;
                EXPECT_EQ(p[3], key ? 0 : 255) << c.what << " at " << x << "," << y;
                if (p[3] == 0) ++transparent;
                // Red is expected to equal the index and blue the index plus 2, except on a keyed
                // texel, which is all zero. Green is not checked.
                const std::uint8_t red = (index == 0 && c.blackFirst) ? 0 : static_cast<std::uint8_t>(index);
                EXPECT_EQ(p[0], red) << c.what;
                EXPECT_EQ(p[2], (index == 0 && c.blackFirst) ? 0 : static_cast<std::uint8_t>(index + 2)) << c.what;
            }
        }
        // Every transparent pixel is a keyed one, and keyed pixels exist exactly when the line
        // starts with black.
        EXPECT_EQ(transparent, keys) << c.what;
        EXPECT_EQ(keys > 0, c.blackFirst) << c.what;
    }
}

TEST_F(ModelPagesTest, ASharedWholePageIsNeitherRewrittenNorTouched) {
    TextureSet a, b;
    // Both textures have the same name and palette but different seeds. A 256 x 256 texture fills
    // a whole page, so the second model gets the page the first one filled, and its own bytes are
    // never written there.
    a.add(texture("stone wall", "stone", 8, 256, 256, 1));
    b.add(texture("stone wall", "stone", 8, 256, 256, 77));
    auto ma = carrying(a);
    auto mb = carrying(b);
    const auto first = pages.materials(*ma);
    ASSERT_EQ(first.count, 1u);
    EXPECT_EQ(first.pages[0], 4);
    EXPECT_EQ(pages.takeTouched(), std::vector<std::uint32_t>{4});
    // Snapshot of page 4 before the second model, for comparison after it.
    const std::vector<std::uint8_t> before = pages.images[4];
    const auto second = pages.materials(*mb);
    EXPECT_EQ(second.pages[0], 4);
    EXPECT_TRUE(pages.takeTouched().empty());
    EXPECT_EQ(pages.images[4], before);
}

TEST_F(ModelPagesTest, ClearStartsOverAndTheNextModelReallocatesTheImages) {
    TextureSet set;
    set.add(texture("a", "pal", 8));
    auto model = carrying(set);
    pages.materials(*model);
    // Set by hand to show that clear() leaves lastError alone.
    pages.lastError = "kept";
    pages.clear();
    EXPECT_EQ(pages.cleared, 1);
    // generation counts clears, so it is 1 after the first clear.
    EXPECT_EQ(pages.generation, 1u);
    EXPECT_TRUE(pages.takeTouched().empty());
    EXPECT_TRUE(pages.images.empty());
    EXPECT_TRUE(pages.models.empty());
    EXPECT_TRUE(pages.pool.scenes.empty());
    EXPECT_EQ(pages.lastError, "kept");
    pages.materials(*model);
    EXPECT_EQ(pages.images.size(), 58u);
    EXPECT_EQ(pages.images[0].size(), 256u * 256u * 4u);
    // After the clear the images are allocated again and page 0 is touched again, as on first use.
    EXPECT_EQ(pages.takeTouched(), std::vector<std::uint32_t>{0});
}

TEST(ModelPagesExpandTest, ARectangleReachingPastThePageIsCut) {
    Pool pool(1, 0);
    pool.texels.assign(Pool::kPageBytes, 5);
    for (std::size_t i = 0; i < 768; ++i) pool.colors[i] = static_cast<std::uint8_t>(i);
    Pool::TextureSlot slot;
    slot.page = 0;
    slot.palette = 0;
    slot.line = 0;
    slot.x = 200;
    slot.y = 250;
    formats::TextureDescriptor d;
    d.format = 8;
    d.width = 64;
    d.height = 64;
    // The image starts zeroed, so every pixel the slot does not reach keeps alpha 0.
    std::vector<std::uint8_t> image(ModelPages::kImageBytes, 0);
    // A 64 x 64 texture placed at (200, 250) reaches to (264, 314), past the 256-pixel page on
    // both axes.
    expandTexture(pool, slot, d, image.data());
    std::size_t written = 0;
    for (std::size_t y = 0; y < 256; ++y) {
        for (std::size_t x = 0; x < 256; ++x) {
            const std::uint8_t* p = image.data() + (y * 256 + x) * 4;
            const bool inside = x >= 200 && y >= 250;
            if (inside) {
                ++written;
                EXPECT_EQ(p[0], 15);
                EXPECT_EQ(p[1], 16);
                EXPECT_EQ(p[2], 17);
                EXPECT_EQ(p[3], 255);
            } else {
                EXPECT_EQ(p[3], 0);
            }
        }
    }
    // Cut to 256 - 200 = 56 columns and 256 - 250 = 6 rows.
    EXPECT_EQ(written, 56u * 6u);
}

TEST_F(ModelPagesTest, AFullPoolIsClearedAndTriedOnce) {
    // 60 cells are taken by earlier models; a model with 10 more fits only after a clear.
    std::vector<std::shared_ptr<formats::ThreeDoModel>> earlier;
    // Six models of 10 cells each take 60 cells without a clear, so generation stays 0.
    for (int i = 0; i < 6; ++i) {
        TextureSet set;
        set.repeat(texture("m" + std::to_string(i) + "_", "pal", 4), 10);
        earlier.push_back(carrying(set));
        ASSERT_EQ(pages.materials(*earlier.back()).count, 10u);
    }
    EXPECT_EQ(pages.generation, 0u);
    TextureSet big;
    big.repeat(texture("big", "pal", 4), 10);
    auto model = carrying(big);
    // The 10 new cells do not fit. materials() clears once (generation 1, cleared 1), dropping the
    // earlier entries, and tries again, leaving this model as the only entry.
    const auto m = pages.materials(*model);
    EXPECT_EQ(m.count, 10u);
    EXPECT_EQ(pages.generation, 1u);
    EXPECT_EQ(pages.cleared, 1);
    EXPECT_EQ(pages.models.size(), 1u);
    // Lines and cells run out together; the palette line is looked for first.
    EXPECT_EQ(pages.lastError, "Materials: texture 4 (big4): no free palette line");

    // Even an empty pool cannot hold 65 cells: no pages, and no clear that would only
    // throw away the pages of the model drawn before it.
    TextureSet huge;
    // 65 cells, one more than the test's comment says any pool can hold.
    huge.repeat(texture("huge", "pal", 4), 65);
    auto tooBig = carrying(huge);
    const auto none = pages.materials(*tooBig);
    EXPECT_EQ(none.pages, nullptr);
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(none.atlas, nullptr);
    // generation is still 1: no clear was made for a model that cannot fit even in an empty pool.
    EXPECT_EQ(pages.generation, 1u);
    EXPECT_EQ(pages.materials(*model).pages, m.pages) << "the earlier model keeps its pages";
    // The message names the zero-based texture where placement failed: the 65th, number 64.
    EXPECT_THAT(pages.lastError, ::testing::StartsWith("Materials: texture 64 (huge64): "));
}

// Models that no pool can take, drawn every frame after a model that fits: the one that
// fits keeps its pages and its images, and the refused one is drawn untextured without
// being loaded again until a clear.
TEST_F(ModelPagesTest, AModelNoPoolCanTakeLeavesTheOthersPagesAlone) {
    struct Case {
        const char* what;
        TextureSet set;
    };
    TextureSet small;  // no cell is 8 x 8
    small.add(texture("tiny", "tinypal", 4, 8, 8));
    TextureSet many;
    many.repeat(texture("many", "pal", 4), 65);
    TextureSet fits;
    fits.add(texture("grass", "grasspal", 8, 64, 64, 3));
    // The pages are cleared per case, and the refused model differs: one texture of a size no cell
    // has, or more cells than any pool holds.
    for (const Case& c : {Case{"a texture of a size no cell has", small}, Case{"more cells than the pool", many}}) {
        SCOPED_TRACE(c.what);
        pages.clear();
        const std::uint64_t generation = pages.generation;
        // Different mesh paths keep the two models apart.
        auto ground = carrying(fits, "DECORS/GROUND.3DO");
        auto figure = carrying(c.set, "PERSOS/FIGURE.3DO");
        const auto first = pages.materials(*ground);
        ASSERT_EQ(first.count, 1u);
        // Snapshot of one pixel of the ground's page, to show below that it is not rewritten.
        const std::array<std::uint8_t, 4> before = pixel(first.pages[0], 1, 1);
        // Three rounds stand for three frames. The ground keeps the same pages pointer, and the
        // refused figure is answered from its entry each time without another attempt.
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(pages.materials(*ground).pages, first.pages);
            const auto refused = pages.materials(*figure);
            EXPECT_EQ(refused.count, 0u);
            EXPECT_EQ(refused.pages, nullptr);
        }
        EXPECT_EQ(pages.generation, generation) << "nothing was cleared";
        EXPECT_EQ(pixel(first.pages[0], 1, 1), before);
        EXPECT_EQ(pixel(first.pages[0], 1, 1)[3], 255);
        // After a clear it is tried again, and refused again.
        pages.clear();
        // lastError is emptied so the check below sees only the message of the retry after the
        // clear.
        pages.lastError.clear();
        EXPECT_EQ(pages.materials(*figure).count, 0u);
        EXPECT_THAT(pages.lastError, ::testing::StartsWith("Materials: texture "));
    }
}

TEST_F(ModelPagesTest, TextureFilesAreReadThroughTheInstallation) {
    TextureSet set;
    set.add(texture("a", "pal", 8));
    // The file lies under MESHES with the .3DO of the mesh path replaced by .3DT. The first case
    // finds it through a lowercase path.
    dir.write("MESHES/DECORS/HALL.3DT", set.file);

    struct Case {
        const char* what;
        std::string path;
        std::size_t count;
        std::string error;
    };
    const Case cases[] = {
        {"the file next to the model", "decors/hall.3do", 1, ""},
        {"a missing file", "DECORS/NONE.3DO", 0, "Game files: not found: MESHES/DECORS/NONE.3DT"},
        {"a name leaving the installation", "../../etc/X.3DO", 0,
         "Game files: path not allowed: MESHES/../../etc/X.3DT"},
        {"a name without room for an extension", ".3DO", 0, ""},
    };
    for (const Case& c : cases) {
        pages.clear();
        pages.lastError.clear();
        auto model = carrying(set, c.path);
        // Without textureData, materials() has to read the file through GameFiles.
        model->textureData.reset();
        const auto m = pages.materials(*model);
        EXPECT_EQ(m.count, c.count) << c.what;
        // The last case fails quietly: count 0 and no message.
        EXPECT_EQ(pages.lastError, c.error) << c.what;
        // Either way the model has its entry and is not tried again before a clear.
        EXPECT_EQ(pages.models.size(), 1u) << c.what;
        pages.lastError.clear();
        pages.materials(*model);
        // The second call makes no new attempt, so it adds no message, whether the first succeeded
        // or failed.
        EXPECT_EQ(pages.lastError, "") << c.what;
    }
}

TEST_F(ModelPagesTest, CollectDropsOnlyTrackedModelsThatAreGone) {
    TextureSet set;
    set.add(texture("a", "pal", 4));
    auto shared = carrying(set);
    // Not under shared ownership, so its entry has tracked 0, and collect() keeps it while the
    // test runs.
    formats::ThreeDoModel plain;  // not held by shared ownership
    plain.serial = nextSerial();
    plain.textures = set.descriptors;
    plain.textureData = std::make_shared<const std::vector<std::uint8_t>>(set.file);
    pages.materials(*shared);
    pages.materials(plain);
    EXPECT_EQ(pages.models.at(&plain).tracked, 0);
    // Both models are still alive here, so collect() drops nothing.
    pages.collect();
    EXPECT_EQ(pages.models.size(), 2u);
    const formats::ThreeDoModel* gone = shared.get();
    shared.reset();
    // Once its last shared owner is gone, collect() drops the tracked model's entry and gives its
    // scene and cell back.
    pages.collect();
    EXPECT_EQ(pages.models.size(), 1u);
    EXPECT_EQ(pages.models.count(gone), 0u);
    // Its cell and line went back to the pool.
    EXPECT_FALSE(pages.pool.scenes[0].has_value());
    EXPECT_EQ(pages.pool.pages[0].cells[0], 0);
}

TEST_F(ModelPagesTest, ModelsWithoutTexturesNeedNothing) {
    formats::ThreeDoModel model;
    model.serial = nextSerial();
    // A model with no textures gets count 0 but a non-null atlas. It takes no scene and records no
    // error.
    const auto m = pages.materials(model);
    EXPECT_EQ(m.count, 0u);
    EXPECT_NE(m.atlas, nullptr);
    EXPECT_TRUE(pages.pool.scenes.empty());
    EXPECT_TRUE(pages.lastError.empty());
}

}  // namespace
}  // namespace velmora::render
