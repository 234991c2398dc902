// Character statistics: reads and writes by statistic number in the active character's
// record and in scene characters' records, their clamps, texts, fire profiles, inventory
// modifiers and the two statistic opcodes.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "formats/le_bytes.h"
#include "tests/game/script/tag_characters_fixture.h"

namespace velmora::game {
namespace {

using testkit::TagAssembler;

// Turns a result into one string that tests can compare. A failure gives its error message. A
// success gives a marker that carries the value, so a case that expects a failure but succeeds
// shows what came back.
std::string failure(const Result<int>& r) { return r ? "(value " + std::to_string(r.value()) + ")" : r.error().message; }
std::string failure(const Result<bool>& r) { return r ? "(success)" : r.error().message; }

// The state, slot table, perso system, characters, host and the helpers the tests call come from
// the rig. This class adds only access to records.
class CharacterStatsTest : public ::testing::Test, protected testfix::TagCharactersRig {
protected:
    // Writes through this span change what slot -1, and any slot outside the table, reads back.
    std::span<std::uint8_t> active() { return state.activePersoRecordMutable(); }

    // A scene character of id `id` in `slot`, its record in the area of scene slot 0.
    std::span<std::uint8_t> sceneCharacter(std::int32_t slot, std::int16_t id) {
        // Three steps make the slot resolvable: the slot names the id, the area of scene slot 0
        // gets a record for it, and the perso system then returns that record's bytes. Reads and
        // writes on the slot reach those bytes.
        slots.characterIds[static_cast<std::size_t>(slot)] = id;
        slots.slots[0].area->persos.push_back(testfix::characterRecord(id));
        return persos.ficheBytes(id);
    }

