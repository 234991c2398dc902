// Runs arbitrary bytecode as the scripts of two areas and a linked scene through the world
// host, the scene slots, the area transition and the object lists, across several frames
// with area loads that wait on the scene side, scene transitions and event scripts. Every
// operand of every world opcode comes from the input, so list numbers, slot numbers, ids
// and variables take any value. Any crash, hang or out-of-bounds access is a finding.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/game_files.h"
#include "formats/area_scene.h"
#include "formats/scenario_state.h"
#include "fuzz/fuzz_support.h"
#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/combat/duel.h"
#include "game/combat/nav_map.h"
#include "game/combat/shooter.h"
#include "game/scene/area_transition.h"
#include "game/scene/asset_sources.h"
#include "game/crowd/passer_system.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_objects.h"
#include "game/scene/scene_slots.h"
#include "game/script/tag_characters.h"
#include "game/script/world.h"

namespace {

using namespace velmora;
using namespace velmora::game;
using fuzzing::Choices;

// The shared state, with the object lists emptied.
formats::ScenarioState makeState() {
    formats::ScenarioState state = fuzzing::makeScenarioState();
    // Lists 0 to 2, 256 entries each, all set to -1.
    for (int list = 0; list < 3; ++list) {
        for (std::size_t i = 0; i < 256; ++i) state.setObjectSlot(list, i, -1);
    }
    return state;
}

// Scene source whose areas 0 to 3 and scenes 0 to 3 all carry the input bytes as their code. Every
// call builds a new record from Choices, so two loads of the same id can differ.
class FuzzSource : public SceneSource {
public:
    FuzzSource(std::span<const std::uint8_t> code, Choices& choices) : code_(code.begin(), code.end()), choices_(choices) {}

    Result<std::shared_ptr<formats::Area>> area(std::uint32_t id) override {
        if (id > 3) return Error{"fuzz: no area"};
        auto record = std::make_shared<formats::Area>();
        fill(*record);
        record->music = static_cast<std::int16_t>(choices_.next(4));
        return record;
    }
    Result<std::shared_ptr<formats::Scene>> scene(std::int32_t id) override {
        if (id < 0 || id > 3) return Error{"fuzz: no scene"};
        auto record = std::make_shared<formats::Scene>();
        fill(*record);
        return record;
    }

private:
    // From 0 to the code size: 100 bytes give 0 to 100.
    std::uint32_t offset() { return choices_.next(static_cast<std::uint32_t>(code_.size()) + 1); }

    void fill(formats::Scene& record) {
        record.bytes = code_;
        record.entryScript = offset();
        // Events start at 0 and step by 1 to 6 while below 30, giving 5 to 30 addresses.
        for (std::int16_t event = 0; event < 30; event += static_cast<std::int16_t>(1 + choices_.next(6))) {
            record.addresses.push_back(formats::SceneAddress{offset(), event, 0});
        }
        // Three of each record kind, with slots and ids drawn partly outside their lists: spawn
        // slots -5 to 104, placement slots -3 to 52.
        for (int i = 0; i < 3; ++i) {
            formats::CameraRecord camera;
            camera.id = static_cast<std::int16_t>(choices_.next(8));
            camera.mode = static_cast<std::int16_t>(choices_.next(6));
            record.cameras.push_back(camera);
            formats::SceneSpawn spawn;
            spawn.slot = static_cast<std::int16_t>(static_cast<int>(choices_.next(110)) - 5);
            spawn.persoId = static_cast<std::int16_t>(choices_.next(8));
            record.spawns.push_back(spawn);
            formats::SceneZone zone;
            zone.tag = static_cast<std::int16_t>(choices_.next(8));
            record.zones.push_back(zone);
            formats::ScenePerso perso = formats::decodePersoFields(
                std::vector<std::uint8_t>(formats::kPersoRecordSize, static_cast<std::uint8_t>(choices_.next(256))));
            perso.id = static_cast<std::int16_t>(choices_.next(8));
            record.persos.push_back(perso);
            formats::ScenePlacement placement;
            placement.slot = static_cast<std::int16_t>(static_cast<int>(choices_.next(56)) - 3);
            placement.objectId = static_cast<std::int16_t>(choices_.next(8));
            placement.flag = static_cast<std::uint16_t>(choices_.next(70));
            record.placements.push_back(placement);
            formats::SceneShortKey key;
            key.address = static_cast<std::int16_t>(choices_.next(8));
            record.shortKeys.push_back(key);
        }
    }

