/*
 * Exercises SceneSlots, which holds area and linked-scene records in two slots, pumps their staged
 * asset loading, starts their entry and event scripts on a tag VM, and answers lookups across the
 * loaded records. Each fixture builds records in a memory source and loads them through loadArea
 * followed by loadSlotAsync pumps. It then checks the ordered hook calls, the live VM contexts and
 * the scenario variables the scripts write. The world points back to the slots so running scripts
 * can call into them. A final test reads records from IAM containers on disk through
 * GameSceneSource.
 */
#include "game/scene/scene_slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/script/world.h"
#include "tests/support/scene_world_builder.h"
#include "tests/support/tag_assembler.h"
#include "tests/support/temp_dir.h"

namespace velmora::game {
namespace {

using testkit::AreaNames;
using testkit::SceneRecordBuilder;
using testkit::TagAssembler;
using Calls = std::vector<std::string>;

// Builds names that differ from the defaults only in the music number, so the switch cases can
// vary it alone.
AreaNames withMusic(std::int16_t music) {
    AreaNames names;
    names.music = music;
    return names;
}

// Builds names with only a sky set; a named sky changes which hooks a slot switch calls.
AreaNames withSky(std::string sky) {
    AreaNames names;
    names.sky = std::move(sky);
    return names;
}

// Assembles a two-op script that writes value into the scenario variable and ends; every entry
// script in these tests uses this body.
std::vector<std::uint8_t> setVariable(int variable, int value) {
    TagAssembler a;
    a.op("SetTagVariableShort", variable, value).op("EndTagScriptBlock");
    return a.bytes();
}

// Members are built in declaration order: the VM needs the world, and SceneSlots needs the source,
// the state, the VM and the hooks, so a member moved above what it uses would be built from
// unconstructed objects.
class SceneSlotsTest : public ::testing::Test {
protected:
    World world{testkit::liveState()};
    vm::TagVm vm{world};
    testkit::MemorySceneSource source;
    testkit::RecordingSceneHooks hooks;
    SceneSlots slots{source, world.state, vm, &hooks};

    // Scripts reach the slots through the world, which LoadTagLinkedScene and UnloadTagLinkedScene
    // depend on in the self-replacing scene test.
    void SetUp() override { world.slots = &slots; }

    // An area whose entry script stores `marker` in variable `id % 60`.
    SceneRecordBuilder areaBuilder(std::uint32_t id, const AreaNames& names = {}, int marker = 1) {
        SceneRecordBuilder b = SceneRecordBuilder::area();
        testkit::withNames(b, names);
        // Area 3 writes variable 3 and scene 7 writes variable 7, so a test can tell which entry
        // script ran; ids 60 apart would write the same variable.
        b.entryScript(b.payload(setVariable(static_cast<int>(id % 60), marker)));
        return b;
    }
    void addArea(std::uint32_t id, const AreaNames& names = {}, int marker = 1) {
        source.areas[id] = areaBuilder(id, names, marker).build();
    }
    SceneRecordBuilder sceneBuilder(std::int32_t id, int marker = 1) {
        SceneRecordBuilder b = SceneRecordBuilder::scene();
        b.entryScript(b.payload(setVariable(id % 60, marker)));
        return b;
    }
    void addScene(std::int32_t id, int marker = 1) { source.scenes[id] = sceneBuilder(id, marker).build(); }

    // Stores area -> scene in the world state; loading reads this link to decide whether a slot
    // also loads a scene.
    void link(int area, int scene) { world.state.setAreaScene(area, static_cast<short>(scene)); }

    // Counts occupied pool entries whoever created them, so tests compare against a baseline
    // instead of assuming an empty pool.
    std::size_t liveContexts() const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < vm::kTagPoolSize; ++i) n += vm.slot(i) != nullptr ? 1 : 0;
        return n;
    }

    // One scenario step over the whole pool.
    void runContexts() {
        // advance can free the context, so the entry is read again and run is skipped when advance
        // emptied it.
        for (std::size_t i = 0; i < vm::kTagPoolSize; ++i) {
            if (vm::TagContext* c = vm.slot(i)) {
                vm.advance(*c);
                if (vm::TagContext* still = vm.slot(i)) {
                    ASSERT_TRUE(vm.run(*still, vm::kTagBudget));
                }
            }
        }
    }

    // Reads the stored value; the tests use it to see which script ran and with which marker.
    int variable(int index) { return world.state.getScenarioVariable(index).value(); }

