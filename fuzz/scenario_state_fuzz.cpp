/*
 * Parses the input as a start file and as a raw state buffer, then builds a full-size state block
 * from its start. When the first byte's low bit is set, the block's six section offsets are
 * rewritten to follow one another from the counts the block holds, so fromBuffer more often
 * accepts it. The input past the block then drives sixteen accessor calls with indices taken from
 * it, and the serialized size and the quantized angle range are checked.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/scenario_state.h"

namespace {

// Reads the input as a stream of small values, zeros once it runs out.
struct Stream {
    // The raw input; a Stream never owns it and reads no further than size.
    const std::uint8_t* data;
    std::size_t size;
    // Set by the caller to where reading begins; the accessor rounds start just past the block's
    // bytes.
    std::size_t at = 0;
    // Little-endian, with zeros past the end: the bytes 01 02 as the last two give 0x0201.
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(at < size ? data[at++] : 0) << (8 * i);
        return v;
    }
    // Takes the four bytes as raw float bits, so NaN, infinities and denormals all reach the
    // callers.
    float f32() {
        const std::uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

}  // namespace

// The input's start is laid over a block whose section header is first made consistent
// with the counts the input gives, so most runs reach the accessors; the rest of the input
// drives accessor calls with any index.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using velmora::formats::ScenarioState;
    (void)ScenarioState::fromStartFile({data, size});
    (void)ScenarioState::fromBuffer({data, size});

    // A zero-filled block of the exact state size, so a short input still parses with zeros after
    // its bytes.
    std::vector<std::uint8_t> block(ScenarioState::kSize, 0);
    std::memcpy(block.data(), data, std::min(size, block.size()));
    if (size > 0 && (data[0] & 1)) {
        // Sections are laid from 1420 onward; each offset is written little-endian at 8 + 4s, and
        // its count comes from the two bytes at 32 + 2s.
        std::uint64_t start = 1420;
        for (int s = 0; s < 6; ++s) {
            const std::uint64_t n = static_cast<std::uint64_t>(block[32 + 2 * s]) | (block[33 + 2 * s] << 8);
            for (int i = 0; i < 4; ++i) block[8 + 4 * s + i] = static_cast<std::uint8_t>(start >> (8 * i));
            // Per-section byte sizes from count n; with n = 5 they are 20, (10+3)&~3 = 12,
            // (2+3)&~3 = 4, 4, 4 and 12/8 = 1.
            const std::uint64_t bytes = s == 0 ? n * 4 : s == 1 ? (n * 2 + 3) & ~3ull
                                      : s == 2 ? (((n * 2 + 7) / 8) + 3) & ~3ull
                                      : s < 5  ? (((n + 7) / 8) + 3) & ~3ull : (n + 7) / 8;
            // Sections follow one another with no check against the block size, so large counts
            // still leave fromBuffer to reject the block.
            start += bytes;
        }
        block[1414] = block[1415] = 0;
    }
    auto parsed = ScenarioState::fromBuffer(block);
    if (!parsed) return 0;
    ScenarioState state = parsed.value();

    Stream in{data, size, std::min(size, ScenarioState::kSize)};
    // Each round reads an index and then an operation; op 12 and op 13 fall to the default.
    for (int round = 0; round < 16; ++round) {
        const auto i = static_cast<int>(in.u32());
        const auto op = in.u32() % 14;
        switch (op) {
            // Each case reads and then writes at the same index, so any out-of-range index goes
            // through both paths.
            case 0: (void)state.getScenarioVariable(i); state.setScenarioVariable(i, i); break;
            case 1: (void)state.getAreaScene(i); state.setAreaScene(i, static_cast<short>(i)); break;
            case 2: (void)state.getTwoBitFlag(i); state.setTwoBitFlag(i, static_cast<std::uint8_t>(i)); break;
            case 3: (void)state.readScenarioFlagBit(i); state.writeScenarioFlagBit(i, 1); break;
            case 4: (void)state.isAddressEnabled(i); state.setAddressEnabled(i, true); break;
            case 5: (void)state.getScenarioFlag(static_cast<unsigned>(i)); state.setTagZoneEnabled(static_cast<unsigned>(i), true); break;
            // For a negative i, i % 5 ranges from -4 to 0, so the kind passed runs from -5 to 3.
            case 6: (void)state.objectSlot(i % 5 - 1, static_cast<std::size_t>(i)); break;
            case 7: state.setObjectSlot(i % 5 - 1, static_cast<std::size_t>(i) % 300, 1); break;
            case 8: (void)state.positionRaw(i); break;
            case 9: {
                // The text length is 0 to 299 and the record 0 to 399 bytes, even for a negative i
                // through the unsigned cast.
                const std::string text(static_cast<std::size_t>(i) % 300, 'x');
                std::vector<std::uint8_t> record(static_cast<std::size_t>(i) % 400, 7);
                state.copyActivePerso(record, text, (i & 1) != 0, text, (i & 2) != 0);
                break;
            }
            case 10: {
                const velmora::formats::SavePose pose{(i & 1) != 0, in.f32(), in.f32(), in.f32(), in.f32()};
                // The high half of i becomes the second argument; any pose must still serialize to
                // exactly kSize bytes.
                if (state.serializeForSave(static_cast<short>(i), static_cast<short>(i >> 16), pose).size() !=
                    ScenarioState::kSize) {
                    std::abort();
                }
                break;
            }
            case 11: {
                // Any float, NaN included, must quantize into 0..4095.
                const std::int32_t a = ScenarioState::quantizeAngle(in.f32());
                if (a < 0 || a > 4095) std::abort();
                (void)ScenarioState::quantizePosition(in.f32());
                break;
            }
            default: (void)state.activePersoId(); break;
        }
    }
    return 0;
}
