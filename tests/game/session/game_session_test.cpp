/*
 * Builds a GameSession over a synthetic install written to a temporary folder and checks what the
 * session adds around the game loop. That covers pausing by button edge and by request, the step
 * time after a paused step, and text plane sizing. It also covers the start-menu idle return to
 * the title, the presentation opcodes and duel host, object-tick scene releases, error collection
 * and teardown. SessionTest creates a fresh session per test in SetUp; the other tests build their
 * own install or use SyntheticSession with the start area loaded. Most checks drive frame() and
 * read session fields afterwards, so they depend on which part of a step reads or writes each
 * field.
 */
#include "game/session/game_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/session/session_adapters.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/scene_model_builder.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::game {
namespace {

class SessionTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    GameFiles files{dir.path()};
    std::unique_ptr<GameSession> session;

    // A failed creation stops SetUp with the error message, so no test body runs against a null
    // session.
    void SetUp() override {
        testkit::SyntheticInstall().writeTo(dir.path());
        auto created = GameSession::create(files);
        ASSERT_TRUE(created) << created.error().message;
        session = std::move(created.value());
    }

    // Marks the character at slot as the player and returns it; slot must be a valid index into
    // persos.
    Perso& makePlayer(std::int32_t slot = 0) {
        Perso& p = session->persos.persos[static_cast<std::size_t>(slot)];
        session->persos.playerSlot = slot;
        return p;
    }
};

// Each case either removes one of the two start files or replaces it with three bytes. The failure
// message must then begin with that file's path.
TEST(GameSessionCreate, MissingOrBrokenStartFilesNameTheFile) {
    struct Case {
        const char* drop;
        const char* corrupt;
        const char* prefix;
    };
    for (const Case& c : {Case{"IAM/START", nullptr, "IAM/START: "}, Case{nullptr, "IAM/START", "IAM/START: "},
                          Case{"IAM/GLOBAL", nullptr, "IAM/GLOBAL: "}, Case{nullptr, "IAM/GLOBAL", "IAM/GLOBAL: "}}) {
        testkit::SyntheticInstall install;
        if (c.drop != nullptr) install.files.erase(c.drop);
        if (c.corrupt != nullptr) install.files[c.corrupt] = {1, 2, 3};
        testkit::TempDir dir;
        install.writeTo(dir.path());
        GameFiles files{dir.path()};
        auto created = GameSession::create(files);
        ASSERT_FALSE(created);
        EXPECT_EQ(created.error().message.rfind(c.prefix, 0), 0u) << created.error().message;
    }
}

// engine.mode is 0 here, unlike the 1 a loop gets without a scenario host. pauseButtonWasDown
// starts true, so a button already held at the first step is not a press. The cut camera starts
// with both kind and eye binding at -1.
TEST_F(SessionTest, AfterConstructionTheHostsAreWiredAndNothingFailed) {
    EXPECT_TRUE(session->errors().empty());
    EXPECT_EQ(session->loop->engine.mode, 0);
    EXPECT_EQ(session->loop->host, session->loopHost.get());
    EXPECT_EQ(&session->zones.host(), session->zoneHost.get());
    EXPECT_EQ(session->world.listener, &session->loop->listener);
    EXPECT_EQ(session->world.random, &session->random);
    EXPECT_EQ(session->updater.physics, session->physics.get());
    EXPECT_TRUE(session->pauseButtonWasDown);
    EXPECT_EQ(session->loop->asyncFiles, &session->fileQueue);
    ASSERT_NE(session->cameraSystem, nullptr);
    EXPECT_EQ(&session->cameraSystem->host, session->cameraHost.get());
    EXPECT_EQ(session->cameraHost->session, session.get());
    EXPECT_EQ(session->weather.random, &session->random);
    EXPECT_EQ(session->effects.random, &session->random);
    EXPECT_EQ(session->cutCameraState.kind, -1);
    EXPECT_EQ(session->cutCameraState.eyeBinding, -1);
}

