/*
 * Tests parseScx on script files built byte by byte: a 16-byte header, then a payload of tagged
 * tables ending in the end tag, then trailing blocks that the tables claim in payload order.
 * Helpers wrap raw payloads or cut built ones, so that overrun and truncation messages can be
 * reached. Other tests check object fields, command chains, parent linking, camera editings
 * attached to objects, lookups by id and name, and how copies and moves of an Scx share or drop
 * their parsed blocks.
 */
#include "formats/scx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/anim_bank_builder.h"
#include "tests/support/byte_writer.h"
#include "tests/support/error_text.h"
#include "tests/support/scx_builder.h"
#include "tests/support/scx_camera_builder.h"

namespace velmora::formats {
namespace {

using testkit::AnimBankBuilder;
using testkit::ByteWriter;
using testkit::ScxBuilder;
using testkit::ScxCameraBuilder;
using Bytes = std::vector<std::uint8_t>;

// A script file around a payload given byte for byte, then trailing bytes.
Bytes withPayload(const Bytes& payload, const Bytes& trailing = {}) {
    // Writes the 16-byte header the parser checks: magic, version 5, a zero word and the payload
    // length. A payload given here carries no end tag unless the caller adds one, so table errors
    // must surface before the end-tag check.
    return ByteWriter().u32(0x00DEAD00).u32(5).u32(0).u32(static_cast<std::uint32_t>(payload.size())).bytes(payload).bytes(trailing).take();
}

// The payload a builder made (without its end tag when built withoutEndTag).
Bytes payloadOf(const Bytes& file) {
    // Reads the little-endian payload length from header bytes 12..15 and copies that many bytes
    // after the header, so a table built withoutEndTag comes back as just its own bytes.
    const std::uint32_t size = file[12] | (file[13] << 8) | (file[14] << 16) | (static_cast<std::uint32_t>(file[15]) << 24);
    return Bytes(file.begin() + 16, file.begin() + 16 + size);
}

Bytes prefix(const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)); }

// Turns a parse into its error text; the tests expect "(parsed)" where a file is accepted.
std::string parseError(const Bytes& file) { return testkit::errorOf(parseScx(file)); }

ScxBuilder::Object object(std::string name, std::int16_t id) {
    ScxBuilder::Object o;
    o.name = std::move(name);
    o.id = id;
    return o;
}

TEST(Scx, HeaderAndMinimalFiles) {
    // Fifteen bytes are one short of the 16-byte header.
    EXPECT_EQ(parseError(Bytes(15, 0)), "SCX: file too short");
    EXPECT_EQ(parseError(ByteWriter().u32(0x00DEAD01).u32(5).zeros(8).take()), "SCX: missing 0x00DEAD00 magic (Bad Format)");
    EXPECT_EQ(parseError(ScxBuilder().version(6).build()), "SCX: version 6 (expected 5)");
    // The header claims a 5-byte payload, but only the 4-byte end tag follows.
    EXPECT_EQ(parseError(ByteWriter().u32(0x00DEAD00).u32(5).u32(0).u32(5).u32(0xDEADFFFF).take()), "SCX: truncated payload");
    EXPECT_EQ(parseError(withPayload({})), "SCX: payload ends before 0xDEADFFFF");
    // A tag followed by only the first two bytes of the end tag, so the payload runs out before a
    // whole end tag.
    EXPECT_EQ(parseError(withPayload({0x08, 0x00, 0xAD, 0xDE, 0xFF, 0xFF})), "SCX: payload ends before 0xDEADFFFF");
    // Bytes after the end tag inside the payload are refused, while bytes after the payload (next
    // check) are not.
    EXPECT_EQ(parseError(ScxBuilder().tag(0xDEADFFFF).tag(0).withoutEndTag().build()),
              "SCX: bytes after 0xDEADFFFF in the payload");
    EXPECT_EQ(parseError(withPayload(ByteWriter().u32(0xDEADFFFF).zeros(2).take())), "SCX: bytes after 0xDEADFFFF in the payload");

    auto scx = parseScx(ScxBuilder().trailingBytes({1, 2, 3}).build());
    ASSERT_TRUE(scx.ok()) << scx.error().message;
    // The payload is only the 4-byte end tag, so the data ends at 16 + 4 = 20 and the three extra
    // bytes stay unread.
    EXPECT_EQ(scx.value().payloadSize, 4u);
    EXPECT_EQ(scx.value().dataEnd, 20u);  // trailing bytes no table calls for are ignored
    EXPECT_TRUE(scx.value().objects.empty());
    // paths is non-null even when no path table appears, while camera stays null.
    ASSERT_TRUE(scx.value().paths);
    EXPECT_TRUE(scx.value().paths->empty());
    EXPECT_FALSE(scx.value().camera);
    EXPECT_FALSE(scx.value().hasCamera);
}

