/*
 * Exercises parseAni on ANI images. An image holds a "3.0V" magic, a class count and class
 * records, and each class has a chain of animation records linked by file offsets. A record may
 * point at an animation bank. Images come from AniBuilder, and the failure cases use ByteWriter to
 * patch single u32 fields of a valid image at the record offsets the builder reports. The tests
 * cover decoding, lookups by class id, animation id and kind, the exact text of each refusal,
 * classes that share one chain, and the memory budget on copying shared chains.
 */
#include "formats/ani.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/anim_bank_builder.h"
#include "tests/support/ani_builder.h"
#include "tests/support/byte_writer.h"

namespace velmora::formats {
namespace {

using testkit::AnimBankBuilder;
using testkit::AniBuilder;
using testkit::ByteWriter;

// Builds an animation record named "anim" plus its id, so callers set only kind, id and, if
// wanted, bank bytes. With the default empty bank the animation decodes with hasBank false.
AniBuilder::Animation animation(std::uint32_t kind, std::uint32_t id, std::vector<std::uint8_t> bank = {}) {
    AniBuilder::Animation a;
    a.kind = kind;
    a.id = id;
    a.bank = std::move(bank);
    a.name = "anim" + std::to_string(id);
    return a;
}

TEST(Ani, ReadsClassesAnimationsAndBanks) {
    AniBuilder::Animation walk = animation(9, 1, AnimBankBuilder().frameCount(12).track(3, "root", {{1, 2, 3}}).build());
    walk.floatValues = {4.5f, -9.0f};
    walk.shortValues = {7, 0xFFFF};
    walk.name = "walk_long";  // longer than the 8-byte field
    // Each class literal gives id, flag word, three params and its animations in order. The second
    // class has no animations, so an empty chain must decode as an empty list.
    const auto image = AniBuilder()
                           .cls({21, 0x1, {30, 2, 3}, {walk, animation(11, 2), animation(9, 3)}})
                           .cls({22, 0, {}, {}})
                           .build();
    auto ani = parseAni(image.bytes);
    ASSERT_TRUE(ani.ok()) << ani.error().message;
    ASSERT_EQ(ani.value().classes.size(), 2u);
    const AniClass& c = ani.value().classes[0];
    EXPECT_EQ(c.id, 21u);
    // Flag bit 0x1 is what turns aimsWhileMoving on, and timing() gives the first params word, 30.
    EXPECT_TRUE(c.aimsWhileMoving());
    EXPECT_EQ(c.timing(), 30);
    EXPECT_EQ(c.params, (std::array<std::uint16_t, 3>{30, 2, 3}));
    ASSERT_EQ(c.animations.size(), 3u);
    const AniAnimation& a = c.animations[0];
    EXPECT_EQ(a.kind, 9u);
    // The stored name is cut at the 8-byte field, so "walk_long" comes back as "walk_lon".
    EXPECT_EQ(a.name, "walk_lon");
    EXPECT_TRUE(a.hasBank);
    EXPECT_EQ(a.bank.frameCount, 12u);
    ASSERT_EQ(a.bank.tracks.size(), 1u);
    EXPECT_FALSE(a.bank.tracks[0].source);  // catalogue banks read zeros past their keys
    // stepTime indexes floatValues, so step 1 gives -9.0. stepSound reads shortValues as signed,
    // so the 0xFFFF at step 1 comes back as -1.
    EXPECT_EQ(a.stepTime(1), -9.0f);
    EXPECT_EQ(a.stepSound(0), 7);
    EXPECT_EQ(a.stepSound(1), -1);
    // This animation was built without bank bytes. It still decodes, with hasBank false and an
    // empty track list.
    EXPECT_FALSE(c.animations[1].hasBank);
    EXPECT_TRUE(c.animations[1].bank.tracks.empty());
    EXPECT_TRUE(ani.value().classes[1].animations.empty());
}

TEST(Ani, Lookups) {
    const auto image = AniBuilder()
                           .cls({5, 0, {}, {animation(9, 0), animation(11, 4), animation(9, 4), animation(9, 7)}})
                           .cls({5, 0, {}, {animation(1, 1)}})
                           .build();
    auto ani = parseAni(image.bytes);
    ASSERT_TRUE(ani.ok());
    // Both classes have id 5, and findClass returns the first in file order, as the address
    // comparison checks.
    const AniClass* c = ani.value().findClass(5);
    ASSERT_EQ(c, &ani.value().classes[0]);
    EXPECT_EQ(ani.value().findClass(6), nullptr);
    EXPECT_EQ(c->findById(0), nullptr);  // id 0 never matches, although one animation has it
    // Two animations have id 4, and findById returns the first in list order: the kind-11 one, not
    // the later kind-9 one.
    ASSERT_NE(c->findById(4), nullptr);
    EXPECT_EQ(c->findById(4)->kind, 11u);
    EXPECT_EQ(c->findById(8), nullptr);
    // findByKind keeps list order, giving ids 0, 4 and 7. It includes the id-0 animation that
    // findById skips.
    const auto walking = c->findByKind(9);
    ASSERT_EQ(walking.size(), 3u);
    EXPECT_EQ(walking[0]->id, 0u);
    EXPECT_EQ(walking[2]->id, 7u);
    EXPECT_TRUE(c->findByKind(16).empty());
}

TEST(Ani, Failures) {
    // A valid class 8 with two chained records. records[0] holds their file offsets, and
    // kNextField and kBankField are field positions within a record.
    const auto two = AniBuilder().cls({8, 0, {}, {animation(1, 1), animation(1, 2)}}).build();
    const std::uint32_t first = two.records[0][0];
    const std::uint32_t second = two.records[0][1];

    // loop sends the second record's next offset back to the first, and selfLoop makes the first
    // record name itself. Both must end the walk with an error instead of cycling.
    auto loop = ByteWriter().bytes(two.bytes).patchU32(second + AniBuilder::kNextField, first).take();
    auto selfLoop = ByteWriter().bytes(two.bytes).patchU32(first + AniBuilder::kNextField, first).take();
    // Records are 36 bytes, as the budget case below writes them. The 35 zero bytes appended here
    // cannot hold a whole record, so a chain pointing at them must be refused.
    auto shortRecord = ByteWriter().bytes(two.bytes).zeros(35).take();
    const std::uint32_t nearEnd = static_cast<std::uint32_t>(shortRecord.size() - 35);
    auto pointNearEnd = ByteWriter().bytes(shortRecord).patchU32(second + AniBuilder::kNextField, nearEnd).take();
    // Offset 4 of a class record is its first-record offset. 0xFFFFFFF0 plus a 36-byte record
    // would wrap a 32-bit sum, so this case checks the bound still catches it.
    auto pastEnd = ByteWriter().bytes(two.bytes).patchU32(two.classRecords[0] + 4, 0xFFFFFFF0u).take();
    // Pointing the second record's bank at byte 4 hands the bank parser bytes that are not a valid
    // track table. The error names the class by id and the animation by its id, 2, not its
    // position, 1.
    auto badBank = ByteWriter().bytes(two.bytes).patchU32(second + AniBuilder::kBankField, 4).take();

    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        const char* message;
    };
    // The 7-byte image is one short of magic plus count and is reported as missing magic. "class
    // table" declares 2 classes of 24 bytes each but supplies only 47 of the 48 bytes needed.
    const Case cases[] = {
        {"7 bytes", ByteWriter().text("3.0V").zeros(3).take(), "ANI: missing \"3.0V\" magic"},
        {"wrong magic", ByteWriter().text("3.1V").u32(0).take(), "ANI: missing \"3.0V\" magic"},
        {"class table", ByteWriter().text("3.0V").u32(2).zeros(47).take(), "ANI: truncated class table"},
        {"list loops", loop, "ANI: class 8: animation list loops"},
        {"record names itself", selfLoop, "ANI: class 8: animation list loops"},
        {"record 35 bytes before the end", pointNearEnd, "ANI: class 8: animation outside the file"},
        {"record past the end", pastEnd, "ANI: class 8: animation outside the file"},
        {"bad bank", badBank, "ANI: class 8: animation 2: Animation bank: truncated track table"},
    };
    for (const Case& c : cases) {
        auto ani = parseAni(c.data);
        ASSERT_FALSE(ani.ok()) << c.what;
        EXPECT_EQ(ani.error().message, c.message) << c.what;
    }
    // A header with zero classes is the smallest image that parses.
    EXPECT_TRUE(parseAni(ByteWriter().text("3.0V").u32(0).take()).ok());
}

// Two classes may share records; each gets its own copy, and the loop check is per class.
TEST(Ani, ClassesShareRecords) {
    auto image = AniBuilder()
                     .cls({1, 0, {}, {animation(3, 10, AnimBankBuilder().track(1, "n", {{1, 1, 1}}).build())}})
                     .cls({2, 0, {}, {}})
                     .build();
    ByteWriter w;
    // Offset 4 of class 1's record is its first-record offset. Setting it to class 0's first
    // record makes both classes walk the same one-record chain.
    w.bytes(image.bytes).patchU32(image.classRecords[1] + 4, image.records[0][0]);
    auto ani = parseAni(w.data());
    ASSERT_TRUE(ani.ok()) << ani.error().message;
    ASSERT_EQ(ani.value().classes[1].animations.size(), 1u);
    EXPECT_EQ(ani.value().classes[1].animations[0].id, 10u);
    // Each class holds its own decoded copy of the shared record, so the keys are compared by
    // value.
    EXPECT_EQ(ani.value().classes[1].animations[0].bank.tracks[0].translationKeys,
              ani.value().classes[0].animations[0].bank.tracks[0].translationKeys);
}

// Many classes naming one long list would multiply a small file into a huge catalogue.
TEST(Ani, SharedRecordsAreBoundedInMemory) {
    constexpr std::uint32_t kClasses = 100;
    constexpr std::uint32_t kRecords = 300;
    constexpr std::uint64_t kBudget = 1u << 20;
    ByteWriter w;
    w.text("3.0V").u32(kClasses);
    // The 8-byte header plus 24 bytes per class record puts the shared chain at 8 + 2400 = 2408.
    const std::uint32_t recordsAt = 8 + 24 * kClasses;
    // Every class record carries its own id and the same first-record offset, with the remaining
    // 16 bytes zero.
    for (std::uint32_t c = 0; c < kClasses; ++c) w.u32(c).u32(recordsAt).zeros(16);
    for (std::uint32_t r = 0; r < kRecords; ++r) {
        const std::uint32_t next = r + 1 < kRecords ? recordsAt + 36 * (r + 1) : 0;
        // Each 36-byte record links to the next one 36 bytes on, and the last record's next offset
        // is 0, which ends the chain.
        w.u32(1).u32(r + 1).u32(0).zeros(12).u32(next).zeros(8);
    }
    // Every class copies all 300 animations. Decoded memory therefore grows by 300 ×
    // sizeof(AniAnimation) per class, while the file stays at 2408 + 10800 = 13208 bytes.
    auto ani = detail::parseAniWithBudget(w.data(), kBudget);
    ASSERT_FALSE(ani.ok());
    // Integer division of the budget by one class's 300 animations gives the index of the first
    // class whose copies no longer fit.
    const std::uint64_t failingClass = kBudget / sizeof(AniAnimation) / kRecords;
    EXPECT_EQ(ani.error().message,
              "ANI: class " + std::to_string(failingClass) + ": animations exceed the decoding limit");
    // The default limit takes the whole catalogue.
    EXPECT_TRUE(parseAni(w.data()).ok());
}

}  // namespace
}  // namespace velmora::formats
