/*
 * Gives the scene-script interpreter fixed answers: findNode and sceneTree work over the object's
 * own marker tree. Moves are never blocked, sounds report loaded and play on voice 0, and voice
 * lookups find nothing (-1). A subclass can override single answers and keep the rest.
 */
#include "game/scene/script_effects.h"

namespace velmora::game {

SceneNodeTree* ScriptEffects::sceneTree() { return &ownTree; }

SceneNodeTree* ScriptEffects::otherSceneTree() { return nullptr; }

// Looks the name up from index 0 of the own tree; a negative answer means it is unknown, and the
// index that add returns is answered instead.
int ScriptEffects::findNode(const std::string& name) {
    const std::int32_t found = ownTree.find(name, 0);
    if (found >= 0) return found;
    return ownTree.add(name, -1);
}

bool ScriptEffects::moveBlocked(const std::string& name, const std::array<float, 3>& move) {
    (void)name;
    (void)move;
    return false;
}

Perso* ScriptEffects::persoOfNode(int node) {
    (void)node;
    return nullptr;
}

void ScriptEffects::persoMoved(Perso& perso) { (void)perso; }

void ScriptEffects::persoPosed(Perso& perso) { (void)perso; }

bool ScriptEffects::updateSfx(unsigned long objectId, int node, const std::array<float, 3>& displacement,
                              float frames, float dt) {
    (void)objectId;
    (void)node;
    (void)displacement;
    (void)frames;
    (void)dt;
    return true;
}

bool ScriptEffects::soundLoaded(unsigned long index, unsigned long count) {
    (void)index;
    (void)count;
    return true;
}

int ScriptEffects::playSound(unsigned long index, bool loop, const std::string& node) {
    (void)index;
    (void)loop;
    (void)node;
    return 0;
}

// Goes through the virtual playSound, so a subclass that overrides only playSound also serves this
// synchronous form.
int ScriptEffects::playSyncSound(unsigned long index, bool loop, const std::string& node) {
    return playSound(index, loop, node);
}

int ScriptEffects::findActiveSoundVoice(unsigned long index, const std::string& node) {
    (void)index;
    (void)node;
    return -1;
}

bool ScriptEffects::freeSoundVoice(int voice, const std::string& node) {
    (void)voice;
    (void)node;
    return true;
}

}  // namespace velmora::game
