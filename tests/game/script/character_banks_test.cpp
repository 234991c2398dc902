// Move graphs of characters: the bank-0 graph that makes a body the player, and the three
// banks that replace a character's graph.

#include <gtest/gtest.h>

#include <string>

#include "tests/game/script/tag_characters_fixture.h"

namespace velmora::game {
namespace {

// Turns a Result into text so one comparison checks both success and the exact error message.
std::string failure(const Result<bool>& r) { return r ? "(success)" : r.error().message; }

class CharacterBanksTest : public ::testing::Test, protected testfix::TagCharactersRig {
protected:
    void SetUp() override {
        area(0, kArea);
        // WALK's graph has a start move and STUCK's has none; BROKEN holds four bytes that fail
        // CTL parsing.
        install.write("ANIMS/WALK.CTL", testfix::moveGraphFile(true));
        install.write("ANIMS/STUCK.CTL", testfix::moveGraphFile(false));
        install.write("ANIMS/BROKEN.CTL", std::vector<std::uint8_t>{'C', 'E', '7', '0'});
    }
};

TEST_F(CharacterBanksTest, ModelBankMakesTheSlotThePlayer) {
    // The three names fill banks 0 to 2; the lowercase name still loads ANIMS/WALK.CTL.
    Perso& p = character(4, 20, 0, {"walk", "STUCK", ""});
    p.cameraKind = 3;
    p.mode = 7;
    EXPECT_EQ(failure(characters.loadTagCharacterModelBank(4)), "(success)");
    EXPECT_EQ(persos.playerSlot, 4);
    // Becoming the player sets mode 1, camera kind 0 and a control, whatever they held before.
    EXPECT_EQ(p.mode, 1);
    EXPECT_EQ(p.cameraKind, 0);
    ASSERT_NE(p.control, nullptr);
    ASSERT_NE(p.moveGraph, nullptr);
    EXPECT_EQ(p.moveGraph->tables.size(), 1u);
}

TEST_F(CharacterBanksTest, ModelBankFailures) {
    EXPECT_EQ(failure(characters.loadTagCharacterModelBank(100)), "LoadTagCharacterModelBank: slot 100 out of the table");
    EXPECT_EQ(failure(characters.loadTagCharacterModelBank(-1)), "LoadTagCharacterModelBank: slot -1 out of the table");
    // A free slot has no character, hence no record: -1 does not stand for the active one here.
    EXPECT_EQ(failure(characters.loadTagCharacterModelBank(9)), "LoadTagCharacterModelBank: record of character -1 not found");
    // Gives the free slot an id that has no record in the area.
    slots.characterIds[9] = 77;
    EXPECT_EQ(failure(characters.loadTagCharacterModelBank(9)), "LoadTagCharacterModelBank: record of character 77 not found");

    // Reading and parsing failures leave the character as it was.
    Perso& p = character(4, 20, 0, {"NOPE", "", ""});
    p.mode = 7;
    EXPECT_EQ(failure(characters.loadTagCharacterModelBank(4)),
              "ANIMS/NOPE.CTL: Game files: not found: ANIMS/NOPE.CTL");
    // A missing file fails before any change, so mode and player slot keep their values.
    EXPECT_EQ(p.mode, 7);
    EXPECT_EQ(persos.playerSlot, -1);

    Perso& q = character(5, 21, 0, {"BROKEN", "", ""});
    const std::string broken = failure(characters.loadTagCharacterModelBank(5));
    // Checks only the prefix, since the parser's own message follows it.
    EXPECT_EQ(broken.rfind("ANIMS/BROKEN.CTL: CTL: ", 0), 0u) << broken;
    EXPECT_EQ(q.moveGraph, nullptr);

    // A name from the record cannot lead out of the installation.
    character(6, 22, 0, {"../X", "", ""});
    EXPECT_EQ(failure(characters.loadTagCharacterModelBank(6)),
              "ANIMS/../X.CTL: Game files: path not allowed: ANIMS/../X.CTL");
}

TEST_F(CharacterBanksTest, ModelBankWithoutAStartMoveStillMakesThePlayer) {
    Perso& p = character(4, 20, 0, {"STUCK", "", ""});
    // The player switch happens even though the graph cannot start, and the error is still
    // returned.
    EXPECT_EQ(failure(characters.loadTagCharacterModelBank(4)), "ANIMS/STUCK.CTL: motion graph has no start move");
    EXPECT_EQ(persos.playerSlot, 4);
    EXPECT_EQ(p.mode, 1);
}

// Bank 2 for a character that is not the player: the graph is stored, its control and control slot
// are cleared, mode becomes 1 and the player slot is untouched.
TEST_F(CharacterBanksTest, AnimBankOfAnotherCharacterIsStoredNotStarted) {
    Perso& p = character(3, 20, 0, {"WALK", "", "STUCK"});
    p.mode = 4;
    p.controlSlot = 3;
    ASSERT_EQ(failure(characters.loadAnimBank(3, 2)), "(success)");
    ASSERT_NE(p.moveGraph, nullptr);
    EXPECT_EQ(p.control, nullptr);
    EXPECT_EQ(p.controlSlot, -1);
    EXPECT_EQ(p.mode, 1);
    EXPECT_EQ(persos.playerSlot, -1);
}

TEST_F(CharacterBanksTest, AnimBankOfThePlayerStartsIt) {
    Perso& p = character(3, 20, 0, {"WALK", "STUCK", ""});
    (void)characters.loadTagCharacterModelBank(3);
    ASSERT_EQ(persos.playerSlot, 3);
    // Kept to show that a load which then fails to start still replaces the graph.
    const auto* before = p.moveGraph.get();

    EXPECT_EQ(failure(characters.loadAnimBank(3, 1)), "ANIMS/STUCK.CTL: motion graph has no start move");
    EXPECT_NE(p.moveGraph.get(), before);
    EXPECT_EQ(p.mode, 0);  // left as the switch set it

    // Reloading bank 0, WALK, starts a control and restores mode 1.
    ASSERT_EQ(failure(characters.loadAnimBank(3, 0)), "(success)");
    EXPECT_NE(p.control, nullptr);
    EXPECT_EQ(p.mode, 1);
    EXPECT_EQ(persos.playerSlot, 3);
}

TEST_F(CharacterBanksTest, AnimBankEdges) {
    // A free slot, or one outside the table, has nothing to load.
    EXPECT_EQ(failure(characters.loadAnimBank(9, 0)), "(success)");
    EXPECT_EQ(failure(characters.loadAnimBank(-1, 0)), "(success)");
    EXPECT_EQ(failure(characters.loadAnimBank(100, 0)), "(success)");

    Perso& p = character(3, 20, 0, {"WALK", "", ""});
    EXPECT_EQ(failure(characters.loadAnimBank(3, 3)), "LoadPersoAnimBank: bank 3 out of the table");
    EXPECT_EQ(failure(characters.loadAnimBank(3, -1)), "LoadPersoAnimBank: bank -1 out of the table");
    // An empty bank name still builds a path, ANIMS/.CTL, which is not found.
    EXPECT_EQ(failure(characters.loadAnimBank(3, 1)), "ANIMS/.CTL: Game files: not found: ANIMS/.CTL");
    EXPECT_EQ(p.moveGraph, nullptr);

    // Emptying the area's characters removes the record for id 20 while slot 3 still holds it.
    slots.slots[0].area->persos.clear();
    EXPECT_EQ(failure(characters.loadAnimBank(3, 0)), "LoadPersoAnimBank: record of character 20 not found");
}

}  // namespace
}  // namespace velmora::game
