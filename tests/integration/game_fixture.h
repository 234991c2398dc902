#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/game_files.h"
#include "formats/ani.h"
#include "formats/ctl.h"
#include "formats/mpt.h"
#include "formats/scenario_state.h"
#include "game/characters/character_host.h"
#include "game/characters/character_physics.h"
#include "game/characters/collision_world.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso.h"
#include "game/characters/perso_system.h"
#include "game/scene/area_transition.h"
#include "game/scene/asset_sources.h"
#include "game/scene/async_files.h"
#include "game/scene/path_hooks.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_graph_effects.h"
#include "game/scene/scene_objects.h"
#include "game/scene/scene_scripts.h"
#include "game/scene/scene_slots.h"
#include "game/script/scenario_engine.h"
#include "game/script/scenario_zones.h"
#include "game/script/dialogue.h"
#include "game/script/tag_characters.h"
#include "game/script/world.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"
#include "vm/tag_vm.h"

// The game's subsystems 1 to 3, with the character slots they load into, over the
// synthetic installation: built and wired in the order the game session builds them, and
// stepped in the order its frame loop steps them. The session itself is a later
// subsystem: this harness does the few session steps a new game needs (seed the scenario,
// load the start area, place the player) and records what the session's hosts are asked.
namespace velmora::integration {

using Log = std::vector<std::string>;

// The session's side of the scenario engine: starting a scenario seeds it from IAM/START;
// the rest is recorded.
class SessionHost : public game::ScenarioEngine::Host {
public:
    Log calls;
    std::function<void()> seed;
    std::function<void(int)> dialogueLoader;
    std::function<void()> dialogueEnder;

    void startScreenFlash(std::uint32_t colour, int duration) override {
        calls.push_back("startScreenFlash " + std::to_string(colour) + " " + std::to_string(duration));
    }
    void seedScenarioStart() override {
        calls.push_back("seedScenarioStart");
        if (seed) seed();
    }
    void endDialogue() override {
        calls.push_back("endDialogue");
        if (dialogueEnder) dialogueEnder();
    }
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

// The crowd's side of the loader, until the crowd exists: it reads the catalogue it is
// handed and records the rest.
class CrowdFiles : public game::PathHooks {
public:
    explicit CrowdFiles(const GameFiles& gameFiles) : files(gameFiles) {}

    const GameFiles& files;
    std::map<std::string, formats::AniFile> catalogues;
    Log calls;
    Log errors;

    bool loadAnimationBank(const std::string& name) override {
        calls.push_back("loadAnimationBank " + name);
        auto bytes = files.read("ANIMS/" + name);
        if (!bytes) {
            errors.push_back(bytes.error().message);
            return false;
        }
        auto parsed = formats::parseAni(bytes.value());
        if (!parsed) {
            errors.push_back(name + ": " + parsed.error().message);
            return false;
        }
        catalogues[name] = std::move(parsed.value());
        return true;
    }
    bool loadScenePaths(const std::string& name, std::uint32_t area, const formats::Area&) override {
        calls.push_back("loadScenePaths " + name + " " + std::to_string(area));
        return true;
    }
    void freePersoControl() override { calls.push_back("freePersoControl"); }
};

// The scene graph as the session builds it, noting each loading step it is driven
// through together with what the loader has reached.
class ObservedSceneGraph : public game::SceneGraph {
public:
    using SceneGraph::SceneGraph;
    Log steps;

    void loadAssets(std::int32_t step, std::int32_t slot, std::uint32_t area, const formats::Area& record,
                    const formats::Scene* scene) override {
        steps.push_back("step " + std::to_string(step) + " slot " + std::to_string(slot) + " area " +
                        std::to_string(area));
        SceneGraph::loadAssets(step, slot, area, record, scene);
    }
    void areaSettingsApplied(std::int32_t slot, const formats::Area& record) override {
        steps.push_back("step 9 slot " + std::to_string(slot));
        SceneGraph::areaSettingsApplied(slot, record);
    }
};

// The character host of the session as far as the walk needs it: the input devices give
// the game's current input word.
class InputHost : public game::CharacterHost {
public:
    std::uint32_t word = 0;
    std::uint32_t pollInputDevices() override { return word; }
};

class Game {
public:
    testkit::TempDir dir;
    std::filesystem::path root = dir.path() / "Velmora";
    GameFiles files{root};
    SessionHost sessionHost;
    FrameListener listener;
    ZoneCameraHost zoneHost;
    Log errors;
    Log sceneEvents;  // what the scene graph's callables were told
    bool playerWalking = false;
    std::map<std::string, formats::MptFile> navigationMaps;

