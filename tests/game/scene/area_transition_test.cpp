/*
 * Drives AreaTransition through the tag machine, using in-memory scene records and hooks that
 * record each call, for area switches started by HandleAreasTag, StartTagAreaTransition and
 * SwitchTagArea. Each test runs opcodes on a context, then calls endOfFrame or transitionScene and
 * checks three things: the transition record on the machine, the context's wait state and the hook
 * calls. The fixture wires World, TagVm, SceneSlots and AreaTransition to each other, so the
 * machine's world opcodes reach the slots and the transition. Area 10 is loaded into slot 0 before
 * any switch. hooks.loaded decides whether a destination slot finishes loading in a given frame.
 */
#include "game/scene/area_transition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/script/world.h"
#include "tests/support/scene_world_builder.h"
#include "tests/support/tag_assembler.h"

namespace velmora::game {
namespace {

using testkit::TagAssembler;
using Calls = std::vector<std::string>;
using Wait = vm::TagWaitState;

class AreaTransitionTest : public ::testing::Test {
protected:
    // Members are built in declaration order: world before vm, vm and hooks before slots, slots
    // before transition. Reordering them would hand references to objects not yet constructed.
    World world{testkit::liveState()};
    vm::TagVm vm{world};
    testkit::MemorySceneSource source;
    testkit::RecordingSceneHooks hooks;
    SceneSlots slots{source, world.state, vm, &hooks};
    AreaTransition transition{vm, slots};
    // Contexts read their bytecode from these buffers, so each script's bytes must outlive its
    // context. The shared_ptr is also passed to createContext as the owner.
    std::vector<std::shared_ptr<std::vector<std::uint8_t>>> scripts;

    void SetUp() override {
        world.slots = &slots;
        world.transition = &transition;
        // Areas 10, 20 and 30 are the only ids the source knows. Area 10 becomes the active area
        // and the others are switch targets. Any other id fails, as in FailuresLeaveTheRecord.
        for (std::uint32_t id : {10u, 20u, 30u}) {
            testkit::SceneRecordBuilder b = testkit::SceneRecordBuilder::area();
            testkit::withNames(b, testkit::AreaNames{});
            source.areas[id] = b.build();
        }
        ASSERT_TRUE(slots.loadArea(10, 0));
        ASSERT_TRUE(slots.loadSlotAsync(0));
        // Recorded transition times are checked against this 1000. The time-out tests add 60000 or
        // 60001 to it.
        world.clockNow = 1000;
        // Drops the calls made while loading area 10, so each test sees only its own.
        hooks.clear();
    }

    // A running context of scene slot `slot` over the script.
    vm::TagContext& script(const TagAssembler& a, std::uint8_t slot = 0) {
        scripts.push_back(std::make_shared<std::vector<std::uint8_t>>(a.bytes()));
        vm::TagContext* c = vm.createContext(slot, *scripts.back(), 0, 0, 0, scripts.back());
        // Forced to Running so the first run executes opcodes straight away.
        c->waitState = Wait::Running;
        return *c;
    }

    void run(vm::TagContext& c) {
        auto r = vm.run(c, vm::kTagBudget);
        ASSERT_TRUE(r) << r.error().message;
    }

    void endOfFrame() {
        auto r = transition.endOfFrame();
        ASSERT_TRUE(r) << r.error().message;
    }

