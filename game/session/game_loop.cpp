/*
 * Runs one game step by calling the session host, the scenario engine, the scene graph and the
 * character updater in a fixed order, and routes the world's listener events back to the host, the
 * engine and the character host. The constructor links the character host to the engine, slots,
 * zones, perso system and character globals, and installs world and graph callbacks that capture
 * the loop; the destructor clears them so none outlives it. Scene transitions come from the
 * globals or from a released script slot and go through transitionScene, which collects failures
 * in errorList for errors() to merge.
 */
#include "game/session/game_loop.h"

#include <string>

#include "game/characters/character_updater.h"
#include "game/characters/move_helpers.h"
#include "game/characters/perso.h"
#include "game/characters/perso_system.h"
#include "game/scene/area_transition.h"
#include "game/scene/async_files.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_slots.h"
#include "game/script/scenario_zones.h"
#include "game/session/game_character_host.h"

namespace velmora::game {


// Without a given host the loop uses defaultHost, whose operations do nothing or answer false. The
// engine is built after scenarioHost (member order), so the address it receives is already valid.
GameLoop::GameLoop(GameParts parts, Host* givenHost, ScenarioEngine::Host* scenarioEngineHost)
    : world(parts.world),
      vm(parts.vm),
      slots(parts.slots),
      graph(parts.graph),
      persos(parts.persos),
      transition(parts.transition),
      zones(parts.zones),
      updater(parts.updater),
      characterHost(parts.characterHost),
      host(givenHost != nullptr ? givenHost : &defaultHost),
      scenarioHost(scenarioEngineHost, parts.persos, parts.characterHost, parts.updater),
      engine(parts.world, parts.vm, parts.slots, parts.transition, parts.zones, &scenarioHost) {
    // The session sets this back to 0 right after it builds the loop.
    engine.mode = 1;
    world.listener = &listener;
    world.persoActionHook = [this] {
        if (Perso* player = persos.player(); player != nullptr) characterHost.maybeTriggerPersoAction(*player);
    };
    graph.zonesChangedListener = [this](std::int32_t) { engine.zonesChanged(); };
    graph.scriptSlotReleased = [this](std::int32_t slot) { transitionScene(slot); };
    persos.zoneGrid = &zones.grid;
    characterHost.scenarioEngine = &engine;
    characterHost.sceneSlots = &slots;
    characterHost.scenarioZones = &zones;
    characterHost.persoSystem = &persos;
    characterHost.characterGlobals = &updater;
}

GameLoop::~GameLoop() {
    // Cleared only while it is still this loop's listener, so a listener installed since is left
    // in place.
    if (world.listener == &listener) world.listener = nullptr;
    world.persoActionHook = nullptr;
    graph.scriptSlotReleased = nullptr;
    graph.zonesChangedListener = nullptr;
    characterHost.scenarioEngine = nullptr;
    characterHost.sceneSlots = nullptr;
    characterHost.scenarioZones = nullptr;
    characterHost.persoSystem = nullptr;
    characterHost.characterGlobals = nullptr;
}

void GameLoop::frame(float dt) {
    CharacterGlobals& globals = updater;
    // The demo flag reaches the scenario host and the character host before input is polled, so
    // both see it for the whole step.
    const bool demo = host->demoMode();
    scenarioHost.demo = demo;
    characterHost.demoMode = demo;
    globals.frameDelta = dt;
    host->pollInput();
    globals.menuChoice = 0;
    if (!demo) engine.run(1);
    graph.update(dt);
    host->updateProjectiles();
    if (crowdUpdateHook) crowdUpdateHook(dt);
    host->updatePersoList();
    // With camera follow on, the character updater does not run this step; the camera system is
    // skipped on a zero-length step.
    if (host->cameraFollowEnabled()) {
        if (dt != 0.0f) host->updateCameraSystem();
    } else {
        updater.update();
    }
    if (globals.fireRequest == 1) {
        host->addFireProjectile(persos.player());
        globals.fireRequest = 0;
    }
    // A target of -1 asks for a bank move. Otherwise the transition waits while the player's
    // current control table plus one equals the request (request 3, table 2: kept pending), and
    // waits indefinitely without a player.
    if (globals.sceneRequest != 0) {
        if (globals.sceneTarget == -1) {
            triggerPersoBankMove(persos, characterHost, globals, demo);
        } else if (Perso* player = persos.player(); player != nullptr) {
            const CharacterControl* control = player->control.get();
            if (control == nullptr || globals.sceneRequest != control->current.table + 1) {
                transitionScene(globals.sceneTarget);
                globals.sceneRequest = 0;
                globals.sceneTarget = -1;
            }
        }
    }
    host->updateObjectTimers();
    host->updateCameraAudioSwitch();
    if (effectsUpdateHook) effectsUpdateHook(dt);
    host->placeSky();
    host->flush2DRenderList();
    host->endOfFrame();
    if (asyncFiles != nullptr) asyncFiles->loadDuringFrame();
    const TimerFrame timer = world.timer.frame(static_cast<std::uint32_t>(globals.gameClock));
    if (timer.visible) host->drawTimerText(timer.text());
    if (timer.expired) characterHost.addZoneToScene(kTimerExpiredZone);
    host->updateAreaSlotObjectColors();
    // The clock advances last, so everything drawn this step reads the clock as it was when the
    // step began.
    updateGameClock();
    ++stepCount;
}

// At most one stride per call: with dt 12, ticks reach 12, one stride of 166 ms is taken and 7
// ticks carry over. Hours grow by the hour boundaries the stride crosses: length 1000, clock 900
// gives 0 before, 1 after, so one hour. A zero hourLength leaves hours alone but still advances
// the clock.
void GameLoop::updateGameClock() {
    CharacterGlobals& globals = updater;
    globals.clockTicks += globals.frameDelta;
    if (globals.clockTicks > kClockStrideTicks) {
        globals.clockTicks -= kClockStrideTicks;
        const std::int32_t clock = globals.gameClock;
        const std::int32_t length = globals.hourLength;
        if (length != 0) {
            // 64-bit so that neither the sum nor INT_MIN / -1 can overflow.
            const std::int64_t before = static_cast<std::int64_t>(clock) / length;
            const std::int64_t after = (static_cast<std::int64_t>(clock) + kClockStrideMs) / length;
            // The additions are done unsigned so that they wrap instead of overflowing a signed
            // value.
            globals.hours = static_cast<std::int32_t>(static_cast<std::uint32_t>(globals.hours) +
                                                      static_cast<std::uint32_t>(after - before));
        }
        globals.gameClock =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(clock) + static_cast<std::uint32_t>(kClockStrideMs));
    }
}

