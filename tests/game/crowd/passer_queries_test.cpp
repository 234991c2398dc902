/*
 * Tests the query side of PasserSystem on a fresh CrowdWorld per test: random draws, catalogue
 * lookups, slot allocation, density clamping and collision bodies looked up by id. Failures are
 * not thrown but appended to crowd.errors, which keeps a repeated text once and counts the
 * repeats, so the tests check both the messages and their counts.
 */
#include <gtest/gtest.h>

#include "tests/game/crowd/crowd_fixture.h"

namespace velmora::game {
namespace {

using crowd_testing::CrowdWorld;

TEST(PasserRandomTest, OverrideThenGeneratorThenZeroWithOneCountedMessage) {
    CrowdWorld w;
    // With neither an override nor a generator set, each draw answers 0 whatever the site.
    EXPECT_EQ(w.crowd.rand(PasserSystem::kBankSite), 0);
    EXPECT_EQ(w.crowd.rand(PasserSystem::kSpeedFactorSite), 0);
    // A draw without a stream can come every step: the text is kept once and counted.
    ASSERT_EQ(w.crowd.errors, (std::vector<std::string>{"Passers: no random stream"}));
    EXPECT_EQ(w.crowd.errors.repeats(0), 1u);

    GameRandom random;
    random.srand(7);
    // The copy is taken before any draw, so drawing the same site on it gives the value the crowd
    // must return from the shared generator.
    GameRandom expected = random;
    w.crowd.random = &random;
    EXPECT_EQ(w.crowd.rand(PasserSystem::kBankSite), expected.rand(PasserSystem::kBankSite));

    std::vector<unsigned> sites;
    // The override wins over the generator set above and is called with the site of the draw.
    w.crowd.randomOverride = [&sites](unsigned site) {
        sites.push_back(site);
        return 41;
    };
    EXPECT_EQ(w.crowd.rand(PasserSystem::kAnimationSite), 41);
    EXPECT_EQ(sites, (std::vector<unsigned>{PasserSystem::kAnimationSite}));
    EXPECT_EQ(random.state, expected.state) << "the override keeps the generator where it is";
}

TEST(PasserCatalogueTest, BankClassReportsMissingCataloguesAndClasses) {
    CrowdWorld w;
    // Without a catalogue the lookup fails with the same message as a class missing from it, as
    // the error list below shows.
    EXPECT_EQ(w.crowd.bankClass(1), nullptr);
    w.giveCatalogue();
    ASSERT_NE(w.crowd.bankClass(1), nullptr);
    EXPECT_EQ(w.crowd.bankClass(1)->id, 1u);
    EXPECT_EQ(w.crowd.bankClass(5), nullptr);
    EXPECT_EQ(w.crowd.errors, (std::vector<std::string>{"Passers: character 1 not in the .ani",
                                                        "Passers: character 5 not in the .ani"}));
}

TEST(PasserCatalogueTest, RandomEntryDrawsOnlyAmongAnimationsOfTheKind) {
    struct Case {
        int cls;
        unsigned kind;
        int draw;
        const char* expected;  // null: none, and no draw made
    };
    // Class 1 has walk and stroll of kind 9 and stand of kind 11: draws 0 give walk, 1 and 32767
    // give stroll, any draw gives stand; a missing kind or class gives null.
    const Case cases[] = {
        {1, 9, 0, "walk"}, {1, 9, 1, "stroll"}, {1, 9, 32767, "stroll"}, {1, 11, 5, "stand"},
        {1, 14, 0, nullptr}, {2, 11, 0, nullptr}, {7, 9, 0, nullptr},
        // An override may answer anything; a negative answer still picks inside the list.
        {1, 9, -1, "stroll"},
    };
    for (const Case& c : cases) {
        CrowdWorld w;
        w.giveCatalogue();
        int draws = 0;
        // The site check and draw count prove that a null answer is reached without consulting the
        // random stream.
        w.crowd.randomOverride = [&](unsigned site) {
            EXPECT_EQ(site, PasserSystem::kAnimationSite);
            ++draws;
            return c.draw;
        };
        const formats::AniClass* cls = w.crowd.catalogue->findClass(static_cast<std::uint32_t>(c.cls));
        const formats::AniAnimation* a = w.crowd.randomEntry(cls, c.kind);
        if (c.expected == nullptr) {
            EXPECT_EQ(a, nullptr) << c.cls << " " << c.kind;
            EXPECT_EQ(draws, 0);
        } else {
            ASSERT_NE(a, nullptr) << c.cls << " " << c.kind;
            EXPECT_EQ(a->name, c.expected) << c.draw;
            EXPECT_EQ(draws, 1);
        }
    }
}

TEST(PasserSlotsTest, TheSlotAfterTheLastIsRefusedWithAMessage) {
    CrowdWorld w;
    // The test marks each returned slot in use itself, so the next call moves on to the following
    // index.
    w.crowd.slots.resize(PasserSystem::kSlotCount);
    for (int i = 0; i < PasserSystem::kSlotCount; ++i) {
        const int s = w.crowd.allocateSlot();
        ASSERT_EQ(s, i);
        w.crowd.slots[static_cast<std::size_t>(s)].flags |= PasserSystem::kInUse;
    }
    EXPECT_EQ(w.crowd.allocateSlot(), -1);
    EXPECT_EQ(w.crowd.errors, (std::vector<std::string>{"Passers: no free slot"}));
    // Freeing a slot in the middle makes it the next one handed out.
    w.crowd.slots[17].flags = 0;
    EXPECT_EQ(w.crowd.allocateSlot(), 17);
}

TEST(PasserSlotsTest, DensityComesFromOutsideClampedToTheFiveLevels) {
    CrowdWorld w;
    // Levels 0 to 4 are kept; anything above gives 4 and anything below gives 0.
    for (const auto& [level, expected] : {std::pair{0, 0u}, {4, 4u}, {2, 2u}, {5, 4u}, {127, 4u}, {-1, 0u}, {-128, 0u}}) {
        w.crowd.setPasserDensity(level);
        EXPECT_EQ(w.crowd.passerDensity, expected) << level;
    }
}

TEST(PasserBodyTest, OnlyUsedSlotsWithAModelAndALevelHaveABody) {
    CrowdWorld w;
    PasserSystem::Skin skin;
    skin.model = crowd_testing::passerModel(24.0f);
    skin.size = {24.0f, 12.0f, 0.0f, 0.0f};
    skin.levels = 2;
    PasserSystem::Skin bare;
    w.crowd.slots.resize(PasserSystem::kSlotCount);
    PasserSystem::Slot& good = w.crowd.slots[3];
    good.flags = PasserSystem::kInUse;
    good.skin = &skin;
    good.level = 2;
    good.orientation = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    w.crowd.slots[4] = good;
    w.crowd.slots[4].flags = 0;
    w.crowd.slots[5] = good;
    w.crowd.slots[5].skin = &bare;
    w.crowd.slots[6] = good;
    w.crowd.slots[6].level = 0;
    w.crowd.slots[7] = good;
    w.crowd.slots[7].level = 5;
    PasserSystem::Skin rootless = skin;
    rootless.levels = 0;
    w.crowd.slots[8] = good;
    w.crowd.slots[8].skin = &rootless;
    w.crowd.slots[8].level = 1;

    struct Case {
        std::int32_t id;
        bool found;
    };
    // Body ids are 0x10000 plus a slot index: only slot 3 qualifies, while slots 4 to 8 each lack
    // one condition (in use, model, nonzero level, level within skin.levels) and ids without that
    // bit, at 240 or past it, or negative are refused.
    for (const Case c : {Case{0x10003, true}, Case{3, false}, Case{0xFFFF, false}, Case{0x10004, false},
                         Case{0x10005, false}, Case{0x10006, false}, Case{0x10007, false}, Case{0x10008, false},
                         Case{0x10000 + 240, false}, Case{0x10000 + 241, false}, Case{-5, false}}) {
        CollisionEntries::Body body;
        EXPECT_EQ(w.crowd.body(c.id, body), c.found) << std::hex << c.id;
    }
    CollisionEntries::Body body;
    ASSERT_TRUE(w.crowd.body(0x10003, body));
    // A slot body's radius is the skin size's second value (12), and its orientation points into
    // the slot itself.
    EXPECT_EQ(body.radius, 12.0f);
    EXPECT_EQ(body.orientation, &good.orientation);
    EXPECT_EQ(body.model, skin.model.get());

    // The saved vehicle's body exists only with the saved vehicle and its model.
    EXPECT_FALSE(w.crowd.body(PasserSystem::kSavedVehicleBody, body));
    w.crowd.saved.emplace();
    w.crowd.saved->slot.level = 1;
    EXPECT_FALSE(w.crowd.body(PasserSystem::kSavedVehicleBody, body));
    w.crowd.saved->skin = skin;
    w.crowd.saved->skin.model = skin.model;
    EXPECT_TRUE(w.crowd.body(PasserSystem::kSavedVehicleBody, body));
    // The saved vehicle's radius is the size's first value (24), unlike the slot body's.
    EXPECT_EQ(body.radius, 24.0f);
}

}  // namespace
}  // namespace velmora::game
