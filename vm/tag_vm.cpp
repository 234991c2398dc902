/*
 * Runs tag scripts held in a fixed pool of contexts. createContext claims a free place, addParam
 * queues entry requests, advance turns the oldest request into a running entry once per frame, and
 * run steps instructions until the script yields, parks or spends its budget. step decodes one
 * instruction, moves the cursor past it and dispatches by opcode class to the core, area or world
 * handlers; world opcodes go to the host. walkBlock replays entry 2 in the block pass and restores
 * the cursor on every exit. Each place has a state (Free, Live, Dying) and a generation, and Pin
 * keeps a place from reuse while an operation runs, so a free requested mid-operation leaves it
 * Dying until the last pin drops.
 */
#include "vm/tag_vm.h"

#include <limits>

namespace velmora::vm {

namespace {

constexpr std::uint8_t kOpEndScriptBlock = 0x03;
constexpr std::uint8_t kOpSwitchTagArea = 45;
constexpr std::uint8_t kOpHandleAreasTag = 47;
constexpr std::uint8_t kOpLoadTagDialog = 61;
constexpr std::uint8_t kOpShowTagI2DBitmap = 70;
constexpr std::uint8_t kOpReadTagSelectedObjectId = 75;
// Screen operand of ShowTagI2DBitmap whose caller worldOpcode records in rememberedContext.
constexpr std::int32_t kRememberedBitmapScreen = 29;
// advance abandons the area-switch record once its context has waited longer than this, 60000 ms.
constexpr std::int32_t kAreaSwitchTimeoutMs = 60000;

// Shared by run and walkBlock when their instruction budget runs out.
Error tooManyInstructions() { return Error{"Tags: too many instructions without the script ending"}; }

}  // namespace

// Keeps a context's place reserved while one of the machine's operations works on it, so
// that a free requested meanwhile (by the script through the host) cannot hand the place
// to a new context under the running one. The last pin out completes such a free.
class TagVm::Pin {
public:
    // Pins nest: advance, run and walkBlock each take one, and the count must drop to zero before
    // a Dying place is released.
    Pin(TagVm& vm, std::size_t index) : vm_(vm), index_(index) { ++vm_.pool_[index_].pins_; }
    ~Pin() {
        TagContext& context = vm_.pool_[index_];
        // A Live place is left as it is; only a place retire marked Dying is wiped, by whichever
        // pin leaves last.
        if (--context.pins_ == 0 && vm_.states_[index_] == SlotState::Dying) vm_.release(index_);
    }
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

private:
    TagVm& vm_;
    std::size_t index_;
};

// Each place knows its own poolSlot from the start; generations_ starts at zero for every place.
TagVm::TagVm(TagHost& host) : host_(host) {
    for (std::size_t i = 0; i < kTagPoolSize; ++i) {
        pool_[i].poolSlot = static_cast<std::uint8_t>(i);
        states_[i] = SlotState::Free;
    }
}

// Every public entry point goes through this linear search, so contexts from outside the pool are
// rejected rather than indexed.
int TagVm::indexOf(const TagContext& context) const {
    // Compared as addresses: any object that is not one of the pool's places gives -1.
    for (std::size_t i = 0; i < kTagPoolSize; ++i) {
        if (&pool_[i] == &context) return static_cast<int>(i);
    }
    return -1;
}

bool TagVm::isLive(const TagContext& context) const {
    const int index = indexOf(context);
    return index >= 0 && states_[static_cast<std::size_t>(index)] == SlotState::Live;
}

TagContext* TagVm::createContext(std::uint8_t sceneSlot, std::span<const std::uint8_t> code, std::uint32_t entry1,
                                 std::uint32_t entry2, std::uint32_t entry3, std::shared_ptr<const void> keepAlive) {
    // Scanning from 0 gives the lowest free place; Dying places are skipped, so a pinned place is
    // never reused early.
    for (std::size_t i = 0; i < kTagPoolSize; ++i) {
        if (states_[i] != SlotState::Free) continue;
        TagContext& context = pool_[i];
        // Wipes everything the previous occupant left, including its pin count.
        context = TagContext{};
        // Cursors are 32-bit; no script comes near that, but the span must not outgrow them.
        context.code = code.size() > std::numeric_limits<std::uint32_t>::max()
                           ? code.first(std::numeric_limits<std::uint32_t>::max())
                           : code;
        context.entries = {entry1, entry2, entry3};
        context.poolSlot = static_cast<std::uint8_t>(i);
        context.sceneSlot = sceneSlot;
        context.blockKey = -1;
        context.keepAlive_ = std::move(keepAlive);
        // retire bumped generations_[i], so handles to the place's earlier contexts carry an older
        // number and find rejects them.
        context.generation_ = generations_[i];
        states_[i] = SlotState::Live;
        return &context;
    }
    return nullptr;
}

bool TagVm::addParam(TagContext& context, int request) {
    const int index = indexOf(context);
    if (index < 0 || states_[static_cast<std::size_t>(index)] != SlotState::Live) return false;
    Pin pin(*this, static_cast<std::size_t>(index));

    // A count pushed out of range by outside writers counts as an empty queue instead of indexing
    // past params.
    if (context.paramCount < 0 || context.paramCount > static_cast<std::int16_t>(kTagQueueSize)) context.paramCount = 0;
    // With the queue full the request is dropped, yet the call still returns true and may still
    // send the ready call below.
    if (context.paramCount < static_cast<std::int16_t>(kTagQueueSize)) {
        // Entry 2 is never doubled: with entry == 2, or params holding {1, 2}, a new request 2 is
        // refused.
        if (request == 2) {
            bool queued = context.entry == 2;
            for (std::int16_t i = 0; i < context.paramCount; ++i) queued = queued || context.params[i] == 2;
            if (queued) return false;
        }
        context.params[static_cast<std::size_t>(context.paramCount)] = static_cast<std::uint8_t>(request);
        ++context.paramCount;
    }
    // Request 3 to a context parked by an area switch is passed to the host as the pseudo opcode
    // 256; the host's result is ignored.
    if (request == 3 && (context.waitState == TagWaitState::AreaSwitchBlocked ||
                         context.waitState == TagWaitState::TransitionWait)) {
        const TagWorldCall call{kTagContextReadyOpcode, context, *this, {}, 0};
        (void)host_.world(call);
    }
    return true;
}

void TagVm::advance(TagContext& context) {
    const int found = indexOf(context);
    if (found < 0 || states_[static_cast<std::size_t>(found)] != SlotState::Live) return;
    const std::size_t index = static_cast<std::size_t>(found);
    Pin pin(*this, index);

    const std::int32_t now = host_.elapsedTime();
    // Both times come from one 32-bit millisecond clock; the difference wraps with it.
    const auto waited =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(transition.time));
    // Only the context named by the record times out.
    if (transition.contextSlot == static_cast<std::int32_t>(index) && waited > kAreaSwitchTimeoutMs) {
        if (context.waitState == TagWaitState::TransitionWait) context.waitState = TagWaitState::Running;
        // States 5, 6 and 9 finish without activating objectB; in other states the object is
        // activated only when objectB is set.
        if (transition.state == 5 || transition.state == 6 || transition.state == 9) {
            context.waitState = TagWaitState::TransitionDone;
        } else if (transition.objectB != -1) {
            host_.activateSceneObject(transition.objectB, transition.area, static_cast<int>(index), 1);
            context.waitState = TagWaitState::TransitionDone;
        }
        // Resetting stamps the current time, and returning early leaves this frame's request queue
        // untouched.
        transition.reset(host_.elapsedTime());
        return;
    }
    // While a dialogue runs, queued requests wait.
    if (host_.scenarioMode() == 3) return;

