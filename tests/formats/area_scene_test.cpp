/*
 * Exercises the scene-record decoders: coordinate and angle conversion, camera rows, the 276-byte
 * character (perso) row, and whole scene and area records. A record is a header with per-table
 * offsets and 16-bit counts, followed by rows. SceneRecordBuilder places header fields, payloads,
 * texts and rows and returns their offsets, and ByteWriter patches single fields to break one rule
 * at a time. The tests pin converted values next to kept raw words, Latin-1 to UTF-8 text
 * decoding, and the exact messages for short records, negative counts, and tables, scripts,
 * addresses and texts outside the record.
 */
#include "formats/area_scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/byte_writer.h"
#include "tests/support/iam_builder.h"

namespace velmora::formats {
namespace {

using testkit::ByteWriter;
using testkit::SceneRecordBuilder;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(UnitConversion, CoordinatesIncludingWrapAround) {
    struct Case {
        std::int32_t in;
        std::int32_t out;
    };
    // Worked numbers for the wrap: 21474836 × 100 = 2147483600 still fits, while 21474837 × 100
    // passes 2147483647, wraps to -2147483596 and flips the result's sign. kMax × 100 wraps to
    // -100 and kMin × 100 to 0, and both give -1, as inputs near 0 do.
    const Case cases[] = {
        {256, 38}, {0, -1}, {1, 0}, {-256, -40}, {-1, -1},
        // v x 100 wraps in 32 bits before the division.
        {21474836, 3302600}, {21474837, -3302602}, {-21474837, 3302600}, {kMax, -1}, {kMin, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(convertCoordinate(c.in), c.out) << c.in;
    // Zone corner heights use their own conversion: 256 gives 29 rather than 38, and 0 gives -10.
    EXPECT_EQ(convertZoneCornerY(256), 29);
    EXPECT_EQ(convertZoneCornerY(0), -10);
}

TEST(UnitConversion, AnglesKeepTheLow16Bits) {
    struct Case {
        std::int32_t in;
        std::int16_t out;
    };
    // The expected values match v × 360 / 4096 truncated and cut to 16 bits. For example, 400000
    // gives 35156, stored as 35156 - 65536 = -30380, and 372827 gives 32767, the largest that
    // fits. kMax gives 188743679 = 2880 × 65536 - 1, hence -1, so the product must not wrap in 32
    // bits.
    const Case cases[] = {
        {1024, 90}, {4095, 359}, {-1024, -90}, {400000, -30380}, {372827, 32767},
        {32767, 2879}, {-32768, -2880}, {kMax, -1}, {kMin, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(convertAngle(c.in), c.out) << c.in;
}

TEST(CameraRecordReader, ConvertsCoordinatesAndAnglesAndKeepsRawWords) {
    // Coordinates pass through convertCoordinate (2560 gives 392, 512 gives 77), while angle and
    // field of view pass through convertAngle (±1024 gives ±90).
    const auto bytes = testkit::cameraRow({256, 0, -256, 1, 512, 2560}, 7, -3, 1024, -1024, {11, 12, 13, 14, 15, 16});
    auto cam = parseCameraRecord(bytes);
    ASSERT_TRUE(cam) << cam.error().message;
    const CameraRecord& c = cam.value();
    EXPECT_EQ(c.coords, (std::array<std::int32_t, 6>{38, -1, -40, 0, 77, 392}));
    EXPECT_EQ(c.rawCoords, (std::array<std::int32_t, 6>{256, 0, -256, 1, 512, 2560}));
    EXPECT_EQ(c.id, 7);
    EXPECT_EQ(c.mode, -3);
    EXPECT_EQ(c.angle, 90);
    EXPECT_EQ(c.fieldOfView, -90);
    // rawTail keeps the record's bytes from offset 28 to its end unchanged, beside the decoded
    // fields.
    EXPECT_EQ(std::vector<std::uint8_t>(c.rawTail.begin(), c.rawTail.end()),
              std::vector<std::uint8_t>(bytes.begin() + 28, bytes.end()));
    EXPECT_EQ(c.targetBinding, 11);
    EXPECT_EQ(c.eyeBinding, 12);
    EXPECT_EQ(c.targetEasingFrames, 13);
    EXPECT_EQ(c.eyeEasingFrames, 14);
    EXPECT_EQ(c.angleEasingFrames, 15);

    // A 43-byte camera record is refused outright, unlike perso rows, which read missing bytes as
    // zeros.
    auto shortRecord = parseCameraRecord(std::span(bytes).first(43));
    ASSERT_FALSE(shortRecord);
    EXPECT_EQ(shortRecord.error().message, "Camera: record too short");
}

TEST(PersoRecord, DecodesNamedFieldsAndRawWords) {
    ByteWriter w;
    // Two text offsets, then the name and second name in 32-byte fields from byte 8, and three
    // 9-byte control names from byte 72.
    w.u32(5).u32(9).fixed("Kael", 32).fixed("Second", 32);
    w.fixed("walk", 9).fixed("run", 9).fixed("123456789", 9);  // the third fills its field
    // From byte 108 come five short texts of 8, 8, 4, 8 and 8 bytes, then an 8-byte model name at
    // 144. A signed word sits at 200, and three 16-bit words at 270: value270, the id and one
    // more.
    w.padTo(108).fixed("s0", 8).fixed("s1", 8).fixed("abcd", 4).fixed("s3", 8).fixed("s4", 8);
    w.fixed("MODEL", 8).padTo(200).i32(-123456).padTo(270).i16(-1).i16(42).u16(0xBEEF);
    const auto bytes = w.take();
    // 276 bytes is one full perso row.
    ASSERT_EQ(bytes.size(), 276u);

    const ScenePerso p = decodePersoFields(bytes);
    EXPECT_EQ(p.textOffsets, (std::array<std::uint32_t, 2>{5, 9}));
    EXPECT_EQ(p.name, "Kael");
    EXPECT_EQ(p.secondName, "Second");
    EXPECT_EQ(p.ctlNames, (std::array<std::string, 3>{"walk", "run", "123456789"}));
    EXPECT_EQ(p.shortTexts, (std::array<std::string, 5>{"s0", "s1", "abcd", "s3", "s4"}));
    EXPECT_EQ(p.modelName, "MODEL");
    EXPECT_EQ(p.value270, -1);
    EXPECT_EQ(p.id, 42);
    EXPECT_TRUE(p.texts[0].empty() && p.texts[1].empty());  // need the enclosing record
    // i32At and i16At read little-endian words at any byte offset. At 272, id 42 (0x002A) and
    // 0xBEEF combine into 0xBEEF002A. A read crossing the 276-byte end gives 0, as at 273 and 275,
    // and SIZE_MAX does not wrap round.
    EXPECT_EQ(p.i32At(200), -123456);
    EXPECT_EQ(static_cast<std::uint16_t>(p.i16At(274)), 0xBEEF);
    EXPECT_EQ(p.i16At(275), 0);
    EXPECT_EQ(p.i32At(272), static_cast<std::int32_t>(0xBEEF002Au));
    EXPECT_EQ(p.i32At(273), 0);
    EXPECT_EQ(p.i32At(std::numeric_limits<std::size_t>::max()), 0);
}

TEST(PersoRecord, ShortInputReadsAsZeroPadded) {
    const auto full = testkit::persoRow(42, "Kael", "MODEL");
    // With 146 bytes, the model field at 144 keeps only two characters and the id at 272 is
    // missing. Both read as if the row were zero-padded, and even an empty input decodes.
    const ScenePerso p = decodePersoFields(std::span(full).first(146));
    EXPECT_EQ(p.name, "Kael");
    EXPECT_EQ(p.modelName, "MO");
    EXPECT_EQ(p.id, 0);
    EXPECT_EQ(decodePersoFields({}).name, "");
}

TEST(SceneRecord, MinimalScenesAndAreas) {
    auto scene = parseScene(SceneRecordBuilder::scene().build());
    ASSERT_TRUE(scene) << scene.error().message;
    // A scene's fixed header is 68 bytes. With every table empty that is the whole record, and 67
    // bytes is refused.
    EXPECT_EQ(scene.value().bytes.size(), 68u);
    EXPECT_TRUE(scene.value().spawns.empty() && scene.value().addresses.empty());

    auto tooShort = parseScene(std::vector<std::uint8_t>(67, 0));
    ASSERT_FALSE(tooShort);
    EXPECT_EQ(tooShort.error().message, "SCENE: record too short");

    // Area records need 180 bytes, so 179 fails; blank header fields decode as empty names.
    auto area = parseArea(SceneRecordBuilder::area().build());
    ASSERT_TRUE(area) << area.error().message;
    EXPECT_EQ(area.value().decorName, "");
    EXPECT_EQ(area.value().skyName, "");

    auto shortArea = parseArea(std::vector<std::uint8_t>(179, 0));
    ASSERT_FALSE(shortArea);
    EXPECT_EQ(shortArea.error().message, "SCENE: record too short");

    // A table header placed past the record's end cannot be read whatever minimum is asked.
    auto header = parseSceneTables(std::vector<std::uint8_t>(68, 0), 32, 0, false);
    ASSERT_FALSE(header);
    EXPECT_EQ(header.error().message, "SCENE: record too short");
}

TEST(SceneRecord, AreaHeaderFields) {
    ByteWriter stock;
    // Sixteen 16-bit stock values, placed at byte 8 of the area header.
    for (int i = 0; i < 16; ++i) stock.i16(static_cast<std::int16_t>(100 + i));
    ByteWriter names;
    // Six 9-byte names at byte 88. The last is Latin-1 and comes back as UTF-8.
    names.fixed("DECOR", 9).fixed("SCRIPT", 9).fixed("NAVMAP", 9).fixed("PATHS", 9).fixed("CROWD", 9).fixed("\xC9t\xE9", 9);
    ByteWriter tail;
    // At byte 142 come music, four colour words, the view distance, then two words and four
    // shorts.
    tail.i16(12).u32(0x00112233).u32(0x00445566).u32(0x00778899).u32(0x00AABBCC).i32(350);
    tail.u32(0xF0000001).u32(0x80000002).u16(0xFFFE).u16(0x0003).u16(2).i16(1);
    const auto bytes = SceneRecordBuilder::area().header(8, stock.take()).header(88, names.take()).header(142, tail.take()).build();

    auto parsed = parseArea(bytes);
    ASSERT_TRUE(parsed) << parsed.error().message;
    const Area& a = parsed.value();
    EXPECT_EQ(a.stock[0], 100);
    EXPECT_EQ(a.stock[15], 115);
    EXPECT_EQ(a.decorName, "DECOR");
    EXPECT_EQ(a.scriptName, "SCRIPT");
    EXPECT_EQ(a.navMapName, "NAVMAP");
    EXPECT_EQ(a.pathsName, "PATHS");
    EXPECT_EQ(a.crowdAnimName, "CROWD");
    EXPECT_EQ(a.skyName, "\xC3\x89t\xC3\xA9");
    EXPECT_EQ(a.music, 12);
    EXPECT_EQ(a.colors, (std::array<std::uint32_t, 4>{0x00112233, 0x00445566, 0x00778899, 0x00AABBCC}));
    EXPECT_EQ(a.viewDistance, 350);
    // The same bytes are read twice. extraWords and the bank skin masks both hold 0xF0000001 and
    // 0x80000002. extraShorts and the vehicle, traffic and weather fields share 0xFFFE, 3 and 2,
    // read unsigned as masks and signed as shorts.
    EXPECT_EQ(a.extraWords, (std::array<std::int32_t, 2>{static_cast<std::int32_t>(0xF0000001u),
                                                          static_cast<std::int32_t>(0x80000002u)}));
    EXPECT_EQ(a.extraShorts, (std::array<std::int16_t, 3>{-2, 3, 2}));
    EXPECT_EQ(a.bank1SkinMask, 0xF0000001u);
    EXPECT_EQ(a.bank2SkinMask, 0x80000002u);
    EXPECT_EQ(a.vehicleSkinMask, 0xFFFE);
    EXPECT_EQ(a.trafficSkinMask, 3);
    EXPECT_EQ(a.weather, 2);
    EXPECT_EQ(a.colorMode, 1);
}

TEST(SceneRecord, RowsAreDecodedAndConverted) {
    auto b = SceneRecordBuilder::area();
    // payload stores three raw bytes and returns their offset, which the entry script, the zone
    // and the address row all use as a script offset.
    const std::uint32_t script = b.payload({0x01, 0x02, 0x03});
    b.entryScript(script);
    // Spawn row: slot, perso id, three coordinates and an angle that get converted, then a raw
    // 16-bit value.
    b.row(0, ByteWriter().i16(-1).i16(42).i32(256).i32(0).i32(-256).i16(1024).u16(0xFFFF).take());
    // Placement row: a leading short not checked here, the object id, three coordinates, three
    // angles and a flag.
    b.row(1, ByteWriter().i16(3).i16(900).i32(2560).i32(256).i32(1).i16(-1024).i16(4095).i16(0).u16(17).take());
    {
        ByteWriter z;
        // Zone row: three script offsets, the last of which, script + 2, is still inside the
        // 3-byte payload, then four corners of three coordinates each.
        z.u32(script).u32(0).u32(script + 2);
        for (int c = 0; c < 4; ++c) z.i32(256).i32(256).i32(256);
        // Facing and its range are angles (1024 gives 90, 512 gives 45), while tag and value stay
        // raw.
        z.i16(1024).i16(512).i16(33).u16(0x8001);
        b.row(2, z.take());
    }
    // Object definition rows stay raw: seven shorts and a 10-byte short name.
    b.row(3, ByteWriter().i16(900).i16(2).i16(0).i16(0).i16(0).i16(-5).i16(0).fixed("key", 10).take());
    // In an area the short-key position and angle are converted, and the last short is its
    // address.
    b.row(5, ByteWriter().i32(256).i32(0).i32(-256).i16(1024).i16(77).take());
    b.row(6, testkit::cameraRow({256, 0, 0, 0, 0, 0}, 4, 1, 0, 0));
    // Address row: a script offset, then event and extra as raw shorts.
    b.row(7, ByteWriter().u32(script).i16(18).i16(-7).take());

    auto parsed = parseArea(b.build());
    ASSERT_TRUE(parsed) << parsed.error().message;
    const Area& a = parsed.value();
    EXPECT_EQ(a.entryScript, script);

    ASSERT_EQ(a.spawns.size(), 1u);
    EXPECT_EQ(a.spawns[0].slot, -1);
    EXPECT_EQ(a.spawns[0].persoId, 42);
    EXPECT_EQ(a.spawns[0].position, (std::array<std::int32_t, 3>{38, -1, -40}));
    EXPECT_EQ(a.spawns[0].angle, 90);
    EXPECT_EQ(a.spawns[0].value, 0xFFFF);

    ASSERT_EQ(a.placements.size(), 1u);
    EXPECT_EQ(a.placements[0].objectId, 900);
    EXPECT_EQ(a.placements[0].position, (std::array<std::int32_t, 3>{392, 38, 0}));
    EXPECT_EQ(a.placements[0].angles, (std::array<std::int16_t, 3>{-90, 359, 0}));
    EXPECT_EQ(a.placements[0].flag, 17);

    ASSERT_EQ(a.zones.size(), 1u);
    EXPECT_EQ(a.zones[0].scripts, (std::array<std::uint32_t, 3>{script, 0, script + 2}));
    // Every corner coordinate was 256. x and z convert to 38, and y goes through the zone-corner
    // rule to 29.
    for (const auto& corner : a.zones[0].corners) EXPECT_EQ(corner, (std::array<std::int32_t, 3>{38, 29, 38}));
    EXPECT_EQ(a.zones[0].facing, 90);
    EXPECT_EQ(a.zones[0].facingRange, 45);
    EXPECT_EQ(a.zones[0].tag, 33);
    EXPECT_EQ(a.zones[0].value, 0x8001);

    ASSERT_EQ(a.objectDefs.size(), 1u);
    EXPECT_EQ(a.objectDefs[0].header[0], 900);
    EXPECT_EQ(a.objectDefs[0].header[5], -5);
    EXPECT_EQ(a.objectDefs[0].shortName, "key");

    ASSERT_EQ(a.shortKeys.size(), 1u);
    EXPECT_EQ(a.shortKeys[0].position, (std::array<std::int32_t, 3>{38, -1, -40}));
    EXPECT_EQ(a.shortKeys[0].angle, 90);
    EXPECT_EQ(a.shortKeys[0].address, 77);

    ASSERT_EQ(a.cameras.size(), 1u);
    EXPECT_EQ(a.cameras[0].coords[0], 38);
    EXPECT_EQ(a.cameras[0].id, 4);

    ASSERT_EQ(a.addresses.size(), 1u);
    EXPECT_EQ(a.addresses[0].offset, script);
    EXPECT_EQ(a.addresses[0].event, 18);
    EXPECT_EQ(a.addresses[0].extra, -7);
}

TEST(SceneRecord, ShortKeysStayRawInScenes) {
    auto b = SceneRecordBuilder::scene();
    // The same short-key row as in the area case stays unconverted in a scene, so 256 and 1024
    // come back as written.
    b.row(5, ByteWriter().i32(256).i32(0).i32(-256).i16(1024).i16(77).take());
    auto scene = parseScene(b.build());
    ASSERT_TRUE(scene) << scene.error().message;
    ASSERT_EQ(scene.value().shortKeys.size(), 1u);
    EXPECT_EQ(scene.value().shortKeys[0].position, (std::array<std::int32_t, 3>{256, 0, -256}));
    EXPECT_EQ(scene.value().shortKeys[0].angle, 1024);
    EXPECT_EQ(scene.value().shortKeys[0].address, 77);
}

TEST(SceneRecord, CharacterTexts) {
    auto b = SceneRecordBuilder::scene();
    const std::uint32_t text = b.text("Caf\xE9");
    // Character 5 has a first text offset of 0 and a second that points at a Latin-1 text stored
    // in the record.
    b.row(4, testkit::persoRow(5, "Ana", "ANA", 0, text));
    auto scene = parseScene(b.build());
    ASSERT_TRUE(scene) << scene.error().message;
    const ScenePerso& p = scene.value().persos.at(0);
    EXPECT_EQ(p.id, 5);
    // Offset 0 means no text. texts holds UTF-8, while rawTexts keeps the stored Latin-1 bytes.
    EXPECT_EQ(p.texts[0], "");
    EXPECT_EQ(p.rawTexts[0], "");
    EXPECT_EQ(p.texts[1], "Caf\xC3\xA9");
    EXPECT_EQ(p.rawTexts[1], "Caf\xE9");
}

// Each case breaks one rule of an otherwise valid scene record.
TEST(SceneRecord, RefusesBrokenRecords) {
    struct Case {
        const char* what;
        std::function<std::vector<std::uint8_t>()> make;
        std::string message;
    };
    // Builds a scene with a single row added to one table.
    auto withRow = [](std::size_t table, std::vector<std::uint8_t> row) {
        return SceneRecordBuilder::scene().row(table, std::move(row)).build();
    };
    // Counts are 16-bit words at 40 + 2 × table, and table offsets are 32-bit at 8 + 4 × table. A
    // spawn row is 20 bytes, so table 0 starting 19 bytes before the end overruns by one.
    // 0xFFFFFFFC must fail without offset plus row size wrapping. Zone rows are 68 bytes and
    // address rows 8, so 68 + 68 and 68 + 8 point exactly at the end, as 68 + 276 does for a
    // character text.
    const std::vector<Case> cases = {
        {"negative count",
         [] { return ByteWriter().bytes(SceneRecordBuilder::scene().build()).patchI16(40 + 2 * 3, -1).take(); },
         "SCENE: negative count"},
        {"table one byte past the end",
         [&] {
             auto bytes = withRow(0, {});
             ByteWriter w;
             w.bytes(bytes).patchU32(8, static_cast<std::uint32_t>(bytes.size() - 19));
             return w.take();
         },
         "SCENE: table out of record"},
        {"count far past the end",
         [] { return ByteWriter().bytes(SceneRecordBuilder::scene().build()).patchI16(40 + 2 * 4, 32767).take(); },
         "SCENE: table out of record"},
        {"table offset near 4 GiB",
         [&] {
             ByteWriter w;
             w.bytes(withRow(7, {})).patchU32(8 + 4 * 7, 0xFFFFFFFCu);
             return w.take();
         },
         "SCENE: table out of record"},
        {"entry script at the end",
         [] {
             auto bytes = SceneRecordBuilder::scene().build();
             return ByteWriter().bytes(bytes).patchU32(4, static_cast<std::uint32_t>(bytes.size())).take();
         },
         "SCENE: entry script out of record"},
        {"zone script at the end",
         [&] {
             auto bytes = withRow(2, ByteWriter().u32(0).u32(0).u32(68 + 68).take());
             return bytes;
         },
         "SCENE: zone 0: script out of record"},
        {"address at the end", [&] { return withRow(7, ByteWriter().u32(68 + 8).take()); },
         "SCENE: address 0 out of record"},
        {"character text past the end", [&] { return withRow(4, testkit::persoRow(1, "", "", 0, 68 + 276)); },
         "SCENE: character 0: SCENE: unterminated text"},
    };
    // Text errors arrive with two prefixes, because the inner message keeps its own "SCENE:" under
    // the character label.
    for (const Case& c : cases) {
        auto result = parseScene(c.make());
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().message, c.message) << c.what;
    }
}

TEST(SceneRecord, ScriptOffsetsJustInsideAreAccepted) {
    auto b = SceneRecordBuilder::scene();
    // Two 8-byte address rows end the record at 68 + 16. The second offset, 68 + 16 - 1, is its
    // last byte, and the entry script is set to the last byte too, so offsets below the size pass.
    b.row(7, ByteWriter().u32(0).take());
    b.row(7, ByteWriter().u32(68 + 16 - 1).take());
    auto bytes = b.build();
    ByteWriter w;
    w.bytes(bytes).patchU32(4, static_cast<std::uint32_t>(bytes.size() - 1));
    auto scene = parseScene(w.take());
    ASSERT_TRUE(scene) << scene.error().message;
    EXPECT_EQ(scene.value().addresses.size(), 2u);
}

TEST(SceneRecord, CharacterTextRunningToTheEndFails) {
    // The second character's text starts inside the record but its NUL never comes.
    auto b = SceneRecordBuilder::scene();
    const std::uint32_t good = b.text("ok");
    b.row(4, testkit::persoRow(1, "", "", good, 0));
    b.row(4, testkit::persoRow(2, "", "", 0, 0));
    auto bytes = b.build();
    // Two trailing bytes with no NUL after them end the record.
    bytes.push_back('x');
    bytes.push_back('y');
    ByteWriter w;
    // The 68-byte header, the 3-byte "ok" text, the first 276-byte row and 4 more bytes reach the
    // second row's second text offset, which is aimed at the trailing "xy".
    w.bytes(bytes).patchU32(68 + 3 + 276 + 4, static_cast<std::uint32_t>(bytes.size() - 2));
    auto scene = parseScene(w.take());
    ASSERT_FALSE(scene);
    EXPECT_EQ(scene.error().message, "SCENE: character 1: SCENE: unterminated text");
}

}  // namespace
}  // namespace velmora::formats
