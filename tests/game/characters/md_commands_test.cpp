/*
 * Runs each MD command by its numeric code (Md) against the standing player that MdFixture sets
 * up. A command's effect is read as the host's call log joined with semicolons, plus every watched
 * field whose printed value changed. One row per code pins that effect, and the table test ties
 * each code to its name in mdMessageTable. Parameterised suites vary the player and host for the
 * action key, the approach adjustment and the landing. Single tests cover stop and idle moves,
 * jump velocity, the slider and the named message queue with its trace.
 */
#include "game/characters/md_commands.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/game/characters/md_test_fixture.h"

namespace velmora::game {
namespace {

// MdFixture supplies player(), updater, host, graph, run() and table(), and this class only adds
// the before-and-after comparison.
class MdCommandsRunTest : public ::testing::Test, protected testfix::MdFixture {
protected:
    // The observable state, by name.
    std::map<std::string, std::string> snapshot() {
        const Perso& p = player();
        const MdState& s = updater.mdState;
        const PlayerController& c = updater.controller;
        auto num = [](auto v) {
            std::ostringstream out;
            out << v;
            return out.str();
        };
        // int{} makes the narrow fields print as numbers rather than as characters.
        return {
            {"mode", num(p.mode)},
            {"freeHeadLook", num(int{p.freeHeadLook})},
            {"flags", num(p.flags)},
            {"airState", num(int{p.airState})},
            {"pitch", num(p.pitch)},
            {"heading", num(p.heading)},
            {"velocity", num(p.velocity[0]) + "," + num(p.velocity[1]) + "," + num(p.velocity[2])},
            {"menuChoice", num(updater.menuChoice)},
            {"sceneRequest", num(updater.sceneRequest)},
            {"ctlFlags", num(c.flags)},
            {"viewPitch", num(c.viewPitch)},
            {"shoot", num(int{s.shootRequest})},
            {"mouseFlush", num(int{s.mouseFlushPending})},
            {"jumpState", num(s.jumpState)},
            {"jumpFrames", num(s.jumpFrames)},
            {"approach", num(s.approach)},
            {"nearest", num(s.nearestObject)},
            {"idleMove", num(s.idleMove)},
            {"table", num(table())},
        };
    }

