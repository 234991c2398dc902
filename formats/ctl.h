#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "formats/anim_bank.h"

namespace velmora::formats {

// A move by its table position and its position within that table; {-1, -1} is no move.
struct CtlRef {
    std::int32_t table = -1;
    std::int32_t move = -1;

    bool valid() const { return table >= 0; }
    // The one-word form: table in the low half, move in the high half.
    std::uint64_t pack() const {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(table)) |
               (static_cast<std::uint64_t>(static_cast<std::uint32_t>(move)) << 32);
    }
    static CtlRef unpack(std::uint64_t word) {
        return {static_cast<std::int32_t>(static_cast<std::uint32_t>(word)),
                static_cast<std::int32_t>(static_cast<std::uint32_t>(word >> 32))};
    }
    friend bool operator==(const CtlRef&, const CtlRef&) = default;
};

struct CtlVoice {
    std::array<std::uint32_t, 4> words{};
    std::uint32_t param = 0;
    std::uint16_t spriteId = 0;
    std::int16_t arg = 0;
    std::uint8_t nodeKind = 0;
    std::uint8_t mode = 0;
    std::uint32_t tail = 0;
};

// Move flag bits the file format itself gives meaning to.
// Either bit: the move has no name and no bank.
inline constexpr std::uint32_t kCtlMoveUnnamed = 0x0002 | 0x8000;
inline constexpr std::uint32_t kCtlMoveScript = 0x0010;
inline constexpr std::uint32_t kCtlMoveStart = 0x0020;
inline constexpr std::uint32_t kCtlMoveRotation = 0x0040 | 0x0100;
inline constexpr std::uint32_t kCtlMoveTranslation = 0x0080 | 0x0200;
inline constexpr std::uint32_t kCtlMoveExtra = 0x02000000;
// Bit of the flags byte (the low byte of the second flag word; inferred, not specified)
// that announces voices.
inline constexpr std::uint8_t kCtlMoveVoices = 0x08;
// Bit of the flags byte that marks a striking move for the duel and the shots.
inline constexpr std::uint8_t kCtlMoveStriking = 0x02;

// One move of a table. The 88-byte record (the duel fields from throwOffset to
// strikingParts, their offsets and widths, and the meaning of the flags byte are inferred,
// not specified: they are placed in bytes the move graph itself leaves unread):
//    0 u32 id             4 u32 inputKey       8 u32 flags         12 u32 param2
//   16 f32 windowStart   20 f32 windowEnd     24 f32 param3        28 f32[3] throwOffset
//   40 u32 link          44 u32 duelWord      48 i32 damage        52 u32 attackFlags
//   56 i32[2] reactionIds                     64 f32 hitWindowStart 68 f32 hitWindowEnd
//   72 u16 hitFlags      74 u16 strikingParts 76 u16[5] moveWords  86 u8 parent count
//   87 u8 child count
struct CtlMove {
    std::uint32_t recordOffset = 0;
    std::uint32_t id = 0;
    std::uint32_t inputKey = 0;
    std::uint32_t flags = 0;
    std::uint32_t param2 = 0;
    float windowStart = 0.0f;
    float windowEnd = 0.0f;
    float param3 = 0.0f;
    std::array<std::uint16_t, 5> moveWords{};
    std::string name;
    std::vector<std::int32_t> parents;
    std::vector<std::int32_t> children;
    CtlRef link;
    std::uint8_t hasRotation = 0;
    std::uint8_t hasTranslation = 0;
    std::uint8_t hasExtra = 0;
    float rotationStart = 0.0f;
    float rotationEnd = 0.0f;
    std::array<float, 3> rotation{};
    float translationStart = 0.0f;
    float translationEnd = 0.0f;
    std::array<float, 3> translation{};
    std::array<std::uint32_t, 10> extra{};
    std::string script;
    std::vector<CtlVoice> voices;
    std::int32_t bank = -1;

    // What the duel and the shots read of the record; layout inferred, not specified.
    std::uint32_t duelWord = 0;  // bits 0-7 combat state, 8-15 kept, 16-23 fall frame, 24-31 move flags
    std::int32_t damage = 0;
    std::uint32_t attackFlags = 0;
    std::array<std::int32_t, 2> reactionIds{};  // -1 none; the low 16 bits are move ids
    float hitWindowStart = 0.0f;
    float hitWindowEnd = 0.0f;
    std::uint16_t hitFlags = 0;
    std::uint16_t strikingParts = 0;  // 13 body-part bits
    std::array<float, 3> throwOffset{};

    // The walker's names for the record's words.
    std::int32_t combatMarker() const { return static_cast<std::int32_t>(param2); }  // -1: shooting mode
    float entryFrame() const { return param3; }
    std::uint16_t secondFlags() const { return moveWords[0]; }
    std::uint16_t blendFrames() const { return moveWords[1]; }
    std::uint16_t syncOffset() const { return moveWords[2]; }
    std::uint16_t holdFrames() const { return moveWords[3]; }
    std::uint16_t level() const { return moveWords[4]; }
    // Inferred, not specified: the flags byte taken as the low byte of the second flag word.
    std::uint8_t flagsByte() const { return static_cast<std::uint8_t>(moveWords[0] & 0xFF); }
    std::uint16_t shortId() const { return static_cast<std::uint16_t>(id); }
};

struct CtlTable {
    std::uint32_t id = 0;
    std::uint32_t flags = 0;
    std::string name;
    std::vector<CtlMove> moves;
};

struct CtlProfileItem {
    std::uint32_t code = 0;
    std::uint32_t argument = 0;
    std::vector<std::uint32_t> actions;
};

struct CtlProfileGroup {
    std::uint32_t value = 0;
    std::vector<CtlProfileItem> items;
};

struct CtlProfile {
    std::uint32_t id = 0;
    std::array<std::uint16_t, 4> values{};  // timer 1 minimum and maximum, timer 2 minimum and maximum
    std::array<CtlProfileGroup, 12> groups;
};

struct CtlFile {
    std::uint32_t headerWord = 0;
    std::vector<CtlTable> tables;
    std::vector<CtlProfile> profiles;
    std::vector<AnimBank> banks;
    std::size_t byteCount = 0;

    const CtlTable* findTable(std::uint32_t id) const;
    int firstTable() const;
    CtlRef startMove(int table) const;
    const CtlProfile* findProfile(std::uint32_t id) const;
    const CtlMove* move(CtlRef ref) const;  // null for a reference outside the graph
    // The number of moves over all tables: a walk along links that takes more steps than
    // this has gone round a cycle.
    std::size_t moveCount() const;
};

Result<CtlFile> parseCtl(std::span<const std::uint8_t> data);

}  // namespace velmora::formats
