#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "game/combat/shooter.h"
#include "game/session/game_session.h"
#include "game/ui/ui_tables.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/synthetic_hud.h"
#include "tests/support/synthetic_install.h"

namespace velmora::game {
namespace {

namespace synthetic = testkit::synthetic;

constexpr std::int32_t kMechScreen = Shooter::kMechScreen;
constexpr std::int32_t kOnFootScreen = Shooter::kOnFootScreen;
// Elements of the screens, by index of the interface tables.
constexpr std::size_t kRingElement = 197;
constexpr std::size_t kWeaponElement = 198;
constexpr std::size_t kAmmunitionElement = 199;
constexpr std::size_t kHeldObjectElement = 201;
constexpr std::size_t kActionLogElement = 205;
constexpr std::size_t kMechCrosshairElement = 206;
constexpr std::uint32_t kRadarElementId = 0x4C4388;
// The carried-object place the tests put the weapon in.
constexpr std::int32_t kHeldPlace = 3;

using Node = render::Ui2dList::Node;

// An element's rectangle on a 640 x 480 frame.
render::Ui2dRect rectOf(std::size_t element) {
    const ui::ElementDisplay& row = ui::kElementDisplay[element];
    return {row.x, row.y, row.x + row.width, row.y + row.height};
}

bool inside(const render::Ui2dRect& r, const render::Ui2dRect& box) {
    return r.left >= box.left && r.right <= box.right && r.top >= box.top && r.bottom <= box.bottom;
}

std::vector<const Node*> nodesOf(const render::Ui2dList& list) {
    std::vector<const Node*> out;
    for (const Node& node : list.insertionOrder()) out.push_back(&node);
    return out;
}

// The text blits whose box lies in an element's rectangle.
std::vector<const Node*> textsIn(const render::Ui2dList& list, std::size_t element) {
    std::vector<const Node*> out;
    for (const Node* node : nodesOf(list)) {
        const auto* blit = std::get_if<render::Ui2dTextBlit>(&node->command);
        if (blit != nullptr && inside(blit->target, rectOf(element))) out.push_back(node);
    }
    return out;
}

// The crosshair's four white bars around the frame's centre, in the element's layer.
int crosshairBars(const render::Ui2dList& list, int layer) {
    int bars = 0;
    for (const Node* node : nodesOf(list)) {
        const auto* quad = std::get_if<render::Ui2dQuad>(&node->command);
        if (quad == nullptr || node->layer != layer || quad->color0 != 0xFFFFFFu || quad->flags != 8) continue;
        const bool nearCentre = quad->x0 >= 320 - 12 && quad->x2 <= 320 + 12 && quad->y0 >= 240 - 12 && quad->y2 <= 240 + 12;
        bars += nearCentre ? 1 : 0;
    }
    return bars;
}

// The 3D layer of an interface scene, null when the frame has none.
const Node* sceneLayer(const render::Ui2dList& list, std::int32_t scene) {
    for (const Node* node : nodesOf(list)) {
        const auto* layer = std::get_if<render::Ui2dSceneLayer>(&node->command);
        if (layer != nullptr && layer->scene == scene) return node;
    }
    return nullptr;
}

bool anyMissingHook(const GameSession& session) {
    for (const auto& [name, count] : session.unhandledHookCounts) {
        if (name.rfind("preDraw", 0) == 0 || name == "DrawShootScreen") return true;
    }
    return false;
}

class ShootScreen : public ::testing::Test {
protected:
    void SetUp() override {
        guide = synthetic.loadStartArea();
        ASSERT_GE(guide, 0);
        session.persos.playerSlot = guide;
        session.enableUiDrawing(true);
        // The stand-in player walks the player's move graph, which has the shooting stance.
        synthetic.walkThePlayersGraph(guide);
    }

    Perso& player() { return session.persos.persos[static_cast<std::size_t>(guide)]; }

    // The fight started as the scripts start it: the spawn search opens the on-foot screen.
    void startFight() {
        vm::TagContext context{};
        auto started = session.shooter.startSpawnSearch(vm::TagWorldCall{80, context, session.vm, {-1, 0, 0, 0}});
        ASSERT_TRUE(started.ok()) << started.error().message;
    }

    void hold(std::int16_t object) {
        session.slots.objectIds[kHeldPlace] = object;
        player().heldObject = kHeldPlace;
        session.shooter.weaponAttached();  // hook 98: the held object changed
    }

    // Steps until the fight camera is live and the screen shows, then draws a frame.
    void stepAndDraw(int steps = 3) {
        for (int i = 0; i < steps; ++i) {
            session.world.clockNow += 33;
            session.frame(1.0f);
        }
        session.buildUiFrame();
    }

