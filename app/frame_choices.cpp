#include "app/frame_choices.h"

#include <algorithm>
#include <cmath>

#include "game/scene/scene_graph.h"

namespace velmora::debug {

int supersampleFactorFor(int setting, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return 1;
    int f = setting >= 4 ? 4 : (setting >= 2 ? 2 : 1);
    const std::uint64_t w = width, h = height;
    while (f >= 2) {
        const std::uint64_t k = static_cast<std::uint64_t>(f);
        if (w * k <= kMaxTargetSide && h * k <= kMaxTargetSide && w * h * k * k <= kMaxFrameSamples) break;
        f /= 2;
    }
    return f < 2 ? 1 : f;
}

int msaaSamplesFor(int setting, std::uint64_t sceneWidth, std::uint64_t sceneHeight,
                   const std::function<bool(int)>& supported) {
    int n = std::min(setting, 8);
    // A guard of our own, beyond the rule that only bounds the sample total: a side over
    // kMaxTargetSide takes no multisampling at all, because no target of that side can be
    // made (a thin frame would pass the total and then fail at creation every frame). It
    // also keeps the product below from wrapping.
    if (sceneWidth > kMaxTargetSide || sceneHeight > kMaxTargetSide) return 1;
    while (n >= 2) {
        if (supported && supported(n) && sceneWidth * sceneHeight * static_cast<std::uint64_t>(n) <= kMaxFrameSamples)
            return n;
        n /= 2;
    }
    return 1;
}

bool entryActive(const game::SceneGraph& graph, int entry) {
    if (entry < 0 || entry >= static_cast<int>(game::SceneGraph::kEntryCount)) return false;
    return graph.entries[static_cast<std::size_t>(entry)].state == game::SceneGraph::kEntryInUse;
}

std::vector<int> chainEntries(const game::SceneGraph& graph) {
    std::vector<int> out;
    const auto holds = [&graph](int e, std::uint32_t area) {
        const game::SceneGraph::Entry& entry = graph.entries[static_cast<std::size_t>(e)];
        return entry.state != game::SceneGraph::kEntryFree && entry.areaId == area;
    };
    for (auto it = graph.activeChain.rbegin(); it != graph.activeChain.rend(); ++it) {
        const int e = holds(1, *it) ? 1 : (holds(0, *it) ? 0 : -1);
        if (e >= 0) out.push_back(e);
    }
    return out;
}

std::array<float, 3> colourOfArea(std::uint32_t c) {
    return {static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
            static_cast<float>((c >> 16) & 0xFFu) / 255.0f};
}

std::array<float, 3> greyFog(std::uint32_t c) {
    const std::uint32_t grey = ((c & 0xFFu) * 299 + ((c >> 8) & 0xFFu) * 587 + ((c >> 16) & 0xFFu) * 114) / 1000;
    const float g = static_cast<float>(grey) / 255.0f;
    return {g, g, g};
}

std::array<float, 3> greyClearColour(const std::array<float, 3>& colour) {
    std::array<long, 3> bytes{};
    for (std::size_t i = 0; i < 3; ++i) {
        const float c = std::isnan(colour[i]) ? 0.0f : std::clamp(colour[i], 0.0f, 1.0f);
        bytes[i] = std::lround(static_cast<double>(c) * 255.0) >> 2;
    }
    const long grey = ((bytes[0] * 299 + bytes[1] * 587 + bytes[2] * 114) * 4 + 3000) / 1000;
    const float g = static_cast<float>(grey) / 255.0f;
    return {g, g, g};
}

}  // namespace velmora::debug
