// The head-up display in a played game: the yard door's health change shows the left gauge
// with its strip and particles in the step's 2D list for three seconds, and the radar of an
// area whose wireframe the installation holds.

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "formats/bmp.h"
#include "game/screens/hud_draw.h"
#include "tests/integration/game_route.h"
#include "tests/integration/played_session.h"
#include "tests/support/synthetic_hud.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;

// What the last step queued for the head-up display.
struct HudDrawn {
    int leftStrips = 0;   // blits of the left gauge's strip
    int particles = 0;    // particle diamonds of the left gauge
    bool leftAnchored = true;  // every one of them placed by the frame's left edge
};

HudDrawn hudDrawn(const game::GameSession& s) {
    HudDrawn out;
    for (const render::Ui2dList::Node& node : s.stepQueue.insertionOrder()) {
        bool mine = false;
        if (const auto* blit = std::get_if<render::Ui2dBlit>(&node.command)) {
            mine = blit->image == game::hud_draw::kLeftStripImage;
            out.leftStrips += mine ? 1 : 0;
        } else if (const auto* quad = std::get_if<render::Ui2dQuad>(&node.command)) {
            mine = node.layer == 5 && (quad->color0 & 0xFFFFFFu) == 0x18AD8Cu;
            out.particles += mine ? 1 : 0;
        }
        if (mine && node.anchor != render::Ui2dList::kLeftAligned) out.leftAnchored = false;
    }
    return out;
}

// The kit's strips are what the picture tests look for: the size and the one colour each.
TEST(HudPlay, TheInstallationsStripsAreOfOneColourEach) {
    const testkit::SyntheticInstall install;
    struct Case {
        const char* file;
        std::array<std::uint8_t, 3> colour;
    };
    const Case cases[] = {{"IMAGES/JAUGE1.BMP", syn::kLeftStripColour},
                          {"IMAGES/JAUGE2.BMP", syn::kRightStripColour},
                          {"IMAGES/JAUGEG.BMP", syn::kBarStripColour}};
    for (const Case& c : cases) {
        auto picture = formats::parseBmp(install.file(c.file));
        ASSERT_TRUE(picture) << c.file;
        EXPECT_EQ(picture.value().width, static_cast<std::uint32_t>(syn::kStripWidth));
        EXPECT_EQ(picture.value().height, static_cast<std::uint32_t>(syn::kStripHeight));
        const std::uint32_t rgb = std::uint32_t{c.colour[0]} | std::uint32_t{c.colour[1]} << 8 |
                                  std::uint32_t{c.colour[2]} << 16;  // red in the low byte
        for (std::uint32_t p : picture.value().pixels) ASSERT_EQ(p & 0xFFFFFFu, rgb) << c.file;
    }
}

