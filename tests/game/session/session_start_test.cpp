/*
 * Tests that start() builds a new game from the synthetic installation before any frame runs. The
 * start file gives the player's position, heading, clock and active character, and the area record
 * puts the hall in scene slot 0. The active character becomes the player in the lowest free
 * character slot, and later frames finish loading the area and run its entry script. Further cases
 * cover each failing file and the error text it leaves, a restart through the scenario engine's
 * run types, record names that leave the installation, and the per-scene reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/save_games.h"
#include "game/characters/character_control.h"
#include "tests/game/session/started_session.h"
#include "tests/support/byte_writer.h"
#include "tests/support/ctl_builder.h"

namespace velmora::game {
namespace {

using testing::SessionOnInstall;
namespace syn = testkit::synthetic;

// True when some error equals the text exactly.
bool hasError(const std::vector<std::string>& errors, const std::string& text) {
    return std::find(errors.begin(), errors.end(), text) != errors.end();
}

// True when some error begins with the prefix; rfind from position 0 can only match at the start.
bool hasErrorStarting(const std::vector<std::string>& errors, const std::string& prefix) {
    return std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

// The start file with the player's stored position, heading or character id changed.
std::vector<std::uint8_t> startWith(std::int32_t x, std::int32_t angle, std::int16_t activeId = syn::kPlayerId) {
    // Copies the installation's own start file, so every field but the three patched ones stays as
    // the synthetic install has it.
    testkit::ByteWriter w;
    w.bytes(testkit::SyntheticInstall().file("IAM/START"));
    // The 32-bit x goes at byte 44, the 32-bit heading at byte 56 and the 16-bit active character
    // id at byte 332.
    w.patchI32(44, x).patchI32(56, angle).patchI16(332, activeId);
    return w.take();
}

TEST(NewGame, CreatesThePlayerFromTheStartFileAndTheAreaRecord) {
    SessionOnInstall game;
    GameSession& s = game.s();
    // This value is not in the start file, so the 52 checked below shows that start() replaced the
    // clock from the start state.
    s.updater.hours = 7;
    s.start();
    // The streamed message is only built when the check fails, so front() runs only on a non-empty
    // list.
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();

    // The start area is loaded into slot 0 and its music plays.
    EXPECT_EQ(s.slots.slots[0].areaId, static_cast<std::int32_t>(syn::kHall));
    EXPECT_EQ(s.slots.currentMusic, syn::kHallMusic);
    EXPECT_EQ(s.vm.rememberedContext, s.slots.slots[0].areaContext);
    EXPECT_EQ(s.loop->engine.mode, ScenarioEngine::Mode::Running);
    EXPECT_EQ(s.world.timer.flags, 1);
    EXPECT_EQ(s.spriteCache.count("aventure.SCX"), 1u);

    // The active character of the start state becomes the player in the lowest free slot:
    // the guide's spawn took slot 0, the sparring partner's (loaded, out of the scene) slot 1.
    ASSERT_NE(game.player(), nullptr);
    EXPECT_EQ(s.slots.characterIds[0], syn::kGuideId);
    EXPECT_EQ(s.slots.characterIds[1], syn::kSparringId);
    EXPECT_EQ(s.persos.persos[1].state, kPersoLoaded);
    EXPECT_EQ(s.persos.playerSlot, 2);
    EXPECT_EQ(s.slots.characterIds[2], syn::kPlayerId);
    const Perso& player = *game.player();
    EXPECT_EQ(player.mode, 1);
    EXPECT_EQ(player.savedMode, 1);
    EXPECT_NE(player.control, nullptr);
    EXPECT_EQ(player.entry, s.graph.findEntry(syn::kHall));
    // Stored at (0, -kHipUnits, -20 m), the hips above the floor: one inch above the plain
    // conversion in every axis.
    EXPECT_FLOAT_EQ(player.position[0], -1.0f);
    EXPECT_FLOAT_EQ(player.position[1], -static_cast<float>(syn::kHipUnits * 100) / 256.0f * 0.39370078f - 1.0f);
    // The centimetre figure times 0.39370078 inches per centimetre, minus one inch: -20 m gives
    // -2000 × 0.39370078 − 1 ≈ -788.4.
    EXPECT_FLOAT_EQ(player.position[2], -2000.0f * 0.39370078f - 1.0f);
    // The clock values come from the start state and overwrite the 7 hours set before start().
    EXPECT_EQ(s.updater.hours, 52);
    EXPECT_EQ(s.updater.gameClock, 2000000);
    EXPECT_EQ(s.updater.clockTicks, 0.0f);

    // The area finishes loading and runs its entry script in the following steps.
    for (int i = 0; i < 30; ++i) s.frame(1.0f);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    // The hall's entry script sets its entered variable to 10, so this shows that the script ran
    // during those thirty frames.
    EXPECT_EQ(s.world.state.getScenarioVariable(syn::kHallEnteredVar).value(), 10);
    // The player pointer still points at character slot 2 after the frames.
    EXPECT_EQ(game.player(), &s.persos.persos[2]);
}

TEST(NewGame, PlacesThePlayerByTheStoredPositionAndHeading) {
    struct Case {
        std::int32_t rawX;
        std::int32_t rawAngle;
        float x;
        float heading;
    };
    // Raw x is in 256ths of 100 cm: 256 gives 100 cm, which is 39.370079 in, minus one inch, so
    // 38.370079; 0 gives -1. The heading takes 1024 per 90 degrees, so 2048 is 180.
    for (const Case& c : {Case{256, 1024, 38.370079f, 90.0f}, Case{0, 0, -1.0f, 0.0f},
                          Case{-256, 2048, -40.370079f, 180.0f}}) {
        SessionOnInstall game;
        game.replace("IAM/START", startWith(c.rawX, c.rawAngle));
        game.s().start();
        ASSERT_NE(game.player(), nullptr) << c.rawX;
        EXPECT_FLOAT_EQ(game.player()->position[0], c.x) << c.rawX;
        EXPECT_FLOAT_EQ(game.player()->heading, c.heading) << c.rawAngle;
    }
}

// With paced reads the area needs more than the start's 16 pumps: the player is created
// at once and the game's own steps finish loading the area.
TEST(NewGame, AnAreaThatNeedsMorePumpsStillGetsItsPlayerAtOnce) {
    SessionOnInstall game;
    GameSession& s = game.s();
    // Every file reports 0x100000 bytes and is read in chunks of 1, so the area needs far more
    // pumps than start() makes.
    s.fileQueue.sizeOf = [](const std::string&) -> std::uint32_t { return 0x100000; };
    s.fileQueue.setChunkSize(1);
    s.start();
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    ASSERT_NE(game.player(), nullptr);
    EXPECT_EQ(game.player()->mode, 1);
    EXPECT_EQ(game.player()->entry, s.graph.findEntry(syn::kHall));
    // A non-zero load step means the area is still loading after start() has returned, yet the
    // player already exists.
    EXPECT_NE(s.slots.loadStep, 0);
    // Runs at most 400 frames and stops as soon as the load step is back at 0.
    for (int step = 0; step < 400 && s.slots.loadStep != 0; ++step) s.frame(1.0f);
    EXPECT_EQ(s.slots.loadStep, 0);
    EXPECT_EQ(s.slots.slots[0].areaId, syn::kHall);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    EXPECT_NE(game.player(), nullptr);
}

TEST(NewGame, FailuresStopAtTheirStepWithTheirText) {
    struct Case {
        const char* file;
        std::vector<std::uint8_t> bytes;  // empty: the file is removed
        const char* error;                // the text or, ending in ": ", its beginning
        bool areaLoaded;
        bool playerCreated;
    };
    // A 100-byte start file fails before any area loads. A missing model, or a move graph that is
    // missing or three bytes long, fails after the area has loaded but before the player exists. A
    // missing area record fails at area 0 with nothing loaded.
    const std::vector<Case> cases = {
        {"IAM/START", std::vector<std::uint8_t>(100, 1), "IAM/START: ", false, false},
        {"MESHES/PERSOS/KAEL.3DO", {}, "InitializeScenario: model KAEL.3DO not found", true, false},
        {"ANIMS/KAEL.CTL", {}, "InitializeScenario: ANIMS/KAEL.CTL: ", true, false},
        {"ANIMS/KAEL.CTL", {1, 2, 3}, "InitializeScenario: ANIMS/KAEL.CTL: ", true, false},
        {"IAM/AREA", {}, "InitializeScenario: area 0: ", false, false},
    };
    for (const Case& c : cases) {
        SessionOnInstall game;
        if (c.bytes.empty()) {
            game.remove(c.file);
        } else {
            game.replace(c.file, c.bytes);
        }
        game.s().start();
        const std::vector<std::string> errors = game.s().errors();
        const std::string text = c.error;
        // Texts that end in ": " are only prefixes, because the reader's detail after them is not
        // fixed here.
        if (text.ends_with(": ")) {
            EXPECT_TRUE(hasErrorStarting(errors, text)) << c.file;
        } else {
            EXPECT_TRUE(hasError(errors, text)) << c.file;
        }
        // An area id of -1 marks an empty scene slot.
        EXPECT_EQ(game.s().slots.slots[0].areaId != -1, c.areaLoaded) << c.file;
        EXPECT_EQ(game.player() != nullptr, c.playerCreated) << c.file;
    }
}

TEST(NewGame, AWrongSizedStartFileIsTheOnlyError) {
    SessionOnInstall game;
    game.replace("IAM/START", std::vector<std::uint8_t>(100, 1));
    game.s().start();
    const std::vector<std::string> errors = game.s().errors();
    // The size failure stops start() before any later step can add errors of its own.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("IAM/START: ", 0), 0u);
    // A player slot of -1 means that no player exists.
    EXPECT_EQ(game.s().persos.playerSlot, -1);
}

TEST(NewGame, WithoutAnActiveCharacterTheAreaLoadsAndNoPlayerExists) {
    SessionOnInstall game;
    // An active id of -1 names no character.
    game.replace("IAM/START", startWith(0, 0, -1));
    game.s().start();
    EXPECT_TRUE(game.s().errors().empty()) << game.s().errors().front();
    EXPECT_EQ(game.s().slots.slots[0].areaId, static_cast<std::int32_t>(syn::kHall));
    EXPECT_EQ(game.player(), nullptr);
    EXPECT_EQ(std::count(game.s().slots.characterIds.begin(), game.s().slots.characterIds.end(), syn::kPlayerId), 0);
}

TEST(NewGame, WithEveryCharacterSlotTakenNoPlayerIsCreated) {
    SessionOnInstall game;
    GameSession& s = game.s();
    s.start();
    // After the swap, filling every character id with 5 leaves no free slot, so this second
    // createActivePlayer call must fail and report it.
    s.swapActiveScene();
    s.slots.characterIds.fill(5);
    s.createActivePlayer();
    EXPECT_TRUE(hasError(s.errors(), "InitializeScenario: no free character slot"));
    EXPECT_EQ(s.persos.playerSlot, -1);
}

TEST(NewGame, AMoveGraphWithoutAStartMoveIsReportedAndTheCharacterStaysThePlayer) {
    testkit::CtlBuilder ctl;
    testkit::CtlBuilder::Move idle;
    idle.id = 1;
    idle.name = "IDLE";
    // IDLE is the graph's only move, so the graph has no start move: the error is reported but the
    // player is still created in mode 1.
    ctl.table({100, 1, "EXPLORE", {idle}});
    SessionOnInstall game;
    game.replace("ANIMS/KAEL.CTL", ctl.build());
    game.s().start();
    EXPECT_TRUE(hasError(game.s().errors(), "InitializeScenario: move graph of KAEL has no start move"));
    ASSERT_NE(game.player(), nullptr);
    EXPECT_EQ(game.player()->mode, 1);
}

TEST(NewGame, ARestartRemovesThePlayerAndStartsAgainWithoutReseeding) {
    SessionOnInstall game;
    GameSession& s = game.s();
    s.start();
    for (int i = 0; i < 10; ++i) s.frame(1.0f);
    // The clock and a scenario variable are changed after start, so the restart has to put them
    // back.
    s.updater.hours = 60;
    ASSERT_TRUE(s.world.state.setScenarioVariable(20, 99));
    // A SceneSwap run removes the player, empties both scene slots, stops the music and takes the
    // player's id out of every character slot.
    s.loop->engine.run(ScenarioEngine::RunType::SceneSwap);
    EXPECT_EQ(game.player(), nullptr);
    EXPECT_EQ(s.slots.slots[0].areaId, -1);
    EXPECT_EQ(s.slots.slots[1].areaId, -1);
    EXPECT_EQ(s.slots.currentMusic, -1);
    EXPECT_EQ(std::count(s.slots.characterIds.begin(), s.slots.characterIds.end(), syn::kPlayerId), 0);
    // A ScenarioStart run starts the game again: the clock returns to the start file's 52 hours,
    // variable 20 returns to 0, and the player's id holds exactly one slot.
    s.loop->engine.run(ScenarioEngine::RunType::ScenarioStart);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    ASSERT_NE(game.player(), nullptr);
    EXPECT_EQ(s.updater.hours, 52);
    EXPECT_EQ(s.world.state.getScenarioVariable(20).value(), 0);
    EXPECT_EQ(std::count(s.slots.characterIds.begin(), s.slots.characterIds.end(), syn::kPlayerId), 1);
}

// The model and move graph names of the character record are game data: a name that
// climbs out of its folder is refused by the installation, not followed.
TEST(NewGame, RecordNamesCannotLeaveTheInstallation) {
    struct Case {
        std::size_t offset;  // in the start file: the active record's model or first move graph name
        std::size_t width;
        const char* name;
        const char* error;
    };
    // Offsets from the active character record: +72 with 9 bytes is the first move graph name, and
    // +144 with 8 bytes is the model name.
    const std::size_t record = formats::ScenarioState::kPersoRecordOffset;
    for (const Case& c : {Case{record + 72, 9, "../START", "InitializeScenario: ANIMS/../START.CTL: "},
                          Case{record + 144, 8, "../../x", "InitializeScenario: model ../../x.3DO not found"}}) {
        testkit::ByteWriter w;
        w.bytes(testkit::SyntheticInstall().file("IAM/START"));
        w.patchFixed(c.offset, c.name, c.width);
        SessionOnInstall game;
        game.replace("IAM/START", w.take());
        game.s().start();
        const std::vector<std::string> errors = game.s().errors();
        const std::string text = c.error;
        // Each name fails at its own step, and the installation's "path not allowed" text appears
        // somewhere among the errors.
        EXPECT_TRUE(text.ends_with(": ") ? hasErrorStarting(errors, text) : hasError(errors, text)) << c.name;
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                                [](const std::string& e) { return e.find("path not allowed") != std::string::npos; }))
            << c.name;
        EXPECT_EQ(game.player(), nullptr) << c.name;
    }
}

TEST(ScriptScene, ANameThatClimbsOutOfItsFolderIsRefused) {
    SessionOnInstall game;
    game.s().loadScptDataScene("../IAM/START");
    ASSERT_EQ(game.s().effectErrors.size(), 1u);
    // The scene name is joined under SCPTDATA/ before the check, so the refused path in the
    // message carries that folder.
    EXPECT_EQ(game.s().effectErrors[0], "../IAM/START: Game files: path not allowed: SCPTDATA/../IAM/START");
}

TEST(SceneReset, ClearsThePerSceneStateOfTheRunningGame) {
    SessionOnInstall game;
    GameSession& s = game.s();
    s.start();
    s.updater.dialogueLatch = 0;
    s.updater.cameraRequest.mode = 12;
    s.updater.sceneRequest = 3;
    s.updater.sceneTarget = 4;
    s.renderBackend1 = 1;
    s.world.timer.flags = 0x08;
    s.dialogue.menu.visible = 1;
    s.characterHost.inputConfig = 2;
    ASSERT_NE(game.player(), nullptr);
    CharacterControl& control = *game.player()->control;
    // Three queued actions and a last input, which the reset must replace.
    control.queueActions({0x11, 0x22, 0x33}, 0);
    control.lastInput = 0x22;
    s.resetEngineAndReloadAdventureScene();
    // The player's control starts again from a neutral input, as the menus reset it.
    EXPECT_EQ(control.queueCount, 1);
    EXPECT_EQ(control.queue[0], CharacterControl::kNeutralInput);
    EXPECT_EQ(control.queue[1], 0u);
    EXPECT_EQ(control.lastInput, CharacterControl::kNeutralInput);
    // The reset handles player control itself, so no unhandled hook is counted for it.
    EXPECT_EQ(s.unhandledHookCounts.count("ResetPlayerControl"), 0u);
    // Each per-scene field set above returns to its start value: the latch to 1, the camera and
    // the scene target to -1, the requests, backend, menu and input config to 0, and the timer
    // flags to 1.
    EXPECT_EQ(s.updater.dialogueLatch, 1);
    EXPECT_EQ(s.updater.cameraRequest.mode, -1);
    EXPECT_EQ(s.updater.cameraRequest.waitId, -1);
    EXPECT_EQ(s.updater.sceneRequest, 0);
    EXPECT_EQ(s.updater.sceneTarget, -1);
    EXPECT_EQ(s.renderBackend1, 0);
    EXPECT_EQ(s.world.timer.flags, 1);
    EXPECT_EQ(s.dialogue.menu.visible, 0);
    EXPECT_EQ(s.characterHost.inputConfig, 0);
    // The reset leaves the player and the scene where they are.
    EXPECT_NE(game.player(), nullptr);
    EXPECT_EQ(s.slots.slots[0].areaId, static_cast<std::int32_t>(syn::kHall));
}

}  // namespace
}  // namespace velmora::game
