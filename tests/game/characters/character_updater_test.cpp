/*
 * Tests CharacterUpdater and the PersoControlHost callbacks against a RecordingHost that logs each
 * host call as a string and returns answers the test sets. The fixture joins PersoSystemFixture's
 * slots to an updater bound to that system and host. animated() gives a slot an AnimationState,
 * which startControl needs. Each test changes updater fields or slot modes, then drives the
 * callbacks through hostFor(n) and checks slot state, updater globals or the exact sequence of
 * host calls.
 */
#include "game/characters/character_updater.h"

#include <gtest/gtest.h>

#include "core/rotation.h"
#include "tests/game/characters/character_fixtures.h"
#include "tests/game/characters/perso_system_fixture.h"

namespace velmora::game {
namespace {

using Counts = std::map<std::string, std::uint64_t>;

// Each logging override appends one string to calls, so a test can compare the exact order of host
// calls; pollInputDevices and sliderCameraExists just return the public fields below.
class RecordingHost : public CharacterHost {
public:
    std::uint32_t nextInput = 0;
    bool sliderCamera = false;
    std::vector<std::string> calls;
    // Written back into the strike flag by updateAttackAnimation; it defaults to false, so a
    // strike passed in comes back cleared.
    bool strikeAfter = false;

    std::uint32_t pollInputDevices() override { return nextInput; }
    bool sliderCameraExists() override { return sliderCamera; }
    void animateSliderCamera(bool vehicleBank, float time) override {
        // std::to_string prints a float with six decimals, so a time of 3 logs as "slider leave
        // 3.000000".
        calls.push_back(std::string("slider ") + (vehicleBank ? "leave " : "enter ") + std::to_string(time));
    }
    void setScreenFadeMode(int mode) override { calls.push_back("fade " + std::to_string(mode)); }
    void setPersoVisibility(Perso&, bool visible) override { calls.push_back(visible ? "show" : "hide"); }
    void updateAttackAnimation(Perso&, bool& strike) override {
        calls.push_back(strike ? "attack strike" : "attack");
        strike = strikeAfter;
    }
};

class CharacterUpdaterTest : public ::testing::Test, protected testfix::PersoSystemFixture {
protected:
    RecordingHost host;
    // Members are built in declaration order, after the fixture base, so system and host both
    // exist when the updater binds references to them.
    CharacterUpdater updater{system, host};
    std::shared_ptr<formats::ThreeDoModel> model = testfix::modelWithTracks({10});