    int variable(int index) { return world.state.getScenarioVariable(index).value(); }
    std::int32_t recordState() const { return vm.transition.state; }
    std::string activation(int object, int area, int slot) const {
        return "activateSceneObject " + std::to_string(object) + " area " + std::to_string(area) + " slot " +
               std::to_string(slot) + " mode 1";
    }
};

TEST_F(AreaTransitionTest, SwitchWithArrivalAndLeavingObjects) {
    TagAssembler a;
    // HandleAreasTag takes the destination area, the object activated on arrival (5) and the
    // object activated on leaving (6). A value of -1 means no object.
    a.op("HandleAreasTag", 20, 5, 6).op("SetTagVariableShort", 40, 1).op("EndTagScriptBlock");
    vm::TagContext& c = script(a);
    const int self = c.poolSlot;
    hooks.loaded = false;  // the destination takes a few frames

    run(c);
    EXPECT_EQ(recordState(), AreaTransition::State::LoadingWithArrival);
    EXPECT_EQ(c.waitState, Wait::TransitionWait);
    // areaSwitchSlot holds the pool slot of the context that owns the pending switch. While it is
    // set, other contexts' switches are held back.
    EXPECT_EQ(vm.areaSwitchSlot, self);
    EXPECT_EQ(vm.transition.area, 10);
    EXPECT_EQ(vm.transition.target, 20);
    EXPECT_EQ(vm.transition.time, 1000);
    // The destination goes into scene slot 1. loadStep 2 shows its load is still under way.
    EXPECT_EQ(slots.slots[1].areaId, 20);
    EXPECT_EQ(slots.loadStep, 2);

    endOfFrame();  // still loading
    EXPECT_EQ(recordState(), AreaTransition::State::LoadingWithArrival);
    hooks.loaded = true;
    hooks.clear();
    world.clockNow = 2000;
    endOfFrame();  // loaded: object A activated on arrival
    EXPECT_EQ(recordState(), AreaTransition::State::Arrived);
    EXPECT_EQ(vm.areaSwitchSlot, -1);
    EXPECT_EQ(c.waitState, Wait::TransitionWait);
    // Arrival restamps the record's time with the clock at that frame, 2000, replacing the 1000
    // from the start.
    EXPECT_EQ(vm.transition.time, 2000);
    ASSERT_GE(hooks.calls.size(), 2u);
    EXPECT_EQ(hooks.calls[hooks.calls.size() - 2], "addSceneToActiveList 20");
    // Object 5 is activated for the old area 10, with the parked context's slot and mode 1.
    EXPECT_EQ(hooks.calls.back(), activation(5, 10, self));

    hooks.clear();
    // addParam with 3 only moves Arrived to ArrivedReleased; the context stays parked until
    // transitionScene is called.
    vm.addParam(c, 3);  // request 3 reaches the parked context
    EXPECT_EQ(recordState(), AreaTransition::State::ArrivedReleased);
    // Each transitionScene on the parked slot advances one step. ArrivedReleased goes to Leaving
    // and activates object 6; Leaving goes to None, removes area 20 and resumes the context.
    ASSERT_TRUE(transition.transitionScene(self));  // object B activated on leaving
    EXPECT_EQ(recordState(), AreaTransition::State::Leaving);
    EXPECT_EQ(hooks.calls, Calls{activation(6, 10, self)});
    EXPECT_EQ(c.waitState, Wait::TransitionWait);

    hooks.clear();
    ASSERT_TRUE(transition.transitionScene(self));  // the old side goes, the script runs on
    EXPECT_EQ(hooks.calls, Calls{"removeSceneFromActiveList 20"});
    EXPECT_EQ(recordState(), AreaTransition::State::None);
    EXPECT_EQ(vm.transition.contextSlot, -1);
    EXPECT_EQ(c.waitState, Wait::Running);
    run(c);
    EXPECT_EQ(variable(40), 1);
}

TEST_F(AreaTransitionTest, SwitchWithoutObjects) {
    TagAssembler a;
    // With no objects the context is not parked at arrival: endOfFrame resumes it at once, and
    // StartTagAreaTransition -1 then completes the leave during the next run.
    a.op("HandleAreasTag", 20, -1, -1).op("StartTagAreaTransition", -1).op("EndTagScriptBlock");
    vm::TagContext& c = script(a);
    run(c);
    EXPECT_EQ(recordState(), AreaTransition::State::Loading);
    hooks.clear();
    endOfFrame();
    EXPECT_EQ(hooks.calls, Calls{"addSceneToActiveList 20"});
    EXPECT_EQ(recordState(), AreaTransition::State::ArrivedWithoutObject);
    EXPECT_EQ(c.waitState, Wait::Running);
    hooks.clear();
    run(c);
    EXPECT_EQ(hooks.calls, Calls{"removeSceneFromActiveList 20"});
    EXPECT_EQ(recordState(), AreaTransition::State::None);
}

TEST_F(AreaTransitionTest, StartTagAreaTransitionWhileLoadingLeavesWhenLoaded) {
    TagAssembler a;
    a.op("HandleAreasTag", 20, -1, -1).op("EndTagScriptBlock");
    vm::TagContext& c = script(a);
    hooks.loaded = false;
    run(c);
    world.clockNow = 1500;
    // Called while the load is still running, this records LeaveWhenLoaded and restamps the time
    // to 1500. Arrival and leave then both happen in one endOfFrame.
    ASSERT_TRUE(transition.startTagAreaTransition(c, 20));
    EXPECT_EQ(recordState(), AreaTransition::State::LeaveWhenLoaded);
    EXPECT_EQ(vm.transition.time, 1500);
    hooks.loaded = true;
    hooks.clear();
    endOfFrame();
    EXPECT_EQ(hooks.calls.back(), "removeSceneFromActiveList 20");
    EXPECT_EQ(recordState(), AreaTransition::State::None);
    EXPECT_EQ(c.waitState, Wait::TransitionWait);  // nothing lets it go but the time-out
}

TEST_F(AreaTransitionTest, SwitchTagArea) {
    // Slot 1 already holds area 20, so SwitchTagArea 20 targets the other slot and not a new load.
    ASSERT_TRUE(slots.switchAreaSlot(1, 20));
    hooks.clear();

    TagAssembler here;
    here.op("SwitchTagArea", 10).op("SwitchTagArea", 20).op("SetTagVariableShort", 41, 1).op("EndTagScriptBlock");
    vm::TagContext& c = script(here);
    run(c);
    // The active area: nothing; the area of the other slot: only shown.
    EXPECT_EQ(hooks.calls, Calls{"addSceneToActiveList 20"});
    EXPECT_EQ(variable(41), 1);
    EXPECT_EQ(vm.areaSwitchSlot, -1);

    TagAssembler away;
    away.op("SwitchTagArea", 30).op("SetTagVariableShort", 42, 1).op("EndTagScriptBlock");
    vm::TagContext& d = script(away);
    hooks.loaded = false;
    // SwitchTagArea to an area in neither slot loads it into slot 1 and parks the context with the
    // SwitchArea flag. Unlike HandleAreasTag, it leaves the transition record at None.
    run(d);
    EXPECT_EQ(d.waitState, Wait::AreaSwitchRequested);
    EXPECT_EQ(d.flags & vm::TagContextFlag::SwitchArea, vm::TagContextFlag::SwitchArea);
    EXPECT_EQ(vm.areaSwitchSlot, d.poolSlot);
    EXPECT_EQ(slots.slots[1].areaId, 30);
    EXPECT_EQ(recordState(), AreaTransition::State::None);

    // Another script's switch waits meanwhile.
    vm::TagContext& e = script(here);
    // Context e stops with AreaSwitchBusy instead of running to its end, because d holds
    // areaSwitchSlot.
    auto busy = vm.run(e, vm::kTagBudget);
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy.value().stop, vm::TagRun::Stop::AreaSwitchBusy);

