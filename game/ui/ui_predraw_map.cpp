// The district map's hook: where the player stands and looks, and the places the markers
// of the scene name.
#include <cmath>
#include <cstring>
#include <optional>

#include "game/ui/element_text.h"
#include "game/ui/ui_predraw_routines.h"
#include "game/ui/ui_tables.h"

namespace velmora::game::ui {

namespace {

// Marker names are cut to this many characters before they are matched against the district.
constexpr std::size_t kMarkerNameLimit = 31;
// The longest place name kept after the district prefix and separator.
constexpr std::size_t kPlaceNameLimit = 32;
// Length of the cone's sides in layout units, before scaling.
constexpr float kConeLength = 40.0f;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// A float truncated to an integer, or nothing when it is not finite or does not fit.
std::optional<std::int32_t> truncated(float v) {
    // The bounds are plus and minus 2^31; NaN and infinities also fail.
    if (!std::isfinite(v) || v <= -2147483648.0f || v >= 2147483648.0f) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

struct MapPoint {
    std::int32_t x = 0, y = 0;
};

// A world point on the element's map of the zone, in output pixels; nothing when it
// does not land on an integer position (a zone without extent, a point far outside).
std::optional<MapPoint> mapPoint(const MapZone& zone, const UiElementView& view, const UiDrawEnv& env, float wx,
                                 float wz) {
    // Maps the zone's world range linearly onto the element's rectangle. For example, with origin
    // 0, extent 1000, view.x 100 and width 200, wx 500 gives 200. A zero extent gives an infinite
    // or NaN ratio, which truncated rejects.
    const auto x = truncated(static_cast<float>(view.x) + (wx - zone.xOrigin) * static_cast<float>(view.width) / zone.xExtent);
    const auto y = truncated(static_cast<float>(view.y) + (wz - zone.zOrigin) * static_cast<float>(view.height) / zone.zExtent);
    if (!x || !y) return std::nullopt;
    return MapPoint{hook::scaleX(env, *x), hook::scaleY(env, *y)};
}

// Reads at most 32 bytes, stopping at the first NUL, so a full-length name needs no terminator.
std::string fixedName(const char (&name)[32]) { return std::string(name, strnlen(name, sizeof name)); }

// A linear search in which the first place with an equal name wins; it returns null when none
// matches.
const MapPlace* placeNamed(const std::string& name) {
    for (const MapPlace& place : kMapPlaces) {
        if (fixedName(place.name) == name) return &place;
    }
    return nullptr;
}

// The label box starts 10 pixels right of and 10 above the point, and is 200 wide and 80 tall, in
// unscaled output pixels.
void label(const UiElementView& view, UiDrawEnv& env, const MapPoint& at, const std::string& text) {
    const TextRenderParams params = buildUiElementRenderParams(view, &text, env.text);
    const auto edge = [](std::int64_t v) { return hook::clampToInt(v); };
    drawTextBox(env, edge(std::int64_t{at.x} + 10), edge(std::int64_t{at.y} - 10), edge(std::int64_t{at.x} + 210),
                edge(std::int64_t{at.y} + 70), text, params);
}

}  // namespace

// Matches the district as a prefix, upper-casing only the marker's a to z, so a lowercase letter
// in the district never matches. It then skips three characters when a space follows the prefix,
// else two. For example, district "PORT" with marker "port - DOCKS" gives "DOCKS".
std::optional<std::string> markerPlaceName(const std::string& markerName, const std::string& district) {
    if (markerName.size() < district.size()) return std::nullopt;
    for (std::size_t i = 0; i < district.size(); ++i) {
        char c = markerName[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != district[i]) return std::nullopt;
    }
    const std::size_t end = district.size();
    const std::size_t skip = end + (end < markerName.size() && markerName[end] == ' ' ? 3 : 2);
    // A name that ends within the separator names the district alone: an empty place, never
    // a read past its end.
    if (skip >= markerName.size()) return std::string();
    return markerName.substr(skip, kPlaceNameLimit);
}

void drawCameraConeIndicator(int x, int y, float heading, int layer, UiDrawEnv& env) {
    if (env.target == nullptr || !std::isfinite(heading)) return;
    const auto offset = [&](double degrees, bool vertical) -> std::int64_t {
        const double radians = degrees * kRadiansPerDegree;
        // Each offset is truncated to whole layout units before it is scaled.
        const auto units = static_cast<std::int64_t>(kConeLength * (vertical ? std::sin(radians) : std::cos(radians)));
        return vertical ? hook::scaleY(env, units) : hook::scaleX(env, units);
    };
    // The view direction is 90 minus heading, so heading 0 points toward larger y; the two edges
    // are 30 degrees either side of it.
    const double left = 90.0 - static_cast<double>(heading) + 30.0;
    const double right = 90.0 - static_cast<double>(heading) - 30.0;
    render::Ui2dTriangle t;
    // The apex's top byte is half of env.fade; the far corners use a fixed colour.
    t.x0 = x, t.y0 = y, t.color0 = 0x0000FFu | std::uint32_t{static_cast<std::uint8_t>(env.fade / 2)} << 24;
    t.x1 = hook::clampToInt(x + offset(left, false)), t.y1 = hook::clampToInt(y + offset(left, true)), t.color1 = 0xFFFFFFFFu;
    t.x2 = hook::clampToInt(x + offset(right, false)), t.y2 = hook::clampToInt(y + offset(right, true)), t.color2 = 0xFFFFFFFFu;
    t.flags = 12;
    env.target->queueTriangle(t, layer);
}

void drawAreaLocationOverlay(const UiElementView& view, PagePosition, UiDrawEnv& env, const UiHookState& state) {
    // The element value picks the zone, and a value outside the table draws nothing.
    if (view.elementValue < 0 || view.elementValue >= kMapZoneCount) return;
    const MapZone& zone = kMapZones[static_cast<std::size_t>(view.elementValue)];
    const std::string district = fixedName(zone.name);

    float px = 0.0f, pz = 0.0f, heading = 0.0f;
    // The cone and label appear only when the callable exists, reports a position, and that
    // position maps onto an integer point.
    if (state.playerPosition && state.playerPosition(px, pz, heading)) {
        if (const auto at = mapPoint(zone, view, env, px, pz)) {
            drawCameraConeIndicator(at->x, at->y, heading, view.layer, env);
            label(view, env, *at, hook::call(state.valueText, 6));
        }
    }

    if (!state.markerCount || !state.markerName) return;
    const int count = state.markerCount();
    for (int i = 0; i < count; ++i) {
        const std::string name = state.markerName(i).substr(0, kMarkerNameLimit);
        const std::optional<std::string> rest = markerPlaceName(name, district);
        if (!rest) continue;
        const std::string& place = *rest;
        float wx = 0.0f, wz = 0.0f;
        // A known place supplies its fixed position. Otherwise the marker's own position is used,
        // truncated to whole units, with its middle component ignored.
        if (const MapPlace* known = placeNamed(place)) {
            wx = known->x;
            wz = known->z;
        } else {
            std::array<float, 3> where{};
            if (!state.markerPosition || !state.markerPosition(i, where)) continue;
            const auto x = truncated(where[0]);
            const auto z = truncated(where[2]);
            if (!x || !z) continue;
            wx = static_cast<float>(*x);
            wz = static_cast<float>(*z);
        }
        const auto at = mapPoint(zone, view, env, wx, wz);
        if (!at) continue;
        if (env.target != nullptr) {
            render::Ui2dTriangle t;
            // The marker's top byte is the full fade, unlike the cone apex's half.
            const std::uint32_t red = 0xFF0000u | std::uint32_t{env.fade} << 24;
            // A triangle whose base is 1/64 of the output width, centred on the point, with its
            // tip 1/48 of the output height above.
            t.x0 = hook::clampToInt(std::int64_t{at->x} - env.text.width / 128), t.y0 = at->y, t.color0 = red;
            t.x1 = hook::clampToInt(std::int64_t{at->x} + env.text.width / 128), t.y1 = at->y, t.color1 = red;
            t.x2 = at->x, t.y2 = hook::clampToInt(std::int64_t{at->y} - env.text.height / 48), t.color2 = red;
            t.flags = 4;
            env.target->queueTriangle(t, view.layer);
        }
        // The place label is drawn outside the target check.
        label(view, env, *at, place);
    }
}

}  // namespace velmora::game::ui