    // What one command did: the host calls, then the state that changed.
    std::string effect(Md code) {
        // Snapshots the state before and after one command. The result is the host log followed by
        // " | key=value" for each changed field, so an empty string means the command did nothing
        // visible.
        const auto before = snapshot();
        run(code);
        const auto after = snapshot();
        std::string out = host.joined();
        // The map walks its keys in sorted order, which fixes the order used in the rows, as in "
        // | jumpFrames=20 | jumpState=1".
        for (const auto& [key, value] : after) {
            if (before.at(key) != value) out += " | " + key + "=" + value;
        }
        return out;
    }
};

// One row per code: the name the message table must hold at that index, and the effect a standing
// player shows.
struct MdRow {
    Md code;
    const char* name;
    const char* effect;
};

// Every command from a player standing in mode 1 on its graph, without an object near,
// with the camera in a mode that no command tests for.
constexpr MdRow kMdRows[] = {
    {0, "MDSNEAK0", "sneak"},
    {1, "MDHEAD00", " | freeHeadLook=1"},
    {2, "MDHEAD01", " | mouseFlush=1"},
    {3, "MDACTION", "search after -1;nearby;scenario;zone 26 | table=45"},
    {4, "MDGETOBJ", "attach -1;camera 1 30 ease 1 on 3/3;describe -1"},
    {5, "MDLETOBJ", "detach 0"},
    {6, "MDPUTSNK", "sink;detach 0;message 0"},
    {7, "MDNOTAKE", ""},
    {8, "MDSHOOT0", ""},
    {9, "MDCAMADV", ""},
    {10, "MDCAMSHT", ""},
    {11, "MDCAMFGT", ""},
    {12, "MDSLIDIN", "error bad mode getting in slider !"},
    {13, "MDSLIDOU", "error bad mode getting out of the slider !"},
    {14, "MDJUMP0A", " | jumpFrames=20 | jumpState=1"},
    {15, "MDJUMP0B", " | jumpFrames=20 | jumpState=1"},
    {16, "MDJUMP01", ""},
    {17, "MDRG", " | heading=10"},
    {18, "MDRD", " | heading=-10"},
    {19, "MDAR", " | ctlFlags=4"},
    {20, "MDAV", " | ctlFlags=4"},
    {21, "MDCO", " | ctlFlags=1"},
    {22, "MDRA", ""},
    {23, "MDDT", ""},
    {24, "MDDG", " | ctlFlags=2"},
    {25, "MDDD", " | ctlFlags=2"},
    {26, "MDUP", ""},
    {27, "MDDO", " | ctlFlags=32"},
    {28, "MDLUP", " | viewPitch=3.75"},
    {29, "MDLDO", " | viewPitch=-3.75"},
    {30, "MDGUN", "gun"},
    {31, "MDRDP", ""},
    {32, "MDRDM", ""},
    {33, "I2DMU", " | menuChoice=4"},
    {34, "I2DMD", " | menuChoice=8"},
    {35, "I2DML", " | menuChoice=1"},
    {36, "I2DMR", " | menuChoice=2"},
    {37, "I2DM0", " | menuChoice=16"},
    {38, "I2DM1", " | menuChoice=32"},
    {39, "I2DM2", " | menuChoice=64"},
    {40, "I2DM3", " | menuChoice=128"},
    {41, "I2DM4", " | menuChoice=256"},
    {42, "I2DM5", " | menuChoice=512"},
    {43, "I2DM6", " | menuChoice=1024"},
    {44, "I2DM7", " | menuChoice=2048"},
    {45, "I2DM8", " | menuChoice=4096"},
    {46, "I2DM9", " | menuChoice=8192"},
    {47, "MDTR", " | ctlFlags=64"},
    {48, "MDJP", " | ctlFlags=2064"},
    {49, "MDJUMP02", ""},
    {50, "MDJUMP03", " | airState=2"},
    {51, "MDRAISE0", ""},
    {52, "MDHEAD01", " | ctlFlags=512"},
    {53, "MDHEAD02", ""},
    {54, "MDDIVEND", "zone 22 | mode=14"},
    {55, "MDSW2SD", "camera 0 50 ease 1 on 3/3"},
    {56, "MDSTAND", ""},
    {57, "RSTAVNT", "bindings"},
    {58, "RSTNAGE", " | mode=14"},
    {59, "MDRUN", ""},
    {60, "MDWALK", ""},
    {61, "MDSTOPR", ""},
    {62, "MDSTOPW", ""},
    {63, "MDADJSTP", "search after -1"},
    {64, "MDROT000", " | flags=1"},
    {65, "MDDIVBEG", " | flags=2"},
};

TEST(MdCommandTableTest, EveryCodeHasItsRow) {
    // The row count must equal the command count and row i must hold code i, so kMdRows can be
    // indexed by code.
    ASSERT_EQ(std::size(kMdRows), kMdCommandCount);
    for (std::size_t i = 0; i < kMdCommandCount; ++i) {
        EXPECT_EQ(kMdRows[i].code, i);
        // Codes 2 and 52 share the name MDHEAD01, and because the comparison is by index both rows
        // pass.
        EXPECT_EQ(mdMessageTable()[i], kMdRows[i].name) << i;
    }
}

class MdEveryCommandTest : public MdCommandsRunTest, public ::testing::WithParamInterface<MdRow> {};

TEST_P(MdEveryCommandTest, EffectFromAStandingPlayer) {
    // The player must start on table 1, or a table change in the effect would be misread.
    ASSERT_EQ(table(), 1u);
    EXPECT_EQ(effect(GetParam().code), GetParam().effect) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(AllCodes, MdEveryCommandTest, ::testing::ValuesIn(kMdRows),
                         [](const ::testing::TestParamInfo<MdRow>& info) {
                             // The code prefix keeps test names unique where two codes share one
                             // name, as in 2_MDHEAD01 and 52_MDHEAD01.
                             return std::to_string(info.param.code) + "_" + info.param.name;
                         });

TEST_F(MdCommandsRunTest, CodesPastTheTableDoNothing) {
    // 66 is the first code past the 66 rows and 0xFFFFFFFF is the largest; neither may change
    // anything or call the host.
    for (Md code : {66u, 100u, 0xFFFFFFFFu}) EXPECT_EQ(effect(code), "") << code;
}

TEST_F(MdCommandsRunTest, RowFiftyTwoIsReachableOnlyByCode) {
    // Lookup by name returns the first code that has it, 2, so queuing MDHEAD01 runs row 2's mouse
    // flush and never row 52's target-mode flag.
    EXPECT_EQ(MdQueue::find("MDHEAD01"), 2);
    ASSERT_TRUE(updater.mdQueue.queue(&player(), &player(), "MDHEAD01"));
    updater.runQueuedMessages(player());
    EXPECT_EQ(updater.controller.flags & PlayerController::kTargetMode, 0u);
    EXPECT_EQ(updater.mdState.mouseFlushPending, 1);
}

TEST_F(MdCommandsRunTest, HeadLookDropsTheMouseOnceAfterItWasFixed) {
    // A pending mouse movement is set so there is something to drop.
    host.mouseDx = 40;
    // Code 2 arms the flush. Code 1 then drops the mouse once, logging "mouse", clears the pending
    // flag and frees the head look.
    run(2);
    run(1);
    EXPECT_EQ(host.joined(), "mouse");
    EXPECT_EQ(updater.mdState.mouseFlushPending, 0);
    EXPECT_EQ(player().freeHeadLook, 1);
    run(1);
    // A second code 1 finds no flush pending and logs nothing more.
    EXPECT_EQ(host.log.size(), 1u);
}

// One action-key run. The inputs are the player's mode and held object, what the host's search
// finds and at what distance, the host's move result and its nearby-action answer. The
// expectations are the log, the approach, the table and the scene request.
struct ActionCase {
    const char* what;
    std::int32_t mode;
    int found;
    float distance;
    bool holding;
    int moveResult;
    bool nearby;
    const char* log;
    std::int32_t approach;
    std::uint32_t table;
    std::int32_t sceneRequest;
};

class MdActionTest : public MdCommandsRunTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(MdActionTest, ActionKey) {
    const ActionCase& c = GetParam();
    Perso& p = player();
    p.mode = c.mode;
    p.heldObject = c.holding ? 77 : -1;
    host.foundObject = c.found;
    host.foundDistance = c.distance;
    host.moveResult = c.moveResult;
    host.nearbyAction = c.nearby;
    // These are preset to values the search would overwrite, so the checks below tell whether the
    // search ran.
    updater.mdState.motionScaled = 1;
    updater.mdState.nearestObject = 4;
    run(3);
    EXPECT_EQ(host.joined(), c.log);
    EXPECT_EQ(updater.mdState.approach, c.approach);
    EXPECT_EQ(table(), c.table);
    EXPECT_EQ(updater.sceneRequest, c.sceneRequest);
    // Diving (14), swimming (13), scripted (4) and entering water (11) skip the search, and in
    // those modes both presets stay.
    const bool searched = c.mode != 14 && c.mode != 13 && c.mode != 4 && c.mode != 11;
    EXPECT_EQ(updater.mdState.motionScaled, searched ? 0 : 1);
    // A search that finds something sets the nearest object to it, except in shooting mode (3),
    // which keeps 4.
    EXPECT_EQ(updater.mdState.nearestObject, searched && c.found >= 0 && c.mode != 3 ? c.found : 4);
    // Whenever an approach starts, it targets the found object.
    if (c.approach >= 0) EXPECT_EQ(updater.mdState.approachObject, c.found);
}

// At 59.055119 an object still counts as near; at 60 it does not. Near and empty-handed, the log
// shows the approach, and move result 1 gives approach 0, 2 gives 3, and 0 gives none. Far away, a
// nearby action ends the command. With nothing found, the log goes on to the scenario;
// empty-handed it adds zone 26 and table 45, while holding leaves table 1 with scene request -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MdActionTest,
    ::testing::Values(
        ActionCase{"diving", 14, 9, 1.0f, false, 1, false, "scenario", -1, 1, 0},
        ActionCase{"swimming", 13, 9, 1.0f, false, 1, false, "climb", -1, 1, 0},
        ActionCase{"scripted", 4, 9, 1.0f, false, 1, false, "", -1, 1, 0},
        ActionCase{"entering water", 11, 9, 1.0f, false, 1, false, "", -1, 1, 0},
        // Holding an object near any object puts the held one down.
        ActionCase{"near, holding", 1, 9, 59.055119f, true, 1, false, "search after 4", -1, 45, 0},
        ActionCase{"near, walked to", 1, 9, 10.0f, false, 1, false, "search after 4;approach 9 mode 0", 0, 1, 0},
        ActionCase{"near, reached by the physics", 1, 9, 10.0f, false, 2, false, "search after 4;approach 9 mode 0",
                   3, 1, 0},
        ActionCase{"near, not walkable", 1, 9, 10.0f, false, 0, false, "search after 4;approach 9 mode 0", -1, 1, 0},
        ActionCase{"far, something nearby acts", 1, 9, 60.0f, false, 1, true, "search after 4;nearby", -1, 1, 0},
        ActionCase{"nothing, empty hands", 1, -1, -1.0f, false, 1, false, "search after 4;nearby;scenario;zone 26",
                   -1, 45, 0},
        ActionCase{"nothing, holding: bank move pending", 1, -1, -1.0f, true, 1, false,
                   "search after 4;nearby;scenario", -1, 1, -1},
        ActionCase{"shooting mode ignores the object", 3, 9, 1.0f, true, 1, false, "search after 4;nearby;scenario",
                   -1, 1, 0}),
    [](const ::testing::TestParamInfo<ActionCase>& info) { return "case" + std::to_string(info.index); });

// One adjustment run. The inputs are the search result and distance, whether an object is held,
// and the host's move result. The expectations are the log, the approach and motionScaled.
struct AdjustCase {
    int found;
    float distance;
    bool holding;
    int moveResult;
    const char* log;
    std::int32_t approach;
    std::int32_t motionScaled;
};

class MdAdjustTest : public MdCommandsRunTest, public ::testing::WithParamInterface<AdjustCase> {};

TEST_P(MdAdjustTest, AdjustSteps) {
    const AdjustCase& c = GetParam();
    player().heldObject = c.holding ? 77 : -1;
    host.foundObject = c.found;
    host.foundDistance = c.distance;
    host.moveResult = c.moveResult;
    updater.mdState.motionScaled = 1;
    // Approach 5 and motionScaled 1 are markers, so rows that leave them alone show them
    // unchanged.
    updater.mdState.approach = 5;
    run(63);
    EXPECT_EQ(host.joined(), c.log);
    EXPECT_EQ(updater.mdState.approach, c.approach);
    EXPECT_EQ(updater.mdState.motionScaled, c.motionScaled);
}

// Nothing found, or an object 47.3 away, changes nothing. At 47.244095 while holding, the approach
// drops to -1. At 20 the approach starts in mode 1 and motionScaled clears, and the approach is 3
// for move result 2 and 0 for results 0, 7 and 256.
INSTANTIATE_TEST_SUITE_P(Cases, MdAdjustTest,
                         ::testing::Values(AdjustCase{-1, -1.0f, false, 1, "search after -1", 5, 1},
                                           AdjustCase{9, 47.3f, false, 1, "search after -1", 5, 1},
                                           AdjustCase{9, 47.244095f, true, 1, "search after -1", -1, 1},
                                           AdjustCase{9, 20.0f, false, 0, "search after -1;approach 9 mode 1", 0, 0},
                                           AdjustCase{9, 20.0f, false, 2, "search after -1;approach 9 mode 1", 3, 0},
                                           // The result is taken as 8 bits: 256 is 0.
                                           AdjustCase{9, 20.0f, false, 256, "search after -1;approach 9 mode 1", 0,
                                                      0},
                                           AdjustCase{9, 20.0f, false, 7, "search after -1;approach 9 mode 1", 0,
                                                      0}));

TEST_F(MdCommandsRunTest, NotTakenChoosesItsMoveByTheApproach) {
    // Approaches 0 to 3 start tables 140, 6, 7 and 9, while -1 and 4 start nothing.
    const std::pair<std::int32_t, std::uint32_t> cases[] = {{0, 140}, {1, 6}, {2, 7}, {3, 9}, {-1, 1}, {4, 1}};
    for (const auto& [approach, expected] : cases) {
        // Restarting the graph's first table puts the player back on table 1 for each case.
        player().control->startTable(0);
        ASSERT_EQ(table(), 1u);
        updater.mdState.approach = approach;
        run(7);
        EXPECT_EQ(table(), expected) << approach;
    }
    // In shooting mode even approach 0 starts nothing.
    player().mode = 3;
    updater.mdState.approach = 0;
    run(7);
    EXPECT_EQ(table(), 1u);
}

TEST_F(MdCommandsRunTest, RunAndWalkCountsChooseTheStopMove) {
    struct Case {
        Md stop;
        std::int32_t run;
        std::int32_t walk;
        std::uint32_t table;
    };
    // Stop-run (61) starts 164 at run count 31 but not at 30. Stop-walk (62) starts 166 at run
    // count 31 with walk count 2, but not with walk count 3 or with run count 30.
    const Case cases[] = {
        {61, 31, 0, 164}, {61, 30, 0, 1}, {62, 31, 2, 166}, {62, 31, 3, 1}, {62, 30, 0, 1},
    };
    for (const Case& c : cases) {
        player().control->startTable(0);
        ASSERT_EQ(table(), 1u);
        updater.mdState.runCount = c.run;
        updater.mdState.walkCount = c.walk;
        run(c.stop);
        EXPECT_EQ(table(), c.table) << c.stop << " " << c.run << " " << c.walk;
        // The run count is always cleared, and only stop-walk clears the walk count too.
        EXPECT_EQ(updater.mdState.runCount, 0);
        EXPECT_EQ(updater.mdState.walkCount, c.stop == 62 ? 0 : c.walk);
    }
}

TEST_F(MdCommandsRunTest, RunAndWalkTakeTheWalkersRepeatCount) {
    player().control->repeatCount = 12;
    // Both commands copy the walker's repeatCount into their counts.
    run(59);
    run(60);
    EXPECT_EQ(updater.mdState.runCount, 12);
    EXPECT_EQ(updater.mdState.walkCount, 12);
    // With no walker there is no count to copy, and the run count becomes 0.
    player().control.reset();
    run(59);
    EXPECT_EQ(updater.mdState.runCount, 0);
}

TEST_F(MdCommandsRunTest, StandingLongAlternatesTheIdleVariants) {
    updater.mdState.runCount = 5;
    // The idle variants below need rendering off.
    player().control->flags &= ~CharacterControl::kRenderEnabled;
    player().control->repeatCount = 11;
    // Starts idle table 43, records it along with the repeat count 11, and clears the run count.
    run(56);
    EXPECT_EQ(table(), 43u);
    EXPECT_EQ(updater.mdState.idleMove, 43);
    EXPECT_EQ(updater.mdState.idleCount, 11);
    EXPECT_EQ(updater.mdState.runCount, 0);
    player().control->repeatCount = 11;
    // The next long stand takes the other variant, 44, and the one after goes back to 43.
    run(56);
    EXPECT_EQ(table(), 44u);
    player().control->repeatCount = 11;
    run(56);
    EXPECT_EQ(table(), 43u);
    // Rendering on, or not walking: counts cleared, nothing started.
    player().control->flags |= CharacterControl::kRenderEnabled;
    player().control->repeatCount = 50;
    updater.mdState.walkCount = 3;
    // Nothing new starts, so the table stays 43, but the walk count is still cleared.
    run(56);
    EXPECT_EQ(table(), 43u);
    EXPECT_EQ(updater.mdState.walkCount, 0);
}

TEST_F(MdCommandsRunTest, ShootOnlyInShootingMode) {
    // Outside mode 3 no shot is requested.
    run(8);
    EXPECT_EQ(updater.mdState.shootRequest, 0);
    player().mode = 3;
    run(8);
    EXPECT_EQ(updater.mdState.shootRequest, 1);
}

TEST_F(MdCommandsRunTest, SliderInAndOut) {
    player().mode = 6;
    // Until the host reports the slider ready, each try only logs "prepare slider" and the mode
    // stays 6.
    run(12);
    EXPECT_EQ(player().mode, 6);  // not ready
    host.sliderReady = true;
    run(12);
    EXPECT_EQ(player().mode, 7);
    player().mode = 8;
    // Leaving from mode 8 returns the player to mode 1.
    run(13);
    EXPECT_EQ(player().mode, 1);
    EXPECT_EQ(host.joined(), "prepare slider;prepare slider;open slider;exit slider");
}

TEST_F(MdCommandsRunTest, ObjectCameraIsReleasedOnlyFromItsMode) {
    // With the host in camera 1, the command logs a camera call whose target 42 comes from
    // cameraRequest.targetArgA.
    host.camera = 1;
    updater.cameraRequest.targetArgA = 42;
    host.sinkTakes = true;
    run(6);
    // When the sink takes the object, neither detach nor message follows, and the last object
    // distance resets to -1.
    EXPECT_EQ(host.joined(), "camera 16 30 ease 1 on 42/-1;sink");
    EXPECT_EQ(updater.mdState.lastObjectDistance, -1.0f);
}

TEST_F(MdCommandsRunTest, JumpVelocityBringsThePlayerBackAfterTheMovesFrames) {
    Perso& p = player();
    p.position = {1.0f, 2.0f, 3.0f};
    // Yaw 90 turns the jump off the -Z axis, so both x and z of the velocity carry the check.
    p.orientation = orientationMatrix(0.0f, 90.0f, 0.0f);
    run(14);
    const MdState& s = updater.mdState;
    EXPECT_EQ(s.jumpState, 1);
    EXPECT_EQ(s.jumpStart, p.position);
    EXPECT_EQ(s.jumpFrames, kJumpFrames);
    // The horizontal velocity is the forward jump distance turned by the orientation and spread
    // over the 20 frames. The vertical is 10 × gravity × (-1/30).
    const std::array<float, 3> v = transform({0.0f, 0.0f, -s.shortJump}, p.orientation);
    EXPECT_EQ(s.jumpVelocity[0], v[0] / 20.0f);
    EXPECT_EQ(s.jumpVelocity[2], v[2] / 20.0f);
    EXPECT_EQ(s.jumpVelocity[1], 10.0f * p.gravity * (-1.0f / 30.0f));
    // Code 16 copies the horizontal per-frame velocity, and the vertical times 30, into the
    // player's velocity.
    run(16);
    EXPECT_EQ(p.velocity[0], s.jumpVelocity[0]);
    EXPECT_EQ(p.velocity[1], s.jumpVelocity[1] * 30.0f);
    EXPECT_EQ(p.velocity[2], s.jumpVelocity[2]);
}

TEST_F(MdCommandsRunTest, AMoveWithoutAFrameCountStartsNoJump) {
    Perso& p = player();
    p.velocity = {0.5f, -1.0f, 0.25f};
    // Frame counts of 0 and 0xFFFFFFFF both start no jump, and code 16 then leaves the preset
    // velocity as it was.
    for (std::uint32_t marker : {0u, 0xFFFFFFFFu}) {
        for (formats::CtlTable& t : graph->tables) t.moves[0].param2 = marker;
        updater.mdState.jumpState = 0;
        run(15);
        EXPECT_EQ(updater.mdState.jumpState, 0) << marker;
        EXPECT_EQ(updater.mdState.jumpFrames, 0u) << marker;
        run(16);
        EXPECT_EQ(p.velocity, (std::array<float, 3>{0.5f, -1.0f, 0.25f})) << marker;
    }
    // Without a walker neither.
    p.control.reset();
    run(14);
    EXPECT_EQ(updater.mdState.jumpState, 0);
    run(16);
    // Code 16 must not turn a jump that never started into a non-finite velocity.
    EXPECT_TRUE(std::isfinite(p.velocity[0]) && std::isfinite(p.velocity[1]) && std::isfinite(p.velocity[2]));
}

// A drop height, with the air state it must give and whether it must start a landing move.
struct LandingCase {
    float drop;
    std::uint8_t airState;
    bool landingMove;
};

class MdLandingTest : public MdCommandsRunTest, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(MdLandingTest, LandingClassByDrop) {
    const LandingCase& c = GetParam();
    Perso& p = player();
    p.sphereMaxY = 0.0f;  // the drop exactly
    p.floorHeight = c.drop;
    // Camera 18 is echoed in the landing camera call that the log must show when a landing move
    // starts.
    host.camera = 18;
    updater.mdState.jumpState = 1;
    run(50);
    // Code 50 always ends the jump.
    EXPECT_EQ(updater.mdState.jumpState, 0);
    EXPECT_EQ(p.airState, c.airState);
    EXPECT_EQ(table(), c.landingMove ? 2u : 1u);
    EXPECT_EQ(host.joined(), c.landingMove ? "camera 18 60 ease 1 on 3/3" : "");
}

// Drops of 196.85039 give air state 4, 196.8 and 118.11024 give 3, and 59.055119 gives 1, each
// starting landing table 2. At 59.05, -10 or NaN the state is 2 and nothing starts.
INSTANTIATE_TEST_SUITE_P(Drops, MdLandingTest,
                         ::testing::Values(LandingCase{196.85039f, 4, true}, LandingCase{196.8f, 3, true},
                                           LandingCase{118.11024f, 3, true}, LandingCase{59.055119f, 1, true},
                                           LandingCase{59.05f, 2, false}, LandingCase{-10.0f, 2, false},
                                           LandingCase{std::nanf(""), 2, false}));

TEST_F(MdCommandsRunTest, LandingInShootingModeStartsNoMove) {
    Perso& p = player();
    p.mode = 3;
    // A drop large enough for air state 4 still starts no move in shooting mode.
    p.floorHeight = 300.0f;
    run(50);
    EXPECT_EQ(p.airState, 4);
    EXPECT_EQ(table(), 1u);
    EXPECT_EQ(host.joined(), "");  // nor a camera for a character in shooting mode
}

TEST_F(MdCommandsRunTest, QueuedCommandsRunInOrderWithTheTrace) {
    std::vector<std::string> trace;
    // The trace hook runs before and after each command, with the player the command acts on.
    updater.mdTrace = [&](Md code, bool before, Perso& who) {
        EXPECT_EQ(&who, &player());
        trace.push_back((before ? "+" : "-") + std::to_string(code));
    };
    player().flags = 0x3;
    // Queued by name, the commands run in queue order and leave the queue empty.
    for (const char* name : {"I2DMU", "MDGUN", "MDSNEAK0"}) updater.mdQueue.queue(&player(), &player(), name);
    updater.runQueuedMessages(player());
    EXPECT_EQ(trace, (std::vector<std::string>{"+33", "-33", "+30", "-30", "+0", "-0"}));
    EXPECT_EQ(host.joined(), "gun;sneak");
    EXPECT_TRUE(updater.mdQueue.codes.empty());
    EXPECT_EQ(player().flags, 0x2u);  // bit 0 is per step
}

}  // namespace
}  // namespace velmora::game
