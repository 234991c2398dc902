/*
 * Turns a node's model vertices into view-space and screen-space vertices with colours, clips
 * triangles against the near plane, and files what remains into the raster list's shared triangle
 * and vertex arrays. projectVertices fills one ProjectedVertex per model vertex and leaves the
 * screen fields at zero for vertices nearer than the near plane. clipTriangle then uses depthFixed
 * to decide whether a face goes to enqueue whole, is split into one or two triangles through
 * nearPoint, or is dropped. enqueue culls off-screen and back faces, sets fog flags and appends
 * fresh vertices; fileCorners and corner copy triangle corners into and out of the same arrays.
 */
#include "render/vertex_projection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "render/float_to_int.h"
#include "render/scene_raster_list.h"

namespace velmora::render {

namespace {

// Used on sums that may leave 0..255, such as a channel plus a signed wave value.
std::uint32_t clampChannel(int value) { return static_cast<std::uint32_t>(std::clamp(value, 0, 255)); }


// Blends in double and rounds once to float; t = 0 gives a and t = 1 gives b, up to that rounding.
float lerp(float a, float b, double t) { return static_cast<float>(a + (static_cast<double>(b) - a) * t); }

// The point of edge a-b on the near plane; a lies in front, b behind.
ProjectedVertex nearPoint(const Projection& projection, const ProjectedVertex& a, const ProjectedVertex& b) {
    // For example, a near plane of 2 with a.depth 6 and b.depth -2 gives t = (2 - 6) / (-2 - 6) =
    // 0.5.
    const double t = (static_cast<double>(projection.nearPlane) - a.depth) / (static_cast<double>(b.depth) - a.depth);
    ProjectedVertex p;
    p.viewX = lerp(a.viewX, b.viewX, t);
    p.viewY = lerp(a.viewY, b.viewY, t);
    // The new point lies exactly on the near plane, so its depth terms come from the projection's
    // precomputed near values instead of a division.
    p.depth = projection.nearPlane;
    p.inverseDepth = projection.inverseNear;
    p.depthFixed = projection.nearFixed;
    // The near-plane scale stands in for inverseDepth times scale, because the inverse depth here
    // is the fixed inverseNear.
    p.screenX = p.viewX * projection.nearScaleX + projection.centreX;
    p.screenY = p.viewY * projection.nearScaleY + projection.centreY;
    p.u = lerp(a.u, b.u, t);
    p.v = lerp(a.v, b.v, t);
    p.envU = lerp(a.envU, b.envU, t);
    p.envV = lerp(a.envV, b.envV, t);
    p.normalX = lerp(a.normalX, b.normalX, t);
    p.normalY = lerp(a.normalY, b.normalY, t);
    p.normalZ = lerp(a.normalZ, b.normalZ, t);
    std::uint32_t colour = 0;
    // Only the blue, green and red bytes are interpolated, and the top byte of the result stays
    // zero. With t = 0.5, a channel going from 100 to 200 becomes 100 + 50 = 150.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a.colour >> shift) & 0xFF);
        const int cb = static_cast<int>((b.colour >> shift) & 0xFF);
        // Both channels lie in 0..255, so the sum cannot overflow.
        colour |= clampChannel(ca + truncToI32(t * (cb - ca))) << shift;
    }
    p.colour = colour;
    // The clipped point has no model colour of its own, and its lighting inputs are taken from the
    // front corner a.
    p.sourceColour = 0;
    p.baseColour = a.baseColour;
    p.lightSet = a.lightSet;
    return p;
}

// False only when every corner lies outside the same screen edge, for example when all x are below
// 0. A triangle that spans the screen with no corner inside still passes, and a NaN coordinate
// counts as outside on each edge.
bool onScreen(const Projection& projection, const float* xs, const float* ys, int count) {
    bool left = false, right = false, top = false, bottom = false;
    for (int i = 0; i < count; ++i) {
        left = left || xs[i] >= 0.0f;
        right = right || xs[i] <= projection.width;
        top = top || ys[i] >= 0.0f;
        bottom = bottom || ys[i] <= projection.height;
    }
    return left && right && top && bottom;
}

}  // namespace

