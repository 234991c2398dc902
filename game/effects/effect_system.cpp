#include "game/effects/effect_system.h"

namespace velmora::game {

bool EffectSystem::updateObjectSfx(std::uint32_t sceneId, std::uint64_t animationIndex,
                                   const ObjectSfxContext& context) {
    (void)sceneId;
    (void)animationIndex;
    (void)context;
    return true;
}

void EffectSystem::unload(std::uint32_t sceneId) { (void)sceneId; }

void EffectSystem::activateObjectPaths(std::int32_t objectId) { (void)objectId; }

}  // namespace velmora::game
