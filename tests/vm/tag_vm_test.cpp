/*
 * Drives TagVm through the fixture to pin down its pool, handles, request queue, advance, run,
 * world opcodes, block walks and action check. Contexts are made from TagAssembler code, fed
 * requests with addParam, moved by advance and executed by run under an instruction budget, while
 * FakeTagHost records every world call, activation and freed slot. Several tests write public
 * state such as transition, areaSwitchSlot and rememberedContext directly to stage a situation.
 * Loops that depend on known pool places clear the pool first, because the pool lasts for the
 * whole test.
 */
#include "vm/tag_vm.h"

#include <gtest/gtest.h>

#include "tests/vm/tag_vm_fixture.h"

namespace velmora::vm::testing {
namespace {

// Smallest valid script: a lone EndTagScriptBlock, one byte, the same bytes as the code = {3} used
// below.
TagAssembler endOnly() {
    TagAssembler a;
    a.op("EndTagScriptBlock");
    return a;
}

// ---- pool and handles ----

TEST_F(TagVmTest, PoolTakesTheLowestFreePlace) {
    std::vector<TagContext*> contexts;
    // Fills every place with scene-slot 1 contexts; each new one takes the next index and starts
    // with blockKey -1.
    for (std::size_t i = 0; i < kTagPoolSize; ++i) {
        contexts.push_back(&make(endOnly(), 0, 0, 0, 1));
        EXPECT_EQ(contexts.back()->poolSlot, i);
        EXPECT_EQ(contexts.back()->blockKey, -1);
        EXPECT_EQ(contexts.back()->sceneSlot, 1);
    }
    const std::vector<std::uint8_t> code = {3};
    // With all places taken, createContext returns nullptr; this overload takes no keep-alive
    // pointer.
    EXPECT_EQ(vm.createContext(0, code, 0, 0, 0), nullptr);

    vm.freeContext(contexts[5]);
    vm.freeContext(contexts[9]);
    EXPECT_EQ(vm.slot(5), nullptr);
    // Places 5 and 9 are free; the lowest, 5, is handed out, and slot(5) then reports the new
    // context.
    TagContext* again = vm.createContext(0, code, 0, 0, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->poolSlot, 5);
    EXPECT_EQ(vm.slot(5), again);
}

TEST_F(TagVmTest, HandlesNeverReachAReusedPlace) {
    TagContext& first = make(endOnly());
    const TagHandle old = first.handle();
    EXPECT_TRUE(vm.owns(old));
    EXPECT_EQ(vm.find(old), &first);

    vm.freeContext(old);
    EXPECT_FALSE(vm.owns(old));
    EXPECT_FALSE(vm.owns(&first));

    TagContext& second = make(endOnly());
    EXPECT_EQ(&second, &first);  // same place
    // The storage is reused, yet the old handle no longer matches it, so owns and find both reject
    // it.
    EXPECT_FALSE(vm.owns(old));
    EXPECT_EQ(vm.find(old), nullptr);
    EXPECT_TRUE(vm.owns(second.handle()));

    // Freeing through the stale handle leaves the new context alone.
    vm.freeContext(old);
    EXPECT_TRUE(vm.owns(&second));

    // Objects outside the pool are never taken for pool contexts.
    TagContext outsider;
    EXPECT_FALSE(vm.owns(&outsider));
    // A foreign pointer and a null pointer are both passed to freeContext here; neither is in the
    // pool.
    vm.freeContext(&outsider);
    vm.freeContext(static_cast<TagContext*>(nullptr));
    EXPECT_FALSE(vm.addParam(outsider, 1));
    outsider.waitState = TagWaitState::Running;
    // Even when marked Running, a context outside the pool runs zero instructions, and the run
    // still counts as a success.
    auto run = vm.run(outsider, kTagBudget);
    ASSERT_TRUE(run);
    EXPECT_EQ(run.value().executed, 0u);
}

TEST_F(TagVmTest, FreeOperationsForgetTheRememberedContextAndKeepCodeAliveUntilFreed) {
    // The code exists only in this shared vector; each context created with it holds a reference.
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{3});
    std::weak_ptr<const std::vector<std::uint8_t>> watch = bytes;
    TagContext* a = vm.createContext(0, *bytes, 0, 0, 0, bytes);
    TagContext* b = vm.createContext(1, *bytes, 0, 0, 0, bytes);
    TagContext* c = vm.createContext(0, *bytes, 0, 0, 0, bytes);
    // After the test drops its own reference, only the three contexts keep the vector alive.
    bytes.reset();
    EXPECT_FALSE(watch.expired());

    vm.rememberedContext = b->handle();
    // Frees a and c (scene 0) but not b (scene 1); the remembered handle points at b and survives.
    vm.freeContextsOfScene(0);
    EXPECT_FALSE(vm.owns(a));
    EXPECT_FALSE(vm.owns(c));
    EXPECT_TRUE(vm.owns(b));
    EXPECT_EQ(vm.rememberedContext, b->handle());
    EXPECT_FALSE(watch.expired());

    // Freeing b, the last holder, clears rememberedContext and releases the code, so the weak
    // pointer expires.
    vm.freeContext(b);
    EXPECT_TRUE(vm.rememberedContext.empty());
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(host.freedSlots.empty());  // only request 4 tells the host

