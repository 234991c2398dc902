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

constexpr long kDefaultSteps = 100000;
constexpr long kMaxSteps = 10000000;
constexpr int kWarmUpSteps = 2000;
constexpr int kBurst = 1000;
// Growth allowed over the run: the error lists keep each distinct text once and the pools
// are sized at load, so the heap should not grow at all; a byte a step left behind would
// add up to far more than this over the run.
constexpr long long kAllowedGrowth = 4 * 1024;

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
    const std::size_t start = liveHeapBytes();
    const auto began = std::chrono::steady_clock::now();
    std::uint32_t seed = 1;
    for (long done = kWarmUpSteps; done < steps; done += kBurst) {
        route::wander(g, static_cast<int>(std::min<long>(kBurst, steps - done)), seed++);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::size_t end = liveHeapBytes();
    std::printf("soak: %ld steps in %.1f s; live heap %zu bytes after warm-up, %zu bytes at the end (%+lld)\n", steps,
                seconds, start, end, static_cast<long long>(end) - static_cast<long long>(start));
    EXPECT_LE(static_cast<long long>(end) - static_cast<long long>(start), kAllowedGrowth);
    EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
    ASSERT_NE(g.player(), nullptr);
    EXPECT_NE(g.player()->position, placed);  // the player got about, it did not stand stuck
}

}  // namespace
}  // namespace velmora::integration
