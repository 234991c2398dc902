// The session's side of shooting mode: the navigation map load, the shooting mode's hooks,
// the character host's fight operations and the opener of the shooting screens (their
// drawing is in session_shoot_screen.cpp).
#include <string>
#include <utility>

#include "formats/mpt.h"
#include "game/session/game_session.h"

namespace velmora::game {

namespace {

constexpr std::int32_t kMechScreen = 0x21;
constexpr std::int32_t kOnFootScreen = 0x22;
// The interface scenes of the on-foot screen: its ring and the weapon held.
constexpr std::int32_t kRingScene = 6;
constexpr std::int32_t kWeaponScene = 7;
constexpr const char* kRingModel = "anneau.3DO";
// The shooting screens' radar element, shared by both screens' overlays.
constexpr std::uint32_t kRadarElement = 0x4C4388;
// Render flag bits cleared on the radar element when the on-foot screen opens.
constexpr std::uint32_t kHiddenFlag = 0x40000001;

}  // namespace

// The map is read, parsed and loaded in that order; any failure calls fail and returns before the
// radar is loaded.
void GameSession::loadNavigationMap(const std::string& name, std::uint32_t area) {
    auto bytes = files.read("MAP2D/" + name);
    if (!bytes) {
        fail("MAP2D/" + name + ": " + bytes.error().message);
        return;
    }
    auto parsed = formats::parseMpt(bytes.value());
    if (!parsed) {
        fail("MAP2D/" + name + ": " + parsed.error().message);
        return;
    }
    // A map the navigation code cannot index safely (a tile size of zero or less) is
    // refused, and the map loaded before is unloaded with it: the fight then has no map
    // rather than the tiles of another scene.
    if (auto loaded = navMap.load(std::move(parsed.value()), area); !loaded) {
        fail("MAP2D/" + name + ": " + loaded.error().message);
        return;
    }
    // The radar is loaded only after the navigation map has loaded.
    loadRadar(name);
}

void GameSession::openShootingScreen(int code) {
    // Presence is read before open is called; the setup below runs only when the slot was not
    // present at that point.
    const bool present = interfaceScreens != nullptr && interfaceScreens->slotPresent(code);
    if (interfaceScreens != nullptr) interfaceScreens->open(code, -1, -1);
    if (!present) {
        const auto [frameWidth, height] = logicalScreen();
        // Any code other than kMechScreen takes the on-foot setup.
        if (code == kMechScreen) {
            // The mech screen clears the action log and loads MECA.CTL before its radar layout.
            actionLog.clear();
            loadAnimationFile("MECA.CTL");
            radar.setupMecaScreen(frameWidth, height);
        } else {
            radar.setupHumanScreen(frameWidth, height);
            weaponModelChanged = false;
            // The weapon scene is released and the ring model loaded into the ring scene; if the
            // ring fails to load, the radar element is still placed.
            uiScenes.release(kWeaponScene);
            auto ring = objectModelSource.object(kRingModel);
            if (ring) {
                uiScenes.load(kRingScene, std::move(ring.value()));
            } else {
                fail(std::string("Scene ") + kRingModel + ": " + ring.error().message);
            }
        }
        // The radar element takes the rectangle the layout chose; on foot it is shown.
        if (interfaceScreens != nullptr) {
            ui::System& system = interfaceScreens->system;
            // The radar's rectangle is copied only when the layout has the element (index >= 0).
            const int element = system.elementAt(kRadarElement);
            if (element >= 0) {
                ui::Element& e = system.elements[static_cast<std::size_t>(element)];
                e.x = radar.element.x;
                e.y = radar.element.y;
                e.width = radar.element.width;
                e.height = radar.element.height;
                if (code == kOnFootScreen) system.setObjectRenderFlags(element, kHiddenFlag, false);
            }
        }
    }
    // pendingSceneRelease records the code on every call, whether or not the screen was present.
    pendingSceneRelease = code;
    // Gauges are initialised only for the on-foot screen and only when a HUD exists.
    if (code == kOnFootScreen && hud) hud->initializeGauges();
}

void GameSession::fillCombatHooks() {
    // Each lambda below captures this, so the hooks must be cleared before the session goes away.
    world.shooter = &shooter;
    shooter.random.generator = &random;
    shooter.effects = &shotEffects;
    shooter.difficulty = static_cast<std::uint32_t>(settings.gameOptionRow17);
    graph.navigationMapLoader = [this](const std::string& name, std::uint32_t area) {  // 10
        loadNavigationMap(name, area);
    };
    shooter.footstep = [this](const formats::AniAnimation* animation, float from, float to,
                              const Shooter::Vec3& position) {  // 33
        audio.playFootsteps(animation, from, to, position);
    };
    sceneGraphEffects.objectHitsPlayer = [this](int slot, int damage, const float* move) {  // 48
        return shooter.persoMeleeAttack(slot, damage, move);
    };
    characterHost.playerCharacterHook = [this](Perso& perso) { shooter.updatePlayer(perso); };  // 51
    characterHost.updateAttackAnimationHook = [this](Perso& perso, bool& fire) {  // 52
        shooter.attackAnimationTick(perso, fire);
    };
    shooter.readFile = [this](const std::string& name) { return files.read(name); };  // 53
    shooter.weaponObjectId = [this](int index) {                                        // 54
        // Out-of-range indexes and missing global data give -1. Example: index 2 reads
        // headerValues[kWeaponObjects + 2].
        if (!global || index < 0 || index >= static_cast<int>(formats::Global::kWeaponObjectCount)) return -1;
        return static_cast<int>(global->headerValues[formats::Global::kWeaponObjects + static_cast<std::size_t>(index)]);
    };
    // The id is looked up in list 0 of the world's lists.
    shooter.inventoryIndex = [this](int id) { return world.lists.find(0, id); };  // 55
    shooter.objectModelName = [this](int id) -> std::string {                    // 56
        (void)objectHeader(id);
        // The result of objectHeader is discarded; ids outside the short-name table give an empty
        // name.
        if (id < 0 || static_cast<std::size_t>(id) >= objectCatalogue.shortNames.size()) return {};
        return objectCatalogue.shortNames[static_cast<std::size_t>(id)];
    };
    shooter.objectKind = [this](int id) -> std::optional<int> {  // 57
        const ObjectLists::Header* header = objectHeader(id);
        // Returns nullopt when the id has no header.
        if (header == nullptr) return std::nullopt;
        return static_cast<int>(header->type());
    };
    shooter.segmentBlocked = [this](const Shooter::Vec3& from, const Shooter::Vec3& to) {  // 58
        CollisionQueries::Segment hit;
        // Any hit counts as blocked and its details are discarded; physics must be set for this
        // hook and the next.
        return physics->queries.intersectSegmentObjects(from, to, hit, true);
    };
    shooter.segmentHit = [this](const Shooter::Vec3& from, const Shooter::Vec3& to, Shooter::Vec3& point,
                                ObjectRef* node) {  // 59
        CollisionQueries::Segment hit;
        if (!physics->queries.intersectSegmentObjects(from, to, hit, true)) return false;
        point = hit.point;
        // The node is optional, but the point is written on every hit.
        if (node != nullptr) *node = hit.ref;
        return true;
    };
    shooter.nodeByName = [this](const std::string& name) {  // 60
        // The name is searched from node 0 in the first active area's entry tree; with no area or
        // entry the result is an empty ObjectRef.
        const std::optional<std::uint32_t> area = firstActiveArea();
        const std::int32_t entry = area ? graph.findEntry(*area) : -1;
        if (entry < 0) return ObjectRef{};
        const SceneNodeTree& tree = graph.entries[static_cast<std::size_t>(entry)].tree;
        const std::int32_t node = tree.find(name, 0);
        return node < 0 ? ObjectRef{} : ObjectRef{&tree, node, 0};
    };
    // cameraSystem must be set when a shake is requested.
    shooter.shakeCamera = [this](float duration, int amplitude) { cameraSystem->startShake(duration, amplitude); };  // 61
    shooter.loadGlobalEffects = [this](const std::vector<std::uint8_t>& bytes) { loadGlobalEffects(bytes); };  // 62
    characterHost.spawnAttachedObjectHook = [this](Perso& perso) { shooter.spawnAttachedObject(perso); };  // 78
    characterHost.afterShootingHook = [this] {  // 95
        const std::int32_t player = persos.playerSlot;
        // Health reaches the HUD only while shooting is active, the AI is not suspended and the
        // player slot lies within the shooter's slots.
        if (shooter.active && !shooter.aiSuspended && player >= 0 && player < Shooter::kSlotCount) {
            if (hud) hud->minimapValue = shooter.slots[static_cast<std::size_t>(player)].health;
        }
    };
    shooter.showHealth = [this](int value) {  // 96
        if (hud) hud->minimapValue = value;
    };
    shooter.showAmmunition = [this](int value) {  // 97
        if (hud) hud->recordCounter = value;
    };
    // Marks the weapon model as changed; openShootingScreen clears the flag when it sets up the
    // on-foot screen.
    shooter.weaponAttached = [this] { weaponModelChanged = true; };                 // 98
    shooter.openScreen = [this](int code) { openShootingScreen(code); };            // 99
    // The end of a fight scene (EndTagFight, a scene reload) ends the shooting mode's fight
    // with it: the characters leave the map and their tiles and door cells are given back.
    duel.endOfFight = [this] { shooter.endFightScene(); };
}

void GameSession::clearCombatHooks() {
    // world.shooter is cleared only if it still points at this session's shooter; then the
    // shooter, graph, scene-effect and duel hooks are nulled.
    if (world.shooter == &shooter) world.shooter = nullptr;
    graph.navigationMapLoader = nullptr;
    sceneGraphEffects.objectHitsPlayer = nullptr;
    shooter.random.generator = nullptr;
    shooter.effects = nullptr;
    shooter.footstep = nullptr;
    shooter.readFile = nullptr;
    shooter.weaponObjectId = nullptr;
    shooter.inventoryIndex = nullptr;
    shooter.objectModelName = nullptr;
    shooter.objectKind = nullptr;
    shooter.segmentBlocked = nullptr;
    shooter.segmentHit = nullptr;
    shooter.nodeByName = nullptr;
    shooter.shakeCamera = nullptr;
    shooter.loadGlobalEffects = nullptr;
    shooter.showHealth = nullptr;
    shooter.showAmmunition = nullptr;
    shooter.weaponAttached = nullptr;
    shooter.openScreen = nullptr;
    duel.endOfFight = nullptr;
}

}  // namespace velmora::game
