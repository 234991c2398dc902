#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/ui/option_fields.h"

// The options screen's data: the option records and the pages that show them. The record
// columns and the added texts are in game/ui/option_fields.h.

namespace velmora::game {

inline constexpr int kGameOptionRecordCount = 74;
inline constexpr int kOptionRecordCount = 94;

// State bits.
inline constexpr std::int32_t kOptionPending = 0x1;
inline constexpr std::int32_t kOptionApplyAtOnce = 0x2;

struct OptionRecord {
    std::array<std::int32_t, kOptionColumnCount> columns{};

    constexpr std::int32_t& operator[](int column) { return columns[static_cast<std::size_t>(column)]; }
    constexpr std::int32_t operator[](int column) const { return columns[static_cast<std::size_t>(column)]; }
    bool operator==(const OptionRecord&) const = default;
};

// The game's 74 rows, then the 20 rows of the enhancement pages (records 74 to 93).
extern const std::array<OptionRecord, kGameOptionRecordCount> kOptionRecordDefs;
extern const std::array<OptionRecord, kOptionRecordCount - kGameOptionRecordCount> kAddedOptionRecordDefs;

// One page of the options screen: its class and what its sixteen entry positions show.
struct OptionPageSlot {
    std::int32_t record = -1;  // -1: an empty position
    std::uint32_t target = 0;  // the class the entry leads to; 0 none
};
struct OptionPage {
    std::uint32_t pageClass = 0;
    std::array<OptionPageSlot, 16> slots{};
};
inline constexpr int kOptionPageCount = 15;
extern const std::array<OptionPage, kOptionPageCount> kPages;

// The positions of the binding pages that only the keyboard shows.
struct OptionModeSlot {
    std::uint32_t pageClass = 0;
    std::int32_t position = 0;
    std::int32_t record = 0;
};
extern const std::array<OptionModeSlot, 16> kModeSlots;

}  // namespace velmora::game