    std::vector<std::uint8_t> code_;
    Choices& choices_;
};

// Scene hooks in which assets count as loaded two times in three, the async file type is -1 to 2,
// and the perso id is the slot itself.
class FuzzHooks : public SceneHooks {
public:
    explicit FuzzHooks(Choices& choices) : choices_(choices) {}
    bool assetsLoaded() override { return choices_.next(3) != 0; }
    std::int32_t asyncFileType() override { return static_cast<std::int32_t>(choices_.next(4)) - 1; }
    bool objectHasPlayerSlotFlags(std::int32_t, std::int32_t) override { return choices_.next(2) == 0; }
    std::int16_t persoIdBySlot(std::int32_t slot) override { return static_cast<std::int16_t>(slot); }

private:
    Choices& choices_;
};

// The character side has no models or scripts to load: every character stays free, and
// the character opcodes run on the records and slot tables alone.
class NoAssets : public ScxSource, public PersoModelSource, public ObjectModelSource {
public:
    // Every script and model load fails.
    ScxResult scx(std::string_view) override { return Error{"fuzz: no script"}; }
    ModelResult model(std::string_view) override { return Error{"fuzz: no model"}; }
    ModelResult object(std::string_view) override { return Error{"fuzz: no model"}; }
};

class FuzzListener : public World::Listener {
public:
    explicit FuzzListener(Choices& choices) : choices_(choices) {}
    void zonesChanged() override {}
    // Camera ids and presentation operands are added into sink_.
    void cameraCut(const CameraCut& cut) override {
        if (cut.camera != nullptr) sink_ += cut.camera->id;
    }
    void cameraShake(float, int) override {}
    bool presentation(std::uint16_t, std::span<const std::int32_t> operands, const vm::TagContext&) override {
        for (std::int32_t v : operands) sink_ += v;
        // Half the presentations report true.
        return choices_.next(2) == 0;
    }
    void startPersoAnimation(std::uint32_t, int) override {}
    bool showI2DBitmap(int, int, int, int) override { return true; }
    bool insertBestTime(int, int, int) override { return false; }

private:
    Choices& choices_;
    std::int64_t sink_ = 0;
};

}  // namespace

