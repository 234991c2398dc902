/*
 * Tests World, the receiver of the tag machine's world opcodes, by building each TagWorldCall by
 * hand and checking what it leaves in the scenario state, the object lists, the timer, camera cuts
 * and a shared log. The fixture wires a live state, a TagVm bound to the world, scene slots and an
 * area transition, plus recording doubles for the listener, scenario hooks, duel and shooter that
 * each append one line per callback to the same Log. Opcodes aimed at those targets are ignored
 * until linkAll() points the world at them, and the list opcodes until useCatalogue() gives it a
 * header source. GameTimer frames and the world's host operations are tested alongside.
 */
#include "game/script/world.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "game/combat/duel.h"
#include "game/combat/nav_map.h"
#include "game/combat/shooter.h"
#include "game/crowd/passer_system.h"
#include "game/scene/area_transition.h"
#include "game/scene/scene_slots.h"
#include "tests/game/script/tag_characters_fixture.h"
#include "tests/support/scene_world_builder.h"
#include "tests/support/tag_assembler.h"

namespace velmora::game {
namespace {

using Log = std::vector<std::string>;
using Operands = std::array<std::int32_t, 4>;

// Shorthand so log lines can be built by concatenation from any integer type.
std::string str(std::int64_t v) { return std::to_string(v); }

// Turns each listener callback into one log line; answer is what the bool callbacks return, and
// RoutesWorldOpcodes sets it false to show that an unhandled call still succeeds.
class RecordingListener : public World::Listener {
public:
    explicit RecordingListener(Log& log) : log_(log) {}
    // Cuts are kept whole so CameraOpcodes can inspect time, flags, key and the waiting slot.
    std::vector<CameraCut> cuts;
    bool answer = true;

    void zonesChanged() override { log_.push_back("zonesChanged"); }
    void cameraCut(const CameraCut& cut) override {
        cuts.push_back(cut);
        log_.push_back("cameraCut " + str(cut.opcode));
    }
    void cameraShake(float amplitude, int time) override {
        // The amplitude is truncated to int for the line, so opcode 136 logs its first value as
        // -2.
        log_.push_back("cameraShake " + str(static_cast<int>(amplitude)) + " " + str(time));
    }
    bool presentation(std::uint16_t opcode, std::span<const std::int32_t> operands, const vm::TagContext&) override {
        // Logs the operand count, which for the routed presentation opcodes is the 4 passed by
        // ok().
        log_.push_back("presentation " + str(opcode) + " " + str(static_cast<std::int64_t>(operands.size())));
        return answer;
    }
    void startPersoAnimation(std::uint32_t track, int waitingSlot) override {
        log_.push_back("startPersoAnimation " + str(track) + " " + str(waitingSlot));
    }
    bool showI2DBitmap(int screen, int waitingSlot, int a, int b) override {
        log_.push_back("showI2DBitmap " + str(screen) + " " + str(waitingSlot) + " " + str(a) + " " + str(b));
        return answer;
    }
    bool insertBestTime(int a, int b, int c) override {
        log_.push_back("insertBestTime " + str(a) + " " + str(b) + " " + str(c));
        return answer;
    }

private:
    Log& log_;
};

// mode is returned as the scenario mode, so World::scenarioMode gives 2 once linked, against 1
// without hooks.
class RecordingHooks : public World::ScenarioHooks {
public:
    explicit RecordingHooks(Log& log) : log_(log) {}
    int mode = 2;
    int scenarioMode() override { return mode; }
    // Logs the freed context's pool slot, 1 for the fixture's context.
    void contextFreed(const vm::TagContext& c) override { log_.push_back("contextFreed " + str(c.poolSlot)); }
    void startDialogue(int dialogue) override { log_.push_back("startDialogue " + str(dialogue)); }
    void startCinematicScene() override { log_.push_back("startCinematicScene"); }

private:
    Log& log_;
};

// Starting a duel always fails, so opcode 62 can show a target's error passed back unchanged;
// endTagFight succeeds.
class RecordingDuel : public Duel {
public:
    explicit RecordingDuel(Log& log) : log_(log) {}
    Result<vm::TagWorldResult> startTagDuel(const vm::TagWorldCall& call) override {
        log_.push_back("startTagDuel " + str(call.operands[0]));
        return Error{"StartTagDuel: no player"};
    }
    Result<vm::TagWorldResult> endTagFight(const vm::TagWorldCall&) override {
        log_.push_back("endTagFight");
        return vm::TagWorldResult{};
    }

private:
    Log& log_;
};

// What a shooter is built on; a base of RecordingShooter so that it exists before the
// shooter that keeps references to it.
struct ShooterParts {
    testfix::TagCharactersRig rig;
    NavMap map;
    // Built from rig members, which already exist because rig is declared first.
    PasserSystem crowd{rig.files, rig.persoModels, rig.persos.bodies};
};

class RecordingShooter : private ShooterParts, public Shooter {
public:
    explicit RecordingShooter(Log& log)
        : Shooter(rig.persos, rig.updater, rig.characters, rig.slots, map, crowd, rig.objects), log_(log) {}
    Result<vm::TagWorldResult> startSpawnSearch(const vm::TagWorldCall& c) override { return note("startSpawnSearch", c); }
    Result<vm::TagWorldResult> triggerCharacterAction(const vm::TagWorldCall& c) override {
        return note("triggerCharacterAction", c);
    }
    Result<vm::TagWorldResult> combatTag(const vm::TagWorldCall& c) override { return note("combatTag", c); }
    void setCombatFlag(bool on) override { log_.push_back("setCombatFlag " + str(on)); }
    // Fails while resetSpawn succeeds, so opcode 116 checks error passthrough and 117 checks plain
    // routing.
    Result<bool> resetInventory() override {
        log_.push_back("resetInventory");
        return Error{"ResetTagInventory: no player"};
    }
    Result<bool> resetSpawn() override {
        log_.push_back("resetSpawn");
        return true;
    }

private:
    // Logs the first operand so each routed case can check that the value arrived.
    Result<vm::TagWorldResult> note(const char* what, const vm::TagWorldCall& call) {
        log_.push_back(std::string(what) + " " + str(call.operands[0]));
        return vm::TagWorldResult{};
    }
    Log& log_;
};

class WorldTest : public ::testing::Test {
protected:
    Log log;
    World world{testkit::liveState()};
    vm::TagVm vm{world};
    testkit::MemorySceneSource source;
    testkit::RecordingSceneHooks sceneHooks;
    // Member order matters: slots and transition take references to source, world.state and vm,
    // which must be constructed before them.
    SceneSlots slots{source, world.state, vm, &sceneHooks};
    AreaTransition transition{vm, slots};
    RecordingListener listener{log};
    RecordingHooks hooks{log};
    RecordingDuel duel{log};
    RecordingShooter shooter{log};
    // One-byte script buffer, also passed as the last argument of createContext.
    std::shared_ptr<std::vector<std::uint8_t>> code = std::make_shared<std::vector<std::uint8_t>>(1, 3);
    vm::TagContext* context = nullptr;
    std::map<std::int32_t, ObjectLists::Header> catalogue;

