// Drives a character's move-graph walker over a damaged graph built from the input: any
// flag words and keys, children and links that point anywhere (cycles, other tables,
// nowhere), bank indices out of range, frame windows and blocks holding NaN, infinity or
// huge values; then a run of operations with input words, step times and host answers
// taken from the input. Every operation must end, and the walker's queue must stay whole.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "formats/ctl.h"
#include "formats/three_do.h"
#include "game/characters/animation_state.h"
#include "game/characters/character_control.h"
#include "game/characters/control_host.h"

namespace {

using namespace velmora;

// Cursor over the input that returns 0 for every read past the end, so any length still yields a
// complete graph.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(u16()) | (static_cast<std::uint32_t>(u16()) << 16); }
    bool empty() const { return at_ >= size_; }
    // Mostly small frame numbers, sometimes the values that break arithmetic.
    float frame() {
        // Six draws in ten give a half-step frame from 0 to 31.5, for example 70 % 64 = 6 giving
        // 3.0. The rest give NaN, infinity, 3e38, a whole number from 0 down to -255, or any
        // 32-bit pattern.
        switch (u8() % 10) {
            case 0: return std::numeric_limits<float>::quiet_NaN();
            case 1: return std::numeric_limits<float>::infinity();
            case 2: return 3.0e38f;
            case 3: return -static_cast<float>(u8());
            case 4: {
                const std::uint32_t bits = u32();
                float f;
                std::memcpy(&f, &bits, sizeof f);
                return f;
            }
            default: return static_cast<float>(u8() % 64) * 0.5f;
        }
    }
    // Keys of a few input bits, sometimes with forbidding bits or the special key.
    std::uint32_t key() {
        switch (u8() % 6) {
            case 0: return 0;
            case 1: return 0x80000000u;
            case 2: return u32();
            // Half the keys are a single bit from 0 to 13, and one time in four a second bit from
            // 15 to 28 is added to it. The rest are 0, the top bit alone, or a raw 32-bit word.
            default: return (1u << (u8() % 14)) | (u8() % 4 == 0 ? (1u << (15 + u8() % 14)) : 0u);
        }
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Control host whose polls read from the same Input as the operations, so each poll uses bytes
// that would otherwise drive later steps. Operation 0 sets the frame delta, duel animation and the
// two animation answers.
class FuzzHost : public game::ControlHost {
public:
    explicit FuzzHost(Input& in) : in_(in) {}
    std::uint32_t pollInput() override {
        const std::uint8_t pick = in_.u8();
        // A pick of 0 mod 4 polls nothing, 1 polls a raw word, and 2 or 3 poll the single bit pick
        // % 14.
        return pick % 4 == 0 ? 0u : (pick % 4 == 1 ? in_.u32() : (1u << (pick % 14)));
    }
    float frameDelta() override { return dt; }
    void translate(const std::array<float, 3>&) override {}
    void addRotation(const std::array<float, 3>&) override {}
    void rotatePerFrame(const std::array<float, 3>&) override {}
    // Succeeds for "none" and "MDSTEP" and fails for the empty name.
    bool script(const std::string& name) override { return !name.empty(); }
    void moved(const std::array<float, 3>&) override {}
    std::int32_t duelAnimation() override { return duel; }
    bool animatedState() override { return animated; }
    void duelBegin() override {}
    void duelStepDone() override {}
    void shootRequestPending() override {}
    void attackAnimationFinished() override {}
    void finishShootRequest() override {}
    void finishAttackAnimation() override {}
    void finishMoved(const std::array<float, 3>&) override {}
    bool combatCompleteAnimation() override { return combatComplete; }
    void animationSet() override {}
    void mouseLook() override {}

    float dt = 1.0f;
    std::int32_t duel = 0;
    bool animated = false;
    bool combatComplete = false;

private:
    Input& in_;
};

// frameCount is a raw 32-bit word when kind % 8 is 0, otherwise kind % 48: kind 16 reads a word,
// kind 50 gives 2. There is no track when kind % 5 is 0. Track id 3, which matches node 1 of the
// harness model, is used when kind % 7 is 0.
formats::AnimBank makeBank(Input& in) {
    formats::AnimBank bank;
    const std::uint8_t kind = in.u8();
    bank.frameCount = kind % 8 == 0 ? in.u32() : kind % 48;
    if (kind % 5 != 0) {
        formats::AnimTrack track;
        track.id = kind % 7 == 0 ? 3u : 0u;
        // Up to 49 keys, each translation key with a frame() value in its second field.
        const std::size_t keys = in.u8() % 50;
        for (std::size_t k = 0; k < keys; ++k) {
            track.translationKeys.push_back({1.0f, in.frame(), 0.0f});
            track.rotationKeys.push_back({1.0f, 0.0f, 0.0f, 0.0f});
        }
        bank.tracks.push_back(std::move(track));
    }
    return bank;
}

// Builds 0 to 3 banks and 1 to 3 tables with ids 0 to 2, each table holding 1 to 8 moves.
// Children, links and bank numbers are drawn from ranges wider than these counts, so many point
// nowhere.
formats::CtlFile makeGraph(Input& in) {
    formats::CtlFile file;
    const int bankCount = in.u8() % 4;
    for (int b = 0; b < bankCount; ++b) file.banks.push_back(makeBank(in));
    const int tableCount = 1 + in.u8() % 3;
    for (int t = 0; t < tableCount; ++t) {
        formats::CtlTable table;
        table.id = static_cast<std::uint32_t>(t);
        // Table flags are 0 one time in four, else 1.
        table.flags = in.u8() % 4 == 0 ? 0u : 1u;
        const int moveCount = 1 + in.u8() % 8;
        for (int m = 0; m < moveCount; ++m) {
            formats::CtlMove move;
            move.inputKey = in.key();
            move.flags = in.u32();
            // Only a table's first move can get the start flag, half the time.
            if (m == 0 && in.u8() % 2 == 0) move.flags |= formats::kCtlMoveStart;
            move.param2 = in.u8() % 3 == 0 ? 0xFFFFFFFFu : in.u8();
            move.windowStart = in.u8() % 2 == 0 ? 0.0f : in.frame();
            // The extra byte is read only when windowStart is 0; then half the time the window
            // collapses to 0..0.
            move.windowEnd = move.windowStart == 0.0f && in.u8() % 2 == 0 ? 0.0f : in.frame();
            move.param3 = in.frame();
            for (std::uint16_t& word : move.moveWords) word = in.u16();
            move.moveWords[3] %= 5;  // holds of a few polls
            move.moveWords[4] %= 6;  // levels
            const int children = in.u8() % 6;
            // Child indices range from -1 to 8, while a table holds at most 8 moves (0 to 7).
            for (int c = 0; c < children; ++c) move.children.push_back(static_cast<std::int32_t>(in.u8() % 10) - 1);
            const std::uint8_t link = in.u8();
            if (link % 4 != 0) {
                // A link names table -1 to 2 and move 0 to 9; link % 4 of 0 leaves the default
                // link.
                move.link = {static_cast<std::int32_t>(link % 4) - 1, static_cast<std::int32_t>(in.u8() % 10)};
            }
            move.hasRotation = in.u8() % 2;
            move.rotationStart = in.frame();
            move.rotationEnd = in.frame();
            move.rotation = {in.frame(), in.frame(), in.frame()};
            move.hasTranslation = in.u8() % 2;
            move.translationStart = in.frame();
            move.translationEnd = in.frame();
            move.translation = {in.frame(), in.frame(), in.frame()};
            const std::uint8_t script = in.u8() % 3;
            move.script = script == 0 ? "" : (script == 1 ? "none" : "MDSTEP");
            // Bank -2 to 4, against at most 3 banks.
            move.bank = static_cast<std::int32_t>(in.u8() % 7) - 2;
            table.moves.push_back(std::move(move));
        }
        file.tables.push_back(std::move(table));
    }
    return file;
}

void check(const game::CharacterControl& w, const formats::CtlFile& file) {
    // The queue count must stay within 0..16, and a valid current move must resolve in the graph.
    if (w.queueCount < 0 || w.queueCount > 16) std::abort();
    if (w.current.valid() && file.move(w.current) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const formats::CtlFile file = makeGraph(in);
    formats::ThreeDoModel model;
    // Two nodes: node 1, with id 3, is a child of the top node 0.
    model.nodes.resize(2);
    model.nodes[1].parent = 0;
    model.nodes[1].id = 3;
    model.topNode = 0;
    game::AnimationState animation(model);
    FuzzHost host(in);
    game::CharacterControl walker(file, animation, host);
    // The graph is built first, so these flags, starts and operations read the bytes that follow
    // it.
    walker.finishOnExactEnd = in.u8() % 2;
    (void)walker.start(in.u8() % 2 == 0);
    check(walker, file);

    // At most 200 operations, ending early when the input runs out.
    for (int op = 0; op < 200 && !in.empty(); ++op) {
        const std::uint8_t pick = in.u8();
        // Picks 12 to 15 all call update, so updates are four of sixteen operations.
        switch (pick % 16) {
            case 0: {
                const std::uint8_t dt = in.u8();
                // A byte below 200 gives 0 to 2 in half steps: 7 gives 7 % 5 = 2, so 1.0. A higher
                // byte takes a frame() value, which can be NaN or infinite.
                host.dt = dt < 200 ? static_cast<float>(dt % 5) * 0.5f : in.frame();
                host.duel = in.u8() % 5 == 0 ? static_cast<std::int32_t>(in.u8() % 5) : 0;
                host.animated = in.u8() % 2 == 0;
                host.combatComplete = in.u8() % 8 == 0;
                break;
            }
            // Flips one of the low twelve flag bits.
            case 1: walker.flags ^= 1u << (in.u8() % 12); break;
            case 2:
                (void)walker.setMove({static_cast<std::int32_t>(in.u8() % 4) - 1, static_cast<std::int32_t>(in.u8() % 10)},
                                     in.frame(), in.u8() % 2 == 0);
                break;
            // Table -1 to 3, against 1 to 3 tables.
            case 3: (void)walker.startTable(static_cast<int>(in.u8() % 5) - 1); break;
            case 4: {
                std::vector<std::uint32_t> codes(in.u8() % 20);
                for (std::uint32_t& code : codes) code = in.key();
                // Up to 19 codes, with the flag 0x40000000 one time in four.
                walker.queueActions(codes, in.u8() % 4 == 0 ? 0x40000000u : 0u);
                break;
            }
            // Any 16-bit frame count.
            case 5: (void)walker.setInterpolationFrames(in.u16()); break;
            case 6: walker.setHiddenArgument(in.u8() % 2 == 0); break;
            case 7: walker.setRenderEnabled(in.u8() % 2 == 0); break;
            case 8: walker.pushLatched(in.key()); break;
            // level and frame are written directly, bypassing every setter.
            case 9: walker.level = in.u8() % 6; break;
            case 10: walker.frame = in.frame(); break;
            case 11: (void)walker.start(in.u8() % 2 == 0); break;
            default: (void)walker.update(); break;
        }
        // Checked after every operation, not only at the end.
        check(walker, file);
    }
    return 0;
}
