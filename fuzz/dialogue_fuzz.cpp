// Plays a dialogue record built from the input through the dialogue player, the tag
// machine, the world and the scenario engine: the entries' fields, texts, cameras and
// scripts come from the input, and so do the player's keys, the end of each voice and the
// calls of the speech morph. Scripts can load other dialogues (records of the same input)
// while an entry is in use. Any crash, hang or out-of-bounds access is a finding.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/game_files.h"
#include "formats/iam_container.h"
#include "fuzz/fuzz_support.h"
#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/scene/area_transition.h"
#include "game/scene/asset_sources.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_slots.h"
#include "game/script/dialogue.h"
#include "game/script/scenario_engine.h"
#include "game/script/scenario_zones.h"
#include "game/script/world.h"
#include "vm/tag_vm.h"

namespace {

using namespace velmora;
using namespace velmora::game;
using velmora::fuzzing::Choices;

// Entry and camera table widths; makeRecord writes entry fields up to byte 62 and camera fields up
// to byte 35 within them.
constexpr std::size_t kEntrySize = 64;
constexpr std::size_t kCameraSize = 44;
// At most 24 player steps per input.
constexpr int kSteps = 24;

// Writes little-endian.
void putU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Low half first, then high half.
void putU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    putU16(b, at, static_cast<std::uint16_t>(v));
    putU16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// A record whose header counts fit the input: entries and cameras are the input's bytes,
// and every offset field points somewhere inside the record, so most inputs parse and the
// player gets to run them. Entry ids, next entries and camera keys stay small so that
// entries and cameras are found.
std::vector<std::uint8_t> makeRecord(std::span<const std::uint8_t> data, Choices& choices) {
    // One to four entries and zero to three cameras.
    const std::size_t entries = 1 + choices.next(4);
    const std::size_t cameras = choices.next(4);
    // An 8-byte header plus both tables; with 2 entries and 1 camera that is 8 + 128 + 44 = 180
    // bytes.
    const std::size_t tables = 8 + kEntrySize * entries + kCameraSize * cameras;
    std::vector<std::uint8_t> record(tables, 0);
    // The input follows the tables with a zero byte after it, and is also copied over the tables
    // themselves, so table bytes start as input bytes before the chosen fields overwrite them.
    record.insert(record.end(), data.begin(), data.end());
    record.push_back(0);
    for (std::size_t i = 8; i < tables && i - 8 < data.size(); ++i) record[i] = data[i - 8];
    putU16(record, 2, static_cast<std::uint16_t>(entries));
    // The camera count is written at both 4 and 6.
    putU16(record, 4, static_cast<std::uint16_t>(cameras));
    putU16(record, 6, static_cast<std::uint16_t>(cameras));
    const auto start = static_cast<std::uint32_t>(tables);
    // Equals the input length plus one for the trailing zero, so it is never 0; with empty input
    // every offset points at that zero.
    const auto span = static_cast<std::uint32_t>(record.size()) - start;
    auto inside = [&] { return start + choices.next(span); };
    // Gives low to low+count-1; negative values wrap in the 16-bit field, so -2 is stored as
    // 0xFFFE.
    auto small = [&](int low, std::uint32_t count) {
        return static_cast<std::uint16_t>(low + static_cast<int>(choices.next(count)));
    };
    for (std::size_t e = 0; e < entries; ++e) {
        const std::size_t at = 8 + kEntrySize * e;
        // Eight offsets per entry, each zero one time in three.
        for (std::size_t k = 0; k < 8; ++k) putU32(record, at + 4 * k, choices.next(3) == 0 ? 0 : inside());
        putU32(record, at + 32, inside());
        for (std::size_t k = 0; k < 4; ++k) putU16(record, at + 36 + 2 * k, small(-2, 6));
        putU16(record, at + 44, small(0, 5));
        for (std::size_t k = 0; k < 4; ++k) putU16(record, at + 56 + 2 * k, small(-1, 5));
    }
    for (std::size_t c = 0; c < cameras; ++c) {
        const std::size_t at = 8 + kEntrySize * entries + kCameraSize * c;
        putU16(record, at + 24, static_cast<std::uint16_t>(choices.next(4)));
        putU16(record, at + 32, static_cast<std::uint16_t>(choices.next(8)));
        putU16(record, at + 34, static_cast<std::uint16_t>(choices.next(8)));
    }
    return record;
}

// Two records of the input in a container held in memory.
formats::IamContainer makeContainer(std::span<const std::uint8_t> data, Choices& choices) {
    // An odd size leaves the extra byte to the second record.
    const std::size_t half = data.size() / 2;
    formats::IamContainer container;
    for (std::span<const std::uint8_t> part : {data.first(half), data.subspan(half)}) {
        const std::vector<std::uint8_t> record = makeRecord(part, choices);
        // The offset is taken before the bytes are appended, so each entry points at its own
        // record.
        container.entries.push_back(formats::IamEntry{static_cast<std::uint32_t>(container.bytes.size()),
                                                      static_cast<std::uint32_t>(record.size())});
        container.bytes.insert(container.bytes.end(), record.begin(), record.end());
    }
    return container;
}

// Every area and scene request fails, so nothing beyond the dialogue data is loaded.
class NoScenes : public SceneSource {
public:
    Result<std::shared_ptr<formats::Area>> area(std::uint32_t) override { return Error{"fuzz: no area"}; }
    Result<std::shared_ptr<formats::Scene>> scene(std::int32_t) override { return Error{"fuzz: no scene"}; }
};

// Forwards the engine's end and load requests to the dialogue, which must be set before the engine
// runs scripts.
class SessionHost : public ScenarioEngine::Host {
public:
    Dialogue* dialogue = nullptr;
    void endDialogue() override { dialogue->finish(); }
    void loadDialogue(int n) override { (void)dialogue->load(n); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first four bytes seed the choices, little-endian.
    if (size < 4) return 0;
    Choices choices(static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                    static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24);
    const std::span<const std::uint8_t> input(data + 4, size - 4);

    const GameFiles files{"/nonexistent-velmora-install"};
    World world{fuzzing::makeScenarioState()};
    vm::TagVm vm{world};
    NoScenes sceneSource;
    GameScxSource scxSource{files};
    SceneGraph graph{scxSource, nullptr};
    SceneSlots slots{sceneSource, world.state, vm, &graph};
    GamePersoModelSource models{files};
    PersoSystem persos{graph, slots, world.state, models};
    CharacterHost characterHost;
    CharacterUpdater updater{persos, characterHost};
    Dialogue dialogue{files, slots, graph, persos, updater, vm};
    AreaTransition transition{vm, slots};
    ScenarioZones zones;
    SessionHost sessionHost;
    ScenarioEngine engine{world, vm, slots, transition, zones, &sessionHost};
    // The world is wired to the slots, transition and engine only after all are built.
    world.slots = &slots;
    world.transition = &transition;
    world.hooks = &engine;
    sessionHost.dialogue = &dialogue;
    dialogue.onEnd = [&] { engine.endDialogue(); };
    // Gives -1 to 100.
    dialogue.controlledCharacter = [&] { return static_cast<int>(choices.next(102)) - 1; };
    dialogue.startVoice = [&](int, const std::string&) { return choices.next(2) == 0; };
    dialogue.subtitlesOn = [&] { return choices.next(2) == 0; };
    // The width is the text length times 0 to 39.
    dialogue.measureText = [&](int, int, int, int, const std::string& text) {
        return static_cast<int>(text.size() * choices.next(40));
    };

    persos.persos[0].state = kPersoLoaded;
    persos.persos[0].mode = 1;
    persos.playerSlot = 0;
    slots.characterIds[3] = 0;
    dialogue.container = makeContainer(input, choices);
    // Loads record 0 or 1; a record that fails to parse ends the run.
    if (!dialogue.load(static_cast<int>(choices.next(2))).ok()) return 0;

    constexpr std::array<std::uint32_t, 6> kKeys = {0, 0x04, 0x08, 0x10, 0x01, 0x1C};
    // Stops once the menu state returns to 0, or after 24 steps.
    for (int step = 0; step < kSteps && updater.menuState != 0; ++step) {
        const int state = updater.menuState;
        const std::uint32_t key = kKeys[choices.next(kKeys.size())];
        if (choices.next(3) == 0) updater.dialogueLatch = static_cast<std::uint8_t>(choices.next(2));
        // States 1, 3 and 6 get no key; 2, 7 and 8 are all passed as state 2 with the key; any
        // other state is passed as it is with the key.
        switch (state) {
            case 1:
            case 3:
            case 6: dialogue.update(state, 0); break;
            case 2:
            case 7:
            case 8: dialogue.update(2, key); break;
            case 4:
            case 5: dialogue.update(state, key); break;
            default: dialogue.update(state, key); break;
        }
        // A random character from index 0 to 99 is reset if it is in mode 5.
        Perso& speaker = persos.persos[static_cast<std::size_t>(choices.next(100))];
        if (speaker.mode == 5) dialogue.reinitCharacterSceneState(speaker);
    }
    // Ends the dialogue whatever state the steps left it in.
    dialogue.finish();
    return 0;
}