    game::AsyncFiles async;
    game::GameScxSource scxSource{files};
    game::GameDecorSource decors{files};
    game::GameMiscMeshSource miscMeshes{files};
    game::GamePersoModelSource persoModels{files};
    game::GameObjectModelSource objectModels{files};
    // The effects reach the scene graph and the characters; sound and effect systems are
    // left out (scene sounds then do not play).
    game::SceneGraphEffects effects;
    game::SceneScripts scripts{&effects};
    std::unique_ptr<game::World> world;
    std::unique_ptr<vm::TagVm> machine;
    std::unique_ptr<ObservedSceneGraph> graph;
    std::unique_ptr<game::GameSceneSource> source;
    std::unique_ptr<game::SceneSlots> slots;
    std::unique_ptr<game::PersoSystem> persos;
    std::unique_ptr<game::SceneObjects> objects;
    CrowdFiles crowd{files};
    std::unique_ptr<game::AreaTransition> transition;
    game::ScenarioZones zones;
    InputHost characterHost;
    std::unique_ptr<game::CharacterUpdater> updater;
    game::CollisionWorld collisionWorld;
    std::unique_ptr<game::CharacterPhysics> physics;
    std::unique_ptr<game::TagCharacters> characters;
    std::unique_ptr<game::Dialogue> dialogue;
    std::unique_ptr<game::ScenarioEngine> engine;
    // The player's input word for the next step (0x04 up, 0x08 down, 0x10 confirm).
    std::uint32_t input = 0;

    explicit Game(const testkit::SyntheticInstall& install = testkit::SyntheticInstall()) {
        install.writeTo(root);
        async.sizeOf = [this](const std::string& name) -> std::uint32_t {
            auto path = files.resolve(name);
            std::error_code error;
            const auto size = path ? std::filesystem::file_size(path.value(), error) : 0;
            return error ? 0 : static_cast<std::uint32_t>(size);
        };
        world = std::make_unique<game::World>(readStart());
        machine = std::make_unique<vm::TagVm>(*world);
        graph = std::make_unique<ObservedSceneGraph>(scxSource, &scripts);
        source = std::make_unique<game::GameSceneSource>(files);
        slots = std::make_unique<game::SceneSlots>(*source, world->state, *machine, graph.get());
        persos = std::make_unique<game::PersoSystem>(*graph, *slots, world->state, persoModels);
        objects = std::make_unique<game::SceneObjects>(*graph, *slots, world->state, objectModels);
        transition = std::make_unique<game::AreaTransition>(*machine, *slots);
        zones.setHost(&zoneHost);
        updater = std::make_unique<game::CharacterUpdater>(*persos, characterHost);
        physics = std::make_unique<game::CharacterPhysics>(*updater, *graph, collisionWorld);
        physics->activateArea = [this](std::int32_t area) { slots->switchActiveSlot(area); };
        updater->physics = physics.get();
        characters = std::make_unique<game::TagCharacters>(files, *slots, *graph, *persos, *updater, world->state);
        dialogue = std::make_unique<game::Dialogue>(files, *slots, *graph, *persos, *updater, *machine);
        engine = std::make_unique<game::ScenarioEngine>(*world, *machine, *slots, *transition, zones, &sessionHost);

        graph->asyncFiles = &async;
        graph->decorSource = &decors;
        graph->miscMeshSource = &miscMeshes;
        graph->persoHooks = persos.get();
        graph->objectHooks = objects.get();
        graph->pathHooks = &crowd;
        graph->navigationMapLoader = [this](const std::string& name, std::uint32_t area) {
            note("navigationMap " + name + " " + std::to_string(area));
            auto bytes = files.read("MAP2D/" + name);
            if (!bytes) return errors.push_back(bytes.error().message);
            auto parsed = formats::parseMpt(bytes.value());
            if (!parsed) return errors.push_back(name + ": " + parsed.error().message);
            navigationMaps[name] = std::move(parsed.value());
        };
        graph->stockLoader = [this](const formats::Area& record) { world->lists.setStock(record.stock); };
        graph->persoIdLookup = [this](std::int32_t slot) -> std::int16_t {
            return slot >= 0 && slot < 100 ? slots->characterIds[static_cast<std::size_t>(slot)] : -1;
        };
        graph->inventoryItemLookup = [this](std::int32_t slot) -> std::int16_t {
            return slot >= 0 && slot < 50 ? slots->objectIds[static_cast<std::size_t>(slot)] : -1;
        };
        graph->effectsLoaded = [this](std::uint32_t area, const std::string& name, const formats::Scx&) {
            note("effectsLoaded " + std::to_string(area) + " " + name);
        };
        graph->entryReleased = [this](std::uint32_t area) { note("entryReleased " + std::to_string(area)); };
        graph->musicPlayer = [this](std::int16_t music, std::int32_t mode) {
            note("music " + std::to_string(music) + " " + std::to_string(mode));
        };
        graph->transitionCameraStarter = [this](std::int32_t camera) {
            note("transitionCamera " + std::to_string(camera));
        };
        graph->objectActivated = [this](std::int32_t object) { note("objectActivated " + std::to_string(object)); };
        graph->zonesChangedListener = [this](std::int32_t) { engine->zonesChanged(); };
        graph->scriptSlotReleased = [this](std::int32_t poolSlot) {
            auto done = transition->transitionScene(poolSlot);
            if (!done) errors.push_back(done.error().message);
        };
        effects.sceneGraph = graph.get();
        effects.persos = persos.get();
        characters->objects = objects.get();
        dialogue->onEnd = [this] { engine->endDialogue(); };
        sessionHost.dialogueLoader = [this](int n) {
            auto loaded = dialogue->load(n);
            if (!loaded) errors.push_back(loaded.error().message);
        };
        sessionHost.dialogueEnder = [this] { dialogue->finish(); };
        world->slots = slots.get();
        world->transition = transition.get();
        world->characters = characters.get();
        world->listener = &listener;
        listener.engine = engine.get();
        persos->zoneGrid = &zones.grid;
        sessionHost.seed = [this] { seedScenario(); };
    }

