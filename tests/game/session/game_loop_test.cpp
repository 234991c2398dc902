/*
 * Drives GameLoop::frame against recording hosts to pin down what one game step calls, in what
 * order, and what it leaves in the character updater's fields. RecordingLoopHost appends a name
 * for each host call. LoopFixture adds crowd and effects hooks that append to the same vector, so
 * one list shows the loop's own parts interleaved with host calls. The engine, graph, character
 * and file-queue recorders splice their first action into that list too. Other tests set updater
 * fields such as the game clock, hour count, fire and scene requests before a step and read them
 * after it.
 */
#include "game/session/game_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/characters/animation_state.h"
#include "game/characters/character_control.h"
#include "game/characters/character_updater.h"
#include "game/scene/area_transition.h"
#include "game/scene/async_files.h"
#include "game/script/scenario_zones.h"
#include "game/session/game_character_host.h"
#include "tests/game/characters/perso_system_fixture.h"

namespace velmora::game {
namespace {

// Returns whatever demo and follow the test sets and appends the name of every overridden call to
// calls, so whole expected sequences can be compared at once. addFireProjectile and drawTimerText
// also keep their arguments for later checks.
class RecordingLoopHost : public GameLoop::Host {
public:
    std::vector<std::string> calls;
    bool demo = false;
    bool follow = false;
    std::vector<Perso*> fired;
    std::vector<std::string> timerTexts;

    bool demoMode() override {
        calls.push_back("demoMode");
        return demo;
    }
    bool cameraFollowEnabled() override {
        calls.push_back("cameraFollowEnabled");
        return follow;
    }
    void pollInput() override { calls.push_back("pollInput"); }
    void updateCameraSystem() override { calls.push_back("updateCameraSystem"); }
    void updateProjectiles() override { calls.push_back("updateProjectiles"); }
    void updatePersoList() override { calls.push_back("updatePersoList"); }
    void addFireProjectile(Perso* perso) override {
        calls.push_back("addFireProjectile");
        fired.push_back(perso);
    }
    void updateObjectTimers() override { calls.push_back("updateObjectTimers"); }
    void updateCameraAudioSwitch() override { calls.push_back("updateCameraAudioSwitch"); }
    void placeSky() override { calls.push_back("placeSky"); }
    void flush2DRenderList() override { calls.push_back("flush2DRenderList"); }
    void endOfFrame() override { calls.push_back("endOfFrame"); }
    void drawTimerText(const std::string& text) override {
        calls.push_back("drawTimerText");
        timerTexts.push_back(text);
    }
    void updateAreaSlotObjectColors() override { calls.push_back("updateAreaSlotObjectColors"); }
};

// The game's character host, with the zone events the loop raises recorded instead of
// started.
struct ZoneRecordingHost : GameCharacterHost {
    std::vector<int> zoneEvents;
    // When set, the character step's first call to the host is noted there.
    std::vector<std::string>* calls = nullptr;
    void addZoneToScene(int address) override { zoneEvents.push_back(address); }
    void resetGridCellFlags() override {
        if (calls != nullptr) calls->push_back("characters");
        GameCharacterHost::resetGridCellFlags();
    }
};

// The scenario engine's way out, noting the save load that a pending slot asks for.
struct LoadRecordingEngineHost : ScenarioEngine::Host {
    // Must point to a live list before the engine asks for a save load, since loadScenarioFromSave
    // writes through it without a check.
    std::vector<std::string>* calls = nullptr;
    // Returns true so the load counts as done; the slot number itself is ignored.
    bool loadScenarioFromSave(int) override {
        calls->push_back("scenario engine");
        return true;
    }
};

// Member order matters: areaTransition, zones, characterHost, updater and host are built before
// loop, which is given references to them, and are destroyed after it.
struct LoopFixture : testfix::PersoSystemFixture {
    AreaTransition areaTransition{vm, slots};
    ScenarioZones zones;
    ZoneRecordingHost characterHost;
    CharacterUpdater updater{system, characterHost};
    RecordingLoopHost host;
    GameLoop loop{GameParts{world, vm, slots, graph, system, areaTransition, zones, updater, characterHost}, &host,
                  nullptr};

