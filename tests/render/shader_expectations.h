/*
 * Lists, for each built-in shader, its stage, resource counts, uniform block size, input and
 * output locations with their flat and centroid subsets, and three capability flags. It also
 * derives the SDL3 SPIR-V slot each resource must occupy. shaderExpectations builds the table once
 * and hands every caller a reference to it. expectedSlots turns one row into a list of
 * ResourceSlot values, which operator< and operator== let a check sort and compare against slots
 * reported elsewhere.
 */
#pragma once

// What each built-in shader must declare, shared by the checks of the committed table and of
// the shader tools' reflection.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::render::test {

enum class Stage { Vertex, Fragment };

struct ShaderExpectation {
    const char* name;
    Stage stage;
    // Resource counts the renderers pass when they create the shader.
    std::uint32_t samplers, storageBuffers, uniformBuffers;
    std::uint32_t uniformBlockBytes;  // 0 without a uniform block
    std::vector<int> inputs, outputs;  // locations
    // In every row these are subsets of inputs or outputs; for example v3de_vs outputs location 7
    // flat and the v3de fragment rows read location 7 flat, so both sides of that interface agree.
    std::vector<int> flatInputs, flatOutputs, centroidInputs;
    // In the table, imageQuery is set only for the two ssao rows, interpolationFunction only for
    // the two multisampled v3de fragment rows, and writesDepth for all four v3de fragment rows.
    bool imageQuery, interpolationFunction, writesDepth;
};

inline const std::vector<ShaderExpectation>& shaderExpectations() {
    using S = Stage;
    // A function-local static is built on the first call only and is shared afterwards. Each brace
    // row is positional aggregate initialisation, so its values must follow the field order of
    // ShaderExpectation exactly.
    static const std::vector<ShaderExpectation> rows = {
        {"ui_vs", S::Vertex, 0, 0, 1, 8, {0, 1, 2}, {0, 1}, {}, {}, {}, false, false, false},
        {"ui_color", S::Fragment, 0, 0, 0, 0, {1}, {0}, {}, {}, {}, false, false, false},
        {"ui_texture", S::Fragment, 1, 0, 0, 0, {0}, {0}, {}, {}, {}, false, false, false},
        {"ui_noise", S::Fragment, 1, 0, 0, 0, {0, 1}, {0}, {}, {}, {}, false, false, false},
        {"ui_shift", S::Fragment, 1, 0, 1, 8, {0, 1}, {0}, {1}, {}, {}, false, false, false},
        {"v3de_vs", S::Vertex, 0, 0, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7}, {}, {7}, {},
         false, false, false},
        {"v3de_main", S::Fragment, 2, 1, 1, 48, {0, 1, 2, 3, 4, 5, 6, 7}, {0}, {7}, {}, {}, false, false, true},
        {"v3de_depth", S::Fragment, 2, 1, 1, 48, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}, {7}, {}, {}, false, false,
         true},
        {"v3de_main_ms", S::Fragment, 2, 1, 1, 48, {0, 1, 2, 3, 4, 5, 6, 7}, {0}, {7}, {}, {0, 1, 2, 3, 4, 5, 6},
         false, true, true},
        {"v3de_depth_ms", S::Fragment, 2, 1, 1, 48, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}, {7}, {},
         {0, 1, 2, 3, 4, 5, 6}, false, true, true},
        {"screen_vs", S::Vertex, 0, 0, 0, 0, {}, {0}, {}, {}, {}, false, false, false},
        {"ssao_occlusion", S::Fragment, 1, 0, 1, 48, {}, {0}, {}, {}, {}, true, false, false},
        {"ssao_composite", S::Fragment, 2, 0, 0, 0, {}, {0}, {}, {}, {}, true, false, false},
        {"film_grain", S::Fragment, 1, 0, 1, 16, {}, {0}, {}, {}, {}, false, false, false},
        {"model_vs", S::Vertex, 0, 0, 1, 96, {0, 1, 2}, {0, 1}, {}, {}, {}, false, false, false},
        {"model_fs", S::Fragment, 1, 0, 1, 16, {0, 1}, {0}, {}, {}, {}, false, false, false},
        {"ui_shift_vs", S::Vertex, 0, 1, 1, 16, {0}, {0, 1}, {}, {1}, {}, false, false, false},
    };
    return rows;
}

// SDL3's SPIR-V binding model: where each resource of a shader must sit.
struct ResourceSlot {
    // The enumerator order is also the sort order: every sampler sorts before every storage
    // buffer, and every storage buffer before every uniform buffer.
    enum Kind { Sampler, StorageBuffer, UniformBuffer } kind;
    std::uint32_t set, binding;
    bool operator<(const ResourceSlot& o) const {
        // Compares kind first, then set, then binding. Two slot lists sorted this way can be
        // compared element by element with operator==.
        return kind != o.kind ? kind < o.kind : set != o.set ? set < o.set : binding < o.binding;
    }
    bool operator==(const ResourceSlot& o) const { return kind == o.kind && set == o.set && binding == o.binding; }
};

// Example: v3de_main is a fragment shader with 2 samplers, 1 storage buffer and 1 uniform buffer.
// It gives Sampler(2,0), Sampler(2,1), StorageBuffer(2,2) and UniformBuffer(3,0).
inline std::vector<ResourceSlot> expectedSlots(const ShaderExpectation& e) {
    std::vector<ResourceSlot> slots;
    // Textures and storage: set 2 in a fragment shader, set 0 in a vertex shader.
    const std::uint32_t texSet = e.stage == Stage::Vertex ? 0u : 2u;
    for (std::uint32_t i = 0; i < e.samplers; ++i) slots.push_back({ResourceSlot::Sampler, texSet, i});
    for (std::uint32_t i = 0; i < e.storageBuffers; ++i) {
        // Storage buffers share the samplers' set and are numbered after them, so their bindings
        // start at e.samplers rather than at 0.
        slots.push_back({ResourceSlot::StorageBuffer, texSet, e.samplers + i});
    }
    // A uniform count above 1 still yields one slot, at binding 0.
    if (e.uniformBuffers > 0) {
        slots.push_back({ResourceSlot::UniformBuffer, e.stage == Stage::Vertex ? 1u : 3u, 0});
    }
    return slots;
}

}  // namespace velmora::render::test
