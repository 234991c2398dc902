/*
 * Tests how GameSettings turns the fixed-size IAM\GAMES header into fields and back, and how it
 * keeps its four best-time tables and merges settings read from a file. fromHeader checks the
 * header's length, signature and version in that order, then decodes the fields and keeps the raw
 * bytes in storedHeader. toHeader writes the fields over those stored bytes, so bytes it does not
 * model come back unchanged. The best-time tests cover ordered insertion, refused input and the
 * save-time merge of a file's tables. The last test covers how takeUnchangedFrom keeps only what
 * the player changed.
 */
#include "game/screens/game_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace velmora::game {
namespace {

constexpr std::size_t kSize = GameSettings::kHeaderSize;

// Writes v little-endian: byte at+i gets bits 8i to 8i+7, so 0x10001 becomes 01 00 01 00.
void put32(std::vector<std::uint8_t>& h, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A header whose every byte differs from its neighbours, so a byte moved or lost shows.
std::vector<std::uint8_t> patternHeader(std::uint32_t version) {
    std::vector<std::uint8_t> h(kSize);
    // Bytes are i*7+3 truncated to 8 bits, so neighbours always differ by 7 mod 256. The signature
    // and version then overwrite bytes 0 to 11.
    for (std::size_t i = 0; i < kSize; ++i) h[i] = static_cast<std::uint8_t>(i * 7 + 3);
    std::memcpy(h.data(), "VLM_SAVE", 8);
    put32(h, 8, version);
    return h;
}

// Unused bytes stay zero, so a short name is NUL-padded to 32 bytes, as the header stores it.
std::array<std::uint8_t, 32> name(const char* text) {
    std::array<std::uint8_t, 32> n{};
    std::memcpy(n.data(), text, std::strlen(text));
    return n;
}

// badBoth fails both signature and version, and its expected message shows that the signature is
// checked first. Both the empty case and the case one byte short give the length error before
// anything else is looked at.
TEST(GameSettingsHeader, RefusedHeaders) {
    auto shortHeader = patternHeader(0x10001);
    // One byte under kSize, with a valid signature and version.
    shortHeader.pop_back();
    auto badSignature = patternHeader(0x10001);
    badSignature[7] = 'e';
    auto badVersion = patternHeader(0x10002);
    auto badBoth = patternHeader(0x20001);
    badBoth[0] = 'X';
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string error;
    } cases[] = {
        {"empty", {}, "Settings: IAM\\GAMES header too short"},
        {"3495 bytes with the signature", shortHeader, "Settings: IAM\\GAMES header too short"},
        {"signature", badSignature, "Settings: IAM\\GAMES lacks the VLM_SAVE signature"},
        {"signature before version", badBoth, "Settings: IAM\\GAMES lacks the VLM_SAVE signature"},
        {"version", badVersion, "Settings: unknown IAM\\GAMES header version"},
    };
    // Each failure must convert to false and carry the exact message.
    for (const auto& c : cases) {
        auto r = GameSettings::fromHeader(c.bytes);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().message, c.error) << c.what;
    }
}

// The pattern bytes match no default, so matching them proves that toHeader starts from
// storedHeader and not from zeros.
TEST(GameSettingsHeader, CurrentVersionRoundTripsByteForByte) {
    auto h = patternHeader(0x10001);
    auto withSlots = h;
    // Trailing bytes past kSize must not reach storedHeader, which keeps exactly the first kSize
    // bytes.
    withSlots.resize(kSize + 100,
                     0xEE);  // the first slot's bytes follow in the file
    auto r = GameSettings::fromHeader(withSlots);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r.value().storedHeader, h);
    EXPECT_EQ(r.value().toHeader(), h);
}

// Version 0x10000 headers are read with zero device fields whatever bytes 1444 and 1445 hold. On
// writing, the version becomes 0x10001 and those two bytes are zeroed.
TEST(GameSettingsHeader, OlderVersionHasNoDeviceBytesAndIsWrittenAsCurrent) {
    const auto h = patternHeader(0x10000);
    // Without non-zero pattern bytes here, the zero fields below would not prove that the bytes
    // were ignored.
    ASSERT_NE(h[1444], 0);
    ASSERT_NE(h[1445], 0);
    auto r = GameSettings::fromHeader(h);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r.value().graphicsDevice, 0);
    EXPECT_EQ(r.value().graphicsDeviceNext, 0);
    const auto out = r.value().toHeader();
    ASSERT_EQ(out.size(), kSize);
    auto expected = h;
    put32(expected, 8, 0x10001);
    expected[1444] = 0;
    expected[1445] = 0;
    EXPECT_EQ(out, expected);
}