    void SetUp() override {
        // The first context takes pool slot 0 and the pointer drops it; tests use the second, so
        // pool slot 1 appears as self and in contextFreed 1.
        context = vm.createContext(0, *code, 0, 0, 0, code);
        context = vm.createContext(0, *code, 0, 0, 0, code);  // pool slot 1
        // Running, as the camera cases also reset it after an opcode parks the context.
        context->waitState = vm::TagWaitState::Running;
        // Sizes for lists 0 to 2: list 0's 18 matches the 18 entries the snapshot keeps before the
        // record bytes, and list 2's 9 is the room limit MoveTagObjectsBetweenLists runs into.
        world.lists.recount(0, 18);
        world.lists.recount(1, 256);
        world.lists.recount(2, 9);
    }

    // Points the world at every double; opcodes whose target is left null are ignored, as the bare
    // World in RoutesWorldOpcodes shows.
    void linkAll() {
        world.listener = &listener;
        world.hooks = &hooks;
        world.slots = &slots;
        world.transition = &transition;
        world.duel = &duel;
        world.shooter = &shooter;
    }

    void useCatalogue() {
        // Looks the map up at call time and returns a pointer into it; std::map nodes do not move
        // on insert, so entries added after this call are found and earlier pointers stay valid.
        world.lists.headerOf = [this](std::int32_t id) -> const ObjectLists::Header* {
            auto found = catalogue.find(id);
            return found == catalogue.end() ? nullptr : &found->second;
        };
    }

    // count is the number of operands the call claims, 4 by default; PlayTagMusic and the
    // transition pass fewer.
    Result<vm::TagWorldResult> call(std::uint16_t opcode, Operands operands = {}, std::uint64_t count = 4) {
        const vm::TagWorldCall c{opcode, *context, vm, operands, count};
        return world.world(c);
    }

    // Success without repeat.
    void ok(std::uint16_t opcode, Operands operands = {}, std::uint64_t count = 4) {
        auto r = call(opcode, operands, count);
        // Asserts success with the error message shown, then that the world asked for no repeat.
        ASSERT_TRUE(r) << opcode << ": " << r.error().message;
        EXPECT_FALSE(r.value().repeat) << opcode;
    }