    endOfFrame();
    EXPECT_EQ(d.waitState, Wait::AreaSwitchRequested);
    hooks.loaded = true;
    // Once the load finishes, d is resumed and areaSwitchSlot is cleared, so the rest of its
    // script runs.
    endOfFrame();
    EXPECT_EQ(d.waitState, Wait::Running);
    EXPECT_EQ(vm.areaSwitchSlot, -1);
    run(d);
    EXPECT_EQ(variable(42), 1);
}

TEST_F(AreaTransitionTest, ASecondSwitchDuringALoadIsHeldAndSkippedOnRelease) {
    TagAssembler first;
    first.op("HandleAreasTag", 20, 5, -1).op("EndTagScriptBlock");
    vm::TagContext& a = script(first);
    hooks.loaded = false;
    // Context a now owns a switch to 20, which stays loading.
    run(a);

    TagAssembler second;
    second.op("HandleAreasTag", 30, 7, -1).op("SetTagVariableShort", 43, 1).op("EndTagScriptBlock");
    vm::TagContext& b = script(second);
    // Held by the machine while the load runs: the instruction is not consumed.
    run(b);
    EXPECT_EQ(b.waitState, Wait::AreaSwitchBlocked);
    EXPECT_EQ(b.cursor, 0u);
    // Held by the transition once the machine lets it try (state 1).
    vm.areaSwitchSlot = -1;
    vm.advance(b);
    run(b);
    EXPECT_EQ(b.waitState, Wait::AreaSwitchBlocked);
    EXPECT_EQ(b.cursor, 0u);
    EXPECT_EQ(vm.transition.target, 20);

    // Request 3 skips the instruction it was held on.
    vm.addParam(b, 3);
    EXPECT_EQ(b.waitState, Wait::Running);
    // Offset 7 is where SetTagVariableShort begins, so the held HandleAreasTag is never executed.
    EXPECT_EQ(b.cursor, 7u);
    run(b);
    EXPECT_EQ(variable(43), 1);
    EXPECT_EQ(vm.transition.target, 20);
}

TEST_F(AreaTransitionTest, ANewDestinationTakesOverALeavingSwitch) {
    TagAssembler a;
    a.op("HandleAreasTag", 20, -1, -1).op("EndTagScriptBlock");
    vm::TagContext& first = script(a);
    vm::TagContext& second = script(a);
    hooks.loaded = false;
    run(first);
    ASSERT_TRUE(transition.startTagAreaTransition(first, 20));
    // first now waits with LeaveWhenLoaded. Clearing areaSwitchSlot lets second call areasTag
    // directly.
    vm.areaSwitchSlot = -1;

    // The same destination returns false: no take-over, and the record is left as it was.
    auto same = transition.areasTag(second, 20, -1, -1);
    ASSERT_TRUE(same);
    EXPECT_FALSE(same.value());

    // A different destination takes over. first is marked AreaSwitchTakenOver, second becomes the
    // owner, and the record restarts as Loading for 30 with both objects read back as -1.
    auto taken = transition.areasTag(second, 30, 4, 5);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken.value());
    EXPECT_EQ(first.waitState, Wait::AreaSwitchTakenOver);
    EXPECT_EQ(second.waitState, Wait::TransitionWait);
    EXPECT_EQ(recordState(), AreaTransition::State::Loading);
    EXPECT_EQ(vm.transition.contextSlot, second.poolSlot);
    EXPECT_EQ(vm.transition.target, 30);
    EXPECT_EQ(vm.transition.objectA, -1);
    EXPECT_EQ(vm.transition.objectB, -1);
    EXPECT_EQ(vm.areaSwitchSlot, second.poolSlot);
    EXPECT_EQ(slots.slots[1].areaId, 30);
}

