#include "render/vertex_lighting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/rotation.h"
#include "render/float_to_int.h"
#include "render/scene_raster_list.h"

namespace velmora::render {

namespace {

constexpr std::uint32_t kUnlitFlags = 0x01000000 | 0x02000000;
constexpr std::uint32_t kNoPixelLighting = 0x01000000 | 0x02000000 | 0x08000000;
constexpr std::uint32_t kAnimatedColour = 0x08000000;

ViewLight scaled(ViewLight light, float weight) {
    if (weight < 1.0f) light.intensity *= weight;
    return light;
}

}  // namespace

ViewLight transformLight(const formats::Light& light, const std::array<float, 9>& camera,
                         const std::array<float, 3>& translation) {
    ViewLight v;
    const std::array<float, 3> p = game::transform(light.position(), camera);
    for (int k = 0; k < 3; ++k) v.position[k] = p[k] + translation[k];
    v.direction = game::transform(light.direction, camera);
    v.outerRadius = light.outerRadius();
    v.innerRadius = light.innerRadius();
    v.maxDistanceSquared = light.distanceSquares[0];
    v.innerDistanceSquared = light.distanceSquares[1];
    v.intensity = light.intensity();
    v.blue = light.colour[0];
    v.green = light.colour[1];
    v.red = light.colour[2];
    return v;
}

namespace {

// One light reduced to what each vertex needs: the light's direction turned into the
// node's frame and scaled by its strength, and its channels.
struct PreparedLight {
    std::array<float, 3> t{};
    std::array<std::int32_t, 3> channels{};
};

// False when the light adds nothing to the node at all.
bool prepareLight(const ViewLight& light, const std::array<float, 3>& nodeViewPosition,
                  const std::array<float, 9>& m, PreparedLight& out) {
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) {
        const float d = nodeViewPosition[k] - light.position[k];
        d2 += static_cast<double>(d) * d;
    }
    if (d2 > light.maxDistanceSquared) return false;
    float f = light.intensity * 256.0f;
    if (d2 > light.innerDistanceSquared) {
        const float band = light.outerRadius - light.innerRadius;
        // Equal radii leave no band to fall off over: the light ends at its inner radius.
        if (band == 0.0f) return false;
        f *= 1.0f - (static_cast<float>(std::sqrt(d2)) - light.innerRadius) / band;
    }
    for (int k = 0; k < 3; ++k)
        out.t[k] = f * (m[k * 3 + 0] * light.direction[0] + m[k * 3 + 1] * light.direction[1] +
                        m[k * 3 + 2] * light.direction[2]);
    out.channels = {light.blue, light.green, light.red};
    return true;
}

// Four vertices at a time. Every lane does the scalar steps in the scalar order (no fused
// multiply-add, the same float operations), so the colours are bit for bit those of one
// vertex at a time.
using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));

I4 select(I4 mask, I4 a, I4 b) { return (mask & a) | (~mask & b); }
I4 clampI4(I4 v, std::int32_t lo, std::int32_t hi) {
    v = select(v < lo, I4{} + lo, v);
    return select(v > hi, I4{} + hi, v);
}

void applyLights(std::span<const PreparedLight> lights, std::span<const formats::Vertex> vertices,
                 std::span<std::uint32_t> colours) {
    const std::size_t count = std::min(vertices.size(), colours.size());
    for (std::size_t base = 0; base < count; base += 4) {
        const std::size_t lanes = std::min<std::size_t>(4, count - base);
        // Missing lanes get a zero normal, which no light reaches (the strength is not
        // below zero), and are not written back.
        F4 nx{}, ny{}, nz{};
        I4 channel[3] = {};
        for (std::size_t j = 0; j < lanes; ++j) {
            const auto& n = vertices[base + j].normal;
            nx[j] = n[0];
            ny[j] = n[1];
            nz[j] = n[2];
            const std::uint32_t colour = colours[base + j];
            for (int k = 0; k < 3; ++k) channel[k][j] = static_cast<std::int32_t>((colour >> (8 * k)) & 0xFF);
        }
        for (const PreparedLight& light : lights) {
            const F4 a = light.t[0] * nx + light.t[1] * ny + light.t[2] * nz;
            const I4 lit = a < 0.0f;
            if (!(lit[0] | lit[1] | lit[2] | lit[3])) continue;
            // The strength -a is positive on lit lanes; one of 2^31 or more takes the
            // renderer's out-of-range value INT32_MIN, as a conversion through double does.
            const F4 strength = -a;
            const I4 inRange = strength < 2147483648.0f;
            const F4 safe = reinterpret_cast<F4>(inRange & reinterpret_cast<I4>(strength));
            I4 c = select(inRange, __builtin_convertvector(safe, I4), I4{} + INT32_MIN);
            // Beyond +-65536 every nonzero channel already ends at a bound (255 * 65536 / 256
            // exceeds any channel), so the products fit 32 bits and give the 64-bit result.
            c = clampI4(c, -65536, 65536);
            for (int k = 0; k < 3; ++k) {
                const I4 sum = channel[k] + ((light.channels[k] * c) >> 8);
                channel[k] = select(lit, clampI4(sum, 0, 255), channel[k]);
            }
        }
        for (std::size_t j = 0; j < lanes; ++j) {
            colours[base + j] = (colours[base + j] & 0xFF000000u) | static_cast<std::uint32_t>(channel[0][j]) |
                                static_cast<std::uint32_t>(channel[1][j]) << 8 |
                                static_cast<std::uint32_t>(channel[2][j]) << 16;
        }
    }
}

}  // namespace