    if (context.paramCount < 0 || context.paramCount > static_cast<std::int16_t>(kTagQueueSize)) context.paramCount = 0;
    // Only an idle context takes the next request; a running one keeps its queue.
    if (context.waitState == TagWaitState::Idle && context.paramCount > 0) {
        const auto request = static_cast<std::int8_t>(context.params[0]);
        context.entry = request;
        context.flags = 0;
        // Request n starts at entries[n - 1]; an entry offset of 0 leaves the context Idle, but
        // the request is still consumed. Requests outside 1 to 4 are consumed with no effect
        // beyond entry and flags.
        if (request >= 1 && request <= 3) {
            context.cursor = context.entries[static_cast<std::size_t>(request - 1)];
            if (context.cursor != 0) context.waitState = TagWaitState::Running;
        } else if (request == 4) {
            host_.contextFreed(context);
            retire(index);
            return;
        }
        // Example: params {2, 3, 0, 0} with count 2 become {3, 0, 0, 0} with count 1.
        for (std::size_t i = 0; i + 1 < kTagQueueSize; ++i) context.params[i] = context.params[i + 1];
        context.params[kTagQueueSize - 1] = 0;
        --context.paramCount;
    }
    // A context blocked on HandleAreasTag runs again each frame, so run retries that opcode.
    if (context.waitState == TagWaitState::AreaSwitchBlocked) context.waitState = TagWaitState::Running;
}