    formats::ScenarioState readStart() const {
        auto bytes = files.read("IAM/START");
        if (!bytes) throw std::runtime_error(bytes.error().message);
        auto state = formats::ScenarioState::fromStartFile(bytes.value());
        if (!state) throw std::runtime_error(state.error().message);
        return std::move(state.value());
    }

    // A new game: the scenario engine's first run has the session seed the scenario.
    void startNewGame() { engine->run(game::ScenarioEngine::RunType::NewScenario); }

    // The session's seeding of a scenario: a fresh start state, the start area loaded into
    // slot 0 with up to 16 pumps of the loader, then the player placed.
    void seedScenario() {
        slots->reset();
        zones.blocks.reset();
        world->state = readStart();
        world->lists.recount(0, 18);
        world->lists.recount(1, 256);
        world->lists.recount(2, 9);
        const int area = world->state.currentArea();
        world->state.setAreaScene(area, static_cast<short>(world->state.linkedScene()));
        auto loaded = slots->loadArea(static_cast<std::uint32_t>(area), 0);
        if (!loaded) return errors.push_back("InitializeScenario: " + loaded.error().message);
        for (int pump = 0; pump < 16; ++pump) {
            auto done = slots->loadSlotAsync(0);
            if (!done) return errors.push_back("InitializeScenario: " + done.error().message);
            if (done.value()) break;
        }
        createActivePlayer();
        machine->rememberedContext = slots->slots[static_cast<std::size_t>(slots->activeSlot)].areaContext;
    }

    void createActivePlayer() {
        const auto id = static_cast<std::int16_t>(world->state.activePersoId());
        const auto& active = slots->slots[static_cast<std::size_t>(slots->activeSlot)];
        if (active.area && active.area->music != 0) {
            slots->hooks->playAreaMusic(active.area->music, 1);
            slots->currentMusic = active.area->music;
        }
        std::int32_t slot = -1;
        for (std::size_t i = 0; i < slots->characterIds.size(); ++i) {
            if (slots->characterIds[i] == -1) {
                slot = static_cast<std::int32_t>(i);
                break;
            }
        }
        if (slot < 0) return errors.push_back("InitializeScenario: no free character slot");
        slots->characterIds[static_cast<std::size_t>(slot)] = id;
        const formats::ScenePerso* record = persos->findFicheConst(id);
        if (record == nullptr) return errors.push_back("InitializeScenario: character record not found");
        const std::int32_t entry = active.areaId == -1 ? -1 : graph->findEntry(static_cast<std::uint32_t>(active.areaId));
        if (!persos->load(slot, record->modelName + ".3DO", entry)) {
            return errors.push_back("InitializeScenario: model " + record->modelName + ".3DO not found");
        }
        std::array<float, 3> position{};
        for (int k = 0; k < 3; ++k) {
            position[static_cast<std::size_t>(k)] =
                static_cast<float>(world->state.positionRaw(k) * 100) / 256.0f * 0.39370078f - 1.0f;
        }
        persos->setPosition(slot, position, static_cast<float>(world->state.angleRaw()) * 0.087890625f);
        persos->attach(slot);
        const std::string graphName = "ANIMS/" + record->ctlNames[0] + ".CTL";
        auto bytes = files.read(graphName);
        if (!bytes) return errors.push_back("InitializeScenario: " + bytes.error().message);
        auto moves = formats::parseCtl(bytes.value());
        if (!moves) return errors.push_back("InitializeScenario: " + graphName + ": " + moves.error().message);
        persos->activate(slot);
        // The session reports a walker that does not start and goes on; the walker's move
        // steps are not built yet, so the result is kept apart from the errors.
        playerWalking =
            updater->startControl(slot, std::make_shared<const formats::CtlFile>(std::move(moves.value())), true);
        persos->persos[static_cast<std::size_t>(slot)].mode = 1;
        persos->persos[static_cast<std::size_t>(slot)].savedMode = 1;
    }