// Each field is read little-endian at its offset, with its width and sign shown by the bytes set.
// For example, bytes 44 and 45 (10 80) give 0x8010, which read as signed 16-bit is 32784 - 65536 =
// -32752, while 14 and 15 (FF FF) stay unsigned at 0xFFFF.
TEST(GameSettingsHeader, FieldsAtTheirOffsetsWithTheirSigns) {
    std::vector<std::uint8_t> h(kSize, 0);
    std::memcpy(h.data(), "VLM_SAVE", 8);
    put32(h, 8, 0x10001);
    const std::map<std::size_t, std::uint8_t> bytes = {
        {12, 0x80}, {13, 0x02}, {14, 0xFF}, {15, 0xFF}, {16, 0xFF},   {17, 0x7F},   {20, 0xFE},   {21, 0xFF},
        {22, 0xFF}, {23, 0xFF}, {24, 0x64}, {28, 0xFF}, {29, 0xFF},   {30, 0xFF},   {31, 0xFF},   {32, 0x33},
        {36, 0x80}, {37, 0x05}, {38, 0xFE}, {39, 0xFF}, {40, 0x03},   {41, 0x01},   {42, 0xF0},   {44, 0x10},
        {45, 0x80}, {46, 0x2A}, {48, 0xFF}, {49, 0x02}, {1444, 0xC8}, {1445, 0x01}, {1446, 0xFD}, {1447, 0x09},
    };
    for (const auto& [at, v] : bytes) h[at] = v;
    auto r = GameSettings::fromHeader(h);
    ASSERT_TRUE(r) << r.error().message;
    const GameSettings& s = r.value();
    EXPECT_EQ(s.displayWidth, 0x0280);
    EXPECT_EQ(s.displayHeight, 0xFFFF);
    EXPECT_EQ(s.displayOptionRow4, -1);
    EXPECT_EQ(s.displayOptionRow5, 127);
    // Bytes 20 to 23 (FE FF FF FF) are read unsigned, unlike soundLevel2's FF FF FF FF at 28,
    // which reads -1.
    EXPECT_EQ(s.viewDistance, 0xFFFFFFFEu);
    EXPECT_EQ(s.soundLevel1, 100);
    EXPECT_EQ(s.soundLevel2, -1);
    EXPECT_EQ(s.soundLevel3, 0x33);
    // Byte 36 is 0x80, so a signed byte gives -128.
    EXPECT_EQ(s.sound3d, -128);
    EXPECT_EQ(s.gameOptionRow15, 5);
    EXPECT_EQ(s.gameOptionRow16, -2);
    EXPECT_EQ(s.gameOptionRow17, 0x0103);
    EXPECT_EQ(s.gameOptionRow18, -16);
    EXPECT_EQ(s.controlOptionRow23, -32752);
    EXPECT_EQ(s.controlOptionRow24, 42);
    EXPECT_EQ(s.controlOptionRow25, -1);
    EXPECT_EQ(s.controlOptionRow27, 2);
    EXPECT_EQ(s.graphicsDevice, 200);
    EXPECT_EQ(s.graphicsDeviceNext, 1);
    EXPECT_EQ(s.displayOptionRow6, -3);
    EXPECT_EQ(s.displayOptionRow7, 9);
    // Writing back must rebuild the same bytes, which checks that every field goes back to the
    // offset it was read from.
    EXPECT_EQ(s.toHeader(), h);
}

