/*
 * Tests how the session loads its effects and scenes: scene effects files into non-global banks,
 * script scenes' sounds into the bank at 0xFFFFFFFE with each name cached in spriteCache, the
 * shooting effects into the global bank, object pairs, and the cinematic scene slots of uiScenes.
 * Each test builds a session on a synthetic install through SessionOnInstall, sometimes with files
 * erased or replaced first. It then calls one loader and checks errors(), effectErrors, the banks,
 * the cache or the slot trees. Failed loads are expected to report one message that starts with
 * the file's name and to leave only their own part empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/scx.h"
#include "tests/game/session/started_session.h"
#include "tests/support/byte_writer.h"
#include "tests/support/ctl_builder.h"

namespace velmora::game {
namespace {

using testing::SessionOnInstall;
namespace syn = testkit::synthetic;

// A scene effects file with empty tables.
std::vector<std::uint8_t> emptyEffects() { return testkit::ByteWriter().text("5.0V").zeros(16).take(); }

// Fetches the parsed script through the session's source; a failure is recorded as non-fatal with
// the script's name and gives null, so the caller's ASSERT_NE ends the test.
std::shared_ptr<const formats::Scx> script(GameSession& s, const std::string& name) {
    auto scx = s.scxSource.scx(name);
    EXPECT_TRUE(scx) << name;
    return scx ? scx.value() : nullptr;
}

// ---- Scene effects ---------------------------------------------------------------------

TEST(SceneEffects, AnAreasScriptLoadsItsEffectsFileIntoAFreeBank) {
    SessionOnInstall game;
    GameSession& s = game.s();
    // The start loads the hall's own effects before this call, so the search below checks for a
    // bank tagged with the hall rather than for a new one.
    s.start();
    const auto hall = script(s, "HALL.SCX");
    ASSERT_NE(hall, nullptr);
    s.loadEffects(syn::kHall, "HALL.SCX", *hall);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    const auto loaded = std::find_if(s.effects.banks.begin(), s.effects.banks.end(), [](const EffectSystem::Bank& b) {
        return b.loaded && !b.global && b.sceneId == syn::kHall;
    });
    EXPECT_NE(loaded, s.effects.banks.end());
}

TEST(SceneEffects, ShortNamesAndMissingFilesLoadNothingSilently) {
    SessionOnInstall game;
    GameSession& s = game.s();
    s.start();
    const auto yard = script(s, "YARD.SCX");
    ASSERT_NE(yard, nullptr);
    // The start loaded the hall's own effects; nothing below adds a bank.
    const auto sceneBanks = [&] {
        return std::count_if(s.effects.banks.begin(), s.effects.banks.end(),
                             [](const EffectSystem::Bank& b) { return b.loaded && !b.global; });
    };
    const auto before = sceneBanks();
    // Three loads that must change nothing: a script whose area has no effects file, a
    // one-character name and an empty name, all without an error.
    s.loadEffects(syn::kYard, "YARD.SCX", *yard);  // the yard has no YARD.SfX
    s.loadEffects(syn::kHall, "H", *yard);
    s.loadEffects(syn::kHall, "", *yard);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    EXPECT_EQ(sceneBanks(), before);
}

TEST(SceneEffects, ABrokenEffectsFileIsReportedWithItsName) {
    SessionOnInstall game;
    GameSession& s = game.s();
    s.start();
    // Three bytes that fall short of the header emptyEffects writes, so parsing fails rather than
    // the lookup.
    game.replace("SCPTDATA/HALL.SFX", {'5', '.', '0'});
    const auto hall = script(s, "HALL.SCX");
    ASSERT_NE(hall, nullptr);
    s.loadEffects(syn::kHall, "HALL.SCX", *hall);
    ASSERT_EQ(s.effectErrors.size(), 1u);
    // rfind with position 0 is a starts-with check; the expected prefix uses the session's own
    // spelling of the path, HALL.SfX, not the spelling passed to replace.
    EXPECT_EQ(s.effectErrors[0].rfind("SCPTDATA/HALL.SfX: ", 0), 0u) << s.effectErrors[0];
}

TEST(SceneEffects, SceneObjectKeysPackTheFirstFourCharacters) {
    struct Case {
        const char* name;
        std::int32_t key;
    };
    // Bytes pack little-endian from the lowest byte: "AB" gives 0x41 | 0x42 << 8 = 0x4241,
    // "pillar" keeps only "pill" (0x6C6C6970), and "\xFF" must give 0xFF rather than a
    // sign-extended negative value.
    for (const Case& c : {Case{"AB", 0x4241}, Case{"", 0}, Case{"hall", 0x6C6C6168}, Case{"pillar", 0x6C6C6970},
                          Case{"\xFF", 0xFF}}) {
        EXPECT_EQ(GameSession::sceneObjectKey(c.name), c.key) << c.name;
    }
}

// ---- Script scenes ---------------------------------------------------------------------

TEST(ScriptScene, LoadsItsSoundsIntoTheScriptSceneBankAndTheLastLoadWins) {
    SessionOnInstall game;
    GameSession& s = game.s();
    // No start is needed: loading a script scene works on a session that is only constructed.
    s.loadScptDataScene("HALL.SCX");
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    // The script scene bank holds exactly one sound per entry of the script's wav table.
    EXPECT_EQ(s.audio.sceneSoundCount(0xFFFFFFFE), script(s, "HALL.SCX")->wavTable.size());
    ASSERT_GT(s.audio.sceneSoundCount(0xFFFFFFFE), 0u);
    // A second scene replaces the bank's sounds instead of adding to them, and the check on the
    // next line makes sure the two counts can tell the loads apart.
    s.loadScptDataScene("aventure.SCX");
    // The adventure's scene has the footsteps, a bank of another size than the hall's.
    ASSERT_NE(script(s, "aventure.SCX")->wavTable.size(), script(s, "HALL.SCX")->wavTable.size());
    EXPECT_EQ(s.audio.sceneSoundCount(0xFFFFFFFE), script(s, "aventure.SCX")->wavTable.size());
    // The cache keeps one entry per scene name, including scenes whose sounds were later replaced.
    EXPECT_EQ(s.spriteCache.size(), 2u);
}

TEST(ScriptScene, AFailedScriptSceneIsNeitherReadNorReportedAgain) {
    testkit::SyntheticInstall install;
    install.files.erase("SCPTDATA/FIGHT.SCX");  // the fight's scene is missing
    SessionOnInstall game(install);
    GameSession& s = game.s();
    s.loadScptDataScene("fight.SCX");
    ASSERT_EQ(s.effectErrors.size(), 1u);
    EXPECT_EQ(s.effectErrors[0].rfind("fight.SCX: ", 0), 0u) << s.effectErrors[0];
    // A failed scene is still cached, with an empty entry, and that entry is what stops the retry
    // below.
    EXPECT_EQ(s.spriteCache.count("fight.SCX"), 1u);
    EXPECT_TRUE(s.spriteCache["fight.SCX"].empty());
    // The file appearing later changes nothing: the scene is not read again.
    game.replace("SCPTDATA/fight.SCX", {1, 2, 3});
    // Even with the file now present, the cached name is skipped, so no second error appears.
    s.loadScptDataScene("fight.SCX");
    EXPECT_EQ(s.effectErrors.size(), 1u);

    // A fresh name with bytes that do not parse is reported on its own, so parse failures count as
    // well as missing files.
    game.replace("SCPTDATA/broken.SCX", {1, 2, 3});
    s.loadScptDataScene("broken.SCX");
    ASSERT_EQ(s.effectErrors.size(), 2u);
    EXPECT_EQ(s.effectErrors[1].rfind("broken.SCX: ", 0), 0u) << s.effectErrors[1];
}

TEST(ScriptScene, ANameIsCachedExactlyAsGiven) {
    SessionOnInstall game;
    GameSession& s = game.s();
    s.loadScptDataScene("aventure.SCX");
    // Cache keys are compared exactly, so two spellings give two entries, while the file lookup
    // accepts both without an error.
    s.loadScptDataScene("AVENTURE.scx");
    EXPECT_EQ(s.spriteCache.size(), 2u);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
}

// ---- Shooting effects ------------------------------------------------------------------

TEST(GlobalEffects, LoadIntoTheGlobalBankEvenWithoutTheirScript) {
    testkit::SyntheticInstall install;
    install.files.erase("SCPTDATA/shoot2.SCX");
    SessionOnInstall game(install);
    GameSession& s = game.s();
    // The effects bytes come from the caller; only the matching script is read from the install.
    s.loadGlobalEffects(emptyEffects());
    ASSERT_EQ(s.effectErrors.size(), 1u);
    // The missing script is reported, yet its name is cached and the global bank still loads from
    // the given bytes.
    EXPECT_EQ(s.effectErrors[0].rfind("shoot2.SCX: ", 0), 0u) << s.effectErrors[0];
    EXPECT_EQ(s.spriteCache.count("shoot2.SCX"), 1u);
    EXPECT_TRUE(std::any_of(s.effects.banks.begin(), s.effects.banks.end(),
                            [](const EffectSystem::Bank& b) { return b.loaded && b.global; }));
}

TEST(GlobalEffects, WithTheirScriptTheSoundsFillTheScriptSceneBank) {
    testkit::SyntheticInstall install;
    // The hall's script is copied under the shooting script's name so that its wav table can fill
    // the bank.
    install.files["SCPTDATA/shoot2.SCX"] = install.file("SCPTDATA/HALL.SCX");
    SessionOnInstall game(install);
    GameSession& s = game.s();
    s.loadGlobalEffects(emptyEffects());
    EXPECT_TRUE(s.effectErrors.empty()) << s.effectErrors.front();
    EXPECT_GT(s.audio.sceneSoundCount(0xFFFFFFFE), 0u);
}

TEST(GlobalEffects, BrokenBytesStopBeforeAnythingLoads) {
    SessionOnInstall game;
    GameSession& s = game.s();
    // Parsing the bytes comes first: when it fails, neither the script is read nor any bank is
    // loaded.
    s.loadGlobalEffects({1, 2, 3});
    ASSERT_EQ(s.effectErrors.size(), 1u);
    EXPECT_EQ(s.effectErrors[0].rfind("shoot2.sfx: ", 0), 0u) << s.effectErrors[0];
    EXPECT_EQ(s.spriteCache.count("shoot2.SCX"), 0u);
    EXPECT_TRUE(std::none_of(s.effects.banks.begin(), s.effects.banks.end(),
                             [](const EffectSystem::Bank& b) { return b.loaded; }));
}

// ---- Object pairs ----------------------------------------------------------------------

TEST(ObjectPairs, APairIsFoundInEitherOrder) {
    SessionOnInstall game;
    const GameSession& s = game.s();
    struct Case {
        int first;
        int second;
        bool found;
    };
    // Both orders find the same pair; the same object twice, an unrelated pair, and a key offset
    // by 65536 find nothing.
    for (const Case& c : {Case{syn::kKeyObject, syn::kLampObject, true}, Case{syn::kLampObject, syn::kKeyObject, true},
                          Case{syn::kKeyObject, syn::kKeyObject, false}, Case{syn::kLampObject, syn::kLanternObject, false},
                          Case{syn::kKeyObject + 65536, syn::kLampObject, false}}) {
        const formats::GlobalPair* pair = s.findScenarioObjectByPair(c.first, c.second);
        EXPECT_EQ(pair != nullptr, c.found) << c.first << " " << c.second;
        if (pair != nullptr) {
            EXPECT_EQ(pair->result, syn::kLanternObject);
        }
    }
}

// ---- Cinematic scenes ------------------------------------------------------------------

TEST(CinematicScenes, WithoutAPlayerOnlyTheThreeFixedModelsLoad) {
    SessionOnInstall game;
    GameSession& s = game.s();
    // Without a start there is no player, so only slots 2 to 4 receive a tree.
    s.loadCinematicScenes();
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    for (int slot : {2, 3, 4}) EXPECT_NE(s.uiScenes.tree(slot), nullptr) << slot;
    EXPECT_EQ(s.uiScenes.tree(5), nullptr);
}

TEST(CinematicScenes, ThePlayerIsPosedFromTheAdventurePose) {
    SessionOnInstall game;
    GameSession& s = game.s();
    s.start();
    s.loadCinematicScenes();
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    const SceneNodeTree* tree = s.uiScenes.tree(5);
    ASSERT_NE(tree, nullptr);
    ASSERT_FALSE(tree->models.empty());
    // Slot 5 shows the player's own model, shared with the player rather than loaded again.
    EXPECT_EQ(tree->models.front(), game.player()->model);
    // The pose bank turns the model's nodes; every node of the model received a matrix.
    ASSERT_EQ(tree->nodes.size(), game.player()->model->nodes.size());
    // Every node must carry the rotated flag, so a pose that misses any node of the model fails
    // here.
    for (const SceneNode& node : tree->nodes) EXPECT_NE(node.flags & SceneNode::kFlagRotated, 0u) << node.name;

    s.releaseCinematicScenes();
    for (int slot : {2, 3, 4, 5}) EXPECT_EQ(s.uiScenes.tree(slot), nullptr) << slot;
    // Releasing again with every slot already empty must be accepted.
    s.releaseCinematicScenes();
}

TEST(CinematicScenes, AMissingModelOrPoseLeavesOnlyItsSlot) {
    testkit::SyntheticInstall install;
    install.files.erase("MESHES/OBJETS/ANNEAU.3DO");
    install.files.erase("ANIMS/F1AVNT.CTL");
    SessionOnInstall game(install);
    GameSession& s = game.s();
    s.start();
    s.loadCinematicScenes();
    const std::vector<std::string> errors = s.errors();
    // One error per missing file, in the order the slots load: the model's scene first, then the
    // pose file.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("Scene anneau.3DO: ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("ANIMS/F1AVNT.CTL: ", 0), 0u) << errors[1];
    EXPECT_NE(s.uiScenes.tree(2), nullptr);
    // Only the slot of the missing model stays empty; slot 5 stays empty because its pose file is
    // gone.
    EXPECT_EQ(s.uiScenes.tree(3), nullptr);
    EXPECT_NE(s.uiScenes.tree(4), nullptr);
    EXPECT_EQ(s.uiScenes.tree(5), nullptr);
}

TEST(CinematicScenes, AGraphWithoutAPoseStillShowsThePlayerUnposed) {
    // The pose move (flag 0x20) sits in a table without the pose flag.
    testkit::CtlBuilder ctl;
    testkit::CtlBuilder::Move pose;
    pose.id = 1;
    pose.flags = 0x20;
    pose.name = "POSE";
    ctl.table({100, 0, "OTHER", {pose}});
    SessionOnInstall game;
    GameSession& s = game.s();
    s.start();
    game.replace("ANIMS/MECA.CTL", ctl.build());
    // Loading the graph rebuilds slot 5: the player is shown, but with no pose move to apply, none
    // of its nodes is rotated.
    s.loadAnimationFile("MECA.CTL");
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    const SceneNodeTree* tree = s.uiScenes.tree(5);
    ASSERT_NE(tree, nullptr);
    for (const SceneNode& node : tree->nodes) EXPECT_EQ(node.flags & SceneNode::kFlagRotated, 0u) << node.name;
}

TEST(CinematicScenes, EnablingSetsTheFrameLoopsFlag) {
    SessionOnInstall game;
    // The flag lives on the frame loop, not on the session, and stays 0 until enable is called.
    EXPECT_EQ(game.s().loop->cinematicScene, 0);
    game.s().enableCinematicScene();
    EXPECT_EQ(game.s().loop->cinematicScene, 1);
}

TEST(UiScenesSlots, LoadReplacesAndNoModelErases) {
    UiScenes scenes;
    auto model = std::make_shared<formats::ThreeDoModel>();
    model->nodes.resize(3);
    scenes.load(7, model);
    ASSERT_NE(scenes.tree(7), nullptr);
    EXPECT_EQ(scenes.tree(7)->nodes.size(), 3u);
    // Loading a null model erases the slot rather than keeping the previous tree.
    scenes.load(7, nullptr);
    EXPECT_EQ(scenes.tree(7), nullptr);
    scenes.release(7);
    // Releasing a slot that is empty or negative is accepted, and a negative slot reads back as
    // null.
    scenes.release(-1);
    EXPECT_EQ(scenes.tree(-1), nullptr);
}

}  // namespace
}  // namespace velmora::game
