/*
 * Wraps the game's 8192-byte scenario block. fromBuffer, or fromStartFile, which first zero-pads
 * the shorter start file to full size, accepts a block only when its six sections lie end to end
 * from offset 1420 and its current area indexes the area-scene section, and then keeps a copy.
 * Every accessor reads fixed header fields, or looks up a section's start and count in the copy's
 * own table. No setter rewrites that table, so the checks made at construction keep holding.
 * serializeForSave stamps the area, linked scene and pose before handing out a byte copy for a
 * save slot.
 */
#include "formats/scenario_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "formats/iam_read.h"

namespace velmora::formats {
namespace {

// Six u32 section starts sit at 8 to 31, then six u16 item counts at 32 to 43, both indexed by
// ScenarioSection's value.
constexpr std::size_t kSectionStarts = 8;
constexpr std::size_t kSectionCounts = 32;
// Three i32 coordinates sit at 44 to 55 and the i32 angle at 56; the active character's record
// follows at 60 to 335.
constexpr std::size_t kPosition = 44;
constexpr std::size_t kAngle = 56;
// This lies inside the record span 60 to 335, so copyActivePerso, which writes bytes 68 to 335,
// also replaces this id.
constexpr std::size_t kActivePersoId = 332;
// Two 256-byte text fields, 336 to 591 and 592 to 847; the three object lists then fill 848 to
// 1413 without gaps.
constexpr std::size_t kSigns = 336;
constexpr std::size_t kInterests = 592;
// Area and linked scene are i16 at 1414 and 1416; bytes 1418 and 1419 are neither read nor written
// here, and section 0 must begin at 1420.
constexpr std::size_t kCurrentArea = 1414;
constexpr std::size_t kLinkedScene = 1416;
constexpr std::size_t kFirstSection = 1420;
constexpr int kSectionCount = 6;

struct ObjectList {
    std::size_t offset;
    std::size_t slots;
};
// Offset and slot count of each list of i16 object ids: 18, 256 and 9 slots, that is 36, 512 and
// 18 bytes.
constexpr std::array<ObjectList, 3> kObjectLists = {{{848, 18}, {884, 256}, {1396, 9}}};

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
std::uint64_t roundUp4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

// Byte size of a section holding `count` items.
std::uint64_t sectionBytes(int section, std::uint64_t count) {
    // Sizes follow ScenarioSection's order: 4-byte variables, and 2-byte scenes and bit sets
    // padded to 4 bytes, except the last section's bits, which take only whole bytes. For example
    // 10 two-bit flags are 20 bits, 3 bytes, padded to 4.
    switch (section) {
        case 0: return count * 4;
        case 1: return roundUp4(count * 2);
        case 2: return roundUp4((count * 2 + 7) / 8);
        case 3:
        case 4: return roundUp4((count + 7) / 8);
        default: return (count + 7) / 8;
    }
}

Error indexError(long long index) {
    return makeError("Scenario state: index " + std::to_string(index) + " outside the section");
}

// A double converted to a 32-bit integer by truncation toward zero, or `fallback` when the
// value (NaN included) lies outside the range that truncation can represent.
std::int32_t truncateOr(double v, std::int32_t fallback) {
    // Both bounds are exclusive, so -2147483648.9 still truncates to the minimum and 2147483647.9
    // to the maximum; every comparison with NaN is false, which sends it to the fallback.
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<std::int32_t>(v);
    return fallback;
}

}  // namespace

Result<ScenarioState> ScenarioState::fromStartFile(std::span<const std::uint8_t> bytes) {
    // The missing tail of the shorter start file stays zero, and the padded block must then pass
    // the same checks as a saved one.
    if (bytes.size() != kStartFileSize) return makeError("IAM\\START: expected size 0x1636");
    std::array<std::uint8_t, kSize> padded{};
    std::memcpy(padded.data(), bytes.data(), bytes.size());
    return fromBuffer(padded);
}

Result<ScenarioState> ScenarioState::fromBuffer(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kSize) return makeError("Scenario state: expected size 0x2000");
    // Each section must begin exactly where the previous one ends, the first at 1420: with 100
    // variables, section 1 must start at 1820.
    std::uint64_t expected = kFirstSection;
    for (int s = 0; s < kSectionCount; ++s) {
        const std::uint32_t start = iam::u32At(bytes, kSectionStarts + 4 * s);
        if (start != expected) {
            return makeError("Scenario state: section " + std::to_string(s) + " misplaced");
        }
        // The end is computed in 64 bits from a u32 start and a u16 count, so it cannot wrap
        // before the size check.
        expected = std::uint64_t{start} + sectionBytes(s, iam::u16At(bytes, kSectionCounts + 2 * s));
    }
    // After the loop `expected` is the end of section 5, which is never rounded.
    if (expected > kSize) return makeError("Scenario state: sections past the end of the buffer");
    const std::int16_t area = iam::i16At(bytes, kCurrentArea);
    // The current area must index the area-scene section, whose count is at 34; a negative area,
    // or one at or past that count, is refused.
    if (area < 0 || area >= iam::u16At(bytes, kSectionCounts + 2)) {
        return makeError("Scenario state: current area out of the table");
    }
    ScenarioState state;
    // Only a block that passed every check is copied, so each ScenarioState starts with a
    // consistent section table.
    std::memcpy(state.block_.data(), bytes.data(), kSize);
    return state;
}

