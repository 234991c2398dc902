/*
 * Lets scene scripts act on the area that the scene graph is playing. Node lookups, sounds and
 * object sound effects go to the playing entry's node tree and the playing area's sounds, and
 * moving script objects are tested against the player through the character physics. The playing
 * tree is looked up again from playingArea on every call, so a change of playing area takes effect
 * at once. Most methods first check their collaborators (scene graph, characters, physics, effect
 * system, audio) and return a neutral value when one is missing. With no playing tree, lookups
 * fall back to ownTree or to the base ScriptEffects.
 */
#include "game/scene/scene_graph_effects.h"

#include <optional>

#include "game/characters/character_physics.h"
#include "game/characters/perso_system.h"
#include "game/effects/effect_system.h"
#include "game/effects/game_audio.h"
#include "game/scene/scene_graph.h"

namespace velmora::game {

namespace {

// A node flagged so is left out of drawing and collision: the copy of a decor part that
// another area in the active chain already shows.
constexpr std::uint32_t kNodeSuppressed = 0x40;
// What a moving scene object's model node says it does to the player it runs into.
constexpr std::uint32_t kHitsPlayer = 0x8;
constexpr std::uint32_t kPushesPlayer = 0x100;

// Carries a signed area id into the unsigned form that findEntry and the audio take, so -1 becomes
// 0xFFFFFFFF.
std::uint32_t areaBits(std::int32_t area) { return static_cast<std::uint32_t>(area); }

// Who started a scene sound: the playing area and the node, so that the same sound can
// play at several nodes and each voice be found again. A node not found counts as -1.
std::uint32_t soundOwner(std::uint32_t area, int node) {
    // The area goes in the high 16 bits and node+1 in the low 16 bits. For example, area 3 and
    // node 5 give 0x30006, and a missing node (-1) gives just area<<16.
    return (area << 16) | ((static_cast<std::uint32_t>(node) + 1u) & 0xFFFFu);
}

}  // namespace

int SceneGraphEffects::playingEntry() const {
    // Returns -1 when there is no graph or no entry holds the playing area.
    if (sceneGraph == nullptr) return -1;
    return sceneGraph->findEntry(areaBits(sceneGraph->playingArea));
}

SceneNodeTree* SceneGraphEffects::playingTree() {
    const int entry = playingEntry();
    if (entry < 0) return nullptr;
    SceneNodeTree& tree = sceneGraph->entries[static_cast<std::size_t>(entry)].tree;
    // A tree without nodes counts as no tree, so callers fall back instead of indexing into an
    // empty tree.
    return tree.nodes.empty() ? nullptr : &tree;
}

SceneNodeTree* SceneGraphEffects::sceneTree() {
    SceneNodeTree* tree = playingTree();
    // Never null: without a playing tree it hands back ownTree.
    return tree != nullptr ? tree : &ownTree;
}

SceneNodeTree* SceneGraphEffects::otherSceneTree() {
    // otherArea -1 means only one area is playing.
    if (sceneGraph == nullptr || sceneGraph->otherArea == -1) return nullptr;
    const int entry = sceneGraph->findEntry(areaBits(sceneGraph->otherArea));
    if (entry < 0) return nullptr;
    SceneNodeTree& tree = sceneGraph->entries[static_cast<std::size_t>(entry)].tree;
    return tree.nodes.empty() ? nullptr : &tree;
}

int SceneGraphEffects::findNode(const std::string& name) {
    // Searches the whole playing tree by name, starting at node 0.
    if (SceneNodeTree* tree = playingTree()) return tree->find(name, 0);
    return ScriptEffects::findNode(name);
}

// The object moving by `move` is tested as the player moving the opposite way against
// that object alone.
bool SceneGraphEffects::moveBlocked(const std::string& name, const std::array<float, 3>& move) {
    if (sceneGraph == nullptr || persos == nullptr || physics == nullptr) return false;
    const std::int32_t slot = persos->playerSlot;
    if (!PersoSystem::validSlot(slot)) return false;
    SceneNodeTree* tree = playingTree();
    if (tree == nullptr) return false;
    const std::int32_t node = tree->find(name, 0);
    if (node < 0) return false;

    Perso& player = persos->persos[static_cast<std::size_t>(slot)];
    // The player is moved for a trial only, so its position and node are saved here and put back
    // below.
    const std::array<float, 3> savedPosition = player.position;
    const std::array<float, 3> savedNode = persos->nodePosition(slot);

    // The object must not collide with itself while it is hidden from collision.
    const bool suppressed = (tree->nodes[static_cast<std::size_t>(node)].flags & kNodeSuppressed) != 0;
    if (suppressed) {
        // The flag is lifted over the node's whole subtree for the trial and set again right after
        // it.
        tree->walkSubtree(node, [&](std::int32_t k) { tree->nodes[static_cast<std::size_t>(k)].flags &= ~kNodeSuppressed; });
    }
    // The scene number is the tree's index in the physics world plus one. It stays 0 when the tree
    // is not among the world's trees.
    ObjectRef ref{tree, node, 0};
    const auto& trees = physics->world.trees;
    for (std::size_t i = 0; i < trees.size(); ++i) {
        if (trees[i] == tree) {
            ref.scene = static_cast<std::int32_t>(i + 1);
            break;
        }
    }
    const std::array<float, 3> opposite{-move[0], -move[1], -move[2]};
    std::array<float, 3> scratch{};
    // Only the resulting player.position is used; scratch is discarded.
    const int hit = physics->resolveCharacterCollision(player, opposite, scratch, 6, 1, &ref);
    if (suppressed) {
        tree->walkSubtree(node, [&](std::int32_t k) { tree->nodes[static_cast<std::size_t>(k)].flags |= kNodeSuppressed; });
    }

    const std::array<float, 3> resolved = player.position;
    // Restored before any reaction, so the push below starts from the player's real position.
    player.position = savedPosition;
    persos->setNodePosition(slot, savedNode);

    const ObjectRef& last = physics->queries.lastContact;
    // Only contact with this very node counts. A trial that hits nothing, or hits something else,
    // leaves the move free.
    if (hit == 0 || last.tree != ref.tree || last.node != ref.node) return false;
    const formats::Node* modelNode = physics->world.view(ref).modelNode;
    const std::uint32_t word = modelNode != nullptr ? modelNode->value4 : 0;
    if ((word & kHitsPlayer) != 0) {
        // A hitting object reports the hit but still moves.
        if (objectHitsPlayer) objectHitsPlayer(slot, -1, move.data());
        return false;
    }
    if ((word & kPushesPlayer) != 0) {
        // The player is pushed by the part of the move that the collision absorbed.
        std::array<float, 3> offset;
        // The offset is the move minus the distance the player got through. For a move of (1,0,0)
        // with the player going from x=10 to x=9.4, the offset is 1-0.6=0.4 along x.
        for (int i = 0; i < 3; ++i) offset[i] = move[i] - (savedPosition[i] - resolved[i]);
        for (int i = 0; i < 3; ++i) player.position[i] += offset[i];
        // previousPosition is set to the pushed position as well, so the two stay equal after the
        // push.
        player.previousPosition = player.position;
        persos->offsetNode(slot, offset);
        return false;
    }
    // Neither a hitting nor a pushing node, so the object is stopped and the count of blocked
    // moves grows.
    ++blockedMoves;
    return true;
}

Perso* SceneGraphEffects::persoOfNode(int node) {
    if (persos == nullptr) return nullptr;
    const int entry = playingEntry();
    if (entry < 0) return nullptr;
    // Characters are found by the pair of the playing entry index and the node.
    const std::int32_t slot = persos->findByHandle(entry, node);
    return PersoSystem::validSlot(slot) ? &persos->persos[static_cast<std::size_t>(slot)] : nullptr;
}

void SceneGraphEffects::persoMoved(Perso& perso) {
    if (persos == nullptr) return;
    const std::int32_t slot = persos->slotOf(perso);
    // The player's static body is left alone. Any other character, including one with no slot, has
    // its static body moved to its new position.
    if (slot >= 0 && slot == persos->playerSlot) return;
    persos->bodies.setPosition(perso.staticBodyIndex, perso.position);
}

void SceneGraphEffects::persoPosed(Perso& perso) {
    if (persos != nullptr) persos->syncPose(perso);
}

bool SceneGraphEffects::updateSfx(unsigned long objectId, int node, const std::array<float, 3>& displacement,
                                  float frames, float dt) {
    // True is also the answer when there is nothing to update.
    if (effectSystem == nullptr || sceneGraph == nullptr) return true;
    SceneNodeTree* tree = playingTree();
    if (tree == nullptr) return true;
    EffectSystem::ObjectSfxContext context;
    context.length = frames;
    context.step = dt;
    context.displacement = displacement;
    // The node lookup is bound to this tree and this object node, so the effect system can resolve
    // model node ids while it updates.
    context.locateNode = [tree, node](std::int32_t nodeId, std::array<float, 3>& out) {
        return locateNode(*tree, node, nodeId, out);
    };
    return effectSystem->updateObjectSfx(areaBits(sceneGraph->playingArea), objectId, context);
}

int SceneGraphEffects::locateNode(SceneNodeTree& tree, int node, std::int32_t nodeId, std::array<float, 3>& out) {
    std::int32_t found = -1;
    // The walk goes over the whole subtree, so when several nodes match, the last one visited
    // wins.
    tree.walkSubtree(node, [&](std::int32_t k) {
        const SceneNode& n = tree.nodes[static_cast<std::size_t>(k)];
        if (n.model < 0 || n.model >= tree.sceneCount()) return;
        const formats::ThreeDoModel* model = tree.models[static_cast<std::size_t>(n.model)].get();
        if (model == nullptr) return;
        // The model-local index is the tree index minus the model's base. For example, with
        // sceneBase 40 and k 43, model node 3's id is compared.
        const std::int64_t local = static_cast<std::int64_t>(k) - tree.sceneBase[static_cast<std::size_t>(n.model)];
        if (local < 0 || static_cast<std::uint64_t>(local) >= model->nodes.size()) return;
        if (model->nodes[static_cast<std::size_t>(local)].id == static_cast<std::uint32_t>(nodeId)) found = k;
    });
    if (found < 0) return 0;
    // Returns 1 with the world position for a root node. For any other match it applies the
    // subtree's transforms and returns 2 with the transformed position. It returns 0 when nothing
    // matches.
    if (tree.nodes[static_cast<std::size_t>(found)].parent < 0) {
        out = tree.nodes[static_cast<std::size_t>(found)].worldPosition;
        return 1;
    }
    tree.applyTransforms(node);
    out = tree.nodes[static_cast<std::size_t>(found)].transformedPosition;
    return 2;
}

bool SceneGraphEffects::soundLoaded(unsigned long index, unsigned long count) {
    (void)count;
    if (audio == nullptr || sceneGraph == nullptr) return false;
    // count is not used; a sound counts as loaded when the playing area has a buffer at the index.
    return audio->soundAt(areaBits(sceneGraph->playingArea), index) != GameAudio::kNoBuffer;
}

int SceneGraphEffects::playSound(unsigned long index, bool loop, const std::string& node) {
    return play(index, loop, node, kSoundMinDistance, kSoundMaxDistance);
}

int SceneGraphEffects::playSyncSound(unsigned long index, bool loop, const std::string& node) {
    return play(index, loop, node, kSyncSoundMinDistance, kSyncSoundMaxDistance);
}

int SceneGraphEffects::findActiveSoundVoice(unsigned long index, const std::string& node) {
    if (audio == nullptr || sceneGraph == nullptr) return -1;
    const std::uint32_t area = areaBits(sceneGraph->playingArea);
    // An empty node name looks for owner 0, the owner that play gives to sounds without a node.
    const std::uint32_t owner = node.empty() ? 0u : soundOwner(area, findNode(node));
    return audio->soundDevice.findVoice(audio->soundAt(area, index), owner);
}

bool SceneGraphEffects::freeSoundVoice(int voice, const std::string& node) {
    (void)node;
    if (audio == nullptr) return false;
    // The voice alone identifies what is freed; node is not used.
    return audio->soundDevice.freeVoice(voice);
}

int SceneGraphEffects::play(unsigned long index, bool loop, const std::string& node, float minDistance,
                            float maxDistance) {
    if (audio == nullptr || sceneGraph == nullptr) return -1;
    const std::uint32_t area = areaBits(sceneGraph->playingArea);
    const std::uint16_t buffer = audio->soundAt(area, index);
    // Without a node the sound plays without a position or distance range, with owner 0.
    if (node.empty()) return audio->play(buffer, loop, std::nullopt, 0.0f, 0.0f, 0);
    const int n = findNode(node);
    SceneNodeTree* tree = sceneTree();
    // sceneTree never returns null, so only the node index needs checking.
    if (n < 0 || !tree->validNode(n)) return -1;
    const std::array<float, 3> position = tree->nodes[static_cast<std::size_t>(n)].worldPosition;
    return audio->play(buffer, loop, position, minDistance, maxDistance, soundOwner(area, n));
}

}  // namespace velmora::game
