/*
 * Tests how ScenarioState loads, reads, edits and saves a fixed 8192-byte scenario block. The
 * header stores six section start offsets as 32-bit values at 8 + 4 x s and six item counts as
 * 16-bit values at 32 + 2 x s. The loader checks that each start equals the previous start plus
 * that section's rounded size, beginning at 1420, and that the block ends by 8192. The tests build
 * blocks either by hand with blockWith or through testkit::scenarioBlock, edit them through the
 * accessors, and then compare raw bytes to show exactly which offsets each accessor reads and
 * writes.
 */
#include "formats/scenario_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/byte_writer.h"
#include "tests/support/error_text.h"
#include "tests/support/iam_builder.h"

namespace velmora::formats {
namespace {

using testkit::ByteWriter;
using testkit::errorOf;
using testkit::scenarioBlock;

// A block whose header says exactly these section starts and counts.
std::vector<std::uint8_t> blockWith(std::array<std::uint32_t, 6> starts, std::array<std::uint16_t, 6> counts,
                                    std::int16_t area = 0) {
    // Starts from an all-zero block, so every field this helper does not patch reads as zero.
    ByteWriter w;
    w.zeros(8192);
    // Writes section s's start and count into the two header tables, for example section 3's start
    // at 20 and its count at 38.
    for (std::size_t s = 0; s < 6; ++s) w.patchU32(8 + 4 * s, starts[s]).patchU16(32 + 2 * s, counts[s]);
    // The current area index is a signed 16-bit value at 1414, which the loader checks against
    // section 1's count.
    w.patchI16(1414, area);
    return w.take();
}

// Loads a block through scenarioBlock, which lays out consistent starts for the given counts. It
// reports a load failure without aborting the test.
ScenarioState stateWith(std::array<std::uint16_t, 6> counts) {
    auto state = ScenarioState::fromBuffer(scenarioBlock(counts));
    EXPECT_TRUE(state) << state.error().message;
    return std::move(state).value();
}

TEST(ScenarioStateLoad, SectionSizesFollowTheirRoundingRules) {
    // 3 areas take 8 bytes, 17 two-bit items 8, 0 flag and address bits 0, 9 tag-zone bits 2.
    const std::array<std::uint16_t, 6> counts = {2, 3, 17, 0, 0, 9};
    // The starts are 1420 + 0 x 4 = 1420 for two variables' 8 bytes, then 1428, 1436 and 1444, and
    // sections 3 to 5 hold nothing. Area 2 is the last valid index among 3 areas.
    EXPECT_TRUE(ScenarioState::fromBuffer(blockWith({1420, 1428, 1436, 1444, 1444, 1444}, counts, 2)));
    // Unrounded sizes misplace the next section.
    EXPECT_EQ(errorOf(ScenarioState::fromBuffer(blockWith({1420, 1428, 1434, 1444, 1444, 1444}, counts))),
              "Scenario state: section 2 misplaced");
    // Putting section 3 at 1442 counts the 17 two-bit items as 34 bits, or 5 bytes, rounded only
    // to 6 and not to 8.
    EXPECT_EQ(errorOf(ScenarioState::fromBuffer(blockWith({1420, 1428, 1436, 1442, 1444, 1444}, counts))),
              "Scenario state: section 3 misplaced");
    // 9 flag bits take 4 bytes (2 rounded up).
    EXPECT_TRUE(ScenarioState::fromBuffer(blockWith({1420, 1420, 1424, 1424, 1428, 1428}, {0, 1, 0, 9, 0, 9})));
    // Putting section 4 at 1426 uses the unrounded 2 bytes for the 9 flag bits, so the loader
    // reports section 4.
    EXPECT_EQ(errorOf(ScenarioState::fromBuffer(blockWith({1420, 1420, 1424, 1424, 1426, 1426}, {0, 1, 0, 9, 0, 9}))),
              "Scenario state: section 4 misplaced");
}

TEST(ScenarioStateLoad, RefusesBrokenBlocks) {
    // Each case carries a label, which is printed on failure, the input bytes and the expected
    // error text.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // Copies a valid block and overwrites one 32-bit header field, so that exactly one invariant
    // breaks.
    auto patched = [](std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
        ByteWriter w;
        w.bytes(b).patchU32(at, v);
        return w.take();
    };
    // The block must be exactly 0x2000 bytes, and one byte short or one byte long fails alike.
    // With all counts 1 the starts are 1420, 1424, 1428, 1432 and so on, so moving section 3's
    // start at 8 + 12 to 1444 breaks only that check. With one area, section 5 starts at 1424.
    // 54145 bits need 6769 bytes, which ends at 8193, one byte past the buffer.
    const std::vector<Case> cases = {
        {"8191 bytes", std::vector<std::uint8_t>(8191, 0), "Scenario state: expected size 0x2000"},
        {"8193 bytes", std::vector<std::uint8_t>(8193, 0), "Scenario state: expected size 0x2000"},
        {"section 0 moved", patched(scenarioBlock({1, 1, 1, 1, 1, 1}), 8, 1424), "Scenario state: section 0 misplaced"},
        {"only section 3 moved", patched(scenarioBlock({1, 1, 1, 1, 1, 1}), 8 + 12, 1444),
         "Scenario state: section 3 misplaced"},
        {"section 5 one byte too long", scenarioBlock({0, 1, 0, 0, 0, 54145}),
         "Scenario state: sections past the end of the buffer"},
        {"current area -1", scenarioBlock({0, 3, 0, 0, 0, 0}, -1), "Scenario state: current area out of the table"},
        {"current area = count", scenarioBlock({0, 3, 0, 0, 0, 0}, 3), "Scenario state: current area out of the table"},
    };
    // errorOf turns each failed load into its message text for comparison.
    for (const Case& c : cases) EXPECT_EQ(errorOf(ScenarioState::fromBuffer(c.bytes)), c.message) << c.what;

    // Section 5 ending exactly at 8192 and the last area of the table are fine.
    EXPECT_TRUE(ScenarioState::fromBuffer(scenarioBlock({0, 1, 0, 0, 0, 54144})));
    // The area index must lie in 0 to count - 1, so 2 is valid for 3 areas while -1 and 3 fail.
    EXPECT_TRUE(ScenarioState::fromBuffer(scenarioBlock({0, 3, 0, 0, 0, 0}, 2)));
}

// fromStartFile accepts a 5686-byte (0x1636) file and pads it with zeros to a full 8192-byte block
// before the section checks run.
TEST(ScenarioStateLoad, StartFileIsPaddedToTheFullBlock) {
    // Section 5 reaches past the file's 5686 bytes into the zero padding.
    auto start = scenarioBlock({1000, 4, 8, 8, 8, 20000}, 1, 5686);
    // Section 5 starts at 1420 + 4000 + 8 + 4 + 4 + 4 = 5440, so byte 5685 is byte 245 of the
    // section and holds bits 245 x 8 = 1960 to 1967.
    start[5685] = 0xFF;  // the file's last byte: tag-zone bits 1960 to 1967 (section 5 starts at 5440)
    auto state = ScenarioState::fromStartFile(start);
    ASSERT_TRUE(state) << state.error().message;
    EXPECT_EQ(state.value().bytes().size(), 8192u);
    // Bits count from the least significant bit of each byte, so 1960 is the low bit of 0xFF and
    // 1968 falls in the padding.
    EXPECT_EQ(state.value().getScenarioFlag(1960).value(), 1);
    EXPECT_EQ(state.value().getScenarioFlag(1968).value(), 0);
    EXPECT_EQ(state.value().getScenarioFlag(19999).value(), 0);

    // Only the exact start-file size is accepted. A full 8192-byte block is rejected too.
    for (std::size_t size : {5685u, 5687u, 8192u}) {
        EXPECT_EQ(errorOf(ScenarioState::fromStartFile(std::vector<std::uint8_t>(size, 0))),
                  "IAM\\START: expected size 0x1636")
            << size;
    }
}

TEST(ScenarioStateFields, HeaderAndActiveCharacter) {
    ByteWriter w;
    w.bytes(scenarioBlock({0, 5, 0, 0, 0, 0}, 4));
    // Three 32-bit position components sit at 44, 48 and 52, and the angle sits at 56.
    w.patchI32(44, -7).patchI32(48, 8).patchI32(52, 1 << 30).patchI32(56, 4095);
    // The active character id is a 16-bit value at 332, and the linked scene is a 16-bit value at
    // 1416.
    w.patchI16(332, -1).patchI16(1416, -2);
    auto state = ScenarioState::fromBuffer(w.take());
    ASSERT_TRUE(state) << state.error().message;
    const ScenarioState& s = state.value();
    EXPECT_EQ(s.positionRaw(0), -7);
    EXPECT_EQ(s.positionRaw(1), 8);
    EXPECT_EQ(s.positionRaw(2), 1 << 30);
    EXPECT_EQ(s.positionRaw(3), 0);
    // An index other than 0 to 2 yields 0 and does not read outside the position fields.
    EXPECT_EQ(s.positionRaw(-1), 0);
    EXPECT_EQ(s.angleRaw(), 4095);
    EXPECT_EQ(s.currentArea(), 4);
    EXPECT_EQ(s.linkedScene(), -2);
    EXPECT_EQ(s.activePersoId(), -1);
    // The character record spans 60 to 335 and ends where the 256-byte signs text begins at 336.
    // The interests text follows at 336 + 256 = 592.
    EXPECT_EQ(s.activePersoRecord().size(), 276u);
    EXPECT_EQ(s.activePersoRecord().data(), s.bytes().data() + 60);
    EXPECT_EQ(s.signsText().data(), s.bytes().data() + 336);
    EXPECT_EQ(s.interestsText().data(), s.bytes().data() + 592);
    EXPECT_EQ(s.signsText().size(), 256u);
}

TEST(ScenarioStateFields, ObjectLists) {
    // Lists 0, 1 and 2 hold 18, 256 and 9 slots. Each slot is a signed 16-bit little-endian value.
    ScenarioState s = stateWith({0, 1, 0, 0, 0, 0});
    s.setObjectSlot(0, 17, 100);
    s.setObjectSlot(1, 255, -5);
    s.setObjectSlot(2, 8, 7);
    EXPECT_EQ(s.objectSlot(0, 17), 100);
    EXPECT_EQ(s.objectSlot(1, 255), -5);
    EXPECT_EQ(s.objectSlot(2, 8), 7);
    // List 1 starts at 884, and slot 255 is 2 x 255 = 510 bytes in. -5 stores its low byte as
    // 0xFB.
    EXPECT_EQ(s.bytes()[884 + 510], 0xFB);
    // List 2 starts at 1396, so its last slot at 1412 ends just before the current area at 1414.
    EXPECT_EQ(s.bytes()[1396 + 16], 7);

    const std::vector<std::uint8_t> before(s.bytes().begin(), s.bytes().end());
    struct Slot {
        int list;
        std::size_t slot;
    };
    // These cover one past each list's end and two list numbers that don't exist. Reads return -1,
    // and writes must leave every byte unchanged.
    for (Slot bad : {Slot{0, 18}, Slot{1, 256}, Slot{2, 9}, Slot{3, 0}, Slot{-1, 0}}) {
        EXPECT_EQ(s.objectSlot(bad.list, bad.slot), -1) << bad.list << " " << bad.slot;
        s.setObjectSlot(bad.list, bad.slot, 55);
    }
    EXPECT_EQ(std::vector<std::uint8_t>(s.bytes().begin(), s.bytes().end()), before);
}

TEST(ScenarioStateSections, VariablesAndAreaScenes) {
    // Three 4-byte variables take 12 bytes, so section 1 begins at 1432.
    ScenarioState s = stateWith({3, 2, 0, 0, 0, 0});
    EXPECT_TRUE(s.setScenarioVariable(2, -123456));
    EXPECT_EQ(s.getScenarioVariable(2).value(), -123456);
    // -123456 is 0xFFFE1DC0, whose lowest byte comes first.
    EXPECT_EQ(s.bytes()[1420 + 8], 0xC0);  // little-endian at section 0 + 4 x 2
    EXPECT_TRUE(s.setAreaScene(1, -1));
    EXPECT_EQ(s.getAreaScene(1).value(), -1);
    EXPECT_EQ(s.bytes()[1432 + 2], 0xFF);  // section 1 starts after 12 bytes of variables

    // Setters report a bad index by returning false, while getters return an error that names the
    // index, even INT_MIN.
    EXPECT_FALSE(s.setScenarioVariable(3, 1));
    EXPECT_FALSE(s.setScenarioVariable(-1, 1));
    EXPECT_FALSE(s.setAreaScene(2, 1));
    EXPECT_FALSE(s.setAreaScene(-1, 1));
    EXPECT_EQ(s.getScenarioVariable(3).error().message, "Scenario state: variable 3 out of the table");
    EXPECT_EQ(s.getScenarioVariable(-1).error().message, "Scenario state: variable -1 out of the table");
    EXPECT_EQ(s.getScenarioVariable(std::numeric_limits<int>::min()).error().message,
              "Scenario state: variable -2147483648 out of the table");
    EXPECT_EQ(s.getAreaScene(2).error().message, "Scenario state: area 2 out of the table");
    EXPECT_EQ(s.getAreaScene(-7).error().message, "Scenario state: area -7 out of the table");
}

TEST(ScenarioStateSections, TwoBitFlagsTouchOnlyTheirBits) {
    // One area takes 4 bytes, so section 2 begins at 1424. Each byte packs four two-bit items,
    // lowest bits first, so byte 1425 holds items 4 to 7.
    ScenarioState s = stateWith({0, 1, 17, 0, 0, 0});
    const std::size_t second = 1424 + 1;  // section 2 starts after 4 bytes of area scenes
    ByteWriter w;
    // Presets items 4 and 7 to 3 so that the test can see whether neighbouring pairs survive a
    // write. The edited bytes are loaded again as a new state.
    w.bytes(std::vector<std::uint8_t>(s.bytes().begin(), s.bytes().end())).patchU8(second, 0b11000011);
    s = ScenarioState::fromBuffer(w.take()).value();

    // The value is masked to two bits, so 7 is stored as 3 in bits 2 and 3.
    EXPECT_TRUE(s.setTwoBitFlag(5, 7));
    EXPECT_EQ(s.bytes()[second], 0b11001111);
    EXPECT_EQ(s.getTwoBitFlag(5).value(), 3);
    EXPECT_EQ(s.getTwoBitFlag(4).value(), 3);
    EXPECT_EQ(s.getTwoBitFlag(6).value(), 0);
    // Writing 2 clears bit 2 and keeps bit 3, which yields 0b11001011.
    EXPECT_TRUE(s.setTwoBitFlag(5, 2));
    EXPECT_EQ(s.bytes()[second], 0b11001011);
    // Item 16 is the low pair of byte 1424 + 16 / 4.
    EXPECT_TRUE(s.setTwoBitFlag(16, 1));
    EXPECT_EQ(s.bytes()[1424 + 4], 1);

    EXPECT_FALSE(s.setTwoBitFlag(17, 1));
    EXPECT_EQ(s.getTwoBitFlag(17).error().message, "Scenario state: index 17 outside the section");
    EXPECT_EQ(s.getTwoBitFlag(-1).error().message, "Scenario state: index -1 outside the section");
}

TEST(ScenarioStateSections, FlagAddressAndTagZoneBits) {
    // Sections 3 and 4 round 10 and 12 bits up to 4 bytes each.
    ScenarioState s = stateWith({0, 1, 0, 10, 12, 9});
    // Sections 3, 4 and 5 start at 1424, 1428 and 1432.
    EXPECT_TRUE(s.writeScenarioFlagBit(9, 3));  // only the low bit counts
    // Flag bit 9 is bit 1 of byte 1424 + 1.
    EXPECT_EQ(s.bytes()[1425], 0x02);
    EXPECT_EQ(s.readScenarioFlagBit(9).value(), 1);
    EXPECT_TRUE(s.writeScenarioFlagBit(9, 2));
    EXPECT_EQ(s.readScenarioFlagBit(9).value(), 0);

    EXPECT_TRUE(s.setAddressEnabled(11, true));
    // Address bit 11 is bit 3 of byte 1428 + 1.
    EXPECT_EQ(s.bytes()[1429], 0x08);
    EXPECT_TRUE(s.isAddressEnabled(11).value());
    EXPECT_FALSE(s.isAddressEnabled(10).value());

    // Tag-zone indices keep only their low 15 bits, so 0x8003 sets bit 3 of byte 1432, and
    // getScenarioFlag reads 3 and 0x8003 as the same bit.
    EXPECT_TRUE(s.setTagZoneEnabled(0x8003, true));
    EXPECT_EQ(s.bytes()[1432], 0x08);
    EXPECT_EQ(s.getScenarioFlag(3).value(), 1);
    EXPECT_EQ(s.getScenarioFlag(0x8003).value(), 1);
    EXPECT_EQ(s.getScenarioFlag(0xFFFF8008u).value(), 0);  // low 15 bits: 8

    struct Case {
        Result<int> result;
        std::string message;
    };
    // The results are computed when the vector is built, and each is checked against section 3's
    // 10 flag bits or section 5's 9 tag-zone bits.
    const std::vector<Case> errors = {
        {s.readScenarioFlagBit(10), "Scenario state: index 10 outside the section"},
        {s.readScenarioFlagBit(-3), "Scenario state: index -3 outside the section"},
        {s.getScenarioFlag(0x8000 + 9), "Scenario state: index 9 outside the section"},
        {s.getScenarioFlag(0xFFFFFFFFu), "Scenario state: index 32767 outside the section"},
    };
    for (const Case& c : errors) {
        ASSERT_FALSE(c.result) << c.message;
        EXPECT_EQ(c.result.error().message, c.message);
    }
    // Section 4 holds 12 bits, so the valid address indices are 0 to 11.
    EXPECT_EQ(s.isAddressEnabled(12).error().message, "Scenario state: index 12 outside the section");
    EXPECT_FALSE(s.setAddressEnabled(12, true));
    EXPECT_FALSE(s.writeScenarioFlagBit(-1, 1));
    EXPECT_FALSE(s.setTagZoneEnabled(9, true));
}

TEST(ScenarioStateCharacter, CopyActivePersoRules) {
    ScenarioState s = stateWith({0, 1, 0, 0, 0, 0});
    auto record = testkit::persoRow(33, "Hero", "HERO", 0x11111111, 0x22222222);
    // The stored record's first 8 bytes (its text offsets) are its own.
    auto stored = s.activePersoRecordMutable();
    // Marks the stored record's first 8 bytes so the test can check that copies skip them.
    for (std::size_t i = 0; i < 8; ++i) stored[i] = static_cast<std::uint8_t>(0xA0 + i);
    const std::vector<std::uint8_t> before(s.bytes().begin(), s.bytes().end());

    // A record must be 276 bytes long. A text that is set must also leave room for a terminator in
    // its 256-byte field. Each of these calls is rejected before any byte changes.
    EXPECT_FALSE(s.copyActivePerso(std::span(record).first(275), "", false, "", false));
    EXPECT_FALSE(s.copyActivePerso(record, std::string(256, 's'), true, "", false));
    EXPECT_FALSE(s.copyActivePerso(record, "", false, std::string(300, 'i'), true));
    EXPECT_EQ(std::vector<std::uint8_t>(s.bytes().begin(), s.bytes().end()), before);

    // An over-long text is fine when it is not to be set.
    ASSERT_TRUE(s.copyActivePerso(record, std::string(256, 's'), false, std::string(255, 'i'), true));
    EXPECT_EQ(s.activePersoId(), 33);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(s.activePersoRecord()[i], 0xA0 + i);
    // Bytes 8 to 275 are copied from the record. The first 8 bytes keep their earlier values.
    EXPECT_EQ(std::vector<std::uint8_t>(s.activePersoRecord().begin() + 8, s.activePersoRecord().end()),
              std::vector<std::uint8_t>(record.begin() + 8, record.end()));
    EXPECT_EQ(s.interestsText()[254], 'i');
    EXPECT_EQ(s.interestsText()[255], 0);
    EXPECT_EQ(s.signsText()[0], 0);

    // A shorter text leaves the rest of the field as it was.
    ASSERT_TRUE(s.copyActivePerso(record, "ab", true, "xy", true));
    EXPECT_EQ(s.interestsText()[0], 'x');
    EXPECT_EQ(s.interestsText()[2], 0);
    EXPECT_EQ(s.interestsText()[3], 'i');
    EXPECT_EQ(s.signsText()[1], 'b');
}

TEST(ScenarioStateSave, QuantizePosition) {
    struct Case {
        float in;
        std::int32_t out;
    };
    // NaN and both infinities all map to the lowest 32-bit value.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.0f, 0},
        {1.0f, 7},   // 6.5024 truncates to 6, but 7 x k lies nearer
        {-1.0f, -6},
        {100.5f, 653},
        {330260160.0f, 2147483639},
        // Beyond the 32-bit range the truncation gives the lowest value, then the nearer step.
        {330260192.0f, -2147483647},
        {-1e12f, std::numeric_limits<std::int32_t>::min()},
        {nan, std::numeric_limits<std::int32_t>::min()},
        {inf, std::numeric_limits<std::int32_t>::min()},
        {-inf, std::numeric_limits<std::int32_t>::min()},
    };
    // quantizePosition is static and works without a loaded state.
    for (const Case& c : cases) EXPECT_EQ(ScenarioState::quantizePosition(c.in), c.out) << c.in;
}

TEST(ScenarioStateSave, QuantizeAngle) {
    struct Case {
        float in;
        std::int32_t out;
    };
    // 360 degrees map to 4096 steps and wrap into 0 to 4095, so 90 gives 1024 and -90 gives 4096 -
    // 1024 = 3072. Huge and non-finite inputs give 0.
    const Case cases[] = {
        {90.0f, 1024}, {-90.0f, 3072}, {-1.0f, 4085}, {360.0f, 0}, {359.99f, 4095}, {-359.99f, 1},
        {1e12f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {-std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ScenarioState::quantizeAngle(c.in), c.out) << c.in;
}

TEST(ScenarioStateSave, SerializeStampsAreaSceneAndPose) {
    ByteWriter w;
    // Nine areas make 7 and 8 valid area indices for the stamps below.
    w.bytes(scenarioBlock({0, 9, 0, 0, 0, 0}, 1)).patchI32(44, 11).patchI32(48, 12).patchI32(52, 13).patchI32(56, 14);
    ScenarioState s = ScenarioState::fromBuffer(w.take()).value();

    // With the pose flag false, only the area and scene are stamped, and position and angle keep
    // 11 and 14. The returned copy matches the state's bytes.
    auto kept = s.serializeForSave(7, -1, SavePose{false, 100.0f, 100.0f, 100.0f, 90.0f});
    EXPECT_EQ(s.currentArea(), 7);
    EXPECT_EQ(s.linkedScene(), -1);
    EXPECT_EQ(s.positionRaw(0), 11);
    EXPECT_EQ(s.angleRaw(), 14);
    EXPECT_EQ(kept, std::vector<std::uint8_t>(s.bytes().begin(), s.bytes().end()));

    // With the flag true, each axis and the angle pass through quantizePosition and quantizeAngle,
    // so the values match the tables above.
    auto saved = s.serializeForSave(8, 3, SavePose{true, 1.0f, -1.0f, 100.5f, -90.0f});
    EXPECT_EQ(s.positionRaw(0), 7);
    EXPECT_EQ(s.positionRaw(1), -6);
    EXPECT_EQ(s.positionRaw(2), 653);
    EXPECT_EQ(s.angleRaw(), 3072);
    EXPECT_EQ(s.currentArea(), 8);
    EXPECT_EQ(s.linkedScene(), 3);
    ASSERT_EQ(saved.size(), 8192u);
    EXPECT_EQ(saved, std::vector<std::uint8_t>(s.bytes().begin(), s.bytes().end()));
    // The stamped block loads again.
    EXPECT_TRUE(ScenarioState::fromBuffer(saved));
}

}  // namespace
}  // namespace velmora::formats