    std::string failure(std::uint16_t opcode, Operands operands = {}) {
        auto r = call(opcode, operands);
        // Returns the error message, or a marker no expected message equals, so EXPECT_EQ shows
        // what happened.
        return r ? std::string("(success)") : r.error().message;
    }

    int variable(int index) { return world.state.getScenarioVariable(index).value(); }

    std::vector<std::int16_t> list(int n) {
        std::vector<std::int16_t> out;
        // Only the first count[n] slots are live, so nothing past the count is read.
        for (int i = 0; i < world.lists.count[n]; ++i) out.push_back(world.lists.slot(n, static_cast<std::size_t>(i)));
        return out;
    }

    void loadAreaWithCameras() {
        testkit::SceneRecordBuilder b = testkit::SceneRecordBuilder::area();
        testkit::withNames(b, testkit::AreaNames{});
        // Two camera rows: 40 built with 4 and 41 with 1; opcode 96 halves the time on camera 40
        // only.
        b.row(6, testkit::cameraRowWith(40, 4)).row(6, testkit::cameraRowWith(41, 1));
        source.areas[3] = b.build();
        // Area 3 goes into scene slot 0 and is loaded, after which its cameras are found by the
        // camera opcodes.
        ASSERT_TRUE(slots.loadArea(3, 0));
        ASSERT_TRUE(slots.loadSlotAsync(0));
        // Drops the hook calls made by loading so later checks see only the opcode's own.
        sceneHooks.clear();
    }
};

TEST_F(WorldTest, RoutesWorldOpcodesToTheirTargets) {
    linkAll();
    struct Case {
        std::uint16_t opcode;
        Operands operands;
        std::string line;
    };
    // The fixture context's pool slot, passed on as the waiting slot.
    const std::string self = "1";
    // Operands are cut to 16 bits: opcode 63 turns -1 into track 65535 read unsigned, and opcode
    // 136 reads 0xFFFE as -2 and 0x1FFFD as -3 read signed.
    std::vector<Case> cases = {
        {61, {7}, "startDialogue 7"},
        {152, {}, "startCinematicScene"},
        {81, {}, "endTagFight"},
        {80, {9}, "startSpawnSearch 9"},
        {82, {8}, "triggerCharacterAction 8"},
        {84, {6}, "combatTag 6"},
        {106, {}, "setCombatFlag 1"},
        {107, {}, "setCombatFlag 0"},
        {117, {}, "resetSpawn"},
        {63, {-1}, "startPersoAnimation 65535 -1"},
        {89, {3}, "startPersoAnimation 3 " + self},
        {65, {5}, "zonesChanged"},
        {70, {5, 6, 7}, "showI2DBitmap 5 " + self + " 6 7"},
        {136, {0xFFFE, 0x1FFFD}, "cameraShake -2 -3"},
        {142, {1, 2, 3}, "insertBestTime 1 2 3"},
    };
    // Each presentation opcode goes to the listener with its opcode and the 4 operands.
    for (std::uint16_t op : {92, 94, 118, 119, 122, 123, 131, 132, 133, 134, 135, 137, 144, 150, 151}) {
        cases.push_back({op, {}, "presentation " + str(op) + " 4"});
    }
    for (const Case& c : cases) {
        log.clear();
        ok(c.opcode, c.operands);
        EXPECT_EQ(log, Log{c.line}) << c.opcode;
    }

    // Targets' failures come back unchanged.
    EXPECT_EQ(failure(62, {4}), "StartTagDuel: no player");
    EXPECT_EQ(failure(116), "ResetTagInventory: no player");
    // An unhandled presentation or bitmap is ignored.
    listener.answer = false;
    ok(92);
    ok(70);
    ok(142);

    // With no target linked, the same opcodes are ignored.
    World bare{testkit::liveState()};
    for (const Case& c : cases) {
        const vm::TagWorldCall call{c.opcode, *context, vm, c.operands, 4};
        auto r = bare.world(call);
        ASSERT_TRUE(r) << c.opcode;
        EXPECT_FALSE(r.value().repeat);
    }
    for (std::uint16_t op : {45, 47, 48, 57, 58, 256, 62, 71, 72, 95, 96, 103, 116, 117, 126}) {
        const vm::TagWorldCall call{op, *context, vm, {1, 2, 3, 4}, 4};
        auto r = bare.world(call);
        ASSERT_TRUE(r) << op;
        EXPECT_FALSE(r.value().repeat);
    }
}

TEST_F(WorldTest, IgnoredOpcodesDoNothing) {
    linkAll();
    useCatalogue();
    // A view of the state; the copy below keeps its bytes, since the view would see any change.
    const auto before = world.state.bytes();
    const std::vector<std::uint8_t> copy(before.begin(), before.end());
    // Without tag characters the character opcodes are ignored.
    for (std::uint16_t op : {46, 54, 56, 59, 60, 66, 67, 68, 69, 73, 75, 76, 77, 78, 79, 86, 90, 91, 93, 98, 104, 105,
                             127, 129, 130, 138, 139, 53, 55, 83, 85, 97, 99, 143, 145}) {
        ok(op, {1, 2, 3, 4});
    }
    // Nothing reached a double, the scene hooks or the state.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(sceneHooks.calls.empty());
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), world.state.bytes().begin()));
}

