/*
 * Checks GameSession over a started synthetic installation: choosing map destinations and
 * switching areas, music read in paced chunks through the file queue, camera cuts from scripts and
 * zones, reloading the exploration bank, leaving a vehicle and right-stick aiming. StartedGame
 * starts the session and runs five steps before each test, asserting no error was reported;
 * PacedMusic adds a recording size hook and a chunked file queue on top. UnhookedCamera takes the
 * camera system and globals out of the character host while it lives, so camera requests stay in
 * the updater where tests read them. Errors are matched as whole strings or by prefix through the
 * two helpers.
 */
#include <gtest/gtest.h>

#include <utility>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/characters/character_control.h"
#include "tests/game/characters/camera_test_host.h"
#include "tests/game/session/started_session.h"

namespace velmora::game {
namespace {

using testing::SessionOnInstall;
namespace syn = testkit::synthetic;

// Destination references; the hall's is checked against short key 1, its touch sphere.
constexpr std::int32_t kHallSphere = 0x20000001;
constexpr std::int32_t kYardSphere = 0x20000002;

bool hasError(const std::vector<std::string>& errors, const std::string& text) {
    return std::find(errors.begin(), errors.end(), text) != errors.end();
}

bool hasErrorStarting(const std::vector<std::string>& errors, const std::string& prefix) {
    // rfind from position 0 can only match at the start, so this is a prefix test.
    return std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

class StartedGame : public ::testing::Test {
protected:
    SessionOnInstall game;
    GameSession& s = game.s();

    void SetUp() override {
        s.start();
        for (int i = 0; i < 5; ++i) s.frame(1.0f);
        ASSERT_TRUE(s.errors().empty()) << s.errors().front();
    }

    // Area id of whichever slot is active.
    std::int32_t activeArea() const { return s.slots.slots[static_cast<std::size_t>(s.slots.activeSlot)].areaId; }
};

// ---- Map destinations ------------------------------------------------------------------

TEST(MapDestination, TheNthEnabledDestinationIsSelected) {
    struct Case {
        std::vector<int> disabled;  // addresses switched off
        int n;
        std::int32_t reference;
        std::uint32_t area;  // active afterwards
    };
    // Only enabled addresses count: with address 1 off, n 0 picks the yard; n past the enabled
    // ones returns -1 and the hall stays active, as with address 2 off and n 1.
    const std::vector<Case> cases = {
        {{}, 0, kHallSphere, syn::kHall},  {{}, 1, kYardSphere, syn::kYard}, {{}, 2, -1, syn::kHall},
        {{1}, 0, kYardSphere, syn::kYard}, {{1, 2}, 0, -1, syn::kHall},      {{2}, 1, -1, syn::kHall},
    };
    for (const Case& c : cases) {
        // A fresh session per case, since a switch changes the active area.
        SessionOnInstall game;
        GameSession& s = game.s();
        s.start();
        for (int address : c.disabled) ASSERT_TRUE(s.world.state.setAddressEnabled(address, false));
        EXPECT_EQ(s.switchSceneArea(c.n, nullptr), c.reference) << c.n << " " << c.disabled.size();
        EXPECT_EQ(s.slots.slots[static_cast<std::size_t>(s.slots.activeSlot)].areaId, static_cast<std::int32_t>(c.area))
            << c.n << " " << c.disabled.size();
    }
}

TEST_F(StartedGame, ADestinationInTheActiveAreaOnlyLooksUpItsTouchSphere) {
    const formats::Area* hall = s.slots.slots[0].area.get();
    std::array<float, 3> out{};
    // n 0 is the hall, already active: the reference comes back and out gets the sphere position,
    // the slot keeps the same area object and the player's mode is 1.
    EXPECT_EQ(s.switchSceneArea(0, &out), kHallSphere);
    const formats::SceneShortKey* sphere = s.slots.findShortKey(1);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(out, (std::array<float, 3>{static_cast<float>(sphere->position[0]), static_cast<float>(sphere->position[1]),
                                         static_cast<float>(sphere->position[2])}));
    EXPECT_EQ(s.slots.slots[0].area.get(), hall);
    ASSERT_NE(game.player(), nullptr);
    EXPECT_EQ(game.player()->mode, 1);
}

TEST_F(StartedGame, ThePlayerArrivesInTheDestinationArea) {
    const std::int32_t slot = s.persos.playerSlot;
    std::array<float, 3> out{};
    // The yard replaces the hall, and the player is reattached there with mode and saved mode 7
    // and a control.
    EXPECT_EQ(s.switchSceneArea(1, &out), kYardSphere);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    EXPECT_EQ(activeArea(), static_cast<std::int32_t>(syn::kYard));
    // The hall no longer occupies any slot.
    EXPECT_EQ(s.slots.slotOfArea(syn::kHall), -1);
    ASSERT_EQ(s.persos.playerSlot, slot);
    Perso& player = *game.player();
    EXPECT_EQ(player.mode, 7);
    EXPECT_EQ(player.savedMode, 7);
    EXPECT_EQ(player.state, kPersoAttached);
    EXPECT_EQ(player.entry, s.graph.findEntry(syn::kYard));
    EXPECT_NE(player.control, nullptr);

    // The yard completes in the following steps; the player is in its scene and stands
    // on its floor.
    s.persos.setPosition(slot, out, 0.0f);
    for (int i = 0; i < 20; ++i) s.frame(1.0f);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    // After 20 steps the yard's entered variable reads 30.
    EXPECT_EQ(s.world.state.getScenarioVariable(syn::kYardEnteredVar).value(), 30);
    EXPECT_EQ(player.entry, s.graph.findEntry(syn::kYard));
    // After syncing, the yard's tree is the only collision tree.
    s.syncCollisionWorld();
    ASSERT_EQ(s.collisionWorld.trees.size(), 1u);
    EXPECT_EQ(s.collisionWorld.trees[0],
              &s.graph.entries[static_cast<std::size_t>(s.graph.findEntry(syn::kYard))].tree);
    EXPECT_EQ(game.player(), &player);
}

TEST_F(StartedGame, AnAreaThatCannotLoadLeavesThePlayerDetachedWithTheError) {
    // Area 6 cannot load: the error carries that prefix, no player remains, and five more steps
    // still run.
    s.loadDestinationArea(6);
    EXPECT_TRUE(hasErrorStarting(s.errors(), "SwitchSceneArea: area 6: "));
    EXPECT_EQ(game.player(), nullptr);
    for (int i = 0; i < 5; ++i) s.frame(1.0f);
}

// ---- Music -----------------------------------------------------------------------------

class PacedMusic : public StartedGame {
protected:
    std::vector<std::string> asked;

    void SetUp() override {
        StartedGame::SetUp();
        // The start played the hall's own music, which the installation does not hold.
        s.audio.errors.clear();
        // Each size request is recorded and answered 0x30000, so a read takes more than one step.
        s.fileQueue.sizeOf = [this](const std::string& name) -> std::uint32_t {
            asked.push_back(name);
            return 0x30000;
        };
        s.fileQueue.setChunkSize(1);
    }
};

TEST_F(PacedMusic, TracksZeroAndOneStopTheMusicAndQueueNothing) {
    // Tracks 0 and 1 ask for no size, leave the queue closed and set mode 1.
    for (std::int16_t track : {0, 1}) {
        s.playMusic(track, 1);
        EXPECT_TRUE(asked.empty()) << track;
        EXPECT_FALSE(s.fileQueue.open) << track;
        EXPECT_EQ(s.fileQueue.mode, 1u) << track;
    }
}

TEST_F(PacedMusic, ATrackIsPacedInAndThenStarted) {
    s.playMusic(5, 1);
    ASSERT_EQ(asked, std::vector<std::string>{"TRACKS\\5.ADP"});
    EXPECT_TRUE(s.fileQueue.open);
    EXPECT_EQ(s.fileQueue.fileType, 2);
    EXPECT_EQ(s.fileQueue.mode, 0u);
    // 0x30000 bytes at 0x20000 a step: the stream starts at the second step, and reads the
    // track itself (the installation has none).
    s.fileQueue.loadDuringFrame();
    EXPECT_TRUE(s.audio.errors.empty());
    s.fileQueue.loadDuringFrame();
    EXPECT_FALSE(s.fileQueue.open);
    ASSERT_EQ(s.audio.errors.size(), 1u);
    EXPECT_EQ(s.audio.errors[0].rfind("Audio: TRACKS\\5.ADP: ", 0), 0u);
}

TEST_F(PacedMusic, ANewTrackDropsTheEarlierPacedRead) {
    s.playMusic(5, 1);
    s.fileQueue.setChunkSize(1);
    // Track 6 replaces track 5's read, so after four steps the only audio error names track 6.
    s.playMusic(6, 1);
    for (int i = 0; i < 4; ++i) s.fileQueue.loadDuringFrame();
    ASSERT_EQ(s.audio.errors.size(), 1u);
    EXPECT_EQ(s.audio.errors[0].rfind("Audio: TRACKS\\6.ADP: ", 0), 0u);
}

TEST_F(PacedMusic, AnUnpacedQueueStartsTheTrackAtOnce) {
    // With chunk size 0 no size is asked and the track starts at once, failing the same way.
    s.fileQueue.setChunkSize(0);
    s.playMusic(5, 1);
    EXPECT_TRUE(asked.empty());
    ASSERT_EQ(s.audio.errors.size(), 1u);
    EXPECT_EQ(s.audio.errors[0].rfind("Audio: TRACKS\\5.ADP: ", 0), 0u);
}

// ---- Camera cuts -----------------------------------------------------------------------

// Camera requests are checked as the camera receives them: with the camera and the
// globals unhooked, the character host counts the call and leaves the request in place.
struct UnhookedCamera {
    // std::exchange keeps the old pointers and leaves nullptr in the host; the destructor puts
    // them back, so the hooks return even when an assertion ends the test early.
    explicit UnhookedCamera(GameSession& session)
        : session(session),
          camera(std::exchange(session.characterHost.cameraSystem, nullptr)),
          globals(std::exchange(session.characterHost.characterGlobals, nullptr)) {}
    ~UnhookedCamera() {
        session.characterHost.cameraSystem = camera;
        session.characterHost.characterGlobals = globals;
    }
    GameSession& session;
    CameraSystem* camera;
    CharacterGlobals* globals;
};

TEST_F(StartedGame, CameraCutsFillTheRequestByOpcode) {
    const formats::CameraRecord* record = s.slots.findCameraEntity(1);
    ASSERT_NE(record, nullptr);
    struct Case {
        std::int32_t opcode;
        std::int32_t key;
        std::int32_t target;  // -2: the player slot
        std::int32_t easing;
    };
    const UnhookedCamera unhooked(s);
    // For opcode 126 flags are forced to 7 and easing 1 is expected, with key 99 targeting 0 and
    // key 1 the hall sphere; 95 and 96 target the player and take easing from flags, 3 and 0.
    for (const Case& c : {Case{126, 99, 0, 1}, Case{126, 1, kHallSphere, 1}, Case{95, -1, -2, 3}, Case{96, -1, -2, 0}}) {
        const std::uint64_t before = s.characterHost.callCounts["SetCameraMode"];
        s.updater.cameraRequest.reset();
        World::Listener::CameraCut cut;
        cut.opcode = c.opcode;
        cut.camera = record;
        cut.time = 45;
        cut.flags = c.easing;
        cut.waitingSlot = 6;
        cut.sceneSlot = 1;
        cut.key = c.key;
        if (c.opcode == 126) cut.flags = 7;
        s.cameraCut(cut);
        const CameraModeRequest& r = s.updater.cameraRequest;
        const std::int32_t target = c.target == -2 ? s.persos.playerSlot : c.target;
        // Each cut asks for mode 12 with the cut camera state, the time as duration, the waiting
        // and scene slots as wait id and entry, and one more SetCameraMode count.
        EXPECT_EQ(r.mode, 12) << c.opcode;
        EXPECT_EQ(r.state, &s.cutCameraState);
        EXPECT_EQ(r.targetArgA, target) << c.opcode << " " << c.key;
        EXPECT_EQ(r.eyeArgA, target);
        EXPECT_EQ(r.easing, c.easing) << c.opcode;
        EXPECT_EQ(r.duration, 45.0f);
        EXPECT_EQ(r.waitId, 6);
        EXPECT_EQ(r.waitEntry, 1);
        EXPECT_EQ(s.characterHost.callCounts["SetCameraMode"], before + 1);
    }
    s.updater.cameraRequest.reset();
    // A cut with no camera record leaves the request unset at mode -1.
    World::Listener::CameraCut none;
    none.opcode = 95;
    s.cameraCut(none);
    EXPECT_EQ(s.updater.cameraRequest.mode, -1);
}

TEST_F(StartedGame, AZoneCutsToItsSceneCameraOrReportsAMissingOne) {
    const UnhookedCamera unhooked(s);
    s.updater.cameraRequest.reset();
    formats::SceneZone zone;
    ZoneRef ref;
    ref.zone = &zone;
    // Value 0xFFFF requests no camera.
    zone.value = 0xFFFF;
    s.cameraFromZone(ref);
    EXPECT_EQ(s.updater.cameraRequest.mode, -1);

    zone.value = 99;  // the hall has no camera entity 99
    s.cameraFromZone(ref);
    EXPECT_TRUE(hasError(s.errors(), "CameraFromSceneEntity: camera entity 99 not found"));
    EXPECT_EQ(s.updater.cameraRequest.mode, -1);

    zone.value = 1;
    // Camera 1 targets the player at once: duration 0, no wait id and the active slot as wait
    // entry.
    s.cameraFromZone(ref);
    const CameraModeRequest& r = s.updater.cameraRequest;
    EXPECT_EQ(r.mode, 12);
    EXPECT_EQ(r.state, &s.cutCameraState);
    EXPECT_EQ(r.targetArgA, s.persos.playerSlot);
    EXPECT_EQ(r.eyeArgA, s.persos.playerSlot);
    EXPECT_EQ(r.duration, 0.0f);
    EXPECT_EQ(r.waitEntry, s.slots.activeSlot);
    EXPECT_EQ(r.waitId, -1);

    s.updater.cameraRequest.reset();
    // A ZoneRef with no zone leaves the request unset.
    s.cameraFromZone(ZoneRef{});
    EXPECT_EQ(s.updater.cameraRequest.mode, -1);
}

// ---- Exploration bank, vehicle exit, aiming --------------------------------------------

TEST_F(StartedGame, TheExplorationBankIsReloadedForThePlayerOnly) {
    s.loadExplorationBank();
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    // With the file gone the reload fails, reporting the path in the error.
    game.remove("ANIMS/KAEL.CTL");
    s.loadExplorationBank();
    EXPECT_TRUE(hasError(s.errors(), "LoadPersoAnimBank: ANIMS/KAEL.CTL: Game files: not found: ANIMS/KAEL.CTL"));
    const std::size_t count = s.errors().size();
    // After swapActiveScene the reload adds no error even though the file is still missing.
    s.swapActiveScene();
    s.loadExplorationBank();
    EXPECT_EQ(s.errors().size(), count);
}

TEST(VehicleExit, HeadingComesFromTheRootRotationsLastRow) {
    struct Case {
        float m6;
        float m8;
        float heading;
    };
    // (1,0) gives 180, (0,1) 270, (-1,0) 360 rather than 0, and (0,-1) 90.
    for (const Case& c : {Case{1.0f, 0.0f, 180.0f}, Case{0.0f, 1.0f, 270.0f}, Case{-1.0f, 0.0f, 360.0f},
                          Case{0.0f, -1.0f, 90.0f}}) {
        std::array<float, 9> m{};
        m[6] = c.m6;
        m[8] = c.m8;
        EXPECT_FLOAT_EQ(GameSession::exitHeading(m), c.heading) << c.m6 << " " << c.m8;
    }
}

// The player rides the saved vehicle, already left behind (state 7): leaving it again is
// accepted by the crowd each time.
void rideSavedVehicle(GameSession& s) {
    s.crowd->saved.emplace();
    s.crowd->saved->object.state = 7;
    s.crowd->cameraIndex = PasserSystem::kSavedCameraIndex;
}

TEST_F(StartedGame, LeavingTheVehicleSettlesTheCharacterAndClearsTheRide) {
    rideSavedVehicle(s);
    Perso& player = *game.player();
    // A quarter-turn override, expected to be dropped by leaving.
    player.overrideOrientation = std::array<float, 9>{0, 0, 1, 0, 1, 0, -1, 0, 0};
    const std::array<float, 9> root = s.persos.rootWorldRotation(s.persos.playerSlot);
    s.leaveSlider(player);
    // The heading comes from the root rotation taken before leaving.
    EXPECT_FLOAT_EQ(player.heading, GameSession::exitHeading(root));
    EXPECT_FALSE(player.overrideOrientation.has_value());
    // Leaving also sets snapToFloor to 0.
    EXPECT_EQ(s.updater.snapToFloor, 0);
    // Leaving applies to the character given; one outside the slots leaves the player as it was.
    Perso stranger;
    s.leaveSlider(stranger);
    EXPECT_FLOAT_EQ(stranger.heading, 270.0f);
}

TEST_F(StartedGame, LeavingAVehicleThatIsNotThereIsReportedAndChangesNothing) {
    Perso& player = *game.player();
    player.heading = 33.0f;
    player.overrideOrientation = std::array<float, 9>{0, 0, 1, 0, 1, 0, -1, 0, 0};
    s.leaveSlider(player);
    EXPECT_FLOAT_EQ(player.heading, 33.0f);
    EXPECT_TRUE(player.overrideOrientation.has_value());
    ASSERT_FALSE(s.characterHost.errors.empty());
    // With no saved vehicle the host logs this exact text, and heading and override stay as they
    // were.
    EXPECT_EQ(s.characterHost.errors.back(), "no active slider !");
    // Seated, the exit is accepted and the vehicle is left behind.
    s.crowd->saved.emplace();
    s.crowd->saved->object.state = 5;
    s.crowd->cameraIndex = PasserSystem::kSavedCameraIndex;
    s.leaveSlider(player);
    EXPECT_EQ(s.crowd->cameraState(), 7);
    EXPECT_FALSE(player.overrideOrientation.has_value());
}

TEST_F(StartedGame, LeavingTheVehicleReturnsTheCameraUnlessItFollowsOrRides) {
    rideSavedVehicle(s);
    const UnhookedCamera unhooked(s);
    Perso& player = *game.player();
    CameraSystem& camera = *s.cameraSystem;
    // Without a camera system the mode query is counted as the default host counts it:
    // one count more than the same exit with a camera system.
    const auto countsOfOneExit = [&] {
        const std::uint64_t before = s.characterHost.callCounts["GetCameraMode"];
        s.leaveSlider(player);
        return s.characterHost.callCounts["GetCameraMode"] - before;
    };
    // Measured with mode 17 first with the camera system, then with it moved out, after which it
    // is put back.
    camera.live().mode = 17;
    const std::uint64_t linked = countsOfOneExit();
    std::unique_ptr<CameraSystem> owned = std::move(s.cameraSystem);
    EXPECT_EQ(countsOfOneExit(), linked + 1);
    s.cameraSystem = std::move(owned);

    // Only mode 12 gets a return request: mode 0, the player as target and eye, duration 60,
    // easing 1, transition kind 1 and wait entry -1; modes 0 and 17 leave it unset.
    for (std::int32_t mode : {0, 17, 12}) {
        s.updater.cameraRequest.reset();
        camera.live().mode = mode;
        s.leaveSlider(player);
        const CameraModeRequest& r = s.updater.cameraRequest;
        if (mode == 12) {
            EXPECT_EQ(r.mode, 0);
            EXPECT_EQ(r.targetArgA, s.persos.playerSlot);
            EXPECT_EQ(r.eyeArgA, s.persos.playerSlot);
            EXPECT_EQ(r.duration, 60.0f);
            EXPECT_EQ(r.easing, 1);
            EXPECT_EQ(r.transitionKind, 1);
            EXPECT_EQ(r.waitEntry, -1);
        } else {
            EXPECT_EQ(r.mode, -1) << mode;
        }
    }
}

TEST_F(StartedGame, RightStickAimingNeedsEveryCondition) {
    Perso& player = *game.player();
    ASSERT_NE(player.control, nullptr);
    const auto setAll = [&] {
        s.engineSettings.right_stick_aiming = true;
        s.updater.pauseFlags = 0;
        s.characterHost.inputConfig = 2;
        player.control->flags |= CharacterControl::kMouseLook;
    };
    setAll();
    EXPECT_TRUE(s.rightStickAimActive());
    // Each breaker turns off one condition after all four are set, and any one alone makes aiming
    // inactive.
    const std::vector<std::function<void()>> breakers = {
        [&] { s.engineSettings.right_stick_aiming = false; },
        [&] { s.updater.pauseFlags = 1; },
        [&] { s.characterHost.inputConfig = 1; },
        [&] { player.control->flags &= ~CharacterControl::kMouseLook; },
    };
    for (std::size_t i = 0; i < breakers.size(); ++i) {
        setAll();
        breakers[i]();
        EXPECT_FALSE(s.rightStickAimActive()) << i;
    }
    setAll();
    // With every condition set, swapping the active scene still makes aiming inactive.
    s.swapActiveScene();
    EXPECT_FALSE(s.rightStickAimActive());
}

}  // namespace
}  // namespace velmora::game
