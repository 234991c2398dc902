#include <gtest/gtest.h>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/synthetic_install.h"

namespace velmora::game {
namespace {

namespace syn = testkit::synthetic;

// Loads the yard into scene slot 1 through the loader's steps, as the game pumps them.
bool loadYard(GameSession& s) {
    if (!s.slots.loadArea(syn::kYard, 1)) return false;
    for (int pump = 0; pump < 64; ++pump) {
        auto step = s.slots.loadSlotAsync(1);
        if (!step) return false;
        if (step.value()) return true;
        s.fileQueue.loadDuringFrame();
    }
    return false;
}

TEST(SessionCrowd, TheSessionBuildsWiresAndSettlesItsCrowd) {
    testfix::SyntheticSession synthetic;
    GameSession& s = *synthetic.session;
    ASSERT_NE(s.crowd, nullptr);
    EXPECT_EQ(s.graph.pathHooks, s.crowd.get());
    EXPECT_EQ(s.crowd->random, &s.random);
    EXPECT_EQ(s.crowd->shadowModels, &s.persoModelSource);
    EXPECT_EQ(s.crowd->cameraRequest, &s.crowdRequest);
    EXPECT_NE(s.crowd->host, nullptr);
    EXPECT_TRUE(s.characterHost.interactHook);

    // The density byte is kept as the settings give it and clamped into the crowd.
    for (const auto& [row, level] : {std::pair{std::int8_t{9}, 4u}, {std::int8_t{-2}, 0u}, {std::int8_t{1}, 1u}}) {
        s.settings.displayOptionRow6 = row;
        s.applySettings();
        EXPECT_EQ(s.crowdLevel, row);
        EXPECT_EQ(s.crowd->passerDensity, level) << int(row);
    }
}

TEST(SessionCrowd, TheYardsPassersMoveWithTheStepAndCollideThroughTheSession) {
    testfix::SyntheticSession synthetic;
    GameSession& s = *synthetic.session;
    ASSERT_TRUE(loadYard(s));
    PasserSystem& crowd = *s.crowd;
    ASSERT_TRUE(crowd.paths.has_value());
    ASSERT_GT(crowd.passerCount(), 0);
    ASSERT_NE(crowd.shadowTree, nullptr) << "the shadow mesh comes with the path file";
    const PasserSystem::Passer& p = crowd.passers[0];
    const PasserSystem::Slot& slot = crowd.slots[static_cast<std::size_t>(p.slot)];
    EXPECT_EQ(slot.skin->name, p.bank == 1 ? "PSH_FN" : "FSH_FN");

    // The collision world asks the crowd for its bodies' shapes.
    CollisionEntries::Body body;
    ASSERT_TRUE(s.physics->dynamicBody);
    EXPECT_TRUE(s.physics->dynamicBody(PasserSystem::kBodyBase + p.slot, body));
    EXPECT_EQ(body.model, slot.skin->model.get());
    // The ground under a passer is the yard's floor.
    s.syncCollisionWorld();
    std::array<float, 3> ground{};
    float value = 0.0f;
    EXPECT_TRUE(crowd.groundPick(slot.cursor[0], slot.cursor[1] - 10.0f, slot.cursor[2], ground, value));

    const PasserSystem::Vec3 before = slot.body;
    s.settings.displayOptionRow5 = 0;
    for (int i = 0; i < 30; ++i) s.updateCrowd(1.0f);
    EXPECT_FALSE(crowd.shadowsOn);
    EXPECT_NE(slot.body, before);
    s.settings.displayOptionRow5 = 1;
    s.updateCrowd(1.0f);
    EXPECT_TRUE(crowd.shadowsOn);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();

    // Freeing the yard's entry empties the crowd.
    s.slots.release(1);
    EXPECT_FALSE(crowd.paths.has_value());
    EXPECT_TRUE(crowd.passers.empty());
}

}  // namespace
}  // namespace velmora::game