int ScenarioState::positionRaw(int i) const {
    if (i < 0 || i > 2) return 0;
    return iam::i32At(block_, kPosition + 4 * static_cast<std::size_t>(i));
}

int ScenarioState::angleRaw() const { return iam::i32At(block_, kAngle); }
int ScenarioState::currentArea() const { return iam::i16At(block_, kCurrentArea); }
int ScenarioState::linkedScene() const { return iam::i16At(block_, kLinkedScene); }

std::span<const std::uint8_t> ScenarioState::activePersoRecord() const {
    return std::span<const std::uint8_t>(block_).subspan(kPersoRecordOffset, kPersoRecordSize);
}

std::span<std::uint8_t> ScenarioState::activePersoRecordMutable() {
    return std::span<std::uint8_t>(block_).subspan(kPersoRecordOffset, kPersoRecordSize);
}

int ScenarioState::activePersoId() const { return iam::i16At(block_, kActivePersoId); }

std::span<const std::uint8_t> ScenarioState::signsText() const {
    return std::span<const std::uint8_t>(block_).subspan(kSigns, kTextSize);
}

std::span<const std::uint8_t> ScenarioState::interestsText() const {
    return std::span<const std::uint8_t>(block_).subspan(kInterests, kTextSize);
}

bool ScenarioState::copyActivePerso(std::span<const std::uint8_t> record, const std::string& signs, bool setSigns,
                                    const std::string& interests, bool setInterests) {
    // Every check comes before any write, so a refused call leaves the block unchanged.
    if (record.size() < kPersoRecordSize) return false;
    // A text must leave room for its NUL within 256 bytes, so 255 bytes is the longest; bytes
    // after the terminator keep their old contents.
    if ((setSigns && signs.size() >= kTextSize) || (setInterests && interests.size() >= kTextSize)) return false;
    if (setSigns) {
        std::memcpy(block_.data() + kSigns, signs.data(), signs.size());
        block_[kSigns + signs.size()] = 0;
    }
    if (setInterests) {
        std::memcpy(block_.data() + kInterests, interests.data(), interests.size());
        block_[kInterests + interests.size()] = 0;
    }
    // The record's first 8 bytes (its text offsets) belong to the area it came from; the
    // stored record keeps its own.
    std::memcpy(block_.data() + kPersoRecordOffset + 8, record.data() + 8, kPersoRecordSize - 8);
    return true;
}

short ScenarioState::objectSlot(int list, std::size_t slot) const {
    if (list < 0 || list > 2 || slot >= kObjectLists[list].slots) return -1;
    return iam::i16At(block_, kObjectLists[list].offset + 2 * slot);
}

void ScenarioState::setObjectSlot(int list, std::size_t slot, short id) {
    if (list < 0 || list > 2 || slot >= kObjectLists[list].slots) return;
    iam::putU16(block_, kObjectLists[list].offset + 2 * slot, static_cast<std::uint16_t>(id));
}

std::uint32_t ScenarioState::sectionStart(ScenarioSection s) const {
    return iam::u32At(block_, kSectionStarts + 4 * static_cast<std::size_t>(s));
}

