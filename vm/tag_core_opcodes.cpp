/*
 * Executes the opcodes the tag machine runs itself, working on a context's value stack, its local
 * variable table and the host's scenario variables. coreOpcode switches on the decoded opcode.
 * Operands go through resolve, which may read a local; jump operands go through jumpTarget;
 * scenario variables go through readVariable and writeVariable, which call the host. Passes other
 * than the run pass still move the stack and cursor but skip most variable writes and the random
 * draw, while opcode 17 writes in every pass. Opcodes not handled here return Unported with the
 * cursor left on the instruction.
 */
#include <cstdint>
#include <limits>
#include <string>

#include "vm/tag_vm.h"

namespace velmora::vm {

namespace {

Error stackEmpty() { return Error{"Tags: stack empty"}; }
Error stackFull() { return Error{"Tags: stack full"}; }
Error invalidDivision() { return Error{"Tags: invalid division (the original crashes)"}; }

// Scripts rely on 32-bit two's-complement wrap-around; signed overflow is undefined in
// C++, so the arithmetic runs on unsigned values.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    // Example: 2147483647 + 1 wraps to -2147483648 instead of being undefined.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// Negating -2147483648 gives -2147483648 again, because its positive value does not fit in 32
// bits.
std::int32_t wrapNeg(std::int32_t a) { return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)); }

// True for a zero divisor and for -2147483648 / -1, whose quotient 2147483648 is outside int32;
// callers check this before arithmetic reaches its division case.
bool divisionFails(std::int32_t dividend, std::int32_t divisor) {
    return divisor == 0 || (dividend == std::numeric_limits<std::int32_t>::min() && divisor == -1);
}

// Opcodes 19 to 24 and 31 to 36: `left OP right`, division already checked.
std::int32_t arithmetic(unsigned operation, std::int32_t left, std::int32_t right) {
    // operation is the opcode minus the first opcode of its group, so 22 - 19 and 34 - 31 both
    // give 3, which is division; 5 (opcodes 24 and 36) falls to bitwise or.
    switch (operation) {
        case 0: return wrapAdd(left, right);
        case 1: return wrapSub(left, right);
        case 2: return wrapMul(left, right);
        case 3: return left / right;
        case 4: return left & right;
        default: return left | right;
    }
}

}  // namespace

std::optional<Error> TagVm::resolve(const TagContext& context, const TagOperand& operand, std::int32_t& out) const {
    // Only Value and Jump operands may refer to a local; every other kind, and any value
    // isIndirectReference rejects, is used as it stands.
    const bool referenceKind = operand.kind == TagOperandKind::Value || operand.kind == TagOperandKind::Jump;
    if (!referenceKind || !isIndirectReference(operand.value)) {
        out = operand.value;
        return std::nullopt;
    }
    if (!context.hasLocals) return Error{"Tags: indirect reference without a local variable table"};
    // The value with bit 0x4000 cleared is the local index; the unsigned comparison below also
    // rejects an index that came out negative.
    const auto index = static_cast<std::int32_t>(static_cast<std::uint32_t>(operand.value) & ~0x4000u);
    if (static_cast<std::uint32_t>(index) >= context.locals.size()) {
        return Error{"Tags: local variable " + std::to_string(index) + " out of the table"};
    }
    out = context.locals[static_cast<std::size_t>(index)];
    return std::nullopt;
}

std::optional<Error> TagVm::jumpTarget(const TagContext& context, const TagInstruction& instruction,
                                       std::uint32_t& out) const {
    std::int32_t offset = 0;
    if (auto error = resolve(context, instruction.operands[0], offset)) return error;
    // The offset counts from the end of the opcode byte and the two-byte first operand, hence the
    // + 3: an instruction at 10 with offset -5 jumps to 8. The 64-bit sum cannot wrap past the
    // bounds check.
    const std::int64_t target = std::int64_t{instruction.position} + offset + 3;
    if (target < 0 || target >= static_cast<std::int64_t>(context.code.size())) {
        return Error{"Tags: jump outside the script"};
    }
    out = static_cast<std::uint32_t>(target);
    return std::nullopt;
}

std::optional<Error> TagVm::readVariable(int index, std::int32_t& out) {
    Result<int> value = host_.getVariable(index);
    // A failure from the host is returned unchanged.
    if (!value) return std::move(value.error());
    out = value.value();
    return std::nullopt;
}

std::optional<Error> TagVm::writeVariable(int index, std::int32_t value) {
    // A false return from setVariable is always reported as an index outside the state.
    if (!host_.setVariable(index, value)) {
        return Error{"Tags: scenario variable " + std::to_string(index) + " out of the state"};
    }
    return std::nullopt;
}

// zoneScriptSlot is set to 255 and the wait state to Idle in every case. The scene slot reference
// is released only when ReleaseSceneSlot is set; entry 1 clears the remembered handle and entry 2
// is turned back to 0.
void TagVm::endScriptBlock(TagContext& context) {
    zoneScriptSlot = 255;
    context.waitState = TagWaitState::Idle;
    if ((context.flags & TagContextFlag::ReleaseSceneSlot) != 0) host_.releaseSceneSlotRef(context.sceneSlot);
    if (context.entry == 1) rememberedContext = TagHandle{};
    if (context.entry == 2) context.entry = 0;
}

