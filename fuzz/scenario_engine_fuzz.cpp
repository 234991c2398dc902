// Runs arbitrary bytecode as the zone, address and entry scripts of a loaded area and its
// linked scene through the scenario engine, frame after frame, while a player walks across
// the area's zones: blocks start, take actions, leave and come back; the zones are rebuilt
// and purged whenever a script switches a zone (and so under a running context), and the
// game's releases (values, camera waits, duel waits) arrive for any pool slot. Any crash,
// hang or out-of-bounds access is a finding.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "formats/scenario_state.h"
#include "fuzz/fuzz_support.h"
#include "game/characters/perso.h"
#include "game/scene/area_transition.h"
#include "game/scene/scene_slots.h"
#include "game/script/scenario_engine.h"
#include "game/script/scenario_zones.h"
#include "game/script/world.h"

namespace {

using namespace velmora;
using namespace velmora::game;
using fuzzing::Choices;

// The shared state, every zone tag enabled.
formats::ScenarioState makeState() {
    // Switches on tags 0 to 63, which covers every non-negative tag FuzzSource gives a zone (at
    // most 20).
    formats::ScenarioState state = fuzzing::makeScenarioState();
    for (unsigned tag = 0; tag < 64; ++tag) state.setTagZoneEnabled(tag, true);
    return state;
}

// Serves areas and scenes 0 to 3, each a fresh record filled from the input code with offsets,
// events and zones drawn anew, so two loads of one id differ.
class FuzzSource : public SceneSource {
public:
    FuzzSource(std::span<const std::uint8_t> code, Choices& choices) : code_(code.begin(), code.end()), choices_(choices) {}

    // Ids above 3 fail, so only areas 0 to 3 load.
    Result<std::shared_ptr<formats::Area>> area(std::uint32_t id) override {
        if (id > 3) return Error{"fuzz: no area"};
        auto record = std::make_shared<formats::Area>();
        fill(*record);
        return record;
    }
    // Negative ids and ids above 3 fail.
    Result<std::shared_ptr<formats::Scene>> scene(std::int32_t id) override {
        if (id < 0 || id > 3) return Error{"fuzz: no scene"};
        auto record = std::make_shared<formats::Scene>();
        fill(*record);
        return record;
    }

private:
    // Uses the code length plus one as the bound, so even empty code gives next a non-zero bound.
    std::uint32_t offset() { return choices_.next(static_cast<std::uint32_t>(code_.size()) + 1); }

    // Area records go through this too, so an area and its linked scene carry the same kind of
    // script layout.
    void fill(formats::Scene& record) {
        record.bytes = code_;
        record.entryScript = offset();
        // Events 0 to 29 at gaps of 1 to 6; the action address always comes last.
        for (std::int16_t event = 0; event < 30; event += static_cast<std::int16_t>(1 + choices_.next(6))) {
            record.addresses.push_back(formats::SceneAddress{offset(), event, 0});
        }
        record.addresses.push_back(formats::SceneAddress{offset(), ScenarioEngine::kActionAddress, 0});
        // At least one zone.
        const std::uint32_t zones = 1 + choices_.next(12);
        for (std::uint32_t i = 0; i < zones; ++i) {
            formats::SceneZone zone;
            zone.scripts = {offset(), offset(), offset()};
            for (auto& corner : zone.corners) {
                // Corners lie within ±60 across and ±10 high, while the player walks ±70 and ±30,
                // so positions outside every zone occur too.
                corner = {choices_.between(-60, 60), choices_.between(-10, 10), choices_.between(-60, 60)};
            }
            zone.facing = static_cast<std::int16_t>(choices_.between(-10, 400));
            // When next(3) gives 0 the range is zero; otherwise it, like facing, reaches below
            // zero and past 360.
            zone.facingRange = static_cast<std::int16_t>(choices_.next(3) == 0 ? 0 : choices_.between(-10, 400));
            // Negative tags are drawn as well.
            zone.tag = static_cast<std::int16_t>(choices_.between(-4, 20));
            record.zones.push_back(zone);
        }
    }

    std::vector<std::uint8_t> code_;
    // Shared with the hooks, listener, host and main loop, so every draw advances one common
    // sequence.
    Choices& choices_;
};

class FuzzHooks : public SceneHooks {
public:
    explicit FuzzHooks(Choices& choices) : choices_(choices) {}
    // Reports assets not ready when next(3) gives 0, which makes the load pump below take several
    // calls.
    bool assetsLoaded() override { return choices_.next(3) != 0; }

private:
    Choices& choices_;
};

// The frame loop's listener as far as the engine is concerned: zone switches rebuild the
// zones at once, and bitmap and camera waits remember the slot for a later release.
class FuzzListener : public World::Listener {
public:
    FuzzListener(Choices& choices, ScenarioEngine*& engine) : choices_(choices), engine_(engine) {}
    // Rebuilds zones at once, even while a script context is still running.
    void zonesChanged() override {
        if (engine_ != nullptr) engine_->zonesChanged();
    }
    // The last wait seen overwrites any earlier one.
    void cameraCut(const CameraCut& cut) override { waitingSlot = cut.waitingSlot; }
    void cameraShake(float, int) override {}
    bool presentation(std::uint16_t, std::span<const std::int32_t>, const vm::TagContext&) override {
        return choices_.next(2) == 0;
    }
    void startPersoAnimation(std::uint32_t, int slot) override { waitingSlot = slot; }
    bool showI2DBitmap(int, int slot, int, int b) override {
        // Also hands the bitmap's last argument to the engine as its pending variable.
        if (engine_ != nullptr) engine_->pendingVariable = b;
        waitingSlot = slot;
        return true;
    }
    bool insertBestTime(int, int, int) override { return false; }