// Example: a colourTime of 10 gives 10 / 4 = 2. With colourPhase 0, firstVertex 3 and index 1, the
// phase is 2 + 0 + 6 + 2 = 10, so entry 10 of kWave is used. Neighbouring vertices are two entries
// apart.
int waveAt(const PipelineSettings& settings, std::uint32_t firstVertex, std::size_t index) {
    // Wrap-around sums: only the phase modulo 32 matters.
    const std::uint32_t phase = static_cast<std::uint32_t>(truncToI32(settings.colourTime) / 4) +
                                static_cast<std::uint32_t>(settings.colourPhase) + 2u * firstVertex +
                                2u * static_cast<std::uint32_t>(index);
    return kWave[phase & 31u];
}

// The projection argument is not read; the result is the value kept to 0..255.
int colorClampAt(const Projection&, int value) { return std::clamp(value, 0, 255); }

void projectVertices(const Projection& projection, const PipelineSettings& settings,
                     const VertexProjectionParams& params, std::span<const formats::Vertex> vertices,
                     std::vector<ProjectedVertex>& out) {
    // out is resized and reset, so every vertex starts with zero screen fields, envU, envV and
    // inverseDepth, and a lightSet of -1.
    out.assign(vertices.size(), ProjectedVertex{});
    const auto& m = params.viewMatrix;
    // Scale times matrix in single precision; the position products stay single too and
    // only the sums are double.
    std::array<float, 9> k{};
    // k[row * 3 + col] is matrix row row scaled by the model scale of axis row. Row 0 multiplies
    // x, row 1 y and row 2 z, and column col gives view component col.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) k[row * 3 + col] = params.scale[row] * m[row * 3 + col];
    const double twoOverPi = 2.0 / std::numbers::pi;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const formats::Vertex& vertex = vertices[i];
        ProjectedVertex& p = out[i];
        const float x = vertex.position[0], y = vertex.position[1], z = vertex.position[2];
        double sums[3];
        for (int col = 0; col < 3; ++col) {
            const float px = k[col] * x;
            const float py = k[3 + col] * y;
            const float pz = k[6 + col] * z;
            sums[col] = static_cast<double>(px) + static_cast<double>(py) + static_cast<double>(pz) +
                        static_cast<double>(params.viewPosition[static_cast<std::size_t>(col)]);
        }
        p.viewX = static_cast<float>(sums[0]);
        p.viewY = static_cast<float>(sums[1]);
        p.depth = static_cast<float>(sums[2]);
        // depthFixed is the depth in units of 1/16384, truncated, so a depth of 2.5 gives 40960.
        // The near test uses this fixed value, the same one clipTriangle compares, so a vertex
        // gets screen coordinates exactly when clipping treats it as in front.
        p.depthFixed = truncToI32(sums[2] * 16384.0);
        if (p.depthFixed >= projection.nearFixed) {
            p.inverseDepth = static_cast<float>(1.0 / sums[2]);
            p.screenX = p.inverseDepth * p.viewX * projection.scaleX + projection.centreX;
            p.screenY = p.inverseDepth * p.viewY * projection.scaleY + projection.centreY;
        }
        // The normal is turned by the unscaled matrix. asin times 2/pi maps its x and y from -1..1
        // to -1..1, and then the scroll offset and the 0.5 centre are added, so a component of 0
        // with zero scroll gives 0.5.
        if (params.environment) {
            const float nx = vertex.normal[0], ny = vertex.normal[1], nz = vertex.normal[2];
            const float tx = nx * m[0] + ny * m[3] + nz * m[6];
            const float ty = nx * m[1] + ny * m[4] + nz * m[7];
            p.envU = static_cast<float>(std::asin(static_cast<double>(tx)) * twoOverPi +
                                        2.5 * static_cast<double>(settings.scroll[0]) + 0.5);
            p.envV = static_cast<float>(std::asin(static_cast<double>(ty)) * twoOverPi +
                                        2.5 * static_cast<double>(settings.scroll[1]) + 0.5);
        }
        const std::uint32_t c = vertex.colour;
        p.sourceColour = c;
        // Lit vertices start from the base colour alone; the model colour stays available in
        // sourceColour.
        if (params.lit) {
            p.colour = settings.baseColour;
        } else if (params.animatedColour) {
            const int w = waveAt(settings, params.firstVertex, i);
            std::uint32_t colour = 0;
            for (int shift = 0; shift <= 16; shift += 8)
                colour |= clampChannel(static_cast<int>((c >> shift) & 0xFF) + w) << shift;
            p.colour = colour;
        } else {
            // min and max compare the packed 32-bit values, not each channel: 0x00102030 against a
            // base of 0x00404040 yields 0x00404040 whole.
            p.colour = std::min(std::max(c, settings.baseColour), settings.colourCeiling);
        }
    }
}

