// An area loads from a synthetic installation, the way the session and the frame loop drive
// it: records from the IAM containers, the decor model paced over engine steps, the area's
// and linked scene's bytecode started on the machine, and the scripts' world opcodes going
// through the world to the scene slots, the area transition and the game timer.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/global_record.h"
#include "formats/scx.h"
#include "formats/three_do.h"
#include "game/scene/area_transition.h"
#include "game/scene/async_files.h"
#include "game/scene/scene_slots.h"
#include "game/script/world.h"
#include "tests/support/scene_world_builder.h"
#include "tests/support/scx_builder.h"
#include "tests/support/tag_assembler.h"
#include "tests/support/temp_dir.h"
#include "tests/support/three_do_builder.h"

namespace velmora::game {
namespace {

using testkit::SceneRecordBuilder;
using testkit::TagAssembler;
using Log = std::vector<std::string>;

constexpr std::uint32_t kStep = 0x20000;  // bytes per engine step while an area loads

// The scene side of the loader as far as files go: the decor model is read through the
// paced reads at step 1, the scene script at step 2 (at once, as the pacing ends there).
class PacedSceneSide : public SceneHooks {
public:
    PacedSceneSide(const GameFiles& files, AsyncFiles& async, const int& pump) : files_(files), async_(async), pump_(pump) {}

    Log log;
    std::map<std::uint32_t, std::shared_ptr<formats::ThreeDoModel>> decors;
    std::map<std::uint32_t, std::int32_t> scriptNodes;
    Log errors;

    void loadAssets(std::int32_t step, std::int32_t, std::uint32_t area, const formats::Area& record,
                    const formats::Scene*) override {
        note("step " + std::to_string(step) + " area " + std::to_string(area));
        if (step == 1) {
            const std::string path = "MESHES/DECORS/" + record.decorName + ".3DO";
            async_.queueFile(path, [this, area, path] {
                auto bytes = files_.read(path);
                if (!bytes) return errors.push_back(bytes.error().message);
                auto model = formats::parseThreeDo(bytes.value());
                if (!model) return errors.push_back(model.error().message);
                decors[area] = std::make_shared<formats::ThreeDoModel>(std::move(model.value()));
            }, [this, path] { errors.push_back(path + " cancelled"); });
        } else if (step == 2) {
            async_.setChunkSize(0);
            if (record.scriptName.empty()) return;
            const std::string path = "SCPTDATA/" + record.scriptName + ".SCX";
            async_.queueFile(path, [this, area, path] {
                auto bytes = files_.read(path);
                if (!bytes) return errors.push_back(bytes.error().message);
                auto script = formats::parseScx(bytes.value());
                if (!script) return errors.push_back(script.error().message);
                scriptNodes[area] = script.value().nodeCount;
            }, [] {});
        }
    }
    bool assetsLoaded() override { return async_.complete(); }
    void setAsyncChunkSize(std::uint32_t mode) override { async_.setChunkSize(mode); }
    std::int32_t asyncFileType() override { return async_.fileType; }
    void areaSettingsApplied(std::int32_t, const formats::Area&) override { note("step 9"); }
    void addSceneToActiveList(std::int32_t area) override { note("show " + std::to_string(area)); }
    void removeSceneFromActiveList(std::int32_t area) override { note("hide " + std::to_string(area)); }
    void playAreaMusic(std::int16_t music, std::int32_t mode) override {
        note("music " + std::to_string(music) + " " + std::to_string(mode));
    }

private:
    void note(std::string line) { log.push_back("pump " + std::to_string(pump_) + ": " + line); }