    // Requires a single pump to finish every step, which holds only while the hooks report assets
    // loaded, as they do unless a test clears hooks.loaded.
    void load(std::uint32_t id, std::int32_t slot) {
        auto loaded = slots.loadArea(id, slot);
        ASSERT_TRUE(loaded) << loaded.error().message;
        auto pumped = slots.loadSlotAsync(slot);
        ASSERT_TRUE(pumped) << pumped.error().message;
        ASSERT_TRUE(pumped.value());
    }
};

// A pump on an empty slot succeeds but reports not done; once a slot has finished loading, later
// pumps with nothing pending report done.
TEST_F(SceneSlotsTest, PumpOnAFreeSlotOrWithNothingPending) {
    auto free = slots.loadSlotAsync(0);
    ASSERT_TRUE(free);
    EXPECT_FALSE(free.value());

    addArea(3);
    load(3, 0);
    auto idle = slots.loadSlotAsync(0);
    ASSERT_TRUE(idle);
    EXPECT_TRUE(idle.value());
}

TEST_F(SceneSlotsTest, OnePumpRunsAllNineStepsWhenTheSceneSideIsReady) {
    addArea(3);
    addScene(7);
    link(3, 7);
    auto loaded = slots.loadArea(3, 0);
    ASSERT_TRUE(loaded);
    // loadArea only starts the load: it reports not done, sets loadStep to 1 and already calls
    // shopStockLoaded.
    EXPECT_FALSE(loaded.value());
    EXPECT_EQ(slots.loadStep, 1);
    EXPECT_EQ(hooks.calls, Calls{"shopStockLoaded"});
    hooks.clear();

    auto pumped = slots.loadSlotAsync(0);
    ASSERT_TRUE(pumped);
    EXPECT_TRUE(pumped.value());
    Calls expected;
    // With the scene side ready one pump walks steps 1 to 8, then applies settings and announces
    // zones; "with scene" appears because area 3 links scene 7.
    for (int step = 1; step <= 8; ++step) expected.push_back("loadAssets " + std::to_string(step) + " slot 0 area 3 with scene");
    expected.push_back("areaSettingsApplied 0");
    expected.push_back("zonesChanged 0");
    EXPECT_EQ(hooks.calls, expected);
    // loadStep 0 marks the slot idle again.
    EXPECT_EQ(slots.loadStep, 0);
    EXPECT_EQ(slots.activeArea, 3);  // the first area loaded becomes the active one

    ASSERT_NE(slots.areaContext(0), nullptr);
    ASSERT_NE(slots.sceneContext(0), nullptr);
    EXPECT_EQ(slots.areaContext(0)->params[0], 1);
    // One step runs both entry scripts: area 3 writes variable 3 and scene 7 writes variable 7,
    // each with marker 1.
    runContexts();
    EXPECT_EQ(variable(3), 1);
    EXPECT_EQ(variable(7), 1);
}

TEST_F(SceneSlotsTest, LaterStepsWaitForTheSceneSide) {
    addArea(3);
    ASSERT_TRUE(slots.loadArea(3, 0));
    hooks.clear();
    // With assets reported not loaded, step 1 is issued once and the pump then waits at step 2
    // without creating contexts.
    hooks.loaded = false;
    for (int pump = 0; pump < 3; ++pump) {
        auto pumped = slots.loadSlotAsync(0);
        ASSERT_TRUE(pumped);
        EXPECT_FALSE(pumped.value());
    }
    EXPECT_EQ(hooks.calls, Calls{"loadAssets 1 slot 0 area 3"});
    EXPECT_EQ(slots.loadStep, 2);
    EXPECT_EQ(liveContexts(), 0u);

    hooks.loaded = true;
    auto pumped = slots.loadSlotAsync(0);
    ASSERT_TRUE(pumped);
    EXPECT_TRUE(pumped.value());
    // Once ready the pump resumes: the earlier call, the seven remaining asset steps and the
    // settings and zones hooks make ten; only the area context exists because no scene is linked.
    EXPECT_EQ(hooks.calls.size(), 1u + 7u + 2u);
    EXPECT_EQ(liveContexts(), 1u);
}

TEST_F(SceneSlotsTest, UnknownStepFails) {
    addArea(3);
    ASSERT_TRUE(slots.loadArea(3, 0));
    // A step outside the pump's known range makes it fail and name that step.
    slots.loadStep = 10;
    auto pumped = slots.loadSlotAsync(0);
    ASSERT_FALSE(pumped);
    EXPECT_EQ(pumped.error().message, "Scene slots: unknown LoadSceneSlotAsync step 10");
}