void applyAnimatedVertexColor(const Projection& projection, const PipelineSettings& settings,
                              std::uint32_t firstVertex, std::span<const formats::Vertex> vertices,
                              std::vector<ProjectedVertex>& projected) {
    // Only vertices present in both arrays are re-coloured.
    const std::size_t count = std::min(projected.size(), vertices.size());
    for (std::size_t i = 0; i < count; ++i) {
        const int w = waveAt(settings, firstVertex, i);
        const std::uint32_t c = vertices[i].colour;
        const int r = static_cast<int>((c >> 16) & 0xFF);
        const int g = static_cast<int>((c >> 8) & 0xFF);
        const int b = static_cast<int>(c & 0xFF);
        // Each channel gets its own multiple of the wave and its own offset; with a wave of 0, a
        // red of 200 becomes 72 and any red below 128 becomes 0.
        const auto r2 = static_cast<std::uint32_t>(colorClampAt(projection, r + 3 * w - 128));
        const auto g2 = static_cast<std::uint32_t>(colorClampAt(projection, g + 2 * w - 96));
        const auto b2 = static_cast<std::uint32_t>(colorClampAt(projection, b + 2 * w - 128));
        projected[i].colour = (projected[i].colour & 0xFF000000u) | (r2 << 16) | (g2 << 8) | b2;
    }
}

void SceneRasterList::clipTriangle(Context& context, const QueuedTriangle& model, ProjectedVertex* a,
                                   ProjectedVertex* b, ProjectedVertex* c) {
    // Counted for every triangle handed here, including those with no corner behind.
    ++stats.trianglesClipped;
    ProjectedVertex* corners[3] = {a, b, c};
    bool behind[3];
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        // A corner is behind when its fixed depth is below the near value, the same test under
        // which projectVertices skipped its screen position.
        behind[i] = corners[i]->depthFixed < projection.nearFixed;
        count += behind[i] ? 1 : 0;
    }
    if (count == 0) {
        enqueue(context, model, a, b, c);
        return;
    }
    if (count == 3) return;
    // With one corner behind, the face becomes a quad A, P, nP, nA in the face's own winding,
    // filed as two triangles that share the A-nP diagonal. The front corner is always passed first
    // to nearPoint, as nearPoint requires.
    if (count == 1) {
        const int bi = behind[0] ? 0 : (behind[1] ? 1 : 2);
        const ProjectedVertex& B = *corners[bi];
        const ProjectedVertex& A = *corners[(bi + 1) % 3];
        const ProjectedVertex& P = *corners[(bi + 2) % 3];
        const ProjectedVertex nA = nearPoint(projection, A, B);
        const ProjectedVertex nP = nearPoint(projection, P, B);
        enqueue(context, model, &A, &P, &nP);
        enqueue(context, model, &A, &nP, &nA);
        return;
    }
    // With two corners behind, one smaller triangle F, nA, nP remains, in the same cyclic order as
    // F, A, P, so its facing is unchanged.
    const int fi = !behind[0] ? 0 : (!behind[1] ? 1 : 2);
    const ProjectedVertex& F = *corners[fi];
    const ProjectedVertex& A = *corners[(fi + 1) % 3];
    const ProjectedVertex& P = *corners[(fi + 2) % 3];
    const ProjectedVertex nA = nearPoint(projection, F, A);
    const ProjectedVertex nP = nearPoint(projection, F, P);
    enqueue(context, model, &F, &nA, &nP);
}

