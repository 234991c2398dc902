/*
 * Runs the core, non-world tag opcodes through the TagVmTest fixture and checks their results on
 * the context stack, on host scenario variables and in failure texts. Most cases run a script
 * twice: runScript executes it with vm.run in a running context, and walkScript passes it through
 * vm.executeBlock. Together they show which effects happen in only one of the two passes. Failure
 * cases also check the stack after the error, which shows whether a check happens before or after
 * a pop. ScriptedPick stands in for the random generator so the random opcode's draws and
 * arguments can be traced.
 */
#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <functional>

#include "tests/vm/tag_vm_fixture.h"

namespace velmora::vm::testing {
namespace {

// Runs `body` followed by EndTagScriptBlock in a running context; returns the failure
// text, or "" when the script ended.
class CoreOpcodes : public TagVmTest {
protected:
    // Set by both helpers to the context they just used, so assertions can read its stack, depth,
    // entry or locals after the call.
    TagContext* last = nullptr;

    // The body is taken by value, so appending the end opcode leaves the caller's assembler
    // unchanged for a second walkScript. Locals are set before vm.run starts. "(still running)"
    // separates a script that stopped without error but left a non-Idle wait state.
    std::string runScript(TagAssembler body, bool withLocals = false, std::array<std::int16_t, 3> locals = {}) {
        body.op("EndTagScriptBlock");
        TagContext& context = running(body);
        context.hasLocals = withLocals;
        context.locals = locals;
        last = &context;
        auto result = vm.run(context, kTagBudget);
        if (!result) return result.error().message;
        return context.waitState == TagWaitState::Idle ? "" : "(still running)";
    }