TEST_F(SceneSlotsTest, FailedStartIsRetriedWithoutLeavingContextsBehind) {
    addArea(3);
    addScene(7);
    link(3, 7);
    TagAssembler end;
    end.op("EndTagScriptBlock");
    const auto code = std::make_shared<std::vector<std::uint8_t>>(end.bytes());
    std::vector<vm::TagContext*> fillers;
    // Fills all but one pool entry; starting the area and its linked scene needs two, so the pump
    // fails at step 9.
    for (std::size_t i = 0; i + 1 < vm::kTagPoolSize; ++i) fillers.push_back(vm.createContext(5, *code, 0, 0, 0, code));

    ASSERT_TRUE(slots.loadArea(3, 0));
    auto pumped = slots.loadSlotAsync(0);
    ASSERT_FALSE(pumped);
    EXPECT_EQ(pumped.error().message, "Scene slots: tag context pool full");
    EXPECT_EQ(slots.loadStep, 9);
    // The area context created before the failure is freed again, so a retry neither leaks nor
    // doubles it.
    EXPECT_EQ(liveContexts(), vm::kTagPoolSize - 1);  // the area context did not stay
    EXPECT_EQ(slots.areaContext(0), nullptr);

    // Freeing one filler leaves two free entries; the retry resumes at step 9 and repeats only the
    // final hooks, not the asset steps.
    vm.freeContext(fillers[0]);
    hooks.clear();
    pumped = slots.loadSlotAsync(0);
    ASSERT_TRUE(pumped) << pumped.error().message;
    EXPECT_TRUE(pumped.value());
    EXPECT_EQ(hooks.calls, (Calls{"areaSettingsApplied 0", "zonesChanged 0"}));
    EXPECT_NE(slots.areaContext(0), nullptr);
    EXPECT_NE(slots.sceneContext(0), nullptr);
}

TEST_F(SceneSlotsTest, EventScripts) {
    // Scene 7's table is searched before the area's: event 2 runs the scene's script.
    SceneRecordBuilder scene = sceneBuilder(7);
    TagAssembler sceneEvent;
    sceneEvent.op("SetTagVariableShort", 10, TagAssembler::local(0)).op("EndTagScriptBlock");
    // Scene 7 answers event 2 with a script copying local 0 into variable 10.
    scene.row(7, testkit::addressRow(scene.payload(sceneEvent.bytes()), 2));
    source.scenes[7] = scene.build();

    SceneRecordBuilder area = areaBuilder(3);
    TagAssembler areaEvent;
    areaEvent.op("SetTagVariableShort", 11, TagAssembler::local(0)).op("EndTagScriptBlock");
    const std::uint32_t at = area.payload(areaEvent.bytes());
    // The area answers events 2, 0, 25 and 30 with one shared script copying local 0 into variable
    // 11, so variable 11 shows when an area row was used.
    for (std::int16_t event : {2, 0, 25, 30}) area.row(7, testkit::addressRow(at, event));
    source.areas[3] = area.build();
    link(3, 7);
    load(3, 0);
    runContexts();
    const std::size_t base = liveContexts();

    // Slot 2, negative and large slot numbers are refused before any lookup.
    for (std::int32_t slot : {2, -1, 100}) {
        auto refused = slots.addZone(2, slot, 0);
        ASSERT_FALSE(refused) << slot;
        EXPECT_EQ(refused.error().message, "Scene slots: invalid scene slot");
    }
    // An event no table answers and an empty slot both succeed without creating a context.
    ASSERT_TRUE(slots.addZone(99, 0, 0));
    EXPECT_EQ(liveContexts(), base);
    ASSERT_TRUE(slots.addZone(2, 1, 0));  // nothing loaded in slot 1
    EXPECT_EQ(liveContexts(), base);

    // Event 25 runs at once and leaves nothing behind; its local 0 is an inventory item.
    ASSERT_TRUE(slots.addZone(25, 0, 3));
    // The third argument 3 arrives as local 0 value 203, and the area script has already finished
    // when addZone returns.
    EXPECT_EQ(variable(11), 203);
    EXPECT_EQ(liveContexts(), base);

    // Other events run once from the next step, then free themselves.
    ASSERT_TRUE(slots.addZone(2, 0, 4));
    ASSERT_EQ(liveContexts(), base + 1);
    vm::TagContext* queued = nullptr;
    for (std::size_t i = 0; i < vm::kTagPoolSize; ++i) {
        if (vm::TagContext* c = vm.slot(i); c != nullptr && c->hasLocals) queued = c;
    }
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued->zoneTag, 2);
    // The third argument 4 becomes local 0 value 104; the two params are 1 and that argument.
    EXPECT_EQ(queued->locals, (std::array<std::int16_t, 3>{104, 0, 0}));
    EXPECT_EQ(queued->paramCount, 2);
    EXPECT_EQ(queued->params[0], 1);
    EXPECT_EQ(queued->params[1], 4);
    // The first step runs the script and the second frees the context, bringing the count back to
    // the baseline.
    runContexts();
    EXPECT_EQ(variable(10), 104);
    runContexts();
    EXPECT_EQ(liveContexts(), base);

    // Event 0 is placed in the VM's dedicated zone script entry; argument 1 gives local 0 value
    // 101.
    ASSERT_TRUE(slots.addZone(0, 0, 1));
    ASSERT_NE(vm.slot(vm.zoneScriptSlot), nullptr);
    EXPECT_EQ(vm.slot(vm.zoneScriptSlot)->locals[0], 101);
    // Event 30's context gets local 0 of zero even with argument 1.
    ASSERT_TRUE(slots.addZone(30, 0, 1));
    for (std::size_t i = 0; i < vm::kTagPoolSize; ++i) {
        if (vm::TagContext* c = vm.slot(i); c != nullptr && c->zoneTag == 30) {
            EXPECT_EQ(c->locals[0], 0);
        }
    }
}

