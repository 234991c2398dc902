/*
 * Drives CharacterUpdater through a StepHost that logs each per-character callback as text, then
 * compares the semicolon-joined log with the expected order of calls. PersoSystemFixture supplies
 * the slots; attached() loads a slot with kPersoAttached and a mode, and step() clears the log
 * before one update so each comparison sees a single frame. The tests fix which callbacks each
 * mode dispatches, that only attached characters advance their timers, when child voices, queued
 * commands, the walker, free look and the text menu run, and that failures are logged without
 * ending the frame.
 */
#include <gtest/gtest.h>

#include "core/rotation.h"
#include "game/characters/character_updater.h"
#include "tests/game/characters/md_test_fixture.h"

namespace velmora::game {
namespace {

// Writes down the per-step calls of the update, by slot.
class StepHost : public testfix::LoggingCharacterHost {
public:
    // Handed back through resolveCollisions' out array; the path test shows it added to a mode 1
    // character's position.
    std::array<float, 3> push{};

    // The logs below show slot n as "n", so the fixture's slot ids are offset by 500.
    static std::string who(const Perso& p) { return std::to_string(p.id - 500); }
    void resetGridCellFlags() override { add("grid"); }
    void duelAI(Perso& p) override { add("duel " + who(p)); }
    void playerCharacter(Perso& p) override { add("shooting " + who(p)); }
    void scriptState(Perso& p) override { add("script " + who(p)); }
    void sceneReinit(Perso& p) override { add("reinit " + who(p)); }
    void scriptStateMachine(Perso& p) override { add("machine " + who(p)); }
    void cutscene(Perso& p) override { add("cutscene " + who(p)); }
    void resolveCollisions(Perso& p, float* out) override {
        add("collide " + who(p));
        for (std::size_t i = 0; i < 3; ++i) out[i] = push[i];
    }
    void applyCharacterPhysics(Perso& p) override { add("physics " + who(p)); }
    void scanScenarioZones(Perso& p) override { add("zones " + who(p)); }
    void updateChildVoices(Perso& p) override { add("voices " + who(p)); }
    // Logs both arguments; the menu test reads the value to see which input each state passes.
    void updateTextMenu(int state, unsigned value) override {
        add("menu " + std::to_string(state) + " " + std::to_string(value));
    }
    void renderCharacter(Perso& p) override { add("render " + who(p)); }
    void afterCharacters(Perso& p) override { add("after " + who(p)); }
    void setCameraFlag(std::uint32_t bits, bool on) override {
        add("flag " + std::to_string(bits) + (on ? " on" : " off"));
    }
};

class UpdateStepTest : public ::testing::Test, protected testfix::PersoSystemFixture {
protected:
    StepHost host;
    CharacterUpdater updater{system, host};
    std::shared_ptr<formats::ThreeDoModel> model = testfix::modelWithTracks({0});