TEST_F(AreaTransitionTest, FreeingTheParkedContextAbandonsItsSwitch) {
    TagAssembler a;
    a.op("HandleAreasTag", 20, 5, 6).op("EndTagScriptBlock");
    vm::TagContext& parked = script(a);
    hooks.loaded = false;
    run(parked);
    ASSERT_EQ(vm.areaSwitchSlot, parked.poolSlot);

    // Freeing the owning context clears areaSwitchSlot and resets the record, so later frames have
    // no context to resume.
    vm.freeContext(&parked);
    EXPECT_EQ(vm.areaSwitchSlot, -1);
    EXPECT_EQ(recordState(), AreaTransition::State::None);
    EXPECT_EQ(vm.transition.contextSlot, -1);
    endOfFrame();  // no stale waiting context
    hooks.loaded = true;
    // The destination load still runs to its end, and loadStep falls back to 0 with nobody to
    // release.
    endOfFrame();
    EXPECT_EQ(slots.loadStep, 0);

    // Other scripts can switch again.
    TagAssembler b;
    b.op("HandleAreasTag", 30, -1, -1).op("EndTagScriptBlock");
    vm::TagContext& next = script(b);
    run(next);
    EXPECT_EQ(next.waitState, Wait::TransitionWait);
    EXPECT_EQ(vm.transition.target, 30);
}

TEST_F(AreaTransitionTest, AWaitingSlotWithoutContextIsReported) {
    ASSERT_TRUE(slots.switchAreaSlot(1, 20));
    // Pool slot 17 holds no context. endOfFrame reports it and leaves areaSwitchSlot set instead
    // of clearing it.
    vm.areaSwitchSlot = 17;
    auto r = transition.endOfFrame();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Area transition: waiting context (slot 17) no longer exists");
    EXPECT_EQ(vm.areaSwitchSlot, 17);
}

