/*
 * Tests for SceneGraph, driven through the GraphRig fixture. The rig seeds named decors, sky
 * meshes and scripts, runs area loads step by step and records every hook call in `rig.calls`.
 * Tests then check that call log, the graph's error list, the state of each entry (free, in use or
 * parked), the order of the active chain, the duplicate-name flags set between the decors of
 * chained areas, and mirror detection when decor reads are paced over frames. Most tests clear
 * `rig.calls` and `errors` after their setup loads, so the expectations cover only the call under
 * test.
 */
#include "game/scene/scene_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_files.h"
#include "tests/game/scene/scene_graph_fixtures.h"
#include "tests/support/scx_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/three_do_builder.h"

namespace velmora::game {
namespace {

using fixtures::areaRecord;
using fixtures::Calls;
using fixtures::flatDecor;
using fixtures::GraphRig;

// Flag set on decor nodes whose name also appears in another decor of the active chain; the chain
// tests only compare this bit.
constexpr std::uint32_t kDuplicate = SceneGraph::kNodeDuplicate;

// A script with one object that waits in its only step.
std::vector<std::uint8_t> oneObjectScript(std::int16_t id) {
    // The object id is what later `activateSceneObject` calls look up. Its single step is passed
    // through as raw values.
    testkit::ScxBuilder::Object object;
    object.name = "door";
    object.id = id;
    object.steps = {{0x6000017u, 0, 0, -1, -1, 0}};
    return testkit::ScxBuilder().objectTable({object}, {0}).build();
}

// Names of the decor nodes of an entry that carry `flag`.
std::vector<std::string> flagged(const SceneGraph& graph, std::uint32_t area, std::uint32_t flag) {
    std::vector<std::string> names;
    // With no entry for the area the result is empty, so comparing with `Names{}` cannot tell "no
    // entry" from "no flags".
    const std::int32_t entry = graph.findEntry(area);
    if (entry < 0) return names;
    // Walks the node vector by index, so names come out in storage order, not in tree order.
    for (const SceneNode& node : graph.entries[static_cast<std::size_t>(entry)].tree.nodes) {
        if ((node.flags & flag) != 0) names.push_back(node.name);
    }
    return names;
}

using Names = std::vector<std::string>;

// ---- Asset steps -------------------------------------------------------------------------

TEST(SceneGraphAssets, EveryStepOfAnAreaInOrder) {
    GraphRig rig;
    rig.decors.models["HALL.3DO"] = flatDecor({"wall"});
    rig.meshes.models["STARS.3DO"] = flatDecor({"dome"});
    rig.scripts.add("HALL.SCX", oneObjectScript(4));
    const formats::Area record = areaRecord("HALL", "HALL", "HALLMAP", "STARS", "CROWD", "STREETS");

    // The last argument is the slot; it shows up as the first number in the `instantiateSlot` and
    // `loadSlot` calls below.
    rig.load(3, record, 1);

    // The decor and the sky load without any hook call. The script step reports first, the paths
    // step last, and the instantiate and load calls for the slot come between the map and the
    // animation bank.
    EXPECT_EQ(rig.calls, (Calls{"effectsLoaded 3 HALL.SCX", "navigationMap HALLMAP.MPT 3", "instantiateSlot 1 3",
                                "loadSlot 1 3", "loadAnimationBank CROWD.ANI", "loadScenePaths STREETS.OPT 3"}));
    EXPECT_TRUE(rig.graph.errors.empty());
    const SceneGraph::Entry& entry = rig.graph.entries[0];
    EXPECT_EQ(entry.state, SceneGraph::kEntryInUse);
    EXPECT_EQ(entry.areaId, 3u);
    EXPECT_EQ(entry.decorName, "HALL.3DO");
    EXPECT_TRUE(entry.decorReady);
    EXPECT_TRUE(entry.ownsPaths);
    EXPECT_EQ(rig.graph.activeChain, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(rig.graph.sky.name, "STARS.3DO");

    // The entry plays its own copy: the shared script stays as it was read.
    ASSERT_TRUE(entry.scx.has_value());
    // The object is looked up by id 4 in area 3's entry. With -1 as the binding index, no binding
    // is made; only the object's `active` field changes.
    rig.graph.activateSceneObject(4, 3, -1, 0);
    EXPECT_EQ(entry.scx->objects[0].active, 1);
    // The graph's script source still holds the object as parsed, with `active` at 0.
    EXPECT_EQ(rig.graph.scxSource.scx("HALL.SCX").value()->objects[0].active, 0);
}

TEST(SceneGraphAssets, ThirdAreaWhileBothEntriesAreInUse) {
    GraphRig rig;
    const formats::Area names = areaRecord("HALL", "HALL", "MAP", "SKY", "CROWD", "PATHS");
    rig.meshes.models["SKY.3DO"] = flatDecor({"dome"});
    rig.load(1, names);
    rig.load(2, names);
    rig.graph.errors.clear();
    rig.calls.clear();

    // Areas 1 and 2 hold the entries, so area 9 gets none.
    rig.load(9, names, 1);

    // One error for each step that needs an entry: the decor, the chain and the effects. The steps
    // that need no entry carry on.
    EXPECT_EQ(rig.graph.errors, (Names{"Scene graph: area 9: no free scene entry for the decor",
                                       "Scene graph: area 9: no scene entry to add to the chain",
                                       "Scene graph: area 9: no scene entry for the effects"}));
    // Steps 3 to 7 still run; step 8 frees the crowd of the loaded entries and loads none.
    EXPECT_EQ(rig.calls, (Calls{"navigationMap MAP.MPT 9", "instantiateSlot 1 9", "loadSlot 1 9",
                                "loadAnimationBank CROWD.ANI", "freePersoControl"}));
    // The paths step has freed the crowd control, so neither loaded entry owns paths any more.
    EXPECT_FALSE(rig.graph.entries[0].ownsPaths);
    EXPECT_FALSE(rig.graph.entries[1].ownsPaths);
    EXPECT_EQ(rig.graph.activeChain, (std::vector<std::uint32_t>{1, 2}));
}

TEST(SceneGraphAssets, MissingNamesSkipTheirStepsAndAnEmptyDecorNameStillAsks) {
    GraphRig rig;
    // Only the decor name is set, and it is empty. The graph still appends the extension and asks
    // the source for that name.
    rig.load(4, areaRecord(""));

    EXPECT_EQ(rig.decors.asked, (Names{".3DO"}));
    EXPECT_EQ(rig.graph.errors, (Names{"Scene graph: area 4: decor .3DO: Memory: no model .3DO"}));
    // Steps whose names are missing make no call. Instantiating and loading the slot still happen,
    // here for the default slot 0.
    EXPECT_EQ(rig.calls, (Calls{"instantiateSlot 0 4", "loadSlot 0 4"}));
    // The entry stays in use with an empty tree and joins the chain.
    const SceneGraph::Entry& entry = rig.graph.entries[0];
    EXPECT_EQ(entry.state, SceneGraph::kEntryInUse);
    EXPECT_FALSE(entry.decorReady);
    EXPECT_TRUE(entry.tree.nodes.empty());
    EXPECT_FALSE(entry.scx.has_value());
    EXPECT_EQ(rig.graph.activeChain, (std::vector<std::uint32_t>{4}));
}

// Reads real files from a temporary install directory instead of the in-memory fixtures.
TEST(SceneGraphAssets, FailedReadsFromTheInstallationAreReportedAndTheLoadGoesOn) {
    testkit::TempDir dir;
    testkit::ThreeDoSpec decor;
    testkit::ThreeDoSpec::Node wall;
    wall.name = "wall";
    decor.nodes.push_back(wall);
    dir.write("MESHES/DECORS/HALL.3DO", testkit::buildThreeDo(decor));
    // These four bytes do not form a model, so reading the sky fails.
    dir.write("MESHES/MISC/SKY.3DO", std::vector<std::uint8_t>{'n', 'o', 'p', 'e'});
    GameFiles files{dir.path()};
    GameScxSource scripts{files};
    GameDecorSource decors{files};
    GameMiscMeshSource meshes{files};

    Calls calls;
    fixtures::RecordingLoadHooks hooks{calls};
    SceneGraph graph{scripts, nullptr};
    graph.decorSource = &decors;
    graph.miscMeshSource = &meshes;
    graph.persoHooks = &hooks;
    graph.objectHooks = &hooks;

    // Runs all eight steps for area 7 in slot 0. The script GONE.SCX does not exist, and the map
    // name is empty.
    for (std::int32_t step = 1; step <= 8; ++step) {
        graph.loadAssets(step, 0, 7, areaRecord("HALL", "GONE", "", "SKY"), nullptr);
    }
    formats::Area broken = areaRecord("SKY");
    // As a decor name, SKY resolves under the decor folder, where no such file was written, so
    // this read fails for a different reason than the sky did.
    graph.loadAssets(1, 1, 8, broken, nullptr);

    // Fresh sources give back the same error text the graph received, so the expected messages do
    // not spell out the source's wording.
    GameScxSource freshScripts{files};
    GameDecorSource freshDecors{files};
    EXPECT_EQ(graph.errors, (Names{freshScripts.scx("GONE.SCX").error().message,
                                   "Scene graph: area 7: cannot read sky SKY",
                                   "Scene graph: area 8: decor SKY.3DO: " +
                                       freshDecors.decor("SKY.3DO").error().message}));
    EXPECT_TRUE(graph.entries[0].decorReady);
    EXPECT_EQ(graph.entries[0].tree.nodes.size(), 1u);
    EXPECT_FALSE(graph.entries[0].scx.has_value());
    // A failed sky read leaves no sky root.
    EXPECT_LT(graph.sky.root, 0);
    // The failed script skipped the effects call, and the empty map name skipped the map call.
    EXPECT_EQ(calls, (Calls{"instantiateSlot 0 7", "loadSlot 0 7"}));
}

TEST(SceneGraphAssets, HelperNodesOfTheOneDecorThatHasThem) {
    struct Case {
        bool hide;
        const char* decor;
        bool hidden;
    };
    // The name match ignores case, as "aapKayl" shows, but must be whole, as "AAPKAYLX" shows. It
    // also needs `hideHelperNodes` switched on.
    const Case cases[] = {
        {true, "AAPKAYL", true},
        {true, "aapKayl", true},
        {false, "AAPKAYL", false},
        {true, "AAPKAYLX", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decor);
        GraphRig rig;
        // "lum fx1" has a child; "wall" is its sibling.
        rig.decors.models[std::string(c.decor) + ".3DO"] =
            fixtures::share(testkit::makeModel({{"lum fx1"}, {"bulb", 0}, {"wall"}}));
        rig.graph.hideHelperNodes = c.hide;
        rig.loadDecorOnly(1, c.decor);
        // Hiding covers "lum fx1" and its child "bulb" but not the sibling "wall".
        EXPECT_EQ(flagged(rig.graph, 1, SceneGraph::kNodeHidden),
                  (c.hidden ? Names{"lum fx1", "bulb"} : Names{}));
    }
}

// ---- Entries ------------------------------------------------------------------------------

TEST(SceneGraphEntries, ParkedEntryIsReusedOnceItsBindingsAndChainPlaceAreReleased) {
    GraphRig rig;
    for (const char* decor : {"HALL.3DO", "YARD.3DO", "ROOF.3DO"}) rig.decors.models[decor] = flatDecor({"wall"});
    rig.scripts.add("ONE.SCX", oneObjectScript(7));
    rig.load(1, areaRecord("HALL", "ONE"));
    rig.load(2, areaRecord("YARD"));
    // Binds object 7 of area 1 to binding 5. Taking area 1 off the active list then parks its
    // entry.
    rig.graph.activateSceneObject(7, 1, 5, 0);
    rig.graph.removeSceneFromActiveList(1);
    ASSERT_EQ(rig.graph.entries[0].state, SceneGraph::kEntryParked);
    ASSERT_EQ(rig.graph.activeChain, (std::vector<std::uint32_t>{2}));
    rig.calls.clear();

    // Runs step 1 only, for area 3. The parked entry 0 is taken over rather than a free one.
    rig.graph.loadAssets(1, 0, 3, areaRecord("ROOF"), nullptr);

    // Reuse tells neither the session nor the unload hooks.
    EXPECT_EQ(rig.calls, (Calls{"slotReleased 5", "entryFreed 0"}));
    EXPECT_EQ(rig.graph.bindings[5].object, nullptr);
    EXPECT_EQ(rig.graph.entries[0].areaId, 3u);
    EXPECT_EQ(rig.graph.entries[0].state, SceneGraph::kEntryInUse);
    // The reused entry drops the old area's script copy, and area 1 no longer has any entry.
    EXPECT_FALSE(rig.graph.entries[0].scx.has_value());
    EXPECT_EQ(rig.graph.findEntry(1), -1);
    EXPECT_TRUE(rig.graph.errors.empty());
}

TEST(SceneGraphEntries, PartialUnloadTouchesOnlyCharactersAndObjects) {
    GraphRig rig;
    rig.scripts.add("ONE.SCX", oneObjectScript(7));
    rig.load(1, areaRecord("HALL", "ONE"));
    rig.graph.activateSceneObject(7, 1, 2, 0);
    rig.calls.clear();

    // Passing false keeps the entry. The 5 only travels to the two hooks; binding 2 from above
    // stays set.
    rig.graph.unloadSlotContent(1, 5, false);

    EXPECT_EQ(rig.calls, (Calls{"unloadScene 1 5 0", "unloadObjects 1 5 0"}));
    EXPECT_EQ(rig.graph.entries[0].state, SceneGraph::kEntryInUse);
    EXPECT_EQ(rig.graph.activeChain, (std::vector<std::uint32_t>{1}));
    EXPECT_NE(rig.graph.bindings[2].object, nullptr);
}

TEST(SceneGraphEntries, WholeUnloadReleasesBindingsThenTheSessionThenTheEntry) {
    GraphRig rig;
    rig.meshes.models["SKY.3DO"] = flatDecor({"dome"});
    rig.scripts.add("ONE.SCX", oneObjectScript(7));
    rig.load(1, areaRecord("HALL", "ONE", "", "SKY", "", "PATHS"));
    rig.load(2, areaRecord("YARD"));
    rig.graph.activateSceneObject(7, 1, 30, 0);
    rig.calls.clear();

    rig.graph.unloadSlotContent(1, -1, true);

    // The order shown: the character and object hooks, then each binding of the entry, then the
    // session (`entryReleased`), then the entry itself, and finally the crowd control, because
    // this entry owned paths.
    EXPECT_EQ(rig.calls, (Calls{"unloadScene 1 -1 1", "unloadObjects 1 -1 1", "slotReleased 30", "entryReleased 1",
                                "entryFreed 0", "freePersoControl"}));
    EXPECT_EQ(rig.graph.entries[0].state, SceneGraph::kEntryFree);
    EXPECT_TRUE(rig.graph.entries[0].tree.nodes.empty());
    EXPECT_FALSE(rig.graph.entries[0].scx.has_value());
    EXPECT_EQ(rig.graph.activeChain, (std::vector<std::uint32_t>{2}));
    // The sky was not placed for the new front area, so it goes.
    EXPECT_LT(rig.graph.sky.root, 0);

    // Unloading an area without an entry only tells the characters and objects.
    rig.calls.clear();
    rig.graph.unloadSlotContent(1, -1, true);
    EXPECT_EQ(rig.calls, (Calls{"unloadScene 1 -1 1", "unloadObjects 1 -1 1"}));
}

TEST(SceneGraphEntries, SkyPlacedForTheNewFrontAreaStays) {
    GraphRig rig;
    rig.meshes.models["SKY.3DO"] = flatDecor({"dome"});
    rig.load(1, areaRecord("HALL"));
    rig.load(2, areaRecord("YARD", "", "", "SKY"));
    // Places the sky for area 2, which becomes the front area once area 1 is unloaded.
    rig.graph.sky.update({0.0f, 0.0f, 0.0f}, true, 2);

    rig.graph.unloadSlotContent(1, -1, true);

    // Unloading area 1 keeps the sky, because it was placed for area 2. releaseAreaScene then
    // removes it anyway.
    EXPECT_GE(rig.graph.sky.root, 0);
    rig.graph.releaseAreaScene();
    EXPECT_LT(rig.graph.sky.root, 0);
}

TEST(SceneGraphEntries, ActiveListMovesEntriesBetweenInUseAndParked) {
    GraphRig rig;
    rig.loadDecorOnly(1, "A");
    rig.loadDecorOnly(2, "B");

    // With both areas in use, flipping swaps the two chain positions.
    rig.graph.flipActiveSceneOrder();
    EXPECT_EQ(rig.graph.activeChain, (std::vector<std::uint32_t>{2, 1}));
    rig.graph.removeSceneFromActiveList(2);
    EXPECT_EQ(rig.graph.entries[1].state, SceneGraph::kEntryParked);
    // With only area 1 left in the chain, flipping leaves it as it is.
    rig.graph.flipActiveSceneOrder();
    EXPECT_EQ(rig.graph.activeChain, (std::vector<std::uint32_t>{1}));
    rig.graph.removeSceneFromActiveList(2);  // already parked
    // Adding a parked area puts it back in use and at the end of the chain.
    rig.graph.addSceneToActiveList(2);
    EXPECT_EQ(rig.graph.entries[1].state, SceneGraph::kEntryInUse);
    EXPECT_EQ(rig.graph.activeChain, (std::vector<std::uint32_t>{1, 2}));
    rig.graph.addSceneToActiveList(2);  // already in use
    rig.graph.addSceneToActiveList(5);  // no entry
    EXPECT_EQ(rig.graph.activeChain, (std::vector<std::uint32_t>{1, 2}));
}

// ---- Active chain ---------------------------------------------------------------------------

class SceneGraphChain : public ::testing::Test {
protected:
    GraphRig rig;

    void SetUp() override {
        // A and B share "door" and "lamp"; "wall" and "roof" appear in only one of them.
        rig.decors.models["A.3DO"] = flatDecor({"wall", "door", "lamp"});
        rig.decors.models["B.3DO"] = flatDecor({"door", "roof", "lamp"});
        rig.loadDecorOnly(1, "A");
        rig.loadDecorOnly(2, "B");
    }

    // Clears the duplicate bit on every node of the area's entry, so that re-marking can be seen.
    // The area must have an entry.
    void clearFlags(std::uint32_t area) {
        for (SceneNode& node : rig.graph.entries[static_cast<std::size_t>(rig.graph.findEntry(area))].tree.nodes) {
            node.flags &= ~kDuplicate;
        }
    }
};

TEST_F(SceneGraphChain, SharedNamesAreMarkedOnTheJoiningDecorOnly) {
    EXPECT_EQ(rig.graph.activeChain, (std::vector<std::uint32_t>{1, 2}));
    // Marks go on the decor that joined later (area 2), in node order, and never on the front.
    EXPECT_EQ(flagged(rig.graph, 2, kDuplicate), (Names{"door", "lamp"}));
    EXPECT_EQ(flagged(rig.graph, 1, kDuplicate), Names{});
}

TEST_F(SceneGraphChain, InsertingTheLastAreaMarksAgainAndTheFrontDoesNothing) {
    clearFlags(2);
    // Inserting the front area changes nothing and marks nothing.
    rig.graph.chainInsert(1);
    EXPECT_EQ(flagged(rig.graph, 2, kDuplicate), Names{});

    // Inserting the area that is already last keeps the order but runs the marking again.
    rig.graph.chainInsert(2);
    EXPECT_EQ(rig.graph.activeChain, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(flagged(rig.graph, 2, kDuplicate), (Names{"door", "lamp"}));
}

TEST_F(SceneGraphChain, DeletingTheFrontClearsTheMarksItPutOnTheOther) {
    rig.graph.chainDelete(1);
    EXPECT_EQ(rig.graph.activeChain, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(flagged(rig.graph, 2, kDuplicate), Names{});
}

TEST_F(SceneGraphChain, DeletingTheOtherClearsMarksOnTheFrontAndKeepsItsOwn) {
    // As if the front had once joined after the other.
    rig.graph.markDuplicateObjects(2, 1, true);
    ASSERT_EQ(flagged(rig.graph, 1, kDuplicate), (Names{"door", "lamp"}));

    rig.graph.chainDelete(2);
    EXPECT_EQ(rig.graph.activeChain, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(flagged(rig.graph, 1, kDuplicate), Names{});
    EXPECT_EQ(flagged(rig.graph, 2, kDuplicate), (Names{"door", "lamp"}));

    // Joining again marks afresh; deleting an area that is not shown does nothing.
    clearFlags(2);
    rig.graph.chainInsert(2);
    EXPECT_EQ(flagged(rig.graph, 2, kDuplicate), (Names{"door", "lamp"}));
    rig.graph.chainDelete(7);
    EXPECT_EQ(rig.graph.activeChain, (std::vector<std::uint32_t>{1, 2}));
}

// `large` holds kMaxComparedNodes + 1 names and `limit` holds exactly kMaxComparedNodes; both end
// in "door". With largeFirst, L is the front and the single-node S joins. Otherwise M is the front
// and L joins. Either way "door" is shared but nothing is marked.
TEST(SceneGraphChainLimits, DecorsAboveTheLimitOnEitherSideAreNeverMarked) {
    for (const bool largeFirst : {true, false}) {
        SCOPED_TRACE(largeFirst);
        GraphRig rig;
        std::vector<std::string> large(SceneGraph::kMaxComparedNodes + 1, "rock");
        large.back() = "door";
        std::vector<std::string> limit(SceneGraph::kMaxComparedNodes, "rock");
        limit.back() = "door";
        rig.decors.models["L.3DO"] = flatDecor(large);
        rig.decors.models["S.3DO"] = flatDecor(largeFirst ? std::vector<std::string>{"door"} : limit);
        rig.decors.models["M.3DO"] = flatDecor(limit);
        rig.loadDecorOnly(1, largeFirst ? "L" : "M");
        rig.loadDecorOnly(2, largeFirst ? "S" : "L");
        EXPECT_EQ(flagged(rig.graph, 2, kDuplicate), Names{});
    }
    // At the limit on both sides the marks are made.
    GraphRig rig;
    std::vector<std::string> limit(SceneGraph::kMaxComparedNodes, "rock");
    rig.decors.models["M.3DO"] = flatDecor(limit);
    rig.decors.models["N.3DO"] = flatDecor(limit);
    rig.loadDecorOnly(1, "M");
    rig.loadDecorOnly(2, "N");
    // Every name is "rock" on both sides, so every node of the joining decor is marked, which
    // gives exactly kMaxComparedNodes names.
    EXPECT_EQ(flagged(rig.graph, 2, kDuplicate).size(), SceneGraph::kMaxComparedNodes);
}

// ---- Mirror detection ----------------------------------------------------------------------

class SceneGraphMirror : public ::testing::Test {
protected:
    GraphRig rig;
    AsyncFiles files;

    void SetUp() override {
        // Nodes 1 and 2 carry the mirror bit, node 2 with one more bit as well, so the last mirror
        // node is 2.
        formats::ThreeDoModel decor = testkit::makeModel({{"floor"}, {"glass"}, {"pane"}});
        decor.nodes[1].flags = SceneGraph::kModelNodeMirror;
        decor.nodes[2].flags = SceneGraph::kModelNodeMirror | 0x4;
        rig.decors.models["MIRROR.3DO"] = fixtures::share(decor);
        // Only the backslash path of MIRROR.3DO reports a size. Any other name reports 0.
        files.sizeOf = [](const std::string& name) -> std::uint32_t {
            return name == "MESHES\\DECORS\\MIRROR.3DO" ? 0x30000u : 0u;
        };
    }

    // Serial of the entry's first model; a mirror reference is checked against it.
    std::uint64_t decorSerial(std::size_t entry) const { return rig.graph.entries[entry].tree.models[0]->serial; }
};

TEST_F(SceneGraphMirror, WithoutPacingTheLastMirrorNodeIsFoundAtOnce) {
    // Without `asyncFiles`, the scan runs during the load itself.
    rig.loadDecorOnly(1, "MIRROR");
    const SceneGraph::MirrorRef* mirror = rig.graph.activeMirror();
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->entry, 0);
    EXPECT_EQ(mirror->node, 2);
    EXPECT_EQ(mirror->serial, decorSerial(0));
}

TEST_F(SceneGraphMirror, PacedReadDefersTheScanUntilTheFileHasBeenPaced) {
    rig.graph.asyncFiles = &files;
    // With this chunk size, the decor is done after two frames. Mirror lookup and `assetsLoaded`
    // both wait for the end.
    files.setChunkSize(1);
    rig.graph.loadAssets(1, 0, 1, areaRecord("MIRROR"), nullptr);

    EXPECT_EQ(files.mode, 0u);
    EXPECT_FALSE(rig.graph.assetsLoaded());
    EXPECT_EQ(rig.graph.activeMirror(), nullptr);
    files.loadDuringFrame();
    EXPECT_EQ(rig.graph.activeMirror(), nullptr);
    files.loadDuringFrame();
    ASSERT_NE(rig.graph.activeMirror(), nullptr);
    EXPECT_EQ(rig.graph.activeMirror()->node, 2);
    EXPECT_TRUE(rig.graph.assetsLoaded());
    EXPECT_TRUE(rig.graph.errors.empty());
}

TEST_F(SceneGraphMirror, DroppedReadIsReportedAndScansNothing) {
    rig.graph.asyncFiles = &files;
    files.setChunkSize(2);
    rig.graph.loadAssets(1, 0, 1, areaRecord("MIRROR"), nullptr);
    // Queueing the same file again while its read is paced drops the earlier read. That drop is
    // reported, and its decor is never scanned.
    files.queueFile("MESHES\\DECORS\\MIRROR.3DO", [] {}, [] {});

    EXPECT_EQ(rig.graph.errors, (Names{"Scene graph: MESHES\\DECORS\\MIRROR.3DO: async read cancelled, the "
                                       "original never parses this decor"}));
    EXPECT_EQ(rig.graph.activeMirror(), nullptr);
}

TEST_F(SceneGraphMirror, ReplacedDecorIsNotScannedWhenItsReadCompletes) {
    rig.graph.asyncFiles = &files;
    files.setChunkSize(1);
    rig.graph.loadAssets(1, 0, 1, areaRecord("MIRROR"), nullptr);
    // Replaces the tree before the read ends. The completed read then finds a different model
    // serial and records no mirror.
    rig.graph.entries[0].tree = SceneNodeTree(fixtures::flatDecor({"floor", "glass"}));
    files.loadDuringFrame();
    files.loadDuringFrame();
    EXPECT_EQ(rig.graph.mirror.entry, -1);
}

TEST_F(SceneGraphMirror, FileThePacedReadsCannotFindIsScannedAtOnce) {
    rig.decors.models["OTHER.3DO"] = rig.decors.models["MIRROR.3DO"];
    rig.graph.asyncFiles = &files;
    files.setChunkSize(1);
    // OTHER.3DO reports size 0 to the paced reader, so the scan runs at once and the assets count
    // as loaded straight away.
    rig.graph.loadAssets(1, 0, 1, areaRecord("OTHER"), nullptr);
    EXPECT_EQ(files.mode, 1u);
    ASSERT_NE(rig.graph.activeMirror(), nullptr);
    EXPECT_TRUE(rig.graph.assetsLoaded());
}

TEST_F(SceneGraphMirror, FreeingTheEntryForgetsItsMirror) {
    rig.loadDecorOnly(1, "MIRROR");
    // Freeing the whole entry resets the mirror's entry index to -1.
    rig.graph.unloadSlotContent(1, -1, true);
    EXPECT_EQ(rig.graph.mirror.entry, -1);
    EXPECT_EQ(rig.graph.activeMirror(), nullptr);
}

}  // namespace
}  // namespace velmora::game
