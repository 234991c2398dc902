/*
 * Times one update of 100 characters, each walking a small move graph of idle, walk and turn that
 * is built in memory and parsed as a control file. Each Walker ties a BenchHost, which feeds
 * changing input and sums every translation it is given, to an AnimationState over one shared
 * model and a CharacterControl over the shared graph. All walkers count polls through one shared
 * counter, while their hosts start at different input phases, so the walkers are not all in the
 * same move at once.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/ctl.h"
#include "game/characters/animation_state.h"
#include "game/characters/character_control.h"
#include "game/characters/control_host.h"
#include "tests/support/anim_bank_builder.h"
#include "tests/support/ctl_builder.h"
#include "tests/support/scene_model_builder.h"

namespace {

using namespace velmora;
using Move = testkit::CtlBuilder::Move;

// Walks like a character on the move: its input changes every few polls.
class BenchHost : public game::ControlHost {
public:
    std::uint32_t polls = 0;
    std::array<float, 3> position{};

    std::uint32_t pollInput() override {
        constexpr std::array<std::uint32_t, 4> kInputs{0x1, 0x1, 0x2, 0x0};
        // Each input is held for five polls and the four repeat every 20 polls: polls 0 to 9 give
        // 0x1 (walk's key), 10 to 14 give 0x2 (turn's key) and 15 to 19 give 0x0.
        return kInputs[(polls++ / 5) % kInputs.size()];
    }
    float frameDelta() override { return 1.0f; }
    void translate(const std::array<float, 3>& v) override { add(v); }
    void addRotation(const std::array<float, 3>&) override {}
    void rotatePerFrame(const std::array<float, 3>&) override {}
    bool script(const std::string&) override { return true; }
    void moved(const std::array<float, 3>& d) override { add(d); }
    std::int32_t duelAnimation() override { return 0; }
    bool animatedState() override { return true; }
    void duelBegin() override {}
    void duelStepDone() override {}
    void shootRequestPending() override {}
    void attackAnimationFinished() override {}
    void finishShootRequest() override {}
    void finishAttackAnimation() override {}
    void finishMoved(const std::array<float, 3>& d) override { add(d); }
    bool combatCompleteAnimation() override { return false; }
    void animationSet() override {}
    void mouseLook() override {}

private:
    // Sums what translate, moved and finishMoved pass, so the motion the control produces is kept
    // rather than discarded.
    void add(const std::array<float, 3>& v) {
        for (std::size_t i = 0; i < 3; ++i) position[i] += v[i];
    }
};

// One key more than the frames, each stepping (0, 0, 1) with the same unchanging turn: idle's 24
// frames give 25 keys.
std::vector<std::uint8_t> bank(std::uint32_t frames) {
    std::vector<std::array<float, 3>> steps(frames + 1, {0.0f, 0.0f, 1.0f});
    std::vector<std::array<float, 4>> turns(frames + 1, {1.0f, 0.0f, 0.0f, 0.0f});
    return testkit::AnimBankBuilder().frameCount(frames).track(0, "root", steps, turns).build();
}

Move named(std::uint32_t id, std::uint32_t key, std::uint32_t flags, std::uint32_t frames) {
    Move m;
    m.id = id;
    m.inputKey = key;
    m.flags = flags;
    m.name = "M" + std::to_string(id);
    m.bank = bank(frames);
    return m;
}

// An idle move with walk and turn children, each continuing back to idle.
std::shared_ptr<const formats::CtlFile> walkGraph() {
    Move idle = named(1, 0, 0x20 | 0x1, 24);
    idle.children = {2, 3};
    idle.link = 1;
    Move walk = named(2, 0x1, 0x80000000u | 0x1 | 0x80, 16);
    walk.children = {3};
    walk.link = 1;
    walk.translationBlock = {1.0f, 16.0f, 0.0f, 0.0f, 12.0f};
    Move turn = named(3, 0x2, 0x80000000u | 0x1 | 0x40, 10);
    turn.link = 1;
    turn.rotationBlock = {1.0f, 10.0f, 0.0f, 90.0f, 0.0f};
    auto parsed = formats::parseCtl(testkit::CtlBuilder().table({1, 1, "WALK", {idle, walk, turn}}).build());
    return std::make_shared<const formats::CtlFile>(std::move(parsed).value());
}

// host and animation are declared before control, so both are constructed before control's
// constructor receives them.
struct Walker {
    BenchHost host;
    game::AnimationState animation;
    game::CharacterControl control;
    Walker(const formats::CtlFile& file, const formats::ThreeDoModel& model)
        : animation(model), control(file, animation, host) {}
};

// One engine step of 100 characters walking their graphs from input.
void BM_HundredWalkersStepOneFrame(benchmark::State& state) {
    const auto file = walkGraph();
    const auto model = testkit::makeSharedModel({{"Corps"}, {"Tete", 0}});
    std::vector<std::unique_ptr<Walker>> walkers;
    std::int32_t sharedPolls = 0;
    for (int i = 0; i < 100; ++i) {
        walkers.push_back(std::make_unique<Walker>(*file, *model));
        walkers.back()->control.pollCounter = &sharedPolls;
        // Walker i starts at poll 7 i: walker 2 starts at 14, already on 0x2, while walker 3
        // starts at 21, back on 0x1.
        walkers.back()->host.polls = static_cast<std::uint32_t>(i * 7);
        walkers.back()->control.start(true);
    }
    for (auto _ : state) {
        for (auto& w : walkers) benchmark::DoNotOptimize(w->control.update());
    }
    // Items are character updates, 100 per iteration.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_HundredWalkersStepOneFrame);

}  // namespace
