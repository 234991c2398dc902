/*
 * Reported sizes pass one filter (minimum 640 x 480, maxima only when both are positive) and a
 * duplicate check that keeps first-seen order; the built-in list is tried only when nothing
 * passed. The survivors are ordered by area, then width, and each becomes a 32-bit mode.
 */
#include "game/screens/display_modes.h"

#include <algorithm>
#include <array>

namespace velmora::game {

namespace {

// These go through the same filter, so maxima below 640 x 480 leave the result empty.
constexpr std::array<std::pair<int, int>, 7> kBuiltInSizes{{
    {640, 480},
    {800, 600},
    {1024, 768},
    {1280, 720},
    {1280, 960},
    {1600, 900},
    {1920, 1080},
}};

}  // namespace

std::vector<OptionsScreen::Host::DisplayMode> selectDisplayModes(const std::vector<std::pair<int, int>>& sizes, int maxWidth,
                                            int maxHeight) {
    const bool bounded = maxWidth > 0 && maxHeight > 0;
    auto acceptable = [&](const std::pair<int, int>& s) {
        return s.first >= 640 && s.second >= 480 && (!bounded || (s.first <= maxWidth && s.second <= maxHeight));
    };
    std::vector<std::pair<int, int>> taken;
    auto take = [&](const std::pair<int, int>& s) {
        if (acceptable(s) && std::find(taken.begin(), taken.end(), s) == taken.end()) taken.push_back(s);
    };
    for (const auto& s : sizes) take(s);
    if (taken.empty()) {
        for (const auto& s : kBuiltInSizes) take(s);
    }
    // Areas in 64 bits: two reported sides near the int limit must not overflow.
    std::stable_sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) {
        const long long areaA = static_cast<long long>(a.first) * a.second;
        const long long areaB = static_cast<long long>(b.first) * b.second;
        if (areaA != areaB) return areaA < areaB;
        // Equal areas fall back to width: 960 x 640 and 1024 x 600 both give 614400, so 960 x 640
        // comes first.
        return a.first < b.first;
    });
    std::vector<OptionsScreen::Host::DisplayMode> modes;
    modes.reserve(taken.size());
    // The depth is always 32, whatever the host reported.
    for (const auto& s : taken) modes.push_back(OptionsScreen::Host::DisplayMode{s.first, s.second, 32});
    return modes;
}

}  // namespace velmora::game
