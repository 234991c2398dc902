#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/result.h"

namespace velmora::game {

// The default input binding tables: 14 actions for each of four configurations, the code of configuration c
// and action a at entry a + 14 c. Key codes are those of the key-name table.
inline constexpr std::array<std::int32_t, 56> kDefaultKeyboardBindings{
    203, 205, 200, 208, 28,  57,  0,   38,  0,  0,  157, 54,  0,   15, 203, 205, 200, 208, 28,
    157, 0,   38,  0,   0,   0,   54,  0,   0,  75, 77,  200, 208, 54, 57,  157, 0,   28,  72,
    203, 205, 80,  56,  203, 205, 200, 208, 16, 17, 30,  31,  0,   0,  211, 207, 0,   0};

inline constexpr std::array<std::int32_t, 56> kDefaultMouseBindings{
    0, 0, 0, 0, 0,  0,  0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 12, 13, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0};

inline constexpr std::array<std::int32_t, 56> kBrelvicJoystickBindings{
    0, 0, 4, 4, 48, 49, 0,  50, 0,  0,  58, 59, 0,  51, 0, 0, 4, 4, 48, 49, 0,  0,  0, 0, 0,  59, 0, 0,
    0, 0, 4, 4, 50, 49, 56, 0,  48, 53, 58, 59, 52, 51, 0, 0, 4, 4, 50, 51, 48, 49, 0, 0, 58, 59, 0, 0};

// One entry of a best-time table; in use when the first byte of the name is not 0.
struct BestTimeEntry {
    std::array<std::uint8_t, 32> name{};  // NUL-padded, Windows-1252
    std::int32_t time = 0;
    bool inUse() const { return name[0] != 0; }
    bool operator==(const BestTimeEntry&) const = default;
};

// Kept in ascending order of time among the used entries, which come first.
using BestTimeTable = std::array<BestTimeEntry, 5>;

// The settings header at the start of the saved-games file (IAM/GAMES), in memory. The options rows named
// below are those of the options screen, which gives each field's choices. The header bytes the fields do not
// cover are kept in `storedHeader` and written back unchanged.
struct GameSettings {
    static constexpr std::size_t kHeaderSize = 3496;
    static constexpr std::uint32_t kVersionWithDevice = 0x10001;  // the version written
    static constexpr std::uint32_t kVersionWithoutDevice = 0x10000;
    static constexpr int kBindingCount = 56;
    static constexpr int kBestTimeTableCount = 4;

    std::uint16_t displayWidth = 0;   // 0 when not chosen
    std::uint16_t displayHeight = 0;  // 0 when not chosen
    std::uint32_t viewDistance = 150;
    std::int8_t displayOptionRow4 = 1;
    std::int8_t displayOptionRow5 = 1;  // the shadow switch
    std::int32_t soundLevel1 = 0;       // attenuations 0 to 100; the first is the voice level
    std::int32_t soundLevel2 = 0;
    std::int32_t soundLevel3 = 0;
    std::int8_t sound3d = 1;
    std::int8_t gameOptionRow15 = 1;
    std::int16_t gameOptionRow16 = 1;
    std::int16_t gameOptionRow17 = 1;
    std::int8_t gameOptionRow18 = 1;
    std::int16_t controlOptionRow23 = 20;
    std::int16_t controlOptionRow24 = 15;
    std::int8_t controlOptionRow25 = 0;
    std::int8_t controlOptionRow27 = 0;
    std::uint8_t graphicsDevice = 0;      // present from version 0x10001 on
    std::uint8_t graphicsDeviceNext = 0;  // the byte after it, likewise
    std::int8_t displayOptionRow6 = 3;    // the crowd's passer density
    std::int8_t displayOptionRow7 = 2;
    // In memory the joystick table comes before the mouse table; in the header it follows it.
    std::array<std::int32_t, 56> keyboardBindings = kDefaultKeyboardBindings;
    std::array<std::int32_t, 56> joystickBindings = kBrelvicJoystickBindings;
    std::array<std::int32_t, 56> mouseBindings = kDefaultMouseBindings;
    std::array<BestTimeTable, 4> bestTimes{};
    std::vector<std::uint8_t> storedHeader;  // the header read; empty for default settings

    // Reads the first kHeaderSize bytes of `bytes`; field values are taken as stored.
    static Result<GameSettings> fromHeader(std::span<const std::uint8_t> bytes);

    // The kHeaderSize header bytes, always of version 0x10001.
    std::vector<std::uint8_t> toHeader() const;

    // Enters a time into best-time table `table` (0 to 3) after any equal stored times. False, changing
    // nothing, for another table number, an empty name or a time that does not make the table.
    bool insertBestTime(int table, const std::array<std::uint8_t, 32>& name, int time);

    // For settings that did not come from `stored` (a saved-games file that appeared after they
    // were set up): every field still as in `base` takes `stored`'s value, so only what the
    // player changed since stays; a binding configuration (14 actions) goes whole, so no key
    // ends up bound twice. The header bytes no field covers are `stored`'s. Best times are
    // left to mergeBestTimes.
    void takeUnchangedFrom(const GameSettings& base, const GameSettings& stored);

    // Adds the used entries of `stored`'s tables that these lack (each counted: an entry held
    // twice is kept twice), best first, a stored time after equal ones here as insertBestTime
    // orders them; each table keeps its five best.
    void mergeBestTimes(const std::array<BestTimeTable, 4>& stored);

    bool operator==(const GameSettings&) const = default;
};

}  // namespace velmora::game
