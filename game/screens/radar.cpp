/*
 * Draws a wireframe radar of the current map in a screen corner, with a blue marker for the viewer
 * and red ones for contacts. load finds the map's lift in kScales and parses its WRE file, and it
 * also switches the radar off. A setup call then scales the 640×480 element rectangle to the
 * screen and sets the camera distance; only setupMecaScreen switches the radar back on. render
 * projects each segment and marker through a camera turned to the viewer's heading and clips each
 * one to that rectangle. The seen flags, cleared on each load, let a contact that was once active
 * keep a dim marker.
 */
#include "game/screens/radar.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "core/rotation.h"

namespace velmora::game {
namespace {

// Points nearer than 10 units in depth, or behind the eye, are not projected.
constexpr float kNear = 10.0f;
constexpr float kGreyRange = 118.11024f;      // 3 m
constexpr float kContactRange = 314.96063f;   // 8 m
constexpr std::uint32_t kBlendMode = 4;

struct Point {
    int x = 0;
    int y = 0;
};

// A projected coordinate becomes an integer only when it is finite and well inside the
// range: a degenerate view (a zero size, a point on the eye plane) gives no point at all.
std::optional<int> toPixel(float v) {
    // Keeping within 1e8, well inside int's range, keeps the cast defined.
    if (!std::isfinite(v) || std::fabs(v) > 1.0e8f) return std::nullopt;
    return static_cast<int>(v);
}

struct Projection {
    std::array<float, 9> m{};
    float cx = 0.0f, cy = 0.0f, sx = 0.0f, sy = 0.0f;

    // The third matrix column gives depth; project divides the other two columns' results by it.
    float depth(float dx, float dy, float dz) const { return m[2] * dx + m[5] * dy + m[8] * dz; }

