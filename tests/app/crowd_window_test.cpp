// The yard's passers-by in the game view's window: the same walk at the same step with the
// crowd at its default density and at density 0 (no passers), so that what differs is the
// passers and their shadows.

#include "tests/app/yard_window.h"

namespace velmora::debug {
namespace {

using yard_window::Picture;
using yard_window::YardWindow;

TEST_F(YardWindow, PassersAndTheirShadowsStandWhereThePassersWalk) {
    const auto shootAt = [&](std::uint32_t density, Picture& out, int& passers, std::size_t& shadows) {
        GameView view;
        ASSERT_TRUE(open(view, static_cast<std::uint8_t>(density))) << view.statusText;
        ASSERT_TRUE(yard_window::walkIntoYard(view, 1050.0f));
        // Face the passers' loop and let them walk a while.
        for (int i = 0; i < 90; ++i) {
            const float heading = view.session->persos.player()->heading;
            yard_window::hold(view, testkit::steerInput(0.0f - heading) & ~yard_window::syn::kForwardInput);
        }
        passers = view.session->crowd->passerCount();
        // Shadows are placed for passers the last frame drew: a first picture draws them,
        // the next step places their shadows, the second picture shows both.
        const std::filesystem::path path = dir.path() / ("crowd" + std::to_string(density) + ".bmp");
        ASSERT_TRUE(yard_window::shoot(view, path, out)) << view.lastError();
        yard_window::hold(view, 0);
        shadows = view.session->crowd->renderShadows().size();
        ASSERT_TRUE(yard_window::shoot(view, path, out)) << view.lastError();
        view.shutdown();
    };
    Picture crowd;
    Picture sparse;
    int many = 0;
    int few = 0;
    std::size_t manyShadows = 0;
    std::size_t fewShadows = 0;
    shootAt(3, crowd, many, manyShadows);
    shootAt(0, sparse, few, fewShadows);
    // Density 0 spaces the passers five times the path file's spacing, 3 twice.
    ASSERT_GT(few, 0);
    ASSERT_GT(many, 2 * few);
    ASSERT_EQ(crowd.pixels.size(), sparse.pixels.size());
    // The passers stand on the ground, under the horizon: figures there that the sparser
    // crowd does not show, and (the same walk, the same step) few the other way round.
    int more = 0;
    int fewer = 0;
    for (std::uint32_t y = 150; y < 480; ++y) {
        for (std::uint32_t x = 0; x < 640; ++x) {
            const bool a = yard_window::figure(crowd.at(x, y));
            const bool b = yard_window::figure(sparse.at(x, y));
            more += a && !b ? 1 : 0;
            fewer += b && !a ? 1 : 0;
        }
    }
    EXPECT_GT(more, 2000);
    EXPECT_LT(fewer, more / 2);
    // Each drawn passer hands the renderer its shadow.
    EXPECT_GE(manyShadows, 3u);
    EXPECT_GT(manyShadows, fewShadows);
}

}  // namespace
}  // namespace velmora::debug