    // The world is pointed at the fixture's slots and transition before any step runs. The crowd
    // and effects hooks push into host.calls, which is how those two parts show their place
    // between host calls in the order lists.
    LoopFixture() {
        world.slots = &slots;
        world.transition = &areaTransition;
        loop.crowdUpdateHook = [this](float) { host.calls.push_back("crowd"); };
        loop.effectsUpdateHook = [this](float) { host.calls.push_back("effects"); };
    }

    // Loads the character in slot n and makes that slot the player, slot 0 by default.
    Perso& makePlayer(std::int32_t n = 0) {
        Perso& p = loaded(n);
        system.playerSlot = n;
        return p;
    }
};

// Built with neither a host nor a scenario host, the loop falls back to its own defaultHost and
// engine mode 1. Leaving the inner scope must clear every pointer and callback the loop installed
// on the world, character host and graph. The checks after the block read them while the heap-held
// fixture is still alive.
TEST(GameLoop, ConstructionHooksTheLoopInAndTeardownUnhooksIt) {
    auto fixture = std::make_unique<testfix::PersoSystemFixture>();
    AreaTransition transition{fixture->vm, fixture->slots};
    ScenarioZones zones;
    GameCharacterHost characterHost;
    CharacterUpdater updater{fixture->system, characterHost};
    {
        GameLoop loop{GameParts{fixture->world, fixture->vm, fixture->slots, fixture->graph, fixture->system, transition,
                                zones, updater, characterHost},
                      nullptr, nullptr};
        EXPECT_EQ(loop.host, &loop.defaultHost);
        EXPECT_EQ(fixture->world.listener, &loop.listener);
        EXPECT_EQ(loop.engine.mode, 1);
        EXPECT_EQ(characterHost.scenarioEngine, &loop.engine);
        EXPECT_EQ(characterHost.characterGlobals, &updater);
        EXPECT_EQ(fixture->system.zoneGrid, &zones.grid);
        EXPECT_TRUE(static_cast<bool>(fixture->graph.zonesChangedListener));
        EXPECT_TRUE(static_cast<bool>(fixture->graph.scriptSlotReleased));
        loop.frame(1.0f);
        EXPECT_EQ(loop.stepCount, 1u);
    }
    EXPECT_EQ(fixture->world.listener, nullptr);
    EXPECT_EQ(characterHost.scenarioEngine, nullptr);
    EXPECT_EQ(characterHost.persoSystem, nullptr);
    EXPECT_FALSE(static_cast<bool>(fixture->graph.zonesChangedListener));
    EXPECT_FALSE(static_cast<bool>(fixture->graph.scriptSlotReleased));
}

TEST(GameLoop, StepRunsItsPartsInOrder) {
    // The order with camera follow off; driving differs only by updateCameraSystem right after
    // cameraFollowEnabled.
    const std::vector<std::string> walking = {
        "demoMode",           "pollInput",          "updateProjectiles",       "crowd",
        "updatePersoList",    "cameraFollowEnabled", "updateObjectTimers",     "updateCameraAudioSwitch",
        "effects",            "placeSky",           "flush2DRenderList",       "endOfFrame",
        "updateAreaSlotObjectColors"};
    const std::vector<std::string> driving = {
        "demoMode",           "pollInput",          "updateProjectiles",  "crowd",
        "updatePersoList",    "cameraFollowEnabled", "updateCameraSystem", "updateObjectTimers",
        "updateCameraAudioSwitch", "effects",       "placeSky",           "flush2DRenderList",
        "endOfFrame",         "updateAreaSlotObjectColors"};
    struct Case {
        bool follow;
        float dt;
        const std::vector<std::string>* expected;
    };
    // A zero-length step with follow on skips the camera system, so it yields exactly the walking
    // order.
    const std::vector<std::string> drivingPaused = walking;
    for (const Case& c : {Case{false, 1.0f, &walking}, Case{true, 1.0f, &driving}, Case{true, 0.0f, &drivingPaused}}) {
        LoopFixture f;
        f.host.follow = c.follow;
        // Non-zero beforehand so the check below shows the step resets it to 0; frameDelta is
        // likewise set to the step's dt.
        f.updater.menuChoice = 3;
        f.loop.frame(c.dt);
        EXPECT_EQ(f.host.calls, *c.expected) << "follow " << c.follow << " dt " << c.dt;
        EXPECT_EQ(f.updater.menuChoice, 0);
        EXPECT_EQ(f.updater.frameDelta, c.dt);
    }
}

// The parts that are not the host's show through what each does first: the scenario engine
// loads a pending save slot, the scene graph ends a script binding, the character step
// resets the grid flags, the file queue finishes a queued file, the timer draws its text.
TEST(GameLoop, EngineGraphCharactersFileQueueAndTimerRunInTheirPlaces) {
    LoopFixture f;
    std::vector<std::string>& calls = f.host.calls;
    // Declared after f, so it is destroyed before the loop; wrapped is cleared again at the end of
    // the test for that reason.
    LoadRecordingEngineHost engineHost;
    engineHost.calls = &calls;
    f.loop.scenarioHost.wrapped = &engineHost;
    // A pending save slot makes the engine call loadScenarioFromSave right after pollInput, ahead
    // of the scene graph.
    f.loop.engine.pendingSaveSlot = 2;
    formats::ScxObject ended;
    // An inactive object bound in binding 0 makes the scene graph end that binding and call
    // scriptSlotReleased.
    ended.active = 0;
    f.graph.bindings[0].object = &ended;
    f.graph.scriptSlotReleased = [&](std::int32_t) { calls.push_back("scene graph"); };
    f.characterHost.calls = &calls;
    AsyncFiles files;
    files.setChunkSize(1);
    files.sizeOf = [](const std::string&) { return 10u; };
    ASSERT_TRUE(files.queueFile("SOUNDS/x.adp", [&] { calls.push_back("file queue"); }, nullptr));
    f.loop.asyncFiles = &files;
    // A chronometer at one second; the clock takes its stride in this step, after the timer.
    f.world.timer = GameTimer{GameTimer::kShown, 600000, f.updater.gameClock - 1000};
    // 4.5 plus this step's 1.0 gives 5.5, enough for one stride of 5 ticks. The stride adds 166 to
    // the clock, so 2000000 becomes 2000166.
    f.updater.clockTicks = 4.5f;

    f.loop.frame(1.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "demoMode", "pollInput", "scenario engine", "scene graph", "updateProjectiles", "crowd",
                         "updatePersoList", "cameraFollowEnabled", "characters", "updateObjectTimers",
                         "updateCameraAudioSwitch", "effects", "placeSky", "flush2DRenderList", "endOfFrame",
                         "file queue", "drawTimerText", "updateAreaSlotObjectColors"}));
    EXPECT_EQ(f.host.timerTexts, std::vector<std::string>{" 0:01:00"});
    EXPECT_EQ(f.updater.gameClock, 2000166);
    // engineHost dies before f, so the loop must no longer refer to it during f's teardown.
    f.loop.scenarioHost.wrapped = nullptr;
}