    const GameFiles& files_;
    AsyncFiles& async_;
    const int& pump_;
};

class ZoneListener : public World::Listener {
public:
    int zonesChanged_ = 0;
    void zonesChanged() override { ++zonesChanged_; }
    void cameraCut(const CameraCut&) override {}
    void cameraShake(float, int) override {}
    bool presentation(std::uint16_t, std::span<const std::int32_t>, const vm::TagContext&) override { return true; }
    void startPersoAnimation(std::uint32_t, int) override {}
    bool showI2DBitmap(int, int, int, int) override { return true; }
    bool insertBestTime(int, int, int) override { return true; }
};

std::vector<std::uint8_t> decorOfSize(const std::string& nodeName, std::size_t size) {
    testkit::ThreeDoSpec spec;
    testkit::ThreeDoSpec::Node node;
    node.id = 7;
    node.name = nodeName;
    spec.nodes.push_back(node);
    spec.topNodeId = 7;
    auto bytes = testkit::buildThreeDo(spec);
    if (bytes.size() < size) bytes.resize(size, 0);
    return bytes;
}

// The installation: IAM/START with area 0 linked to scene 0, IAM/GLOBAL, IAM/AREA with the
// hall (area 0) and the yard (area 1), IAM/SCENE, both decors and the hall's scene script.
void writeInstallation(const testkit::TempDir& dir) {
    formats::ScenarioState start = testkit::liveState(8);
    start.setAreaScene(0, 0);
    const auto block = start.bytes();
    dir.write("IAM/START", std::vector<std::uint8_t>(block.begin(), block.begin() + formats::ScenarioState::kStartFileSize));

    testkit::ByteWriter global;
    global.zeros(80);
    for (int t = 0; t < 4; ++t) global.patchU32(8 + 4 * t, 80);
    dir.write("IAM/GLOBAL", global.take());

    SceneRecordBuilder hall = SceneRecordBuilder::area();
    testkit::AreaNames hallNames;
    hallNames.decor = "HALL";
    hallNames.script = "HALL";
    testkit::withNames(hall, hallNames);
    TagAssembler hallScript;
    hallScript.op("SetTagVariableShort", 1, 10)
        .op("EnableTagZone", 3)
        .op("PlayTagMusic", 3, 1, 0)
        .op("SetTagTimerLimitSeconds", 1)
        .op("SetTagGameTimerFlags", 0x0C)
        .op("ReactivateTagGameTimer")
        .op("EndTagScriptBlock");
    hall.entryScript(hall.payload(hallScript.bytes()));
    // Event 5 moves the player to the yard.
    TagAssembler toYard;
    toYard.op("HandleAreasTag", 1, -1, -1)
        .op("SetTagVariableShort", 4, 40)
        .op("StartTagAreaTransition", -1)
        .op("EndTagScriptBlock");
    hall.row(7, testkit::addressRow(hall.payload(toYard.bytes()), 5));

    SceneRecordBuilder yard = SceneRecordBuilder::area();
    testkit::AreaNames yardNames;
    yardNames.decor = "YARD";
    testkit::withNames(yard, yardNames);
    TagAssembler yardScript;
    yardScript.op("SetTagVariableShort", 3, 30).op("EndTagScriptBlock");
    yard.entryScript(yard.payload(yardScript.bytes()));
    dir.write("IAM/AREA", testkit::iamContainer({hall.build(), yard.build()}));

    SceneRecordBuilder scene = SceneRecordBuilder::scene();
    TagAssembler sceneScript;
    sceneScript.op("SetTagVariableShort", 2, 20).op("EndTagScriptBlock");
    scene.entryScript(scene.payload(sceneScript.bytes()));
    dir.write("IAM/SCENE", testkit::iamContainer({scene.build()}));

    dir.write("MESHES/DECORS/HALL.3DO", decorOfSize("floor", 2 * kStep + 1));
    dir.write("MESHES/DECORS/YARD.3DO", decorOfSize("grass", kStep + 1));
    dir.write("SCPTDATA/HALL.SCX", testkit::ScxBuilder().nodeTable(3).build());
}

formats::ScenarioState readStart(const GameFiles& files) {
    auto bytes = files.read("IAM/START");
    auto state = formats::ScenarioState::fromStartFile(bytes.value());
    return std::move(state.value());
}

class InstallationTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    GameFiles files{dir.path()};
    int pump = 0;
    AsyncFiles async;
    PacedSceneSide side{files, async, pump};
    std::unique_ptr<World> world;
    std::unique_ptr<vm::TagVm> machine;
    std::unique_ptr<GameSceneSource> source;
    std::unique_ptr<SceneSlots> slots;
    std::unique_ptr<AreaTransition> transition;
    ZoneListener listener;
    std::uint32_t gameClock = 0;
    Log frameErrors;
    int timerRunOuts = 0;

    void SetUp() override {
        writeInstallation(dir);
        ASSERT_TRUE(formats::parseGlobal(files.read("IAM/GLOBAL").value()));
        world = std::make_unique<World>(readStart(files));
        machine = std::make_unique<vm::TagVm>(*world);
        source = std::make_unique<GameSceneSource>(files);
        slots = std::make_unique<SceneSlots>(*source, world->state, *machine, &side);
        transition = std::make_unique<AreaTransition>(*machine, *slots);
        world->slots = slots.get();
        world->transition = transition.get();
        world->listener = &listener;
        world->timerClock = [this] { return gameClock; };
        async.sizeOf = [this](const std::string& name) -> std::uint32_t {
            auto path = files.resolve(name);
            std::error_code error;
            const auto size = path ? std::filesystem::file_size(path.value(), error) : 0;
            return error ? 0 : static_cast<std::uint32_t>(size);
        };
    }

    // One engine step: the scenario (contexts, then the transition's end of frame), the
    // paced reads, the clocks and the game timer.
    void frame(bool pumpFirstArea, bool& firstLoaded) {
        ++pump;
        if (pumpFirstArea && !firstLoaded) {
            auto loaded = slots->loadSlotAsync(0);
            ASSERT_TRUE(loaded) << loaded.error().message;
            firstLoaded = loaded.value();
        }
        for (std::size_t i = 0; i < vm::kTagPoolSize; ++i) {
            if (vm::TagContext* c = machine->slot(i)) {
                machine->advance(*c);
                if (vm::TagContext* still = machine->slot(i)) {
                    auto run = machine->run(*still, vm::kTagBudget);
                    if (!run) frameErrors.push_back(run.error().message);
                }
            }
        }
        auto end = transition->endOfFrame();
        if (!end) frameErrors.push_back(end.error().message);
        async.loadDuringFrame();
        world->clockNow += 33;
        gameClock += 100;
        if (world->timer.frame(gameClock).expired) ++timerRunOuts;
    }