TEST_F(SceneSlotsTest, SwitchActiveSlotAndItsMusic) {
    addArea(3, withMusic(0));
    load(3, 0);
    hooks.clear();
    // Switching to an area held by no slot returns false, still records the area as active, keeps
    // the active slot and calls no hooks.
    EXPECT_FALSE(slots.switchActiveSlot(9));
    EXPECT_EQ(slots.activeArea, 9);
    EXPECT_EQ(slots.activeSlot, 0);
    EXPECT_TRUE(hooks.calls.empty());

    struct Case {
        std::int16_t music;
        std::int32_t current;
        bool plays;
    };
    // Each case is {music, current, plays}: music 0 never plays, music equal to the current number
    // is not replayed, and a different number plays.
    const Case cases[] = {{0, 5, false}, {5, 5, false}, {6, 5, true}};
    for (const Case& c : cases) {
        addArea(4, withMusic(c.music));
        slots.release(1);
        // activeSlot is 0 here, so area 4 goes into slot 1 and the switch below flips the active
        // slot to 1.
        ASSERT_TRUE(slots.switchAreaSlot(1 - slots.activeSlot, 4));
        slots.currentMusic = c.current;
        hooks.clear();
        const std::int32_t before = slots.activeSlot;
        EXPECT_TRUE(slots.switchActiveSlot(4));
        EXPECT_EQ(slots.activeSlot, 1 - before);
        Calls expected{"flipActiveSceneOrder", "zonesChanged " + std::to_string(slots.activeSlot)};
        if (c.plays) {
            // Playing is wrapped in chunk size 2 and a reset to 0, and the played number becomes
            // currentMusic.
            expected.insert(expected.end(), {"setAsyncChunkSize 2", "playAreaMusic " + std::to_string(c.music) + " 1",
                                             "setAsyncChunkSize 0"});
        }
        expected.push_back("activeAreaObjectListChanged");
        EXPECT_EQ(hooks.calls, expected) << c.music;
        EXPECT_EQ(slots.currentMusic, c.plays ? c.music : c.current);
        // Back to area 3 active in slot 0 for the next case.
        slots.activeSlot = 0;
        slots.release(1);
    }
}