// Header layout: byte 0 holds the behaviour bits, bytes 1 to 3 a 24-bit seed, and the rest is the
// bytecode every area and scene runs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 4;
    if (size < kHeader) return 0;
    const std::uint8_t behaviour = data[0];
    Choices choices(static_cast<std::uint32_t>(data[1]) << 16 | static_cast<std::uint32_t>(data[2]) << 8 | data[3]);
    const std::span<const std::uint8_t> code(data + kHeader, size - kHeader);

    World world(makeState());
    // The tag machine takes the world as its host; slots, transition and the character systems are
    // built over it in order.
    vm::TagVm machine(world);
    FuzzSource source(code, choices);
    FuzzHooks hooks(choices);
    SceneSlots slots(source, world.state, machine, &hooks);
    AreaTransition transition(machine, slots);
    FuzzListener listener(choices);
    NoAssets assets;
    const GameFiles files{"/nonexistent-velmora-fuzz-installation"};
    SceneGraph graph(assets, nullptr);
    PersoSystem persos(graph, slots, world.state, assets);
    CharacterHost characterHost;
    CharacterUpdater updater(persos, characterHost);
    TagCharacters characters(files, slots, graph, persos, updater, world.state);
    Duel duel;
    SceneObjects sceneObjects(graph, slots, world.state, assets);
    NavMap navMap;
    PasserSystem passers(files, assets, persos.bodies);
    Shooter shooter(persos, updater, characters, slots, navMap, passers, sceneObjects);
    // The world keeps raw pointers to subsystems declared after it. They are destroyed before it,
    // after the last use here.
    world.slots = &slots;
    world.transition = &transition;
    world.listener = &listener;
    world.characters = &characters;
    world.duel = &duel;
    world.shooter = &shooter;
    std::uint32_t gameClock = 0;
    // The timer clock reads gameClock by reference and so sees each frame's 166 step.
    world.timerClock = [&gameClock] { return gameClock; };
    // Thirty-two fixed headers built on first call: id 20 gives values 20, 5, 0 and four zeros.
    // Ids outside 0 to 31 give null.
    world.lists.headerOf = [](std::int32_t id) -> const ObjectLists::Header* {
        static std::array<ObjectLists::Header, 32> catalogue = [] {
            std::array<ObjectLists::Header, 32> all{};
            for (std::size_t i = 0; i < all.size(); ++i) {
                all[i].values = {static_cast<std::int16_t>(i), static_cast<std::int16_t>(i % 15),
                                 static_cast<std::int16_t>(i % 4), 0, 0, 0, 0};
            }
            return all;
        }();
        return id >= 0 && id < 32 ? &catalogue[static_cast<std::size_t>(id)] : nullptr;
    };
    world.lists.absorb = [](const ObjectLists::Header&) {};
    // Lists 0, 1 and 2 get 18, 256 and 9 entries.
    world.lists.recount(0, 18);
    world.lists.recount(1, 256);
    world.lists.recount(2, 9);

    (void)slots.loadArea(0, 0);
    // Bit 0x01 chooses a budget of 64 instead of 4096.
    const std::uint64_t budget = (behaviour & 0x01) != 0 ? 64 : 4096;
    // Each of eight frames requests the active slot's load and advances and runs every pool slot,
    // fetched again before each call. It then ends the frame, applies the optional steps and moves
    // the clocks.
    for (int frame = 0; frame < 8; ++frame) {
        (void)slots.loadSlotAsync(slots.activeSlot);
        for (std::size_t i = 0; i < vm::kTagPoolSize; ++i) {
            if (vm::TagContext* c = machine.slot(i)) machine.advance(*c);
            if (vm::TagContext* c = machine.slot(i)) (void)machine.run(*c, budget);
        }
        (void)transition.endOfFrame();
        // Bit 0x02 requests scene -1 to 32 each frame, against scenes 0 to 3.
        if ((behaviour & 0x02) != 0) (void)transition.transitionScene(static_cast<std::int32_t>(choices.next(34)) - 1);
        // Bit 0x04 adds a zone with values drawn from 0 to 29, -1 to 1 and -10 to 109.
        if ((behaviour & 0x04) != 0) {
            (void)slots.addZone(static_cast<std::int32_t>(choices.next(30)), static_cast<std::int32_t>(choices.next(3)) - 1,
                                static_cast<std::int32_t>(choices.next(120)) - 10);
        }
        // With bit 0x08, the active slot switches to 0 to 3 once, at frame 4.
        if ((behaviour & 0x08) != 0 && frame == 4) (void)slots.switchActiveSlot(static_cast<std::int32_t>(choices.next(4)));
        if ((behaviour & 0x10) != 0) {
            // Bit 0x10 adds param 3 to a random pool slot, if it is occupied.
            if (vm::TagContext* c = machine.slot(choices.next(vm::kTagPoolSize))) machine.addParam(*c, 3);
        }
        // With bit 0x20, clockNow grows 30000 per frame instead of 33.
        world.clockNow += (behaviour & 0x20) != 0 ? 30000 : 33;
        gameClock += 166;
        (void)world.timer.frame(gameClock);
    }
    return 0;
}
