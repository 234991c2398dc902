/*
 * Checks buildCharacterShadows, which lays shadow blobs under characters' body parts into one
 * InsertedPolygons set per entry slot. Each blob is five points, four corners then a centre,
 * joined by a fan of four polygons when ground is found below it. The fixture's CharacterWorld
 * provides the characters, the collision queries and the shadow tree; context() wires them into a
 * CharacterShadowContext that each test adjusts. blobs() and centres() read results back at five
 * points per blob. The cases cover grey by height, scaling, level-of-detail part choice,
 * exclusions, per-slot sets, the shared budget and unusable input.
 */
#include "render/character_shadows.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "tests/render/world_fixture.h"

namespace velmora::render {
namespace {

using game::CharacterShadowContext;
using game::InsertedPolygons;
using testing::CharacterWorld;

// Index of the Buste part. Its node in the character model is one further on, as 1 + kBustePart is
// used below.
constexpr std::size_t kBustePart = 2;

class CharacterShadowsTest : public ::testing::Test {
protected:
    CharacterWorld w;
    std::array<InsertedPolygons, 2> sets;

    // Enabled, with shadow root node 0 and the given detail level (0 unless a test asks
    // otherwise).
    CharacterShadowContext context(std::int32_t detail = 0) {
        CharacterShadowContext c;
        c.characters = &w.characters;
        c.collision = &w.queries;
        c.shadowTree = &w.shadowTree;
        c.shadowRoot = 0;
        c.detailLevel = detail;
        c.enabled = 1;
        return c;
    }
    // Makes slot 0 the player and places it at the given position and entry.
    game::Perso& player(std::array<float, 3> at = {0, 0, 0}, std::int32_t entry = 0) {
        w.characters.playerSlot = 0;
        return w.place(0, entry, at);
    }
    // Five points per blob, so a set with 10 points holds two blobs.
    std::size_t blobs(std::size_t set = 0) const { return sets[set].points.size() / 5; }
    // The x of each blob's centre point, in the order the blobs were laid.
    std::vector<float> centres() const {
        std::vector<float> xs;
        // The centre is the fifth point of each blob, so it is read at index 4, 9, 14 and so on.
        for (std::size_t i = 4; i < sets[0].points.size(); i += 5) xs.push_back(sets[0].points[i][0]);
        return xs;
    }
};

TEST_F(CharacterShadowsTest, TheGreyDarkensWithTheHeightAboveTheGround) {
    struct Case {
        float y;  // the ground is at 0, up is -y
        std::size_t points;
        std::uint32_t colour;
    };
    // Colour falls linearly from white at ground level to mid grey at half of 141.73228 and black
    // at that height. Higher up, as at 150, no blob is laid at all.
    for (const Case c : {Case{0.0f, 5, 0x00FFFFFF}, Case{-70.86614f, 5, 0x00808080}, Case{-141.73228f, 5, 0},
                         Case{-150.0f, 0, 0}}) {
        // A fresh world per case, so the height placed in one case does not carry into the next.
        CharacterWorld fresh;
        // Unsets the fixture world's player, so only the fresh world's character is considered.
        w.characters.playerSlot = -1;
        fresh.characters.playerSlot = 0;
        fresh.place(0, 0, {0, c.y, 0});
        CharacterShadowContext ctx = context();
        ctx.characters = &fresh.characters;
        ctx.collision = &fresh.queries;
        game::buildCharacterShadows(ctx, sets);
        ASSERT_EQ(sets[0].points.size(), c.points) << c.y;
        if (c.points == 0) continue;
        ASSERT_EQ(sets[0].polygons.size(), 4u);
        for (const auto& p : sets[0].polygons)
            EXPECT_EQ(p.cornerColours, (std::array<std::uint32_t, 3>{c.colour, c.colour, c.colour})) << c.y;
        // The blob lies one inch above the ground, centred under the part.
        EXPECT_EQ(sets[0].points[4], (std::array<float, 3>{2.0f, -1.0f, 0.0f}));
        // Corner 0 lies 10 out from the centre on x and z: 2 - 10 = -8 on x and -10 on z.
        EXPECT_EQ(sets[0].points[0], (std::array<float, 3>{-8.0f, -1.0f, -10.0f}));
    }
}

TEST_F(CharacterShadowsTest, TheFanCoversTheShadowQuadAroundItsCentre) {
    player();
    game::buildCharacterShadows(context(), sets);
    ASSERT_EQ(sets[0].polygons.size(), 4u);
    // Each polygon joins two neighbouring corners with the centre point 4, going round the quad.
    const std::array<std::array<std::uint16_t, 3>, 4> corners{{{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}}};
    const std::array<std::array<std::uint8_t, 6>, 4> uvs{{{0, 0, 255, 0, 127, 127},
                                                          {255, 0, 255, 255, 127, 127},
                                                          {255, 255, 1, 255, 127, 127},
                                                          {1, 255, 0, 0, 127, 127}}};
    for (std::size_t i = 0; i < 4; ++i) {
        const game::InsertedPolygon& p = sets[0].polygons[i];
        EXPECT_EQ(p.corners, corners[i]) << i;
        EXPECT_EQ(p.texCoords, uvs[i]) << i;
        EXPECT_EQ(p.model, w.shadowTree.models[0].get());
        EXPECT_EQ(p.material, 3u);
        EXPECT_EQ(p.flags, 0x8000u);
        EXPECT_EQ(p.opacity, 0.5f);
    }
    // The player stands in entry 0, so only the first set receives points.
    EXPECT_TRUE(sets[1].points.empty());
}

TEST_F(CharacterShadowsTest, WithoutGroundBelowTheBlobKeepsItsPointsButHasNoPolygons) {
    for (const bool queries : {true, false}) {
        CharacterWorld fresh;
        fresh.characters.playerSlot = 0;
        // At x = 1000 the queries find no ground; in the other case there are no queries at all.
        fresh.place(0, 0, {queries ? 1000.0f : 0.0f, -10, 0});
        CharacterShadowContext ctx = context();
        ctx.characters = &fresh.characters;
        ctx.collision = queries ? &fresh.queries : nullptr;
        game::buildCharacterShadows(ctx, sets);
        EXPECT_EQ(sets[0].points.size(), 5u);
        EXPECT_TRUE(sets[0].polygons.empty());
    }
}

TEST_F(CharacterShadowsTest, TheBlobIsScaledByTheModelSizesAndThePartRadius) {
    // Character model size 3 over shadow size 1.5: twice as wide; a part of radius 30 over
    // the divisor 10 is capped at 1.5.
    w.model->rootExtra = std::bit_cast<std::uint32_t>(3.0f);
    w.shadowTree.nodes[0].scale = {5.0f, 1.0f, 7.0f};  // replaced by the size ratio
    const_cast<formats::ThreeDoModel&>(*w.shadowTree.models[0]).nodes[0].value12 = std::bit_cast<std::uint32_t>(1.5f);
    w.model->nodes[1 + kBustePart].values[3] = std::bit_cast<std::uint32_t>(30.0f);
    player();
    game::buildCharacterShadows(context(), sets);
    ASSERT_EQ(sets[0].points.size(), 5u);
    // Scale 3 / 1.5 = 2 and the radius factor min(30 / 10, 1.5) = 1.5 turn the base half-size of
    // 10 into 10 * 2 * 1.5 = 30 on both axes. The centre's x of 2 is then added.
    EXPECT_EQ(sets[0].points[0], (std::array<float, 3>{-30.0f + 2.0f, -1.0f, -30.0f}));

    // Without a character model the shadow node's own scale applies.
    w.characters.persos[0].model = nullptr;
    w.model->nodes[1 + kBustePart].values[3] = std::bit_cast<std::uint32_t>(10.0f);
    game::buildCharacterShadows(context(), sets);
    ASSERT_EQ(sets[0].points.size(), 5u);
    // With no character model the node scale {5, 1, 7} applies, and radius 10 / 10 gives a factor
    // of 1. The half-sizes become 50 on x and 70 on z.
    EXPECT_EQ(sets[0].points[0], (std::array<float, 3>{-50.0f + 2.0f, -1.0f, -70.0f}));
}

TEST_F(CharacterShadowsTest, TheLevelOfDetailPicksTheBodyParts) {
    struct Case {
        bool isPlayer;
        bool isFocus;
        std::uint8_t drawn;
        std::int32_t detail;
        std::size_t blobs;
    };
    // The player gets 1, 6 or 10 blobs at detail 0, 1 or 2. An on-screen non-player gets 6 at
    // detail 2 and 1 below that. An off-screen non-player gets none unless it is the focus, which
    // is treated like the player.
    for (const Case c : {Case{true, false, 0, 0, 1}, Case{true, false, 0, 1, 6}, Case{true, false, 0, 2, 10},
                         Case{false, false, 1, 2, 6}, Case{false, false, 1, 1, 1}, Case{false, false, 1, 0, 1},
                         Case{false, false, 0, 2, 0}, Case{false, true, 0, 2, 10}}) {
        CharacterWorld fresh;
        game::Perso& p = fresh.place(5, 0, {0, 0, 0});
        p.onScreen = c.drawn;
        fresh.characters.playerSlot = c.isPlayer ? 5 : -1;
        CharacterShadowContext ctx = context(c.detail);
        ctx.characters = &fresh.characters;
        ctx.collision = &fresh.queries;
        // Slot 3 holds no one here, so the character in slot 5 is not the focus.
        ctx.focusSlot = c.isFocus ? 5 : 3;
        game::buildCharacterShadows(ctx, sets);
        EXPECT_EQ(blobs(), c.blobs) << c.isPlayer << c.isFocus << int(c.drawn) << c.detail;
    }
}

TEST_F(CharacterShadowsTest, ArmsComeFirstAtFullDetail) {
    player();
    game::buildCharacterShadows(context(2), sets);
    // Part i sits at x = i: Avantg 7, Avantd 6, Brasg 5, Brasd 4, Buste 2, Tete 1, legs 10 to 13.
    EXPECT_EQ(centres(), (std::vector<float>{7, 6, 5, 4, 2, 1, 10, 11, 12, 13}));
}

TEST_F(CharacterShadowsTest, SomeCharactersGetNoShadow) {
    struct Case {
        std::int32_t mode;
        std::uint8_t state;
        std::uint8_t enabled;
        std::uint8_t playerExcluded;
        std::size_t blobs;
    };
    // Modes 7, 11 and 14 get no shadow, while 10 and 15 still get one. A state of 1, a disabled
    // context, or the excluded player also gives none.
    for (const Case c : {Case{7, 2, 1, 0, 0}, Case{11, 2, 1, 0, 0}, Case{14, 2, 1, 0, 0}, Case{10, 2, 1, 0, 1},
                         Case{15, 2, 1, 0, 1}, Case{0, 1, 1, 0, 0}, Case{0, 2, 0, 0, 0}, Case{0, 2, 1, 1, 0}}) {
        CharacterWorld fresh;
        fresh.characters.playerSlot = 0;
        game::Perso& p = fresh.place(0, 0, {0, 0, 0});
        p.mode = c.mode;
        p.state = c.state;
        CharacterShadowContext ctx = context();
        ctx.characters = &fresh.characters;
        ctx.collision = &fresh.queries;
        ctx.enabled = c.enabled;
        ctx.playerExcluded = c.playerExcluded;
        game::buildCharacterShadows(ctx, sets);
        EXPECT_EQ(blobs(), c.blobs) << c.mode << " " << int(c.state) << int(c.enabled) << int(c.playerExcluded);
    }
}

TEST_F(CharacterShadowsTest, EachEntrySlotHasItsOwnSetAndTheExcludedPlayerOnlyLosesItsOwn) {
    // The player stands in entry 1 and another character in entry 0, so each set receives one
    // character's blob.
    player({0, 0, 0}, 1);
    w.place(1, 0, {0, 0, 0});
    CharacterShadowContext ctx = context();
    ctx.playerExcluded = 1;
    game::buildCharacterShadows(ctx, sets);
    EXPECT_EQ(blobs(0), 1u);
    EXPECT_EQ(blobs(1), 0u);
    ctx.playerExcluded = 0;
    game::buildCharacterShadows(ctx, sets);
    EXPECT_EQ(blobs(1), 1u);
    // Polygon corners index into the set's own points, so set 1's first blob starts at 0.
    EXPECT_EQ(sets[1].polygons[0].corners[0], 0);  // indices are the set's own
}

TEST_F(CharacterShadowsTest, ThePointAndPolygonBudgetsAreSharedByBothSets) {
    // 100 characters drawn at detail 2 lay six blobs each: 600 blobs of 5 points and 4
    // polygons would be 3000 points and 2400 polygons.
    for (std::int32_t slot = 0; slot < 100; ++slot) w.place(slot, slot % 2, {0, 0, 0});
    game::buildCharacterShadows(context(2), sets);
    EXPECT_EQ(sets[0].points.size() + sets[1].points.size(), 2000u);
    EXPECT_EQ(sets[0].polygons.size() + sets[1].polygons.size(), 1000u);
    for (const auto& set : sets)
        for (const auto& p : set.polygons)
            for (const auto c : p.corners) EXPECT_LT(c, set.points.size());
}

TEST_F(CharacterShadowsTest, NothingWithoutCharactersOrAUsableShadowMesh) {
    player();
    const auto run = [&](CharacterShadowContext ctx) {
        // The sets are filled with leftovers first, so a zero total also shows that the call
        // clears both sets before bailing out.
        sets[0].points.assign(3, {});
        sets[1].polygons.assign(2, {});
        game::buildCharacterShadows(ctx, sets);
        return sets[0].points.size() + sets[0].polygons.size() + sets[1].points.size() + sets[1].polygons.size();
    };
    CharacterShadowContext ctx = context();
    ctx.characters = nullptr;
    EXPECT_EQ(run(ctx), 0u);
    ctx = context();
    ctx.shadowTree = nullptr;
    EXPECT_EQ(run(ctx), 0u);
    ctx = context();
    // A root of -1 and a root of 5 both name no usable shadow node in this tree.
    ctx.shadowRoot = -1;
    EXPECT_EQ(run(ctx), 0u);
    ctx.shadowRoot = 5;
    EXPECT_EQ(run(ctx), 0u);

    // Three vertices, or no quad, give no blob at all.
    auto& shadow = const_cast<formats::ThreeDoModel&>(*w.shadowTree.models[0]);
    shadow.nodes[0].vertexCount = 3;
    EXPECT_EQ(run(context()), 0u);
    shadow.nodes[0].vertexCount = 4;
    shadow.nodes[0].quadCount = 0;
    EXPECT_EQ(run(context()), 0u);
    // A quad naming a vertex past the four corners would reach another blob's points.
    shadow.nodes[0].quadCount = 1;
    shadow.quads[0].vertices[3] = 4;
    // The total of 5 is the single blob's five points with none of its polygons.
    EXPECT_EQ(run(context()), 5u);
}

}  // namespace
}  // namespace velmora::render
