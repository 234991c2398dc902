// The synthetic installation as the game meets it before an area loads: found and
// recognised, its start state and global record read, the global record's bytecode run on
// the machine, and the saved-games file read, edited and written back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/game_files.h"
#include "core/install_discovery.h"
#include "formats/area_scene.h"
#include "formats/global_record.h"
#include "formats/save_games.h"
#include "formats/scenario_state.h"
#include "game/script/world.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/temp_dir.h"
#include "vm/tag_vm.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace testkit::synthetic;
using Bytes = std::vector<std::uint8_t>;

class InstallationTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    fs::path root = dir.path() / "Velmora";
    testkit::SyntheticInstall install;
    GameFiles files{root};

    void SetUp() override { install.writeTo(root); }

    formats::ScenarioState startState() const {
        auto bytes = files.read("IAM/START");
        EXPECT_TRUE(bytes) << bytes.error().message;
        auto state = formats::ScenarioState::fromStartFile(bytes.value());
        EXPECT_TRUE(state) << state.error().message;
        return std::move(state.value());
    }
};

TEST_F(InstallationTest, TheFolderIsRecognisedAsAnInstallation) {
    EXPECT_TRUE(isGameInstall(root));
    // Picked as the parent folder, the installation is found one level down.
    dir.makeDir("Other");
    EXPECT_EQ(findGameInstallIn(dir.path()), root);

    fs::remove(root / "IAM" / "GLOBAL");
    EXPECT_FALSE(isGameInstall(root));
    EXPECT_EQ(findGameInstallIn(dir.path()), std::nullopt);
}

TEST_F(InstallationTest, TheStartStateOpensInTheHall) {
    const formats::ScenarioState state = startState();
    EXPECT_EQ(state.currentArea(), static_cast<int>(kHall));
    EXPECT_EQ(state.linkedScene(), kHallScene);
    EXPECT_EQ(state.getAreaScene(static_cast<int>(kHall)).value(), kHallScene);
    EXPECT_EQ(state.getAreaScene(static_cast<int>(kYard)).value(), -1);
    EXPECT_EQ(state.activePersoId(), kPlayerId);
    EXPECT_EQ(formats::decodePersoFields(state.activePersoRecord()).name, "Kael");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(state.signsText().data())), "Salt and wind");
    EXPECT_EQ(state.positionRaw(2), -5120);
    EXPECT_EQ(state.objectSlot(0, 0), kLampObject);
    EXPECT_EQ(state.objectSlot(0, 1), -1);
    EXPECT_EQ(state.getTwoBitFlag(kKeyPlacementFlag).value(), 3);

    // The guide's corner and the gate are on; the fountain waits for the hall's script.
    EXPECT_EQ(state.getScenarioFlag(kGuideZone).value(), 1);
    EXPECT_EQ(state.getScenarioFlag(kGateZone).value(), 1);
    EXPECT_EQ(state.getScenarioFlag(kFountainZone).value(), 0);
    EXPECT_EQ(state.getScenarioFlag(kAlcoveZone).value(), 0);
    for (int v = 0; v < kVariableCount; ++v) EXPECT_EQ(state.getScenarioVariable(v).value(), 0);
}

// The global record's event script runs on the machine over the record's own bytes and
// writes the live state through the world.
TEST_F(InstallationTest, TheGlobalRecordLoadsAndItsEventScriptRuns) {
    auto bytes = files.read("IAM/GLOBAL");
    ASSERT_TRUE(bytes) << bytes.error().message;
    auto parsed = formats::parseGlobal(bytes.value());
    ASSERT_TRUE(parsed) << parsed.error().message;
    const formats::Global& global = parsed.value();
    ASSERT_EQ(global.destinations.size(), 2u);
    EXPECT_EQ(global.destinations[0].name, "Hall of Velmora");
    EXPECT_EQ(global.destinations[1].area, static_cast<int>(kYard));
    EXPECT_EQ(global.pairs[0].result, kLanternObject);
    EXPECT_EQ(global.headerValues[formats::Global::kSingleObjectTest], kKeyObject);
    ASSERT_EQ(global.eventScripts.size(), 1u);
    EXPECT_EQ(global.eventScripts[0].event, kGlobalEvent);

    game::World world(startState());
    vm::TagVm machine(world);
    const std::span<const std::uint8_t> code = std::span(global.bytes).subspan(global.eventScripts[0].offset);
    vm::TagContext* context = machine.createContext(0, code, 0, 0, 0);
    ASSERT_NE(context, nullptr);
    context->waitState = vm::TagWaitState::Running;
    auto run = machine.run(*context, 0x100000);
    ASSERT_TRUE(run) << run.error().message;
    EXPECT_EQ(world.state.getScenarioVariable(kGlobalEventVar).value(), 70);
}

