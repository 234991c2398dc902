/*
 * Checks parseEffectFile, parseSceneEffects and parseSfxSlot. parseEffectFile reads a "5.0V"
 * magic, a one-byte descriptor count and 40-byte descriptor records. parseSceneEffects reads the
 * same head and then count-prefixed tables in order: animation records, slots, sound emitters,
 * paths and node groups. Files are written by hand with ByteWriter and SfxBuilder. The tests check
 * each decoded field, the message for each table that runs past the end, that a file may stop
 * after the emitters, and that the fuzz seeds parse.
 */
#include "formats/effects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/byte_writer.h"
#include "tests/support/fuzz_seeds.h"

namespace velmora::formats {
namespace {

using testkit::ByteWriter;

// A scene effects file with `descriptors` descriptor records and the given tables; each
// table's records are filled by the callbacks, the counts are written as given so that a
// test can claim more records than it writes.
struct SfxBuilder {
    // Public so a test can write the records between counts.
    ByteWriter w;
    // A head of 8 bytes plus 40 bytes per descriptor, e.g. 48 bytes for one descriptor.
    explicit SfxBuilder(std::uint8_t descriptors) {
        w.text("5.0V").u8(descriptors).zeros(3);
        for (int i = 0; i < descriptors; ++i) w.i32(100 + i).zeros(36);
    }
    // The count is taken from the first byte only; the three 0xEE bytes reappear in the default
    // slot's id.
    SfxBuilder& count(std::uint8_t n) {
        w.u8(n).u8(0xEE).u8(0xEE).u8(0xEE);  // the unread bytes must stay unread
        return *this;
    }
    std::size_t size() const { return w.size(); }
    std::vector<std::uint8_t> take() { return w.take(); }
};

// Writes a 79-byte slot in field order: 56 bytes of ints, floats and colours, three floats, a
// 16-bit count, an 8-byte name and a final byte. Scene files need an 80th byte after it.
void writeSlot(ByteWriter& w, std::int32_t id, std::string_view name) {
    w.i32(id).i32(-1).i32(0xFFFF).u32(0x40).f32(1.5f).f32(-2.0f).f32(0.25f);
    w.f32(0.5f).f32(30.0f).f32(4.0f).f32(6.0f).u32(0xDEADBEEF).u32(0x112233).u32(0x445566);
    w.f32(2.0f).f32(45.0f).f32(9.0f).i16(-12).fixed(name, 8).u8(0xF3);
}

TEST(EffectFile, ReadsTheDescriptorTable) {
    ByteWriter w;
    w.text("5.0V").u8(2).zeros(3);
    // A descriptor is three slot ints, a 4-byte key, an unread word, growTime, launchDelay and
    // three growth floats, 40 bytes.
    w.i32(11).i32(0).i32(-3).text("BLST").u32(0xCCCCCCCC).f32(5.0f).f32(12.5f).f32(0.1f).f32(0.2f).f32(0.3f);
    w.i32(0).i32(22).i32(33).text("ab").zeros(2).u32(0).f32(0.0f).f32(-1.0f).f32(1.0f).f32(2.0f).f32(3.0f);
    w.text("trailing bytes are ignored");
    auto r = parseEffectFile(w.data());
    ASSERT_TRUE(r.ok()) << r.error().message;
    const auto& d = r.value().descriptors;
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].spawnSlot, 11);
    EXPECT_EQ(d[0].trailSlot, 0);
    EXPECT_EQ(d[0].impactSlot, -3);
    EXPECT_EQ(d[0].key, 0x54534C42u);  // "BLST", first character in the low byte
    EXPECT_EQ(d[0].growTime, 5.0f);
    EXPECT_EQ(d[0].launchDelay, 12.5f);
    EXPECT_EQ(d[0].growth, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(d[1].key, 0x6261u);
    EXPECT_EQ(d[1].impactSlot, 33);
    EXPECT_EQ(d[1].launchDelay, -1.0f);

    // Zero descriptors in a bare 8-byte head is a valid, empty file.
    auto empty = parseEffectFile(ByteWriter().text("5.0V").zeros(4).data());
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().descriptors.empty());
}

TEST(EffectFile, RefusesShortOrForeignFiles) {
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {{}, "SFX: file too short"},
        {ByteWriter().text("5.0V").zeros(3).take(), "SFX: file too short"},
        {ByteWriter().text("5.0W").zeros(4).take(), "SFX: unexpected magic"},
        {ByteWriter().text("5.0V").u8(1).zeros(3).zeros(39).take(), "SFX: descriptors outside the file"},
        {ByteWriter().text("5.0V").u8(255).zeros(3).zeros(40 * 254).take(), "SFX: descriptors outside the file"},
    };
    for (const auto& c : cases) {
        auto r = parseEffectFile(c.bytes);
        ASSERT_FALSE(r.ok()) << c.message;
        EXPECT_EQ(r.error().message, c.message);
    }
}