    // Loads slot n attached and gives it an animation player over the shared test model;
    // startControl refuses a slot without one.
    Perso& animated(std::int32_t n) {
        Perso& p = loaded(n, kPersoAttached);
        p.animation = std::make_unique<AnimationState>(*model);
        return p;
    }
    // A fresh control host bound to the updater and slot n, so tests can call what a walker would
    // call.
    PersoControlHost hostFor(std::int32_t n) { return PersoControlHost(updater, n); }
};

TEST_F(CharacterUpdaterTest, GlobalsStartAsTheFrameLoopExpects) {
    EXPECT_EQ(updater.frameDelta, 1.0f);
    EXPECT_EQ(updater.dialogueLatch, 1);
    EXPECT_EQ(updater.worldBehindScreens, 1);
    EXPECT_EQ(updater.bankMoveArmed, 1);
    EXPECT_EQ(updater.sceneTarget, -1);
    EXPECT_EQ(updater.screenResult, -1);
    EXPECT_EQ(updater.hours, 52);
    EXPECT_EQ(updater.gameClock, 2000000);
    EXPECT_EQ(updater.hourLength, 3600000);
    EXPECT_EQ(updater.cameraRequest.mode, -1);
    EXPECT_EQ(updater.targetSlot, -1);
    EXPECT_EQ(updater.physics, nullptr);
    EXPECT_EQ(updater.controller.perso, nullptr);
    EXPECT_EQ(updater.controller.mouseSensitivityX, 20);
    EXPECT_EQ(updater.controller.mouseSensitivityY, 15);
}

// Each refusal returns before writing the slot: no animation player, a null graph, slot 100 out of
// range, and slot -1.
TEST_F(CharacterUpdaterTest, StartControlRefusesWhatItCannotWalk) {
    auto graph = testfix::graphWithTables({100});
    loaded(3);  // no animation player
    EXPECT_FALSE(updater.startControl(3, graph, true));
    EXPECT_EQ(slot(3).moveGraph, nullptr);
    animated(4);
    EXPECT_FALSE(updater.startControl(4, nullptr, true));
    EXPECT_EQ(slot(4).control, nullptr);
    EXPECT_FALSE(updater.startControl(100, graph, true));
    EXPECT_FALSE(updater.startControl(-1, graph, true));
}

TEST_F(CharacterUpdaterTest, StartControlGivesTheSlotItsWalker) {
    auto graph = testfix::graphWithTables({100});
    Perso& p = animated(4);
    system.activate(4);
    p.heading = 90.0f;
    p.orientation = orientationMatrix(0.0f, 90.0f, 0.0f);
    // Set before startControl, because the value is copied into the new control when it is
    // created.
    updater.finishOnExactEnd = 1;
    updater.startControl(4, graph, true);
    EXPECT_EQ(p.moveGraph, graph);
    EXPECT_EQ(p.controlSlot, 4);
    ASSERT_NE(p.controlHost, nullptr);
    ASSERT_NE(p.control, nullptr);
    EXPECT_EQ(p.control->file, graph.get());
    EXPECT_EQ(p.control->host, p.controlHost.get());
    EXPECT_EQ(p.control->animation, p.animation.get());
    // Both counters are held as pointers to the updater's fields, so every walker shares one poll
    // count and one reset count.
    EXPECT_EQ(p.control->pollCounter, &updater.pollCounter);
    EXPECT_EQ(p.control->resetCounter, &updater.resetCounter);
    EXPECT_EQ(p.control->finishOnExactEnd, 1);
    EXPECT_EQ(p.control->flags & CharacterControl::kTakesInput, CharacterControl::kTakesInput);
    EXPECT_EQ(p.animation->isPlayer, 1);
    EXPECT_EQ(p.animation->orientation, p.orientation);

    // An override orientation is what the pose is written with.
    Perso& other = animated(5);
    // When an override orientation is set, the pose takes it instead of p.orientation; passing
    // false also leaves isPlayer at 0.
    other.overrideOrientation = orientationMatrix(0.0f, 10.0f, 0.0f);
    updater.startControl(5, graph, false);
    EXPECT_EQ(other.animation->isPlayer, 0);
    EXPECT_EQ(other.animation->orientation, *other.overrideOrientation);
}

TEST_F(CharacterUpdaterTest, ControlHostMovesAndTurnsTheCharacter) {
    Perso& p = animated(2);
    p.orientation = orientationMatrix(0.0f, 90.0f, 0.0f);
    p.heading = 350.0f;
    PersoControlHost control = hostFor(2);

    control.translate({0.0f, 0.0f, -10.0f});
    // translate turns the local step through the character's orientation, here a 90 degree yaw,
    // before adding it to the position.
    const std::array<float, 3> turned = transform({0.0f, 0.0f, -10.0f}, p.orientation);
    EXPECT_EQ(p.position, turned);

    control.addRotation({5.0f, 20.0f, 400.0f});
    EXPECT_EQ(p.pitch, 5.0f);
    // Heading wraps at 360: 350 + 20 = 370 gives 10. Pitch goes 0 + 5 = 5.
    EXPECT_FLOAT_EQ(p.heading, 10.0f);
    EXPECT_EQ(p.roll, 400.0f);  // roll is not wrapped

    updater.frameDelta = 2.0f;
    // rotatePerFrame scales by frameDelta: pitch 5 - 5*2 = -5 wraps to 355, and heading 10 - 10*2
    // = -10 wraps to 350.
    control.rotatePerFrame({-5.0f, -10.0f, 0.0f});
    EXPECT_FLOAT_EQ(p.pitch, 355.0f);
    EXPECT_FLOAT_EQ(p.heading, 350.0f);

    // A paused step or a frozen duel leaves the character where it is.
    const std::array<float, 3> before = p.position;
    // With a zero step, both translate and addRotation leave position and heading unchanged.
    updater.frameDelta = 0.0f;
    control.translate({1.0f, 1.0f, 1.0f});
    control.addRotation({1.0f, 1.0f, 1.0f});
    EXPECT_EQ(p.position, before);
    EXPECT_FLOAT_EQ(p.heading, 350.0f);
    control.rotatePerFrame({1.0f, 1.0f, 1.0f});  // times a zero step
    EXPECT_FLOAT_EQ(p.heading, 350.0f);
    updater.frameDelta = 1.0f;
    // A duel freeze stops rotatePerFrame and translate even with a normal step of 1.
    updater.duelFreeze = 1;
    control.rotatePerFrame({1.0f, 1.0f, 1.0f});
    control.translate({1.0f, 1.0f, 1.0f});
    EXPECT_FLOAT_EQ(p.heading, 350.0f);
    EXPECT_EQ(p.position, before);
}

// Mode 1 drops the Y part, giving (2,0,6). The active player with motionScaled halves it to
// (1,0,3). Mode 12 keeps all three axes. Mode 7 also copies the new position into
// previousPosition.
TEST_F(CharacterUpdaterTest, RootDisplacementByMode) {
    const struct {
        std::int32_t mode;
        bool scaled;  // the player approaching with a motion scale
        std::array<float, 3> position;
        std::array<float, 3> previous;
    } cases[] = {
        {1, false, {2, 0, 6}, {0, 0, 0}},
        {1, true, {1, 0, 3}, {0, 0, 0}},
        {12, false, {2, 4, 6}, {0, 0, 0}},
        {7, false, {2, 0, 6}, {2, 0, 6}},
    };
    for (const auto& c : cases) {
        Perso& p = animated(2);
        system.activate(2);
        p.mode = c.mode;
        updater.mdState.motionScaled = c.scaled ? 1 : 0;
        updater.mdState.motionScale = 0.5f;
        hostFor(2).moved({2.0f, 4.0f, 6.0f});
        EXPECT_EQ(p.position, c.position) << c.mode;
        EXPECT_EQ(p.previousPosition, c.previous) << c.mode;
        // Unloading resets the slot, so the next case starts again from the origin.
        system.unload(2);
    }

    // The motion scale is the player's only.
    Perso& other = animated(3);
    // Slot 3 was never activated, so motionScaled is ignored and the full horizontal step applies.
    other.mode = 1;
    updater.mdState.motionScaled = 1;
    hostFor(3).moved({2.0f, 4.0f, 6.0f});
    EXPECT_EQ(other.position, (std::array<float, 3>{2, 0, 6}));
}

TEST_F(CharacterUpdaterTest, LeavingTheVehicleDrivesItsCamera) {
    Perso& p = animated(2);
    // previousFrame is the time handed to animateSliderCamera.
    p.animation->previousFrame = 3.0f;
    host.sliderCamera = true;
    // Mode 8 with a slider camera calls leave, then fade mode 0, then hide, in that order. Mode 6
    // only enters. With no slider camera, mode 8 makes no host calls.
    p.mode = 8;
    hostFor(2).moved({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(host.calls, (std::vector<std::string>{"slider leave 3.000000", "fade 0", "hide"}));

    host.calls.clear();
    p.mode = 6;
    hostFor(2).moved({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(host.calls, (std::vector<std::string>{"slider enter 3.000000"}));

    host.calls.clear();
    host.sliderCamera = false;
    p.mode = 8;
    hostFor(2).moved({1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(CharacterUpdaterTest, ModeQueriesAndShootRequests) {
    Perso& p = animated(2);
    PersoControlHost control = hostFor(2);
    for (std::int32_t mode = 0; mode <= 20; ++mode) {
        p.mode = mode;
        // Modes 0, 4, 5, 9, 10 and 17 are the only non-animated ones in 0..20.
        const bool animatedMode = (mode >= 1 && mode <= 3) || (mode >= 6 && mode <= 8) || (mode >= 11 && mode <= 16) || mode > 17;
        EXPECT_EQ(control.animatedState(), animatedMode) << mode;
    }

    p.mode = 1;
    EXPECT_EQ(control.duelAnimation(), 0);
    p.mode = 2;
    EXPECT_EQ(control.duelAnimation(), 1);  // no fight index, no duel

    // In a walking mode a pending shot becomes the fire request; elsewhere only at a finish.
    p.mode = 1;
    updater.mdState.shootRequest = 1;
    control.shootRequestPending();
    EXPECT_EQ(updater.fireRequest, 1);
    EXPECT_EQ(updater.mdState.shootRequest, 0);
    // In mode 4 a pending shot is not turned into fireRequest; only finishShootRequest does that.
    p.mode = 4;
    updater.fireRequest = 0;
    updater.mdState.shootRequest = 1;
    control.shootRequestPending();
    EXPECT_EQ(updater.fireRequest, 0);
    control.finishShootRequest();
    EXPECT_EQ(updater.fireRequest, 1);

    // The attack animation sees the shot and may clear it.
    updater.mdState.shootRequest = 1;
    control.attackAnimationFinished();  // mode 4: not called
    EXPECT_TRUE(host.calls.empty());
    // The pending shot reaches the host as strike = true; the host writes back strikeAfter
    // (false), which clears shootRequest.
    control.finishAttackAnimation();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"attack strike"}));
    EXPECT_EQ(updater.mdState.shootRequest, 0);

    p.mode = 15;
    updater.mdState.shootRequest = 1;
    // Mode 15 counts as a finished combat animation and consumes the pending shot; mode 3 does
    // not.
    EXPECT_TRUE(control.combatCompleteAnimation());
    EXPECT_EQ(updater.mdState.shootRequest, 0);
    p.mode = 3;
    EXPECT_FALSE(control.combatCompleteAnimation());

    host.nextInput = 0x44;
    EXPECT_EQ(control.pollInput(), 0x44u);
    updater.frameDelta = 0.5f;
    EXPECT_EQ(control.frameDelta(), 0.5f);
}

TEST_F(CharacterUpdaterTest, ScriptCommandsQueueForThePlayerOnly) {
    animated(2);
    animated(3);
    system.activate(2);
    // Only the active slot 2 queues a command. An unknown name returns false and adds nothing, so
    // exactly one code, 14, is queued.
    EXPECT_TRUE(hostFor(2).script("MDJUMP0A"));
    EXPECT_FALSE(hostFor(3).script("MDJUMP0A"));
    EXPECT_FALSE(hostFor(2).script("none"));
    EXPECT_EQ(updater.mdQueue.codes, (std::vector<std::uint32_t>{14}));
}

TEST_F(CharacterUpdaterTest, MouseLookReadsTheStepsMouse) {
    animated(2);
    hostFor(2).mouseLook();
    // mouseLook reaches the host's GetMouseDeltas exactly once per call.
    EXPECT_EQ(host.callCounts, (Counts{{"GetMouseDeltas", 1}}));
}

}  // namespace
}  // namespace velmora::game
