#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/effects/effect_system.h"
#include "tests/game/effects/effect_fixture.h"

namespace velmora::game {
namespace {

using testfx::DrawRecorder;
using testfx::effects;
using testfx::slot;

formats::SfxNode node(std::int32_t index, Vec3 position, float length) {
    formats::SfxNode n;
    n.index = index;
    n.position = position;
    n.length = length;
    n.parentId = -1;
    return n;
}

formats::SfxPath path(std::uint32_t id, std::int32_t group, std::int32_t passes, std::uint32_t flags = 0) {
    formats::SfxPath p;
    p.id = id;
    p.startMode = 1;
    p.owner = -1;
    p.groupId = group;
    p.parentId = -1;
    p.passes = passes;
    p.flags = flags;
    return p;
}

class EffectPathTest : public ::testing::Test {
protected:
    std::unique_ptr<EffectSystem> fx = std::make_unique<EffectSystem>();

    // A straight group 0 -> (10,0,0) -> (20,0,0), segment length 10 each, effect 5 at node 0.
    std::shared_ptr<formats::SceneEffects> line(std::vector<formats::SfxPath> paths) {
        auto data = effects({slot(5)});
        formats::SfxNodeGroup g;
        g.id = 1;
        g.nodes = {node(0, {0, 0, 0}, 10), node(1, {10, 0, 0}, 10), node(2, {20, 0, 0}, 0)};
        g.nodes[0].effect = 5;
        data->nodeGroups = {g};
        data->paths = std::move(paths);
        return data;
    }

    const EffectSystem::PathRuntime& runtime(std::size_t i = 0) { return fx->banks[1].paths[i]; }

