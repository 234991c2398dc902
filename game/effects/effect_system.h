#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace velmora::game {

// The particle and sprite effect engine of the session. Scene banks, emitters, sprites and
// effect paths come with the rest of the effects side; until then no scene has effects, so
// every animated object has no sound effects bound to it.
class EffectSystem {
public:
    // What the scene-script effects pass for an object that plays a body animation.
    struct ObjectSfxContext {
        float length = 0.0f;                    // frame count of the animation
        float step = 0.0f;                      // step time in ticks
        std::array<float, 3> displacement{};    // root displacement of this step
        // Finds the node with a model node id under the object: 0 none, 1 a node without
        // a parent (its stored position), 2 a node placed through its parents.
        std::function<int(std::int32_t, std::array<float, 3>&)> locateNode;
    };

    // Plays, moves or stops the sound effects bound to animation `animationIndex` of scene
    // `sceneId`; true when there are none or all went well.
    bool updateObjectSfx(std::uint32_t sceneId, std::uint64_t animationIndex, const ObjectSfxContext& context);
    void unload(std::uint32_t sceneId);
    void activateObjectPaths(std::int32_t objectId);
};

}  // namespace velmora::game