void computeVertexLighting(const ViewLight& light, const std::array<float, 3>& nodeViewPosition,
                           const std::array<float, 9>& m, std::uint32_t nodeFlags,
                           std::span<const formats::Vertex> vertices, std::span<std::uint32_t> colours) {
    computeVertexLighting(std::span<const ViewLight>(&light, 1), nodeViewPosition, m, nodeFlags, vertices, colours);
}

void computeVertexLighting(std::span<const ViewLight> lights, const std::array<float, 3>& nodeViewPosition,
                           const std::array<float, 9>& m, std::uint32_t nodeFlags,
                           std::span<const formats::Vertex> vertices, std::span<std::uint32_t> colours) {
    if (nodeFlags & kUnlitFlags) return;
    // Lights apply to each vertex in their order, and a vertex depends on no other: all
    // of a node's lights are applied in one pass over its vertices.
    std::array<PreparedLight, 16> prepared;
    std::size_t used = 0;
    for (const ViewLight& light : lights) {
        if (!prepareLight(light, nodeViewPosition, m, prepared[used])) continue;
        if (++used == prepared.size()) {
            applyLights(prepared, vertices, colours);
            used = 0;
        }
    }
    if (used != 0) applyLights(std::span<const PreparedLight>(prepared.data(), used), vertices, colours);
}

const std::vector<float>& LightFade::weights(const void* object, int index, const void* lightsModel,
                                             std::size_t lightCount, const std::function<bool(std::size_t)>& reaches,
                                             std::uint32_t nowMs) {
    if (nowMs < lastPurge || nowMs - lastPurge > 1000) {
        for (auto it = objects.begin(); it != objects.end();) {
            if (it->second.lastUsed > nowMs || nowMs - it->second.lastUsed > 250) {
                it = objects.erase(it);
            } else {
                ++it;
            }
        }
        lastPurge = nowMs;
    }
    Object& entry = objects[{object, index}];
    const bool blend = entry.lightsModel == lightsModel && entry.raw.size() == lightCount &&
                       nowMs >= entry.lastUsed && nowMs - entry.lastUsed <= 250;
    if (blend) {
        const float step = static_cast<float>(nowMs - entry.lastUsed) / 500.0f;
        for (std::size_t i = 0; i < lightCount; ++i) {
            float& w = entry.raw[i];
            w = reaches(i) ? std::min(1.0f, w + step) : std::max(0.0f, w - step);
        }
    } else {
        entry.lightsModel = lightsModel;
        entry.raw.assign(lightCount, 0.0f);
        for (std::size_t i = 0; i < lightCount; ++i) entry.raw[i] = reaches(i) ? 1.0f : 0.0f;
    }
    entry.lastUsed = nowMs;
    entry.eased.resize(lightCount);
    for (std::size_t i = 0; i < lightCount; ++i) {
        const float w = entry.raw[i];
        entry.eased[i] = w * w * (3.0f - 2.0f * w);
    }
    return entry.eased;
}

void SceneRasterList::initLights(Context& context, const formats::ThreeDoModel* lightsModel) {
    if (lightsModel == nullptr) return;
    context.lightsModel = lightsModel;
    for (const formats::Light& light : lightsModel->lights) {
        context.lights.push_back(transformLight(light, projection.camera, projection.translation));
        std::array<float, 6> box{};
        light.bounds(box.data(), box.data() + 3);
        context.lightBounds.push_back(box);
    }
}

