/*
 * Tests the SceneScripts interpreter on scripts built with ScxBuilder and parsed with parseScx:
 * most tests make one object "Obj" whose first step is a single command and drive it with play and
 * reinit. Parameter words are raw 32-bit values, so floats go in and out by bit cast; the
 * interpreter writes its running state (elapsed time, frames, flags, voices) back into the same
 * pool. play returns 1 while the command holds its step, 0 once it has finished and 255 on an
 * error, which is stored with the object name and opcode and counted instead of repeated.
 * RecordingEffects logs each world call the interpreter makes as a string and returns answers each
 * test can set; the default ScriptEffects work on a tree of their own.
 */
#include "game/scene/scene_scripts.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/scx.h"
#include "game/characters/perso.h"
#include "tests/support/anim_bank_builder.h"
#include "tests/support/scx_builder.h"

namespace velmora::game {
namespace {

using testkit::AnimBankBuilder;
using testkit::ScxBuilder;
using Vec3 = std::array<float, 3>;

// Floats live in the parameter pool as their bit pattern, so tests store and read them through
// these two casts.
std::uint32_t F(float v) { return std::bit_cast<std::uint32_t>(v); }
float asFloat(std::uint32_t bits) { return std::bit_cast<float>(bits); }
constexpr std::uint32_t kNone = 0xFFFFFFFF;  // -1 in a parameter word

// What a test script holds besides its object: the tables that commands point into.
struct Tables {
    // One path file per outer entry, each holding its paths; every file gets the name "P".
    std::vector<std::vector<ScxBuilder::Path>> pathSets;
    std::vector<std::uint32_t> bankFrames;  // one bank per entry, without tracks
    std::vector<std::vector<std::uint8_t>> bankData;  // or banks given whole
    // Counts of wav, sprite and node records to add; 0 adds no table.
    std::size_t sounds = 0;
    std::size_t sprites = 0;
    std::uint32_t nodes = 0;

    // Each setter returns the object so tests can chain Tables().paths(...).banks(...).
    Tables& paths(std::vector<std::vector<ScxBuilder::Path>> sets) {
        pathSets = std::move(sets);
        return *this;
    }
    Tables& banks(std::vector<std::uint32_t> frames) {
        bankFrames = std::move(frames);
        return *this;
    }
    Tables& bankBytes(std::vector<std::vector<std::uint8_t>> banks) {
        bankData = std::move(banks);
        return *this;
    }
    Tables& wavs(std::size_t count) {
        sounds = count;
        return *this;
    }
    Tables& spriteCount(std::size_t count) {
        sprites = count;
        return *this;
    }
    Tables& nodeRecords(std::uint32_t count) {
        nodes = count;
        return *this;
    }
};

// Tables are added in a fixed order: paths, animation banks, objects, wavs, sprites, nodes. A
// failed parse fails the test and a default Scx is returned.
formats::Scx buildScript(const std::vector<ScxBuilder::Object>& objects, const std::vector<std::uint32_t>& parameters,
                         const Tables& tables = {}) {
    ScxBuilder b;
    if (!tables.pathSets.empty()) {
        std::vector<ScxBuilder::Named> names(tables.pathSets.size(), {"P", 0});
        b.pathTable(names, tables.pathSets);
    }
    std::vector<std::vector<std::uint8_t>> banks = tables.bankData;
    // Frame-only banks follow any banks given whole, so whole banks take the low indices.
    for (std::uint32_t frames : tables.bankFrames) banks.push_back(AnimBankBuilder().frameCount(frames).build());
    if (!banks.empty()) b.animTable(std::vector<ScxBuilder::Named>(banks.size(), {"A", 0}), banks);
    b.objectTable(objects, parameters);
    if (tables.sounds != 0) {
        std::vector<ScxBuilder::Named> names(tables.sounds, {"S", 1});
        // Every wav entry gets the same four bytes; the tests only need the table's size.
        b.wavTable(names, std::vector<std::vector<std::uint8_t>>(tables.sounds, {1, 2, 3, 4}));
    }
    if (tables.sprites != 0) {
        std::vector<ScxBuilder::Named> names(tables.sprites, {"T", 1});
        b.spriteTable(names, std::vector<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>>(
                                 tables.sprites, {{1, 2}, {3}}));
    }
    if (tables.nodes != 0) b.nodeTable(tables.nodes);
    auto parsed = formats::parseScx(b.build());
    EXPECT_TRUE(parsed.ok()) << parsed.error().message;
    return parsed.ok() ? std::move(parsed.value()) : formats::Scx{};
}

// One object "Obj" whose only step is one command reading the given parameter words.
formats::Scx oneCommand(std::uint32_t opcode, const std::vector<std::uint32_t>& parameters, std::int32_t limit = 1,
                        const Tables& tables = {}, std::vector<std::string> names = {"Node"}) {
    ScxBuilder::Object o;
    o.name = "Obj";
    o.objectNames = std::move(names);
    // The step reads its parameters from word 0, chains to no further command (-1) and runs
    // `limit` passes; -1 means no limit.
    o.steps.push_back({opcode, 0, 0, -1, limit, 0});
    return buildScript({o}, parameters, tables);
}

// Records what the interpreter asks of the world; answers can be set per test.
class RecordingEffects : public ScriptEffects {
public:
    // Only the node set in persoNode has a character; every other node answers null.
    Perso* persoOfNode(int node) override { return node == persoNode ? perso : nullptr; }
    void persoMoved(Perso& p) override { calls.push_back("persoMoved " + std::to_string(p.position[0])); }
    void persoPosed(Perso& p) override { calls.push_back("persoPosed " + std::to_string(p.animation->frame)); }
    bool moveBlocked(const std::string& name, const Vec3& move) override {
        calls.push_back("moveBlocked " + name);
        lastMove = move;
        return blockMoves;
    }
    // Logs the object id, node, frame count and dt; std::to_string prints floats with six
    // decimals, so tests expect text such as "30.000000".
    bool updateSfx(unsigned long objectId, int node, const Vec3& displacement, float frames, float dt) override {
        calls.push_back("updateSfx " + std::to_string(objectId) + " " + std::to_string(node) + " " +
                        std::to_string(frames) + " " + std::to_string(dt));
        (void)displacement;
        return sfxResult;
    }
    bool soundLoaded(unsigned long index, unsigned long count) override {
        calls.push_back("soundLoaded " + std::to_string(index) + " " + std::to_string(count));
        return loaded;
    }
    int playSound(unsigned long index, bool loop, const std::string& node) override {
        calls.push_back("playSound " + std::to_string(index) + " " + std::to_string(loop) + " [" + node + "]");
        return voice;
    }
    int playSyncSound(unsigned long index, bool loop, const std::string& node) override {
        calls.push_back("playSyncSound " + std::to_string(index) + " " + std::to_string(loop) + " [" + node + "]");
        return voice;
    }
    int findActiveSoundVoice(unsigned long index, const std::string& node) override {
        calls.push_back("findActiveSoundVoice " + std::to_string(index) + " [" + node + "]");
        return voice;
    }
    bool freeSoundVoice(int v, const std::string& node) override {
        calls.push_back("freeSoundVoice " + std::to_string(v) + " [" + node + "]");
        return freeResult;
    }

