#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/game_files.h"
#include "formats/scenario_state.h"
#include "game/characters/perso.h"
#include "game/scene/area_transition.h"
#include "game/scene/async_files.h"
#include "game/scene/scene_slots.h"
#include "game/script/scenario_engine.h"
#include "game/script/scenario_zones.h"
#include "game/script/world.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"
#include "vm/tag_vm.h"

// The game's subsystems 1 to 3 over the synthetic installation, wired as the game session
// wires them and stepped as its frame loop steps them; hosts that belong to later
// subsystems record what they are asked.
namespace velmora::integration {

using Log = std::vector<std::string>;

// The session's side of the scenario engine.
class SessionHost : public game::ScenarioEngine::Host {
public:
    Log calls;
    std::function<void(int)> dialogueLoader;

    void startScreenFlash(std::uint32_t colour, int duration) override {
        calls.push_back("startScreenFlash " + std::to_string(colour) + " " + std::to_string(duration));
    }
    void seedScenarioStart() override { calls.push_back("seedScenarioStart"); }
    void endDialogue() override { calls.push_back("endDialogue"); }
    void loadDialogue(int dialogue) override {
        calls.push_back("loadDialogue " + std::to_string(dialogue));
        if (dialogueLoader) dialogueLoader(dialogue);
    }
};

// The frame loop's listener of the world.
class FrameListener : public game::World::Listener {
public:
    game::ScenarioEngine* engine = nullptr;
    Log calls;

    void zonesChanged() override {
        if (engine != nullptr) engine->zonesChanged();
    }
    void cameraCut(const CameraCut& cut) override { calls.push_back("cameraCut " + std::to_string(cut.opcode)); }
    void cameraShake(float, int) override { calls.push_back("cameraShake"); }
    bool presentation(std::uint16_t opcode, std::span<const std::int32_t>, const vm::TagContext&) override {
        calls.push_back("presentation " + std::to_string(opcode));
        return true;
    }
    void startPersoAnimation(std::uint32_t track, int) override {
        calls.push_back("startPersoAnimation " + std::to_string(track));
    }
    bool showI2DBitmap(int screen, int, int, int) override {
        calls.push_back("showI2DBitmap " + std::to_string(screen));
        return true;
    }
    bool insertBestTime(int, int, int) override { return true; }
};

// The zones' host: the camera cuts to a zone's scene camera.
class ZoneCameraHost : public game::ScenarioZones::Host {
public:
    std::vector<std::int16_t> cuts;
    void cameraFromSceneEntity(const game::ZoneRef& zone) override { cuts.push_back(zone.zone->tag); }
};

// The scene side of the area loader as far as subsystems 1 to 3 stand without the scene
// graph: it reports the steps and passes zone changes to the scenario engine.
class SceneSide : public game::SceneHooks {
public:
    game::ScenarioEngine* engine = nullptr;
    Log steps;

    void loadAssets(std::int32_t step, std::int32_t slot, std::uint32_t area, const formats::Area&,
                    const formats::Scene*) override {
        steps.push_back("step " + std::to_string(step) + " slot " + std::to_string(slot) + " area " +
                        std::to_string(area));
    }
    void areaSettingsApplied(std::int32_t slot, const formats::Area&) override {
        steps.push_back("step 9 slot " + std::to_string(slot));
    }
    void zonesChanged(std::int32_t) override {
        if (engine != nullptr) engine->zonesChanged();
    }
    void playAreaMusic(std::int16_t music, std::int32_t mode) override {
        steps.push_back("music " + std::to_string(music) + " " + std::to_string(mode));
    }
};

class Game {
public:
    testkit::TempDir dir;
    std::filesystem::path root = dir.path() / "Velmora";
    GameFiles files{root};
    SessionHost sessionHost;
    FrameListener listener;
    ZoneCameraHost zoneHost;
    SceneSide sceneSide;
    std::unique_ptr<game::World> world;
    std::unique_ptr<vm::TagVm> machine;
    std::unique_ptr<game::GameSceneSource> source;
    std::unique_ptr<game::SceneSlots> slots;
    std::unique_ptr<game::AreaTransition> transition;
    game::ScenarioZones zones;
    std::unique_ptr<game::ScenarioEngine> engine;
    game::Perso player;
    Log errors;

    explicit Game(const testkit::SyntheticInstall& install = testkit::SyntheticInstall()) {
        install.writeTo(root);
        auto bytes = files.read("IAM/START");
        if (!bytes) throw std::runtime_error(bytes.error().message);
        auto state = formats::ScenarioState::fromStartFile(bytes.value());
        if (!state) throw std::runtime_error(state.error().message);
        world = std::make_unique<game::World>(std::move(state.value()));
        machine = std::make_unique<vm::TagVm>(*world);
        source = std::make_unique<game::GameSceneSource>(files);
        slots = std::make_unique<game::SceneSlots>(*source, world->state, *machine, &sceneSide);
        transition = std::make_unique<game::AreaTransition>(*machine, *slots);
        zones.setHost(&zoneHost);
        engine = std::make_unique<game::ScenarioEngine>(*world, *machine, *slots, *transition, zones, &sessionHost);
        world->slots = slots.get();
        world->transition = transition.get();
        world->listener = &listener;
        listener.engine = engine.get();
        sceneSide.engine = engine.get();

        // The player stands where the start state put it; it is the zone grid's one owner.
        std::int16_t row = -1;
        if (!zones.grid.registerOwner(1, row)) throw std::runtime_error("zone grid: no owner row");
        player.zoneOwner = row;
        moveTo(testkit::synthetic::kStartPoint);
    }

    // A new game: the scenario starts and the start state's area loads into slot 0, pumped
    // once per engine step until it stands; the engine step that finishes the load runs the
    // bytecode the load started.
    void startNewGame(int maxSteps = 10) {
        engine->run(game::ScenarioEngine::RunType::NewScenario);
        const int area = world->state.currentArea();
        auto started = slots->loadArea(static_cast<std::uint32_t>(area), 0);
        if (!started) throw std::runtime_error(started.error().message);
        for (int i = 0; i < maxSteps; ++i) {
            auto loaded = slots->loadSlotAsync(0);
            if (!loaded) throw std::runtime_error(loaded.error().message);
            step();
            if (loaded.value()) return;
        }
        throw std::runtime_error("the start area did not load");
    }

    // One engine step of the frame loop, as far as subsystems 1 to 3 take part in it: the
    // scenario engine, then the player's zone scan of the character update.
    void step() {
        engine->run(game::ScenarioEngine::RunType::Frame);
        zones.scan(player, kPlayerRadius);
        world->clockNow += 33;
    }

    void moveTo(const testkit::synthetic::Point& p) { player.position = {p.x, p.y, p.z}; }

    int variable(int index) const { return world->state.getScenarioVariable(index).value(); }

    std::vector<std::string> engineErrors() const {
        std::vector<std::string> out;
        for (const auto& entry : engine->errors.entries()) out.push_back(entry.text);
        return out;
    }

    static constexpr float kPlayerRadius = 16.0f;
};

}  // namespace velmora::integration
