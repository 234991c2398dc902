/*
 * Tests the host that character code calls for input, camera, HUD, duel, screen pauses and script
 * states. A host with no collaborators counts each call by name in callCounts and gives a neutral
 * answer; a set hook replaces the counting, and clearHooks brings the counting back. HostFixture
 * wires the host into a GameLoop next to a CharacterUpdater, so a test can call the host and then
 * read the updater fields it changed: screenPause, screenResult, inputMask, worldBehindScreens,
 * sceneTarget and cameraRequest. Recording subclasses of Duel and Hud keep, as text, which of
 * their methods the host reached and with what arguments.
 */
#include "game/session/game_character_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/characters/camera_system.h"
#include "game/characters/character_updater.h"
#include "game/combat/duel.h"
#include "game/scene/area_transition.h"
#include "game/screens/hud.h"
#include "game/script/scenario_zones.h"
#include "game/session/game_loop.h"
#include "tests/game/characters/camera_test_host.h"
#include "tests/game/characters/perso_system_fixture.h"

namespace velmora::game {
namespace {

// The character system with the instruction counts of the characters' scene-script
// objects given by the test (a script that still runs, one that has just ended).
class ScriptedPersos : public PersoSystem {
public:
    using PersoSystem::PersoSystem;
    // The count handed back for every character's script object: 0 makes a script look finished, a
    // positive value makes it still running.
    std::int32_t remaining = 0;

protected:
    // Both arguments are ignored, so every area and object gets the same count.
    std::int32_t scriptObjectInstructions(std::int32_t, std::int32_t) const override { return remaining; }
};

// Keeps the order of the duel calls the host makes; gauges is the answer afterCharacters gives,
// which decides whether the host then draws the fighters' gauges.
class RecordingDuel : public Duel {
public:
    bool gauges = false;
    std::vector<std::string> calls;
    void updateDuelAI(Perso&) override { calls.push_back("updateDuelAI"); }
    // Records the call before answering, so a call with a false answer still shows in the list.
    bool afterCharacters() override {
        calls.push_back("afterCharacters");
        return gauges;
    }
};

// Each override appends its name and arguments as one string, so a test compares the whole HUD
// traffic, arguments included, in one expectation.
class RecordingHud : public Hud {
public:
    std::vector<std::string> calls;
    void onStatChange(int s, int a, int b) override {
        calls.push_back("onStatChange " + std::to_string(s) + " " + std::to_string(a) + " " + std::to_string(b));
    }
    void initializeGauges() override { calls.push_back("initializeGauges"); }
    // All four values are recorded; the two-argument drawHudBar(500, 1000) arrives here as
    // "drawBar 500 1000 0 1", so that form supplies 0 and 1 for the last two.
    void drawBar(int v, int l, int r, int k) override {
        calls.push_back("drawBar " + std::to_string(v) + " " + std::to_string(l) + " " + std::to_string(r) + " " +
                        std::to_string(k));
    }
    void drawCharacterGauges(int a, int b) override {
        calls.push_back("drawCharacterGauges " + std::to_string(a) + " " + std::to_string(b));
    }
    void updateActiveGauge() override { calls.push_back("updateActiveGauge"); }
};

// The host wired as the session wires it: the frame loop gives it its links.
struct HostFixture : testfix::SceneSlotsFixture {
    // Members are built in declaration order and each later one takes earlier ones by reference
    // (graph takes scripts, system takes graph and models, updater takes system and host), so
    // moving one above what it uses would hand it an object not yet built.
    testfix::NoScripts scripts;
    SceneGraph graph{scripts, nullptr};
    testfix::NoModels models;
    // slots, scenario, vm and world come from the base fixture.
    ScriptedPersos system{graph, slots, scenario, models};
    AreaTransition areaTransition{vm, slots};
    ScenarioZones zones;
    GameCharacterHost host;
    CharacterUpdater updater{system, host};
    // The loop receives every part, host and updater included; tests reach its scenario engine
    // through loop.engine to set the pending variable.
    GameLoop loop{GameParts{world, vm, slots, graph, system, areaTransition, zones, updater, host}, nullptr, nullptr};
    std::vector<std::string> hooks;

    // Runs after all members are built, pointing the fixture's world at the fixture's own slots.
    HostFixture() { world.slots = &slots; }