TEST_F(SessionTest, HeldPauseButtonOpensThePauseScreenOnceAndASecondPressResumes) {
    I2dScreens& screens = *session->interfaceScreens;
    // Held from before the first step: not a press.
    session->pauseButtonDown = true;
    session->frame(1.0f);
    EXPECT_FALSE(screens.slotPresent(GameSession::kPauseScreen));
    session->pauseButtonDown = false;
    session->frame(1.0f);
    // Holding the button over three steps counts as one press: a single pause screen opens and
    // pauseFlags becomes 1.
    for (int i = 0; i < 3; ++i) {
        session->pauseButtonDown = true;
        session->frame(1.0f);
    }
    ASSERT_EQ(screens.instances.size(), 1u);
    EXPECT_EQ(screens.instances[0].slotCode, GameSession::kPauseScreen);
    EXPECT_EQ(session->updater.pauseFlags, 1);
    session->pauseButtonDown = false;
    session->frame(1.0f);
    // Releasing and pressing again closes that screen, counted once in lastClosed, and clears
    // pauseFlags.
    session->pauseButtonDown = true;
    session->frame(1.0f);
    EXPECT_TRUE(screens.instances.empty());
    EXPECT_EQ(screens.lastClosed.count, 1);
    EXPECT_EQ(session->updater.pauseFlags, 0);
}

// With the start menu open, a press is turned into kStartMenuButtonEvent among the updater's input
// events instead of opening the pause screen.
TEST_F(SessionTest, PressWhileTheStartMenuIsOpenBecomesAStepButton) {
    I2dScreens& screens = *session->interfaceScreens;
    ASSERT_TRUE(screens.open(GameSession::kStartMenuSlot, -1, -1));
    // A released step first, so the next step sees a fresh edge.
    session->pauseButtonDown = false;
    session->frame(1.0f);
    session->pauseButtonDown = true;
    session->frame(1.0f);
    EXPECT_FALSE(screens.slotPresent(GameSession::kPauseScreen));
    EXPECT_NE(session->updater.inputEvents & GameSession::kStartMenuButtonEvent, 0u);
}