std::uint32_t ScenarioState::sectionCount(ScenarioSection s) const {
    return iam::u16At(block_, kSectionCounts + 2 * static_cast<std::size_t>(s));
}

Result<int> ScenarioState::getScenarioVariable(int i) const {
    // A negative index is replaced by 0 only to keep the offset from wrapping; the check below
    // still refuses it.
    const std::uint64_t at = std::uint64_t{sectionStart(ScenarioSection::Variables)} + 4 * std::uint64_t(i < 0 ? 0 : i);
    // The count check already keeps a validated section inside the block; the end check bounds the
    // access by the buffer on its own.
    if (i < 0 || static_cast<std::uint32_t>(i) >= sectionCount(ScenarioSection::Variables) || at + 4 > kSize) {
        return makeError("Scenario state: variable " + std::to_string(i) + " out of the table");
    }
    return static_cast<int>(iam::i32At(block_, static_cast<std::size_t>(at)));
}

bool ScenarioState::setScenarioVariable(int i, int value) {
    const std::uint64_t at = std::uint64_t{sectionStart(ScenarioSection::Variables)} + 4 * std::uint64_t(i < 0 ? 0 : i);
    if (i < 0 || static_cast<std::uint32_t>(i) >= sectionCount(ScenarioSection::Variables) || at + 4 > kSize) {
        return false;
    }
    iam::putU32(block_, static_cast<std::size_t>(at), static_cast<std::uint32_t>(value));
    return true;
}

Result<short> ScenarioState::getAreaScene(int area) const {
    const std::uint64_t at =
        std::uint64_t{sectionStart(ScenarioSection::AreaScenes)} + 2 * std::uint64_t(area < 0 ? 0 : area);
    if (area < 0 || static_cast<std::uint32_t>(area) >= sectionCount(ScenarioSection::AreaScenes) || at + 2 > kSize) {
        return makeError("Scenario state: area " + std::to_string(area) + " out of the table");
    }
    return static_cast<short>(iam::i16At(block_, static_cast<std::size_t>(at)));
}

bool ScenarioState::setAreaScene(int area, short scene) {
    const std::uint64_t at =
        std::uint64_t{sectionStart(ScenarioSection::AreaScenes)} + 2 * std::uint64_t(area < 0 ? 0 : area);
    if (area < 0 || static_cast<std::uint32_t>(area) >= sectionCount(ScenarioSection::AreaScenes) || at + 2 > kSize) {
        return false;
    }
    iam::putU16(block_, static_cast<std::size_t>(at), static_cast<std::uint16_t>(scene));
    return true;
}

// Returns the byte holding item `index` when items are `bitsPerItem` bits wide, packed from the
// low bits up: with 2 bits, item 6 starts at bit 12, in byte start + 1.
Result<std::size_t> ScenarioState::bitByte(ScenarioSection section, int index, int bitsPerItem) const {
    if (index < 0 || static_cast<std::uint32_t>(index) >= sectionCount(section)) return indexError(index);
    const std::uint64_t at = std::uint64_t{sectionStart(section)} + (std::uint64_t(index) * bitsPerItem) / 8;
    if (at >= kSize) return indexError(index);
    return static_cast<std::size_t>(at);
}

Result<int> ScenarioState::readBit(ScenarioSection section, int index) const {
    auto at = bitByte(section, index, 1);
    if (!at) return at.error();
    // Bits are numbered from the least significant within each byte: index 13 is bit 5 of byte
    // start + 1.
    return (block_[at.value()] >> (index % 8)) & 1;
}

bool ScenarioState::writeBit(ScenarioSection section, int index, bool on) {
    auto at = bitByte(section, index, 1);
    if (!at) return false;
    const auto mask = static_cast<std::uint8_t>(1u << (index % 8));
    std::uint8_t& b = block_[at.value()];
    b = static_cast<std::uint8_t>(on ? (b | mask) : (b & ~mask));
    return true;
}

Result<int> ScenarioState::getTwoBitFlag(int i) const {
    auto at = bitByte(ScenarioSection::TwoBitFlags, i, 2);
    if (!at) return at.error();
    // Four two-bit items share a byte: item 6 sits at shift 4, in bits 4 and 5.
    return (block_[at.value()] >> (2 * (i % 4))) & 3;
}