    int variable(int index) { return world->state.getScenarioVariable(index).value(); }

    // The session's start of a game: the first area into slot 0, pumped every step.
    void startInHall(bool& loaded) {
        auto first = slots->loadArea(0, 0);
        ASSERT_TRUE(first) << first.error().message;
        side.setAsyncChunkSize(1);
        for (int i = 0; i < 6; ++i) frame(true, loaded);
        ASSERT_TRUE(loaded);
    }
};

TEST_F(InstallationTest, AnAreaLoadsInNineStepsOverSeveralEngineSteps) {
    bool loaded = false;
    startInHall(loaded);

    // The decor needs three steps of reading; the rest follows in one pump.
    Log expected{"pump 1: step 1 area 0"};
    for (int step = 2; step <= 8; ++step) expected.push_back("pump 4: step " + std::to_string(step) + " area 0");
    expected.insert(expected.end(), {"pump 4: step 9", "pump 4: music 3 1"});
    EXPECT_EQ(side.log, expected);
    EXPECT_TRUE(side.errors.empty()) << side.errors.front();
    EXPECT_TRUE(frameErrors.empty()) << frameErrors.front();
    ASSERT_TRUE(side.decors.count(0));
    EXPECT_EQ(side.decors[0]->nodes.size(), 1u);
    EXPECT_EQ(side.scriptNodes[0], 3);

    // The area's and the linked scene's bytecode ran in the step that finished the load.
    EXPECT_EQ(slots->activeArea, 0);
    EXPECT_EQ(slots->slots[0].sceneId, 0);
    EXPECT_EQ(variable(1), 10);
    EXPECT_EQ(variable(2), 20);
    EXPECT_EQ(world->state.getScenarioFlag(3).value(), 1);
    EXPECT_EQ(listener.zonesChanged_, 1);
    EXPECT_EQ(slots->currentMusic, 3);

    // The script's one-second countdown runs out once.
    for (int i = 0; i < 30; ++i) frame(false, loaded);
    EXPECT_EQ(timerRunOuts, 1);
    EXPECT_NE(world->timer.flags & GameTimer::kRunOut, 0);
}

TEST_F(InstallationTest, AScriptSwitchesToTheNextArea) {
    bool loaded = false;
    startInHall(loaded);
    side.log.clear();
    ASSERT_TRUE(slots->addZone(5, 0, 0));

    for (int i = 0; i < 6; ++i) frame(false, loaded);
    // Started at pump 7; the yard's decor reads for two steps; the script goes on once
    // the yard is shown, and drops the hall from view.
    const Log expected{"pump 7: step 1 area 1",  "pump 9: step 2 area 1", "pump 9: step 3 area 1",
                       "pump 9: step 4 area 1",  "pump 9: step 5 area 1", "pump 9: step 6 area 1",
                       "pump 9: step 7 area 1",  "pump 9: step 8 area 1", "pump 9: step 9",
                       "pump 9: show 1",        "pump 10: hide 1"};
    EXPECT_EQ(side.log, expected);
    EXPECT_TRUE(frameErrors.empty()) << frameErrors.front();
    EXPECT_EQ(slots->slots[1].areaId, 1);
    EXPECT_EQ(variable(3), 30);
    EXPECT_EQ(variable(4), 40);
    EXPECT_EQ(machine->transition.state, AreaTransition::State::None);
    EXPECT_EQ(machine->areaSwitchSlot, -1);
}

TEST_F(InstallationTest, ASwitchThatTakesTooLongLetsItsScriptGo) {
    bool loaded = false;
    startInHall(loaded);
    ASSERT_TRUE(slots->addZone(5, 0, 0));
    frame(false, loaded);  // the switch starts; the script waits
    EXPECT_EQ(machine->transition.state, AreaTransition::State::Loading);
    EXPECT_EQ(variable(4), 0);

    world->clockNow += 60001;
    frame(false, loaded);  // timed out: the script runs on while the yard still loads
    EXPECT_EQ(variable(4), 40);
    EXPECT_EQ(machine->transition.state, AreaTransition::State::None);
    EXPECT_EQ(slots->loadStep, 2);

    // The script has ended and freed itself; the area switch it held is gone with it.
    for (int i = 0; i < 4; ++i) frame(false, loaded);
    EXPECT_TRUE(frameErrors.empty()) << frameErrors.front();
    EXPECT_EQ(machine->areaSwitchSlot, -1);
    EXPECT_EQ(slots->loadStep, 0);
    EXPECT_EQ(variable(3), 30);
}

}  // namespace
}  // namespace velmora::game