    // One engine step of the frame loop, as far as subsystems 1 to 3 take part in it: the
    // scenario engine, the scene graph and its scripts, then of the character update the
    // player's text menu while it talks and its zone scan, the paced reads and the clock.
    void step() {
        engine->run(game::ScenarioEngine::RunType::Frame);
        graph->update(1.0f);
        if (game::Perso* p = player()) {
            if (p->mode == 16 || p->mode == 17) driveTextMenu();
            zones.scan(*p, kPlayerRadius);
        }
        input = 0;
        async.loadDuringFrame();
        world->clockNow += 33;
    }

    // One step of the frame loop with the characters moving: the input word goes to the
    // player's walker, the collision world is rebuilt from the scene graph, then every
    // character walks its move graph under the real physics.
    void walkStep(std::uint32_t word) {
        engine->run(game::ScenarioEngine::RunType::Frame);
        graph->update(1.0f);
        moveCharacters(word);
        input = 0;
        async.loadDuringFrame();
        world->clockNow += 33;
    }

    // The characters' part of walkStep alone.
    void moveCharacters(std::uint32_t word) {
        characterHost.word = word;
        collisionWorld.rebuild(*graph);
        updater->update();
        if (game::Perso* p = player()) zones.scan(*p, kPlayerRadius);
        characterHost.word = 0;
    }

    // One step with a key pressed.
    void press(std::uint32_t key) {
        input = key;
        step();
    }

    void steps(int count) {
        for (int i = 0; i < count; ++i) step();
    }

    game::Perso* player() { return persos->player(); }

    // Places the player at `p`, facing +Z as a new game starts him.
    void moveTo(const testkit::synthetic::Point& p) {
        if (persos->player() == nullptr) throw std::runtime_error("no player");
        persos->setPosition(persos->playerSlot, {p.x, p.y, p.z}, 180.0f);
    }

    // What the character physics' activateArea hook does when the player walks onto the
    // decor of the area in the other slot, without the walk: a shortcut for tests about
    // what follows (the walk itself is in walk_test.cpp).
    void walkInto(const testkit::synthetic::Point& p, std::uint32_t area) {
        moveTo(p);
        slots->switchActiveSlot(static_cast<std::int32_t>(area));
    }

    int variable(int index) const { return world->state.getScenarioVariable(index).value(); }

    // Every error any part has reported so far.
    Log allErrors() const {
        Log out = errors;
        for (const auto& entry : engine->errors.entries()) out.push_back(entry.text);
        const std::initializer_list<const ErrorList*> counted = {&graph->errors,   &scripts.errors,
                                                                 &objects->errors, &dialogue->errors,
                                                                 &persos->errors,  &characterHost.errors, &physics->errors};
        for (const ErrorList* list : counted) {
            out.insert(out.end(), list->begin(), list->end());
        }
        out.insert(out.end(), crowd.errors.begin(), crowd.errors.end());
        return out;
    }

    static constexpr float kPlayerRadius = 16.0f;

private:
    // What the character host does with the text menu each step the player talks.
    void driveTextMenu() {
        const int state = updater->menuState;
        switch (state) {
            case 1:
            case 3:
            case 6: dialogue->update(state, 0); break;
            case 2:
            case 7:
            case 8: dialogue->update(2, input); break;
            case 4:
            case 5: dialogue->update(state, input); break;
            default: break;
        }
    }

    void note(std::string line) {
        sceneEvents.push_back("[step " + std::to_string(slots->loadStep) + "] " + std::move(line));
    }
};

}  // namespace velmora::integration
