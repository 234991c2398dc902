/*
 * Checks the hooks a game session hands its subsystems: dialogue voices, the file queue's size
 * query, the effect system's character, listener and node lookups, the camera request, the
 * character host and the weather. Each test sets fixture state directly (persos, scene entries,
 * graph fields, slots) and then reads the hook's answer. Most cases pin down a boundary, such as
 * an index past a list, a path with a parent step, a missing entry or an empty slot.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/effects/weather.h"
#include "tests/game/session/session_test_fixture.h"
#include "tests/support/morph_stream_builder.h"

namespace velmora::game {
namespace {

using HookTest = testfix::SessionFixture;

// One short audio-only stream is written under both folders below, so the cases differ only in how
// the voice name is resolved.
std::vector<std::uint8_t> voiceFile() { return testkit::MorphStreamBuilder::audioOnly(0, {{0x7F, 0x08}}, 2).build(); }

TEST_F(HookTest, VoiceNamesWithABackslashAreOpenedAsTheyAreAndOthersUnderMorph) {
    dir.write("MORPH/hello.3dm", voiceFile());
    dir.write("VOICES/line.3dm", voiceFile());
    struct Case {
        const char* name;
        bool started;
    };
    // Bare names resolve under MORPH and backslashed names from the installation root. A name with
    // a parent step is refused even when, as in the fourth case, it would reach an existing file.
    // line.3dm fails because it exists only under VOICES.
    for (const Case& c : {Case{"hello.3dm", true}, Case{"VOICES\\line.3dm", true}, Case{"line.3dm", false},
                          Case{"MORPH\\..\\VOICES\\line.3dm", false}, Case{"..\\MORPH\\hello.3dm", false}}) {
        // Stopping first clears any buffer the previous case left, so the check after startVoice
        // reflects this case alone.
        session->dialogue.stopVoice();
        ASSERT_EQ(session->audio.speechBuffer, GameAudio::kNoBuffer);
        // Slot 100 is no character: the voice still starts, without lip sync.
        EXPECT_FALSE(session->dialogue.startVoice(100, c.name));
        // startVoice answers false in every case here, so whether the voice started is read from
        // the speech buffer instead.
        EXPECT_EQ(session->audio.speechBuffer != GameAudio::kNoBuffer, c.started) << c.name;
    }
}

TEST_F(HookTest, FileSizeOfANameOutsideTheInstallationIsZero) {
    dir.write("SCPTDATA/big.scx", std::vector<std::uint8_t>(1234, 7));
    // The lookup ignores letter case and accepts backslashes. A parent step or a directory name
    // reads as size 0, the same as a missing file.
    EXPECT_EQ(session->fileQueue.sizeOf("scptdata\\BIG.SCX"), 1234u);
    EXPECT_EQ(session->fileQueue.sizeOf("SCPTDATA/missing.scx"), 0u);
    EXPECT_EQ(session->fileQueue.sizeOf("SCPTDATA/../SCPTDATA/big.scx"), 0u);
    EXPECT_EQ(session->fileQueue.sizeOf("SCPTDATA"), 0u);
}

TEST_F(HookTest, CharacterCodeMatchesLettersSevenToNineOfLongModelNamesInAnyCase) {
    // Scene entry 0 holds four nodes at 1,1,1 to 4,4,4, so a returned position shows which root
    // node was chosen.
    SceneNodeTree& tree = makeEntry(0, 3, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}});
    tree.nodes[2].worldRotation = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    const struct {
        const char* model;
        std::int32_t root;
    } characters[] = {
        {"PERSO__xyz", 0},
        {"PERSO__HI", 1},    // nine letters: never matches
        {"perso__hijk", 2},  // matches HIJ in lower case
        {"PERSO__HIJ", 3},   // a later match is not reached
    };
    // Persos 1 to 4 each get one model name and root nodes 0 to 3 in order, all attached to entry
    // 0.
    for (std::size_t i = 0; i < 4; ++i) {
        Perso& p = perso(static_cast<std::int32_t>(i) + 1);
        p.state = kPersoAttached;
        auto model = std::make_shared<formats::ThreeDoModel>();
        model->name = characters[i].model;
        p.model = model;
        p.entry = 0;
        p.rootNode = characters[i].root;
    }

    EffectSystem::ParentFrame frame;
    ASSERT_TRUE(session->effects.characterFrame(0x48494A, frame));  // "HIJ"
    // Persos 3 and 4 both spell HIJ at letters seven to nine. The earlier slot, with root node 2,
    // wins, giving node 2's position and the rotation set on it above.
    EXPECT_EQ(frame.position, (std::array<float, 3>{3, 3, 3}));
    EXPECT_EQ(frame.orientation, (std::array<float, 9>{0, 0, 1, 0, 1, 0, -1, 0, 0}));
    // A lower-case xyz in the model name matches the upper-case code, because the name's letters
    // are compared in any case.
    EXPECT_TRUE(session->effects.characterFrame(0x58595A, frame));    // "XYZ"
    EXPECT_FALSE(session->effects.characterFrame(0x686A69, frame));   // "hji": the code is taken as it is
    EXPECT_FALSE(session->effects.characterFrame(0x4A4948, frame));   // the letters in the other order

    // A character without a scene entry or root node is skipped.
    perso(3).entry = -1;
    perso(4).rootNode = -1;
    // With perso 3 lacking an entry and perso 4 lacking a root node, no HIJ match is left.
    EXPECT_FALSE(session->effects.characterFrame(0x48494A, frame));
}

TEST_F(HookTest, ListenerFollowsTheCameraOrTheSceneCameraAndTakesItsRangeFromTheArea) {
    float range = -1.0f;
    std::array<float, 3> position{9, 9, 9};
    // The world in view: the camera's eye is the listener, but there is no active scene.
    session->updater.worldBehindScreens = 1;
    // With the world in view, the eye is written even though the answer is false.
    EXPECT_FALSE(session->effects.listener(position, range));
    EXPECT_EQ(position, session->cameraSystem->live().eye);

    // The world behind the screens and no scene camera.
    session->updater.worldBehindScreens = 0;
    position = {9, 9, 9};
    EXPECT_FALSE(session->effects.listener(position, range));
    // Behind the screens and without a scene camera, the position is left as it was.
    EXPECT_EQ(position, (std::array<float, 3>{9, 9, 9}));

    session->graph.sceneCameraActive = true;
    session->graph.sceneCamera = {10, 20, 30, 0, 0, 0, 0, 0};
    // A scene camera but no active scene: the position is written, the answer is false.
    EXPECT_FALSE(session->effects.listener(position, range));
    EXPECT_EQ(position, (std::array<float, 3>{10, 20, 30}));

    // Entry 7 in the active chain, matched by slot 0's areaId, makes the scene active, so listener
    // now answers true and fills range.
    makeEntry(1, 7, {});
    session->graph.activeChain = {7};
    auto& slot = session->slots.slots[0];
    slot.area = std::make_shared<formats::Area>();
    slot.areaId = 7;
    struct Case {
        std::int32_t distance;
        std::uint32_t option;
        float range;
    };
    // Range is the area's view distance when it lies from 1 to the option, and otherwise the
    // option; either is scaled by 39.37008. Distances 0, 151 and 150 give 150 with option 150,
    // distance -5 gives 80 with option 80, and distance 1 gives the factor itself.
    for (const Case& c : {Case{0, 150, 150 * 39.37008f}, Case{151, 150, 150 * 39.37008f}, Case{150, 150, 150 * 39.37008f},
                          Case{1, 150, 39.37008f}, Case{-5, 80, 80 * 39.37008f}}) {
        slot.area->viewDistance = c.distance;
        session->settings.viewDistance = c.option;
        ASSERT_TRUE(session->effects.listener(position, range));
        EXPECT_FLOAT_EQ(range, c.range) << c.distance << " " << c.option;
    }
    session->cameraUnderwater = true;
    ASSERT_TRUE(session->effects.listener(position, range));
    // Underwater, 590.5512 is 15 times the same factor, taken whatever the distance and option.
    EXPECT_FLOAT_EQ(range, 590.5512f);

    std::uint32_t area = 0;
    EXPECT_TRUE(session->effects.activeScene(area));
    EXPECT_EQ(area, 7u);
    session->graph.activeChain = {8};
    EXPECT_FALSE(session->effects.activeScene(area));
    session->graph.activeChain.clear();
}

TEST_F(HookTest, NodePositionsOfCharactersByKindAndOfSceneEntries) {
    // Node i of entry 5 sits at x = i, so out[0] shows which node a kind resolved to.
    SceneNodeTree& tree = makeEntry(0, 5, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    Perso& p = perso(4);
    p.state = kPersoAttached;
    p.entry = 0;
    p.rootNode = 0;
    p.partNodes[2] = 1;  // Buste
    p.partNodes[1] = 2;  // Tete
    p.partNodes[9] = 3;  // Maind
    struct Case {
        std::int32_t kind;
        float x;
    };
    std::array<float, 3> out{};
    // Kinds 2, 3, 4 and 18 resolve to part 2 (node 1), kind 1 to part 1 (node 2), kind 11 to part
    // 9 (node 3), and kind 5 to the root node 0.
    for (const Case& c : {Case{2, 1}, Case{3, 1}, Case{4, 1}, Case{18, 1}, Case{1, 2}, Case{11, 3}, Case{5, 0}}) {
        out = {-1, -1, -1};
        ASSERT_TRUE(session->effects.characterNode(4, c.kind, out)) << c.kind;
        EXPECT_EQ(out[0], c.x) << c.kind;
    }
    EXPECT_FALSE(session->effects.characterNode(4, 10, out));  // Maing not found
    // Slots -1 and 100 are out of range, and slot 5 was never attached in this test.
    for (std::int32_t slot : {-1, 100, 5}) EXPECT_FALSE(session->effects.characterNode(slot, 2, out)) << slot;
    EXPECT_EQ(session->effects.characterMove(-1).table, -1);
    EXPECT_EQ(session->effects.characterMove(100).move, -1);
    // Even the attached perso 4 answers table -1 here, just as the invalid slots do.
    EXPECT_EQ(session->effects.characterMove(4).table, -1);

    // Scene entries: node indices within the entry's first model only.
    auto model = std::make_shared<formats::ThreeDoModel>();
    // Entry 5's first model has two nodes, so node 1 is the last valid index; entry 6 does not
    // exist.
    model->nodes.resize(2);
    tree.models[0] = model;
    EXPECT_TRUE(session->effects.nodePosition(5, 1, out));
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_FALSE(session->effects.nodePosition(5, 2, out));
    EXPECT_FALSE(session->effects.nodePosition(5, -1, out));
    EXPECT_FALSE(session->effects.nodePosition(6, 0, out));
}

TEST_F(HookTest, TransitionCameraFillsTheGlobalsRequestWhichIsUsedUp) {
    session->updater.cameraRequest.targetArgA = 4;
    // The starter consumes the request filled beforehand and resets its mode and targetArgA to -1,
    // without a SetCameraMode call reaching the character host.
    session->graph.transitionCameraStarter(45);
    EXPECT_EQ(session->characterHost.callCounts.count("SetCameraMode"), 0u);
    EXPECT_EQ(session->updater.cameraRequest.mode, -1);
    EXPECT_EQ(session->updater.cameraRequest.targetArgA, -1);
}

TEST_F(HookTest, CharacterHostHooksCheckTheObjectAndTheHeldItem) {
    Perso& player = makePlayer(2);
    // Each of these objects is refused with 0.
    for (int object : {-1, 48, 1000}) {
        EXPECT_EQ(session->characterHost.moveTowardSceneObject(player, object, 0), 0) << object;
    }
    player.heldObject = -1;
    EXPECT_FALSE(session->characterHost.putSink(player));
    int index = 5;
    float distance = 0.0f;
    float preference = 0.0f;
    session->characterHost.findNearestSceneObject(player, index, distance, preference, -1);
    EXPECT_EQ(index, -1);
    // None of the refused calls above reached a counted host command.
    EXPECT_TRUE(session->characterHost.callCounts.empty());

    session->characterHost.setMusicVolumeTarget(10);
    EXPECT_EQ(session->audio.musicAttenuationTarget, 10);
    // The timer clock is the updater's game clock taken as unsigned.
    EXPECT_EQ(session->world.timerClock(), static_cast<std::uint32_t>(session->updater.gameClock));
}

TEST_F(HookTest, WeatherHooksReadTheGameTimerAndReportZonesThroughTheCharacterHost) {
    Weather weather;
    // The callbacks installed here stay bound to this session until clearWeatherHooks empties
    // them.
    session->fillWeatherHooks(weather);
    EXPECT_EQ(weather.clock(), static_cast<std::uint32_t>(session->world.elapsedTime()));
    EXPECT_FALSE(weather.shelterTest({0, 0, 0}, {0, 100, 0}));
    session->slots.activeSlot = 9;  // a slot that cannot start a zone
    // Zone 23 cannot be added in slot 9, so the failure is recorded in the host's zone errors;
    // rfind at position 0 checks that the message starts with the AddZoneToScene(23) prefix.
    weather.reportZone(23);
    ASSERT_EQ(session->characterHost.zoneErrors.size(), 1u);
    EXPECT_EQ(session->characterHost.zoneErrors[0].rfind("AddZoneToScene(23): ", 0), 0u);
    session->clearWeatherHooks(weather);
    // After clearing, the callbacks are empty functions and test as false.
    EXPECT_FALSE(weather.clock);
    EXPECT_FALSE(weather.reportZone);
}

}  // namespace
}  // namespace velmora::game
