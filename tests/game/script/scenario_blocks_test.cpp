/*
 * Tests ScenarioBlocks, a fixed table of kBlockCount blocks plus a count of blocks in use. Each
 * block ties a scene zone's tag to a state, a scene slot and a VM context handle. activate finds
 * the block that already holds the zone's tag or takes a free one. release frees a block but keeps
 * its context handle for a quick return, forgetContext clears a handle that matches exactly, and
 * reset empties the whole table.
 */
#include "game/script/scenario_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace velmora::game {
namespace {

using State = ScenarioBlocks::State;

// Facing is three times the tag, so a copied zone can be recognised; tag 15 gives facing 45.
formats::SceneZone zoneWithTag(std::int16_t tag) {
    formats::SceneZone zone;
    zone.tag = tag;
    zone.facing = static_cast<std::int16_t>(tag * 3);
    return zone;
}

// Compares only the fields that activate and release touch, plus the count of blocks in use.
bool sameBlocks(const ScenarioBlocks& a, const ScenarioBlocks& b) {
    for (std::size_t i = 0; i < ScenarioBlocks::kBlockCount; ++i) {
        const auto& x = a.blocks[i];
        const auto& y = b.blocks[i];
        if (x.context != y.context || x.state != y.state || x.zoneTag != y.zoneTag || x.sceneSlot != y.sceneSlot ||
            x.zone.tag != y.zone.tag) {
            return false;
        }
    }
    return a.count == b.count;
}

TEST(ScenarioBlocksTest, SeventeenthZoneFindsNoBlockAndChangesNothing) {
    ScenarioBlocks blocks;
    // Sixteen distinct tags take the blocks in order. The second argument, tag % 2, becomes the
    // scene slot, so block 15 gets slot 1.
    for (std::int16_t tag = 0; tag < 16; ++tag) ASSERT_TRUE(blocks.activate(zoneWithTag(tag), tag % 2));
    EXPECT_EQ(blocks.count, 16);
    EXPECT_EQ(blocks.blocks[15].zoneTag, 15);
    EXPECT_EQ(blocks.blocks[15].sceneSlot, 1);
    EXPECT_EQ(blocks.blocks[15].zone.facing, 45);
    // A block that has just been taken starts in the Entered state.
    EXPECT_EQ(blocks.blocks[15].state, State::Entered);

    const ScenarioBlocks before = blocks;
    // With every block taken, a new tag fails and leaves the whole table as it was.
    EXPECT_FALSE(blocks.activate(zoneWithTag(99), 0));
    EXPECT_TRUE(sameBlocks(blocks, before));
    // A zone that already has its block still finds it.
    EXPECT_TRUE(blocks.activate(zoneWithTag(3), 0));
}

TEST(ScenarioBlocksTest, ActivatingAgainMarksThePlayerStillInside) {
    // Activating an existing block again turns Left into Inside and QuietLeft into QuietInside.
    // Entered, Inside and QuietInside stay as they are.
    const struct {
        std::uint16_t before;
        std::uint16_t after;
    } cases[] = {
        {State::Entered, State::Entered}, {State::Inside, State::Inside},           {State::Left, State::Inside},
        {State::QuietInside, State::QuietInside}, {State::QuietLeft, State::QuietInside},
    };
    for (const auto& c : cases) {
        ScenarioBlocks blocks;
        blocks.activate(zoneWithTag(4), 0);
        blocks.blocks[0].state = c.before;
        // The second activation passes scene slot 1, but the block keeps the slot it first got and
        // takes no second block.
        EXPECT_TRUE(blocks.activate(zoneWithTag(4), 1));
        EXPECT_EQ(blocks.blocks[0].state, c.after) << c.before;
        EXPECT_EQ(blocks.blocks[0].sceneSlot, 0) << c.before;
        EXPECT_EQ(blocks.count, 1) << c.before;
    }
}

TEST(ScenarioBlocksTest, FreedBlocksAreReusedFirstAndResetForgetsEverything) {
    ScenarioBlocks blocks;
    blocks.activate(zoneWithTag(1), 0);
    blocks.activate(zoneWithTag(2), 0);
    const vm::TagHandle a{3, 7};
    const vm::TagHandle b{4, 1};
    blocks.blocks[0].context = a;
    blocks.blocks[1].context = b;

    // Releasing lowers the count but leaves the block's context handle in place.
    blocks.release(blocks.blocks[0]);
    EXPECT_EQ(blocks.count, 1);
    EXPECT_EQ(blocks.blocks[0].context, a);  // kept for a quick return
    // The freed block 0 is taken first for the new tag 5, so it inherits handle a.
    blocks.activate(zoneWithTag(5), 1);
    EXPECT_EQ(blocks.blocks[0].zoneTag, 5);
    EXPECT_EQ(blocks.blocks[0].context, a);

    // forgetContext clears only an identical handle. Here the first value matches but the second
    // does not, so nothing is cleared.
    blocks.forgetContext(vm::TagHandle{3, 8});  // same place, later context
    EXPECT_EQ(blocks.blocks[0].context, a);
    blocks.forgetContext(a);
    EXPECT_TRUE(blocks.blocks[0].context.empty());
    // Forgetting a context leaves the block's state alone.
    EXPECT_EQ(blocks.blocks[0].state, State::Entered);

    // Releasing a free block again leaves the count of the others alone.
    blocks.release(blocks.blocks[1]);
    // A second release of a block that is already free does not lower the count again.
    blocks.release(blocks.blocks[1]);
    EXPECT_EQ(blocks.count, 1);
    blocks.release(blocks.blocks[0]);
    EXPECT_EQ(blocks.count, 0);

    blocks.activate(zoneWithTag(6), 0);
    // Block 7 was never activated, but reset still clears its handle along with everything else.
    blocks.blocks[7].context = b;
    blocks.reset();
    EXPECT_EQ(blocks.count, 0);
    for (const auto& block : blocks.blocks) {
        EXPECT_TRUE(block.context.empty());
        EXPECT_EQ(block.state, State::Free);
        EXPECT_EQ(block.zoneTag, -1);
    }
}

}  // namespace
}  // namespace velmora::game
