/*
 * Builds a scenario engine on a real world, tag machine, scene slots, area transition and zone
 * set, and lets tests put records straight into slots and read back what happened. The hosts
 * record each request as a string or a zone tag, and answer queries from plain flags that the test
 * sets. countingScripts assembles tag code in which each entry adds 1 to its own scenario
 * variable. A test reads that variable to learn how often the entry ran.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/area_scene.h"
#include "game/scene/area_transition.h"
#include "game/scene/scene_slots.h"
#include "game/script/scenario_engine.h"
#include "game/script/scenario_zones.h"
#include "game/script/world.h"
#include "tests/support/scene_world_builder.h"
#include "tests/support/tag_assembler.h"
#include "vm/tag_vm.h"

// A scenario engine over a real world, tag machine, scene slots, area transition and zones,
// with records put straight into the slots and hosts that note what they are asked.
namespace velmora::game::testfix {

using testkit::TagAssembler;

// Each action appends its name, followed by any arguments in decimal, to calls, so a test can
// compare the exact order of requests. Each query returns the flag of the same meaning.
// loadScenarioFromSave records the slot, then returns loadSucceeds.
class RecordingScenarioHost : public ScenarioEngine::Host {
public:
    std::vector<std::string> calls;
    bool demo = false;
    bool holds = false;
    bool shooting = false;
    bool combatComplete = false;
    bool loadSucceeds = true;

    bool demoMode() override { return demo; }
    bool playerHoldsObject() override { return holds; }
    bool playerShooting() override { return shooting; }
    bool playerCombatComplete() override { return combatComplete; }
    void triggerPersoAction() override { calls.push_back("triggerPersoAction"); }
    void startScreenFlash(std::uint32_t colour, int duration) override {
        calls.push_back("startScreenFlash " + std::to_string(colour) + " " + std::to_string(duration));
    }
    void seedScenarioStart() override { calls.push_back("seedScenarioStart"); }
    void loadScenarioStart() override { calls.push_back("loadScenarioStart"); }
    void endDialogue() override { calls.push_back("endDialogue"); }
    void loadDialogue(int dialogue) override { calls.push_back("loadDialogue " + std::to_string(dialogue)); }
    void swapActiveScene() override { calls.push_back("swapActiveScene"); }
    void freeScenarioData() override { calls.push_back("freeScenarioData"); }
    void loadPersoAnimBank() override { calls.push_back("loadPersoAnimBank"); }
    bool loadScenarioFromSave(int slot) override {
        calls.push_back("loadScenarioFromSave " + std::to_string(slot));
        return loadSucceeds;
    }
};

class RecordingZoneHost : public ScenarioZones::Host {
public:
    std::vector<std::int16_t> cuts;  // tags of the zones the camera was cut to
    bool demo = false;

    void cameraFromSceneEntity(const ZoneRef& zone) override { cuts.push_back(zone.zone->tag); }
    bool demoMode() override { return demo; }
};

// The variables the zone scripts count their runs in: entry n adds 1 to variable n.
inline constexpr int kEntry1Runs = 1;
inline constexpr int kEntry2Runs = 2;
inline constexpr int kEntry3Runs = 3;
// Variable 4 belongs to the separate script at ZoneScripts::address, which none of the three
// entries point at.
inline constexpr int kAddressRuns = 4;

struct ZoneScripts {
    std::vector<std::uint8_t> bytes;
    // Byte offsets of entries 1 to 3 into bytes. An offset of 0 marks an absent entry, so
    // Entry2::None leaves entries[1] at 0.
    std::array<std::uint32_t, 3> entries{};
    std::uint32_t address = 0;  // a script that counts its runs in kAddressRuns
};

enum class Entry2 { Counts, ReadsSelectedObject, RunsOffTheEnd, None };

// Three entries that count their runs. Entry 2 may stop a held-object walk at
// ReadTagSelectedObjectId, or leave the script without 0x03 (a walk then fails).
inline ZoneScripts countingScripts(Entry2 entry2 = Entry2::Counts) {
    TagAssembler a;
    a.op("TagOpcodeNop");  // offset 0 means "no entry"
    ZoneScripts s;
    s.entries[0] = a.here();
    a.op("PushTagConstantByte", 1).op("AddTagVariable", kEntry1Runs).op("EndTagScriptBlock");
    // Entry 3 and the address script are assembled before entry 2, so entry 2 always comes last in
    // the bytes.
    s.entries[2] = a.here();
    a.op("PushTagConstantByte", 1).op("AddTagVariable", kEntry3Runs).op("EndTagScriptBlock");
    s.address = a.here();
    a.op("PushTagConstantByte", 1).op("AddTagVariable", kAddressRuns).op("EndTagScriptBlock");
    // Because entry 2 is last, RunsOffTheEnd walks off the end of the buffer instead of running on
    // into another script's code.
    if (entry2 != Entry2::None) {
        s.entries[1] = a.here();
        if (entry2 == Entry2::ReadsSelectedObject) a.op("ReadTagSelectedObjectId", 40);
        a.op("PushTagConstantByte", 1).op("AddTagVariable", kEntry2Runs);
        if (entry2 != Entry2::RunsOffTheEnd) a.op("EndTagScriptBlock");
    }
    s.bytes = a.bytes();
    return s;
}

using Corners = std::array<std::array<std::int32_t, 3>, 4>;

// The ground square [x, x + size] x [z, z + size] at height y.
inline Corners square(std::int32_t x, std::int32_t z, std::int32_t size = 10, std::int32_t y = 0) {
    // Corners go round the square in this order: square(40, 0) gives (40,0,0), (50,0,0),
    // (50,0,10), (40,0,10) as x, y, z.
    return Corners{{{x, y, z}, {x + size, y, z}, {x + size, y, z + size}, {x, y, z + size}}};
}

// Only the three entry offsets reach the zone. scripts.address and scripts.bytes are not copied
// into it.
inline formats::SceneZone makeZone(std::int16_t tag, const ZoneScripts& scripts, const Corners& corners = square(0, 0),
                                   std::int16_t facing = 0, std::int16_t facingRange = 0) {
    formats::SceneZone zone;
    zone.scripts = scripts.entries;
    zone.corners = corners;
    zone.facing = facing;
    zone.facingRange = facingRange;
    zone.tag = tag;
    return zone;
}

// Members are built in declaration order, and each one takes references to members declared
// earlier: vm to world, slots to source, state, vm and hooks, and engine to all of them.
// Reordering the members would hand out references to objects not yet constructed.
struct ScenarioWorld {
    testkit::MemorySceneSource source;
    testkit::RecordingSceneHooks sceneHooks;
    World world{testkit::liveState()};
    vm::TagVm vm{world};
    SceneSlots slots{source, world.state, vm, &sceneHooks};
    AreaTransition transition{vm, slots};
    ScenarioZones zones;
    RecordingScenarioHost host;
    ScenarioEngine engine{world, vm, slots, transition, zones, &host};

    // world is constructed before slots and transition exist, so its pointers to them can only be
    // set here, after all members are built.
    ScenarioWorld() {
        world.slots = &slots;
        world.transition = &transition;
        engine.mode = ScenarioEngine::Mode::Running;
    }

    // Puts an area record into a slot as a finished load leaves it, without its contexts.
    std::shared_ptr<formats::Area> placeArea(std::int32_t slot, std::int32_t id, const ZoneScripts& scripts,
                                             std::vector<formats::SceneZone> zones) {
        auto area = std::make_shared<formats::Area>();
        area->bytes = scripts.bytes;
        area->zones = std::move(zones);
        // The id is set together with the record because a test marks a record unloaded by setting
        // its id to -1 while the pointer stays.
        slots.slots[static_cast<std::size_t>(slot)].area = area;
        slots.slots[static_cast<std::size_t>(slot)].areaId = id;
        return area;
    }
    // Same as placeArea, but for the slot's scene record and sceneId.
    std::shared_ptr<formats::Scene> placeScene(std::int32_t slot, std::int32_t id, const ZoneScripts& scripts,
                                               std::vector<formats::SceneZone> zones) {
        auto scene = std::make_shared<formats::Scene>();
        scene->bytes = scripts.bytes;
        scene->zones = std::move(zones);
        slots.slots[static_cast<std::size_t>(slot)].scene = scene;
        slots.slots[static_cast<std::size_t>(slot)].sceneId = id;
        return scene;
    }

    void enableTag(std::int16_t tag, bool on = true) {
        // Zones carry int16 tags, but the state indexes tag bits as uint16. Calling enableTag(tag,
        // false) clears the bit again.
        world.state.setTagZoneEnabled(static_cast<std::uint16_t>(tag), on);
    }

    int variable(int index) const { return world.state.getScenarioVariable(index).value(); }

    int liveContexts() const {
        int n = 0;
        // Counts occupied contexts across the whole pool, whatever created them, so it also counts
        // contexts made directly through vm.createContext.
        for (std::size_t i = 0; i < vm::kTagPoolSize; ++i) n += vm.slot(i) != nullptr ? 1 : 0;
        return n;
    }

    // Returns a reference into the zones' block table, so a test can change a block in place. The
    // index is not checked here.
    ScenarioBlocks::Block& block(std::size_t index) { return zones.blocks.blocks[index]; }

    std::vector<std::string> errorTexts() const {
        std::vector<std::string> out;
        for (const auto& entry : engine.errors.entries()) out.push_back(entry.text);
        return out;
    }
};

}  // namespace velmora::game::testfix
