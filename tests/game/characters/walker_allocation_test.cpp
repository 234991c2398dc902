// The walker's steps allocate nothing once it is built: queue, latches and move states
// are sized at construction.

#include <gtest/gtest.h>

#include <array>

#include "tests/game/characters/walker_graph.h"
#include "tests/support/counting_allocator.h"

namespace velmora::game {
namespace {

using walkertest::move;
using walkertest::Move;

// Answers a fixed cycle of inputs and records nothing.
class QuietHost : public ControlHost {
public:
    std::array<std::uint32_t, 7> inputs{0x1, 0x1, 0x4, 0x0, 0x2, 0x8, 0x3};
    std::size_t next = 0;
    std::size_t events = 0;

    std::uint32_t pollInput() override { return inputs[(next++ / 3) % inputs.size()]; }
    float frameDelta() override { return 1.5f; }
    void translate(const std::array<float, 3>&) override { ++events; }
    void addRotation(const std::array<float, 3>&) override { ++events; }
    void rotatePerFrame(const std::array<float, 3>&) override { ++events; }
    bool script(const std::string&) override { return ++events != 0; }
    void moved(const std::array<float, 3>&) override { ++events; }
    std::int32_t duelAnimation() override { return 0; }
    bool animatedState() override { return true; }
    void duelBegin() override {}
    void duelStepDone() override {}
    void shootRequestPending() override {}
    void attackAnimationFinished() override {}
    void finishShootRequest() override {}
    void finishAttackAnimation() override {}
    void finishMoved(const std::array<float, 3>&) override { ++events; }
    bool combatCompleteAnimation() override { return false; }
    void animationSet() override {}
    void mouseLook() override {}
};

TEST(WalkerAllocation, StepsAllocateNothing) {
    // 1 start (continues through its link to itself); 2 on 0x1 before the end, popping the
    // queue; 3 a blend move on 0x2 into 1; 4 an action on 0x4; 5 latches 0x8 and scripts.
    Move start = move(1, 0, 0x20 | 0x1, 6);
    start.children = {2, 3, 4, 5};
    start.link = 1;
    start.flags |= 0x80;
    start.translationBlock = {1, 4, 0, 0, 2};
    Move run = move(2, 0x1, 0x80000000u | 0x100000 | 0x1, 5);
    run.link = 1;
    Move blend = move(3, 0x2, 0x8000 | 0x80000000u);
    blend.link = 1;
    walkertest::blendFrames(blend, 3);
    Move act = move(4, 0x4, 0x2 | 0x200);
    act.link = 1;
    act.translationBlock = {0, 0, 1, 0, 0};
    Move latch = move(5, 0x8, 0x80000000u | 0x40000000u | 0x10 | 0x200000 | 0x1, 4);
    latch.link = 1;
    latch.script = "MDSTEP";
    auto file = walkertest::graph({{start, run, blend, act, latch}});
    ASSERT_NE(file, nullptr);
    auto model = testkit::makeSharedModel({{"Corps"}});
    AnimationState animation(*model);
    QuietHost host;
    CharacterControl walker(*file, animation, host);
    ASSERT_TRUE(walker.start(true));

    const std::size_t before = testkit::gAllocations.load();
    std::size_t moves = 0;
    for (int step = 0; step < 300; ++step) {
        const formats::CtlRef was = walker.current;
        ASSERT_TRUE(walker.update()) << step;
        moves += walker.current == was ? 0 : 1;
        if (step % 50 == 0) walker.queueActions({}, 0);
    }
    walker.setMove({0, 2}, 1.0f, false);
    walker.startTable(0);
    EXPECT_EQ(testkit::gAllocations.load(), before);
    EXPECT_GT(moves, 10u);
    EXPECT_GT(host.events, 100u);
}

}  // namespace
}  // namespace velmora::game
