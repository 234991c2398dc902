/*
 * Tests loadScxSprites, which reads sprite models out of an SCX script under the game files root.
 * The fixture writes FX.SCX as 16 filler bytes, a one-node model from the test kit, then 3 texture
 * bytes. It also makes sprite blocks from an offset, a model size and a second size. The tests
 * check that sprite blocks are paired in order with the entries of the sprite table, and that
 * blocks past the table are never read. They also check that the texture bytes are taken right
 * after the model, and that each error names the script and, where known, the sprite.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/effects/effect_system.h"
#include "tests/support/temp_dir.h"
#include "tests/support/three_do_builder.h"

namespace velmora::game {
namespace {

class ScxSpritesTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    GameFiles files{dir.path()};
    formats::Scx scx;
    std::vector<std::uint8_t> model = testkit::buildThreeDo(oneNode());

    static testkit::ThreeDoSpec oneNode() {
        testkit::ThreeDoSpec spec;
        testkit::ThreeDoSpec::Node top;
        top.id = 7;
        top.name = "top";
        spec.nodes.push_back(top);
        spec.topNodeId = 7;
        return spec;
    }

    // 16 bytes of script, the model, then 3 texture bytes.
    void writeScript() {
        std::vector<std::uint8_t> bytes(16, 0xAA);
        bytes.insert(bytes.end(), model.begin(), model.end());
        bytes.insert(bytes.end(), {1, 2, 3});
        dir.write("SCPTDATA/FX.SCX", bytes);
    }

    // `size2` is the number of texture bytes after the model: 3 reads {1, 2, 3}, while 4 runs one
    // byte past the file's end.
    static formats::ScxBlock spriteBlock(std::uint64_t offset, std::uint32_t size, std::uint32_t extra) {
        formats::ScxBlock b;
        b.kind = formats::ScxBlock::kSprite;
        b.dataOffset = offset;
        b.size = size;
        b.size2 = extra;
        return b;
    }
};

TEST_F(ScxSpritesTest, ReadsOneModelPerSpriteOfTheTable) {
    writeScript();
    scx.spriteTable = {{"spark", 7}};
    formats::ScxBlock other;
    other.kind = formats::ScxBlock::kWav;
    // The wav block is skipped, and the first sprite block pairs with table entry 0, "spark", id
    // 7.
    scx.blocks = {other, spriteBlock(16, static_cast<std::uint32_t>(model.size()), 3),
                  spriteBlock(1u << 30, 5, 5)};  // past the table: never read
    auto result = loadScxSprites(files, "FX.SCX", scx);
    ASSERT_TRUE(result.ok()) << result.error().message;
    ASSERT_EQ(result.value().size(), 1u);
    EXPECT_EQ(result.value()[0].id, 7);
    EXPECT_EQ(result.value()[0].model->name, "FX.SCX, sprite 0 (spark)");
    ASSERT_TRUE(result.value()[0].model->textureData);
    EXPECT_EQ(*result.value()[0].model->textureData, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(ScxSpritesTest, FailuresNameTheScriptAndTheSprite) {
    writeScript();
    scx.spriteTable = {{"spark", 7}};
    scx.blocks = {spriteBlock(16, static_cast<std::uint32_t>(model.size()), 4)};
    auto past = loadScxSprites(files, "FX.SCX", scx);
    ASSERT_FALSE(past.ok());
    EXPECT_EQ(past.error().message, "FX.SCX: sprite block past end of file");

    // The 8 bytes at offset 0 are filler rather than a model, so the parse error gets the prefix
    // naming the script and the sprite.
    scx.blocks = {spriteBlock(0, 8, 0)};
    auto bad = loadScxSprites(files, "FX.SCX", scx);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message.rfind("FX.SCX: sprite spark: ", 0), 0u) << bad.error().message;

    EXPECT_FALSE(loadScxSprites(files, "MISSING.SCX", scx).ok());
    // With an empty table no block is read, so even a script that does not exist gives an empty
    // success.
    scx.spriteTable.clear();
    auto none = loadScxSprites(files, "MISSING.SCX", scx);  // nothing is read
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().empty());
}

}  // namespace
}  // namespace velmora::game