// Tables consume trailing blocks in the order the payload names them.
TEST(Scx, TablesConsumeTrailingBlocksInOrder) {
    // Two path sets give two 3DP blocks: setA is one path with two keys, and setB is two paths
    // with one key between them.
    const std::vector<ScxBuilder::Path> setA = {{"door", 30, {{0, {1, 2, 3}, {1, 0, 0, 0}}, {30, {4, 5, 6}, {0, 1, 0, 0}}}}};
    const std::vector<ScxBuilder::Path> setB = {{"p1", 1, {}}, {"p2", 2, {{5, {}, {}}}}};
    const Bytes bank = AnimBankBuilder().frameCount(4).track(2, "arm", {{1, 1, 1}}).build();
    const Bytes camera = ScxCameraBuilder().build();
    const Bytes file = ScxBuilder()
                           .pathTable({{"door.3dp", 11}, {"more.3dp", 12}}, {setA, setB})
                           .animTable({{"wave.3da", 40}}, {bank})
                           .tag(0xDEAD0008)
                           .wavTable({{"bell.wav", 0xFFFE}}, {Bytes(10, 0xAA)})
                           .spriteTable({{"spark", 3}}, {{Bytes(6, 1), Bytes(2, 2)}})
                           .camera(camera)
                           .messageNames({"HELLO"})
                           .nodeTable(2)
                           .modelTable({})
                           .trailingBytes({9, 9})
                           .build();
    auto parsed = parseScx(file);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const Scx& scx = parsed.value();
    // Trailing blocks start right after the header and payload.
    const std::uint64_t t0 = 16 + scx.payloadSize;

    ASSERT_EQ(scx.pathTable.size(), 2u);
    EXPECT_EQ(scx.pathTable[1].name, "more.3dp");
    EXPECT_EQ(scx.pathTable[1].value, 12u);
    ASSERT_EQ(scx.paths->size(), 2u);
    const auto& door = (*scx.paths)[0][0];
    EXPECT_EQ(door.name, "door");
    EXPECT_EQ(door.value, 30u);
    ASSERT_EQ(door.keys.size(), 2u);
    EXPECT_EQ(door.keys[1].time, 30u);
    EXPECT_EQ(door.keys[1].position, (std::array<float, 3>{4, 5, 6}));
    EXPECT_EQ(door.keys[1].rotation, (std::array<float, 4>{0, 1, 0, 0}));
    EXPECT_EQ((*scx.paths)[1].size(), 2u);

    ASSERT_EQ(scx.animTable.size(), 1u);
    EXPECT_EQ(scx.animTable[0].id, 40u);
    ASSERT_EQ(scx.banks.size(), 1u);
    EXPECT_EQ(scx.banks[0]->findTrack(2)->translationKeys.size(), 1u);
    EXPECT_EQ(scx.animInfo[0].frameCount, 4u);
    EXPECT_EQ(scx.animInfo[0].trackCount, 1u);
    // The WAV id 0xFFFE reads back as -2, so the id is taken as a signed 16-bit value.
    EXPECT_EQ(scx.wavTable[0].id, -2);
    EXPECT_EQ(scx.spriteTable[0].name, "spark");
    EXPECT_EQ(scx.spriteTable[0].id, 3);
    EXPECT_EQ(scx.messageNames, (std::vector<std::string>{"HELLO"}));
    EXPECT_EQ(scx.nodeCount, 2);
    EXPECT_TRUE(scx.hasCamera);
    EXPECT_TRUE(scx.camera);
    // The bare 0xDEAD0008 tag between tables is not counted as unknown.
    EXPECT_EQ(scx.unknownTags, 0u);

    // A 3DP block is a 4-byte count, plus 28 bytes per path and 32 per key: setA is 4 + 28 + 2 *
    // 32 = 96 and setB is 4 + 2 * 28 + 32 = 92.
    const std::uint64_t s0 = 4 + 28 + 2 * 32;
    const std::uint64_t s1 = 4 + 2 * 28 + 32;
    // Each trailing block follows an 8-byte prefix, so dataOffset is offset + 8 and the next block
    // starts 8 + size later.
    const std::vector<ScxBlock> expected = {
        {0, static_cast<std::uint32_t>(t0), static_cast<std::uint32_t>(s0), 0, t0 + 8},
        {0, static_cast<std::uint32_t>(t0 + 8 + s0), static_cast<std::uint32_t>(s1), 0, t0 + 16 + s0},
    };
    // There are two 3DP blocks, then the bank, WAV, sprite and camera blocks; the message, node
    // and model tables claim none.
    ASSERT_EQ(scx.blocks.size(), 6u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(scx.blocks[i].kind, expected[i].kind);
        EXPECT_EQ(scx.blocks[i].offset, expected[i].offset);
        EXPECT_EQ(scx.blocks[i].size, expected[i].size);
        EXPECT_EQ(scx.blocks[i].dataOffset, expected[i].dataOffset);
    }
    const std::uint64_t bankAt = t0 + 16 + s0 + s1;
    EXPECT_EQ(scx.blocks[2].kind, ScxBlock::k3da);
    EXPECT_EQ(scx.blocks[2].offset, bankAt);
    EXPECT_EQ(scx.blocks[2].size, bank.size());
    EXPECT_EQ(scx.blocks[3].kind, ScxBlock::kWav);
    EXPECT_EQ(scx.blocks[3].offset, bankAt + 8 + bank.size());
    EXPECT_EQ(scx.blocks[3].size, 10u);
    const ScxBlock& sprite = scx.blocks[4];
    EXPECT_EQ(sprite.kind, ScxBlock::kSprite);
    // The WAV block spans its 8-byte prefix plus 10 data bytes, 18 in all.
    EXPECT_EQ(sprite.offset, scx.blocks[3].offset + 18);
    EXPECT_EQ(sprite.size, 6u);
    EXPECT_EQ(sprite.size2, 2u);
    // A sprite block has a 12-byte prefix holding its two sizes, so its data starts at offset + 12
    // and the camera follows 12 + 6 + 2 = 20 bytes on.
    EXPECT_EQ(sprite.dataOffset, sprite.offset + 12u);
    EXPECT_EQ(scx.blocks[5].kind, ScxBlock::kCamera);
    EXPECT_EQ(scx.blocks[5].offset, sprite.offset + 20);
    // The two trailing bytes that no table claims lie past dataEnd.
    EXPECT_EQ(scx.dataEnd, file.size() - 2);
}

