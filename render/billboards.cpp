/*
 * Turns effect sprites into screen-facing quads queued on the scene raster list. For each sprite,
 * submitBillboards moves its position into view space with the projection's camera matrix and
 * translation, and skips it outside the near and far planes. It sizes the quad from two corners of
 * one model quad, scales it by the sprite size and divides by depth, then rotates the four corners
 * by the sprite angle. Each quad is queued with a texture page and UVs from the material source,
 * fog-range bits, and the blend bits from billboardBlendFlags.
 */
#include "render/billboards.h"

#include <cmath>
#include <utility>

#include "game/effects/effect_system.h"
#include "render/float_to_int.h"

namespace velmora::render {

// Modes 1 and 8 give 0x400 alone; modes 2 to 7 all carry 0x2000, combined with 0x400, 0x100, 0x200
// or a pair of them (mode 5 is 0x2000|0x400|0x100).
std::uint32_t billboardBlendFlags(int blendMode) {
    switch (blendMode) {
        case 1:
        case 8:
            return 0x400;
        case 2:
            return 0x2000;
        case 3:
            return 0x2400;
        case 4:
            return 0x2100;
        case 5:
            return 0x2500;
        case 6:
            return 0x2200;
        case 7:
            return 0x2600;
        default:
            return 0;
    }
}

void submitBillboards(SceneRasterList& list, std::span<const game::EffectSprite* const> sprites,
                      const SceneRasterList::MaterialSource& materials) {
    const Projection& projection = list.projection;
    const SceneView& view = list.view;
    const auto& m = projection.camera;
    for (const game::EffectSprite* sprite : sprites) {
        if (sprite == nullptr) continue;
        // The quad index is a 16-bit field whose all-ones value means "no billboard".
        const auto quadIndex = static_cast<std::uint16_t>(sprite->quad);
        if (quadIndex == 0xFFFF || sprite->model == nullptr || sprite->model->model == nullptr) continue;
        const formats::ThreeDoModel& model = *sprite->model->model;
        // Only corners 0 and 2 of the quad are read below, so only their vertex numbers are
        // bounds-checked.
        if (quadIndex >= model.quads.size()) continue;
        const formats::Quad& quad = model.quads[quadIndex];
        if (quad.vertices[0] >= model.vertices.size() || quad.vertices[2] >= model.vertices.size()) continue;

        // The sprite position in view space: single products, double sums, as for vertices.
        double sums[3];
        // Each view coordinate is the position dotted with column col of the row-major 3x3 camera
        // matrix, plus that column's translation.
        for (int col = 0; col < 3; ++col) {
            const float px = sprite->position[0] * m[static_cast<std::size_t>(col)];
            const float py = sprite->position[1] * m[static_cast<std::size_t>(3 + col)];
            const float pz = sprite->position[2] * m[static_cast<std::size_t>(6 + col)];
            sums[col] = static_cast<double>(px) + static_cast<double>(py) + static_cast<double>(pz) +
                        static_cast<double>(projection.translation[static_cast<std::size_t>(col)]);
        }
        const float depth = static_cast<float>(sums[2]);
        // The negated test also drops a depth that is not a number, which would otherwise become a
        // divisor below.
        if (!(view.nearPlane < depth && depth < view.farPlane)) continue;
        const float viewX = static_cast<float>(sums[0]);
        const float viewY = static_cast<float>(sums[1]);

        // An empty source means no pages; a material without a page draws untextured, as for
        // every other polygon of the pass.
        const SceneRasterList::ModelMaterials pages =
            materials ? materials(model) : SceneRasterList::ModelMaterials{};
        const std::size_t pageCount = pages.pages != nullptr ? pages.count : 0;
        std::uint16_t page = 0;
        // A texture index of all ones keeps page 0; an index past the material's page list draws
        // untextured.
        if (quad.textureIndex != 0xFFFFFFFFu)
            page = quad.textureIndex < pageCount ? pages.pages[quad.textureIndex] : SceneRasterList::kUntexturedPage;

        const std::array<std::uint8_t, 8>* uv = &quad.uv;
        // Atlas UVs replace the model quad's own UVs whenever the atlas covers this quad index.
        if (pages.atlas != nullptr && quadIndex < pages.atlas->quads.size()) uv = &pages.atlas->quads[quadIndex];
        // UV bytes are in 1/256 steps, shifted by the sprite's u and v; only corners 0 (bytes 0,1)
        // and 2 (bytes 4,5) are used, and the other two corners reuse their coordinates. Example:
        // byte 64 gives 0.25 plus sprite->u.
        const float u0 = static_cast<float>((*uv)[0]) / 256.0f + sprite->u;
        const float v0 = static_cast<float>((*uv)[1]) / 256.0f + sprite->v;
        const float u2 = static_cast<float>((*uv)[4]) / 256.0f + sprite->u;
        const float v2 = static_cast<float>((*uv)[5]) / 256.0f + sprite->v;

        const auto& p0 = model.vertices[quad.vertices[0]].position;
        const auto& p2 = model.vertices[quad.vertices[2]].position;
        // Size is the model quad's x and y extent between corners 0 and 2, times sprite size and
        // projection scale, over depth. Example: extent 10, size 2, scale 256, depth 128 gives 40
        // pixels; a negative extent mirrors the quad.
        const float w = (p2[0] - p0[0]) * sprite->sizeX * projection.scaleX / depth;
        const float h = (p2[1] - p0[1]) * sprite->sizeY * projection.scaleY / depth;
        const float cx = viewX * projection.scaleX / depth + projection.centreX;
        const float cy = viewY * projection.scaleY / depth + projection.centreY;

        std::uint32_t flags = page;
        // Beyond fog end, a page without bit 0x800 also gets 0x1000; nearer than fog start, the
        // quad gets 0x80.
        if (depth >= view.fogEnd && (page & 0x800u) == 0) flags |= 0x1000u;
        if (depth < view.fogStart) flags |= 0x80u;
        flags |= billboardBlendFlags(sprite->blendMode);

        const float c = std::cos(sprite->angle);
        const float s = std::sin(sprite->angle);
        const float inverseDepth = 1.0f / depth;
        // A corner offset (p, q) is rotated by the sprite angle about the centre; screen y is
        // subtracted, so positive q lies above the centre. Every corner shares the sprite's depth
        // and colour, and lightSet -1 attaches no lights.
        const auto corner = [&](float p, float q, float u, float v) {
            QueuedTriangle::Corner k;
            k.screenX = cx + p * c - q * s;
            k.screenY = cy - (p * s + q * c);
            k.u = u;
            k.v = v;
            k.depth = depth;
            k.inverseDepth = inverseDepth;
            k.colour = sprite->colour;
            k.sourceColour = sprite->colour;
            k.lightSet = -1;
            return k;
        };
        // Corners go (+,+), (-,+), (-,-), (+,-); u0 and v0 pair with the positive offsets, u2 and
        // v2 with the negative ones.
        const QueuedTriangle::Corner a = corner(w / 2, h / 2, u0, v0);
        const QueuedTriangle::Corner b = corner(-w / 2, h / 2, u2, v0);
        const QueuedTriangle::Corner cc = corner(-w / 2, -h / 2, u2, v2);
        const QueuedTriangle::Corner d = corner(w / 2, -h / 2, u0, v2);

        QueuedTriangle shape;
        // Opacity 1.0 gives alpha 255; fractions are truncated, so 0.5 gives 127.
        shape.alpha = truncToI32(sprite->opacity * 255.0f);
        shape.page = page;
        shape.node = -1;
        if (!list.queueQuad({a, b, cc, d}, shape, flags)) return;
    }
}

}  // namespace velmora::render