    // The same body walked as a block.
    std::string walkScript(TagAssembler body) {
        body.op("EndTagScriptBlock");
        TagContext& context = make(body);
        last = &context;
        // executeBlock has no wait state to report, so only success or the error text matters
        // here.
        auto result = vm.executeBlock(context);
        return result ? "" : result.error().message;
    }
};

// Pushes second first, so top ends on top of the stack.
TagAssembler pushTwo(std::int32_t second, std::int32_t top) {
    TagAssembler a;
    a.op("PushTagConstantInt", second).op("PushTagConstantInt", top);
    return a;
}

// The table shows operand order and overflow: Sub with second 3 and top 5 gives 2 (top minus
// second), Div 7 by 2 is 2 and -7 by 2 is -3 (truncated toward zero), INT_MAX + 1 wraps to
// INT_MIN, and 0x10000 * 0x10000 keeps only the low 32 bits, 0. Comparisons yield 0 or 1.
TEST_F(CoreOpcodes, TwoOperandOpcodesTakeTopAgainstSecond) {
    struct Case {
        const char* name;
        std::int32_t second, top, result;
    };
    const Case cases[] = {
        {"SubTagOperands", 3, 5, 2},
        {"CompareTagLessThan", 3, 5, 0},
        {"CompareTagGreaterThan", 3, 5, 1},
        {"CompareTagLessOrEqual", 5, 5, 1},
        {"CompareTagLessOrEqual", 4, 5, 0},
        {"CompareTagGreaterOrEqual", 6, 5, 0},
        {"CompareTagEqualValues", 4, 4, 1},
        {"CompareTagDifferentValues", 4, 4, 0},
        {"CompareTagLessThan", 0, INT_MIN, 1},
        {"DivTagOperands", 3, 7, 2},
        {"DivTagOperands", 2, -7, -3},
        {"DivTagOperands", -1, INT_MAX, -INT_MAX},
        {"AddTagOperands", 1, INT_MAX, INT_MIN},
        {"SubTagOperands", 1, INT_MIN, INT_MAX},
        {"MulTagOperands", 0x10000, 0x10000, 0},
        {"MulTagOperands", 2, INT_MAX, -2},
        {"BitwiseAndTagOperands", 0b1010, 0b1100, 0b1000},
        {"BitwiseOrTagOperands", 0b1010, 0b1100, 0b1110},
        {"LogicalAndTagOperands", 5, 0, 0},
        {"LogicalAndTagOperands", -5, 9, 1},
        {"LogicalOrTagOperands", 0, -3, 1},
        {"LogicalOrTagOperands", 0, 0, 0},
    };
    for (const auto& c : cases) {
        TagAssembler a = pushTwo(c.second, c.top);
        a.op(c.name);
        EXPECT_EQ(runScript(a), "") << c.name;
        // Both operands are replaced by the single result.
        EXPECT_EQ(stackOf(*last), std::vector<std::int32_t>{c.result}) << c.name << " " << c.second << " " << c.top;
    }
}

// A byte 9 sits below the operand to show a unary opcode touches only the top; negating INT_MIN
// wraps back to INT_MIN.
TEST_F(CoreOpcodes, OneOperandOpcodes) {
    struct Case {
        const char* name;
        std::int32_t value, result;
    };
    const Case cases[] = {
        {"NegateTagOperand", 5, -5},        {"NegateTagOperand", INT_MIN, INT_MIN},
        {"LogicalNotTagOperand", 0, 1},     {"LogicalNotTagOperand", -7, 0},
        {"ComplementTagOperand", 0, -1},    {"ComplementTagOperand", 0x0F0F0F0F, static_cast<std::int32_t>(0xF0F0F0F0)},
    };
    for (const auto& c : cases) {
        TagAssembler a;
        a.op("PushTagConstantByte", 9).op("PushTagConstantInt", c.value).op(c.name);
        EXPECT_EQ(runScript(a), "") << c.name;
        EXPECT_EQ(stackOf(*last), (std::vector<std::int32_t>{9, c.result})) << c.name;
    }
}

// A zero divisor, INT_MIN divided by -1, and 0 by 0 each fail in both passes with the same
// invalid-division text, and both operands stay on the stack, so the check precedes the pop.
TEST_F(CoreOpcodes, InvalidDivisionsFailInEveryPassAndChangeNothing) {
    const std::pair<std::int32_t, std::int32_t> bad[] = {{0, 5}, {-1, INT_MIN}, {0, 0}};
    for (const auto& [second, top] : bad) {
        TagAssembler a = pushTwo(second, top);
        a.op("DivTagOperands");
        EXPECT_EQ(runScript(a), "Tags: invalid division (the original crashes)");
        EXPECT_EQ(stackOf(*last), (std::vector<std::int32_t>{second, top}));
        EXPECT_EQ(walkScript(a), "Tags: invalid division (the original crashes)");
        EXPECT_EQ(stackOf(*last), (std::vector<std::int32_t>{second, top}));
    }

    // The variable form fails only when it would write.
    const std::pair<std::int32_t, std::int32_t> badVariable[] = {{5, 0}, {INT_MIN, -1}};
    // DivTagVariable divides the variable by the popped value (10 / 4 = 2 in the next test). In
    // the run pass 5 / 0 and INT_MIN / -1 fail with the value still pushed. A block walk writes no
    // variable, so it pops and succeeds.
    for (const auto& [variable, popped] : badVariable) {
        host.variables[2] = variable;
        TagAssembler a;
        a.op("PushTagConstantInt", popped).op("DivTagVariable", 2);
        EXPECT_EQ(runScript(a), "Tags: invalid division (the original crashes)");
        EXPECT_EQ(stackOf(*last), std::vector<std::int32_t>{popped});
        EXPECT_EQ(host.variables[2], variable);

        EXPECT_EQ(walkScript(a), "");
        EXPECT_EQ(stackOf(*last), std::vector<std::int32_t>{});
        EXPECT_EQ(host.variables[2], variable);
    }
}

// Sixteen pushes fit; a seventeenth fails with depth still 16 and the last pushed value 15 still
// on top.
TEST_F(CoreOpcodes, StackLimits) {
    TagAssembler full;
    for (int i = 0; i < 16; ++i) full.op("PushTagConstantByte", i);
    EXPECT_EQ(runScript(full), "");
    EXPECT_EQ(last->depth, 16);

    full.op("PushTagConstantShort", 99);
    EXPECT_EQ(runScript(full), "Tags: stack full");
    EXPECT_EQ(last->depth, 16);
    EXPECT_EQ(last->stack[15], 15);

    struct Case {
        const char* what;
        TagAssembler script;
        std::vector<std::int32_t> stackAfter;
    };
    std::vector<Case> cases;
    {
        TagAssembler a;
        a.op("PushTagConstantByte", 8).op("CompareTagEqualValues");
        cases.push_back({"compare one value", a, {8}});
    }
    {
        TagAssembler a;
        a.op("PushTagConstantByte", 8).op("SubTagOperands");
        cases.push_back({"subtract one value", a, {8}});
    }
    {
        TagAssembler a;
        a.op("DropTagValue");
        cases.push_back({"drop", a, {}});
    }
    {
        TagAssembler a;
        a.op("NegateTagOperand");
        cases.push_back({"negate", a, {}});
    }
    {
        TagAssembler a;
        a.op("StoreTagValueToVariable", 1);
        cases.push_back({"store", a, {}});
    }
    {
        TagAssembler a;
        a.op("AddTagVariable", 1);
        cases.push_back({"add to variable", a, {}});
    }
    {
        TagAssembler a;
        a.op("SwitchTagCaseShort", 0, 1);
        cases.push_back({"switch", a, {}});
    }
    // Each case underflows. An opcode needing two values but finding one leaves that one in place,
    // so the depth check precedes any pop.
    for (const auto& c : cases) {
        EXPECT_EQ(runScript(c.script), "Tags: stack empty") << c.what;
        EXPECT_EQ(stackOf(*last), c.stackAfter) << c.what;
    }
}

// Only AssignTagVariableFromVar writes in a block walk; every other write happens only in the run
// pass, while pops happen in both, since depth is 0 after each. With variable 3 at 10 and 4 at 77:
// sub gives 6, mul 40, div 2, 10 & 6 = 2 and 10 | 5 = 15.
TEST_F(CoreOpcodes, VariablesWriteOnlyInTheRunPassExceptAssign) {
    struct Case {
        const char* what;
        TagAssembler script;
        std::int32_t afterRun;   // variable 3 after a run
        bool popsOne;            // the script leaves one value less than it pushed
        bool writesInBlocks;
    };
    // Applies each step in order to a fresh assembler, so each case's script is written inline as
    // lambdas.
    const auto build = [](std::initializer_list<std::function<void(TagAssembler&)>> steps) {
        TagAssembler a;
        for (const auto& step : steps) step(a);
        return a;
    };
    const std::vector<Case> cases = {
        {"clear", build({[](auto& a) { a.op("ClearTagVariable", 3); }}), 0, false, false},
        {"one", build({[](auto& a) { a.op("SetTagVariableOne", 3); }}), 1, false, false},
        {"byte", build({[](auto& a) { a.op("SetTagVariableByte", 3, -2); }}), -2, false, false},
        {"short", build({[](auto& a) { a.op("SetTagVariableShort", 3, 300); }}), 300, false, false},
        {"int", build({[](auto& a) { a.op("SetTagVariableInt32", 3, 100000); }}), 100000, false, false},
        {"assign", build({[](auto& a) { a.op("AssignTagVariableFromVar", 3, 4); }}), 77, false, true},
        {"store", build({[](auto& a) { a.op("PushTagConstantByte", 12).op("StoreTagValueToVariable", 3); }}), 12, true, false},
        {"add", build({[](auto& a) { a.op("PushTagConstantByte", 4).op("AddTagVariable", 3); }}), 14, true, false},
        {"sub", build({[](auto& a) { a.op("PushTagConstantByte", 4).op("SubTagVariable", 3); }}), 6, true, false},
        {"mul", build({[](auto& a) { a.op("PushTagConstantByte", 4).op("MulTagVariable", 3); }}), 40, true, false},
        {"div", build({[](auto& a) { a.op("PushTagConstantByte", 4).op("DivTagVariable", 3); }}), 2, true, false},
        {"and", build({[](auto& a) { a.op("PushTagConstantByte", 6).op("AndTagVariable", 3); }}), 2, true, false},
        {"or", build({[](auto& a) { a.op("PushTagConstantByte", 5).op("OrTagVariable", 3); }}), 15, true, false},
    };
    for (const auto& c : cases) {
        host.variables[3] = 10;
        host.variables[4] = 77;
        EXPECT_EQ(runScript(c.script), "") << c.what;
        EXPECT_EQ(host.variables[3], c.afterRun) << c.what;
        EXPECT_EQ(last->depth, 0) << c.what;

        host.variables[3] = 10;
        EXPECT_EQ(walkScript(c.script), "") << c.what;
        EXPECT_EQ(host.variables[3], c.writesInBlocks ? c.afterRun : 10) << c.what;
        EXPECT_EQ(last->depth, 0) << c.what;
    }

    host.variables[4] = -9;
    TagAssembler push;
    // Pushes the variable's value as is, sign included: -9.
    push.op("PushTagScenarioVariable", 4);
    EXPECT_EQ(runScript(push), "");
    EXPECT_EQ(stackOf(*last), std::vector<std::int32_t>{-9});
}

// Writes report "scenario variable ... out of the state" and reads report "State: variable ...
// outside the state", so the text shows which side checked. Index 64 already fails. Cases that
// pushed 5 still hold it, so index checks precede the pop.
TEST_F(CoreOpcodes, VariableIndexesAreChecked) {
    struct Case {
        const char* what;
        TagAssembler script;
        const char* message;
        std::vector<std::int32_t> stackAfter;
    };
    std::vector<Case> cases;
    {
        TagAssembler a;
        a.op("SetTagVariableOne", 64);
        cases.push_back({"past the end", a, "Tags: scenario variable 64 out of the state", {}});
    }
    {
        TagAssembler a;
        a.op("ClearTagVariable", -1);
        cases.push_back({"negative", a, "Tags: scenario variable -1 out of the state", {}});
    }
    {
        TagAssembler a;
        a.op("PushTagScenarioVariable", 70);
        cases.push_back({"read", a, "State: variable 70 outside the state", {}});
    }
    {
        TagAssembler a;
        a.op("PushTagConstantByte", 5).op("StoreTagValueToVariable", 99);
        cases.push_back({"store", a, "Tags: scenario variable 99 out of the state", {5}});
    }
    {
        TagAssembler a;
        a.op("PushTagConstantByte", 5).op("OrTagVariable", -32768);
        cases.push_back({"read before pop", a, "State: variable -32768 outside the state", {5}});
    }
    {
        TagAssembler a;
        a.op("AssignTagVariableFromVar", 1, 200);
        cases.push_back({"assign source", a, "State: variable 200 outside the state", {}});
    }
    for (const auto& c : cases) {
        EXPECT_EQ(runScript(c.script), c.message) << c.what;
        EXPECT_EQ(stackOf(*last), c.stackAfter) << c.what;
    }

    // The stack-full test comes after the read.
    TagAssembler a;
    for (int i = 0; i < 16; ++i) a.op("PushTagConstantByte", i);
    a.op("PushTagScenarioVariable", 6);
    // variableReads shows the host is read once, for variable 6, before the push fails with stack
    // full.
    host.variableReads.clear();
    EXPECT_EQ(runScript(a), "Tags: stack full");
    EXPECT_EQ(host.variableReads, std::vector<int>{6});
}

// JumpTagIfTrue jumps on any non-zero value, -5 included; JumpTagIfFalse only on 0. A taken jump
// skips the push of 1.
TEST_F(CoreOpcodes, ConditionalJumps) {
    struct Case {
        const char* name;
        std::int32_t value;
        bool jumps;
    };
    const Case cases[] = {
        {"JumpTagIfTrue", 1, true},   {"JumpTagIfTrue", -5, true}, {"JumpTagIfTrue", 0, false},
        {"JumpTagIfFalse", 0, true},  {"JumpTagIfFalse", 2, false},
    };
    for (const auto& c : cases) {
        TagAssembler a;
        a.op("PushTagConstantInt", c.value)
            .op(c.name, TagAssembler::to("skip"))
            .op("PushTagConstantByte", 1)
            .mark("skip")
            .op("PushTagConstantByte", 2);
        EXPECT_EQ(runScript(a), "") << c.name << c.value;
        EXPECT_EQ(stackOf(*last), c.jumps ? std::vector<std::int32_t>{2} : (std::vector<std::int32_t>{1, 2}))
            << c.name << " " << c.value;
    }

    // A bad target fails before the pop.
    TagAssembler bad;
    // local(0) makes the target come from local 0. Offsets 100 and -6 land outside the script and
    // fail with the pushed 1 still there. Offset 0 counts from the operand's end, which is the
    // appended EndTagScriptBlock.
    bad.op("PushTagConstantByte", 1).op("JumpTagIfTrue", TagAssembler::local(0));
    EXPECT_EQ(runScript(bad, true, {100, 0, 0}), "Tags: jump outside the script");
    EXPECT_EQ(stackOf(*last), std::vector<std::int32_t>{1});
    EXPECT_EQ(runScript(bad, true, {-6, 0, 0}), "Tags: jump outside the script");
    EXPECT_EQ(runScript(bad, true, {0, 0, 0}), "");  // lands on the EndTagScriptBlock
}

// A switch jumps when the top differs from the case value and never pops it, so the top stays
// first on the stack in both outcomes.
TEST_F(CoreOpcodes, SwitchCasesJumpWhenTopDiffersAndKeepIt) {
    struct Case {
        const char* name;
        std::int32_t top, caseValue;
        bool jumps;
    };
    const Case cases[] = {
        {"SwitchTagCaseByte", 4, 4, false},        {"SwitchTagCaseByte", 4, 5, true},
        {"SwitchTagCaseByte", -1, -1, false},      {"SwitchTagCaseShort", -20000, -20000, false},
        {"SwitchTagCaseShort", 300, -20000, true},   {"SwitchTagCaseInt", 70000, 70000, false},
        {"SwitchTagCaseInt", 70000, 4464, true},
    };
    for (const auto& c : cases) {
        TagAssembler a;
        a.op("PushTagConstantInt", c.top)
            .op(c.name, TagAssembler::to("other"), c.caseValue)
            .op("PushTagConstantByte", 1)
            .mark("other")
            .op("PushTagConstantByte", 2);
        EXPECT_EQ(runScript(a), "") << c.name;
        EXPECT_EQ(stackOf(*last), c.jumps ? (std::vector<std::int32_t>{c.top, 2}) : (std::vector<std::int32_t>{c.top, 1, 2}))
            << c.name << " " << c.top << " " << c.caseValue;
    }

    // The case value of the short form may come from a local.
    TagAssembler local;
    // Local 2 holds 7, equal to the top, so there is no jump and 1 is pushed; the label marks the
    // appended end opcode.
    local.op("PushTagConstantByte", 7)
        .op("SwitchTagCaseShort", TagAssembler::to("other"), TagAssembler::local(2))
        .op("PushTagConstantByte", 1)
        .mark("other");
    EXPECT_EQ(runScript(local, true, {0, 0, 7}), "");
    EXPECT_EQ(stackOf(*last), (std::vector<std::int32_t>{7, 1}));
}

// A reference's local index is its signed 16-bit value minus 0x4000: 0x4002 gives 2 (300 from {-7,
// 0, 300}), 0x7FFF gives 16383, 0xC000 (-16384) gives -32768, and 0xFFFE (-2) gives -16386.
// Without a local table any reference fails, while 0xFFFF, 0x8000 and 0x3FFF push as immediates.
TEST_F(CoreOpcodes, IndirectOperandsReadTheLocalTable) {
    struct Case {
        std::int32_t operand;
        bool withLocals;
        const char* message;
        std::int32_t pushed;
    };
    const Case cases[] = {
        {0x4000, false, "Tags: indirect reference without a local variable table", 0},
        {0x4000, true, "", -7},
        {0x4002, true, "", 300},
        {0x4003, true, "Tags: local variable 3 out of the table", 0},
        {0x7FFF, true, "Tags: local variable 16383 out of the table", 0},
        {0xC000, true, "Tags: local variable -32768 out of the table", 0},
        {0xFFFE, true, "Tags: local variable -16386 out of the table", 0},
        {0xFFFF, false, "", -1},
        {0x8000, false, "", -32768},
        {0x3FFF, false, "", 0x3FFF},
    };
    for (const auto& c : cases) {
        TagAssembler a;
        a.op("PushTagConstantShort", c.operand);
        // std::hex prints the failing operand in hex in the message.
        EXPECT_EQ(runScript(a, c.withLocals, {-7, 0, 300}), c.message) << std::hex << c.operand;
        const std::vector<std::int32_t> expected =
            std::string(c.message).empty() ? std::vector<std::int32_t>{c.pushed} : std::vector<std::int32_t>{};
        EXPECT_EQ(stackOf(*last), expected) << std::hex << c.operand;
    }

    // Words, bytes and dwords are never references.
    TagAssembler a;
    // A 32-bit operand pushes 0x4001 unchanged, although the same bits in a short operand would
    // select local 1.
    a.op("PushTagConstantInt", 0x4001);
    EXPECT_EQ(runScript(a), "");
    EXPECT_EQ(stackOf(*last), std::vector<std::int32_t>{0x4001});
}

// After EndTagScriptBlock every case ends Idle with zoneScriptSlot 255 and the context still owned
// by the VM. Entry 1 with flags 0 forgets the remembered context; entry 2 with flags 0x08 resets
// entry to 0 and releases scene slot 1; entry 3 with flags 0x17 keeps both.
TEST_F(CoreOpcodes, EndOfEntry) {
    struct Case {
        std::int32_t entry;
        std::uint8_t flags;
        std::int32_t entryAfter;
        bool forgetsRemembered;
        bool releasesSlot;
    };
    const Case cases[] = {
        {1, 0x00, 1, true, false},
        {2, 0x08, 0, false, true},
        {3, 0x17, 3, false, false},
    };
    for (const auto& c : cases) {
        host.releasedSceneSlots.clear();
        TagAssembler a;
        a.op("EndTagScriptBlock");
        TagContext& context = make(a, 0, 0, 0, 1);
        TagContext& other = make(a);
        context.waitState = TagWaitState::Running;
        context.entry = c.entry;
        context.flags = c.flags;
        vm.zoneScriptSlot = 3;
        vm.rememberedContext = other.handle();
        ASSERT_TRUE(vm.run(context, kTagBudget));
        EXPECT_EQ(context.waitState, TagWaitState::Idle);
        EXPECT_EQ(context.entry, c.entryAfter);
        EXPECT_EQ(vm.zoneScriptSlot, 255);
        EXPECT_EQ(vm.rememberedContext.empty(), c.forgetsRemembered);
        EXPECT_EQ(host.releasedSceneSlots, c.releasesSlot ? std::vector<std::uint8_t>{1} : std::vector<std::uint8_t>{});
        EXPECT_TRUE(vm.owns(&context));
    }
}

// Follows the game's pick rule over a scripted list of draws and records each call.
struct ScriptedPick {
    // Raw draws consumed front first; each one is reduced into the requested span.
    std::deque<int> draws;
    struct Call {
        int last, low, high;
    };
    std::vector<Call> calls;

