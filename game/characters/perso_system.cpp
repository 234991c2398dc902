/*
 * Keeps the array of character slots in step with the scene graph's node trees. It loads a model
 * into a scene entry, attaches it under scene 0, moves it to another entry when an entry is freed
 * or a script area lives elsewhere, makes one slot the player, and releases slots. A slot's model
 * is added as a model scene in one entry's tree, and rootNode, partNodes and fireNodes are indices
 * into that tree. These indices are cached for entries 0 and 1, so a model that returns to an
 * entry reuses its nodes. syncPose copies the animation pose, head matrix and orientation into
 * those nodes before rendering and before any query that reads world transforms. Collision goes
 * through bodies, keyed slot+1: an attached non-player holds a static body, and the player holds
 * an object body plus a render index.
 */
#include "game/characters/perso_system.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "core/quaternion.h"
#include "core/rotation.h"
#include "game/scene/asset_sources.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_node_tree.h"
#include "game/script/scene_polygon_grid.h"

namespace velmora::game {

namespace {

constexpr std::uint32_t kNoTrack = 0xFFFFFFFFu;  // a model node no track drives

std::string slotText(std::int32_t slot) { return std::to_string(slot); }

// Unchecked indexing: the index must already be known valid, through validNode, nodeTree or
// walkSubtree.
SceneNode& nodeAt(SceneNodeTree& tree, std::int32_t index) { return tree.nodes[static_cast<std::size_t>(index)]; }
const SceneNode& nodeAt(const SceneNodeTree& tree, std::int32_t index) {
    return tree.nodes[static_cast<std::size_t>(index)];
}

// The 3DO node a tree node was made from, null when it cannot be resolved.
const formats::Node* modelNodeOf(const SceneNodeTree& tree, std::int32_t index) {
    if (!tree.validNode(index)) return nullptr;
    const std::int32_t scene = nodeAt(tree, index).model;
    if (scene < 0 || scene >= tree.sceneCount()) return nullptr;
    const auto& model = tree.models[static_cast<std::size_t>(scene)];
    if (model == nullptr) return nullptr;
    // The model node is the tree index minus the scene's base. For example, sceneBase 40 and index
    // 43 give model node 3. Anything outside the model's node list gives null.
    const std::int64_t local = static_cast<std::int64_t>(index) - tree.sceneBase[static_cast<std::size_t>(scene)];
    if (local < 0 || static_cast<std::uint64_t>(local) >= model->nodes.size()) return nullptr;
    return &model->nodes[static_cast<std::size_t>(local)];
}

// Sets or clears bits on start and on every node walkSubtree visits under it. With skipPinned, a
// node carrying kNodePinned keeps its own flags.
void setSubtreeFlags(SceneNodeTree& tree, std::int32_t start, std::uint32_t bits, bool on, bool skipPinned) {
    tree.walkSubtree(start, [&tree, bits, on, skipPinned](std::int32_t index) {
        SceneNode& node = nodeAt(tree, index);
        if (skipPinned && (node.flags & PersoSystem::kNodePinned) != 0) return;
        node.flags = on ? (node.flags | bits) : (node.flags & ~bits);
    });
}

std::array<float, 3> plus(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

// For every bone that the speech bank has a track for, the rotation of that track's frame
// 1 (the mouth shape); a track without a second key leaves its bone as it is.
void applySpeechFrame(std::vector<std::array<float, 9>>& matrices, const formats::ThreeDoModel& model,
                      const formats::AnimBank& bank) {
    // Clamped to both sizes, so a pose with more or fewer matrices than the model has nodes never
    // indexes past either.
    const std::size_t count = std::min(matrices.size(), model.nodes.size());
    for (std::size_t bone = 0; bone < count; ++bone) {
        const std::uint32_t id = model.nodes[bone].trackId();
        if (id == kNoTrack) continue;
        const formats::AnimTrack* track = bank.findTrack(id);
        // rotationKeys[1] is the second key; a missing track, or one with a single key, leaves the
        // bone's matrix untouched.
        if (track != nullptr && track->rotationKeys.size() > 1) matrices[bone] = quaternionToMatrix(track->rotationKeys[1]);
    }
}

// The per-node state that moves with a model from one entry's tree to the other's.
struct NodeState {
    // Snapshot of the node fields moveModel carries from the old tree to the new one, taken in the
    // model scene's node order.
    std::uint32_t flags = 0;
    std::array<float, 3> worldPosition{};
    std::array<float, 3> localOffset{};
    std::array<float, 3> transformedPosition{};
    std::array<float, 9> rotation{};
    std::array<float, 9> worldRotation{};
    std::array<float, 3> scale{};
    std::array<float, 9> partMatrix{};
    bool hasPartMatrix = false;
    bool objectLighting = false;
};

}  // namespace

// The four references are stored, not copied, so the graph, slots, scenario and model source must
// outlive the system.
PersoSystem::PersoSystem(SceneGraph& graphIn, SceneSlots& slotsIn, formats::ScenarioState& scenarioIn,
                         PersoModelSource& modelsIn)
    : bodies(320, 8), graph(graphIn), slots(slotsIn), scenario(scenarioIn), models(modelsIn) {}

// Checks the address against the array bounds before subtracting, so &persos[7] gives 7 and a
// Perso stored anywhere else gives -1.
std::int32_t PersoSystem::slotOf(const Perso& perso) const {
    const Perso* first = persos.data();
    if (&perso < first || &perso >= first + persos.size()) return -1;
    return static_cast<std::int32_t>(&perso - first);
}

// Null whenever playerSlot is not a valid slot, as after activate(-1).
Perso* PersoSystem::player() { return validSlot(playerSlot) ? &persos[static_cast<std::size_t>(playerSlot)] : nullptr; }

// ---- The scene side --------------------------------------------------------------------

SceneNodeTree* PersoSystem::entryTree(std::int32_t entry) const {
    // Null for a negative entry or one past the end of graph.entries.
    if (entry < 0 || static_cast<std::size_t>(entry) >= graph.entries.size()) return nullptr;
    return &graph.entries[static_cast<std::size_t>(entry)].tree;
}

bool PersoSystem::entryInUse(std::int32_t entry) const {
    return entry >= 0 && static_cast<std::size_t>(entry) < graph.entries.size() &&
           graph.entries[static_cast<std::size_t>(entry)].state != SceneGraph::kEntryFree;
}

std::int32_t PersoSystem::entryOfArea(std::int32_t area) const {
    return graph.findEntry(static_cast<std::uint32_t>(area));
}

std::int32_t PersoSystem::chainHeadEntry() const {
    // With an empty chain there is no head and the result is -1; otherwise it is whatever entry
    // findEntry reports for the chain's first area.
    return graph.activeChain.empty() ? -1 : graph.findEntry(graph.activeChain.front());
}

void PersoSystem::resetScriptObject(std::int32_t object, std::int32_t area) { graph.resetObject(object, area); }

std::int32_t PersoSystem::bindScriptObject(std::int32_t object, std::int32_t area, std::int32_t node,
                                           std::int32_t binding) {
    graph.bindObjectToNode(object, area, node, binding);
    // The graph reports what went wrong; the character is handed over whenever the object
    // exists, since the graph then restarts it on the node.
    const formats::ScxObject* bound = graph.findObject(object, area);
    // The result is the object's own id as the graph stores it, and that id is what
    // swapSceneObject records on the character.
    return bound != nullptr ? bound->id : -1;
}

std::int32_t PersoSystem::scriptObjectInstructions(std::int32_t object, std::int32_t area) const {
    // An object keeps running while its count is non-zero; 0 once it has finished or was
    // stopped.
    const formats::ScxObject* found = graph.findObject(object, area);
    // -1 means the object was not found at all, which differs from 0 for a finished object.
    return found != nullptr ? found->active : -1;
}

SceneNodeTree* PersoSystem::nodeTree(const Perso& perso) const {
    // Null when the slot has no root, its entry is out of range, or the root is not valid in that
    // entry's tree. Every scene-side helper below then does nothing.
    if (perso.rootNode == -1) return nullptr;
    SceneNodeTree* tree = entryTree(perso.entry);
    return tree != nullptr && tree->validNode(perso.rootNode) ? tree : nullptr;
}

void PersoSystem::setRootSubtreeFlags(Perso& perso, std::uint32_t bits, bool on, bool skipPinned) {
    if (SceneNodeTree* tree = nodeTree(perso)) setSubtreeFlags(*tree, perso.rootNode, bits, on, skipPinned);
}

void PersoSystem::applyRootTransforms(Perso& perso) {
    if (SceneNodeTree* tree = nodeTree(perso)) tree->applyTransforms(perso.rootNode);
}

void PersoSystem::setRootWorldPosition(Perso& perso, const std::array<float, 3>& position) {
    if (SceneNodeTree* tree = nodeTree(perso)) tree->setWorldPosition(perso.rootNode, position);
}

// Undoes attach's link under scene 0 by hanging the root back under its own model scene, so the
// nodes stay in the tree but leave the drawn scene.
void PersoSystem::returnRootToModelScene(Perso& perso) {
    SceneNodeTree* tree = nodeTree(perso);
    if (tree == nullptr) return;
    tree->detach(perso.rootNode);
    tree->link(perso.rootNode, perso.modelScene, -1);
}

void PersoSystem::stopScriptObject(Perso& perso) {
    // The graph object is reset only when one is bound, but both fields are always cleared.
    if (perso.scriptObject != -1) resetScriptObject(perso.scriptObject, perso.scriptArea);
    perso.scriptArea = -1;
    perso.scriptObject = -1;
}

// ---- Queries ---------------------------------------------------------------------------

std::int32_t PersoSystem::headEntry() const {
    // Preference order: the active chain's head entry, then entry 0, then entry 1 if either is in
    // use, else -1.
    const std::int32_t head = chainHeadEntry();
    if (head != -1) return head;
    if (entryInUse(0)) return 0;
    if (entryInUse(1)) return 1;
    return -1;
}

std::int32_t PersoSystem::findByHandle(std::int32_t entry, std::int32_t node) const {
    for (std::size_t i = 0; i < persos.size(); ++i) {
        const Perso& p = persos[i];
        // Linear scan; the first non-free slot whose entry and root node both match wins.
        if (p.state != kPersoFree && p.entry == entry && p.rootNode == node) return static_cast<std::int32_t>(i);
    }
    return -1;
}

formats::ScenePerso* PersoSystem::findFiche(std::int16_t id) {
    // Shares the lookup with findFicheConst and returns null in the same cases.
    return const_cast<formats::ScenePerso*>(findFicheConst(id));
}

std::span<std::uint8_t> PersoSystem::ficheBytes(std::int16_t id) {
    // An id of -1, or the scenario's active character id, yields the active record's bytes. Any
    // other id yields its fiche's raw bytes, or an empty span when there is no fiche.
    if (id == -1 || id == static_cast<std::int16_t>(scenario.activePersoId())) return scenario.activePersoRecordMutable();
    formats::ScenePerso* record = findFiche(id);
    if (record == nullptr) return {};
    return std::span<std::uint8_t>(record->raw);
}

std::int32_t PersoSystem::scriptInstructionCount(const Perso& perso) const {
    // -1 when no script object is bound; otherwise the object's count as scriptObjectInstructions
    // reports it.
    if (perso.scriptObject == -1) return -1;
    return scriptObjectInstructions(perso.scriptObject, perso.scriptArea);
}

float PersoSystem::polygonRadius(std::int32_t slot) const {
    if (!validSlot(slot)) return 0.0f;
    const Perso& perso = persos[static_cast<std::size_t>(slot)];
    const SceneNodeTree* tree = nodeTree(perso);
    if (tree == nullptr) return 0.0f;
    const formats::Node* node = modelNodeOf(*tree, perso.rootNode);
    // The radius comes from the bounding sphere of the model node behind the root; 0 whenever the
    // slot, tree or model node is missing.
    return node != nullptr ? node->boundingSphere().radius : 0.0f;
}

std::array<float, 3> PersoSystem::nodePosition(std::int32_t slot) const {
    if (!validSlot(slot)) return {0.0f, 0.0f, 0.0f};
    const Perso& perso = persos[static_cast<std::size_t>(slot)];
    const SceneNodeTree* tree = nodeTree(perso);
    if (tree == nullptr) return {0.0f, 0.0f, 0.0f};
    // A failed lookup gives the zero vector, which callers cannot tell apart from a character
    // standing at the origin.
    return nodeAt(*tree, perso.rootNode).worldPosition;
}

std::array<float, 3> PersoSystem::partPosition(std::int32_t slot, std::int32_t part) const {
    if (!validSlot(slot) || part < 0 || part >= static_cast<std::int32_t>(kPartCount)) return {0.0f, 0.0f, 0.0f};
    const Perso& perso = persos[static_cast<std::size_t>(slot)];
    const SceneNodeTree* tree = nodeTree(perso);
    const std::int32_t node = perso.partNodes[static_cast<std::size_t>(part)];
    if (tree == nullptr || !tree->validNode(node)) return {0.0f, 0.0f, 0.0f};
    return nodeAt(*tree, node).worldPosition;
}

std::array<float, 9> PersoSystem::rootWorldRotation(std::int32_t slot) {
    if (!validSlot(slot)) return kIdentity3;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    SceneNodeTree* tree = nodeTree(perso);
    if (tree == nullptr) return kIdentity3;
    // The pose is synced and transforms are applied first, so the rotation reflects the current
    // animation rather than the last render.
    syncPose(perso);
    tree->applyTransforms(perso.rootNode);
    return nodeAt(*tree, perso.rootNode).worldRotation;
}

bool PersoSystem::firePose(std::int32_t slot, std::int32_t fire, bool sync, FirePose& pose) {
    if (!validSlot(slot) || fire < 0 || fire >= static_cast<std::int32_t>(kFireNodeCount)) return false;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    SceneNodeTree* tree = nodeTree(perso);
    const std::int32_t node = perso.fireNodes[static_cast<std::size_t>(fire)];
    if (tree == nullptr || !tree->validNode(node)) return false;
    // With sync false the position and rotation are those from the last applied transforms, which
    // may predate the current pose.
    if (sync) {
        syncPose(perso);
        tree->applyTransforms(perso.rootNode);
    }
    const SceneNode& n = nodeAt(*tree, node);
    pose.position = n.transformedPosition;
    pose.rotation = n.worldRotation;
    // An empty name when the fire node has no valid parent.
    pose.parentName = tree->validNode(n.parent) ? nodeAt(*tree, n.parent).name : std::string();
    return true;
}

bool PersoSystem::prepareHeadLook(std::int32_t slot, std::int32_t target, HeadLookPose& pose) {
    if (!validSlot(slot) || !validSlot(target)) return false;
    Perso& looker = persos[static_cast<std::size_t>(slot)];
    Perso& looked = persos[static_cast<std::size_t>(target)];
    SceneNodeTree* tree = nodeTree(looker);
    SceneNodeTree* targetTree = nodeTree(looked);
    const std::int32_t head = looker.partNodes[kHeadPart];
    const std::int32_t targetHead = looked.partNodes[kHeadPart];
    if (tree == nullptr || targetTree == nullptr || !tree->validNode(head) || !targetTree->validNode(targetHead)) {
        return false;
    }
    syncPose(looker);
    // The head's transform is reset after syncPose has written it, so the head's world rotation
    // below follows the body without the animated head turn.
    tree->resetTransform(head, 4);
    if (looker.animation != nullptr && looker.modelScene >= 0 && looker.modelScene < tree->sceneCount()) {
        const std::int64_t bone =
            static_cast<std::int64_t>(head) - tree->sceneBase[static_cast<std::size_t>(looker.modelScene)];
        // The head bone's index into the pose is the node index minus the model scene's base, as
        // in modelNodeOf. Setting it to identity in the animation pose means later syncPose calls
        // also write identity for the head, until that matrix is written again.
        auto& matrices = looker.animation->pose.matrices;
        if (bone >= 0 && static_cast<std::uint64_t>(bone) < matrices.size()) {
            matrices[static_cast<std::size_t>(bone)] = kIdentity3;
        }
    }
    tree->applyTransforms(looker.rootNode);
    // When a character looks at itself its tree was already transformed above, so the second sync
    // is skipped.
    if (target != slot) {
        syncPose(looked);
        targetTree->applyTransforms(looked.rootNode);
    }
    pose.headRotation = nodeAt(*tree, head).worldRotation;
    pose.headPosition = nodeAt(*tree, head).transformedPosition;
    pose.targetPosition = nodeAt(*targetTree, targetHead).transformedPosition;
    return true;
}

std::int32_t PersoSystem::addRenderMesh() const {
    // Returns the lowest index no non-free slot holds. For example, with 0, 1 and 3 in use it
    // returns 2. The loop ends by candidate persos.size() at the latest, since no more slots than
    // that can hold distinct indices.
    for (std::int32_t candidate = 0;; ++candidate) {
        const bool taken = std::any_of(persos.begin(), persos.end(), [candidate](const Perso& p) {
            return p.state != kPersoFree && p.renderIndex == candidate;
        });
        if (!taken) return candidate;
    }
}

// ---- Placement and nodes ---------------------------------------------------------------

void PersoSystem::rebuildOrientation(Perso& perso) const {
    // Built only from pitch, heading and roll; any override orientation is left alone and takes
    // precedence in activeOrientation.
    perso.orientation = orientationMatrix(perso.pitch, perso.heading, perso.roll);
}

void PersoSystem::clearMotion(Perso& perso) const {
    // Heading and roll are kept; only pitch and motion state are zeroed.
    perso.pitch = 0.0f;
    perso.velocity = {0.0f, 0.0f, 0.0f};
    perso.airState = 0;
    perso.fallDistance = 0.0f;
    perso.maxDrop = 0.0f;
}

void PersoSystem::setPosition(std::int32_t slot, const std::array<float, 3>& position, float heading) {
    if (!validSlot(slot)) return;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    // Setting both positions to the same point leaves no movement delta. kNoHeight makes the next
    // floor test start from scratch.
    perso.previousPosition = position;
    perso.position = position;
    perso.lastFloorHeight = kNoHeight;
    perso.heading = heading;
    setRootWorldPosition(perso, position);
    // A non-player's static body follows the new position. The player has an object body rather
    // than a static one, so its motion is cleared instead.
    if (slot != playerSlot) {
        bodies.setPosition(perso.staticBodyIndex, position);
    } else {
        clearMotion(perso);
    }
    rebuildOrientation(perso);
    applyRootTransforms(perso);
}

void PersoSystem::placeAtPosition(std::int32_t slot, const std::array<float, 3>& position, float heading) {
    if (!validSlot(slot)) return;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    // The given height is shifted down by the top of the touch spheres. For example, y 100 with
    // sphereMaxY 70 stores y 30.
    const std::array<float, 3> stored{position[0], position[1] - perso.sphereMaxY, position[2]};
    if (const SceneNodeTree* tree = nodeTree(perso)) {
        const std::array<float, 3>& node = nodeAt(*tree, perso.rootNode).worldPosition;
        // The root moves by the same amount as the record, keeping its offset from perso.position.
        // For example, node x 12, old position x 10 and new x 50 put the node at x 52.
        setRootWorldPosition(perso, {stored[0] + (node[0] - perso.position[0]), stored[1] + (node[1] - perso.position[1]),
                                     stored[2] + (node[2] - perso.position[2])});
    }
    perso.previousPosition = stored;
    perso.position = stored;
    perso.lastFloorHeight = kNoHeight;
    perso.heading = heading;
    if (slot != playerSlot) {
        bodies.setPosition(perso.staticBodyIndex, stored);
    } else {
        clearMotion(perso);
    }
    rebuildOrientation(perso);
    applyRootTransforms(perso);
}

void PersoSystem::resetMovement(std::int32_t slot) {
    if (!validSlot(slot)) return;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    // The opposite of setPosition: the root node's world position becomes the record's position.
    // With no node tree this is the zero vector.
    const std::array<float, 3> node = nodePosition(slot);
    perso.position = node;
    perso.previousPosition = node;
    perso.lastFloorHeight = kNoHeight;
    clearMotion(perso);
    rebuildOrientation(perso);
    applyRootTransforms(perso);
}

void PersoSystem::offsetNode(std::int32_t slot, const std::array<float, 3>& delta) {
    if (!validSlot(slot)) return;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    if (SceneNodeTree* tree = nodeTree(perso)) {
        // Moves only the node; perso.position and the bodies are left as they are.
        tree->setWorldPosition(perso.rootNode, plus(nodeAt(*tree, perso.rootNode).worldPosition, delta));
    }
}

void PersoSystem::setNodePosition(std::int32_t slot, const std::array<float, 3>& position) {
    if (!validSlot(slot)) return;
    setRootWorldPosition(persos[static_cast<std::size_t>(slot)], position);
}

void PersoSystem::clearPartMatrix(std::int32_t slot, std::int32_t part) {
    if (!validSlot(slot) || part < 0 || part >= static_cast<std::int32_t>(kPartCount)) return;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    SceneNodeTree* tree = nodeTree(perso);
    const std::int32_t node = perso.partNodes[static_cast<std::size_t>(part)];
    // Once the head's flag is cleared, syncPose stops copying headMatrix into it.
    if (tree != nullptr && tree->validNode(node)) nodeAt(*tree, node).hasPartMatrix = false;
}

void PersoSystem::pointHeadMatrix(std::int32_t slot) {
    if (!validSlot(slot)) return;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    SceneNodeTree* tree = nodeTree(perso);
    const std::int32_t head = perso.partNodes[kHeadPart];
    if (tree == nullptr || !tree->validNode(head)) return;
    SceneNode& node = nodeAt(*tree, head);
    // Setting hasPartMatrix makes every later syncPose keep copying headMatrix into the head node.
    node.partMatrix = perso.headMatrix;
    node.hasPartMatrix = true;
}

void PersoSystem::syncPose(const Perso& perso) {
    SceneNodeTree* tree = nodeTree(perso);
    if (tree == nullptr) return;
    const std::int32_t head = perso.partNodes[kHeadPart];
    // The head matrix is refreshed only while the head node's flag is on (see pointHeadMatrix and
    // clearPartMatrix).
    if (tree->validNode(head) && nodeAt(*tree, head).hasPartMatrix) nodeAt(*tree, head).partMatrix = perso.headMatrix;

    if (perso.animation != nullptr && perso.modelScene >= 0 && perso.modelScene < tree->sceneCount()) {
        const SkeletonPose& pose = perso.animation->pose;
        const std::vector<std::array<float, 9>>* matrices = &pose.matrices;
        std::vector<std::array<float, 9>> speaking;
        // Mouth shapes go only to the character in speechSlot and are applied to a copy, so the
        // animation player's matrices stay untouched.
        if (speechBank != nullptr && speechSlot >= 0 && slotOf(perso) == speechSlot && pose.model != nullptr) {
            // The lip-sync bank's mouth shape replaces the bones it has tracks for; the
            // animation's own pose is left as it is.
            speaking = pose.matrices;
            applySpeechFrame(speaking, *pose.model, *speechBank);
            matrices = &speaking;
        }
        // Bone b goes to tree node base+b. For example, base 40, 25 matrices and a 20-node model
        // write nodes 40 to 59 only.
        const std::int64_t base = tree->sceneBase[static_cast<std::size_t>(perso.modelScene)];
        // Never past the model scene's own nodes, into the next scene's.
        const auto scene = static_cast<std::size_t>(perso.modelScene);
        const formats::ThreeDoModel* sceneModel = scene < tree->models.size() ? tree->models[scene].get() : nullptr;
        const std::size_t bones = std::min(matrices->size(), sceneModel != nullptr ? sceneModel->nodes.size() : 0);
        for (std::size_t bone = 0; bone < bones; ++bone) {
            const std::int64_t index = base + static_cast<std::int64_t>(bone);
            // Stops at the first index that would not fit an int32 or is not a valid node.
            if (index > std::numeric_limits<std::int32_t>::max() || !tree->validNode(static_cast<std::int32_t>(index))) break;
            tree->setRotation(static_cast<std::int32_t>(index), (*matrices)[bone]);
        }
    }
    // nodeTree already checked rootNode, so the root always receives the active orientation.
    SceneNode& root = nodeAt(*tree, perso.rootNode);
    root.partMatrix = perso.activeOrientation();
    root.hasPartMatrix = true;
}

void PersoSystem::prepareRender() {
    for (const Perso& perso : persos) {
        // Only attached slots with a root are synced; loaded but unattached models are left as
        // they are.
        if (perso.state == kPersoAttached && perso.rootNode != -1) syncPose(perso);
    }
}

void PersoSystem::setSpeechPose(std::int32_t slot, std::shared_ptr<const formats::AnimBank> bank) {
    // A bank for an invalid slot is ignored outright, leaving any current speech in place.
    if (bank != nullptr && !validSlot(slot)) return;
    // Ending speech writes the bank's mouth shape into the speaker's own pose matrices, so the
    // shape survives the next syncPose.
    if (bank == nullptr && speechBank != nullptr && validSlot(speechSlot)) {
        // The last mouth shape stays on the speaker when speech ends.
        Perso& speaker = persos[static_cast<std::size_t>(speechSlot)];
        if (speaker.animation != nullptr && speaker.animation->pose.model != nullptr) {
            SkeletonPose& pose = speaker.animation->pose;
            applySpeechFrame(pose.matrices, *pose.model, *speechBank);
        }
    }
    speechSlot = bank != nullptr ? slot : -1;
    speechBank = std::move(bank);
}

void PersoSystem::setModelSkipsRender(std::int32_t slot, bool skip) {
    // Hides or shows the whole model subtree, pinned nodes included.
    if (validSlot(slot)) setRootSubtreeFlags(persos[static_cast<std::size_t>(slot)], kNodeHidden, skip);
}

void PersoSystem::setModelHiddenUnlessPinned(std::int32_t slot, bool hidden) {
    // As above, but nodes flagged kNodePinned keep their own flags.
    if (validSlot(slot)) setRootSubtreeFlags(persos[static_cast<std::size_t>(slot)], kNodeHidden, hidden, true);
}

void PersoSystem::setModelRenderSuppressed(std::int32_t slot, bool suppressed) {
    if (validSlot(slot)) setRootSubtreeFlags(persos[static_cast<std::size_t>(slot)], kNodeRenderSuppressed, suppressed);
}

// ---- Life cycle ------------------------------------------------------------------------

bool PersoSystem::load(std::int32_t slot, const std::string& modelFile, std::int32_t entry) {
    if (!validSlot(slot)) {
        errors.add("Perso: slot " + slotText(slot) + " out of range");
        return false;
    }
    // A negative entry means the head entry. targetEntry still records the raw value, so -1 keeps
    // meaning "the head entry".
    const std::int32_t receiving = entry >= 0 ? entry : headEntry();
    // Only an entry in use can receive a model: a free entry's tree is replaced when a
    // scene comes into it, without a word to the characters whose nodes it holds.
    if (!entryInUse(receiving)) {
        errors.add("Perso: " + modelFile + ": no scene entry to receive the model");
        return false;
    }
    ModelResult model = models.model(modelFile);
    if (!model) {
        errors.add("Perso: " + modelFile + ": " + model.error().message);
        return false;
    }
    // The previous content goes as unload would take it; left linked into the scene it
    // would stay drawn, and its static body would keep blocking the others.
    releaseFromScene(slot);
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    // Perso's move assignment destroys the old record before taking the new one, so the old
    // animation player goes before its model.
    perso = Perso{};
    perso.model = std::move(model).value();
    installNodes(perso, receiving, false);
    perso.targetEntry = entry;
    perso.gravity = kLoadGravity;
    perso.lastFloorHeight = kNoHeight;
    // The bounds start at opposite extremes. A sphere at centre y 50 with radius 10 gives 40 and
    // 60. A model with no touch spheres keeps kNoHeight and -kNoHeight.
    perso.sphereMinY = kNoHeight;
    perso.sphereMaxY = -kNoHeight;
    for (const formats::TouchSphere& sphere : perso.model->touchSpheres) {
        perso.sphereMinY = std::min(perso.sphereMinY, sphere.centre[1] - sphere.radius);
        perso.sphereMaxY = std::max(perso.sphereMaxY, sphere.centre[1] + sphere.radius);
    }
    // Created only after model is set, since the player is built from *perso.model.
    perso.animation = std::make_unique<AnimationState>(*perso.model);
    perso.id = characterIdOf(slot);
    // Loaded but not attached: its root still hangs under its model scene until attach.
    perso.state = kPersoLoaded;
    return true;
}

void PersoSystem::installNodes(Perso& perso, std::int32_t entry, bool useCache) {
    perso.entry = entry;
    const bool cacheEntry = entry == 0 || entry == 1;
    // With useCache on entry 0 or 1 and a cached model scene, the cached indices are reused and no
    // new scene is added to the tree.
    if (useCache && cacheEntry && perso.nodeCache[static_cast<std::size_t>(entry)].modelScene >= 0) {
        const Perso::NodeCache& cache = perso.nodeCache[static_cast<std::size_t>(entry)];
        perso.modelScene = cache.modelScene;
        perso.rootNode = cache.rootNode;
        perso.partNodes = cache.partNodes;
        perso.fireNodes = cache.fireNodes;
        return;
    }
    perso.modelScene = -1;
    perso.rootNode = -1;
    perso.partNodes.fill(-1);
    perso.fireNodes.fill(-1);
    SceneNodeTree* tree = entryTree(entry);
    if (tree == nullptr || perso.model == nullptr) return;

    // Without the cache, each call adds another model scene to the entry's tree.
    perso.modelScene = tree->addScene(perso.model);
    const auto scene = static_cast<std::size_t>(perso.modelScene);
    // The root is the node of the model scene's root list with the most faces.
    std::int32_t best = -1;
    std::uint64_t bestFaces = 0;
    std::int32_t candidate = tree->sceneRoots[scene];
    // Walks the model scene's root list through nextSibling, bounded by the node count so that a
    // looped list still ends.
    for (std::size_t steps = 0; steps < tree->nodes.size() && tree->validNode(candidate); ++steps) {
        const formats::Node* node = modelNodeOf(*tree, candidate);
        const std::uint64_t faces =
            node != nullptr ? static_cast<std::uint64_t>(node->triangleCount) + node->quadCount : 0;
        // Strictly greater, so ties keep the earlier root. Roots with 0, 120 and 120 faces pick
        // the second; if every node has 0 faces, the first root is chosen.
        if (best == -1 || faces > bestFaces) {
            best = candidate;
            bestFaces = faces;
        }
        candidate = nodeAt(*tree, candidate).nextSibling;
    }
    perso.rootNode = best;
    if (best != -1) {
        SceneNode& root = nodeAt(*tree, best);
        root.objectLighting = true;
        root.flags |= SceneNode::kFlagObjectLit;
        for (std::size_t part = 0; part < kPartCount; ++part) {
            // Each part is the first node under the root whose name contains the part name,
            // searched separately for each name.
            perso.partNodes[part] = tree->findSubstring(best, kPartNames[part]);
        }
        installFireNodes(perso, *tree);
    }
    // Only entries 0 and 1 have cache slots; other entries recompute the nodes every time.
    if (cacheEntry) {
        Perso::NodeCache& cache = perso.nodeCache[static_cast<std::size_t>(entry)];
        cache.modelScene = perso.modelScene;
        cache.rootNode = perso.rootNode;
        cache.partNodes = perso.partNodes;
        cache.fireNodes = perso.fireNodes;
    }
}

void PersoSystem::installFireNodes(Perso& perso, SceneNodeTree& tree) {
    perso.fireNodes.fill(-1);
    if (!tree.validNode(perso.rootNode)) return;
    std::size_t found = 0;
    tree.walkSubtree(perso.rootNode, [&](std::int32_t index) {
        const std::string& name = nodeAt(tree, index).name;
        // At most four nodes starting with "Tire" are taken, in walk order; the size test
        // guarantees four characters to compare, and later matches are ignored.
        if (found < kFireNodeCount && name.size() > 3 && name.compare(0, 4, "Tire") == 0) perso.fireNodes[found++] = index;
    });
    for (std::size_t i = 0; i < found; ++i) {
        const std::int32_t fire = perso.fireNodes[i];
        setSubtreeFlags(tree, fire, kNodeHidden, true, false);
        const std::string& fireName = nodeAt(tree, fire).name;
        std::string aimName = fireName;
        // The aim node's name is the fire node's name with its first and third characters
        // replaced, so "Tire2" looks for "Vise2".
        aimName[0] = 'V';
        aimName[2] = 's';
        const std::int32_t aim = tree.findSubstring(perso.rootNode, aimName);
        if (aim == -1) {
            errors.add("LoadPersoModel: fire node \"" + fireName + "\" has no \"" + aimName + "\" node");
            // With no aim node, this fire node keeps whatever direction it already had.
            continue;
        }
        setSubtreeFlags(tree, aim, kNodeHidden, true, false);
        const std::array<float, 3>& from = nodeAt(tree, aim).worldPosition;
        const std::array<float, 3>& to = nodeAt(tree, fire).worldPosition;
        // The direction points from the aim node to the fire node. For example, aim (0,0,0) and
        // fire (0,3,4) give length 5 and direction (0,0.6,0.8).
        const std::array<float, 3> d{to[0] - from[0], to[1] - from[1], to[2] - from[2]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Coinciding nodes give no direction rather than a division by zero.
        perso.fireDirections[i] = length > 0.0f ? std::array<float, 3>{d[0] / length, d[1] / length, d[2] / length}
                                                : std::array<float, 3>{0.0f, 0.0f, 0.0f};
    }
}

bool PersoSystem::attach(std::int32_t slot) {
    if (!validSlot(slot)) return false;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    SceneNodeTree* tree = nodeTree(perso);
    if (tree == nullptr) return false;
    // A static body is added only when the slot has neither body; an active player keeps its
    // object body. Keys are slot+1, so slot 0 uses key 1.
    if (perso.bodyIndex == -1 && perso.staticBodyIndex == -1) {
        perso.staticBodyIndex = static_cast<std::int16_t>(bodies.addStatic(slot + 1, perso.position));
    }
    tree->detach(perso.rootNode);
    const std::int32_t wanted = perso.targetEntry != -1 ? perso.targetEntry : headEntry();
    // A mismatch is only reported: the model is attached in the entry it is already in, and
    // targetEntry then records that entry.
    if (wanted != perso.entry) errors.add("Perso: " + slotText(slot) + ": target scene is not its model's");
    tree->link(perso.rootNode, 0, -1);
    perso.targetEntry = perso.entry;
    perso.state = kPersoAttached;
    return true;
}

void PersoSystem::detachFromScene(std::int32_t slot) {
    if (!validSlot(slot)) return;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    // Does nothing for a slot without a root. Otherwise it drops the static body, unlinks the
    // model from the scene and returns the slot to the loaded state.
    if (perso.rootNode == -1) return;
    if (perso.staticBodyIndex != -1) {
        bodies.remove(slot + 1);
        perso.staticBodyIndex = -1;
    }
    returnRootToModelScene(perso);
    perso.state = kPersoLoaded;
}

void PersoSystem::releaseFromScene(std::int32_t slot) {
    // Expects a valid slot, as load and unload check before calling. Unlike detachFromScene it
    // deactivates the player and leaves state unchanged.
    if (slot == playerSlot) activate(-1);
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    if (perso.staticBodyIndex != -1) {
        bodies.remove(slot + 1);
        perso.staticBodyIndex = -1;
    }
    returnRootToModelScene(perso);
}

void PersoSystem::unload(std::int32_t slot) {
    if (!validSlot(slot)) return;
    releaseFromScene(slot);
    // The slot becomes an empty record (state kPersoFree) with all nodes -1.
    persos[static_cast<std::size_t>(slot)] = Perso{};
}

void PersoSystem::activate(std::int32_t slot) {
    // The former player loses its walker, then its control host, its object body, render index and
    // zone row, and drops to mode 0. activate(-1), or a free slot, then leaves no player at all.
    if (Perso* former = player()) {
        setRootSubtreeFlags(*former, kNodeNonPlayer, true);
        if (zoneGrid != nullptr) zoneGrid->resetCulling(former->zoneOwner);
        former->zoneOwner = -1;
        former->controlSlot = -1;
        former->control.reset();
        former->controlHost.reset();
        bodies.removeObject(former->bodyIndex);
        former->bodyIndex = -1;
        former->renderIndex = -1;
        former->mode = 0;
        stopScriptObject(*former);
        playerSlot = -1;
    }
    if (!validSlot(slot)) return;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    if (perso.state == kPersoFree) return;
    if (zoneGrid != nullptr) {
        std::int16_t row = -1;
        // zoneOwner is the row registerOwner returns, or -1 when registration fails.
        perso.zoneOwner = zoneGrid->registerOwner(static_cast<std::uint32_t>(slot + 1), row) ? row : -1;
    }
    // The static body is removed before the object body is added, since both use the key slot+1.
    if (perso.staticBodyIndex != -1) {
        bodies.remove(slot + 1);
        perso.staticBodyIndex = -1;
    }
    perso.bodyIndex = static_cast<std::int16_t>(bodies.addObject(slot + 1));
    perso.renderIndex = static_cast<std::int16_t>(addRenderMesh());
    perso.mode = 1;
    playerSlot = slot;
    stopScriptObject(perso);
    setRootSubtreeFlags(perso, kNodeNonPlayer, false);
}

void PersoSystem::moveModel(std::int32_t slot, std::int32_t entry, bool keepOld, bool copyNodes) {
    // Only an entry in use keeps the nodes it is given (see load).
    if (!validSlot(slot) || !entryInUse(entry)) return;
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    std::vector<NodeState> copied;
    bool didCopy = false;
    if (!keepOld) {
        if (SceneNodeTree* old = nodeTree(perso)) {
            if (copyNodes && perso.model != nullptr && perso.modelScene >= 0 && perso.modelScene < old->sceneCount()) {
                const std::size_t base = static_cast<std::size_t>(old->sceneBase[static_cast<std::size_t>(perso.modelScene)]);
                // Clamped to the nodes left after base. For example, base 40 in a 50-node tree
                // copies at most 10 of a 20-node model.
                const std::size_t count = std::min(perso.model->nodes.size(), old->nodes.size() - std::min(base, old->nodes.size()));
                copied.reserve(count);
                for (std::size_t i = 0; i < count; ++i) {
                    const SceneNode& n = old->nodes[base + i];
                    copied.push_back(NodeState{n.flags, n.worldPosition, n.localOffset, n.transformedPosition, n.rotation,
                                               n.worldRotation, n.scale, n.partMatrix, n.hasPartMatrix, n.objectLighting});
                }
                didCopy = true;
            }
            old->detach(perso.rootNode);
            old->link(perso.rootNode, perso.modelScene, -1);
        }
    }
    installNodes(perso, entry, copyNodes);
    SceneNodeTree* tree = nodeTree(perso);
    if (tree == nullptr) return;
    if (didCopy && perso.modelScene >= 0 && perso.modelScene < tree->sceneCount()) {
        const std::size_t base = static_cast<std::size_t>(tree->sceneBase[static_cast<std::size_t>(perso.modelScene)]);
        // Restored in order, stopping where the new tree runs out. positionsDirty then marks the
        // tree for recomputation.
        for (std::size_t i = 0; i < copied.size() && base + i < tree->nodes.size(); ++i) {
            SceneNode& n = tree->nodes[base + i];
            const NodeState& s = copied[i];
            n.flags = s.flags;
            n.worldPosition = s.worldPosition;
            n.localOffset = s.localOffset;
            n.transformedPosition = s.transformedPosition;
            n.rotation = s.rotation;
            n.worldRotation = s.worldRotation;
            n.scale = s.scale;
            n.partMatrix = s.partMatrix;
            n.hasPartMatrix = s.hasPartMatrix;
            n.objectLighting = s.objectLighting;
        }
        tree->positionsDirty = true;
    } else {
        // Without a copy, the root is placed at the record's position with its active orientation.
        tree->setWorldPosition(perso.rootNode, perso.position);
        SceneNode& root = nodeAt(*tree, perso.rootNode);
        root.partMatrix = perso.activeOrientation();
        root.hasPartMatrix = true;
    }
    // An attached model is relinked under scene 0 of its new tree so that it stays in the drawn
    // scene.
    if (perso.state == kPersoAttached) {
        tree->detach(perso.rootNode);
        tree->link(perso.rootNode, 0, -1);
    }
    // Skipped after a copy, since the copied rotations already carry the pose.
    if (!didCopy) syncPose(perso);
}

void PersoSystem::reinstallModel(std::int32_t slot) {
    if (!validSlot(slot)) return;
    const Perso& perso = persos[static_cast<std::size_t>(slot)];
    // Acts only on a loaded model that has lost its nodes, as entryFreed leaves it when no other
    // entry is in use.
    if (perso.state == kPersoFree || perso.model == nullptr || perso.rootNode != -1) return;
    const std::int32_t head = headEntry();
    if (head != -1) moveModel(slot, head, true, false);
}

void PersoSystem::entryFreed(std::int32_t entry) {
    if (entry != 0 && entry != 1) return;
    const std::int32_t other = 1 - entry;
    for (std::size_t i = 0; i < persos.size(); ++i) {
        Perso& perso = persos[i];
        // Every slot's cache for the freed entry is cleared, free slots included, since those node
        // indices no longer hold.
        perso.nodeCache[static_cast<std::size_t>(entry)] = Perso::NodeCache{};
        if (perso.state == kPersoFree || perso.model == nullptr) continue;
        // A target naming the freed entry, held by a model in the other entry, falls back to -1,
        // meaning the head entry.
        if (perso.targetEntry == entry && perso.entry == other) perso.targetEntry = -1;
        if (perso.entry != entry || perso.rootNode == -1) continue;
        const auto slot = static_cast<std::int32_t>(i);
        // Models in the freed entry move to the other entry when it is in use; in the second
        // branch targetEntry becomes the other entry only for attached slots. With no entry in
        // use, the nodes are dropped and reinstallModel can restore them later.
        if (perso.targetEntry == other && entryInUse(other)) {
            moveModel(slot, other, true, false);
        } else if (entryInUse(other)) {
            moveModel(slot, other, true, false);
            perso.targetEntry = perso.state == kPersoAttached ? other : -1;
        } else {
            perso.modelScene = -1;
            perso.rootNode = -1;
            perso.partNodes.fill(-1);
            perso.fireNodes.fill(-1);
            perso.targetEntry = -1;
        }
    }
}

bool PersoSystem::swapSceneObject(std::int32_t slot, std::int32_t object, std::int32_t area, std::int32_t binding) {
    if (!validSlot(slot) || persos[static_cast<std::size_t>(slot)].state == kPersoFree ||
        persos[static_cast<std::size_t>(slot)].rootNode == -1) {
        errors.add("SwapSceneObject: character in slot " + slotText(slot) + " is not loaded");
        return false;
    }
    Perso& perso = persos[static_cast<std::size_t>(slot)];
    // Any object already driving the character is stopped first, even when the swap fails later.
    stopScriptObject(perso);
    const std::int32_t areaEntry = entryOfArea(area);
    if (areaEntry != perso.entry) {
        if (areaEntry == -1 || !entryInUse(areaEntry) || perso.rootNode == -1) {
            errors.add("SwapSceneObject: no scene for area " + std::to_string(area) + " (character " + slotText(slot) +
                             "'s model is in entry " + std::to_string(perso.entry) + "'s node pool)");
            return false;
        }
        // A model in a different entry moves to the area's entry first, so the object binds to a
        // root in that entry's tree.
        moveModel(slot, areaEntry, false, false);
    }
    const std::int32_t bound = bindScriptObject(object, area, perso.rootNode, binding);
    // On failure the character keeps no object but stays in whatever entry it was moved to.
    if (bound == -1) return false;
    perso.scriptArea = area;
    perso.scriptObject = bound;
    if (slot == playerSlot) {
        if (perso.control != nullptr) perso.control->setHiddenArgument(false);
        // The mode is saved only when it is not already 4, so a second swap keeps the mode from
        // before the first. The player's nodes, except pinned ones, are also unhidden.
        if (perso.mode != 4) {
            perso.savedMode = perso.mode;
            setRootSubtreeFlags(perso, kNodeHidden, false, true);
            perso.mode = 4;
        }
        clearMotion(perso);
    } else if (perso.mode != 4) {
        perso.savedMode = perso.mode;
        perso.mode = 4;
    }
    rebuildOrientation(perso);
    applyRootTransforms(perso);
    return true;
}

void PersoSystem::resetScript(std::int32_t slot) {
    if (!validSlot(slot)) return;
    // Stops the bound object without restoring savedMode.
    stopScriptObject(persos[static_cast<std::size_t>(slot)]);
}

}  // namespace velmora::game