    // Records are little-endian. i16At sign-extends, so 0xFFFF reads as -1, while u16At
    // zero-extends and reads 65535.
    static std::int32_t i16At(std::span<const std::uint8_t> record, std::size_t at) {
        return formats::le::i16(record.data() + at);
    }
    static std::uint32_t u16At(std::span<const std::uint8_t> record, std::size_t at) {
        return formats::le::u16(record.data() + at);
    }
    // Writes the low byte first, matching the le reads above.
    static void put16(std::span<std::uint8_t> record, std::size_t at, std::uint16_t v) {
        record[at] = static_cast<std::uint8_t>(v & 0xFF);
        record[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }

    // Scene slot 0 needs an area before sceneCharacter can push records into it.
    void SetUp() override { area(0, kArea); }
};

TEST_F(CharacterStatsTest, ScalarStatisticsReadTheirFieldAtItsWidth) {
    // Every even offset holds 0x8000 + its own offset: a signed read is negative, an
    // unsigned one is not, and a 32-bit read joins two neighbours.
    std::span<std::uint8_t> record = active();
    // Every field from offset 8 to the last full pair gets 0x8000 plus its offset, so each field
    // is distinct and has its top bit set. At 156 this stores 0x809C, which a signed read turns
    // into -32612.
    for (std::size_t at = 8; at + 1 < record.size(); at += 2) put16(record, at, static_cast<std::uint16_t>(0x8000 + at));
    // Mirrors a signed 16-bit read of the filler written at offset at.
    const auto s16 = [](int at) { return static_cast<int>(static_cast<std::int16_t>(0x8000 + at)); };
    struct Case {
        int stat;
        int expected;
    };
    // The table maps each statistic to its offset, and the offsets do not follow the numbering.
    // Stat 4 is read unsigned, so it stays positive. Stat 7 joins offset 176 as its low half with
    // 178 as its high half.
    const std::vector<Case> cases = {
        {1, s16(170)},  {2, s16(156)},  {3, s16(158)},  {4, 0x8000 + 172},
        {5, s16(174)},  {7, static_cast<int>((0x8000u + 178) << 16 | (0x8000u + 176))},
        {8, s16(154)},  {16, s16(160)}, {17, s16(162)}, {18, s16(164)},
        {19, s16(166)}, {20, s16(168)}, {23, s16(200)}, {24, s16(198)},
        {25, s16(192)}, {26, s16(180)}, {27, s16(186)}, {28, s16(184)},
        {29, s16(182)}, {30, s16(188)}, {31, s16(190)}, {32, s16(196)},
        {33, s16(194)}, {37, s16(250)},
    };
    // Pins the count so that a dropped row cannot shrink the check unnoticed.
    ASSERT_EQ(cases.size(), 24u);
    for (const Case& c : cases) {
        // Slot -1 names the active record. The index argument is 0 for these scalar statistics.
        auto value = characters.getCharacterStat(-1, c.stat, 0);
        ASSERT_TRUE(value) << c.stat << ": " << value.error().message;
        EXPECT_EQ(value.value(), c.expected) << "stat " << c.stat;
    }
}

TEST_F(CharacterStatsTest, NumbersWithoutAFieldFail) {
    // Covers the gaps between readable numbers, the first number past 37, and far-out and negative
    // numbers. Numbers 21, 22 and 34 to 36 are left out because they take an index.
    for (int stat : {0, 6, 9, 10, 11, 12, 13, 14, 15, 38, 1000, -1}) {
        EXPECT_EQ(failure(characters.getCharacterStat(-1, stat, 0)),
                  "GetCharacterStat: stat " + std::to_string(stat) + " is a pointer or does not exist");
    }
}

TEST_F(CharacterStatsTest, SlotsNameTheirCharactersRecord) {
    // Offset 156 (stat 2) holds 11 in the active record and 22 in the record of character 40 in
    // slot 3, so each read shows which record the slot resolved to.
    put16(active(), 156, 11);
    std::span<std::uint8_t> guard = sceneCharacter(3, 40);
    put16(guard, 156, 22);
    EXPECT_EQ(characters.getCharacterStat(-1, 2, 0).value(), 11);
    EXPECT_EQ(characters.getCharacterStat(100, 2, 0).value(), 11);  // outside the table: the active record
    EXPECT_EQ(characters.getCharacterStat(3, 2, 0).value(), 22);

    // A slot whose character has no loaded record has none.
    slots.characterIds[4] = 41;
    // With an id but no record, reads, writes and fire profiles fail. Text lookups return an empty
    // string instead of an error.
    EXPECT_EQ(failure(characters.getCharacterStat(4, 2, 0)), "GetCharacterStat: no record for slot 4");
    EXPECT_EQ(failure(characters.setCharacterStat(4, 2, 5)),
              "SetCharacterStat: stat 2 of slot 4: no record or index past the record");
    auto profile = characters.fireProfile(4, 0);
    ASSERT_FALSE(profile);
    EXPECT_EQ(profile.error().message, "GetCharacterStat: no record for slot 4");
    EXPECT_EQ(characters.characterStatText(4, 6), "");
}

TEST_F(CharacterStatsTest, WritesClampAsUnsignedNumbers) {
    struct Case {
        int stat;
        int value;
        std::size_t at;
        std::uint32_t stored;
    };
    // Stats 1 to 3 and 16 to 20 take the value as unsigned and clamp it at 200, so -1 and
    // INT32_MIN become 200, not 0. Stat 4 clamps at 65535. Stat 5 keeps only the low 16 bits, so
    // 70000 is stored as 4464.
    const std::vector<Case> cases = {
        {1, 250, 170, 200},      {1, 200, 170, 200},     {1, 199, 170, 199},   {1, -1, 170, 200},
        {2, -5, 156, 200},       {3, 7, 158, 7},         {16, 300, 160, 200},  {17, 0, 162, 0},
        {18, 201, 164, 200},     {19, 150, 166, 150},    {20, INT32_MIN, 168, 200},
        {4, 70000, 172, 65535},  {4, 65534, 172, 65534}, {4, -1, 172, 65535},
        {5, 70000, 174, 70000 & 0xFFFF}, {5, -3, 174, 0xFFFD},
    };
    // Each case reads back its own offset. Cases sharing an offset are simply overwritten in table
    // order.
    for (const Case& c : cases) {
        ASSERT_TRUE(characters.setCharacterStat(-1, c.stat, c.value)) << c.stat;
        EXPECT_EQ(u16At(active(), c.at), c.stored) << "stat " << c.stat << " set to " << c.value;
    }
}

TEST_F(CharacterStatsTest, StatisticsThatCannotBeSetOnlyReachTheHookAndTheDisplay) {
    std::vector<std::array<int, 3>> hooked;
    // For these numbers the write reports success and the hook fires, yet the record is left as it
    // was. Numbers 6 and 99 have no field at all and still succeed here, unlike reads.
    characters.statHook = [&hooked](int slot, int stat, int value) { hooked.push_back({slot, stat, value}); };
    const std::vector<std::uint8_t> before(active().begin(), active().end());
    for (int stat : {7, 8, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 37, 6, 99}) {
        ASSERT_TRUE(characters.setCharacterStat(-1, stat, 1234)) << stat;
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), active().begin()));
    // The hook gets one call per write, sixteen in all, in the order written and with the slot as
    // given.
    ASSERT_EQ(hooked.size(), 16u);
    EXPECT_EQ(hooked[0], (std::array<int, 3>{-1, 7, 1234}));

