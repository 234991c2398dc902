#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/scene/scene_node_tree.h"

namespace velmora::game {

struct Perso;

// The scene-script interpreter's only way to the world: scene nodes, the characters that
// stand on them, collision of moving objects with the player, the sound effects of
// animated objects and the scene's sounds. The defaults need nothing but a tree of named
// markers of their own, so the interpreter also runs alone.
class ScriptEffects {
public:
    ScriptEffects() = default;
    ScriptEffects(const ScriptEffects&) = delete;
    ScriptEffects& operator=(const ScriptEffects&) = delete;
    virtual ~ScriptEffects() = default;

    virtual SceneNodeTree* sceneTree();
    virtual SceneNodeTree* otherSceneTree();
    // The node of that name; the default adds a marker node for a name it does not know.
    virtual int findNode(const std::string& name);
    // Whether a scene object about to move by `move` must stay where it is.
    virtual bool moveBlocked(const std::string& name, const std::array<float, 3>& move);
    virtual Perso* persoOfNode(int node);
    virtual void persoMoved(Perso& perso);
    virtual void persoPosed(Perso& perso);
    // Sound effects of an animated object for this step; false after an error.
    virtual bool updateSfx(unsigned long objectId, int node, const std::array<float, 3>& displacement, float frames,
                           float dt);
    virtual bool soundLoaded(unsigned long index, unsigned long count);
    // An empty node name plays without a position. The answer is the voice.
    virtual int playSound(unsigned long index, bool loop, const std::string& node);
    virtual int playSyncSound(unsigned long index, bool loop, const std::string& node);
    virtual int findActiveSoundVoice(unsigned long index, const std::string& node);
    virtual bool freeSoundVoice(int voice, const std::string& node);

    SceneNodeTree ownTree;
};

}  // namespace velmora::game
