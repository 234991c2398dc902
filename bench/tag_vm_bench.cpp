/*
 * Times the tag script virtual machine on two counted loops built with TagAssembler. ArrayHost
 * answers the VM with 64 integer scenario variables and inert results for every other call;
 * runLoop creates one context, stores the backward jump in local 0, and before each run rewinds
 * cursor, depth and wait state and reloads variable 1. Executed instructions are summed into items
 * processed and a rate counter.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "tests/support/tag_assembler.h"
#include "vm/tag_vm.h"

namespace velmora::vm {
namespace {

using testkit::TagAssembler;

class ArrayHost : public TagHost {
public:
    int variables[64] = {};
    // Indices outside 0 to 63 give an error on reads and false on writes, never touching the
    // array.
    Result<int> getVariable(int index) override {
        if (index < 0 || index >= 64) return Error{"bench: variable"};
        return variables[index];
    }
    bool setVariable(int index, int value) override {
        if (index < 0 || index >= 64) return false;
        variables[index] = value;
        return true;
    }
    Result<TagWorldResult> world(const TagWorldCall&) override { return TagWorldResult{}; }
    void contextFreed(const TagContext&) override {}
    int scenarioMode() override { return 0; }
    int elapsedTime() override { return 0; }
    void activateSceneObject(int, int, int, int) override {}
};

constexpr std::int32_t kIterations = 100000;

// Runs `code` from offset 0 to its EndTagScriptBlock once per benchmark iteration; the
// loop jumps back through local 0, since a short backward jump has no immediate form.
void runLoop(benchmark::State& state, const TagAssembler& script, std::int16_t backJump) {
    ArrayHost host;
    TagVm vm(host);
    const std::vector<std::uint8_t> code = script.bytes();
    TagContext* context = vm.createContext(0, code, 0, 0, 0);
    context->hasLocals = true;
    context->locals[0] = backJump;
    std::uint64_t executed = 0;
    for (auto _ : state) {
        // Each iteration restarts the script from offset 0 with a clean state; variable 1 is
        // reloaded because the variable loop leaves it at 0.
        context->cursor = 0;
        context->depth = 0;
        context->waitState = TagWaitState::Running;
        host.variables[1] = kIterations;
        // A failed run skips the benchmark with the VM's own message and returns, so no later
        // iteration runs.
        Result<TagRun> run = vm.run(*context, kTagBudget * 4);
        if (!run) {
            state.SkipWithError(run.error().message.c_str());
            return;
        }
        executed += run.value().executed;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(executed));
    state.counters["instructions/s"] = benchmark::Counter(static_cast<double>(executed), benchmark::Counter::kIsRate);
}

// Stack arithmetic only: push, add, compare-and-branch.
void BM_TagVmStackLoop(benchmark::State& state) {
    TagAssembler a;
    a.op("PushTagConstantInt", kIterations)
        .mark("loop")
        .op("PushTagConstantByte", -1)
        .op("AddTagOperands")
        .mark("branch")
        .op("SwitchTagCaseByte", TagAssembler::local(0), 0)
        .op("EndTagScriptBlock");
    // The jump is the loop mark minus the branch mark minus 3, taken in 64 bits before narrowing
    // to 16: marks at 5 and 7 give 5 - 7 - 3 = -5.
    runLoop(state, a, static_cast<std::int16_t>(std::int64_t{a.at("loop")} - a.at("branch") - 3));
}
BENCHMARK(BM_TagVmStackLoop)->Unit(benchmark::kMillisecond);

// Scenario variables through the host: decrement variable 1 until it reaches 0.
void BM_TagVmVariableLoop(benchmark::State& state) {
    TagAssembler a;
    a.mark("loop")
        .op("PushTagConstantByte", 1)
        .op("SubTagVariable", 1)
        .op("PushTagScenarioVariable", 1)
        .mark("branch")
        .op("JumpTagIfTrue", TagAssembler::local(0))
        .op("EndTagScriptBlock");
    runLoop(state, a, static_cast<std::int16_t>(std::int64_t{a.at("loop")} - a.at("branch") - 3));
}
BENCHMARK(BM_TagVmVariableLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::vm
