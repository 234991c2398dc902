#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// What the options screen and its draw hook share: the columns of an option record, the
// kinds of record, and the added texts of the enhancement pages. They live with the
// interface engine so that the hook can read a record without reaching the screens.

namespace velmora::game {

inline constexpr int kOptionColumnCount = 35;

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

// The text group of the added texts (engineOptionText).
inline constexpr std::int32_t kEngineTextGroup = 0x7E00;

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
