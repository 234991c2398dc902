// Runs the character, statistic and scene-object opcodes through the tag machine and the
// world on an area whose spawns, character records, placements and short keys come from
// the input, with characters and objects loaded into the scene entry, and calls the
// statistic, text, inventory and move-graph operations with input values. Every slot,
// id, statistic number, index, variable and flag field takes any value the encoding
// allows. Any crash, hang or out-of-bounds access is a finding.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_files.h"
#include "formats/area_scene.h"
#include "formats/scenario_state.h"
#include "formats/scx.h"
#include "formats/three_do.h"
#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/scene/asset_sources.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_objects.h"
#include "game/scene/scene_slots.h"
#include "game/script/tag_characters.h"
#include "game/script/world.h"
#include "vm/opcode_table.h"
#include "vm/tag_vm.h"

namespace {

using namespace velmora;
using namespace velmora::game;

// Source serves only this area id; any other id gets an error.
constexpr std::uint32_t kArea = 0;

// Reads past the end give 0, so any input length runs to completion.
class Input {
public:
    explicit Input(std::span<const std::uint8_t> data) : data_(data) {}
    bool empty() const { return at_ >= data_.size(); }
    std::uint8_t byte() { return at_ < data_.size() ? data_[at_++] : 0; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
    // The first word read fills the upper 16 bits and the second word the lower 16.
    std::int32_t wide() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(word()) << 16 | word()); }
    // A small number, often -1 or at the edge of a table.
    std::int32_t pick() {
        static constexpr std::array<std::int32_t, 16> kEdges = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 47, 48, 49, 99, 100, -2, 0x3FFF};
        const std::uint8_t b = byte();
        // With the high bit set, the low nibble picks an edge value, so 0x81 gives 0 and 0x8F
        // gives 0x3FFF; otherwise the result is the low six bits, so 0x45 gives 5.
        return (b & 0x80) != 0 ? kEdges[b & 0x0F] : b & 0x3F;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
};