void SceneRasterList::enqueue(Context& context, const QueuedTriangle& model, const ProjectedVertex* a,
                              const ProjectedVertex* b, const ProjectedVertex* c) {
    const float xs[3] = {a->screenX, b->screenX, c->screenX};
    const float ys[3] = {a->screenY, b->screenY, c->screenY};
    // Triangles lying wholly beyond one screen edge are dropped before any other work.
    if (!onScreen(projection, xs, ys, 3)) return;
    // facing is twice the signed screen area, computed in double; a negative or NaN value counts
    // as back-facing.
    const double facing = (static_cast<double>(ys[0]) - ys[1]) * (static_cast<double>(xs[0]) - xs[2]) -
                          (static_cast<double>(xs[0]) - xs[1]) * (static_cast<double>(ys[0]) - ys[2]);
    if (!(facing >= 0.0)) {
        // Nodes without flag bit 0x20000000 lose back faces. With it, the face is kept, and a and
        // c are swapped so that it is stored in front-facing order.
        if ((context.nodeFlags & 0x20000000u) == 0) return;
        std::swap(a, c);
    }
    // Once the count reaches maxTriangles, capped at 0x7FFFFFFF, nothing more is filed, and each
    // later call returns here while the count stays.
    if (triangles.size() >= std::min<std::uint64_t>(settings.maxTriangles, 0x7FFFFFFFu)) return;
    std::uint32_t flags = context.baseFlags | model.page;
    // The fog flags follow the farthest corner: 0x80 when even that corner is before
    // fogStartFixed, and 0x1000 when it is at or past fogEndFixed and 0x800 is not already set.
    const std::int32_t dmax = std::max({a->depthFixed, b->depthFixed, c->depthFixed});
    if (dmax < projection.fogStartFixed) flags |= 0x80u;
    if (dmax >= projection.fogEndFixed && (flags & 0x800u) == 0) flags |= 0x1000u;
    // Clipped corners are queued afresh: the caller may have changed a shared vertex for
    // this face alone (an inserted polygon's corner colours).
    QueuedTriangle& t = fileNew(flags);
    const ProjectedVertex* corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        // The index is taken before emplace_back, so it names the vertex about to be appended.
        t.vertices[k] = static_cast<std::uint32_t>(vertices.size());
        fillQueuedVertex(vertices.emplace_back(), *corners[k]);
        t.u[k] = corners[k]->u;
        t.v[k] = corners[k]->v;
    }
    t.alpha = model.alpha;
    t.page = model.page;
    t.node = model.node;
}

// Files a triangle from three stored corners, in the form corner returns them, appending each
// corner again as a new shared vertex.
void SceneRasterList::fileCorners(const std::array<QueuedTriangle::Corner, 3>& corners, const QueuedTriangle& model,
                                  std::uint32_t flags) {
    QueuedTriangle& t = fileNew(flags);
    for (int k = 0; k < 3; ++k) {
        const QueuedTriangle::Corner& c = corners[static_cast<std::size_t>(k)];
        t.vertices[k] = static_cast<std::uint32_t>(vertices.size());
        QueuedVertex& q = vertices.emplace_back();
        q.screenX = c.screenX;
        q.screenY = c.screenY;
        q.envU = c.envU;
        q.envV = c.envV;
        q.depth = c.depth;
        q.inverseDepth = c.inverseDepth;
        q.colour = c.colour;
        q.sourceColour = c.sourceColour;
        q.viewX = c.viewX;
        q.viewY = c.viewY;
        q.normalX = c.normalX;
        q.normalY = c.normalY;
        q.normalZ = c.normalZ;
        q.baseColour = c.baseColour;
        q.lightSet = c.lightSet;
        t.u[k] = c.u;
        t.v[k] = c.v;
    }
    t.alpha = model.alpha;
    t.page = model.page;
    t.node = model.node;
}

QueuedTriangle::Corner SceneRasterList::corner(std::size_t id, int k) const {
    QueuedTriangle::Corner c;
    // An unknown triangle, a corner other than 0..2 or a vertex index past the array gives a
    // default Corner.
    if (id >= triangles.size() || k < 0 || k > 2) return c;
    const QueuedTriangle& t = triangles[id];
    const std::uint32_t index = t.vertices[static_cast<std::size_t>(k)];
    if (index >= vertices.size()) return c;
    const QueuedVertex& q = vertices[index];
    c.screenX = q.screenX;
    c.screenY = q.screenY;
    c.u = t.u[static_cast<std::size_t>(k)];
    c.v = t.v[static_cast<std::size_t>(k)];
    // Environment coordinates are copied only for triangles that use them; otherwise they keep
    // their defaults.
    if (t.environment) {
        c.envU = q.envU;
        c.envV = q.envV;
    }
    c.depth = q.depth;
    c.inverseDepth = q.inverseDepth;
    c.colour = q.colour;
    c.sourceColour = q.sourceColour;
    c.viewX = q.viewX;
    c.viewY = q.viewY;
    c.normalX = q.normalX;
    c.normalY = q.normalY;
    c.normalZ = q.normalZ;
    c.baseColour = q.baseColour;
    c.lightSet = q.lightSet;
    return c;
}

}  // namespace velmora::render