TEST_F(WorldTest, ZonesAddressesAndRadar) {
    linkAll();
    // Opcode 64 sets zone flag 5 and 65 clears it; 65 also notifies zonesChanged, as the routing
    // test shows.
    ok(64, {5});
    EXPECT_EQ(world.state.getScenarioFlag(5).value(), 1);
    ok(65, {5});
    EXPECT_EQ(world.state.getScenarioFlag(5).value(), 0);
    log.clear();
    // The range check comes before any notification, so a bad zone logs nothing.
    EXPECT_EQ(failure(64, {100}), "World: zone 100 outside the scenario state");
    EXPECT_TRUE(log.empty());
    ok(87, {6});
    EXPECT_TRUE(world.state.isAddressEnabled(6).value());
    ok(88, {6});
    EXPECT_FALSE(world.state.isAddressEnabled(6).value());
    // Both 64 and -1 fail, so the valid addresses here lie in 0 to 63.
    EXPECT_EQ(failure(87, {64}), "World: address 64 outside the scenario state");
    EXPECT_EQ(failure(88, {-1}), "World: address -1 outside the scenario state");

    // The radar opcodes only flip world.radarEnabled.
    ok(146);
    EXPECT_TRUE(world.radarEnabled);
    ok(147);
    EXPECT_FALSE(world.radarEnabled);
}

TEST_F(WorldTest, ObjectListOpcodes) {
    // Without a header source the list opcodes are ignored.
    ok(50, {0, 5});
    EXPECT_TRUE(list(0).empty());

    useCatalogue();
    // The first header value is the object id; object 12's second value 12 gets it refused by list
    // 0, and object 5's third value 2 is what opcode 52 with -1 removes it by.
    catalogue[5] = ObjectLists::Header{{5, 0, 2, 0, 0, 0, 0}};
    catalogue[6] = ObjectLists::Header{{6, 0, 0, 0, 0, 0, 0}};
    catalogue[12] = ObjectLists::Header{{12, 12, 0, 0, 0, 0, 0}};
    ok(50, {0, 5});
    ok(50, {0, 5});  // list 0 takes the same object again
    ok(50, {2, 6});
    ok(50, {2, 6});  // list 2 does not
    ok(50, {0, 12});  // refused by its type
    EXPECT_EQ(list(0), (std::vector<std::int16_t>{5, 5}));
    EXPECT_EQ(list(2), (std::vector<std::int16_t>{6}));
    // An id with no header fails rather than being ignored.
    EXPECT_EQ(failure(50, {0, 77}), "World: object 77 missing from IAM\\OBJECT");

    // Opcode 49 writes 1 to variable 10 when list 0 holds object 5 and 0 when list 1 does not.
    ok(49, {0, 5, 10});
    EXPECT_EQ(variable(10), 1);
    ok(49, {1, 5, 10});
    EXPECT_EQ(variable(10), 0);
    EXPECT_EQ(failure(49, {0, 5, 999}), "World: variable 999 outside the scenario state");

    // Opcode 51 removes one copy of 5 and leaves the other.
    ok(51, {0, 5});
    EXPECT_EQ(list(0), (std::vector<std::int16_t>{5}));
    ok(50, {0, 6});
    ok(52, {0, -1});  // flag value 2: object 5 goes
    EXPECT_EQ(list(0), (std::vector<std::int16_t>{6}));
    ok(52, {2, 6});
    EXPECT_TRUE(list(2).empty());

    // List 4, a negative id and a large id fail in all four opcodes with the same message.
    for (std::int32_t bad : {4, -1, 32767}) {
        for (std::uint16_t op : {49, 50, 51, 52}) {
            EXPECT_EQ(failure(op, {bad, 5, 10}), "World: no object list " + str(bad)) << op;
        }
    }
}

