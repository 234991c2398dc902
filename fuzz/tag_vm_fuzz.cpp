// Runs arbitrary bytecode on the tag machine under the instruction budget, with a host that
// answers world opcodes in hostile ways (failing, repeating, freeing the running context,
// filling the pool, queueing requests), across several frames of advance and run plus
// block walks. Any crash, hang or out-of-bounds access is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "vm/tag_vm.h"

namespace {

using namespace velmora;
using namespace velmora::vm;
using fuzzing::Choices;

// Host for the tag machine whose answers depend on the behaviour byte. Bit 0x01 makes world
// opcodes misbehave, bit 0x02 clears the pool whenever a context is freed, and bit 0x04 lets
// scenarioMode sometimes report 3. Every random answer comes from the same Choices stream that
// feeds the machine's random hook.
class FuzzHost : public TagHost {
public:
    FuzzHost(Choices& choices, std::uint8_t behaviour) : choices_(choices), behaviour_(behaviour) {}

    // Both vm and code are left unset by the constructor; the harness must set them before any
    // opcode runs, because world() dereferences both.
    TagVm* vm = nullptr;
    std::shared_ptr<const std::vector<std::uint8_t>> code;
    // Thirty-two script variables. An index outside 0..31 gives an error or false instead of
    // touching the array.
    int variables[32] = {};
    int clock = 0;

    Result<int> getVariable(int index) override {
        if (index < 0 || index >= 32) return Error{"fuzz: variable"};
        return variables[index];
    }
    bool setVariable(int index, int value) override {
        if (index < 0 || index >= 32) return false;
        variables[index] = value;
        return true;
    }
    // With bit 0x01 clear, every world call succeeds with a default result. Otherwise one of
    // twelve outcomes is drawn. Cases 2 to 9 change machine state in the middle of an opcode and
    // still report success, and 10 and 11 behave like the plain path.
    Result<TagWorldResult> world(const TagWorldCall& call) override {
        if ((behaviour_ & 0x01) == 0) return TagWorldResult{};
        switch (choices_.next(12)) {
            case 0: return Error{"fuzz: world"};
            case 1: return TagWorldResult{true};
            // Frees the context that issued this call while its opcode is still executing.
            case 2: vm->freeContext(&call.context); break;
            case 3: vm->freeContextsOfScene(call.context.sceneSlot); break;
            case 4: vm->clearPool(); break;
            // Adds a context over the same bytes and shares ownership through code. Offsets up to
            // 63 can lie past the end of short bytecode.
            case 5: vm->createContext(0, *code, choices_.next(64), choices_.next(64), choices_.next(64), code); break;
            case 6:
                // The slot is drawn across the whole pool; an empty slot gives null and nothing is
                // added.
                if (TagContext* other = vm->slot(choices_.next(kTagPoolSize))) {
                    vm->addParam(*other, static_cast<int>(choices_.next(5)));
                }
                break;
            case 7: call.context.waitState = static_cast<std::int16_t>(choices_.next(12)); break;
            // Moves the cursor up to one past the end or beyond it: 10 bytes of code give cursors
            // 0 to 11.
            case 8: call.context.cursor = choices_.next(static_cast<std::uint32_t>(code->size()) + 2); break;
            // Toggles between -1 and a slot number from 0 to 31.
            case 9: vm->areaSwitchSlot = vm->areaSwitchSlot == -1 ? static_cast<int>(choices_.next(32)) : -1; break;
            default: break;
        }
        return TagWorldResult{};
    }
    void contextFreed(const TagContext&) override {
        // Clears the pool from inside the freeing callback, re-entering the machine.
        if ((behaviour_ & 0x02) != 0) vm->clearPool();
    }
    // With bit 0x04 set, about one call in four reports mode 3; otherwise 0.
    int scenarioMode() override { return (behaviour_ & 0x04) != 0 && choices_.next(4) == 0 ? 3 : 0; }
    int elapsedTime() override {
        clock += 20000;  // large steps reach the area-switch time-out
        return clock;
    }
    void activateSceneObject(int, int, int, int) override {}

private:
    Choices& choices_;
    std::uint8_t behaviour_;
};

// Little-endian 16-bit read. The header reads at offsets 3 to 10 stay inside the 12-byte header.
std::uint16_t read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

// Header layout: byte 0 holds the behaviour bits, bytes 1 and 2 the seed, bytes 3 to 8 three start
// offsets, bytes 9 to 11 the locals; the rest is bytecode.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 12;
    if (size < kHeader) return 0;
    const std::uint8_t behaviour = data[0];
    Choices choices(static_cast<std::uint32_t>(data[1]) << 8 | data[2]);
    // Shared so that contexts created here and by the host keep the bytes alive.
    auto code = std::make_shared<const std::vector<std::uint8_t>>(data + kHeader, data + size);