TEST(SceneEffects, DecodesEveryTable) {
    SfxBuilder b(1);
    b.count(1);
    // A 44-byte animation record: id, a 16-bit animation id, 16 unchecked bits, flags, then two
    // groups of effect, start, end and node.
    b.w.i32(-7).i16(321).i16(0x5555).u32(0x18).i32(40).f32(1.0f).f32(2.0f).i32(3).i32(41).f32(4.0f).f32(5.0f).i32(6);
    b.count(2);
    writeSlot(b.w, 1001, "smoke");
    b.w.u8(0x99);  // the 80th byte of a slot record is not read
    writeSlot(b.w, 1002, "spark");
    b.w.u8(0x99);
    // The emitter count's offset; the default slot is read from here.
    const std::size_t t = b.size();
    b.count(1);
    // An emitter is slot id, object code, duration and interval, 16 bytes.
    b.w.i32(1001).i32(77).f32(90.0f).f32(15.0f);
    b.count(1);
    // A 76-byte path: id, 4-byte name, start mode, owner, group id, 20 skipped bytes, parent kind
    // and id, 4 skipped bytes, then effect, wait, time, passes, pass and flags.
    b.w.u32(0x80000001u).fixed("PATH", 4).i32(1).i32(-1).i32(500).zeros(20).i32(3).i32(-1).zeros(4);
    b.w.i32(1002).f32(2.5f).f32(100.0f).i32(999).i32(0).u32(0x5);
    b.count(2);
    // A 16-byte group header: id, 4-byte name, node count and value; each node that follows takes
    // 36 bytes.
    b.w.u32(500).fixed("G1", 4).i32(2).f32(12.0f);
    b.w.i32(0).i32(1001).f32(1.0f).f32(2.0f).f32(3.0f).f32(4.5f).i32(2).i32(8).u32(0xEEEEEEEE);
    b.w.i32(1).i32(0).f32(-1.0f).f32(-2.0f).f32(-3.0f).f32(0.0f).i32(0).i32(-1).u32(0xEEEEEEEE);
    // A group with no nodes is accepted.
    b.w.u32(501).fixed("G2", 4).i32(0).f32(0.0f);
    b.w.text("ignored");
    const auto bytes = b.take();

    auto r = parseSceneEffects(bytes);
    ASSERT_TRUE(r.ok()) << r.error().message;
    const SceneEffects& fx = r.value();

    ASSERT_EQ(fx.animRecords.size(), 1u);
    const SfxAnimRecord& a = fx.animRecords[0];
    EXPECT_EQ(a.id, -7);
    EXPECT_EQ(a.animationId, 321);
    EXPECT_EQ(a.flags, 0x18u);
    EXPECT_EQ(a.effectA, 40);
    EXPECT_EQ(a.startA, 1.0f);
    EXPECT_EQ(a.endA, 2.0f);
    EXPECT_EQ(a.nodeA, 3);
    EXPECT_EQ(a.effectB, 41);
    EXPECT_EQ(a.startB, 4.0f);
    EXPECT_EQ(a.endB, 5.0f);
    EXPECT_EQ(a.nodeB, 6);

    ASSERT_EQ(fx.slots.size(), 2u);
    const SfxSlot& s = fx.slots[0];
    EXPECT_EQ(s.id, 1001);
    EXPECT_EQ(s.soundId, -1);
    EXPECT_EQ(s.spriteType, 0xFFFF);
    EXPECT_EQ(s.flags, 0x40u);
    EXPECT_EQ(s.direction, (std::array<float, 3>{1.5f, -2.0f, 0.25f}));
    EXPECT_EQ(s.gravity, 0.5f);
    EXPECT_EQ(s.life, 30.0f);
    EXPECT_EQ(s.soundDelay, 4.0f);
    EXPECT_EQ(s.emitDelay, 6.0f);
    EXPECT_EQ(s.word44, 0xDEADBEEFu);
    EXPECT_EQ(s.startColour, 0x112233u);
    EXPECT_EQ(s.endColour, 0x445566u);
    EXPECT_EQ(s.size, 2.0f);
    EXPECT_EQ(s.coneAngle, 45.0f);
    EXPECT_EQ(s.spin, 9.0f);
    EXPECT_EQ(s.count, -12);
    EXPECT_EQ(s.name, "smoke");
    EXPECT_EQ(s.lastByte, 0xF3);
    EXPECT_EQ(fx.slots[1].id, 1002);
    EXPECT_EQ(fx.slots[1].name, "spark");

    ASSERT_EQ(fx.emitters.size(), 1u);
    EXPECT_EQ(fx.emitters[0].slotId, 1001);
    EXPECT_EQ(fx.emitters[0].objectCode, 77);
    EXPECT_EQ(fx.emitters[0].duration, 90.0f);
    EXPECT_EQ(fx.emitters[0].interval, 15.0f);

    // The default slot is read over the emitter table.
    EXPECT_EQ(fx.defaultSlotSize, 80u);
    EXPECT_TRUE(std::equal(fx.defaultSlotBytes.begin(), fx.defaultSlotBytes.end(), bytes.begin() + t));
    // The id word is the emitter count byte 1 plus the three 0xEE bytes.
    EXPECT_EQ(fx.defaultSlot.id, static_cast<std::int32_t>(0xEEEEEE01u));
    // Slot offset 4 holds the first emitter's slot id.
    EXPECT_EQ(fx.defaultSlot.soundId, 1001);

    ASSERT_EQ(fx.paths.size(), 1u);
    const SfxPath& p = fx.paths[0];
    EXPECT_EQ(p.id, 0x80000001u);
    EXPECT_EQ(p.name, "PATH");
    EXPECT_EQ(p.startMode, 1);
    EXPECT_EQ(p.owner, -1);
    EXPECT_EQ(p.groupId, 500);
    EXPECT_EQ(p.parentKind, 3);
    EXPECT_EQ(p.parentId, -1);
    EXPECT_EQ(p.effect, 1002);
    EXPECT_EQ(p.wait, 2.5f);
    EXPECT_EQ(p.time, 100.0f);
    EXPECT_EQ(p.passes, 999);
    EXPECT_EQ(p.pass, 0);
    EXPECT_EQ(p.flags, 5u);

    ASSERT_EQ(fx.nodeGroups.size(), 2u);
    const SfxNodeGroup& g = fx.nodeGroups[0];
    EXPECT_EQ(g.id, 500u);
    EXPECT_EQ(g.name, "G1");
    EXPECT_EQ(g.value, 12.0f);
    ASSERT_EQ(g.nodes.size(), 2u);
    EXPECT_EQ(g.nodes[0].index, 0);
    EXPECT_EQ(g.nodes[0].effect, 1001);
    EXPECT_EQ(g.nodes[0].position, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(g.nodes[0].length, 4.5f);
    EXPECT_EQ(g.nodes[0].parentKind, 2);
    EXPECT_EQ(g.nodes[0].parentId, 8);
    EXPECT_EQ(g.nodes[1].parentId, -1);
    EXPECT_EQ(fx.nodeGroups[1].id, 501u);
    EXPECT_TRUE(fx.nodeGroups[1].nodes.empty());
}

TEST(SceneEffects, EndsAfterTheEmittersWhenTheFileDoes) {
    SfxBuilder b(0);
    // No animation records, no slots and two emitters; the file stops right after them.
    b.count(0).count(0).count(2);
    b.w.i32(5).i32(6).f32(1.0f).f32(2.0f).i32(7).i32(8).f32(3.0f).f32(4.0f);
    auto r = parseSceneEffects(b.take());
    ASSERT_TRUE(r.ok()) << r.error().message;
    const SceneEffects& fx = r.value();
    EXPECT_EQ(fx.emitters.size(), 2u);
    EXPECT_TRUE(fx.paths.empty());
    EXPECT_TRUE(fx.nodeGroups.empty());
    // 36 bytes from the emitter count on; the rest of the default slot is zero.
    ASSERT_EQ(fx.defaultSlotSize, 36u);
    EXPECT_EQ(fx.defaultSlot.id, static_cast<std::int32_t>(0xEEEEEE02u));
    EXPECT_EQ(fx.defaultSlot.soundId, 5);
    EXPECT_EQ(fx.defaultSlot.life, 4.0f);  // the last emitter word, at slot offset 32
    EXPECT_EQ(fx.defaultSlot.soundDelay, 0.0f);
    EXPECT_EQ(fx.defaultSlot.name, "");
    // The 80-byte buffer beyond the 36 file bytes is zero-filled.
    for (std::size_t i = 36; i < 80; ++i) EXPECT_EQ(fx.defaultSlotBytes[i], 0) << i;
}

TEST(SceneEffects, RefusesEveryTableThatLeavesTheFile) {
    // Sizes after the head with one descriptor: R = 48, S = R + 4 + 44, T = S + 4 + 80,
    // U = T + 4 + 16, V = U + 4 + 76, first group at V + 4.
    auto full = [] {
        SfxBuilder b(1);
        b.count(1).w.zeros(44);
        b.count(1).w.zeros(80);
        b.count(1).w.zeros(16);
        b.count(1).w.zeros(76);
        b.count(1).w.u32(1).fixed("N", 4).i32(1).f32(0.0f).zeros(36);
        return b.take();
    }();
    // s, t, u and v are the offsets of the slot, emitter, path and node group counts.
    const std::size_t r = 48, s = r + 4 + 44, t = s + 4 + 80, u = t + 4 + 16, v = u + 4 + 76;
    ASSERT_EQ(full.size(), v + 4 + 16 + 36);
    ASSERT_TRUE(parseSceneEffects(full).ok());

    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(full.begin(), full.begin() + n); };
    // Overwrites the first group's node count, 8 bytes into its header.
    auto withNodeCount = [&](std::int32_t n) {
        auto bytes = full;
        ByteWriter w;
        w.bytes(bytes).patchI32(v + 4 + 8, n);
        return w.take();
    };
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {cut(7), "SFX: unexpected magic"},
        {ByteWriter().text("V0.5").zeros(200).take(), "SFX: unexpected magic"},
        {cut(r + 3), "SFX: animation descriptors out of file"},
        {cut(s - 1), "SFX: animation records out of file"},
        {cut(s + 3), "SFX: animation records out of file"},
        {cut(t - 1), "SFX: slots out of file"},
        {cut(t), "SFX: sound emitter table out of file"},
        {cut(t + 3), "SFX: sound emitter table out of file"},
        {cut(u - 1), "SFX: sound emitters out of file"},
        {cut(u + 1), "SFX: paths out of file"},
        {cut(v - 1), "SFX: paths out of file"},
        {cut(v), "SFX: node group table out of file"},
        {cut(v + 3), "SFX: node group table out of file"},
        {cut(v + 4), "SFX: node group out of file"},
        {cut(v + 4 + 15), "SFX: node group out of file"},
        {cut(v + 4 + 16 + 35), "SFX: nodes out of file"},
        {withNodeCount(-1), "SFX: nodes out of file"},
        {withNodeCount(INT32_MIN), "SFX: nodes out of file"},
        {withNodeCount(INT32_MAX), "SFX: nodes out of file"},
    };
    for (const auto& c : cases) {
        auto res = parseSceneEffects(c.bytes);
        ASSERT_FALSE(res.ok()) << c.message << " at size " << c.bytes.size();
        EXPECT_EQ(res.error().message, c.message) << "size " << c.bytes.size();
    }
    // The file may end right where the path count would be.
    auto atU = parseSceneEffects(cut(u));
    ASSERT_TRUE(atU.ok());
    EXPECT_TRUE(atU.value().paths.empty());
}