TEST_F(SceneSlotsTest, SwitchAreaSlotReplacesTheSlotContent) {
    addArea(3);
    addArea(4);
    addArea(5, withSky("SKY"));
    load(3, 0);
    hooks.clear();

    ASSERT_TRUE(slots.switchAreaSlot(1, 4));
    // Loading into an empty slot announces zones, sets chunk size 1, runs all eight asset steps,
    // applies settings, announces zones again and releases the area scene.
    Calls expected{"zonesChanged 1", "setAsyncChunkSize 1"};
    for (int step = 1; step <= 8; ++step) expected.push_back("loadAssets " + std::to_string(step) + " slot 1 area 4");
    expected.insert(expected.end(), {"areaSettingsApplied 1", "zonesChanged 1", "releaseAreaScene"});
    EXPECT_EQ(hooks.calls, expected);
    ASSERT_NE(slots.areaContext(1), nullptr);
    EXPECT_EQ(slots.areaContext(1)->sceneSlot, 1);

    hooks.clear();
    // Switching a slot to the area it already holds only refreshes that area's colors.
    ASSERT_TRUE(slots.switchAreaSlot(1, 4));
    EXPECT_EQ(hooks.calls, Calls{"areaColorsRefreshed 4"});

    // Another area: the old one's contexts go, its content is unloaded, no sky release
    // once an area names a sky.
    const vm::TagHandle old = slots.slots[1].areaContext;
    hooks.clear();
    ASSERT_TRUE(slots.switchAreaSlot(1, 5));
    // The handle taken before the switch no longer belongs to the VM, and the old area's whole
    // content is unloaded first with scene -1, since area 4 links none.
    EXPECT_FALSE(vm.owns(old));
    EXPECT_EQ(hooks.calls.front(), "unloadSlotContent 4 -1 whole");
    // Area 5 names a sky, so the call list ends with zonesChanged instead of releaseAreaScene.
    EXPECT_EQ(hooks.calls.back(), "zonesChanged 1");
    EXPECT_EQ(slots.slots[1].areaId, 5);

    auto missing = slots.switchAreaSlot(1, 6);
    ASSERT_FALSE(missing);
    // A missing area fails with the source's message and leaves the slot empty with area id -1.
    EXPECT_EQ(missing.error().message, "Memory: no area 6");
    EXPECT_EQ(slots.slots[1].areaId, -1);
}

TEST_F(SceneSlotsTest, LinkedScenesOfAreasNotLoadedAreOnlyRecorded) {
    addScene(8);
    // Area 12 is in no slot, so only the link is stored; zones are announced for slot 0 and the
    // source is never read.
    ASSERT_TRUE(slots.loadLinkedScene(12, 8));
    EXPECT_EQ(world.state.getAreaScene(12).value(), 8);
    EXPECT_EQ(hooks.calls, Calls{"zonesChanged 0"});
    EXPECT_EQ(source.sceneReads, 0);

    // Area ids beyond the link table are rejected.
    auto outside = slots.loadLinkedScene(5000, 8);
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().message, "Scene slots: area 5000 outside the area -> linked scene table");
}

TEST_F(SceneSlotsTest, LoadingALinkedSceneReplacesItsContext) {
    addArea(3);
    addScene(7);
    // Scene 8's entry script writes marker 2 to variable 8, telling it apart from scene 7's.
    addScene(8, 2);
    link(3, 7);
    load(3, 0);
    runContexts();
    const vm::TagHandle oldScene = slots.slots[0].sceneContext;
    hooks.clear();

    ASSERT_TRUE(slots.loadLinkedScene(3, 8));
    // Scene 7's content is unloaded before scene 8 loads; its context is freed, and both the slot
    // and the stored link then name scene 8.
    EXPECT_EQ(hooks.calls, (Calls{"unloadSlotContent 3 7 scene", "linkedSceneLoaded 3 8", "zonesChanged 0"}));
    EXPECT_FALSE(vm.owns(oldScene));
    EXPECT_EQ(slots.slots[0].sceneId, 8);
    EXPECT_EQ(world.state.getAreaScene(3).value(), 8);
    runContexts();
    EXPECT_EQ(variable(8), 2);
}

