#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"
#include "vm/tag_vm.h"

// Small helpers shared by the sources of the tag character opcodes.
namespace velmora::game::tagops {

inline Result<vm::TagWorldResult> done() { return vm::TagWorldResult{}; }

// A 16-bit operand: the low 16 bits of the resolved value, sign-extended.
inline std::int16_t low16(std::int32_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu));
}

inline std::string number(std::int64_t value) { return std::to_string(value); }

inline bool validPersoSlot(std::int64_t slot) { return slot >= 0 && slot < 100; }

}  // namespace velmora::game::tagops
