// The shooting screen of a fight played as input only: the arena zone starts the fight with
// the mech screen, and the frame drawn then shows the screen's crosshair, the ammunition
// count of the weapon in the player's hand, the posed mech and the yard's radar.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "game/combat/shooter.h"
#include "game/ui/ui_tables.h"
#include "tests/integration/game_route.h"
#include "tests/support/synthetic_hud.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;
using game::Shooter;
using Node = render::Ui2dList::Node;

// The mech screen's elements, by index of the interface tables.
constexpr std::size_t kCrosshairElement = 206;  // also shows the ammunition count
constexpr std::size_t kMechElement = 203;
constexpr std::int32_t kMechScene = 5;

render::Ui2dRect rectOf(std::size_t element) {
    const game::ui::ElementDisplay& row = game::ui::kElementDisplay[element];
    return {row.x, row.y, row.x + row.width, row.y + row.height};
}

int textsIn(const render::Ui2dList& list, std::size_t element) {
    const render::Ui2dRect box = rectOf(element);
    int found = 0;
    for (const Node& node : list.insertionOrder()) {
        const auto* blit = std::get_if<render::Ui2dTextBlit>(&node.command);
        if (blit == nullptr) continue;
        const render::Ui2dRect& r = blit->target;
        found += r.left >= box.left && r.right <= box.right && r.top >= box.top && r.bottom <= box.bottom ? 1 : 0;
    }
    return found;
}

TEST(ShootScreenPlayed, TheArenaFightDrawsTheMechScreen) {
    PlayedSession g;
    game::GameSession& s = g.s();
    route::startInYard(g);
    ASSERT_TRUE(route::enterArena(g)) << "the arena zone started the fight";
    g.steps(3);

    ASSERT_EQ(s.pendingSceneRelease, Shooter::kMechScreen);
    bool open = false;
    for (const game::I2dScreens::Instance& instance : s.interfaceScreens->instances) {
        open = open || (instance.slotCode == Shooter::kMechScreen && instance.state == 2);
    }
    EXPECT_TRUE(open) << "screen 33 is open";
    ASSERT_TRUE(s.shootScreenVisible) << "under the fight camera";
    ASSERT_EQ(s.hud->recordCounter, syn::kPlayerAmmunition);

    s.enableUiDrawing(true);
    s.buildUiFrame();
    int bars = 0;
    const Node* mech = nullptr;
    for (const Node& node : s.frameList.insertionOrder()) {
        if (const auto* quad = std::get_if<render::Ui2dQuad>(&node.command)) {
            const bool white = quad->color0 == 0xFFFFFFu && quad->flags == 8;
            bars += white && node.layer == game::ui::kElementDisplay[kCrosshairElement].layer &&
                            quad->x0 >= 320 - 12 && quad->x2 <= 320 + 12 && quad->y0 >= 240 - 12 && quad->y2 <= 240 + 12
                        ? 1
                        : 0;
        } else if (const auto* layer = std::get_if<render::Ui2dSceneLayer>(&node.command)) {
            if (layer->scene == kMechScene) mech = &node;
        }
    }
    EXPECT_EQ(bars, 4) << "the crosshair";
    EXPECT_EQ(textsIn(s.frameList, kCrosshairElement), 1) << "the ammunition count";
    ASSERT_NE(mech, nullptr) << "the posed mech";
    EXPECT_EQ(mech->layer, game::ui::kElementDisplay[kMechElement].layer - 1);
    for (const auto& [name, count] : s.unhandledHookCounts) {
        EXPECT_NE(name.rfind("preDraw", 0), 0u) << name;
        EXPECT_NE(name, "DrawShootScreen");
    }
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

// The yard's map has a wireframe, so the fight's mech screen draws the radar: the lawn's and
// the arena's outlines in grey inside the radar's rectangle, the tree's trunk brighter at
// its foot than at its top, and the player's blue marker.
// The radar's greys by height above the player's position, its hips: a middle grey at the
// hips, 95 levels lighter or darker 3 m (118.11 inches) above or below. The floor lies
// kHipHeight below them (-32 / 118.11 * 95 + 128 = 102.3); the trunk's top,
// kTreeTrunkHeight above the floor, 118 inches above them (222.9).
constexpr std::uint32_t kFloorGrey = 102 * 0x10101u;
constexpr std::uint32_t kTrunkTopGrey = 222 * 0x10101u;

TEST(ShootScreenPlayed, TheArenaFightDrawsTheYardsRadar) {
    PlayedSession g;
    game::GameSession& s = g.s();
    route::startInYard(g);
    EXPECT_EQ(s.radar.present, 1) << "the yard's map loaded its wireframe";
    EXPECT_EQ(s.world.radarEnabled, 0) << "off until a shooting screen opens";
    ASSERT_TRUE(route::enterArena(g)) << "the arena zone started the fight";
    g.steps(3);
    ASSERT_EQ(s.pendingSceneRelease, Shooter::kMechScreen);
    ASSERT_TRUE(s.shootScreenVisible);
    ASSERT_EQ(s.world.radarEnabled, 1) << "the mech screen switched the radar on";

    s.enableUiDrawing(true);
    s.buildUiFrame();
    const game::Radar::Clip& clip = s.radar.clip;
    EXPECT_LT(clip.left, clip.right);
    EXPECT_LT(clip.top, clip.bottom);
    int floorLines = 0;
    int trunkLines = 0;
    int markers = 0;
    for (const Node& node : s.frameList.insertionOrder()) {
        if (const auto* line = std::get_if<render::Ui2dLine>(&node.command)) {
            for (const auto& [x, y] : {std::pair{line->x0, line->y0}, std::pair{line->x1, line->y1}}) {
                EXPECT_GE(x, clip.left);
                EXPECT_LE(x, clip.right);
                EXPECT_GE(y, clip.top);
                EXPECT_LE(y, clip.bottom);
            }
            if (line->color0 == kFloorGrey && line->color1 == kFloorGrey) {
                ++floorLines;  // below the player's hips: both ends low
                EXPECT_EQ(node.layer, 4);
            } else {
                ++trunkLines;
                EXPECT_EQ(line->color0, kFloorGrey) << "the trunk's foot";
                EXPECT_EQ(line->color1, kTrunkTopGrey) << "its top, high above the player";
                EXPECT_EQ(node.layer, 5) << "one end above the player";
            }
        } else if (const auto* quad = std::get_if<render::Ui2dQuad>(&node.command)) {
            markers += node.layer == 6 && (quad->color0 & 0xFFFFFFu) == 0x0000FFu ? 1 : 0;
        }
    }
    EXPECT_GE(floorLines, 4) << "the arena around the player, and the lawn's edges ahead";
    EXPECT_LE(floorLines, syn::kRadarSegments - 1);
    EXPECT_LE(trunkLines, 1);
    EXPECT_EQ(markers, 1) << "the player";
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

}  // namespace
}  // namespace velmora::integration
