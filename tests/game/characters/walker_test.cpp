#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/game/characters/walker_graph.h"

namespace velmora::game {
namespace {

using walkertest::blendFrames;
using walkertest::holdFrames;
using walkertest::level;
using walkertest::move;
using walkertest::Move;
using walkertest::Rig;
using walkertest::secondFlags;
using walkertest::syncOffset;
using Ref = formats::CtlRef;

constexpr std::uint32_t kNeutral = CharacterControl::kNeutralInput;
constexpr std::uint32_t kStart = 0x20;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Move withChildren(Move m, std::vector<std::uint32_t> children) {
    m.children = std::move(children);
    return m;
}
Move withLink(Move m, std::uint32_t link) {
    m.link = link;
    return m;
}

TEST(WalkerKeys, CompatibleAndConversion) {
    Rig rig({{move(1, 0, kStart)}});
    CharacterControl& w = rig.w();
    const struct {
        std::uint32_t key;
        std::uint32_t input;
        bool match;
    } cases[] = {
        {0x80000000u, 0x2000, true},  {0x80000000u, 3, true},         {0x80000000u, 0x2001, false},
        {0x80000000u, kNeutral, false}, {0x10000u, 0x2, false},       {0x10000u, 0x1, true},
        {0x3, 0x7, true},              {0x3, 0x1, false},             {0x4000, 0x4000, true},
        {0x1 | 0x20000000u, 0x1, true}, {0x1 | (0x8000u << 13), 0x2001, false}, {0, kNeutral, true},
    };
    for (const auto& c : cases) EXPECT_EQ(w.compatible(c.key, c.input), c.match) << std::hex << c.key << " " << c.input;
    EXPECT_EQ(w.convertInput(0), kNeutral);
    EXPECT_EQ(w.convertInput(0x8003), 0x3u);
}

TEST(WalkerKeys, WindowTest) {
    Rig rig({{move(1, 0, kStart)}});
    CharacterControl& w = rig.w();
    formats::CtlMove m;
    const struct {
        float start, end, previous, frame;
        bool passes;
    } cases[] = {
        {10, 12, 11, 12.5f, true}, {10, 12, 9, 13, true},  {10, 12, 9, 11, false}, {10, 12, 12.5f, 14, false},
        {10, 12, 5, 9, false},     {0, 0, 50, 60, true},   {10, 12, kNaN, 11, false}, {kNaN, 12, 11, 11.5f, false},
    };
    for (const auto& c : cases) {
        m.windowStart = c.start;
        m.windowEnd = c.end;
        w.previousFrame = c.previous;
        w.frame = c.frame;
        EXPECT_EQ(w.windowPasses(m), c.passes) << c.start << ".." << c.end << " at " << c.previous << "->" << c.frame;
    }
}

// Children 2..5 of levels 3, 5, 5 and 2 (all keyed 0x1); a global move 7 on key 0x4.
Rig levelRig() {
    Move a = withChildren(move(1, 0, kStart | 0x2000), {2, 3, 4, 5});
    Move c3 = move(2, 0x1);
    Move c5 = move(3, 0x1);
    Move c5b = move(4, 0x1);
    Move c2 = move(5, 0x1);
    level(c3, 3);
    level(c5, 5);
    level(c5b, 5);
    level(c2, 2);
    return Rig({{a, c3, c5, c5b, c2, move(6, 0x4), move(7, 0x4, 0x4000)}});
}

TEST(WalkerFindChild, LevelFilterMasksDirectionAndGlobals) {
    Rig rig = levelRig();
    CharacterControl& w = rig.w();
    ASSERT_TRUE(w.start(false));
    const Ref a{0, 0};
    EXPECT_EQ(w.findChild(a, 0x1, 0xFFFFFFFFu, 0xFFFFFFFFu, false), (Ref{0, 1}));  // no filter: first
    w.flags |= CharacterControl::kLevelFilter;
    w.level = 4;
    EXPECT_EQ(w.findChild(a, 0x1, 0xFFFFFFFFu, 0xFFFFFFFFu, false), (Ref{0, 1}));  // highest level not above 4
    w.level = 5;
    EXPECT_EQ(w.findChild(a, 0x1, 0xFFFFFFFFu, 0xFFFFFFFFu, false), (Ref{0, 2}));  // first of equal level
    w.level = 1;
    EXPECT_FALSE(w.findChild(a, 0x1, 0xFFFFFFFFu, 0xFFFFFFFFu, false).valid());
    w.flags &= ~CharacterControl::kLevelFilter;

    rig.at(0, 0).moveWords[0] = 0x20;  // children from last to first
    EXPECT_EQ(w.findChild(a, 0x1, 0xFFFFFFFFu, 0xFFFFFFFFu, false), (Ref{0, 4}));
    rig.at(0, 0).moveWords[0] = 0;

    rig.at(0, 2).flags |= 0x200;  // masks: a child needs one of the mask's bits
    EXPECT_EQ(w.findChild(a, 0x1, 0x200, 0xFFFFFFFFu, false), (Ref{0, 2}));
    EXPECT_FALSE(w.findChild(a, 0x1, 0xFFFFFFFFu, 0x4, false).valid());

    // Move 6 is not global and not a child; move 7 is found through the move's bit 13.
    EXPECT_EQ(w.findChild(a, 0x4, 0xFFFFFFFFu, 0xFFFFFFFFu, false), (Ref{0, 6}));
    rig.at(0, 0).flags &= ~0x2000u;
    EXPECT_FALSE(w.findChild(a, 0x4, 0xFFFFFFFFu, 0xFFFFFFFFu, false).valid());

    // An exact key takes only its own code.
    rig.at(0, 1).flags |= 0x80000;
    rig.at(0, 2).inputKey = 0;  // key 0 is never chosen
    rig.at(0, 3).inputKey = 0;
    rig.at(0, 4).inputKey = 0;
    EXPECT_FALSE(w.findChild(a, 0x3, 0xFFFFFFFFu, 0xFFFFFFFFu, false).valid());
    EXPECT_EQ(w.findChild(a, 0x1, 0xFFFFFFFFu, 0xFFFFFFFFu, false), (Ref{0, 1}));

    // Window test on request only.
    rig.at(0, 1).windowStart = 50;
    rig.at(0, 1).windowEnd = 60;
    EXPECT_FALSE(w.findChild(a, 0x1, 0xFFFFFFFFu, 0xFFFFFFFFu, true).valid());
    EXPECT_EQ(w.findChild(a, 0x1, 0xFFFFFFFFu, 0xFFFFFFFFu, false), (Ref{0, 1}));
}

TEST(WalkerStart, StartsTheFirstTableAndSteps) {
    Rig rig({{move(9, 0, 0), move(1, 0, kStart, 10)}, {move(2, 0, kStart, 20)}});
    CharacterControl& w = rig.w();
    w.latched[3] = 0x5;
    ASSERT_TRUE(w.start(true));
    EXPECT_EQ(w.current, (Ref{0, 1}));
    EXPECT_FALSE(w.previous.valid());
    EXPECT_EQ(w.clipLength, 10.0f);
    EXPECT_EQ(w.frame, 2.0f);  // frame 1 shown, one frame of step time added
    EXPECT_EQ(w.latched[3], 0u);
    EXPECT_EQ(w.lastInput, kNeutral);
    EXPECT_EQ(w.flags & CharacterControl::kTakesInput, CharacterControl::kTakesInput);
    EXPECT_EQ(rig.host.count("animationSet"), 1u);

    ASSERT_TRUE(w.update());
    EXPECT_EQ(w.previous, (Ref{0, 1}));
    EXPECT_EQ(w.previousFrame, 2.0f);
    EXPECT_EQ(w.frame, 3.0f);

    ASSERT_TRUE(w.startTable(1));
    EXPECT_EQ(w.current, (Ref{1, 0}));
    EXPECT_EQ(w.clipLength, 20.0f);
    EXPECT_FALSE(w.startTable(2));

    CharacterControl idle(*rig.file, rig.animation, rig.host);
    EXPECT_FALSE(idle.update());  // no move yet
    auto noFirst = walkertest::graph({{move(1, 0, kStart)}});
    noFirst->tables[0].flags = 0;
    CharacterControl none(*noFirst, rig.animation, rig.host);
    EXPECT_FALSE(none.start(false));
}

// Table: 1 start (loops), 2 plain of 20 frames, 3 a link move to 2 entered at frame 4.
TEST(WalkerAdvance, ClipEndCarryAndExactEnd) {
    Move linkTo2 = withLink(move(3, 0, 0x2), 2);
    linkTo2.param3 = 4.0f;
    Rig rig({{move(1, 0, kStart, 10), move(2, 0, 0, 20), linkTo2}});
    CharacterControl& w = rig.w();
    const struct {
        float frame;
        std::uint8_t exactEnd;
        float startFrame;
        bool finished;
        float next;  // frame after entering move 2
    } cases[] = {
        {12.5f, 0, 1.0f, true, 4.5f},  // 2.5 frames past the end carry: shown at 3.5
        {10.0f, 0, 1.0f, false, 2.0f},
        {10.0f, 1, 1.0f, true, 2.0f},
        {5.0f, 1, 1.0f, false, 2.0f},
        {30.5f, 0, 1.0f, true, 4.5f},  // three clips on: 29.5 - 27
        {12.5f, 0, 4.0f, true, 7.5f},  // the link's entry frame plus the carry
        {1.0e30f, 0, 1.0f, true, -1.0f},
        {kInf, 0, 1.0f, true, 2.0f},
        {kNaN, 0, 1.0f, false, 2.0f},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(w.start(false));
        rig.host.calls.clear();
        w.finishOnExactEnd = c.exactEnd;
        w.frame = c.frame;
        ASSERT_TRUE(w.advance(w.current, c.startFrame == 1.0f ? Ref{0, 1} : Ref{0, 2}, 1.0f)) << c.frame;
        EXPECT_EQ(w.current, (Ref{0, 1}));
        EXPECT_EQ(rig.host.count("finishShootRequest"), c.finished ? 1u : 0u) << c.frame;
        EXPECT_TRUE(w.previousFrame == c.frame || std::isnan(c.frame));
        if (c.next >= 0.0f) {
            EXPECT_EQ(w.frame, c.next) << c.frame;
        } else {
            EXPECT_TRUE(w.frame >= 1.0f && w.frame <= 11.0f) << w.frame;  // bounded, finite
        }
    }
}

TEST(WalkerAdvance, LinkMovesAndBlendChains) {
    // 1 start; 2 -> 3 link moves with scripts; 4 plain; 5 -> 6 blend moves ending on 7.
    Move l2 = withLink(move(2, 0, 0x2 | 0x10), 3);
    l2.script = "MDONE";
    Move l3 = withLink(move(3, 0, 0x2 | 0x10), 4);
    l3.script = "none";
    Rig rig({{move(1, 0, kStart), l2, l3, move(4, 0, 0, 30), withLink(move(5, 0, 0x8000), 6),
              withLink(move(6, 0, 0x8000), 7), move(7, 0, 0, 40)}});
    CharacterControl& w = rig.w();
    ASSERT_TRUE(w.start(false));
    ASSERT_TRUE(w.advance(w.current, {0, 1}, 1.0f));
    EXPECT_EQ(w.current, (Ref{0, 3}));
    EXPECT_EQ(rig.host.count("script MDONE"), 1u);
    EXPECT_EQ(rig.host.count("script none"), 0u);
    EXPECT_EQ(w.clipLength, 30.0f);

    // From no move at all a blend move skips to the end of its chain.
    ASSERT_TRUE(w.advance({}, {0, 4}, 1.0f));
    EXPECT_EQ(w.current, (Ref{0, 6}));
    EXPECT_EQ(w.clipLength, 40.0f);

    // setMove on a link move follows it and keeps the former move as previous, whatever
    // dropPrevious says; on a plain move dropPrevious clears it.
    ASSERT_TRUE(w.setMove({0, 1}, 1.0f, true));
    EXPECT_EQ(w.current, (Ref{0, 3}));
    EXPECT_EQ(w.previous, (Ref{0, 6}));
    EXPECT_EQ(w.flags & CharacterControl::kMovePlaced, CharacterControl::kMovePlaced);
    ASSERT_TRUE(w.update());
    EXPECT_EQ(w.previous, (Ref{0, 6}));  // the step after setMove keeps it
    ASSERT_TRUE(w.setMove({0, 0}, 1.0f, true));
    EXPECT_FALSE(w.previous.valid());
    ASSERT_TRUE(w.setMove({0, 3}, 3.0f, false));
    EXPECT_EQ(w.previous, (Ref{0, 0}));
    EXPECT_FALSE(w.setMove({}, 1.0f, false));
    EXPECT_FALSE(w.setMove({0, 99}, 1.0f, false));
}

TEST(WalkerAdvance, LeaveAndEntryEffectsOnTheQueue) {
    const struct {
        std::uint32_t leaving;
        std::uint32_t entering;
        std::vector<std::uint32_t> queueAfter;
        std::uint32_t lastInput;
        std::uint32_t latched;
    } cases[] = {
        {0, 0, {0x1, 0x2, 0x4}, 0x77, 0},
        {0x400000, 0, {0x2, 0x4}, 0x77, 0},          // popped when left
        {0x4000000, 0, {kNeutral}, 0x77, 0},         // reset when left
        {0, 0x100000, {0x2, 0x4}, 0x77, 0},          // popped on entry
        {0, 0x800000, {0x2, 0x4}, 0x77, 0},          // popped after the first frame
        {0, 0x100000 | 0x800000, {0x4}, 0x77, 0},
        {0, 0x1000000, {kNeutral}, 0x77, 0},         // reset on entry
        {0, 0x10000000, {0x1, 0x2, 0x4}, 0, 0},      // last input forgotten
        {0, 0x40000000, {0x1, 0x2, 0x4}, 0x77, 0x8},  // own key latched
    };
    for (const auto& c : cases) {
        Rig rig({{move(1, 0, kStart | c.leaving), move(2, 0x8, c.entering)}});
        CharacterControl& w = rig.w();
        ASSERT_TRUE(w.start(false));
        w.queueActions({0x1, 0x2, 0x4}, 0);
        w.lastInput = 0x77;
        rig.sharedPolls = 5;
        ASSERT_TRUE(w.advance(w.current, {0, 1}, 1.0f));
        ASSERT_EQ(w.queueCount, static_cast<std::int32_t>(c.queueAfter.size())) << std::hex << c.leaving << c.entering;
        for (std::size_t i = 0; i < c.queueAfter.size(); ++i) EXPECT_EQ(w.queue[i], c.queueAfter[i]);
        EXPECT_EQ(w.lastInput, c.lastInput);
        EXPECT_EQ(w.latched[0], c.latched);
        EXPECT_EQ(rig.sharedPolls, c.queueAfter[0] == kNeutral ? 0 : 5);
    }

    // A return link leads back to the move it was entered from, and keeps pointing there.
    Rig rig({{move(1, 0, kStart), withLink(move(2, 0, 0x2 | 0x800), 3), move(3, 0, 0, 20)}});
    CharacterControl& w = rig.w();
    ASSERT_TRUE(w.start(false));
    ASSERT_TRUE(w.advance(w.current, {0, 1}, 1.0f));
    EXPECT_EQ(w.current, (Ref{0, 0}));
    EXPECT_EQ(w.moveStates[0][1].link, (Ref{0, 0}));
    EXPECT_EQ(w.repeatCount, 1);
}

TEST(WalkerAdvance, LeavingEffectsRunOnceAlongAChainOfLinks) {
    // 1 pops the queue and translates when left; 2 -> 3 -> 4 link moves ending on 4.
    Move a = move(1, 0, kStart | 0x400000 | 0x200);
    a.translationBlock = {0, 0, 1, 0, 0};
    Rig rig({{a, withLink(move(2, 0, 0x2), 3), withLink(move(3, 0, 0x2), 4), move(4, 0, 0, 20)}});
    CharacterControl& w = rig.w();
    ASSERT_TRUE(w.start(false));
    w.queueActions({0x1, 0x2, 0x4, 0x8}, 0);
    rig.host.calls.clear();
    ASSERT_TRUE(w.advance(w.current, {0, 1}, 1.0f));
    EXPECT_EQ(w.current, (Ref{0, 3}));
    EXPECT_EQ(rig.host.count("translate 1,0,0"), 1u);
    ASSERT_EQ(w.queueCount, 3);
    EXPECT_EQ(w.queue[0], 0x2u);
}

TEST(WalkerAdvance, ChainsThatDoNotEndStopWithAnError) {
    // 2 <-> 3 link moves; 4 <-> 5 blend moves; 6 a blend move returning to its caller 7
    // (a blend move linking to 6).
    Rig rig({{move(1, 0, kStart), withLink(move(2, 0, 0x2), 3), withLink(move(3, 0, 0x2), 2),
              withLink(move(4, 0, 0x8000), 5), withLink(move(5, 0, 0x8000), 4), withLink(move(6, 0, 0x8000 | 0x800), 1),
              withLink(move(7, 0, 0x8000), 6)}});
    CharacterControl& w = rig.w();
    ASSERT_TRUE(w.start(false));
    const float frame = w.frame;
    const struct {
        Ref from;
        Ref to;
    } cases[] = {{{0, 0}, {0, 1}}, {{}, {0, 3}}, {{0, 6}, {0, 5}}};
    for (const auto& c : cases) {
        w.error = {};
        w.current = c.from.valid() ? c.from : Ref{0, 0};
        EXPECT_FALSE(w.advance(c.from, c.to, 1.0f)) << c.to.move;
        EXPECT_EQ(w.error, CharacterControl::kChainError);
        EXPECT_EQ(w.current, (c.from.valid() ? c.from : Ref{0, 0}));
        EXPECT_EQ(w.frame, frame);
    }
    w.current = {0, 0};
    EXPECT_FALSE(w.setMove({0, 2}, 1.0f, false));
    EXPECT_EQ(w.error, CharacterControl::kChainError);
    EXPECT_EQ(w.current, (Ref{0, 0}));
    ASSERT_TRUE(w.setMove({0, 0}, 1.0f, false));
    EXPECT_TRUE(w.error.empty());
}

TEST(WalkerAdvance, MissingBanksPlayAnEmptyClip) {
    Rig rig({{move(1, 0, kStart, 10), move(2, 0, 0, 10)}});
    rig.at(0, 1).bank = 57;
    CharacterControl& w = rig.w();
    ASSERT_TRUE(w.start(false));
    const formats::AnimBank* before = rig.animation.bank;
    ASSERT_TRUE(w.advance(w.current, {0, 1}, 1.0f));
    EXPECT_EQ(w.current, (Ref{0, 1}));
    EXPECT_EQ(w.clipLength, 0.0f);
    EXPECT_EQ(rig.animation.bank, before);
    EXPECT_EQ(rig.host.count("animationSet"), 1u);  // only the start move bound a clip
    ASSERT_TRUE(w.update());  // the empty clip ends at once and loops
    EXPECT_EQ(w.repeatCount, 1);
    rig.at(0, 1).bank = -1;
    ASSERT_TRUE(w.update());
    EXPECT_EQ(w.repeatCount, 2);
    w.moveStates[0][1].link = {0, 0};
    rig.at(0, 1).flags |= 0x1;
    ASSERT_TRUE(w.update());
    EXPECT_EQ(w.current, (Ref{0, 0}));
}

TEST(WalkerUpdate, LoopsFollowsLinksAndTakesQueuedInput) {
    // 1: start, continues through its link (3) at the end; child 2 on input 0x1 before the
    // end; 3 loops; 4 interruptible with child 5, clearing the queue on its own key.
    Move a = withLink(withChildren(move(1, 0, kStart | 0x1, 4), {2}), 3);
    Move d = withChildren(move(4, 0x8, 0x400 | 0x40000, 10), {5});
    Rig rig({{a, move(2, 0x1, 0x80000000u, 10), move(3, 0, 0, 3), d, move(5, 0x2, 0, 10)}});
    CharacterControl& w = rig.w();
    ASSERT_TRUE(w.start(false));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(w.update());
    EXPECT_EQ(w.current, (Ref{0, 0}));
    ASSERT_TRUE(w.update());  // frame 4 reaches the clip's length of 4
    EXPECT_EQ(w.current, (Ref{0, 2}));
    EXPECT_EQ(w.flags & CharacterControl::kClipEnded, 0u);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(w.update());
    EXPECT_EQ(w.current, (Ref{0, 2}));
    EXPECT_EQ(w.repeatCount, 1);  // looped into itself

    // Input taken from the live queue: the player's code 0x1 picks move 2 before the end.
    ASSERT_TRUE(w.start(true));
    rig.host.inputs = {0x1};
    rig.host.polls = 0;
    ASSERT_TRUE(w.update());
    EXPECT_EQ(rig.host.polls, 16);  // the 16th poll is read but not used
    EXPECT_EQ(rig.sharedPolls, 0);
    EXPECT_EQ(w.current, (Ref{0, 1}));
    EXPECT_EQ(w.lastInput, 0x1u);

    // An interruptible move with no child for the head clears the queue on its own key.
    w.flags &= ~CharacterControl::kTakesInput;
    ASSERT_TRUE(w.setMove({0, 3}, 1.0f, false));
    w.queueActions({0x8, 0x2}, 0);
    w.lastInput = 0x8;
    ASSERT_TRUE(w.update());
    EXPECT_EQ(w.queueCount, 0);
    EXPECT_EQ(w.lastInput, 0u);
    w.queueActions({0x2}, 0);
    ASSERT_TRUE(w.update());
    EXPECT_EQ(w.current, (Ref{0, 4}));
}

TEST(WalkerUpdate, QueueRules) {
    // Move 1 (start) with child 2 on 0x1; its flags vary by case.
    const struct {
        std::uint32_t flags;
        std::vector<std::uint32_t> queueBefore;
        std::uint32_t input;
        std::vector<std::uint32_t> queueAfter;
    } cases[] = {
        {0, {kNeutral}, 0x1, {0x1}},                       // a lone neutral code is replaced
        {0, {0x4}, 0x1, {0x4, 0x1}},                       // appended
        {0, {0x4, 0x1}, 0x1, {0x4, 0x1}},                  // equal to the last: kept once
        {0x20000000, {0x4, 0x8}, 0x1, {0x4}},              // bit 29 cuts back to the head
        {0x1000, {0x4}, 0x2, {0x4}},                       // bit 12: no child accepts 0x2
        {0x1000, {0x4}, 0x1, {0x4, 0x1}},
        {0, {0x4}, 0, {0x4, kNeutral}},                    // raw 0 is the neutral code
    };
    for (const auto& c : cases) {
        Rig rig({{withChildren(move(1, 0, kStart | c.flags, 50), {2}), move(2, 0x1, 0x4, 10)}});
        CharacterControl& w = rig.w();
        ASSERT_TRUE(w.start(true));
        w.queueActions(c.queueBefore, 0);
        w.lastInput = 0x55;
        rig.host.inputs = {c.input};
        ASSERT_TRUE(w.update());
        ASSERT_EQ(w.queueCount, static_cast<std::int32_t>(c.queueAfter.size())) << std::hex << c.flags;
        for (std::size_t i = 0; i < c.queueAfter.size(); ++i) EXPECT_EQ(w.queue[i], c.queueAfter[i]);
    }

    // Input suppressed: the queue is reset at the start of the step and nothing is taken.
    Rig rig({{withChildren(move(1, 0, kStart, 50), {2}), move(2, 0x1, 0x4, 10)}});
    CharacterControl& w = rig.w();
    ASSERT_TRUE(w.start(true));
    w.setHiddenArgument(false);
    w.queueActions({0x4, 0x8}, 0);
    rig.host.inputs = {0x1};
    ASSERT_TRUE(w.update());
    EXPECT_EQ(w.queueCount, 1);
    EXPECT_EQ(w.queue[0], kNeutral);
    EXPECT_EQ(w.repeatCount, 0);
}

TEST(WalkerUpdate, LatchesHoldsAndActions) {
    // 1 start (queue-scanning) with children: 2 latching its key 0x3 (bit 30), 3 a hold on
    // 0x4 lasting 2 polls, 4 an action translating on 0x8, 5 on 0x1.
    Move a = withChildren(move(1, 0, kStart | 0x1, 50), {2, 3, 4, 5});
    Move hold = move(3, 0x4, 0x4, 10);
    holdFrames(hold, 2);
    Move act = move(4, 0x8, 0x2 | 0x200);
    act.link = 1;
    act.translationBlock = {0, 0, 1.5f, 0, 0};
    Rig rig({{a, move(2, 0x3, 0x40000000u, 10), hold, act, move(5, 0x1, 0x80000000u, 10)}});
    CharacterControl& w = rig.w();

    // Latch: entering move 2 latches 0x3; while 0x3 is held it is taken off the input.
    ASSERT_TRUE(w.start(true));
    w.flags &= ~CharacterControl::kTakesInput;
    ASSERT_TRUE(w.setMove({0, 1}, 1.0f, false));
    EXPECT_EQ(w.latched[0], 0x3u);
    w.pushLatched(0x3);
    EXPECT_EQ(w.latched[1], 0u);
    w.flags |= CharacterControl::kTakesInput;
    ASSERT_TRUE(w.setMove({0, 0}, 1.0f, false));
    rig.host.inputs = {0x3};
    ASSERT_TRUE(w.update());
    EXPECT_EQ(w.latched[0], 0x3u);
    EXPECT_EQ(w.lastInput, kNeutral);  // 0x3 minus the latch: nothing
    rig.host.inputs = {0x1};  // 0x3 released: the latch frees its slot
    ASSERT_TRUE(w.update());
    EXPECT_EQ(w.latched[0], 0u);
    EXPECT_EQ(w.current, (Ref{0, 4}));

    // Actions: each processed poll of 0x8 translates once and leaves no code to queue.
    ASSERT_TRUE(w.setMove({0, 0}, 1.0f, false));
    rig.host.calls.clear();
    rig.host.inputs = {0x8, 0x0, 0x8};
    ASSERT_TRUE(w.update());
    EXPECT_EQ(rig.host.count("translate 1.5,0,0"), 2u);
    EXPECT_EQ(w.current, (Ref{0, 0}));

    // A hold: the first poll of 0x4 starts it, later polls replace the last code once.
    ASSERT_TRUE(w.setMove({0, 0}, 1.0f, false));
    w.queueActions({0x40}, 0);
    rig.host.inputs = {0x4, 0x10};
    ASSERT_TRUE(w.update());
    EXPECT_EQ(w.heldMove, (Ref{0, 2}));
    EXPECT_EQ(w.holdCounter, 1);
    EXPECT_EQ(w.flags & CharacterControl::kHoldReplaced, CharacterControl::kHoldReplaced);
    EXPECT_EQ(w.queue[0], 0x10u);
    rig.host.inputs = {0x4};
    ASSERT_TRUE(w.update());  // counter 2: still held, already replaced: the loop ends
    EXPECT_EQ(w.holdCounter, 2);
    rig.host.inputs = {0x4, 0x0};
    ASSERT_TRUE(w.update());  // counter 3 passes the hold's 2 polls: it ends
    EXPECT_FALSE(w.heldMove.valid());
    EXPECT_EQ(w.flags & CharacterControl::kHoldReplaced, 0u);
}

TEST(WalkerUpdate, ActionThatTakesNothingOffTheInputActsOnce) {
    // Action children keyed 0x80000000 require no input bit: a translation never takes
    // anything off the code, so the first action would be found again and again.
    Move a = withChildren(move(1, 0, kStart, 50), {2, 3});
    Move act = withLink(move(2, 0x80000000u, 0x2 | 0x200), 1);
    act.translationBlock = {0, 0, 1, 0, 0};
    Rig rig({{a, act, withLink(move(3, 0x80000000u, 0x2 | 0x100), 1)}});
    CharacterControl& w = rig.w();
    ASSERT_TRUE(w.start(true));
    rig.host.inputs = {0x1};
    // A loop that finds the action for ever ends at the host's call bound, as a failure.
    bool updated = false;
    ASSERT_NO_THROW(updated = w.update());
    EXPECT_TRUE(updated);
    EXPECT_EQ(rig.host.count("translate 1,0,0"), 1u);
    EXPECT_EQ(rig.host.count("rotatePerFrame 0,0,0"), 0u);
}

TEST(WalkerUpdate, ActionsApplyTheirEntryEffects) {
    // Move 1 (start, not continuing, so the queue stays) with an action child on 0x8 that
    // translates and carries one entry effect; the queue holds 0x4, 0x40 before the step.
    const struct {
        std::uint32_t effect;
        std::vector<std::uint32_t> queueAfter;
        std::uint32_t latched;
    } cases[] = {
        {0, {0x4, 0x40}, 0},
        {0x10000000, {0x4, 0x40, kNeutral}, 0},  // last input forgotten: the neutral code queues
        {0x100000, {0x40}, 0},                   // head popped
        {0x1000000, {kNeutral}, 0},              // queue reset
        {0x40000000, {0x4, 0x40}, 0x8},          // own key latched
    };
    for (const auto& c : cases) {
        Move act = withLink(move(2, 0x8, 0x2 | 0x200 | c.effect), 1);
        act.translationBlock = {0, 0, 1, 0, 0};
        Rig rig({{withChildren(move(1, 0, kStart, 50), {2}), act}});
        CharacterControl& w = rig.w();
        ASSERT_TRUE(w.start(true));
        w.queueActions({0x4, 0x40}, 0);
        rig.host.inputs = {0x8};
        ASSERT_TRUE(w.update());
        EXPECT_EQ(rig.host.count("translate 1,0,0"), 1u) << std::hex << c.effect;
        ASSERT_EQ(w.queueCount, static_cast<std::int32_t>(c.queueAfter.size())) << std::hex << c.effect;
        for (std::size_t i = 0; i < c.queueAfter.size(); ++i) EXPECT_EQ(w.queue[i], c.queueAfter[i]);
        EXPECT_EQ(w.latched[0], c.latched) << std::hex << c.effect;
        EXPECT_EQ(w.current, (Ref{0, 0}));
    }
}

TEST(WalkerUpdate, SpreadBlocks) {
    const struct {
        float start;  // of the window, which ends at 6
        float previous, frame;
        float portion;  // < 0: nothing
    } cases[] = {
        {1, 2, 4, 2},      // inside the window (1, 6)
        {1, 5, 7, 1},      // the window ends during the step
        {1, 0.5f, 1.5f, -1},  // the window opens during the step: nothing
        {1, 7, 8, -1},     // after the window
        {1, 9, 3, 2},      // the clip started again inside the window: frame - 1
        {1, 9, 7, 5},      // started again past the window: all of it
        {3, 9, 7, 3},      // a window (3, 6) passed since the restart: end - start
        {3, 9, 4, 3},      // inside it since the restart: still frame - 1
        {3, 9, 2, -1},     // not yet in it
    };
    for (const auto& c : cases) {
        Move a = move(1, 0, kStart | 0x80 | 0x40, 50);
        a.translationBlock = {c.start, 6, 2, 0, 0};
        a.rotationBlock = {c.start, 6, 0, 10, 0};
        Rig rig({{a}});
        CharacterControl& w = rig.w();
        ASSERT_TRUE(w.start(false));
        rig.host.calls.clear();
        w.previousFrame = c.previous;
        w.frame = c.frame;
        ASSERT_TRUE(w.update());
        if (c.portion < 0) {
            EXPECT_TRUE(rig.host.calls.empty()) << c.previous << "->" << c.frame;
        } else {
            ASSERT_EQ(rig.host.calls.size(), 2u) << c.previous << "->" << c.frame;
            EXPECT_EQ(rig.host.calls[0], "translate " + walkertest::RecordingControlHost::vec({2 * c.portion, 0, 0}));
            EXPECT_EQ(rig.host.calls[1], "addRotation " + walkertest::RecordingControlHost::vec({0, 10 * c.portion, 0}));
        }
    }
}

TEST(WalkerUpdate, FrozenWalkerChangesMovesButNotFrames) {
    Move a = withLink(withChildren(move(1, 0, kStart | 0x10 | 0x200000 | 0x1, 5), {2}), 3);
    a.script = "MDSTEP";
    Move b = move(2, 0x1, 0x80000000u | 0x200, 10);
    b.translationBlock = {0, 0, 1, 0, 0};
    Rig rig({{a, b, move(3, 0, 0, 10)}});
    CharacterControl& w = rig.w();
    ASSERT_TRUE(w.start(false));
    w.flags |= CharacterControl::kFrozen;
    const float frame = w.frame;
    rig.host.calls.clear();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(w.update());
    EXPECT_EQ(w.frame, frame);
    EXPECT_EQ(w.current, (Ref{0, 0}));  // never ends by time
    EXPECT_EQ(rig.host.count("script MDSTEP"), 10u);
    w.queueActions({0x1}, 0);
    ASSERT_TRUE(w.update());
    EXPECT_EQ(w.current, (Ref{0, 1}));  // input still changes the move
    EXPECT_EQ(rig.host.count("animationSet"), 0u);
    ASSERT_TRUE(w.setMove({0, 0}, 1.0f, false));  // leaving 2 would translate: frozen does not
    EXPECT_EQ(rig.host.count("translate 1,0,0"), 0u);
    w.flags &= ~CharacterControl::kFrozen;
    ASSERT_TRUE(w.setMove({0, 1}, 1.0f, false));
    ASSERT_TRUE(w.setMove({0, 0}, 1.0f, false));
    EXPECT_EQ(rig.host.count("translate 1,0,0"), 1u);
}

TEST(WalkerUpdate, CrossFades) {
    // 1 start; 2 a blend move of 4 frames into 3; 3 plain, continuing with a child 4 taken
    // during cross-fades; leaving 2 for 4 cross-fades; 5 synchronises its entry frame.
    Move blend = withChildren(withLink(move(2, 0x2, 0x8000), 3), {4});
    blendFrames(blend, 4);
    blend.param3 = 2.0f;
    Rig rig({{withLink(withChildren(move(1, 0, kStart | 0x1, 10), {2}), 2), blend, move(3, 0, 0, 12),
              move(4, 0x1, 0x4 | 0x80000000u | 0x100000, 8)}});
    CharacterControl& w = rig.w();
    ASSERT_TRUE(w.start(false));

    // Entering the blend move: current is the blend move for its 4 frames, then move 3
    // starts at the blend's entry frame without a fade of its own.
    w.frame = 10.0f;
    ASSERT_TRUE(w.update());
    EXPECT_EQ(w.current, (Ref{0, 1}));
    EXPECT_EQ(w.clipLength, 4.0f);
    ASSERT_NE(rig.animation.blend.toBank, nullptr);
    EXPECT_EQ(rig.animation.blend.frames, 4.0f);
    EXPECT_EQ(rig.animation.blend.toFrame, 2.0f);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(w.update());
    EXPECT_EQ(w.current, (Ref{0, 1}));
    ASSERT_TRUE(w.update());
    EXPECT_EQ(w.current, (Ref{0, 2}));
    EXPECT_EQ(w.clipLength, 12.0f);
    EXPECT_EQ(rig.animation.blend.toBank, nullptr);

    // Leaving a blend move on input cross-fades towards the chosen move.
    ASSERT_TRUE(w.setMove({0, 1}, 1.0f, false));
    w.queueActions({0x1}, 0);
    ASSERT_TRUE(w.update());
    EXPECT_EQ(w.flags & CharacterControl::kBlending, CharacterControl::kBlending);
    EXPECT_EQ(w.current, (Ref{0, 1}));
    EXPECT_EQ(w.blendTarget, (Ref{0, 3}));
    EXPECT_EQ(w.clipLength, 3.0f);  // 4 blend frames less the frames already played, plus 1
    for (int i = 0; i < 4 && w.current == Ref{0, 1}; ++i) ASSERT_TRUE(w.update());
    EXPECT_EQ(w.current, (Ref{0, 3}));
    EXPECT_EQ(w.flags & CharacterControl::kBlending, 0u);
    EXPECT_EQ(w.clipLength, 8.0f);

    // setInterpolationFrames reaches the blend move that follows the current one.
    ASSERT_TRUE(w.setMove({0, 0}, 1.0f, false));
    EXPECT_TRUE(w.setInterpolationFrames(9));
    EXPECT_EQ(w.moveStates[0][1].blendFrames, 9);
}

TEST(WalkerUpdate, PlacingAMoveFromNothingCancelsARunningCrossFade) {
    // 1 start, sending its script every step and continuing through its link 3; its child 2
    // a blend move into 3 whose child 4 is taken while the blend runs, cross-fading to 4.
    Move start = withLink(withChildren(move(1, 0, kStart | 0x1 | 0x10 | 0x200000, 10), {2}), 3);
    start.script = "MDSTEP";
    Move blend = withChildren(withLink(move(2, 0x2, 0x8000), 3), {4});
    blendFrames(blend, 4);
    const auto viaStart = [](CharacterControl& w) { return w.start(false); };
    const auto viaSetMove = [](CharacterControl& w) { return w.setMove({0, 0}, 1.0f, true); };
    const struct {
        const char* name;
        std::function<bool(CharacterControl&)> place;
    } cases[] = {{"start", viaStart}, {"setMove dropping the previous move", viaSetMove}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig({{start, blend, move(3, 0, 0, 12), move(4, 0x1, 0x4 | 0x80000000u, 8)}});
        CharacterControl& w = rig.w();
        ASSERT_TRUE(w.start(false));
        ASSERT_TRUE(w.setMove({0, 1}, 1.0f, false));
        w.queueActions({0x1}, 0);
        ASSERT_TRUE(w.update());
        ASSERT_EQ(w.flags & CharacterControl::kBlending, CharacterControl::kBlending);
        ASSERT_EQ(w.blendTarget, (Ref{0, 3}));

        ASSERT_TRUE(c.place(w));
        EXPECT_EQ(w.current, (Ref{0, 0}));
        EXPECT_EQ(w.flags & CharacterControl::kBlending, 0u);
        EXPECT_FALSE(w.blendTarget.valid());
        rig.host.calls.clear();
        ASSERT_TRUE(w.update());
        EXPECT_EQ(rig.host.count("script MDSTEP"), 1u);  // the placed move's per-step script
        for (int i = 0; i < 20 && w.current == Ref{0, 0}; ++i) {
            const bool stepped = w.update();
            EXPECT_TRUE(stepped);
            if (!stepped) break;
        }
        EXPECT_EQ(w.current, (Ref{0, 2}));  // its own link, not the cancelled fade's target
    }
}

TEST(WalkerUpdate, QueuedChildThatIsTheLinkWaitsForTheClipsEnd) {
    // 1 continues through its link 2, which is also its child on 0x1 (before the end).
    Move a = withLink(withChildren(move(1, 0, kStart | 0x1, 6), {2}), 2);
    Rig rig({{a, move(2, 0x1, 0x80000000u, 10)}});
    CharacterControl& w = rig.w();
    ASSERT_TRUE(w.start(false));
    w.queueActions({0x1}, 0);
    ASSERT_TRUE(w.update());
    EXPECT_EQ(w.current, (Ref{0, 0}));  // taken from the queue, but not entered early
    EXPECT_EQ(w.queueCount, 1);
    for (int i = 0; i < 10 && w.current == Ref{0, 0}; ++i) ASSERT_TRUE(w.update());
    EXPECT_EQ(w.current, (Ref{0, 1}));
    EXPECT_EQ(w.previousFrame, 6.0f);  // entered at the end of the 6-frame clip
}

TEST(WalkerUpdate, EntrySynchronisation) {
    Move blend = withLink(move(2, 0, 0x8000 | 0x10000), 3);
    blendFrames(blend, 4);
    syncOffset(blend, 3);
    Rig rig({{withLink(move(1, 0, kStart | 0x1, 10), 2), blend, move(3, 0, 0, 20)}});
    CharacterControl& w = rig.w();
    ASSERT_TRUE(w.start(false));
    w.frame = 5.0f;  // half of the 10-frame clip: 10 of 20, plus 3
    ASSERT_TRUE(w.advance(w.current, {0, 1}, 1.0f));
    EXPECT_EQ(w.moveStates[0][1].entryFrame, 13.0f);
    w.clipLength = 10.0f;
    w.frame = 10.0f;  // all of it: 20 + 3 wraps to 4
    ASSERT_TRUE(w.advance({0, 0}, {0, 1}, 1.0f));
    EXPECT_EQ(w.moveStates[0][1].entryFrame, 4.0f);
    w.clipLength = 0.0f;  // no ratio to take: the offset alone
    w.frame = 3.0f;
    ASSERT_TRUE(w.advance({0, 0}, {0, 1}, 1.0f));
    EXPECT_EQ(w.moveStates[0][1].entryFrame, 3.0f);
}

TEST(WalkerAnimation, DuelAndAnimatedStepping) {
    Rig rig({{move(1, 0, kStart, 10)}});
    CharacterControl& w = rig.w();
    rig.host.duel = 2;
    ASSERT_TRUE(w.start(false));
    rig.host.calls.clear();
    ASSERT_TRUE(w.update());
    // From frame 1 to frame 2 in one one-frame sub-step: moved, then its step is done.
    EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"duelBegin", "moved 1,0,0", "duelStepDone"}));
    EXPECT_EQ(w.frame, 3.0f);

    rig.host.duel = 0;
    rig.host.animated = true;
    rig.host.calls.clear();
    ASSERT_TRUE(w.update());
    EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"moved 1,0,0"}));
    EXPECT_EQ(w.frame, 4.0f);

    rig.at(0, 0).param2 = 0xFFFFFFFFu;  // the shooting mode drives this move
    EXPECT_TRUE(w.clipIsFinished(w.current));
    rig.host.calls.clear();
    ASSERT_TRUE(w.update());
    EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"attackAnimationFinished", "moved 0,0,0"}));
}

}  // namespace
}  // namespace velmora::game