void GameLoop::transitionScene(std::int32_t target) {
    // In demo mode no scene changes; repeated failures for one target stay a single counted entry.
    if (host->demoMode()) return;
    auto result = transition.transitionScene(target);
    if (!result) errorList.add("TransitionScene(" + std::to_string(target) + "): " + result.error().message);
}

std::vector<std::string> GameLoop::errors() const {
    std::vector<std::string> all(errorList.begin(), errorList.end());
    for (const auto& entry : engine.errors.entries()) all.push_back(entry.text);
    for (const auto& text : characterHost.zoneErrors) all.push_back(text);
    return all;
}

void GameLoop::ZoneListener::zonesChanged() { loop->engine.zonesChanged(); }

void GameLoop::ZoneListener::cameraCut(const CameraCut& cut) { loop->host->cameraCut(cut); }

void GameLoop::ZoneListener::cameraShake(float duration, int amplitude) { loop->host->cameraShake(duration, amplitude); }

bool GameLoop::ZoneListener::presentation(std::uint16_t opcode, std::span<const std::int32_t> operands,
                                          const vm::TagContext& context) {
    return loop->host->presentation(opcode, operands, context);
}

void GameLoop::ZoneListener::startPersoAnimation(std::uint32_t track, int waitingSlot) {
    Perso* player = loop->persos.player();
    if (player == nullptr) return;
    startPersoAnimationTrack(*player, static_cast<CharacterGlobals&>(loop->updater), loop->updater.mdState, track,
                             waitingSlot);
}

// A result variable of 255 asks for no result; any other value is stored with screenResult -1 as
// the pending result. An object list of -1 selects nothing. The call always reports the event as
// handled.
bool GameLoop::ZoneListener::showI2DBitmap(int screen, int resultVariable, int objectList, int value) {
    GameLoop& l = *loop;
    l.engine.pendingVariable = value;
    if (objectList != -1 && l.characterHost.setObjectListHook) l.characterHost.setObjectListHook(objectList);
    if (resultVariable != 255) {
        l.updater.sceneTarget = resultVariable;
        l.updater.screenResult = -1;
    }
    l.characterHost.pauseForScreen(screen, -1, -1);
    return true;
}

bool GameLoop::ZoneListener::insertBestTime(int a, int b, int c) { return loop->host->insertBestTime(a, b, c); }

}  // namespace velmora::game