    int stepsUntilStopped(int limit) {
        for (int i = 0; i < limit; ++i) {
            fx->update(1.0f);
            if (!(runtime().flags & EffectSystem::kPathActive)) return i + 1;
        }
        return -1;
    }
};

TEST_F(EffectPathTest, SinglePassStopsAndEndlessPathsRunOn) {
    ASSERT_TRUE(fx->load(3, line({path(1, 1, 1)}), {testfx::spriteModel(7, 1)}, 0, {}, {}));
    ASSERT_TRUE(runtime().flags & EffectSystem::kPathActive);
    EXPECT_EQ(runtime().pass, 1);
    EXPECT_EQ(fx->banks[1].groups[0].length, 20.0f);
    EXPECT_EQ(stepsUntilStopped(100), 20);

    auto endless = std::make_unique<EffectSystem>();
    fx = std::move(endless);
    ASSERT_TRUE(fx->load(3, line({path(1, 1, 999)}), {}, 0, {}, {}));
    EXPECT_EQ(stepsUntilStopped(500), -1);
    EXPECT_EQ(runtime().pass, 1);
}

TEST_F(EffectPathTest, BackAndForthRunsForwardThenBackward) {
    ASSERT_TRUE(fx->load(3, line({path(1, 1, 2, EffectSystem::kPathBackAndForth)}), {}, 0, {}, {}));
    std::vector<float> xs;
    for (int i = 0; i < 45 && (runtime().flags & EffectSystem::kPathActive); ++i) {
        fx->update(1.0f);
        xs.push_back(runtime().position[0]);
    }
    ASSERT_EQ(xs.size(), 40u);
    EXPECT_EQ(xs[0], 0.0f);
    EXPECT_EQ(xs[15], 15.0f);
    EXPECT_EQ(xs[20], 20.0f);  // first step of the reversed pass starts at the far end
    EXPECT_EQ(xs[35], 5.0f);
    EXPECT_EQ(runtime().pass, 2);
}

TEST_F(EffectPathTest, RunningPathThrowsTheNodeEffectEveryStep) {
    ASSERT_TRUE(fx->load(3, line({path(1, 1, 1)}), {}, 0, {}, {}));
    fx->updatePaths(1.0f);
    EXPECT_EQ(fx->emitterCount(), 1u);
    EXPECT_EQ(fx->emitters[0].bank, 1);
    fx->updatePaths(1.0f);
    EXPECT_EQ(fx->emitterCount(), 2u);
}

// A path throws the effect of the node its segment starts from: for a reversed path that
// is the node after the one it passed last.
TEST_F(EffectPathTest, NodeEffectsFollowTheRunningDirection) {
    const struct {
        std::uint32_t flags;
        std::int32_t first;   // effect of the first 11 steps (time 0 to 10)
        std::int32_t second;  // effect of the 9 steps of the second segment
    } cases[] = {
        {0, 5, 6},
        {EffectSystem::kPathStartsReversed, 6, 5},
    };
    for (const auto& c : cases) {
        fx = std::make_unique<EffectSystem>();
        auto data = line({path(1, 1, 1, c.flags)});
        data->slots.push_back(slot(6));
        data->nodeGroups[0].nodes[1].effect = 6;
        ASSERT_TRUE(fx->load(3, data, {}, 0, {}, {}));
        std::vector<std::int32_t> thrown;
        for (int step = 0; step < 25 && (runtime().flags & EffectSystem::kPathActive); ++step) {
            fx->updatePaths(1.0f);
            for (EffectSystem::Emitter& e : fx->emitters) {
                if (e.slot != nullptr) thrown.push_back(e.slot->id);
                e = EffectSystem::Emitter{};
            }
        }
        std::vector<std::int32_t> expected(11, c.first);
        expected.insert(expected.end(), 9, c.second);
        EXPECT_EQ(thrown, expected) << c.flags;
    }
}

// Starts-reversed belongs to the path's definition: every start runs the same way, and a
// path that a back-and-forth pass left reversed starts forward again.
TEST_F(EffectPathTest, ReactivatedPathsStartTheWayTheyAreDefined) {
    const struct {
        std::uint32_t flags;
        float startX;
    } cases[] = {
        {EffectSystem::kPathStartsReversed, 20.0f},
        {EffectSystem::kPathBackAndForth, 0.0f},
        {EffectSystem::kPathStartsReversed | EffectSystem::kPathBackAndForth, 20.0f},
    };
    for (const auto& c : cases) {
        fx = std::make_unique<EffectSystem>();
        ASSERT_TRUE(fx->load(3, line({path(1, 1, 2, c.flags)}), {}, 0, {}, {}));
        for (int start = 0; start < 2; ++start) {
            EXPECT_EQ(runtime().flags & EffectSystem::kPathStartsReversed, c.flags & EffectSystem::kPathStartsReversed)
                << c.flags << " start " << start;
            fx->updatePaths(1.0f);
            EXPECT_EQ(runtime().position[0], c.startX) << c.flags << " start " << start;
            ASSERT_GT(stepsUntilStopped(100), 0) << c.flags;
            fx->setPathActive(1, true);
        }
    }
}

TEST_F(EffectPathTest, ObjectPathsAndOpcodesStartAndStop) {
    formats::SfxPath owned = path(7, 1, 999);
    owned.startMode = 0;
    owned.owner = 12;
    ASSERT_TRUE(fx->load(3, line({owned}), {}, 0, {}, {}));
    EXPECT_FALSE(runtime().flags & EffectSystem::kPathActive);
    fx->activateObjectPaths(11);
    EXPECT_FALSE(runtime().flags & EffectSystem::kPathActive);
    fx->activateObjectPaths(12);
    EXPECT_TRUE(runtime().flags & EffectSystem::kPathActive);
    fx->setPathActive(7, false);
    EXPECT_FALSE(runtime().flags & EffectSystem::kPathActive);
    fx->setPathActive(7, true);
    EXPECT_TRUE(runtime().flags & EffectSystem::kPathActive);
}

TEST_F(EffectPathTest, ClosedGroupSmoothsAcrossItsSeam) {
    // A square whose last node returns to the first; the point sits at the start of segment 0.
    auto data = effects({});
    formats::SfxNodeGroup g;
    g.id = 1;
    g.nodes = {node(0, {0, 0, 0}, 10), node(1, {10, 0, 0}, 10), node(2, {10, 0, 10}, 10),
               node(3, {0, 0, 10}, 10), node(4, {0, 0, 0}, 0)};
    data->nodeGroups = {g};
    data->paths = {path(1, 1, 999, EffectSystem::kPathSmooth)};
    ASSERT_TRUE(fx->load(3, data, {}, 0, {}, {}));
    Vec3 t = fx->pathTangent(fx->banks[1], 0, 0);
    // s = 0: weight 0.5 between segment 0 (+x) and the seam segment 3 -> 4 (-z).
    EXPECT_FLOAT_EQ(t[0], 5.0f);
    EXPECT_FLOAT_EQ(t[2], -5.0f);

    // Open: the other segment is node 0 to itself, a zero vector.
    fx->banks[1].groups[0].nodes[4].position = {0, 0, 20};
    t = fx->pathTangent(fx->banks[1], 0, 0);
    EXPECT_FLOAT_EQ(t[0], 5.0f);
    EXPECT_FLOAT_EQ(t[2], 0.0f);
}

TEST_F(EffectPathTest, NodesHungOnAnotherPathFollowIt) {
    auto data = line({path(1, 1, 999), path(2, 2, 999)});
    formats::SfxNodeGroup hung;
    hung.id = 2;
    hung.nodes = {node(0, {0, 5, 0}, 1), node(1, {0, 6, 0}, 0)};
    for (auto& n : hung.nodes) {
        n.parentKind = 1;
        n.parentId = 1;
    }
    data->nodeGroups.push_back(hung);
    ASSERT_TRUE(fx->load(3, data, {}, 0, {}, {}));
    fx->banks[1].paths[0].position = {7, 0, 0};
    const Vec3 p = fx->pathNodePosition(fx->banks[1], 1, fx->banks[1].groups[1], 0, 0);
    // The parent's frame looks along +x (its tangent): the offset is turned, then moved.
    EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
    EXPECT_NEAR(std::hypot(p[0] - 7.0f, p[1], p[2]), 5.0f, 1e-4f);
}

TEST_F(EffectPathTest, DenseMutualReferencesEndQuickly) {
    // 40 paths on one group of 40 nodes, every node hung on every path in turn: a
    // depth-limited expansion of this graph would never finish.
    auto data = effects({});
    formats::SfxNodeGroup g;
    g.id = 1;
    for (int i = 0; i < 40; ++i) {
        auto n = node(i, {float(i), 0, 0}, 1);
        n.parentKind = 1;
        n.parentId = i % 40;
        g.nodes.push_back(n);
    }
    data->nodeGroups = {g};
    for (std::uint32_t i = 0; i < 40; ++i) {
        data->paths.push_back(path(i, 1, 999, EffectSystem::kPathSmooth | EffectSystem::kPathRoll |
                                                  EffectSystem::kPathInterpolateRoll));
        data->paths.back().parentKind = 1;
        data->paths.back().parentId = static_cast<std::int32_t>((i + 1) % 40);
    }
    ASSERT_TRUE(fx->load(3, data, {}, 0, {}, {}));
    for (int i = 0; i < 3; ++i) fx->update(1.0f);
    for (const auto& info : fx->paths(3)) EXPECT_TRUE(std::isfinite(info.position[0]));
}

TEST_F(EffectPathTest, AngleOfABendAndOfAStraightLine) {
    ASSERT_TRUE(fx->load(3, line({path(1, 1, 999)}), {}, 0, {}, {}));
    EXPECT_EQ(fx->pathAngle(fx->banks[1], 0, 1, 0), 0.0f);  // straight: no cross product
    fx->banks[1].groups[0].nodes[2].position = {10, 0, 10};
    // u = +x, v = +z: the cross product points along -y, acos(-1) = 180 -> 0 after folding.
    EXPECT_EQ(fx->pathAngle(fx->banks[1], 0, 1, 0), 0.0f);
    fx->banks[1].groups[0].nodes[2].position = {10, 10, 0};
    EXPECT_FLOAT_EQ(fx->pathAngle(fx->banks[1], 0, 1, 0), 90.0f);
}

// ---- voices ----

using testfx::voice;

class EffectVoiceTest : public ::testing::Test {
protected:
    std::unique_ptr<EffectSystem> fx = std::make_unique<EffectSystem>();
    DrawRecorder draws;
    int sounds = 0;