// A failing instruction changes nothing but the cursor, which the step has already moved
// past it: every check comes before the first write, and the stack depth is committed last.
Result<TagStatus> TagVm::coreOpcode(TagContext& context, const TagInstruction& instruction, TagPass pass) {
    const bool runPass = pass == TagPass::Run;
    const auto& operands = instruction.operands;
    auto& stack = context.stack;
    const std::size_t depth = context.depth;
    const std::uint8_t opcode = instruction.opcode;

    // Writes at the depth captured on entry and commits depth + 1. At kTagStackSize it fails with
    // stack full, leaving the stack untouched.
    auto push = [&](std::int32_t value) -> Result<TagStatus> {
        if (depth >= kTagStackSize) return stackFull();
        stack[depth] = value;
        context.depth = static_cast<std::uint16_t>(depth + 1);
        return TagStatus::Continue;
    };

    switch (opcode) {
        case 3:  // EndTagScriptBlock
            endScriptBlock(context);
            return TagStatus::Continue;

        case 4: {  // JumpTagRelative
            std::uint32_t target = 0;
            if (auto error = jumpTarget(context, instruction, target)) return std::move(*error);
            context.cursor = target;
            return TagStatus::Continue;
        }
        case 5:    // JumpTagIfTrue
        case 6: {  // JumpTagIfFalse
            // The target is checked before the stack, so a bad jump is reported even on an empty
            // stack; the condition is popped whether or not the jump is taken.
            std::uint32_t target = 0;
            if (auto error = jumpTarget(context, instruction, target)) return std::move(*error);
            if (depth == 0) return stackEmpty();
            const bool value = stack[depth - 1] != 0;
            context.depth = static_cast<std::uint16_t>(depth - 1);
            // Opcode 5 jumps on a nonzero value, opcode 6 on zero.
            if (value == (opcode == 5)) context.cursor = target;
            return TagStatus::Continue;
        }

        case 7:  // PushTagConstantByte
        // The operand value is pushed as decoded, without going through resolve.
        case 9:  // PushTagConstantInt
            return push(operands[0].value);
        case 8: {  // PushTagConstantShort
            std::int32_t value = 0;
            if (auto error = resolve(context, operands[0], value)) return std::move(*error);
            return push(value);
        }
        case 10: {  // PushTagScenarioVariable
            std::int32_t index = 0;
            std::int32_t value = 0;
            if (auto error = resolve(context, operands[0], index)) return std::move(*error);
            // The resolved operand is the variable index, and the variable's value is what gets
            // pushed.
            if (auto error = readVariable(index, value)) return std::move(*error);
            return push(value);
        }
        case 11:  // DropTagValue
            if (depth == 0) return stackEmpty();
            context.depth = static_cast<std::uint16_t>(depth - 1);
            return TagStatus::Continue;

        case 12:    // ClearTagVariable
        case 13:    // SetTagVariableOne
        case 14:    // SetTagVariableByte
        case 15:    // SetTagVariableShort
        case 16: {  // SetTagVariableInt32
            std::int32_t index = 0;
            if (auto error = resolve(context, operands[0], index)) return std::move(*error);
            // 12 stores 0 and 13 stores 1 without reading operand 1; 14 and 16 use operand 1 as
            // decoded, and only 15 may take it from a local.
            std::int32_t value = opcode == 12 ? 0 : opcode == 13 ? 1 : operands[1].value;
            if (opcode == 15) {
                if (auto error = resolve(context, operands[1], value)) return std::move(*error);
            }
            // Operands are resolved in every pass, so a bad local reference fails in any pass, but
            // the variable changes only in the run pass.
            if (runPass) {
                if (auto error = writeVariable(index, value)) return std::move(*error);
            }
            return TagStatus::Continue;
        }
        case 17: {  // AssignTagVariableFromVar: writes in every pass
            std::int32_t target = 0;
            std::int32_t source = 0;
            std::int32_t value = 0;
            if (auto error = resolve(context, operands[0], target)) return std::move(*error);
            if (auto error = resolve(context, operands[1], source)) return std::move(*error);
            // The source is read before the target is touched, so a bad source index fails without
            // writing.
            if (auto error = readVariable(source, value)) return std::move(*error);
            if (auto error = writeVariable(target, value)) return std::move(*error);
            return TagStatus::Continue;
        }
        case 18: {  // StoreTagValueToVariable
            std::int32_t index = 0;
            if (auto error = resolve(context, operands[0], index)) return std::move(*error);
            if (depth == 0) return stackEmpty();
            // The value is written only in the run pass but popped in every pass, so the stack
            // depth matches across passes.
            if (runPass) {
                if (auto error = writeVariable(index, stack[depth - 1])) return std::move(*error);
            }
            context.depth = static_cast<std::uint16_t>(depth - 1);
            return TagStatus::Continue;
        }
        case 19:    // AddTagVariable
        case 20:    // SubTagVariable
        case 21:    // MulTagVariable
        case 22:    // DivTagVariable
        case 23:    // AndTagVariable
        case 24: {  // OrTagVariable
            std::int32_t index = 0;
            std::int32_t current = 0;
            if (auto error = resolve(context, operands[0], index)) return std::move(*error);
            // The variable is read in every pass, so an out-of-range index fails even where the
            // write is skipped.
            if (auto error = readVariable(index, current)) return std::move(*error);
            if (depth == 0) return stackEmpty();
            const std::int32_t popped = stack[depth - 1];
            if (runPass) {
                // Division is checked only in the run pass; other passes just pop. Example:
                // variable 7 and popped 2 under opcode 22 write 3.
                if (opcode == 22 && divisionFails(current, popped)) return invalidDivision();
                if (auto error = writeVariable(index, arithmetic(opcode - 19u, current, popped))) {
                    return std::move(*error);
                }
            }
            context.depth = static_cast<std::uint16_t>(depth - 1);
            return TagStatus::Continue;
        }

        case 25: case 26: case 27: case 28: case 29: case 30:          // comparisons
        case 31: case 32: case 33: case 34: case 35: case 36: case 37: case 38: {  // arithmetic, logic
            // Fewer than two entries is also reported as stack empty.
            if (depth < 2) return stackEmpty();
            // Top against second: pushing 3 then 5 and subtracting gives 5 - 3.
            const std::int32_t top = stack[depth - 1];
            const std::int32_t second = stack[depth - 2];
            std::int32_t result = 0;
            // Comparisons put the top first: pushing 3 then 5, opcode 26 gives 5 < 3, which is 0.
            switch (opcode) {
                case 25: result = top == second; break;
                case 26: result = top < second; break;
                case 27: result = top > second; break;
                case 28: result = top <= second; break;
                case 29: result = top >= second; break;
                case 30: result = top != second; break;
                // 37 and 38 always produce 0 or 1, whatever the operand values.
                case 37: result = top != 0 && second != 0; break;
                case 38: result = top != 0 || second != 0; break;
                default:
                    // Division is top by second, so pushing 0 then 6 fails rather than giving 0.
                    if (opcode == 34 && divisionFails(top, second)) return invalidDivision();
                    result = arithmetic(opcode - 31u, top, second);
                    break;
            }
            // The result replaces the second entry and the top is dropped, a net pop of one.
            stack[depth - 2] = result;
            context.depth = static_cast<std::uint16_t>(depth - 1);
            return TagStatus::Continue;
        }
        case 39:    // NegateTagOperand
        case 40:    // LogicalNotTagOperand
        case 41: {  // ComplementTagOperand
            if (depth == 0) return stackEmpty();
            std::int32_t& top = stack[depth - 1];
            // 39 negates with wrap-around, 40 turns zero into 1 and anything else into 0, and 41
            // flips every bit; the value is replaced in place.
            top = opcode == 39 ? wrapNeg(top) : opcode == 40 ? std::int32_t{top == 0} : ~top;
            return TagStatus::Continue;
        }

        case 42:    // SwitchTagCaseByte
        case 43:    // SwitchTagCaseShort
        case 44: {  // SwitchTagCaseInt
            // The compared value stays on the stack. The jump is taken when it differs from the
            // case value, so a match falls through to the next instruction.
            if (depth == 0) return stackEmpty();
            std::int32_t caseValue = operands[1].value;
            if (opcode == 43) {
                if (auto error = resolve(context, operands[1], caseValue)) return std::move(*error);
            }
            std::uint32_t target = 0;
            if (auto error = jumpTarget(context, instruction, target)) return std::move(*error);
            if (stack[depth - 1] != caseValue) context.cursor = target;
            return TagStatus::Continue;
        }

        case 120: {  // SetTagVariableRandom
            std::int32_t low = 0;
            std::int32_t high = 0;
            std::int32_t index = 0;
            if (auto error = resolve(context, operands[0], low)) return std::move(*error);
            if (auto error = resolve(context, operands[1], high)) return std::move(*error);
            if (auto error = resolve(context, operands[2], index)) return std::move(*error);
            // Block walks must leave the generator alone: replays count its draws.
            if (!runPass) return TagStatus::Continue;
            // A callback in random_ takes priority, and the host generator is fetched only when
            // there is none.
            GameRandom* generator = random_ ? nullptr : host_.gameRandom();
            if (!random_ && generator == nullptr) return Error{"Tags: 0x78 without a random stream"};
            int value = 0;
            // Both paths get lastRandomPick and the two bounds, and they report whether a value
            // was picked.
            const bool picked = random_ ? random_(lastRandomPick, low, high, value)
                                        : pickRandomValueNotEqual(*generator, lastRandomPick, low, high, value);
            if (!picked) {
                return Error{"Tags: impossible pick (the original crashes or loops forever)"};
            }
            if (auto error = writeVariable(index, value)) return std::move(*error);
            return TagStatus::Continue;
        }

        default:
            break;
    }
    // Only the opcodes above are executed by the machine itself.
    context.cursor = instruction.position;
    return TagStatus::Unported;
}

}  // namespace velmora::vm