    // The returned callable captures this, so the ScriptedPick must outlive the VM's use of it.
    // low == high returns low without drawing; high == low - 1 returns false; otherwise it draws
    // low + draw % span until the result differs from last, and fails when draws run out.
    TagRandomPick bind() {
        return [this](int& last, int low, int high, int& out) {
            calls.push_back({last, low, high});
            if (high == low) {
                last = out = low;
                return true;
            }
            if (high == low - 1) return false;
            const int span = high - low + 1;
            while (!draws.empty()) {
                const int c = low + draws.front() % span;
                draws.pop_front();
                if (c != last) {
                    last = out = c;
                    return true;
                }
            }
            return false;
        };
    }
};

TEST_F(CoreOpcodes, RandomPickDrawsOnlyInTheRunPass) {
    TagAssembler a;
    a.op("SetTagVariableRandom", 3, 3, 5);
    // With no generator set, the run pass fails naming opcode 0x78 (120); the block walk still
    // succeeds.
    EXPECT_EQ(runScript(a), "Tags: 0x78 without a random stream");
    // Block walks do not reach the generator, so they need none.
    EXPECT_EQ(walkScript(a), "");

    ScriptedPick pick;
    vm.setRandom(pick.bind());
    vm.lastRandomPick = 3;
    // The operands are low 3, high 3 and target 5, so the pick returns 3 in one call without a
    // draw.
    EXPECT_EQ(runScript(a), "");
    EXPECT_EQ(host.variables[5], 3);
    ASSERT_EQ(pick.calls.size(), 1u);
    EXPECT_EQ(pick.calls[0].last, 3);

    EXPECT_EQ(walkScript(a), "");
    EXPECT_EQ(pick.calls.size(), 1u);

    // Bounds and target from locals; the previous pick is shared by all contexts.
    pick.draws = {0, 0, 2};
    TagAssembler b;
    b.op("SetTagVariableRandom", TagAssembler::local(0), TagAssembler::local(1), TagAssembler::local(2));
    // Locals give low 1, high 3 and target 6; last is 3, so the first draw 0 gives 1 + 0 % 3 = 1,
    // which differs from 3 and is taken.
    EXPECT_EQ(runScript(b, true, {1, 3, 6}), "");
    EXPECT_EQ(host.variables[6], 1);
    EXPECT_EQ(vm.lastRandomPick, 1);
    // last is now 1 from the previous context: draw 0 gives 1 again and is skipped, then draw 2
    // gives 1 + 2 % 3 = 3.
    EXPECT_EQ(runScript(b, true, {1, 3, 7}), "");
    EXPECT_EQ(host.variables[7], 3);
    EXPECT_EQ(pick.calls.back().last, 1);
    EXPECT_EQ(pick.calls.back().low, 1);
    EXPECT_EQ(pick.calls.back().high, 3);

    TagAssembler empty;
    // low 5 and high 4 make the callable return false, which the run reports as an impossible
    // pick.
    empty.op("SetTagVariableRandom", 5, 4, 1);
    EXPECT_EQ(runScript(empty), "Tags: impossible pick (the original crashes or loops forever)");
    TagAssembler outside;
    // A valid pick with target 90 fails with the variable-write text.
    outside.op("SetTagVariableRandom", 2, 2, 90);
    EXPECT_EQ(runScript(outside), "Tags: scenario variable 90 out of the state");
}

}  // namespace
}  // namespace velmora::vm::testing
