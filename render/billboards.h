#pragma once

#include <span>

#include "render/scene_raster_list.h"

namespace velmora::game {
struct EffectSprite;
}

namespace velmora::render {

// The effect system's sprites as screen-facing quads, in span order. Each takes its frame
// from one quad of its sprite model and is sized by that quad's corner 0 and 2 vertices;
// once the list refuses a quad, the remaining sprites are not submitted.
void submitBillboards(SceneRasterList& list, std::span<const game::EffectSprite* const> sprites,
                      const SceneRasterList::MaterialSource& materials);

// The render-flag bits of a sprite blend mode (0..8; any other value adds none).
std::uint32_t billboardBlendFlags(int blendMode);

}  // namespace velmora::render
