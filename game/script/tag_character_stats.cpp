/*
 * Reads and writes a character's statistics directly in the raw bytes of its scene record, which
 * is found through the slot's character id. Scalar statistics come from the findScalarStat table,
 * which gives offset, width and write rule. Stats 21 and 22 and stats 34 to 36 are hand-coded
 * arrays. Text fields are NUL-terminated strings at fixed offsets or, for fields 14 and 15, texts
 * held by the scenario state. setCharacterStat stores 16 bits, then calls the stat hook and, for
 * the player, notifies the head-up display; readStat and assignStat map a scene character id to a
 * slot and move values between statistics and scenario variables.
 */
#include <array>
#include <string>

#include "formats/le_bytes.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_slots.h"
#include "game/script/character_stat_table.h"
#include "game/script/tag_characters.h"
#include "game/script/tag_opcode_support.h"

namespace velmora::game {

namespace le = formats::le;
using tagops::done;
using tagops::number;

namespace {

// Stat 1, which the head-up display receives with every change of another statistic.
constexpr std::size_t kGaugeValueAt = 170;

// Stats 21 and 22: four keys, then the values that answer them.
constexpr std::size_t kKeysAt = 226;
constexpr std::size_t kKeyCount = 4;
constexpr std::size_t kValues21At = 234;
constexpr std::size_t kValues22At = 242;
// End of the stat 22 values: 242 + 2 * 4 = 250. getCharacterStat requires the record to reach this
// far before reading stat 21 or 22.
constexpr std::size_t kKeyedEnd = kValues22At + 2 * kKeyCount;

// Stats 34 to 36 and the fire profile: arrays of 16-bit values indexed by the caller.
constexpr std::uint64_t kFireTimersAt = 202;
constexpr std::uint64_t kFireSpeedsAt = 210;
constexpr std::uint64_t kFireKindsAt = 218;
// Each entry is 2 bytes, so index i of stat 35 sits at 260 + 2i and index i of stat 36 at 252 +
// 2i.
constexpr std::uint64_t kStat36At = 252;
constexpr std::uint64_t kStat35At = 260;

// The text fields: field number and start of a NUL-terminated text in the record.
struct TextField {
    int field;
    std::size_t offset;
};
// Fields 14 and 15 are not listed because characterStatText reads them from the scenario state
// instead of the record.
constexpr std::array<TextField, 7> kTextFields{{{0, 108}, {6, 8}, {9, 128}, {10, 136}, {11, 40}, {12, 116}, {13, 124}}};
constexpr int kInterestsField = 14;
constexpr int kSignsField = 15;

// Inventory objects of kinds 1 to 8 raise these statistics.
constexpr std::array<int, 9> kStatOfKind{0, 2, 3, 16, 17, 18, 1, 19, 20};
// Flag bit of an inventory modifier that selects the typed form (type and amountB) over the kind
// table (kind and amountA).
constexpr std::uint16_t kFlagTypedModifier = 0x20;
// Upper bound of a modified statistic, the largest unsigned 16-bit value; sums below zero are not
// bounded here.
constexpr int kClampedSum = 65535;

// Whether the 16-bit entry `index` of an array at `start` and every array indexed with
// it lies in the record: the largest of them, stat 35 at 260, ends first.
bool indexFits(std::size_t recordSize, int index, std::uint64_t end) {
    // For example, index 3 against end 262 needs 262 + 6 = 268 bytes. The 64-bit sum cannot
    // overflow for large indices, and a negative index fails outright.
    return index >= 0 && end + 2 * static_cast<std::uint64_t>(index) <= recordSize;
}

// Little-endian 16-bit store; callers check that both bytes lie inside the record.
void putU16(std::span<std::uint8_t> record, std::size_t at, std::uint16_t value) {
    record[at] = static_cast<std::uint8_t>(value & 0xFF);
    record[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

// Callers treat an empty span as a slot with no record.
std::span<std::uint8_t> TagCharacters::recordOfSlot(int slot) const {
    return persos.ficheBytes(static_cast<std::int16_t>(idBySlot(slot)));
}

void TagCharacters::notifyHud(int stat, int value) {
    const std::span<const std::uint8_t> active = state.activePersoRecord();
    // The gauge value comes from the active character's record, not the slot's; a record too short
    // to hold it sends 0.
    const int gauge = le::fits(active.size(), kGaugeValueAt, 2) ? le::i16(active.data() + kGaugeValueAt) : 0;
    updater.host.hudGaugesChanged(stat, value, gauge);
}

Result<int> TagCharacters::getCharacterStat(int slot, int stat, int index) {
    const std::span<std::uint8_t> record = recordOfSlot(slot);
    if (record.empty()) return Error{"GetCharacterStat: no record for slot " + number(slot)};
    const std::uint8_t* bytes = record.data();

    if (const ScalarStat* row = findScalarStat(stat)) {
        // The width is checked against the record before reading; every kind other than Word32 is
        // 2 bytes.
        const std::uint64_t width = row->kind == StatKind::Word32 ? 4 : 2;
        if (!le::fits(record.size(), row->offset, width)) {
            return Error{"GetCharacterStat: stat " + number(stat) + " past the record"};
        }
        switch (row->kind) {
            case StatKind::Signed16: return int{le::i16(bytes + row->offset)};
            case StatKind::Unsigned16: return int{le::u16(bytes + row->offset)};
            case StatKind::Word32: return le::i32(bytes + row->offset);
        }
    }

    switch (stat) {
        case 21:
        case 22: {
            if (record.size() < kKeyedEnd) return Error{"GetCharacterStat: stat " + number(stat) + " past the record"};
            const std::size_t values = stat == 21 ? kValues21At : kValues22At;
            for (std::size_t k = 0; k < kKeyCount; ++k) {
                // The first key equal to the caller's index gives the value at the same position
                // in the stat's own array.
                if (le::i16(bytes + kKeysAt + 2 * k) == index) return int{le::i16(bytes + values + 2 * k)};
            }
            // With no matching key, stat 21 defaults to 2 and stat 22 to 1.
            return stat == 21 ? 2 : 1;
        }
        case 34:
        case 35:
        case 36: {
            // Checked against the end of stat 35 at 260, the array that lies last, which also
            // covers the fire speed and kind arrays that stat 34 reads.
            if (!indexFits(record.size(), index, kStat35At + 2)) {
                return Error{"GetCharacterStat: index " + number(index) + " past the record"};
            }
            const auto i = 2 * static_cast<std::size_t>(index);
            if (stat == 34) {
                const std::uint32_t high = le::u16(bytes + kFireSpeedsAt + i);
                const std::uint32_t low = le::u16(bytes + kFireKindsAt + i);
                // Stat 34 packs the fire speed into the high 16 bits and the fire kind into the
                // low 16: speed 3 and kind 16 give 0x00030010, that is 196624.
                return static_cast<int>(high << 16 | low);
            }
            return int{le::i16(bytes + (stat == 35 ? kStat35At : kStat36At) + i)};
        }
        default: return Error{"GetCharacterStat: stat " + number(stat) + " is a pointer or does not exist"};
    }
}

Result<bool> TagCharacters::setCharacterStat(int slot, int stat, int value) {
    const std::span<std::uint8_t> record = recordOfSlot(slot);
    const ScalarStat* row = findScalarStat(stat);
    int stored = value;

    // Only stat 35 and scalar statistics whose rule allows writing touch the record. Any other
    // stat still reaches the hook and the display below, and the call returns true.
    if (stat == 35 || (row != nullptr && row->write != StatWrite::Refused)) {
        // The index of stat 35 is the high half of a script's value, read unsigned so
        // that no value can reach before the record.
        const std::uint64_t at = stat == 35 ? kStat35At + 2 * std::uint64_t{static_cast<std::uint32_t>(value) >> 16}
                                            : std::uint64_t{row->offset};
        if (record.empty() || !le::fits(record.size(), at, 2)) {
            return Error{"SetCharacterStat: stat " + number(stat) + " of slot " + number(slot) +
                         ": no record or index past the record"};
        }
        // The comparison is unsigned, so a negative value also stores the clamp.
        if (row != nullptr && row->write == StatWrite::Clamped && static_cast<std::uint32_t>(value) >= row->clamp) {
            stored = static_cast<int>(row->clamp);
        }
        // Only the low 16 bits of the value are stored. For stat 35 the value 0x00020064 writes
        // 100 at 260 + 4 = 264.
        putU16(record, static_cast<std::size_t>(at), static_cast<std::uint16_t>(static_cast<std::uint32_t>(stored)));
    }

    // The hook and display receive the possibly clamped value; a packed stat 35 value is passed
    // whole, index included.
    if (statHook) statHook(slot, stat, stored);
    const Perso* perso = player();
    // Stats 1, 4 and 5 do not refresh the display, and neither does a player in mode 3 or any slot
    // other than the player's.
    if (stat != 1 && stat != 4 && stat != 5 && perso != nullptr && slot == persos.playerSlot && perso->mode != 3) {
        notifyHud(stat, stored);
    }
    return true;
}

Result<TagCharacters::FireProfile> TagCharacters::fireProfile(int slot, int index) {
    const std::span<std::uint8_t> record = recordOfSlot(slot);
    if (record.empty()) return Error{"GetCharacterStat: no record for slot " + number(slot)};
    // Only the fire kinds array, the last of the three, has to hold the index.
    if (!indexFits(record.size(), index, kFireKindsAt + 2)) {
        return Error{"GetCharacterStat: index " + number(index) + " past the record"};
    }
    const auto i = 2 * static_cast<std::size_t>(index);
    FireProfile profile;
    profile.timer = le::u16(record.data() + kFireTimersAt + i);
    profile.speed = le::u16(record.data() + kFireSpeedsAt + i);
    profile.kind = le::u16(record.data() + kFireKindsAt + i);
    return profile;
}

std::string TagCharacters::characterStatText(int slot, int field) const {
    const std::span<std::uint8_t> record = recordOfSlot(slot);
    if (record.empty()) return {};
    // Fields 14 and 15 come from the scenario state whatever the slot, once the slot has a record
    // at all.
    if (field == kInterestsField || field == kSignsField) {
        const std::span<const std::uint8_t> text = field == kInterestsField ? state.interestsText() : state.signsText();
        return le::rawText(text.data(), text.size());
    }
    for (const TextField& row : kTextFields) {
        if (row.field != field) continue;
        // A text that starts at or past the end of the record yields an empty string; rawText is
        // bounded by the bytes left in the record.
        if (record.size() <= row.offset) return {};
        return le::rawText(record.data() + row.offset, record.size() - row.offset);
    }
    return {};
}

void TagCharacters::applyInventoryStatModifiers(int slot, std::uint16_t flags, std::uint16_t type, std::uint16_t kind,
                                                std::int16_t amountA, std::int16_t amountB) {
    int stat = 0;
    int index = 0;
    int amount = 0;
    if ((flags & kFlagTypedModifier) != 0) {
        // Types 2 to 6 and types 7 to 11 both map to stat 35 entries 0 to 4, so type 9 gives index
        // 2. Types 12 and 13 name stats 4 and 5, and any other type does nothing.
        if (type >= 2 && type <= 6) {
            stat = 35;
            index = type - 2;
        } else if (type >= 7 && type <= 11) {
            stat = 35;
            index = type - 7;
        } else if (type == 12) {
            stat = 4;
        } else if (type == 13) {
            stat = 5;
        } else {
            return;
        }
        amount = amountB;
    } else {
        if (kind < 1 || kind > 8) return;
        // Untyped modifiers take the statistic from kStatOfKind, so kind 3 raises stat 16; entry 0
        // is never used.
        stat = kStatOfKind[kind];
        amount = amountA;
    }

    // A failed read, such as a missing record, skips the modifier silently, and the result of the
    // write is ignored.
    auto current = getCharacterStat(slot, stat, index);
    if (!current) return;
    std::int64_t sum = std::int64_t{current.value()} + amount;
    // For example, 65500 + 100 gives 65535.
    if (sum >= kClampedSum) sum = kClampedSum;
    // Packed the way a script value for stat 35 is: index in the high half and sum in the low
    // half. For other stats the index is 0, so the high half stays empty.
    const std::uint32_t packed = static_cast<std::uint32_t>(index) << 16 | (static_cast<std::uint32_t>(sum) & 0xFFFFu);
    setCharacterStat(slot, stat, static_cast<int>(packed));
}

Result<vm::TagWorldResult> TagCharacters::readStat(const vm::TagWorldCall& call) {
    const std::int32_t id = call.operands[0];
    // Id -1 names the player's slot; any other id is looked up in the spawn entries of the active
    // scene slot.
    int slot = persos.playerSlot;
    if (id != -1) {
        const formats::SceneSpawn* spawn = slots.findSpawn(slots.activeSlot, id);
        if (spawn == nullptr) {
            return Error{"ReadTagCharacterStatIntoVar: character " + number(id) + " not in the active scene entries"};
        }
        slot = spawn->slot;
    }
    // Index 0 is passed, so stats 21 and 22 look for key 0 and the array stats read entry 0.
    auto value = getCharacterStat(slot, call.operands[1], 0);
    if (!value) return value.error();
    const std::int32_t variable = call.operands[2];
    if (!state.setScenarioVariable(variable, value.value())) {
        return Error{"ReadTagCharacterStatIntoVar: variable " + number(variable) + " out of the state"};
    }
    return done();
}

Result<vm::TagWorldResult> TagCharacters::assignStat(const vm::TagWorldCall& call) {
    // The variable is read first, so a bad variable fails before the character is looked up.
    auto value = state.getScenarioVariable(call.operands[2]);
    if (!value) return value.error();
    const std::int32_t id = call.operands[0];
    const std::int32_t stat = call.operands[1];
    int slot = persos.playerSlot;
    if (id == -1) {
        const Perso* perso = player();
        // With id -1 the display first hears of the unclamped value here. setCharacterStat
        // notifies again for stats other than 1, so stat 1 gets only this notice.
        if (perso != nullptr && perso->mode != 3 && stat != 4 && stat != 5) notifyHud(stat, value.value());
    } else {
        const formats::SceneSpawn* spawn = slots.findSpawn(slots.activeSlot, id);
        if (spawn == nullptr) {
            return Error{"AssignTagCharacterStatFromVar: character " + number(id) + " not in the active scene entries"};
        }
        slot = spawn->slot;
    }
    auto set = setCharacterStat(slot, stat, value.value());
    if (!set) return set.error();
    return done();
}

}  // namespace velmora::game