    // Stays -1 until some wait reports a slot.
    int waitingSlot = -1;

private:
    Choices& choices_;
    ScenarioEngine*& engine_;
};

class FuzzHost : public ScenarioEngine::Host {
public:
    explicit FuzzHost(Choices& choices) : choices_(choices) {}
    // Each answer is a fresh draw, so the engine sees these states change from call to call.
    bool demoMode() override { return choices_.next(8) == 0; }
    bool playerHoldsObject() override { return choices_.next(2) == 0; }
    bool playerShooting() override { return choices_.next(3) == 0; }
    bool playerCombatComplete() override { return choices_.next(4) == 0; }

private:
    Choices& choices_;
};

class FuzzZoneHost : public ScenarioZones::Host {
public:
    // Reads each zone's tag so the callback touches the zone it was given.
    void cameraFromSceneEntity(const ZoneRef& zone) override { sink += zone.zone->tag; }
    std::int64_t sink = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 4;
    if (size < kHeader) return 0;
    const std::uint8_t behaviour = data[0];
    // A 24-bit seed from bytes 1 to 3, high byte first: 01 02 03 gives 0x010203.
    Choices choices(static_cast<std::uint32_t>(data[1]) << 16 | static_cast<std::uint32_t>(data[2]) << 8 | data[3]);
    const std::span<const std::uint8_t> code(data + kHeader, size - kHeader);

    ScenarioEngine* enginePointer = nullptr;
    World world(makeState());
    vm::TagVm machine(world);
    // A looping script costs the whole block budget on every walk.
    machine.blockBudget = 4096;
    FuzzSource source(code, choices);
    FuzzHooks hooks(choices);
    // The world needs slots, transition and listener before the engine is built from them.
    SceneSlots slots(source, world.state, machine, &hooks);
    AreaTransition transition(machine, slots);
    FuzzListener listener(choices, enginePointer);
    world.slots = &slots;
    world.transition = &transition;
    world.listener = &listener;
    ScenarioZones zones;
    FuzzZoneHost zoneHost;
    zones.setHost(&zoneHost);
    FuzzHost host(choices);
    ScenarioEngine engine(world, machine, slots, transition, zones, &host);
    enginePointer = &engine;

    (void)slots.loadArea(0, 0);
    // Pumps at most 64 times; valueOr(true) takes a failed load as finished, so an error also
    // stops the loop.
    for (int pump = 0; pump < 64 && !slots.loadSlotAsync(0).valueOr(true); ++pump) {
    }
    // Zones are built once before the first frame.
    engine.zonesChanged();

    Perso player;
    std::int16_t row = -1;
    // Registration fills row, which the player then carries as its zone owner for scan.
    zones.grid.registerOwner(1, row);
    player.zoneOwner = row;
    for (int frame = 0; frame < 10; ++frame) {
        // Only the first frame starts a new scenario.
        engine.run(frame == 0 ? ScenarioEngine::RunType::NewScenario : ScenarioEngine::RunType::Frame);
        player.position = {static_cast<float>(choices.between(-70, 70)), static_cast<float>(choices.between(-30, 30)),
                           static_cast<float>(choices.between(-70, 70))};
        player.heading = static_cast<float>(choices.between(-20, 400));
        // A scan radius of 0 to 40 around a random position and heading.
        zones.scan(player, static_cast<float>(choices.between(0, 40)));
        // Each bit of the behaviour byte enables one kind of outside event per frame.
        if ((behaviour & 0x01) != 0) (void)engine.checkScenarioActive(static_cast<int>(choices.next(6)));
        if ((behaviour & 0x02) != 0) {
            // Half the time the remembered slot, otherwise -2 to 34, so values land both in and
            // out of the pool's range.
            engine.setScenarioVariable(choices.next(2) == 0 ? listener.waitingSlot : choices.between(-2, 34),
                                       choices.between(-1, 2));
        }
        if ((behaviour & 0x04) != 0) engine.completeCameraWait(listener.waitingSlot);
        if ((behaviour & 0x08) != 0) engine.loadPersoAnimBank();
        if ((behaviour & 0x10) != 0 && frame == 5) {
            // At frame 5 a fresh context over the raw code unloads linked scene 0; createContext
            // may give null, which skips the unload.
            if (vm::TagContext* caller = machine.createContext(9, code, 0, 0, 0)) (void)slots.unloadLinkedScene(0, *caller);
        }
        if ((behaviour & 0x20) != 0 && choices.next(4) == 0) engine.zonesChanged();
        // Dropping all blocks mid-run checks that the engine copes with blocks that vanish between
        // frames.
        if ((behaviour & 0x40) != 0 && choices.next(5) == 0) zones.blocks.reset();
        // The clock moves 33 per frame.
        world.clockNow += 33;
    }
    return 0;
}
