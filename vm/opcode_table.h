#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora::vm {

// Operand kinds, numbered as the decoder reports them.
enum class TagOperandKind : std::uint8_t {
    Byte = 0,   // 'b': signed 8-bit
    Word = 1,   // 'w': signed 16-bit immediate
    Value = 2,  // 'v': signed 16-bit immediate or local-variable reference
    Dword = 3,  // 'd': signed 32-bit
    Jump = 4,   // 'j': signed 16-bit relative offset or local-variable reference
};

// One row of the opcode table: row n describes opcode n.
struct TagOpcodeInfo {
    std::uint8_t opcode;
    std::string_view name;
    std::string_view signature;  // operand letters in order: b, w, v, d, j
    std::uint8_t operandBytes;
};

// One row of the world-opcode table: the context effects applied around the host's call.
struct TagWorldOp {
    std::uint8_t opcode;
    std::uint8_t flagsBefore;  // context flag bits set before the call
    std::uint8_t flagsAfter;   // context flag bits set after a successful call
    std::int8_t waitState;     // wait state after the call; -1 leaves it
    std::uint8_t passMask;     // bit 0: skipped in every pass but the run pass
};

// How the interpreter dispatches an opcode.
enum class TagOpcodeClass : std::uint8_t {
    Unknown,  // 153 and above
    Inert,    // operands consumed, nothing done
    Core,     // executed by the machine itself
    World,    // handed to the host through its world-opcode row
};

inline constexpr std::size_t kOpcodeCount = 153;
inline constexpr std::size_t kWorldOpCount = 95;

extern const std::array<TagOpcodeInfo, kOpcodeCount> kOpcodes;
// Sorted by ascending opcode.
extern const std::array<TagWorldOp, kWorldOpCount> kWorldOps;

TagOpcodeClass opcodeClass(std::uint8_t opcode);
// The world-opcode row of `opcode`, or null when it has none.
const TagWorldOp* findWorldOp(unsigned opcode);

namespace detail {

// Everything the decoder and the dispatcher need per opcode byte, worked out once from the
// two tables so that decoding an instruction is a table lookup.
struct OpcodeLayout {
    const TagOpcodeInfo* info;  // null for bytes that are no opcode
    std::uint8_t operandCount;
    std::uint8_t operandBytes;
    std::array<TagOperandKind, 4> kinds;
    TagOpcodeClass opClass;
    std::int16_t worldRow;  // index into kWorldOps, -1 when none
};

extern const std::array<OpcodeLayout, 256> kOpcodeLayouts;

}  // namespace detail

}  // namespace velmora::vm
