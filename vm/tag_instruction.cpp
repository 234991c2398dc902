/*
 * Decodes one tag instruction from a byte buffer, using the per-opcode layout table. decodeInto
 * checks the position, opcode and length, reads each operand little-endian with sign extension,
 * and for direct jump operands computes and bounds-checks the absolute target, reporting a
 * DecodeFault instead of building an error. decodeError turns a fault into a message, and
 * decodeTagInstruction joins the two into a Result.
 */
#include "vm/tag_instruction.h"

#include <cstdio>
#include <string>

namespace velmora::vm {

namespace detail {

DecodeFault decodeInto(std::span<const std::uint8_t> code, std::uint32_t position, TagInstruction& out) {
    const std::size_t size = code.size();
    if (position >= size) return DecodeFault::Position;
    const std::uint8_t opcode = code[position];
    const OpcodeLayout& layout = kOpcodeLayouts[opcode];
    if (layout.info == nullptr) return DecodeFault::UnknownOpcode;
    // The check runs in 64 bits so a position near the 32-bit limit cannot wrap; the opcode byte
    // plus the layout's operand bytes must fit in the buffer.
    if (std::uint64_t{position} + layout.operandBytes + 1 > size) return DecodeFault::Truncated;

    out.position = position;
    out.opcode = opcode;
    out.info = layout.info;
    // Resets fields that could be left over from an earlier decode into the same out.
    out.operands = {};
    out.jumpTarget = 0;
    out.hasJumpTarget = false;
    out.indirectJump = false;

    std::size_t at = std::size_t{position} + 1;
    for (std::uint8_t i = 0; i < layout.operandCount; ++i) {
        TagOperand& operand = out.operands[i];
        operand.kind = layout.kinds[i];
        switch (operand.kind) {
            case TagOperandKind::Byte:
                // Sign-extended: byte 0xFF reads as -1.
                operand.value = static_cast<std::int8_t>(code[at]);
                at += 1;
                break;
            case TagOperandKind::Dword:
                // Little-endian: bytes 01 00 00 00 read as 1.
                operand.value = static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(code[at]) | static_cast<std::uint32_t>(code[at + 1]) << 8 |
                    static_cast<std::uint32_t>(code[at + 2]) << 16 | static_cast<std::uint32_t>(code[at + 3]) << 24);
                at += 4;
                break;
            case TagOperandKind::Word:
            case TagOperandKind::Value:
            case TagOperandKind::Jump:
                // Little-endian and sign-extended: bytes FE FF read as -2.
                operand.value = static_cast<std::int16_t>(
                    static_cast<std::uint16_t>(code[at] | static_cast<unsigned>(code[at + 1]) << 8));
                at += 2;
                break;
        }
        if (operand.kind == TagOperandKind::Jump) {
            // An indirect jump can only be resolved at run time, so here only the flag is set and
            // no target is checked.
            if (isIndirectReference(operand.value)) {
                out.indirectJump = true;
            } else {
                // `at` is already past the operand.
                const std::int64_t target = static_cast<std::int64_t>(at) + operand.value;
                // Example: a jump operand at position 10 ends at 13, so offset -5 gives target 8.
                // Returning here leaves out partly filled.
                if (target < 0 || target >= static_cast<std::int64_t>(size)) return DecodeFault::JumpOutside;
                out.jumpTarget = static_cast<std::int32_t>(target);
                out.hasJumpTarget = true;
            }
        }
    }
    // operandCount is written only after every operand has been decoded.
    out.operandCount = layout.operandCount;
    return DecodeFault::None;
}

Error decodeError(DecodeFault fault, std::span<const std::uint8_t> code, std::uint32_t position) {
    const std::string at = std::to_string(position);
    switch (fault) {
        case DecodeFault::Position:
            return Error{"Tag bytecode: position " + at + " outside the buffer"};
        case DecodeFault::UnknownOpcode: {
            char hex[8];
            // Only reached for UnknownOpcode, where decodeInto has already checked that the
            // position is inside the buffer.
            std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(code[position]));
            return Error{"Tag bytecode: unknown opcode " + std::string(hex) + " at " + at};
        }
        case DecodeFault::Truncated:
            return Error{"Tag bytecode: truncated instruction at " + at};
        case DecodeFault::JumpOutside:
            return Error{"Tag bytecode: jump outside the buffer at " + at};
        case DecodeFault::None:
            break;
    }
    // Reached only for DecodeFault::None.
    return Error{"Tag bytecode: no failure at " + at};
}

}  // namespace detail

Result<TagInstruction> decodeTagInstruction(std::span<const std::uint8_t> code, std::uint32_t position) {
    TagInstruction instruction;
    const detail::DecodeFault fault = detail::decodeInto(code, position, instruction);
    if (fault != detail::DecodeFault::None) return detail::decodeError(fault, code, position);
    return instruction;
}

}  // namespace velmora::vm
