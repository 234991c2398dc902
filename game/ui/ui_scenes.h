#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "formats/three_do.h"
#include "game/scene/scene_node_tree.h"

namespace velmora::game {

// The numbered 3D scenes that interface pages show (the cinematic scenes, the shooting
// screens' weapon and ring, the object pictures): each slot holds its own node tree built
// from a shared, read-only model. Any slot number is accepted; a slot that was never
// loaded answers as empty.
//
// Awaits the interface engine: only the loading side is here; the views the pages draw
// (`view`) and the sprite and camera helpers come with it.
class UiScenes {
public:
    // Builds the slot's tree from the model, replacing what the slot held; no model
    // erases the slot.
    void load(std::int32_t slot, std::shared_ptr<const formats::ThreeDoModel> model);
    // Frees the slot's tree; nothing for a slot that holds none.
    void release(std::int32_t slot);
    // The slot's tree, null when the slot holds none.
    SceneNodeTree* tree(std::int32_t slot);
    const SceneNodeTree* tree(std::int32_t slot) const;

private:
    std::map<std::int32_t, std::unique_ptr<SceneNodeTree>> slots_;
};

}  // namespace velmora::game
