/*
 * Tests four move helpers against a scripted host: applyBankMoveFromAnimation,
 * startPersoAnimationTrack, tryStartPersoMove and startCameraMode. walking() builds a character
 * whose own four-table graph, control host and CharacterControl are all in place, then sets
 * lastInput to a marker. started() reports a move start by lastInput having become kNeutralInput.
 * ScriptedHost keeps the camera requests and zone addresses it receives, and globals and
 * updater.mdState belong to the same updater, so the tests read the helpers' side effects from
 * them.
 */
#include "game/characters/move_helpers.h"

#include <gtest/gtest.h>

#include "core/rotation.h"
#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/md_commands.h"
#include "tests/game/characters/character_fixtures.h"
#include "tests/game/characters/perso_system_fixture.h"

namespace velmora::game {
namespace {

using Counts = std::map<std::string, std::uint64_t>;

// Answers the camera mode, pivot bind mode and scenarioActive4 from fields; setCameraMode and
// addZoneToScene only record what they are given.
class ScriptedHost : public CharacterHost {
public:
    int mode = 0;
    int modeAfterRequest = -1;  // the camera mode once a request was made; -1 unchanged
    int pivotBind = 0;
    bool actionsForbidden = false;
    std::vector<CameraModeRequest> requests;
    std::vector<int> zoneEvents;

    int cameraMode() override { return mode; }
    int cameraPivotBindMode() override { return pivotBind; }
    void setCameraMode(const CameraModeRequest& request) override {
        requests.push_back(request);
        // Lets a test make the reported camera mode change as a result of the helper's own
        // request.
        if (modeAfterRequest >= 0) mode = modeAfterRequest;
    }
    bool scenarioActive4() override { return actionsForbidden; }
    void addZoneToScene(int address) override { zoneEvents.push_back(address); }
};

class MoveHelperFixtureTest : public ::testing::Test, protected testfix::PersoSystemFixture {
protected:
    ScriptedHost host;
    CharacterUpdater updater{system, host};
    // The updater seen as CharacterGlobals; sceneRequest, sceneTarget and cameraRequest are read
    // and reset through it.
    CharacterGlobals& globals = updater;
    std::shared_ptr<formats::ThreeDoModel> model = testfix::modelWithTracks({10});

