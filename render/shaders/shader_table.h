#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmora::render {

// One built-in GPU program, held in both forms a GPU device may ask for. Both forms carry the
// same computation, inputs, outputs and resource bindings.
struct GeneratedShader {
    const char* name;            // the name renderers ask for
    const std::uint8_t* spirv;   // SPIR-V 1.0 module, entry point "main"
    std::uint64_t spirvSize;     // bytes
    const char* metal;           // Metal Shading Language 2.3 source, entry point "main0"
};

inline constexpr std::size_t kGeneratedShaderCount = 17;

// Built from render/shaders/*.vert and *.frag by scripts/gen_shaders.py (shader_table_data.cpp
// is generated and committed). Order: "ui_vs", "ui_color", "ui_texture", "ui_noise",
// "ui_shift", "v3de_vs", "v3de_main", "v3de_depth", "v3de_main_ms", "v3de_depth_ms",
// "screen_vs", "ssao_occlusion", "ssao_composite", "film_grain", "model_vs", "model_fs",
// "ui_shift_vs" (the fade shift's instanced pixel quads, after the others so that their
// places stay).
//
// Resources follow SDL3's GPU binding model. SPIR-V: a vertex shader's storage buffer is set 0
// binding 0, its uniform block set 1 binding 0; a fragment shader's sampled textures are set 2 bindings 0, 1, ..., its storage
// buffer follows them in set 2, its uniform block is set 3 binding 0. Metal: the uniform
// block in buffer slot 0, the storage buffer in slot 1, textures and samplers 0, 1, ... in
// the SPIR-V order.
extern const GeneratedShader kGeneratedShaders[kGeneratedShaderCount];

// The row with exactly this name, or nullptr.
const GeneratedShader* findGeneratedShader(std::string_view name);

}  // namespace velmora::render
