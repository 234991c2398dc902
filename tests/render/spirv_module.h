/*
 * Parses a SPIR-V binary into the few facts the binding checks need: capabilities, entry points
 * with their execution models and names, execution modes, debug names, decorations, pointer types,
 * variables and the GLSL.std.450 instructions used. readSpirv builds little-endian words from the
 * bytes and checks the magic number. It then walks the instructions after the five-word header,
 * stepping by each one's word count and filling a SpirvModule. The module's helpers answer
 * questions by result id afterwards. A later instruction with the same key replaces an earlier one
 * in the maps.
 */
#pragma once

// A small SPIR-V reader for the shader tests: capabilities, entry point, execution modes,
// names, decorations and variables, which is all the binding checks need.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmora::render::test {

namespace spv {
inline constexpr std::uint32_t kMagic = 0x07230203;
// Only the opcodes the reader acts on are listed; any other instruction is stepped over by its
// word count.
enum Op : std::uint16_t {
    OpName = 5, OpExtInstImport = 11, OpExtInst = 12, OpEntryPoint = 15, OpExecutionMode = 16,
    OpCapability = 17, OpTypePointer = 32, OpVariable = 59, OpDecorate = 71,
};
enum Decoration : std::uint32_t {
    Block = 2, BufferBlock = 3, BuiltIn = 11, Flat = 14, Centroid = 16, Location = 30, Binding = 33,
    DescriptorSet = 34,
};
enum StorageClass : std::uint32_t { UniformConstant = 0, Input = 1, Uniform = 2, Output = 3, StorageBuffer = 12 };
enum Capability : std::uint32_t { Shader = 1, ImageQuery = 50, InterpolationFunction = 52 };
enum ExecutionMode : std::uint32_t { OriginUpperLeft = 7, DepthReplacing = 12 };
enum BuiltInValue : std::uint32_t { SampleMask = 20 };
inline constexpr std::uint32_t kGlslInterpolateAtSample = 77;
}  // namespace spv

struct SpirvModule {
    std::uint32_t version = 0;
    std::set<std::uint32_t> capabilities;
    std::vector<std::uint32_t> executionModels;
    std::vector<std::string> entryNames;
    std::set<std::uint32_t> executionModes;
    std::map<std::uint32_t, std::string> names;
    // Only the first literal operand is kept, and a decoration with no literal is stored as 0, so
    // decoration() cannot tell such a decoration from a literal 0; decorated() tests presence
    // alone.
    std::map<std::uint32_t, std::map<std::uint32_t, std::uint32_t>> decorations;  // id -> decoration -> first literal
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> pointers;   // pointer type -> storage, pointee
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> variables;  // id -> storage, pointer type
    std::set<std::uint32_t> glslInstructions;  // GLSL.std.450 instructions used

    // True only when this exact decoration was recorded for the id, whatever its literal.
    bool decorated(std::uint32_t id, std::uint32_t d) const {
        auto it = decorations.find(id);
        return it != decorations.end() && it->second.count(d) != 0;
    }
    // nullopt when the id or the decoration is absent, which keeps absence apart from a literal 0.
    std::optional<std::uint32_t> decoration(std::uint32_t id, std::uint32_t d) const {
        auto it = decorations.find(id);
        if (it == decorations.end()) return std::nullopt;
        auto jt = it->second.find(d);
        if (jt == it->second.end()) return std::nullopt;
        return jt->second;
    }
    // Goes from a variable through its pointer type to the pointed-to type. at() throws
    // std::out_of_range for an id that was never an OpVariable. A pointer type that was never
    // declared gives 0.
    std::uint32_t pointee(std::uint32_t variable) const {
        auto it = pointers.find(variables.at(variable).second);
        return it == pointers.end() ? 0 : it->second.second;
    }
};

// Decodes a nul-terminated literal string packed four characters per word, lowest byte first,
// stopping at the first zero byte or at end. For example "main" fills one whole word, so its
// terminator is the first byte of the next word.
inline std::string spirvString(const std::vector<std::uint32_t>& w, std::size_t at, std::size_t end) {
    std::string s;
    for (std::size_t i = at; i < end; ++i) {
        for (int b = 0; b < 4; ++b) {
            const char c = static_cast<char>((w[i] >> (8 * b)) & 0xFF);
            if (c == 0) return s;
            s += c;
        }
    }
    return s;
}

// nullopt when the bytes are not a well-formed little-endian module.
inline std::optional<SpirvModule> readSpirv(const std::uint8_t* bytes, std::size_t size) {
    // Anything shorter than the five-word header, or not a whole number of words, is rejected.
    if (size < 20 || size % 4 != 0) return std::nullopt;
    std::vector<std::uint32_t> w(size / 4);
    for (std::size_t i = 0; i < w.size(); ++i) {
        // The top byte is widened to uint32 before the 24-bit shift, since a byte promoted to int
        // and shifted that far could leave int's range.
        w[i] = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 | static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24;
    }
    // A big-endian module also stops here, because its magic number reads byte-swapped.
    if (w[0] != spv::kMagic) return std::nullopt;
    const std::size_t wordCount = w.size();
    w.resize(wordCount + 4, 0);  // operand reads past a short last instruction see zeros
    SpirvModule m;
    m.version = w[1];
    std::uint32_t glslSet = 0;
    // Each instruction's first word holds its word count in the high 16 bits and its opcode in the
    // low 16. Walking starts at word 5, just past the header.
    for (std::size_t at = 5; at < wordCount;) {
        const std::uint32_t count = w[at] >> 16;
        const std::uint32_t op = w[at] & 0xFFFF;
        // A zero count would never advance the walk. A count reaching past the real words, not the
        // zero padding, means a truncated module.
        if (count == 0 || at + count > wordCount) return std::nullopt;
        const std::size_t end = at + count;
        switch (op) {
        case spv::OpCapability: m.capabilities.insert(w[at + 1]); break;
        case spv::OpEntryPoint:
            m.executionModels.push_back(w[at + 1]);
            // Word at + 2, the entry function's id, is skipped; the name literal starts at at + 3.
            m.entryNames.push_back(spirvString(w, at + 3, end));
            break;
        // Only the mode is kept, not which entry point it applies to.
        case spv::OpExecutionMode: m.executionModes.insert(w[at + 2]); break;
        case spv::OpName: m.names[w[at + 1]] = spirvString(w, at + 2, end); break;
        case spv::OpExtInstImport:
            // Remembers the result id of the GLSL.std.450 import so that OpExtInst can be matched
            // against it.
            if (spirvString(w, at + 2, end) == "GLSL.std.450") glslSet = w[at + 1];
            break;
        case spv::OpExtInst:
            // count >= 5 makes sure the instruction-number operand at at + 4 lies within this
            // instruction.
            if (count >= 5 && w[at + 3] == glslSet) m.glslInstructions.insert(w[at + 4]);
            break;
        // Operands are result id, storage class and pointee type.
        case spv::OpTypePointer: m.pointers[w[at + 1]] = {w[at + 2], w[at + 3]}; break;
        // OpVariable puts its result type before its result id, so the pair is stored reordered as
        // storage class first, then pointer type.
        case spv::OpVariable: m.variables[w[at + 2]] = {w[at + 3], w[at + 1]}; break;
        case spv::OpDecorate:
            // A decoration with no literal operand records 0.
            m.decorations[w[at + 1]][w[at + 2]] = count > 3 ? w[at + 3] : 0;
            break;
        default: break;
        }
        at = end;
    }
    return m;
}

}  // namespace velmora::render::test