    testfix::SyntheticSession synthetic;
    GameSession& session = *synthetic.session;
    std::int32_t guide = -1;
};

// The fight's on-foot screen: opened by the spawn search, shown once the fight camera is
// live, and drawn with its own hooks: the crosshair in the frame's centre, the ammunition
// count the shooting mode hands over, the held object's name, the ring and the weapon.
TEST_F(ShootScreen, TheFightOpensTheOnFootScreenAndItsDrawShowsCrosshairAndAmmunition) {
    stepAndDraw(6);  // the area's arrival is over
    startFight();
    ASSERT_EQ(session.pendingSceneRelease, kOnFootScreen);
    ASSERT_TRUE(session.interfaceScreens->slotPresent(kOnFootScreen));
    ASSERT_NE(session.uiScenes.tree(6), nullptr) << "the ring came with the screen";
    hold(synthetic::kKeyObject);

    // No count while the weapon counts none.
    session.shooter.showAmmunition(-1);  // hook 97
    stepAndDraw();
    ASSERT_TRUE(session.shootScreenVisible);
    EXPECT_EQ(crosshairBars(session.frameList, ui::kElementDisplay[kHeldObjectElement].layer), 4);
    EXPECT_TRUE(textsIn(session.frameList, kAmmunitionElement).empty());
    ASSERT_EQ(textsIn(session.frameList, kHeldObjectElement).size(), 1u) << "the held object's name";
    EXPECT_EQ(session.heldObjectName(), "Bronze key");
    EXPECT_FALSE(session.weaponModelChanged);
    // The ring and the weapon as 3D layers over their elements, one layer below them; the
    // weapon's camera stands a little way in front of it.
    for (const auto& [scene, element] : {std::pair{6, kRingElement}, std::pair{7, kWeaponElement}}) {
        SCOPED_TRACE(scene);
        const Node* node = sceneLayer(session.frameList, scene);
        ASSERT_NE(node, nullptr);
        const auto& layer = std::get<render::Ui2dSceneLayer>(node->command);
        EXPECT_EQ(node->layer, ui::kElementDisplay[element].layer - 1);
        EXPECT_EQ(node->anchor, render::Ui2dList::kLeftAligned);
        const render::Ui2dRect box = rectOf(element);
        EXPECT_EQ(layer.x, box.left);
        EXPECT_EQ(layer.y, box.top);
        EXPECT_EQ(layer.x + layer.width, box.right);
        EXPECT_EQ(layer.y + layer.height, box.bottom);
    }
    const auto& weapon = std::get<render::Ui2dSceneLayer>(sceneLayer(session.frameList, 7)->command);
    EXPECT_FLOAT_EQ(weapon.camera.eye[2] - weapon.camera.target[2], 25.0f);

    // A count: its text stands in the counter's rectangle, at the frame's left edge.
    session.shooter.showAmmunition(7);
    EXPECT_EQ(session.hud->recordCounter, 7);
    session.buildUiFrame();
    const std::vector<const Node*> counter = textsIn(session.frameList, kAmmunitionElement);
    ASSERT_EQ(counter.size(), 1u);
    EXPECT_EQ(counter.front()->anchor, render::Ui2dList::kLeftAligned);
    EXPECT_EQ(counter.front()->layer, ui::kElementDisplay[kAmmunitionElement].layer);
    EXPECT_FALSE(anyMissingHook(session));
}

// Whether the screen shows: only while a shooting screen is pending, and away from the
// fight camera a shooting player sees the world instead.
TEST_F(ShootScreen, TheScreenShowsOnlyWithAScreenPendingAndTheFightCamera) {
    struct Case {
        const char* name;
        std::int32_t pending;
        std::int32_t mode;
        bool visible;
        bool worldBehind;
    };
    const Case cases[] = {
        {"nothing pending", 0, 1, false, false},
        {"walking player", kOnFootScreen, 1, true, false},
        {"shooting without the fight camera", kOnFootScreen, Shooter::kModeShooting, false, true},
        {"knocked down without the fight camera", kMechScreen, Shooter::kModeKnockedDown, false, true},
    };
    ASSERT_NE(session.characterHost.cameraMode(), 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.pendingSceneRelease = c.pending;
        player().mode = c.mode;
        session.updater.worldBehindScreens = 0;
        session.renderShootScreen();
        EXPECT_EQ(session.shootScreenVisible, c.visible);
        EXPECT_EQ(session.updater.worldBehindScreens, c.worldBehind ? 1 : 0);
    }
}

// The mech screen: opened through the shooting mode's hook; every element stays in the 4:3
// frame, the action log takes the pending code and the screen's picture lies under it.
TEST_F(ShootScreen, TheMechScreenDrawsItsLogAndCrosshairInTheFrame) {
    session.shooter.openScreen(kMechScreen);  // hook 99
    ASSERT_EQ(session.pendingSceneRelease, kMechScreen);
    EXPECT_EQ(session.radar.on, 1) << "the mech screen switches its radar on";
    session.shooter.logEvent = Shooter::kLogEnemyHurt;
    session.shooter.showAmmunition(12);
    session.renderShootScreen();
    ASSERT_TRUE(session.shootScreenVisible);
    EXPECT_EQ(session.actionLog.entries()[0], Shooter::kLogEnemyHurt);
    session.buildUiFrame();

    EXPECT_EQ(crosshairBars(session.frameList, ui::kElementDisplay[kMechCrosshairElement].layer), 4);
    EXPECT_EQ(textsIn(session.frameList, kActionLogElement).size(), 1u) << "the log's text";
    EXPECT_EQ(textsIn(session.frameList, kMechCrosshairElement).size(), 1u) << "the ammunition count";
    int pictureBlits = 0;
    for (const Node* node : nodesOf(session.frameList)) {
        EXPECT_EQ(node->anchor, render::Ui2dList::kCentred);
        const auto* blit = std::get_if<render::Ui2dBlit>(&node->command);
        pictureBlits += blit != nullptr && blit->image == kMechScreen + 1 ? 1 : 0;
    }
    EXPECT_EQ(pictureBlits, 80) << "the picture's tiles";
    const Node* mech = sceneLayer(session.frameList, 5);
    ASSERT_NE(mech, nullptr) << "the posed player";
    EXPECT_FLOAT_EQ(std::get<render::Ui2dSceneLayer>(mech->command).camera.fieldOfView, 20.0f);
    EXPECT_FALSE(anyMissingHook(session));
}

// The on-foot radar element shows only while the radar is on and has a wireframe; it then
// draws the wireframe at the frame's right edge.
TEST_F(ShootScreen, TheOnFootRadarShowsWithItsWireframeAtTheRightEdge) {
    session.shooter.openScreen(kOnFootScreen);
    const int element = session.interfaceScreens->system.elementAt(kRadarElementId);
    ASSERT_GE(element, 0);
    const auto radarLines = [&] {
        int lines = 0;
        for (const Node* node : nodesOf(session.frameList)) {
            if (!std::holds_alternative<render::Ui2dLine>(node->command)) continue;
            EXPECT_EQ(node->anchor, render::Ui2dList::kRightAligned);
            ++lines;
        }
        return lines;
    };

    session.renderShootScreen();
    EXPECT_NE(session.interfaceScreens->system.elements[static_cast<std::size_t>(element)].styleFlags & 1u, 0u)
        << "no wireframe: hidden";
    session.buildUiFrame();
    EXPECT_EQ(radarLines(), 0);

    session.loadRadar(synthetic::kRadarMapName);
    ASSERT_EQ(session.radar.present, 1);
    // The wireframe is the yard's: the player stands in its middle.
    player().position[0] = 0.0f;
    player().position[2] = (synthetic::kHallFloorEnd + 2000.0f) / 2.0f;
    session.world.radarEnabled = 1;
    session.renderShootScreen();
    EXPECT_EQ(session.interfaceScreens->system.elements[static_cast<std::size_t>(element)].styleFlags & 1u, 0u);
    session.buildUiFrame();
    EXPECT_GT(radarLines(), 0);
}

// The held object decides the weapon: one past the carried objects shows no name and loads
// nothing; one whose model is missing reports it once and leaves the slot empty.
TEST_F(ShootScreen, TheWeaponFollowsTheHeldObject) {
    session.shooter.openScreen(kOnFootScreen);
    session.renderShootScreen();

    player().heldObject = 50;
    session.weaponModelChanged = true;
    session.buildUiFrame();
    EXPECT_EQ(session.heldObjectName(), "");
    EXPECT_EQ(session.uiScenes.tree(7), nullptr);
    EXPECT_FALSE(session.weaponModelChanged);

    // An object whose model is not among the objects: the lamp under a short name no model has.
    ASSERT_NE(session.objectHeader(synthetic::kLampObject), nullptr);
    session.objectCatalogue.shortNames[static_cast<std::size_t>(synthetic::kLampObject)] = "NOLAMP";
    hold(synthetic::kLampObject);
    session.buildUiFrame();
    session.buildUiFrame();
    EXPECT_EQ(session.uiScenes.tree(7), nullptr);
    int reports = 0;
    for (const std::string& error : session.errors()) reports += error.rfind("Weapon NOLAMP: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(reports, 1);

    hold(synthetic::kKeyObject);
    session.buildUiFrame();
    const SceneNodeTree* tree = session.uiScenes.tree(7);
    ASSERT_NE(tree, nullptr);
    ASSERT_FALSE(tree->sceneRoots.empty());
    EXPECT_NE(tree->nodes[static_cast<std::size_t>(tree->sceneRoots.front())].flags & SceneNode::kFlagObjectLit, 0u);
}

}  // namespace
}  // namespace velmora::game
