#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "game/combat/shooter.h"
#include "game/session/session_digest.h"
#include "tests/integration/game_route.h"

// A long run across the whole synthetic game, played as input only: into the yard past
// its crowd, the arena's two fights on the yard's east side (the standing target, then the
// enemy who comes over the map), then laps between the hall and the yard with aimless play
// in each until the wanted number of steps. The long replay checks (the benchmark binary's
// and CI's) play it once, recorded, then replay its input.
namespace velmora::integration {

namespace tour {

namespace syn = testkit::synthetic;

// Steps of aimless play in each area per lap.
inline constexpr int kWanderPerArea = 3000;
// A walk between the areas takes fewer steps than this: below it, the tour spends what is
// left wandering where it stands, so that it ends on the exact step asked for.
inline constexpr int kStageReserve = 1200;
inline constexpr int kFightLimit = 400;
inline constexpr int kEnemyFightLimit = 1500;
// The yard's side of the way between the areas, clear of the crowd's loop and the pool.
inline constexpr float kYardSideZ = 1050.0f;
// In the hall, short of the yard door's zone.
inline constexpr float kHallSideZ = 500.0f;

using route::aimChange;
using route::mouseFor;
using route::slotOf;

// What the tour got done, for the checks to hold it to.
struct Outcome {
    bool reachedYard = false;
    bool fightStarted = false;
    bool fightWon = false;
    bool enemyFightStarted = false;
    bool enemyFightWon = false;
    int fightSteps = 0;  // steps played in shooting mode
    int laps = 0;
    int failedWalks = 0;
};

inline std::size_t played(const PlayedSession& g) { return g.inputs.size(); }

// Into the arena zone from the hall's side, and the standing target shot down with the
// mouse's aim and the fire key; true once its fall has ended the fight.
inline bool fightInArena(PlayedSession& g, Outcome& out) {
    game::GameSession& s = g.s();
    if (!route::enterArena(g)) return false;
    out.fightStarted = true;
    for (int i = 0; i < kFightLimit && s.shooter.active && g.player() != nullptr; ++i, ++out.fightSteps) {
        const float change = aimChange(s, syn::kTargetPoint.x, syn::kTargetPoint.z);
        g.step(std::fabs(change) <= 1.0f ? syn::kFireInput : 0u, mouseFor(s, change), 0);
    }
    g.steps(10);
    return !s.shooter.active;
}

// Into the enemy zone from the east; true once its fight has started.
inline bool enterEnemyZone(PlayedSession& g, Outcome& out) {
    const float east = syn::kEnemyZonePoint.x + 175.0f;
    if (!g.walkTo(east, 960.0f, 15.0f, 400) || !g.walkTo(east, syn::kEnemyZonePoint.z, 15.0f, 400)) return false;
    g.walkTo(syn::kEnemyZonePoint.x, syn::kEnemyZonePoint.z, 5.0f, 200);
    out.enemyFightStarted = g.s().shooter.active;
    return out.enemyFightStarted;
}

// The enemy's fight: every step turning toward the enemy with the mouse, and once it has
// struck, firing every fourth step whenever the aim is on it; true once its fall has
// ended the fight.
inline bool fightEnemy(PlayedSession& g, Outcome& out) {
    game::GameSession& s = g.s();
    if (!enterEnemyZone(g, out)) return false;
    const std::int32_t player = s.persos.playerSlot;
    const std::int32_t enemy = slotOf(s, syn::kEnemyId);
    if (enemy < 0 || player < 0) return false;
    const int healthBefore = s.shooter.slots[static_cast<std::size_t>(player)].health;
    for (int i = 0; i < kEnemyFightLimit && s.shooter.active && g.player() != nullptr; ++i, ++out.fightSteps) {
        const auto& at = s.persos.persos[static_cast<std::size_t>(enemy)].position;
        const float change = aimChange(s, at[0], at[2]);
        const bool struck = s.shooter.slots[static_cast<std::size_t>(player)].health < healthBefore;
        g.step(struck && i % 4 == 0 && std::fabs(change) <= 2.0f ? syn::kFireInput : 0u, mouseFor(s, change), 0);
    }
    g.steps(10);
    return !s.shooter.active;
}

// Back over the floor's end into the hall, and on to its middle.
inline bool walkIntoHall(PlayedSession& g) {
    if (!g.walkTo(0.0f, kYardSideZ, 30.0f, 300)) return false;
    if (!g.walkTo(0.0f, kHallSideZ, 30.0f, 300)) return false;
    const bool reached = g.walkTo(0.0f, 0.0f, 30.0f, 300);
    g.steps(5);
    return reached;
}

// The game's clock moves a thirtieth of a second a step, as in the program.
inline constexpr std::uint32_t kStepMs = 33;

// Plays the tour for exactly `steps` steps from a new game.
inline Outcome play(PlayedSession& g, std::size_t steps) {
    Outcome out;
    g.stepMs = kStepMs;
    g.s().start();
    route::settle(g);
    const auto left = [&] { return steps > played(g) ? steps - played(g) : std::size_t{0}; };
    std::uint32_t seed = 0x70C0u;
    if (left() > kStageReserve) {
        out.reachedYard = route::walkIntoYard(g);
        if (out.reachedYard && left() > kStageReserve) out.fightWon = fightInArena(g, out);
        if (out.fightWon && left() > kStageReserve + kEnemyFightLimit) out.enemyFightWon = fightEnemy(g, out);
    }
    bool inYard = out.reachedYard;
    while (left() > kStageReserve) {
        const int wander = static_cast<int>(std::min<std::size_t>(kWanderPerArea, left() - kStageReserve));
        route::wander(g, wander, seed++, inYard ? route::kYardGround : route::kHallGround);
        if (left() <= kStageReserve) break;
        const bool walked = inYard ? walkIntoHall(g) : route::walkIntoYard(g);
        if (!walked) ++out.failedWalks;
        inYard = !inYard;
        if (!inYard) ++out.laps;
    }
    route::wander(g, static_cast<int>(left()), seed, inYard ? route::kYardGround : route::kHallGround);
    return out;
}

// How often each of the digest's fields changed from one step to the next, and how often
// the active area changed.
struct Coverage {
    std::array<std::size_t, game::SessionDigest::kFieldCount> changes{};
    std::size_t areaSwitches = 0;

    std::size_t of(std::string_view field) const {
        for (std::size_t i = 0; i < game::SessionDigest::kFieldCount; ++i) {
            if (game::SessionDigest::kFieldNames[i] == field) return changes[i];
        }
        return 0;
    }
};

inline Coverage coverage(std::span<const game::SessionDigest> digests) {
    Coverage c;
    for (std::size_t n = 1; n < digests.size(); ++n) {
        const auto before = digests[n - 1].values();
        const auto now = digests[n].values();
        for (std::size_t i = 0; i < now.size(); ++i) c.changes[i] += before[i] != now[i] ? 1 : 0;
        c.areaSwitches += digests[n - 1].area != digests[n].area ? 1 : 0;
    }
    return c;
}

}  // namespace tour

}  // namespace velmora::integration
