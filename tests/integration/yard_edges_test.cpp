// The yard's open sides in a running game: a player who walks to the end of the lawn, on
// its west, north or east side, is stopped by the hedge there and stays on the lawn, where
// without it the player walked off the world and fell without end.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/integration/game_route.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;

TEST(YardEdges, TheHedgeStopsThePlayerAtTheEndOfTheLawn) {
    struct Leg {
        const char* side;
        float fromX, fromZ;  // on the lawn, facing the side
        float toX, toZ;      // well beyond the side
        float edge;          // the lawn's edge on the axis the walk crosses
        bool alongX;         // the walk crosses the edge along X (else along Z)
    };
    const Leg legs[] = {
        {"north", 0.0f, 1700.0f, 0.0f, 2600.0f, syn::kYardFloorEnd, false},
        // South of the arena and its zones, north of the hall's wall.
        {"east", 450.0f, 940.0f, 1600.0f, 940.0f, syn::kYardFloorHalf, true},
        // North of the west fight's zone, which the walks keep clear of.
        {"west", -600.0f, 1300.0f, -1600.0f, 1300.0f, -syn::kYardFloorHalf, true},
    };
    PlayedSession g;
    g.recording = false;
    ASSERT_TRUE(route::startInYard(g));
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.side);
        ASSERT_TRUE(g.walkTo(leg.fromX, leg.fromZ, 40.0f, 400));
        // Long enough to cross the edge and walk as far again beyond it.
        EXPECT_FALSE(g.walkTo(leg.toX, leg.toZ, 20.0f, 200)) << "the player got beyond the edge";
        const game::Perso* p = g.player();
        ASSERT_NE(p, nullptr);
        const float across = leg.alongX ? p->position[0] : p->position[2];
        EXPECT_LT(std::fabs(across), std::fabs(leg.edge)) << "stopped on the lawn";
        EXPECT_GT(std::fabs(across), std::fabs(leg.edge) - 60.0f) << "at its edge";
        EXPECT_NEAR(p->position[1], -syn::kHipHeight, 1.0f) << "standing on the lawn";
        // A moment later it still stands there: no fall starts at the hedge.
        g.steps(10);
        EXPECT_NEAR(g.player()->position[1], -syn::kHipHeight, 1.0f);
    }
}

}  // namespace
}  // namespace velmora::integration
