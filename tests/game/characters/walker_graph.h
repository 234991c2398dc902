#pragma once

// Move graphs for the walker tests, written with the CTL builder and read back through the
// reader, a control host that records what the walker asks of the character, and a rig
// holding a walker on such a graph.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "formats/ctl.h"
#include "game/characters/animation_state.h"
#include "game/characters/character_control.h"
#include "game/characters/control_host.h"
#include "tests/support/anim_bank_builder.h"
#include "tests/support/ctl_builder.h"
#include "tests/support/scene_model_builder.h"

namespace velmora::game::walkertest {

using Move = testkit::CtlBuilder::Move;

// A bank of `frames` frames for a model whose root node has track id 0: one root track
// moving one inch along x per frame.
inline std::vector<std::uint8_t> rootBank(std::uint32_t frames) {
    std::vector<std::array<float, 3>> steps(frames + 1, {1.0f, 0.0f, 0.0f});
    std::vector<std::array<float, 4>> turns(frames + 1, {1.0f, 0.0f, 0.0f, 0.0f});
    return testkit::AnimBankBuilder().frameCount(frames).track(0, "root", steps, turns).build();
}

// A move of the given id, input key and flags. A move the format names (neither a link nor
// a blend move) gets its own bank of `frames` frames.
inline Move move(std::uint32_t id, std::uint32_t key = 0, std::uint32_t flags = 0, std::uint32_t frames = 10) {
    Move m;
    m.id = id;
    m.inputKey = key;
    m.flags = flags;
    if (testkit::CtlBuilder::named(m)) {
        m.name = "M" + std::to_string(id);
        m.bank = rootBank(frames);
    }
    return m;
}

// The second-word fields of a move.
inline Move& secondFlags(Move& m, std::uint16_t v) { return m.moveWords[0] = v, m; }
inline Move& blendFrames(Move& m, std::uint16_t v) { return m.moveWords[1] = v, m; }
inline Move& syncOffset(Move& m, std::uint16_t v) { return m.moveWords[2] = v, m; }
inline Move& holdFrames(Move& m, std::uint16_t v) { return m.moveWords[3] = v, m; }
inline Move& level(Move& m, std::uint16_t v) { return m.moveWords[4] = v, m; }

// A graph of the given tables; the first one is the start table.
inline std::shared_ptr<formats::CtlFile> graph(std::vector<std::vector<Move>> tables) {
    testkit::CtlBuilder builder;
    std::uint32_t id = 1;
    for (auto& moves : tables) {
        builder.table({id, id == 1 ? 1u : 0u, "T" + std::to_string(id), std::move(moves)});
        ++id;
    }
    auto parsed = formats::parseCtl(builder.build());
    if (!parsed) return nullptr;
    return std::make_shared<formats::CtlFile>(std::move(parsed).value());
}

// Records the walker's calls as text lines; answers input from a script of raw masks (the
// last one repeats once the script has run out). A walker caught in a loop that never ends
// keeps calling its host: past kMostCalls calls the host throws, which fails the test that
// made them instead of hanging the test program.
class RecordingControlHost : public ControlHost {
public:
    // Far more than any test's walker asks for.
    static constexpr std::size_t kMostCalls = 10000;

    std::vector<std::string> calls;
    std::deque<std::uint32_t> inputs;
    std::uint32_t lastInput = 0;
    int polls = 0;
    float dt = 1.0f;
    std::int32_t duel = 0;
    bool animated = false;

    static std::string vec(const std::array<float, 3>& v) {
        std::ostringstream out;
        out << v[0] << ',' << v[1] << ',' << v[2];
        return out.str();
    }
    std::uint32_t pollInput() override {
        if (++polls > static_cast<int>(kMostCalls)) throw std::runtime_error("the walker polled its input without end");
        if (!inputs.empty()) {
            lastInput = inputs.front();
            inputs.pop_front();
        }
        return lastInput;
    }
    float frameDelta() override { return dt; }
    void translate(const std::array<float, 3>& v) override { record("translate " + vec(v)); }
    void addRotation(const std::array<float, 3>& v) override { record("addRotation " + vec(v)); }
    void rotatePerFrame(const std::array<float, 3>& v) override { record("rotatePerFrame " + vec(v)); }
    bool script(const std::string& name) override {
        record("script " + name);
        return true;
    }
    void moved(const std::array<float, 3>& d) override { record("moved " + vec(d)); }
    std::int32_t duelAnimation() override { return duel; }
    bool animatedState() override { return animated; }
    void duelBegin() override { record("duelBegin"); }
    void duelStepDone() override { record("duelStepDone"); }
    void shootRequestPending() override {}
    void attackAnimationFinished() override { record("attackAnimationFinished"); }
    void finishShootRequest() override { record("finishShootRequest"); }
    void finishAttackAnimation() override { record("finishAttackAnimation"); }
    void finishMoved(const std::array<float, 3>& d) override { record("finishMoved " + vec(d)); }
    bool combatCompleteAnimation() override { return false; }
    void animationSet() override { record("animationSet"); }
    void mouseLook() override { record("mouseLook"); }

    void record(std::string call) {
        if (calls.size() >= kMostCalls)
            throw std::runtime_error("the walker called its host " + std::to_string(kMostCalls) +
                                     " times: a loop without end (the last call: " + calls.back() + ")");
        calls.push_back(std::move(call));
    }

    std::size_t count(const std::string& call) const {
        std::size_t n = 0;
        for (const std::string& c : calls) n += c == call ? 1 : 0;
        return n;
    }
};

// A walker on a graph, over a one-node model whose root takes track 0.
struct Rig {
    std::shared_ptr<formats::CtlFile> file;
    std::shared_ptr<const formats::ThreeDoModel> model = testkit::makeSharedModel({{"Corps"}});
    AnimationState animation{*model};
    RecordingControlHost host;
    std::int32_t sharedPolls = 0;
    std::int32_t sharedResets = 0;
    std::unique_ptr<CharacterControl> walker;

    explicit Rig(std::shared_ptr<formats::CtlFile> graphIn) : file(std::move(graphIn)) {
        walker = std::make_unique<CharacterControl>(*file, animation, host);
        walker->pollCounter = &sharedPolls;
        walker->resetCounter = &sharedResets;
    }
    explicit Rig(std::vector<std::vector<Move>> tables) : Rig(graph(std::move(tables))) {}

    CharacterControl& w() { return *walker; }
    formats::CtlMove& at(std::int32_t table, std::int32_t index) {
        return file->tables[static_cast<std::size_t>(table)].moves[static_cast<std::size_t>(index)];
    }
};

}  // namespace velmora::game::walkertest
