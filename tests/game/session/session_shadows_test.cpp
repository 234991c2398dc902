#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>

#include "game/session/game_session.h"
#include "render/world_entry_frame.h"
#include "tests/render/world_fixture.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::game {
namespace {

using namespace testkit::synthetic;

class SessionShadowsTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    GameFiles files{dir.path()};
    std::unique_ptr<GameSession> session;

    void SetUp() override {
        testkit::SyntheticInstall().writeTo(dir.path());
        auto created = GameSession::create(files);
        ASSERT_TRUE(created) << created.error().message;
        session = std::move(created.value());
    }

    // Loads the hall into scene slot 0 as a new game does.
    void loadHall() {
        auto loaded = session->slots.loadArea(kHall, 0);
        ASSERT_TRUE(loaded) << loaded.error().message;
        for (int pump = 0; pump < 16; ++pump) {
            auto done = session->slots.loadSlotAsync(0);
            ASSERT_TRUE(done) << done.error().message;
            if (done.value()) break;
        }
        ASSERT_EQ(session->graph.entries[0].state, SceneGraph::kEntryInUse);
    }
};

TEST_F(SessionShadowsTest, WithoutTheCrowdsShadowMeshBothSetsAreEmptied) {
    loadHall();
    for (InsertedPolygons& set : session->characterShadows) {
        set.points.assign(4, {});
        set.polygons.assign(2, {});
    }
    session->persos.prepareRender();
    session->buildCharacterShadows();
    for (const InsertedPolygons& set : session->characterShadows) {
        EXPECT_TRUE(set.points.empty());
        EXPECT_TRUE(set.polygons.empty());
    }
}

TEST_F(SessionShadowsTest, TheDetailLevelIsTheLastDisplayOptionClamped) {
    for (const auto& [row, level] : std::vector<std::pair<std::int8_t, std::int32_t>>{{-3, 0}, {0, 0}, {1, 1}, {2, 2}, {7, 2}}) {
        session->settings.displayOptionRow7 = row;
        EXPECT_EQ(session->detailLevel(), level) << int(row);
    }
    session->settings = GameSettings{};
    EXPECT_EQ(session->detailLevel(), 2);
}
// The hall as the frame path draws it: the guide standing in it, its shadow laid from the
// drawn flag the main pass left, and the world entry frame of the session's entry 0.
TEST_F(SessionShadowsTest, TheHallDrawsItsDecorTheGuideAndTheGuidesShadow) {
    loadHall();
    SceneGraph::Entry& entry = session->graph.entries[0];
    const auto guideSlot = static_cast<std::size_t>(std::find_if(session->persos.persos.begin(), session->persos.persos.end(),
                                                                 [](const Perso& p) { return p.state == kPersoAttached; }) -
                                                    session->persos.persos.begin());
    ASSERT_LT(guideSlot, 100u);
    Perso& guide = session->persos.persos[guideSlot];
    ASSERT_EQ(guide.entry, 0);
    // The synthetic guide's body node serves as its chest; it stands with its feet 6 inches
    // above the hall floor, so that the body is 40 inches above it (the body node is 34
    // inches over the feet, the figure's root kHipHeight over them).
    guide.partNodes[2] = entry.tree.find("body", 0);
    ASSERT_GE(guide.partNodes[2], 0);
    const std::array<float, 3> standing = {983.0f, -6.0f - kHipHeight, -1.0f};
    session->persos.setNodePosition(static_cast<std::int32_t>(guideSlot), standing);
    session->collisionWorld.rebuild(session->graph);

    const formats::Area& area = *session->slots.slots[0].area;
    render::SceneView view;
    view.eye = {500.0f, -200.0f, -1500.0f};
    view.target = {500.0f, 0.0f, 0.0f};
    view.fieldOfView = 80.0f;
    view.width = 640;
    view.height = 480;
    render::DrawListSettings settings;
    settings.noCpuFog = 1;
    const render::SceneRasterList::MaterialSource materials;

    // Each frame in storage of its own: the test compares them.
    std::deque<render::ScenePasses> passes;
    const auto frame = [&] {
        session->persos.prepareRender();
        return render::buildWorldEntryFrame(*session, 0, area, view, settings, render::EnvironmentAnimation{}, materials,
                                            passes.emplace_back());
    };

    // The decor alone: the guide stands far off.
    session->persos.setNodePosition(static_cast<std::int32_t>(guideSlot), {100000.0f, standing[1], standing[2]});
    const render::WorldEntryFrame decor = frame();
    ASSERT_EQ(decor.ok, 1);
    EXPECT_FALSE(decor.batches.empty());
    EXPECT_GT(decor.stats.trianglesQueued, 0u);

    // The guide in view adds its body's triangles.
    session->persos.setNodePosition(static_cast<std::int32_t>(guideSlot), standing);
    session->buildCharacterShadows();
    const render::WorldEntryFrame first = frame();
    ASSERT_EQ(first.ok, 1);
    EXPECT_GT(first.stats.trianglesQueued, decor.stats.trianglesQueued);
    EXPECT_EQ(first.stats.rootsDrawn, decor.stats.rootsDrawn + 1);

    // The shadow builder lays the guide's blobs, its body's and its head's (the guide is the
    // character updater's target, so it needs no drawn flag) with a shadow mesh standing in
    // for the crowd's, the way the session fills its context.
    session->updater.targetSlot = static_cast<std::int32_t>(guideSlot);
    const auto shadowTree = std::make_unique<SceneNodeTree>(render::testing::shadowModel());
    CharacterShadowContext context;
    context.characters = &session->persos;
    context.collision = &session->physics->queries;
    context.shadowTree = shadowTree.get();
    context.shadowRoot = 0;
    context.detailLevel = session->detailLevel();
    context.enabled = 1;
    context.focusSlot = session->updater.targetSlot;
    buildCharacterShadows(context, session->characterShadows);
    ASSERT_EQ(session->characterShadows[0].polygons.size(), 8u);
    EXPECT_EQ(session->characterShadows[0].polygons[0].cornerColours[0], 0x00B8B8B8u);  // 40 of 141.7 inches up
    EXPECT_EQ(session->characterShadows[0].polygons[4].cornerColours[0], 0x00202020u);  // the head: 62 of 70.9

    const render::WorldEntryFrame second = frame();
    ASSERT_EQ(second.ok, 1);
    EXPECT_EQ(second.stats.trianglesQueued, first.stats.trianglesQueued + 8);
    // Translucent shadow triangles without a texture page have a bucket of their own.
    const auto shadows = std::find_if(second.batches.begin(), second.batches.end(), [](const render::DrawBatch& b) {
        return b.flags == (0x400u | render::SceneRasterList::kUntexturedPage);
    });
    ASSERT_NE(shadows, second.batches.end());
    EXPECT_EQ(shadows->vertices.size(), 24u);
    EXPECT_EQ(shadows->vertices[0].colour >> 24, 127u);
    EXPECT_EQ(second.batches.size(), first.batches.size() + 1);
}

}  // namespace
}  // namespace velmora::game
