/*
 * Feeds the game's inserted polygons into the scene raster list, and queues quads as two
 * triangles. submitInserted projects every point of a set into view and screen space once, caching
 * the results in insertedPoints_, then walks the polygons from last to first while the triangle
 * list has room. A polygon is dropped when all its corners lie past one screen edge, or when it
 * lies wholly beyond the far limit or before the near limit. A polygon crossing the near limit
 * goes to clipTriangle; the rest are culled by winding and filed with fileCorners. A context with
 * an empty node tree lets these polygons use the scene triangles' paths.
 */
#include "render/inserted_polygons.h"

#include <algorithm>
#include <utility>

#include "render/float_to_int.h"
#include "render/scene_raster_list.h"

namespace velmora::render {

namespace {

// Polygon flag bits read here: kNoFarTest skips the far-limit rejection, kScrollU and kScrollV add
// the settings' scroll offsets to u and v, and kTwoSided keeps a back-facing triangle with its
// corners turned round.
constexpr std::uint32_t kNoFarTest = 0x20000;
constexpr std::uint32_t kScrollU = 0x01000000;
constexpr std::uint32_t kScrollV = 0x02000000;
constexpr std::uint32_t kTwoSided = 0x20000000;

// The triangle limit from the settings, never above 0x7FFFFFFF.
std::uint64_t capacityOf(const PipelineSettings& settings) {
    return std::min<std::uint64_t>(settings.maxTriangles, 0x7FFFFFFFu);
}

// The node tree of inserted polygons' contexts: they have no nodes, and nothing ever
// writes into it.
game::SceneNodeTree& emptyTree() {
    // A function-local static, built on first use and shared by every call, so contexts can point
    // at it without owning it.
    static game::SceneNodeTree tree;
    return tree;
}

}  // namespace

void SceneRasterList::submitInserted(const game::InsertedPolygons& set, const MaterialSource& materials) {
    // With no points, no corner can be valid, so nothing is queued.
    if (set.points.empty()) return;
    Context context;
    context.tree = &emptyTree();
    context.materials = &materials;
    context.fadeKey = -1;

    // Products in single precision and sums in double, as for model vertices.
    std::vector<ProjectedVertex>& points = insertedPoints_;
    // The scratch vector keeps its capacity across calls, and assign resets every vertex, so a
    // vertex before the near limit keeps default screen fields.
    points.assign(set.points.size(), ProjectedVertex{});
    const auto& m = projection.camera;
    for (std::size_t i = 0; i < set.points.size(); ++i) {
        const auto& p = set.points[i];
        double sums[3];
        // Column col of the camera matrix: x, y and z multiply entries col, 3+col and 6+col, and
        // the translation is then added.
        for (int col = 0; col < 3; ++col) {
            const float px = p[0] * m[static_cast<std::size_t>(col)];
            const float py = p[1] * m[static_cast<std::size_t>(3 + col)];
            const float pz = p[2] * m[static_cast<std::size_t>(6 + col)];
            sums[col] = static_cast<double>(px) + static_cast<double>(py) + static_cast<double>(pz) +
                        static_cast<double>(projection.translation[static_cast<std::size_t>(col)]);
        }
        ProjectedVertex& v = points[i];
        v.viewX = static_cast<float>(sums[0]);
        v.viewY = static_cast<float>(sums[1]);
        v.depth = static_cast<float>(sums[2]);
        // Depth in units of 1/16384, compared with the fixed-point near, far and fog limits; for
        // example, a depth of 2.5 gives 40960.
        v.depthFixed = truncToI32(sums[2] * 16384.0);
        // Only vertices at or beyond the near limit get an inverse depth and screen coordinates,
        // which keeps the division away from zero or negative depths.
        if (v.depthFixed >= projection.nearFixed) {
            v.inverseDepth = static_cast<float>(1.0 / sums[2]);
            v.screenX = v.viewX * projection.scaleX / v.depth + projection.centreX;
            v.screenY = v.viewY * projection.scaleY / v.depth + projection.centreY;
        }
        // White with zero alpha by default; both filing paths below take their colours from the
        // polygon instead.
        v.colour = 0x00FFFFFFu;
    }

    const std::uint64_t capacity = capacityOf(settings);
    // Polygons are visited from last to first, and the loop stops once the list reaches capacity,
    // so higher-indexed polygons are queued first when space runs out.
    for (std::size_t n = set.polygons.size(); n-- > 0 && triangles.size() < capacity;) {
        const game::InsertedPolygon& polygon = set.polygons[n];
        // A polygon naming a point outside the set is skipped rather than read out of range.
        if (polygon.corners[0] >= points.size() || polygon.corners[1] >= points.size() ||
            polygon.corners[2] >= points.size())
            continue;
        ProjectedVertex* v[3] = {&points[polygon.corners[0]], &points[polygon.corners[1]], &points[polygon.corners[2]]};
        ++stats.polygonsConsidered;
        // Each flag is true when at least one corner is on the inner side of that edge. A polygon
        // is dropped only when all three corners lie past the same edge, for example all with
        // screenX below 0.
        bool left = false, right = false, top = false, bottom = false;
        for (const ProjectedVertex* c : v) {
            left = left || c->screenX >= 0.0f;
            right = right || c->screenX <= projection.width;
            top = top || c->screenY >= 0.0f;
            bottom = bottom || c->screenY <= projection.height;
        }
        if (!(left && right && top && bottom)) continue;

        context.nodeFlags = polygon.flags;
        context.baseFlags = nodeRenderFlags(polygon.flags, settings.environmentMapping != 0);
        // Opacity in 0..1 becomes 0..255 through the shared truncation; 0.5 gives 127.
        const std::int32_t alpha = truncToI32(polygon.opacity * 255.0f);
        const std::int32_t dmin = std::min({v[0]->depthFixed, v[1]->depthFixed, v[2]->depthFixed});
        const std::int32_t dmax = std::max({v[0]->depthFixed, v[1]->depthFixed, v[2]->depthFixed});
        // Rejected when even the nearest corner is past the far limit (unless kNoFarTest is set),
        // or when even the farthest corner is before the near limit.
        if ((dmin > projection.farFixed && !(polygon.flags & kNoFarTest)) || dmax < projection.nearFixed) continue;

        // As for scene triangles, a material without a page draws untextured rather than with
        // whatever pool page carries its number, and an empty source means no pages.
        std::uint16_t page = 0;
        // A polygon without a model keeps page 0.
        if (polygon.model != nullptr) {
            const ModelMaterials pages = materials ? materials(*polygon.model) : ModelMaterials{};
            const std::size_t count = pages.pages != nullptr ? pages.count : 0;
            page = polygon.material < count ? pages.pages[polygon.material] : kUntexturedPage;
        }

        float us[3], vs[3];
        for (int k = 0; k < 3; ++k) {
            us[k] = static_cast<float>(polygon.texCoords[static_cast<std::size_t>(2 * k)]) / 256.0f;
            vs[k] = static_cast<float>(polygon.texCoords[static_cast<std::size_t>(2 * k + 1)]) / 256.0f;
            if (polygon.flags & kScrollU) us[k] += settings.scroll[0];
            if (polygon.flags & kScrollV) vs[k] += settings.scroll[1];
        }

        // This polygon crosses the near limit. Its u, v and colours are written into the cached
        // vertices, which clipTriangle reads, so a point shared with another polygon carries this
        // polygon's values at that moment.
        if (dmin < projection.nearFixed) {
            for (int k = 0; k < 3; ++k) {
                v[k]->u = us[k];
                v[k]->v = vs[k];
                v[k]->colour = polygon.cornerColours[static_cast<std::size_t>(k)];
            }
            QueuedTriangle model;
            model.alpha = alpha;
            model.page = page;
            model.node = -1;
            clipTriangle(context, model, v[0], v[1], v[2]);
            continue;
        }

        int order[3] = {0, 1, 2};
        const double x0 = v[0]->screenX, y0 = v[0]->screenY, x1 = v[1]->screenX, y1 = v[1]->screenY,
                     x2 = v[2]->screenX, y2 = v[2]->screenY;
        // Twice the signed area of the screen triangle, computed in double. A negative or NaN
        // result counts as facing away: a one-sided polygon is dropped, and a two-sided one swaps
        // its first and last corners to reverse the winding.
        if (!((y0 - y1) * (x0 - x2) - (x0 - x1) * (y0 - y2) >= 0.0)) {
            if (!(polygon.flags & kTwoSided)) continue;
            std::swap(order[0], order[2]);
        }
        std::array<QueuedTriangle::Corner, 3> corners{};
        for (int k = 0; k < 3; ++k) {
            const ProjectedVertex& p = *v[order[k]];
            QueuedTriangle::Corner& c = corners[static_cast<std::size_t>(k)];
            c.screenX = p.screenX;
            c.screenY = p.screenY;
            c.depth = p.depth;
            c.inverseDepth = p.inverseDepth;
            c.viewX = p.viewX;
            c.viewY = p.viewY;
            c.u = us[order[k]];
            c.v = vs[order[k]];
            // The colours stay in corner order when a two-sided triangle is turned round.
            c.colour = polygon.cornerColours[static_cast<std::size_t>(k)];
            c.sourceColour = c.colour;
            c.lightSet = -1;
        }
        QueuedTriangle model;
        model.alpha = alpha;
        model.page = page;
        model.node = -1;
        // The page number is merged into the flags. 0x1000 is added when the farthest corner
        // reaches the fog end, unless 0x800 is already set.
        std::uint32_t flags = context.baseFlags | page;
        if (dmax >= projection.fogEndFixed && (flags & 0x800u) == 0) flags |= 0x1000u;
        fileCorners(corners, model, flags);
    }
}

// Queues a quad as the triangles (0,1,2) and (0,2,3), which share the 0-2 diagonal. Nothing is
// queued unless both fit, so a quad is never half queued.
bool SceneRasterList::queueQuad(const std::array<QueuedTriangle::Corner, 4>& corners, const QueuedTriangle& model,
                                std::uint32_t flags) {
    // Written as an addition so that a capacity below 2 cannot wrap.
    if (triangles.size() + 2 > capacityOf(settings)) return false;
    fileCorners({corners[0], corners[1], corners[2]}, model, flags);
    fileCorners({corners[0], corners[2], corners[3]}, model, flags);
    return true;
}

}  // namespace velmora::render
