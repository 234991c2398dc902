#pragma once

// A world with everything the tag character opcodes reach: the tag machine and the world
// host, two scene slots over records held in memory, the scene graph with its decor
// entries, the character slots with their updater and host, the scene objects, and an
// installation folder for move graphs. Scripts are assembled with the test kit and run
// through the machine, so every opcode goes the whole way from bytecode to its effect.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_files.h"
#include "formats/area_scene.h"
#include "formats/ctl.h"
#include "game/characters/animation_state.h"
#include "game/characters/character_control.h"
#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_objects.h"
#include "game/scene/scene_slots.h"
#include "game/script/tag_characters.h"
#include "game/script/world.h"
#include "tests/game/scene/scene_graph_fixtures.h"
#include "tests/support/byte_writer.h"
#include "tests/support/ctl_builder.h"
#include "tests/support/scene_model_builder.h"
#include "tests/support/scene_world_builder.h"
#include "tests/support/tag_assembler.h"
#include "tests/support/temp_dir.h"
#include "vm/tag_vm.h"

namespace velmora::game::testfix {

// Character models by file name.
class MemoryPersoModels : public PersoModelSource {
public:
    std::map<std::string, std::shared_ptr<const formats::ThreeDoModel>, std::less<>> files;
    ModelResult model(std::string_view name) override {
        const auto found = files.find(name);
        if (found == files.end()) return Error{"Memory: no model " + std::string(name)};
        return found->second;
    }
};

// Keeps the camera requests and head-up display notices it is given.
class RecordingCharacterHost : public CharacterHost {
public:
    std::vector<CameraModeRequest> cameraRequests;
    std::vector<std::array<int, 3>> gauges;

    void setCameraMode(const CameraModeRequest& request) override { cameraRequests.push_back(request); }
    void hudGaugesChanged(int statistic, int first, int second) override {
        gauges.push_back({statistic, first, second});
    }
};

// A 276-byte character record: its id, display name, three move graph names and
// everything else zero.
inline formats::ScenePerso characterRecord(std::int16_t id, const std::array<std::string, 3>& banks = {}) {
    testkit::ByteWriter w;
    w.zeros(8).fixed("Name" + std::to_string(id), 32).padTo(72);
    for (const std::string& bank : banks) w.fixed(bank, 9);
    w.padTo(272).i16(id).padTo(276);
    return formats::decodePersoFields(w.take());
}

// A move graph file: one table whose single move is a start move, or is not. The move
// plays a bank of 8 frames on track 0, the root track of the test models.
inline std::vector<std::uint8_t> moveGraphFile(bool withStartMove) {
    testkit::CtlBuilder::Move move;
    move.id = 10;
    move.name = "Stand";
    move.flags = withStartMove ? formats::kCtlMoveStart : 0u;
    move.bank = testkit::AnimBankBuilder()
                    .frameCount(8)
                    .track(0, "root", std::vector<std::array<float, 3>>(9, {0.0f, 0.0f, 0.0f}),
                           std::vector<std::array<float, 4>>(9, {1.0f, 0.0f, 0.0f, 0.0f}))
                    .build();
    return testkit::CtlBuilder().table({1, 1, "Stand", {move}}).build();
}

struct TagCharactersRig {
    static constexpr std::uint32_t kArea = 5;
    static constexpr std::uint32_t kOtherArea = 6;

    testkit::TempDir install;
    GameFiles files{install.path()};
    World world{testkit::liveState()};
    formats::ScenarioState& state = world.state;
    vm::TagVm vm{world};
    testkit::MemorySceneSource records;
    fixtures::MemoryScripts scripts;
    fixtures::MemoryDecors decors;
    fixtures::MemoryObjectModels objectModels;
    MemoryPersoModels persoModels;
    SceneGraph graph{scripts, nullptr};
    SceneSlots slots{records, world.state, vm, &graph};
    PersoSystem persos{graph, slots, world.state, persoModels};
    RecordingCharacterHost host;
    CharacterUpdater updater{persos, host};
    SceneObjects objects{graph, slots, world.state, objectModels};
    TagCharacters characters{files, slots, graph, persos, updater, world.state};