// The hour count follows the clock's integer hour, truncated toward zero, across the one
// stride a step takes: a clock up to a stride short of an hour reaches it, one more
// millisecond short does not.
TEST(GameLoop, TheStrideThatReachesAnHourCountsIt) {
    constexpr std::int32_t kHour = 3600000;
    struct Case {
        std::int32_t clock;
        std::int32_t addedHours;
    };
    // Every clock gains 166 in the step. kHour-166 lands exactly on the hour and counts, while
    // kHour-167 stops one short. -kHour moves to -kHour+166, whose truncated hour is 0 rather than
    // -1, so it counts. -kHour-166 ends on -kHour, still hour -1, so it does not.
    for (const Case& c : {Case{kHour - 167, 0}, Case{kHour - 166, 1}, Case{kHour - 1, 1}, Case{kHour, 0},
                          Case{2 * kHour - 166, 1}, Case{-166, 0}, Case{-kHour, 1}, Case{-kHour - 166, 0}}) {
        LoopFixture f;
        f.updater.hourLength = kHour;
        f.updater.hours = 10;
        f.updater.gameClock = c.clock;
        // 5.0 plus 0.5 gives exactly one stride.
        f.updater.clockTicks = 5.0f;
        f.loop.frame(0.5f);
        EXPECT_EQ(f.updater.hours, 10 + c.addedHours) << c.clock;
        EXPECT_EQ(f.updater.gameClock, c.clock + 166) << c.clock;
    }
}