    FuzzHost host(choices, behaviour);
    TagVm vm(host);
    // The machine takes the host by reference at construction, so the back pointer can only be set
    // afterwards.
    host.vm = &vm;
    host.code = code;
    // Declines when high is below low or on one draw in eight. The span is computed in 64 bits:
    // low 3 and high 7 give a span of 5 and a result from 3 to 7, stored in both last and out.
    vm.setRandom([&choices](int& last, int low, int high, int& out) {
        if (high < low || choices.next(8) == 0) return false;
        const auto span = static_cast<std::uint32_t>(std::int64_t{high} - low + 1);
        last = out = static_cast<int>(std::int64_t{low} + choices.next(span));
        return true;
    });

    // Offsets are reduced modulo size plus one, so they can equal the code size: 20 bytes give
    // offsets 0 to 20.
    const std::uint32_t length = static_cast<std::uint32_t>(code->size()) + 1;
    // Up to three contexts, whose first argument alternates 0, 1, 0; the loop stops as soon as the
    // pool refuses one.
    for (int i = 0; i < 3; ++i) {
        TagContext* context = vm.createContext(static_cast<std::uint8_t>(i & 1), *code, read16(data + 3) % length,
                                               read16(data + 5) % length, read16(data + 7) % length, code);
        if (context == nullptr) break;
        // Locals come from a 16-bit value, data[11] and the negation of data[11].
        if ((behaviour & 0x08) != 0) {
            context->hasLocals = true;
            context->locals = {static_cast<std::int16_t>(read16(data + 9)), static_cast<std::int16_t>(data[11]),
                               static_cast<std::int16_t>(-static_cast<int>(data[11]))};
        }
        // The first context always starts at byte 0 in the Running state, so some code runs
        // whatever the offsets say.
        if (i == 0) {
            context->cursor = 0;
            context->waitState = TagWaitState::Running;
        }
        // Each context gets the params 1+i, 2 and 4.
        vm.addParam(*context, 1 + i);
        vm.addParam(*context, 2);
        vm.addParam(*context, 4);
    }
    // Bit 0x10 names slot 0 as the transition's context.
    if ((behaviour & 0x10) != 0) vm.transition.contextSlot = 0;

    // A small budget keeps each input quick; the bound itself is what matters.
    const std::uint64_t budget = (behaviour & 0x20) != 0 ? 64 : 4096;
    vm.blockBudget = budget;
    // Six frames over every slot. The slot is fetched again before each call because the previous
    // call may have freed or replaced its context through the host.
    for (int frame = 0; frame < 6; ++frame) {
        for (std::size_t slot = 0; slot < kTagPoolSize; ++slot) {
            if (TagContext* context = vm.slot(slot)) vm.advance(*context);
            if (TagContext* context = vm.slot(slot)) (void)vm.run(*context, budget);
            // Bit 0x40 adds a direct block walk and a resume on the same slot.
            if ((behaviour & 0x40) != 0) {
                if (TagContext* context = vm.slot(slot)) (void)vm.executeBlock(*context);
                if (TagContext* context = vm.slot(slot)) (void)vm.resumeOpcodes(*context);
            }
        }
    }
    return 0;
}
