#pragma once

#include <cstddef>
#include <cstdint>

#include "render/material_pool.h"

namespace velmora::render {

// The CPU raster pass. Only what a pass's material source hands back is here so far; the
// submission, buckets and statistics await the raster pass itself.
struct SceneRasterList {
    // A model's materials as the pass sees them: one texture page per material of the
    // model, and where its texture coordinates lie in the atlas (null: use the model's own).
    struct ModelMaterials {
        const std::uint16_t* pages = nullptr;
        std::size_t count = 0;
        const game::MaterialPool::AtlasUvs* atlas = nullptr;
    };
};

}  // namespace velmora::render
