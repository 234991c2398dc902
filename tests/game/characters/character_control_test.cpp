/*
 * Tests the character walker (CharacterControl) and the move helpers that act on a Perso's walker.
 * WalkingPerso builds a full slot whose walker writes its poll and reset counts into two integers
 * the fixture owns, so tests can set and read them directly. The tests cover construction from the
 * move graph, input conversion, the bounded action queue and latch list, and the input resets done
 * by rendering, suppression and table starts. They also cover clip and blend settings, the
 * death-state round trip, bank-move starts and degree wrapping.
 */
#include "tests/support/null_control_host.h"
#include "game/characters/character_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "game/characters/animation_state.h"
#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/move_helpers.h"
#include "game/characters/perso.h"
#include "tests/game/characters/character_fixtures.h"

namespace velmora::game {
namespace {

using Counts = std::map<std::string, std::uint64_t>;
// convertInput returns this value for zero input, and every reset tested here puts it in the
// queue's first slot and in lastInput.
constexpr std::uint32_t kNeutral = CharacterControl::kNeutralInput;

using testkit::NullControlHost;

// A character slot with a model, an animation player, a move graph and a walker on it.
struct WalkingPerso {
    // One node carrying track 10, which is enough for the animation player built on it.
    std::shared_ptr<formats::ThreeDoModel> model = testfix::modelWithTracks({10});
    Perso perso;
    // The walker writes to these through its pollCounter and resetCounter pointers once the
    // constructor redirects them.
    std::int32_t sharedPolls = 0;
    std::int32_t sharedResets = 0;