    void SetUp() override {
        draws.answers = {725};
        draws.attach(*fx);
        fx->setVoiceSprites({testfx::spriteModel(3, 4)});
        fx->playSound = [this](std::uint32_t bank, std::int16_t, bool, const Vec3* p, float, float, std::uint32_t) {
            EXPECT_EQ(bank, EffectSystem::kGlobalBankId);
            EXPECT_EQ(p, nullptr);
            ++sounds;
            return 0;
        };
        fx->activeScene = [](std::uint32_t& s) {
            s = 6;
            return true;
        };
    }
};

TEST_F(EffectVoiceTest, OffsetAtTheListenerStaysFinite) {
    fx->listenerPosition = {1, 2, 3};
    EXPECT_EQ(fx->offsetFromListener({1, 2, 3}), (Vec3{1, 2, 3}));
    fx->listenerPosition = {0, 0, 0};
    const Vec3 moved = fx->offsetFromListener({10, 4, 0});
    EXPECT_NEAR(moved[0], 10.0f - 5.9055123f * 10.0f / std::sqrt(116.0f), 1e-4f);
    EXPECT_EQ(moved[1], 4.0f);
}

TEST_F(EffectVoiceTest, SpriteRunsThroughItsQuadsThenTheVoiceEnds) {
    ASSERT_TRUE(fx->registerVoice(2, {0, 1}, voice(4, 0, 0, 1, 3, 9, 0x4), 0.0f, false, false));
    EXPECT_EQ(draws.sites, (std::vector<std::uint32_t>{EffectSystem::kSiteVoiceAngle}));
    const std::int32_t sprite = fx->voices()[0].sprite;
    ASSERT_GE(sprite, 0);
    EXPECT_EQ(fx->sprites[sprite].angle, 5.0f);  // 725 mod 360
    EXPECT_EQ(fx->sprites[sprite].position, (Vec3{0, 0, 0}));  // no node hook: the origin
    std::vector<int> quads;
    for (int i = 0; i < 6; ++i) {
        fx->updateVoices(1.0f, {0, 0, 0});
        if (fx->voicePool[0].sprite >= 0) quads.push_back(fx->sprites[sprite].quad);
    }
    // t = 0 .. 4 lie in the window [0, length]; the last quad holds at its end.
    EXPECT_EQ(quads, (std::vector<int>{0, 1, 2, 3, 3}));
    EXPECT_EQ(sounds, 1);
    EXPECT_TRUE(fx->voices().empty());
    EXPECT_EQ(fx->usedSprites, 0);
    EXPECT_EQ(fx->spriteCount(6), 0u);
}

// The session replaces the voice sprite models at a duel's start and on the way back to the
// adventure, while voices may still show sprites of the old models.
TEST_F(EffectVoiceTest, NewSpriteModelsEndTheSpritesOfTheOldOnes) {
    ASSERT_TRUE(fx->registerVoice(2, {0, 1}, voice(10, 0, 0, 3, 3, 9, 0), 0.0f, false, false));
    fx->updateVoices(1.0f, {0, 0, 0});
    ASSERT_EQ(fx->spriteCount(6), 1u);

    fx->setVoiceSprites({testfx::spriteModel(3, 4)});
    EXPECT_EQ(testfx::spritesOnLostModels(*fx), 0u);
    for (const EffectSprite* s : fx->spritesOf(6)) EXPECT_EQ(s->model->model->quads.size(), 4u);
    EXPECT_EQ(fx->spriteCount(6), 0u);
    EXPECT_EQ(fx->usedSprites, 0);

    // The voice keeps its sound: played at time 3, then the voice ends.
    for (int i = 0; i < 4; ++i) fx->updateVoices(1.0f, {0, 0, 0});
    EXPECT_EQ(sounds, 1);
    EXPECT_TRUE(fx->voices().empty());
}

TEST_F(EffectVoiceTest, AngleIsDrawnOnlyWithItsFlag) {
    ASSERT_TRUE(fx->registerVoice(2, {0, 1}, voice(4, 0, 0, 0, 3, 0, 0), 0.0f, false, false));
    EXPECT_TRUE(draws.sites.empty());
}

TEST_F(EffectVoiceTest, LeakedSlotsAreKeptAndFullTableDropsAreCounted) {
    // Missing sprite model and no sound: the slot is never freed.
    ASSERT_TRUE(fx->registerVoice(1, {0, 0}, voice(4, 0, 0, 0, 99, 0, 0), 0.0f, false, false));
    // Neither sprite nor sound: stays registered.
    ASSERT_TRUE(fx->registerVoice(1, {0, 0}, voice(4, 0, 0, 0, 0, 0, 0), 0.0f, false, false));
    for (int i = 0; i < 10; ++i) fx->updateVoices(1.0f, {0, 0, 0});
    EXPECT_EQ(fx->voices().size(), 2u);
    for (int i = 0; i < 98; ++i) fx->registerVoice(1, {0, 0}, voice(4, 0, 0, 0, 0, 0, 0), 0.0f, false, false);
    EXPECT_EQ(fx->droppedVoiceCount(), 0u);
    EXPECT_FALSE(fx->registerVoice(1, {0, 0}, voice(4, 0, 0, 0, 0, 0, 0), 0.0f, false, false));
    EXPECT_FALSE(fx->registerVoice(1, {0, 0}, voice(4, 0, 0, 0, 0, 0, 0), 0.0f, false, false));
    EXPECT_EQ(fx->droppedVoiceCount(), 2u);
    ASSERT_EQ(fx->messages.size(), 1u);
    EXPECT_EQ(fx->messages.repeats(0), 1u);
    EXPECT_FALSE(fx->registerVoice(100, {0, 0}, voice(4, 0, 0, 0, 0, 0, 0), 0.0f, false, false));
}

TEST_F(EffectVoiceTest, StopWithTheMoveEndsTheSoundAndFollowingSpritesTrackTheNode) {
    fx->characterMove = [](std::int32_t) { return formats::CtlRef{0, 2}; };
    Vec3 node{20, 0, 0};
    fx->characterNode = [&](std::int32_t, std::int32_t, Vec3& p) {
        p = node;
        return true;
    };
    ASSERT_TRUE(fx->registerVoice(2, {0, 1}, voice(10, 0, 0, 5, 3, 9, 0x10 | 0x1), 0.0f, false, false));
    fx->updateVoices(1.0f, {0, 0, 0});
    node = {30, 0, 0};
    fx->updateVoices(1.0f, {0, 0, 0});
    const auto& s = fx->sprites[fx->voicePool[0].sprite];
    EXPECT_NEAR(s.position[0], 30.0f - 5.9055123f, 1e-4f);
    for (int i = 0; i < 10; ++i) fx->updateVoices(1.0f, {0, 0, 0});
    EXPECT_EQ(sounds, 0);  // the move changed before the sound time
}

}  // namespace
}  // namespace velmora::game
