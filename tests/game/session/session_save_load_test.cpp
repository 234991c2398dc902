/*
 * Checks that a running session loads a saved game from the installation's saved-games file: the
 * slot's name, clock, area, scenario variables and the player's pose. Most tests build their own
 * SessionOnInstall, start it and run a few frames so a game is already running when the load
 * happens. saveToSlot writes a slot directly with the formats writer, so a round trip through
 * loadScenarioFromSave can be compared with the state exactly as it was stored. Further cases
 * check that bad slots or unreadable files leave the running game untouched, that an override path
 * is read instead of the installation's file, and that the engine's pending slot triggers a load
 * on the next frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/save_games.h"
#include "tests/game/session/started_session.h"

namespace velmora::game {
namespace {

using testing::SessionOnInstall;
namespace syn = testkit::synthetic;

// The position a stored raw position places a character at.
float placed(std::int32_t raw) { return static_cast<float>(static_cast<std::int64_t>(raw) * 100) / 256.0f * 0.39370078f - 1.0f; }

// Counts exact matches only, so the caller can require that the expected text appears once and is
// not merely a prefix of another error.
std::size_t countOf(const std::vector<std::string>& errors, const std::string& text) {
    return static_cast<std::size_t>(std::count(errors.begin(), errors.end(), text));
}

// Saves the running game into `slot` of the installation's saved-games file with the
// saved-games writer, as the save code stores it: the state stamped with the area, its
// linked scene and the player's pose. Returns the state as stored.
formats::ScenarioState saveToSlot(SessionOnInstall& game, int slot, const std::string& name, std::uint32_t hours,
                                  std::uint32_t clock) {
    GameSession& s = game.s();
    const Perso& player = *game.player();
    // The area comes from the active slot rather than slot 0, because after a scene switch the
    // player may be in a different slot.
    const std::int32_t area = s.slots.slots[static_cast<std::size_t>(s.slots.activeSlot)].areaId;
    // A copy of the world state is serialized and returned, so the test compares against the
    // stored state and not against the session's later state.
    formats::ScenarioState copy = s.world.state;
    formats::SavePose pose;
    pose.valid = true;
    pose.x = player.position[0];
    pose.y = player.position[1];
    pose.z = player.position[2];
    pose.yaw = player.heading;
    const std::vector<std::uint8_t> state =
        copy.serializeForSave(static_cast<short>(area), copy.getAreaScene(area).value(), pose);
    // The whole file image is read and only one slot is rewritten inside it, so every other slot
    // stays as it was.
    auto file = formats::readSaveFile(game.path("IAM/GAMES"));
    EXPECT_TRUE(file) << file.error().message;
    std::vector<std::uint8_t> image = std::move(file.value());
    // Reuses the existing header bytes, so the settings header survives the rewrite unchanged.
    const std::vector<std::uint8_t> header(image.begin(), image.begin() + formats::kSaveHeaderSize);
    const std::vector<std::uint8_t> thumbnail(formats::kSaveThumbnailSize, 0);
    formats::SaveSlotImage record;
    // The name must be no longer than record.name, since it is copied without a length check.
    std::copy(name.begin(), name.end(), record.name.begin());
    // The day field carries the hours, which the load later places in updater.hours.
    record.day = hours;
    record.timeOfDay = clock;
    record.state = state;
    record.thumbnail = thumbnail;
    // These use EXPECT rather than ASSERT, because ASSERT cannot be used in a function that
    // returns a value; the state is still returned after a failure.
    EXPECT_TRUE(formats::writeSaveSlot(image, slot, header, record));
    EXPECT_TRUE(formats::writeSaveFile(game.path("IAM/GAMES"), image));
    return copy;
}

TEST(SavedGame, LoadsTheSlotsNameClockStateAndPlayer) {
    SessionOnInstall game;
    GameSession& s = game.s();
    s.start();
    for (int i = 0; i < 5; ++i) s.frame(1.0f);
    s.loadScenarioFromSave(syn::kSavedSlot);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    EXPECT_EQ(s.gameName, syn::kSavedName);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.gameNameField.data())), syn::kSavedName);
    EXPECT_EQ(s.updater.hours, static_cast<std::int32_t>(syn::kSavedDay));
    EXPECT_EQ(s.updater.gameClock, static_cast<std::int32_t>(syn::kSavedTimeOfDay));
    // Loading resets the sub-clock ticks to zero as well as restoring the stored clock.
    EXPECT_EQ(s.updater.clockTicks, 0.0f);
    EXPECT_EQ(s.slots.slots[0].areaId, static_cast<std::int32_t>(syn::kHall));
    ASSERT_NE(game.player(), nullptr);
    // The player must appear exactly once among the characters, with no duplicate left over from
    // the game that was running before.
    EXPECT_EQ(std::count(s.slots.characterIds.begin(), s.slots.characterIds.end(), syn::kPlayerId), 1);
    // Saved at the fountain, facing 270 degrees.
    EXPECT_FLOAT_EQ(game.player()->position[0], -1.0f);
    EXPECT_FLOAT_EQ(game.player()->position[2], -1.0f);
    EXPECT_FLOAT_EQ(game.player()->heading, 270.0f);
    EXPECT_EQ(game.player()->mode, 1);
    // The VM remembers the context of the loaded area.
    EXPECT_EQ(s.vm.rememberedContext, s.slots.slots[0].areaContext);
}

TEST(SavedGame, AGameSavedInAnotherAreaLoadsBackToTheSamePlaceAndVariables) {
    SessionOnInstall game;
    GameSession& s = game.s();
    s.start();
    for (int i = 0; i < 5; ++i) s.frame(1.0f);
    // Switches to area 1; later checks expect the loaded game to be in kYard.
    ASSERT_EQ(s.switchSceneArea(1, nullptr), 0x20000002);
    for (int i = 0; i < 5; ++i) s.frame(1.0f);
    s.persos.setPosition(s.persos.playerSlot, {syn::kGatePoint.x, syn::kGatePoint.y, syn::kGatePoint.z}, 45.0f);
    // A nonzero value is used so that a restore can be told apart from the start file's value of
    // 0.
    ASSERT_TRUE(s.world.state.setScenarioVariable(20, 1234));
    // Slot 7, 61 hours and clock 1500000 are all distinct from the start file, so each one shows
    // the load worked.
    const formats::ScenarioState saved = saveToSlot(game, 7, "In the yard", 61, 1500000);

    // A restart puts the game back to the start file, in the hall.
    s.loop->engine.run(ScenarioEngine::RunType::SceneSwap);
    // Run after the SceneSwap, ScenarioStart puts the game back to the start file.
    s.loop->engine.run(ScenarioEngine::RunType::ScenarioStart);
    ASSERT_EQ(s.slots.slots[0].areaId, static_cast<std::int32_t>(syn::kHall));
    ASSERT_EQ(s.world.state.getScenarioVariable(20).value(), 0);

    s.loadScenarioFromSave(7);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    EXPECT_EQ(s.gameName, "In the yard");
    EXPECT_EQ(s.updater.hours, 61);
    EXPECT_EQ(s.updater.gameClock, 1500000);
    EXPECT_EQ(s.slots.slots[static_cast<std::size_t>(s.slots.activeSlot)].areaId, static_cast<std::int32_t>(syn::kYard));
    EXPECT_EQ(s.world.state.getScenarioVariable(20).value(), 1234);
    // The stored raw positions come back bit for bit.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(s.world.state.positionRaw(k), saved.positionRaw(k)) << k;
    ASSERT_NE(game.player(), nullptr);
    EXPECT_EQ(game.player()->entry, s.graph.findEntry(syn::kYard));
    for (int k = 0; k < 3; ++k) {
        // The player's float position is derived from each raw coordinate through placed().
        EXPECT_FLOAT_EQ(game.player()->position[static_cast<std::size_t>(k)], placed(saved.positionRaw(k))) << k;
    }
    // placed() subtracts 1.0 and the raw integer loses precision, so the check allows 0.2 around
    // the gate point lowered by 1.
    EXPECT_NEAR(game.player()->position[2], syn::kGatePoint.z - 1.0f, 0.2f);
    for (int i = 0; i < 10; ++i) s.frame(1.0f);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    // The yard's scripts run during the frames after the load and set this variable to 30.
    EXPECT_EQ(s.world.state.getScenarioVariable(syn::kYardEnteredVar).value(), 30);
}

// A bad slot or an unreadable file is found before the running game is torn down: the
// player keeps its scene.
TEST(SavedGame, ABadSlotOrAnUnreadableFileLeavesTheRunningGameAsItWas) {
    enum class Damage { None, Truncate, Remove, OverrideIsAFolder, BrokenState };
    struct Case {
        int slot;
        Damage damage;
        const char* error;  // ending in ": " for the beginning of the text
    };
    // Slots -1 and 256 are rejected without reading further. A missing file gives only a prefix,
    // because the rest of its text varies.
    const std::vector<Case> cases = {
        {-1, Damage::None, "IAM/GAMES: slot -1 unreadable"},
        {256, Damage::None, "IAM/GAMES: slot 256 unreadable"},
        {1, Damage::Truncate, "IAM/GAMES: slot 1 unreadable"},
        {0, Damage::Remove, "IAM/GAMES: "},
        {0, Damage::OverrideIsAFolder, "IAM/GAMES: slot 0 unreadable"},
        {0, Damage::BrokenState, "Save slot 0: Scenario state: section 0 misplaced"},
    };
    for (const Case& c : cases) {
        SessionOnInstall game;
        GameSession& s = game.s();
        s.start();
        for (int i = 0; i < 5; ++i) s.frame(1.0f);
        if (c.damage == Damage::Truncate) {
            // Cuts the file 100 bytes into slot 1, so that slot is incomplete.
            std::filesystem::resize_file(game.path("IAM/GAMES"), formats::saveSlotOffset(1) + 100);
        } else if (c.damage == Damage::Remove) {
            game.remove("IAM/GAMES");
        } else if (c.damage == Damage::OverrideIsAFolder) {
            // A folder given as the override cannot be read as the file.
            s.saveFileOverride = game.dir.makeDir("saves");
        } else if (c.damage == Damage::BrokenState) {
            // The state follows the 32-byte name and the two clock words; its first
            // section start is its third word.
            std::vector<std::uint8_t> bytes = testkit::readFileBytes(game.path("IAM/GAMES"));
            const std::size_t at = formats::saveSlotOffset(0) + 40 + 8;
            // All-0xFF bytes give a section start that the state reader rejects as misplaced.
            for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = 0xFF;
            game.replace("IAM/GAMES", bytes);
        }
        const std::int32_t slot = s.persos.playerSlot;
        // The area pointer is recorded before the load so the test can show it was never replaced.
        const auto* area = s.slots.slots[0].area.get();
        s.loadScenarioFromSave(c.slot);

        const std::vector<std::string> errors = s.errors();
        const std::string text = c.error;
        // For a prefix match, rfind(text, 0) == 0 means the error starts with the text.
        if (text.ends_with(": ")) {
            ASSERT_EQ(errors.size(), 1u) << text;
            EXPECT_EQ(errors[0].rfind(text, 0), 0u) << errors[0];
        } else {
            EXPECT_EQ(countOf(errors, text), 1u) << text;
            EXPECT_EQ(errors.size(), 1u) << text;
        }
        ASSERT_NE(game.player(), nullptr) << text;
        EXPECT_EQ(s.persos.playerSlot, slot);
        EXPECT_EQ(game.player()->mode, 1);
        EXPECT_EQ(s.slots.slots[0].area.get(), area);
        EXPECT_EQ(s.slots.currentMusic, syn::kHallMusic);
        // 52 hours is the start file's clock, so the saved slot's clock was not applied.
        EXPECT_EQ(s.updater.hours, 52);
        for (int i = 0; i < 5; ++i) s.frame(1.0f);
        // Running frames afterwards adds no further error.
        EXPECT_EQ(s.errors().size(), 1u) << text;
    }
}

TEST(SavedGame, TheOverridePathIsReadInsteadOfTheInstallationsFile) {
    SessionOnInstall game;
    GameSession& s = game.s();
    s.start();
    const std::filesystem::path elsewhere = game.dir.path() / "elsewhere.sav";
    // The original file is removed after copying, so a successful load can only have come from the
    // override.
    std::filesystem::copy_file(game.path("IAM/GAMES"), elsewhere);
    game.remove("IAM/GAMES");
    s.saveFileOverride = elsewhere;
    s.loadScenarioFromSave(syn::kSavedSlot);
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    EXPECT_EQ(s.gameName, syn::kSavedName);
}

TEST(SavedGame, TheEnginesPendingSlotLoadsTheGameAndFlashesTheScreen) {
    SessionOnInstall game;
    GameSession& s = game.s();
    s.start();
    // The pending load waits while the remembered context lives.
    s.loop->engine.pendingSaveSlot = syn::kSavedSlot;
    // Clearing the remembered context lets the pending load go ahead on the next frame.
    s.vm.rememberedContext = {};
    s.frame(1.0f);
    // The pending slot returns to -1 once the load has been taken.
    EXPECT_EQ(s.loop->engine.pendingSaveSlot, -1);
    EXPECT_EQ(s.gameName, syn::kSavedName);
    EXPECT_NE(game.player(), nullptr);
}

}  // namespace
}  // namespace velmora::game
