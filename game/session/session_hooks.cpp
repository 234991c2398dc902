/*
 * Connects the session to the callable members of its parts (scene graph, dialogue, effects,
 * audio, character host, world lists, weather, physics and loop), so that each part can ask the
 * session for data it does not own. Examples are character nodes, the listener, file sizes and
 * object headers. fillHooks installs the lambdas, and clearHooks empties them again and points the
 * loop back at its default host. The helpers here hold the longer hook bodies. Several of them
 * sync a character's pose and apply its node transforms before reading a world position, so the
 * answer matches the current frame.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "game/characters/camera_system.h"
#include "game/effects/weather.h"
#include "game/session/game_session.h"

namespace velmora::game {

// The callable members of other objects that the session fills: each captures only the
// session and reads its members when it runs. The numbers are the hooks' places in the
// session's hook list; a number missing here is listed in game_session.h with what it
// waits for, and its owner treats it as absent.

namespace {

// Bank searched by id for footstep sounds, instead of a scene's own bank.
constexpr std::uint32_t kGlobalSoundBank = 0xFFFFFFFEu;
// Owner value given to audio.play for the footstep sound the controller hook starts.
constexpr std::uint32_t kFootstepOwnerToken = 0x657A00u;
// Converts view distances, kept in metres, to the listener range the effects use.
constexpr float kInchesPerMetre = 39.37008f;
// 15 × 39.37008 = 590.5512. This fixed range replaces the area's view distance while the camera is
// under water.
constexpr float kUnderwaterListenerRange = 590.5512f;  // 15 m
// Camera mode that startTransitionCamera writes into the request.
constexpr std::int32_t kTransitionCameraMode = 13;
// Characters of a character model's name that name it to the effects.
constexpr std::size_t kCodeNameLength = 10;
// Together with kCodeNameLength, this selects the three letters at positions 7, 8 and 9 of a model
// name, which are compared with a code's three bytes. Names shorter than 10 characters never
// match.
constexpr std::size_t kCodeFirstLetter = 7;

// The body part that an effect's node kind names; -1 for the character's root node.
std::int32_t partForNodeKind(std::int32_t kind) {
    // Kinds not listed, 0, 2, 3 and 4 among them, fall to the default part 2. Kind 5 yields -1,
    // which characterNodePosition reads as the root node rather than as an index into partNodes.
    switch (kind) {
        case 1: return 1;    // Tete
        case 5: return -1;   // the root node
        case 6: return 5;    // Brasg
        case 7: return 4;    // Brasd
        case 8: return 7;    // Avantg
        case 9: return 6;    // Avantd
        case 10: return 8;   // Maing
        case 11: return 9;   // Maind
        case 12: return 10;  // Cuisseg
        case 13: return 11;  // Cuissed
        case 14: return 12;  // Jambeg
        case 15: return 13;  // Jambed
        case 16: return 14;  // Piedg
        case 17: return 15;  // Piedd
        default: return 2;   // Buste
    }
}

}  // namespace

// Null for an entry outside the graph's fixed entry count. Callers can therefore pass a
// character's entry, or the -1 from findEntry, without checking it first.
SceneNodeTree* GameSession::entryTree(std::int32_t entry) {
    if (entry < 0 || entry >= static_cast<std::int32_t>(SceneGraph::kEntryCount)) return nullptr;
    return &graph.entries[static_cast<std::size_t>(entry)].tree;
}

// The front of the active chain, but only while the graph still holds an entry for that area. An
// empty chain or an unknown area gives nothing, and the callers then report failure.
std::optional<std::uint32_t> GameSession::firstActiveArea() const {
    if (graph.activeChain.empty()) return std::nullopt;
    const std::uint32_t area = graph.activeChain.front();
    if (graph.findEntry(area) < 0) return std::nullopt;
    return area;
}

// Finds the first live character whose model name carries the code and copies its root node's
// world position and rotation into out. The code's bits 16-23, 8-15 and 0-7 are matched in that
// order against name letters 7, 8 and 9 after upper-casing. For example, code 0x00414243 wants
// bytes 0x41, 0x42 and 0x43. Free slots, characters with no model or root, short names and invalid
// roots are skipped, and out is left alone when nothing matches.
bool GameSession::characterFrame(std::int32_t code, EffectSystem::ParentFrame& out) {
    const auto byte = [code](int shift) { return static_cast<unsigned char>((static_cast<std::uint32_t>(code) >> shift) & 0xFFu); };
    const unsigned char wanted[3] = {byte(16), byte(8), byte(0)};
    for (Perso& perso : persos.persos) {
        if (perso.state == kPersoFree || perso.model == nullptr || perso.rootNode < 0) continue;
        const std::string& name = perso.model->name;
        if (name.size() < kCodeNameLength) continue;
        SceneNodeTree* tree = entryTree(perso.entry);
        if (tree == nullptr || !tree->validNode(perso.rootNode)) continue;
        bool match = true;
        for (std::size_t i = 0; i < 3 && match; ++i) {
            const auto letter = static_cast<unsigned char>(name[kCodeFirstLetter + i]);
            match = static_cast<unsigned char>(std::toupper(letter)) == wanted[i];
        }
        if (!match) continue;
        const SceneNode& root = tree->nodes[static_cast<std::size_t>(perso.rootNode)];
        out.position = root.worldPosition;
        out.orientation = root.worldRotation;
        return true;
    }
    return false;
}

// The listener position is the live camera eye while the world is behind the screens and a camera
// exists, otherwise the scene camera when it is active. With neither, or with no active area, the
// method returns false, though position may already have been written. The range is the fixed
// underwater range, otherwise a distance in metres converted by kInchesPerMetre.
bool GameSession::effectListener(std::array<float, 3>& position, float& range) {
    if (updater.worldBehindScreens == 1 && characterHost.cameraSystem != nullptr) {
        position = characterHost.cameraSystem->live().eye;
    } else if (graph.sceneCameraActive) {
        position = {graph.sceneCamera[0], graph.sceneCamera[1], graph.sceneCamera[2]};
    } else {
        return false;
    }
    const std::optional<std::uint32_t> area = firstActiveArea();
    if (!area) return false;
    if (cameraUnderwater) {
        range = kUnderwaterListenerRange;
        return true;
    }
    const formats::Area* record = slots.areaRecord(*area);
    const std::int64_t distance = record != nullptr ? record->viewDistance : 0;
    const std::int64_t option = settings.viewDistance;
    // The area's own view distance counts only when it lies from 1 up to the settings' value.
    // Example: area 40 with setting 60 gives 40 × 39.37008 ≈ 1574.8. Area 0 or area 80 falls back
    // to 60, giving ≈ 2362.2.
    const std::int64_t metres = (distance >= 1 && distance <= option) ? distance : option;
    range = static_cast<float>(metres) * kInchesPerMetre;
    return true;
}

// Resolves an effect node kind to one of the slot's character nodes. Kind 5 takes the root, and
// other kinds take an entry of partNodes, where -1 means the character lacks that part. The pose
// is synced and the transforms are applied from the root before reading, so the position is this
// frame's.
bool GameSession::characterNodePosition(std::int32_t slot, std::int32_t kind, std::array<float, 3>& out) {
    if (!PersoSystem::validSlot(slot)) return false;
    Perso& perso = persos.persos[static_cast<std::size_t>(slot)];
    if (perso.rootNode < 0) return false;
    const std::int32_t part = partForNodeKind(kind);
    const std::int32_t node = part < 0 ? perso.rootNode : perso.partNodes[static_cast<std::size_t>(part)];
    if (node == -1) return false;
    SceneNodeTree* tree = entryTree(perso.entry);
    if (tree == nullptr || !tree->validNode(node) || !tree->validNode(perso.rootNode)) return false;
    persos.syncPose(perso);
    tree->applyTransforms(perso.rootNode);
    out = tree->nodes[static_cast<std::size_t>(node)].worldPosition;
    return true;
}

// Refreshes the character's pose and node transforms, then lets the effects move the voices tied
// to this character's slot to its current nodes. This needs a move graph, a control, an animation,
// a root node, a slot the character system recognises and a valid root in the tree; otherwise
// nothing happens.
void GameSession::updateCharacterVoices(Perso& perso) {
    if (perso.moveGraph == nullptr || perso.control == nullptr || perso.animation == nullptr || perso.rootNode < 0) return;
    const std::int32_t slot = persos.slotOf(perso);
    if (!PersoSystem::validSlot(slot)) return;
    SceneNodeTree* tree = entryTree(perso.entry);
    if (tree == nullptr || !tree->validNode(perso.rootNode)) return;
    persos.syncPose(perso);
    tree->applyTransforms(perso.rootNode);
    game::updateChildVoices(effects, slot, *perso.moveGraph, *perso.control, perso.animation->frame);
}

// Overwrites four fields of the updater's shared camera request and then hands it to the character
// host. The fields are the transition mode, the tick count as a float duration, easing 1 and no
// entry to wait for (-1).
void GameSession::startTransitionCamera(std::int32_t ticks) {
    CameraModeRequest& request = updater.cameraRequest;
    request.mode = kTransitionCameraMode;
    request.duration = static_cast<float>(ticks);
    request.easing = 1;
    request.waitEntry = -1;
    characterHost.setCameraMode(request);
}

// Runs each frame through hook 21. Voices update first, with the listener at the camera eye, then
// the effects, then the audio frame. The audio receives the camera eye and target only while the
// world is behind the screens; otherwise it gets no listener pose.
void GameSession::effectsStep(float dt) {
    CameraSystem* camera = characterHost.cameraSystem;
    // Without a camera the voices keep the listener where it was.
    effects.updateVoices(dt, camera != nullptr ? camera->live().eye : effects.listenerPosition);
    effects.update(dt);
    if (updater.worldBehindScreens == 1 && camera != nullptr) {
        audio.endFrame(camera->live().eye, camera->live().target, dt);
    } else {
        audio.endFrame(std::nullopt, std::nullopt, dt);
    }
}

// Returns 0 when the name does not resolve or the size cannot be read. Larger sizes are clamped to
// 32 bits, so a 5 GiB file reports 4294967295.
std::uint32_t GameSession::installedFileSize(const std::string& name) const {
    auto path = files.resolve(name);
    if (!path) return 0;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path.value(), error);
    if (error) return 0;
    return static_cast<std::uint32_t>(std::min<std::uintmax_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

// Starts lip-sync only for a valid character slot, stamped with the world's elapsed time, while
// the voice starts either way. A name with no backslash is looked up under MORPH\\, and one with a
// backslash is used as given. The result tells whether lip-sync started, not whether the sound
// played.
bool GameSession::startVoice(std::int32_t perso, const std::string& name) {
    const bool lipSync = PersoSystem::validSlot(perso) &&
                         speechMorph.start(perso, name, static_cast<std::uint32_t>(world.elapsedTime()));
    // The name comes from a dialogue record: it reaches the disk only through the game
    // files, which keep every name inside the installation.
    audio.startVoice(name.find('\\') != std::string::npos ? name : "MORPH\\" + name);
    return lipSync;
}

// Each lambda captures only this, so a part holding one must not call it after the session is gone
// unless clearHooks has run first.
void GameSession::fillHooks() {
    // 0 - 10: screens, object lists, picks and navigation maps.
    characterHost.setScreenFadeModeHook = [this](int mode) { screenFade.setMode(mode); };  // 2
    characterHost.dispatchObjectTickHook = [this] { objectTick(); };                     // 3
    characterHost.selectObjectListHook = [this](int list) { objectListContext = list; };  // 4
    characterHost.setObjectListHook = [this](int list) { objectListContext = list; };     // 5
    // Hooks 6 and 7 answer -1 for a slot outside the fixed arrays instead of reading past them.
    // Inside the arrays, the stored id may itself be -1 for a free slot.
    graph.persoIdLookup = [this](std::int32_t slot) -> std::int16_t {                    // 6
        if (slot < 0 || slot >= static_cast<std::int32_t>(SceneSlots::kCharacterSlots)) return -1;
        return slots.characterIds[static_cast<std::size_t>(slot)];
    };
    graph.inventoryItemLookup = [this](std::int32_t slot) -> std::int16_t {  // 7
        if (slot < 0 || slot >= static_cast<std::int32_t>(SceneSlots::kObjectSlots)) return -1;
        return slots.objectIds[static_cast<std::size_t>(slot)];
    };
    graph.stockLoader = [this](const formats::Area& area) { world.lists.setStock(area.stock); };  // 8

    // 11 - 48: dialogue, audio, effects, crowd, scenes and the vehicle.
    dialogue.onEnd = [this] { loop->engine.endDialogue(); };                                       // 11
    fileQueue.sizeOf = [this](const std::string& name) { return installedFileSize(name); };        // 12
    dialogue.startVoice = [this](int perso, const std::string& name) { return startVoice(perso, name); };  // 13
    // Shows an empty string at the current game time, the same call that hook 74 makes.
    dialogue.clearMessage = [this] { textMessage.show(std::string(), gameTime(), textHost(nullptr)); };  // 14
    dialogue.subtitlesOn = [this] { return engineSettings.subtitles; };                            // 15
    dialogue.stopVoice = [this] {                                                                  // 16
        speechMorph.stop();
        audio.stopVoice();
    };
    dialogue.screenSize = [this] {  // 17
        const TextLayoutHost host = textHost(nullptr);
        return std::pair<int, int>{host.screen.width, host.screen.height};
    };
    // Measures without drawing: the params carry kTextMeasureOnly, the render state is discarded
    // afterwards, and the result of configureTextRenderer becomes the dialogue's answer.
    dialogue.measureText = [this](int x0, int y0, int x1, int y1, const std::string& text) {  // 18
        TextRenderParams params;
        params.flags = kTextMeasureOnly;
        TextRenderState state;
        return configureTextRenderer(state, textHost(nullptr), x0, y0, x1, y1, text, &params);
    };
    effects.characterFrame = [this](std::int32_t code, EffectSystem::ParentFrame& out) {  // 20
        return characterFrame(code, out);
    };
    loop->effectsUpdateHook = [this](float dt) { effectsStep(dt); };  // 21
    // The node index is relative to the tree's first model. It must lie inside that model's node
    // list and, once the first scene base is added, inside the tree. An unknown area gives a null
    // tree and false.
    effects.nodePosition = [this](std::uint32_t area, std::int32_t node, std::array<float, 3>& out) {  // 22
        const std::int32_t entry = graph.findEntry(area);
        SceneNodeTree* tree = entryTree(entry);
        if (tree == nullptr || node < 0 || tree->models.empty() || tree->models[0] == nullptr || tree->sceneBase.empty()) {
            return false;
        }
        if (static_cast<std::size_t>(node) >= tree->models[0]->nodes.size()) return false;
        // Example: with a scene base of 120, node 5 reads tree node 125, provided the model has
        // more than 5 nodes and the tree more than 125.
        const std::int64_t index = std::int64_t{tree->sceneBase[0]} + node;
        if (index < 0 || index >= static_cast<std::int64_t>(tree->nodes.size())) return false;
        out = tree->nodes[static_cast<std::size_t>(index)].worldPosition;
        return true;
    };
    effects.listener = [this](std::array<float, 3>& position, float& range) { return effectListener(position, range); };  // 23
    // A null position plays the sound without a place in the world. Otherwise the position is
    // copied into the optional, so the pointer only has to live for the call.
    effects.playSound = [this](std::uint32_t bank, std::int16_t sound, bool loop, const std::array<float, 3>* position,
                               float minDistance, float maxDistance, std::uint32_t owner) {  // 24
        std::optional<std::array<float, 3>> at;
        if (position != nullptr) at = *position;
        return audio.play(audio.soundById(bank, sound), loop, at, minDistance, maxDistance, owner);
    };
    effects.freeVoice = [this](std::int32_t voice) { audio.soundDevice.freeVoice(voice); };  // 25
    characterHost.pauseVoicesHook = [this](bool pause) {                                    // 26
        if (pause) {
            audio.soundDevice.pauseAllVoices();
        } else {
            audio.soundDevice.resumeAllVoices();
        }
    };
    characterHost.setMusicVolumeTargetHook = [this](int level) { audio.musicAttenuationTarget = level; };  // 27
    // A footstep plays once, unplaced, from the global bank with zero distances, under the
    // footstep owner value.
    updater.controller.footstep = [this](const std::int16_t& id) {                                       // 31
        audio.play(audio.soundById(kGlobalSoundBank, id), false, std::nullopt, 0.0f, 0.0f, kFootstepOwnerToken);
    };
    // Scene sounds load before the same bank's effects, and hook 36 releases them in the reverse
    // order.
    graph.effectsLoaded = [this](std::uint32_t bank, const std::string& name, const formats::Scx& scx) {  // 35
        audio.loadSceneSounds(bank, name, scx);
        loadEffects(bank, name, scx);
    };
    graph.musicPlayer = [this](std::int16_t music, std::int32_t mode) { playMusic(music, mode); };  // 34
    graph.entryReleased = [this](std::uint32_t bank) {  // 36
        effects.unload(bank);
        audio.releaseSceneSounds(bank);
    };
    graph.objectActivated = [this](std::int32_t object) { effects.activateObjectPaths(object); };  // 37
    graph.transitionCameraStarter = [this](std::int32_t ticks) { startTransitionCamera(ticks); };  // 38

    // 49 - 99: combat, characters, objects, effects, weather and physics.
    world.timerClock = [this] { return static_cast<std::uint32_t>(updater.gameClock); };  // 50
    // Returns the same area that effectListener uses, so sounds and effects agree on the scene.
    // out is untouched when false is returned.
    effects.activeScene = [this](std::uint32_t& out) {                                   // 63
        const std::optional<std::uint32_t> area = firstActiveArea();
        if (!area) return false;
        out = *area;
        return true;
    };
    characterHost.climbLedgeHook = [this](Perso& perso) { return physics->tryClimbLedge(perso); };  // 64
    characterHost.findNearestSceneObjectHook = [this](Perso& perso, int& index, float& distance, float& preference,
                                                      int previous) {  // 65
        sceneObjects.findNearest(perso, index, distance, preference, previous);
    };
    characterHost.moveTowardSceneObjectHook = [this](Perso& perso, int object, int mode) {  // 66
        // An object outside the model slots moves nothing and answers 0.
        if (!SceneObjects::validModelSlot(object)) return 0;
        return physics->moveTowardTarget(perso, sceneObjects.position(object), mode);
    };
    characterHost.attachObjectRecordHook = [this](Perso& perso, int object) { sceneObjects.attach(perso, object); };  // 67
    characterHost.detachObjectRecordHook = [this](Perso& perso, int record) { sceneObjects.detach(perso, record != 0); };  // 68
    characterHost.putSinkHook = [this](Perso& perso) {  // 71
        if (perso.heldObject < 0) return false;  // holds nothing: any negative index, not only -1
        // The held index stays set when the item cannot be used and is cleared only after a
        // successful use.
        if (!sceneObjects.useInventoryItem(perso.heldObject, world.lists)) return false;
        perso.heldObject = -1;
        return true;
    };
    characterHost.showObjectDescriptionHook = [this](int index) { showPickedObject(index); };  // 72
    characterHost.displayTextMessageHook = [this](int index) { showGlobalMessage(index); };    // 73
    characterHost.cutsceneHook = [this](Perso& perso) { updateCutscene(perso); };             // 79
    characterHost.clearMessageHook = [this] { textMessage.show(std::string(), gameTime(), textHost(nullptr)); };  // 74
    characterHost.updateChildVoicesHook = [this](Perso& perso) { updateCharacterVoices(perso); };  // 80
    effects.characterNode = [this](std::int32_t slot, std::int32_t kind, std::array<float, 3>& out) {  // 81
        return characterNodePosition(slot, kind, out);
    };
    effects.characterMove = [this](std::int32_t slot) {  // 82
        if (!PersoSystem::validSlot(slot)) return formats::CtlRef{};
        const Perso& perso = persos.persos[static_cast<std::size_t>(slot)];
        return perso.control != nullptr ? perso.control->current : formats::CtlRef{};
    };
    world.lists.headerOf = [this](std::int32_t id) { return objectHeader(id); };  // 83
    // Applies an absorbed object's header values 2, 1, 3, 4 and 6, in that argument order, as stat
    // modifiers to the player. Without a valid player slot the header is ignored.
    world.lists.absorb = [this](const ObjectLists::Header& header) {  // 84
        const std::int32_t player = persos.playerSlot;
        if (!PersoSystem::validSlot(player)) return;
        const auto& v = header.values;
        tagCharacters.applyInventoryStatModifiers(player, static_cast<std::uint16_t>(v[2]), static_cast<std::uint16_t>(v[1]),
                                                  static_cast<std::uint16_t>(v[3]), v[4], v[6]);
    };
    characterHost.exitSliderHook = [this](Perso& character) { leaveSlider(character); };  // 89
    physics->activateArea = [this](std::int32_t area) { slots.switchActiveSlot(area); };  // 91
    fillWeatherHooks(weather);  // 75 - 77
    wireDuel();                 // 49, 92 - 94
    fillCombatHooks();
}

void GameSession::fillWeatherHooks(Weather& weather) {
    weather.clock = [this] { return static_cast<std::uint32_t>(world.elapsedTime()); };  // 75
    // The segment hit result is thrown away, and only whether the segment meets an object is
    // returned.
    weather.shelterTest = [this](const Weather::Vec3& from, const Weather::Vec3& to) {  // 76
        CollisionQueries::Segment hit;
        hit.ref = ObjectRef{};
        return physics->queries.intersectSegmentObjects(from, to, hit, false);
    };
    weather.reportZone = [this](int zone) { characterHost.addZoneToScene(zone); };  // 77
}

void GameSession::clearWeatherHooks(Weather& weather) {
    weather.clock = nullptr;
    weather.shelterTest = nullptr;
    weather.reportZone = nullptr;
}

// Undoes fillHooks. The duel, combat, character-host and weather hooks go first, then the members
// set above, along with the zone host, door host, physics pointers and random sources. physics and
// loop are checked before use, and the loop's host is pointed back at its default host instead of
// staying on the session.
void GameSession::clearHooks() {
    unwireDuel();
    clearCombatHooks();
    characterHost.clearHooks();
    clearWeatherHooks(weather);
    graph.persoIdLookup = nullptr;
    graph.inventoryItemLookup = nullptr;
    graph.stockLoader = nullptr;
    graph.effectsLoaded = nullptr;
    graph.musicPlayer = nullptr;
    graph.entryReleased = nullptr;
    graph.objectActivated = nullptr;
    graph.transitionCameraStarter = nullptr;
    dialogue.onEnd = nullptr;
    dialogue.startVoice = nullptr;
    dialogue.subtitlesOn = nullptr;
    dialogue.clearMessage = nullptr;
    dialogue.screenSize = nullptr;
    dialogue.measureText = nullptr;
    dialogue.stopVoice = nullptr;
    fileQueue.sizeOf = nullptr;
    effects.characterFrame = nullptr;
    effects.nodePosition = nullptr;
    effects.listener = nullptr;
    effects.playSound = nullptr;
    effects.freeVoice = nullptr;
    effects.activeScene = nullptr;
    effects.characterNode = nullptr;
    effects.characterMove = nullptr;
    updater.controller.footstep = nullptr;
    world.timerClock = nullptr;
    world.lists.headerOf = nullptr;
    world.lists.absorb = nullptr;
    zones.setHost(nullptr);
    navMap.setDoorHost(nullptr);
    updater.physics = nullptr;
    sceneGraphEffects.physics = nullptr;
    if (physics) physics->activateArea = nullptr;
    effects.random = nullptr;
    weather.random = nullptr;
    if (loop) {
        loop->host = &loop->defaultHost;
        loop->effectsUpdateHook = nullptr;
    }
}

}  // namespace velmora::game
