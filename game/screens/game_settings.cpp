/*
 * Converts the settings header of the saved-games file between its little-endian byte layout and
 * the GameSettings fields, and reconciles settings and best-time tables. fromHeader checks the
 * length, signature and version, keeps a copy of the first kHeaderSize bytes in storedHeader and
 * decodes each field from a fixed offset. toHeader starts from that copy, zero-filled when empty,
 * and writes every field back at the same offsets, always under the device version. insertBestTime
 * and mergeBestTimes keep each best-time table with its used entries first in ascending time, and
 * takeUnchangedFrom folds a later-read file into settings edited without it.
 */
#include "game/screens/game_settings.h"

#include <algorithm>
#include <cstring>

#include "formats/le_bytes.h"

namespace velmora::game {
namespace {

// The first eight header bytes: fromHeader rejects data without them and toHeader always writes
// them.
constexpr char kSignature[8] = {'V', 'L', 'M', '_', 'S', 'A', 'V', 'E'};

// Field offsets in the header.
constexpr std::size_t kVersionAt = 8;
// Each binding table is 56 four-byte values, 224 bytes, so the tables follow one another: 52 + 224
// = 276, 276 + 224 = 500, 500 + 224 = 724.
constexpr std::size_t kKeyboardAt = 52;
constexpr std::size_t kMouseAt = 276;
constexpr std::size_t kJoystickAt = 500;
// Four tables of five 36-byte entries (a 32-byte name, then a 4-byte time) take 4 × 180 = 720
// bytes, ending at 724 + 720 = 1444, where the device bytes begin.
constexpr std::size_t kBestTimesAt = 724;
constexpr std::size_t kBestTimeTableBytes = 180;
constexpr std::size_t kBestTimeEntryBytes = 36;
// graphicsDevice is at 1444 and graphicsDeviceNext at 1445; display option rows 6 and 7 follow at
// 1446 and 1447.
constexpr std::size_t kDeviceAt = 1444;

// Writes through a header span whose size has been fixed at kHeaderSize, so every offset below is in range.
void putU16(std::uint8_t* p, std::uint16_t v) {
    // Low byte first, as the formats::le reads expect: 640 (0x0280) is stored as 0x80, 0x02.
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void putU32(std::uint8_t* p, std::uint32_t v) {
    // Byte i takes bits 8i to 8i + 7, so the lowest byte comes first.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Reinterprets the byte as signed, so 0xFF reads back as -1.
std::int8_t i8At(const std::uint8_t* p) { return static_cast<std::int8_t>(p[0]); }

void readTable(const std::uint8_t* h, std::size_t at, std::array<std::int32_t, 56>& table) {
    // Entry i is at at + 4i, so the 56 entries span 224 bytes.
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = formats::le::i32(h + at + 4 * i);
}
void writeTable(std::uint8_t* h, std::size_t at, const std::array<std::int32_t, 56>& table) {
    for (std::size_t i = 0; i < table.size(); ++i) putU32(h + at + 4 * i, static_cast<std::uint32_t>(table[i]));
}

// For table 1, entry 2: 724 + 180 × 1 + 36 × 2 = 976.
std::size_t bestTimeAt(std::size_t table, std::size_t entry) {
    return kBestTimesAt + kBestTimeTableBytes * table + kBestTimeEntryBytes * entry;
}

}  // namespace

Result<GameSettings> GameSettings::fromHeader(std::span<const std::uint8_t> bytes) {
    // Shorter input is rejected before any read; bytes past kHeaderSize are ignored.
    if (bytes.size() < kHeaderSize) return makeError("Settings: IAM\\GAMES header too short");
    if (std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
        return makeError("Settings: IAM\\GAMES lacks the VLM_SAVE signature");
    }
    GameSettings s;
    // The copy is decoded in place, and it also keeps the bytes no field covers (18-19, 43, 50-51
    // and everything past 1447) for toHeader.
    s.storedHeader.assign(bytes.begin(), bytes.begin() + kHeaderSize);
    const std::uint8_t* h = s.storedHeader.data();
    const std::uint32_t version = formats::le::u32(h + kVersionAt);
    // A valid signature with any other version is still rejected.
    if (version != kVersionWithoutDevice && version != kVersionWithDevice) {
        return makeError("Settings: unknown IAM\\GAMES header version");
    }
    s.displayWidth = formats::le::u16(h + 12);
    s.displayHeight = formats::le::u16(h + 14);
    s.displayOptionRow4 = i8At(h + 16);
    s.displayOptionRow5 = i8At(h + 17);
    s.viewDistance = formats::le::u32(h + 20);
    s.soundLevel1 = formats::le::i32(h + 24);
    s.soundLevel2 = formats::le::i32(h + 28);
    s.soundLevel3 = formats::le::i32(h + 32);
    s.sound3d = i8At(h + 36);
    s.gameOptionRow15 = i8At(h + 37);
    s.gameOptionRow16 = formats::le::i16(h + 38);
    s.gameOptionRow17 = formats::le::i16(h + 40);
    s.gameOptionRow18 = i8At(h + 42);
    s.controlOptionRow23 = formats::le::i16(h + 44);
    s.controlOptionRow24 = formats::le::i16(h + 46);
    s.controlOptionRow25 = i8At(h + 48);
    s.controlOptionRow27 = i8At(h + 49);
    readTable(h, kKeyboardAt, s.keyboardBindings);
    readTable(h, kMouseAt, s.mouseBindings);
    readTable(h, kJoystickAt, s.joystickBindings);
    // Names are copied raw, padding included; the time follows at +32.
    for (std::size_t t = 0; t < s.bestTimes.size(); ++t) {
        for (std::size_t k = 0; k < s.bestTimes[t].size(); ++k) {
            BestTimeEntry& e = s.bestTimes[t][k];
            const std::size_t at = bestTimeAt(t, k);
            std::memcpy(e.name.data(), h + at, e.name.size());
            e.time = formats::le::i32(h + at + 32);
        }
    }
    // The older header has no device bytes: whatever stands there is not a device index.
    s.graphicsDevice = version == kVersionWithDevice ? h[kDeviceAt] : 0;
    s.graphicsDeviceNext = version == kVersionWithDevice ? h[kDeviceAt + 1] : 0;
    // Unlike the device bytes, these two are read whatever the version.
    s.displayOptionRow6 = i8At(h + 1446);
    s.displayOptionRow7 = i8At(h + 1447);
    return s;
}

std::vector<std::uint8_t> GameSettings::toHeader() const {
    // Starting from the header read lets uncovered bytes round-trip; default settings have an
    // empty storedHeader.
    std::vector<std::uint8_t> header = storedHeader;
    // Pads with zeros only when shorter: a header from fromHeader is already exactly kHeaderSize.
    header.resize(kHeaderSize, 0);
    std::uint8_t* h = header.data();
    std::memcpy(h, kSignature, sizeof kSignature);
    // The device bytes are always written below, so an older-version header is upgraded on save.
    putU32(h + kVersionAt, kVersionWithDevice);
    putU16(h + 12, displayWidth);
    putU16(h + 14, displayHeight);
    // Signed values are stored as their two's-complement bits and read back by the signed reads in
    // fromHeader, so -1 becomes 0xFF and returns as -1.
    h[16] = static_cast<std::uint8_t>(displayOptionRow4);
    h[17] = static_cast<std::uint8_t>(displayOptionRow5);
    putU32(h + 20, viewDistance);
    putU32(h + 24, static_cast<std::uint32_t>(soundLevel1));
    putU32(h + 28, static_cast<std::uint32_t>(soundLevel2));
    putU32(h + 32, static_cast<std::uint32_t>(soundLevel3));
    h[36] = static_cast<std::uint8_t>(sound3d);
    h[37] = static_cast<std::uint8_t>(gameOptionRow15);
    putU16(h + 38, static_cast<std::uint16_t>(gameOptionRow16));
    putU16(h + 40, static_cast<std::uint16_t>(gameOptionRow17));
    h[42] = static_cast<std::uint8_t>(gameOptionRow18);
    putU16(h + 44, static_cast<std::uint16_t>(controlOptionRow23));
    putU16(h + 46, static_cast<std::uint16_t>(controlOptionRow24));
    h[48] = static_cast<std::uint8_t>(controlOptionRow25);
    h[49] = static_cast<std::uint8_t>(controlOptionRow27);
    // The header order is keyboard, mouse, joystick, matching the offsets rather than the member
    // order.
    writeTable(h, kKeyboardAt, keyboardBindings);
    writeTable(h, kMouseAt, mouseBindings);
    writeTable(h, kJoystickAt, joystickBindings);
    for (std::size_t t = 0; t < bestTimes.size(); ++t) {
        for (std::size_t k = 0; k < bestTimes[t].size(); ++k) {
            const BestTimeEntry& e = bestTimes[t][k];
            const std::size_t at = bestTimeAt(t, k);
            std::memcpy(h + at, e.name.data(), e.name.size());
            putU32(h + at + 32, static_cast<std::uint32_t>(e.time));
        }
    }
    // For a header read under the older version these hold 0, as fromHeader set them.
    h[kDeviceAt] = graphicsDevice;
    h[kDeviceAt + 1] = graphicsDeviceNext;
    h[1446] = static_cast<std::uint8_t>(displayOptionRow6);
    h[1447] = static_cast<std::uint8_t>(displayOptionRow7);
    return header;
}

bool GameSettings::insertBestTime(int table, const std::array<std::uint8_t, 32>& name, int time) {
    // Checked first, so an out-of-range table leaves every table unchanged.
    if (table < 0 || table >= kBestTimeTableCount) return false;
    // An entry with an empty name counts as unused: stored among the used ones it would cut the
    // table's ordered run short, and the next time entered would land in its place.
    if (name[0] == 0) return false;
    BestTimeTable& entries = bestTimes[static_cast<std::size_t>(table)];
    std::size_t k = 0;
    while (k < entries.size() && entries[k].inUse() && entries[k].time <= time) ++k;
    // The scan stops at the first unused entry or the first strictly greater time, so equal times
    // go after existing ones: for times 10, 20 and 30 with two unused entries, a time of 20 stops
    // at k = 2. When it runs past all five entries, the table is full and every stored time is at
    // or below the new one.
    if (k == entries.size()) return false;
    // Moves entries k to 3 down one place; the fifth entry, unused or the slowest, is dropped.
    std::move_backward(entries.begin() + static_cast<std::ptrdiff_t>(k), entries.end() - 1, entries.end());
    entries[k].name = name;
    entries[k].time = time;
    return true;
}

void GameSettings::takeUnchangedFrom(const GameSettings& base, const GameSettings& stored) {
    // Copies stored's value only while ours still equals base's, so any field the player changed
    // keeps its value.
    const auto take = [&](auto GameSettings::*field) {
        if (this->*field == base.*field) this->*field = stored.*field;
    };
    take(&GameSettings::displayWidth);
    take(&GameSettings::displayHeight);
    take(&GameSettings::viewDistance);
    take(&GameSettings::displayOptionRow4);
    take(&GameSettings::displayOptionRow5);
    take(&GameSettings::soundLevel1);
    take(&GameSettings::soundLevel2);
    take(&GameSettings::soundLevel3);
    take(&GameSettings::sound3d);
    take(&GameSettings::gameOptionRow15);
    take(&GameSettings::gameOptionRow16);
    take(&GameSettings::gameOptionRow17);
    take(&GameSettings::gameOptionRow18);
    take(&GameSettings::controlOptionRow23);
    take(&GameSettings::controlOptionRow24);
    take(&GameSettings::controlOptionRow25);
    take(&GameSettings::controlOptionRow27);
    take(&GameSettings::graphicsDevice);
    take(&GameSettings::graphicsDeviceNext);
    take(&GameSettings::displayOptionRow6);
    take(&GameSettings::displayOptionRow7);
    // 56 / 4 = 14: configuration c covers entries 14c to 14c + 13, so first takes 0, 14, 28 and
    // 42.
    constexpr std::size_t kActions = kBindingCount / 4;
    for (auto table :
         {&GameSettings::keyboardBindings, &GameSettings::joystickBindings, &GameSettings::mouseBindings}) {
        for (std::size_t first = 0; first < kBindingCount; first += kActions) {
            const auto mine = (this->*table).begin() + static_cast<std::ptrdiff_t>(first);
            const auto was = (base.*table).begin() + static_cast<std::ptrdiff_t>(first);
            // If any of the 14 codes differs from base, all 14 of ours stay, so a configuration
            // never mixes our codes with stored's.
            if (std::equal(mine, mine + kActions, was)) {
                std::copy_n((stored.*table).begin() + static_cast<std::ptrdiff_t>(first), kActions, mine);
            }
        }
    }
    // Replaced whatever the fields did, so toHeader writes the file's uncovered bytes.
    storedHeader = stored.storedHeader;
}

void GameSettings::mergeBestTimes(const std::array<BestTimeTable, 4>& stored) {
    for (std::size_t t = 0; t < bestTimes.size(); ++t) {
        BestTimeTable& table = bestTimes[t];
        // Our used entries go first, in table order, before any stored entry is appended.
        std::vector<BestTimeEntry> merged;
        for (const BestTimeEntry& e : table)
            if (e.inUse()) merged.push_back(e);
        // An entry of ours equal to a stored one is that one (read from the file, or written to
        // it by this session): only the stored entries left over are added.
        std::vector<bool> matched(merged.size(), false);
        for (const BestTimeEntry& e : stored[t]) {
            if (!e.inUse()) continue;
            bool found = false;
            // Each of our entries matches at most one stored entry: with ours {A} and stored {A,
            // A}, one stored A finds no match and is added, giving {A, A}.
            for (std::size_t k = 0; k < matched.size() && !found; ++k) {
                if (!matched[k] && merged[k] == e) matched[k] = found = true;
            }
            if (!found) merged.push_back(e);
        }
        // Being stable, the sort keeps our entries ahead of appended stored entries with an equal
        // time.
        std::stable_sort(merged.begin(), merged.end(),
                         [](const BestTimeEntry& a, const BestTimeEntry& b) { return a.time < b.time; });
        // The table is reset to unused entries first, so when fewer than five entries merge, the
        // rest stay unused.
        table = BestTimeTable{};
        std::copy_n(merged.begin(), std::min(merged.size(), table.size()), table.begin());
    }
}

}  // namespace velmora::game
