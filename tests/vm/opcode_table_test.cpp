/*
 * Checks the static tag opcode table and the single-instruction decoder against expectations typed
 * out separately. The table tests index kOpcodes by opcode number and compare each row's number,
 * signature, operand byte count and name. They also check that kWorldOps lists exactly the world
 * opcodes in ascending order, with their flag, wait and pass values, and that findWorldOp and
 * opcodeClass agree with that split. The decoding tests feed small byte vectors to
 * decodeTagInstruction at a chosen position and compare either the error text or the decoded
 * operands, kinds, end and jump target. TagAssembler builds the one multi-operand script, so its
 * layout follows the table.
 */
#include "vm/opcode_table.h"
#include "vm/tag_instruction.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/tag_assembler.h"

namespace velmora::vm {
namespace {

using testkit::TagAssembler;

// One operand signature string and every opcode that should carry it; each letter is one operand,
// and b, w, v, j and d are the letters in use.
struct SignatureGroup {
    const char* signature;
    std::vector<int> opcodes;
};

// Inclusive at both ends, so range(25, 41) yields 17 values; first greater than last yields an
// empty vector.
std::vector<int> range(int first, int last) {
    std::vector<int> out;
    for (int i = first; i <= last; ++i) out.push_back(i);
    return out;
}

// Concatenates the parts in order without sorting or removing duplicates, so a number listed twice
// stays twice and is caught by the duplicate check in RowsMatchTheGroupedSignatures.
std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The operand signatures grouped by shape, typed apart from the table so that a slip in
// either shows up here.
const std::vector<SignatureGroup>& signatureGroups() {
    // Built once on first call; together the groups must cover 0..152 exactly once, which the
    // first test proves.
    static const std::vector<SignatureGroup> groups = {
        {"", join({range(0, 3), {11}, range(25, 41), {54, 68, 74, 101, 102}, range(104, 112), {116, 117, 124, 125, 127, 129, 130},
                   range(132, 135), {137, 140, 141}, range(145, 152)})},
        {"b", {7}},
        {"w", {121}},
        {"v", join({{8, 10, 12, 13}, range(18, 24), {45, 48, 53, 55, 56, 61}, range(63, 66), {69, 72, 73}, range(75, 77),
                    range(79, 83), range(87, 89), {91, 92, 94, 97, 99}, range(113, 115), {122, 123, 138, 139, 143}})},
        {"j", {4, 5, 6}},
        {"d", {9, 100}},
        {"jb", {42}},
        {"vb", {14}},
        {"jv", {43}},
        {"vv", join({{15, 17}, range(50, 52), {67, 71, 78, 85, 98, 131, 136}})},
        {"wv", {46, 90}},
        {"jd", {44}},
        {"vd", {16}},
        {"vvv", {47, 49, 62, 70, 84, 86, 93, 96, 103, 120, 126, 142}},
        {"vvw", {95}},
        {"vwv", {59, 60}},
        {"vww", {144}},
        {"wvv", {57, 58}},
        {"dvv", {118, 119}},
        {"vvvv", {128}},
    };
    return groups;
}

// Each grouped opcode's row must carry the same number and the group's signature, and an operand
// byte count summed from that signature.
TEST(TagOpcodeTable, RowsMatchTheGroupedSignatures) {
    std::set<int> seen;
    for (const auto& group : signatureGroups()) {
        for (int opcode : group.opcodes) {
            // set::insert reports false in .second for a value already present, so an opcode in
            // two groups is reported while the loop goes on.
            EXPECT_TRUE(seen.insert(opcode).second) << "opcode " << opcode << " in two groups";
            // Stops the test before kOpcodes would be indexed past its last row.
            ASSERT_LT(opcode, 153);
            const TagOpcodeInfo& row = kOpcodes[static_cast<std::size_t>(opcode)];
            EXPECT_EQ(row.opcode, opcode);
            EXPECT_EQ(row.signature, group.signature) << row.name;
            int bytes = 0;
            // Width per letter: b is 1 byte, d is 4, and any other letter is 2; "dvv" gives 4+2+2
            // = 8 and "vvvv" also gives 8.
            for (char letter : row.signature) bytes += letter == 'b' ? 1 : letter == 'd' ? 4 : 2;
            EXPECT_EQ(row.operandBytes, bytes) << row.name;
        }
    }
    // With no duplicates and every opcode below 153, a count of 153 means the groups cover 0..152
    // exactly.
    EXPECT_EQ(seen.size(), 153u);
}

// Pins names at spread-out opcodes, then requires every name in kOpcodes to be distinct, compared
// by content through string_view.
TEST(TagOpcodeTable, NamesAreTheScriptVocabulary) {
    const std::pair<int, const char*> samples[] = {
        {0, "DebugDumpTagBytecode"},   {3, "EndTagScriptBlock"},          {42, "SwitchTagCaseByte"},
        {45, "SwitchTagArea"},         {46, "SwapTagCameraObject"},       {47, "HandleAreasTag"},
        {61, "LoadTagDialog"},         {70, "ShowTagI2DBitmap"},          {75, "ReadTagSelectedObjectId"},
        {92, "DisplayTagMessage"},     {118, "BeginTagScreenColorFade"},  {120, "SetTagVariableRandom"},
        {128, "MoveTagObjectsBetweenLists"}, {144, "StartTagSpeechMorph"}, {152, "StartTagCinematicScene"},
    };
    for (const auto& [opcode, name] : samples) EXPECT_EQ(kOpcodes[static_cast<std::size_t>(opcode)].name, name);
    std::set<std::string_view> names;
    for (const auto& row : kOpcodes) EXPECT_TRUE(names.insert(row.name).second) << row.name;
}

TEST(TagOpcodeTable, WorldRowsAreExactlyTheWorldOpcodes) {
    const std::vector<int> expected =
        join({{45, 46}, range(48, 73), range(75, 99), range(103, 107), range(110, 119), {122, 123}, range(126, 139),
              range(142, 152)});
    // expected is built in ascending order, so equal sizes plus the index-by-index check prove
    // kWorldOps has no gaps, extras or misordering.
    ASSERT_EQ(kWorldOps.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(kWorldOps[i].opcode, expected[i]);

    // Opcodes whose flagsBefore must be 0x10; opcode 45 alone expects 0x01 instead, and it is not
    // in this set.
    const std::set<int> flag10 = {46, 57, 58, 59, 61, 62, 63, 70, 73, 89, 90, 92, 94, 95, 96, 118, 119, 122, 123, 126,
                                  129, 130, 138, 139};
    for (const auto& row : kWorldOps) {
        const int op = row.opcode;
        const int before = op == 45 ? 0x01 : flag10.count(op) ? 0x10 : 0;
        const int after = op == 58 ? 0x04 : op == 75 ? 0x02 : 0;
        // -1 marks a row with no wait state; for example 62 expects 3, 70 expects 6, and 46, 58,
        // 60 and 89 expect 4.
        const int wait = (op == 46 || op == 58 || op == 60 || op == 89) ? 4 : op == 62 ? 3 : op == 70 ? 6 : -1;
        // Every world row expects passMask 1 except 83, 106 and 107, which expect 0.
        const int pass = (op == 83 || op == 106 || op == 107) ? 0 : 1;
        EXPECT_EQ(row.flagsBefore, before) << op;
        EXPECT_EQ(row.flagsAfter, after) << op;
        EXPECT_EQ(row.waitState, wait) << op;
        EXPECT_EQ(row.passMask, pass) << op;
        // The lookup must return the address of this very row inside kWorldOps.
        EXPECT_EQ(findWorldOp(static_cast<unsigned>(op)), &row);
    }
    // 47 is a Core opcode sitting between world ranges, so the lookup must miss; 256 is past every
    // byte value and must miss too.
    EXPECT_EQ(findWorldOp(47), nullptr);
    EXPECT_EQ(findWorldOp(256), nullptr);
}

// For all 256 byte values the expected class is chosen in order: 153 and above Unknown, then the
// inert set, then 3..44, 47 and 120 as Core, else World; for example 45 is World, 100 Inert, 120
// Core.
TEST(TagOpcodeTable, EveryOpcodeHasOneClass) {
    const std::set<int> inert = {0, 1, 2, 74, 100, 101, 102, 108, 109, 121, 124, 125, 140, 141};
    for (int op = 0; op < 256; ++op) {
        const auto expected = op >= 153                                  ? TagOpcodeClass::Unknown
                              : inert.count(op)                          ? TagOpcodeClass::Inert
                              : (op >= 3 && op <= 44) || op == 47 || op == 120 ? TagOpcodeClass::Core
                                                                         : TagOpcodeClass::World;
        EXPECT_EQ(opcodeClass(static_cast<std::uint8_t>(op)), expected) << op;
        // Ties the two lookups together: a byte is World exactly when findWorldOp finds a row for
        // it.
        EXPECT_EQ(expected == TagOpcodeClass::World, findWorldOp(static_cast<unsigned>(op)) != nullptr) << op;
    }
}

// ---- decoding ----

std::string decodeFailure(const std::vector<std::uint8_t>& code, std::uint32_t position) {
    // Turns a decode result into text so failures compare by message; any success becomes
    // "(decoded)", which no expected message equals.
    auto result = decodeTagInstruction(code, position);
    return result ? std::string("(decoded)") : result.error().message;
}

TEST(DecodeTagInstruction, FailuresNameThePosition) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> code;
        std::uint32_t position;
        const char* message;
    };
    // Opcode 9 has signature d and gets 3 of its 4 bytes; 118 has dvv and needs 8 operand bytes
    // but gets 7; a truncation is reported at the instruction's own position.
    const Case cases[] = {
        {"position past the end", {2, 2}, 2, "Tag bytecode: position 2 outside the buffer"},
        {"empty script", {}, 0, "Tag bytecode: position 0 outside the buffer"},
        {"first unknown opcode", {0x99}, 0, "Tag bytecode: unknown opcode 0x99 at 0"},
        {"last byte value", {2, 0xFF}, 1, "Tag bytecode: unknown opcode 0xFF at 1"},
        {"byte operand missing", {2, 2, 7}, 2, "Tag bytecode: truncated instruction at 2"},
        {"dword half there", {9, 1, 2, 3}, 0, "Tag bytecode: truncated instruction at 0"},
        {"dword first of three", {118, 0, 0, 0, 0, 0, 0, 0}, 0, "Tag bytecode: truncated instruction at 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeFailure(c.code, c.position), c.message) << c.what;

    // An instruction without operands may be the last byte.
    const std::vector<std::uint8_t> lastNop = {2, 2, 3};
    // Opcode 3 has an empty signature, so at position 2 of a 3-byte buffer it ends exactly at the
    // buffer end and still decodes.
    ASSERT_TRUE(decodeTagInstruction(lastNop, 2));
}

TEST(DecodeTagInstruction, JumpTargetsCountFromTheOperandsEnd) {
    // Every other byte is opcode 2, which has no operands, so the filler decodes at any position.
    std::vector<std::uint8_t> code(30, 2);
    code[10] = 4;  // JumpTagRelative
    // Writes the 16-bit jump operand little-endian into the two bytes after the opcode.
    const auto setOffset = [&](std::uint16_t raw) {
        code[11] = static_cast<std::uint8_t>(raw & 0xFF);
        code[12] = static_cast<std::uint8_t>(raw >> 8);
    };

    setOffset(5);
    auto decoded = decodeTagInstruction(code, 10);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded.value().hasJumpTarget);
    EXPECT_FALSE(decoded.value().indirectJump);
    // The operand ends at 10 + 1 + 2 = 13, and the target is 13 + 5 = 18.
    EXPECT_EQ(decoded.value().jumpTarget, 18);
    EXPECT_EQ(decoded.value().end(), 13u);

    // -1 is an immediate: the target is the operand's own last byte.
    setOffset(0xFFFF);
    decoded = decodeTagInstruction(code, 10);
    ASSERT_TRUE(decoded);
    // 0xFFFF read as -1 gives 13 - 1 = 12.
    EXPECT_EQ(decoded.value().jumpTarget, 12);

    // Bit 14 marks a local reference: no static target.
    for (std::uint16_t raw : {std::uint16_t{0xFFFE}, std::uint16_t{0xFFF3}, std::uint16_t{0x4000}, std::uint16_t{0xC000}}) {
        // Each raw value has bit 14 set, whatever bit 15 holds, so the decoder reports an indirect
        // jump and leaves jumpTarget at 0.
        setOffset(raw);
        decoded = decodeTagInstruction(code, 10);
        ASSERT_TRUE(decoded) << raw;
        EXPECT_TRUE(decoded.value().indirectJump) << raw;
        EXPECT_FALSE(decoded.value().hasJumpTarget) << raw;
        EXPECT_EQ(decoded.value().jumpTarget, 0) << raw;
    }

    // -16385 is an immediate again, far before the start.
    setOffset(0xBFFF);
    // 0xBFFF is -16385 with bit 14 clear, an immediate; 13 - 16385 falls before byte 0, and the
    // error names the instruction position 10.
    EXPECT_EQ(decodeFailure(code, 10), "Tag bytecode: jump outside the buffer at 10");

    // A 15-byte script: offset 2 lands on 15, one past the end.
    std::vector<std::uint8_t> short15(code.begin(), code.begin() + 15);
    short15[11] = 2;
    short15[12] = 0;
    // 13 + 2 = 15 equals the buffer size, and it is rejected: a target must be an index inside the
    // buffer.
    EXPECT_EQ(decodeFailure(short15, 10), "Tag bytecode: jump outside the buffer at 10");
    short15[11] = 1;
    decoded = decodeTagInstruction(short15, 10);
    ASSERT_TRUE(decoded);
    // 13 + 1 = 14, the last byte, is accepted.
    EXPECT_EQ(decoded.value().jumpTarget, 14);
}

// Opcodes 7, 8, 121 and 9 carry signatures b, v, w and d, so each case tests one operand kind;
// 0xFF as a byte gives -1, 0x8000 as a value -32768, and 0xFFFE as a word -2.
TEST(DecodeTagInstruction, OperandsAreSignExtended) {
    struct Case {
        std::vector<std::uint8_t> code;
        std::int32_t value;
        TagOperandKind kind;
    };
    const Case cases[] = {
        {{7, 0xFF}, -1, TagOperandKind::Byte},
        {{7, 0x7F}, 127, TagOperandKind::Byte},
        {{8, 0x00, 0x80}, -32768, TagOperandKind::Value},
        {{8, 0x01, 0x40}, 0x4001, TagOperandKind::Value},
        {{8, 0x00, 0xC0}, -16384, TagOperandKind::Value},
        {{121, 0xFE, 0xFF}, -2, TagOperandKind::Word},
        {{9, 0x78, 0x56, 0x34, 0x12}, 0x12345678, TagOperandKind::Dword},
        {{9, 0x00, 0x00, 0x00, 0x80}, INT32_MIN, TagOperandKind::Dword},
    };
    for (const auto& c : cases) {
        auto decoded = decodeTagInstruction(c.code, 0);
        ASSERT_TRUE(decoded) << int(c.code[0]);
        EXPECT_EQ(decoded.value().operandCount, 1);
        EXPECT_EQ(decoded.value().operands[0].value, c.value) << int(c.code[0]);
        EXPECT_EQ(decoded.value().operands[0].kind, c.kind) << int(c.code[0]);
    }
    // A 16-bit pattern with bit 14 set is a reference, except -1 (0xFFFF), which stays an
    // immediate; -32768 (0x8000) has bit 14 clear.
    EXPECT_FALSE(isIndirectReference(-32768));
    EXPECT_FALSE(isIndirectReference(-1));
    EXPECT_TRUE(isIndirectReference(0x4001));
    EXPECT_TRUE(isIndirectReference(-16384));
}

TEST(DecodeTagInstruction, MultiOperandLayouts) {
    TagAssembler a;
    // Sizes follow the signatures: 128 (vvvv) is 1 + 8 = 9 bytes at 0, 118 (dvv) is 1 + 4 + 2 + 2
    // = 9 bytes at 9, and the switch starts at 18.
    a.op("MoveTagObjectsBetweenLists", 1, 2, -3, 0x7FFF)
        .op("BeginTagScreenColorFade", 0x11223344, 5, -6)
        .op("SwitchTagCaseInt", 0, -70000)
        .op("EndTagScriptBlock");
    const auto code = a.bytes();

    auto move = decodeTagInstruction(code, 0);
    ASSERT_TRUE(move);
    EXPECT_EQ(move.value().info, &kOpcodes[128]);
    EXPECT_EQ(move.value().operandCount, 4);
    EXPECT_EQ(move.value().end(), 9u);
    EXPECT_EQ(move.value().operands[2].value, -3);
    EXPECT_EQ(move.value().operands[3].value, 0x7FFF);

    auto fade = decodeTagInstruction(code, 9);
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade.value().end() - fade.value().position, 9u);
    EXPECT_EQ(fade.value().operands[0].kind, TagOperandKind::Dword);
    EXPECT_EQ(fade.value().operands[0].value, 0x11223344);
    EXPECT_EQ(fade.value().operands[2].value, -6);
    // The fade has three operands; the unused fourth slot must read 0.
    EXPECT_EQ(fade.value().operands[3].value, 0);

    auto sw = decodeTagInstruction(code, 18);
    ASSERT_TRUE(sw);
    EXPECT_EQ(sw.value().operandCount, 2);
    EXPECT_EQ(sw.value().operands[0].kind, TagOperandKind::Jump);
    // The jump offset 0 counts from the end of the jump operand (18 + 1 + 2 = 21), not from the
    // end of the whole instruction at 25.
    EXPECT_EQ(sw.value().jumpTarget, 21);
    EXPECT_EQ(sw.value().operands[1].value, -70000);
}

}  // namespace
}  // namespace velmora::vm
