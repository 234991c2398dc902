// Where the characters' nodes are, for the ray tests and the shots.
#include "game/combat/shooter.h"

#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"

namespace velmora::game {

// Returns the tree only when the perso has a root node, its entry indexes persos.graph.entries,
// and that root is a valid node of the tree. Otherwise it returns null, so one null check covers
// every failure.
SceneNodeTree* Shooter::characterTree(const Perso& perso) const {
    if (perso.rootNode < 0 || perso.entry < 0 || static_cast<std::size_t>(perso.entry) >= persos.graph.entries.size()) {
        return nullptr;
    }
    SceneNodeTree* tree = &persos.graph.entries[static_cast<std::size_t>(perso.entry)].tree;
    return tree->validNode(perso.rootNode) ? tree : nullptr;
}

// On failure nodes is left untouched. syncPose runs before nodes is filled, so the tree holds the
// perso's current pose when the ray tests walk it.
bool Shooter::characterNodes(std::int32_t slot, CharacterNodes& nodes) {
    if (!PersoSystem::validSlot(slot)) return false;
    Perso& perso = persos.persos[static_cast<std::size_t>(slot)];
    SceneNodeTree* tree = characterTree(perso);
    if (tree == nullptr || perso.model == nullptr || !tree->validNode(perso.rootNode)) return false;
    persos.syncPose(perso);
    nodes = {tree, perso.entry, perso.rootNode};
    return true;
}

std::int32_t Shooter::characterOfNode(std::int32_t entry, std::int32_t node) { return persos.findByHandle(entry, node); }

}  // namespace velmora::game
