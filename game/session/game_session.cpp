#include "game/session/game_session.h"

#include <algorithm>
#include <utility>

#include "game/session/session_adapters.h"
#include "game/session/menu_host.h"
#include "game/session/screen_host.h"

namespace velmora::game {

namespace {

std::uint16_t clampSide(std::uint16_t value, std::uint16_t max) { return std::min(value, max); }

}  // namespace

Result<std::unique_ptr<GameSession>> GameSession::create(GameFiles& files) {
    auto start = files.read("IAM/START");
    if (!start) return Error{"IAM/START: " + start.error().message};
    auto state = formats::ScenarioState::fromStartFile(start.value());
    if (!state) return Error{"IAM/START: " + state.error().message};
    auto globalBytes = files.read("IAM/GLOBAL");
    if (!globalBytes) return Error{"IAM/GLOBAL: " + globalBytes.error().message};
    auto global = formats::parseGlobal(globalBytes.value());
    if (!global) return Error{"IAM/GLOBAL: " + global.error().message};
    auto shared = std::make_shared<const formats::Global>(std::move(global.value()));
    return std::make_unique<GameSession>(files, std::move(state.value()), std::move(shared));
}

GameSession::GameSession(GameFiles& gameFiles, formats::ScenarioState state,
                         std::shared_ptr<const formats::Global> globalRecord)
    : files(gameFiles),
      audio(gameFiles),
      global(std::move(globalRecord)),
      sceneSource(gameFiles),
      scxSource(gameFiles),
      decorSource(gameFiles),
      miscMeshSource(gameFiles),
      persoModelSource(gameFiles),
      objectModelSource(gameFiles),
      world(std::move(state)),
      vm(world),
      sceneScripts(&sceneGraphEffects),
      graph(scxSource, &sceneScripts),
      slots(sceneSource, world.state, vm, &graph),
      persos(graph, slots, world.state, persoModelSource),
      sceneObjects(graph, slots, world.state, objectModelSource),
      transition(vm, slots),
      updater(persos, characterHost),
      tagCharacters(gameFiles, slots, graph, persos, updater, world.state),
      dialogue(gameFiles, slots, graph, persos, updater, vm),
      speechMorph(gameFiles, persos),
      duel(persos, updater, tagCharacters, slots, graph, random) {
    // 1 - 2: the scene side's links.
    sceneGraphEffects.sceneGraph = &graph;
    sceneGraphEffects.persos = &persos;
    sceneGraphEffects.effectSystem = &effects;
    sceneGraphEffects.audio = &audio;
    graph.decorSource = &decorSource;
    graph.miscMeshSource = &miscMeshSource;
    graph.persoHooks = &persos;
    graph.objectHooks = &sceneObjects;
    // 3: hooks 0 - 8 come with fillHooks.
    characterHost.dialogue = &dialogue;
    // 4
    world.random = &random;
    // 6
    world.slots = &slots;
    world.transition = &transition;
    world.characters = &tagCharacters;
    tagCharacters.objects = &sceneObjects;
    // 5: the navigation map's door host.
    navDoorHost = std::make_unique<NavDoorHost>(this);
    navMap.setDoorHost(navDoorHost.get());
    // 8
    startHost = std::make_unique<StartHost>(this);
    loop = std::make_unique<GameLoop>(
        GameParts{world, vm, slots, graph, persos, transition, zones, updater, characterHost}, nullptr, startHost.get());
    // 9
    graph.asyncFiles = &fileQueue;
    loop->asyncFiles = &fileQueue;
    // 10
    loop->engine.mode = 0;
    // 11
    effects.random = &random;
    // 12: the traffic host, which the crowd takes.
    trafficHost = std::make_unique<TrafficHost>(this);
    // 13 - 14
    physics = std::make_unique<CharacterPhysics>(updater, graph, collisionWorld);
    sceneGraphEffects.physics = physics.get();
    wireCrowd();
    // 15: the camera host, which the camera system is built with.
    cameraHost = std::make_unique<SessionCameraHost>(this);
    cameraSystem = std::make_unique<CameraSystem>(*cameraHost);
    characterHost.cameraSystem = cameraSystem.get();
    // 16 - 18
    loopHost = std::make_unique<LoopHost>(this);
    loop->host = loopHost.get();
    zoneHost = std::make_unique<ZoneHost>(this);
    zones.setHost(zoneHost.get());
    duelHost = std::make_unique<DuelHost>(this);
    duel.host = duelHost.get();
    // 19: from here on the characters move through the physics directly.
    updater.physics = physics.get();
    updater.duel = &duel;
    characterHost.duel = &duel;
    world.duel = &duel;
    // 20, in part: the weather's random numbers; its hooks come with the others.
    weather.random = &random;
    // 21: the head-up display's host, the display with its random numbers, and the character
    // host's way to it.
    hudHost = std::make_unique<HudHost>(this);
    hud = std::make_unique<Hud>();
    hud->random = &random;
    hud->host = hudHost.get();
    characterHost.hud = hud.get();
    // The menu host serves the start menu, the pause menu and the options screen.
    menuHost = std::make_unique<MenuHost>(this);
    wireScreens();
    fillHooks();
}

GameSession::~GameSession() {
    // Hooks and links capture the session or point at later members; they go first so that
    // no member's destructor can reach one that is already gone.
    clearHooks();
    unwireCrowd();
}

void GameSession::objectTick() { dispatchObjectTick(); }

std::vector<std::string> GameSession::errors() const {
    std::vector<std::string> all(errorList.begin(), errorList.end());
    all.insert(all.end(), effectErrors.begin(), effectErrors.end());
    const std::vector<std::string> loopErrors = loop->errors();
    all.insert(all.end(), loopErrors.begin(), loopErrors.end());
    all.insert(all.end(), graph.errors.begin(), graph.errors.end());
    all.insert(all.end(), persos.errors.begin(), persos.errors.end());
    if (physics) all.insert(all.end(), physics->errors.begin(), physics->errors.end());
    all.insert(all.end(), sceneObjects.errors.begin(), sceneObjects.errors.end());
    all.insert(all.end(), duel.errors.begin(), duel.errors.end());
    all.insert(all.end(), fontSlot.errors().begin(), fontSlot.errors().end());
    if (crowd) all.insert(all.end(), crowd->errors.begin(), crowd->errors.end());
    return all;
}

void GameSession::fail(std::string text) { errorList.add(std::move(text)); }

std::pair<std::uint16_t, std::uint16_t> GameSession::displaySize() const {
    if (settings.displayWidth == 0 || settings.displayHeight == 0) return {kDefaultDisplayWidth, kDefaultDisplayHeight};
    return {clampSide(settings.displayWidth, kMaxDisplayWidth), clampSide(settings.displayHeight, kMaxDisplayHeight)};
}

void GameSession::frame(float dt) {
    stepQueue.clear();
    const bool pressed = pauseButtonDown && !pauseButtonWasDown;
    pauseButtonWasDown = pauseButtonDown;
    const bool startMenu = interfaceScreens != nullptr && interfaceScreens->slotPresent(kStartMenuSlot);
    if (startMenu && pressed) updater.inputEvents |= kStartMenuButtonEvent;
    if (pressed && !startMenu) {
        if (updater.pauseFlags == 1) {
            if (interfaceScreens != nullptr) interfaceScreens->resumePause();
        } else if (interfaceScreens != nullptr) {
            interfaceScreens->open(kPauseScreen, -1, -1);
        }
    } else if ((updater.pauseRequest & 1) != 0 && (updater.pauseFlags & 1) == 0) {
        if (interfaceScreens != nullptr) interfaceScreens->open(kPauseScreen, -1, -1);
    }
    stepTime = pausedAtStepEnd != 0 ? 0.0f : dt;
    rawStepTime = dt;
    textCalls.clear();
    if (uiDrawingEnabled) {
        // The text host lays out on the 4:3 frame of a wide screen, else on the whole
        // screen; both come from the clamped display size.
        const auto [width, height] = logicalScreen();
        if (textPlane.width == width && textPlane.height == height) {
            std::fill(textPlane.pixels.begin(), textPlane.pixels.end(), 0u);
        } else {
            textPlane.pixels.assign(static_cast<std::size_t>(width) * height, 0u);
            textPlane.width = width;
            textPlane.height = height;
        }
    }
    collisionWorld.rebuild(graph);
    audio.updateVolumes(stepTime, settings.soundLevel1, settings.soundLevel2, settings.soundLevel3, false);
    updateStartMenuIdle(stepTime);
    loop->frame(stepTime);
    if (std::exchange(menuHost->gameEndRequested, false)) returnToTitle();
    followStartMenu();
    stepScreenPages(dt);
    updateSpeech();
    pausedAtStepEnd = updater.pauseFlags;
}

void GameSession::updateStartMenuIdle(float dt) {
    const bool onMain =
        interfaceScreens != nullptr && interfaceScreens->slotClassAddress(kStartMenuSlot) == kStartMenuMainPage;
    if (!startMenuIdle.update(onMain, updater.inputEvents, dt)) return;
    if (interfaceScreens != nullptr) interfaceScreens->processSlotNow(kStartMenuSlot);
    loop->engine.run(3);
    if (moviePlayer != nullptr && !skipMovies) {
        moviePlayer->play("FLIS/GAME.mpg", MoviePoll::Attract, skipFollowingMovies, true);
    }
    pauseButtonWasDown = true;
    loadScptDataScene("aventure.SCX");
    // The title runs no scenario: where the scenario start would bring the title back, the
    // start menu opens again on its main page (see session_start_menu.cpp).
    reopenTitleMenu();
}

}  // namespace velmora::game
