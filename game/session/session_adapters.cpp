/*
 * Implements the host interfaces through which the camera system, the crowd and vehicle drive, the
 * scenario engine and the navigation map reach the GameSession each adapter points to. Each
 * adapter answers by reading session members or by forwarding to session operations. Calls that
 * write to the player's root node first resolve the player's entry tree and check that the node is
 * valid. Collision answers come from the session's physics queries, and the hit node's flags are
 * read back through the collision world. Where a slot, entry, node or the physics object is
 * missing, the checks return an empty snapshot, false or -1 and leave the outputs untouched.
 */
#include "game/session/session_adapters.h"

#include <cmath>

#include "game/characters/camera_system.h"
#include "game/combat/duel.h"

namespace velmora::game {

namespace {

// Multiplier from radians to degrees, used to turn the root rotation matrix into a heading.
constexpr double kDegreesPerRadian = 57.29577951308232;

// The hit object's node flags, 0 when the hit names no node.
std::uint32_t hitFlags(const CollisionWorld& world, const ObjectRef& ref) {
    const ObjectView view = world.view(ref);
    return view.node != nullptr ? view.node->flags : 0;
}

}  // namespace

// ---- Camera host ----------------------------------------------------------------------

bool GameSession::SessionCameraHost::sceneCamera(CameraSceneState& out) {
    const SceneGraph& graph = session->graph;
    // While the scene camera is off, out is left as it was.
    if (!graph.sceneCameraActive) return false;
    // The scene camera is stored flat: elements 0–2 are the eye, 3–5 the target, 6 the angle and 7
    // the field of view.
    const auto& c = graph.sceneCamera;
    out.eye = {c[0], c[1], c[2]};
    out.target = {c[3], c[4], c[5]};
    out.angle = c[6];
    out.fov = c[7];
    return true;
}

CameraPersoSnapshot GameSession::SessionCameraHost::perso(int slot) {
    CameraPersoSnapshot snapshot;
    // An invalid slot returns the default-constructed snapshot; valid is set to 1 only past this
    // check.
    if (!PersoSystem::validSlot(slot)) return snapshot;
    const Perso& p = session->persos.persos[static_cast<std::size_t>(slot)];
    snapshot.valid = 1;
    snapshot.position = p.position;
    snapshot.angles = {p.pitch, p.heading, p.roll};
    snapshot.height = p.sphereMaxY;
    snapshot.heading = p.heading;
    snapshot.mode = p.mode;
    // A head part of -1 marks a personage without a head node.
    snapshot.hasHead = p.partNodes[kHeadPart] != -1 ? 1 : 0;
    // rootPosition is filled only when the root node resolves in the personage's entry tree;
    // otherwise it keeps its default.
    if (p.rootNode >= 0) {
        const SceneNodeTree* tree = session->entryTree(p.entry);
        if (tree != nullptr && tree->validNode(p.rootNode)) {
            snapshot.rootPosition = tree->nodes[static_cast<std::size_t>(p.rootNode)].worldPosition;
        }
    }
    snapshot.headAngles = {p.headYaw, p.headPitch, p.headRoll};
    return snapshot;
}

// This is the same snapshot as perso(), taken for the session's player slot, so an invalid player
// slot gives the empty snapshot.
CameraPersoSnapshot GameSession::SessionCameraHost::player() { return perso(session->persos.playerSlot); }

CameraPersoNodes GameSession::SessionCameraHost::persoNodes(int slot) {
    CameraPersoNodes nodes;
    if (!PersoSystem::validSlot(slot)) return nodes;
    Perso& p = session->persos.persos[static_cast<std::size_t>(slot)];
    // A personage not placed in a scene (negative entry or root) gets the empty node set.
    if (p.entry < 0 || p.rootNode < 0) return nodes;
    SceneNodeTree* tree = session->entryTree(p.entry);
    if (tree == nullptr || !tree->validNode(p.rootNode)) return nodes;
    // syncPose runs before rootWorldRotation and the head node reads, so those reads see the
    // synced pose.
    session->persos.syncPose(p);
    const std::array<float, 9> m = session->persos.rootWorldRotation(slot);
    nodes.valid = 1;
    // The heading in degrees comes from matrix elements 6 and 8: atan2(-m[8], -m[6]) + 90.
    // Example: m[6] = -1 and m[8] = 0 give atan2(0, 1) = 0, so the heading is 90.
    nodes.rootHeading = static_cast<float>(
        std::atan2(-static_cast<double>(m[8]), -static_cast<double>(m[6])) * kDegreesPerRadian + 90.0);
    const std::int32_t head = p.partNodes[kHeadPart];
    // Head positions are copied only when the head part exists and is a valid node of this tree;
    // both the transformed and the world position are taken.
    if (head != -1 && tree->validNode(head)) {
        const SceneNode& node = tree->nodes[static_cast<std::size_t>(head)];
        nodes.headPosition = node.transformedPosition;
        nodes.headWorldPosition = node.worldPosition;
    }
    return nodes;
}

bool GameSession::SessionCameraHost::sceneObject(int index, Vec3& position, Vec3& direction) {
    // An invalid model slot, or an object with no node, returns false and leaves position and
    // direction unchanged.
    if (!SceneObjects::validModelSlot(index)) return false;
    const SceneObjects::Object& object = session->sceneObjects.objects[static_cast<std::size_t>(index)];
    if (object.node < 0) return false;
    position = session->sceneObjects.position(index);
    // The direction is the object's stored angle triple, not a computed vector.
    direction = object.angles;
    return true;
}

// The player slot serves as the active scene index.
int GameSession::SessionCameraHost::activeSceneIndex() { return session->persos.playerSlot; }

bool GameSession::SessionCameraHost::sceneEntryActive(int entry) {
    // Only entries 0 and 1 can be active; any other index is answered false without reading the
    // entries array.
    return (entry == 0 || entry == 1) &&
           session->graph.entries[static_cast<std::size_t>(entry)].state == SceneGraph::kEntryInUse;
}

bool GameSession::SessionCameraHost::pickBelow(const Vec3& point, float& distance, bool& flagged) {
    // Without physics there is no collision answer, and distance and flagged keep their values.
    if (!session->physics) return false;
    CollisionQueries::InBox result;
    if (!session->physics->queries.pickObjectInBox(point[0], point[1], point[2], result)) return false;
    distance = result.distance;
    // flagged is true when the picked object's node carries the water-surface bit; a hit naming no
    // node gives false.
    flagged = (hitFlags(session->collisionWorld, result.ref) & kWaterSurface) != 0;
    return true;
}

bool GameSession::SessionCameraHost::intersectSegment(const Vec3& from, const Vec3& to, Vec3& hit, bool& flagged) {
    if (!session->physics) return false;
    CollisionQueries::Segment result;
    if (!session->physics->queries.intersectSegmentObjects(from, to, result, false)) return false;
    hit = result.point;
    // This uses the same water-surface test as pickBelow, applied to the segment's hit object.
    flagged = (hitFlags(session->collisionWorld, result.ref) & kWaterSurface) != 0;
    return true;
}

// This only arms the session flag; nothing is refreshed here.
void GameSession::SessionCameraHost::armThumbnailRefresh() { session->thumbnailRefresh = true; }

void GameSession::SessionCameraHost::completeCameraWait(int waitId) { session->loop->engine.completeCameraWait(waitId); }

void GameSession::SessionCameraHost::setPlayerUnderwater(bool underwater) {
    Perso* p = session->persos.player();
    if (p == nullptr || p->rootNode < 0) return;
    SceneNodeTree* tree = session->entryTree(p->entry);
    if (tree == nullptr || !tree->validNode(p->rootNode)) return;
    // The underwater bit is set or cleared on each node walkSubtree visits from the player's root,
    // and all other flag bits are kept.
    tree->walkSubtree(p->rootNode, [&](std::int32_t n) {
        std::uint32_t& flags = tree->nodes[static_cast<std::size_t>(n)].flags;
        flags = underwater ? (flags | kUnderwater) : (flags & ~kUnderwater);
    });
}

bool GameSession::SessionCameraHost::objectWorldPosition(int id, Vec3& out) {
    // session->crowd must be set, because the crowd's lookup alone decides the result.
    return session->crowd->objectPosition(id, out);
}

bool GameSession::SessionCameraHost::objectAimDirection(int id, Vec3& out) {
    return session->crowd->objectDirection(id, out);
}

bool GameSession::SessionCameraHost::rawTrackPoint(int id, Vec3& point, short& value) {
    // Ids are kTrackPointBase plus a 16-bit key, and the 64-bit subtraction cannot overflow for
    // any int id. Example: id 0x20000005 gives key 5; ids below the base or above base + 0xFFFF
    // are refused.
    const std::int64_t key = std::int64_t{id} - kTrackPointBase;
    if (key < 0 || key > 0xFFFF) return false;
    const formats::SceneShortKey* found = session->slots.findShortKey(static_cast<std::int32_t>(key));
    if (found == nullptr) return false;
    // The stored position components are converted to float, and the key's angle is returned as
    // value.
    point = {static_cast<float>(found->position[0]), static_cast<float>(found->position[1]),
             static_cast<float>(found->position[2])};
    value = found->angle;
    return true;
}

bool GameSession::SessionCameraHost::duelActive() {
    const Duel* duel = session->characterHost.duel;
    // A duel counts as active only when one exists and its opponent is not -1.
    return duel != nullptr && duel->opponent != -1;
}

bool GameSession::SessionCameraHost::updateDuelCameraRig(Vec3& eye, Vec3& target) {
    Duel* duel = session->characterHost.duel;
    if (duel == nullptr) return false;
    // The rig is recomputed before its eye and target are copied out, and this happens even when
    // the duel has no opponent.
    duel->updateCameraRig();
    eye = duel->rigEye;
    target = duel->rigTarget;
    return true;
}

// ---- Traffic host ---------------------------------------------------------------------

Perso* GameSession::TrafficHost::player() { return session->persos.player(); }

// As in the camera host, the player slot stands for the active scene index.
int GameSession::TrafficHost::activeSceneIndex() { return session->persos.playerSlot; }

int GameSession::TrafficHost::cameraMode() { return session->characterHost.cameraMode(); }

void GameSession::TrafficHost::setCameraMode(const CameraModeRequest& request) {
    session->characterHost.setCameraMode(request);
}

void GameSession::TrafficHost::setScreenFadeMode(int mode) { session->characterHost.setScreenFadeMode(mode); }

void GameSession::TrafficHost::setPlayerVisible(bool visible) {
    Perso* p = player();
    // This needs a control object; rendering is enabled and the hidden argument is set as
    // opposites of each other.
    if (p == nullptr || p->control == nullptr) return;
    p->control->setRenderEnabled(visible);
    p->control->setHiddenArgument(!visible);
}

void GameSession::TrafficHost::showPlayerModel() {
    // Clears render suppression on the player slot's model only.
    session->persos.setModelRenderSuppressed(session->persos.playerSlot, false);
}

void GameSession::TrafficHost::offsetPlayerNode(const Vec3& offset) {
    session->persos.offsetNode(session->persos.playerSlot, offset);
}

void GameSession::TrafficHost::setPlayerNodeMatrix(const std::array<float, 9>& m) {
    Perso* p = player();
    if (p == nullptr) return;
    // Only the player's own array stands for "no override"; an equal copy is an override.
    if (&m != &p->orientation) {
        p->overrideOrientation = m;
    } else {
        p->overrideOrientation.reset();
    }
    // The override is recorded before the root-node checks, so it stays even when the node cannot
    // be written.
    if (p->rootNode < 0) return;
    SceneNodeTree* tree = session->entryTree(p->entry);
    if (tree == nullptr || !tree->validNode(p->rootNode)) return;
    SceneNode& root = tree->nodes[static_cast<std::size_t>(p->rootNode)];
    // Unlike GameSession::setPlayerNodeMatrix, which calls setRotation on the entry tree, this
    // writes partMatrix directly and marks it present.
    root.partMatrix = m;
    root.hasPartMatrix = true;
}

void GameSession::TrafficHost::movePlayerWithCollision() {
    Perso* p = player();
    if (p == nullptr || !session->physics) return;
    // The collision outputs (object, normal, point) go into locals that are discarded; only the
    // player's move matters.
    ObjectRef object;
    std::array<float, 3> normal{};
    std::array<float, 3> point{};
    session->physics->moveCharacterWithCollision(*p, object, normal, point);
}

// Interpolation is reset by zeroing the updater's jumpState.
void GameSession::TrafficHost::resetPositionInterpolation() { session->updater.mdState.jumpState = 0; }

// Returns -1 on failure, or the destination sphere's track object reference; the sphere's position
// is written to out when out is given.
int GameSession::TrafficHost::switchSceneArea(int n, Vec3* out) { return session->switchSceneArea(n, out); }

bool GameSession::TrafficHost::pathSceneActive() {
    // Returns true when any in-use entry owns paths; the scan covers every entry, not just 0 and
    // 1.
    for (const SceneGraph::Entry& entry : session->graph.entries) {
        if (entry.state == SceneGraph::kEntryInUse && entry.ownsPaths) return true;
    }
    return false;
}

int GameSession::TrafficHost::activeSceneArea() {
    const std::optional<std::uint32_t> area = session->firstActiveArea();
    // Returns -1 when no area is active.
    return area ? static_cast<int>(*area) : -1;
}

int GameSession::TrafficHost::persoSceneArea(const Perso& perso) {
    // This applies the same 0-or-1 rule as sceneEntryActive; a personage in another entry, or in
    // an unused entry, has area -1.
    if (perso.entry != 0 && perso.entry != 1) return -1;
    const SceneGraph::Entry& entry = session->graph.entries[static_cast<std::size_t>(perso.entry)];
    if (entry.state != SceneGraph::kEntryInUse) return -1;
    return static_cast<int>(entry.areaId);
}

void GameSession::TrafficHost::dispatchObjectTick() { session->objectTick(); }

bool GameSession::TrafficHost::playerOnSpecialObject(const Vec3& point) {
    if (!session->physics) return false;
    CollisionQueries::InBox result;
    if (!session->physics->queries.pickObjectInBox(point[0], point[1], point[2], result)) return false;
    const ObjectView view = session->collisionWorld.view(result.ref);
    if (view.node == nullptr) return false;
    const std::string& name = view.node->name;
    // A special object is one whose node name starts with X or OP; a hit with no node is not
    // special.
    return name.starts_with("X") || name.starts_with("OP");
}

// ---- Start host -----------------------------------------------------------------------

void GameSession::StartHost::startScreenFlash(std::uint32_t colour, int duration) {
    session->screenFade.startColorFade(kFlashFadeMode, colour, duration, 0);
}

// A new game reseeds the random numbers; a restart plays the same start again without.
void GameSession::StartHost::seedScenarioStart() { session->seedScenario(true); }

void GameSession::StartHost::loadScenarioStart() { session->seedScenario(false); }

void GameSession::StartHost::endDialogue() {
    // The dialogue is finished before the object tick runs, so the tick sees it closed.
    session->dialogue.finish();
    session->objectTick();
}

void GameSession::StartHost::loadDialogue(int dialogue) {
    auto loaded = session->dialogue.load(dialogue);
    // A failed load is reported through session->fail with the loader's message, and nothing else
    // is undone.
    if (!loaded) session->fail(loaded.error().message);
}

void GameSession::StartHost::swapActiveScene() { session->swapActiveScene(); }

void GameSession::StartHost::loadPersoAnimBank() { session->loadExplorationBank(); }

bool GameSession::StartHost::loadScenarioFromSave(int slot) { return session->loadScenarioFromSave(slot); }

// ---- Navigation door host -------------------------------------------------------------

int GameSession::NavDoorHost::doorPairState(int first, int second) {
    // With no owner area there are no doors, so the state is 0.
    if (session->navMap.ownerArea < 0) return 0;
    // The owner area's scene graph entry holds the scx object list in which the doors are looked
    // up.
    const std::int32_t entry = session->graph.findEntry(static_cast<std::uint32_t>(session->navMap.ownerArea));
    if (entry < 0) return 0;
    const auto& scx = session->graph.entries[static_cast<std::size_t>(entry)].scx;
    if (!scx) return 0;
    // A linear search by id; ids are compared as 16-bit values. Example: id 65537 truncates to 1
    // and matches an object with id 1.
    const auto find = [&scx](int id) -> const formats::ScxObject* {
        for (const formats::ScxObject& object : scx->objects) {
            if (object.id == static_cast<std::int16_t>(id)) return &object;
        }
        return nullptr;
    };
    const formats::ScxObject* a = find(first);
    const formats::ScxObject* b = find(second);
    if (a == nullptr || b == nullptr) return 0;
    const auto playing = [](const formats::ScxObject& o) { return (o.state & SceneGraph::kPlayingMask) != 0; };
    const auto holdsTurn = [](const formats::ScxObject& o) { return (o.flags & 1u) != 0; };
    // Precedence is: first playing, then second playing, then turn holding. Example: neither
    // playing, a holds the turn and b does not, giving kFirstHoldsTurn (48); both hold it, giving
    // 0; neither holds it, giving kIdle (16).
    if (playing(*a)) return kFirstPlaying;
    if (playing(*b)) return kSecondPlaying;
    if (holdsTurn(*a)) return holdsTurn(*b) ? 0 : kFirstHoldsTurn;
    return kIdle;
}

bool GameSession::NavDoorHost::ownerLoaded() {
    // The owner is loaded when the owner area is set and the scene graph has an entry for it.
    return session->navMap.ownerArea >= 0 &&
            session->graph.findEntry(static_cast<std::uint32_t>(session->navMap.ownerArea)) >= 0;
}

void GameSession::NavDoorHost::activateDoorObject(int n) {
    // The owner area is passed without an ownerLoaded check.
    session->graph.activateSceneObject(n, session->navMap.ownerArea, -1, 0);
}

}  // namespace velmora::game
