/*
 * Checks parseCtl on files made by CtlBuilder: tables of moves with optional sections, profiles,
 * and per-move animation banks from AnimBankBuilder. fullGraph builds one table that fills every
 * section, and the tests read it back field by field, then cut it one byte short of each section
 * start to check which section the error names. Other tests check how move ids in links, child
 * lists and parent lists become CtlRef table and move indexes, the table, start-move and move
 * lookups, that each bank's track reads only that bank's bytes, and that huge counts fail with a
 * message.
 */
#include "formats/ctl.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/anim_bank_builder.h"
#include "tests/support/byte_writer.h"
#include "tests/support/ctl_builder.h"

namespace velmora::formats {
namespace {

using testkit::AnimBankBuilder;
using testkit::ByteWriter;
using testkit::CtlBuilder;
using Vec3 = std::array<float, 3>;

// Sets only id, name and flags; every other field keeps the builder's default.
CtlBuilder::Move move(std::uint32_t id, std::string name = {}, std::uint32_t flags = 0) {
    CtlBuilder::Move m;
    m.id = id;
    m.name = std::move(name);
    m.flags = flags;
    return m;
}

// One table holding a move that fills every section, and its case twin. Section starts:
// moves 120, names 296, children 320, parents 324, rotation 332, translation 356,
// script 376, extra 388, profiles 428, items 584, actions 600, voices 608, banks 648.
CtlBuilder fullGraph() {
    // Among other bits, 0x40 brings a rotation block and 0x80 a translation block, as
    // EachMoveBlockBitAloneBringsItsBlock shows.
    CtlBuilder::Move a = move(10, "Idle", 0x20 | 0x40 | 0x80 | 0x10 | 0x02000000);
    a.inputKey = 0x4;
    // Read back as combatMarker() == -1.
    a.param2 = 0xFFFFFFFF;
    a.windowStart = 2.0f;
    a.windowEnd = 6.5f;
    // Read back through entryFrame().
    a.param3 = 1.5f;
    a.throwOffset = {10.0f, 0.0f, -20.0f};
    // Ids are resolved on parsing: 11 becomes CtlRef{0, 1}, table 0, move index 1.
    a.link = 11;
    a.duelWord = 0x41020309;
    a.damage = 25;
    a.attackFlags = 0x4;
    // Reaction ids stay as raw ids, -1 included; they are not resolved to indexes.
    a.reactionIds = {11, -1};
    a.hitWindowStart = 3.0f;
    a.hitWindowEnd = 5.0f;
    a.hitFlags = 0x3;
    a.strikingParts = 0x1FFF;
    // Read back as secondFlags 0x5028, blendFrames 6, syncOffset 2, holdFrames 4 and level 3;
    // flagsByte is the low byte 0x28.
    a.moveWords = {0x5028, 6, 2, 4, 3};  // voices bit, scan backwards, playback step 5
    a.children = {11};
    a.parents = {11};
    // Start frame, end frame, then the three rotation values.
    a.rotationBlock = {1, 9, 0, 90, 0};
    a.translationBlock = {2, 8, 0, 0, 30};
    a.script = "MD_FOOT";
    a.extra = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    a.voices = {{{1, 2, 3, 4}, 5, 6, -7, 8, 9, 10}};
    // A bank of 8 frames with one track holding one key.
    a.bank = AnimBankBuilder().frameCount(8).track(1, "root", {{1, 2, 3}}).build();
    // Differs from "Idle" only in letter case; the test expects it to point at the same bank 0.
    CtlBuilder::Move b = move(11, "IDLE");
    b.parents = {10};

    CtlBuilder::Profile profile;
    profile.id = 77;
    profile.values = {100, 200, 300, 400};
    // Group 0 holds value 50 and one item with code 7, argument 9 and two actions.
    profile.groups[0] = {50, {{7, 9, {0x10, 0x20}}}};
    profile.groups[11].value = 3;
    // Table id 1, second field 1, name "Stand", moves a and b.
    return CtlBuilder().headerWord(0xABCD).table({1, 1, "Stand", {a, b}}).profile(profile);
}

TEST(Ctl, ReadsEverySection) {
    const auto bytes = fullGraph().build();
    // The 4 bytes at 648 precede a single 60-byte bank at 652, making 712 bytes.
    ASSERT_EQ(bytes.size(), 648u + 4 + 60);
    auto ctl = parseCtl(bytes);
    ASSERT_TRUE(ctl.ok()) << ctl.error().message;
    const CtlFile& f = ctl.value();
    EXPECT_EQ(f.headerWord, 0xABCDu);
    // With no trailing bytes the graph's byte count is the whole file.
    EXPECT_EQ(f.byteCount, bytes.size());
    ASSERT_EQ(f.tables.size(), 1u);
    EXPECT_EQ(f.tables[0].name, "Stand");
    ASSERT_EQ(f.tables[0].moves.size(), 2u);

    const CtlMove& a = f.tables[0].moves[0];
    // The first move record starts at 120, the start of the move section.
    EXPECT_EQ(a.recordOffset, 120u);
    EXPECT_EQ(a.id, 10u);
    EXPECT_EQ(a.inputKey, 4u);
    EXPECT_EQ(a.combatMarker(), -1);
    EXPECT_EQ(a.windowStart, 2.0f);
    EXPECT_EQ(a.windowEnd, 6.5f);
    EXPECT_EQ(a.entryFrame(), 1.5f);
    EXPECT_EQ(a.name, "Idle");
    // Child and parent ids resolve to move indexes within the table: id 11 becomes index 1.
    EXPECT_EQ(a.children, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(a.parents, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(a.link, (CtlRef{0, 1}));
    EXPECT_EQ(a.hasRotation, 1);
    EXPECT_EQ(a.rotationStart, 1.0f);
    EXPECT_EQ(a.rotationEnd, 9.0f);
    EXPECT_EQ(a.rotation, (Vec3{0, 90, 0}));
    EXPECT_EQ(a.hasTranslation, 1);
    EXPECT_EQ(a.translationStart, 2.0f);
    EXPECT_EQ(a.translation, (Vec3{0, 0, 30}));
    EXPECT_EQ(a.script, "MD_FOOT");
    EXPECT_EQ(a.hasExtra, 1);
    EXPECT_EQ(a.extra[9], 10u);
    ASSERT_EQ(a.voices.size(), 1u);
    EXPECT_EQ(a.voices[0].words, (std::array<std::uint32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(a.voices[0].param, 5u);
    EXPECT_EQ(a.voices[0].spriteId, 6);
    EXPECT_EQ(a.voices[0].arg, -7);
    EXPECT_EQ(a.voices[0].nodeKind, 8);
    EXPECT_EQ(a.voices[0].mode, 9);
    EXPECT_EQ(a.voices[0].tail, 10u);

    // The walker's words and the duel's fields.
    EXPECT_EQ(a.secondFlags(), 0x5028);
    EXPECT_EQ(a.blendFrames(), 6);
    EXPECT_EQ(a.syncOffset(), 2);
    EXPECT_EQ(a.holdFrames(), 4);
    EXPECT_EQ(a.level(), 3);
    EXPECT_EQ(a.flagsByte(), 0x28);
    EXPECT_EQ(a.duelWord, 0x41020309u);
    EXPECT_EQ(a.damage, 25);
    EXPECT_EQ(a.attackFlags, 4u);
    EXPECT_EQ(a.reactionIds, (std::array<std::int32_t, 2>{11, -1}));
    EXPECT_EQ(a.hitWindowStart, 3.0f);
    EXPECT_EQ(a.hitWindowEnd, 5.0f);
    EXPECT_EQ(a.hitFlags, 3);
    EXPECT_EQ(a.strikingParts, 0x1FFF);
    EXPECT_EQ(a.throwOffset, (Vec3{10, 0, -20}));

    // Names that differ only in letter case share one bank.
    const CtlMove& b = f.tables[0].moves[1];
    EXPECT_EQ(b.name, "IDLE");
    // A move without a link keeps a default CtlRef.
    EXPECT_EQ(b.link, (CtlRef{}));
    EXPECT_FALSE(b.hasRotation);
    EXPECT_TRUE(b.voices.empty());
    ASSERT_EQ(f.banks.size(), 1u);
    EXPECT_EQ(a.bank, 0);
    EXPECT_EQ(b.bank, 0);
    EXPECT_EQ(f.banks[0].frameCount, 8u);

    ASSERT_EQ(f.profiles.size(), 1u);
    const CtlProfile& p = f.profiles[0];
    EXPECT_EQ(p.id, 77u);
    EXPECT_EQ(p.values, (std::array<std::uint16_t, 4>{100, 200, 300, 400}));
    EXPECT_EQ(p.groups[0].value, 50u);
    ASSERT_EQ(p.groups[0].items.size(), 1u);
    EXPECT_EQ(p.groups[0].items[0].code, 7u);
    EXPECT_EQ(p.groups[0].items[0].argument, 9u);
    EXPECT_EQ(p.groups[0].items[0].actions, (std::vector<std::uint32_t>{0x10, 0x20}));
    EXPECT_EQ(p.groups[11].value, 3u);
    // Returns a pointer into profiles, or nullptr for an unknown id.
    EXPECT_EQ(f.findProfile(77), &p);
    EXPECT_EQ(f.findProfile(78), nullptr);
}

// Cutting the full graph short inside each section names that section.
TEST(Ctl, TruncatedSections) {
    const auto full = fullGraph().build();
    struct Case {
        std::size_t size;
        const char* message;
    };
    // Each size is one short of the next section start listed at fullGraph: 87 bytes still report
    // the magic; 355, 375, 387 and 427 fall in the rotation, translation, script and extra blocks,
    // all reported as move blocks; 615 and 647 fall inside the voices, 651 before the bank.
    const Case cases[] = {
        {87, "CTL: missing \"CE70\" magic"},
        {119, "CTL: truncated group table"},
        {295, "CTL: truncated move array"},
        {319, "CTL: truncated section: names"},
        {323, "CTL: truncated section: children"},
        {331, "CTL: truncated section: parents"},
        {355, "CTL: truncated section: move blocks"},
        {375, "CTL: truncated section: move blocks"},
        {387, "CTL: truncated section: move blocks"},
        {427, "CTL: truncated section: move blocks"},
        {583, "CTL: truncated section: profiles"},
        {599, "CTL: truncated section: profile items"},
        {607, "CTL: truncated section: profile actions"},
        {615, "CTL: truncated section: voices"},
        {647, "CTL: truncated section: voices"},
        {651, "CTL: truncated section: animation banks"},
        {full.size() - 1, "CTL: truncated section: animation banks"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.size));
        auto ctl = parseCtl(cut);
        ASSERT_FALSE(ctl.ok()) << c.size;
        EXPECT_EQ(ctl.error().message, c.message) << c.size;
    }

    // A bank its reader rejects, without the bank's own message.
    ByteWriter bad;
    // The bank begins at 652, so its track count lies at 656; 1000 tracks cannot fit in 60 bytes.
    bad.bytes(full).patchU32(652 + 4, 1000);  // track count of the bank
    auto ctl = parseCtl(bad.data());
    ASSERT_FALSE(ctl.ok());
    EXPECT_EQ(ctl.error().message, "CTL: truncated section: animation banks");

    ByteWriter magic;
    // Changing the fourth magic character gives the magic message.
    magic.bytes(full).patchU8(3, '1');
    EXPECT_EQ(parseCtl(magic.data()).error().message, "CTL: missing \"CE70\" magic");
}

TEST(Ctl, UnnamedMovesKeepTheirListsAndBlocks) {
    // An unnamed move still keeps its child list, rotation block and link.
    CtlBuilder::Move linkMove = move(5, "", 0x0002 | 0x0040);
    linkMove.children = {6};
    linkMove.rotationBlock = {0, 1, 2, 3, 4};
    linkMove.link = 6;
    // Under flag 0x8000 the stored name is not kept and the move gets no bank.
    CtlBuilder::Move blend = move(7, "ignored", 0x8000);
    const auto bytes = CtlBuilder().table({3, 0, "T", {linkMove, move(6, "Walk"), blend}}).build();
    auto ctl = parseCtl(bytes);
    ASSERT_TRUE(ctl.ok()) << ctl.error().message;
    const auto& moves = ctl.value().tables[0].moves;
    EXPECT_EQ(moves[0].name, "");
    EXPECT_EQ(moves[0].bank, -1);
    EXPECT_EQ(moves[0].children, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(moves[0].rotation, (Vec3{2, 3, 4}));
    EXPECT_EQ(moves[1].bank, 0);
    EXPECT_EQ(moves[2].name, "");
    EXPECT_EQ(moves[2].bank, -1);
    // Only "Walk" gets a bank, so the bank count is 1.
    EXPECT_EQ(ctl.value().banks.size(), 1u);
    // The skipped name is still counted, so the byte count covers the whole file.
    EXPECT_EQ(ctl.value().byteCount, bytes.size());
}

// Each of the four block bits alone brings its block: the two high ones (0x0100 rotation,
// 0x0200 translation) as much as the low ones. A second move after it must still read its
// own block, so a bit left out of the mask shows as shifted values or a truncation.
TEST(Ctl, EachMoveBlockBitAloneBringsItsBlock) {
    struct Case {
        std::uint32_t flag;
        bool rotation;
    };
    for (const Case c : {Case{0x0040, true}, Case{0x0100, true}, Case{0x0080, false}, Case{0x0200, false}}) {
        SCOPED_TRACE(testing::Message() << "flag 0x" << std::hex << c.flag);
        CtlBuilder::Move first = move(1, "A", c.flag);
        first.rotationBlock = {1, 2, 3, 4, 5};
        first.translationBlock = {6, 7, 8, 9, 10};
        // The second move uses the low bit of the same block kind, so any misread of the first
        // move's block shows in its values.
        CtlBuilder::Move second = move(2, "B", c.rotation ? 0x0040u : 0x0080u);
        second.rotationBlock = {11, 12, 13, 14, 15};
        second.translationBlock = {16, 17, 18, 19, 20};
        const auto bytes = CtlBuilder().table({1, 0, "T", {first, second}}).build();
        auto ctl = parseCtl(bytes);
        ASSERT_TRUE(ctl.ok()) << ctl.error().message;
        // Holds only if the first move's block was consumed exactly.
        EXPECT_EQ(ctl.value().byteCount, bytes.size());
        const CtlMove& a = ctl.value().tables[0].moves[0];
        const CtlMove& b = ctl.value().tables[0].moves[1];
        EXPECT_EQ(a.hasRotation, c.rotation ? 1 : 0);
        EXPECT_EQ(a.hasTranslation, c.rotation ? 0 : 1);
        if (c.rotation) {
            EXPECT_EQ(a.rotationStart, 1.0f);
            EXPECT_EQ(a.rotationEnd, 2.0f);
            EXPECT_EQ(a.rotation, (Vec3{3, 4, 5}));
            EXPECT_EQ(b.rotation, (Vec3{13, 14, 15}));
        } else {
            EXPECT_EQ(a.translationStart, 6.0f);
            EXPECT_EQ(a.translationEnd, 7.0f);
            EXPECT_EQ(a.translation, (Vec3{8, 9, 10}));
            EXPECT_EQ(b.translation, (Vec3{18, 19, 20}));
        }
    }
}

TEST(Ctl, ReferenceResolution) {
    // Link id 9 exists in tables 2 and 0 (twice in table 0): the first of table 0 wins.
    CtlBuilder::Move linking = move(1, "L");
    linking.link = 9;
    CtlBuilder graph;
    graph.table({100, 0, "Zero", {move(8, "a"), move(9, "b"), move(9, "c")}})
        .table({101, 2, "One", {linking}})
        .table({102, 1, "Two", {move(9, "d")}});
    auto ctl = parseCtl(graph.build());
    ASSERT_TRUE(ctl.ok()) << ctl.error().message;
    EXPECT_EQ(ctl.value().tables[1].moves[0].link, (CtlRef{0, 1}));

    // Parents and children resolve only within their own table.
    struct Case {
        const char* what;
        CtlBuilder builder;
        const char* message;
    };
    // The parent id 2 exists only in the next table, so resolving it must fail.
    CtlBuilder::Move orphan = move(1, "x");
    orphan.parents = {2};
    CtlBuilder::Move lostChild = move(1, "x");
    lostChild.children = {2};
    // The id is printed in unsigned decimal, 4294967295.
    CtlBuilder::Move badLink = move(0xFFFFFFFF, "x");  // the message names the move itself
    badLink.link = 5;
    // The message names the table that holds the referring move.
    Case cases[] = {
        {"parent in another table", CtlBuilder().table({1, 0, "Walk", {orphan}}).table({2, 0, "Run", {move(2, "y")}}),
         "CTL: parent not found in table Walk"},
        {"child in another table", CtlBuilder().table({1, 0, "Other", {move(2, "y")}}).table({2, 0, "Jump", {lostChild}}),
         "CTL: child not found in table Jump"},
        {"link nowhere", CtlBuilder().table({1, 0, "Walk", {badLink}}), "CTL: link not found (move 4294967295)"},
    };
    for (const Case& c : cases) {
        auto r = parseCtl(c.builder.build());
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().message, c.message) << c.what;
    }
}

TEST(Ctl, TableLookupsAndStartMoves) {
    const auto bytes = CtlBuilder()
                           .table({40, 0, "Empty", {}})
                           .table({41, 0x3, "Main", {move(1, "a"), move(2, "b", 0x20), move(3, "c", 0x20)}})
                           .table({41, 0x1, "Dup", {move(4, "d")}})
                           .trailer({1, 2, 3})
                           .build();
    auto ctl = parseCtl(bytes);
    ASSERT_TRUE(ctl.ok()) << ctl.error().message;
    const CtlFile& f = ctl.value();
    // The three trailer bytes are left out of the graph's byte count.
    EXPECT_EQ(f.byteCount, bytes.size() - 3);  // trailing bytes are not part of the graph
    EXPECT_TRUE(f.tables[0].moves.empty());
    // Table id 41 appears twice, and findTable returns the first of them.
    EXPECT_EQ(f.findTable(41), &f.tables[1]);
    EXPECT_EQ(f.findTable(42), nullptr);
    // Table 1 (second field 0x3) is found ahead of table 2 (0x1).
    EXPECT_EQ(f.firstTable(), 1);
    // Table 1's first move flagged 0x20 is b at index 1, not c.
    EXPECT_EQ(f.startMove(1), (CtlRef{1, 1}));
    // The empty table, a table with no 0x20 move, and out-of-range indexes all give a default
    // CtlRef.
    EXPECT_EQ(f.startMove(0), (CtlRef{}));
    EXPECT_EQ(f.startMove(2), (CtlRef{}));
    EXPECT_EQ(f.startMove(-1), (CtlRef{}));
    EXPECT_EQ(f.startMove(3), (CtlRef{}));
    // Sums the moves of all tables: 0 + 3 + 1 = 4.
    EXPECT_EQ(f.moveCount(), 4u);
    EXPECT_EQ(f.move({1, 2})->id, 3u);
    // Move index 3 is past the three moves of table 1, and table -1 does not exist; both give
    // nullptr.
    EXPECT_EQ(f.move({1, 3}), nullptr);
    EXPECT_EQ(f.move({-1, 0}), nullptr);
    EXPECT_EQ(CtlRef::unpack(CtlRef{3, -1}.pack()), (CtlRef{3, -1}));
    // The table index fills the low 32 bits and the move index the high 32, so {2, 5} packs to
    // 0x0000000500000002.
    EXPECT_EQ((CtlRef{2, 5}.pack()), 0x0000000500000002u);

    auto none = parseCtl(CtlBuilder().table({1, 0, "A", {move(1, "a")}}).build());
    ASSERT_TRUE(none.ok());
    // A file whose only table has a zero second field has no first table.
    EXPECT_EQ(none.value().firstTable(), -1);
}

// A graph's bank reads keys past a track's count from the bytes that follow in that bank,
// and never from the next bank's bytes.
TEST(Ctl, BanksKeepTheirOwnBytes) {
    CtlBuilder::Move a = move(1, "a");
    // One key is stored, and the trailer holds three more floats, 2, 3 and 4.
    a.bank = AnimBankBuilder().track(1, "n", {{1, 1, 1}}).trailer(ByteWriter().f32(2).f32(3).f32(4).take()).build();
    CtlBuilder::Move b = move(2, "b");
    b.bank = AnimBankBuilder().track(1, "n", {{9, 9, 9}}).trailer(ByteWriter().f32(5).f32(5).f32(5).take()).build();
    auto ctl = parseCtl(CtlBuilder().table({1, 0, "T", {a, b}}).build());
    ASSERT_TRUE(ctl.ok()) << ctl.error().message;
    const AnimTrack& track = ctl.value().banks[0].tracks[0];
    ASSERT_TRUE(track.source);
    // The track's source holds exactly a's bank bytes.
    EXPECT_EQ(track.source->size(), a.bank.size());
    EXPECT_EQ(track.positionKey(1), (Vec3{2, 3, 4}));
    // Key 2 lies past a's bytes and reads as zeros, even though b's bank follows in the file.
    EXPECT_EQ(track.positionKey(2), (Vec3{0, 0, 0}));
}

// Counts in the file are checked against the bytes left before anything is sized by them.
TEST(Ctl, HugeCountsFailCleanly) {
    const auto base = CtlBuilder().table({1, 0, "T", {move(1, "a")}}).build();
    struct Case {
        std::size_t at;
        std::uint32_t value;
        const char* message;
    };
    // The words at 12, 92 and 76 hold the counts of the group table, the move array and the
    // profiles.
    const Case cases[] = {
        {12, 0xFFFFFFFF, "CTL: truncated group table"},
        {88 + 4, 0xFFFFFFFF, "CTL: truncated move array"},
        {76, 0xFFFFFFFF, "CTL: truncated section: profiles"},
    };
    for (const Case& c : cases) {
        ByteWriter w;
        w.bytes(base).patchU32(c.at, c.value);
        auto r = parseCtl(w.data());
        ASSERT_FALSE(r.ok()) << c.at;
        EXPECT_EQ(r.error().message, c.message) << c.at;
    }
}

}  // namespace
}  // namespace velmora::formats