    // A character in slot n whose graph has tables 45, 100, 150 and 400 (indices 0..3).
    Perso& walking(std::int32_t n) {
        Perso& p = loaded(n, kPersoAttached);
        p.animation = std::make_unique<AnimationState>(*model);
        p.moveGraph = testfix::graphWithTables({45, 100, 150, 400});
        // The control host and graph are in place before CharacterControl, which is built from
        // references to the graph, the animation and the control host.
        p.controlHost = std::make_unique<PersoControlHost>(updater, n);
        p.control = std::make_unique<CharacterControl>(*p.moveGraph, *p.animation, *p.controlHost);
        // Any value other than kNeutralInput works here; the tests expect started() to be false
        // until a helper resets it.
        p.control->lastInput = 0x1234;
        return p;
    }
    static bool started(const Perso& p) { return p.control->lastInput == CharacterControl::kNeutralInput; }
};

TEST_F(MoveHelperFixtureTest, BankMoveFromAnimationSkipsDuelAndShooting) {
    Perso& p = walking(4);
    // Modes 2, 3 and 15 each leave the marker in place: no move starts.
    for (std::int32_t mode : {2, 3, 15}) {
        p.mode = mode;
        applyBankMoveFromAnimation(p, 150);
        EXPECT_FALSE(started(p)) << mode;
    }
    p.mode = 1;
    applyBankMoveFromAnimation(p, 150);
    EXPECT_TRUE(started(p));
    // Table 150 is index 2 of the walking graph 45, 100, 150, 400.
    EXPECT_EQ(p.control->current.table, 2);
}

TEST_F(MoveHelperFixtureTest, AnimationTrackRequestsTheSceneAndStopsTheMotion) {
    Perso& p = walking(4);
    const struct {
        std::uint32_t table;
        int scene;
        std::int32_t request;
        std::int32_t target;
        bool starts;
    } cases[] = {
        {400, 7, 4, 7, true},     // index 3 + 1
        {999, 8, 0, 8, false},    // a table the graph lacks asks for no change
        {100, -1, 55, -1, true},  // no scene: the request stays as it was
    };
    // Every case starts from the same state: request 55, target -1, nonzero motion and jumpState
    // 1, so the reset checks below hold for each row.
    for (const auto& c : cases) {
        p.control->lastInput = 0x1234;
        globals.sceneRequest = 55;
        globals.sceneTarget = -1;
        p.velocity = {1.0f, 2.0f, 3.0f};
        p.pitch = 12.0f;
        p.heading = 30.0f;
        p.roll = 5.0f;
        p.airState = 2;
        p.fallDistance = 40.0f;
        p.maxDrop = 50.0f;
        updater.mdState.jumpState = 1;
        // The motion reset happens in all three cases, even for the table the graph lacks.
        startPersoAnimationTrack(p, globals, updater.mdState, c.table, c.scene);
        EXPECT_EQ(globals.sceneRequest, c.request) << c.table;
        EXPECT_EQ(globals.sceneTarget, c.target);
        EXPECT_EQ(started(p), c.starts);
        EXPECT_EQ(p.velocity, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
        EXPECT_EQ(p.pitch, 0.0f);
        EXPECT_EQ(p.airState, 0);
        EXPECT_EQ(p.fallDistance, 0.0f);
        EXPECT_EQ(p.maxDrop, 0.0f);
        EXPECT_EQ(updater.mdState.jumpState, 0);
        // Only pitch is zeroed in the orientation: heading 30 and roll 5 survive, so it is rebuilt
        // from 0, 30, 5.
        EXPECT_EQ(p.orientation, orientationMatrix(0.0f, 30.0f, 5.0f));
    }

    Perso bare;  // no graph, no walker: only the request and the reset
    bare.velocity = {1.0f, 0.0f, 0.0f};
    // Without a graph the request is 0, as for a table the graph lacks, while the target still
    // takes scene 3.
    startPersoAnimationTrack(bare, globals, updater.mdState, 400, 3);
    EXPECT_EQ(globals.sceneRequest, 0);
    EXPECT_EQ(globals.sceneTarget, 3);
    EXPECT_EQ(bare.velocity[0], 0.0f);
}

TEST_F(MoveHelperFixtureTest, CharacterActionForPlayerAndOthers) {
    Perso& player = walking(2);
    system.activate(2);
    Perso& other = walking(5);

    // While scenarioActive4 answers true the helper refuses: no start and no zone event.
    host.actionsForbidden = true;
    player.mode = 1;
    EXPECT_FALSE(tryStartPersoMove(system, host, globals, player));
    EXPECT_FALSE(started(player));
    EXPECT_TRUE(host.zoneEvents.empty());
    host.actionsForbidden = false;

    // The player with empty hands acts like any other character.
    EXPECT_TRUE(tryStartPersoMove(system, host, globals, player));
    EXPECT_TRUE(started(player));
    EXPECT_EQ(player.control->current.table, 0);
    other.mode = 1;
    EXPECT_TRUE(tryStartPersoMove(system, host, globals, other));
    EXPECT_TRUE(started(other));
    // Each of the two starts adds one zone event 26, and neither changes sceneRequest.
    EXPECT_EQ(host.zoneEvents, (std::vector<int>{26, 26}));
    EXPECT_EQ(globals.sceneRequest, 0);

    other.control->lastInput = 0x1234;
    other.mode = 4;  // not walking: allowed, nothing starts
    EXPECT_TRUE(tryStartPersoMove(system, host, globals, other));
    EXPECT_FALSE(started(other));

    // The player holding an object asks for a bank move, except while shooting.
    player.control->lastInput = 0x1234;
    // With an object held and mode 3 the call still returns true but asks for nothing; in mode 1
    // it sets sceneRequest to -1 instead of starting a move, and adds no zone event.
    player.heldObject = 3;
    player.mode = 3;
    EXPECT_TRUE(tryStartPersoMove(system, host, globals, player));
    EXPECT_EQ(globals.sceneRequest, 0);
    player.mode = 1;
    EXPECT_TRUE(tryStartPersoMove(system, host, globals, player));
    EXPECT_EQ(globals.sceneRequest, -1);
    EXPECT_FALSE(started(player));
    EXPECT_EQ(host.zoneEvents.size(), 2u);
}

TEST_F(MoveHelperFixtureTest, CameraModeTable) {
    // Each row asks for a mode while the host reports a camera mode and pivot bind mode; e.g.
    // asking for 18 from camera 0 gives duration 60 and kind 0 when far, 30 and kind 1 when near,
    // and no request when the pivot bind mode is 2. Mode 0x10013 acts as 19, and mode 7, with no
    // row, keeps the 5 and 9 set before the call.
    const struct {
        int mode;
        int cameraMode;
        int pivotBind;
        bool far;
        bool requested;
        float duration;
        std::int32_t transitionKind;
    } cases[] = {
        {0, 19, 0, false, true, 90.0f, 1},  {0, 18, 0, false, false, 0, 0},
        {16, 18, 0, false, true, 30.0f, 0}, {16, 19, 0, false, false, 0, 0},
        {18, 0, 0, true, true, 60.0f, 0},   {18, 0, 0, false, true, 30.0f, 1},
        {18, 0, 2, false, false, 0, 0},     {19, 18, 0, false, true, 60.0f, 1},
        {19, 0, 0, false, false, 0, 0},     {0x10013, 18, 0, false, true, 60.0f, 1},  // low 16 bits select
        {7, 0, 0, false, true, 5.0f, 9},  // no row: duration and kind unchanged
    };
    // Slot 6, so targetArgA and eyeArgA are expected to carry 6.
    Perso& p = walking(6);
    p.mode = 1;
    for (const auto& c : cases) {
        host.requests.clear();
        host.mode = c.cameraMode;
        host.pivotBind = c.pivotBind;
        // Duration 5 and kind 9 are set after reset so a mode without a row shows them passed
        // through untouched.
        globals.cameraRequest.reset();
        globals.cameraRequest.duration = 5.0f;
        globals.cameraRequest.transitionKind = 9;
        startCameraMode(system, host, globals, p, c.mode, c.far);
        ASSERT_EQ(host.requests.size(), c.requested ? 1u : 0u) << c.mode << " " << c.cameraMode;
        // A skipped request writes nothing: the duration stays 5 and targetArgA keeps the -1 that
        // reset leaves.
        if (!c.requested) {
            EXPECT_EQ(globals.cameraRequest.duration, 5.0f);
            EXPECT_EQ(globals.cameraRequest.targetArgA, -1);
            continue;
        }
        const CameraModeRequest& r = host.requests[0];
        EXPECT_EQ(r.duration, c.duration) << c.mode;
        EXPECT_EQ(r.transitionKind, c.transitionKind) << c.mode;
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.targetArgA, 6);
        EXPECT_EQ(r.eyeArgA, 6);
        EXPECT_EQ(r.easing, 1);
        EXPECT_EQ(r.waitEntry, -1);
    }
}

TEST_F(MoveHelperFixtureTest, CameraModeShootingAndSuspend) {
    Perso& p = walking(6);
    p.mode = 3;
    // Mode 3 makes the helper ask for no camera change at all.
    startCameraMode(system, host, globals, p, 18, false);
    EXPECT_TRUE(host.requests.empty());

    p.mode = 1;
    // The host reports 18, then 19 once the request is made; the helper makes one request and the
    // host counts one SuspendCameraUpdate call.
    host.mode = 18;
    host.modeAfterRequest = 19;
    startCameraMode(system, host, globals, p, 19, false);
    EXPECT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.callCounts, (Counts{{"SuspendCameraUpdate", 1}}));
}

}  // namespace
}  // namespace velmora::game