void SceneRasterList::prepareEnhancedLighting(Context& context, const std::vector<int>& nodes,
                                              const std::vector<float>& weights) {
    const auto first = static_cast<std::uint32_t>(lights.size());
    for (std::size_t i = 0; i < context.lights.size() && i < weights.size(); ++i)
        if (weights[i] > 0.0f) lights.push_back(scaled(context.lights[i], weights[i]));
    const auto count = static_cast<std::uint32_t>(lights.size() - first);
    if (count == 0) return;  // no light reaches: the vertices keep no light set
    const auto set = static_cast<std::int32_t>(lightSets.size());
    lightSets.push_back({first, count});
    game::SceneNodeTree& tree = *context.tree;
    for (const int index : nodes) {
        Context::NodeState& state = context.nodes[static_cast<std::size_t>(index)];
        if (!state.projected || (tree.nodes[static_cast<std::size_t>(index)].flags & kNoPixelLighting)) continue;
        const std::span<const formats::Vertex> vertices = nodeVertices(tree, index, nodeModel(tree, index));
        const std::size_t n = std::min(vertices.size(), state.vertices.size());
        for (std::size_t i = 0; i < n; ++i) {
            ProjectedVertex& v = state.vertices[i];
            const std::array<float, 3> normal = game::transform(vertices[i].normal, state.viewMatrix);
            v.normalX = normal[0];
            v.normalY = normal[1];
            v.normalZ = normal[2];
            v.baseColour = v.colour;
            v.lightSet = set;
        }
    }
}

void SceneRasterList::lightRoot(Context& context, int root, float radius, const std::vector<int>& nodes) {
    game::SceneNodeTree& tree = *context.tree;
    // What the reach test reads, gathered so that its closure is a single reference, which
    // the std::function handed to the light fade holds without allocating.
    const struct {
        const std::vector<std::array<float, 6>>& bounds;
        std::array<float, 3> p;
        float r;
    } box{context.lightBounds, tree.nodes[static_cast<std::size_t>(root)].worldPosition, radius};
    const auto reaches = [&box](std::size_t i) {
        const auto& b = box.bounds[i];
        const auto& p = box.p;
        const float r = box.r;
        for (int k = 0; k < 3; ++k)
            if (!(p[k] - r <= b[3 + k] && p[k] + r >= b[k])) return false;
        return true;
    };
    const std::size_t lightCount = context.lights.size();
    std::int32_t fadeIndex = root;
    if (context.instance) {
        // Keys of instances live below -1, apart from the roots' node indices; wrap-around
        // keeps the extreme key defined.
        fadeIndex = context.fadeKey < 0 ? -1
                                        : static_cast<std::int32_t>(
                                              0u - static_cast<std::uint32_t>(context.fadeKey) - 2u);
    }
    std::vector<float>& weights = rootWeights_;
    weights.assign(lightCount, 0.0f);
    if (settings.lightFade != nullptr && fadeIndex != -1) {
        weights = settings.lightFade->weights(&tree, fadeIndex, context.lightsModel, lightCount, reaches,
                                              settings.fadeTime);
    } else {
        for (std::size_t i = 0; i < lightCount; ++i) weights[i] = reaches(i) ? 1.0f : 0.0f;
    }

    if (settings.enhancedLighting) prepareEnhancedLighting(context, nodes, weights);

    std::vector<ViewLight>& active = rootLights_;
    active.clear();
    for (std::size_t i = 0; i < lightCount; ++i)
        if (weights[i] > 0.0f) active.push_back(scaled(context.lights[i], weights[i]));

    // Each node's colours depend only on its own lights in order, so the lights can be
    // applied node by node over one gathered copy of the colours.
    std::vector<std::uint32_t>& colours = rootColours_;
    if (!active.empty()) {
        for (const int index : nodes) {
            Context::NodeState& state = context.nodes[static_cast<std::size_t>(index)];
            if (!state.projected) continue;
            const std::span<const formats::Vertex> vertices = nodeVertices(tree, index, nodeModel(tree, index));
            colours.resize(state.vertices.size());
            for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = state.vertices[i].colour;
            const std::uint32_t flags = tree.nodes[static_cast<std::size_t>(index)].flags;
            computeVertexLighting(active, state.viewPosition, state.viewMatrix, flags, vertices, colours);
            stats.lightPasses += active.size();
            for (std::size_t i = 0; i < colours.size(); ++i) state.vertices[i].colour = colours[i];
        }
    }

    for (const int index : nodes) {
        Context::NodeState& state = context.nodes[static_cast<std::size_t>(index)];
        if (!state.projected || !(tree.nodes[static_cast<std::size_t>(index)].flags & kAnimatedColour)) continue;
        const NodeModel nm = nodeModel(tree, index);
        applyAnimatedVertexColor(projection, settings, nm.record->firstVertex, nodeVertices(tree, index, nm),
                                 state.vertices);
    }
}

}  // namespace velmora::render
