/*
 * Tests how the scene graph plays scripted scene objects. Each fixture builds an SCX script in
 * memory, loads it into an area through the rig's eight asset steps, and drives objects with
 * activateSceneObject, playScript, update and bindObjectToNode. RecordingHandlers logs every
 * reinit and play call and answers play per object name, while the rig logs each hook and callback
 * the graph fires. The tests then compare play results, object fields, the 32-slot binding table
 * and the error lines. Later groups check camera editings on their own and mirror hiding across a
 * decor swap.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/scene/scene_graph.h"
#include "tests/game/scene/scene_graph_fixtures.h"
#include "tests/support/scx_builder.h"
#include "tests/support/scx_camera_builder.h"

namespace velmora::game {
namespace {

using fixtures::areaRecord;
using fixtures::Calls;
using fixtures::GraphRig;
using Names = std::vector<std::string>;
using Object = testkit::ScxBuilder::Object;
using Command = testkit::ScxBuilder::Command;

// Opcodes used as command opcodes below; the handler log prints them through hex, so kWait appears
// as "6000017".
constexpr std::uint32_t kWait = 0x6000017u;
constexpr std::uint32_t kMove = 0x3000008u;
constexpr std::uint32_t kBody = 0x2000004u;

// Prints uppercase hex with no prefix or padding, matching the log strings. Sixteen bytes hold the
// eight digits of any 32-bit value plus the terminator.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// Fills ScxBuilder::Command in the order {opcode, 0, parameter, next, limit, count}. In these
// tests, next indexes the owning object's command pool and -1 ends a chain.
Command command(std::uint32_t opcode, std::int32_t next = -1, std::uint32_t parameter = 0, std::int32_t limit = -1,
                std::int32_t count = 0) {
    return {opcode, 0, parameter, next, limit, count};
}

// Steps are the chain heads and commands are the pool their next fields index. With repeatCount 2
// a one-step object plays twice before finishing, as the first test checks.
Object scriptObject(std::string name, std::int16_t id, std::vector<Command> steps, std::vector<Command> commands = {},
                    std::int32_t repeatCount = 0) {
    Object object;
    object.name = std::move(name);
    object.id = id;
    object.steps = std::move(steps);
    object.commands = std::move(commands);
    object.repeatCount = repeatCount;
    return object;
}

// Handlers that log each call as "play <object> <opcode>" or "reinit <object> <opcode>"
// and answer play with `results` by object name (0 when none is given).
class RecordingHandlers : public ScriptHandlers {
public:
    Calls log;
    // Keyed by object name. In these tests a play result of 0 lets a command finish and 1 holds
    // its step.
    std::map<std::string, std::function<std::uint8_t(const formats::ScxCommand&)>> results;

    void reinit(formats::Scx&, formats::ScxObject& object, formats::ScxCommand& command) override {
        log.push_back("reinit " + object.name + " " + hex(command.opcode));
    }
    std::uint8_t play(formats::Scx&, formats::ScxObject& object, formats::ScxCommand& command, float) override {
        log.push_back("play " + object.name + " " + hex(command.opcode));
        const auto found = results.find(object.name);
        // Objects with no entry answer 0, so their commands finish on the first play.
        return found == results.end() ? 0 : found->second(command);
    }
};

std::function<std::uint8_t(const formats::ScxCommand&)> always(std::uint8_t result) {
    return [result](const formats::ScxCommand&) { return result; };
}

// Members are built in declaration order, so handlers exists before rig takes its address, and
// graph aliases the rig's graph.
class SceneGraphPlayback : public ::testing::Test {
protected:
    RecordingHandlers handlers;
    GraphRig rig{&handlers};
    SceneGraph& graph = rig.graph;

    // Loads the script into the entry of `area`.
    void loadScript(std::uint32_t area, const testkit::ScxBuilder& builder) {
        // The file is registered as S<area>.SCX while the area record carries only S<area>; the
        // assert below confirms the load found it.
        const std::string name = "S" + std::to_string(area);
        rig.scripts.add(name + ".SCX", builder.build());
        // Decor "D" is not in the rig's decors, so the errors and calls this load leaves are
        // cleared below and each test starts from empty logs.
        rig.load(area, areaRecord("D", name));
        ASSERT_TRUE(graph.entries[static_cast<std::size_t>(graph.findEntry(area))].scx.has_value());
        graph.errors.clear();
        rig.calls.clear();
    }
    void loadObjects(std::uint32_t area, const std::vector<Object>& objects,
                     const std::vector<std::uint32_t>& parameters = {0}) {
        // parameters becomes the script's parameter pool; a body command's parameter indexes into
        // it.
        loadScript(area, testkit::ScxBuilder().objectTable(objects, parameters));
    }
    // Both lookups dereference without a check, so the area must hold a loaded script and the
    // object id must be in it.
    formats::Scx& scx(std::uint32_t area) { return *graph.entries[static_cast<std::size_t>(graph.findEntry(area))].scx; }
    formats::ScxObject& object(std::uint32_t area, std::int16_t id) {
        return *graph.findObject(id, static_cast<std::int32_t>(area));
    }
    std::uint8_t play(std::uint32_t area, std::int16_t id, float dt = 1.0f) {
        // playingArea is written before every call because tests play objects from different areas
        // in turn.
        graph.playingArea = static_cast<std::int32_t>(area);
        return graph.playScript(scx(area), object(area, id), dt);
    }
};

// ---- Steps, repeats and turns ------------------------------------------------------------

TEST_F(SceneGraphPlayback, OneStepRepeatedTwicePlaysTwiceThenFinishes) {
    loadObjects(1, {scriptObject("a", 1, {command(kWait)}, {}, 2)});
    // Slot -1 asks for no table binding. Activation restarts the chain, which logs the first
    // reinit.
    graph.activateSceneObject(1, 1, -1, 0);

    // The first pass ends with a repeat left, so play returns 1 and the masked state reads 0x1001.
    EXPECT_EQ(play(1, 1), 1);
    EXPECT_EQ(object(1, 1).state & 0x100F, 0x1001);
    EXPECT_EQ(play(1, 1), 0);
    EXPECT_EQ(object(1, 1).active, 0);
    EXPECT_EQ(object(1, 1).state & 0xF, 0);
    // Two plays of dt 1.0 add up to 2.0.
    EXPECT_EQ(object(1, 1).elapsed, 2.0f);
    EXPECT_EQ(handlers.log, (Calls{"reinit a 6000017", "play a 6000017", "reinit a 6000017", "play a 6000017"}));
    // Playing a finished object again reports kNotActive instead of replaying it.
    EXPECT_EQ(play(1, 1), SceneGraph::kNotActive);
}

TEST_F(SceneGraphPlayback, StepsFollowTheirChainsAndSkipSpentOrInertCommands) {
    // Step 0: wait -> move -> inert 0x1000001 -> wait spent (count 1 of limit 1). Step 1: body.
    loadObjects(1, {scriptObject("a", 1, {command(kWait, 0), command(kBody)},
                                 {command(kMove, 1), command(0x1000001u, 2), command(kWait, -1, 0, 1, 1)})});
    int moves = 0;
    // Only the first move returns 1, so step 0 is held exactly once.
    handlers.results["a"] = [&moves](const formats::ScxCommand& c) -> std::uint8_t {
        return c.opcode == kMove && ++moves == 1 ? 1 : 0;
    };
    graph.activateSceneObject(1, 1, -1, 0);
    EXPECT_EQ(scx(1).objects[0].commands[2].count, 0);  // the restart zeroes the counts
    // The spent count is set after activation because the restart would zero it.
    scx(1).objects[0].commands[2].count = 1;
    handlers.log.clear();

    EXPECT_EQ(play(1, 1), 1);  // the move holds step 0
    EXPECT_EQ(object(1, 1).step, 0u);
    // Second play: the wait is replayed, the move now returns 0, the inert command and the spent
    // wait are skipped, and the object moves to step 1.
    EXPECT_EQ(play(1, 1), 1);  // step 0 over: on to step 1
    EXPECT_EQ(object(1, 1).step, 1u);
    EXPECT_EQ(play(1, 1), 0);  // last step over, no repeats
    // The wait at the chain head appears twice because a held step replays from its head; the
    // inert and spent commands never reach play.
    EXPECT_EQ(handlers.log, (Calls{"play a 6000017", "play a 3000008", "play a 6000017", "play a 3000008",
                                   "play a 2000004"}));
}

TEST_F(SceneGraphPlayback, AnErrorStopsTheRestOfThatEntryForTheStep) {
    loadObjects(1, {scriptObject("a", 1, {command(kWait)}), scriptObject("b", 2, {command(kWait)})});
    loadObjects(2, {scriptObject("c", 3, {command(kWait)})});
    // a fails first in entry 1, so b is never played while c in entry 2 still is.
    handlers.results["a"] = always(SceneGraph::kScriptError);
    handlers.results["b"] = always(1);
    handlers.results["c"] = always(1);
    graph.activateSceneObject(1, 1, -1, 0);
    graph.activateSceneObject(2, 1, -1, 0);
    graph.activateSceneObject(3, 2, -1, 0);
    handlers.log.clear();

    graph.update(1.0f);

    EXPECT_EQ(handlers.log, (Calls{"play a 6000017", "play c 6000017"}));
    // The failing object is left exactly as it was.
    EXPECT_EQ(object(1, 1).state & 0xF, 0);
    EXPECT_EQ(object(1, 1).elapsed, 0.0f);
    EXPECT_EQ(object(1, 1).active, 1);
}

TEST_F(SceneGraphPlayback, LinkedPartnersTakeTurns) {
    Object child = scriptObject("child", 2, {command(kWait)});
    // Linking the child to the parent hands the first turn to the child at load, as the asserts
    // check.
    child.parent = "parent";
    loadObjects(1, {scriptObject("parent", 1, {command(kWait)}), child});
    ASSERT_EQ(object(1, 1).hasTurn, 0);
    ASSERT_EQ(object(1, 2).hasTurn, 1);
    graph.activateSceneObject(1, 1, -1, 0);
    graph.activateSceneObject(2, 1, -1, 0);
    handlers.log.clear();

    // Playing the parent without the turn returns kLostTurn and deactivates it; the child's finish
    // then passes the turn back.
    EXPECT_EQ(play(1, 1), SceneGraph::kLostTurn);
    EXPECT_EQ(object(1, 1).active, 0);
    EXPECT_EQ(play(1, 2), 0);
    EXPECT_EQ(object(1, 2).hasTurn, 0);
    EXPECT_EQ(object(1, 1).hasTurn, 1);

    // Reactivation restarts the parent, which logs its reinit before it plays.
    graph.activateSceneObject(1, 1, -1, 0);
    EXPECT_EQ(play(1, 1), 0);
    EXPECT_EQ(handlers.log, (Calls{"play child 6000017", "reinit parent 6000017", "play parent 6000017"}));
}

TEST_F(SceneGraphPlayback, AChainThatLoopsInDamagedDataStillEnds) {
    loadObjects(1, {scriptObject("a", 1, {command(kWait, 0)}, {command(kMove, 1), command(kMove, -1)})});
    // The reader refuses such chains; damage the playing copy instead.
    scx(1).objects[0].commands[1].next = 0;
    graph.activateSceneObject(1, 1, 4, 0);
    // The restart logs three reinits: the step head and each pool command once, so the loop is
    // walked only once.
    EXPECT_EQ(handlers.log.size(), 3u);
    handlers.results["a"] = always(1);

    EXPECT_EQ(play(1, 1), 1);
    EXPECT_EQ(handlers.log.size(), 6u);
    // The body-command search also ends on the loop and reports that no body command exists.
    graph.bindObjectToNode(1, 1, 9, 5);
    EXPECT_EQ(graph.errors, (Names{"SwapSceneObject: object 1 has no body command"}));
}

// ---- Activation and bindings -----------------------------------------------------------------

TEST_F(SceneGraphPlayback, ActivatingAPlayingObjectBindsItAgainWithoutRestart) {
    loadObjects(1, {scriptObject("a", 1, {command(kWait), command(kMove)})});
    // Every play returns 0, so one update finishes step 0 and moves to step 1.
    handlers.results["a"] = always(0);
    graph.activateSceneObject(1, 1, 3, 0);
    graph.update(1.0f);
    ASSERT_EQ(object(1, 1).step, 1u);
    handlers.log.clear();

    // The last argument 1 sets kObjectBlocksPlayer. The step stays at 1 and no reinit is logged,
    // so the object is not restarted.
    graph.activateSceneObject(1, 1, 4, 1);

    EXPECT_EQ(object(1, 1).step, 1u);
    EXPECT_TRUE(handlers.log.empty());
    EXPECT_EQ(graph.bindings[3].object, &object(1, 1));
    EXPECT_EQ(graph.bindings[4].object, &object(1, 1));
    EXPECT_EQ(graph.bindings[4].areaId, 1);
    EXPECT_EQ(object(1, 1).flags & SceneGraph::kObjectBlocksPlayer, SceneGraph::kObjectBlocksPlayer);
    // Each activation fires objectActivated, restarted or not.
    EXPECT_EQ(rig.calls, (Calls{"objectActivated 1", "objectActivated 1"}));
    EXPECT_EQ(graph.playingArea, 1);
}

TEST_F(SceneGraphPlayback, BindingEndsInTheStepItsObjectFinishesOrAfterAReset) {
    loadObjects(1, {scriptObject("done", 1, {command(kWait)}), scriptObject("held", 2, {command(kWait)})});
    handlers.results["held"] = always(1);
    graph.activateSceneObject(1, 1, 6, 0);
    graph.activateSceneObject(2, 1, 7, 0);
    rig.calls.clear();

    graph.update(1.0f);
    // done finishes during this update, so slot 6 is released in the same update; held returns 1
    // and keeps slot 7.
    EXPECT_EQ(rig.calls, (Calls{"slotReleased 6"}));
    EXPECT_EQ(graph.bindings[6].object, nullptr);

    // The reset alone leaves slot 7 bound; the release only shows up after the later updates.
    graph.resetObject(2, 1);
    EXPECT_NE(graph.bindings[7].object, nullptr);
    graph.update(1.0f);
    graph.update(1.0f);
    EXPECT_EQ(rig.calls, (Calls{"slotReleased 6", "slotReleased 7"}));
    EXPECT_EQ(object(1, 2).active, 0);
}

TEST_F(SceneGraphPlayback, ReleasingAnAreaStopsItsBoundObjectsOnly) {
    loadObjects(1, {scriptObject("a", 1, {command(kWait)})});
    loadObjects(2, {scriptObject("b", 1, {command(kWait)})});
    handlers.results["a"] = always(1);
    handlers.results["b"] = always(1);
    graph.activateSceneObject(1, 1, 0, 0);
    // Slot 31 is the last of the 32 table slots.
    graph.activateSceneObject(1, 2, 31, 0);
    graph.update(1.0f);
    rig.calls.clear();

    // Only bindings of area 1 are released: slot 0 is freed and its object stopped, while area 2's
    // object in slot 31 keeps playing.
    graph.releaseBindings(1);

    EXPECT_EQ(rig.calls, (Calls{"slotReleased 0"}));
    EXPECT_EQ(object(1, 1).active, 0);
    EXPECT_EQ(object(1, 1).state & 0xF, 0);
    EXPECT_EQ(object(2, 1).active, 1);
    EXPECT_NE(graph.bindings[31].object, nullptr);
}

TEST_F(SceneGraphPlayback, ActivationFailures) {
    loadObjects(1, {scriptObject("a", 1, {command(kWait)})});
    rig.load(2, areaRecord("D"));  // an entry without a script
    struct Case {
        std::int32_t id, area, slot;
        const char* message;
    };
    // Slot -1 is accepted as "no binding", while -2 and 32 fall outside the 32 slots.
    const Case cases[] = {
        {1, 2, -1, "Scene graph: activating object 1: no scripted scene for area 2"},
        {1, 5, -1, "Scene graph: activating object 1: no scripted scene for area 5"},
        {9, 1, -1, "Scene graph: activation: object 9 is not in the scene of area 1"},
        {1, 1, 32, "Scene graph: activation: table slot 32 outside the scene object table"},
        {1, 1, -2, "Scene graph: activation: table slot -2 outside the scene object table"},
    };
    for (const Case& c : cases) {
        graph.errors.clear();
        graph.activateSceneObject(c.id, c.area, c.slot, 1);
        EXPECT_EQ(graph.errors, (Names{c.message}));
    }
    // A script that asks for a missing object on every step leaves one line and a count.
    graph.errors.clear();
    // The two messages alternate, yet each keeps one line with 4999 repeats after 5000 calls, so
    // repeats are counted per distinct line and not only for back-to-back duplicates.
    for (int step = 0; step < 5000; ++step) {
        graph.activateSceneObject(9, 1, -1, 1);
        graph.activateSceneObject(1, 5, -1, 1);
    }
    EXPECT_EQ(graph.errors, (Names{cases[2].message, cases[1].message}));
    EXPECT_EQ(graph.errors.repeats(0), 4999u);
    EXPECT_EQ(graph.errors.repeats(1), 4999u);
    // None of the failed activations changed the object, its flags or any binding.
    EXPECT_EQ(object(1, 1).active, 0);
    EXPECT_EQ(object(1, 1).flags, 0);
    for (const SceneGraph::ScriptBinding& binding : graph.bindings) EXPECT_EQ(binding.object, nullptr);
    EXPECT_FALSE(graph.objectHasPlayerSlotFlags(9, 1));
    EXPECT_FALSE(graph.objectHasPlayerSlotFlags(1, 1));
}

TEST_F(SceneGraphPlayback, BindingABodyCommandToANode) {
    // Parameter 1 of "body" names its node: word 1 of the pool, entry 1 of objectNames.
    Object body = scriptObject("body", 3, {command(kWait, 0)}, {command(kBody, -1, 1)});
    body.objectNames = {"hip", "hand"};
    Object odd = scriptObject("odd", 4, {command(0x20000ABu)});
    Object none = scriptObject("none", 5, {command(kWait)});
    Object far = scriptObject("far", 6, {command(0x200002Au, -1, 2)});
    far.objectNames = {"hip"};
    // Pool {0, 1, 9}: body's parameter 1 reads word 1 (value 1) and maps name "hand" to node 77,
    // giving nameNodes {-1, 77}. far's parameter 2 reads 9, past its one name, so nothing is
    // stored.
    loadObjects(1, {body, odd, none, far}, {0, 1, 9});

    struct Case {
        std::int32_t id, area, slot;
        std::vector<std::string> messages;
        bool restarted;
    };
    const Case cases[] = {
        {3, 1, 4, {}, true},
        {4, 1, 5, {"SwapSceneObject: Script_GetNumParam does not know command 0x20000AB"}, true},
        {5, 1, 6, {"SwapSceneObject: object 5 has no body command"}, true},
        {6, 1, 7, {}, true},  // a name index outside the object's names changes nothing
        {3, 1, 32, {"SwapSceneObject: table slot 32 outside the scene object table"}, true},
        {3, 1, -1, {}, true},
        {3, 9, 8, {"SwapSceneObject: no scripted scene for area 9"}, false},
        {7, 1, 8, {"SwapSceneObject: object 7 is not in the scene of area 1"}, false},
    };
    for (const Case& c : cases) {
        // Tags the case as id*100+slot, for example 304 for object 3 in slot 4.
        SCOPED_TRACE(c.id * 100 + c.slot);
        formats::ScxObject* target = graph.findObject(c.id, c.area);
        // Each existing object is reset and given kObjectBlocksPlayer, so a restart shows as
        // active 1 with flags cleared to 0.
        if (target != nullptr) {
            graph.resetObject(c.id, c.area);
            target->flags = SceneGraph::kObjectBlocksPlayer;
        }
        // The snapshot lets the loop check that only the requested slot changed.
        const auto before = graph.bindings;
        graph.errors.clear();
        rig.calls.clear();

        graph.bindObjectToNode(c.id, c.area, 77, c.slot);

        EXPECT_EQ(graph.errors, c.messages);
        // A missing scene or object ends the call before any restart, so no objectActivated is
        // logged.
        if (!c.restarted) {
            EXPECT_TRUE(rig.calls.empty());
            continue;
        }
        EXPECT_EQ(target->active, 1);
        EXPECT_EQ(target->flags, 0);
        EXPECT_EQ(rig.calls, (Calls{"objectActivated " + std::to_string(c.id)}));
        for (std::int32_t s = 0; s < 32; ++s) {
            // For slots 32 and -1, s never equals c.slot, so every binding must match the snapshot
            // even though the object was restarted.
            const SceneGraph::ScriptBinding expected =
                s == c.slot ? SceneGraph::ScriptBinding{c.area, target} : before[static_cast<std::size_t>(s)];
            EXPECT_EQ(graph.bindings[static_cast<std::size_t>(s)].object, expected.object) << s;
        }
    }
    EXPECT_EQ(object(1, 3).nameNodes, (std::vector<std::int32_t>{-1, 77}));
    EXPECT_TRUE(object(1, 6).nameNodes.empty());
}

TEST_F(SceneGraphPlayback, BodyParameterOutsideThePool) {
    loadObjects(1, {scriptObject("body", 3, {command(kBody)})});
    // Index 50 is past the one-word pool {0}. The error is logged, yet slot 2 is still bound.
    scx(1).objects[0].steps[0].parameterIndex = 50;
    graph.bindObjectToNode(3, 1, 77, 2);
    EXPECT_EQ(graph.errors, (Names{"SwapSceneObject: node parameter outside the pool"}));
    EXPECT_EQ(graph.bindings[2].object, &object(1, 3));
}

// ---- Camera editings ---------------------------------------------------------------------------

// Editings 1 (20 ticks), 2 (5 ticks) and 3 (0 ticks) of object 1, each one take from
// state 1 (all 0) at time 0 to state 2 (all 10) at time 10.
testkit::ScxBuilder cameraScript(const std::vector<Object>& objects) {
    testkit::ScxCameraBuilder camera;
    // Per the comment above: state 1 holds all zeros and state 2 all tens, and the one take moves
    // between them from time 0 to 10.
    camera.state({1, {}}).state({2, {10, 10, 10, 10, 10, 10, 10, 10}});
    camera.key({1, 1, 0.0f}).key({2, 2, 10.0f}).take({1, {1, 2}});
    camera.editing({1, {1}, 20, 1}).editing({2, {1}, 5, 1}).editing({3, {1}, 0, 1});
    testkit::ScxBuilder builder;
    builder.objectTable(objects, {0}).camera(camera.build());
    return builder;
}

TEST_F(SceneGraphPlayback, EditingSlotChoiceAndSkippingPastTheDuration) {
    loadScript(1, cameraScript({scriptObject("cam", 1, {})}));
    // Loading fills the four editing slots with the file's editing ids in order, leaving slot 3
    // empty.
    ASSERT_EQ(object(1, 1).editings, (std::array<std::uint8_t, 4>{1, 2, 3, 0}));
    struct Case {
        std::array<std::uint8_t, 4> editings;
        std::uint16_t slot;
        float elapsed;
        std::uint8_t result;
        std::uint16_t slotAfter;
    };
    const Case cases[] = {
        {{1, 2, 3, 0}, 0, 0.0f, 1, 0},  // editing 1 plays
        {{1, 2, 3, 0}, 1, 6.0f, 0, 2},  // editing 2 is over: the next slot
        {{0, 0, 0, 3}, 3, 0.0f, 0, 0},  // editing 3 lasts nothing; after slot 3 comes 0
        {{1, 2, 3, 0}, 7, 0.0f, 1, 7},  // a slot above 3 means slot 0
        {{1, 0, 0, 0}, 2, 0.0f, 1, 2},  // slots 2 and 3 free: slot 0
        {{0, 0, 2, 0}, 1, 0.0f, 1, 1},  // slot 1 free: the next one used
        {{0, 0, 0, 9}, 0, 0.0f, 0, 0},  // no such editing in the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot * 100 + static_cast<int>(c.elapsed));
        formats::ScxObject& cam = object(1, 1);
        cam.editings = c.editings;
        cam.active = 1;
        // The test writes the slot into the state from bit 8 up and reads four bits back there
        // below.
        cam.state = static_cast<std::uint16_t>(c.slot << 8);
        cam.elapsed = c.elapsed;
        // Cleared for each case, so it is true after a play only when that play returned 1.
        graph.entries[0].cameraEdited = false;

        EXPECT_EQ(play(1, 1), c.result);
        EXPECT_EQ((cam.state >> 8) & 0xF, c.slotAfter);
        EXPECT_EQ(graph.entries[0].cameraEdited, c.result == 1);
        EXPECT_EQ(cam.active, 1);
    }
}

TEST_F(SceneGraphPlayback, ObjectWithoutStepsRunsUntilItsEditingEndsAndKeepsItsBinding) {
    loadScript(1, cameraScript({scriptObject("cam", 1, {})}));
    object(1, 1).editings = {1, 0, 0, 0};
    // With no steps, the object runs only its editing; editing 1 lasts 20 ticks.
    graph.activateSceneObject(1, 1, 2, 0);
    rig.calls.clear();

    for (int step = 0; step < 20; ++step) {
        graph.update(1.0f);
        // During all 20 updates the state keeps the playing mask 0x1001 and the scene camera stays
        // active.
        ASSERT_EQ(object(1, 1).state & 0x100F, 0x1001) << step;
        ASSERT_TRUE(graph.sceneCameraActive);
    }
    // The take ends at 10: later steps find no key pair and leave the camera at 9.
    EXPECT_EQ(graph.sceneCamera[0], 9.0f);
    // The 21st update passes the duration: the state clears and elapsed stops at 20. Unlike a step
    // object, the object stays active and keeps its binding.
    graph.update(1.0f);
    EXPECT_EQ(object(1, 1).state & 0xF, 0);
    EXPECT_EQ(object(1, 1).elapsed, 20.0f);
    EXPECT_EQ(object(1, 1).active, 1);
    EXPECT_FALSE(graph.sceneCameraActive);
    for (int step = 0; step < 5; ++step) graph.update(1.0f);
    EXPECT_EQ(object(1, 1).elapsed, 20.0f);
    EXPECT_TRUE(rig.calls.empty());
    EXPECT_NE(graph.bindings[2].object, nullptr);
}

TEST_F(SceneGraphPlayback, SceneCameraFollowsTheFrontAreasEntry) {
    loadObjects(1, {scriptObject("a", 1, {command(kWait)})});
    loadScript(2, cameraScript({scriptObject("cam", 1, {})}));
    graph.activateSceneObject(1, 2, -1, 0);

    // Area 1's entry is in front, so area 2's editing marks its own entry as edited but leaves the
    // scene camera inactive.
    graph.update(1.0f);
    EXPECT_FALSE(graph.sceneCameraActive);
    EXPECT_TRUE(graph.entries[1].cameraEdited);
    // After the flip, area 2's entry is in front and its editing drives the scene camera.
    graph.flipActiveSceneOrder();
    graph.update(1.0f);
    EXPECT_TRUE(graph.sceneCameraActive);
}

TEST(SceneGraphCameraEditing, KeysAreFoundAcrossTakesAndInterpolated) {
    formats::ScxCameraFile file;
    for (float v : {0.0f, 8.0f, 18.0f}) {
        formats::ScxCameraState state;
        state.values.fill(v);
        file.states.push_back(state);
    }
    // Keys are {state, time}. Take 0 spans times 2 to 10 and take 2 starts where take 0 ends,
    // placing its keys at 10 and 15. So t=6 gives 0 + 4/8*8 = 4 and t=14 gives 8 + 4/5*10 = 16.
    file.keys = {{0, 2.0f}, {1, 10.0f}, {1, 0.0f}, {2, 5.0f}};
    file.takes = {{{0, 1}}, {}, {{2, 3}}};
    formats::ScxCameraEditing editing;
    editing.id = 1;
    editing.duration = 100;
    editing.takeIndices = {0, 1, 2};

    struct Case {
        float t;
        bool result;
        float value;  // 99: unchanged
    };
    const Case cases[] = {
        {1.0f, false, 99.0f},  // before the first key
        {2.0f, true, 0.0f},    // on a key: the pair that starts there
        {6.0f, true, 4.0f},
        {10.0f, true, 8.0f},   // the first key of the next take, which starts at 10
        {14.0f, true, 16.0f},
        {15.0f, false, 99.0f}, // after the last key
        {100.0f, true, 99.0f}, // the editing is over: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        // A fresh rig for each case, so the camera starts at 99 and any write shows.
        GraphRig rig;
        rig.graph.sceneCamera.fill(99.0f);
        EXPECT_EQ(rig.graph.playCameraEditing(file, editing, c.t), c.result);
        for (float v : rig.graph.sceneCamera) EXPECT_EQ(v, c.value);
    }
}

// ---- Mirror visibility ---------------------------------------------------------------------

TEST(SceneGraphMirrorVisibility, HidingAndShowingRestoresTheMirrorUntilTheDecorIsReplaced) {
    GraphRig rig;
    formats::ThreeDoModel decor = testkit::makeModel({{"floor"}, {"glass"}});
    // Node 1 is flagged as the mirror, so loading this decor records it in graph.mirror.
    decor.nodes[1].flags = SceneGraph::kModelNodeMirror;
    rig.decors.models["MIRROR.3DO"] = fixtures::share(decor);
    rig.decors.models["PLAIN.3DO"] = fixtures::flatDecor({"floor"});
    rig.loadDecorOnly(1, "MIRROR");
    const SceneGraph::MirrorRef original = rig.graph.mirror;

    // Showing when nothing was hidden changes nothing.
    rig.graph.setMirrorVisible(true);  // nothing saved: no change
    EXPECT_EQ(rig.graph.activeMirror(), &rig.graph.mirror);
    rig.graph.setMirrorVisible(false);
    EXPECT_EQ(rig.graph.activeMirror(), nullptr);
    // A second hide does not overwrite what the first one saved, so the show below brings back the
    // original node and serial.
    rig.graph.setMirrorVisible(false);
    rig.graph.setMirrorVisible(true);
    ASSERT_NE(rig.graph.activeMirror(), nullptr);
    EXPECT_EQ(rig.graph.activeMirror()->node, original.node);
    EXPECT_EQ(rig.graph.activeMirror()->serial, original.serial);

    rig.graph.setMirrorVisible(false);
    rig.graph.unloadSlotContent(1, -1, true);
    rig.loadDecorOnly(2, "PLAIN");
    // The saved mirror belonged to the replaced decor, so showing restores nothing and the entry
    // reads 0.
    rig.graph.setMirrorVisible(true);
    EXPECT_EQ(rig.graph.mirror.entry, 0);
    EXPECT_EQ(rig.graph.activeMirror(), nullptr);
}

}  // namespace
}  // namespace velmora::game
