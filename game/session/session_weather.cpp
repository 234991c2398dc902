// Time-driven picture effects turned into 2D commands: rain, snow and sand from the weather
// cycle, the screen fade's quads and the tag fades, the television noise of interface
// rectangles and the fade shift; with the object tick and the crowd's step.
#include <cmath>
#include <cstdlib>

#include "game/session/game_session.h"
#include "render/area_colors.h"
#include "render/scene_view.h"

namespace velmora::game {

namespace {

constexpr std::uint16_t kBeginTagScreenColorFade = 118;
constexpr std::uint16_t kBeginTagScreenFlash = 119;
constexpr std::uint16_t kEnableTagScreenFade = 132;
constexpr std::uint16_t kDisableTagScreenFade = 133;
// A fade started by the script of a zone address of kind 0 is always red.
constexpr std::uint32_t kZoneFadeColour = 0xFF0000;

constexpr std::uint8_t kWeatherKinds = 0x2 | 0x4 | 0x8;
constexpr std::uint32_t kStreakFarColour = 0x00C0C0C0;
constexpr double kNearDistance = 2.0;

// The interface scenes of the shooting screens.
constexpr std::int32_t kPosedPlayerScene = 5;
constexpr std::int32_t kRingScene = 6;
constexpr std::int32_t kWeaponScene = 7;

using Point = Weather::Point;

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

Point toCamera(const render::Projection& projection, const Point& p) {
    const auto& m = projection.camera;
    Point out{};
    for (std::size_t j = 0; j < 3; ++j) {
        out[j] = p[0] * m[j] + p[1] * m[3 + j] + p[2] * m[6 + j] + static_cast<double>(projection.translation[j]);
    }
    return out;
}

// One coordinate of a point in camera space on screen: centre + trunc(v / depth x focal).
// The sum is tested in double against the screen's extent before anything becomes an
// integer, so a point far off screen (or a depth close to 0) never reaches a conversion
// that cannot hold it.
bool mapAxis(double centre, double v, double depth, double focal, int extent, std::int32_t& out) {
    const double offset = std::trunc(v * (1.0 / depth) * focal);
    const double position = std::trunc(centre) + offset;
    if (!(position >= 0.0 && position <= static_cast<double>(extent))) return false;
    out = static_cast<std::int32_t>(position);
    return true;
}

// The pair's two ends on screen; false when the pair is not drawn: behind the camera,
// wholly nearer than the near distance, or with an end off screen (no 2D clipping).
bool projectPair(const render::Projection& projection, const Point& from, const Point& to, int width, int height,
                 ScreenPoint& a, ScreenPoint& b) {
    Point p1 = toCamera(projection, from);
    Point p2 = toCamera(projection, to);
    if (p1[2] < 0.0 || p2[2] < 0.0) return false;
    const bool nearA = p1[2] <= kNearDistance;
    const bool nearB = p2[2] <= kNearDistance;
    if (nearA && nearB) return false;
    if (nearA || nearB) {
        Point& near = nearA ? p1 : p2;
        const Point& far = nearA ? p2 : p1;
        const double t = (kNearDistance - near[2]) / (far[2] - near[2]);
        for (std::size_t i = 0; i < 3; ++i) near[i] += (far[i] - near[i]) * t;
        near[2] = kNearDistance;
    }
    const double cx = projection.centreX;
    const double cy = projection.centreY;
    const double fx = projection.scaleX;
    const double fy = projection.scaleY;
    return mapAxis(cx, p1[0], p1[2], fx, width, a.x) && mapAxis(cy, p1[1], p1[2], fy, height, a.y) &&
           mapAxis(cx, p2[0], p2[2], fx, width, b.x) && mapAxis(cy, p2[1], p2[2], fy, height, b.y);
}

bool sameRects(const std::vector<render::Ui2dRect>& a, const std::vector<render::Ui2dRect>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right || a[i].bottom != b[i].bottom) {
            return false;
        }
    }
    return true;
}

}  // namespace

// With no camera system there is no published view to run the weather from: no weather
// then (what to do is not settled; this choice is inferred).
void GameSession::runWeather() {
    weatherDrawings.clear();
    if (worldLayerCount < 1 || detailLevel() != 2 || !cameraSystem) return;
    const Perso* player = persos.player();
    const std::int32_t mode = player != nullptr ? player->mode : -1;
    const Weather::Vec3 eye = cameraSystem->viewEye;
    const Weather::Vec3 target = cameraSystem->viewTarget;

    auto runArea = [&](std::uint32_t area) {
        std::uint32_t flags = 0;
        for (const SceneSlots::Slot& slot : slots.slots) {
            if (slot.area && slot.areaId >= 0 && static_cast<std::uint32_t>(slot.areaId) == area) {
                flags = weatherLayerFlags(slot.area->weather);
            }
        }
        if ((flags & kWeatherKinds) == 0) return;
        weatherDrawings.push_back(weather.run(static_cast<std::uint8_t>(flags), eye, target, mode));
        Weather::Drawing& drawing = weatherDrawings.back();
        for (const SceneSlots::Slot& slot : slots.slots) {
            if (slot.area && slot.areaId >= 0 && static_cast<std::uint32_t>(slot.areaId) == area) {
                drawing.streakColour = render::areaColors(slot.area->colors, slot.area->colorMode,
                                                          static_cast<std::uint32_t>(updater.gameClock))
                                           .color;
            }
        }
    };
    const std::vector<std::uint32_t>& chain = graph.activeChain;
    if (worldLayerCount >= 2 && chain.size() >= 2) runArea(chain[1]);
    if (!chain.empty()) runArea(chain[0]);
}

