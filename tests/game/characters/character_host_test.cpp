#include "game/characters/character_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "game/characters/perso.h"

namespace velmora::game {
namespace {

using Counts = std::map<std::string, std::uint64_t>;

// Each counting default is counted under its routine name, once per call; the others
// leave no count.
TEST(CharacterHostTest, DefaultsCountUnderTheirRoutineNames) {
    Perso perso;
    CameraModeRequest request;
    const struct {
        const char* routine;  // nullptr: not counted
        std::function<void(CharacterHost&)> call;
    } cases[] = {
        {nullptr, [](CharacterHost& h) { EXPECT_EQ(h.pollInputDevices(), 0u); }},
        {"DispatchObjectTick", [](CharacterHost& h) { h.dispatchObjectTick(); }},
        {"GetCameraMode", [](CharacterHost& h) { EXPECT_EQ(h.cameraMode(), 0); }},
        {nullptr, [](CharacterHost& h) { EXPECT_EQ(h.cameraPivotBindMode(), 0); }},
        {nullptr, [](CharacterHost& h) { EXPECT_EQ(h.cameraOffset(), (std::array<float, 3>{0, 0, 0})); }},
        {nullptr, [](CharacterHost& h) { h.setCameraOffset({1, 2, 3}); }},
        {"SetCameraMode", [&](CharacterHost& h) { h.setCameraMode(request); }},
        {"SetScreenFadeMode", [](CharacterHost& h) { h.setScreenFadeMode(1); }},
        {nullptr, [](CharacterHost& h) { EXPECT_FALSE(h.sliderCameraExists()); }},
        {"BindInstanceAnimationTrack", [](CharacterHost& h) { h.animateSliderCamera(true, 2.0f); }},
        {"SetPersoVisibility", [&](CharacterHost& h) { h.setPersoVisibility(perso, false); }},
        {"SuspendCameraUpdate", [](CharacterHost& h) { h.suspendCameraUpdate(); }},
        {"SetCameraFlag", [](CharacterHost& h) { h.setCameraFlag(128, true); }},
        {"UpdateHudGaugesOnStatChange", [](CharacterHost& h) { h.hudGaugesChanged(4, 10, 20); }},
        {"AddZoneToScene", [](CharacterHost& h) { h.addZoneToScene(26); }},
        {"AddZoneToScene", [](CharacterHost& h) { h.addZoneToSceneForPerso(26, 3); }},
        {"InitializeHudGauges", [](CharacterHost& h) { h.initializeHudGauges(); }},
        {"DrawHudBar", [](CharacterHost& h) { h.drawHudBar(500, 1000); }},
        {"DrawHudBar", [](CharacterHost& h) { h.drawHudBarAt(100, 200, 1, 0); }},
        {"PauseAllVoices", [](CharacterHost& h) { h.pauseVoices(true); }},
        {"ResumeAllVoices", [](CharacterHost& h) { h.pauseVoices(false); }},
        {"g_nMusicVolumeTarget = 10", [](CharacterHost& h) { h.setMusicVolumeTarget(10); }},
        {"g_nMusicVolumeTarget = 10", [](CharacterHost& h) { h.setMusicVolumeTarget(-3); }},
        {"g_nMusicVolumeTarget = 0", [](CharacterHost& h) { h.setMusicVolumeTarget(0); }},
        {"DisplayTextMessage", [](CharacterHost& h) { h.displayTextMessage(2); }},
        {"ExecuteSneakModeCommand", [&](CharacterHost& h) { h.sneakMode(perso); }},
        {"ExecuteMdActionCommand", [&](CharacterHost& h) { EXPECT_FALSE(h.actionNearby(perso)); }},
        {"MoveCharacterTowardTarget", [&](CharacterHost& h) { EXPECT_EQ(h.moveTowardSceneObject(perso, 3, 1), 0); }},
        {"TryClimbLedge", [&](CharacterHost& h) { h.climbLedge(perso); }},
        {"CheckScenarioActive", [](CharacterHost& h) { EXPECT_FALSE(h.scenarioActive4()); }},
        {"AttachObjectRecordToPersoRef", [&](CharacterHost& h) { h.attachObjectRecord(perso, 1); }},
        {"DetachObjectRecordFromPersoRef", [&](CharacterHost& h) { h.detachObjectRecord(perso, 1); }},
        {"QueryInventoryRecord", [](CharacterHost& h) { h.showObjectDescription(4); }},
        {"ReleaseSceneRecordCommand", [&](CharacterHost& h) { EXPECT_FALSE(h.putSink(perso)); }},
        {"SpawnAttachedScenarioObject", [&](CharacterHost& h) { h.spawnAttachedObject(perso); }},
        {"EnterSliderInterfaceMode", [&](CharacterHost& h) { EXPECT_FALSE(h.prepareSlider(perso)); }},
        {"SetGlobalI2DBitmapSlot", [&](CharacterHost& h) { h.openSliderScreen(perso); }},
        {"ExitSliderInterfaceMode", [&](CharacterHost& h) { h.exitSlider(perso); }},
        {nullptr, [](CharacterHost& h) { h.resetGridCellFlags(); }},
        {"UpdateDuelAI", [&](CharacterHost& h) { h.duelAI(perso); }},
        {"UpdatePlayerCharacter", [&](CharacterHost& h) { h.playerCharacter(perso); }},
        {"RunCharacterScriptState", [&](CharacterHost& h) { h.scriptState(perso); }},
        {"ReinitCharacterSceneState", [&](CharacterHost& h) { h.sceneReinit(perso); }},
        {"UpdateScriptStateMachine", [&](CharacterHost& h) { h.scriptStateMachine(perso); }},
        {"UpdateCutsceneSequence", [&](CharacterHost& h) { h.cutscene(perso); }},
        {"ApplyCharacterPhysics", [&](CharacterHost& h) { h.applyCharacterPhysics(perso); }},
        {nullptr, [&](CharacterHost& h) { h.scanScenarioZones(perso); }},
        {"UpdateChildVoices", [&](CharacterHost& h) { h.updateChildVoices(perso); }},
        {"UpdateTextMenu", [](CharacterHost& h) { h.updateTextMenu(2, 0x10); }},
        {nullptr, [&](CharacterHost& h) { h.renderCharacter(perso); }},
        {nullptr, [&](CharacterHost& h) { h.afterCharacters(perso); }},
    };
    for (const auto& c : cases) {
        CharacterHost host;
        c.call(host);
        c.call(host);
        const Counts expected = c.routine != nullptr ? Counts{{c.routine, 2}} : Counts{};
        EXPECT_EQ(host.callCounts, expected) << (c.routine != nullptr ? c.routine : "(not counted)");
        EXPECT_TRUE(host.errors.empty());
        EXPECT_EQ(host.inputConfig, 0);
    }
}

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
    host.applyInputBindings(3);
    EXPECT_EQ(host.inputConfig, 3);
    host.applyDefaultInputBindings();
    EXPECT_EQ(host.inputConfig, 0);
    EXPECT_EQ(host.callCounts, (Counts{{"ApplyInputBindings", 2}}));

    host.showError("can't use goto next movement ! : ");
    host.showError("bad mode getting in slider !");
    host.showError(nullptr);
    EXPECT_EQ(host.errors, (std::vector<std::string>{"can't use goto next movement ! : ", "bad mode getting in slider !", ""}));

    host.note("FlushInputBuffers");
    EXPECT_EQ(host.callCounts.at("FlushInputBuffers"), 1u);
}

// The forwarding defaults go through the table, so a host that overrides only the target
// operation receives the call.
TEST(CharacterHostTest, ForwardingDefaultsReachOverrides) {
    struct Recording : CharacterHost {
        std::vector<std::string> calls;
        void addZoneToScene(int address) override { calls.push_back("zone " + std::to_string(address)); }
        void applyInputBindings(int config) override { calls.push_back("bindings " + std::to_string(config)); }
    } host;
    host.addZoneToSceneForPerso(18, 4);
    host.applyDefaultInputBindings();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"zone 18", "bindings 0"}));
    EXPECT_TRUE(host.callCounts.empty());
}

}  // namespace
}  // namespace velmora::game