TEST_F(WorldTest, MoveTagObjectsBetweenLists) {
    for (int id : {7, 6, 5}) world.lists.insert(0, id);
    world.state.setScenarioVariable(1, 2);
    // Operands are from list, to list, variable holding the count, variable for the result;
    // variable 1 holds 2, so two objects go from list 0 to list 2 and 2 is stored in variable 3.
    ok(128, {0, 2, 1, 3});
    EXPECT_EQ(list(0), (std::vector<std::int16_t>{7}));
    EXPECT_EQ(list(2), (std::vector<std::int16_t>{6, 5}));
    EXPECT_EQ(variable(3), 2);

    // All, limited by the room left; -1 stores nothing.
    for (int id = 20; id < 30; ++id) world.lists.insert(1, id);
    world.state.setScenarioVariable(1, -1);
    world.state.setScenarioVariable(3, 99);
    ok(128, {1, 2, 1, -1});
    EXPECT_EQ(list(2).size(), 9u);
    EXPECT_EQ(list(1).size(), 3u);
    EXPECT_EQ(variable(3), 99);

    // A negative count other than -1 moves nothing and is stored as it is.
    world.state.setScenarioVariable(1, -3);
    ok(128, {1, 0, 1, 3});
    EXPECT_EQ(list(0), (std::vector<std::int16_t>{7}));
    EXPECT_EQ(variable(3), -3);

    // Both list operands are checked, at both ends of the range.
    EXPECT_EQ(failure(128, {4, 0, 1, 3}), "World: MoveTagObjectsBetweenLists has no list 4");
    EXPECT_EQ(failure(128, {0, 5, 1, 3}), "World: MoveTagObjectsBetweenLists has no list 5");
    EXPECT_EQ(failure(128, {-1, 0, 1, 3}), "World: MoveTagObjectsBetweenLists has no list -1");
    EXPECT_EQ(failure(128, {0, -2, 1, 3}), "World: MoveTagObjectsBetweenLists has no list -2");
    // A bad count variable fails with the state's own message inside.
    EXPECT_EQ(failure(128, {0, 1, 500, 3}),
              "World: MoveTagObjectsBetweenLists: " + world.state.getScenarioVariable(500).error().message);

    // Objects moved before a bad result variable stay moved.
    world.state.setScenarioVariable(1, 1);
    // Variable 1 is 1, so one object moves from list 0 to list 1 before result variable 700 fails.
    EXPECT_EQ(failure(128, {0, 1, 1, 700}), "World: MoveTagObjectsBetweenLists variable 700 outside the scenario state");
    EXPECT_TRUE(list(0).empty());
    EXPECT_EQ(list(1).front(), 7);
}

TEST_F(WorldTest, ObjectSnapshot) {
    for (int id : {3, 2, 1}) world.lists.insert(0, id);
    // Bytes 260 to 269 of the active character record belong to the snapshot too.
    auto record = world.state.activePersoRecordMutable();
    for (std::size_t i = 0; i < 10; ++i) record[260 + i] = static_cast<std::uint8_t>(0xF0 + i);
    // A restore before any snapshot of the session changes nothing.
    const std::vector<std::int16_t> held = list(0);
    ok(149);
    EXPECT_EQ(list(0), held);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(record[260 + i], 0xF0 + i) << i;

    // The snapshot holds list 0 in entries 0 to 17, -1 past its three objects, then the record
    // bytes: entry 18 is bytes 260 and 261 read little-endian, so F0 and F1 give 0xF1F0.
    ok(148);
    EXPECT_EQ(world.snapshot[0], 1);
    EXPECT_EQ(world.snapshot[3], -1);
    EXPECT_EQ(world.snapshot[18], static_cast<std::int16_t>(0xF1F0));

    // Both the extra object and the zeroed bytes are undone by the restore.
    world.lists.insert(0, 9);
    for (std::size_t i = 0; i < 10; ++i) record[260 + i] = 0;
    ok(149);
    EXPECT_EQ(list(0), (std::vector<std::int16_t>{3, 2, 1}));
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(record[260 + i], 0xF0 + i) << i;
}