    // The hook sees the value as stored.
    hooked.clear();
    // 999 is clamped to 200 before the hook is called.
    ASSERT_TRUE(characters.setCharacterStat(-1, 1, 999));
    EXPECT_EQ(hooked, (std::vector<std::array<int, 3>>{{-1, 1, 200}}));
}

TEST_F(CharacterStatsTest, IndexedStatistics) {
    std::span<std::uint8_t> record = active();
    // Four keys start at 226, with values for stat 21 at 234 and for stat 22 at 242. Key 5 appears
    // twice, and 0xFFF0 stands for -16 as a 16-bit number.
    const std::array<std::uint16_t, 4> keys = {5, 0xFFF0, 9, 5};
    for (std::size_t k = 0; k < 4; ++k) {
        put16(record, 226 + 2 * k, keys[k]);
        put16(record, 234 + 2 * k, static_cast<std::uint16_t>(100 + k));
        put16(record, 242 + 2 * k, static_cast<std::uint16_t>(200 + k));
    }
    EXPECT_EQ(characters.getCharacterStat(-1, 21, 5).value(), 100);  // the first match
    EXPECT_EQ(characters.getCharacterStat(-1, 22, 9).value(), 202);
    // Index -16 matches key 0xFFF0 in the second place, so it reads 101. An index with no key, 77,
    // gives 2 for stat 21 and 1 for stat 22 instead of an error.
    EXPECT_EQ(characters.getCharacterStat(-1, 21, -16).value(), 101);
    EXPECT_EQ(characters.getCharacterStat(-1, 21, 77).value(), 2);
    EXPECT_EQ(characters.getCharacterStat(-1, 22, 77).value(), 1);

    // Stats 34 to 36 index plain arrays instead of searching keys. Stat 34 joins 210+2i as its
    // high half with 218+2i as its low half. Stat 35 reads 260+2i signed, so 0xFFFE gives -2. Stat
    // 36 reads 252+2i.
    put16(record, 210 + 2 * 3, 0x1234);
    put16(record, 218 + 2 * 3, 0xABCD);
    put16(record, 260 + 2 * 3, 0xFFFE);
    put16(record, 252 + 2 * 3, 0x0102);
    EXPECT_EQ(characters.getCharacterStat(-1, 34, 3).value(), 0x1234ABCD);
    EXPECT_EQ(characters.getCharacterStat(-1, 35, 3).value(), -2);
    EXPECT_EQ(characters.getCharacterStat(-1, 36, 3).value(), 0x0102);
    // 262 + 2 x 7 is the record's end; one further and the index leaves it.
    EXPECT_TRUE(characters.getCharacterStat(-1, 35, 7));
    // Index 8 and index -1 fail for all three arrays with the same message.
    for (int stat : {34, 35, 36}) {
        EXPECT_EQ(failure(characters.getCharacterStat(-1, stat, 8)), "GetCharacterStat: index 8 past the record");
        EXPECT_EQ(failure(characters.getCharacterStat(-1, stat, -1)), "GetCharacterStat: index -1 past the record");
    }
}

TEST_F(CharacterStatsTest, StatThirtyFiveTakesItsIndexFromTheHighHalf) {
    // The value packs the index into its high 16 bits and the number into its low 16. Index 2
    // writes offset 260+4=264, and index 7 writes 274, the last field.
    ASSERT_TRUE(characters.setCharacterStat(-1, 35, (2 << 16) | 7));
    EXPECT_EQ(u16At(active(), 264), 7u);
    ASSERT_TRUE(characters.setCharacterStat(-1, 35, (7 << 16) | 0xFFFF));
    EXPECT_EQ(i16At(active(), 274), -1);

    // An index past the record, or a negative high half, writes nothing anywhere.
    const std::vector<std::uint8_t> before(state.bytes().begin(), state.bytes().end());
    // Three values are refused: index 8, a high half of 0xFFFF, and INT32_MIN, whose high half is
    // 0x8000. The whole state buffer is compared afterwards, not only the record.
    for (int value : {(8 << 16) | 1, static_cast<int>(0xFFFF0001u), INT32_MIN}) {
        EXPECT_EQ(failure(characters.setCharacterStat(-1, 35, value)),
                  "SetCharacterStat: stat 35 of slot -1: no record or index past the record");
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), state.bytes().begin()));
}