// Demo mode is read from the host during the step and passed on to both the scenario host and the
// character host. After that, a scene transition logs no error.
TEST(GameLoop, DemoModeReachesTheScenarioHostAndCharacterHostAndSkipsTransitions) {
    LoopFixture f;
    f.host.demo = true;
    f.loop.frame(1.0f);
    EXPECT_TRUE(f.loop.scenarioHost.demo);
    EXPECT_TRUE(f.characterHost.demoMode);
    f.loop.transitionScene(3);
    EXPECT_TRUE(f.loop.errors().empty());
}

TEST(GameLoop, GameClockTakesOneStridePerStepAndCountsHours) {
    LoopFixture f;
    EXPECT_EQ(f.updater.gameClock, 2000000);
    EXPECT_EQ(f.updater.hours, 52);
    // From an empty accumulator, 12 ticks in and one stride of 5 out leaves 7. A step takes only
    // one stride however large dt is.
    f.loop.frame(12.0f);
    EXPECT_EQ(f.updater.gameClock, 2000166);
    EXPECT_FLOAT_EQ(f.updater.clockTicks, 7.0f);
    EXPECT_EQ(f.updater.hours, 52);

    // A paused step still takes a stride from what the accumulator holds.
    f.loop.frame(0.0f);
    EXPECT_EQ(f.updater.gameClock, 2000332);
    EXPECT_FLOAT_EQ(f.updater.clockTicks, 2.0f);
    // The 2 ticks left are below a stride, so the clock stays at 2000332.
    f.loop.frame(0.0f);
    EXPECT_EQ(f.updater.gameClock, 2000332);

    // Calls updateGameClock directly with frameDelta 0. The first stride carries the clock from
    // 3599900 to 3600066 and the hour count rises to 53. The second stride stays inside that hour
    // and adds nothing.
    f.updater.gameClock = 3600000 - 100;
    f.updater.clockTicks = 5.5f;
    f.updater.frameDelta = 0.0f;
    f.loop.updateGameClock();
    EXPECT_EQ(f.updater.hours, 53);
    f.updater.clockTicks = 5.5f;
    f.loop.updateGameClock();
    EXPECT_EQ(f.updater.hours, 53);

    // A zero hour length turns hour counting off rather than dividing by it, so hours stays 53
    // even with ticks for a stride available.
    f.updater.hourLength = 0;
    f.updater.clockTicks = 6.0f;
    f.loop.updateGameClock();
    EXPECT_EQ(f.updater.hours, 53);
}

// With no player the request still fires once, passing nullptr, and is cleared to 0. Once slot 4
// is made the player, the projectile is fired for that character.
TEST(GameLoop, FireRequestFiresOnceWithThePlayerOrNull) {
    LoopFixture f;
    f.updater.fireRequest = 1;
    f.loop.frame(1.0f);
    ASSERT_EQ(f.host.fired.size(), 1u);
    EXPECT_EQ(f.host.fired[0], nullptr);
    EXPECT_EQ(f.updater.fireRequest, 0);

    Perso& player = f.makePlayer(4);
    f.updater.fireRequest = 1;
    f.loop.frame(1.0f);
    ASSERT_EQ(f.host.fired.size(), 2u);
    EXPECT_EQ(f.host.fired[1], &player);
}

// With no player, both fields are kept for a later step. Once there is one, the request is
// consumed and the target reset to -1. The transition may log errors in this bare fixture, but
// each must start with the TransitionScene(7) prefix.
TEST(GameLoop, SceneRequestWaitsForAPlayerAndTransitionsWithoutAControl) {
    LoopFixture f;
    f.updater.sceneRequest = 2;
    f.updater.sceneTarget = 7;
    f.loop.frame(1.0f);
    EXPECT_EQ(f.updater.sceneRequest, 2);
    EXPECT_EQ(f.updater.sceneTarget, 7);

    f.makePlayer();
    f.loop.frame(1.0f);
    EXPECT_EQ(f.updater.sceneRequest, 0);
    EXPECT_EQ(f.updater.sceneTarget, -1);
    for (const std::string& e : f.loop.errors()) EXPECT_EQ(e.rfind("TransitionScene(7): ", 0), 0u) << e;
}