TEST_F(SceneSlotsTest, ASceneScriptReplacingItsOwnSceneFinishesItsEntry) {
    addArea(3);
    SceneRecordBuilder scene = SceneRecordBuilder::scene();
    TagAssembler own;
    // The entry script replaces its own scene, writes variable 20, unloads the link and then
    // writes variable 21.
    own.op("LoadTagLinkedScene", 3, 8)
        .op("SetTagVariableShort", 20, 1)
        .op("UnloadTagLinkedScene", 3)
        .op("SetTagVariableShort", 21, 1)
        .op("EndTagScriptBlock");
    scene.entryScript(scene.payload(own.bytes()));
    source.scenes[7] = scene.build();
    addScene(8, 2);
    link(3, 7);
    load(3, 0);

    vm::TagContext* running = slots.sceneContext(0);
    ASSERT_NE(running, nullptr);
    const vm::TagHandle handle = running->handle();
    runContexts();
    // The old scene's script ran on over its dropped record, and the unload marked it.
    EXPECT_EQ(variable(20), 1);
    EXPECT_EQ(variable(21), 1);
    // After the unload, the link, the slot's scene id and its scene context are all cleared.
    EXPECT_EQ(world.state.getAreaScene(3).value(), -1);
    EXPECT_EQ(slots.slots[0].sceneId, -1);
    EXPECT_EQ(slots.sceneContext(0), nullptr);  // scene 8's context went with the unload
    // It frees itself at its next step.
    ASSERT_TRUE(vm.owns(handle));
    // The running context stays in the pool marked ReleaseSceneSlot instead of being freed
    // mid-run, and the next advance frees it.
    EXPECT_NE(vm.find(handle)->flags & vm::TagContextFlag::ReleaseSceneSlot, 0);
    runContexts();
    EXPECT_FALSE(vm.owns(handle));
}

TEST_F(SceneSlotsTest, UnloadingMarksTheCallerOfThatSlot) {
    addArea(3);
    addScene(7);
    link(3, 7);
    load(3, 0);
    const vm::TagHandle sceneContext = slots.slots[0].sceneContext;
    TagAssembler end;
    end.op("EndTagScriptBlock");
    const auto code = std::make_shared<std::vector<std::uint8_t>>(end.bytes());
    // Two bare contexts stand in for scripts calling the unload; they differ only in the first
    // argument, 0 and 1.
    vm::TagContext* caller = vm.createContext(0, *code, 0, 0, 0, code);
    vm::TagContext* other = vm.createContext(1, *code, 0, 0, 0, code);
    hooks.clear();

    ASSERT_TRUE(slots.unloadLinkedScene(3, *caller));
    EXPECT_FALSE(vm.owns(sceneContext));
    EXPECT_EQ(hooks.calls, (Calls{"unloadSlotContent 3 7 scene", "zonesChanged 0"}));
    // The unload frees slot 0's scene context and sets exactly ReleaseSceneSlot on the caller
    // created with 0.
    EXPECT_EQ(caller->flags, vm::TagContextFlag::ReleaseSceneSlot);
    EXPECT_EQ(world.state.getAreaScene(3).value(), -1);

    // Restores the link and the slot's scene id by hand so the unload can run again with the other
    // context.
    link(3, 7);
    slots.slots[0].sceneId = 7;
    ASSERT_TRUE(slots.unloadLinkedScene(3, *other));
    // The context created with 1 is left unmarked.
    EXPECT_EQ(other->flags, 0);
}

