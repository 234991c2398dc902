/*
 * Tests the default behaviour of CharacterHost, the overridable set of operations the character
 * code calls into the game. Each default either does nothing or records one count per call in
 * callCounts under a routine name. showError instead appends to a bounded ErrorList, which keeps
 * each distinct text once with a repeat count and only counts texts past the bound. Further tests
 * check the values the defaults write back through reference and array arguments, how the binding
 * calls set inputConfig, and that forwarding defaults dispatch virtually, so a host overriding
 * only the target operation receives the call.
 */
#include "game/characters/character_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "game/characters/perso.h"

namespace velmora::game {
namespace {

using Counts = std::map<std::string, std::uint64_t>;

// Each counting default is counted under its routine name, once per call; the others
// leave no count.
TEST(CharacterHostTest, DefaultsCountUnderTheirRoutineNames) {
    // These locals are captured by reference for operations with out-parameters. dx and dy start
    // nonzero and strike starts true, so any write shows.
    Perso perso;
    CameraModeRequest request;
    int dx = 5;
    int dy = 5;
    int index = 0;
    float distance = 0.0f;
    float preference = 0.0f;
    bool strike = true;
    float push[3] = {};
    // Each row names the operation, the routine it must be counted under, and a call. Several
    // calls also check the default's return value, such as 0, false or a zero offset.
    const struct {
        const char* operation;
        const char* routine;  // nullptr: not counted
        std::function<void(CharacterHost&)> call;
    } cases[] = {
        {"pollInputDevices", nullptr, [](CharacterHost& h) { EXPECT_EQ(h.pollInputDevices(), 0u); }},
        {"dispatchObjectTick", "DispatchObjectTick", [](CharacterHost& h) { h.dispatchObjectTick(); }},
        {"cameraMode", "GetCameraMode", [](CharacterHost& h) { EXPECT_EQ(h.cameraMode(), 0); }},
        {"cameraPivotBindMode", nullptr, [](CharacterHost& h) { EXPECT_EQ(h.cameraPivotBindMode(), 0); }},
        {"cameraOffset", nullptr, [](CharacterHost& h) { EXPECT_EQ(h.cameraOffset(), (std::array<float, 3>{0, 0, 0})); }},
        {"setCameraOffset", nullptr, [](CharacterHost& h) { h.setCameraOffset({1, 2, 3}); }},
        {"setCameraMode", "SetCameraMode", [&](CharacterHost& h) { h.setCameraMode(request); }},
        {"setScreenFadeMode", "SetScreenFadeMode", [](CharacterHost& h) { h.setScreenFadeMode(1); }},
        {"sliderCameraExists", nullptr, [](CharacterHost& h) { EXPECT_FALSE(h.sliderCameraExists()); }},
        {"animateSliderCamera", "BindInstanceAnimationTrack", [](CharacterHost& h) { h.animateSliderCamera(true, 2.0f); }},
        {"setPersoVisibility", "SetPersoVisibility", [&](CharacterHost& h) { h.setPersoVisibility(perso, false); }},
        {"suspendCameraUpdate", "SuspendCameraUpdate", [](CharacterHost& h) { h.suspendCameraUpdate(); }},
        {"setCameraFlag", "SetCameraFlag", [](CharacterHost& h) { h.setCameraFlag(128, true); }},
        {"hudGaugesChanged", "UpdateHudGaugesOnStatChange", [](CharacterHost& h) { h.hudGaugesChanged(4, 10, 20); }},
        {"addZoneToScene", "AddZoneToScene", [](CharacterHost& h) { h.addZoneToScene(26); }},
        {"addZoneToSceneForPerso", "AddZoneToScene", [](CharacterHost& h) { h.addZoneToSceneForPerso(26, 3); }},
        {"initializeHudGauges", "InitializeHudGauges", [](CharacterHost& h) { h.initializeHudGauges(); }},
        {"drawHudBar", "DrawHudBar", [](CharacterHost& h) { h.drawHudBar(500, 1000); }},
        {"drawHudBarAt", "DrawHudBar", [](CharacterHost& h) { h.drawHudBarAt(100, 200, 1, 0); }},
        {"pauseVoices", "PauseAllVoices", [](CharacterHost& h) { h.pauseVoices(true); }},
        {"pauseVoices", "ResumeAllVoices", [](CharacterHost& h) { h.pauseVoices(false); }},
        {"setMusicVolumeTarget", "g_nMusicVolumeTarget = 10", [](CharacterHost& h) { h.setMusicVolumeTarget(10); }},
        {"setMusicVolumeTarget", "g_nMusicVolumeTarget = 10", [](CharacterHost& h) { h.setMusicVolumeTarget(-3); }},
        {"setMusicVolumeTarget", "g_nMusicVolumeTarget = 0", [](CharacterHost& h) { h.setMusicVolumeTarget(0); }},
        {"displayTextMessage", "DisplayTextMessage", [](CharacterHost& h) { h.displayTextMessage(2); }},
        {"sneakMode", "ExecuteSneakModeCommand", [&](CharacterHost& h) { h.sneakMode(perso); }},
        {"actionNearby", "ExecuteMdActionCommand", [&](CharacterHost& h) { EXPECT_FALSE(h.actionNearby(perso)); }},
        {"moveTowardSceneObject", "MoveCharacterTowardTarget", [&](CharacterHost& h) { EXPECT_EQ(h.moveTowardSceneObject(perso, 3, 1), 0); }},
        {"climbLedge", "TryClimbLedge", [&](CharacterHost& h) { h.climbLedge(perso); }},
        {"scenarioActive4", "CheckScenarioActive", [](CharacterHost& h) { EXPECT_FALSE(h.scenarioActive4()); }},
        {"attachObjectRecord", "AttachObjectRecordToPersoRef", [&](CharacterHost& h) { h.attachObjectRecord(perso, 1); }},
        {"detachObjectRecord", "DetachObjectRecordFromPersoRef", [&](CharacterHost& h) { h.detachObjectRecord(perso, 1); }},
        {"showObjectDescription", "QueryInventoryRecord", [](CharacterHost& h) { h.showObjectDescription(4); }},
        {"putSink", "ReleaseSceneRecordCommand", [&](CharacterHost& h) { EXPECT_FALSE(h.putSink(perso)); }},
        {"spawnAttachedObject", "SpawnAttachedScenarioObject", [&](CharacterHost& h) { h.spawnAttachedObject(perso); }},
        {"prepareSlider", "EnterSliderInterfaceMode", [&](CharacterHost& h) { EXPECT_FALSE(h.prepareSlider(perso)); }},
        {"openSliderScreen", "SetGlobalI2DBitmapSlot", [&](CharacterHost& h) { h.openSliderScreen(perso); }},
        {"exitSlider", "ExitSliderInterfaceMode", [&](CharacterHost& h) { h.exitSlider(perso); }},
        {"resetGridCellFlags", nullptr, [](CharacterHost& h) { h.resetGridCellFlags(); }},
        {"duelAI", "UpdateDuelAI", [&](CharacterHost& h) { h.duelAI(perso); }},
        {"playerCharacter", "UpdatePlayerCharacter", [&](CharacterHost& h) { h.playerCharacter(perso); }},
        {"scriptState", "RunCharacterScriptState", [&](CharacterHost& h) { h.scriptState(perso); }},
        {"sceneReinit", "ReinitCharacterSceneState", [&](CharacterHost& h) { h.sceneReinit(perso); }},
        {"scriptStateMachine", "UpdateScriptStateMachine", [&](CharacterHost& h) { h.scriptStateMachine(perso); }},
        {"cutscene", "UpdateCutsceneSequence", [&](CharacterHost& h) { h.cutscene(perso); }},
        {"applyCharacterPhysics", "ApplyCharacterPhysics", [&](CharacterHost& h) { h.applyCharacterPhysics(perso); }},
        {"scanScenarioZones", nullptr, [&](CharacterHost& h) { h.scanScenarioZones(perso); }},
        {"updateChildVoices", "UpdateChildVoices", [&](CharacterHost& h) { h.updateChildVoices(perso); }},
        {"updateTextMenu", "UpdateTextMenu", [](CharacterHost& h) { h.updateTextMenu(2, 0x10); }},
        {"renderCharacter", nullptr, [&](CharacterHost& h) { h.renderCharacter(perso); }},
        {"afterCharacters", nullptr, [&](CharacterHost& h) { h.afterCharacters(perso); }},
        {"mouseDeltas", "GetMouseDeltas", [&](CharacterHost& h) { h.mouseDeltas(dx, dy); }},
        {"applyDefaultInputBindings", "ApplyInputBindings", [](CharacterHost& h) { h.applyDefaultInputBindings(); }},
        {"applyInputBindings", "ApplyInputBindings", [](CharacterHost& h) { h.applyInputBindings(0); }},
        {"showError", nullptr, [](CharacterHost& h) { h.showError("text"); }},
        {"findNearestSceneObject", "FindNearestSceneObject",
         [&](CharacterHost& h) { h.findNearestSceneObject(perso, index, distance, preference, 0); }},
        {"updateAttackAnimation", nullptr, [&](CharacterHost& h) { h.updateAttackAnimation(perso, strike); }},
        {"resolveCollisions", "ResolveCollisions", [&](CharacterHost& h) { h.resolveCollisions(perso, push); }},
    };
    // Every one of the 55 operations is in the table (some twice, with other arguments).
    std::set<std::string> operations;
    // Rows that repeat an operation with other arguments (pauseVoices and setMusicVolumeTarget)
    // collapse in the set, so its size counts operations, not rows.
    for (const auto& c : cases) operations.insert(c.operation);
    EXPECT_EQ(operations.size(), 55u);
    // Each row gets a fresh host so counts cannot leak between rows. Calling twice and expecting
    // exactly {routine: 2} shows one count per call and no count under any other name.
    for (const auto& c : cases) {
        CharacterHost host;
        c.call(host);
        c.call(host);
        const Counts expected = c.routine != nullptr ? Counts{{c.routine, 2}} : Counts{};
        EXPECT_EQ(host.callCounts, expected) << c.operation;
        // Only showError fills the error list (once per text).
        const bool reports = std::string(c.operation) == "showError";
        EXPECT_EQ(host.errors, reports ? std::vector<std::string>{"text"} : std::vector<std::string>{}) << c.operation;
        // applyInputBindings(0) and the default bindings also set inputConfig to 0, so this check
        // cannot tell whether they wrote it.
        EXPECT_EQ(host.inputConfig, 0);
    }
}

// Each counting default is called once here, while updateAttackAnimation is not counted. That is
// why the final map holds three names at 1 each.
TEST(CharacterHostTest, OutputsOfTheDefaults) {
    CharacterHost host;
    Perso perso;
    int dx = 5;
    int dy = -5;
    host.mouseDeltas(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);

    int index = 7;
    float distance = 3.0f;
    float preference = 9.5f;
    // The search reports nothing found: index becomes -1 and distance -1, while preference is left
    // as given.
    host.findNearestSceneObject(perso, index, distance, preference, 2);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(distance, -1.0f);
    EXPECT_EQ(preference, 9.5f);

    float push[3] = {1.0f, 2.0f, 3.0f};
    host.resolveCollisions(perso, push);
    EXPECT_EQ(push[0], 0.0f);
    EXPECT_EQ(push[1], 0.0f);
    EXPECT_EQ(push[2], 0.0f);

    bool strike = true;
    host.updateAttackAnimation(perso, strike);
    EXPECT_TRUE(strike);

    EXPECT_EQ(host.callCounts,
              (Counts{{"GetMouseDeltas", 1}, {"FindNearestSceneObject", 1}, {"ResolveCollisions", 1}}));
}

TEST(CharacterHostTest, InputBindingsAndErrors) {
    CharacterHost host;
    // Both binding calls are counted under one name, and the default sets inputConfig back to 0.
    host.applyInputBindings(3);
    EXPECT_EQ(host.inputConfig, 3);
    host.applyDefaultInputBindings();
    EXPECT_EQ(host.inputConfig, 0);
    EXPECT_EQ(host.callCounts, (Counts{{"ApplyInputBindings", 2}}));

    host.showError("can't use goto next movement ! : ");
    host.showError("bad mode getting in slider !");
    // A null text is stored as an empty string.
    host.showError(nullptr);
    EXPECT_EQ(host.errors, (std::vector<std::string>{"can't use goto next movement ! : ", "bad mode getting in slider !", ""}));
    // The first occurrence of a text is not a repeat, so a text shown once has 0 repeats.
    EXPECT_EQ(host.errors.repeats(0), 0u);

    // A walker failing every step: the text is kept once and its repeats counted.
    for (int step = 0; step < 1000; ++step) host.showError("can't use goto next movement ! : ");
    EXPECT_EQ(host.errors.size(), 3u);
    EXPECT_EQ(host.errors.repeats(0), 1000u);

    // Distinct texts stop at the bound; the rest are only counted.
    for (std::size_t i = 0; i < ErrorList::kMaxEntries + 10; ++i) host.showError(("error " + std::to_string(i)).c_str());
    // Three texts are already stored, so only kMaxEntries - 3 of the kMaxEntries + 10 new texts
    // fit. That leaves 13 dropped.
    EXPECT_EQ(host.errors.size(), ErrorList::kMaxEntries);
    EXPECT_EQ(host.errors.dropped(), 13u);
    // Index 1 holds this text, and a full list still counts repeats of texts it already holds.
    host.showError("bad mode getting in slider !");  // a known text is still counted
    EXPECT_EQ(host.errors.repeats(1), 1u);

    // note adds a count under any given name, in the same map the counting defaults use.
    host.note("FlushInputBuffers");
    EXPECT_EQ(host.callCounts.at("FlushInputBuffers"), 1u);
}

// The forwarding defaults go through the table, so a host that overrides only the target
// operation receives the call.
TEST(CharacterHostTest, ForwardingDefaultsReachOverrides) {
    // The struct overrides only the two target operations; neither override adds a count.
    struct Recording : CharacterHost {
        std::vector<std::string> calls;
        void addZoneToScene(int address) override { calls.push_back("zone " + std::to_string(address)); }
        void applyInputBindings(int config) override { calls.push_back("bindings " + std::to_string(config)); }
    } host;
    // The perso argument 4 is not passed on: addZoneToScene receives only the address 18. The
    // default bindings arrive as config 0.
    host.addZoneToSceneForPerso(18, 4);
    host.applyDefaultInputBindings();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"zone 18", "bindings 0"}));
    // Neither the forwarding defaults nor the overrides add anything to callCounts.
    EXPECT_TRUE(host.callCounts.empty());
}

}  // namespace
}  // namespace velmora::game
