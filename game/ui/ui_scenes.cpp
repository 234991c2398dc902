#include "game/ui/ui_scenes.h"

#include <utility>

namespace velmora::game {

void UiScenes::load(std::int32_t slot, std::shared_ptr<const formats::ThreeDoModel> model) {
    if (!model) {
        slots_.erase(slot);
        return;
    }
    slots_[slot] = std::make_unique<SceneNodeTree>(std::move(model));
}

void UiScenes::release(std::int32_t slot) { slots_.erase(slot); }

SceneNodeTree* UiScenes::tree(std::int32_t slot) {
    const auto found = slots_.find(slot);
    return found == slots_.end() ? nullptr : found->second.get();
}

const SceneNodeTree* UiScenes::tree(std::int32_t slot) const {
    const auto found = slots_.find(slot);
    return found == slots_.end() ? nullptr : found->second.get();
}

}  // namespace velmora::game