// Escape (the pause request) and the pause button alike leave a start-menu page alone,
// the save page as much as the main menu.
TEST_F(SessionTest, NeitherEscapeNorThePauseButtonOpensThePauseScreenOverAStartMenuPage) {
    I2dScreens& screens = *session->interfaceScreens;
    struct Case {
        const char* name;
        std::int32_t slot;
        bool escape;
    };
    const Case cases[] = {
        {"main menu, Escape", GameSession::kStartMenuSlot, true},
        {"save menu, Escape", I2dScreens::kSaveMenu, true},
        {"save menu, pause button", I2dScreens::kSaveMenu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(screens.open(c.slot, -1, -1));
        session->pauseButtonDown = false;
        session->frame(1.0f);
        // Each case uses either the request flag or a button edge, never both, so one path is
        // tested at a time.
        session->updater.pauseRequest = c.escape ? 1 : 0;
        session->pauseButtonDown = !c.escape;
        session->frame(1.0f);
        EXPECT_FALSE(screens.slotPresent(GameSession::kPauseScreen));
        EXPECT_TRUE(screens.slotPresent(c.slot));
        EXPECT_EQ(session->updater.pauseFlags, 0);
        // Both inputs are dropped and every screen released so the next case opens its slot on an
        // empty stack.
        session->updater.pauseRequest = 0;
        session->pauseButtonDown = false;
        while (!screens.instances.empty()) screens.release(0);
    }
}

// A request opens the pause screen. Once that slot is processed and pauseFlags is set, another
// step leaves no pause screen present.
TEST_F(SessionTest, PauseRequestOpensThePauseScreenUnlessPaused) {
    I2dScreens& screens = *session->interfaceScreens;
    session->updater.pauseRequest = 1;
    session->frame(1.0f);
    EXPECT_TRUE(screens.slotPresent(GameSession::kPauseScreen));
    ASSERT_TRUE(screens.processSlotNow(GameSession::kPauseScreen));
    session->updater.pauseFlags = 1;
    session->frame(1.0f);
    EXPECT_FALSE(screens.slotPresent(GameSession::kPauseScreen));
}

// pausedAtStepEnd records the flags as a step ends, and the next step then runs with stepTime 0.
// rawStepTime keeps the frame's 2.0, while frameDelta and clockTicks stay 0. After unpausing, one
// more step still runs at 0 because the one before ended paused; only the second runs at 2.0.
TEST_F(SessionTest, StepAfterAPausedStepRunsWithStepTimeZero) {
    session->updater.pauseFlags = 1;
    session->frame(2.0f);
    EXPECT_EQ(session->stepTime, 2.0f);
    EXPECT_EQ(session->pausedAtStepEnd, 1);
    session->updater.clockTicks = 0.0f;
    session->frame(2.0f);
    EXPECT_EQ(session->stepTime, 0.0f);
    EXPECT_EQ(session->rawStepTime, 2.0f);
    EXPECT_EQ(session->updater.frameDelta, 0.0f);
    EXPECT_EQ(session->updater.clockTicks, 0.0f);
    session->updater.pauseFlags = 0;
    session->frame(2.0f);
    session->frame(2.0f);
    EXPECT_EQ(session->stepTime, 2.0f);
}

// The pause flags are taken as the step leaves them: a pause that a step's own parts start
// or end decides the next step's time, not the flags the step began with.
TEST_F(SessionTest, PauseFlagsChangedInsideAStepDecideTheNextStepsTime) {
    struct Case {
        std::uint8_t before;
        std::uint8_t inside;
        float nextStepTime;
    };
    std::uint8_t inside = 0;
    const auto effects = session->loop->effectsUpdateHook;
    // Wraps the existing effects hook so the session's own effects still run, then overwrites
    // pauseFlags late in the step.
    session->loop->effectsUpdateHook = [&, effects](float dt) {
        if (effects) effects(dt);
        session->updater.pauseFlags = inside;
    };
    for (const Case& c : {Case{0, 1, 0.0f}, Case{1, 0, 2.0f}}) {
        // Cleared so that the previous case's last step, which may have ended paused, does not
        // zero this case's first step time.
        session->pausedAtStepEnd = 0;
        session->updater.pauseFlags = c.before;
        inside = c.inside;
        session->frame(2.0f);
        EXPECT_EQ(session->stepTime, 2.0f);
        EXPECT_EQ(session->pausedAtStepEnd, c.inside);
        session->frame(2.0f);
        EXPECT_EQ(session->stepTime, c.nextStepTime) << int(c.before) << " -> " << int(c.inside);
    }
}

TEST_F(SessionTest, DisplaySizeFromTheSettingsIsClampedBeforeSizingTheTextPlane) {
    // With UI drawing on, the step sizes the text plane from the settings. 65535 on both sides is
    // cut down to the maximum, and the pixel buffer follows the clamped size.
    session->uiDrawingEnabled = true;
    session->settings.displayWidth = 65535;
    session->settings.displayHeight = 65535;
    session->frame(1.0f);
    EXPECT_EQ(session->textPlane.width, GameSession::kMaxDisplayWidth);
    EXPECT_EQ(session->textPlane.height, GameSession::kMaxDisplayHeight);
    EXPECT_EQ(session->textPlane.pixels.size(),
              static_cast<std::size_t>(GameSession::kMaxDisplayWidth) * GameSession::kMaxDisplayHeight);

    // A zero width falls back to 640 by 480 for both sides, even with the height still at 65535.
    session->settings.displayWidth = 0;
    session->frame(1.0f);
    EXPECT_EQ(session->textPlane.width, 640);
    EXPECT_EQ(session->textPlane.height, 480);
    // The plane is cleared every step, so a written pixel does not survive into the next one.
    session->textPlane.pixels[5] = 9;
    session->frame(1.0f);
    EXPECT_EQ(session->textPlane.pixels[5], 0);
}

// A minute on the start menu's main page leads back to the title: the game behind the menu
// is cleared, no scenario starts again, and the menu opens anew on its main page, with its
// options companion, as at the program's start.
TEST_F(SessionTest, StartMenuIdleReturnsToTheTitle) {
    session->start();
    ASSERT_NE(session->persos.player(), nullptr);
    I2dScreens& screens = *session->interfaceScreens;
    ASSERT_TRUE(screens.open(GameSession::kStartMenuSlot, -1, -1));
    ASSERT_EQ(screens.slotClassAddress(GameSession::kStartMenuSlot), GameSession::kStartMenuMainPage);
    // Snapshots of the open screens, close count and new-game count, compared after the return.
    const std::size_t openAtFirst = screens.instances.size();
    const std::uint32_t closedBefore = screens.lastClosed.count;
    const std::uint32_t gamesBefore = session->newGamesStarted;
    // Cleared so the check below shows that the return to the title sets it again.
    session->pauseButtonWasDown = false;
    // Feeds 30.0 per call and stops at the first close; the 20000-call cap makes a menu that never
    // closes fail the assertion instead of hanging.
    for (int i = 0; i < 20000 && screens.lastClosed.count == closedBefore; ++i) {
        session->updateStartMenuIdle(30.0f);
    }
    ASSERT_EQ(screens.lastClosed.count, closedBefore + 1) << "the menu closed once";
    EXPECT_EQ(screens.lastClosed.slot, GameSession::kStartMenuSlot);
    EXPECT_TRUE(session->pauseButtonWasDown);
    // The adventure's script scene is loaded back.
    EXPECT_EQ(session->spriteCache.count("aventure.SCX"), 1u);
    // The title: the menu on its main page, nothing running behind it.
    EXPECT_TRUE(session->titleMenuOpen);
    EXPECT_EQ(screens.slotClassAddress(GameSession::kStartMenuSlot), GameSession::kStartMenuMainPage);
    EXPECT_EQ(screens.instances.size(), openAtFirst);
    EXPECT_EQ(session->persos.player(), nullptr);
    EXPECT_EQ(session->slots.slots[0].areaId, -1);
    EXPECT_EQ(session->newGamesStarted, gamesBefore);
}

TEST_F(SessionTest, PresentationOpcodesActAndAreCounted) {
    // Every opcode, known or not, returns true and bumps its entry in presentationCounts.
    auto& host = *session->loopHost;
    vm::TagContext context{};
    const std::int32_t one[] = {5};
    EXPECT_TRUE(host.presentation(131, one, context));
    EXPECT_EQ(session->presentationCounts[131], 1u);

    // After 150, 151, 150, renderBackend1 is 1, and the two 150 calls are counted twice.
    for (std::uint16_t op : {150, 151, 150}) EXPECT_TRUE(host.presentation(op, {}, context));
    EXPECT_EQ(session->renderBackend1, 1);
    EXPECT_EQ(session->presentationCounts[150], 2u);
    EXPECT_EQ(session->presentationCounts[151], 1u);

    I2dScreens& screens = *session->interfaceScreens;
    // Opcode 137 closes the pause screen and clears pendingSceneRelease, whether a release was
    // pending (34) or not (0).
    for (std::int32_t pending : {34, 0}) {
        ASSERT_TRUE(screens.open(GameSession::kPauseScreen, -1, -1));
        session->pendingSceneRelease = pending;
        EXPECT_TRUE(host.presentation(137, {}, context));
        EXPECT_EQ(session->pendingSceneRelease, 0);
        EXPECT_FALSE(screens.slotPresent(GameSession::kPauseScreen));
    }
    EXPECT_TRUE(host.presentation(999, {}, context));
    EXPECT_EQ(session->presentationCounts[999], 1u);
}

// Only the exact lowercase text loads the adventure scene, cached under aventure.SCX. The
// upper-case extension, a trailing space, a cut-off name and an empty string load nothing.
TEST_F(SessionTest, DuelHostReturnsToTheAdventureOnlyForTheExactText) {
    auto& duel = *session->duelHost;
    for (const char* text : {"LoadScptDataScene(aventure.SCX)", "LoadScptDataScene(aventure.scx) ",
                             "LoadScptDataScene(aventure.sc", ""}) {
        duel.presentation(text);
    }
    EXPECT_EQ(session->spriteCache.count("aventure.SCX"), 0u);
    duel.presentation("LoadScptDataScene(aventure.scx)");
    EXPECT_EQ(session->spriteCache.count("aventure.SCX"), 1u);
    // Fade mode 1 sets the bar mode to 3, the same as the character host's hook does below.
    duel.setScreenFadeMode(1);
    EXPECT_EQ(session->screenFade.barMode, 3);
}

// A colour fade at 1920 by 1080 in widescreen gives one quad with x1 at 1440. With the player's
// mode at 9, the next step produces none.
TEST_F(SessionTest, FadeQuadsAreEmptyWhileThePlayerIsPausedForAScreen) {
    Perso& player = makePlayer();
    session->screenFade.startColorFade(1, 0, 0, 0);
    session->settings.displayWidth = 1920;
    session->settings.displayHeight = 1080;
    session->engineSettings.widescreen = true;
    session->frame(1.0f);
    ASSERT_EQ(session->fadeQuads.size(), 1u);
    EXPECT_EQ(session->fadeQuads[0].quad.x1, 1440);
    player.mode = 9;
    session->frame(1.0f);
    EXPECT_TRUE(session->fadeQuads.empty());
}

// Two scenes in the active chain give two world layers. With worldBehindScreens set to 0 the count
// drops to none. The chain is emptied at the end before teardown.
TEST_F(SessionTest, WorldLayersFollowTheActiveScenes) {
    session->graph.activeChain = {0, 1};
    session->frame(1.0f);
    EXPECT_EQ(session->worldLayerCount, 2);
    session->updater.worldBehindScreens = 0;
    session->frame(1.0f);
    EXPECT_EQ(session->worldLayerCount, 0);
    session->graph.activeChain.clear();
}

// persoIdLookup returns the slot's character id, and -1 for slot 100 and for -1. Item 50 gives -1
// from the inventory lookup. The object-tick hook clears a pending scene release.
TEST_F(SessionTest, HooksForwardToTheSessionAndCheckSlots) {
    session->characterHost.setScreenFadeModeHook(1);
    EXPECT_EQ(session->screenFade.barMode, 3);
    session->characterHost.selectObjectListHook(2);
    EXPECT_EQ(session->objectListContext, 2);
    session->slots.characterIds[99] = 42;
    for (auto [slot, expected] : std::vector<std::pair<int, int>>{{99, 42}, {100, -1}, {-1, -1}}) {
        EXPECT_EQ(session->graph.persoIdLookup(slot), expected) << slot;
    }
    EXPECT_EQ(session->graph.inventoryItemLookup(50), -1);
    session->pendingSceneRelease = 33;
    session->characterHost.dispatchObjectTickHook();
    EXPECT_EQ(session->pendingSceneRelease, 0);
}

// A shooting screen that closed leaves its code behind; the next object tick gives back
// the interface scenes that screen showed, whichever way the tick comes.
TEST_F(SessionTest, TheObjectTickReleasesTheInterfaceScenesOfTheClosedShootingScreen) {
    // Code 33 releases slot 5, and 34 releases 6 and 7; 0 and 12 release none. All four slots are
    // reloaded before each way, so every check starts with them present.
    struct Case {
        std::int32_t pending;
        std::vector<std::int32_t> released;
    };
    // The three ways in: the session's own objectTick, the character host's hook, and the loop
    // host's kStopTagCutscene presentation.
    const std::vector<std::function<void()>> ticks = {
        [&] { session->objectTick(); },
        [&] { session->characterHost.dispatchObjectTickHook(); },
        [&] {
            vm::TagContext context{};
            session->loopHost->presentation(GameSession::LoopHost::kStopTagCutscene, {}, context);
        },
    };
    const auto model = testkit::makeSharedModel({{"root"}});
    for (const Case& c : {Case{33, {5}}, Case{34, {6, 7}}, Case{0, {}}, Case{12, {}}}) {
        for (std::size_t way = 0; way < ticks.size(); ++way) {
            for (std::int32_t slot : {4, 5, 6, 7}) session->uiScenes.load(slot, model);
            session->pendingSceneRelease = c.pending;
            ticks[way]();
            EXPECT_EQ(session->pendingSceneRelease, 0);
            for (std::int32_t slot : {4, 5, 6, 7}) {
                const bool released = std::find(c.released.begin(), c.released.end(), slot) != c.released.end();
                EXPECT_EQ(session->uiScenes.tree(slot) == nullptr, released)
                    << "code " << c.pending << " way " << way << " slot " << slot;
            }
        }
    }
    EXPECT_TRUE(session->errors().empty());
}

// The session's own errors come first, then effect, loop, engine, zone, graph, perso, physics and
// scene-object errors in that fixed order.
TEST_F(SessionTest, ErrorsListTheSessionsOwnFirst) {
    session->effectErrors.add("effect");
    session->fail("own");
    session->loop->errorList.add("loop");
    session->loop->engine.errors.add("engine");
    session->characterHost.zoneErrors.add("zone");
    session->graph.errors.add("graph");
    session->persos.errors.add("persos");
    session->physics->errors.add("physics");
    session->sceneObjects.errors.add("objects");
    EXPECT_EQ(session->errors(), (std::vector<std::string>{"own", "effect", "loop", "engine", "zone", "graph", "persos",
                                                           "physics", "objects"}));
    // Collecting clears nothing.
    EXPECT_EQ(session->errors().size(), 9u);
}

TEST_F(SessionTest, ThousandStepsRunCleanly) {
    // A counting-down, shown timer starting at the clock's initial value, which must have run out
    // within the thousand steps.
    session->world.timer = GameTimer{GameTimer::kCountsDown | GameTimer::kShown, 5000, 2000000};
    for (int i = 0; i < 1000; ++i) {
        // The button is down for one step at i = 50, 150 and so on, each a press. Every seventh
        // step is twice as long.
        session->pauseButtonDown = (i % 100) == 50;
        session->frame(i % 7 == 0 ? 2.0f : 1.0f);
    }
    EXPECT_EQ(session->loop->stepCount, 1000u);
    EXPECT_TRUE(session->errors().empty()) << session->errors().front();
    EXPECT_NE(session->world.timer.flags & GameTimer::kRunOut, 0);
}

// The start area loaded and running, its guide standing in for the player, with the
// presentation opcodes and pauses a scenario sends: every part of the step that exists
// runs, under the sanitizers in the sanitized build.
TEST(GameSessionRun, ThousandStepsInTheStartAreaRunCleanly) {
    // loadStartArea returns the guide's slot, or a negative value on failure; the guide is then
    // made the player.
    testfix::SyntheticSession synthetic;
    GameSession& session = *synthetic.session;
    const std::int32_t guide = synthetic.loadStartArea();
    ASSERT_GE(guide, 0);
    session.persos.playerSlot = guide;
    session.uiDrawingEnabled = true;
    ASSERT_TRUE(session.graph.sky.root >= 0);
    vm::TagContext context{};
    // Arguments for opcodes 118, 119 and 144, which are sent at fixed steps through the run
    // together with one camera shake.
    const std::int32_t fade[] = {0xFFFFFF, 20, 5};
    const std::int32_t speech[] = {testkit::synthetic::kGuideId, 1, 0};
    for (int i = 0; i < 1000; ++i) {
        session.pauseButtonDown = (i % 100) == 50;
        if (i % 250 == 10) session.loopHost->presentation(118, fade, context);
        if (i % 250 == 60) session.loopHost->presentation(119, fade, context);
        if (i % 300 == 20) session.loopHost->presentation(132, {}, context);
        if (i % 300 == 200) session.loopHost->presentation(133, {}, context);
        if (i == 400) session.loopHost->presentation(144, speech, context);
        if (i == 500) session.loopHost->cameraShake(30.0f, 50);
        // The world clock is advanced by 33 each step, apart from the time passed to frame.
        session.world.clockNow += 33;
        session.frame(i % 7 == 0 ? 2.0f : 1.0f);
    }
    EXPECT_EQ(session.loop->stepCount, 1000u);
    const std::vector<std::string> errors = session.errors();
    EXPECT_TRUE(errors.empty()) << errors.front();
    // The sky ends up owned by the hall scene, and exactly one collision tree is built.
    EXPECT_EQ(session.graph.sky.owner, testkit::synthetic::kHall);
    EXPECT_EQ(session.collisionWorld.trees.size(), 1u);
}

// Destroying a session right after creation, after three steps, and with the start area loaded and
// stepped must all complete. In the sanitized build, any access to a part already destroyed fails
// the run.
TEST(GameSessionTeardown, DestroyingRightAfterConstructionTouchesNothingDestroyed) {
    testkit::TempDir dir;
    testkit::SyntheticInstall().writeTo(dir.path());
    GameFiles files{dir.path()};
    for (int steps : {0, 3}) {
        auto created = GameSession::create(files);
        ASSERT_TRUE(created);
        for (int i = 0; i < steps; ++i) created.value()->frame(1.0f);
        created.value().reset();
    }
    // And with an area, its characters, scripts and sky loaded and stepped.
    testfix::SyntheticSession synthetic;
    ASSERT_GE(synthetic.loadStartArea(), 0);
    for (int i = 0; i < 3; ++i) synthetic.session->frame(1.0f);
    synthetic.session.reset();
}

}  // namespace
}  // namespace velmora::game
