/*
 * Tests how a game session writes, reads, clears and repairs the saved-games file and its 256 slot
 * records, through the session and through its menu host. The fixture builds a synthetic
 * installation in a temporary folder, opens a session on it, makes the hall the active area and
 * marks the file and the settings writable, so that each test starts from a session that can save.
 * Some tests switch the file to not writable, where saves and clears go to an overlay kept in the
 * session. Others damage the file, point the session at another file through its override, swap
 * the low-level write hook, or make writes fail, and then check the bytes on disk, the slot names,
 * details and thumbnails the readers return, and the error texts the session collects.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "core/file_replace.h"
#include "formats/le_bytes.h"
#include "formats/save_games.h"
#include "game/session/game_session.h"
#include "game/session/menu_host.h"
#include "tests/support/failing_writes.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"

namespace velmora::game {
namespace {

namespace fs = std::filesystem;
using Names = std::array<std::string, 256>;
using Details = std::array<SaveSlotDetails, 256>;

// Each test gets its own temporary installation and session, so slot contents, overrides and
// errors never carry over from one test to the next.
class SaveSlots : public ::testing::Test {
protected:
    testkit::TempDir dir;
    GameFiles files{dir.path()};
    std::unique_ptr<GameSession> session;
    // Filled by the hook that create() installs, which lets a test see whether a scores screen was
    // opened and for which table.
    std::vector<std::pair<int, int>> screens;  // (code, third argument) of every screen opened for a pause

    // The area and scene are set before loadSettings, and both writable flags are switched on, so
    // that a plain save succeeds unless a test takes one of these away.
    void SetUp() override {
        testkit::SyntheticInstall().writeTo(dir.path());
        session = create();
        // The hall is the active area, as once the game has started.
        session->slots.slots[0].areaId = static_cast<std::int32_t>(testkit::synthetic::kHall);
        session->slots.slots[0].sceneId = testkit::synthetic::kHallScene;
        session->saveFileWritable = true;
        session->settingsWritable = true;
        // As the game starts: the settings are those of the file's header.
        session->loadSettings();
    }

    // Used by SetUp and again by tests that want a second session reading the same files from
    // disk; an EXPECT rather than an ASSERT is used because a helper that returns a value cannot
    // hold an ASSERT.
    std::unique_ptr<GameSession> create() {
        auto created = GameSession::create(files);
        EXPECT_TRUE(created) << created.error().message;
        auto s = std::move(created.value());
        // The hook's second argument is dropped; only the code and the third argument are
        // recorded.
        s->characterHost.openScreenHook = [this](int code, int, int b) { screens.emplace_back(code, b); };
        return s;
    }

    fs::path games() const { return dir.path() / "IAM" / "GAMES"; }
    std::vector<std::uint8_t> gamesBytes() const { return testkit::readFileBytes(games()); }

    // Puts the synthetic player's id into the given slot and makes that slot the player's, so that
    // saving stamps this character's pose.
    Perso& makePlayer(std::int32_t slot = 0) {
        Perso& p = session->persos.persos[static_cast<std::size_t>(slot)];
        session->persos.playerSlot = slot;
        session->slots.characterIds[static_cast<std::size_t>(slot)] = testkit::synthetic::kPlayerId;
        return p;
    }

    GameSession::MenuHost& menu() { return *session->menuHost; }

    // Reads the names through the menu host, so the overlay is included whenever the session is
    // not allowed to write the file.
    Names names() {
        Names n;
        menu().loadSlotNames(n);
        return n;
    }
};

// Each byte is i * 7 + 3 kept to eight bits, so byte 0 is 3 and byte 1 is 10; neighbouring bytes
// differ, so a shifted copy of the thumbnail would not match.
std::array<std::uint8_t, formats::kSaveThumbnailSize> patternThumbnail() {
    std::array<std::uint8_t, formats::kSaveThumbnailSize> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return t;
}

// The override wins while it is set; once it is cleared, the installation's path is returned even
// after the file itself has been removed.
TEST_F(SaveSlots, SaveFilePathPrefersTheOverrideThenWhatTheInstallationHolds) {
    EXPECT_EQ(session->saveFilePath(), games());
    session->saveFileOverride = dir.path() / "elsewhere" / "GAMES";
    EXPECT_EQ(session->saveFilePath(), dir.path() / "elsewhere" / "GAMES");
    session->saveFileOverride.clear();
    fs::remove(games());
    EXPECT_EQ(session->saveFilePath(), dir.path() / "IAM" / "GAMES");
    // After the folder is renamed to lower case, a fresh session must use that spelling, so the
    // path follows the name found on disk rather than a fixed spelling.
    fs::rename(dir.path() / "IAM", dir.path() / "iam");
    GameFiles renamed{dir.path()};
    auto s = GameSession::create(renamed);
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_EQ(s.value()->saveFilePath(), dir.path() / "iam" / "GAMES");  // the folder as spelled on disk
}

// The whole way of a save: the session writes the slot, the file's own reader reads it
// back field by field, and a second session on the same installation lists it.
TEST_F(SaveSlots, SavedGameReadsBackThroughTheFileReaderAndASecondSession) {
    Perso& player = makePlayer(3);
    player.position = {120.0f, 4.0f, -300.0f};
    player.heading = 90.0f;
    session->setNewGameName("Ilse");
    session->updater.hours = 61;
    // The saved clock keeps only what lies past the whole hours: 3 * 3600000 + 1234 reads back as
    // 1234, while the hours are stored on their own as the day.
    session->updater.gameClock = 3 * 3600000 + 1234;
    session->thumbnail = patternThumbnail();
    // A setting changed before saving, to show that the header written with the slot holds the
    // session's current settings.
    session->settings.viewDistance = 99;

    ASSERT_TRUE(session->saveCurrentGameToSlot(7));
    EXPECT_TRUE(session->errors().empty());

    const std::vector<std::uint8_t> file = gamesBytes();
    ASSERT_EQ(file.size(), formats::kSaveFileSize);
    // The settings travel with every save.
    const std::vector<std::uint8_t> header = session->settings.toHeader();
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
    const std::size_t at = formats::saveSlotOffset(7);
    auto slot = formats::parseSaveSlot(std::span(file).subspan(at, formats::kSaveSlotRecordSize));
    ASSERT_TRUE(slot) << slot.error().message;
    EXPECT_EQ(slot.value().name, "Ilse");
    EXPECT_EQ(slot.value().day, 61u);
    EXPECT_EQ(slot.value().timeOfDay, 1234u);
    // The slot's state must be a byte-for-byte copy of the live scenario state, pose and area
    // included.
    auto live = session->world.state.bytes();
    EXPECT_TRUE(std::equal(live.begin(), live.end(), slot.value().state.begin(), slot.value().state.end()));
    auto saved = formats::ScenarioState::fromBuffer(slot.value().state);
    ASSERT_TRUE(saved);
    // Position and heading are stored quantized, so the test compares them against the same
    // quantizing functions and not against the float values.
    EXPECT_EQ(saved.value().positionRaw(0), formats::ScenarioState::quantizePosition(120.0f));
    EXPECT_EQ(saved.value().positionRaw(2), formats::ScenarioState::quantizePosition(-300.0f));
    EXPECT_EQ(saved.value().angleRaw(), formats::ScenarioState::quantizeAngle(90.0f));
    EXPECT_EQ(saved.value().currentArea(), static_cast<int>(testkit::synthetic::kHall));
    const auto thumb = patternThumbnail();
    // The thumbnail sits 8232 bytes into the slot record.
    EXPECT_TRUE(std::equal(thumb.begin(), thumb.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 8232)));
    // The saved game from the installation is still there.
    auto first = formats::parseSaveSlot(std::span(file).subspan(formats::saveSlotOffset(0), formats::kSaveSlotRecordSize));
    ASSERT_TRUE(first);
    EXPECT_EQ(first.value().name, testkit::synthetic::kSavedName);

    // A second session that reads from disk proves the save reached the file and was not only held
    // in memory.
    auto second = create();
    Names n;
    ASSERT_TRUE(second->menuHost->loadSlotNames(n));
    EXPECT_EQ(n[7], "Ilse");
    EXPECT_EQ(n[0], testkit::synthetic::kSavedName);
    Details d;
    second->menuHost->loadSlotDetails(d);
    EXPECT_EQ(d[7].hours, 61u);
    EXPECT_EQ(d[7].clock, 1234u);
    second->loadSettings();
    EXPECT_EQ(second->settings.viewDistance, 99u);

    // Thumbnail pixels: X1R5G5B5 widened to eight bits a channel, opaque.
    auto bitmap = second->loadSlotThumbnail(7);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->width, 128u);
    ASSERT_EQ(bitmap->height, 96u);
    ASSERT_EQ(bitmap->pixels.size(), 128u * 96u);
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{5000}, std::size_t{12287}}) {
        // Each pixel is two little-endian bytes; for pixel 1 of the pattern, bytes 10 and 17 give
        // 0x110A.
        const std::uint32_t v = thumb[2 * i] | (std::uint32_t{thumb[2 * i + 1]} << 8);
        // Widening copies the top bits into the low bits, so 31 becomes 248 | 7 = 255 and 0 stays
        // 0, which lets both full and empty channels reach the ends of the 8-bit range.
        const auto widen = [](std::uint32_t x) { return (x << 3) | (x >> 2); };
        // Red ends up in the low byte and blue in the third byte, with alpha forced to 0xFF.
        const std::uint32_t expected =
            widen((v >> 10) & 31) | (widen((v >> 5) & 31) << 8) | (widen(v & 31) << 16) | 0xFF000000u;
        EXPECT_EQ(bitmap->pixels[i], expected) << i;
    }
}

TEST_F(SaveSlots, ThumbnailOfAChannelAtFullAndAtZero) {
    std::array<std::uint8_t, formats::kSaveThumbnailSize> thumb{};
    thumb[0] = 0x1F;        // blue 31
    // With bytes 0x1F and 0xFC the pixel is 0xFC1F: shifting right by 10 and masking 31 gives red
    // 31, the middle five bits give green 0, and the low five bits give blue 31; bit 15 is lost to
    // the mask.
    thumb[1] = 0x7C | 0x80;  // red 31, bit 15 ignored
    session->thumbnail = thumb;
    ASSERT_TRUE(session->saveCurrentGameToSlot(2));
    auto bitmap = session->loadSlotThumbnail(2);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->pixels[0], 0xFFFF00FFu);  // R 255, G 0, B 255, A 255
    // An all-zero pixel still comes out opaque black.
    EXPECT_EQ(bitmap->pixels[1], 0xFF000000u);
}

// The position and angle are read from the live state first, because with no player slot the save
// must leave them exactly as the state holds them.
TEST_F(SaveSlots, WithoutAPlayerThePoseIsNotStamped) {
    const int x = session->world.state.positionRaw(0);
    const int angle = session->world.state.angleRaw();
    session->persos.playerSlot = -1;
    ASSERT_TRUE(session->saveCurrentGameToSlot(4));
    const std::vector<std::uint8_t> file = gamesBytes();
    auto slot = formats::parseSaveSlot(std::span(file).subspan(formats::saveSlotOffset(4), formats::kSaveSlotRecordSize));
    ASSERT_TRUE(slot);
    auto saved = formats::ScenarioState::fromBuffer(slot.value().state);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.value().positionRaw(0), x);
    EXPECT_EQ(saved.value().angleRaw(), angle);
}

TEST_F(SaveSlots, SlotsOutsideTheFileAreIgnoredEverywhere) {
    const std::vector<std::uint8_t> before = gamesBytes();
    // Valid slots run from 0 to 255; values on both sides of that range are tried against every
    // entry point.
    for (int slot : {-1, 256, 1000, -256}) {
        EXPECT_FALSE(session->saveCurrentGameToSlot(slot)) << slot;
        menu().saveToSlot(slot);
        menu().clearSlot(slot);
        EXPECT_EQ(session->loadSlotThumbnail(slot), nullptr) << slot;
    }
    // In the not-writable mode out-of-range slots must also stay out of the overlay, which the two
    // empty containers check.
    session->saveFileWritable = false;
    menu().saveToSlot(256);
    menu().clearSlot(-1);
    EXPECT_TRUE(menu().savedSlotNames.empty());
    EXPECT_TRUE(menu().clearedSlots.empty());
    EXPECT_EQ(gamesBytes(), before);
    EXPECT_TRUE(session->errors().empty());
}

TEST_F(SaveSlots, WithNoAreaLoadedNothingIsSavedOverTheSlot) {
    const std::vector<std::uint8_t> before = gamesBytes();
    // An area id of -1 means no area is loaded, so there is nothing to stamp the save with and the
    // slot must keep its old bytes.
    session->slots.slots[0].areaId = -1;
    EXPECT_FALSE(session->saveCurrentGameToSlot(0));
    EXPECT_EQ(gamesBytes(), before);
    EXPECT_EQ(session->errors(), std::vector<std::string>{"SaveCurrentGameToSlot: no area loaded"});
}

// A refused save changes no slot, so the session overlay must not show one either: a
// slot the file fills keeps its game, a slot cleared in the session stays empty.
TEST_F(SaveSlots, ARefusedSaveLeavesTheSessionOverlayAsItWas) {
    // Not writable, so slot 4 is cleared only in the overlay; the names and details read
    // afterwards are the baseline the refused saves must not change.
    session->saveFileWritable = false;
    menu().clearSlot(4);
    const Names before = names();
    Details detailsBefore;
    menu().loadSlotDetails(detailsBefore);
    ASSERT_EQ(before[0], testkit::synthetic::kSavedName);
    session->setNewGameName("Refused");
    session->slots.slots[0].areaId = -1;
    // Slot 0 holds the installation's game, slot 4 was cleared in the overlay and slot 9 is empty;
    // all three saves are refused for want of an area.
    for (int slot : {0, 4, 9}) menu().saveToSlot(slot);
    EXPECT_EQ(names(), before);
    Details details;
    menu().loadSlotDetails(details);
    EXPECT_EQ(details, detailsBefore);
    EXPECT_TRUE(menu().savedSlotNames.empty());
    EXPECT_TRUE(menu().savedSlotDetails.empty());
    EXPECT_EQ(menu().clearedSlots, std::set<int>{4});
    // The three refusals leave a single error entry in the session.
    EXPECT_EQ(session->errors(), std::vector<std::string>{"SaveCurrentGameToSlot: no area loaded"});
}

TEST_F(SaveSlots, NamesLongerThanTheFieldAreCutWithoutTerminator) {
    // Five characters still fit with room for a terminator, so byte 5 is zero.
    session->setNewGameName("Ilsea");
    EXPECT_EQ(session->gameNameField[4], 'a');
    EXPECT_EQ(session->gameNameField[5], 0);
    const std::string forty(40, 'n');
    menu().setNewGameName(forty);
    EXPECT_EQ(session->gameName, forty);
    EXPECT_EQ(menu().saveName(), forty);
    // Forty characters fill every byte of the session's name field, so no terminator is left in
    // it, while the full string is kept in gameName.
    for (std::uint8_t b : session->gameNameField) EXPECT_EQ(b, 'n');
    ASSERT_TRUE(session->saveCurrentGameToSlot(9));
    // The slot's name field takes only the first 32 characters.
    EXPECT_EQ(names()[9], std::string(32, 'n'));
    session->setSaveHeaderName("x");
    EXPECT_EQ(session->gameName, "x");
    // A shorter name written later must end the field after its own characters, so that no byte of
    // the longer name is read as part of it.
    EXPECT_EQ(session->gameNameField[1], 0);
}

// With the file writable, clearing writes to the file itself; slot 0 comes from the installation
// and slot 5 is saved here with the same name.
TEST_F(SaveSlots, ClearingSlotsInTheFile) {
    session->setNewGameName(testkit::synthetic::kSavedName);
    ASSERT_TRUE(session->saveCurrentGameToSlot(5));
    session->setNewGameName("Other");
    ASSERT_TRUE(session->saveCurrentGameToSlot(6));
    menu().clearSlot(6);
    EXPECT_EQ(names()[6], "");
    EXPECT_EQ(names()[0], testkit::synthetic::kSavedName);
    // Clearing by name empties every slot whose name matches, here slots 0 and 5, while slot 6 had
    // already been cleared by number.
    menu().clearSlotsByName(testkit::synthetic::kSavedName);
    const Names n = names();
    EXPECT_EQ(n[0], "");
    EXPECT_EQ(n[5], "");
    EXPECT_TRUE(session->errors().empty());
    EXPECT_TRUE(menu().clearedSlots.empty());  // the overlay is for the session-only mode
}

TEST_F(SaveSlots, WithoutAFileClearingByNameIsSilentAndClearingASlotReportsTheReader) {
    // With no file, clearing by name reports nothing, but clearing a single slot reports the
    // failed read and does not create a file.
    fs::remove(games());
    menu().clearSlotsByName("Kael");
    EXPECT_TRUE(session->errors().empty());
    menu().clearSlot(3);
    const auto errors = session->errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("ClearSaveSlot: IAM\\GAMES: cannot read ", 0), 0u) << errors[0];
    EXPECT_FALSE(fs::exists(games()));
    Names n;
    // A stale entry put in before the call shows that a failed read still resets the names it
    // returns.
    n[4] = "stale";
    EXPECT_FALSE(menu().loadSlotNames(n));
    EXPECT_EQ(n[4], "");
}

// While the file may not be written, saves and clears live in the session overlay that
// the readers lay over the file, which stays as it was.
TEST_F(SaveSlots, SessionOverlayWhileTheFileIsNotWritable) {
    session->saveFileWritable = false;
    const std::vector<std::uint8_t> before = gamesBytes();
    session->setNewGameName("Ilse");
    // The details read later pair 70 hours with a clock of 77, that is 2 * 3600000 + 77 with the
    // whole hours removed.
    session->updater.hours = 70;
    session->updater.gameClock = 3600000 * 2 + 77;
    menu().saveToSlot(12);
    EXPECT_EQ(names()[12], "Ilse");
    Details d;
    menu().loadSlotDetails(d);
    EXPECT_EQ(d[12], (SaveSlotDetails{70, 77, ""}));

    // Clearing a slot the file fills hides it through the overlay, and a later save into that slot
    // shows the new name over the cleared one.
    menu().clearSlot(0);
    EXPECT_EQ(names()[0], "");
    session->setNewGameName("Back");
    menu().saveToSlot(0);
    EXPECT_EQ(names()[0], "Back");

    // Clearing by name hides the file's slots and those saved in the session alike.
    session->setNewGameName("Ilse");
    menu().saveToSlot(13);
    menu().clearSlotsByName("Ilse");
    Names n = names();
    EXPECT_EQ(n[12], "");
    EXPECT_EQ(n[13], "");
    EXPECT_EQ(n[0], "Back");
    menu().loadSlotDetails(d);
    // A slot hidden by the overlay returns default details, not the details stored in the file.
    EXPECT_EQ(d[12], SaveSlotDetails{});

    // After all these saves and clears the file is unchanged on disk, since the overlay lives only
    // in the session.
    EXPECT_EQ(gamesBytes(), before);
    EXPECT_TRUE(session->errors().empty());
    // A session-only save reports success.
    EXPECT_TRUE(session->saveCurrentGameToSlot(20));
}

TEST_F(SaveSlots, AShortFileGivesTheNamesThatCouldBeRead) {
    std::vector<std::uint8_t> file = gamesBytes();
    const std::size_t slot1 = formats::saveSlotOffset(1);
    const char name1[] = "second";
    // The copy includes the terminator of "second", so slot 1 reads back as exactly that name.
    std::copy(std::begin(name1), std::end(name1), file.begin() + static_cast<std::ptrdiff_t>(slot1));
    const std::size_t slot2 = formats::saveSlotOffset(2);
    file[slot2] = 'z';
    // The file now ends 10 bytes into slot 2, so slot 1 is whole and slot 2 is not.
    file.resize(slot2 + 10);  // slot 2's name is cut
    testkit::TempDir other;
    session->saveFileOverride = other.write("GAMES", file);
    Names n;
    ASSERT_TRUE(menu().loadSlotNames(n));
    EXPECT_EQ(n[0], testkit::synthetic::kSavedName);
    EXPECT_EQ(n[1], "second");
    // A slot cut short reads as empty, with default details and no thumbnail, while the whole
    // slots before it still read, and none of this counts as an error.
    EXPECT_EQ(n[2], "");
    Details d;
    menu().loadSlotDetails(d);
    EXPECT_EQ(d[0].hours, testkit::synthetic::kSavedDay);
    EXPECT_EQ(d[2], SaveSlotDetails{});
    EXPECT_NE(session->loadSlotThumbnail(1), nullptr);
    EXPECT_EQ(session->loadSlotThumbnail(2), nullptr);
    EXPECT_TRUE(session->errors().empty());
}

// The details of a slot: its two words at 32 and the place name inside the state, at 108,
// read up to its NUL; the bytes around it are not part of it.
TEST_F(SaveSlots, SlotDetailsReadTheWordsAndThePlaceNameAtTheirOffsets) {
    std::vector<std::uint8_t> file = gamesBytes();
    const std::size_t at = formats::saveSlotOffset(5);
    // A name byte makes the slot look used; the 0x77 bytes just before offset 32 and the 'Q' bytes
    // after the two words are filler that must not leak into the details.
    file[at] = 'P';
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(at + 28), 4, std::uint8_t{0x77});
    const auto putU32 = [&file](std::size_t offset, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    putU32(at + 32, 1234);
    putU32(at + 36, 5678);
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(at + 40), 68, std::uint8_t{'Q'});
    const std::string place = "Hall of Winds";
    // The name is written over a run of 'Z' and ended by a NUL, so reading past the NUL would pick
    // up 'Z' characters.
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(at + 108), 40, std::uint8_t{'Z'});
    std::copy(place.begin(), place.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 108));
    file[at + 108 + place.size()] = 0;
    testkit::TempDir other;
    session->saveFileOverride = other.write("GAMES", file);
    Details d;
    menu().loadSlotDetails(d);
    EXPECT_EQ(d[5], (SaveSlotDetails{1234, 5678, place}));
    // A place name that fills its 32 bytes stops there.
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(at + 108), 32, std::uint8_t{'W'});
    session->saveFileOverride = other.write("GAMES", file);
    menu().loadSlotDetails(d);
    EXPECT_EQ(d[5].text, std::string(32, 'W'));
}

TEST_F(SaveSlots, CreateSaveFileMakesAFileWhereNoneIs) {
    fs::remove(games());
    session->settings.viewDistance = 42;
    menu().createSaveFile();
    const std::vector<std::uint8_t> file = gamesBytes();
    // The same size the damaged-file error names as expected.
    ASSERT_EQ(file.size(), std::size_t{8402344});
    const std::vector<std::uint8_t> header = session->settings.toHeader();
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
    Names n;
    ASSERT_TRUE(menu().loadSlotNames(n));
    for (const std::string& name : n) EXPECT_EQ(name, "");
    // The call counter rises once for each request for a new file.
    EXPECT_EQ(session->characterHost.callCounts["WriteSaveGameData (new game)"], 1u);
    EXPECT_TRUE(session->errors().empty());
}

// The start menu asks for a new file whenever it could not read the slot names; a file that
// is there is never replaced by an empty one, whether it can be read or not.
TEST_F(SaveSlots, CreateSaveFileNeverReplacesAFileThatExists) {
    // A readable file is left exactly as it was, with no error.
    const std::vector<std::uint8_t> good = gamesBytes();
    menu().createSaveFile();
    EXPECT_EQ(gamesBytes(), good);
    EXPECT_TRUE(session->errors().empty());

    // A file cut to 5000 bytes cannot be read, yet it too is kept byte for byte, with one error
    // naming the failed step.
    std::vector<std::uint8_t> damaged(good.begin(), good.begin() + 5000);
    testkit::TempDir other;
    session->saveFileOverride = other.write("GAMES", damaged);
    menu().createSaveFile();
    EXPECT_EQ(testkit::readFileBytes(session->saveFileOverride), damaged);
    auto errors = session->errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("WriteSaveGameData: IAM\\GAMES: ", 0), 0u) << errors[0];

    // A folder in the file's place cannot be read either.
    session->saveFileOverride = other.makeDir("FOLDER");
    menu().createSaveFile();
    EXPECT_TRUE(fs::is_directory(session->saveFileOverride));
    EXPECT_EQ(session->errors().size(), 2u);
}

// Not writable: no file appears, but the request is still counted.
TEST_F(SaveSlots, CreateSaveFileWhileNotWritableOnlyCounts) {
    fs::remove(games());
    session->saveFileWritable = false;
    menu().createSaveFile();
    EXPECT_FALSE(fs::exists(games()));
    EXPECT_EQ(session->characterHost.callCounts["WriteSaveGameData (new game)"], 1u);
}

// Every write goes through a temporary file: a write that fails part way leaves the
// saved-games file exactly as it was, and no temporary file behind.
TEST_F(SaveSlots, AFailedWriteLeavesTheFileByteForByte) {
    // Puts back the real write hook when the test ends, even after a failed assertion, so that
    // later tests write normally.
    struct Restore {
        decltype(detail::fileReplaceWrite) saved = detail::fileReplaceWrite;
        ~Restore() { detail::fileReplaceWrite = saved; }
    } restore;
    // A request of more than 4096 bytes gets a short write of 4096; any request of 4096 bytes or
    // less fails with ENOSPC, so writing a whole file never completes.
    detail::fileReplaceWrite = [](int fd, const void* data, std::size_t size) -> ssize_t {
        if (size > 4096) return ::write(fd, data, 4096);
        errno = ENOSPC;
        return -1;
    };
    const std::vector<std::uint8_t> before = gamesBytes();
    session->setNewGameName("Ilse");
    EXPECT_FALSE(session->saveCurrentGameToSlot(3));
    // A save, a clear and a settings write each fail on their own and each leaves one error, so
    // all three write paths go through the hook.
    menu().clearSlot(0);
    session->settings.viewDistance = 7;
    menu().saveSettings();
    EXPECT_EQ(gamesBytes(), before);
    const auto errors = session->errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].rfind("SaveCurrentGameToSlot: IAM\\GAMES: incomplete write of ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("ClearSaveSlot: IAM\\GAMES: incomplete write of ", 0), 0u) << errors[1];
    EXPECT_EQ(errors[2].rfind("SaveGamesDataBase: IAM\\GAMES: incomplete write of ", 0), 0u) << errors[2];
    std::vector<std::string> left;
    // Only the saved-games file may remain in the folder, with no temporary file left over.
    for (const auto& entry : fs::directory_iterator(dir.path() / "IAM")) left.push_back(entry.path().filename());
    EXPECT_EQ(std::count(left.begin(), left.end(), "GAMES"), 1);
    for (const std::string& name : left) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(SaveSlots, AReadOnlyFolderLeavesTheFileByteForByte) {
    // The superuser can write into a folder without write permission, so there the test would
    // prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders: CI runs this case again as an unprivileged user";
    const std::vector<std::uint8_t> before = gamesBytes();
    const fs::path folder = dir.path() / "IAM";
    // Without write permission on the folder no temporary file can be created beside the
    // saved-games file, so every write fails before the file is touched.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    // Gives write permission back when the test ends, so that the temporary folder can be removed.
    struct Restore {
        fs::path folder;
        ~Restore() { fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add); }
    } restore{folder};
    EXPECT_FALSE(session->saveCurrentGameToSlot(3));
    menu().clearSlotsByName(testkit::synthetic::kSavedName);
    menu().saveSettings();
    EXPECT_EQ(gamesBytes(), before);
    const auto errors = session->errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].rfind("SaveCurrentGameToSlot: IAM\\GAMES: cannot create ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("ClearSaveSlotsByName: ", 0), 0u) << errors[1];
    EXPECT_EQ(errors[2].rfind("SaveGamesDataBase: ", 0), 0u) << errors[2];
}

// A file cut short would refuse every save: it is kept aside byte for byte under a name of
// its own, and the file is rebuilt around the saves it still holds whole, so that the save
// goes through. The next save finds a whole file and keeps nothing more aside.
TEST_F(SaveSlots, ADamagedFileIsKeptAsideAndRebuiltSoThatSavingWorks) {
    const std::vector<std::uint8_t> whole = gamesBytes();
    struct Case {
        const char* what;
        std::size_t size;
        bool savedGameKept;  // the installation's saved game in slot 0
    };
    // The cases: an empty file, which loses the installation's game, a file cut 9000 bytes into
    // slot 1, and a file one byte short; the last two keep slot 0 whole.
    for (const Case& c : {Case{"emptied", 0, false}, Case{"cut in slot 1", formats::saveSlotOffset(1) + 9000, true},
                          Case{"one byte short", whole.size() - 1, true}}) {
        SCOPED_TRACE(c.what);
        // Each case starts with no errors, so that exactly one error can be expected for it.
        session->errorList.clear();
        const std::vector<std::uint8_t> damaged(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.size));
        testkit::TempDir other;
        session->saveFileOverride = other.write("GAMES", damaged);
        Names listed;
        // Reading the names of a damaged file still succeeds, and the menu reports it as damaged.
        ASSERT_TRUE(menu().loadSlotNames(listed));
        EXPECT_TRUE(menu().saveFileDamaged());

        session->setNewGameName("Ilse");
        ASSERT_TRUE(session->saveCurrentGameToSlot(1));
        // The damaged bytes are kept aside under GAMES.damaged before the file is rebuilt at full
        // size.
        EXPECT_EQ(testkit::readFileBytes(other.path() / "GAMES.damaged"), damaged) << "kept as it was";
        const std::vector<std::uint8_t> rebuilt = testkit::readFileBytes(session->saveFileOverride);
        ASSERT_EQ(rebuilt.size(), formats::kSaveFileSize);
        const Names n = names();
        EXPECT_FALSE(menu().saveFileDamaged());
        EXPECT_EQ(n[1], "Ilse");
        EXPECT_EQ(n[0], c.savedGameKept ? testkit::synthetic::kSavedName : "");
        const auto errors = session->errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "SaveCurrentGameToSlot: IAM\\GAMES: " + session->saveFileOverride.string() + " was " +
                                 std::to_string(c.size) + " bytes, expected 8402344; kept as " +
                                 (other.path() / "GAMES.damaged").string() + " and rebuilt around its whole saves");

        // A second save finds a whole file, so nothing else is kept aside and no new error is
        // added.
        ASSERT_TRUE(session->saveCurrentGameToSlot(2));
        EXPECT_FALSE(fs::exists(other.path() / "GAMES.damaged.2"));
        EXPECT_EQ(session->errors().size(), 1u);
    }
}

// Keeping the damaged bytes comes first: where they cannot be kept, the file is not touched.
TEST_F(SaveSlots, ADamagedFileThatCannotBeKeptAsideIsLeftAlone) {
    std::vector<std::uint8_t> damaged = gamesBytes();
    damaged.resize(5000);
    testkit::TempDir other;
    session->saveFileOverride = other.write("GAMES", damaged);
    // A folder already holds the name GAMES.damaged, and with writes failing as on a full disk the
    // damaged bytes cannot be kept under any name.
    other.makeDir("GAMES.damaged");
    const testkit::FailingWrites fullDisk;
    EXPECT_FALSE(session->saveCurrentGameToSlot(1));
    EXPECT_EQ(menu().lastSaveProblem(), StartMenu::SaveProblem::DiskFull);
    EXPECT_EQ(testkit::readFileBytes(session->saveFileOverride), damaged);
    EXPECT_FALSE(fs::exists(other.path() / "GAMES.damaged.2")) << "nothing half written is left";
    const auto errors = session->errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "SaveCurrentGameToSlot: IAM\\GAMES: cannot keep " + session->saveFileOverride.string() +
                             " aside");
}

// The player is told why a save failed: the errno of the step that failed, or the read.
TEST_F(SaveSlots, AFailedSaveNamesItsCause) {
    using P = StartMenu::SaveProblem;
    std::optional<testkit::FailingWrites> failing(std::in_place);
    const std::vector<std::uint8_t> whole = gamesBytes();
    struct Case {
        int error;
        P problem;
    };
    // Each errno is mapped to what the player is told: full disk, read-only or forbidden, missing
    // folder, or any other cause.
    for (const Case& c : {Case{ENOSPC, P::DiskFull}, Case{EDQUOT, P::DiskFull}, Case{EFBIG, P::DiskFull},
                          Case{EROFS, P::ReadOnly}, Case{EACCES, P::ReadOnly}, Case{EPERM, P::ReadOnly},
                          Case{ENOENT, P::FolderMissing}, Case{EIO, P::Other}}) {
        SCOPED_TRACE(c.error);
        failing->failWith(c.error);
        EXPECT_FALSE(menu().saveToSlot(3));
        EXPECT_EQ(menu().lastSaveProblem(), c.problem);
        // The same cause must be given when no file exists and a new one is being made.
        fs::remove(games());
        EXPECT_FALSE(menu().createSaveFile());
        EXPECT_EQ(menu().lastSaveProblem(), c.problem) << "a new file";
        // The file is written back after each case so that the next case starts from a whole file.
        dir.write("IAM/GAMES", whole);
    }
    failing.reset();
    // Once writes work again, a successful save resets the reported problem to None.
    ASSERT_TRUE(menu().saveToSlot(3));
    EXPECT_EQ(menu().lastSaveProblem(), P::None);

    // A folder where the file should be cannot be read.
    session->saveFileOverride = dir.path();
    EXPECT_FALSE(menu().saveToSlot(3));
    EXPECT_EQ(menu().lastSaveProblem(), P::NotAFile);
    session->saveFileOverride.clear();
    // No area to stamp the game with.
    session->slots.slots[0].areaId = -1;
    EXPECT_FALSE(menu().saveToSlot(3));
    // A save refused for want of an area is reported as Other.
    EXPECT_EQ(menu().lastSaveProblem(), P::Other);
}

// A saved-games file kept elsewhere through a link gets every save where it lies, and stays
// as private as it was.
TEST_F(SaveSlots, SavingThroughALinkedFileWritesTheLinkedFile) {
    const fs::path real = dir.write("cloud/GAMES", gamesBytes());
    // The target is readable and writable by its owner only; the save must leave it with exactly
    // those permissions.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    fs::remove(games());
    fs::create_symlink(real, games());
    session->setNewGameName("Ilse");
    ASSERT_TRUE(session->saveCurrentGameToSlot(4)) << testing::PrintToString(session->errors());
    // The save writes into the linked file, and the link itself stays a link rather than being
    // replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(games()));
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    auto second = create();
    Names n;
    ASSERT_TRUE(second->menuHost->loadSlotNames(n));
    EXPECT_EQ(n[4], "Ilse");
    const std::vector<std::uint8_t> file = testkit::readFileBytes(real);
    // The first byte of slot 4 is the first letter of the saved name, read here from the target
    // file.
    EXPECT_EQ(file[formats::saveSlotOffset(4)], 'I');
}

TEST_F(SaveSlots, BestTimesTakeTheCharactersNameAndOpenTheScores) {
    makePlayer(0);
    const int variable = testkit::synthetic::kGateVar;
    // The time to record is read from this scenario variable.
    ASSERT_TRUE(session->world.state.setScenarioVariable(variable, 4321));
    // The returned 1 is the same whether or not the entry could be made, as the later calls show.
    EXPECT_EQ(session->insertBestTimeAndShowScores(-1, variable, 2), 1);
    const BestTimeEntry& entry = session->settings.bestTimes[2][0];
    const auto record = session->persos.ficheBytes(testkit::synthetic::kPlayerId);
    ASSERT_GT(record.size(), 39u);
    // The entry's name is copied from the player's record, starting 8 bytes in.
    EXPECT_TRUE(std::equal(entry.name.begin(), entry.name.end(), record.begin() + 8));
    EXPECT_NE(entry.name[0], 0);
    EXPECT_EQ(entry.time, 4321);
    ASSERT_EQ(screens.size(), 1u);
    // The scores screen is opened with code 36 and the table number as its third argument.
    EXPECT_EQ(screens[0], std::make_pair(36, 2));

    // A variable outside the state, or a table the settings do not have: reported, handled,
    // no scores shown.
    EXPECT_EQ(session->insertBestTimeAndShowScores(-1, 5000, 1), 1);
    EXPECT_EQ(session->insertBestTimeAndShowScores(-1, variable, 4), 1);
    EXPECT_EQ(session->insertBestTimeAndShowScores(-1, variable, -1), 1);
    EXPECT_EQ(screens.size(), 1u);
    const auto errors = session->errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "InsertTagBestTimeAndShowScores: variable 5000 out of state");
    EXPECT_EQ(errors[1], "InsertTagBestTimeAndShowScores: table 4 out of range");
    // The refused calls leave table 1 untouched.
    EXPECT_EQ(session->settings.bestTimes[1][0].inUse(), false);
}

TEST_F(SaveSlots, AdviceIsPaidFromTheRings) {
    makePlayer(0);
    struct Case {
        int money;
        int cost;
        bool paid;
        int left;
    };
    // Stat 5 holds the player's money: 10 against a cost of 10 pays and leaves 0, 9 against 10 is
    // refused and stays 9, and 30 against 12 leaves 18.
    for (const Case& c : {Case{10, 10, true, 0}, Case{9, 10, false, 9}, Case{30, 12, true, 18}}) {
        ASSERT_TRUE(session->tagCharacters.setCharacterStat(0, 5, c.money));
        EXPECT_EQ(menu().buyAdvice(c.cost), c.paid) << c.money << " " << c.cost;
        EXPECT_EQ(menu().characterStat(5), c.left);
    }
    // With no player nothing can be paid, and the stat reads as 0.
    session->persos.playerSlot = -1;
    EXPECT_FALSE(session->payAdvice(0));
    EXPECT_EQ(menu().characterStat(5), 0);
}

TEST_F(SaveSlots, AdviceCostIsTheGlobalRecordsVariable) {
    ASSERT_TRUE(session->world.state.setScenarioVariable(testkit::synthetic::kAdviceVar, 25));
    EXPECT_EQ(menu().addZoneAndGetVariable(), 25);
    // The global record is copied and the session given the copy, so the shared original keeps its
    // values.
    auto broken = std::make_shared<formats::Global>(*session->global);
    // The header value names the variable that holds the cost; 30000 names one outside the state,
    // which yields 0 and one error.
    broken->headerValues[formats::Global::kAdviceCostVariable] = 30000;
    session->global = broken;
    EXPECT_EQ(menu().addZoneAndGetVariable(), 0);
    const auto errors = session->errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("AddZoneAndGetVariable: ", 0), 0u) << errors[0];
}

}  // namespace
}  // namespace velmora::game
