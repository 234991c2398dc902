// The frame's 2D display list: the geometry of a wide frame, the step-end bookkeeping of
// the world layers, and the composition that every drawn frame rebuilds from what the last
// step left.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/session/game_session.h"
#include "game/ui/ui_tables.h"
#include "render/scene_view.h"

namespace velmora::game {

namespace {

// The frame-anchored interface screens that are the shooting screens; they draw through
// the shooting mode, not through the interface engine.
constexpr std::int32_t kShootScreenMeca = 33;
constexpr std::int32_t kShootScreenOnFoot = 34;
// The first scene of the chain that always shows the pillar-box bars.
constexpr std::uint32_t kBarredScene = 118;
// The scene whose scripted camera may show the player outside the 4:3 view.
constexpr std::uint32_t kWideCameraScene = 210;
constexpr std::int32_t kWideCameraMode = 12;
constexpr std::int32_t kWideCameraKind = 4104;
constexpr float kPlayerRadius = 24.0f;

// A running area switch: its record is loading or waiting for the load, not yet in place
// (which states count is inferred, not specified).
bool areaSwitchBusy(const vm::TagAreaSwitch& record) {
    return record.state >= AreaTransition::State::LoadingWithArrival &&
           record.state <= AreaTransition::State::LeaveWhenLoaded;
}

// An open screen that the frame shows.
bool shown(const I2dScreens::Instance& instance) {
    return instance.state == 2 && instance.currentClass >= 0 && (instance.hidden & 1) == 0;
}

}  // namespace

std::pair<std::uint16_t, std::uint16_t> GameSession::screenResolution() const { return displaySize(); }

std::pair<std::uint16_t, std::uint16_t> GameSession::logicalScreen() const {
    const auto [width, height] = displaySize();
    const std::int32_t w = width;
    const std::int32_t h = height;
    if (engineSettings.widescreen && 4 * h < 3 * w) return {static_cast<std::uint16_t>(4 * h / 3), height};
    return {width, height};
}

std::int32_t GameSession::uiFrameLeft() const {
    return (static_cast<std::int32_t>(screenResolution().first) - logicalScreen().first) / 2;
}

int GameSession::uiRandom() {
    uiRandomState = uiRandomState * 214013u + 2531011u;
    return static_cast<int>((uiRandomState >> 16) & 0x7FFFu);
}

// The display options row that offers three levels (0 to 2) is the detail level
// (inferred, not specified).
// A header byte can hold any value; the levels are 0 to 2.
std::int32_t GameSession::detailLevel() const { return std::clamp<std::int32_t>(settings.displayOptionRow7, 0, 2); }

void GameSession::queueWorldLayers() {
    worldLayerCount = 0;
    if (updater.worldBehindScreens == 1 && !graph.activeChain.empty()) {
        worldLayerCount = graph.activeChain.size() == 1 ? 1 : 2;
    }
}

void GameSession::applyPageViewports() {
    if (interfaceScreens == nullptr) return;
    const std::vector<ui::Class>& classes = interfaceScreens->system.classes;
    for (const I2dScreens::Instance& instance : interfaceScreens->instances) {
        if (instance.state != 2 || instance.currentClass < 0 || (instance.hidden & 1) != 0) continue;
        if (instance.currentClass >= static_cast<std::int32_t>(classes.size())) continue;
        const ui::ScreenAsset* asset = ui::screenAsset(instance.slotCode);
        const bool slides = (instance.keepPreviousPage & 1) != 0 || (asset != nullptr && (asset->drawOptions & 8) != 0);
        if (slides && instance.currentClass == instance.previousClass) continue;
        const ui::Class& page = classes[static_cast<std::size_t>(instance.currentClass)];
        if (ui::System::getRenderFlagBits(page, 0x40000800u) != 0) updater.worldBehindScreens = 1;
    }
}

void GameSession::queueTurnCdLogo() {
    const std::shared_ptr<const formats::Bitmap> logo = screenImage(kLogoImage);
    if (!logo) return;
    const std::int32_t frameWidth = logicalScreen().first;
    const std::int32_t height = screenResolution().second;
    // Sizes of a decoded picture fit in 32 bits; a picture larger than the frame simply
    // lands off screen.
    const std::int32_t w = static_cast<std::int32_t>(std::min<std::uint32_t>(logo->width, 0x7FFF));
    const std::int32_t h = static_cast<std::int32_t>(std::min<std::uint32_t>(logo->height, 0x7FFF));
    frameList.anchor = render::Ui2dList::kRightAligned;
    frameList.queueBlit(render::Ui2dBlit{render::Ui2dRect{0, 0, w, h},
                                         render::Ui2dRect{frameWidth - 8 - w, height - h - 8, frameWidth - 8, height - 8},
                                         kLogoImage},
                        15);
    frameList.anchor = render::Ui2dList::kCentred;
}

void GameSession::stepScreenPages(float dt) {
    if (interfaceScreens == nullptr) return;
    for (const I2dScreens::Instance& instance : interfaceScreens->instances) {
        if (!shown(instance) || instance.slotCode == kShootScreenMeca || instance.slotCode == kShootScreenOnFoot) continue;
        interfaceScreens->system.stepInstancePages(instance, dt);
    }
}

void GameSession::buildUiFrame() {
    const auto [width, height] = screenResolution();
    const std::int32_t frameWidth = logicalScreen().first;
    const std::int32_t margin = uiFrameLeft();

    frameList.clear();
    if (areaSwitchBusy(vm.transition) && engineSettings.loading_logo) queueTurnCdLogo();
    if (worldLayerCount >= 2) frameList.queueWorldLayer(0);
    if (worldLayerCount >= 1) frameList.queueWorldLayer(1);
    queueWeather(frameList, width, height);
    frameList.shift = frameShiftEffect;
    unhandledHookCounts.clear();
    cloudImage.reset();

    // What the last step queued: its texts as text blits, its triangles, quads and blits
    // as they were; lines and everything else stay behind.
    for (const TextCall& call : textCalls) {
        if (call.kind != 1) continue;
        frameList.anchor = call.anchor;
        frameList.queueTextBlit(render::Ui2dTextBlit{call.rect, call.rect}, call.layer);
    }
    for (const render::Ui2dList::Node& node : stepQueue.insertionOrder()) {
        const render::Ui2dCommand& command = node.command;
        frameList.anchor = node.anchor;
        if (const auto* triangle = std::get_if<render::Ui2dTriangle>(&command)) {
            frameList.queueTriangle(*triangle, node.layer);
        } else if (const auto* quad = std::get_if<render::Ui2dQuad>(&command)) {
            frameList.queueQuad(*quad, node.layer);
        } else if (const auto* blit = std::get_if<render::Ui2dBlit>(&command)) {
            frameList.queueBlit(*blit, node.layer);
        }
    }
    frameList.anchor = render::Ui2dList::kCentred;

    // The open interface screens, in the manager's order; the shooting screens draw with
    // their own hooks. No screen is drawn while the fonts cannot be loaded.
    if (interfaceScreens != nullptr) {
        FontSet* fonts = textHost(nullptr).fonts;
        for (const I2dScreens::Instance& instance : interfaceScreens->instances) {
            if (!shown(instance)) continue;
            if (instance.slotCode == kShootScreenMeca || instance.slotCode == kShootScreenOnFoot) {
                drawShootScreen(instance.slotCode);
            } else if (fonts != nullptr) {
                drawScreen(instance, fonts);
            }
        }
    }

    for (const ScreenFade::Quad& fade : fadeQuads) frameList.queueQuad(fade.quad, fade.layer);
    frameList.placeInFrame(margin, frameWidth);

    // The pillar-box bars go in after the placement, so they stay where they are: the
    // barred scene and the mech screen, which is laid out for the 4:3 frame only.
    const bool barredScene = !graph.activeChain.empty() && graph.activeChain.front() == kBarredScene;
    const bool mechScreen = pendingSceneRelease == kShootScreenMeca && shootScreenVisible;
    if (margin >= 1 && worldLayerCount >= 1 && (barredScene || mechScreen)) {
        const std::int32_t w = width;
        const std::int32_t h = height;
        render::Ui2dQuad left;
        left.x0 = 0, left.y0 = 0, left.x1 = margin, left.y1 = 0;
        left.x2 = margin, left.y2 = h, left.x3 = 0, left.y3 = h;
        render::Ui2dQuad right;
        right.x0 = margin + frameWidth, right.y0 = 0, right.x1 = w, right.y1 = 0;
        right.x2 = w, right.y2 = h, right.x3 = margin + frameWidth, right.y3 = h;
        frameList.queueQuad(left, 1);
        frameList.queueQuad(right, 1);
    }
    generateNoise();
}

bool GameSession::playerOutsideOriginalFrame() const {
    const std::int32_t width = screenResolution().first;
    const std::int32_t frameWidth = logicalScreen().first;
    if (frameWidth >= width || width - frameWidth < 2) return false;
    if (!cameraSystem) return false;
    if (graph.activeChain.empty() || graph.activeChain.front() != kWideCameraScene) return false;
    const CameraObject& live = cameraSystem->live();
    if (live.mode != kWideCameraMode || live.kind != kWideCameraKind || cameraSystem->transitionActive != 0) {
        return false;
    }
    if (!PersoSystem::validSlot(persos.playerSlot)) return false;
    const Perso& player = persos.persos[static_cast<std::size_t>(persos.playerSlot)];

    render::SceneView view;
    view.eye = cameraSystem->viewEye;
    view.target = cameraSystem->viewTarget;
    view.roll = cameraSystem->viewAngle;
    view.fieldOfView = cameraSystem->viewFov > 1.0f ? cameraSystem->viewFov : 80.0f;
    view.width = 640;
    view.height = 480;
    view.nearPlane = 2.0f;
    const render::Projection projection = render::setupCameraProjection(view);
    const auto& m = projection.camera;
    const auto& p = player.position;
    const float z = p[0] * m[2] + p[1] * m[5] + p[2] * m[8] + projection.translation[2];
    if (z <= 0.0f) return z < -kPlayerRadius;
    const float x = p[0] * m[0] + p[1] * m[3] + p[2] * m[6] + projection.translation[0];
    return projection.scaleX * (std::fabs(x) - kPlayerRadius) > z * projection.centreX;
}

}  // namespace velmora::game