TEST(Scx, TrailingBlockFailures) {
    // path0 is a bare zero count; path8 adds a stray zero word to it.
    const Bytes path0 = ByteWriter().u32(0).take();
    const Bytes path8 = ByteWriter().u32(0).u32(0).take();
    // shortHeader gives one path but only 27 of its 28 header bytes. shortKeys gives a full header
    // whose last word asks for one key, then 31 of that key's 32 bytes.
    const Bytes shortHeader = ByteWriter().u32(1).zeros(27).take();
    const Bytes shortKeys = ByteWriter().u32(1).zeros(24).u32(1).zeros(31).take();
    const Bytes bank = AnimBankBuilder().track(1, "a", {{0, 0, 0}}).build();
    const Bytes badBank = ByteWriter().u32(0).u32(1).zeros(36).take();  // its track table passes the file's end

    // Each helper gives its table one entry and makes the next trailing block that entry's data,
    // so the block's content alone decides the outcome.
    auto paths = [](const Bytes& data) { return ScxBuilder().pathTable({{"p", 0}}, {}).block(data).build(); };
    auto anims = [](const Bytes& data) { return ScxBuilder().animTable({{"a", 0}}, {}).block(data).build(); };
    // Writes a block prefix with a chosen size word, so the claimed size can differ from the bytes
    // that follow.
    auto sized = [](ScxBuilder b, std::uint32_t size, const Bytes& data) {
        return b.trailingBytes(ByteWriter().u32(0).u32(size).bytes(data).take()).build();
    };
    struct Case {
        const char* what;
        Bytes file;
        const char* message;  // null: parses
    };
    // A 3DP block must match its content exactly: a zero count in 8 bytes fails even though it
    // fits. A 3DA block of 43 bytes for one track is under 4 + 40. Two sprite sizes of 0xFFFFFFFF,
    // whose 32-bit sum would wrap, are still refused.
    const Case cases[] = {
        {"3DP of 4 bytes, no paths", paths(path0), nullptr},
        {"3DP of 8 bytes, no paths", paths(path8), "SCX: 3DP block size does not match its content"},
        {"3DP under 4 bytes", paths({0, 0}), "SCX: empty 3DP block"},
        {"3DP header missing", ScxBuilder().pathTable({{"p", 0}}, {}).trailingBytes({0, 0, 0, 0, 0}).build(), "SCX: truncated 3DP block"},
        {"3DP data missing", sized(ScxBuilder().pathTable({{"p", 0}}, {}), 9, path8), "SCX: truncated 3DP block"},
        {"3DP path header", paths(shortHeader), "SCX: truncated 3DP path"},
        {"3DP path keys", paths(shortKeys), "SCX: truncated 3DP path keys"},
        {"3DA of 7 bytes", anims(Bytes(7, 0)), "SCX: truncated 3DA block"},
        {"3DA past the file", sized(ScxBuilder().animTable({{"a", 0}}, {}), 100, bank), "SCX: truncated 3DA block"},
        {"3DA too small", anims(ByteWriter().u32(0).u32(1).zeros(35).take()), "SCX: 3DA bank too small for its tracks"},
        {"3DA bank rejected", anims(badBank), "SCX: 3DA bank: Animation bank: truncated track table"},
        {"WAV", ScxBuilder().wavTable({{"w", 1}}, {}).trailingBytes(ByteWriter().u32(0).u32(3).zeros(2).take()).build(), "SCX: truncated WAV block"},
        {"sprite", ScxBuilder().spriteTable({{"s", 1}}, {}).trailingBytes(ByteWriter().u32(0).u32(2).u32(2).zeros(3).take()).build(), "SCX: truncated sprite block"},
        {"sprite sizes", ScxBuilder().spriteTable({{"s", 1}}, {}).trailingBytes(ByteWriter().u32(0).u32(0xFFFFFFFF).u32(0xFFFFFFFF).take()).build(), "SCX: truncated sprite block"},
        {"camera", ScxBuilder().tag(0xDEAD000A).trailingBytes({0, 0, 0, 0, 1}).build(), "SCX: truncated camera block"},
        {"camera file", ScxBuilder().camera(ScxCameraBuilder().version(4).build()).build(), "SCX: camera file version 4 (expected 3)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseError(c.file), c.message ? c.message : "(parsed)") << c.what;
    }

    // A 3DA block of 4 + 40 N bytes passes its own check; the bank's keys are checked
    // against the end of the file, so they may lie in what follows the block.
    const Bytes tight = ByteWriter().u32(0).u32(1).u32(9).fixed("t", 20).u32(1).u32(48).u32(0).take();
    ASSERT_EQ(tight.size(), 44u);
    const Bytes file = ScxBuilder().animTable({{"a", 0}}, {tight}).trailingBytes(ByteWriter().zeros(4).f32(1).f32(2).f32(3).take()).build();
    auto scx = parseScx(file);
    ASSERT_TRUE(scx.ok()) << scx.error().message;
    EXPECT_EQ(scx.value().banks[0]->tracks[0].translationKeys[0], (std::array<float, 3>{1, 2, 3}));
    // With only the four zeros after the bank, the keys at 48 lie past the file's end.
    const Bytes missing = ScxBuilder().animTable({{"a", 0}}, {tight}).trailingBytes(Bytes(4, 0)).build();
    EXPECT_EQ(parseError(missing), "SCX: 3DA bank: Animation bank: track 0: translation keys outside the bank");
}

// Every table's count and entries are checked against the payload.
TEST(Scx, TableOverruns) {
    struct Case {
        const char* what;
        Bytes table;  // a whole table, cut below
        const char* place;
    };
    const Case cases[] = {
        {"3dp", payloadOf(ScxBuilder().pathTable({{"p", 0}}, {}).withoutEndTag().build()), "3DP table"},
        {"3da", payloadOf(ScxBuilder().animTable({{"a", 0}}, {}).withoutEndTag().build()), "3DA table"},
        {"wav", payloadOf(ScxBuilder().wavTable({{"w", 0}}, {}).withoutEndTag().build()), "WAV table"},
        {"sprite", payloadOf(ScxBuilder().spriteTable({{"s", 0}}, {}).withoutEndTag().build()), "sprite table"},
        {"model", payloadOf(ScxBuilder().modelTable({"m"}).withoutEndTag().build()), "model table"},
        {"node", payloadOf(ScxBuilder().nodeTable(1).withoutEndTag().build()), "node table"},
        {"messages", payloadOf(ScxBuilder().messageNames({"m"}).withoutEndTag().build()), "message names"},
    };
    for (const Case& c : cases) {
        const std::string message = std::string("SCX: ") + c.place + " overruns the payload";
        // Keeping only the 4-byte tag leaves the count unread, and dropping the last byte leaves
        // the final entry short. The payload also lacks an end tag, so the overrun must be
        // reported before the end-tag check.
        EXPECT_EQ(parseError(withPayload(prefix(c.table, 4))), message) << c.what << " count";
        EXPECT_EQ(parseError(withPayload(prefix(c.table, c.table.size() - 1))), message) << c.what << " entries";
    }
    // A model table with any entry is refused outright; an empty one parses.
    EXPECT_EQ(parseError(ScxBuilder().modelTable({"m"}).build()), "SCX: scene 3DO models not supported");
    EXPECT_EQ(parseError(ScxBuilder().modelTable({}).build()), "(parsed)");
    EXPECT_EQ(parseError(ScxBuilder().nodeTable(0).build()), "(parsed)");
}

TEST(Scx, ObjectTable) {
    ScxBuilder::Object door = object("Door", 12);
    // 0x123F reads back as 0x1230, so the low four bits of the state are cleared on load.
    door.state = 0x123F;
    door.step = 1;
    door.repeatCount = -1;
    door.repeatsDone = 4;
    door.elapsed = 2.5f;
    door.flags = 0x4;
    door.turn = 1;
    // Command fields in order are opcode, extra, parameter index, next, limit and count; step 0's
    // next of 1 names commands[1].
    door.steps = {{0x10001, 7, 0, 1, -1, 0}, {0x10002, 0, 1, -1, 3, 2}};
    door.commands = {{1, 0, 2, -1, -1, 0}, {2, 0, 1, 0, 5, 1}};
    door.objectNames = {"node_a", "node_b"};
    door.scriptObjectNames = {"Lamp"};
    const Bytes file = ScxBuilder().objectTable({door, object("Lamp", -3)}, {10, 20, 30}).build();
    auto parsed = parseScx(file);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const Scx& scx = parsed.value();
    EXPECT_EQ(scx.parameters, (std::vector<std::uint32_t>{10, 20, 30}));
    ASSERT_EQ(scx.objects.size(), 2u);
    const ScxObject& o = scx.objects[0];
    EXPECT_EQ(o.name, "Door");
    EXPECT_EQ(o.id, 12);
    EXPECT_EQ(o.active, 0);
    EXPECT_EQ(o.state, 0x1230);
    EXPECT_EQ(o.step, 1u);
    EXPECT_EQ(o.repeatCount, -1);
    EXPECT_EQ(o.repeatsDone, 4u);
    EXPECT_EQ(o.elapsed, 2.5f);
    EXPECT_EQ(o.flags, 0x4);
    EXPECT_EQ(o.hasTurn, 1);
    EXPECT_FALSE(o.hasParent);
    EXPECT_EQ(o.link, -1);
    ASSERT_EQ(o.steps.size(), 2u);
    EXPECT_EQ(o.steps[0].opcode, 0x10001u);
    EXPECT_EQ(o.steps[0].extra, 7u);
    EXPECT_EQ(o.steps[0].next, 1);
    EXPECT_EQ(o.steps[1].limit, 3);
    EXPECT_EQ(o.steps[1].count, 2);
    ASSERT_EQ(o.commands.size(), 2u);
    EXPECT_EQ(o.commands[1].next, 0);
    EXPECT_EQ(o.commands[0].parameterIndex, 2u);
    EXPECT_EQ(o.objectNames, (std::vector<std::string>{"node_a", "node_b"}));
    EXPECT_EQ(o.scriptObjectNames, (std::vector<std::string>{"Lamp"}));
    EXPECT_TRUE(o.nameNodes.empty());
    // With no camera block, no editing ids are attached.
    EXPECT_EQ(o.editings, (std::array<std::uint8_t, 4>{}));
    // findById matches the signed 16-bit object id.
    EXPECT_EQ(scx.findById(-3), &scx.objects[1]);
    EXPECT_EQ(scx.findById(4), nullptr);
}

TEST(Scx, ObjectTableOverruns) {
    ScxBuilder::Object o = object("O", 1);
    o.parent = "P";
    o.steps = {{}};
    o.commands = {{}};
    o.objectNames = {"a"};
    o.scriptObjectNames = {"b"};
    const Bytes table = payloadOf(ScxBuilder().objectTable({o}, {7}).withoutEndTag().build());
    // The table is cut at each size below. The sizes rise in order, so the place names follow the
    // order in which the parser meets each part, and one part can be hit by several cuts.
    ASSERT_EQ(table.size(), 252u);
    struct Case {
        std::size_t size;
        const char* place;
    };
    const Case cases[] = {
        {4, "object table"},        {50, "object headers"},        {110, "parameter pool"},
        {114, "parameter pool"},     {116, "object link"},          {130, "parent object name"},
        {150, "steps and commands"}, {170, "steps and commands"},  {188, "object name table"},
        {195, "object name table"},  {210, "script object names"}, {220, "object name table"},
        {228, "object name table"},  {240, "script object names"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseError(withPayload(prefix(table, c.size))), std::string("SCX: ") + c.place + " overruns the payload")
            << c.size;
    }
    Bytes whole = table;
    // The whole table plus the end tag parses, so each cut above fails only because bytes are
    // missing.
    whole.insert(whole.end(), {0xFF, 0xFF, 0xAD, 0xDE});
    EXPECT_EQ(parseError(withPayload(whole)), "(parsed)");

    // A huge step count is refused at the first record that does not fit.
    ByteWriter huge;
    // The patched word is 16 + 8 + 32 bytes in: past the file header, 8 payload bytes and 32 bytes
    // of the only object.
    huge.bytes(ScxBuilder().objectTable({object("E", 1)}, {}).build()).patchU32(16 + 8 + 32, 0xFFFFFFFF);
    EXPECT_EQ(parseError(huge.data()), "SCX: steps and commands overruns the payload");
}

TEST(Scx, CommandIndicesAndChains) {
    auto withCommands = [](std::vector<ScxBuilder::Command> steps, std::vector<ScxBuilder::Command> commands) {
        ScxBuilder::Object o = object("Crane", 1);
        o.steps = std::move(steps);
        o.commands = std::move(commands);
        // There are two parameters, so a parameter index must be 0 or 1.
        return parseError(ScxBuilder().objectTable({o}, {0, 0}).build());
    };
    const std::string badIndex = "SCX: object \"Crane\": parameter or command index out of range";
    const std::string loops = "SCX: object \"Crane\": command chain loops";
    struct Case {
        const char* what;
        std::vector<ScxBuilder::Command> steps;
        std::vector<ScxBuilder::Command> commands;
        std::string message;
    };
    // Only -1 ends a chain, and a next past the last command fails. Two chains may merge at a
    // shared command without counting as a loop. A loop that no step reaches is accepted, so only
    // chains starting at a step are followed.
    const Case cases[] = {
        {"parameter index at the count", {{0, 0, 2, -1}}, {}, badIndex},
        {"command parameter index", {}, {{0, 0, 0xFFFFFFFF, -1}}, badIndex},
        {"next of -2", {{0, 0, 0, -2}}, {{}}, badIndex},
        {"next at the command count", {{0, 0, 0, 1}}, {{}}, badIndex},
        {"next past commands, in a command", {}, {{0, 0, 0, 3}}, badIndex},
        {"chains that end and meet", {{0, 0, 1, 0}, {0, 0, 0, 1}}, {{0, 0, 0, 2}, {0, 0, 0, 2}, {0, 0, 0, -1}}, "(parsed)"},
        {"chain back on itself", {{0, 0, 0, 0}}, {{0, 0, 0, 1}, {0, 0, 0, 0}}, loops},
        {"command naming itself", {{0, 0, 0, -1}, {0, 0, 0, 0}}, {{0, 0, 0, 0}}, loops},
        {"loop no step reaches", {{0, 0, 0, -1}}, {{0, 0, 0, 0}}, "(parsed)"},
    };
    for (const Case& c : cases) EXPECT_EQ(withCommands(c.steps, c.commands), c.message) << c.what;
}

TEST(Scx, ParentLinks) {
    struct Expect {
        std::int32_t link;
        std::uint8_t hasTurn;
        std::uint8_t flags;
    };
    struct Case {
        const char* what;
        std::vector<ScxBuilder::Object> objects;
        std::vector<Expect> expected;
    };
    // Builds an object with id 0, an optional parent name, a flag byte whose low bit the cases
    // track, and a turn byte.
    auto obj = [](std::string name, std::optional<std::string> parent, std::uint8_t flags = 0, std::uint8_t turn = 0) {
        ScxBuilder::Object o = object(std::move(name), 0);
        o.parent = std::move(parent);
        o.flags = flags;
        o.turn = turn;
        return o;
    };
    // When a parent is found, both objects link to each other and share one turn. With no flag the
    // child holds the turn; a parent's flag keeps it on the parent; a child's flag moves it to the
    // child and clears the parent's flag. A missing name, the object's own name, or a name that
    // differs only in case leaves link -1 and the turn as set. Duplicate names resolve to the
    // first object.
    const Case cases[] = {
        {"missing parent", {obj("A", "Z", 0, 1)}, {{-1, 1, 0}}},
        {"self parent", {obj("A", "A", 1, 1)}, {{-1, 1, 1}}},
        {"child takes the turn", {obj("A", std::nullopt, 0, 1), obj("B", "A")}, {{1, 0, 0}, {0, 1, 0}}},
        {"parent holds by its flag", {obj("A", std::nullopt, 1), obj("B", "A", 0, 1)}, {{1, 1, 1}, {0, 0, 0}}},
        {"child's flag wins", {obj("A", std::nullopt, 1), obj("B", "A", 1)}, {{1, 0, 0}, {0, 1, 1}}},
        {"mutual parents", {obj("A", "B"), obj("B", "A")}, {{1, 0, 0}, {0, 1, 0}}},
        {"first of two names", {obj("A", std::nullopt), obj("A", std::nullopt), obj("C", "A")}, {{2, 0, 0}, {-1, 0, 0}, {0, 1, 0}}},
        {"three in a ring", {obj("A", "B"), obj("B", "C"), obj("C", "A")}, {{2, 0, 0}, {2, 1, 0}, {0, 1, 0}}},
        {"case-sensitive names", {obj("a", std::nullopt), obj("B", "A")}, {{-1, 0, 0}, {-1, 0, 0}}},
    };
    for (const Case& c : cases) {
        auto scx = parseScx(ScxBuilder().objectTable(c.objects, {}).build());
        ASSERT_TRUE(scx.ok()) << c.what << ": " << scx.error().message;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const ScxObject& o = scx.value().objects[i];
            EXPECT_EQ(o.link, c.expected[i].link) << c.what << " object " << i;
            EXPECT_EQ(o.hasTurn, c.expected[i].hasTurn) << c.what << " object " << i;
            EXPECT_EQ(o.flags, c.expected[i].flags) << c.what << " object " << i;
        }
    }
}

