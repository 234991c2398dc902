#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "formats/ctl.h"
#include "formats/save_games.h"
#include "game/characters/camera_system.h"
#include "game/session/game_session.h"
#include "game/session/menu_host.h"

namespace velmora::game {

namespace {

// The new game's clock: 52 hours in, 2,000,000 ms into the hour.
constexpr std::int32_t kNewGameHours = 52;
constexpr std::int32_t kNewGameClock = 2000000;
// The area loader is pumped this often when a scenario starts; the rest of the area
// loads in the following steps.
constexpr int kStartPumps = 16;
// The capacities of the world's three object lists.
constexpr int kObjectListCapacities[3] = {18, 256, 9};
// The player's mode once created.
constexpr std::int32_t kExploreMode = 1;
constexpr std::int32_t kDuelMode = 2;
constexpr std::int32_t kScreenMode = 9;
constexpr std::int32_t kTalkMode = 17;
constexpr std::int32_t kTimerIdle = 1;

// The record of one slot of the saved-games file: the slot number is checked before the
// file is touched, only a regular file is opened, and a short file fails instead of
// leaving part of the buffer unread.
Result<std::vector<std::uint8_t>> readSaveRecord(const std::filesystem::path& path, int slot) {
    const std::string unreadable = "IAM/GAMES: slot " + std::to_string(slot) + " unreadable";
    if (slot < 0 || slot >= static_cast<int>(formats::kSaveSlotCount)) return Error{unreadable};
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return Error{unreadable};
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{unreadable};
    std::vector<std::uint8_t> record(formats::kSaveSlotRecordSize, 0);
    in.seekg(static_cast<std::streamoff>(formats::saveSlotOffset(static_cast<std::size_t>(slot))));
    if (!in) return Error{unreadable};
    in.read(reinterpret_cast<char*>(record.data()), static_cast<std::streamsize>(record.size()));
    if (!in || in.gcount() != static_cast<std::streamsize>(record.size())) return Error{unreadable};
    return record;
}

}  // namespace

void GameSession::start() {
    loadSettings();
    loadScptDataScene("aventure.SCX");
    loop->engine.run(ScenarioEngine::RunType::NewScenario);
    world.timer.flags = kTimerIdle;
}

void GameSession::playStartupMovies(bool showSplash) {
    if (moviePlayer == nullptr) return;
    game::playStartupMovies(*moviePlayer, skipMovies, skipFollowingMovies, showSplash);
}

void GameSession::seedScenario(bool reseed) {
    if (reseed) random.srand(static_cast<unsigned>(world.elapsedTime()));
    slots.reset();
    zones.blocks.reset();
    // The machine counts its running action scripts from the pool, which the slots' reset
    // has emptied, with any action check waiting for them.
    auto bytes = files.read("IAM/START");
    if (!bytes) return fail("IAM/START: " + bytes.error().message);
    auto state = formats::ScenarioState::fromStartFile(bytes.value());
    if (!state) return fail("IAM/START: " + state.error().message);
    world.state = std::move(state.value());
    updater.hours = kNewGameHours;
    updater.gameClock = kNewGameClock;
    updater.clockTicks = 0.0f;
    initializeScenario();
    if (SceneSlots::validSlot(slots.activeSlot)) {
        vm.rememberedContext = slots.slots[static_cast<std::size_t>(slots.activeSlot)].areaContext;
    }
}

void GameSession::initializeScenario() {
    for (int list = 0; list < 3; ++list) world.lists.recount(list, kObjectListCapacities[list]);
    const int area = world.state.currentArea();
    world.state.setAreaScene(area, static_cast<short>(world.state.linkedScene()));
    auto loaded = slots.loadArea(static_cast<std::uint32_t>(area), 0);
    if (!loaded) return fail("InitializeScenario: area " + std::to_string(area) + ": " + loaded.error().message);
    for (int pump = 0; pump < kStartPumps; ++pump) {
        auto done = slots.loadSlotAsync(0);
        if (!done) return fail("InitializeScenario: " + done.error().message);
        if (done.value()) break;
    }
    if (world.state.activePersoId() != -1) createActivePlayer();
}

void GameSession::createActivePlayer() {
    const auto id = static_cast<std::int16_t>(world.state.activePersoId());
    const SceneSlots::Slot* active =
        SceneSlots::validSlot(slots.activeSlot) ? &slots.slots[static_cast<std::size_t>(slots.activeSlot)] : nullptr;
    if (active != nullptr && active->area && active->area->music != 0) {
        if (slots.hooks != nullptr) slots.hooks->playAreaMusic(active->area->music, 1);
        slots.currentMusic = active->area->music;
    }
    std::int32_t slot = -1;
    for (std::size_t i = 0; i < slots.characterIds.size(); ++i) {
        if (slots.characterIds[i] == -1) {
            slot = static_cast<std::int32_t>(i);
            break;
        }
    }
    if (slot < 0) return fail("InitializeScenario: no free character slot");
    slots.characterIds[static_cast<std::size_t>(slot)] = id;
    const formats::ScenePerso* record = persos.findFicheConst(id);
    if (record == nullptr) return fail("InitializeScenario: character record " + std::to_string(id) + " not found");
    // Copied: the lookup's record may be refreshed by the calls below.
    const std::string modelName = record->modelName;
    const std::string graphName = record->ctlNames[0];
    const std::int32_t areaId = active != nullptr ? active->areaId : -1;
    const std::int32_t entry = areaId == -1 ? -1 : graph.findEntry(static_cast<std::uint32_t>(areaId));
    if (!persos.load(slot, modelName + ".3DO", entry)) {
        return fail("InitializeScenario: model " + modelName + ".3DO not found");
    }
    // The stored position is 1/256 m; the game places the character one inch above the
    // plain conversion, in single precision. The product is formed in 64 bits: a stored
    // value near the 32-bit limit must not overflow.
    std::array<float, 3> position{};
    for (int k = 0; k < 3; ++k) {
        const auto scaled = static_cast<float>(static_cast<std::int64_t>(world.state.positionRaw(k)) * 100);
        position[static_cast<std::size_t>(k)] = scaled / 256.0f * 0.39370078f - 1.0f;
    }
    const float heading = static_cast<float>(world.state.angleRaw()) * 0.087890625f;
    persos.setPosition(slot, position, heading);
    persos.attach(slot);
    const std::string path = "ANIMS/" + graphName + ".CTL";
    auto bytes = files.read(path);
    if (!bytes) return fail("InitializeScenario: " + path + ": " + bytes.error().message);
    auto moves = formats::parseCtl(bytes.value());
    if (!moves) return fail("InitializeScenario: " + path + ": " + moves.error().message);
    persos.activate(slot);
    if (!updater.startControl(slot, std::make_shared<const formats::CtlFile>(std::move(moves.value())), true)) {
        fail("InitializeScenario: move graph of " + graphName + " has no start move");
    }
    Perso& player = persos.persos[static_cast<std::size_t>(slot)];
    player.mode = kExploreMode;
    player.savedMode = kExploreMode;
    tagCharacters.initCameraForPerso(slot);
}

// The slot is checked and read before the running game is torn down: a bad slot or an
// unreadable file must not leave the player without a scene.
bool GameSession::loadScenarioFromSave(int slot) {
    // At the title nothing stands behind the menu that asked for the save: the title must
    // learn that it has to come back.
    const bool atTitle = startedAtMenu && !sceneLoaded();
    const auto refuse = [this, atTitle](std::string text) {
        fail(std::move(text));
        if (atTitle) titleSaveUnread = true;
        return false;
    };
    std::filesystem::path path = saveFileOverride;
    if (path.empty()) {
        auto resolved = files.resolve("IAM/GAMES");
        if (!resolved) return refuse("IAM/GAMES: " + resolved.error().message);
        path = resolved.value();
    }
    auto record = readSaveRecord(path, slot);
    if (!record) return refuse(record.error().message);
    auto saved = formats::parseSaveSlot(record.value());
    if (!saved) return refuse(saved.error().message);
    auto state = formats::ScenarioState::fromBuffer(saved.value().state);
    if (!state) return refuse("Save slot " + std::to_string(slot) + ": " + state.error().message);

    swapActiveScene();
    gameName = saved.value().name;
    gameNameField = saved.value().nameBytes;
    // The words are stored unsigned; the clock keeps their bits.
    updater.hours = static_cast<std::int32_t>(saved.value().day);
    updater.gameClock = static_cast<std::int32_t>(saved.value().timeOfDay);
    updater.clockTicks = 0.0f;
    world.state = std::move(state.value());
    initializeScenario();
    if (SceneSlots::validSlot(slots.activeSlot)) {
        vm.rememberedContext = slots.slots[static_cast<std::size_t>(slots.activeSlot)].areaContext;
    }
    return true;
}

void GameSession::swapActiveScene() {
    playMusic(0, 1);
    slots.currentMusic = -1;
    resetEngineAndReloadAdventureScene();
    const std::int32_t p = persos.playerSlot;
    if (SceneSlots::validSlot(slots.activeSlot)) {
        formats::SceneSpawn* spawn = slots.findSpawn(slots.activeSlot, world.state.activePersoId());
        if (spawn != nullptr && spawn->slot == p) spawn->slot = -1;
    }
    if (PersoSystem::validSlot(p)) {
        const std::int32_t area =
            SceneSlots::validSlot(slots.activeSlot) ? slots.slots[static_cast<std::size_t>(slots.activeSlot)].areaId : -1;
        sceneObjects.dropForSceneSwap(persos.persos[static_cast<std::size_t>(p)], static_cast<std::uint32_t>(area));
        persos.unload(p);
        slots.characterIds[static_cast<std::size_t>(p)] = -1;
    }
    persos.activate(-1);
    updater.controller.perso = nullptr;
    const std::int32_t active = SceneSlots::validSlot(slots.activeSlot) ? slots.activeSlot : 0;
    slots.release(1 - active);
    slots.release(active);
}

void GameSession::resetEngineAndReloadAdventureScene() {
    characterHost.applyInputBindings(0);
    menuHost->resetPlayerControl();
    if (const Perso* player = persos.player(); player != nullptr) {
        if (player->mode == kDuelMode) {
            // The fight scene ends with the abort: the player goes back to its own graph.
            duel.abortForSceneReload();
            duel.endFightScene(1);
        }
        if (player->mode == kScreenMode || player->mode == kTalkMode) objectTick();
    }
    // The vehicle drive, the shooting mode and the open-screen query come with the crowd,
    // combat and the interface screens.
    updater.dialogueLatch = 1;
    updater.cameraRequest.reset();
    updater.sceneRequest = 0;
    updater.sceneTarget = -1;
    speechMorph.stop();
    audio.stopVoice();
    if (cameraSystem) cameraSystem->initialize();
    if (graph.pathHooks != nullptr) graph.pathHooks->freePersoControl();
    screenFade.reset();
    world.timer.flags = kTimerIdle;
    dialogue.menu.visible = 0;
    fileQueue.reset();
    renderBackend1 = 0;
}

}  // namespace velmora::game