// The machine draws its random picks from the world's generator with nothing wired by hand;
// once the session points the world at its own generator, the picks come from that one.
TEST_F(WorldTest, ScriptRandomPicksDrawFromTheGamesGeneratorByDefault) {
    testkit::TagAssembler a;
    // Two picks from 0 to 9 into variables 5 and 6, then the end of the block.
    a.op("SetTagVariableRandom", 0, 9, 5).op("SetTagVariableRandom", 0, 9, 6).op("EndTagScriptBlock");
    const auto bytes = std::make_shared<std::vector<std::uint8_t>>(a.bytes());
    const auto runPicks = [&] {
        vm::TagContext* c = vm.createContext(0, *bytes, 0, 0, 0, bytes);
        ASSERT_NE(c, nullptr);
        // Cursor 0 and Running make the new context start at its first opcode.
        c->cursor = 0;
        c->waitState = vm::TagWaitState::Running;
        auto r = vm.run(*c, vm::kTagBudget);
        ASSERT_TRUE(r) << r.error().message;
    };
    // What the same draws give from a generator in the same state.
    const auto expectPicks = [&](GameRandom generator, int last) {
        int first = 0;
        int second = 0;
        ASSERT_TRUE(pickRandomValueNotEqual(generator, last, 0, 9, first));
        ASSERT_TRUE(pickRandomValueNotEqual(generator, last, 0, 9, second));
        EXPECT_EQ(variable(5), first);
        EXPECT_EQ(variable(6), second);
        EXPECT_EQ(vm.lastRandomPick, second);
    };

    // The world has a generator before anything is wired.
    ASSERT_NE(world.random, nullptr);
    GameRandom before = *world.random;
    int last = vm.lastRandomPick;
    runPicks();
    expectPicks(before, last);
    // The run moved the world's generator on.
    EXPECT_NE(world.random->state, before.state);

    GameRandom session;
    session.srand(1234);
    // Repointing world.random is enough for the machine's next picks to come from session.
    world.random = &session;
    before = session;
    last = vm.lastRandomPick;
    runPicks();
    expectPicks(before, last);
    EXPECT_NE(session.state, before.state);
}

TEST_F(WorldTest, CameraOpcodes) {
    linkAll();
    // Before any area is loaded camera 40 is not found, and the call still succeeds.
    ok(95, {40, 9});  // no camera record linked yet: nothing loaded
    EXPECT_TRUE(listener.cuts.empty());
    loadAreaWithCameras();

    struct Case {
        std::uint16_t opcode;
        Operands operands;
        std::int32_t time;
        std::int32_t flags;
        bool waits;
        std::int32_t key;
    };
    // Opcode 95 splits 0x1FFFF into time -1 from the signed low half and flags 1 from the high
    // half; 126 splits 0x10005 into key 5 and flags 1 and takes 30 as the time; on camera 40
    // opcode 96 turns time 1 into 0, -9 into -4 and flags 0x20 into 0x10, while camera 41 keeps 9.
    const Case cases[] = {
        {95, {41, 0x1FFFF}, -1, 1, false, -1},
        {96, {40, 1, 0x20}, 0, 0x10, false, -1},   // halved to 0 on a mode-4 camera: no wait
        {96, {40, -9, 0}, -4, 0, true, -1},
        {96, {41, 9, 0}, 9, 0, true, -1},
        {126, {41, 0x10005, 30}, 30, 1, true, 5},
    };
    for (const Case& c : cases) {
        listener.cuts.clear();
        // Waiting cases leave the context in the Camera state, so each case starts Running again.
        context->waitState = vm::TagWaitState::Running;
        ok(c.opcode, c.operands);
        ASSERT_EQ(listener.cuts.size(), 1u) << c.opcode;
        const auto& cut = listener.cuts[0];
        EXPECT_EQ(cut.opcode, c.opcode);
        ASSERT_NE(cut.camera, nullptr);
        EXPECT_EQ(cut.camera->id, static_cast<std::int16_t>(c.operands[0]));
        EXPECT_EQ(cut.time, c.time) << c.opcode;
        EXPECT_EQ(cut.flags, c.flags) << c.opcode;
        EXPECT_EQ(cut.waitingSlot, c.waits ? context->poolSlot : -1) << c.opcode;
        EXPECT_EQ(context->waitState, c.waits ? vm::TagWaitState::Camera : vm::TagWaitState::Running) << c.opcode;
        EXPECT_EQ(cut.sceneSlot, 0);
        EXPECT_EQ(cut.key, c.key);
    }
    listener.cuts.clear();
    // Camera 42 is not in the area: success with no cut.
    ok(95, {42, 1});
    EXPECT_TRUE(listener.cuts.empty());
}

TEST_F(WorldTest, PlayTagMusic) {
    linkAll();
    slots.currentMusic = 4;
    // Music 4 is already current, so nothing is played.
    ok(103, {4, 2, 0});
    EXPECT_TRUE(sceneHooks.calls.empty());

    sceneHooks.fileType = 2;
    // 0x10006 plays music 6 and records it as current; with file type 2 the chunk size is set to 2
    // before the play, and each play sets it back to 0 after.
    ok(103, {0x10006, 3, 0});
    EXPECT_EQ(sceneHooks.calls, (std::vector<std::string>{"setAsyncChunkSize 2", "playAreaMusic 6 3", "setAsyncChunkSize 0"}));
    EXPECT_EQ(slots.currentMusic, 6);

    sceneHooks.clear();
    // With 7 and third operand 1, no chunk size is set before the play.
    ok(103, {7, 3, 1});
    EXPECT_EQ(sceneHooks.calls, (std::vector<std::string>{"playAreaMusic 7 3", "setAsyncChunkSize 0"}));
    sceneHooks.clear();
    // With only one operand, the play uses 1 where the second would be.
    ok(103, {8}, 1);
    EXPECT_EQ(sceneHooks.calls, (std::vector<std::string>{"playAreaMusic 8 1", "setAsyncChunkSize 0"}));
}

