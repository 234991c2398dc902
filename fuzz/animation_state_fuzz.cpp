/*
 * Fuzzes the character animation player. The first 96 bytes choose operations and their arguments,
 * the remaining bytes are parsed as one or two animation banks, and a fixed seven-node model gives
 * the player bones to pose. Each loop pass reads a bank selector, an operation code and its
 * arguments. Any order of setting, binding, committing, ticking and seeking is tried, with NaN and
 * infinite floats included.
 */
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/three_do.h"
#include "game/characters/animation_state.h"

// Any bank and any sequence of player operations with any frames, steps and angles: no
// read outside the keys, no endless loop, no crash. The first bytes drive the operations;
// the rest is read as two banks.
namespace {

using velmora::formats::AnimBank;
using velmora::game::AnimationState;

// Reads control bytes in order and yields zero once they run out, so arguments past the end are
// zeros.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    // Four bytes form a float's bit pattern, least significant first, so NaN, infinities and
    // denormals all occur.
    float real() {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(byte()) << (8 * i);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

velmora::formats::ThreeDoModel makeModel() {
    velmora::formats::ThreeDoModel model;
    // Track ids 0..4 and none; node 5 and node 4 are each other's parent.
    const std::int32_t parents[] = {-1, 0, 1, 0, 5, 4, 0};
    const std::uint32_t ids[] = {0, 1, 2, 3, 4, 0xFFFFFFFFu, 47};
    for (int i = 0; i < 7; ++i) {
        velmora::formats::Node node;
        node.id = ids[i];
        node.parent = parents[i];
        model.nodes.push_back(node);
    }
    model.topNode = 0;
    return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so the model is built once for all runs.
    static const velmora::formats::ThreeDoModel model = makeModel();
    constexpr std::size_t kControl = 96;
    if (size < kControl) return 0;
    const std::span<const std::uint8_t> rest(data + kControl, size - kControl);
    // An input whose first bank fails to parse is skipped. The second bank starts 0 to 31 bytes
    // in, and if it fails, b aliases a.
    auto first = velmora::formats::parseAnimBank(rest, 0, nullptr);
    if (!first) return 0;
    const AnimBank& a = first.value();
    auto second = velmora::formats::parseAnimBank(rest, rest.size() > 0 ? rest[0] % 32 : 0, nullptr);
    const AnimBank& b = second ? second.value() : a;

    // Limited to the control bytes, so operations never consume the bank bytes.
    Input in{data, kControl};
    AnimationState s(model);
    const std::vector<std::int32_t> mask{0, 1, 1, 0, 2};
    if (in.byte() & 1) s.mask = mask;
    s.isPlayer = in.byte() & 1;
    AnimationState::Displacement d;
    float next = 0.0f;
    // Two bytes are used before the loop, and every pass reads at least two more while any remain,
    // so there are at most 47 passes.
    while (in.at < in.size) {
        const AnimBank& bank = (in.byte() & 1) ? a : b;
        switch (in.byte() % 16) {
            case 0: s.setAnimation(bank, in.byte() % 16); break;
            case 1: s.bindAnimation(bank, in.real()); break;
            case 2: s.bindMasked(bank, in.byte() % 3, in.real()); break;
            case 3: s.configure((in.byte() & 1) ? &a : nullptr, in.real(), &bank, in.real(), in.byte() % 8); break;
            case 4: s.commit(in.real(), in.real(), d); break;
            case 5: {
                AnimationState::AimInput aim{in.real(), in.real(), in.real(), (in.byte() & 1) ? &b : nullptr};
                s.commitAimed(in.real(), in.real(), aim, d);
                break;
            }
            case 6: s.updateObject(in.real(), in.byte() & 1, in.real(), in.byte() & 1, d, next, [] {}); break;
            case 7:
                s.updateObjectDuel(in.real(), in.byte() & 1, in.real(),
                                   static_cast<AnimationState::DuelMode>(in.byte() % 3),
                                   [](const AnimationState::Displacement&) {}, next);
                break;
            case 8: s.finishObject(in.byte() & 1, d, [] {}); break;
            case 9: s.setApproachBlend(in.real()); break;
            case 10: s.setReachBlend(in.real(), in.real()); break;
            case 11: s.tick(in.real()); break;
            case 12: s.seek(in.real()); break;
            case 13: (void)s.play(bank); break;
            case 14: s.interpolateBlocks(bank, in.real(), in.real(), d); break;
            default:
                // The first key is spread over the whole u16 range (0xFF gives 65535). Frame and
                // previousFrame are set by hand before displacement and aim are applied.
                s.quadKeys = {static_cast<std::uint16_t>(in.byte() * 257u), in.byte(), in.byte(), in.byte()};
                s.frame = in.real();
                s.previousFrame = in.real();
                s.trackDisplacement(d);
                s.applyAimPoseNow();
                break;
        }
    }
    (void)s.pose.bones();
    return 0;
}