void GameSession::queueWeather(render::Ui2dList& list, int width, int height) {
    if (weatherDrawings.empty() || !cameraSystem) return;
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return;
    render::SceneView view;
    view.eye = cameraSystem->viewEye;
    view.target = cameraSystem->viewTarget;
    view.roll = cameraSystem->viewAngle;
    view.fieldOfView = cameraSystem->viewFov > 1.0f ? cameraSystem->viewFov : 80.0f;
    view.width = static_cast<std::uint16_t>(width);
    view.height = static_cast<std::uint16_t>(height);
    view.nearPlane = static_cast<float>(kNearDistance);
    view.keep4By3 = engineSettings.widescreen ? 1 : 0;
    const render::Projection projection = render::setupCameraProjection(view);

    for (const Weather::Drawing& drawing : weatherDrawings) {
        for (const Weather::Streak& streak : drawing.streaks) {
            ScreenPoint a;
            ScreenPoint b;
            if (!projectPair(projection, streak.from, streak.to, width, height, a, b)) continue;
            list.unlayered.emplace_back(render::Ui2dLine{a.x, a.y, drawing.streakColour, b.x, b.y, kStreakFarColour,
                                                         render::kUi2dPerVertexColors});
        }
        if (drawing.flakes.empty()) continue;
        const std::int32_t image = drawing.fineFlakes ? kSandImage : kSnowImage;
        const std::shared_ptr<const formats::Bitmap> picture = screenImage(image);
        if (!picture) continue;
        const std::int32_t pw = static_cast<std::int32_t>(std::min<std::uint32_t>(picture->width, 0x7FFF));
        const std::int32_t ph = static_cast<std::int32_t>(std::min<std::uint32_t>(picture->height, 0x7FFF));
        for (const Weather::Flake& flake : drawing.flakes) {
            ScreenPoint a;
            ScreenPoint b;
            if (!projectPair(projection, flake.from, flake.to, width, height, a, b)) continue;
            const std::int32_t half = std::abs(b.x - a.x) / 2;
            if (a.x < half || a.y < half || width - a.x < half || height - a.y < half) continue;
            list.unlayered.emplace_back(render::Ui2dBlit{
                render::Ui2dRect{0, 0, pw, ph}, render::Ui2dRect{a.x - half, a.y - half, a.x + half, a.y + half}, image});
        }
    }
}

void GameSession::advanceFades() {
    fadeQuads.clear();
    const Perso* player = persos.player();
    if (player == nullptr || player->mode == 9 || player->mode == 17) return;
    const auto [frameWidth, height] = logicalScreen();
    fadeQuads = screenFade.render(stepTime, frameWidth, height, true);
}

void GameSession::tagFade(std::uint16_t opcode, std::span<const std::int32_t> operands,
                          const vm::TagContext& context) {
    switch (opcode) {
    case kBeginTagScreenColorFade:
    case kBeginTagScreenFlash: {
        if (operands.size() < 3) return;
        const std::uint32_t colour =
            context.poolSlot == vm.zoneScriptSlot ? kZoneFadeColour : static_cast<std::uint32_t>(operands[0]);
        // A refused fade (one is already running) changes nothing; the script goes on.
        screenFade.startColorFade(opcode == kBeginTagScreenColorFade ? 1 : 2, colour, operands[1], operands[2]);
        return;
    }
    case kEnableTagScreenFade:
        screenFade.setMode(1);
        return;
    case kDisableTagScreenFade:
        screenFade.setMode(0);
        return;
    default:
        return;
    }
}

void GameSession::armFadeNoise() { fadeNoise.start(static_cast<unsigned>(world.elapsedTime())); }

void GameSession::applyFadeNoise() {
    const auto [width, height] = screenResolution();
    frameShiftEffect = fadeNoise.apply(static_cast<unsigned>(world.elapsedTime()), width, height,
                                       [this](unsigned) { return uiRandom(); });
}

void GameSession::generateNoise() {
    const std::vector<render::Ui2dRect> rects = frameList.noiseRects();
    if (rects.empty()) return;
    const std::int64_t step = static_cast<std::int64_t>(loop->stepCount);
    if (step != noiseStep || !sameRects(rects, cachedNoiseRects)) {
        noiseStep = step;
        cachedNoiseRects = rects;
        noiseEffects.clear();
        const auto [width, height] = screenResolution();
        const std::function<int(unsigned)> random = [this](unsigned) { return uiRandom(); };
        for (const render::Ui2dRect& rect : rects) {
            noiseEffects.push_back(screenNoise.render(rect.left, rect.top, rect.right, rect.bottom, width, height, random));
        }
    }
    std::size_t next = 0;
    frameList.generateNoise([&](const render::Ui2dRect&) -> std::shared_ptr<const render::NoiseEffect> {
        return next < noiseEffects.size() ? noiseEffects[next++] : nullptr;
    });
}

void GameSession::dispatchObjectTick() {
    if (interfaceScreens != nullptr) interfaceScreens->dispatchObjectTick();
    // A shooting screen that closed gives back the interface scenes it showed: the mech
    // screen its posed player, the on-foot screen its weapon and then its ring.
    if (pendingSceneRelease == GameCharacterHost::kMechScreen) {
        uiScenes.release(kPosedPlayerScene);
    } else if (pendingSceneRelease == GameCharacterHost::kOnFootScreen) {
        uiScenes.release(kWeaponScene);
        uiScenes.release(kRingScene);
    }
    pendingSceneRelease = 0;
}

}  // namespace velmora::game
