#pragma once

#include <cstdint>

#include "formats/opt.h"

namespace velmora::testkit {

// The yard's walk: a loop of two straight paths joined by two lanes, on the yard's floor
// (height 0, y grows downward) between x -400 and 400 and z 1200 and 1600.
//
// Node 0 runs from (-400, 0, 1200) along +x in four points of 200; lane 0 takes its end
// north through one delta (0, 0, 200) to node 1, which runs back from (400, 0, 1600) along
// -x in four points of 200; lane 1 takes its end south through (0, 0, -200) to node 0.
// Lane 0 carries lock group 0 (a crossing whose only member is itself): one object at a
// time walks its first stretch. Node 1's second point (its path's point 2) holds event 0,
// 40 inches south of where that segment starts, facing 90 degrees, played once more after
// the first time (loops 1) with the animation id kYardEventAnimation.
inline constexpr std::uint16_t kYardEventAnimation = 7;
inline constexpr std::uint32_t kYardPasserSpacing = 2;  // x 39 inches, times (5 - density)

inline formats::OptFile yardPaths() {
    formats::OptFile f;
    f.header = {0, 2, kYardPasserSpacing, 0};
    f.nodes = {{{-400.0f, 0.0f, 1200.0f}, 0, 0, 1, 4}, {{400.0f, 0.0f, 1600.0f}, 4, 1, 1, 4}};
    for (int i = 0; i < 4; ++i) f.points.push_back({{200.0f, 0.0f, 0.0f}, 0xFFFF});
    for (int i = 0; i < 4; ++i) f.points.push_back({{-200.0f, 0.0f, 0.0f}, static_cast<std::uint16_t>(i == 1 ? 0 : 0xFFFF)});
    f.events = {{{0.0f, 0.0f, -40.0f}, 90.0f, kYardEventAnimation, 1, 0}};
    f.lanes = {{1, 0, 0, 1, 0}, {0, 1, -1, 1, 0}};
    f.deltas = {{{0.0f, 0.0f, 200.0f}, -1, 0}, {{0.0f, 0.0f, -200.0f}, -1, 0}};
    f.pairs = {{0, 1, 0}};
    f.indices = {0};
    return f;
}

// The yard's traffic: the same file with two traffic nodes after the passers' (nodes 2 and
// 3), kYardTrafficHeight above the floor beyond the passers' loop. Node 2 runs from
// (-700, h, kYardTrafficNear) along +x in four points of 350; lane 2 takes its end through
// one delta (0, 0, 100) and on to node 3, which runs back from (700, h, kYardTrafficFar)
// along -x in four points of 350; lane 3 takes its end back through (0, 0, -100) to node 2.
// Objects stand kYardTrafficSpacing x 39 inches apart.
inline constexpr float kYardTrafficHeight = -40.0f;
inline constexpr float kYardTrafficNear = 1750.0f;
inline constexpr float kYardTrafficFar = 1950.0f;
inline constexpr float kYardTrafficHalf = 700.0f;
inline constexpr std::uint32_t kYardTrafficSpacing = 5;

inline formats::OptFile yardTrafficPaths() {
    formats::OptFile f = yardPaths();
    f.header.trafficSpacing = kYardTrafficSpacing;
    f.nodes.push_back({{-kYardTrafficHalf, kYardTrafficHeight, kYardTrafficNear}, 8, 2, 1, 4});
    f.nodes.push_back({{kYardTrafficHalf, kYardTrafficHeight, kYardTrafficFar}, 12, 3, 1, 4});
    for (int i = 0; i < 4; ++i) f.points.push_back({{350.0f, 0.0f, 0.0f}, 0xFFFF});
    for (int i = 0; i < 4; ++i) f.points.push_back({{-350.0f, 0.0f, 0.0f}, 0xFFFF});
    f.lanes.push_back({3, 2, -1, 1, 0});
    f.lanes.push_back({2, 3, -1, 1, 0});
    f.deltas.push_back({{0.0f, 0.0f, 100.0f}, -1, 0});
    f.deltas.push_back({{0.0f, 0.0f, -100.0f}, -1, 0});
    return f;
}

}  // namespace velmora::testkit