TEST_F(WorldTest, TimerOpcodes) {
    std::uint32_t clock = 5000;
    // The timer reads the time through this hook, so the test moves time by assigning clock.
    world.timerClock = [&] { return clock; };
    ok(110);
    ok(115, {2});
    EXPECT_EQ(variable(2), 0);  // right after a reset

    ok(113, {30});
    // Setting flags keeps the timer stopped, and opcode 113's 30 has become 30000 ms.
    ok(114, {GameTimer::kCountsDown | GameTimer::kShown});
    EXPECT_EQ(world.timer.limitMs, 30000);
    EXPECT_EQ(world.timer.flags, GameTimer::kCountsDown | GameTimer::kShown | GameTimer::kStopped);
    // Starting records the current time as startMs and clears kStopped.
    ok(112);
    EXPECT_EQ(world.timer.startMs, 5000);
    EXPECT_EQ(world.timer.flags, GameTimer::kCountsDown | GameTimer::kShown);
    // Limit and flags change only while stopped.
    ok(113, {99});
    ok(114, {0});
    EXPECT_EQ(world.timer.limitMs, 30000);
    clock = 6500;
    // 6500 - 5000 = 1500 ms elapsed.
    ok(115, {2});
    EXPECT_EQ(variable(2), 1500);
    ok(111);
    EXPECT_NE(world.timer.flags & GameTimer::kStopped, 0);
    // With kRunOut set, the query gives the full limit rather than the elapsed time.
    world.timer.flags |= GameTimer::kRunOut;
    ok(115, {2});
    EXPECT_EQ(variable(2), 30000);
    ok(112);  // restarting clears the run-out mark
    EXPECT_EQ(world.timer.flags, GameTimer::kCountsDown | GameTimer::kShown);
    EXPECT_EQ(world.timer.startMs, 6500);
    EXPECT_EQ(failure(115, {-1}), "World: QueryTagGameTimerElapsed variable -1 outside the scenario state");

    // Without the clock, now is 0.
    world.timerClock = nullptr;
    // With no clock the time is 0, so startMs becomes 0.
    ok(111);
    ok(112);
    EXPECT_EQ(world.timer.startMs, 0);
}

TEST(GameTimer, Frames) {
    // A default timer has kStopped set; it shows nothing and does not expire.
    GameTimer stopped;
    stopped.limitMs = 10;
    stopped.startMs = 0;
    const TimerFrame none = stopped.frame(1000000);
    EXPECT_FALSE(none.visible);
    EXPECT_FALSE(none.expired);
    EXPECT_EQ(stopped.flags, GameTimer::kStopped);

    // Counting up, shown: 1 min 2.345 s.
    GameTimer up{GameTimer::kShown, 120000, 1000};
    TimerFrame f = up.frame(1000 + 62345);
    EXPECT_TRUE(f.visible);
    EXPECT_EQ(f.minutes, 1);
    EXPECT_EQ(f.seconds, 2);
    EXPECT_EQ(f.centiseconds, 34);
    EXPECT_EQ(f.text(), " 1:02:34");
    EXPECT_FALSE(f.expired);

    // Counting down, shown: what is left; negative parts past the end.
    GameTimer down{GameTimer::kShown | GameTimer::kCountsDown, 30000, 0};
    f = down.frame(10000);
    EXPECT_EQ(f.seconds, 20);
    EXPECT_EQ(f.minutes, 0);
    f = down.frame(30000);  // exactly at the limit: not yet
    EXPECT_FALSE(f.expired);
    EXPECT_EQ(f.seconds, 0);

    // Runs out once, then shows its limit.
    f = down.frame(30001);
    EXPECT_TRUE(f.expired);
    EXPECT_EQ(f.seconds, 0);
    EXPECT_EQ(f.centiseconds, 0);
    EXPECT_EQ(down.startMs, 30001);
    EXPECT_NE(down.flags & GameTimer::kRunOut, 0);
    for (std::uint32_t now : {30002u, 90000u, 4000000000u}) {
        f = down.frame(now);
        EXPECT_FALSE(f.expired);
        EXPECT_EQ(f.seconds, 30);
    }

    // Hidden timers run out too, without showing anything.
    GameTimer hidden{0, 100, 0};
    f = hidden.frame(101);
    EXPECT_FALSE(f.visible);
    EXPECT_TRUE(f.expired);
    EXPECT_FALSE(hidden.frame(500).expired);

    // The clock wraps: a start just below the top still counts in 32 bits.
    GameTimer wrap{GameTimer::kShown, 5000, -1000};
    f = wrap.frame(1000);
    EXPECT_EQ(f.seconds, 2);
    EXPECT_FALSE(f.expired);
}