bool ScenarioState::setTwoBitFlag(int i, std::uint8_t value) {
    auto at = bitByte(ScenarioSection::TwoBitFlags, i, 2);
    if (!at) return false;
    const int shift = 2 * (i % 4);
    std::uint8_t& b = block_[at.value()];
    // Only the low two bits of value are stored; the other items in the byte keep their bits.
    b = static_cast<std::uint8_t>((b & ~(3u << shift)) | ((value & 3u) << shift));
    return true;
}

Result<int> ScenarioState::readScenarioFlagBit(int i) const { return readBit(ScenarioSection::FlagBits, i); }

bool ScenarioState::writeScenarioFlagBit(int i, std::uint8_t value) {
    // Only bit 0 of value counts, so a value of 2 clears the bit.
    return writeBit(ScenarioSection::FlagBits, i, (value & 1) != 0);
}

Result<bool> ScenarioState::isAddressEnabled(int i) const {
    auto bit = readBit(ScenarioSection::AddressBits, i);
    if (!bit) return bit.error();
    return bit.value() != 0;
}

bool ScenarioState::setAddressEnabled(int i, bool on) { return writeBit(ScenarioSection::AddressBits, i, on); }

Result<int> ScenarioState::getScenarioFlag(unsigned id) const {
    // The id's upper bits are dropped: 0x8005 and 5 name the same bit.
    return readBit(ScenarioSection::TagZoneBits, static_cast<int>(id & 0x7FFFu));
}

bool ScenarioState::setTagZoneEnabled(unsigned id, bool on) {
    return writeBit(ScenarioSection::TagZoneBits, static_cast<int>(id & 0x7FFFu), on);
}

std::int32_t ScenarioState::quantizePosition(float inches) {
    const double v = static_cast<double>(inches);
    // Metres per inch at float precision, times 256, gives 1/256 m units; k is its inverse, the
    // inches in one unit.
    const double p = v * 0.02539999969303608 * 256.0;
    const std::int32_t c = truncateOr(p, std::numeric_limits<std::int32_t>::min());
    constexpr double k = 0.15378937125205994;
    const double below = static_cast<double>(c);
    const double above = below + 1.0;
    // Truncation can leave the result one unit low, so the next unit is taken when it maps back
    // closer to the input. For 1.0 inch, p is 6.5024, truncated to 6; 7 units are 1.0765 inches,
    // closer than 6 units at 0.9227, so 7 is returned. NaN stays at the minimum, as every
    // comparison with it is false.
    if (std::fabs(v - above * k) < std::fabs(v - below * k)) {
        // c + 1 does not exist above the 32-bit range: keep the largest value.
        return c == std::numeric_limits<std::int32_t>::max() ? c : c + 1;
    }
    return c;
}

std::int32_t ScenarioState::quantizeAngle(float degrees) {
    // 4096 steps over 360 degrees: 90 degrees is 1024 steps.
    const double a = static_cast<double>(degrees) * 11.377777777777778;
    const std::int32_t steps = truncateOr(a, 0);
    // Keeping the low 12 bits wraps any turn into 0 to 4095: 360 degrees gives 4096 and so 0, and
    // -1 degree truncates to -11, which becomes 4085. NaN and values truncation cannot hold give
    // 0.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(steps) & 0xFFFu);
}

std::vector<std::uint8_t> ScenarioState::serializeForSave(short area, short linkedScene, const SavePose& pose) {
    // The live block is changed, not only the returned copy, so later reads see the stamped area
    // and scene.
    iam::putU16(block_, kCurrentArea, static_cast<std::uint16_t>(area));
    iam::putU16(block_, kLinkedScene, static_cast<std::uint16_t>(linkedScene));
    // Without a valid pose the previous position and angle stay as they were.
    if (pose.valid) {
        iam::putU32(block_, kPosition, static_cast<std::uint32_t>(quantizePosition(pose.x)));
        iam::putU32(block_, kPosition + 4, static_cast<std::uint32_t>(quantizePosition(pose.y)));
        iam::putU32(block_, kPosition + 8, static_cast<std::uint32_t>(quantizePosition(pose.z)));
        iam::putU32(block_, kAngle, static_cast<std::uint32_t>(quantizeAngle(pose.yaw)));
    }
    return std::vector<std::uint8_t>(block_.begin(), block_.end());
}

}  // namespace velmora::formats
