#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/result.h"
#include "vm/opcode_table.h"

namespace velmora::vm {

struct TagOperand {
    TagOperandKind kind = TagOperandKind::Byte;
    std::int32_t value = 0;  // sign-extended raw value
};

struct TagInstruction {
    std::uint32_t position = 0;
    std::uint8_t opcode = 0;
    const TagOpcodeInfo* info = nullptr;
    std::uint8_t operandCount = 0;
    std::array<TagOperand, 4> operands{};
    std::int32_t jumpTarget = 0;
    bool hasJumpTarget = false;
    bool indirectJump = false;

    // Offset just past the instruction.
    std::uint32_t end() const { return position + 1u + info->operandBytes; }
};

// A 16-bit 'v' or 'j' operand with bit 14 set (and not -1) names a local variable of the
// running context instead of being an immediate.
constexpr bool isIndirectReference(std::int32_t value) {
    return value != -1 && (static_cast<std::uint32_t>(value) & 0x4000u) != 0;
}

// Decodes the instruction at `position`; reads nothing outside `code`.
Result<TagInstruction> decodeTagInstruction(std::span<const std::uint8_t> code, std::uint32_t position);

namespace detail {

enum class DecodeFault : std::uint8_t { None, Position, UnknownOpcode, Truncated, JumpOutside };

// The decoder without the error text, for the interpreter's hot path.
DecodeFault decodeInto(std::span<const std::uint8_t> code, std::uint32_t position, TagInstruction& out);
Error decodeError(DecodeFault fault, std::span<const std::uint8_t> code, std::uint32_t position);

}  // namespace detail

}  // namespace velmora::vm