// A default GameSettings has no stored header, so toHeader builds on zeros. The three binding
// tables of 56 four-byte entries sit back to back at 52, 276 and 500 (56 * 4 = 224 bytes each),
// ending at 724.
TEST(GameSettingsHeader, DefaultsAreTheOnlyNonZeroBytes) {
    const GameSettings defaults;
    EXPECT_TRUE(defaults.storedHeader.empty());
    const auto h = defaults.toHeader();
    ASSERT_EQ(h.size(), kSize);
    std::vector<std::uint8_t> expected(kSize, 0);
    std::memcpy(expected.data(), "VLM_SAVE", 8);
    put32(expected, 8, 0x10001);
    expected[16] = 1;
    expected[17] = 1;
    expected[20] = 150;
    expected[36] = 1;
    expected[37] = 1;
    expected[38] = 1;
    expected[40] = 1;
    expected[42] = 1;
    expected[44] = 20;
    expected[46] = 15;
    expected[1446] = 3;
    expected[1447] = 2;
    for (int i = 0; i < 56; ++i) {
        put32(expected, 52 + 4 * i, static_cast<std::uint32_t>(kDefaultKeyboardBindings[i]));
        put32(expected, 276 + 4 * i, static_cast<std::uint32_t>(kDefaultMouseBindings[i]));
        put32(expected, 500 + 4 * i, static_cast<std::uint32_t>(kBrelvicJoystickBindings[i]));
    }
    EXPECT_EQ(h, expected);
    // Spot checks against the tables as published, in case a table itself is mistyped.
    EXPECT_EQ(h[52], 203);
    // Byte 52 + 4*55 is the low byte of keyboard entry 55, the table's last.
    EXPECT_EQ(h[52 + 4 * 55], 0);
    EXPECT_EQ(h[52 + 4 * 53], 207);
    EXPECT_EQ(h[276 + 4 * 7], 12);
    EXPECT_EQ(h[276 + 4 * 33], 13);
    EXPECT_EQ(h[500 + 4 * 34], 56);
    // Reading the default header back must give the default keyboard table again.
    auto back = GameSettings::fromHeader(h);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value().keyboardBindings, kDefaultKeyboardBindings);
}

