// The shooting screens: whether the open one shows this step, and every frame the open one
// drawn with the session's own hooks (held object, counters, coordinates, action log,
// radar, crosshair, the ring and mech sprites and the spinning weapon) instead of through
// the interface screens' general hooks.
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "game/session/game_session.h"
#include "game/ui/ui_draw.h"
#include "game/ui/ui_tables.h"
#include "render/scene_view.h"

namespace velmora::game {

namespace {

constexpr std::int32_t kMechScreen = 33;
constexpr std::int32_t kOnFootScreen = 34;
constexpr std::uint32_t kMechClass = 0x4C4578;
constexpr std::uint32_t kOnFootClass = 0x4C4618;

// The element both screens show the radar in; on foot it also frames the minimap bar.
constexpr std::uint32_t kRadarElement = 0x4C4388;
// The mech screen's coordinates element, which shows the product of the two coordinates.
constexpr std::uint32_t kCoordinatesElement = 0x4C4220;
// The mech screen's two bars, whose top and height follow the head-up display's bar.
constexpr std::array<std::uint32_t, 2> kBarElements = {0x4C42F8, 0x4C4340};
// The elements of the on-foot screen that stand at the left edge of a wide frame.
constexpr std::array<std::uint32_t, 8> kLeftElements = {0x4C41D8, 0x4C42B0, 0x4C42F8, 0x4C4340,
                                                        0x4C43D0, 0x4C4418, 0x4C4460, 0x4C44A8};
// Hides an element (on an element) or a whole list (on a widget).
constexpr std::uint32_t kHiddenFlag = 0x40000001;

// Text routines of the screens' elements.
constexpr std::uint32_t kHeldObjectText = 0x42EB20;
constexpr std::uint32_t kRecordCounterText = 0x42EB60;
constexpr std::uint32_t kCoordinatesText = 0x42E6C0;
constexpr std::uint32_t kActionLogText = 0x42E730;

// Draw hooks of the screens' elements.
constexpr std::uint32_t kMechSpriteHook = 0x42E600;
constexpr std::uint32_t kBarBoundsHook = 0x42E670;
constexpr std::uint32_t kCrosshairHook = 0x42E870;
constexpr std::uint32_t kRingSpriteHook = 0x42E980;
constexpr std::uint32_t kRingsCounterHook = 0x42E9E0;
constexpr std::uint32_t kWeaponHook = 0x42EA10;
constexpr std::uint32_t kRadarHook = 0x42F000;

// The interface scenes the screens show: the posed player of the mech screen, the ring and
// the weapon of the on-foot screen.
constexpr std::int32_t kMechScene = 5;
constexpr std::int32_t kRingScene = 6;
constexpr std::int32_t kWeaponScene = 7;
// How far in front of the weapon its camera stands.
constexpr float kWeaponCameraDistance = 25.0f;

// The player's statistic the rings counter shows.
constexpr int kRingsStatistic = 5;
// The camera's view when it gives no usable field of view, and the radar projection's
// near distance.
constexpr float kDefaultFieldOfView = 80.0f;
constexpr float kRadarNearPlane = 2.0f;

std::uint8_t timerByte(std::int32_t value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

bool contains(const auto& ids, std::uint32_t id) {
    for (const std::uint32_t candidate : ids) {
        if (candidate == id) return true;
    }
    return false;
}

}  // namespace

void GameSession::renderShootScreen() {
    shootScreenVisible = false;
    if (pendingSceneRelease == 0) return;
    if (const Perso* player = persos.player();
        player != nullptr && (player->mode == Shooter::kModeKnockedDown || player->mode == Shooter::kModeShooting)) {
        // Away from the fight camera the world is shown instead of the screen.
        if (characterHost.cameraMode() != 4) {
            updater.worldBehindScreens = 1;
            return;
        }
    }
    shootScreenVisible = true;
    if (pendingSceneRelease == kOnFootScreen && hud) {
        const bool on = radar.on == 1 && radar.present != 0;
        const bool hide = hud->drawMinimapBar(on);
        if (interfaceScreens != nullptr) {
            ui::System& system = interfaceScreens->system;
            const int element = system.elementAt(kRadarElement);
            if (element >= 0) system.setObjectRenderFlags(element, kHiddenFlag, hide);
        }
    }
    if (pendingSceneRelease == kMechScreen) {
        actionLog.consume(shooter.logEvent, [this] { armFadeNoise(); });
    }
}

void GameSession::drawShootScreen(int slotCode) {
    if (!shootScreenVisible || interfaceScreens == nullptr) return;
    if (slotCode != kMechScreen && slotCode != kOnFootScreen) return;
    FontSet* fonts = textHost(nullptr).fonts;
    if (fonts == nullptr) return;
    I2dScreens& screens = *interfaceScreens;
    ui::System& system = screens.system;
    const int classIndex = system.classAt(slotCode == kMechScreen ? kMechClass : kOnFootClass);
    if (classIndex < 0) return;

    const ui::ScreenAsset* asset = ui::screenAsset(slotCode);
    const auto [frameWidth, frameHeight] = logicalScreen();
    const ui::TextObject* texts =
        asset != nullptr && asset->shortName != nullptr ? textObject(asset->shortName) : nullptr;

    // As for any open screen, without the particles, the hook state and the clouds.
    ui::UiDrawEnv env;
    env.text.fonts = fonts;
    env.text.width = frameWidth;
    env.text.height = frameHeight;
    env.text.focusFlag = screens.timers.timers[0].value != 0 ? 1 : 0;
    env.text.surface = uiDrawingEnabled ? &textPlane : nullptr;
    env.text.scrollLimit = system.scrollWord;
    env.text.texts = texts;
    env.target = &frameList;
    env.fade = timerByte(screens.timers.timers[1].value);
    env.screenImage = asset != nullptr && asset->bitmap != nullptr ? slotCode + 1 : 0;
    env.sparkle = timerByte(screens.timers.timers[2].value);
    env.turnAngle = screens.timers.timers[3].value;
    env.stepTime = rawStepTime;

    env.text.formatters[kHeldObjectText] = [this](const ui::UiElementView&) { return heldObjectName(); };
    env.text.formatters[kRecordCounterText] = [this](const ui::UiElementView&) {
        return hud ? Hud::recordCounterText(hud->recordCounter) : std::string();
    };
    env.text.formatters[kCoordinatesText] = [this](const ui::UiElementView& view) {
        const Perso* player = persos.player();
        if (player == nullptr) return std::string();
        return Hud::mecaCoordinateText(view.elementId == kCoordinatesElement, player->position[0], player->position[2]);
    };
    env.text.formatters[kActionLogText] = [this, texts](const ui::UiElementView&) {
        return actionLog.text([texts](int line) { return ui::textLineByIndex(texts, line, -1); });
    };

    env.preDrawHook = [this, &env, &system](std::uint32_t hookId, ui::UiElementView& view, ui::PagePosition position) {
        switch (hookId) {
            case kMechSpriteHook:
                ui::drawMecaAnimationSprite(uiScenes.view(kMechScene), view, position, env);
                break;
            case kBarBoundsHook:
                applyBarBounds(system, view);
                break;
            case kCrosshairHook:
                hud_draw::drawShootCrosshair(env.text.width, env.text.height, view.layer, frameList);
                break;
            case kRingSpriteHook:
                ui::drawShootRingSprite(uiScenes.view(kRingScene), view, position, env);
                break;
            case kRingsCounterHook: {
                const Result<int> rings = tagCharacters.getCharacterStat(persos.playerSlot, kRingsStatistic, 0);
                ringsText = Hud::ringsCounterText(rings ? rings.value() : 0);
                view.staticText = ringsText.c_str();
                break;
            }
            case kWeaponHook:
                drawShootWeapon(view, position, env);
                break;
            case kRadarHook:
                drawShootRadar();
                break;
            default:
                env.countMissing(ui::preDrawMissingName(hookId));
                break;
        }
    };
    // On foot the screen's corners follow the edges of a wide frame; the mech screen stays
    // in the 4:3 frame.
    env.elementObserver = [this, slotCode](const ui::UiElementView& view) {
        std::uint8_t anchor = render::Ui2dList::kCentred;
        if (slotCode == kOnFootScreen) {
            if (view.elementId == kRadarElement) {
                anchor = render::Ui2dList::kRightAligned;
            } else if (contains(kLeftElements, view.elementId)) {
                anchor = render::Ui2dList::kLeftAligned;
            }
        }
        frameList.anchor = anchor;
    };

    frameList.anchor = render::Ui2dList::kCentred;
    ui::drawPageBackground(system, classIndex, env);
    ui::drawPageViewport(system, classIndex, slotCode, env);
    // The list is re-read by index: a hook may reach the engine's records.
    for (std::size_t n = 0; static_cast<std::size_t>(classIndex) < system.classes.size() &&
                            n < system.classes[static_cast<std::size_t>(classIndex)].widgets.size();
         ++n) {
        const ui::Class& page = system.classes[static_cast<std::size_t>(classIndex)];
        const std::int32_t widget = page.widgets[n];
        if (widget < 0 || system.getObjectSecondaryFlags(widget, kHiddenFlag) != 0) continue;
        ui::drawWidgetElements(system, classIndex, widget, ui::PagePosition::of(page.pageX, page.pageY), env);
    }
    frameList.anchor = render::Ui2dList::kCentred;

    system.scrollWord = env.text.scrollLimit;
    for (const auto& [name, count] : env.missingHookCounts) {
        if (count > 0) unhandledHookCounts[name] += static_cast<std::uint32_t>(count);
    }
}

std::string GameSession::heldObjectName() {
    const Perso* player = persos.player();
    if (player == nullptr || player->heldObject < 0 ||
        player->heldObject >= static_cast<std::int32_t>(SceneSlots::kObjectSlots)) {
        return {};
    }
    const std::int32_t id = slots.objectIds[static_cast<std::size_t>(player->heldObject)];
    if (objectHeader(id) == nullptr || id < 0 || static_cast<std::size_t>(id) >= objectCatalogue.names.size()) return {};
    return objectCatalogue.names[static_cast<std::size_t>(id)];
}

void GameSession::applyBarBounds(ui::System& system, ui::UiElementView& view) {
    if (!hud) return;
    const auto [top, height] = hud->computeBarBounds();
    // The grid's 16-bit fields take the values as they are.
    const auto y = static_cast<std::int16_t>(top);
    const auto h = static_cast<std::int16_t>(height);
    for (const std::uint32_t id : kBarElements) {
        const int element = system.elementAt(id);
        if (element < 0) continue;
        ui::Element& e = system.elements[static_cast<std::size_t>(element)];
        e.y = y;
        e.height = h;
    }
    const int drawn = system.elementAt(view.elementId);
    if (drawn >= 0) {
        ui::Element& e = system.elements[static_cast<std::size_t>(drawn)];
        e.y = y;
        e.height = h;
    }
    view.y = y;
    view.height = h;
}

void GameSession::drawShootRadar() {
    const auto [frameWidth, frameHeight] = logicalScreen();
    Radar::View view;
    if (const Perso* player = persos.player()) {
        view.x = player->position[0];
        view.y = player->position[1];
        view.z = player->position[2];
        view.heading = player->heading;
    }
    render::SceneView scene;
    if (cameraSystem) {
        scene.eye = cameraSystem->viewEye;
        scene.target = cameraSystem->viewTarget;
        scene.roll = cameraSystem->viewAngle;
        scene.fieldOfView = cameraSystem->viewFov;
    }
    if (scene.fieldOfView <= 1.0f) scene.fieldOfView = kDefaultFieldOfView;
    scene.width = frameWidth;
    scene.height = frameHeight;
    scene.nearPlane = kRadarNearPlane;
    const render::Projection projection = render::setupCameraProjection(scene);
    view.fx = projection.scaleX;
    view.fy = projection.scaleY;
    view.width = frameWidth;
    view.height = frameHeight;

    Radar::Contacts contacts{};
    for (std::size_t i = 0; i < contacts.size() && i < persos.persos.size(); ++i) {
        const Perso& perso = persos.persos[i];
        Radar::Contact& contact = contacts[i];
        contact.kind = perso.state;
        contact.flags = static_cast<std::int32_t>(i) == persos.playerSlot ? 1 : 0;
        contact.state = perso.mode;
        contact.x = perso.position[0];
        contact.y = perso.position[1];
        contact.z = perso.position[2];
    }
    radar.render(view, contacts, frameList);
}

void GameSession::drawShootWeapon(ui::UiElementView& view, ui::PagePosition position, ui::UiDrawEnv& env) {
    if (weaponModelChanged) {
        uiScenes.release(kWeaponScene);
        loadShootWeapon();
        weaponModelChanged = false;
    }
    if (uiScenes.tree(kWeaponScene) == nullptr) return;
    const ui::UiScene scene = uiScenes.view(kWeaponScene);
    const ui::SceneCamera camera = ui::calculateCameraFitDistance(scene, kWeaponCameraDistance);
    ui::buildTimerAngleMatrix(scene, env.turnAngle);
    ui::queueUiElementSprite(view, position, env, scene.treeId, camera);
}

void GameSession::loadShootWeapon() {
    const Perso* player = persos.player();
    if (player == nullptr || player->heldObject < 0 ||
        player->heldObject >= static_cast<std::int32_t>(SceneSlots::kObjectSlots)) {
        return;
    }
    const std::int32_t id = slots.objectIds[static_cast<std::size_t>(player->heldObject)];
    if (objectHeader(id) == nullptr || id < 0 || static_cast<std::size_t>(id) >= objectCatalogue.shortNames.size()) return;
    const std::string& shortName = objectCatalogue.shortNames[static_cast<std::size_t>(id)];
    if (shortName.empty()) return;
    auto model = objectModelSource.object(shortName + ".3DO");
    if (!model) {
        fail("Weapon " + shortName + ": " + model.error().message);
        return;
    }
    uiScenes.load(kWeaponScene, std::move(model.value()));
    SceneNodeTree* tree = uiScenes.tree(kWeaponScene);
    if (tree == nullptr) return;
    // The weapon is lit as one object; its muzzle marker is not part of the picture.
    if (!tree->sceneRoots.empty() && tree->validNode(tree->sceneRoots.front())) {
        tree->nodes[static_cast<std::size_t>(tree->sceneRoots.front())].flags |= SceneNode::kFlagObjectLit;
    }
    const std::int32_t muzzle = tree->find("tir", 0);
    if (muzzle >= 0) tree->detach(muzzle);
}

}  // namespace velmora::game