TEST(GameLoop, SceneRequestWaitsWhileThePlayerIsInTheTableThatRaisedIt) {
    LoopFixture f;
    Perso& player = f.makePlayer();
    formats::CtlFile graph;
    formats::ThreeDoModel model;
    AnimationState animation{model};
    // The control keeps references to these locals, which are declared after f and so die before
    // it; the control is therefore reset at the end of the test.
    PersoControlHost controlHost{f.updater, 0};
    player.control = std::make_unique<CharacterControl>(graph, animation, controlHost);
    player.control->current.table = 2;
    f.updater.sceneRequest = 3;
    f.updater.sceneTarget = 4;
    // While the control's current table is 2, the request with value 3 stays pending over all
    // three steps. Changing the table to 5 lets the next step consume it.
    for (int i = 0; i < 3; ++i) f.loop.frame(1.0f);
    EXPECT_EQ(f.updater.sceneRequest, 3);
    EXPECT_EQ(f.updater.sceneTarget, 4);
    player.control->current.table = 5;
    f.loop.frame(1.0f);
    EXPECT_EQ(f.updater.sceneRequest, 0);
    EXPECT_EQ(f.updater.sceneTarget, -1);
    player.control.reset();
}

TEST(GameLoop, VisibleTimerDrawsItsTextAndExpiryRaisesTheZoneEvent) {
    LoopFixture f;
    // This counting-down, shown timer has run out by the first step, which draws its text and
    // raises kTimerExpiredZone once. The next step draws the text again but raises no second
    // event.
    f.world.timer = GameTimer{GameTimer::kCountsDown | GameTimer::kShown, 1000, 2000000 - 2000};
    f.loop.frame(1.0f);
    ASSERT_EQ(f.host.timerTexts.size(), 1u);
    EXPECT_EQ(f.characterHost.zoneEvents, std::vector<int>{GameLoop::kTimerExpiredZone});
    f.loop.frame(1.0f);
    EXPECT_EQ(f.characterHost.zoneEvents.size(), 1u);
    EXPECT_EQ(f.host.timerTexts.back(), " 0:01:00");
}

TEST(GameLoop, ShowBitmapForANonPausingScreenSetsTheResultButDoesNotPause) {
    // The arguments after the screen code give the scene target 5, object list 2 and result
    // variable 9, as the checks read them. Screens 31, 33 and 34 apply those but open no screen,
    // leave the player's mode at 0 and keep worldBehindScreens at 1. Only 12 opens the screen,
    // puts the player in kScreenPauseMode and clears worldBehindScreens.
    for (int screen : {31, 33, 34, 12}) {
        LoopFixture f;
        Perso& player = f.makePlayer();
        std::vector<int> lists;
        std::vector<int> opened;
        f.characterHost.setObjectListHook = [&](int list) { lists.push_back(list); };
        f.characterHost.openScreenHook = [&](int code, int, int) { opened.push_back(code); };
        EXPECT_TRUE(f.world.listener->showI2DBitmap(screen, 5, 2, 9));
        EXPECT_EQ(f.loop.engine.pendingVariable, 9);
        EXPECT_EQ(lists, std::vector<int>{2});
        EXPECT_EQ(f.updater.sceneTarget, 5);
        // The screen result is reset to -1 whichever screen is shown.
        EXPECT_EQ(f.updater.screenResult, -1);
        const bool pauses = screen == 12;
        EXPECT_EQ(opened.size(), pauses ? 1u : 0u) << screen;
        EXPECT_EQ(player.mode, pauses ? GameCharacterHost::kScreenPauseMode : 0) << screen;
        EXPECT_EQ(f.updater.worldBehindScreens, pauses ? 0 : 1) << screen;
    }
}

TEST(GameLoop, ShowBitmapWithoutResultVariableOrListLeavesThemAlone) {
    LoopFixture f;
    int listCalls = 0;
    f.characterHost.setObjectListHook = [&](int) { ++listCalls; };
    // A target of 255 and a list of -1 are both taken as none: no list is set and sceneTarget
    // keeps its -1.
    EXPECT_TRUE(f.world.listener->showI2DBitmap(12, 255, -1, 1));
    EXPECT_EQ(listCalls, 0);
    EXPECT_EQ(f.updater.sceneTarget, -1);
}

}  // namespace
}  // namespace velmora::game
