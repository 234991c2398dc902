/*
 * Runs scene-script playback for one object built from the input over the fixed script made by
 * baseScript. The input sets the object's flags and repeat count, up to eight commands grouped
 * into steps with optional chained commands, a finite step time and a pool of up to 256 parameter
 * words. Every chain is passed once to reinit, and then 64 ticks each play the chain of step tick
 * modulo the step count and advance elapsed by dt. The run aborts if play returns a value other
 * than 0, 1 or 255, or if the error list grows past its cap.
 */
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/scx.h"
#include "game/scene/scene_scripts.h"

// Scene-script commands run on whatever their parameter words hold: the input chooses the
// commands, their limits and parameter indexes, the parameter pool and the step time, over
// a script whose paths and banks cover the short and empty cases. Playback must neither
// crash, hang nor index outside the script or the node tree.
namespace {

using namespace velmora;

// The input picks one of these sixteen words by index as each command's opcode.
constexpr std::array<std::uint32_t, 16> kOpcodes = {
    0x2000004, 0x200002A, 0x3000008, 0x3000023, 0x3000024, 0x3000025, 0x400000D, 0x400001B,
    0x400001D, 0x4000020, 0x4000028, 0x5000014, 0x5000015, 0x5000016, 0x6000017, 0x1234567,
};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(u8()) << (8 * i);
        return v;
    }
    // This cannot underflow, because at_ only advances while it is below size_.
    std::size_t left() const { return size_ - at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

formats::ScxPath path(std::uint32_t value, std::size_t keys) {
    formats::ScxPath p;
    p.value = value;
    for (std::size_t k = 0; k < keys; ++k) {
        formats::ScxPathKey key;
        // Keys fall at times 0, 5, 10 and so on, so path(10, 3) has keys at 0, 5 and 10, and
        // path(0, 0) has none.
        key.time = static_cast<std::uint32_t>(k * 5);
        key.position = {static_cast<float>(k), 2.0f * static_cast<float>(k), -1.0f};
        key.rotation = {1.0f, 0.0f, 0.0f, 0.0f};
        p.keys.push_back(key);
    }
    return p;
}

formats::Scx baseScript() {
    formats::Scx scx;
    auto sets = std::make_shared<std::vector<std::vector<formats::ScxPath>>>();
    // Path set 0 holds a three-key path, an empty path and a one-key path; set 1 is empty.
    sets->push_back({path(10, 3), path(0, 0), path(5, 1)});
    sets->push_back({});
    scx.paths = sets;
    auto bank = std::make_shared<formats::AnimBank>();
    bank->frameCount = 5;
    // The second bank is null; animInfo has one entry per bank.
    scx.banks = {bank, nullptr};
    scx.animInfo = {{5, 0}, {0, 0}};
    scx.wavTable = {{"a", 1}, {"b", 2}};
    scx.spriteTable = {{"s", 1}};
    scx.nodeCount = 2;
    return scx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    formats::Scx scx = baseScript();
    formats::ScxObject object;
    object.name = "fuzz";
    object.objectNames = {"a", "b", "a"};
    object.flags = in.u8();
    // The low bit chooses a repeat count of -1 or 2.
    object.repeatCount = (in.u8() & 1) != 0 ? -1 : 2;

    // There are 1 to 8 commands, so at least one step always exists.
    const std::size_t commands = 1 + in.u8() % 8;
    std::vector<std::uint8_t> poolIndex;
    for (std::size_t i = 0; i < commands; ++i) {
        formats::ScxCommand c;
        c.opcode = kOpcodes[in.u8() % kOpcodes.size()];
        c.limit = static_cast<std::int8_t>(in.u8());
        poolIndex.push_back(in.u8());
        // Every other command opens a step; the rest hang in the previous step's chain.
        if (i % 2 == 0 || object.steps.empty()) {
            object.steps.push_back(c);
        } else {
            c.next = -1;
            object.commands.push_back(c);
            object.steps.back().next = static_cast<std::int32_t>(object.commands.size() - 1);
        }
    }
    float dt;
    const std::uint32_t dtBits = in.u32();
    std::memcpy(&dt, &dtBits, sizeof dt);
    // NaN, infinities and magnitudes above 1e6 fall back to 1.0; zero and negative step times are
    // kept.
    if (!std::isfinite(dt) || std::fabs(dt) > 1e6f) dt = 1.0f;

    while (in.left() > 0 && scx.parameters.size() < 256) scx.parameters.push_back(in.u32());
    // One word is always present so that the modulo below never divides by zero.
    if (scx.parameters.empty()) scx.parameters.push_back(0);
    std::size_t p = 0;
    for (auto* list : {&object.steps, &object.commands}) {
        for (formats::ScxCommand& c : *list) {
            // Pool indexes are handed out to steps first and then to commands, not in the order
            // the commands were read; the modulo keeps every index inside the pool.
            c.parameterIndex = poolIndex[p++ % poolIndex.size()] % static_cast<std::uint32_t>(scx.parameters.size());
        }
    }
    scx.objects.push_back(object);

    game::SceneScripts scripts;
    // obj is the copy stored in scx, so the state that play and reinit change is the state that
    // scx holds.
    formats::ScxObject& obj = scx.objects[0];
    auto eachCommand = [&](std::size_t step, auto&& visit) {
        formats::ScxCommand* c = &obj.steps[step];
        // At most commands.size() + 1 commands are visited, so even a chain that loops would end.
        for (std::size_t hops = 0; hops <= obj.commands.size(); ++hops) {
            visit(*c);
            if (c->next < 0) return;
            c = &obj.commands[static_cast<std::size_t>(c->next)];
        }
    };
    for (std::size_t s = 0; s < obj.steps.size(); ++s) {
        // Every command in every chain is reinitialised once before any tick.
        eachCommand(s, [&](formats::ScxCommand& c) { scripts.reinit(scx, obj, c); });
    }
    for (int tick = 0; tick < 64; ++tick) {
        // Steps are played in rotation; for example, with three steps, tick 4 plays step 1.
        obj.step = static_cast<std::uint32_t>(tick) % static_cast<std::uint32_t>(obj.steps.size());
        eachCommand(obj.step, [&](formats::ScxCommand& c) {
            const std::uint8_t r = scripts.play(scx, obj, c, dt);
            if (r != 0 && r != 1 && r != 255) std::abort();
        });
        obj.elapsed += dt;
    }
    if (scripts.errors.size() > velmora::ErrorList::kMaxEntries) std::abort();
    return 0;
}
