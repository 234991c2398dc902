/*
 * Drives ScenarioEngine through testfix::ScenarioWorld, which wires the engine to a tag VM, scene
 * slots, transition state, zone blocks and a recording host. Each Frame run walks the blocks. An
 * Entered block gets a context that runs entry 1, and the player's scan keeps it Inside. A block
 * left for a whole frame runs entry 3 and is freed, and a later request 4 frees its context. Other
 * tests cover the run types, pending save loads, dialogue and cinematic modes, actions through
 * entry 2, delivered variable values, wait releases, error reports and rebuilding zone references.
 * The counting scripts bump a scenario variable each time an entry runs.
 */
#include "game/script/scenario_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/game/script/scenario_fixture.h"

namespace velmora::game {
namespace {

using testfix::countingScripts;
using testfix::Entry2;
using testfix::kAddressRuns;
using testfix::kEntry1Runs;
using testfix::kEntry2Runs;
using testfix::kEntry3Runs;
using testfix::makeZone;
using testfix::ZoneScripts;
using BlockState = ScenarioBlocks::State;
using Strings = std::vector<std::string>;

constexpr std::int16_t kTag = 5;

class ScenarioEngineTest : public ::testing::Test {
protected:
    testfix::ScenarioWorld w;
    ZoneScripts scripts = countingScripts();
    std::shared_ptr<formats::Area> area;

    // Places an area in scene slot 0 with a single zone of tag kTag, whose scripts are the
    // counting scripts.
    void SetUp() override { area = w.placeArea(0, 3, scripts, {makeZone(kTag, scripts)}); }

    const formats::SceneZone& zone() const { return area->zones[0]; }

    // A context over the fixture's scripts that is not tied to a block.
    vm::TagContext& looseContext(int request = 0) {
        // A null result means the VM pool has no free slot. The thrown error stops the test
        // instead of handing back a dangling reference.
        vm::TagContext* context =
            w.vm.createContext(0, area->bytes, scripts.entries[0], scripts.entries[1], scripts.entries[2], area);
        if (context == nullptr) throw std::logic_error("pool full");
        // A request queued as a parameter is handled by the context on a later frame: 1 runs entry
        // 1 and 4 frees the context.
        if (request != 0) w.vm.addParam(*context, request);
        return *context;
    }