TEST(SfxSlot, KeepsEightCharacterNamesAndNeverReadsPastItsBytes) {
    ByteWriter w;
    writeSlot(w, 42, "ABCDEFGH");
    const auto full = w.take();
    // 56 + 12 + 2 + 8 + 1 = 79 bytes.
    ASSERT_EQ(full.size(), 79u);
    const SfxSlot s = parseSfxSlot(full);
    EXPECT_EQ(s.id, 42);
    // A name filling all 8 bytes is kept whole, with no terminator.
    EXPECT_EQ(s.name, "ABCDEFGH");
    EXPECT_EQ(s.lastByte, 0xF3);

    // A short record reads as if zero-filled (the sanitizer catches any read past it).
    const std::vector<std::uint8_t> shortBytes(full.begin(), full.begin() + 74);
    const SfxSlot t = parseSfxSlot(shortBytes);
    EXPECT_EQ(t.id, 42);
    EXPECT_EQ(t.count, -12);
    // Only 4 of the 8 name bytes are present, and the final byte is absent, so it reads 0.
    EXPECT_EQ(t.name, "ABCD");
    EXPECT_EQ(t.lastByte, 0);
    // Empty input gives zero numbers and an empty name.
    const SfxSlot none = parseSfxSlot({});
    EXPECT_EQ(none.id, 0);
    EXPECT_EQ(none.name, "");

    // Names are kept as stored: no text conversion.
    ByteWriter x;
    writeSlot(x, 1, "Caf\xE9");
    EXPECT_EQ(parseSfxSlot(x.data()).name, "Caf\xE9");
}

TEST(SceneEffects, FuzzSeedsAreEffectFiles) {
    const auto seeds = testkit::fuzzSeeds("effects_fuzz");
    ASSERT_GE(seeds.size(), 2u);
    bool everyTable = false;
    // Every seed must be a valid effect file; a seed that fails scene parsing is skipped, but at
    // least one must fill all five tables.
    for (const auto& seed : seeds) {
        auto file = parseEffectFile(seed);
        ASSERT_TRUE(file.ok()) << file.error().message;
        auto fx = parseSceneEffects(seed);
        if (!fx.ok()) continue;  // a descriptor table alone
        const SceneEffects& e = fx.value();
        everyTable = everyTable || (!e.animRecords.empty() && !e.slots.empty() && !e.emitters.empty() &&
                                    !e.paths.empty() && !e.nodeGroups.empty());
    }
    EXPECT_TRUE(everyTable);
}

}  // namespace
}  // namespace velmora::formats
