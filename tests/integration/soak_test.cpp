// A long headless run of aimless play: no sanitizer error, no session error, and the heap
// the game holds stays flat from the start of the run to its end (both printed). The full
// 100,000 steps take a few seconds under the sanitizers; the VELMORA_SOAK_STEPS environment
// variable asks for another length.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/integration/game_route.h"
#include "tests/integration/heap_usage.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;

constexpr long kDefaultSteps = 100000;
constexpr long kMaxSteps = 10000000;
constexpr int kWarmUpSteps = 2000;
constexpr int kBurst = 1000;
// Growth allowed over the second half of the run: the error lists keep each distinct text
// once and the pools are sized at load, so the heap should not grow at all; a byte a step
// left behind would add up to far more than this over 50,000 steps.
constexpr long long kAllowedGrowth = 1024;
// The yard door loads the yard beside the hall, and the yard keeps what it loads from then
// on (its crowd's records, its fight's characters and banks, its catalogue): a one-time
// cost, not growth, so the first half is measured from the end of the burst that first
// passed the door. What may still come for the first time after that (a zone entered, a
// screen shown) keeps a little.
constexpr long long kFirstTimeGrowth = 64 * 1024;

long soakSteps() {
    const char* text = std::getenv("VELMORA_SOAK_STEPS");
    if (text == nullptr || *text == '\0') return kDefaultSteps;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < kWarmUpSteps || n > kMaxSteps) return kDefaultSteps;
    return n;
}

TEST(GameSoak, WanderingForManyStepsKeepsTheHeapFlatAndReportsNoError) {
    const long steps = soakSteps();
    PlayedSession g;
    g.recording = false;
    g.s().start();
    // Into the running game first: area, characters, pools and caches are all in place.
    route::wander(g, kWarmUpSteps, 0xC0FFEEu);
    ASSERT_NE(g.player(), nullptr);
    const auto placed = g.player()->position;
    const std::size_t warm = liveHeapBytes();
    std::size_t start = warm;
    bool yardLoaded = route::variable(g, syn::kYardDoorVar) == syn::kYardDoorValue;
    const auto began = std::chrono::steady_clock::now();
    std::uint32_t seed = 1;
    std::size_t middle = start;
    for (long done = kWarmUpSteps; done < steps; done += kBurst) {
        route::wander(g, static_cast<int>(std::min<long>(kBurst, steps - done)), seed++);
        if (!yardLoaded && done < steps / 2 && route::variable(g, syn::kYardDoorVar) == syn::kYardDoorValue) {
            yardLoaded = true;
            start = liveHeapBytes();
            std::printf("soak: the yard door first passed by step %ld, live heap %+lld since warm-up\n",
                        done + kBurst, static_cast<long long>(start) - static_cast<long long>(warm));
        }
        if (done + kBurst >= steps / 2 && done < steps / 2) middle = liveHeapBytes();
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::size_t end = liveHeapBytes();
    const auto grown = [](std::size_t from, std::size_t to) {
        return static_cast<long long>(to) - static_cast<long long>(from);
    };
    std::printf("soak: %ld steps in %.1f s; live heap %zu bytes after the yard's first load, %zu half-way (%+lld), %zu at the end "
                "(%+lld)\n",
                steps, seconds, start, middle, grown(start, middle), end, grown(middle, end));
    // What happens for the first time (a zone entered, an area shown) may keep a little;
    // once the wandering has been everywhere, nothing may be added any more.
    EXPECT_LE(grown(start, middle), kFirstTimeGrowth);
    EXPECT_LE(grown(middle, end), kAllowedGrowth);
    EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
    ASSERT_NE(g.player(), nullptr);
    EXPECT_NE(g.player()->position, placed);  // the player got about, it did not stand stuck
}

}  // namespace
}  // namespace velmora::integration
