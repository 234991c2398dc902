#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "game/scene/script_effects.h"

namespace velmora::game {

class CharacterPhysics;
class EffectSystem;
class GameAudio;
class PersoSystem;
class SceneGraph;

// The scene-script effects of a game session: nodes come from the scene entry whose
// scripts are being played, characters from the character slots, collision of moving
// objects with the player from the character physics, and sounds from the game audio and
// the effect system. Each collaborator may still be missing while the session is being
// built; every operation then answers as the defaults would or with a neutral value.
class SceneGraphEffects final : public ScriptEffects {
public:
    // Scene sound distances, in inches.
    static constexpr float kSoundMinDistance = 78.0f;
    static constexpr float kSoundMaxDistance = 1170.0f;
    static constexpr float kSyncSoundMinDistance = 0.0f;
    static constexpr float kSyncSoundMaxDistance = 30.0f;

    SceneNodeTree* sceneTree() override;
    SceneNodeTree* otherSceneTree() override;
    int findNode(const std::string& name) override;
    bool moveBlocked(const std::string& name, const std::array<float, 3>& move) override;
    Perso* persoOfNode(int node) override;
    void persoMoved(Perso& perso) override;
    void persoPosed(Perso& perso) override;
    bool updateSfx(unsigned long objectId, int node, const std::array<float, 3>& displacement, float frames,
                   float dt) override;
    bool soundLoaded(unsigned long index, unsigned long count) override;
    int playSound(unsigned long index, bool loop, const std::string& node) override;
    int playSyncSound(unsigned long index, bool loop, const std::string& node) override;
    int findActiveSoundVoice(unsigned long index, const std::string& node) override;
    bool freeSoundVoice(int voice, const std::string& node) override;

    // Starts a scene sound of the playing area, at the named node when a name is given.
    int play(unsigned long index, bool loop, const std::string& node, float minDistance, float maxDistance);

    // Where the part of an animated object that came from model node `nodeId` is: the last
    // such node of `node`'s subtree. 0 none; 1 a node without a parent, at its own world
    // position; 2 a node placed through its parents' transforms.
    static int locateNode(SceneNodeTree& tree, int node, std::int32_t nodeId, std::array<float, 3>& out);

    // What a scene object does to the player it runs into when its model node asks for a
    // hit: the session calls its shooting mode's melee attack.
    std::function<int(int slot, int damage, const float* move)> objectHitsPlayer;
    std::uint64_t blockedMoves = 0;
    SceneGraph* sceneGraph = nullptr;
    PersoSystem* persos = nullptr;
    EffectSystem* effectSystem = nullptr;
    GameAudio* audio = nullptr;
    CharacterPhysics* physics = nullptr;

private:
    // The entry of the area whose scripts are being played, -1 without one.
    int playingEntry() const;
    // That entry's tree when it has nodes, else null.
    SceneNodeTree* playingTree();
};

}  // namespace velmora::game