    // Marks the slot attached before setting the mode, since the update skips slots loaded without
    // that flag.
    Perso& attached(std::int32_t n, std::int32_t mode) {
        Perso& p = loaded(n, kPersoAttached);
        p.mode = mode;
        return p;
    }
    // Clearing first keeps earlier setup calls, such as those made by startControl, out of the
    // compared log.
    std::string step() {
        host.log.clear();
        updater.update();
        return host.joined();
    }
};

struct ModeRow {
    std::int32_t mode;
    const char* calls;
};

class UpdateModeTest : public UpdateStepTest, public ::testing::WithParamInterface<ModeRow> {};

// A character other than the player, without a walker: the mode's work, then its render.
TEST_P(UpdateModeTest, DispatchByMode) {
    attached(5, GetParam().mode);
    EXPECT_EQ(step(), std::string("grid;") + GetParam().calls + "render 5") << GetParam().mode;
}

// Modes 1 and 11 to 14 run collide, physics and zones; 16 and 17 add zones and a menu call with
// default globals; 0, 6, 7, 8, 18 and -1 only render. Rows are named by index, since a mode of -1
// would put '-' in the test name.
INSTANTIATE_TEST_SUITE_P(
    Modes, UpdateModeTest,
    ::testing::Values(ModeRow{0, ""}, ModeRow{1, "collide 5;physics 5;zones 5;"}, ModeRow{2, "duel 5;"},
                      ModeRow{3, "shooting 5;"}, ModeRow{4, "script 5;"}, ModeRow{5, "reinit 5;"}, ModeRow{6, ""},
                      ModeRow{7, ""}, ModeRow{8, ""}, ModeRow{9, "machine 5;"}, ModeRow{10, "cutscene 5;"},
                      ModeRow{11, "collide 5;physics 5;zones 5;"}, ModeRow{12, "collide 5;physics 5;zones 5;"},
                      ModeRow{13, "collide 5;physics 5;zones 5;"}, ModeRow{14, "collide 5;physics 5;zones 5;"},
                      ModeRow{15, "shooting 5;"}, ModeRow{16, "zones 5;menu 0 0;"},
                      ModeRow{17, "machine 5;zones 5;menu 0 0;"}, ModeRow{18, ""}, ModeRow{-1, ""}),
    [](const ::testing::TestParamInfo<ModeRow>& info) { return "row" + std::to_string(info.index); });

// An unattached slot in mode 5 still gets its reinit call but keeps its timers, and one in mode 1
// gets nothing; only the attached slot renders and has all four timers cut by frameDelta 0.5, so 0
// becomes -0.5 with no clamp at zero.
TEST_F(UpdateStepTest, OnlyALoadedCharacterAwaitingReinitIsTouchedBeforeItIsAttached) {
    Perso& waiting = loaded(2);
    waiting.mode = 5;
    waiting.timers = {3.0f, 3.0f, 3.0f, 3.0f};
    Perso& idle = loaded(4);
    idle.mode = 1;
    idle.timers = {3.0f, 3.0f, 3.0f, 3.0f};
    Perso& live = attached(6, 0);
    live.timers = {3.0f, 2.0f, 1.0f, 0.0f};
    updater.frameDelta = 0.5f;
    EXPECT_EQ(step(), "grid;reinit 2;render 6");
    EXPECT_EQ(waiting.timers, (std::array<float, 4>{3.0f, 3.0f, 3.0f, 3.0f}));
    EXPECT_EQ(idle.timers, (std::array<float, 4>{3.0f, 3.0f, 3.0f, 3.0f}));
    EXPECT_EQ(live.timers, (std::array<float, 4>{2.5f, 1.5f, 0.5f, -0.5f}));
}

// Slot 1 is the player and 7 the target: both get voices outside modes 4, 5, 9, 10, 16 and 17,
// slot 8 never does, and the player's after call runs in every mode.
TEST_F(UpdateStepTest, ChildVoicesForThePlayerAndItsOpponentOutsideTheQuietModes) {
    for (std::int32_t mode : {0, 1, 2, 3, 4, 5, 6, 9, 10, 15, 16, 17, 18}) {
        std::vector<Perso*> all{&attached(1, mode), &attached(7, mode), &attached(8, mode)};
        system.playerSlot = 1;
        updater.targetSlot = 7;
        const std::string log = step();
        const bool quiet = mode == 4 || mode == 5 || mode == 9 || mode == 10 || mode == 16 || mode == 17;
        EXPECT_EQ(log.find("voices 1") != std::string::npos, !quiet) << mode;
        EXPECT_EQ(log.find("voices 7") != std::string::npos, !quiet) << mode;
        EXPECT_EQ(log.find("voices 8"), std::string::npos) << mode;
        EXPECT_NE(log.find("after 1"), std::string::npos) << mode;
    }
}

// The queued MDGUN runs within the player's step, after its mode work and before its render, even
// in mode 4, and leaves the queue empty.
TEST_F(UpdateStepTest, ThePlayersQueuedCommandsRunInItsStepWhateverTheMode) {
    Perso& player = attached(1, 4);
    system.playerSlot = 1;
    updater.mdQueue.queue(&player, &player, "MDGUN");
    EXPECT_EQ(step(), "grid;script 1;gun;render 1;after 1");
    EXPECT_TRUE(updater.mdQueue.codes.empty());
}

// Each step rebuilds the matrix from pitch, heading and roll, in that argument order.
TEST_F(UpdateStepTest, OrientationIsRebuiltFromTheAngles) {
    Perso& p = attached(3, 0);
    p.pitch = 10.0f;
    p.heading = 200.0f;
    p.roll = 5.0f;
    step();
    EXPECT_EQ(p.orientation, orientationMatrix(10.0f, 200.0f, 5.0f));
}

// Mode 1 runs the three calls and moves by push; modes 7 and 8, or mode 1 with savedMode 7, return
// before any call; mode 16 runs the calls but its position stays at zero.
TEST_F(UpdateStepTest, PathStepStopsAfterTheWalkerInTheVehicleModes) {
    host.push = {1.0f, 2.0f, 3.0f};
    struct Case {
        std::int32_t mode;
        std::int32_t savedMode;
        const char* calls;
        std::array<float, 3> position;
    };
    const Case cases[] = {
        {1, 0, "collide 4;physics 4;zones 4", {1.0f, 2.0f, 3.0f}},
        {7, 0, "", {}},
        {8, 0, "", {}},
        {1, 7, "", {}},
        {16, 0, "collide 4;physics 4;zones 4", {}},  // the dialogue keeps its place
    };
    for (const Case& c : cases) {
        Perso& p = attached(4, c.mode);
        p.savedMode = c.savedMode;
        p.position = {};
        host.log.clear();
        updater.followCharacterPath(p);
        EXPECT_EQ(host.joined(), c.calls) << c.mode << "/" << c.savedMode;
        EXPECT_EQ(p.position, c.position) << c.mode << "/" << c.savedMode;
    }
}

// A reorient request turns the heading toward the root node, clears the flag and restarts the
// walker at table 0, or at table 2 in mode 16.
TEST_F(UpdateStepTest, ReorientFacesTheRootNodeAndRestartsTheWalker) {
    auto graph = testfix::graphWithTables({1, 2, 400});
    Perso& p = attached(4, 1);
    p.animation = std::make_unique<AnimationState>(*model);
    updater.startControl(4, graph, false);
    p.control->startTable(1);
    ASSERT_EQ(p.control->current.table, 1);
    p.heading = 45.0f;
    p.reorient = 1;
    updater.followCharacterPath(p);
    EXPECT_EQ(p.reorient, 0);
    // Without a node tree the root's rotation is the identity: facing -z is heading 0.
    EXPECT_NEAR(p.heading, 0.0f, 1e-5f);
    EXPECT_EQ(p.control->current.table, 0);

    p.mode = 16;
    p.reorient = 1;
    updater.followCharacterPath(p);
    EXPECT_EQ(p.control->current.table, 2);  // the dialogue table
}

// The walker is swapped for one over an empty CtlFile at ref {5,5}: updateControl reports its text
// through the host, mode 6 logs the goto error and still renders, and mode 16 logs the dialogue
// error and still runs zones and the menu.
TEST_F(UpdateStepTest, WalkerFailuresAreReportedAndTheStepGoesOn) {
    auto graph = testfix::graphWithTables({1});
    Perso& p = attached(4, 6);
    p.animation = std::make_unique<AnimationState>(*model);
    updater.startControl(4, graph, false);
    // A walker on a graph without tables, at a move that is not there, can only fail.
    auto fails = std::make_shared<formats::CtlFile>();
    p.control.reset();
    p.control = std::make_unique<CharacterControl>(*fails, *p.animation, *p.controlHost);
    p.control->current = formats::CtlRef{5, 5};
    updater.updateControl(p, "text A");
    EXPECT_EQ(host.joined(), "error text A");
    EXPECT_EQ(step(), "grid;error can't use goto next movement ! : ;render 4");
    p.mode = 16;
    EXPECT_EQ(step(), "grid;error error in control engine while dialogue ();zones 4;menu 0 0;render 4");
}

// With no look target, 200 steps bring yaw 30 back to 0 and pitch 350 to 0 modulo 360, so pitch
// may settle just above 0 or just below 360.
TEST_F(UpdateStepTest, HeadReturnsToRestWithoutALookTarget) {
    Perso& p = attached(3, 0);
    p.headYaw = 30.0f;
    p.headPitch = 350.0f;
    for (int i = 0; i < 200; ++i) step();
    EXPECT_NEAR(p.headYaw, 0.0f, 1e-3f);
    EXPECT_TRUE(p.headPitch < 1e-3f || p.headPitch > 360.0f - 1e-3f) << p.headPitch;
}

// With targetArgA 9, the player walking without free look asks for camera 16 with 9/-1; slot 2
// gets no voices or camera call. With free look set, the step runs mouse and clears the flag
// instead.
TEST_F(UpdateStepTest, TheObjectCameraOfFreeLookEndsOnlyForThePlayerWithoutFreeLook) {
    host.camera = 3;
    attached(2, 1);
    Perso& player = attached(1, 1);
    system.playerSlot = 1;
    updater.cameraRequest.targetArgA = 9;
    EXPECT_EQ(step(),
              "grid;collide 1;physics 1;zones 1;voices 1;camera 16 0 ease 1 on 9/-1;render 1;"
              "collide 2;physics 2;zones 2;render 2;after 1");
    player.freeHeadLook = 1;
    EXPECT_EQ(step(),
              "grid;collide 1;physics 1;zones 1;voices 1;mouse;flag 128 off;render 1;"
              "collide 2;physics 2;zones 2;render 2;after 1");
    EXPECT_EQ(player.freeHeadLook, 0);
    // Free look only walks or swims: in another mode the camera returns.
    player.freeHeadLook = 1;
    player.mode = 0;
    EXPECT_NE(step().find("camera 16"), std::string::npos);
}

// With no input, free look still rebuilds headMatrix from the head angles, clears its flag and
// asks for camera 3 with 1/1.
TEST_F(UpdateStepTest, FreeLookWithoutInputStillRebuildsAndAsksForItsCamera) {
    Perso& p = attached(1, 1);
    system.playerSlot = 1;
    p.headYaw = 350.0f;
    p.headPitch = 20.0f;
    p.headRoll = 4.0f;
    p.freeHeadLook = 1;
    updater.freeHeadLook(p, 1);
    EXPECT_EQ(host.joined(), "mouse;flag 128 off;camera 3 0 ease 1 on 1/1");
    EXPECT_EQ(p.headMatrix, orientationMatrix(350.0f, 20.0f, 4.0f));
    EXPECT_EQ(p.freeHeadLook, 0);
    EXPECT_EQ(updater.cameraRequest.waitEntry, -1);

    // Keys and mouse, clamped: yaw to [-40, 40], pitch to [-70, 70].
    host.log.clear();
    // With the host already on camera 3, no camera request is logged. Yaw 350 is -10 signed; the
    // large mouse move pushes it to the -40 limit, stored as 320, while pitch stays within 70.
    host.camera = 3;
    host.mouseDx = 1000;
    host.mouseDy = -10;
    updater.inputEvents = 0x1;
    updater.freeHeadLook(p, 1);
    EXPECT_EQ(host.joined(), "mouse;flag 128 on");
    EXPECT_EQ(p.headYaw, 320.0f);
    EXPECT_FLOAT_EQ(p.headPitch, 20.0f + 6.0f + 1.5f);

    host.log.clear();
    // Slots outside the system log nothing at all.
    updater.freeHeadLook(p, 100);  // no such slot
    updater.freeHeadLook(p, -1);
    EXPECT_TRUE(host.log.empty());
}

// With menuChoice 0x30 and inputEvents 0xFF, states 4 and 5 pass 48 (the choice), states 7 and 8
// go to the menu as state 2, states 9, 10 and -1 make no call, and pauseFlags 1 stops the menu
// entirely.
TEST_F(UpdateStepTest, TextMenuByState) {
    attached(3, 16);
    updater.menuChoice = 0x30;
    updater.inputEvents = 0xFF;
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "menu 0 0"},   {1, "menu 1 0"},   {2, "menu 2 60"}, {3, "menu 3 0"},  {4, "menu 4 48"},
        {5, "menu 5 48"},  {6, "menu 6 0"},   {7, "menu 2 60"}, {8, "menu 2 60"}, {9, ""},
        {10, ""},          {-1, ""},
    };
    for (const auto& [state, expected] : cases) {
        updater.menuState = state;
        const std::string log = step();
        const std::size_t at = log.find("menu");
        // Cuts the "menu ..." entry up to its ';', so other calls in the frame don't affect the
        // comparison.
        EXPECT_EQ(at == std::string::npos ? "" : log.substr(at, log.find(';', at) - at), expected) << state;
    }
    updater.menuState = 0;
    updater.pauseFlags = 1;
    EXPECT_EQ(step().find("menu"), std::string::npos);
}

}  // namespace
}  // namespace velmora::game