TEST_F(CharacterStatsTest, FireProfiles) {
    std::span<std::uint8_t> record = active();
    // Index 1 reads timer, speed and kind from 204, 212 and 220, one 16-bit field in each of three
    // arrays. 0x8001 comes back positive, so the timer is read unsigned.
    put16(record, 202 + 2, 0x8001);
    put16(record, 210 + 2, 30);
    put16(record, 218 + 2, 4);
    auto profile = characters.fireProfile(-1, 1);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile.value().timer, 0x8001);
    EXPECT_EQ(profile.value().speed, 30);
    EXPECT_EQ(profile.value().kind, 4);
    EXPECT_TRUE(characters.fireProfile(-1, 28));  // 220 + 56 = 276
    // Index 29 and any negative index fail with the read's own message.
    for (int index : {29, -1, INT32_MIN}) {
        auto bad = characters.fireProfile(-1, index);
        ASSERT_FALSE(bad) << index;
        EXPECT_EQ(bad.error().message, "GetCharacterStat: index " + std::to_string(index) + " past the record");
    }
}

TEST_F(CharacterStatsTest, TextFields) {
    // Slot 2 holds character 30, so the texts come from a scene record. Fields 0, 11, 13, 9 and 10
    // start at 108, 40, 124, 128 and 136.
    std::span<std::uint8_t> record = sceneCharacter(2, 30);
    const auto put = [&record](std::size_t at, std::string_view text) {
        std::copy(text.begin(), text.end(), record.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put(108, "short");
    put(40, "Second");
    put(124, "abc");
    put(128, "caf\xE9");
    // A field that runs to the end of the record without a NUL.
    std::fill(record.begin() + 136, record.end(), static_cast<std::uint8_t>('z'));
    // Copying the active record onto itself leaves its bytes as they were, while giving the state
    // the two strings that fields 15 and 14 report.
    const std::vector<std::uint8_t> copy(state.activePersoRecord().begin(), state.activePersoRecord().end());
    ASSERT_TRUE(state.copyActivePerso(copy, "signs", true, "interests", true));

    EXPECT_EQ(characters.characterStatText(2, 0), "short");
    EXPECT_EQ(characters.characterStatText(2, 6), "Name30");
    EXPECT_EQ(characters.characterStatText(2, 9), "caf\xE9");  // as stored
    EXPECT_EQ(characters.characterStatText(2, 11), "Second");
    EXPECT_EQ(characters.characterStatText(2, 13), "abc");
    // Field 10 has no NUL, so its text stops at the record's end: 276 - 136 = 140 bytes.
    EXPECT_EQ(characters.characterStatText(2, 10), std::string(276 - 136, 'z'));
    EXPECT_EQ(characters.characterStatText(2, 14), "interests");  // whoever the slot is
    EXPECT_EQ(characters.characterStatText(2, 15), "signs");
    // Numbers without a text field give an empty string.
    for (int field : {1, 5, 7, 8, 16, -1}) EXPECT_EQ(characters.characterStatText(2, field), "") << field;
}

TEST_F(CharacterStatsTest, InventoryModifiers) {
    struct Case {
        std::uint16_t flags;
        std::uint16_t type;
        std::uint16_t kind;
        std::int16_t amountA;
        std::int16_t amountB;
        std::size_t at;
        std::uint16_t before;
        std::uint16_t after;
    };
    // With flag 0x20, the type picks the target and amountB is added. Types 2, 4 and 11 reach stat
    // 35 at indices 0, 2 and 4; type 12 reaches stat 4 and type 13 reaches stat 5. Without the
    // flag, the kind picks a statistic and amountA is added, clamped as in setCharacterStat. A
    // type with no target does not fall back to the kind.
    const std::vector<Case> cases = {
        {0x20, 4, 0, 0, 5, 264, 10, 15},         // stat 35, index 2
        {0x20, 2, 0, 0, -3, 260, 10, 7},         // stat 35, index 0
        {0x20, 11, 0, 0, 1, 268, 10, 11},        // stat 35, index 4
        {0x20, 12, 0, 0, 100, 172, 65500, 65535},  // stat 4: the sum stops at 65535
        {0x20, 13, 0, 0, 2, 174, 3, 5},          // stat 5
        {0x00, 0, 6, 40, 0, 170, 100, 140},      // kind 6: stat 1
        {0x00, 0, 1, 150, 0, 156, 100, 200},     // kind 1: stat 2, clamped at 200
        {0x00, 0, 8, -5, 0, 168, 3, 200},        // a sum gone negative becomes 200
        {0x00, 0, 3, 1, 99, 160, 3, 4},          // amountA without the typed flag
        {0x20, 14, 6, 9, 9, 170, 50, 50},        // no such type: nothing
        {0x00, 0, 9, 9, 9, 170, 50, 50},         // no such kind: nothing
    };
    // Each case writes its own starting value first, so no case depends on another.
    for (const Case& c : cases) {
        put16(active(), c.at, c.before);
        characters.applyInventoryStatModifiers(-1, c.flags, c.type, c.kind, c.amountA, c.amountB);
        EXPECT_EQ(u16At(active(), c.at), c.after) << "flags " << c.flags << " type " << c.type << " kind " << c.kind;
    }
}

TEST_F(CharacterStatsTest, ThePlayersChangesReachTheHeadUpDisplay) {
    // Slot 6 becomes the player, with character 50. Record 50 and the active record hold different
    // stat 1 values, so the gauge triple shows which one the display reads.
    character(6, 50);
    persos.activate(6);
    put16(persos.ficheBytes(50), 170, 77);
    put16(active(), 170, 33);  // the display is given the active record's stat 1
    perso(6).mode = 1;

    ASSERT_TRUE(characters.setCharacterStat(6, 2, 250));
    ASSERT_TRUE(characters.setCharacterStat(6, 7, 5));  // not stored, still shown
    for (int stat : {1, 4, 5}) ASSERT_TRUE(characters.setCharacterStat(6, stat, 9));
    // Each gauge entry holds the statistic, the value (as stored, or as given for stat 7), and the
    // active record's stat 1. Writes to stats 1, 4 and 5 do not reach the display.
    EXPECT_EQ(host.gauges, (std::vector<std::array<int, 3>>{{2, 200, 33}, {7, 5, 33}}));

    host.gauges.clear();
    sceneCharacter(3, 40);
    ASSERT_TRUE(characters.setCharacterStat(3, 2, 10));  // not the player
    perso(6).mode = 3;
    ASSERT_TRUE(characters.setCharacterStat(6, 2, 10));  // combat mode
    EXPECT_TRUE(host.gauges.empty());
}

TEST_F(CharacterStatsTest, OpcodesFindCharactersInTheActiveSlotsArea) {
    // Character 40's record is put in the area of scene slot 1, not of slot 0.
    area(1, kOtherArea);
    slots.slots[1].area->persos.push_back(testfix::characterRecord(40));
    slots.characterIds[3] = 40;
    spawn(40, 3, 1);
    put16(persos.ficheBytes(40), 156, 61);
    ASSERT_TRUE(world.state.setScenarioVariable(5, 150));

    // Run from scene slot 0: the character stands in the area of the active slot, 1.
    slots.activeSlot = 1;
    // The read operands are the character id, the statistic and the variable to fill; assign takes
    // the variable to copy from instead. Here stat 2 (61) goes into variable 4, and variable 5
    // (150) becomes stat 3 at offset 158.
    TagAssembler read;
    read.op("ReadTagCharacterStatIntoVar", 40, 2, 4);
    EXPECT_EQ(run(read, 0), "");
    EXPECT_EQ(variable(4), 61);
    TagAssembler assign;
    assign.op("AssignTagCharacterStatFromVar", 40, 3, 5);
    EXPECT_EQ(run(assign, 0), "");
    EXPECT_EQ(u16At(persos.ficheBytes(40), 158), 150u);

    // With the active slot back on 0, neither opcode finds character 40, even when run from slot 1
    // where it stands.
    slots.activeSlot = 0;
    EXPECT_EQ(run(read, 1), "ReadTagCharacterStatIntoVar: character 40 not in the active scene entries");
    EXPECT_EQ(run(assign, 1), "AssignTagCharacterStatFromVar: character 40 not in the active scene entries");
}

TEST_F(CharacterStatsTest, OpcodesOnThePlayer) {
    put16(active(), 170, 12);
    put16(active(), 156, 99);
    put16(active(), 272, 50);  // the player's character is the active one
    ASSERT_TRUE(world.state.setScenarioVariable(5, 250));

    // Without a player, -1 names the active record all the same.
    TagAssembler read;
    read.op("ReadTagCharacterStatIntoVar", -1, 2, 4);
    EXPECT_EQ(run(read), "");
    EXPECT_EQ(variable(4), 99);

    // Slot 6 is now the player in mode 1, so assignments on -1 reach the gauges.
    character(6, 50);
    persos.activate(6);
    perso(6).mode = 1;
    // The opcode tells the display first, even for stat 1, with the value as read.
    TagAssembler assign;
    assign.op("AssignTagCharacterStatFromVar", -1, 1, 5);
    EXPECT_EQ(run(assign), "");
    // The record gets 200 after the clamp. The gauge entry carries the unclamped 250 and the old
    // stat 1 value, 12, read before the write.
    EXPECT_EQ(u16At(active(), 170), 200u);
    EXPECT_EQ(host.gauges, (std::vector<std::array<int, 3>>{{1, 250, 12}}));

    TagAssembler failures;
    // The opcode passes the read's message through unchanged. A target variable past the table
    // fails in the opcode, while a source variable past the table fails in the scenario state
    // before anything is written.
    failures.op("ReadTagCharacterStatIntoVar", -1, 6, 4);
    EXPECT_EQ(run(failures), "GetCharacterStat: stat 6 is a pointer or does not exist");
    TagAssembler badVariable;
    badVariable.op("ReadTagCharacterStatIntoVar", -1, 2, 3000);
    EXPECT_EQ(run(badVariable), "ReadTagCharacterStatIntoVar: variable 3000 out of the state");
    TagAssembler badSource;
    badSource.op("AssignTagCharacterStatFromVar", -1, 2, 3000);
    EXPECT_EQ(run(badSource), "Scenario state: variable 3000 out of the table");
}

}  // namespace
}  // namespace velmora::game
