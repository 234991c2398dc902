#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace velmora::game::ui {

// One row of the interface sound table: a sound id and the name of its file
// "I2D/sounds/" + name + ".wav".
struct UiSoundName {
    std::uint32_t id = 0;
    std::string_view name;
};

// The interface sound table (ids 0 to 44). Placeholder awaiting the interface engine,
// which owns the table and brings its 45 rows; until then it has none, so every interface
// sound id finds no name and is skipped.
inline constexpr std::span<const UiSoundName> kUiSoundNames{};

}  // namespace velmora::game::ui
