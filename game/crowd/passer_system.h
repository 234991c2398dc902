#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "formats/anim_bank.h"
#include "game/scene/scene_node_tree.h"

namespace velmora::game {

// The crowd, traffic and flying vehicle as the renderer sees them. Placeholder awaiting
// its subsystem: it has no members to draw, no shadow mesh and no hosted instances, so
// every render service answers as absent.
class PasserSystem {
public:
    static constexpr std::int32_t kVehicleIndex = 240;

    // A model the crowd draws: its node tree and its levels of detail as (node, distance).
    struct Model {
        SceneNodeTree* tree = nullptr;
        std::vector<std::pair<std::int32_t, float>> lods;
    };

    struct RenderInstance {
        const Model* model = nullptr;
        std::int32_t rootNode = -1;
        std::uint8_t wantsLod = 0;  // 1: pick a level of detail
        std::array<float, 3> position{};
        const std::array<float, 9>* rotation = nullptr;
        const formats::AnimBank* animation = nullptr;
        float animationFrame = 0.0f;
        std::int32_t crowdIndex = -1;  // kVehicleIndex: the flying vehicle
    };

    struct ShadowPlacement {
        std::array<float, 3> position{};
        std::array<float, 9> rotation{};
    };

    // The shadow mesh of the crowd (also used for the characters' blob shadows).
    SceneNodeTree* shadowTree = nullptr;
    std::int32_t shadowRoot = -1;
    // Drawn flags written after each main pass. Rendering results: nothing that feeds a
    // replay digest or a random draw may read them.
    std::vector<std::uint8_t> memberDrawn;
    std::uint8_t vehicleDrawn = 0;
    bool vehicleInUse = false;

    std::vector<RenderInstance> renderInstances() { return {}; }
    std::vector<RenderInstance> hostedInstances(std::uint32_t, bool, const std::function<bool(std::uint32_t)>&) {
        return {};
    }
    std::vector<ShadowPlacement> renderShadows() const { return {}; }
    // Loads the shadow mesh when it is not there yet; nothing to load until the crowd exists.
    void loadShadowModel() {}
};

}  // namespace velmora::game