TEST(Scx, UnknownTagsAreCounted) {
    // 0xDEAD0008 is not counted, but a repeated unknown tag counts each time: two 0xDEAD0009 and
    // one 0x12345678 make 3.
    auto scx = parseScx(ScxBuilder().tag(0xDEAD0009).tag(0xDEAD0008).tag(0x12345678).tag(0xDEAD0009).build());
    ASSERT_TRUE(scx.ok());
    EXPECT_EQ(scx.value().unknownTags, 3u);
}

TEST(Scx, CameraEditingsAttachToObjects) {
    auto editing = [](std::uint8_t id, std::uint16_t objectId) { return ScxCameraBuilder::Editing{id, {}, 0, objectId}; };
    ScxCameraBuilder first;
    for (auto e : {editing(1, 7), editing(2, 7), editing(2, 7), editing(0, 7), editing(3, 0xFFF9), editing(4, 7),
                   editing(5, 7), editing(7, 7), editing(6, 99), editing(9, 8)}) {
        first.editing(e);
    }
    // This second camera block comes after the object table and still adds editing 8 to object 8,
    // so editings from both blocks reach the objects.
    const Bytes second = ScxCameraBuilder().editing(editing(8, 8)).editing(editing(8, 8)).build();
    const Bytes file = ScxBuilder()
                           .camera(first.build())
                           .objectTable({object("A", 7), object("B", -7), object("C", 7), object("D", 8)}, {})
                           .camera(second)
                           .build();
    auto scx = parseScx(file);
    ASSERT_TRUE(scx.ok()) << scx.error().message;
    const auto& objects = scx.value().objects;
    // A repeated id is skipped, id 0 never attached, a fifth distinct editing dropped; the
    // object id compares as 16 bits, and only the first object of an id receives them.
    EXPECT_EQ(objects[0].editings, (std::array<std::uint8_t, 4>{1, 2, 4, 5}));
    EXPECT_EQ(objects[1].editings, (std::array<std::uint8_t, 4>{3, 0, 0, 0}));
    EXPECT_EQ(objects[2].editings, (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(objects[3].editings, (std::array<std::uint8_t, 4>{9, 8, 0, 0}));
    // The last camera block's file is the script's camera.
    ASSERT_TRUE(scx.value().camera);
    EXPECT_EQ(scx.value().camera->editingList.size(), 2u);
}

TEST(Scx, FindByNameIsExactAndFirst) {
    auto scx = parseScx(ScxBuilder().objectTable({object("Gate", 1), object("gate", 2), object("Gate", 3)}, {}).build());
    ASSERT_TRUE(scx.ok());
    EXPECT_EQ(scx.value().findByName("Gate")->id, 1);
    EXPECT_EQ(scx.value().findByName("gate")->id, 2);
    EXPECT_EQ(scx.value().findByName("GATE"), nullptr);
}

TEST(Scx, CopiesShareAndMovesEmpty) {
    const Bytes file = ScxBuilder()
                           .pathTable({{"p", 0}}, {{{"a", 1, {}}}})
                           .animTable({{"a", 1}}, {AnimBankBuilder().build()})
                           .objectTable({object("A", 1)}, {})
                           .camera(ScxCameraBuilder().build())
                           .build();
    auto parsed = parseScx(file);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    Scx original = std::move(parsed).value();
    // A copy gets its own objects but points at the same camera, paths and banks as the original.
    Scx copy = original;
    copy.objects[0].active = 1;
    EXPECT_EQ(original.objects[0].active, 0);
    EXPECT_EQ(copy.camera, original.camera);
    EXPECT_EQ(copy.paths, original.paths);
    EXPECT_EQ(copy.banks[0], original.banks[0]);

    Scx moved = std::move(original);
    EXPECT_EQ(moved.camera, copy.camera);
    // After the move the source is empty, but its paths still point at an empty list, as in a
    // fresh Scx.
    EXPECT_TRUE(original.objects.empty());
    EXPECT_FALSE(original.camera);
    EXPECT_TRUE(original.banks.empty());
    ASSERT_TRUE(original.paths);
    EXPECT_TRUE(original.paths->empty());
    EXPECT_EQ(original.payloadSize, 0u);

    const Scx fresh;
    ASSERT_TRUE(fresh.paths);
    EXPECT_TRUE(fresh.paths->empty());
}

}  // namespace
}  // namespace velmora::formats