    // Every call in the order the interpreter made it.
    std::vector<std::string> calls;
    Perso* perso = nullptr;
    int persoNode = -1;
    Vec3 lastMove{};
    bool blockMoves = false;
    bool sfxResult = true;
    bool loaded = true;
    // Voice handed back by every play and find call; the sync sound stores it plus one.
    int voice = 3;
    bool freeResult = true;
};

class SceneScriptsTest : public ::testing::Test {
protected:
    formats::ScxObject& object() { return scx.objects[0]; }
    formats::ScxCommand& command() { return scx.objects[0].steps[0]; }
    // Runs object 0's first step once with time step dt.
    std::uint8_t play(float dt = 1.0f) { return scripts.play(scx, object(), command(), dt); }
    void reinit() { scripts.reinit(scx, object(), command()); }
    float param(std::size_t i) const { return asFloat(scx.parameters[i]); }
    // The effects' tree; with the default effects that is their own tree.
    SceneNodeTree& tree() { return *scripts.effects->sceneTree(); }
    // The node the object's name 0 stands for, made in the interpreter's own tree.
    int node(const std::string& name = "Node") { return scripts.effects->findNode(name); }
    // The form every interpreter error takes, with the opcode in hexadecimal.
    std::string error(const std::string& opcode, const std::string& text) {
        return "Script: object \"Obj\", command 0x" + opcode + ": " + text;
    }

