/*
 * Tests how PasserSystem turns its slots into draw lists: instances for the active scene,
 * instances hosted by an area including the saved vehicle, shadows placed between a passer's feet,
 * and loading of the shadow mesh. RenderWorld supplies a drawable skin, fills slots through use()
 * and reduces a list to its slot indices with slotsOf so cases compare plain vectors.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/crowd/crowd_fixture.h"

namespace velmora::game {
namespace {

using crowd_testing::CrowdWorld;
using Vec3 = PasserSystem::Vec3;
// The saved vehicle appears in hosted lists under this slot index, 240 as the camera test shows.
constexpr int kSaved = PasserSystem::kSavedVehicleSlot;

// Two drawable skins and 240 empty slots; slot i is given skin, level, order and host.
struct RenderWorld : CrowdWorld {
    // root lists a node per level: full detail draws entry 0, while the level-2 slot 9 is drawn
    // from node 3.
    PasserSystem::Skin skin;
    PasserSystem::Skin bare;  // no tree: never drawn

    RenderWorld() {
        skin.model = crowd_testing::passerModel(20.0f);
        skin.tree = std::make_shared<SceneNodeTree>(skin.model);
        skin.levels = 2;
        skin.root = {0, 3, -1, -1};
        skin.size = {20.0f, 10.0f, 0, 0};
        // Both feet nodes must be valid for a shadow; a right foot of -1 removes it.
        skin.leftFoot = 1;
        skin.rightFoot = 2;
        crowd.slots.assign(PasserSystem::kSlotCount, {});
        crowd.passers.assign(PasserSystem::kPasserCount, {});
    }
    // host -1 puts the slot in the active scene; any other value names the area that hosts it.
    PasserSystem::Slot& use(int i, int order, int level = 1, int host = -1, const PasserSystem::Skin* with = nullptr) {
        PasserSystem::Slot& s = crowd.slots[static_cast<std::size_t>(i)];
        s.flags = PasserSystem::kInUse | PasserSystem::kOnPath;
        s.skin = with != nullptr ? with : &skin;
        s.level = level;
        s.order = order;
        s.hostArea = host;
        return s;
    }
    static std::vector<int> slotsOf(const std::vector<PasserSystem::RenderInstance>& list) {
        std::vector<int> out;
        for (const auto& i : list) out.push_back(i.slot);
        return out;
    }
};

TEST(PasserRenderTest, InstancesAreTheActiveScenesDrawableSlotsLatestFirst) {
    RenderWorld w;
    w.use(4, 10);
    w.use(7, 30).fullDetail = 1;
    w.use(9, 20, 2);
    w.use(11, 40, 3);                   // past the skin's levels
    w.use(12, 50, 0);                   // no level
    w.use(13, 60, 1, 5);                // hosted by area 5
    w.use(14, 70, 1, -1, &w.bare);      // no tree
    w.use(15, 80).flags = 0;            // not in use
    const auto list = w.crowd.renderInstances();
    // Slots 11 to 15 each fail one condition; the rest come by order descending, 30, 20, 10.
    EXPECT_EQ(RenderWorld::slotsOf(list), (std::vector<int>{7, 9, 4}));
    // Full detail draws the level-1 root itself; otherwise the slot's level root with lods.
    EXPECT_EQ(list[0].node, 0);
    EXPECT_FALSE(list[0].useLods);
    EXPECT_EQ(list[1].node, 3);
    EXPECT_TRUE(list[1].useLods);
    EXPECT_EQ(list[2].orientation, w.crowd.slots[4].orientation.data());
}

TEST(PasserRenderTest, HostedInstancesFollowTheirAreaAndTheSkipRule) {
    struct Case {
        unsigned area;
        bool others;
        bool skipSix;
        std::vector<int> slots;
    };
    // Without others only the asked area's slots come; with others every hosted area's come too,
    // the skip rule dropping area 6, ordered 30, 10, 5.
    const Case cases[] = {{5, false, false, {3}},
                          {5, true, false, {2, 3, kSaved}},
                          {5, true, true, {3, kSaved}},
                          {6, false, false, {2}},
                          {9, false, false, {}}};
    for (const Case& c : cases) {
        RenderWorld w;
        w.use(3, 10, 1, 5);
        w.use(2, 30, 1, 6);
        w.use(1, 40);  // the active scene's: never hosted
        // The saved vehicle, hosted by area 7, drawn as slot 240.
        w.crowd.saved.emplace();
        w.crowd.saved->slot = w.crowd.slots[3];
        w.crowd.saved->slot.hostArea = 7;
        w.crowd.saved->slot.order = 5;
        // The saved vehicle is listed only while the camera index names it.
        w.crowd.cameraIndex = PasserSystem::kSavedCameraIndex;
        const std::function<bool(unsigned)> skip = [&c](unsigned area) { return c.skipSix && area == 6; };
        const auto list = w.crowd.hostedInstances(c.area, c.others, skip);
        EXPECT_EQ(RenderWorld::slotsOf(list), c.slots) << c.area << c.others << c.skipSix;
    }
}

TEST(PasserRenderTest, TheSavedVehicleIsHostedOnlyAsTheCameraObject) {
    RenderWorld w;
    w.crowd.saved.emplace();
    w.crowd.saved->slot = w.use(3, 10, 1, 5);
    // Clearing the live slot leaves the saved copy as the only candidate for area 5.
    w.crowd.slots[3].flags = 0;
    EXPECT_TRUE(w.crowd.hostedInstances(5, false, {}).empty());
    w.crowd.cameraIndex = PasserSystem::kSavedCameraIndex;
    EXPECT_EQ(RenderWorld::slotsOf(w.crowd.hostedInstances(5, false, {})), (std::vector<int>{240}));
    // The saved vehicle never shows in the active scene's list, even as the camera object.
    EXPECT_TRUE(w.crowd.renderInstances().empty());
    // Attaching the camera instance hosts it anew, latest.
    PasserSystem::Slot* attached = w.crowd.attachCameraInstance(8);
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(attached->hostArea, 8);
    // The attached instance takes the crowd's current sequence as its order, which makes it the
    // latest.
    EXPECT_EQ(attached->order, w.crowd.sequence);
    w.crowd.cameraIndex = -1;
    // With no camera object nothing is attached.
    EXPECT_EQ(w.crowd.attachCameraInstance(8), nullptr);
}

TEST(PasserRenderTest, ShadowsSitBetweenTheFeetOnTheGroundOnlyForDrawnPassersWithShadowsOn) {
    struct Case {
        const char* what;
        bool shadowsOn;
        std::uint8_t visible;
        bool feet;
        bool pick;
        bool shown;
    };
    const Case cases[] = {{"drawn", true, 1, true, true, true},   {"no pick", true, 1, true, false, true},
                          {"off", false, 1, true, true, false},   {"not drawn", true, 0, true, true, false},
                          {"no feet", true, 1, false, true, false}};
    for (const Case& c : cases) {
        RenderWorld w;
        // The shadow mesh is fetched by this name from shadowModels.
        w.models.byName["shadows.3DO"] = crowd_testing::passerModel(1.0f);
        w.crowd.shadowModels = &w.models;
        w.crowd.loadShadowMesh();
        ASSERT_NE(w.crowd.shadowTree, nullptr);
        if (!c.feet) w.skin.rightFoot = -1;
        w.crowd.shadowsOn = c.shadowsOn;
        if (c.pick) {
            w.crowd.groundPick = [](float, float, float, std::array<float, 3>& ground, float& value) {
                ground = {0.0f, -1.0f, 0.0f};
                value = 12.0f;
                return true;
            };
        }
        PasserSystem::Slot& s = w.use(6, 1);
        s.visible = c.visible;
        s.renderPosition = {100.0f, -20.0f, 50.0f};
        PasserSystem::Passer& p = w.crowd.passers[2];
        p.slot = 6;
        // renderShadows only reports what updateShadow stored for the passer beforehand.
        w.crowd.updateShadow(p, s);
        const auto shadows = w.crowd.renderShadows();
        ASSERT_EQ(shadows.size(), c.shown ? 1u : 0u) << c.what;
        if (!c.shown) continue;
        // A shadow names the passer index (2), not the slot (6).
        EXPECT_EQ(shadows[0].passer, 2);
        // The feet stand 60 below the root, 5 to either side: the midpoint is under the root.
        const float height = c.pick ? 40.0f + 12.0f - 2.0f : 40.0f;
        EXPECT_EQ(shadows[0].position, (Vec3{100.0f, height, 50.0f})) << c.what;
        for (float m : shadows[0].orientation) EXPECT_TRUE(std::isfinite(m));
    }
}

TEST(PasserRenderTest, AMissingShadowMeshIsAskedAgainAndReportedOnceWithACount) {
    RenderWorld w;
    w.crowd.shadowModels = &w.models;
    // A missing mesh is asked for on every call but reported once, the other four calls only
    // counted.
    for (int i = 0; i < 5; ++i) w.crowd.loadShadowMesh();
    EXPECT_EQ(w.models.asked.size(), 5u);
    ASSERT_EQ(w.crowd.errors.size(), 1u);
    EXPECT_EQ(w.crowd.errors[0], "shadows.3DO: no such model");
    EXPECT_EQ(w.crowd.errors.repeats(0), 4u);
    EXPECT_TRUE(w.crowd.renderShadows().empty());
    // Once it is there it is loaded once and kept, scaled to 0.07.
    w.models.byName["shadows.3DO"] = crowd_testing::passerModel(1.0f);
    w.crowd.loadShadowMesh();
    w.crowd.loadShadowMesh();
    // Only one more request for two calls: a loaded tree is kept and not asked for again.
    EXPECT_EQ(w.models.asked.size(), 6u);
    ASSERT_NE(w.crowd.shadowTree, nullptr);
    EXPECT_EQ(w.crowd.shadowNode, 0);
    // The scale sits on node 1 of the tree, while shadowNode, the node drawn, is 0.
    EXPECT_EQ(w.crowd.shadowTree->nodes[1].scale, (std::array<float, 3>{0.07f, 0.07f, 0.07f}));
}

}  // namespace
}  // namespace velmora::game
