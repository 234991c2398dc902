/*
 * Finds a built-in shader by exact name with a linear scan of the generated table.
 */
#include "render/shaders/shader_table.h"

namespace velmora::render {

const GeneratedShader* findGeneratedShader(std::string_view name) {
    for (const GeneratedShader& shader : kGeneratedShaders) {
        if (name == shader.name) return &shader;
    }
    return nullptr;
}

}  // namespace velmora::render