    std::optional<Point> project(float dx, float dy, float dz) const {
        const float d = depth(dx, dy, dz);
        // Written as a negation, so that a NaN depth also fails.
        if (!(d >= kNear)) return std::nullopt;
        const auto x = toPixel(cx + sx * (m[0] * dx + m[3] * dy + m[6] * dz) / d);
        const auto y = toPixel(cy + sy * (m[1] * dx + m[4] * dy + m[7] * dz) / d);
        if (!x || !y) return std::nullopt;
        return Point{*x, *y};
    }
};

// Height maps linearly from 32 at or below −3 m to 224 above +3 m. For example, t = 59.06, half
// the range, gives 0.5 × 95 + 128 = 175.
int greyLevel(float t) {
    if (t > kGreyRange) return 224;
    if (t > -kGreyRange) return static_cast<int>(t / kGreyRange * 95.0f + 128.0f);
    return 32;
}

// For example, half the contact range gives 128 + 15.5, truncated to 143.
int redLevel(float d) {
    if (d > kContactRange) return 224;
    if (d <= -kContactRange) return 32;
    return static_cast<int>(128.0f + d / kContactRange * 31.0f);
}

// Outcode bits of a point against the clip rectangle; edges count as inside.
enum : unsigned { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

// Takes 64-bit coordinates because the clipper's interpolated points are held in 64 bits.
unsigned outcode(std::int64_t x, std::int64_t y, const Radar::Clip& c) {
    unsigned code = 0;
    if (x < c.left) code |= kLeft;
    if (x > c.right) code |= kRight;
    if (y < c.top) code |= kTop;
    if (y > c.bottom) code |= kBottom;
    return code;
}

}  // namespace

// The name's last three characters become "WRE"; for example, "A.DAT" becomes "A.WRE". A map not
// in kScales keeps no wireframe. A listed map takes its lift even when the file cannot be read or
// parsed, and present then stays 0.
void Radar::load(const std::string& name, const Reader& reader) {
    std::string file = name;
    if (file.size() >= 3) file.replace(file.size() - 3, 3, "WRE");
    on = 0;
    wireframe = {};
    present = 0;
    const auto row = std::find_if(kScales.begin(), kScales.end(), [&](const Scale& s) { return file == s.file; });
    if (row == kScales.end()) return;
    lift = row->lift;
    if (reader) {
        if (auto bytes = reader("RADAR/" + file)) {
            if (auto parsed = formats::parseWre(bytes.value())) {
                wireframe = std::move(parsed.value());
                present = 1;
            }
        }
    }
    // The seen flags start empty for each map.
    seen.fill(0);
}

void Radar::setupElement(const Element& rect, int width, int height) {
    element = rect;
    // Each term is scaled and truncated on its own. At 1280×960 the meca element gives left 912
    // and right 912 + 348 = 1260.
    clip.left = rect.x * width / 640;
    clip.top = rect.y * height / 480;
    clip.right = clip.left + rect.width * width / 640;
    clip.bottom = clip.top + rect.height * height / 480;
}

void Radar::setupMecaScreen(int width, int height) {
    // distance is how far the eye sits from the viewer.
    on = 1;
    setupElement({456, 8, 174, 131}, width, height);
    distance = 275.59f;
}

void Radar::setupHumanScreen(int width, int height) {
    setupElement({450, 8, 180, 180}, width, height);
    distance = 354.33f;
}

void Radar::render(const View& view, const Contacts& contacts, render::Ui2dList& list) {
    if (on != 1 || present == 0) return;
    // The heading is turned half a turn and converted from degrees to radians.
    const float a = (view.heading + 180.0f) * std::numbers::pi_v<float> / 180.0f;
    Projection p;
    p.m = composeEulerMatrix(std::numbers::pi_v<float> / 2.0f, a, 0.0f);
    const auto w = static_cast<std::uint16_t>(clip.right - clip.left);
    const auto h = static_cast<std::uint16_t>(clip.bottom - clip.top);
    p.cx = static_cast<float>(clip.left + w / 2);
    p.cy = static_cast<float>(clip.top + h / 2);
    // Scaled by the view's focal length relative to its size, then by 0.7; a zero view size gives
    // an infinite scale, which toPixel then rejects.
    p.sx = static_cast<float>(w) * view.fx / static_cast<float>(view.width) * 0.7f;
    p.sy = static_cast<float>(h) * view.fy / static_cast<float>(view.height) * 0.7f;

    const float back = a - std::numbers::pi_v<float> / 2.0f;
    // ex, ey and ez are the offsets that make world points relative to the eye, which sits
    // distance back along the heading minus a quarter turn and is raised by the map's lift.
    const float ex = std::cos(back) * distance - view.x;
    const float ez = std::sin(back) * distance - view.z;
    const float ey = view.y - lift;

    for (const auto& segment : wireframe.segments) {
        Point ends[2]{};
        std::uint32_t colours[2]{};
        int high = 0;
        bool drawn = true;
        // A segment is drawn only when both ends project. high counts the ends above height 0, so
        // the layer is 4, 5 or 6.
        for (int i = 0; i < 2; ++i) {
            const auto& q = wireframe.points[segment[static_cast<std::size_t>(i)]];
            const auto at = p.project(q[0] + ex, q[1] + ey, -(q[2] + ez));
            if (!at) {
                drawn = false;
                break;
            }
            ends[i] = *at;
            const float t = q[1] + view.y;
            colours[i] = static_cast<std::uint32_t>(greyLevel(t)) * 0x10101u;
            if (t > 0.0f) ++high;
        }
        if (!drawn) continue;
        clipAndQueue2dLine(ends[0].x, ends[0].y, ends[1].x, ends[1].y, colours[0], colours[1], clip, 4 + high, list);
    }

    if (const auto marker = p.project(view.x + ex, -(view.y - ey), -(view.z + ez))) {
        // A blue square 8 pixels across, on layer 6.
        queueClippedColorQuad(marker->x - 4, marker->y - 4, marker->x + 4, marker->y + 4, 0, 0, 255, 0, clip, 6, list);
    }

    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const Contact& c = contacts[i];
        // Only kind-2 contacts with flag bit 0 clear are shown. State 3 is marked red by the
        // height difference; state 0 gets a dim red only if that contact was seen before.
        if (c.kind != 2 || (c.flags & 1) != 0) continue;
        int red = 0;
        if (c.state == 3) {
            seen[i] = 1;
            red = redLevel(view.y - c.y);
        } else if (c.state == 0 && seen[i] != 0) {
            red = 16;
        } else {
            continue;
        }
        if (const auto at = p.project(c.x + ex, -(c.y - ey), -(c.z + ez))) {
            queueClippedColorQuad(at->x - 4, at->y - 4, at->x + 4, at->y + 4, red, 0, 0, 0, clip, 5, list);
        }
    }
}

void Radar::clipAndQueue2dLine(int x0, int y0, int x1, int y1, std::uint32_t colour0, std::uint32_t colour1,
                               const Clip& clip, int layer, render::Ui2dList& list) {
    // Held in 64 bits so the interpolation products cannot overflow. The divisor is never zero,
    // because one end lies inside the edge and one outside.
    std::int64_t x[2] = {x0, x1}, y[2] = {y0, y1};
    // Edges in the order left, right, top, bottom. A segment with both ends beyond the edge
    // being cut is dropped; moving an end along the segment can only leave both ends beyond a
    // later edge when the whole segment passes outside a corner.
    for (unsigned edge : {kLeft, kRight, kTop, kBottom}) {
        const bool out0 = (outcode(x[0], y[0], clip) & edge) != 0;
        const bool out1 = (outcode(x[1], y[1], clip) & edge) != 0;
        if (out0 && out1) return;
        if (!out0 && !out1) continue;
        const int i = out0 ? 0 : 1, o = 1 - i;  // the end to move, the end to move toward
        if (edge == kLeft || edge == kRight) {
            const std::int64_t to = edge == kLeft ? clip.left : clip.right;
            // Example: ends (−10, 0) and (10, 20) against left 0 give y = 20 + (−20)(−10)/(−20) =
            // 10.
            y[i] = y[o] + (y[i] - y[o]) * (to - x[o]) / (x[i] - x[o]);
            x[i] = to;
        } else {
            const std::int64_t to = edge == kTop ? clip.top : clip.bottom;
            x[i] = x[o] + (x[i] - x[o]) * (to - y[o]) / (y[i] - y[o]);
            y[i] = to;
        }
    }
    // The colours stay those of the unclipped ends.
    list.queueLine({static_cast<std::int32_t>(x[0]), static_cast<std::int32_t>(y[0]), colour0,
                    static_cast<std::int32_t>(x[1]), static_cast<std::int32_t>(y[1]), colour1,
                    render::kUi2dPerVertexColors},
                   layer);
}

void Radar::queueClippedColorQuad(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha,
                                  const Clip& clip, int layer, render::Ui2dList& list) {
    // The corners are sorted and cropped to the clip; a quad wholly outside it is dropped.
    const int left = std::max(std::min(x0, x1), clip.left);
    const int right = std::min(std::max(x0, x1), clip.right);
    const int top = std::max(std::min(y0, y1), clip.top);
    const int bottom = std::min(std::max(y0, y1), clip.bottom);
    if (left > right || top > bottom) return;
    // Packed as alpha, red, green, blue bytes, each masked to 8 bits.
    const std::uint32_t colour = (static_cast<std::uint32_t>(alpha) & 0xFF) << 24 |
                                 (static_cast<std::uint32_t>(red) & 0xFF) << 16 |
                                 (static_cast<std::uint32_t>(green) & 0xFF) << 8 | (static_cast<std::uint32_t>(blue) & 0xFF);
    list.queueQuad({left, top, colour, right, top, colour, right, bottom, colour, left, bottom, colour, kBlendMode}, layer);
}

}  // namespace velmora::game