    // Marks the slot loaded and makes it the player slot; a test that leaves this out runs with no
    // player.
    Perso& player(std::int32_t n = 0) {
        Perso& p = system.persos[static_cast<std::size_t>(n)];
        p.state = kPersoLoaded;
        system.playerSlot = n;
        return p;
    }
    // Turns screen opening and voice pausing into strings in hooks, so a test checks their order;
    // without these hooks the host would only count the calls.
    void recordScreens() {
        host.openScreenHook = [this](int c, int a, int b) {
            hooks.push_back("open " + std::to_string(c) + " " + std::to_string(a) + " " + std::to_string(b));
        };
        host.pauseVoicesHook = [this](bool pause) { hooks.push_back(pause ? "pause" : "resume"); };
    }
};

// Polling an empty queue gives 0; a queue hands out one mask per poll and, once drained, keeps
// giving the last one (5, 7, 7). Mouse deltas are taken one entry at a time and read as zero when
// none is left.
TEST(GameCharacterHost, InputQueuesHandOutOneEntryPerPollAndRepeatTheLastMask) {
    GameCharacterHost host;
    EXPECT_EQ(host.pollInputDevices(), 0u);
    host.inputQueue = {5, 7};
    EXPECT_EQ(host.pollInputDevices(), 5u);
    EXPECT_EQ(host.pollInputDevices(), 7u);
    EXPECT_EQ(host.pollInputDevices(), 7u);

    // Starting at 9 shows that an empty mouse queue writes zeros instead of leaving the arguments
    // as they were.
    int dx = 9;
    int dy = 9;
    host.mouseDeltas(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    host.mouseQueue = {{3, -4}};
    host.mouseDeltas(dx, dy);
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, -4);
    host.mouseDeltas(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    // Input polling is never counted, whether or not a queue is set.
    EXPECT_TRUE(host.callCounts.empty());
}

// Every operation of a host with no collaborator: what it counts (nothing for the empty
// name) and, where it answers, the neutral answer.
TEST(GameCharacterHost, MissingCollaboratorsFallBackToTheCountedDefaults) {
    // Shared by reference with the cases that take a character; each case still gets a fresh host.
    Perso perso;
    struct Case {
        // The name the call must count once; an empty string means the call counts nothing. Names
        // can carry a value: setMusicVolumeTarget(3) counts "g_nMusicVolumeTarget = 10" and 0
        // counts "... = 0".
        const char* counted;
        std::function<void(GameCharacterHost&)> call;
    };
    const std::vector<Case> cases = {
        {"DispatchObjectTick", [](GameCharacterHost& h) { h.dispatchObjectTick(); }},
        {"GetCameraMode", [](GameCharacterHost& h) { EXPECT_EQ(h.cameraMode(), 0); }},
        {"", [](GameCharacterHost& h) { EXPECT_EQ(h.cameraPivotBindMode(), 0); }},
        {"", [](GameCharacterHost& h) { EXPECT_EQ(h.cameraOffset(), (std::array<float, 3>{})); }},
        {"", [](GameCharacterHost& h) { h.setCameraOffset({1.0f, 2.0f, 3.0f}); }},
        {"SetCameraMode", [](GameCharacterHost& h) { h.setCameraMode(CameraModeRequest{}); }},
        {"SetScreenFadeMode", [](GameCharacterHost& h) { h.setScreenFadeMode(1); }},
        {"", [](GameCharacterHost& h) { EXPECT_FALSE(h.sliderCameraExists()); }},
        {"", [](GameCharacterHost& h) { h.animateSliderCamera(true, 1.0f); }},
        {"", [&](GameCharacterHost& h) { h.setPersoVisibility(perso, false); }},
        {"SuspendCameraUpdate", [](GameCharacterHost& h) { h.suspendCameraUpdate(); }},
        {"SetCameraFlag", [](GameCharacterHost& h) { h.setCameraFlag(4, true); }},
        {"UpdateHudGaugesOnStatChange", [](GameCharacterHost& h) { h.hudGaugesChanged(1, 2, 3); }},
        {"", [](GameCharacterHost& h) { h.addZoneToScene(4); }},
        {"", [](GameCharacterHost& h) { h.addZoneToSceneForPerso(4, 1); }},
        {"InitializeHudGauges", [](GameCharacterHost& h) { h.initializeHudGauges(); }},
        {"DrawHudBar", [](GameCharacterHost& h) { h.drawHudBar(1, 2); }},
        {"DrawHudBar", [](GameCharacterHost& h) { h.drawHudBarAt(1, 2, 3, 4); }},
        {"PauseAllVoices", [](GameCharacterHost& h) { h.pauseVoices(true); }},
        {"ResumeAllVoices", [](GameCharacterHost& h) { h.pauseVoices(false); }},
        {"g_nMusicVolumeTarget = 10", [](GameCharacterHost& h) { h.setMusicVolumeTarget(3); }},
        {"g_nMusicVolumeTarget = 0", [](GameCharacterHost& h) { h.setMusicVolumeTarget(0); }},
        {"DisplayTextMessage", [](GameCharacterHost& h) { h.displayTextMessage(2); }},
        {"", [&](GameCharacterHost& h) { h.sneakMode(perso); }},
        {"ExecuteMdActionCommand", [&](GameCharacterHost& h) { EXPECT_FALSE(h.actionNearby(perso)); }},
        {"FindNearestSceneObject",
         [&](GameCharacterHost& h) {
             // All three start at 5 so the test sees what the default writes: index and distance
             // become -1, preference is left at 5.
             int index = 5;
             float distance = 5.0f;
             float preference = 5.0f;
             h.findNearestSceneObject(perso, index, distance, preference, 0);
             EXPECT_EQ(index, -1);
             EXPECT_EQ(distance, -1.0f);
             EXPECT_EQ(preference, 5.0f);
         }},
        {"MoveCharacterTowardTarget", [&](GameCharacterHost& h) { EXPECT_EQ(h.moveTowardSceneObject(perso, 1, 2), 0); }},
        {"TryClimbLedge", [&](GameCharacterHost& h) { h.climbLedge(perso); }},
        {"", [](GameCharacterHost& h) { EXPECT_FALSE(h.scenarioActive4()); }},
        {"AttachObjectRecordToPersoRef", [&](GameCharacterHost& h) { h.attachObjectRecord(perso, 1); }},
        {"DetachObjectRecordFromPersoRef", [&](GameCharacterHost& h) { h.detachObjectRecord(perso, 1); }},
        {"QueryInventoryRecord", [](GameCharacterHost& h) { h.showObjectDescription(1); }},
        {"ReleaseSceneRecordCommand", [&](GameCharacterHost& h) { EXPECT_FALSE(h.putSink(perso)); }},
        {"SpawnAttachedScenarioObject", [&](GameCharacterHost& h) { h.spawnAttachedObject(perso); }},
        {"EnterSliderInterfaceMode", [&](GameCharacterHost& h) { EXPECT_FALSE(h.prepareSlider(perso)); }},
        {"", [&](GameCharacterHost& h) { h.openSliderScreen(perso); }},
        {"ExitSliderInterfaceMode", [&](GameCharacterHost& h) { h.exitSlider(perso); }},
        {"", [](GameCharacterHost& h) { h.resetGridCellFlags(); }},
        {"", [&](GameCharacterHost& h) { h.duelAI(perso); }},
        {"UpdatePlayerCharacter", [&](GameCharacterHost& h) { h.playerCharacter(perso); }},
        {"",
         [&](GameCharacterHost& h) {
             // Starts true and stays true, so the default leaves the flag alone; the hook test
             // shows a hook can clear it.
             bool strike = true;
             h.updateAttackAnimation(perso, strike);
             EXPECT_TRUE(strike);
         }},
        {"", [&](GameCharacterHost& h) { h.scriptState(perso); }},
        {"ReinitCharacterSceneState", [&](GameCharacterHost& h) { h.sceneReinit(perso); }},
        {"", [&](GameCharacterHost& h) { h.scriptStateMachine(perso); }},
        {"UpdateCutsceneSequence", [&](GameCharacterHost& h) { h.cutscene(perso); }},
        {"", [&](GameCharacterHost& h) { h.scanScenarioZones(perso); }},
        {"UpdateChildVoices", [&](GameCharacterHost& h) { h.updateChildVoices(perso); }},
        {"UpdateTextMenu", [](GameCharacterHost& h) { h.updateTextMenu(1, 2); }},
        {"", [&](GameCharacterHost& h) { h.afterCharacters(perso); }},
        {"", [&](GameCharacterHost& h) { h.resumeGame(perso); }},
        {"", [](GameCharacterHost& h) { h.flushPendingI2DBitmap(); }},
        {"", [](GameCharacterHost& h) { h.pauseForScreen(5, 1, 2); }},
    };
    // A new host per case keeps one case's counts from showing up in the next.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        GameCharacterHost host;
        cases[i].call(host);
        const std::string counted = cases[i].counted;
        if (counted.empty()) {
            EXPECT_TRUE(host.callCounts.empty()) << "case " << i;
        } else {
            // An exact map: the one expected name with count 1, and no other name counted.
            EXPECT_EQ(host.callCounts, (std::map<std::string, std::uint64_t>{{counted, 1}})) << "case " << i;
        }
        // No default may record an error, including those that answer false or -1.
        EXPECT_TRUE(host.errors.empty()) << "case " << i;
    }
}

TEST(GameCharacterHost, SetHooksAreCalledInsteadOfCounting) {
    GameCharacterHost host;
    Perso perso;
    std::vector<std::string> calls;
    // Every hook appends one word here, so the final list shows both that each hook ran and in
    // which order.
    auto record = [&](const char* name) { calls.emplace_back(name); };
    host.dispatchObjectTickHook = [&] { record("tick"); };
    host.setScreenFadeModeHook = [&](int) { record("fade"); };
    host.pauseVoicesHook = [&](bool) { record("voices"); };
    host.setMusicVolumeTargetHook = [&](int) { record("music"); };
    host.displayTextMessageHook = [&](int) { record("message"); };
    // Writes through the index reference; the check after the call shows the host hands the
    // caller's own variable to the hook.
    host.findNearestSceneObjectHook = [&](Perso&, int& i, float&, float&, int) {
        i = 7;
        record("nearest");
    };
    host.moveTowardSceneObjectHook = [&](Perso&, int, int) {
        record("toward");
        return 3;
    };
    host.climbLedgeHook = [&](Perso&) {
        record("ledge");
        return true;
    };
    host.attachObjectRecordHook = [&](Perso&, int) { record("attach"); };
    host.detachObjectRecordHook = [&](Perso&, int) { record("detach"); };
    host.showObjectDescriptionHook = [&](int) { record("describe"); };
    host.putSinkHook = [&](Perso&) {
        record("sink");
        return true;
    };
    host.spawnAttachedObjectHook = [&](Perso&) { record("spawn"); };
    host.prepareSliderHook = [&](Perso&) {
        record("prepare");
        return true;
    };
    host.exitSliderHook = [&](Perso&) { record("exit"); };
    host.playerCharacterHook = [&](Perso&) { record("player"); };
    // Clears the caller's flag, which the later check sees as false, so the host passes the
    // reference through to the hook.
    host.updateAttackAnimationHook = [&](Perso&, bool& strike) {
        strike = false;
        record("attack");
    };
    host.cutsceneHook = [&](Perso&) { record("cutscene"); };
    host.updateChildVoicesHook = [&](Perso&) { record("childVoices"); };
    host.sliderCameraExistsHook = [&] {
        record("sliderExists");
        return true;
    };
    host.animateSliderCameraHook = [&](bool, float) { record("animate"); };

    host.dispatchObjectTick();
    host.setScreenFadeMode(1);
    host.pauseVoices(true);
    host.setMusicVolumeTarget(10);
    host.displayTextMessage(1);
    int index = -1;
    float distance = 0.0f;
    float preference = 0.0f;
    host.findNearestSceneObject(perso, index, distance, preference, 0);
    EXPECT_EQ(index, 7);
    EXPECT_EQ(host.moveTowardSceneObject(perso, 1, 1), 3);
    host.climbLedge(perso);
    host.attachObjectRecord(perso, 1);
    host.detachObjectRecord(perso, 0);
    host.showObjectDescription(1);
    EXPECT_TRUE(host.putSink(perso));
    host.spawnAttachedObject(perso);
    EXPECT_TRUE(host.prepareSlider(perso));
    host.exitSlider(perso);
    host.playerCharacter(perso);
    bool strike = true;
    host.updateAttackAnimation(perso, strike);
    EXPECT_FALSE(strike);
    host.cutscene(perso);
    host.updateChildVoices(perso);
    EXPECT_TRUE(host.sliderCameraExists());
    host.animateSliderCamera(false, 0.5f);

    EXPECT_EQ(calls, (std::vector<std::string>{"tick", "fade", "voices", "music", "message", "nearest", "toward",
                                               "ledge", "attach", "detach", "describe", "sink", "spawn", "prepare",
                                               "exit", "player", "attack", "cutscene", "childVoices", "sliderExists",
                                               "animate"}));
    // With a hook in place nothing is counted, not even alongside the hook call.
    EXPECT_TRUE(host.callCounts.empty());

    // After clearHooks the same call falls back to counting under its name.
    host.clearHooks();
    host.dispatchObjectTick();
    EXPECT_EQ(host.callCounts["DispatchObjectTick"], 1u);
}

// Codes 31, 33 and 34 do nothing at all; any other code pauses voices once, opens the screen, sets
// screenPause to kPaused and worldBehindScreens to 0, stores the player's mode, moves the player
// to mode 9 and sets the input mask to 8255.
TEST(GameCharacterHost, ScreenPauseIgnoresTheNonPausingCodesAndPausesVoicesOnce) {
    HostFixture f;
    f.recordScreens();
    Perso& player = f.player();
    player.mode = 4;

    for (int code : {31, 33, 34}) f.host.pauseForScreen(code, 1, 2);
    EXPECT_TRUE(f.hooks.empty());
    EXPECT_EQ(player.mode, 4);
    EXPECT_EQ(f.updater.screenPause, 0);
    EXPECT_EQ(f.updater.worldBehindScreens, 1);

    // The voices are paused before the screen is opened.
    f.host.pauseForScreen(12, 1, 2);
    EXPECT_EQ(f.hooks, (std::vector<std::string>{"pause", "open 12 1 2"}));
    EXPECT_EQ(f.updater.screenPause, GameCharacterHost::kPaused);
    EXPECT_EQ(f.updater.worldBehindScreens, 0);
    EXPECT_EQ(player.mode, 9);
    EXPECT_EQ(player.savedMode, 4);
    EXPECT_EQ(f.updater.inputMask, 8255u);

    // Already paused: the voices are not paused again, the rest still happens, and the
    // mode saved before the first pause is kept.
    f.hooks.clear();
    // Cleared so the second call can be seen setting the mask again.
    f.updater.inputMask = 0;
    f.host.pauseForScreen(5, -1, 3);
    EXPECT_EQ(f.hooks, (std::vector<std::string>{"open 5 -1 3"}));
    EXPECT_EQ(player.mode, 9);
    EXPECT_EQ(player.savedMode, 4);
    EXPECT_EQ(f.updater.inputMask, 8255u);
}

TEST(GameCharacterHost, ScreenPauseNeedsAPlayer) {
    HostFixture f;
    f.recordScreens();
    // No player was made, so nothing opens and screenPause stays 0.
    f.host.pauseForScreen(12, -1, -1);
    EXPECT_TRUE(f.hooks.empty());
    EXPECT_EQ(f.updater.screenPause, 0);
}

// With a held object, sneakMode hands the player, not the character it was given, to putSink and
// does nothing else; without one it selects list 0, clears the message, pauses voices, opens
// screen 9 and sets screenResult to -1.
TEST(GameCharacterHost, SneakModeWithAHeldObjectOnlyUsesTheObject) {
    HostFixture f;
    f.recordScreens();
    Perso& player = f.player();
    player.heldObject = 3;
    f.host.putSinkHook = [&](Perso& p) {
        f.hooks.push_back(&p == &player ? "sink player" : "sink other");
        return true;
    };
    f.host.selectObjectListHook = [&](int list) { f.hooks.push_back("list " + std::to_string(list)); };
    f.host.clearMessageHook = [&] { f.hooks.push_back("clear"); };
    // A character outside the system, so the hook's check tells whether the host used the argument
    // or the player.
    Perso other;
    f.host.sneakMode(other);
    EXPECT_EQ(f.hooks, std::vector<std::string>{"sink player"});
    EXPECT_EQ(f.updater.screenPause, 0);

    f.hooks.clear();
    player.heldObject = -1;
    f.updater.screenResult = 7;
    f.host.sneakMode(other);
    EXPECT_EQ(f.hooks, (std::vector<std::string>{"list 0", "clear", "pause", "open 9 -1 -1"}));
    EXPECT_EQ(f.updater.screenResult, -1);
}

// Without a player the list and message hooks still run, but no screen opens and screenResult
// keeps its old value.
TEST(GameCharacterHost, SneakModeWithoutAPlayerCallsBothHooksAndOpensNothing) {
    HostFixture f;
    f.recordScreens();
    f.host.selectObjectListHook = [&](int list) { f.hooks.push_back("list " + std::to_string(list)); };
    f.host.clearMessageHook = [&] { f.hooks.push_back("clear"); };
    f.updater.screenResult = 7;
    Perso someone;
    f.host.sneakMode(someone);
    EXPECT_EQ(f.hooks, (std::vector<std::string>{"list 0", "clear"}));
    EXPECT_EQ(f.updater.screenResult, 7);
}

// The slider screen is screen 7: voices paused, screen opened, screenResult reset to -1 and the
// player put in mode 9.
TEST(GameCharacterHost, SliderScreenHidesTheCharacterAndPausesForScreenSeven) {
    HostFixture f;
    f.recordScreens();
    Perso& player = f.player();
    f.updater.screenResult = 2;
    f.host.openSliderScreen(player);
    EXPECT_EQ(f.hooks, (std::vector<std::string>{"pause", "open 7 -1 -1"}));
    EXPECT_EQ(f.updater.screenResult, -1);
    EXPECT_EQ(player.mode, 9);
}

// In mode 3 the answer is boarding's alone and interaction is never tried; in mode 1 boarding is
// tried first and interaction only runs, and decides the answer, when boarding fails.
TEST(GameCharacterHost, ActionNearbyBoardsFirstAndNeverInteractsInShootingMode) {
    struct Case {
        int mode;
        bool boards;
        bool interacts;
        bool expected;
        int interactCalls;
    };
    // Each case is mode, boarding answer, interaction answer, expected result, and how many times
    // interaction must run.
    for (const Case& c : {Case{3, true, true, true, 0}, Case{3, false, true, false, 0}, Case{1, false, true, true, 1},
                          Case{1, false, false, false, 1}, Case{1, true, false, true, 0}}) {
        GameCharacterHost host;
        Perso perso;
        perso.mode = c.mode;
        int interactCalls = 0;
        host.boardSliderHook = [&](Perso&) { return c.boards; };
        host.interactHook = [&](Perso&) {
            ++interactCalls;
            return c.interacts;
        };
        EXPECT_EQ(host.actionNearby(perso), c.expected) << c.mode << c.boards << c.interacts;
        EXPECT_EQ(interactCalls, c.interactCalls);
        // With both hooks set no call is counted.
        EXPECT_TRUE(host.callCounts.empty());
    }
}

// In demo mode zone events are dropped with no error, even for slot 5; otherwise each failure is
// listed under "AddZoneToScene(n): ", the per-character form under its zone number too.
TEST(GameCharacterHost, ZoneEventsAreDroppedInDemoModeAndFailuresListedWithTheAddress) {
    HostFixture f;
    f.host.demoMode = true;
    f.slots.activeSlot = 5;  // a slot that cannot start anything
    f.host.addZoneToScene(7);
    EXPECT_TRUE(f.host.zoneErrors.empty());

    f.host.demoMode = false;
    f.host.addZoneToScene(7);
    f.host.addZoneToSceneForPerso(8, 2);
    f.host.addZoneToScene(7);
    // Three calls but two entries: the second AddZoneToScene(7) matches the first message and is
    // folded into it.
    ASSERT_EQ(f.host.zoneErrors.size(), 2u);
    EXPECT_EQ(f.host.zoneErrors[0].rfind("AddZoneToScene(7): ", 0), 0u) << f.host.zoneErrors[0];
    EXPECT_EQ(f.host.zoneErrors[1].rfind("AddZoneToScene(8): ", 0), 0u) << f.host.zoneErrors[1];
    // One repeat of the first entry, from the third call.
    EXPECT_EQ(f.host.zoneErrors.repeats(0), 1u);
    EXPECT_TRUE(f.host.callCounts.empty());
}

// screenPause 1 pauses voices and moves to 2 with the world hidden; 2 does nothing; 4 puts the
// player back in the saved mode, sets screenPause to 0 and shows the world, without resuming
// voices.
TEST(GameCharacterHost, ScriptStateMachineFollowsTheScreenPauseStates) {
    HostFixture f;
    f.recordScreens();
    Perso& player = f.player();

    // 1: the pause takes hold.
    f.updater.screenPause = 1;
    f.host.scriptStateMachine(player);
    EXPECT_EQ(f.hooks, std::vector<std::string>{"pause"});
    EXPECT_EQ(f.updater.screenPause, 2);
    EXPECT_EQ(f.updater.worldBehindScreens, 0);

    // 2: nothing.
    f.hooks.clear();
    f.host.scriptStateMachine(player);
    EXPECT_TRUE(f.hooks.empty());

    // 4: back to the saved mode 8, no voices resumed.
    player.savedMode = 8;
    f.updater.screenPause = 4;
    f.host.scriptStateMachine(player);
    EXPECT_EQ(player.mode, 8);
    EXPECT_EQ(f.updater.screenPause, 0);
    EXPECT_EQ(f.updater.worldBehindScreens, 1);
    EXPECT_TRUE(f.hooks.empty());

    // A saved mode of 4 is not restored as is: the player ends in mode 1.
    player.savedMode = 4;
    f.updater.screenPause = 4;
    f.host.scriptStateMachine(player);
    EXPECT_EQ(player.mode, 1);
}

// State 3 writes screenResult (42) into the scenario variable named by pendingVariable (3), sets
// sceneTarget to -1, clears screenPause and inputMask, shows the world, puts the player in mode 1
// and resumes voices once.
TEST(GameCharacterHost, ResumeWithResultWritesTheResultOnceAndClearsTheTarget) {
    HostFixture f;
    f.recordScreens();
    Perso& player = f.player();
    player.mode = 9;
    player.savedMode = 2;
    f.loop.engine.pendingVariable = 3;
    f.updater.sceneTarget = 4;
    f.updater.screenResult = 42;
    f.updater.screenPause = 3;
    f.updater.inputMask = 8255;
    f.updater.worldBehindScreens = 0;

    f.host.scriptStateMachine(player);
    EXPECT_EQ(f.world.state.getScenarioVariable(3).value(), 42);
    EXPECT_EQ(f.updater.sceneTarget, -1);
    EXPECT_EQ(f.updater.screenPause, 0);
    EXPECT_EQ(f.updater.inputMask, 0u);
    EXPECT_EQ(f.updater.worldBehindScreens, 1);
    EXPECT_EQ(player.mode, 1);
    EXPECT_EQ(f.hooks, std::vector<std::string>{"resume"});

    // A second resume finds no target: nothing more is written.
    f.loop.engine.pendingVariable = 3;
    f.updater.screenResult = 43;
    f.host.resumeGame(player);
    EXPECT_EQ(f.world.state.getScenarioVariable(3).value(), 42);
    f.host.flushPendingI2DBitmap();
    EXPECT_EQ(f.world.state.getScenarioVariable(3).value(), 42);

    // With a target again, the flush writes the new result 43 and clears the target.
    f.updater.sceneTarget = 4;
    f.host.flushPendingI2DBitmap();
    EXPECT_EQ(f.world.state.getScenarioVariable(3).value(), 43);
    EXPECT_EQ(f.updater.sceneTarget, -1);
}

TEST(GameCharacterHost, ScriptStateEndsAFinishedScriptByCharacter) {
    HostFixture f;
    Perso& player = f.player(0);
    Perso& other = f.system.persos[1];
    other.state = kPersoLoaded;

    // No script at all: reported.
    f.host.scriptState(other);
    EXPECT_EQ(f.host.errors.size(), 1u);
    EXPECT_EQ(f.host.errors[0], "perso has no script assigned ! ");

    // Still running: left alone.
    for (Perso* p : {&player, &other}) {
        p->scriptObject = 2;
        p->scriptArea = 9;
        p->mode = 4;
        p->savedMode = 6;
    }
    // A positive count means the script still runs: mode and script object are left alone.
    f.system.remaining = 3;
    f.host.scriptState(other);
    EXPECT_EQ(other.mode, 4);
    EXPECT_EQ(other.scriptObject, 2);

    // The player's finished script puts it in mode 1 with reorient 1 and clears script object and
    // area to -1.
    f.system.remaining = 0;
    f.host.scriptState(player);
    EXPECT_EQ(player.mode, 1);
    EXPECT_EQ(player.reorient, 1);
    EXPECT_EQ(player.scriptObject, -1);
    EXPECT_EQ(player.scriptArea, -1);

    // Another character goes back to its saved mode and turns to face along its root node
    // (no nodes here: the identity, so facing -z, heading 0).
    other.scriptEndHeading = 55.0f;
    f.host.scriptState(other);
    EXPECT_EQ(other.mode, 6);
    EXPECT_EQ(other.reorient, 2);
    EXPECT_FLOAT_EQ(other.scriptEndHeading, 0.0f);
    // Still one error: only the call with no script reported anything.
    EXPECT_EQ(f.host.errors.size(), 1u);
}

// A request of the caller's own is applied to the live camera and left unchanged; the updater's
// cameraRequest is applied and then reset field by field.
TEST(GameCharacterHost, CameraRequestsReachTheCameraAndOnlyTheGlobalsRequestIsCleared) {
    HostFixture f;
    testing::ScriptedCameraHost cameraHost;
    CameraSystem camera{cameraHost};
    f.host.cameraSystem = &camera;

    CameraModeRequest other;
    other.mode = 2;
    other.duration = 5.0f;
    f.host.setCameraMode(other);
    EXPECT_EQ(other.mode, 2);
    EXPECT_EQ(camera.live().mode, 2);
    EXPECT_EQ(f.host.cameraMode(), 2);

    f.updater.cameraRequest.mode = 3;
    f.updater.cameraRequest.targetArgA = 0;
    f.updater.cameraRequest.duration = 10.0f;
    f.updater.cameraRequest.easing = 1;
    f.updater.cameraRequest.transitionKind = 1;
    f.host.setCameraMode(f.updater.cameraRequest);
    // The reset values: mode, targetArgA, easing and waitEntry -1, duration 0, transitionKind 0.
    EXPECT_EQ(f.updater.cameraRequest.mode, -1);
    EXPECT_EQ(f.updater.cameraRequest.targetArgA, -1);
    EXPECT_EQ(f.updater.cameraRequest.duration, 0.0f);
    EXPECT_EQ(f.updater.cameraRequest.easing, -1);
    EXPECT_EQ(f.updater.cameraRequest.transitionKind, 0);
    EXPECT_EQ(f.updater.cameraRequest.waitEntry, -1);
    EXPECT_TRUE(f.host.callCounts.empty());

    // Flags of the live camera object.
    camera.live().flags = 0;
    f.host.suspendCameraUpdate();
    EXPECT_EQ(camera.live().flags, camera_flags::kSuspended);
    // Setting 0x84 then clearing 0x4 leaves kSuspended with 0x80: setCameraFlag sets or clears
    // just the given bits.
    f.host.setCameraFlag(0x80 | 0x4, true);
    f.host.setCameraFlag(0x4, false);
    EXPECT_EQ(camera.live().flags, camera_flags::kSuspended | 0x80u);

    f.host.setCameraOffset({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(f.host.cameraOffset(), (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    // With a camera present none of these calls is counted.
    EXPECT_TRUE(f.host.callCounts.empty());
}

// Without a camera the updater's request is still reset, and the call is counted as SetCameraMode.
TEST(GameCharacterHost, WithoutACameraTheGlobalsRequestIsStillUsedUp) {
    HostFixture f;
    f.updater.cameraRequest.mode = 13;
    f.host.setCameraMode(f.updater.cameraRequest);
    EXPECT_EQ(f.updater.cameraRequest.mode, -1);
    EXPECT_EQ(f.host.callCounts["SetCameraMode"], 1u);
}

// Mode 3 runs the shooting hook; mode 2 asks the duel, and draws the fighters' gauges (slots 3 and
// 4) only when the duel answers true; modes 1 and 5 together add a single HUD call,
// updateActiveGauge.
TEST(GameCharacterHost, AfterCharactersActsByThePlayersMode) {
    GameCharacterHost host;
    RecordingDuel duel;
    RecordingHud hud;
    duel.duelFighters[0].slot = 3;
    duel.duelFighters[1].slot = 4;
    host.duel = &duel;
    host.hud = &hud;
    int shooting = 0;
    host.afterShootingHook = [&] { ++shooting; };
    Perso perso;

    perso.mode = 3;
    host.afterCharacters(perso);
    EXPECT_EQ(shooting, 1);

    perso.mode = 2;
    host.afterCharacters(perso);
    duel.gauges = true;
    host.afterCharacters(perso);
    EXPECT_EQ(hud.calls, std::vector<std::string>{"drawCharacterGauges 3 4"});

    perso.mode = 1;
    host.afterCharacters(perso);
    perso.mode = 5;
    host.afterCharacters(perso);
    EXPECT_EQ(hud.calls.back(), "updateActiveGauge");
    EXPECT_EQ(hud.calls.size(), 2u);
    EXPECT_EQ(duel.calls, (std::vector<std::string>{"afterCharacters", "afterCharacters"}));

    // These forward one to one: duelAI to updateDuelAI, hudGaugesChanged to onStatChange, both bar
    // calls to drawBar, initializeHudGauges to initializeGauges.
    host.duelAI(perso);
    host.hudGaugesChanged(1, 2, 3);
    host.drawHudBar(500, 1000);
    host.drawHudBarAt(5, 10, 2, 3);
    host.initializeHudGauges();
    EXPECT_EQ(duel.calls.back(), "updateDuelAI");
    EXPECT_EQ(hud.calls, (std::vector<std::string>{"drawCharacterGauges 3 4", "updateActiveGauge",
                                                   "onStatChange 1 2 3", "drawBar 500 1000 0 1", "drawBar 5 10 2 3",
                                                   "initializeGauges"}));
    // With a duel and a HUD set, none of these calls is counted.
    EXPECT_TRUE(host.callCounts.empty());
}

}  // namespace
}  // namespace velmora::game
