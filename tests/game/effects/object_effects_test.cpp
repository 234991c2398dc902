/*
 * Tests the effect system's emitters tied to scene objects and its SFX tied to object animations,
 * with every outside service replaced by a callback that records what it receives.
 * ObjectEmitterTest gives a fresh EffectSystem a listener at the origin, an object node 10 units
 * away, a voice-freeing log and a sound player that logs the owner of each looping start. `load`
 * builds the object emitter table from the bank's emitter entries and the scene object keys, and
 * `updateObjectEmitters` then ticks that table. ObjectSfxTest loads one animation record with two
 * parts, A and B, and drives `updateObjectSfx` with a context whose node lookup logs each node it
 * is asked for.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/effects/effect_system.h"
#include "tests/game/effects/effect_fixture.h"

namespace velmora::game {
namespace {

using testfx::DrawRecorder;
using testfx::effects;
using testfx::slot;

using Entry = formats::SceneEffects::SoundEmitterEntry;

class ObjectEmitterTest : public ::testing::Test {
protected:
    std::unique_ptr<EffectSystem> fx = std::make_unique<EffectSystem>();
    DrawRecorder draws;
    std::vector<std::int32_t> freed;
    std::vector<std::uint32_t> played;
    Vec3 listenerAt{0, 0, 0};
    Vec3 nodeAt{10, 0, 0};

    void SetUp() override {
        // The recorder answers random draws with 1234, so an entry whose fourth value is 10 gets
        // phase 1234 % 10 = 4.
        draws.answers = {1234};
        draws.attach(*fx);
        // The listener hears up to 100 units, so the node at x = 10 is in range until a test moves
        // it to x = 1000.
        fx->listener = [this](Vec3& p, float& range) {
            p = listenerAt;
            range = 100.0f;
            return true;
        };
        fx->nodePosition = [this](std::uint32_t, std::int32_t, Vec3& p) {
            p = nodeAt;
            return true;
        };
        fx->freeVoice = [this](std::int32_t v) { freed.push_back(v); };
        // Only looping starts are logged, by owner, and every start returns voice 9, which is the
        // id freeVoice must later receive.
        fx->playSound = [this](std::uint32_t, std::int16_t, bool loop, const Vec3*, float, float, std::uint32_t owner) {
            if (loop) played.push_back(owner);
            return 9;
        };
    }
};

// Keys give object indices 0, 1 and 2. Key 200 is not flagged, so it gets no emitter, and key 100
// appears twice, so it gets two. Entry 77 names no existing slot and is passed over for entry 6.
TEST_F(ObjectEmitterTest, FirstEntryWithAnExistingSlotWinsAndUnflaggedKeysGetNone) {
    auto data = effects({slot(5), slot(6)});
    data->emitters = {Entry{77, 100, 50.0f, 10.0f}, Entry{6, 100, 40.0f, 10.0f}, Entry{5, 100, 30.0f, 0.0f},
                      Entry{5, 200, 30.0f, 0.0f}};
    ASSERT_TRUE(fx->load(3, data, {}, 0, {{100, true}, {200, false}, {100, true}}, {}));
    const auto info = fx->objectEmitters(3);
    ASSERT_EQ(info.size(), 2u);
    // Slot 77 is missing: its record stays free and the next entry of the key takes it.
    EXPECT_EQ(info[0].effectId, 6);
    EXPECT_EQ(info[0].objectIndex, 0);
    EXPECT_EQ(info[0].phase, static_cast<float>(1234 % 10));
    EXPECT_EQ(info[1].objectIndex, 2);
    // Each emitter that is built makes one phase draw, so two emitters give two draw sites.
    EXPECT_EQ(draws.sites, (std::vector<std::uint32_t>{EffectSystem::kSiteEmitterPhase,
                                                        EffectSystem::kSiteEmitterPhase}));
}

// The 300 keys each match the one entry, but the table holds 256. Load still reports success with
// the first 256, while a direct rebuild from the same keys reports the overflow.
TEST_F(ObjectEmitterTest, FullTableStopsTheBuild) {
    auto data = effects({slot(5)});
    data->emitters = {Entry{5, 1, 50.0f, 0.0f}};
    std::vector<EffectSystem::SceneObjectKey> keys(300, {1, true});
    EXPECT_TRUE(fx->load(3, data, {}, 0, keys, {}));  // load itself succeeds
    EXPECT_EQ(fx->objectEmitters(3).size(), 256u);
    EXPECT_FALSE(fx->buildObjectEmitters(fx->banks[1], keys));
}

TEST_F(ObjectEmitterTest, LoopingSoundStopsOutOfRangeAndRestartsInRange) {
    formats::SfxSlot s = slot(5);
    // The played log only takes looping starts, so its entry after the first tick shows this
    // slot's sound loops.
    s.flags = 0x4000;
    s.soundId = 40;
    auto data = effects({s});
    data->emitters = {Entry{5, 1, 100.0f, 0.0f}};
    ASSERT_TRUE(fx->load(3, data, {}, 0, {{1, true}}, {}));
    fx->updateObjectEmitters(1.0f);
    EXPECT_EQ(played, (std::vector<std::uint32_t>{0x10000}));
    EXPECT_EQ(fx->emitterCount(), 1u);
    EXPECT_EQ(fx->emitters[0].soundDelay, -1.0f);  // the emitter is muted under a loop
    // At x = 1000 the node is outside the range of 100, so the looping voice 9 is freed while the
    // emitter keeps its slot.
    nodeAt = {1000, 0, 0};
    fx->updateObjectEmitters(1.0f);
    fx->updateObjectEmitters(1.0f);
    EXPECT_EQ(freed, (std::vector<std::int32_t>{9}));
    // The lifetime is 100, and three ticks of 1.0 leave 97, so time keeps running while the
    // emitter is out of range.
    EXPECT_EQ(fx->objectEmitterPool[0].remaining, 97.0f);  // still counting
    nodeAt = {10, 0, 0};
    fx->updateObjectEmitters(1.0f);
    // Back in range, the loop is started a second time.
    EXPECT_EQ(played.size(), 2u);
}

TEST_F(ObjectEmitterTest, ExpiredEmitterFreesItsLoopingVoiceOnce) {
    formats::SfxSlot s = slot(5);
    s.flags = 0x4000;
    s.soundId = 40;
    auto data = effects({s});
    // A lifetime of 2 runs out after two ticks of 1.0. The voice is freed only on the tick after
    // that.
    data->emitters = {Entry{5, 1, 2.0f, 0.0f}};
    ASSERT_TRUE(fx->load(3, data, {}, 0, {{1, true}}, {}));
    fx->updateObjectEmitters(1.0f);
    fx->updateObjectEmitters(1.0f);  // its last tick
    EXPECT_EQ(played.size(), 1u);
    EXPECT_TRUE(freed.empty());
    fx->updateObjectEmitters(1.0f);
    EXPECT_EQ(freed, (std::vector<std::int32_t>{9}));
    EXPECT_EQ(fx->objectEmitterPool[0].voice, -1);
    EXPECT_EQ(fx->objectEmitterPool[0].slot, nullptr);
    EXPECT_TRUE(fx->objectEmitters(3).empty());
    // A fourth tick finds the record already cleared, so nothing is freed or played again.
    fx->updateObjectEmitters(1.0f);
    EXPECT_EQ(freed.size(), 1u);
    EXPECT_EQ(played.size(), 1u);
}

class ObjectSfxTest : public ::testing::Test {
protected:
    std::unique_ptr<EffectSystem> fx = std::make_unique<EffectSystem>();
    std::vector<std::int32_t> located;
    EffectSystem::ObjectSfxContext context;

    // Part A spawns only between times 2 and 3 at nodeA. Part B's window of 0 to 100 at nodeB
    // covers every step these tests make, and `flags` is ORed into 0x80.
    void load(std::uint32_t flags, std::int32_t nodeA = 1, std::int32_t nodeB = 0) {
        auto data = effects({slot(5)});
        formats::SfxAnimRecord r;
        r.id = 8;
        r.animationId = 30;
        r.flags = 0x80 | flags;
        r.effectA = 5;
        r.startA = 2.0f;
        r.endA = 3.0f;
        r.nodeA = nodeA;
        r.effectB = 5;
        r.startB = 0.0f;
        r.endB = 100.0f;
        r.nodeB = nodeB;
        data->animRecords = {r};
        ASSERT_TRUE(fx->load(3, data, {testfx::spriteModel(7, 1)}, 0, {}, {30}));
        context.length = 10.0f;
        context.step = 1.0f;
        context.displacement = {1, 0, 0};
        // Every node is found at the origin, and each requested node id is logged.
        context.locateNode = [this](std::int32_t n, Vec3& p) {
            located.push_back(n);
            p = {0, 0, 0};
            return 1;
        };
    }
};

// With 0x8 part A spawns, while the next test, using 0, gets no emitters.
TEST_F(ObjectSfxTest, PartASpawnsInsideItsWindowOnly) {
    load(0x8);
    std::vector<std::size_t> emitters;
    for (int i = 0; i < 5; ++i) {
        // Each call advances the record by context.step, 1.0.
        ASSERT_TRUE(fx->updateObjectSfx(3, 0, context));
        emitters.push_back(fx->emitterCount());
    }
    // Times 0, 1 before the window; 2 and 3 inside; 4 after.
    EXPECT_EQ(emitters, (std::vector<std::size_t>{0, 0, 1, 2, 2}));
    EXPECT_EQ(fx->objectSfxBlocks.begin()->second.a.position, (Vec3{3, 0, 0}));  // tracked by displacement
}

TEST_F(ObjectSfxTest, DisabledPartAStillTracksItsNode) {
    load(0);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(fx->updateObjectSfx(3, 0, context));
    EXPECT_EQ(fx->emitterCount(), 0u);
    EXPECT_EQ(fx->objectSfxBlocks.begin()->second.a.position, (Vec3{3, 0, 0}));
}

TEST_F(ObjectSfxTest, ZeroLengthActivatesAndDropsBothParts) {
    // With length 0, the first update both activates and ends each part.
    load(0x8 | 0x10);
    context.length = 0.0f;
    ASSERT_TRUE(fx->updateObjectSfx(3, 0, context));
    EXPECT_EQ(located, (std::vector<std::int32_t>{0}));  // part A located at activation, part B never
    const auto& block = fx->objectSfxBlocks.begin()->second;
    EXPECT_FALSE(block.a.active);
    EXPECT_FALSE(block.b.active);
    EXPECT_EQ(fx->emitterCount(), 0u);
}

TEST_F(ObjectSfxTest, NodeZeroAndOneBothLocateNodeZeroAndMissingNodesAreReported) {
    // Part A asks for node 0 and part B for node 1, yet every logged lookup is node 0.
    load(0, 0, 1);
    ASSERT_TRUE(fx->updateObjectSfx(3, 0, context));
    for (std::int32_t n : located) EXPECT_EQ(n, 0);
    EXPECT_TRUE(fx->updateObjectSfx(9, 0, context));  // no block: nothing to do
    context.locateNode = nullptr;
    fx->objectSfxBlocks.begin()->second.a.active = false;
    // Without a node lookup, a part that has to activate reports its object missing, fails the
    // update and logs one message.
    EXPECT_FALSE(fx->updateObjectSfx(3, 0, context));
    ASSERT_EQ(fx->messages.size(), 1u);
    EXPECT_EQ(fx->messages[0], "for Cin-SFX, Object with hID 0 not found");
}

TEST_F(ObjectSfxTest, FirstSpawnOfAPassIsMuted) {
    load(0x10);
    int sounds = 0;
    fx->playSound = [&](std::uint32_t, std::int16_t, bool, const Vec3*, float, float, std::uint32_t) {
        ++sounds;
        return 1;
    };
    // This replaces the loaded bank's effects with part B only, over 0 to 100, on a slot that has
    // a sound.
    fx->banks[1].effects = [] {
        auto data = effects({slot(5)});
        data->slots[0].soundId = 4;
        formats::SfxAnimRecord r;
        r.id = 8;
        r.flags = 0x80 | 0x10;
        r.effectB = 5;
        r.endB = 100.0f;
        data->animRecords = {r};
        return data;
    }();
    ASSERT_TRUE(fx->updateObjectSfx(3, 0, context));
    ASSERT_TRUE(fx->updateObjectSfx(3, 0, context));
    // Of two spawns in a row, the first starts muted at -1 and the second has no delay.
    EXPECT_EQ(fx->emitters[0].soundDelay, -1.0f);
    EXPECT_EQ(fx->emitters[1].soundDelay, 0.0f);
}

}  // namespace
}  // namespace velmora::game