TEST(GameSettingsHeader, BindingTablesInHeaderOrderDespiteMemoryOrder) {
    GameSettings s;
    s.joystickBindings[0] = 0x01020304;
    s.mouseBindings[55] = -2;
    s.keyboardBindings[13] = 0x7F;
    const auto h = s.toHeader();
    // Joystick entry 0 is the first four bytes at 500, little-endian.
    EXPECT_EQ((std::vector<std::uint8_t>(h.begin() + 500, h.begin() + 504)), (std::vector<std::uint8_t>{4, 3, 2, 1}));
    // Mouse entry 55 ends the mouse table: 276 + 4*55 = 496, and -2 is FE FF FF FF.
    EXPECT_EQ((std::vector<std::uint8_t>(h.begin() + 496, h.begin() + 500)),
              (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    // Keyboard entry 13 is at 52 + 4*13 = 104.
    EXPECT_EQ(h[52 + 52], 0x7F);
    auto back = GameSettings::fromHeader(h);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value().joystickBindings, s.joystickBindings);
    EXPECT_EQ(back.value().mouseBindings, s.mouseBindings);
}

// Times of the in-use entries in table order, so a gap or a disorder shows.
std::vector<int> times(const BestTimeTable& t) {
    std::vector<int> out;
    for (const auto& e : t) {
        if (e.inUse()) out.push_back(e.time);
    }
    return out;
}

// Entries stay ascending by time. An equal time goes after the ones already stored, so B2 lands
// after B.
TEST(GameSettingsBestTimes, AscendingWithEqualTimesAfterTheStoredOne) {
    GameSettings s;
    EXPECT_TRUE(s.insertBestTime(2, name("C"), 30));
    EXPECT_TRUE(s.insertBestTime(2, name("A"), 10));
    EXPECT_TRUE(s.insertBestTime(2, name("B"), 20));
    EXPECT_EQ(times(s.bestTimes[2]), (std::vector<int>{10, 20, 30}));
    EXPECT_TRUE(s.insertBestTime(2, name("B2"), 20));
    EXPECT_EQ(times(s.bestTimes[2]), (std::vector<int>{10, 20, 20, 30}));
    EXPECT_EQ(s.bestTimes[2][1].name, name("B"));
    EXPECT_EQ(s.bestTimes[2][2].name, name("B2"));
    EXPECT_TRUE(s.insertBestTime(2, name("D"), 40));
    // Only table 2 was written to.
    for (int t : {0, 1, 3}) EXPECT_TRUE(times(s.bestTimes[t]).empty()) << t;

    // Full: a time larger than (or equal to) all five is refused and changes nothing.
    const auto full = s.bestTimes;
    // With five entries, a time not below the largest (40) would fall sixth, so it is refused.
    EXPECT_FALSE(s.insertBestTime(2, name("E"), 41));
    EXPECT_FALSE(s.insertBestTime(2, name("E"), 40));
    EXPECT_EQ(s.bestTimes, full);
    // A smaller one pushes the largest out.
    EXPECT_TRUE(s.insertBestTime(2, name("F"), -5));
    EXPECT_EQ(times(s.bestTimes[2]), (std::vector<int>{-5, 10, 20, 20, 30}));
    EXPECT_EQ(s.bestTimes[2][0].name, name("F"));
}

TEST(GameSettingsBestTimes, TableNumberAndEmptyNamesAreRefused) {
    GameSettings s;
    ASSERT_TRUE(s.insertBestTime(0, name("A"), 10));
    ASSERT_TRUE(s.insertBestTime(0, name("C"), 30));
    const auto before = s.toHeader();
    // Only tables 0 to 3 exist; large magnitudes of both signs are tried as well.
    for (int table : {-1, 4, 5, 1 << 30, -(1 << 30)}) EXPECT_FALSE(s.insertBestTime(table, name("X"), 1)) << table;
    // An empty name would sit unused between used entries and break the order of the table.
    EXPECT_FALSE(s.insertBestTime(0, name(""), 20));
    // Comparing the whole header proves that none of the refused calls changed anything.
    EXPECT_EQ(s.toHeader(), before);
    // Refusals leave the table usable: a valid insert still lands in order.
    EXPECT_TRUE(s.insertBestTime(0, name("D"), 40));
    EXPECT_EQ(times(s.bestTimes[0]), (std::vector<int>{10, 30, 40}));
}

// Best-time tables start at 724 with 180 bytes each: five 36-byte entries of a 32-byte name and a
// 4-byte little-endian time. 724 + 720 = 1444, where the device bytes begin.
TEST(GameSettingsBestTimes, StoredInTheHeaderAndReadBack) {
    GameSettings s;
    auto full = name("0123456789012345678901234567890");
    full[31] = 0xE9;  // a name using all 32 bytes, no terminator
    ASSERT_TRUE(s.insertBestTime(3, name("Second"), 0x200));
    // 0x100 is smaller than 0x200, so this entry becomes entry 0 though it is inserted second.
    ASSERT_TRUE(s.insertBestTime(3, full, 0x100));
    const auto h = s.toHeader();
    const std::size_t at = 724 + 180 * 3;
    EXPECT_EQ(std::memcmp(h.data() + at, full.data(), 32), 0);
    // Time 0x100 is stored little-endian as 00 01 right after the 32 name bytes.
    EXPECT_EQ(h[at + 32], 0x00);
    EXPECT_EQ(h[at + 33], 0x01);
    // Seven bytes include the NUL after "Second", so the name's padding is checked too.
    EXPECT_EQ(std::memcmp(h.data() + at + 36, "Second", 7), 0);
    // Entry 1 starts at +36, and its time 0x200 puts 02 in the time's second byte.
    EXPECT_EQ(h[at + 36 + 33], 0x02);
    auto back = GameSettings::fromHeader(h);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value().bestTimes, s.bestTimes);
}

// The names of a table's used entries, in order.
std::vector<std::string> names(const BestTimeTable& table) {
    std::vector<std::string> out;
    for (const BestTimeEntry& e : table)
        if (e.inUse()) out.push_back(reinterpret_cast<const char*>(e.name.data()));
    return out;
}

// Fills entries from index 0 in the given order, without sorting. The rest stay value-initialised,
// and an entry with an empty name counts as unused, as the last merge case relies on.
BestTimeTable table(std::initializer_list<std::pair<const char*, int>> entries) {
    BestTimeTable t{};
    std::size_t k = 0;
    for (const auto& [who, time] : entries) t[k++] = BestTimeEntry{name(who), time};
    return t;
}