    // One frame as the game runs it: the engine's update, then the player's scan (here,
    // the zone's activation when the player is inside).
    void frame(bool inside) {
        // Running the engine before the scan makes a block the player is still in pass through
        // Left and back to Inside within one call of frame.
        EXPECT_EQ(w.engine.run(ScenarioEngine::RunType::Frame), 1);
        if (inside) w.zones.blocks.activate(zone(), 0);
    }
};

TEST_F(ScenarioEngineTest, RunTypesReachTheHostAndUnknownTypesAreReported) {
    // Each case gives the run type, the mode before and after, the host calls expected and whether
    // the area switch is reset. Type 0 seeds the start and sets mode 1. Type 2 loads the start.
    // Type 3 swaps the active scene, ending a dialogue first when the mode is 3. Type 4 frees the
    // scenario data. Unknown types are logged as "ScenarEngine" followed by the type.
    const struct {
        int type;
        std::int32_t modeBefore;
        Strings calls;
        std::int32_t modeAfter;
        bool resetsAreaSwitch;
        Strings errors;
    } cases[] = {
        {0, 0, {"seedScenarioStart"}, 1, true, {}},
        {2, 1, {"loadScenarioStart"}, 1, false, {}},
        {3, 1, {"swapActiveScene"}, 1, true, {}},
        {3, 3, {"endDialogue", "swapActiveScene"}, 1, true, {}},
        {4, 1, {"freeScenarioData"}, 1, false, {}},
        {7, 1, {}, 1, false, {"ScenarEngine 7"}},
        {-1, 1, {}, 1, false, {"ScenarEngine -1"}},
    };
    for (const auto& c : cases) {
        // A fresh world for each case keeps calls, errors and transition values from carrying
        // over.
        testfix::ScenarioWorld fresh;
        fresh.engine.mode = c.modeBefore;
        fresh.world.clockNow = 1234;
        fresh.vm.transition.state = 5;
        fresh.vm.transition.contextSlot = 2;
        EXPECT_EQ(fresh.engine.run(c.type), 1) << c.type;
        EXPECT_EQ(fresh.host.calls, c.calls) << c.type;
        EXPECT_EQ(fresh.engine.mode, c.modeAfter) << c.type;
        EXPECT_EQ(fresh.errorTexts(), c.errors) << c.type;
        // A reset sets the transition state to 0 and its context slot to -1, and stamps the time
        // with the world clock (1234 here).
        if (c.resetsAreaSwitch) {
            EXPECT_EQ(fresh.vm.transition.state, 0) << c.type;
            EXPECT_EQ(fresh.vm.transition.contextSlot, -1) << c.type;
            EXPECT_EQ(fresh.vm.transition.time, 1234) << c.type;
        } else {
            EXPECT_EQ(fresh.vm.transition.state, 5) << c.type;
        }
    }
}

TEST_F(ScenarioEngineTest, PendingSaveWaitsUntilNoContextIsRemembered) {
    w.engine.pendingSaveSlot = 7;
    vm::TagContext& remembered = looseContext();
    // While the remembered handle still finds a live context, the save load is held back and the
    // slot stays pending.
    w.vm.rememberedContext = remembered.handle();
    w.engine.run(ScenarioEngine::RunType::ScenarioStart);
    EXPECT_EQ(w.host.calls, Strings{"loadScenarioStart"});
    EXPECT_EQ(w.engine.pendingSaveSlot, 7);

    // A handle left behind by a freed context remembers nothing.
    const vm::TagHandle stale = remembered.handle();
    // Once its context is freed, the stale handle counts as remembering nothing. The load then
    // runs, followed by the flash and the start load, and the pending slot resets to -1.
    w.vm.freeContext(&remembered);
    w.vm.rememberedContext = stale;
    w.host.calls.clear();
    w.engine.run(ScenarioEngine::RunType::ScenarioStart);
    EXPECT_EQ(w.host.calls,
              (Strings{"loadScenarioFromSave 7", "startScreenFlash 16777215 15", "loadScenarioStart"}));
    EXPECT_EQ(w.engine.pendingSaveSlot, -1);
}

// A save that could not be read is asked for once and flashes nothing: what was on the
// screen stays, and the slot is not asked for again at the next run.
TEST_F(ScenarioEngineTest, AnUnreadSaveStartsNoFlashAndIsNotRetried) {
    // A failed load still clears the pending slot, so the second run only loads the start.
    w.host.loadSucceeds = false;
    w.engine.pendingSaveSlot = 7;
    w.engine.run(ScenarioEngine::RunType::ScenarioStart);
    w.engine.run(ScenarioEngine::RunType::ScenarioStart);
    EXPECT_EQ(w.host.calls, (Strings{"loadScenarioFromSave 7", "loadScenarioStart", "loadScenarioStart"}));
    EXPECT_EQ(w.engine.pendingSaveSlot, -1);
}

TEST_F(ScenarioEngineTest, FirstFrameOnlyStartsAndDialoguesHoldTheContexts) {
    // This context is queued to run entry 1, so the kEntry1Runs counter shows whether contexts ran
    // in a given frame.
    looseContext(1);
    w.engine.mode = ScenarioEngine::Mode::NotStarted;
    // The first frame in NotStarted only switches to Running and runs no context.
    w.engine.run(ScenarioEngine::RunType::Frame);
    EXPECT_EQ(w.engine.mode, ScenarioEngine::Mode::Running);
    EXPECT_EQ(w.variable(kEntry1Runs), 0);

    // Building the engine registered it as the world's hooks, which is how the world reaches
    // startDialogue.
    ASSERT_EQ(w.world.hooks, &w.engine);
    w.world.hooks->startDialogue(12);
    EXPECT_EQ(w.world.scenarioMode(), ScenarioEngine::Mode::Dialogue);
    // In Dialogue mode a frame runs no contexts, so entry 1 is still waiting.
    w.engine.run(ScenarioEngine::RunType::Frame);
    EXPECT_EQ(w.variable(kEntry1Runs), 0);

    // Ending the dialogue returns to Running, and the next frame runs the waiting entry 1.
    w.engine.endDialogue();
    EXPECT_EQ(w.engine.mode, ScenarioEngine::Mode::Running);
    w.engine.run(ScenarioEngine::RunType::Frame);
    EXPECT_EQ(w.variable(kEntry1Runs), 1);
    EXPECT_EQ(w.host.calls, (Strings{"loadDialogue 12", "endDialogue"}));
}

TEST_F(ScenarioEngineTest, CinematicSceneEndsTheDialogueSwapsAndRestartsInOneFrame) {
    looseContext(1);
    w.engine.mode = ScenarioEngine::Mode::Dialogue;
    w.world.clockNow = 500;
    w.vm.transition.state = 3;
    // A cinematic request made during a dialogue is handled within a single frame. The engine ends
    // the dialogue, swaps the scene, loads the start, flashes, resets the transition with the
    // clock (500) and goes back to Running. Unlike the save load, the flash here comes after
    // loadScenarioStart.
    w.world.hooks->startCinematicScene();
    w.engine.run(ScenarioEngine::RunType::Frame);
    EXPECT_EQ(w.host.calls, (Strings{"endDialogue", "swapActiveScene", "loadScenarioStart",
                                     "startScreenFlash 16777215 15"}));
    EXPECT_FALSE(w.engine.cinematicRequested);
    EXPECT_EQ(w.engine.mode, ScenarioEngine::Mode::Running);
    EXPECT_EQ(w.vm.transition.state, 0);
    EXPECT_EQ(w.vm.transition.time, 500);
    // The contexts run in the same frame.
    EXPECT_EQ(w.variable(kEntry1Runs), 1);
}

TEST_F(ScenarioEngineTest, EngineLeavesTheWorldWhenDestroyed) {
    {
        // A second engine over the same world takes over the hooks. When it is destroyed the hooks
        // become null rather than pointing back at w.engine.
        ScenarioEngine other(w.world, w.vm, w.slots, w.transition, w.zones, nullptr);
        EXPECT_EQ(w.world.hooks, &other);
        // Without a host the defaults answer.
        EXPECT_FALSE(other.host.playerHoldsObject());
    }
    EXPECT_EQ(w.world.hooks, nullptr);
}

TEST_F(ScenarioEngineTest, BlockRunsEntryOneOnEntryAndEntryThreeWhenThePlayerLeaves) {
    // Activation alone only marks the block Entered; no context exists until the engine's frame.
    ASSERT_TRUE(w.zones.blocks.activate(zone(), 0));
    ASSERT_EQ(w.block(0).state, BlockState::Entered);

    frame(true);  // entered: the context starts and runs entry 1
    ASSERT_EQ(w.liveContexts(), 1);
    const vm::TagContext* context = w.vm.find(w.block(0).context);
    ASSERT_NE(context, nullptr);
    // The new context is keyed by the zone's tag and runs the zone's entries over the area's own
    // bytes.
    EXPECT_EQ(context->blockKey, kTag);
    EXPECT_EQ(context->entries, scripts.entries);
    EXPECT_EQ(context->code.data(), area->bytes.data());
    EXPECT_EQ(w.variable(kEntry1Runs), 1);
    EXPECT_EQ(w.block(0).state, BlockState::Inside);

    // Each frame the engine turns Inside into Left, and the scan turns it back. Staying out for
    // one frame leaves the block Left without running anything.
    frame(true);  // still inside: nothing more runs
    frame(false);
    EXPECT_EQ(w.block(0).state, BlockState::Left);
    EXPECT_EQ(w.variable(kEntry1Runs), 1);

    // A block still Left at the next frame runs entry 3, queues request 4 and is freed, but its
    // context lives on until that request runs.
    frame(false);  // left: requests 3 and 4, the block is free again
    EXPECT_EQ(w.block(0).zoneTag, -1);
    EXPECT_EQ(w.block(0).state, BlockState::Free);
    EXPECT_EQ(w.zones.blocks.count, 0);
    EXPECT_EQ(w.variable(kEntry3Runs), 1);
    EXPECT_EQ(w.liveContexts(), 1);

    // After request 4 frees the context, the block's handle is cleared too, and no errors were
    // logged on the way.
    frame(false);  // request 4 frees the context, and the block forgets it
    EXPECT_EQ(w.liveContexts(), 0);
    EXPECT_TRUE(w.block(0).context.empty());
    EXPECT_TRUE(w.engine.errors.empty());
}

TEST_F(ScenarioEngineTest, ReturningBeforeTheFreeKeepsTheContextAndRunsEntryOneAgain) {
    // Entering and leaving at once takes the block through Entered and then Left in two frames.
    w.zones.blocks.activate(zone(), 0);
    frame(false);  // entered; the player is already out again
    frame(false);  // left: entry 3 runs, request 4 waits
    const vm::TagHandle first = w.block(0).context;
    ASSERT_NE(w.vm.find(first), nullptr);
    // The one queued parameter is the request 4 that has not run yet.
    ASSERT_EQ(w.vm.find(first)->paramCount, 1);

    // The freed block is reused first, and it still holds the old handle.
    w.zones.blocks.activate(zone(), 0);  // back in the same block place
    frame(true);
    // Coming back reuses the same context and runs entry 1 a second time. Entry 3 does not run
    // again.
    EXPECT_EQ(w.block(0).context, first);
    EXPECT_EQ(w.liveContexts(), 1);
    EXPECT_EQ(w.variable(kEntry1Runs), 2);
    EXPECT_EQ(w.variable(kEntry3Runs), 1);
    // A frame later the context is still alive, so the pending request 4 was dropped or skipped on
    // return.
    frame(true);
    EXPECT_NE(w.vm.find(first), nullptr);
}

TEST_F(ScenarioEngineTest, BlockNeverTakesANewContextInTheOldPlaceForItsOwn) {
    w.zones.blocks.activate(zone(), 0);
    frame(false);
    frame(false);
    const vm::TagHandle old = w.block(0).context;
    // Freed behind the engine's back (as a slot release does): the block keeps the handle.
    w.vm.freeContext(old);
    // A stranger takes the place, looking exactly like the block's context about to free
    // itself.
    vm::TagContext& stranger = looseContext(4);
    // The stranger has the block's key, a queued request 4 and the same pool slot as the old
    // context. Only the rest of the handle tells them apart.
    stranger.blockKey = kTag;
    const vm::TagHandle strangerHandle = stranger.handle();
    ASSERT_EQ(strangerHandle.slot, old.slot);

    w.zones.blocks.activate(zone(), 0);
    // The engine must not adopt the stranger. The stranger runs its request 4 and frees itself,
    // while the block gets a new context in another pool slot and runs entry 1.
    frame(true);
    // The stranger kept its request 4 and freed itself; the block has a context of its own.
    EXPECT_EQ(w.vm.find(strangerHandle), nullptr);
    const vm::TagContext* own = w.vm.find(w.block(0).context);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own->poolSlot, old.slot);
    EXPECT_EQ(w.variable(kEntry1Runs), 2);
}

TEST_F(ScenarioEngineTest, BlockWhoseZoneVanishedIsReportedAndLeft) {
    formats::SceneZone gone = zone();
    // Tag 9 is not among the area's zones, so the engine cannot find the block's zone when it
    // runs.
    gone.tag = 9;
    w.zones.blocks.activate(gone, 0);
    frame(false);
    // The missing zone is logged. The block is treated as Left with no context and is freed the
    // next frame.
    EXPECT_EQ(w.errorTexts(), Strings{"Scenario block: zone of tag 9 no longer exists"});
    EXPECT_EQ(w.block(0).state, BlockState::Left);
    EXPECT_EQ(w.liveContexts(), 0);
    frame(false);
    EXPECT_EQ(w.zones.blocks.count, 0);
}

TEST_F(ScenarioEngineTest, FullPoolIsReportedAndTheBlockGoesOn) {
    // Takes every slot of the pool so that the block's context cannot be created.
    for (std::size_t i = 0; i < vm::kTagPoolSize; ++i) looseContext();
    w.zones.blocks.activate(zone(), 0);
    frame(true);
    // A full pool is logged, the block still moves to Inside, and its handle stays empty.
    EXPECT_EQ(w.errorTexts(), Strings{"Scenario block: tag context pool full"});
    EXPECT_EQ(w.block(0).state, BlockState::Inside);
    EXPECT_TRUE(w.block(0).context.empty());
}

TEST_F(ScenarioEngineTest, ActionRequestsNeedABlockInUseOutsideDemoAndDialogue) {
    // checkScenarioActive accepts only request 4. It also needs a block in use, demo mode off and
    // a mode other than Dialogue. Only on success does it set actionRequested.
    EXPECT_FALSE(w.engine.checkScenarioActive(4));  // no block in use
    EXPECT_FALSE(w.engine.actionRequested);
    w.zones.blocks.activate(zone(), 0);
    EXPECT_FALSE(w.engine.checkScenarioActive(3));
    w.host.demo = true;
    EXPECT_FALSE(w.engine.checkScenarioActive(4));
    w.host.demo = false;
    w.engine.mode = ScenarioEngine::Mode::Dialogue;
    EXPECT_FALSE(w.engine.checkScenarioActive(4));
    EXPECT_FALSE(w.engine.actionRequested);
    w.engine.mode = ScenarioEngine::Mode::Running;
    EXPECT_TRUE(w.engine.checkScenarioActive(4));
    EXPECT_TRUE(w.engine.actionRequested);
}

TEST(ScenarioEngineActionTest, ActionRunsEntryTwoOrFallsBackToThePlayerOrAddress26) {
    // Each case sets the kind of entry 2, the zone tag (a negative tag makes a quiet block), the
    // player's answers and demo mode, then gives the expected runs of entry 2 and of the address
    // script, the host calls, the final block state and the errors. While the player holds an
    // object, entry 2 runs only if it reads the selected object or the player is shooting.
    // Otherwise the action goes to the host, or to nothing at all when the fight is over. With no
    // entry 2, or a walk that fails, the kActionAddress script runs instead, except in demo mode.
    const struct {
        const char* name;
        Entry2 entry2;
        std::int16_t tag;
        bool holds;
        bool shooting;
        bool combatComplete;
        bool demo;
        int entry2Runs;
        int addressRuns;
        Strings calls;
        std::uint16_t state;
        Strings errors;
    } cases[] = {
        {"walk matches", Entry2::Counts, 5, false, false, false, false, 1, 0, {}, BlockState::Left, {}},
        {"quiet block", Entry2::Counts, -7, false, false, false, false, 1, 0, {}, BlockState::QuietLeft, {}},
        {"held object read", Entry2::ReadsSelectedObject, 5, true, false, false, false, 1, 0, {}, BlockState::Left, {}},
        {"held object, end reached", Entry2::Counts, 5, true, false, false, false, 0, 0, {"triggerPersoAction"},
         BlockState::Left, {}},
        {"held object, shooting", Entry2::Counts, 5, true, true, false, false, 1, 0, {}, BlockState::Left, {}},
        {"held object, fight over", Entry2::Counts, 5, true, false, true, false, 0, 0, {}, BlockState::Left, {}},
        {"no entry 2", Entry2::None, 5, false, false, false, false, 0, 1, {}, BlockState::Left, {}},
        {"failed walk", Entry2::RunsOffTheEnd, 5, false, false, false, false, 0, 1, {}, BlockState::Left,
         {"Tags: block leaves the script without 0x03"}},
        {"failed walk in demo", Entry2::RunsOffTheEnd, 5, false, false, false, true, 0, 0, {}, BlockState::Left,
         {"Tags: block leaves the script without 0x03"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testfix::ScenarioWorld w;
        const ZoneScripts scripts = countingScripts(c.entry2);
        auto area = w.placeArea(0, 3, scripts, {makeZone(c.tag, scripts)});
        // Registers the scripts' address under kActionAddress, the fallback used when entry 2
        // gives no answer.
        area->addresses.push_back(formats::SceneAddress{scripts.address, ScenarioEngine::kActionAddress, 0});
        w.zones.blocks.activate(area->zones[0], 0);
        // The first frame and scan leave the block Inside, ready for the action.
        w.engine.run(ScenarioEngine::RunType::Frame);  // entered
        w.zones.blocks.activate(area->zones[0], 0);    // still inside

        w.host.holds = c.holds;
        w.host.shooting = c.shooting;
        w.host.combatComplete = c.combatComplete;
        // The request is accepted before demo mode is set, so demo mode affects only the frame
        // that handles it.
        ASSERT_TRUE(w.engine.checkScenarioActive(4));
        w.host.demo = c.demo;
        w.engine.run(ScenarioEngine::RunType::Frame);

        EXPECT_EQ(w.variable(kEntry2Runs), c.entry2Runs);
        // blocksRun counts the blocks whose entry 2 actually ran.
        EXPECT_EQ(w.engine.blocksRun, c.entry2Runs);
        EXPECT_EQ(w.variable(kAddressRuns), c.addressRuns);
        EXPECT_EQ(w.host.calls, c.calls);
        EXPECT_EQ(w.block(0).state, c.state);
        EXPECT_EQ(w.errorTexts(), c.errors);
        // The frame always uses up the request, whatever the outcome.
        EXPECT_FALSE(w.engine.actionRequested);
    }
}

TEST_F(ScenarioEngineTest, QuietBlockAlternatesAndIsReleasedWhenThePlayerLeaves) {
    // The negative tag makes this a quiet block.
    area->zones[0].tag = -7;
    w.zones.blocks.activate(zone(), 0);
    frame(true);
    // After the first action, the block alternates into QuietInside and stays there while the
    // player remains.
    ASSERT_TRUE(w.engine.checkScenarioActive(4));
    frame(true);
    ASSERT_EQ(w.block(0).state, BlockState::QuietInside);
    frame(true);
    EXPECT_EQ(w.block(0).state, BlockState::QuietInside);
    // A quiet block no longer takes actions.
    ASSERT_TRUE(w.engine.checkScenarioActive(4));
    // A quiet block that is left becomes QuietLeft. Entry 2 ran only once despite the second
    // accepted request.
    frame(false);
    EXPECT_EQ(w.block(0).state, BlockState::QuietLeft);
    EXPECT_EQ(w.variable(kEntry2Runs), 1);
    // Leaving for a second frame frees the quiet block and runs entry 3, just as for a normal
    // block.
    frame(false);
    EXPECT_EQ(w.zones.blocks.count, 0);
    EXPECT_EQ(w.variable(kEntry3Runs), 1);
}

TEST_F(ScenarioEngineTest, DeliveredValuesGoToThePendingVariableAndReleaseTheWaitingContext) {
    // A pool slot outside the pool releases nothing, but the pending variable takes the value.
    vm::TagContext& waiting = looseContext();
    // Pool slot 40 is outside the pool, so this context is not released. The value is still stored
    // in pending variable 7, and the pending variable then resets to -1.
    waiting.waitState = vm::TagWaitState::Bitmap;
    w.vm.rememberedContext = waiting.handle();
    w.engine.pendingVariable = 7;
    w.engine.setScenarioVariable(40, 5);
    EXPECT_EQ(w.variable(7), 5);
    EXPECT_EQ(w.engine.pendingVariable, -1);
    EXPECT_EQ(waiting.waitState, vm::TagWaitState::Bitmap);

    // A zero value releases the context and keeps it remembered; any other forgets it.
    w.engine.setScenarioVariable(waiting.poolSlot, 0);
    // A zero value releases the waiting context and keeps it remembered. The pending variable was
    // -1 here, so nothing was written and no error was logged.
    EXPECT_EQ(waiting.waitState, vm::TagWaitState::Running);
    EXPECT_EQ(w.vm.rememberedContext, waiting.handle());
    waiting.waitState = vm::TagWaitState::Action;
    // A non-zero value releases waits other than Bitmap too, here Action, and clears the
    // remembered handle.
    w.engine.setScenarioVariable(waiting.poolSlot, 3);
    EXPECT_EQ(waiting.waitState, vm::TagWaitState::Running);
    EXPECT_TRUE(w.vm.rememberedContext.empty());

    // Variable 5000 lies outside the scenario state. The engine logs this and still drops the
    // pending variable.
    w.engine.pendingVariable = 5000;
    w.engine.setScenarioVariable(-1, 1);
    EXPECT_EQ(w.errorTexts(), Strings{"SetScenarioVariable: variable 5000 outside the scenario state"});
    EXPECT_EQ(w.engine.pendingVariable, -1);

    // In demo mode the value is ignored entirely: nothing is written, the pending variable stays
    // and the context keeps waiting.
    w.host.demo = true;
    w.engine.pendingVariable = 8;
    waiting.waitState = vm::TagWaitState::Bitmap;
    w.engine.setScenarioVariable(waiting.poolSlot, 9);
    EXPECT_EQ(w.variable(8), 0);
    EXPECT_EQ(w.engine.pendingVariable, 8);
    EXPECT_EQ(waiting.waitState, vm::TagWaitState::Bitmap);
}

TEST_F(ScenarioEngineTest, CameraWaitsAreReleasedOnlyFromTheCameraState) {
    vm::TagContext& camera = looseContext();
    vm::TagContext& bitmap = looseContext();
    camera.waitState = vm::TagWaitState::Camera;
    bitmap.waitState = vm::TagWaitState::Bitmap;
    // Only a context waiting on the camera is released. A Bitmap wait is left alone, and -1 and 32
    // are ignored as slots outside the pool.
    w.engine.completeCameraWait(bitmap.poolSlot);
    w.engine.completeCameraWait(-1);
    w.engine.completeCameraWait(32);
    EXPECT_EQ(bitmap.waitState, vm::TagWaitState::Bitmap);
    // Demo mode blocks the release, so the camera wait stays until demo mode is off.
    w.host.demo = true;
    w.engine.completeCameraWait(camera.poolSlot);
    EXPECT_EQ(camera.waitState, vm::TagWaitState::Camera);
    w.host.demo = false;
    w.engine.completeCameraWait(camera.poolSlot);
    EXPECT_EQ(camera.waitState, vm::TagWaitState::Running);
}

TEST_F(ScenarioEngineTest, AnimationBankReleasesTheLowestDuelWaitAndReloadsEvenInDemoMode) {
    vm::TagContext& idle = looseContext();
    vm::TagContext& first = looseContext();
    vm::TagContext& second = looseContext();
    first.waitState = vm::TagWaitState::Duel;
    second.waitState = vm::TagWaitState::Duel;

    // In demo mode the bank is still reloaded through the host, but no duel wait is released.
    w.host.demo = true;
    w.engine.loadPersoAnimBank();
    EXPECT_EQ(first.waitState, vm::TagWaitState::Duel);
    EXPECT_EQ(w.host.calls, Strings{"loadPersoAnimBank"});

    w.host.demo = false;
    w.engine.loadPersoAnimBank();
    // Outside demo mode only the lowest-slot duel wait, first, is released. second stays waiting
    // and the idle context is untouched.
    EXPECT_EQ(idle.waitState, vm::TagWaitState::Idle);
    EXPECT_EQ(first.waitState, vm::TagWaitState::Running);
    EXPECT_EQ(second.waitState, vm::TagWaitState::Duel);
    EXPECT_EQ(w.host.calls, (Strings{"loadPersoAnimBank", "loadPersoAnimBank"}));
}

TEST_F(ScenarioEngineTest, ContextFailingEveryFrameIsReportedOnceWithItsRepeats) {
    vm::TagContext& broken = looseContext();
    // Putting the cursor at the end of the bytes makes every run of this context fail.
    broken.cursor = static_cast<std::uint32_t>(area->bytes.size());
    broken.waitState = vm::TagWaitState::Running;
    for (int i = 0; i < 3; ++i) w.engine.run(ScenarioEngine::RunType::Frame);
    ASSERT_EQ(w.engine.errors.entries().size(), 1u);
    const vm::TagErrorLog::Entry& entry = w.engine.errors.entries()[0];
    EXPECT_EQ(entry.text, "Tags: cursor outside the script");
    EXPECT_EQ(entry.source, broken.poolSlot);
    // The failure is logged once, with the context's pool slot as its source. The two later frames
    // count as repeats.
    EXPECT_EQ(entry.repeats, 2u);
}

TEST_F(ScenarioEngineTest, ZonesChangedFreesTheBlocksOfVanishedZones) {
    const ZoneScripts sceneScripts = countingScripts();
    // Adds a scene in slot 0 with a zone of tag 6, so there is one area block and one scene block.
    auto scene = w.placeScene(0, 8, sceneScripts, {makeZone(6, sceneScripts)});
    w.enableTag(kTag);
    w.enableTag(6);
    w.zones.blocks.activate(zone(), 0);
    w.zones.blocks.activate(scene->zones[0], 0);
    vm::TagContext& loose = looseContext();
    frame(false);
    // Three contexts are live: the two block contexts and the loose one.
    ASSERT_EQ(w.liveContexts(), 3);
    const vm::TagHandle areaBlock = w.block(0).context;
    const vm::TagHandle sceneBlock = w.block(1).context;

    // Unloading the scene in slot 0 makes its zone vanish when the references are rebuilt.
    w.slots.slots[0].sceneId = -1;  // the linked scene was unloaded
    // zonesChanged keeps only the area's zone. It frees the scene block and its context and leaves
    // the area block and the loose context alone.
    w.engine.zonesChanged();
    ASSERT_EQ(w.zones.refs.size(), 1u);
    EXPECT_EQ(w.zones.refs[0].zone->tag, kTag);
    EXPECT_NE(w.vm.find(areaBlock), nullptr);
    EXPECT_NE(w.vm.find(loose.handle()), nullptr);
    EXPECT_EQ(w.vm.find(sceneBlock), nullptr);
    EXPECT_EQ(w.block(1).zoneTag, -1);
    EXPECT_TRUE(w.block(1).context.empty());
    EXPECT_EQ(w.zones.blocks.count, 1);
    EXPECT_TRUE(w.engine.errors.empty());
}

TEST_F(ScenarioEngineTest, PurgingTheContextOfALeftBlockKeepsTheOtherBlocksCounted) {
    const ZoneScripts sceneScripts = countingScripts();
    auto scene = w.placeScene(0, 8, sceneScripts, {makeZone(6, sceneScripts)});
    w.zones.blocks.activate(zone(), 0);
    w.zones.blocks.activate(scene->zones[0], 0);
    frame(false);
    // Only the area zone is scanned, so at the next frame the scene block runs entry 3 and is
    // freed. Its context stays alive, waiting for request 4.
    w.zones.blocks.activate(zone(), 0);  // the player left zone 6 only
    frame(true);
    ASSERT_EQ(w.zones.blocks.count, 1);
    ASSERT_FALSE(w.block(1).context.empty());  // its context waits for request 4

    // The scene block was already counted out on release. Purging its context must not lower the
    // count again, so the area block still accepts actions.
    w.slots.slots[0].sceneId = -1;
    w.engine.zonesChanged();
    EXPECT_EQ(w.zones.blocks.count, 1);
    EXPECT_TRUE(w.engine.checkScenarioActive(4));
}

TEST_F(ScenarioEngineTest, ZonesThatDoNotFitAreReported) {
    std::vector<formats::SceneZone> many;
    // There are 257 zones with tags alternating 0 and 1, and both tags are enabled so that all of
    // them try to enter the collision list.
    for (std::int16_t tag = 0; tag < 257; ++tag) many.push_back(makeZone(static_cast<std::int16_t>(tag % 2), scripts));
    w.placeArea(0, 3, scripts, many);
    w.enableTag(0);
    w.enableTag(1);
    w.engine.zonesChanged();
    EXPECT_EQ(w.errorTexts(), Strings{"AddSceneZonesToCollision: cant add zone !"});
    // The overflow is logged once, and the zone references end up empty.
    EXPECT_TRUE(w.zones.refs.empty());
}

}  // namespace
}  // namespace velmora::game