TEST_F(WorldTest, HostOperations) {
    // Elapsed time is clockNow - clockBase: 9000 - 2000 = 7000.
    world.clockNow = 9000;
    world.clockBase = 2000;
    EXPECT_EQ(world.elapsedTime(), 7000);
    // While frozen the result is 2000, equal to clockBase here, rather than the difference.
    world.clockFrozen = true;
    EXPECT_EQ(world.elapsedTime(), 2000);
    world.clockFrozen = false;
    // INT_MIN - 1 gives INT_MAX, the wrapped 32-bit difference rather than a clamp.
    world.clockNow = std::numeric_limits<std::int32_t>::min();
    world.clockBase = 1;
    EXPECT_EQ(world.elapsedTime(), std::numeric_limits<std::int32_t>::max());

    // Without hooks the mode is 1; once linked, it is the hooks' 2.
    EXPECT_EQ(world.scenarioMode(), 1);
    EXPECT_TRUE(world.setVariable(5, 42));
    EXPECT_EQ(world.getVariable(5).value(), 42);
    // Variable 64 and variable -1 are both refused.
    EXPECT_FALSE(world.setVariable(64, 1));
    EXPECT_FALSE(world.getVariable(-1));

    world.activateSceneObject(1, 2, 3, 4);  // without slots: nothing
    linkAll();
    EXPECT_EQ(world.scenarioMode(), 2);
    world.activateSceneObject(1, 2, 3, 4);
    EXPECT_EQ(sceneHooks.calls, (std::vector<std::string>{"activateSceneObject 1 area 2 slot 3 mode 4"}));

    // A context that frees itself is forgotten by the slots, then reported to the hooks.
    slots.slots[0].areaContext = context->handle();
    vm.addParam(*context, 4);
    context->waitState = vm::TagWaitState::Idle;
    vm.advance(*context);
    EXPECT_TRUE(slots.slots[0].areaContext.empty());
    EXPECT_EQ(log, Log{"contextFreed 1"});
}

TEST_F(WorldTest, SceneAndTransitionOpcodes) {
    linkAll();
    // Bad area ids fail with the scene slots' message unchanged, with no opcode prefix.
    EXPECT_EQ(failure(71, {5000, 2}), "Scene slots: area 5000 outside the area -> linked scene table");
    EXPECT_EQ(failure(72, {-7}), "Scene slots: area -7 outside the area -> linked scene table");
    testkit::SceneRecordBuilder scene = testkit::SceneRecordBuilder::scene();
    source.scenes[2] = scene.build();
    // Opcode 71 links area 12 to scene 2, which the source holds; 72 unlinks it back to -1.
    ok(71, {12, 2});
    EXPECT_EQ(world.state.getAreaScene(12).value(), 2);
    ok(72, {12});
    EXPECT_EQ(world.state.getAreaScene(12).value(), -1);

    // HandleAreasTag repeats until the transition accepts it.
    loadAreaWithCameras();
    testkit::SceneRecordBuilder b = testkit::SceneRecordBuilder::area();
    testkit::withNames(b, testkit::AreaNames{});
    source.areas[4] = b.build();
    // Opcode 47 with three operands starts a transition to area 4; the first caller gets no
    // repeat.
    auto first = call(47, {4, 8, -1}, 3);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_FALSE(first.value().repeat);
    EXPECT_EQ(vm.transition.state, AreaTransition::State::LoadingWithArrival);
    // A second context asking while that load runs is told to repeat and parked as
    // AreaSwitchBlocked.
    vm::TagContext* other = vm.createContext(0, *code, 0, 0, 0, code);
    const vm::TagWorldCall blocked{47, *other, vm, {4, 8, -1, 0}, 3};
    auto again = world.world(blocked);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again.value().repeat);
    EXPECT_EQ(other->waitState, vm::TagWaitState::AreaSwitchBlocked);
    // Request 3 on a parked context comes back as the pseudo-opcode.
    vm.addParam(*other, 3);
    EXPECT_EQ(other->waitState, vm::TagWaitState::Running);
}

}  // namespace
}  // namespace velmora::game
