/*
 * Exercises the readers of one archive format. IamContainer::parse reads a directory of 8-byte
 * offset/size entries laid out in 2048-byte pages, and record hands out entries as views into the
 * container's own bytes. fixedStrideRecord picks a record by index and stride, while
 * parseObjectCatalog, parseObjectRecord, parseGlobal and parseDialog decode fixed-layout records
 * and keep both raw and converted texts. The local helpers lay bytes out with ByteWriter so every
 * offset can be traced by hand, and broken inputs are checked by their exact error message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/dialog_record.h"
#include "formats/global_record.h"
#include "formats/iam_container.h"
#include "formats/object_record.h"
#include "tests/support/byte_writer.h"
#include "tests/support/iam_builder.h"

namespace velmora::formats {
namespace {

using testkit::ByteWriter;

// A container file of `size` bytes with the given directory entries.
std::vector<std::uint8_t> container(std::size_t size, std::vector<std::pair<std::size_t, IamEntry>> entries) {
    // Entry i is patched at byte 8*i as a u32 offset then a u32 size. Every other byte stays zero,
    // so unset entries read as empty.
    ByteWriter w;
    w.zeros(size);
    for (const auto& [index, e] : entries) w.patchU32(8 * index, e.offset).patchU32(8 * index + 4, e.size);
    return w.take();
}

TEST(IamContainer, OnePageDirectory) {
    // Entry 0 points at 2048, the end of the first page. Entries 1 to 255 are empty and trailing,
    // so they are dropped and one entry is left.
    auto bytes = container(2052, {{0, {2048, 4}}});
    bytes[2048] = 0xAB;
    auto c = IamContainer::parse(std::move(bytes));
    ASSERT_TRUE(c) << c.error().message;
    ASSERT_EQ(c.value().entries.size(), 1u);
    auto r = c.value().record(0);
    ASSERT_TRUE(r) << r.error().message;
    ASSERT_EQ(r.value().size(), 4u);
    EXPECT_EQ(r.value()[0], 0xAB);
    EXPECT_EQ(r.value().data(), c.value().bytes.data() + 2048);  // a view, not a copy
}

TEST(IamContainer, TwoPagesWithEmptyEntriesInsideAndTrailingOnesDropped) {
    // Entry 300 sits at byte 2400 on page 1 and is still read. The empty entries 1 to 299 lie
    // before it and are kept, while those after it are dropped, giving 301.
    auto c = IamContainer::parse(container(4099, {{0, {4096, 2}}, {300, {4098, 1}}}));
    ASSERT_TRUE(c) << c.error().message;
    const IamContainer& box = c.value();
    EXPECT_EQ(box.entries.size(), 301u);
    EXPECT_EQ(box.record(300).value().size(), 1u);

    // An empty entry inside the directory and an index past its end give different errors.
    auto empty = box.record(1);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().message, "IAM: entry 1 is empty");
    auto missing = box.record(301);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "IAM: entry 301 does not exist");
}

TEST(IamContainer, EntryWithOffsetZeroEndsTheDirectoryAfterItsPage) {
    // Were page 1 read, its first word would be a non-empty entry.
    auto bytes = container(4100, {{0, {0, 8}}, {1, {4096, 4}}});
    bytes[2048] = 0x01;
    auto c = IamContainer::parse(std::move(bytes));
    ASSERT_TRUE(c) << c.error().message;
    EXPECT_EQ(c.value().entries.size(), 2u);
    // Offset 0 with size 8 is accepted and names the directory's own first 8 bytes.
    EXPECT_EQ(c.value().record(0).value().size(), 8u);
}

TEST(IamContainer, NonZeroOffsetWithSizeZeroIsAnEmptyView) {
    // Entry 1 starts at 2049, inside the 2050-byte file, with size 0. record(1) then succeeds with
    // an empty view instead of reporting an empty entry.
    auto c = IamContainer::parse(container(2050, {{0, {2048, 2}}, {1, {2049, 0}}}));
    ASSERT_TRUE(c) << c.error().message;
    auto r = c.value().record(1);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_TRUE(r.value().empty());
}

TEST(IamContainer, SixtyFourPagesAtMost) {
    // 64 pages of 2048 bytes make 131072 bytes. An entry pointing exactly there is accepted, and
    // one byte further is refused as unterminated.
    constexpr std::size_t kAll = 64 * 2048;
    auto reaches = IamContainer::parse(container(kAll, {{0, {kAll, 0}}}));
    ASSERT_TRUE(reaches) << reaches.error().message;
    EXPECT_EQ(reaches.value().entries.size(), 1u);

    auto beyond = IamContainer::parse(container(kAll + 1, {{0, {kAll + 1, 0}}}));
    ASSERT_FALSE(beyond);
    EXPECT_EQ(beyond.error().message, "IAM: unterminated page directory");
}

TEST(IamContainer, RefusesBrokenDirectories) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // In "second page cut", entry 0 points at 4096 but the file ends at 3000. In "record past the
    // end", 2048 + 3 = 2051 overruns 2050 bytes. In the last case, 0xFFFFFFFF + 2 would be 1 if
    // added in 32 bits, yet entry 2 must still be refused.
    const std::vector<Case> cases = {
        {"empty file", {}, "IAM: truncated page directory"},
        {"short first page", std::vector<std::uint8_t>(2047, 0), "IAM: truncated page directory"},
        {"second page cut", container(3000, {{0, {4096, 0}}}), "IAM: truncated page directory"},
        {"page 0 all zero", container(4096, {{256, {4096, 0}}}), "IAM: unterminated page directory"},
        {"record past the end", container(2050, {{0, {2048, 2}}, {1, {2048, 3}}}), "IAM: entry 1 outside the file"},
        {"offset plus size wraps in 32 bits", container(2048, {{0, {2048, 0}}, {2, {0xFFFFFFFFu, 2}}}),
         "IAM: entry 2 outside the file"},
    };
    for (const Case& c : cases) {
        auto result = IamContainer::parse(c.bytes);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().message, c.message) << c.what;
    }
}

TEST(FixedStrideRecord, EndsExactlyAtTheBuffer) {
    // Record 3 at stride 2048 starts at 6144, and its 1304 bytes end at 7448, exactly the buffer
    // size. Removing one byte makes it fail.
    std::vector<std::uint8_t> data(7448, 0);
    auto fits = fixedStrideRecord(data, 2048, 3, 1304);
    ASSERT_TRUE(fits) << fits.error().message;
    EXPECT_EQ(fits.value().data(), data.data() + 6144);

    data.pop_back();
    auto past = fixedStrideRecord(data, 2048, 3, 1304);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().message, "IAM: entry 3 outside the file");

    // With every argument 0xFFFFFFFF, the product and the sum exceed 32 bits. The call still
    // returns the out-of-file error, with the full index in the message.
    auto huge = fixedStrideRecord(data, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error().message, "IAM: entry 4294967295 outside the file");
}

std::vector<std::uint8_t> objectRecord(std::int16_t id, const std::string& name, const std::string& text) {
    ByteWriter w;
    // The layout is seven i16 header fields (14 bytes), a 10-byte short name at 14, a 32-byte name
    // at 24, padding to 280 and a 1024-byte text. That totals 1304 bytes, the size
    // parseObjectRecord needs; 1303 fails below.
    w.i16(id).i16(2).i16(3).i16(16).i16(5).i16(-250).i16(7).fixed("short", 10).fixed(name, 32);
    w.padTo(280).fixed(text, 1024);
    return w.take();
}

TEST(ObjectCatalog, ReadsOneRecordPerWholePage) {
    ByteWriter w;
    // Records start at each 2048-byte page. The sixth page holds a whole 1304-byte record, but the
    // file gives that page only 1400 of its 2048 bytes, so the catalog keeps five.
    for (int i = 0; i < 5; ++i) w.padTo(2048 * i).bytes(objectRecord(static_cast<std::int16_t>(i), "Lame", "Texte"));
    w.padTo(2048 * 5).bytes(objectRecord(5, "lost", "lost")).padTo(2048 * 5 + 1400);
    auto catalog = parseObjectCatalog(w.data());
    ASSERT_TRUE(catalog) << catalog.error().message;
    ASSERT_EQ(catalog.value().size(), 5u);
    EXPECT_EQ(catalog.value()[4].header[ObjectRecord::kId], 4);

    // Less than one page gives an empty catalog, not an error.
    auto none = parseObjectCatalog(std::vector<std::uint8_t>(2047, 1));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none.value().empty());
}

TEST(ObjectCatalog, RecordFieldsKeepRawAndConvertedTexts) {
    // A 32-byte name fills its field with no terminating NUL and is still read whole.
    const std::string longName(32, 'N');
    auto r = parseObjectRecord(objectRecord(77, longName, "Cl\xE9 d'or"));
    ASSERT_TRUE(r) << r.error().message;
    const ObjectRecord& o = r.value();
    EXPECT_EQ(o.header, (std::array<std::int16_t, 7>{77, 2, 3, 16, 5, -250, 7}));
    EXPECT_EQ(o.header[ObjectRecord::kPrice], -250);
    EXPECT_EQ(o.shortName, "short");
    EXPECT_EQ(o.name, longName);
    EXPECT_EQ(o.rawName, longName);
    // The single byte 0xE9 stays as it is in rawText but becomes the UTF-8 pair C3 A9 in text.
    EXPECT_EQ(o.text, "Cl\xC3\xA9 d'or");
    EXPECT_EQ(o.rawText, "Cl\xE9 d'or");

    auto shortRecord = parseObjectRecord(std::vector<std::uint8_t>(1303, 0));
    ASSERT_FALSE(shortRecord);
    EXPECT_EQ(shortRecord.error().message, "IAM\\OBJECT: record too short");
}

// An 80-byte GLOBAL header with the given table offsets and counts.
ByteWriter globalHeader(std::array<std::uint32_t, 4> offsets, std::array<std::int16_t, 4> counts) {
    // The header holds two lead words, four u32 table offsets, four i16 counts and 24 i16 values
    // set to -1..22. That is 8 + 16 + 8 + 48 = 80 bytes, and headerValues[k] equals k - 1.
    ByteWriter w;
    w.u32(0xCAFEBABE).u32(7);
    for (auto o : offsets) w.u32(o);
    for (auto c : counts) w.i16(c);
    for (int i = 0; i < 24; ++i) w.i16(static_cast<std::int16_t>(i - 1));
    return w;
}

TEST(GlobalRecord, MinimalFileHasEmptyTablesAndItsHeaderValues) {
    // Tables with count 0 may start at the file's end (80). The third offset is even 0 here and is
    // accepted because its count is 0.
    auto g = parseGlobal(globalHeader({80, 80, 0, 80}, {0, 0, 0, 0}).take());
    ASSERT_TRUE(g) << g.error().message;
    EXPECT_TRUE(g.value().eventScripts.empty() && g.value().pairs.empty() && g.value().destinations.empty() &&
                g.value().cameras.empty());
    EXPECT_EQ(g.value().leadWords, (std::array<std::uint32_t, 2>{0xCAFEBABE, 7}));
    EXPECT_EQ(g.value().headerValues[0], -1);
    // Value 19 is written at index 20, so that is the index kAdviceCostVariable names.
    EXPECT_EQ(g.value().headerValues[Global::kAdviceCostVariable], 19);
    EXPECT_EQ(g.value().bytes.size(), 80u);
}

TEST(GlobalRecord, ReadsEveryTable) {
    // Each offset follows the previous table's size. Two 8-byte event scripts fill 80..96 and one
    // 8-byte pair fills 96..104. One 36-byte destination (two i16 plus a 32-byte name) fills
    // 104..140, and one 44-byte camera starts at 140.
    auto w = globalHeader({80, 96, 104, 140}, {2, 1, 1, 1});
    w.u32(90).i16(5).i16(-1).u32(95).i16(6).i16(0);        // event scripts at 80
    w.i16(10).i16(11).i16(12).i16(-3);                      // pair at 96
    w.i16(4).i16(9).fixed("Vel\xE9 Port", 32);              // destination at 104
    w.bytes(testkit::cameraRow({256, 0, 0, 0, 0, 0}, 3, 2, 1024, 0));  // camera at 140
    auto g = parseGlobal(w.take());
    ASSERT_TRUE(g) << g.error().message;
    const Global& global = g.value();
    ASSERT_EQ(global.eventScripts.size(), 2u);
    EXPECT_EQ(global.eventScripts[1].offset, 95u);
    EXPECT_EQ(global.eventScripts[1].event, 6);
    EXPECT_EQ(global.eventScripts[0].extra, -1);
    ASSERT_EQ(global.pairs.size(), 1u);
    EXPECT_EQ(global.pairs[0].result, 12);
    EXPECT_EQ(global.pairs[0].flag, 1);
    EXPECT_EQ(global.pairs[0].flagValue, -3);
    ASSERT_EQ(global.destinations.size(), 1u);
    EXPECT_EQ(global.destinations[0].address, 4);
    EXPECT_EQ(global.destinations[0].area, 9);
    EXPECT_EQ(global.destinations[0].name, "Vel\xC3\xA9 Port");
    EXPECT_EQ(global.destinations[0].rawName, "Vel\xE9 Port");
    ASSERT_EQ(global.cameras.size(), 1u);
    EXPECT_EQ(global.cameras[0].coords[0], 38);
    EXPECT_EQ(global.cameras[0].angle, 90);
}

TEST(GlobalRecord, RefusesBrokenFiles) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // An empty table at offset 81 still lies past the 80-byte file. 0xFFFFFFF8 plus one 8-byte
    // script would be 0 if added in 32 bits, and is refused anyway. In the last case the file is
    // 96 bytes: script 0 at 87 is inside, but script 1 at 96 equals the length and is refused.
    const std::vector<Case> cases = {
        {"79 bytes", std::vector<std::uint8_t>(79, 0), "GLOBAL: file too short"},
        {"negative count", globalHeader({80, 80, 80, 80}, {0, 0, -1, 0}).take(), "GLOBAL: negative count"},
        {"offset 81 with count 0", globalHeader({80, 81, 80, 80}, {0, 0, 0, 0}).take(),
         "GLOBAL: table extends past end of file"},
        {"camera table one byte short", globalHeader({80, 80, 80, 80}, {0, 0, 0, 1}).zeros(43).take(),
         "GLOBAL: table extends past end of file"},
        {"offset near 4 GiB", globalHeader({0xFFFFFFF8u, 80, 80, 80}, {1, 0, 0, 0}).take(),
         "GLOBAL: table extends past end of file"},
        {"script at the end", globalHeader({80, 80, 80, 80}, {2, 0, 0, 0}).u32(87).u32(0).u32(96).u32(0).take(),
         "GLOBAL: script 1 outside the file"},
    };
    for (const Case& c : cases) {
        auto result = parseGlobal(c.bytes);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().message, c.message) << c.what;
    }
    // One byte less than the length is still inside.
    auto inside = parseGlobal(globalHeader({80, 80, 80, 80}, {1, 0, 0, 0}).u32(87).u32(0).take());
    ASSERT_TRUE(inside) << inside.error().message;
}

// One 64-byte dialogue entry: answer 0's scripts, the text offset, follow-ups, id, voice
// and cameras.
ByteWriter dialogEntry(std::uint32_t textOffset, std::uint32_t condition0 = 0, std::uint32_t action0 = 0) {
    ByteWriter e;
    e.u32(condition0).u32(0).u32(0).u32(0).u32(action0).u32(0).u32(0).u32(0).u32(textOffset);
    e.i16(3).i16(-1).i16(-1).i16(-1).i16(21).fixed("voice01", 10).i16(-1).i16(0).i16(6).i16(2);
    return e;
}

TEST(DialogRecord, ReadsEntriesTextsAndCameras) {
    // 8 header + 64 entry + 44 camera = 116: the texts follow.
    ByteWriter w;
    // The header gives persoId 12 and one entry, then the camera count twice, both 1. The two
    // camera counts must match, as the 2-and-3 case below shows.
    w.i16(12).i16(1).i16(1).i16(1);
    // Action script 0 points at 140, inside the 143-byte record, and the texts start at 116.
    w.bytes(dialogEntry(116, 0, 140).take());
    w.bytes(testkit::cameraRow({0, 0, 0, 0, 0, 256}, 6, 1, 0, 0));
    // Six NUL-terminated texts are read one after another from the text offset, so the two extra
    // NULs give empty texts 3 and 4. They take 8 + 4 + 4 + 1 + 1 + 9 = 27 bytes, making the record
    // 116 + 27 = 143.
    w.text("Bonjour").u8(0).text("Oui").u8(0).text("Non").u8(0).u8(0).u8(0).text("Choisis\xE9").u8(0);
    auto d = parseDialog(w.take());
    ASSERT_TRUE(d) << d.error().message;
    const Dialog& dialog = d.value();
    EXPECT_EQ(dialog.persoId, 12);
    ASSERT_EQ(dialog.entries.size(), 1u);
    const DialogEntry& e = dialog.entries[0];
    EXPECT_EQ(e.actionScripts[0], 140u);
    EXPECT_EQ(e.texts, (std::array<std::string, 6>{"Bonjour", "Oui", "Non", "", "", "Choisis\xC3\xA9"}));
    EXPECT_EQ(e.rawTexts[5], "Choisis\xE9");
    EXPECT_EQ(e.nextEntries, (std::array<std::int16_t, 4>{3, -1, -1, -1}));
    EXPECT_EQ(e.id, 21);
    EXPECT_EQ(e.voiceName, "voice01");
    EXPECT_EQ(e.choiceCamera, -1);
    EXPECT_EQ(e.lineCamera, 6);
    EXPECT_EQ(e.lineCameraArg, 2);
    ASSERT_EQ(dialog.cameras.size(), 1u);
    EXPECT_EQ(dialog.cameras[0].coords[5], 38);
    EXPECT_EQ(dialog.bytes.size(), 143u);
}

TEST(DialogRecord, TextOffsetZeroLeavesTheTextsEmpty) {
    ByteWriter w;
    // The record's first bytes are not all NUL. Empty texts therefore show that offset 0 is not
    // read as text.
    w.i16(1).i16(1).i16(0).i16(0).bytes(dialogEntry(0).take());
    auto d = parseDialog(w.take());
    ASSERT_TRUE(d) << d.error().message;
    for (const auto& t : d.value().entries[0].texts) EXPECT_TRUE(t.empty());
}

TEST(DialogRecord, RefusesBrokenRecords) {
    // The header is persoId 1 with one entry and no cameras. The entry fills 8..72 and the tail
    // starts at 72, so offsets of 72 and above point into the tail.
    auto entryRecord = [](ByteWriter entry, std::string tail) {
        ByteWriter w;
        w.i16(1).i16(1).i16(0).i16(0).bytes(entry.take()).text(tail);
        return w.take();
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // Script offsets must lie before the record's end: 72 in a 72-byte record and 74 in a 74-byte
    // record are both refused. A text offset past the end, or fewer than six NUL-terminated texts
    // before the end, counts as an unterminated text.
    const std::vector<Case> cases = {
        {"7 bytes", std::vector<std::uint8_t>(7, 0), "DIALOG: record too short"},
        {"negative entries", ByteWriter().i16(0).i16(-1).i16(0).i16(0).take(), "DIALOG: negative counts"},
        {"negative cameras", ByteWriter().i16(0).i16(0).i16(-2).i16(-2).take(), "DIALOG: negative counts"},
        {"camera counts 2 and 3", ByteWriter().i16(0).i16(0).i16(2).i16(3).zeros(200).take(),
         "DIALOG: camera count duplicate differs"},
        {"camera past the end", ByteWriter().i16(0).i16(0).i16(1).i16(1).zeros(43).take(),
         "DIALOG: entries or cameras out of record"},
        {"condition script at the end", entryRecord(dialogEntry(0, 72), ""), "DIALOG: entry 0: script out of record"},
        {"action script at the end", entryRecord(dialogEntry(0, 0, 74), "ab"), "DIALOG: entry 0: script out of record"},
        {"five texts then the end", entryRecord(dialogEntry(72), std::string("a\0b\0c\0d\0e\0", 10)),
         "DIALOG: entry 0: unterminated text"},
        {"sixth text without its NUL", entryRecord(dialogEntry(72), std::string("a\0b\0c\0d\0e\0f", 11)),
         "DIALOG: entry 0: unterminated text"},
        {"text offset past the end", entryRecord(dialogEntry(500), "x"), "DIALOG: entry 0: unterminated text"},
    };
    for (const Case& c : cases) {
        auto result = parseDialog(c.bytes);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().message, c.message) << c.what;
    }
    // Six terminated texts ending exactly at the record's end are accepted.
    auto six = parseDialog(entryRecord(dialogEntry(72), std::string("a\0b\0c\0d\0e\0f\0", 12)));
    ASSERT_TRUE(six) << six.error().message;
    EXPECT_EQ(six.value().entries[0].texts[5], "f");
}

}  // namespace
}  // namespace velmora::formats