Result<TagRun> TagVm::run(TagContext& context, std::uint64_t budget) {
    const int found = indexOf(context);
    if (found < 0 || states_[static_cast<std::size_t>(found)] != SlotState::Live ||
        context.waitState != TagWaitState::Running) {
        return TagRun{0, TagRun::Stop::NotRunning};
    }
    // A zero budget fails before any instruction runs.
    if (budget == 0) return tooManyInstructions();
    const std::size_t index = static_cast<std::size_t>(found);
    Pin pin(*this, index);

    std::uint64_t executed = 0;
    for (;;) {
        // Checked on every step because jumps, repeats and outside writers all move the cursor.
        if (context.cursor >= context.code.size()) return Error{"Tags: cursor outside the script"};
        const std::uint8_t opcode = context.code[context.cursor];
        // While any area switch is in progress these opcodes are not stepped; the cursor stays on
        // them so a later run retries. HandleAreasTag also parks the context, which advance turns
        // back to Running.
        if ((opcode == kOpSwitchTagArea || opcode == kOpHandleAreasTag) && areaSwitchSlot != -1) {
            if (opcode == kOpHandleAreasTag) context.waitState = TagWaitState::AreaSwitchBlocked;
            return TagRun{executed, TagRun::Stop::AreaSwitchBusy};
        }
        Result<TagStatus> status = step(context, TagPass::Run);
        if (!status) return std::move(status.error());
        // Not counted: worldOpcode rewound the cursor, so the same instruction is next.
        if (status.value() == TagStatus::Unported) return TagRun{executed, TagRun::Stop::Unported};
        ++executed;
        if (status.value() == TagStatus::Yield) return TagRun{executed, TagRun::Stop::Yielded};
        // A step may free the context or put it into a wait, which ends the run.
        if (states_[index] != SlotState::Live || context.waitState != TagWaitState::Running) {
            return TagRun{executed, TagRun::Stop::NotRunning};
        }
        // Checked after each instruction: with budget 3, a script still running after its third
        // instruction fails.
        if (executed >= budget) return tooManyInstructions();
    }
}

Result<bool> TagVm::executeBlock(TagContext& context) { return walkBlock(context, BlockStop::Flag); }

Result<bool> TagVm::resumeOpcodes(TagContext& context) { return walkBlock(context, BlockStop::ReadSelectedObject); }

Result<bool> TagVm::walkBlock(TagContext& context, BlockStop rule) {
    const int found = indexOf(context);
    // A freed context has nothing to evaluate.
    if (found < 0 || states_[static_cast<std::size_t>(found)] != SlotState::Live) return false;
    Pin pin(*this, static_cast<std::size_t>(found));

    // The run's cursor is borrowed for stepping and restored on every exit, so a walk never moves
    // the live script.
    const std::uint32_t saved = context.cursor;
    // Always starts at entry 2's offset, whatever the cursor was.
    std::uint32_t offset = context.entries[1];
    std::uint64_t executed = 0;
    while (offset < context.code.size()) {
        const std::uint8_t opcode = context.code[offset];
        // Stops are tested before stepping, so the flag test sees the flags the previous step
        // left. The result is true for an early stop and false for 0x03.
        if (opcode == kOpEndScriptBlock || (rule == BlockStop::ReadSelectedObject && opcode == kOpReadTagSelectedObjectId) ||
            (rule == BlockStop::Flag && (context.flags & TagContextFlag::StopsBlockWalk) != 0)) {
            context.cursor = saved;
            return opcode != kOpEndScriptBlock;
        }
        if (executed >= blockBudget) {
            context.cursor = saved;
            return tooManyInstructions();
        }
        // step reads and advances context.cursor, so the offset goes in and is read back,
        // following jumps.
        context.cursor = offset;
        Result<TagStatus> status = step(context, TagPass::Block);
        if (!status) {
            context.cursor = saved;
            return std::move(status.error());
        }
        if (status.value() == TagStatus::Unported) {
            context.cursor = saved;
            return Error{"Tags: unported opcode in a block"};
        }
        ++executed;
        offset = context.cursor;
    }
    context.cursor = saved;
    return Error{"Tags: block leaves the script without 0x03"};
}