    // The order matters. The animation is built from the model, and the walker takes the graph,
    // animation and host by dereference, so all three must exist before it is made.
    explicit WalkingPerso(std::initializer_list<std::uint32_t> tables) {
        perso.model = model;
        perso.animation = std::make_unique<AnimationState>(*model);
        perso.moveGraph = testfix::graphWithTables(tables);
        perso.controlHost = std::make_unique<NullControlHost>();
        perso.control = std::make_unique<CharacterControl>(*perso.moveGraph, *perso.animation, *perso.controlHost);
        // By default the walker counts polls in its own member, as the construction test checks;
        // pointing it here exposes the counts to the tests.
        perso.control->pollCounter = &sharedPolls;
        perso.control->resetCounter = &sharedResets;
    }
    CharacterControl& walker() { return *perso.control; }
};

TEST(CharacterControlTest, ConstructionMirrorsTheGraph) {
    auto graph = testfix::graphWithTables({100, 150});
    // The copy keeps move 0's start flag; only link, param3 and moveWords[1] differ, so each
    // field's mapping can be seen on its own.
    graph->tables[1].moves.push_back(graph->tables[1].moves[0]);
    graph->tables[1].moves[1].link = {0, 0};
    graph->tables[1].moves[1].param3 = 4.5f;
    graph->tables[1].moves[1].moveWords[1] = 12;
    auto model = testfix::modelWithTracks({10});
    AnimationState animation(*model);
    NullControlHost host;
    CharacterControl control(*graph, animation, host);
    // The move states mirror the graph one per move: param3 becomes entryFrame and moveWords[1]
    // becomes blendFrames.
    ASSERT_EQ(control.moveStates.size(), 2u);
    ASSERT_EQ(control.moveStates[1].size(), 2u);
    EXPECT_EQ(control.moveStates[1][1].link, (formats::CtlRef{0, 0}));
    EXPECT_EQ(control.moveStates[1][1].entryFrame, 4.5f);
    EXPECT_EQ(control.moveStates[1][1].blendFrames, 12);
    // The first and last of the 14 bindings are bits 0 and 13.
    EXPECT_EQ(control.bindings[0], 1u);
    EXPECT_EQ(control.bindings[13], 0x2000u);
    EXPECT_FALSE(control.current.valid());
    EXPECT_EQ(control.firstFrame, 1.0f);
    EXPECT_EQ(control.pollCounter, &control.ownPollCounter);
}

TEST(CharacterControlTest, InputConversionQueueAndLatches) {
    WalkingPerso p({100});
    CharacterControl& w = p.walker();
    EXPECT_EQ(w.convertInput(0), kNeutral);
    EXPECT_EQ(w.convertInput(0x5), 0x5u);
    // Worked example: 0xFFFFC003 keeps only its low 14 bits, which gives 0x3.
    EXPECT_EQ(w.convertInput(0xFFFFC003u), 0x3u);  // only the 14 bound bits count

    std::vector<std::uint32_t> codes(20);
    for (std::uint32_t i = 0; i < 20; ++i) codes[i] = i + 1;
    // Twenty codes go into a 16-slot queue. Codes 1 to 16 are kept, each ORed with the 0x100
    // argument, and 17 to 20 are lost.
    w.queueActions(codes, 0x100);
    EXPECT_EQ(w.queueCount, 16);
    EXPECT_EQ(w.queue[15], 16u | 0x100u);
    // Popping shifts the rest down, so code 2 becomes the front.
    w.popQueue();
    EXPECT_EQ(w.queueCount, 15);
    EXPECT_EQ(w.queue[0], 2u | 0x100u);
    // An empty list replaces the queue rather than appending to it, which leaves it empty; popping
    // an empty queue keeps the count at 0.
    w.queueActions({}, 0x100);
    EXPECT_EQ(w.queueCount, 0);
    w.popQueue();
    EXPECT_EQ(w.queueCount, 0);

    // Zero is never latched, and the second 7 is a duplicate, so 7 ends up alone in slot 0.
    w.pushLatched(0);
    w.pushLatched(7);
    w.pushLatched(7);
    EXPECT_EQ(std::count(w.latched.begin(), w.latched.end(), 7u), 1);
    // Code 7 holds slot 0 and codes 100 to 118 fill slots 1 to 19, so codes 119 to 129 find no
    // room.
    for (std::uint32_t code = 100; code < 130; ++code) w.pushLatched(code);
    EXPECT_EQ(w.latched[0], 7u);
    EXPECT_EQ(w.latched[19], 118u);  // the 20 slots are full; later codes are dropped
}

TEST(CharacterControlTest, RenderAndHiddenArgumentResetTheQueue) {
    WalkingPerso p({100});
    CharacterControl& w = p.walker();
    w.queueActions({1, 2, 3}, 0);
    w.lastInput = 0x1234;
    p.sharedPolls = 9;
    w.setRenderEnabled(true);
    EXPECT_EQ(w.flags & CharacterControl::kRenderEnabled, CharacterControl::kRenderEnabled);
    EXPECT_EQ(w.queueCount, 3);  // enabling only sets the flag

    // Disabling is the full reset: the count drops to one neutral entry, slot 1 is zeroed,
    // lastInput is set to neutral, polls return to 0 and the reset counter goes up by one.
    w.setRenderEnabled(false);
    EXPECT_EQ(w.flags & CharacterControl::kRenderEnabled, 0u);
    EXPECT_EQ(w.queueCount, 1);
    EXPECT_EQ(w.queue[0], kNeutral);
    EXPECT_EQ(w.queue[1], 0u);
    EXPECT_EQ(w.lastInput, kNeutral);
    EXPECT_EQ(p.sharedPolls, 0);
    EXPECT_EQ(p.sharedResets, 1);

    w.queueActions({1, 2, 3}, 0);
    w.lastInput = 0x1234;
    p.sharedPolls = 9;
    // The argument is inverted: false sets the suppression flag. The reset here is lighter,
    // because only the count, the first slot and the poll counter change.
    w.setHiddenArgument(false);
    EXPECT_EQ(w.flags & CharacterControl::kInputSuppressed, CharacterControl::kInputSuppressed);
    EXPECT_EQ(w.queueCount, 1);
    EXPECT_EQ(w.queue[0], kNeutral);
    EXPECT_EQ(w.queue[1], 2u);  // the other slots and the last input stay
    EXPECT_EQ(w.lastInput, 0x1234u);
    EXPECT_EQ(p.sharedPolls, 0);
    w.setHiddenArgument(true);
    EXPECT_EQ(w.flags & CharacterControl::kInputSuppressed, 0u);
}

TEST(CharacterControlTest, StartTableResetsInputEvenWhenItCannotEnterAMove) {
    WalkingPerso p({100, 150});
    CharacterControl& w = p.walker();
    w.queueActions({1, 2, 3}, 0);
    w.flags = CharacterControl::kInputSuppressed;
    w.lastInput = 0;
    // Even a failed start resets the queue and lastInput, sets blendStartFrame back to 1 and
    // clears every flag, including the suppression set above.
    EXPECT_FALSE(w.startTable(-1));
    EXPECT_EQ(w.queueCount, 1);
    EXPECT_EQ(w.queue[0], kNeutral);
    EXPECT_EQ(w.queue[1], 0u);
    EXPECT_EQ(w.lastInput, kNeutral);
    EXPECT_EQ(w.blendStartFrame, 1.0f);
    EXPECT_EQ(w.flags, 0u);
    EXPECT_FALSE(w.startTable(7));  // no such table
}

TEST(CharacterControlTest, ClipDrivenByTheShootingModeAndInterpolationFrames) {
    // Table 0: move 0 links to move 1 (a blend move), move 1 links to move 2 (plain);
    // move 2 is stepped by the shooting mode.
    auto graph = testfix::graphWithTables({100});
    // The two added moves are default-built, so only move 0 keeps the start flag from the fixture.
    graph->tables[0].moves.resize(3);
    graph->tables[0].moves[0].link = {0, 1};
    graph->tables[0].moves[1].flags = 0x8000;
    graph->tables[0].moves[1].link = {0, 2};
    graph->tables[0].moves[2].param2 = 0xFFFFFFFFu;
    auto model = testfix::modelWithTracks({10});
    AnimationState animation(*model);
    NullControlHost host;
    CharacterControl w(*graph, animation, host);

    // Only move 2, whose param2 is set, reports a finished clip. An empty ref and index 9, past
    // the three moves, report not finished.
    EXPECT_FALSE(w.clipIsFinished({}));
    EXPECT_FALSE(w.clipIsFinished({0, 0}));
    EXPECT_TRUE(w.clipIsFinished({0, 2}));
    EXPECT_FALSE(w.clipIsFinished({0, 9}));

    EXPECT_FALSE(w.setInterpolationFrames(3));  // no current move
    w.current = {0, 0};
    // The frames are written to the state of the linked move (move 1), not to the current move,
    // and only when that link has the blend flag.
    EXPECT_TRUE(w.setInterpolationFrames(3));
    EXPECT_EQ(w.moveStates[0][1].blendFrames, 3);
    w.current = {0, 1};
    EXPECT_FALSE(w.setInterpolationFrames(4));  // its link is not a blend move
    w.current = {0, 2};
    EXPECT_FALSE(w.setInterpolationFrames(4));  // no link
    EXPECT_EQ(w.moveStates[0][2].blendFrames, 0);
}

// Death states switch the dialogue mode in and out, keeping the walker's rendering state.
TEST(MoveHelpersTest, DeathStateRoundTrip) {
    // One row per starting mode: the modes before, during and after the death state, and whether
    // the walker is frozen meanwhile. Mode 9 goes to 17 rather than 16. kFrozen is expected only
    // in the rows where 4 is the mode or the kept mode.
    const struct {
        std::int32_t mode;
        std::int32_t savedBefore;
        bool renderOn;
        std::int32_t modeDuring;
        std::int32_t savedDuring;
        bool frozen;
        std::int32_t modeAfter;
        std::int32_t savedAfter;
    } cases[] = {
        {1, 0, true, 16, 1, false, 1, 1},
        {4, 0, false, 16, 4, true, 4, 4},
        {9, 4, true, 17, 4, true, 17, 1},  // from a screen pause the kept mode counts
        {9, 1, false, 17, 1, false, 17, 1},
    };
    for (const auto& c : cases) {
        WalkingPerso p({100, 400});
        p.perso.mode = c.mode;
        p.perso.savedMode = c.savedBefore;
        if (c.renderOn) p.walker().flags |= CharacterControl::kRenderEnabled;
        CharacterHost host;
        CharacterGlobals globals;
        // Starting from 5 makes the single increment visible as 6.
        globals.resetCounter = 5;

        startPersoDeathState(p.perso, host, globals);
        EXPECT_EQ(p.perso.mode, c.modeDuring) << c.mode;
        EXPECT_EQ(p.perso.savedMode, c.savedDuring) << c.mode;
        EXPECT_EQ(globals.savedRenderEnabled, c.renderOn ? 1 : 0);
        EXPECT_EQ(globals.resetCounter, 6);
        EXPECT_EQ(p.walker().flags & CharacterControl::kRenderEnabled, 0u);
        EXPECT_EQ((p.walker().flags & CharacterControl::kFrozen) != 0, c.frozen) << c.mode;
        EXPECT_EQ(p.sharedResets, 1);  // turning rendering off reset the walker's input
        EXPECT_EQ(host.callCounts, (Counts{{"g_nMusicVolumeTarget = 10", 1}, {"FlushInputBuffers", 1}}));

        endPersoDeathState(p.perso, host, globals);
        EXPECT_EQ(p.perso.mode, c.modeAfter) << c.mode;
        EXPECT_EQ(p.perso.savedMode, c.savedAfter) << c.mode;
        EXPECT_EQ((p.walker().flags & CharacterControl::kRenderEnabled) != 0, c.renderOn);
        EXPECT_EQ(p.walker().flags & CharacterControl::kFrozen, 0u);
        // DispatchObjectTick is expected only when the state ends in mode 17.
        EXPECT_EQ(host.callCounts.count("DispatchObjectTick"), c.modeAfter == 17 ? 1u : 0u);
        EXPECT_EQ(host.callCounts.at("g_nMusicVolumeTarget = 0"), 1u);
    }
}

// Without a walker there is no render flag to save, so savedRenderEnabled keeps its earlier 1.
TEST(MoveHelpersTest, DeathStateWithoutAWalkerOnlyChangesTheMode) {
    Perso perso;
    perso.mode = 1;
    CharacterHost host;
    CharacterGlobals globals;
    globals.savedRenderEnabled = 1;
    startPersoDeathState(perso, host, globals);
    EXPECT_EQ(perso.mode, 16);
    EXPECT_EQ(globals.savedRenderEnabled, 1);
    endPersoDeathState(perso, host, globals);
    EXPECT_EQ(perso.mode, 1);
}

TEST(MoveHelpersTest, BankMoveStartsOnlyAnExistingTable) {
    WalkingPerso p({100, 150});
    CharacterControl& w = p.walker();
    w.lastInput = 0x1234;
    // An unknown id starts nothing, so lastInput keeps its marker value.
    EXPECT_FALSE(configureBankMove(p.perso, 999));
    EXPECT_EQ(w.lastInput, 0x1234u);
    EXPECT_TRUE(configureBankMove(p.perso, 150));
    EXPECT_EQ(w.lastInput, kNeutral);  // the table was started: the walker's input reset

    // A Perso with the table but no walker still reports failure.
    Perso bare;
    bare.moveGraph = testfix::graphWithTables({150});
    EXPECT_FALSE(configureBankMove(bare, 150));
}

// Results land in the range 0 to 360 with 360 itself kept, and negative angles wrap upward (-10
// gives 350). A huge finite input still lands in range, while infinity gives NaN.
TEST(MoveHelpersTest, WrapDegrees) {
    const struct {
        float in;
        float out;
    } cases[] = {{370.0f, 10.0f}, {360.0f, 360.0f}, {0.0f, 0.0f}, {-10.0f, 350.0f}, {725.0f, 5.0f}, {-725.0f, 355.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(wrapDegrees(c.in), c.out) << c.in;
    const float huge = wrapDegrees(1e30f);
    EXPECT_TRUE(huge >= 0.0f && huge <= 360.0f);
    EXPECT_TRUE(std::isnan(wrapDegrees(std::numeric_limits<float>::infinity())));
}

}  // namespace
}  // namespace velmora::game