    formats::Scx scx;
    SceneScripts scripts;
};

// ---- Wait ------------------------------------------------------------------------------

TEST_F(SceneScriptsTest, WaitIsReleasedOnTimeAndStaysFinished) {
    struct Case {
        float duration;
        float dt;
        std::int32_t limit;
        std::vector<int> results;
    };
    // Words are duration and elapsed. Duration 2, limit 2: the second call ends pass 1 and still
    // returns 1 because a pass is left, the fourth ends pass 2 and returns 0. With limit -1 every
    // pass starts another, so the command never finishes.
    const std::vector<Case> cases = {
        {0.0f, 1.0f, 1, {0, 0}},                 // no duration: finished at once
        {3.0f, 1.0f, 1, {1, 1, 0, 0, 0}},        // released on the call that reaches 3
        {1.5f, 0.5f, 1, {1, 1, 0, 0}},
        {2.0f, 1.0f, 2, {1, 1, 1, 0, 0}},        // two passes of 2 ticks each
        {2.0f, 1.0f, -1, {1, 1, 1, 1, 1, 1, 1}},  // no limit: holds its step for good
    };
    for (const Case& c : cases) {
        scx = oneCommand(SceneScripts::kWait, {F(c.duration), F(0.0f)}, c.limit);
        // reinit sets elapsed back to 0 before each run.
        reinit();
        std::vector<int> results;
        for (std::size_t i = 0; i < c.results.size(); ++i) results.push_back(play(c.dt));
        EXPECT_EQ(results, c.results) << c.duration << " " << c.limit;
    }
    EXPECT_TRUE(scripts.errors.empty());
}

TEST_F(SceneScriptsTest, WaitStopsOnceItsRepeatLimitIsReached) {
    scx = oneCommand(SceneScripts::kWait, {F(5.0f), F(0.0f)}, 1);
    // The command has already done the one pass its limit allows, so play returns 0 without
    // starting the wait.
    object().repeatCount = 3;
    command().count = 1;
    EXPECT_EQ(play(), 0);
    EXPECT_EQ(param(1), 0.0f);  // not even started
    object().repeatCount = -1;   // an object without end ignores command limits
    EXPECT_EQ(play(), 1);
}

TEST_F(SceneScriptsTest, ReinitRestartsAWait) {
    scx = oneCommand(SceneScripts::kWait, {F(2.0f), F(7.0f)}, 1);
    // Elapsed 7 is already past the duration of 2, so the first call finishes.
    EXPECT_EQ(play(), 0);  // already past its duration
    reinit();
    EXPECT_EQ(param(1), 0.0f);
    // After reinit elapsed is 0 and the 5-tick wait holds again.
    EXPECT_EQ(play(), 1);
}

// ---- Errors ----------------------------------------------------------------------------

TEST_F(SceneScriptsTest, ErrorsNameTheObjectAndCommandAndAreNotRepeatedForever) {
    // Word 0 is a node index of 5, but the object has only one name.
    scx = oneCommand(SceneScripts::kScaleX, {5, 4, F(1), F(2), F(1), F(1), F(0)});
    // Each call fails; the message is stored once and the other 99 are counted.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(play(), 255);
    ASSERT_EQ(scripts.errors.size(), 1u);
    EXPECT_EQ(scripts.errors[0], error("3000023", "node index 5 not in the object table"));
    EXPECT_EQ(scripts.errors.repeats(0), 99u);
}

TEST_F(SceneScriptsTest, ParametersOutsideThePoolReadAsZeroAndAreNeverWritten) {
    // Only the wait's duration is in the pool; its elapsed time would be the next word.
    scx = oneCommand(SceneScripts::kWait, {F(2.0f)}, 1);
    // Reading the missing elapsed word fails the command; the pool is not grown to hold it.
    EXPECT_EQ(play(), 255);
    EXPECT_EQ(scx.parameters.size(), 1u);
    ASSERT_FALSE(scripts.errors.empty());
    EXPECT_EQ(scripts.errors[0], error("6000017", "parameter 1 outside the pool"));
}

TEST_F(SceneScriptsTest, ANodeMissingFromTheSceneIsReportedByName) {
    // These effects find no node for any name.
    class NoNodes : public ScriptEffects {
        int findNode(const std::string&) override { return -1; }
    } effects;
    scripts.effects = &effects;
    scx = oneCommand(SceneScripts::kScaleY, {0, 4, F(1), F(2), F(1), F(1), F(0)});
    EXPECT_EQ(play(), 255);
    ASSERT_EQ(scripts.errors.size(), 1u);
    EXPECT_EQ(scripts.errors[0], error("3000024", "node \"Node\" not found"));
}

TEST_F(SceneScriptsTest, UnknownCommandsAndSpritesFinishWithoutChangingAnything) {
    // Each opcode returns 0, leaves every word and the pass count as they were, and reports
    // nothing.
    for (std::uint32_t opcode : {0x1234567u, 0x400000Du, 0x400001Bu, 0x4000020u, 0x4000028u}) {
        scx = oneCommand(opcode, {9, 9, 9, 9, 9, 9, 9});
        const auto before = scx.parameters;
        EXPECT_EQ(play(), 0) << opcode;
        EXPECT_EQ(scx.parameters, before);
        EXPECT_EQ(command().count, 0);
    }
    EXPECT_TRUE(scripts.errors.empty());
}

// ---- Scale -----------------------------------------------------------------------------

TEST_F(SceneScriptsTest, ScaleGrowsAlongItsAxisThenSetsTheEndValue) {
    // Words: node 0, 4, start 1, end 3, current 9, duration 2, elapsed 5.
    scx = oneCommand(SceneScripts::kScaleY, {0, 4, F(1.0f), F(3.0f), F(9.0f), F(2.0f), F(5.0f)});
    // Existing comment covers the reset; current becomes 1 and elapsed 0 before any play.
    reinit();  // current back to the start, elapsed 0
    EXPECT_EQ(param(4), 1.0f);
    EXPECT_EQ(param(6), 0.0f);
    const int n = node();
    std::vector<float> seen;
    std::vector<int> results;
    // Duration 2 at dt 1: the first call shows 1, the second 2, the third sets the end value 3 and
    // finishes.
    for (int i = 0; i < 3; ++i) {
        results.push_back(play());
        seen.push_back(tree().nodes[n].scale[1]);
    }
    EXPECT_EQ(results, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(seen, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    // Only the Y axis changes; X keeps 1.
    EXPECT_EQ(tree().nodes[n].scale[0], 1.0f);
    EXPECT_EQ(command().count, 1);
}

TEST_F(SceneScriptsTest, ScaleFailures) {
    // Word 1 is 5 instead of 4, and the scale step fails.
    scx = oneCommand(SceneScripts::kScaleZ, {0, 5, F(1.0f), F(3.0f), F(1.0f), F(2.0f), F(0.0f)});
    EXPECT_EQ(play(), 255);
    EXPECT_EQ(scripts.errors.back(), error("3000025", "scale failed"));

    // A duration of 0 is reported by reinit itself.
    scx = oneCommand(SceneScripts::kScaleZ, {0, 4, F(1.0f), F(3.0f), F(1.0f), F(0.0f), F(0.0f)});
    reinit();
    EXPECT_EQ(scripts.errors.back(), error("3000025", "zero scale duration"));
}

// ---- Move along a path -----------------------------------------------------------------

// Parameter words of a move: node 0, the set and path, the mode, direction, relative,
// duration, then the runtime words and the angles.
std::vector<std::uint32_t> moveParams(std::uint32_t direction, std::uint32_t relative, float duration,
                                      Vec3 angles = {}, std::uint32_t mode = 1) {
    // Words 7 to 11 start at zero: time, previous time and the relative origin; the angles follow
    // in degrees.
    return {0, 0, 0, mode, direction, relative, F(duration), F(0), F(0), F(0), F(0), F(0),
            F(angles[0]), F(angles[1]), F(angles[2])};
}

ScxBuilder::Path line(Vec3 from, Vec3 to, std::uint32_t end = 10) {
    // Two keys, at time 0 and `end`, each with rotation (1, 0, 0, 0), which the turned-path test
    // treats as identity.
    return {"line", end, {{0, from, {1, 0, 0, 0}}, {end, to, {1, 0, 0, 0}}}};
}

TEST_F(SceneScriptsTest, AMoveThatEndsExactlyOnTheLastKeyPutsTheNodeThere) {
    // The path runs (0, 0, 0) to (10, 20, 30) over 10 time units with duration 10, so time 4
    // samples 4/10 of the way: (4, 8, 12).
    scx = oneCommand(SceneScripts::kMove, moveParams(0, 0, 10.0f), 1, Tables().paths({{line({0, 0, 0}, {10, 20, 30})}}));
    reinit();
    const int n = node();
    std::vector<int> results;
    for (int i = 0; i < 10; ++i) {
        results.push_back(play());
        // The fifth call samples time 4: each call samples at the current time, then advances it
        // by dt.
        if (i == 4) {
            EXPECT_EQ(tree().nodes[n].worldPosition, (Vec3{4, 8, 12}));  // sampled at time 4
        }
    }
    EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(tree().nodes[n].worldPosition, (Vec3{10, 20, 30}));
    // The tenth call samples time 10, the path's last key, and finishes; the previous time word
    // holds 9.
    EXPECT_EQ(param(7), 10.0f);
    EXPECT_EQ(param(8), 9.0f);
    EXPECT_EQ(command().count, 1);
    EXPECT_TRUE(scripts.errors.empty());
}

TEST_F(SceneScriptsTest, ABackwardMoveRunsFromTheEndToTheStart) {
    // Direction 1 runs the path backward.
    scx = oneCommand(SceneScripts::kMove, moveParams(1, 0, 5.0f), 1, Tables().paths({{line({0, 0, 0}, {10, 0, 0})}}));
    reinit();
    // reinit starts a backward move at the path's end time, 10.
    EXPECT_EQ(param(7), 10.0f);
    const int n = node();
    EXPECT_EQ(play(), 1);
    EXPECT_EQ(tree().nodes[n].worldPosition, (Vec3{10, 0, 0}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(play(), 1);
    EXPECT_EQ(play(), 0);
    // The fifth call reaches the start and finishes there.
    EXPECT_EQ(tree().nodes[n].worldPosition, (Vec3{0, 0, 0}));
}

TEST_F(SceneScriptsTest, ARelativeMoveTakesANewOriginAtTheStartOfEachPass) {
    // Relative: the path's first key (5, 0, 0) is laid on the node's place at the start of each
    // pass; limit 2 asks for two passes.
    scx = oneCommand(SceneScripts::kMove, moveParams(0, 1, 10.0f), 2, Tables().paths({{line({5, 0, 0}, {15, 0, 0})}}));
    const int n = node();
    tree().setWorldPosition(n, {100, 0, 0});
    reinit();
    for (int i = 0; i < 9; ++i) ASSERT_EQ(play(), 1);
    EXPECT_EQ(play(), 1);  // end of the first pass, a second one follows
    // Pass 1 ends at 100 + (15 - 5) = 110, which becomes the next pass's origin.
    EXPECT_EQ(tree().nodes[n].worldPosition, (Vec3{110, 0, 0}));
    EXPECT_EQ(param(7), 1.0f);  // the second pass starts one tick in
    EXPECT_EQ(param(8), 0.0f);
    EXPECT_EQ(play(), 1);
    EXPECT_EQ((Vec3{param(9), param(10), param(11)}), (Vec3{110, 0, 0}));
    // One tick into pass 2: 110 + 1 = 111.
    EXPECT_EQ(tree().nodes[n].worldPosition, (Vec3{111, 0, 0}));
}

TEST_F(SceneScriptsTest, AMoveWithAnUnknownDirectionEndsAPassOnEveryCall) {
    // Direction 7 is neither forward nor backward; limit -1 keeps the command running.
    scx = oneCommand(SceneScripts::kMove, moveParams(7, 0, 10.0f), -1, Tables().paths({{line({3, 4, 5}, {10, 0, 0})}}));
    const int n = node();
    tree().setWorldPosition(n, {50, 50, 50});
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(play(), 1);
        // Each call puts the node on the path's first key, (3, 4, 5), and counts one pass.
        EXPECT_EQ(tree().nodes[n].worldPosition, (Vec3{3, 4, 5}));
        EXPECT_EQ(command().count, i);
    }
}

TEST_F(SceneScriptsTest, ABlockedMoveKeepsItsTimeButStillTurns) {
    RecordingEffects effects;
    scripts.effects = &effects;
    std::vector<std::uint32_t> params = moveParams(0, 0, 10.0f, {0, 90, 0});
    // Time 4 and previous time 3 are preset so the test can see whether a call advances them.
    params[7] = F(4.0f);
    params[8] = F(3.0f);
    scx = oneCommand(SceneScripts::kMove, params, 1, Tables().paths({{line({0, 0, 0}, {10, 0, 0})}}));
    // Object flag 4 makes the move ask moveBlocked first.
    object().flags = 4;
    effects.blockMoves = true;
    const int n = node();
    tree().setWorldPosition(n, {1, 2, 3});
    EXPECT_EQ(play(), 1);
    EXPECT_EQ(effects.calls, (std::vector<std::string>{"moveBlocked Node"}));
    EXPECT_EQ(param(7), 4.0f);
    EXPECT_EQ(param(8), 3.0f);
    // A blocked step keeps its time and position, yet the node is still marked rotated by the
    // angles.
    EXPECT_EQ(tree().nodes[n].worldPosition, (Vec3{1, 2, 3}));
    EXPECT_NE(tree().nodes[n].flags & SceneNode::kFlagRotated, 0u);

    // Without the object's collision flag nothing is asked and the move goes on.
    effects.calls.clear();
    object().flags = 0;
    EXPECT_EQ(play(), 1);
    EXPECT_TRUE(effects.calls.empty());
    // Unblocked, time goes from 4 to 5.
    EXPECT_EQ(param(7), 5.0f);
}

TEST_F(SceneScriptsTest, AMoveOnAPathWithOneKeyStaysInPlaceWithoutRotation) {
    // One key at time 0; the interpreter neither moves the node nor keeps its rotation.
    ScxBuilder::Path single{"one", 10, {{0, {7, 7, 7}, {0, 1, 0, 0}}}};
    scx = oneCommand(SceneScripts::kMove, moveParams(0, 0, 10.0f), 1, Tables().paths({{single}}));
    const int n = node();
    tree().setWorldPosition(n, {1, 2, 3});
    tree().nodes[n].rotation = {2, 0, 0, 0, 2, 0, 0, 0, 2};
    EXPECT_EQ(play(), 1);
    EXPECT_EQ(tree().nodes[n].worldPosition, (Vec3{1, 2, 3}));
    // The scaled rotation set above is replaced by identity.
    EXPECT_EQ(tree().nodes[n].rotation, kIdentity3);
}

TEST_F(SceneScriptsTest, ATurnedPathTurnsAboutItsStart) {
    // A quarter turn about Y, applied to a path starting at (1, 0, 0).
    scx = oneCommand(SceneScripts::kMove, moveParams(0, 0, 10.0f, {0, 90, 0}), 1,
                     Tables().paths({{line({1, 0, 0}, {11, 0, 0})}}));
    const int n = node();
    // Ten calls reach the end key.
    for (int i = 0; i < 10; ++i) play();
    const Vec3 end = tree().nodes[n].worldPosition;
    // The path's 10 inches along X lie along Z once turned a quarter about Y.
    EXPECT_NEAR(end[0], 1.0f, 1e-5f);
    EXPECT_NEAR(end[1], 0.0f, 1e-5f);
    EXPECT_NEAR(end[2], 10.0f, 1e-5f);
    // The node's own rotation is the turn undone around the key's (identity) rotation.
    const auto& r = tree().nodes[n].rotation;
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(r[i], kIdentity3[i], 1e-6f) << i;
}

TEST_F(SceneScriptsTest, MoveFailures) {
    const Tables tables = Tables().paths({{line({0, 0, 0}, {1, 0, 0})}});
    struct Case {
        std::uint32_t set;
        std::uint32_t path;
        std::uint32_t mode;
        std::string message;
    };
    // Each case fails the first play, which reports it.
    const std::vector<Case> cases = {
        {0x10001, 0, 1, "path file 1 missing"},  // the set is the word's low half
        {0, 3, 1, "path 3 missing (the file has 1)"},
        {0, 0, 2, "spline interpolation not ported"},
    };
    for (const Case& c : cases) {
        auto params = moveParams(0, 0, 10.0f, {}, c.mode);
        params[1] = c.set;
        params[2] = c.path;
        scx = oneCommand(SceneScripts::kMove, params, 1, tables);
        EXPECT_EQ(play(), 255);
        EXPECT_EQ(scripts.errors.back(), error("3000008", c.message));
    }
    // Backward, with path index 4 that the file lacks.
    auto params = moveParams(1, 0, 10.0f);
    params[2] = 4;
    scx = oneCommand(SceneScripts::kMove, params, 1, tables);
    // reinit looks up the path to start a backward move at its end, so it reports the missing
    // path.
    reinit();
    EXPECT_EQ(scripts.errors.back(), error("3000008", "path 4 missing"));
}

// ---- Body animation --------------------------------------------------------------------

// Body animation words: node 0, bank 0, previous frame, frame, three angles, then the
// offset form's offset in centimetres.
std::vector<std::uint32_t> bodyParams(Vec3 offset = {}) {
    return {0, 0, F(0), F(0), F(0), F(0), F(0), F(offset[0]), F(offset[1]), F(offset[2])};
}

TEST_F(SceneScriptsTest, ABodyAnimationWrapsItsFramesAndIsPlacedAgain) {
    RecordingEffects effects;
    scripts.effects = &effects;
    // Offset 254 cm, i.e. 100 inches, along X; bank of 30 frames, no limit.
    scx = oneCommand(SceneScripts::kBodyAnimation, bodyParams({254, 0, 0}), -1, Tables().banks({30}));
    reinit();
    // reinit sets the frame word to 1 and the previous frame word to 0.
    EXPECT_EQ(param(3), 1.0f);
    EXPECT_EQ(param(2), 0.0f);
    const int n = node();
    EXPECT_EQ(play(), 1);  // placed: 254 cm to the right
    // The first call places the node: 254 / 2.54 = 100 along X.
    EXPECT_FLOAT_EQ(tree().nodes[n].worldPosition[0], 100.0f);
    EXPECT_EQ(param(2), 1.0f);
    EXPECT_EQ(param(3), 2.0f);
    for (int call = 2; call < 30; ++call) ASSERT_EQ(play(), 1);
    EXPECT_EQ(param(2), 29.0f);
    EXPECT_EQ(param(3), 30.0f);
    // After the frame word reaches 30 the next call plays to 30, finds 31 past the end, restarts
    // at previous 0 and frame 2, and counts one pass.
    EXPECT_EQ(play(), 1);  // plays 29 to 30, then 31 is past the end
    EXPECT_EQ(param(2), 0.0f);
    EXPECT_EQ(param(3), 2.0f);
    EXPECT_EQ(command().count, 1);
    EXPECT_FLOAT_EQ(tree().nodes[n].worldPosition[0], 100.0f);
    EXPECT_EQ(play(), 1);  // starting again: placed once more
    // The new lap places the node once more, adding another 100: 200.
    EXPECT_FLOAT_EQ(tree().nodes[n].worldPosition[0], 200.0f);
    EXPECT_EQ(param(2), 2.0f);
    // updateSfx gets the bank's 30 frames as its frame count and the dt of 1.
    EXPECT_EQ(effects.calls.back(), "updateSfx 0 " + std::to_string(n) + " 30.000000 1.000000");
}

// A character on the animated node: a one-node model whose root track (id 7) moves it
// by its per-frame keys.
class CharacterAnimation : public SceneScriptsTest {
protected:
    void SetUp() override {
        // One node with id 7, the id of the bank's root track, so the character's animation
        // follows that track.
        model.nodes.resize(1);
        model.nodes[0].id = 7;
        model.topNode = 0;
        perso.animation = std::make_unique<AnimationState>(model);
        AnimBankBuilder bank;
        // Three frames: key 0 at (10, 20, 30), then per-frame keys (1, 2, 3), (4, 5, 6), (7, 8,
        // 9), each with identity rotation.
        bank.frameCount(3).track(7, "root", {{10, 20, 30}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
                                 {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}});
        auto params = bodyParams();
        // Angles 5, 90 and -5 become the character's pitch, heading and roll.
        params[4] = F(5.0f);
        params[5] = F(90.0f);
        params[6] = F(-5.0f);
        scx = oneCommand(SceneScripts::kBodyAnimation, params, 1, Tables().bankBytes({bank.build()}));
        scripts.effects = &effects;
        effects.perso = &perso;
        // The character is on the node that the object's name "Node" resolves to.
        effects.persoNode = node();
        reinit();
    }

    formats::ThreeDoModel model;
    Perso perso;
    RecordingEffects effects;
};

TEST_F(CharacterAnimation, PlacesTheCharacterOnItsRootKeyAndMovesItOverTheGround) {
    // This orientation takes (x, y, z) to (-z, y, x).
    perso.orientation = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    EXPECT_EQ(play(), 1);
    // Placed at the root track's first key, then moved by frame 1's key turned by the
    // character's orientation: (1, 2, 3) becomes (-3, 2, 1), and only the node goes up.
    EXPECT_EQ(perso.lastFloorHeight, 3.4028235e38f);
    EXPECT_EQ(perso.animation->orientation, perso.orientation);
    // (10, 20, 30) plus the turned key with its Y left out: (10 - 3, 20, 30 + 1) = (7, 20, 31).
    EXPECT_EQ(perso.position, (Vec3{7, 20, 31}));
    EXPECT_EQ(perso.previousPosition, (Vec3{7, 20, 31}));
    // The node gets the Y of 2 that the character does not: (7, 22, 31).
    EXPECT_EQ(tree().nodes[effects.persoNode].worldPosition, (Vec3{7, 22, 31}));
    EXPECT_EQ(perso.pitch, 5.0f);
    EXPECT_EQ(perso.heading, 90.0f);
    EXPECT_EQ(perso.roll, -5.0f);
    EXPECT_EQ(perso.animation->bank, scx.banks[0].get());
    // Moved to the root key, sound step with the bank's 3 frames, moved by frame 1, then posed at
    // frame 1.
    EXPECT_EQ(effects.calls, (std::vector<std::string>{"persoMoved 10.000000", "updateSfx 0 0 3.000000 1.000000",
                                                        "persoMoved 7.000000", "persoPosed 1.000000"}));
}

TEST_F(CharacterAnimation, PlaysTheBankFrameByFrameToItsEnd) {
    std::vector<Vec3> seen;
    std::vector<int> results;
    for (int i = 0; i < 3; ++i) {
        results.push_back(play());
        seen.push_back(perso.position);
    }
    EXPECT_EQ(results, (std::vector<int>{1, 1, 0}));
    // Without an orientation set each key adds as it is, Y left out: (10, 20, 30) + (1, 0, 3) =
    // (11, 20, 33), + (4, 0, 6) = (15, 20, 39), + (7, 0, 9) = (22, 20, 48).
    EXPECT_EQ(seen, (std::vector<Vec3>{{11, 20, 33}, {15, 20, 39}, {22, 20, 48}}));
    EXPECT_EQ(perso.animation->frame, 3.0f);
    // The node collects the skipped Y: 20 + 2 + 5 + 8 = 35.
    EXPECT_EQ(tree().nodes[effects.persoNode].worldPosition, (Vec3{22, 35, 48}));
}

TEST_F(CharacterAnimation, ANodeUnderAParentKeepsItsOwnPlace) {
    SceneNodeTree& t = tree();
    // A child of the character's node, which now stands for the character.
    const int child = t.add("Child", effects.persoNode);
    effects.persoNode = child;
    scx.objects[0].objectNames = {"Child"};
    // Cleared so the object's name list, now "Child", is resolved again rather than keeping a node
    // found before.
    scx.objects[0].nameNodes.clear();
    t.setWorldPosition(effects.persoNode, {0, 0, 0});
    EXPECT_EQ(play(), 1);
    // The child's origin plus the frame 1 key with its Y left out: (1, 0, 3).
    EXPECT_EQ(perso.position, (Vec3{1, 0, 3}));  // from the node's own place, not the root key
}

TEST_F(SceneScriptsTest, ABodyAnimationEndsWhenItsLimitIsReached) {
    // Limit 1 with a 3-frame bank.
    scx = oneCommand(SceneScripts::kBodyAnimation, bodyParams(), 1, Tables().banks({3}));
    reinit();
    EXPECT_EQ(play(), 1);
    EXPECT_EQ(play(), 1);
    EXPECT_EQ(play(), 0);  // frame 3 shown, 4 is past the end
    EXPECT_EQ(param(3), 3.0f);
    EXPECT_EQ(play(), 0);
}

TEST_F(SceneScriptsTest, AFailedSoundEffectStepEndsTheBodyAnimation) {
    RecordingEffects effects;
    effects.sfxResult = false;
    scripts.effects = &effects;
    scx = oneCommand(SceneScripts::kBodyAnimation, bodyParams(), -1, Tables().banks({10}));
    reinit();
    // A false answer from updateSfx ends the command at once without an error.
    EXPECT_EQ(play(), 0);
    EXPECT_EQ(param(3), 1.0f);  // nothing advanced
    EXPECT_TRUE(scripts.errors.empty());
}

// An object on its second step, a body animation (words 10..19) of bank `playedBank`.
// The first step's chain ends with a body animation (words 20..29) of bank `lastBank` that
// reached frame `lastFrame`. Bank 0 has 20 frames, bank 1 has 30.
formats::Scx continuedAnimations(std::uint32_t lastBank, float lastFrame, std::uint32_t playedBank) {
    ScxBuilder::Object o;
    o.name = "Obj";
    o.objectNames = {"Node"};
    o.steps.push_back({SceneScripts::kBodyAnimation, 0, 0, 0, -1, 0});
    o.steps.push_back({SceneScripts::kBodyAnimation, 0, 10, -1, -1, 0});
    o.commands.push_back({SceneScripts::kBodyAnimation, 0, 20, -1, -1, 0});
    std::vector<std::uint32_t> params;
    for (int i = 0; i < 3; ++i) {
        const auto words = bodyParams();
        params.insert(params.end(), words.begin(), words.end());
    }
    params[11] = playedBank;
    params[21] = lastBank;
    params[23] = F(lastFrame);
    auto scx = buildScript({o}, params, Tables().banks({20, 30}));
    // The object is on its second step, so the first step's chain is the one that played last.
    scx.objects[0].step = 1;
    return scx;
}

TEST_F(SceneScriptsTest, ABodyAnimationContinuesTheLastAnimationOfThePreviousStep) {
    struct Case {
        std::uint32_t lastBank;
        float lastFrame;
        std::uint32_t playedBank;
        float start;
    };
    const std::vector<Case> cases = {
        {0, 47.0f, 1, 8.0f},   // 47 - 20 = 27, one more lap of 20: frame 7, start at 8
        {0, 12.0f, 1, 1.0f},   // not past the end: starts afresh
        {1, 59.0f, 0, 20.0f},  // 59 - 30 = 29 + 1 is past bank 0's 20 frames: its last
    };
    for (const Case& c : cases) {
        scx = continuedAnimations(c.lastBank, c.lastFrame, c.playedBank);
        formats::ScxCommand& second = scx.objects[0].steps[1];
        scripts.reinit(scx, scx.objects[0], second);
        // dt 0 keeps play from advancing, so the words show the frame chosen to start from.
        EXPECT_EQ(scripts.play(scx, scx.objects[0], second, 0.0f), 1);
        EXPECT_EQ(param(12), c.start) << c.lastFrame;
        EXPECT_EQ(param(13), c.start);
    }
    EXPECT_TRUE(scripts.errors.empty());
}

TEST_F(SceneScriptsTest, ALoopingCommandChainEndsWithAnError) {
    scx = continuedAnimations(0, 5.0f, 1);
    // Bad data that the reader would refuse: the first step's chain comes back on itself.
    scx.objects[0].commands[0].next = 0;
    formats::ScxCommand& second = scx.objects[0].steps[1];
    scripts.reinit(scx, scx.objects[0], second);
    // Following the chain never reaches an end, which fails with the error below.
    EXPECT_EQ(scripts.play(scx, scx.objects[0], second, 1.0f), 255);
    ASSERT_EQ(scripts.errors.size(), 1u);
    EXPECT_EQ(scripts.errors[0], error("2000004", "command chain of step 0 does not end"));
}

TEST_F(SceneScriptsTest, BodyAnimationFailures) {
    scx = oneCommand(SceneScripts::kBodyAnimation, [] {
        auto p = bodyParams();
        // Bank 3 where the script has only bank 0.
        p[1] = 3;
        return p;
    }(), 1, Tables().banks({10}));
    EXPECT_EQ(play(), 255);
    EXPECT_EQ(scripts.errors.back(), error("2000004", "animation bank 3 missing"));
    // reinit fails the same way; the message is counted as a repeat, not added.
    reinit();
    EXPECT_EQ(scripts.errors.repeats(scripts.errors.size() - 1), 1u);

    // The path form needs an existing path for its placement.
    std::vector<std::uint32_t> onPath = {0, 0, F(0), F(1), F(0), F(0), F(0), 0, 2, F(0), F(0), F(0)};
    scx = oneCommand(SceneScripts::kBodyAnimationOnPath, onPath, 1,
                     Tables().paths({{line({0, 0, 0}, {1, 1, 1})}}).banks({10}));
    EXPECT_EQ(play(), 255);
    EXPECT_EQ(scripts.errors.back(), error("200002A", "relative animation path missing"));

    // The last animation of the previous step names bank 9, which does not exist.
    scx = continuedAnimations(9, 5.0f, 1);
    formats::ScxCommand& second = scx.objects[0].steps[1];
    EXPECT_EQ(scripts.play(scx, scx.objects[0], second, 1.0f), 255);
    EXPECT_EQ(scripts.errors.back(), error("2000004", "animation bank 9 missing (last command)"));
}

TEST_F(SceneScriptsTest, ThePathFormIsPlacedOnThePathAtTimeOne) {
    // Path 0 with an offset of 2.54 cm, i.e. 1 inch, along Y.
    std::vector<std::uint32_t> onPath = {0, 0, F(0), F(1), F(0), F(0), F(0), 0, 0, F(0), F(2.54f), F(0)};
    scx = oneCommand(SceneScripts::kBodyAnimationOnPath, onPath, 1,
                     Tables().paths({{line({0, 0, 0}, {10, 20, 30})}}).banks({10}));
    EXPECT_EQ(play(), 1);
    const Vec3 at = tree().nodes[node()].worldPosition;
    EXPECT_FLOAT_EQ(at[0], 1.0f);
    EXPECT_FLOAT_EQ(at[1], 3.0f);
    // At time 1 the path gives (1, 2, 3); the 1-inch offset makes it (1, 3, 3).
    EXPECT_FLOAT_EQ(at[2], 3.0f);
}

// ---- Sounds ----------------------------------------------------------------------------

TEST_F(SceneScriptsTest, PlaySoundStartsOnceAndReinitStopsItsVoice) {
    RecordingEffects effects;
    scripts.effects = &effects;
    // Words: sound 1, 3, started flag 0, node index 0; the two-entry wav table holds sound 1.
    scx = oneCommand(SceneScripts::kPlaySound, {1, 3, 0, 0}, 1, Tables().wavs(2));
    EXPECT_EQ(play(), 0);
    EXPECT_EQ(play(), 0);
    // Played once with loop true and node "Node"; the second call finds the started flag set and
    // does nothing.
    EXPECT_EQ(effects.calls, (std::vector<std::string>{"soundLoaded 1 2", "playSound 1 1 [Node]"}));
    EXPECT_EQ(scx.parameters[2], 1u);

    effects.calls.clear();
    effects.freeResult = false;  // a voice that would not stop stays marked as started
    // reinit finds the active voice and frees it; the flag drops only when freeing succeeds.
    reinit();
    EXPECT_EQ(scx.parameters[2], 1u);
    effects.freeResult = true;
    reinit();
    EXPECT_EQ(scx.parameters[2], 0u);
    EXPECT_EQ(effects.calls, (std::vector<std::string>{"findActiveSoundVoice 1 [Node]", "freeSoundVoice 3 [Node]",
                                                        "findActiveSoundVoice 1 [Node]", "freeSoundVoice 3 [Node]"}));
}

TEST_F(SceneScriptsTest, PlaySoundSkipsSoundsThatAreMissing) {
    RecordingEffects effects;
    scripts.effects = &effects;
    // Sound 2 is past the two-entry table; a node word of -1 means no node.
    scx = oneCommand(SceneScripts::kPlaySound, {2, 0, 0, kNone}, 1, Tables().wavs(2));
    EXPECT_EQ(play(), 0);  // index past the table
    effects.loaded = false;
    scx.parameters[0] = 0;
    EXPECT_EQ(play(), 0);  // not loaded
    effects.loaded = true;
    scx.parameters[3] = 4;
    EXPECT_EQ(play(), 0);  // bad node: reported, but a sound never stops the scene
    EXPECT_EQ(scripts.errors.back(), error("5000014", "node index 4 not in the object table"));
    scx.parameters[3] = kNone;
    EXPECT_EQ(play(), 0);
    // Sound 0 plays with no node name and sets the started flag.
    EXPECT_EQ(effects.calls.back(), "playSound 0 0 []");
    EXPECT_EQ(scx.parameters[2], 1u);
}

TEST_F(SceneScriptsTest, ASynchronisedSoundHoldsItsStepUntilItsStartTime) {
    RecordingEffects effects;
    scripts.effects = &effects;
    // Words: sound 0, start time 45, loop 1, stored voice, node index -1.
    scx = oneCommand(SceneScripts::kSyncSound, {0, F(45.0f), 1, 0, kNone}, 1, Tables().wavs(1));
    object().elapsed = 44.0f;
    // The object's elapsed 44 is before the start time, so the command holds its step and calls
    // nothing.
    EXPECT_EQ(play(), 1);
    EXPECT_TRUE(effects.calls.empty());
    object().elapsed = 45.0f;
    EXPECT_EQ(play(), 0);
    EXPECT_EQ(effects.calls.back(), "playSyncSound 0 1 []");
    // The stored voice is the played voice plus one, so 0 is left for a voice that did not start.
    EXPECT_EQ(scx.parameters[3], 4u);  // voice 3 + 1
    EXPECT_EQ(play(), 0);
    // With a voice stored the command does not play again.
    EXPECT_EQ(effects.calls.size(), 2u);

    // A voice that did not start leaves the command to try again.
    reinit();
    effects.voice = -1;
    // A failed play stores -1 + 1 = 0, so the next call tries again.
    EXPECT_EQ(play(), 0);
    EXPECT_EQ(scx.parameters[3], 0u);

    // A bad node name fails the call.
    scx.parameters[4] = 9;
    // Unlike the plain sound, a bad node fails this command.
    EXPECT_EQ(play(), 255);
}

TEST_F(SceneScriptsTest, StopSoundFreesTheVoiceItFinds) {
    RecordingEffects effects;
    scripts.effects = &effects;
    scx = oneCommand(SceneScripts::kStopSound, {0, 0}, 1, Tables().wavs(1));
    // Checks the sound is loaded, finds its active voice and frees it.
    EXPECT_EQ(play(), 0);
    EXPECT_EQ(effects.calls, (std::vector<std::string>{"soundLoaded 0 1", "findActiveSoundVoice 0 [Node]",
                                                        "freeSoundVoice 3 [Node]"}));
    effects.calls.clear();
    effects.voice = -1;
    EXPECT_EQ(play(), 0);
    // No active voice: nothing to free, and the command still finishes.
    EXPECT_EQ(effects.calls.back(), "findActiveSoundVoice 0 [Node]");
}

// ---- Sprite checks ---------------------------------------------------------------------

TEST_F(SceneScriptsTest, SpriteReinitChecksAndResets) {
    // One path file, one sprite and two node records are what the sprite commands check their
    // words against.
    const Tables tables = Tables().paths({{line({0, 0, 0}, {1, 0, 0})}}).spriteCount(1).nodeRecords(2);
    struct Case {
        std::uint32_t opcode;
        std::vector<std::uint32_t> params;
        std::vector<std::string> messages;
        std::vector<std::pair<std::size_t, std::uint32_t>> written;
    };
    // Each case lists the messages reinit should report and the words it should write, such as
    // setting word 6 of the path form to 0.
    const std::vector<Case> cases = {
        {0x400000D, {0, 0, 0, 0, kNone, 0, 9}, {}, {{6, 0}}},
        {0x400000D,
         {1, 1, 0, 0, 0, 0, 9},
         {"Script_Reinit_Display3DSpriteOnPath: sprite index 1 not in the scene table",
          "Script_Reinit_Display3DSpriteOnPath: path file 1 missing"},
         {{6, 0}}},
        {0x400001C, {0, 7, 0, 9, 0, 9}, {}, {{3, 7}, {5, 0}}},
        {0x400001D, {2, 7, 0, 9, 0, 9}, {"Script_Reinit_Sprite: sprite index 2 not in the scene table"}, {{3, 7}}},
        {0x4000020, {0, 1, 1, F(3), 9}, {}, {{4, 0}}},
        {0x4000020,
         {0, 2, 5, F(3), 9},
         {"Script_Reinit_MorphPaletteSprite: source palette 2 missing",
          "Script_Reinit_MorphPaletteSprite: target palette 5 missing"},
         {{4, 0}}},
        {0x4000020, {0, 0, 0, F(0), 9}, {"Script_Reinit_MorphPaletteSprite: zero duration"}, {{4, 0}}},
        {0x4000028, {0, 0, F(2), 9}, {}, {{3, 0}}},
        {0x4000028, {0, 0, F(0), 9}, {"Script_Reinit_Display3DSprite: zero display duration"}, {{3, 0}}},
    };
    for (const Case& c : cases) {
        // A fresh interpreter per case keeps messages from earlier cases out of its error list.
        SceneScripts fresh;
        scx = oneCommand(c.opcode, c.params, 1, tables);
        fresh.reinit(scx, object(), command());
        char code[16];
        // Uppercase hexadecimal without leading zeros, as error() expects.
        std::snprintf(code, sizeof code, "%X", c.opcode);
        std::vector<std::string> expected;
        for (const std::string& m : c.messages) expected.push_back(error(code, m));
        EXPECT_EQ(fresh.errors, expected) << code;
        for (const auto& [index, value] : c.written) EXPECT_EQ(scx.parameters[index], value) << code << " " << index;
    }
}

// ---- Default effects -------------------------------------------------------------------

TEST(ScriptEffects, DefaultsWorkOnTheirOwnTree) {
    ScriptEffects effects;
    EXPECT_EQ(effects.sceneTree(), &effects.ownTree);
    EXPECT_EQ(effects.otherSceneTree(), nullptr);
    // The default findNode adds a node for a name it does not know and gives back the same index
    // for that name afterwards.
    const int a = effects.findNode("Door");
    EXPECT_EQ(effects.findNode("Door"), a);
    EXPECT_NE(effects.findNode("Lift"), a);
    // Door and Lift make two nodes; Lift is node 1.
    EXPECT_EQ(effects.ownTree.nodes.size(), 2u);
    EXPECT_EQ(effects.ownTree.find("Lift", 0), 1);
    // The defaults block no move, have no character, play sounds on voice 0, find no active voice
    // and report success elsewhere.
    EXPECT_FALSE(effects.moveBlocked("Door", {1, 0, 0}));
    EXPECT_EQ(effects.persoOfNode(a), nullptr);
    EXPECT_TRUE(effects.updateSfx(0, a, {}, 1, 1));
    EXPECT_TRUE(effects.soundLoaded(0, 0));
    EXPECT_EQ(effects.playSound(0, false, ""), 0);
    EXPECT_EQ(effects.playSyncSound(0, false, ""), 0);
    EXPECT_EQ(effects.findActiveSoundVoice(0, ""), -1);
    EXPECT_TRUE(effects.freeSoundVoice(0, ""));
}

TEST(ScriptEffects, PlaySyncSoundDefaultsToThePlaySoundOfTheObject) {
    class Counting : public ScriptEffects {
    public:
        // Only playSound is replaced; the call below returns its count of 1, so the default
        // playSyncSound goes through playSound.
        int playSound(unsigned long, bool, const std::string&) override { return ++plays; }
        int plays = 0;
    } effects;
    EXPECT_EQ(effects.playSyncSound(1, true, "x"), 1);
}

}  // namespace
}  // namespace velmora::game