    TagCharactersRig() {
        world.slots = &slots;
        world.characters = &characters;
        characters.objects = &objects;
        graph.decorSource = &decors;
        graph.persoHooks = &persos;
        graph.objectHooks = &objects;
        slots.characterIds.fill(-1);
        slots.objectIds.fill(-1);
        decors.models["ROOM.3DO"] = fixtures::flatDecor({"floor"});
        persoModels.files["BODY.3DO"] = testkit::makeSharedModel({{"Corps"}, {"Tete", 0}, {"Maing", 0}});
    }

    // Puts an area record into a scene slot as a finished load leaves it, with its decor in
    // a scene entry of the graph.
    formats::Area& area(std::int32_t slot, std::uint32_t id) {
        SceneSlots::Slot& s = slots.slots[static_cast<std::size_t>(slot)];
        s.area = std::make_shared<formats::Area>(fixtures::areaRecord("ROOM"));
        s.areaId = static_cast<std::int32_t>(id);
        s.sceneId = -1;
        graph.loadAssets(1, slot, id, *s.area, nullptr);
        graph.loadAssets(2, slot, id, *s.area, nullptr);
        return *s.area;
    }

    // A character of id `id` loaded in `slot` with its model in the scene, standing at
    // `position` with its ground 10 inches below; its record joins the area in scene
    // slot `sceneSlot`.
    Perso& character(std::int32_t slot, std::int16_t id, std::int32_t sceneSlot = 0,
                     const std::array<std::string, 3>& banks = {}) {
        slots.characterIds[static_cast<std::size_t>(slot)] = id;
        if (formats::Area* record = slots.slots[static_cast<std::size_t>(sceneSlot)].area.get()) {
            record->persos.push_back(characterRecord(id, banks));
        }
        persos.load(slot, "BODY.3DO", -1);
        Perso& perso = persos.persos[static_cast<std::size_t>(slot)];
        perso.sphereMaxY = 10.0f;
        return perso;
    }

    // The spawn record of character `id` in the area of scene slot `sceneSlot`.
    formats::SceneSpawn& spawn(std::int16_t id, std::int16_t slot, std::int32_t sceneSlot = 0,
                               std::array<std::int32_t, 3> position = {}, std::int16_t angle = 0,
                               std::uint16_t flagBit = 0) {
        formats::Area& record = *slots.slots[static_cast<std::size_t>(sceneSlot)].area;
        formats::SceneSpawn s;
        s.slot = slot;
        s.persoId = id;
        s.position = position;
        s.angle = angle;
        s.value = flagBit;
        record.spawns.push_back(s);
        return record.spawns.back();
    }

    Perso& perso(std::int32_t slot) { return persos.persos[static_cast<std::size_t>(slot)]; }

    // Runs `script` (ended with EndTagScriptBlock here) in a fresh context of scene slot
    // `sceneSlot`: "" when it runs to its end, else the failure the machine reports.
    // Locals hold the operands that immediates cannot (TagAssembler::local).
    std::string run(testkit::TagAssembler script, std::uint8_t sceneSlot = 0,
                    std::optional<std::array<std::int16_t, 3>> locals = std::nullopt) {
        script.op("EndTagScriptBlock");
        auto code = std::make_shared<std::vector<std::uint8_t>>(script.bytes());
        vm::TagContext* context = vm.createContext(sceneSlot, *code, 0, 0, 0, code);
        if (context == nullptr) return "(no context)";
        context->waitState = vm::TagWaitState::Running;
        if (locals) {
            context->hasLocals = true;
            context->locals = *locals;
        }
        auto result = vm.run(*context, vm::kTagBudget);
        lastPoolSlot = context->poolSlot;
        lastWaitState = context->waitState;
        vm.freeContext(context);
        return result ? std::string() : result.error().message;
    }

    std::string run1(std::string_view opcode, std::int32_t a, std::uint8_t sceneSlot = 0) {
        testkit::TagAssembler script;
        script.op(opcode, a);
        return run(std::move(script), sceneSlot);
    }

    int variable(int index) { return world.state.getScenarioVariable(index).value(); }

    std::int32_t lastPoolSlot = -1;
    std::int16_t lastWaitState = 0;
};

}  // namespace velmora::game::testfix