TEST_F(SceneSlotsTest, LookupsGoSlotZeroFirstAndAreaBeforeScene) {
    SceneRecordBuilder a3 = areaBuilder(3);
    a3.row(0, testkit::spawnRow(11, 500)).row(1, testkit::placementRow(4, 900, 2)).row(2, testkit::zoneRow(60));
    a3.row(6, testkit::cameraRowWith(40, 1)).row(5, testkit::shortKeyRow(70));
    source.areas[3] = a3.build();
    SceneRecordBuilder s7 = sceneBuilder(7);
    s7.row(0, testkit::spawnRow(12, 500)).row(0, testkit::spawnRow(13, 501)).row(2, testkit::zoneRow(61));
    s7.row(6, testkit::cameraRowWith(40, 2)).row(6, testkit::cameraRowWith(41, 3)).row(5, testkit::shortKeyRow(71));
    s7.row(1, testkit::placementRow(5, 901, 3));
    source.scenes[7] = s7.build();
    SceneRecordBuilder a4 = areaBuilder(4);
    a4.row(2, testkit::zoneRow(60)).row(6, testkit::cameraRowWith(41, 4)).row(5, testkit::shortKeyRow(71));
    source.areas[4] = a4.build();
    link(3, 7);
    load(3, 0);
    load(4, 1);

    // Camera 40 is in area 3 (mode 1) and scene 7 (mode 2), and the area wins; camera 41 is in
    // scene 7 (mode 3) and slot 1's area 4 (mode 4), and slot 0 wins.
    EXPECT_EQ(slots.findCameraEntity(40)->mode, 1);
    EXPECT_EQ(slots.findCameraEntity(41)->mode, 3);
    EXPECT_EQ(slots.findCameraEntity(42), nullptr);
    auto zone = slots.findZoneByTag(60);
    ASSERT_TRUE(zone);
    // Zone 60 is in both areas and slot 0's area table, numbered 0, answers; zone 61 exists only
    // in scene 7 and is reported as table 1.
    EXPECT_EQ(zone->slot, 0);
    EXPECT_EQ(zone->table, 0);
    zone = slots.findZoneByTag(61);
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->table, 1);
    EXPECT_EQ(zone->zone->tag, 61);
    EXPECT_FALSE(slots.findZoneByTag(62));
    // Short keys only from the areas.
    EXPECT_NE(slots.findShortKey(70), nullptr);
    ASSERT_NE(slots.findShortKey(71), nullptr);
    // Short key 71 is in scene 7 and area 4; scenes are skipped, so slot 1's area entry is
    // returned.
    EXPECT_EQ(slots.findShortKey(71), &slots.slots[1].area->shortKeys[0]);

    // Spawn 500 is in area 3 (11) and scene 7 (12), and the area wins; spawn 501 is only in the
    // scene's second row (13).
    EXPECT_EQ(slots.findSpawn(0, 500)->slot, 11);
    EXPECT_EQ(slots.findSpawn(0, 501)->slot, 13);
    // Slot 1's area has no spawns, and slots 2 and -1 yield null.
    EXPECT_EQ(slots.findSpawn(1, 500), nullptr);
    EXPECT_EQ(slots.findSpawn(2, 500), nullptr);
    EXPECT_EQ(slots.findSpawn(-1, 500), nullptr);
    // The first argument is an area id: area 3's linked scene 7 is searched too, so 901 gives slot
    // 5, and the flags value 3 finds the same row.
    EXPECT_EQ(slots.findPlacement(3, 901)->slot, 5);
    EXPECT_EQ(slots.findPlacementBySlot(3, 4)->objectId, 900);
    EXPECT_EQ(slots.findPlacementByFlags(3, 3)->objectId, 901);
    // Area 4 has no placement rows.
    EXPECT_EQ(slots.findPlacement(4, 900), nullptr);
    EXPECT_EQ(slots.areaRecord(4), slots.slots[1].area.get());
    // An id held by no slot gives null.
    EXPECT_EQ(slots.areaRecord(0xFFFFFFFF), nullptr);
    EXPECT_EQ(slots.linkedSceneRecord(7), slots.slots[0].scene.get());
}

TEST_F(SceneSlotsTest, ResolvingCharacterSlots) {
    SceneRecordBuilder a3 = areaBuilder(3);
    a3.row(0, testkit::spawnRow(11, 500));
    auto perso = testkit::persoRow(600);
    perso[176] = 0x2A;  // i32 at 176: object 42
    a3.row(4, perso);
    source.areas[3] = a3.build();
    SceneRecordBuilder s7 = sceneBuilder(7);
    s7.row(0, testkit::spawnRow(12, 501));
    source.scenes[7] = s7.build();
    link(3, 7);
    load(3, 0);
    // Ids stored in characterIds at 30 and 31 are searched as well as the spawn rows.
    slots.characterIds[30] = 502;
    slots.characterIds[31] = 600;

    struct Case {
        std::int32_t id;
        std::uint32_t area;
        std::int32_t slot;
    };
    // Each case is {id, area, expected slot}: area and scene spawns resolve first, 502 comes from
    // characterIds even with area 0xFFFFFFFF, and unknown or -1 ids give -1 without failing.
    const Case cases[] = {{500, 3, 11}, {501, 3, 12}, {502, 3, 30}, {502, 0xFFFFFFFF, 30}, {503, 3, -1}, {-1, 3, -1}};
    for (const Case& c : cases) {
        auto slot = slots.resolvePersoSlot(c.id, c.area);
        ASSERT_TRUE(slot) << c.id;
        EXPECT_EQ(slot.value(), c.slot) << c.id;
    }
    // An area held by no slot fails, even for an id that would otherwise resolve.
    auto absent = slots.resolvePersoSlot(500, 9);
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().message, "Scene slots: area 9 not in any slot");

    // The perso row with id 600 names object 42, and 600 sits in characterIds[31], so object 42
    // resolves to 31; no row names 43.
    EXPECT_EQ(slots.resolveObjectPersoSlot(42), 31);
    EXPECT_EQ(slots.resolveObjectPersoSlot(43), -1);
}