    make(endOnly());
    vm.rememberedContext = vm.slot(0)->handle();
    // clearPool also clears rememberedContext and empties every place.
    vm.clearPool();
    EXPECT_TRUE(vm.rememberedContext.empty());
    for (std::size_t i = 0; i < kTagPoolSize; ++i) EXPECT_EQ(vm.slot(i), nullptr);
}

// ---- the request queue ----

TEST_F(TagVmTest, RequestTwoIsQueuedOnceAndAFullQueueDrops) {
    TagContext& context = make(endOnly());
    // The queue holds up to four requests; a second 2 is refused while one is still queued, but
    // other values may repeat.
    EXPECT_TRUE(vm.addParam(context, 2));
    EXPECT_FALSE(vm.addParam(context, 2));
    EXPECT_TRUE(vm.addParam(context, 1));
    EXPECT_TRUE(vm.addParam(context, 3));
    EXPECT_TRUE(vm.addParam(context, 4));
    EXPECT_EQ(context.paramCount, 4);
    // A fifth request still reports true but is not stored: the count stays 4 and the order is
    // arrival order, {2, 1, 3, 4}.
    EXPECT_TRUE(vm.addParam(context, 1));  // dropped without a word
    EXPECT_EQ(context.paramCount, 4);
    EXPECT_EQ(context.params, (std::array<std::uint8_t, 4>{2, 1, 3, 4}));

    TagContext& inEntry2 = make(endOnly());
    inEntry2.entry = 2;
    // A context whose entry is already 2 refuses request 2 outright, queueing nothing and calling
    // no world opcode.
    EXPECT_FALSE(vm.addParam(inEntry2, 2));
    EXPECT_EQ(inEntry2.paramCount, 0);
    EXPECT_TRUE(host.worldCalls.empty());
}

TEST_F(TagVmTest, RequestThreeWakesAParkedContextThroughThePseudoOpcode) {
    // Wait states tried; only 9 and 10 are expected to produce the ready call.
    const std::int16_t states[] = {0, 1, 4, 8, 9, 10, 11};
    for (std::int16_t state : states) {
        host.worldCalls.clear();
        TagContext& context = make(endOnly());
        context.waitState = state;
        context.paramCount = 4;  // even a dropped request 3 wakes it
        // addParam reports true here even though the queue is already full.
        EXPECT_TRUE(vm.addParam(context, 3));
        if (state == 9 || state == 10) {
            ASSERT_EQ(host.worldCalls.size(), 1u) << state;
            // The wake reaches the host as a world call with kTagContextReadyOpcode, no operands
            // and the context's pool slot.
            EXPECT_EQ(host.worldCalls[0].opcode, kTagContextReadyOpcode);
            EXPECT_EQ(host.worldCalls[0].count, 0u);
            EXPECT_EQ(host.worldCalls[0].poolSlot, context.poolSlot);
        } else {
            EXPECT_TRUE(host.worldCalls.empty()) << state;
        }
        // Freed each round so that the next round's context reuses place 0.
        vm.freeContext(&context);
    }
}

// ---- advance ----

TEST_F(TagVmTest, AdvanceStartsTheOldestRequest) {
    TagAssembler a;
    a.op("TagOpcodeNop").mark("e2").op("EndTagScriptBlock");
    // Entry 1 is given as 0 and entry 2 as the offset of e2, which is 1 after the one-byte nop;
    // flags 0x1F are set so the reset can be seen.
    TagContext& context = make(a, 0, a.at("e2"), 0);
    context.flags = 0x1F;
    vm.addParam(context, 1);
    vm.addParam(context, 2);

    // Entry 1 does not exist: the request is consumed, the context stays idle.
    vm.advance(context);
    EXPECT_EQ(context.waitState, TagWaitState::Idle);
    EXPECT_EQ(context.cursor, 0u);
    // Starting a request records its entry number and clears flags even when no code starts; the
    // queue shifts down by one.
    EXPECT_EQ(context.entry, 1);
    EXPECT_EQ(context.flags, 0);
    EXPECT_EQ(context.paramCount, 1);
    EXPECT_EQ(context.params, (std::array<std::uint8_t, 4>{2, 0, 0, 0}));

    // The next request, 2, now starts at e2, and the context runs.
    vm.advance(context);
    EXPECT_EQ(context.waitState, TagWaitState::Running);
    EXPECT_EQ(context.cursor, a.at("e2"));
    EXPECT_EQ(context.entry, 2);
    EXPECT_EQ(context.paramCount, 0);

    // Running contexts take no request.
    vm.addParam(context, 3);
    // advance leaves a Running context's queue alone, so request 3 stays queued.
    vm.advance(context);
    EXPECT_EQ(context.paramCount, 1);

    // Parked behind an area switch: runs again at the next frame.
    context.waitState = TagWaitState::AreaSwitchBlocked;
    vm.advance(context);
    EXPECT_EQ(context.waitState, TagWaitState::Running);
}

TEST_F(TagVmTest, RequestFourTellsTheHostThenFrees) {
    TagContext& context = make(endOnly());
    const TagHandle handle = context.handle();
    bool ownedDuringCall = false;
    // Records whether the context is still owned at the moment the host hears about it.
    host.onContextFreed = [&](const TagContext& freed) { ownedDuringCall = vm.owns(&freed); };
    vm.addParam(context, 4);
    // advance takes request 4: the host is told (slot 0 recorded) while the context is still
    // owned, then the place is freed and the handle goes stale.
    vm.advance(context);
    EXPECT_EQ(host.freedSlots, std::vector<std::uint8_t>{0});
    EXPECT_TRUE(ownedDuringCall);
    EXPECT_FALSE(vm.owns(handle));
    EXPECT_EQ(vm.slot(0), nullptr);
}

TEST_F(TagVmTest, DialogueHoldsQueuedEntriesButNotTheTimeOut) {
    TagAssembler a;
    a.op("TagOpcodeNop").op("EndTagScriptBlock");
    TagContext& context = make(a, 1);
    vm.addParam(context, 1);
    // With host.mode 3, advance holds the queued entry 1: the context stays Idle with its request
    // still queued.
    host.mode = 3;
    vm.advance(context);
    EXPECT_EQ(context.waitState, TagWaitState::Idle);
    EXPECT_EQ(context.paramCount, 1);

    vm.transition.contextSlot = context.poolSlot;
    vm.transition.state = 5;
    vm.transition.time = 1000;
    // Waited 61001 - 1000 = 60001 ms, above the 60000 limit, so the time-out fires despite the
    // hold: TransitionDone, queue unchanged, record released.
    host.now = 61001;
    vm.advance(context);
    EXPECT_EQ(context.waitState, TagWaitState::TransitionDone);
    EXPECT_EQ(context.paramCount, 1);
    EXPECT_EQ(vm.transition.contextSlot, -1);
}

TEST_F(TagVmTest, AreaSwitchTimeOut) {
    struct Case {
        const char* what;
        std::int32_t recordState;
        std::int32_t objectB;
        std::int16_t waitBefore;
        std::int32_t waited;
        std::int16_t waitAfter;
        bool activates;
    };
    const Case cases[] = {
        {"not yet", 1, 7, 10, 60000, 10, false},
        {"arrived", 5, 7, 10, 60001, 11, false},
        {"released", 6, -1, 4, 70000, 11, false},
        {"object B activated", 9, -1, 10, 60001, 11, false},
        {"loading with leaving object", 1, 7, 10, 60001, 11, true},
        {"loading without leaving object", 3, -1, 10, 60001, 1, false},
        {"other wait without leaving object", 3, -1, 8, 60001, 8, false},
    };
    for (const auto& c : cases) {
        vm.clearPool();
        host.activations.clear();
        TagContext& context = make(endOnly());
        // A middle context fills place 1, so third lands in place 2, the slot the expectations
        // check.
        make(endOnly());
        TagContext& third = make(endOnly());
        third.waitState = c.waitBefore;
        // The record names third's place and takes its state and objectB from the case; the fourth
        // field, 12, is the area later passed to the activation, and the last, 500, is the start
        // time.
        vm.transition = TagAreaSwitch{0, third.poolSlot, c.recordState, 12, 40, 3, c.objectB, 500};
        host.now = 500 + c.waited;

        vm.advance(context);  // another context's record
        EXPECT_EQ(third.waitState, c.waitBefore) << c.what;
        vm.advance(third);
        EXPECT_EQ(third.waitState, c.waitAfter) << c.what;
        // Mirrors the strict comparison: exactly 60000 ms is not yet a time-out, 60001 is.
        const bool fired = c.waited > 60000;
        EXPECT_EQ(vm.transition.contextSlot, fired ? -1 : 2) << c.what;
        if (fired) {
            EXPECT_EQ(vm.transition.state, 0) << c.what;
            EXPECT_EQ(vm.transition.objectB, -1) << c.what;
            // A fired record is reset to state 0 with no objectB, and its clock restarts at now.
            EXPECT_EQ(vm.transition.time, host.now) << c.what;
        }
        ASSERT_EQ(host.activations.size(), c.activates ? 1u : 0u) << c.what;
        // Only the state-1 row with objectB 7 asks the host to activate object 7 in area 12 for
        // place 2, mode 1.
        if (c.activates) {
            EXPECT_EQ(host.activations[0].object, 7);
            EXPECT_EQ(host.activations[0].area, 12);
            EXPECT_EQ(host.activations[0].poolSlot, 2);
            EXPECT_EQ(host.activations[0].mode, 1);
        }
    }
}

TEST_F(TagVmTest, FreeingTheContextOfAnAreaSwitchAbandonsIt) {
    TagContext& other = make(endOnly());
    TagContext& parked = make(endOnly());
    host.now = 4000;
    // Marks parked's place as the one with an area switch in progress and points the record at it
    // too.
    vm.areaSwitchSlot = parked.poolSlot;
    vm.transition = TagAreaSwitch{0, parked.poolSlot, 1, 12, 40, 3, 7, 500};

    // Freeing an unrelated context leaves both the slot marker and the record alone.
    vm.freeContext(&other);
    EXPECT_EQ(vm.areaSwitchSlot, parked.poolSlot);
    EXPECT_EQ(vm.transition.state, 1);

    // However it goes (here its own request 4), the switch goes with it.
    parked.waitState = TagWaitState::Idle;
    vm.addParam(parked, 4);
    vm.advance(parked);
    EXPECT_EQ(vm.slot(1), nullptr);
    EXPECT_EQ(vm.areaSwitchSlot, -1);
    EXPECT_EQ(vm.transition.state, 0);
    EXPECT_EQ(vm.transition.contextSlot, -1);
    // The record restarts its clock at the time of the free, host.now 4000.
    EXPECT_EQ(vm.transition.time, 4000);
    // A new context in the same place is not taken for the old one.
    make(endOnly());
    // Places 0 and 1 were both freed; the first make takes 0, so next reuses 1, the place the old
    // record named.
    TagContext& next = make(endOnly());
    EXPECT_EQ(next.poolSlot, 1);
    host.now = 70000;
    next.waitState = TagWaitState::TransitionWait;
    // 66000 ms after the reset, a record still naming place 1 would have fired, so the unchanged
    // wait shows the record was abandoned.
    vm.advance(next);
    EXPECT_EQ(next.waitState, TagWaitState::TransitionWait);
}

TEST_F(TagVmTest, TimeOutMeasuresAcrossTheClockWrap) {
    TagContext& context = make(endOnly());
    context.waitState = TagWaitState::TransitionWait;
    // The record for place 0 starts 10 ms before INT32_MAX, so elapsed time must be taken modulo
    // 2^32.
    vm.transition = TagAreaSwitch{0, 0, 3, 1, 2, -1, -1, INT32_MAX - 10};
    host.now = INT32_MIN + 59000;  // 59011 ms later on a wrapping clock
    vm.advance(context);
    EXPECT_EQ(context.waitState, TagWaitState::TransitionWait);
    // Now 60011 ms later: past the limit, so the wait ends and the context runs.
    host.now = INT32_MIN + 60000;
    vm.advance(context);
    EXPECT_EQ(context.waitState, TagWaitState::Running);
}

// ---- run ----

TEST_F(TagVmTest, BudgetBoundsARun) {
    TagAssembler a;
    // Seven instructions: six one-byte nops at 0..5 and the end at 6.
    a.nops(6).op("EndTagScriptBlock");
    TagContext& context = running(a);
    // Budget 5 runs the nops at 0..4 and fails before the sixth, leaving cursor 5 and the context
    // Running so it can go on later.
    EXPECT_EQ(failure(vm.run(context, 5)), "Tags: too many instructions without the script ending");
    EXPECT_EQ(context.cursor, 5u);
    EXPECT_EQ(context.waitState, TagWaitState::Running);

    context.cursor = 0;
    // Budget 7 covers all seven instructions exactly; ending the script stops the run as
    // NotRunning and leaves the context Idle.
    auto run = vm.run(context, 7);
    ASSERT_TRUE(run);
    EXPECT_EQ(run.value().executed, 7u);
    EXPECT_EQ(run.value().stop, TagRun::Stop::NotRunning);
    EXPECT_EQ(context.waitState, TagWaitState::Idle);

    // Not running: nothing happens, whatever the budget.
    run = vm.run(context, 0);
    ASSERT_TRUE(run);
    EXPECT_EQ(run.value().executed, 0u);
    context.waitState = TagWaitState::Running;
    context.cursor = 0;
    // A Running context with budget 0 fails before executing anything.
    EXPECT_EQ(failure(vm.run(context, 0)), "Tags: too many instructions without the script ending");
}

TEST_F(TagVmTest, AnEndlessLoopFailsAndResumesNextFrame) {
    // Jumping back a short way cannot be written; a local holds the offset.
    TagAssembler a;
    a.op("TagOpcodeNop").mark("loop").op("TagOpcodeNop").op("JumpTagRelative", TagAssembler::local(0));
    TagContext& context = running(a);
    context.hasLocals = true;
    context.locals[0] = -4;  // from the jump at 2 back to 1
    // The jump is always taken, so the kTagBudget limit is reached; the context stays Running and
    // the next frame resumes inside the loop.
    EXPECT_EQ(failure(vm.run(context, kTagBudget)), "Tags: too many instructions without the script ending");
    EXPECT_EQ(context.waitState, TagWaitState::Running);
    const std::uint32_t stoppedAt = context.cursor;
    // The budget can run out on either instruction of the loop.
    EXPECT_TRUE(stoppedAt == 1 || stoppedAt == 2);
    EXPECT_EQ(failure(vm.run(context, 10)), "Tags: too many instructions without the script ending");
}

TEST_F(TagVmTest, RunningOffTheScriptFails) {
    TagAssembler a;
    a.op("TagOpcodeNop").op("PushTagConstantByte", 1);
    TagContext& context = running(a);
    // A nop at 0 and a two-byte push at 1..2 leave the cursor at 3, past the last byte, with no
    // end opcode reached.
    EXPECT_EQ(failure(vm.run(context, kTagBudget)), "Tags: cursor outside the script");
    EXPECT_EQ(context.cursor, 3u);
}

TEST_F(TagVmTest, AFailedInstructionIsSkippedButABadOneIsNot) {
    TagAssembler a;
    // Layout: drop at 0, push 4 at 1..2, end at 3, raw 0xA0 at 4.
    a.op("DropTagValue").op("PushTagConstantByte", 4).op("EndTagScriptBlock").raw({0xA0});
    TagContext& context = running(a);
    EXPECT_EQ(failure(vm.run(context, kTagBudget)), "Tags: stack empty");
    // The failing drop is passed over: the cursor is 1, so the next run starts at the push.
    EXPECT_EQ(context.cursor, 1u);
    auto run = vm.run(context, kTagBudget);
    ASSERT_TRUE(run);
    // The push and the end: two instructions, leaving 4 on the stack.
    EXPECT_EQ(run.value().executed, 2u);
    EXPECT_EQ(stackOf(context), std::vector<std::int32_t>{4});

    // An undecodable instruction keeps the cursor on itself.
    context.cursor = 4;
    context.waitState = TagWaitState::Running;
    EXPECT_EQ(failure(vm.run(context, kTagBudget)), "Tag bytecode: unknown opcode 0xA0 at 4");
    EXPECT_EQ(context.cursor, 4u);
    // Running again reports the same error, because the cursor never moved.
    EXPECT_EQ(failure(vm.run(context, kTagBudget)), "Tag bytecode: unknown opcode 0xA0 at 4");
}

TEST_F(TagVmTest, AreaSwitchInProgressStopsSwitchesOfOtherScripts) {
    TagAssembler a;
    a.op("TagOpcodeNop").op("SwitchTagArea", 3).op("EndTagScriptBlock");
    TagAssembler b;
    b.op("HandleAreasTag", 4, -1, -1).op("EndTagScriptBlock");
    TagContext& switcher = running(a);
    TagContext& handler = running(b);
    // Place 7 holds an area switch, so switches by these other contexts must wait.
    vm.areaSwitchSlot = 7;

    auto run = vm.run(switcher, kTagBudget);
    ASSERT_TRUE(run);
    // The nop runs, then the run stops on SwitchTagArea without executing it: cursor 1, still
    // Running.
    EXPECT_EQ(run.value().stop, TagRun::Stop::AreaSwitchBusy);
    EXPECT_EQ(run.value().executed, 1u);
    EXPECT_EQ(switcher.cursor, 1u);
    EXPECT_EQ(switcher.waitState, TagWaitState::Running);

    run = vm.run(handler, kTagBudget);
    ASSERT_TRUE(run);
    EXPECT_EQ(run.value().stop, TagRun::Stop::AreaSwitchBusy);
    EXPECT_EQ(run.value().executed, 0u);
    EXPECT_EQ(handler.cursor, 0u);
    // HandleAreasTag stops before executing, and the context parks as AreaSwitchBlocked instead of
    // staying Running; the host sees nothing.
    EXPECT_EQ(handler.waitState, TagWaitState::AreaSwitchBlocked);
    EXPECT_TRUE(host.worldCalls.empty());

    // advance releases the block back to Running.
    vm.advance(handler);
    EXPECT_EQ(handler.waitState, TagWaitState::Running);
    vm.areaSwitchSlot = -1;
    run = vm.run(handler, kTagBudget);
    ASSERT_TRUE(run);
    ASSERT_EQ(host.worldCalls.size(), 1u);
    EXPECT_EQ(host.worldCalls[0].opcode, 47);
    EXPECT_EQ(host.worldCalls[0].count, 3u);
    // Once nothing blocks it, HandleAreasTag (47) reaches the host with its three values and an
    // unused fourth operand of 0.
    EXPECT_EQ(host.worldCalls[0].operands, (std::array<std::int32_t, 4>{4, -1, -1, 0}));
}

// ---- world opcodes ----

TEST_F(TagVmTest, WorldOpcodesGetResolvedOperandsAndTheirContextEffects) {
    TagAssembler a;
    // SwapTagCameraObject: a raw word, then a value that reads local 1.
    a.op("SwapTagCameraObject", TagAssembler::local(0), TagAssembler::local(1));
    TagContext& context = running(a);
    context.hasLocals = true;
    // Local 0 is -5 and local 1 is -6; the raw word passes the local(0) encoding, 0x4000, through
    // unchanged, while the value operand resolves to -6.
    context.locals = {-5, -6, 0};
    auto run = vm.run(context, kTagBudget);
    ASSERT_TRUE(run);
    EXPECT_EQ(run.value().stop, TagRun::Stop::NotRunning);
    ASSERT_EQ(host.worldCalls.size(), 1u);
    EXPECT_EQ(host.worldCalls[0].opcode, 46);
    EXPECT_EQ(host.worldCalls[0].operands, (std::array<std::int32_t, 4>{0x4000, -6, 0, 0}));
    EXPECT_EQ(host.worldCalls[0].count, 2u);
    // This opcode's table row sets flag 0x10 before the call and wait state 4 after it, so the
    // host still sees Running.
    EXPECT_EQ(host.worldCalls[0].flagsAtCall, TagContextFlag::StopsBlockWalk);
    EXPECT_EQ(host.worldCalls[0].waitAtCall, TagWaitState::Running);
    EXPECT_EQ(context.waitState, TagWaitState::Action);

    struct Case {
        const char* name;
        std::uint8_t flags;
        std::int16_t wait;
    };
    // Expected flags are the row's before and after bits ORed, e.g. LoadTagAreaScene 0x10 | 0x04 =
    // 0x14; a row wait of -1 lets the script reach its end.
    const Case cases[] = {
        {"SwitchTagArea", 0x01, TagWaitState::Running},
        {"LoadTagAreaScene", 0x14, TagWaitState::Action},
        {"ReadTagSelectedObjectId", 0x02, TagWaitState::Running},
        {"StartTagDuel", 0x10, TagWaitState::Duel},
        {"EnableTagZone", 0x00, TagWaitState::Running},
    };
    for (const auto& c : cases) {
        const auto& info = kOpcodes[TagAssembler::opcodeOf(c.name)];
        TagAssembler s;
        // Operands 1, 2, 3 are supplied up to the signature length read from the opcode table.
        switch (info.signature.size()) {
            case 1: s.op(c.name, 1); break;
            case 2: s.op(c.name, 1, 2); break;
            case 3: s.op(c.name, 1, 2, 3); break;
            default: FAIL() << c.name;
        }
        s.op("EndTagScriptBlock");
        TagContext& ctx = running(s);
        ASSERT_TRUE(vm.run(ctx, kTagBudget)) << c.name;
        EXPECT_EQ(ctx.flags, c.flags) << c.name;
        // Rows with no wait run through EndTagScriptBlock and end Idle.
        EXPECT_EQ(ctx.waitState, c.wait == TagWaitState::Running ? TagWaitState::Idle : c.wait) << c.name;
    }
}

TEST_F(TagVmTest, BitmapScreenWaitsBeforeTheCallAndIsRemembered) {
    for (int screen : {28, 29}) {
        vm.rememberedContext = TagHandle{};
        TagAssembler a;
        // The screen operand is 28 or 29, followed by two more values.
        a.op("ShowTagI2DBitmap", screen, 7, 2).op("EndTagScriptBlock");
        TagContext& context = running(a);
        host.worldCalls.clear();
        auto run = vm.run(context, kTagBudget);
        ASSERT_TRUE(run);
        EXPECT_EQ(run.value().executed, 1u);
        ASSERT_EQ(host.worldCalls.size(), 1u);
        EXPECT_EQ(host.worldCalls[0].waitAtCall, TagWaitState::Bitmap);
        EXPECT_EQ(context.waitState, TagWaitState::Bitmap);
        // Only screen 29 makes the VM remember this context.
        EXPECT_EQ(vm.rememberedContext == context.handle(), screen == 29);
    }

    // A screen that releases the wait during the call lets the script go on.
    host.onWorld = [](const TagWorldCall& call) -> Result<TagWorldResult> {
        call.context.waitState = TagWaitState::Running;
        return TagWorldResult{};
    };
    TagAssembler b;
    b.op("ShowTagI2DBitmap", 1, 7, 2).op("EndTagScriptBlock");
    TagContext& released = running(b);
    auto run = vm.run(released, kTagBudget);
    ASSERT_TRUE(run);
    // With the wait released during the call, the run goes on to EndTagScriptBlock: two
    // instructions.
    EXPECT_EQ(run.value().executed, 2u);
}

TEST_F(TagVmTest, DialogueLoadYieldsAndOnlyAreaHandlingRepeats) {
    // Every world call returns TagWorldResult{true}, which makes the opcode yield.
    host.onWorld = [](const TagWorldCall&) -> Result<TagWorldResult> { return TagWorldResult{true}; };
    TagAssembler a;
    a.op("LoadTagDialog", 3).op("EnableTagZone", 2).op("HandleAreasTag", 1, 2, 3).op("EndTagScriptBlock");
    TagContext& context = running(a);

    auto run = vm.run(context, kTagBudget);
    ASSERT_TRUE(run);
    EXPECT_EQ(run.value().stop, TagRun::Stop::Yielded);
    EXPECT_EQ(run.value().executed, 1u);
    // Only LoadTagDialog ran; the cursor moved past its two operand bytes to 3, so the run resumes
    // at the next instruction.
    EXPECT_EQ(context.cursor, 3u);

    run = vm.run(context, 10);
    EXPECT_EQ(failure(run), "Tags: too many instructions without the script ending");
    // EnableTagZone ran once; HandleAreasTag was repeated in place.
    EXPECT_EQ(context.cursor, 6u);
    EXPECT_EQ(host.worldCalls[1].opcode, 64);
    // Budget 10 is EnableTagZone once plus HandleAreasTag nine times; with LoadTagDialog's call
    // that makes 11 host calls, and the cursor stays on HandleAreasTag at 6.
    EXPECT_EQ(host.worldCalls.size(), 11u);
    EXPECT_EQ(host.worldCalls.back().opcode, 47);
}

TEST_F(TagVmTest, AWorldFailureKeepsTheFlagsSetBeforeTheCall) {
    host.onWorld = [](const TagWorldCall&) -> Result<TagWorldResult> { return Error{"World: refused"}; };
    TagAssembler a;
    a.op("LoadTagAreaScene", 1, 2, 3).op("EndTagScriptBlock");
    TagContext& context = running(a);
    // The host's error is passed through as the run's error.
    EXPECT_EQ(failure(vm.run(context, kTagBudget)), "World: refused");
    EXPECT_EQ(context.flags, TagContextFlag::StopsBlockWalk);
    EXPECT_EQ(context.waitState, TagWaitState::Running);
    // Flag 0x10 from before the call stays, the after-flag 0x04 and the wait are not applied, and
    // the cursor is past the seven-byte instruction.
    EXPECT_EQ(context.cursor, 7u);

    // An operand that cannot be resolved stops the opcode before anything happens.
    host.worldCalls.clear();
    TagAssembler b;
    b.op("LoadTagAreaScene", 1, TagAssembler::local(0), 3);
    TagContext& noLocals = running(b);
    // A local reference with no locals table fails while operands are resolved, before any flag is
    // set or the host is called.
    EXPECT_EQ(failure(vm.run(noLocals, kTagBudget)), "Tags: indirect reference without a local variable table");
    EXPECT_EQ(noLocals.flags, 0);
    EXPECT_TRUE(host.worldCalls.empty());
}

// ---- freeing the running context ----

TEST_F(TagVmTest, AScriptThatFreesItselfIsFreedAfterItsStep) {
    TagAssembler a;
    a.op("UnloadTagLinkedScene", 1).op("LoadTagAreaScene", 1, 2, 3).op("EndTagScriptBlock");
    TagContext& context = running(a);
    const TagHandle handle = context.handle();
    const std::vector<std::uint8_t> otherCode = endOnly().bytes();
    TagContext* created = nullptr;
    bool ownedAfterFree = true;
    // The host frees the calling context in the middle of the call and then tries to create
    // another one.
    host.onWorld = [&](const TagWorldCall& call) -> Result<TagWorldResult> {
        vm.freeContext(&call.context);
        ownedAfterFree = vm.owns(&call.context);
        // The freed place is not handed out while its script is still in the step.
        created = vm.createContext(0, otherCode, 0, 0, 0);
        return TagWorldResult{};
    };
    auto run = vm.run(context, kTagBudget);
    ASSERT_TRUE(run);
    EXPECT_EQ(run.value().executed, 1u);
    EXPECT_EQ(run.value().stop, TagRun::Stop::NotRunning);
    EXPECT_FALSE(ownedAfterFree);
    EXPECT_FALSE(vm.owns(handle));
    ASSERT_NE(created, nullptr);
    // The new context gets place 1, because place 0 stays reserved until the running step returns.
    EXPECT_EQ(created->poolSlot, 1);
    EXPECT_EQ(vm.slot(0), nullptr);
    // The run stops after the freeing instruction; LoadTagAreaScene is never called.
    EXPECT_EQ(host.worldCalls.size(), 1u);

    // The place is free again once the step is over.
    TagContext& next = make(endOnly());
    // After the step, place 0 is free again and comes back with cleared flags and Idle.
    EXPECT_EQ(next.poolSlot, 0);
    EXPECT_EQ(next.flags, 0);
    EXPECT_EQ(next.waitState, TagWaitState::Idle);
}

TEST_F(TagVmTest, AWaitingScriptFreedByItsOwnOpcodeGetsNoWaitStateLater) {
    // LoadTagAreaScene sets flags and the wait state after the call; the freed place
    // must come back clean.
    TagAssembler a;
    a.op("LoadTagAreaScene", 1, 2, 3);
    TagContext& context = running(a);
    host.onWorld = [&](const TagWorldCall&) -> Result<TagWorldResult> {
        // Clearing the pool during the call frees the running context, so LoadTagAreaScene's
        // after-flag and wait must not land in place 0.
        vm.clearPool();
        return TagWorldResult{};
    };
    auto run = vm.run(context, kTagBudget);
    ASSERT_TRUE(run);
    EXPECT_EQ(run.value().stop, TagRun::Stop::NotRunning);
    for (std::size_t i = 0; i < kTagPoolSize; ++i) EXPECT_EQ(vm.slot(i), nullptr);
    TagContext& fresh = make(endOnly());
    EXPECT_EQ(fresh.poolSlot, 0);
    EXPECT_EQ(fresh.flags, 0);
    EXPECT_EQ(fresh.waitState, TagWaitState::Idle);
}

// ---- block walks ----

TEST_F(TagVmTest, ExecuteBlockStopsAfterAFlaggedOpcodeWithoutCallingIt) {
    TagAssembler a;
    a.op("TagOpcodeNop")
        .mark("block")
        .op("PushTagConstantByte", 1)
        .op("DisplayTagMessage", 9)
        .op("TagOpcodeNop")
        .op("EndTagScriptBlock")
        .mark("short")
        .op("DisplayTagMessage", 9)
        .op("EndTagScriptBlock");
    // Entry 2 points at block, where executeBlock walks; the cursor and wait get unusual values to
    // show that the walk restores them.
    TagContext& context = make(a, 0, a.at("block"));
    context.cursor = 1234;
    context.waitState = TagWaitState::Action;
    // DisplayTagMessage's 0x10 flag stops the walk after it without calling the host; the earlier
    // push stays on the stack and the result is true.
    EXPECT_EQ(failure(vm.executeBlock(context)), "(true)");
    EXPECT_TRUE(host.worldCalls.empty());
    EXPECT_EQ(context.cursor, 1234u);
    EXPECT_EQ(context.waitState, TagWaitState::Action);
    EXPECT_EQ(context.flags, TagContextFlag::StopsBlockWalk);
    EXPECT_EQ(stackOf(context), std::vector<std::int32_t>{1});

    context.flags = 0;
    context.entries[1] = a.at("short");
    // In short, the flagged opcode is followed directly by EndTagScriptBlock, and the walk reports
    // false.
    EXPECT_EQ(failure(vm.executeBlock(context)), "(false)");
    EXPECT_EQ(failure(vm.resumeOpcodes(context)), "(false)");  // no flag rule here
}

TEST_F(TagVmTest, ResumeOpcodesStopsAtTheSelectedObjectRead) {
    TagAssembler a;
    a.op("TagOpcodeNop").mark("block").op("DisplayTagMessage", 9).op("ReadTagSelectedObjectId", 4).op("EndTagScriptBlock");
    TagContext& context = make(a, 0, a.at("block"));
    // resumeOpcodes passes DisplayTagMessage, keeping its 0x10 flag, and returns true at
    // ReadTagSelectedObjectId without any host call.
    EXPECT_EQ(failure(vm.resumeOpcodes(context)), "(true)");
    EXPECT_TRUE(host.worldCalls.empty());
    EXPECT_EQ(context.flags, TagContextFlag::StopsBlockWalk);
}

TEST_F(TagVmTest, BlockWalksCallOnlyTheEveryPassWorldOpcodes) {
    TagAssembler a;
    // Of the world opcodes here, only 83, 106 and 107 have pass mask 0 in the table, and only they
    // reach the host during the walk.
    a.op("StopTagCharacterShoot", 1)
        .op("SetTagCombatFlag")
        .op("ClearTagCombatFlag")
        .op("EnableTagZone", 5)
        .op("HandleAreasTag", 1, 2, 3)
        .op("SwitchTagArea", 1)
        .op("LoadTagDialog", 2)
        .op("EndTagScriptBlock");
    TagContext& context = make(a);
    host.onWorld = [](const TagWorldCall&) -> Result<TagWorldResult> { return TagWorldResult{true}; };
    EXPECT_EQ(failure(vm.executeBlock(context)), "(false)");
    ASSERT_EQ(host.worldCalls.size(), 3u);
    EXPECT_EQ(host.worldCalls[0].opcode, 83);
    EXPECT_EQ(host.worldCalls[1].opcode, 106);
    EXPECT_EQ(host.worldCalls[2].opcode, 107);
    // The flags before the call are set even when the call is skipped.
    EXPECT_EQ(context.flags, TagContextFlag::StopsBlockWalk | TagContextFlag::SwitchArea);
    EXPECT_EQ(context.waitState, TagWaitState::Idle);
}

TEST_F(TagVmTest, BlockWalkFailures) {
    TagAssembler offEnd;
    offEnd.op("TagOpcodeNop").op("TagOpcodeNop");
    TagContext& a = make(offEnd);
    a.cursor = 1;
    // A block running off the end fails, and the cursor set before the walk is left at 1.
    EXPECT_EQ(failure(vm.executeBlock(a)), "Tags: block leaves the script without 0x03");
    EXPECT_EQ(a.cursor, 1u);

    TagAssembler bad;
    bad.op("DropTagValue").op("EndTagScriptBlock");
    TagContext& b = make(bad);
    // A failing instruction ends the walk with its error, and the cursor is back at 0.
    EXPECT_EQ(failure(vm.resumeOpcodes(b)), "Tags: stack empty");
    EXPECT_EQ(b.cursor, 0u);

    // A block that loops is cut off like a run.
    TagAssembler loop;
    loop.op("TagOpcodeNop").op("JumpTagRelative", TagAssembler::local(0)).op("EndTagScriptBlock");
    TagContext& c = make(loop);
    c.hasLocals = true;
    c.locals[0] = -4;
    // A looping block hits the same instruction limit as a run, and the cursor is restored.
    EXPECT_EQ(failure(vm.executeBlock(c)), "Tags: too many instructions without the script ending");
    EXPECT_EQ(c.cursor, 0u);
}


// ---- the action check after an object use ----

// An object put into the player's hand while an action script runs (the one that opened the
// inventory waits for the screen) asks the host for the player's action once that script has
// gone, however it goes, and only once; a pool cleared for a new game drops the check.
TEST_F(TagVmTest, TheActionCheckWaitsForTheRunningActionScripts) {
    // Three ways the action script can go; asked is the number of host action requests expected
    // once it has gone.
    enum class End { BlockEnds, Freed, PoolCleared };
    struct Case {
        const char* name;
        End end;
        int asked;
    };
    for (const Case& c : {Case{"the action ends its block", End::BlockEnds, 1}, Case{"the context is freed", End::Freed, 1},
                          Case{"the pool is cleared", End::PoolCleared, 0}}) {
        SCOPED_TRACE(c.name);
        vm.clearPool();
        host.persoActionsAsked = 0;
        TagAssembler a;
        a.op("EndTagScriptBlock").mark("e2").op("ShowTagI2DBitmap", 9, 7, 2).op("EndTagScriptBlock");
        TagContext& other = running(endOnly());  // an entry 1 script: no action
        TagContext& action = make(a, 0, a.at("e2"), 0);
        // Request 2 starts entry 2, which shows a bitmap and waits in Bitmap.
        ASSERT_TRUE(vm.addParam(action, 2));
        vm.advance(action);
        ASSERT_TRUE(vm.run(action, kTagBudget));
        ASSERT_EQ(action.waitState, TagWaitState::Bitmap);
        // Only the entry-2 context counts as a running action; other does not.
        EXPECT_EQ(vm.runningActionScripts(), 1);

        // While an action runs, the request is kept as actionCheck 1, and checking holds off.
        vm.requestActionCheck();
        EXPECT_EQ(vm.actionCheck, 1);
        vm.checkActionScripts();
        EXPECT_EQ(host.persoActionsAsked, 0) << "the action still runs";

        switch (c.end) {
            case End::BlockEnds:
                action.waitState = TagWaitState::Running;
                ASSERT_TRUE(vm.run(action, kTagBudget));
                EXPECT_EQ(action.waitState, TagWaitState::Idle);
                break;
            case End::Freed: vm.freeContext(&action); break;
            case End::PoolCleared: vm.clearPool(); break;
        }
        EXPECT_EQ(vm.runningActionScripts(), 0);
        // Two checks after the action has gone ask the host exactly once, or never after
        // clearPool, and reset actionCheck to 0.
        vm.checkActionScripts();
        vm.checkActionScripts();
        EXPECT_EQ(host.persoActionsAsked, c.asked);
        EXPECT_EQ(vm.actionCheck, 0);
        (void)other;
    }

    // With no action running the check has nothing to wait for and is not set: the screen's
    // resume asks for the action, and a second ask would run a zone's reaction twice.
    vm.clearPool();
    host.persoActionsAsked = 0;
    running(endOnly());
    // With no action script, requestActionCheck leaves actionCheck at 0, so no later check asks.
    vm.requestActionCheck();
    EXPECT_EQ(vm.actionCheck, 0);
    vm.checkActionScripts();
    EXPECT_EQ(host.persoActionsAsked, 0);
}

}  // namespace
}  // namespace velmora::vm::testing
