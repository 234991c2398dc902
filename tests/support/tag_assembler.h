#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vm/opcode_table.h"

namespace velmora::testkit {

// Builds tag bytecode from opcode names, so that test scripts read like scripts:
//
//     TagAssembler a;
//     a.op("PushTagConstantByte", 5).op("JumpTagIfTrue", TagAssembler::to("end"))
//      .op("TagOpcodeNop").mark("end").op("EndTagScriptBlock");
//     std::vector<std::uint8_t> code = a.bytes();
//
// Operands follow the opcode's signature and are written little-endian at the width of
// their letter; a value must fit that width as a signed or an unsigned number. A jump
// operand may name a label instead of an offset; it is resolved by `bytes()`, which
// fails when the distance cannot be written as an immediate offset. Mistakes in a test
// script throw std::logic_error, which the test framework reports.
class TagAssembler {
public:
    struct Label {
        std::string name;
    };

    class Arg {
    public:
        template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
        Arg(T value) : value_(static_cast<std::int64_t>(value)) {}
        Arg(Label label) : label_(std::move(label.name)) {}

        bool isLabel() const { return !label_.empty(); }
        std::int64_t value() const { return value_; }
        const std::string& label() const { return label_; }

    private:
        std::int64_t value_ = 0;
        std::string label_;
    };

    // A jump operand that lands on `label`.
    static Label to(std::string label) { return Label{std::move(label)}; }
    // A 'v' or 'j' operand that reads local variable `index` of the running context.
    static std::int32_t local(int index) { return 0x4000 | index; }

    static std::uint8_t opcodeOf(std::string_view name) {
        for (const auto& row : vm::kOpcodes) {
            if (row.name == name) return row.opcode;
        }
        throw std::logic_error("TagAssembler: no opcode named " + std::string(name));
    }

    template <typename... Args>
    TagAssembler& op(std::string_view name, Args... args) {
        return emit(opcodeOf(name), {Arg(args)...});
    }

    TagAssembler& emit(std::uint8_t opcode, std::initializer_list<Arg> args) {
        if (opcode >= vm::kOpcodes.size()) throw std::logic_error("TagAssembler: opcode out of the table");
        const vm::TagOpcodeInfo& info = vm::kOpcodes[opcode];
        if (args.size() != info.signature.size()) {
            throw std::logic_error("TagAssembler: " + std::string(info.name) + " takes " +
                                   std::to_string(info.signature.size()) + " operands");
        }
        bytes_.push_back(opcode);
        std::size_t i = 0;
        for (const Arg& arg : args) {
            const char letter = info.signature[i++];
            const std::size_t width = letter == 'b' ? 1 : letter == 'd' ? 4 : 2;
            if (arg.isLabel()) {
                if (letter != 'j') throw std::logic_error("TagAssembler: a label needs a jump operand");
                fixups_.push_back(Fixup{bytes_.size(), arg.label()});
                put(0, 2);
                continue;
            }
            put(arg.value(), width);
        }
        return *this;
    }

    // Defines `label` at the current end of the code.
    TagAssembler& mark(const std::string& label) {
        if (!labels_.emplace(label, here()).second) throw std::logic_error("TagAssembler: label " + label + " twice");
        return *this;
    }

    // Bytes as they are, for malformed code.
    TagAssembler& raw(std::initializer_list<std::uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes);
        return *this;
    }

    TagAssembler& nops(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) op("TagOpcodeNop");
        return *this;
    }

    std::uint32_t here() const { return static_cast<std::uint32_t>(bytes_.size()); }

    std::uint32_t at(const std::string& label) const {
        const auto found = labels_.find(label);
        if (found == labels_.end()) throw std::logic_error("TagAssembler: no label " + label);
        return found->second;
    }

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out = bytes_;
        for (const Fixup& fixup : fixups_) {
            const std::int64_t offset = std::int64_t{at(fixup.label)} - static_cast<std::int64_t>(fixup.at + 2);
            const bool indirect = offset != -1 && (static_cast<std::uint64_t>(offset) & 0x4000u) != 0;
            if (offset < -32768 || offset > 32767 || indirect) {
                throw std::logic_error("TagAssembler: jump to " + fixup.label + " cannot be written (offset " +
                                       std::to_string(offset) + ")");
            }
            const auto raw = static_cast<std::uint16_t>(offset);
            out[fixup.at] = static_cast<std::uint8_t>(raw & 0xFF);
            out[fixup.at + 1] = static_cast<std::uint8_t>(raw >> 8);
        }
        return out;
    }

private:
    struct Fixup {
        std::size_t at;  // offset of the operand
        std::string label;
    };

    void put(std::int64_t value, std::size_t width) {
        const std::int64_t low = -(std::int64_t{1} << (8 * width - 1));
        const std::int64_t high = (std::int64_t{1} << (8 * width)) - 1;
        if (value < low || value > high) {
            throw std::logic_error("TagAssembler: operand " + std::to_string(value) + " does not fit " +
                                   std::to_string(width) + " bytes");
        }
        const auto bits = static_cast<std::uint64_t>(value);
        for (std::size_t i = 0; i < width; ++i) bytes_.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }

    std::vector<std::uint8_t> bytes_;
    std::vector<Fixup> fixups_;
    std::map<std::string, std::uint32_t> labels_;
};

}  // namespace velmora::testkit