// A save merges the file's best times into the session's: none the file holds is dropped
// for one the session holds already, best first, each table its five best.
TEST(GameSettingsBestTimes, MergedBestFirstWithoutDoublingWhatBothHold) {
    struct Case {
        const char* what;
        BestTimeTable mine;
        BestTimeTable stored;
        std::vector<std::string> expected;
    };
    // Entries equal in both name and time in both tables appear once. A duplicate within one side,
    // or the same name with another time, is kept. The stored side may be unsorted or have gaps,
    // and six candidates are cut to the best five.
    const Case cases[] = {
        {"the same table", table({{"A", 10}, {"B", 20}}), table({{"A", 10}, {"B", 20}}), {"A", "B"}},
        {"each has its own", table({{"A", 10}, {"C", 30}}), table({{"B", 20}, {"D", 40}}), {"A", "B", "C", "D"}},
        {"an equal stored time after ours", table({{"A", 20}}), table({{"B", 20}}), {"A", "B"}},
        {"five best kept", table({{"A", 10}, {"C", 30}, {"E", 50}}), table({{"B", 20}, {"D", 40}, {"F", 60}}),
         {"A", "B", "C", "D", "E"}},
        {"an entry held twice in the file", table({{"A", 10}}), table({{"A", 10}, {"A", 10}}), {"A", "A"}},
        {"an entry held twice here", table({{"A", 10}, {"A", 10}}), table({{"A", 10}}), {"A", "A"}},
        {"the same name, another time", table({{"A", 10}}), table({{"A", 11}}), {"A", "A"}},
        {"nothing here yet", table({}), table({{"B", 20}, {"A", 10}}), {"A", "B"}},
        {"an unused stored entry between used ones", table({}), table({{"A", 10}, {"", 15}, {"B", 20}}), {"A", "B"}},
    };
    // Only table 1 is filled, so tables 0, 2 and 3 must stay empty after the merge.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSettings s;
        s.bestTimes[1] = c.mine;
        std::array<BestTimeTable, 4> stored{};
        stored[1] = c.stored;
        s.mergeBestTimes(stored);
        EXPECT_EQ(names(s.bestTimes[1]), c.expected);
        std::vector<int> sorted = times(s.bestTimes[1]);
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
        for (int t : {0, 2, 3}) EXPECT_TRUE(times(s.bestTimes[t]).empty()) << t;
    }
}

// Settings set up without the file's: what the player changed since stays, every other
// setting is the file's, a binding configuration going whole.
TEST(GameSettingsMerge, OnlyWhatThePlayerChangedStaysOverTheStoredSettings) {
    GameSettings stored;
    stored.viewDistance = 77;
    stored.soundLevel1 = 40;
    stored.controlOptionRow23 = 33;
    stored.displayOptionRow6 = 1;
    // Bindings come in configurations of 14 entries: index 0 is in configuration 0 and index 17 in
    // configuration 1.
    stored.keyboardBindings[0] = 30;      // configuration 0
    stored.keyboardBindings[14 + 3] = 31;  // configuration 1
    stored.mouseBindings[50] = 12;
    // The round trip gives stored a storedHeader, as a file read would.
    stored = GameSettings::fromHeader(stored.toHeader()).value();  // as read, with its header bytes

    const GameSettings base;
    GameSettings mine;
    mine.viewDistance = 55;
    mine.keyboardBindings[2] = 44;  // configuration 0, changed by the player
    // A field or binding configuration equal to base's is taken from stored, and one that differs
    // is kept. Here mine keeps viewDistance 55 and all of configuration 0.
    mine.takeUnchangedFrom(base, stored);

    GameSettings expected = stored;
    expected.viewDistance = 55;
    // Configuration 0 is the first 14 keyboard entries. It stays as the player left it, so
    // stored's change at index 0 is lost.
    std::copy_n(mine.keyboardBindings.begin(), 14, expected.keyboardBindings.begin());
    // Whole-object equality also covers mouseBindings[50], the sound and option fields, and
    // storedHeader, all of which come from stored.
    EXPECT_EQ(mine, expected);
    EXPECT_EQ(mine.keyboardBindings[2], 44);
    EXPECT_EQ(mine.keyboardBindings[0], kDefaultKeyboardBindings[0]) << "a configuration goes whole";
    EXPECT_EQ(mine.keyboardBindings[14 + 3], 31);
}

}  // namespace
}  // namespace velmora::game