Result<TagStatus> TagVm::step(TagContext& context, TagPass pass) {
    TagInstruction instruction;
    const detail::DecodeFault fault = detail::decodeInto(context.code, context.cursor, instruction);
    if (fault != detail::DecodeFault::None) return detail::decodeError(fault, context.code, context.cursor);
    // Moved past the instruction before dispatch, so jumps and repeats overwrite it.
    context.cursor = instruction.end();
    // The stack depth is an open field; keep it inside the stack whatever wrote it.
    if (context.depth > kTagStackSize) context.depth = kTagStackSize;

    // HandleAreasTag is in the core class but has its own handler; World and Unknown opcodes both
    // go to worldOpcode, which reports Unported when it has no row.
    switch (detail::kOpcodeLayouts[instruction.opcode].opClass) {
        case TagOpcodeClass::Inert:
            return TagStatus::Continue;
        case TagOpcodeClass::Core:
            if (instruction.opcode == kOpHandleAreasTag) return handleAreas(context, instruction, pass);
            return coreOpcode(context, instruction, pass);
        case TagOpcodeClass::World:
        case TagOpcodeClass::Unknown:
            break;
    }
    return worldOpcode(context, instruction, pass);
}

Result<TagStatus> TagVm::handleAreas(TagContext& context, const TagInstruction& instruction, TagPass pass) {
    // The block pass skips area handling entirely.
    if (pass != TagPass::Run) return TagStatus::Continue;
    TagWorldCall call{instruction.opcode, context, *this, {}, instruction.operandCount};
    for (std::uint8_t i = 0; i < instruction.operandCount; ++i) {
        // Unlike worldOpcode, every operand goes through resolve, whatever its kind.
        if (auto error = resolve(context, instruction.operands[i], call.operands[i])) return std::move(*error);
    }
    Result<TagWorldResult> result = host_.world(call);
    if (!result) return std::move(result.error());
    // Rewinding to the instruction's start makes the next step run it again.
    if (result.value().repeat) context.cursor = instruction.position;
    return TagStatus::Continue;
}

Result<TagStatus> TagVm::worldOpcode(TagContext& context, const TagInstruction& instruction, TagPass pass) {
    const TagWorldOp* row = findWorldOp(instruction.opcode);
    if (row == nullptr) {
        // Rewound so the unported instruction stays next for the caller.
        context.cursor = instruction.position;
        return TagStatus::Unported;
    }
    TagWorldCall call{instruction.opcode, context, *this, {}, instruction.operandCount};
    for (std::uint8_t i = 0; i < instruction.operandCount; ++i) {
        const TagOperand& operand = instruction.operands[i];
        // Only Value operands are resolved; others reach the host as decoded.
        if (operand.kind == TagOperandKind::Value) {
            if (auto error = resolve(context, operand, call.operands[i])) return std::move(*error);
        } else {
            call.operands[i] = operand.value;
        }
    }
    // flagsBefore is applied in both passes, even when the host is not called below.
    context.flags |= row->flagsBefore;
    // The block pass calls the host only for rows whose passMask bit 0 is clear.
    if (pass == TagPass::Run || (row->passMask & 1) == 0) {
        if (instruction.opcode == kOpShowTagI2DBitmap) {
            // The bitmap screen's wait starts before the call, so the screen can release it.
            context.waitState = row->waitState;
            if (call.operands[0] == kRememberedBitmapScreen) rememberedContext = context.handle();
        }
        Result<TagWorldResult> result = host_.world(call);
        if (!result) return std::move(result.error());
        context.flags |= row->flagsAfter;
        // A row waitState of -1 leaves the context's wait unchanged.
        if (instruction.opcode != kOpShowTagI2DBitmap && row->waitState != -1) context.waitState = row->waitState;
    }
    // run returns after LoadTagDialog; walkBlock checks only for Unported, so there it just
    // continues.
    return instruction.opcode == kOpLoadTagDialog ? TagStatus::Yield : TagStatus::Continue;
}