// A game saved over the synthetic one goes through the file and back without loss, and a
// second round leaves the file byte for byte as it was.
TEST_F(InstallationTest, TheSavedGamesFileIsReadWrittenAndRewrittenWithoutLoss) {
    const fs::path path = files.resolve("iam/games").value();
    auto read = formats::readSaveFile(path);
    ASSERT_TRUE(read) << read.error().message;
    Bytes image = std::move(read.value());
    EXPECT_EQ(image, install.file("IAM/GAMES"));

    const auto slotRecord = [&](const Bytes& file, int slot) {
        const std::size_t at = formats::kSaveHeaderSize + formats::kSaveSlotSize * static_cast<std::size_t>(slot);
        return std::span(file).subspan(at, formats::kSaveSlotRecordSize);
    };
    auto saved = formats::parseSaveSlot(slotRecord(image, kSavedSlot));
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ(saved.value().name, kSavedName);
    EXPECT_EQ(saved.value().day, kSavedDay);
    EXPECT_EQ(saved.value().timeOfDay, kSavedTimeOfDay);
    auto loaded = formats::ScenarioState::fromBuffer(saved.value().state);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded.value().angleRaw(), 3072);  // saved facing 270 degrees
    EXPECT_EQ(loaded.value().activePersoId(), kPlayerId);

    // Play on from the loaded game and save it into the next slot.
    formats::ScenarioState live = std::move(loaded.value());
    live.setScenarioVariable(kHallEnteredVar, 10);
    live.setTagZoneEnabled(kFountainZone, true);
    live.setObjectSlot(0, 1, kKeyObject);
    formats::SavePose pose;
    pose.valid = true;
    pose.x = kGuidePoint.x;
    pose.z = kGuidePoint.z;
    pose.yaw = -90.0f;
    const Bytes state = live.serializeForSave(static_cast<short>(kHall), kHallScene, pose);
    const Bytes header(image.begin(), image.begin() + formats::kSaveHeaderSize);
    const Bytes thumbnail(formats::kSaveThumbnailSize, 0x5A);
    formats::SaveSlotImage slot;
    const std::string name = "Kael by the guide";
    std::copy(name.begin(), name.end(), slot.name.begin());
    slot.day = kSavedDay + 1;
    slot.timeOfDay = static_cast<std::uint32_t>(formats::gameTimeHourOffset(90000, 86400));
    slot.state = state;
    slot.thumbnail = thumbnail;
    ASSERT_TRUE(formats::writeSaveSlot(image, kSavedSlot + 1, header, slot));
    auto written = formats::writeSaveFile(path, image);
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));

    auto again = formats::readSaveFile(path);
    ASSERT_TRUE(again) << again.error().message;
    ASSERT_EQ(again.value(), image);
    auto second = formats::parseSaveSlot(slotRecord(again.value(), kSavedSlot + 1));
    ASSERT_TRUE(second);
    EXPECT_EQ(second.value().name, name);
    EXPECT_EQ(second.value().timeOfDay, 3600u);
    EXPECT_EQ(Bytes(second.value().state), state);
    auto secondState = formats::ScenarioState::fromBuffer(second.value().state);
    ASSERT_TRUE(secondState);
    EXPECT_EQ(secondState.value().getScenarioVariable(kHallEnteredVar).value(), 10);
    EXPECT_EQ(secondState.value().getScenarioFlag(kFountainZone).value(), 1);
    EXPECT_EQ(secondState.value().angleRaw(), 3072);
    // The first slot is untouched.
    EXPECT_TRUE(std::equal(slotRecord(again.value(), kSavedSlot).begin(), slotRecord(again.value(), kSavedSlot).end(),
                           slotRecord(install.file("IAM/GAMES"), kSavedSlot).begin()));

    // Rewriting what was read changes nothing.
    ASSERT_TRUE(formats::writeSaveFile(path, again.value()));
    EXPECT_EQ(testkit::readFileBytes(path), image);
}

}  // namespace
}  // namespace velmora