TEST_F(AreaTransitionTest, AParkedContextRunsAgainAfterTheTimeOut) {
    TagAssembler a;
    a.op("HandleAreasTag", 20, -1, -1).op("EndTagScriptBlock");
    vm::TagContext& c = script(a);
    hooks.loaded = false;
    run(c);
    // The time-out needs more than 60000 since the recorded time: at exactly 60000 the context
    // still waits, and at 60001 advance resumes it and resets the record.
    world.clockNow = 1000 + 60000;
    vm.advance(c);
    EXPECT_EQ(c.waitState, Wait::TransitionWait);
    world.clockNow = 1000 + 60001;
    vm.advance(c);
    EXPECT_EQ(c.waitState, Wait::Running);
    EXPECT_EQ(recordState(), AreaTransition::State::None);
}

TEST_F(AreaTransitionTest, SceneObjectOpcodes) {
    hooks.playerSlotFlags = true;
    TagAssembler a;
    // ActivateTagAreaScene -1 is reported as object 65535, the 16-bit unsigned form of -1, with no
    // context slot and mode 3. LoadTagAreaScene 9 passes the running context's slot and mode 2 and
    // parks it in Action. Each is followed by a startTransitionCamera call.
    a.op("ActivateTagAreaScene", -1, -32768, 3).op("LoadTagAreaScene", 9, 4, 2).op("SetTagVariableShort", 44, 1)
        .op("EndTagScriptBlock");
    vm::TagContext& c = script(a);
    run(c);
    EXPECT_EQ(hooks.calls, (Calls{"activateSceneObject 65535 area 10 slot -1 mode 3", "startTransitionCamera 0",
                                  "activateSceneObject 9 area 10 slot " + std::to_string(c.poolSlot) + " mode 2",
                                  "startTransitionCamera 4"}));
    EXPECT_EQ(c.waitState, Wait::Action);
    hooks.clear();
    // A context in Action is only resumed, with no hook calls.
    ASSERT_TRUE(transition.transitionScene(c.poolSlot));
    EXPECT_TRUE(hooks.calls.empty());
    EXPECT_EQ(c.waitState, Wait::Running);
    run(c);
    EXPECT_EQ(variable(44), 1);

    // With TransitionDone forced and area 20 in slot 1, transitionScene removes 20 from the active
    // list and resumes the context.
    c.waitState = Wait::TransitionDone;
    ASSERT_TRUE(slots.switchAreaSlot(1, 20));
    hooks.clear();
    ASSERT_TRUE(transition.transitionScene(c.poolSlot));
    EXPECT_EQ(hooks.calls, Calls{"removeSceneFromActiveList 20"});
    EXPECT_EQ(c.waitState, Wait::Running);
    // Slots that hold no context are accepted without error.
    for (int slot : {-1, 32, 31}) EXPECT_TRUE(transition.transitionScene(slot));
}

TEST_F(AreaTransitionTest, FailuresLeaveTheRecord) {
    TagAssembler a;
    // Unknown area 55 fails inside the run with the source's error, and both the record and
    // areaSwitchSlot stay untouched.
    a.op("HandleAreasTag", 55, -1, -1).op("EndTagScriptBlock");
    vm::TagContext& c = script(a);
    auto r = vm.run(c, vm::kTagBudget);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Memory: no area 55");
    EXPECT_EQ(recordState(), AreaTransition::State::None);
    EXPECT_EQ(vm.areaSwitchSlot, -1);

    // This context sits on scene slot 2, which SceneSlots does not have. areasTag rejects it
    // before touching the record.
    vm::TagContext& outside = script(a, 2);
    auto slot = transition.areasTag(outside, 20, -1, -1);
    ASSERT_FALSE(slot);
    EXPECT_EQ(slot.error().message, "Area transition: slot 2 does not exist");
    EXPECT_EQ(recordState(), AreaTransition::State::None);
}

}  // namespace
}  // namespace velmora::game