TEST_F(SceneSlotsTest, SlotNumbersAreChecked) {
    addArea(3);
    addScene(7);
    const std::string invalid = "Scene slots: invalid scene slot";
    // Each slot-taking call refuses -1, 2 and 255 with the same message.
    for (std::int32_t slot : {-1, 2, 255}) {
        EXPECT_EQ(slots.loadArea(3, slot).error().message, invalid) << slot;
        EXPECT_EQ(slots.loadScene(slot, 7).error().message, invalid) << slot;
        EXPECT_EQ(slots.activate(3, slot).error().message, invalid) << slot;
        EXPECT_EQ(slots.switchAreaSlot(slot, 3).error().message, invalid) << slot;
        vm::TagHandle out;
        EXPECT_EQ(slots.createEntryContext(slot, nullptr, out).error().message, invalid) << slot;
        // The pump and both release calls treat an invalid slot as nothing to do, not as an error.
        auto pumped = slots.loadSlotAsync(slot);
        ASSERT_TRUE(pumped);
        EXPECT_FALSE(pumped.value());
        slots.release(slot);
        slots.releaseTagContexts(slot);
        EXPECT_EQ(slots.areaContext(slot), nullptr);
    }
    EXPECT_EQ(liveContexts(), 0u);
    // No context is created and no area is read, so the slot check comes before any source access.
    EXPECT_EQ(source.areaReads, 0);
}

TEST_F(SceneSlotsTest, ResetAndFreedContextsAreForgotten) {
    addArea(3);
    addScene(7);
    link(3, 7);
    load(3, 0);
    slots.characterIds[4] = 9;
    slots.currentMusic = 12;

    // A context that frees itself through its queue is forgotten by the slots.
    vm::TagContext* scene = slots.sceneContext(0);
    ASSERT_NE(scene, nullptr);
    // With param 4 queued, the scene context frees itself within two steps; the slot's scene
    // handle becomes empty while the area's stays.
    vm.addParam(*scene, 4);
    runContexts();
    runContexts();
    EXPECT_TRUE(slots.slots[0].sceneContext.empty());
    EXPECT_FALSE(slots.slots[0].areaContext.empty());

    // reset frees every context and clears the slots, the active area, the load step and the
    // character ids to -1, but keeps currentMusic.
    slots.reset();
    EXPECT_EQ(liveContexts(), 0u);
    EXPECT_EQ(slots.slots[0].areaId, -1);
    EXPECT_EQ(slots.activeArea, -1);
    EXPECT_EQ(slots.loadStep, 0);
    EXPECT_EQ(slots.characterIds[4], -1);
    EXPECT_EQ(slots.currentMusic, 12);
}

TEST(GameSceneSource, ReadsTheContainersOnceAndNamesMissingRecords) {
    testkit::TempDir dir;
    GameFiles files{dir.path()};
    GameSceneSource source(files);

    auto missing = source.area(0);
    ASSERT_FALSE(missing);
    // A read before the container file exists fails and caches nothing, so a later read tries the
    // file again.
    EXPECT_FALSE(source.areaContainer.has_value());

    SceneRecordBuilder area = SceneRecordBuilder::area();
    AreaNames names = withMusic(4);
    names.decor = "ROOM";
    testkit::withNames(area, names);
    dir.write("IAM/AREA", testkit::iamContainer({area.build()}));
    dir.write("IAM/SCENE", testkit::iamContainer({SceneRecordBuilder::scene().build()}));

    auto record = source.area(0);
    ASSERT_TRUE(record) << record.error().message;
    EXPECT_EQ(record.value()->decorName, "ROOM");
    EXPECT_EQ(record.value()->music, 4);
    // After the first successful read the area container stays cached.
    EXPECT_TRUE(source.areaContainer.has_value());
    ASSERT_TRUE(source.scene(0));

    auto failure = [](auto r) { return r ? std::string() : r.error().message; };
    // Ids past the end, including the unsigned maximum and a negative scene, fail with a message
    // naming the id and its container.
    EXPECT_EQ(failure(source.area(4294967295u)), "Scene slots: area 4294967295 not in IAM\\AREA");
    EXPECT_EQ(failure(source.area(1)), "Scene slots: area 1 not in IAM\\AREA");
    EXPECT_EQ(failure(source.scene(-1)), "Scene slots: scene -1 not in IAM\\SCENE");
    EXPECT_EQ(failure(source.scene(1)), "Scene slots: scene 1 not in IAM\\SCENE");
}

}  // namespace
}  // namespace velmora::game
