#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "tests/integration/played_session.h"

// The whole game a player plays on the synthetic installation, stage by stage, as input
// only: the steering reads where the player stands and which way it faces, as a player
// reads the screen. Each stage says whether it got where it was going; the end-to-end test
// checks what each one did to the game, the determinism test plays the same input again.
namespace velmora::integration {

namespace route {

namespace syn = testkit::synthetic;

// Walks from the start point toward +Z: up the step and the terrace, off its far edge,
// through the fountain zone and into the slanted wall.
inline constexpr int kWalkToWallSteps = 67;
// The dialogue's answers come on Enter, one press every kAnswerPause steps.
inline constexpr int kAnswerPause = 10;
// A point inside the guide's corner, short of the guide herself.
inline constexpr float kGuideCornerX = 850.0f;
inline constexpr float kGuideCornerZ = 0.0f;
// The centre line of the ledge's stairs and where the climb starts.
inline constexpr float kStairsZ = (syn::kLedgeZ0 + syn::kLedgeZ1) / 2.0f;
inline constexpr float kStairsFootX = syn::kLedgeStairX0 - 25.0f;
// In the yard, beyond the hall's floor end.
inline constexpr float kYardStandZ = 1000.0f;
// Inside the yard's pool.
inline constexpr float kPoolX = 1200.0f;
inline constexpr float kPoolZ = 1500.0f;

inline void settle(PlayedSession& g) { g.steps(5); }

inline void walkIntoWall(PlayedSession& g) { g.steps(kWalkToWallSteps, syn::kForwardInput); }

inline bool reachGuideCorner(PlayedSession& g) {
    g.walkTo(kGuideCornerX, kGuideCornerZ, 20.0f, 300);
    // The dialogue takes the player out of the walking mode as the zone starts it.
    return g.player() != nullptr && g.player()->mode != 1;
}

// Presses Enter every kAnswerPause steps until the dialogue ends: the line, then the first
// answer, then the second entry's line and its answer.
inline bool answerDialogue(PlayedSession& g) {
    for (int i = 0; i < 300; ++i) {
        if (g.s().dialogue.dialog == nullptr) return true;
        g.step(i % kAnswerPause == kAnswerPause - 1 ? syn::kConfirmInput : 0);
    }
    return false;
}

// Over to the stairs, up them and off the top.
inline bool climbAndFallOffLedge(PlayedSession& g, float& highest) {
    if (!g.walkTo(600.0f, -700.0f, 30.0f, 300)) return false;
    if (!g.walkTo(kStairsFootX, -800.0f, 20.0f, 300)) return false;
    if (!g.walkTo(kStairsFootX, kStairsZ, 10.0f, 300)) return false;
    if (!g.face(270.0f, 200)) return false;
    highest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        g.walkTo(syn::kLedgeEndX + 200.0f, kStairsZ, 10.0f, 1);
        highest = std::min(highest, g.player()->position[1]);
        if (g.player()->position[0] > syn::kLedgeEndX + 40.0f) break;
    }
    // The fall, until the player stands on the floor again.
    for (int i = 0; i < 90 && g.player()->position[1] < -0.5f; ++i) g.step(0);
    g.steps(5);
    return true;
}

// Through the yard door and across the end of the hall's floor into the yard.
inline bool walkIntoYard(PlayedSession& g) {
    if (!g.walkTo(-500.0f, 300.0f, 30.0f, 300)) return false;
    if (!g.walkTo(0.0f, 600.0f, 30.0f, 300)) return false;
    const bool reached = g.walkTo(0.0f, kYardStandZ, 30.0f, 300);
    g.steps(5);
    return reached;
}

inline bool walkIntoPool(PlayedSession& g) {
    g.walkTo(kPoolX, kPoolZ, 30.0f, 300);
    g.steps(10);
    return g.player() != nullptr && g.player()->position[0] > syn::kPoolX0;
}

// Where wandering stays: a square around a centre, away from the floors' open edges.
struct Ground {
    float x = 0.0f;
    float z = 0.0f;
    float half = 700.0f;
};
inline constexpr Ground kHallGround{0.0f, 0.0f, 700.0f};
inline constexpr Ground kYardGround{0.0f, 1450.0f, 450.0f};

// A stretch of aimless play: walking and turning in bursts, with the mouse moved now and
// then, and heading back toward the middle whenever the player strays out of `ground`;
// `seed` picks the bursts (its own generator: the game's random draws stay the game's).
inline void wander(PlayedSession& g, int steps, std::uint32_t seed, const Ground& ground = kHallGround) {
    static constexpr std::uint32_t kWords[] = {0,
                                               syn::kForwardInput,
                                               syn::kTurnLeftInput,
                                               syn::kTurnRightInput,
                                               syn::kForwardInput | syn::kTurnLeftInput,
                                               syn::kForwardInput | syn::kTurnRightInput,
                                               syn::kConfirmInput,
                                               syn::kBackInput};
    std::uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    int done = 0;
    while (done < steps) {
        const std::uint32_t word = kWords[next() % std::size(kWords)];
        const int length = 5 + static_cast<int>(next() % 40);
        const auto dx = static_cast<std::int32_t>(next() % 9) - 4;
        for (int i = 0; i < length && done < steps; ++i, ++done) {
            const game::Perso* p = g.player();
            std::uint32_t now = word;
            if (p != nullptr && (std::fabs(p->position[0] - ground.x) > ground.half ||
                                 std::fabs(p->position[2] - ground.z) > ground.half)) {
                now = PlayedSession::steer(
                    PlayedSession::headingToward(ground.x - p->position[0], ground.z - p->position[2]) - p->heading);
            }
            g.step(now, i == 0 ? dx : 0, 0);
        }
    }
}

}  // namespace route

}  // namespace velmora::integration
