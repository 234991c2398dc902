#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velmora::game::ui {

inline constexpr std::int32_t kUiSoundNameCount = 45;

// One row of the interface sound table: a sound number and the name of its file
// "I2D/sounds/" + name + ".wav". The number equals the row index.
struct UiSoundName {
    std::uint32_t id = 0;
    std::string_view name;
};

inline constexpr std::array<UiSoundName, static_cast<std::size_t>(kUiSoundNameCount)> kUiSoundNameRows{{
    {0, "men001"},
    {1, "men002"},
    {2, "men003"},
    {3, "pause"},
    {4, "savgrd"},
    {5, "SNK001"},
    {6, "SNK002"},
    {7, "SNK003"},
    {8, "SNK005"},
    {9, "SNK006"},
    {10, "SNK007"},
    {11, "SNK008"},
    {12, "SNK009"},
    {13, "SNK012"},
    {14, "VID001"},
    {15, "VID002"},
    {16, "achat"},
    {17, "vente"},
    {18, "SNK004"},
    {19, "arc001"},
    {20, "arc002"},
    {21, "arc003"},
    {22, "arc007"},
    {23, "arc008"},
    {24, "FS001"},
    {25, "FS002"},
    {26, "FS003"},
    {27, "asc001"},
    {28, "asc002"},
    {29, "asc003"},
    {30, "den001"},
    {31, "den002"},
    {32, "den003"},
    {33, "den004"},
    {34, "den005"},
    {35, "gan001"},
    {36, "gan002"},
    {37, "gan003"},
    {38, "gan004"},
    {39, "gan005"},
    {40, "gan006"},
    {41, "xach001"},
    {42, "xach002"},
    {43, "xach003"},
    {44, "xach004"},
}};

inline constexpr std::span<const UiSoundName> kUiSoundNames{kUiSoundNameRows};

}  // namespace velmora::game::ui