void TagVm::retire(std::size_t index) {
    // Dying and Free places are ignored, so freeing the same place twice does nothing more.
    if (states_[index] != SlotState::Live) return;
    TagContext& context = pool_[index];
    if (!rememberedContext.empty() && rememberedContext == context.handle()) rememberedContext = TagHandle{};
    // An area switch whose context goes away is abandoned: nothing could release it any
    // more, and it would hold every other script's area switches for good (or be handed to
    // whatever unrelated context takes the place next).
    const auto place = static_cast<std::int32_t>(index);
    if (areaSwitchSlot == place) areaSwitchSlot = -1;
    if (transition.contextSlot == place) transition.reset(host_.elapsedTime());
    // Handles stop resolving at once, even while the place is still Dying.
    ++generations_[index];
    if (context.pins_ > 0) {
        states_[index] = SlotState::Dying;
    } else {
        release(index);
    }
}

void TagVm::release(std::size_t index) {
    // Dropping the old context also drops keepAlive_, the owner of its code bytes.
    pool_[index] = TagContext{};
    pool_[index].poolSlot = static_cast<std::uint8_t>(index);
    states_[index] = SlotState::Free;
}

void TagVm::freeContext(TagContext* context) {
    // Null and contexts outside the pool are ignored.
    if (context == nullptr) return;
    const int index = indexOf(*context);
    if (index >= 0) retire(static_cast<std::size_t>(index));
}

void TagVm::freeContext(TagHandle handle) {
    if (TagContext* context = find(handle)) freeContext(context);
}

void TagVm::freeContextsOfScene(std::uint8_t sceneSlot) {
    for (std::size_t i = 0; i < kTagPoolSize; ++i) {
        if (states_[i] == SlotState::Live && pool_[i].sceneSlot == sceneSlot) retire(i);
    }
}

void TagVm::clearPool() {
    // Pinned contexts stay Dying until their operation returns.
    for (std::size_t i = 0; i < kTagPoolSize; ++i) retire(i);
    rememberedContext = TagHandle{};
    actionCheck = 0;
}

int TagVm::runningActionScripts() const {
    int running = 0;
    for (std::size_t i = 0; i < kTagPoolSize; ++i) {
        const TagContext* context = slot(i);
        // EndTagScriptBlock clears entry 2, so a finished action no longer counts.
        if (context != nullptr && context->entry == 2 && context->waitState != TagWaitState::Idle) ++running;
    }
    return running;
}

void TagVm::requestActionCheck() {
    // With no action script running the flag stays clear.
    if (runningActionScripts() > 0) actionCheck = 1;
}

void TagVm::checkActionScripts() {
    if (actionCheck == 0 || runningActionScripts() > 0) return;
    // Cleared before calling the host, so one check asks only once.
    actionCheck = 0;
    host_.maybeTriggerPersoAction();
}

bool TagVm::owns(const TagContext* context) const { return context != nullptr && isLive(*context); }

bool TagVm::owns(TagHandle handle) const { return find(handle) != nullptr; }

TagContext* TagVm::slot(std::size_t index) {
    // A Dying place reads as empty, so a context being freed is not visible through slot.
    return index < kTagPoolSize && states_[index] == SlotState::Live ? &pool_[index] : nullptr;
}

const TagContext* TagVm::slot(std::size_t index) const {
    return index < kTagPoolSize && states_[index] == SlotState::Live ? &pool_[index] : nullptr;
}

TagContext* TagVm::find(TagHandle handle) {
    // An empty handle's slot 0xFF fails the bound; a stale generation fails the second test.
    if (handle.slot >= kTagPoolSize || generations_[handle.slot] != handle.generation) return nullptr;
    return slot(handle.slot);
}

const TagContext* TagVm::find(TagHandle handle) const {
    if (handle.slot >= kTagPoolSize || generations_[handle.slot] != handle.generation) return nullptr;
    return slot(handle.slot);
}

}  // namespace velmora::vm