// Stores the value low byte first.
void putU16(std::array<std::uint8_t, formats::ScenarioState::kSize>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void putU32(std::array<std::uint8_t, formats::ScenarioState::kSize>& b, std::size_t at, std::uint32_t v) {
    putU16(b, at, static_cast<std::uint16_t>(v));
    putU16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// A state of 64 variables, 8 areas and 64 entries in each bit section.
formats::ScenarioState makeState() {
    std::array<std::uint8_t, formats::ScenarioState::kSize> block{};
    const std::array<std::uint32_t, 6> counts = {64, 8, 64, 64, 64, 64};
    // Sections start at 1420 and lie back to back; each section's start goes at 8 + 4s as 32 bits
    // and its count at 32 + 2s as 16 bits.
    std::uint32_t start = 1420;
    for (std::size_t s = 0; s < counts.size(); ++s) {
        const std::uint32_t n = counts[s];
        putU32(block, 8 + 4 * s, start);
        putU16(block, 32 + 2 * s, static_cast<std::uint16_t>(n));
        switch (s) {
            // 64 variables of 4 bytes take 256 bytes, so the next section starts at 1676.
            case 0: start += n * 4; break;
            // 8 areas of 2 bytes take 16 bytes, already a multiple of 4, giving 1692.
            case 1: start += (n * 2 + 3) & ~3u; break;
            // 64 two-bit entries take 16 bytes, giving 1708.
            case 2: start += (((n * 2 + 7) / 8) + 3) & ~3u; break;
            case 3:
            // 64 one-bit entries take 8 bytes each time, giving 1716 and then 1724.
            case 4: start += (((n + 7) / 8) + 3) & ~3u; break;
            // The last section is not padded to 4 bytes.
            default: start += (n + 7) / 8; break;
        }
    }
    auto parsed = formats::ScenarioState::fromBuffer(block);
    formats::ScenarioState state = std::move(parsed.value());
    // Every one of the 8 areas gets scene -1.
    for (int area = 0; area < 8; ++area) state.setAreaScene(area, -1);
    return state;
}

// Each parent must appear earlier in the list. Roots are chained through nextSibling, with the
// first root as topNode, and each child is put in front of its parent's earlier children. For
// example, Corps, then Tete under 0, then Maing under 0 gives Corps a firstChild of 2 and Maing a
// nextSibling of 1.
std::shared_ptr<const formats::ThreeDoModel> makeModel(std::initializer_list<std::pair<const char*, std::int32_t>> nodes) {
    auto m = std::make_shared<formats::ThreeDoModel>();
    std::int32_t lastRoot = -1;
    for (const auto& [name, parent] : nodes) {
        const auto index = static_cast<std::int32_t>(m->nodes.size());
        formats::Node node;
        node.name = name;
        node.parent = parent;
        m->nodes.push_back(node);
        if (parent < 0) {
            if (lastRoot < 0) {
                m->topNode = index;
            } else {
                m->nodes[static_cast<std::size_t>(lastRoot)].nextSibling = index;
            }
            lastRoot = index;
        } else {
            formats::Node& p = m->nodes[static_cast<std::size_t>(parent)];
            m->nodes.back().nextSibling = p.firstChild;
            p.firstChild = index;
        }
    }
    return m;
}

// Every request ignores the name asked for; the script is the one shared pointer, and each model
// call builds a new model.
class Assets : public ScxSource, public DecorSource, public PersoModelSource, public ObjectModelSource {
public:
    std::shared_ptr<const formats::Scx> script;
    ScxResult scx(std::string_view) override { return script; }
    ModelResult decor(std::string_view) override { return makeModel({{"floor", -1}}); }
    ModelResult model(std::string_view) override { return makeModel({{"Corps", -1}, {"Tete", 0}, {"Maing", 0}}); }
    ModelResult object(std::string_view) override { return makeModel({{"box", -1}, {"tir", 0}}); }
};

// Only kArea yields the record, and every scene request fails.
class Source : public SceneSource {
public:
    std::shared_ptr<formats::Area> record;
    Result<std::shared_ptr<formats::Area>> area(std::uint32_t id) override {
        if (id != kArea) return Error{"fuzz: no area"};
        return record;
    }
    Result<std::shared_ptr<formats::Scene>> scene(std::int32_t) override { return Error{"fuzz: no scene"}; }
};

// Each instruction's opcode is picked from these 27 numbers; vm::kOpcodes gives the operand
// signature for each.
constexpr std::array<std::uint8_t, 27> kCharacterOpcodes = {46, 54, 56, 59, 60, 66, 67, 68, 69, 73, 75, 76, 77, 78,
                                                            79, 86, 90, 91, 93, 98, 104, 105, 127, 129, 130, 138, 139};

// One instruction of a character opcode with operands from the input; a 'v' operand may
// also name one of the context's locals.
void emit(Input& in, std::vector<std::uint8_t>& code) {
    const std::uint8_t op = kCharacterOpcodes[in.byte() % kCharacterOpcodes.size()];
    code.push_back(op);
    // There is one operand per signature letter: a 'b' operand is one byte, and any other is two
    // bytes, low byte first.
    for (const char letter : vm::kOpcodes[op].signature) {
        const std::uint8_t choice = in.byte();
        // The choice byte is read for every operand, including non-'v' ones; for example, a 'v'
        // operand with choice 7 becomes 0x4001.
        const auto value = static_cast<std::uint16_t>(letter == 'v' && choice < 24 ? 0x4000 + choice % 3 : in.pick());
        if (letter == 'b') {
            code.push_back(static_cast<std::uint8_t>(value));
        } else {
            code.push_back(static_cast<std::uint8_t>(value));
            code.push_back(static_cast<std::uint8_t>(value >> 8));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(std::span<const std::uint8_t>(data, size));

    World world(makeState());
    vm::TagVm machine(world);
    Assets assets;
    Source source;
    SceneGraph graph(assets, nullptr);
    SceneSlots slots(source, world.state, machine, &graph);
    PersoSystem persos(graph, slots, world.state, assets);
    CharacterHost host;
    CharacterUpdater updater(persos, host);
    SceneObjects objects(graph, slots, world.state, assets);
    // The installation path does not exist, so anything that reads game files from it will not
    // find them.
    const GameFiles files{"/nonexistent-velmora-fuzz-installation"};
    TagCharacters characters(files, slots, graph, persos, updater, world.state);
    // These links are set only after every part is built, since the parts refer to one another.
    world.slots = &slots;
    world.characters = &characters;
    characters.objects = &objects;
    graph.decorSource = &assets;
    graph.persoHooks = &persos;
    graph.objectHooks = &objects;
    // The statistic hook does nothing, so changes to statistics have no effect beyond the state.
    characters.statHook = [](int, int, int) {};

    // The scene script: four objects, some with camera editings.
    formats::Scx script;
    for (std::int16_t id = 0; id < 4; ++id) {
        formats::ScxObject object;
        object.id = id;
        object.name = "object" + std::to_string(id);
        // The first editing of each object is 0 or 1 at random.
        object.editings[0] = static_cast<std::uint8_t>(in.byte() & 1);
        script.objects.push_back(object);
    }
    assets.script = std::make_shared<const formats::Scx>(std::move(script));

    // The area: its tables from the input.
    auto record = std::make_shared<formats::Area>();
    record->decorName = "DECOR";
    record->scriptName = "SCRIPT";
    // There are 1 to 8 rows, and each row adds one spawn, one character record, one placement and
    // one short key, so the four tables always have the same length.
    const int rows = 1 + in.byte() % 8;
    for (int i = 0; i < rows; ++i) {
        formats::SceneSpawn spawn;
        spawn.slot = static_cast<std::int16_t>(in.pick());
        spawn.persoId = static_cast<std::int16_t>(in.pick());
        spawn.position = {in.wide(), in.wide(), in.wide()};
        spawn.angle = static_cast<std::int16_t>(in.word());
        spawn.value = static_cast<std::uint16_t>(in.pick());
        record->spawns.push_back(spawn);
        std::vector<std::uint8_t> raw(formats::kPersoRecordSize);
        // The record starts zero-filled, and a random byte is written every 1 to 64 bytes.
        for (std::size_t b = 0; b < raw.size(); b += 1 + in.byte() % 64) raw[b] = in.byte();
        formats::ScenePerso perso = formats::decodePersoFields(raw);
        perso.id = static_cast<std::int16_t>(in.pick());
        if ((in.byte() & 1) != 0) {
            perso.textOffsets[0] = 1;
            // The text is 0 to 511 'x' characters: the first byte, plus 256 when the next byte is
            // odd.
            perso.rawTexts[0].assign(in.byte() + (in.byte() & 1) * 256u, 'x');
        }
        record->persos.push_back(perso);
        formats::ScenePlacement placement;
        placement.slot = static_cast<std::int16_t>(in.pick());
        placement.objectId = static_cast<std::int16_t>(in.pick());
        placement.flag = static_cast<std::uint16_t>(in.pick());
        record->placements.push_back(placement);
        formats::SceneShortKey key;
        key.address = static_cast<std::int16_t>(in.pick());
        key.position = {in.wide(), in.wide(), in.wide()};
        record->shortKeys.push_back(key);
    }
    source.record = record;
    (void)slots.loadArea(kArea, 0);
    // The same area record is loaded into the graph twice, with first arguments 1 and 2.
    graph.loadAssets(1, 0, kArea, *record, nullptr);
    graph.loadAssets(2, 0, kArea, *record, nullptr);
    // Each of the first 64 two-bit flags gets a value from 0 to 3.
    for (int i = 0; i < 64; ++i) (void)world.state.setTwoBitFlag(i, in.byte() & 3);

    // Characters and objects in the scene.
    const int loaded = in.byte() % 6;
    for (int i = 0; i < loaded; ++i) {
        const std::int32_t slot = in.pick();
        // Only slots 0 to 99 reach characterIds; the rest are skipped.
        if (slot < 0 || slot >= 100) continue;
        slots.characterIds[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(in.pick());
        persos.load(slot, "BODY", -1);
        if ((in.byte() & 1) != 0) persos.attach(slot);
    }
    if ((in.byte() & 1) != 0) persos.activate(in.pick());
    const int placed = in.byte() % 6;
    for (int i = 0; i < placed; ++i) {
        const std::int32_t slot = in.pick();
        // loadModelInEntry receives any picked slot, but objectIds is written only when the load
        // succeeds and the slot is below 50.
        if (objects.loadModelInEntry(slot, "BOX", 0, true) && slot < 50) {
            slots.objectIds[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(in.pick());
        }
    }

    // Scripts and direct calls, in turns.
    while (!in.empty()) {
        const std::uint8_t what = in.byte();
        // Bytes below 160 run a script of 1 to 8 instructions; the others make a direct call
        // chosen by the byte modulo 8.
        if (what < 160) {
            std::vector<std::uint8_t> code;
            const int count = 1 + what % 8;
            for (int i = 0; i < count; ++i) emit(in, code);
            // Every generated program ends with byte 3.
            code.push_back(3);
            const auto shared = std::make_shared<std::vector<std::uint8_t>>(std::move(code));
            // The first argument is 0, 1 or 2; if no context can be created, the whole loop stops.
            vm::TagContext* context = machine.createContext(in.byte() % 3, *shared, 0, 0, 0, shared);
            if (context == nullptr) break;
            context->waitState = vm::TagWaitState::Running;
            context->hasLocals = true;
            // The three locals are what 'v' operands from 0x4000 to 0x4002 refer to.
            context->locals = {static_cast<std::int16_t>(in.word()), static_cast<std::int16_t>(in.word()),
                               static_cast<std::int16_t>(in.pick())};
            // At most 10 runs of 256 each, so a script that keeps running cannot hang the fuzzer.
            for (int step = 0; step < 10 && context->waitState == vm::TagWaitState::Running; ++step) {
                (void)machine.run(*context, 256);
            }
            // The context is freed after each script, so contexts do not build up across turns.
            machine.freeContext(context);
            continue;
        }
        // The slot comes from pick(), so -1, -2, 99, 100 and 0x3FFF all reach the calls below.
        const std::int32_t slot = in.pick();
        switch (what % 8) {
            case 0: (void)characters.getCharacterStat(slot, in.pick(), in.wide()); break;
            case 1: (void)characters.setCharacterStat(slot, in.pick(), in.wide()); break;
            case 2: (void)characters.fireProfile(slot, in.wide()); break;
            case 3: (void)characters.characterStatText(slot, in.pick()); break;
            case 4:
                characters.applyInventoryStatModifiers(slot, in.word(), in.word(), in.word(),
                                                       static_cast<std::int16_t>(in.word()),
                                                       static_cast<std::int16_t>(in.word()));
                break;
            case 5: (void)characters.loadAnimBank(slot, in.pick()); break;
            case 6: (void)characters.loadTagCharacterModelBank(slot); break;
            // Both 7 and any value the other cases do not catch land here; this case calls
            // swapAndFrameCamera.
            default:
                (void)characters.swapAndFrameCamera(slot, static_cast<std::int16_t>(in.pick()),
                                                    static_cast<std::int16_t>(in.word()),
                                                    static_cast<std::uint32_t>(in.pick()), in.pick(), "Fuzz");
                break;
        }
    }
    return 0;
}
