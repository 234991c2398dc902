#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The options screen's data: the option records, the pages that show them and the added
// texts of the enhancement pages.

namespace velmora::game {

inline constexpr int kOptionColumnCount = 35;
inline constexpr int kGameOptionRecordCount = 74;
inline constexpr int kOptionRecordCount = 94;

// Columns of an option record; the draw hook reads them by number.
inline constexpr int kOptionKind = 0;
inline constexpr int kOptionValueCount = 1;
inline constexpr int kOptionCurrent = 2;
inline constexpr int kOptionApplyId = 3;
inline constexpr int kOptionReadId = 4;
inline constexpr int kOptionLabelText = 6;
inline constexpr int kOptionLabelGroup = 7;
inline constexpr int kOptionValueText = 13;   // 13 to 17
inline constexpr int kOptionValueGroup = 18;  // 18 to 22
inline constexpr int kOptionValue = 23;       // 23 to 27
inline constexpr int kOptionAction = 28;
inline constexpr int kOptionState = 33;
inline constexpr int kOptionNextRow = 34;

// Binding records keep their configuration and codes in the value columns.
inline constexpr int kOptionBindingConfig = 23;
inline constexpr int kOptionKeyboardCode = 24;
inline constexpr int kOptionJoystickCode = 25;
inline constexpr int kOptionMouseCode = 26;

inline constexpr int kOptionMaxValues = 5;

enum OptionKind : std::int32_t {
    kOptionChoice = 0,
    kOptionSlider = 1,
    kOptionTitle = 2,
    kOptionBinding = 3,
    kOptionList = 4,
    kOptionRestoreDefaults = 5,
    kOptionBack = 6,
};

// State bits.
inline constexpr std::int32_t kOptionPending = 0x1;
inline constexpr std::int32_t kOptionApplyAtOnce = 0x2;

// The text group of the added texts (engineOptionText).
inline constexpr std::int32_t kEngineTextGroup = 0x7E00;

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

enum class GameLanguage : std::int32_t { English = 0, French = 1 };

inline constexpr int kEngineTextCount = 29;
extern const std::array<std::string_view, kEngineTextCount> kEngineTextsFrench;   // UTF-8
extern const std::array<std::string_view, kEngineTextCount> kEngineTextsEnglish;  // UTF-8

// Added text n in Windows-1252, the encoding of the game's own texts; empty outside 0 to 28.
std::string engineOptionText(int n, GameLanguage language);

// French when the game's first interface line is "Vidéo" (Windows-1252), else English: the
// added texts follow the language of the installed game.
GameLanguage optionsTextLanguage(const std::string& label);

}  // namespace velmora::game