TEST(HudPlay, TheYardDoorsHealthChangeShowsTheLeftGaugeForThreeSeconds) {
    PlayedSession g;
    // The game view sets the game's clock before each step; here it runs at 33 ms a step
    // from the door on, from a start that is not the display's idle time 0.
    g.s().world.clockNow = 1000;
    const auto step = [&g](std::uint32_t word) {
        g.s().world.clockNow += 33;
        g.step(word);
    };
    g.s().enableUiDrawing(true);
    ASSERT_TRUE(g.s().hudResources);
    EXPECT_EQ(g.s().hud->phasePeriod, syn::kStripWidth);
    g.s().start();
    route::settle(g);
    ASSERT_TRUE(g.walkTo(-500.0f, 300.0f, 30.0f, 300));
    ASSERT_TRUE(g.walkTo(0.0f, 600.0f, 30.0f, 300));
    EXPECT_EQ(hudDrawn(g.s()).leftStrips, 0) << "nothing shown before the door";

    // Into the door's zone.
    int walked = 0;
    while (g.s().hud->changeTime == 0 && walked < 100) {
        const game::Perso* p = g.player();
        step(PlayedSession::steer(PlayedSession::headingToward(-p->position[0], route::kYardStandZ - p->position[2]) -
                                  p->heading));
        ++walked;
    }
    ASSERT_NE(g.s().hud->changeTime, 0) << "the door's script changed the player's health";
    EXPECT_EQ(g.s().hud->targetValue, syn::kDoorHealth);
    EXPECT_EQ(g.s().hud->barType, 0);
    const int shownAt = g.s().world.elapsedTime();

    // Standing still: the gauge shows, its strip and its particles at the left edge, each
    // step until three seconds have passed; the first step may still be the zone's.
    int shownSteps = 0;
    int lastParticles = 0;
    HudDrawn drawn;
    for (int i = 0; i < 150; ++i) {
        step(0);
        drawn = hudDrawn(g.s());
        if (drawn.leftStrips == 0) break;
        ++shownSteps;
        lastParticles = drawn.particles;
        EXPECT_EQ(drawn.leftStrips, 2) << "the empty and the filled part";
        EXPECT_TRUE(drawn.leftAnchored);
    }
    const int hiddenAt = g.s().world.elapsedTime();
    EXPECT_EQ(drawn.leftStrips, 0) << "the gauge hides after its time";
    EXPECT_EQ(drawn.particles, 0);
    EXPECT_EQ(g.s().hud->changeTime, 0);
    EXPECT_GE(hiddenAt - shownAt, 3000);
    EXPECT_LT(hiddenAt - shownAt, 3100);
    EXPECT_GT(shownSteps, 80);
    EXPECT_GT(lastParticles, 20) << "most particles stay drawn as they rise";
    // The gauge has reached the door's value by then.
    EXPECT_EQ(g.s().hud->shownValue, syn::kDoorHealth);
    EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
}

// The radar loads the wireframe named after an area's navigation map only when the map's
// name is one of the radar's table, in its exact case: the installation's files are found
// in any letter case, so a name in another case would otherwise read the same file.
TEST(HudPlay, TheRadarDrawsTheWireframeOfAnAreaWhoseNameIsInItsTable) {
    struct Case {
        const char* mapName;
        bool loaded;
    };
    const Case cases[] = {
        {syn::kRadarMapName, true},
        {"SOUKT.mpt", true},  // only the stem names the wireframe
        {"soukt.MPT", false},
        {"Soukt.MPT", false},
        {"HALL.MPT", false},
    };
    PlayedSession g;
    g.s().start();
    route::settle(g);
    for (const Case& c : cases) {
        game::GameSession& s = g.s();
        s.loadRadar(c.mapName);
        EXPECT_EQ(s.radar.present, c.loaded ? 1 : 0) << c.mapName;
        EXPECT_EQ(s.world.radarEnabled, 0) << "a load switches the radar off";
        s.radar.setupMecaScreen(640, 480);
        ASSERT_EQ(s.world.radarEnabled, 1) << "the shooting screen switches it on";

        // Seen from the way into the yard, looking across it, the whole wireframe lies ahead
        // and inside the radar.
        const game::Radar::View view{0.0f, 0.0f, syn::kHallFloorEnd - 600.0f, 0.0f, 60.0f, 60.0f, 640, 480};
        render::Ui2dList list;
        s.radar.render(view, game::Radar::Contacts{}, list);
        int lines = 0;
        for (const render::Ui2dList::Node& node : list.insertionOrder()) {
            const auto* line = std::get_if<render::Ui2dLine>(&node.command);
            if (line == nullptr) continue;
            ++lines;
            for (const auto& [x, y] : {std::pair{line->x0, line->y0}, std::pair{line->x1, line->y1}}) {
                EXPECT_GE(x, s.radar.clip.left);
                EXPECT_LE(x, s.radar.clip.right);
                EXPECT_GE(y, s.radar.clip.top);
                EXPECT_LE(y, s.radar.clip.bottom);
            }
        }
        EXPECT_EQ(lines, c.loaded ? syn::kRadarSegments : 0) << c.mapName;
    }
}

}  // namespace
}  // namespace velmora::integration
