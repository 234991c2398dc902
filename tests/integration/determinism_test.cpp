// The same input gives the same game. A recorded run is played again in a new session and
// the per-step digests of the game state must agree at every step; where they part, the
// failure names the first step and field. Between builds: with VELMORA_DIGEST_OUT set, the
// run writes its digest sequence to that file, and with VELMORA_DIGEST_REFERENCE set, it
// compares its own sequence against the one in that file (the CI's optimised build checks
// itself against the sanitizer build this way).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game/session/session_digest.h"
#include "tests/integration/game_route.h"

namespace velmora::integration {
namespace {

using game::SessionDigest;

constexpr std::uint32_t kWanderSeed = 0x5EED1234u;
constexpr int kWanderSteps = 400;
constexpr int kSaveSlot = 2;

std::string describe(const std::optional<game::DigestDifference>& d) {
    return d ? "first difference at step " + std::to_string(d->step) + ", field " + d->field : "none";
}

// The played game: the route of the end-to-end run, a save and its reload, then wandering.
void playGame(PlayedSession& g) {
    g.s().start();
    route::settle(g);
    route::walkIntoWall(g);
    route::reachGuideCorner(g);
    route::answerDialogue(g);
    float top = 0.0f;
    route::climbAndFallOffLedge(g, top);
    route::walkIntoYard(g);
    route::wander(g, kWanderSteps, kWanderSeed, route::kYardGround);
}

// Plays the recorded input again in a new session.
void replay(PlayedSession& h, const std::vector<PlayedSession::Input>& inputs) {
    h.s().start();
    for (const PlayedSession::Input& in : inputs) h.step(in.word, in.dx, in.dy);
}

TEST(GameDeterminism, TheSameInputGivesTheSameStateAtEveryStep) {
    PlayedSession first;
    playGame(first);
    ASSERT_TRUE(first.s().errors().empty()) << first.s().errors().front();
    // The run reached the yard: the digests cover the whole game, not a stuck player.
    ASSERT_EQ(first.s().slots.activeArea, static_cast<int>(testkit::synthetic::kYard));

    PlayedSession second;
    replay(second, first.inputs);
    const auto difference = game::firstDifference(first.digests, second.digests);
    EXPECT_FALSE(difference) << describe(difference);

    if (const char* out = std::getenv("VELMORA_DIGEST_OUT"); out != nullptr && *out != '\0') {
        std::ofstream file(out, std::ios::trunc);
        for (const SessionDigest& d : first.digests) file << d.text() << '\n';
        file.close();
        ASSERT_TRUE(file) << "cannot write " << out;
    }
    if (const char* ref = std::getenv("VELMORA_DIGEST_REFERENCE"); ref != nullptr && *ref != '\0') {
        std::ifstream file(ref);
        ASSERT_TRUE(file) << "cannot read " << ref;
        std::vector<SessionDigest> reference;
        std::string line;
        while (std::getline(file, line)) {
            const auto parsed = SessionDigest::parse(line);
            ASSERT_TRUE(parsed) << ref << ": line " << reference.size() + 1 << " is not a digest";
            reference.push_back(*parsed);
        }
        const auto across = game::firstDifference(reference, first.digests);
        EXPECT_FALSE(across) << "against " << ref << ": " << describe(across);
    }
}

// A saved game loaded twice and played on with the same input gives the same game.
TEST(GameDeterminism, ALoadedGamePlaysOnTheSameWay) {
    PlayedSession g;
    g.s().start();
    route::settle(g);
    route::walkIntoWall(g);
    ASSERT_TRUE(g.s().saveCurrentGameToSlot(kSaveSlot));
    std::vector<std::vector<SessionDigest>> runs;
    for (int run = 0; run < 2; ++run) {
        PlayedSession h(g.dir);
        ASSERT_TRUE(h.s().loadScenarioFromSave(kSaveSlot));
        route::wander(h, 200, kWanderSeed + 1);
        runs.push_back(h.digests);
    }
    const auto difference = game::firstDifference(runs[0], runs[1]);
    EXPECT_FALSE(difference) << describe(difference);
}

// The digest sees what it is meant to see: each of these changes to a running game changes
// its own field of the digest.
TEST(GameDeterminism, TheDigestTracksEachOfItsFields) {
    PlayedSession g;
    g.s().start();
    route::settle(g);
    struct Case {
        const char* field;
        void (*change)(game::GameSession&);
    };
    const std::vector<Case> cases = {
        {"random state", [](game::GameSession& s) { s.random.state += 1; }},
        {"area", [](game::GameSession& s) { s.slots.activeArea += 1; }},
        {"player x", [](game::GameSession& s) { s.persos.player()->position[0] += 0.001f; }},
        {"player y", [](game::GameSession& s) { s.persos.player()->position[1] += 0.001f; }},
        {"player z", [](game::GameSession& s) { s.persos.player()->position[2] += 0.001f; }},
        {"player yaw", [](game::GameSession& s) { s.persos.player()->heading += 0.001f; }},
        {"player mode", [](game::GameSession& s) { s.persos.player()->mode += 1; }},
        {"characters", [](game::GameSession& s) { s.persos.player()->velocity[0] += 0.001f; }},
        {"scenario state",
         [](game::GameSession& s) { ASSERT_TRUE(s.world.state.setScenarioVariable(60, 7)); }},
        {"scenario state", [](game::GameSession& s) { s.vm.actionCheck = 1; }},
        {"text", [](game::GameSession& s) { s.displayTagMessage(std::vector<std::int32_t>{testkit::synthetic::kKeyObject}); }},
        {"hud", [](game::GameSession& s) { s.hud->particles[1][34].age += 0x4000000u; }},
        {"duel", [](game::GameSession& s) { s.duel.duelFighters[1].health += 1; }},
        {"screens", [](game::GameSession& s) { ASSERT_TRUE(s.interfaceScreens->open(36, 0, 0)); }},
        {"screens", [](game::GameSession& s) { s.interfaceScreens->sneak->firstObject = 3; }},
        {"screens", [](game::GameSession& s) { s.interfaceScreens->options->records[10][game::kOptionValue] += 10; }},
        {"screens", [](game::GameSession& s) { s.interfaceScreens->options->keptSelection[4] = 2; }},
        {"crowd", [](game::GameSession& s) { s.crowd->pickCounter += 1; }},
        {"crowd", [](game::GameSession& s) { s.crowd->callTimer += 1.0f; }},
        {"crowd", [](game::GameSession& s) { s.crowd->exitPoint[2] += 1.0f; }},
        {"crowd", [](game::GameSession& s) { s.crowd->cameraObjectPosition[0] = -0.0f; }},
        {"crowd", [](game::GameSession& s) { s.sliderDrive->heading += 0.5f; }},
        {"combat", [](game::GameSession& s) { s.shooter.projectiles[17].active = 1; }},
    };
    for (const Case& c : cases) {
        const SessionDigest before = game::digestSession(g.s());
        PlayedSession h;  // a fresh game for each change
        h.s().start();
        route::settle(h);
        ASSERT_EQ(game::digestSession(h.s()), before) << c.field;
        c.change(h.s());
        const std::vector<SessionDigest> a = {before};
        const std::vector<SessionDigest> b = {game::digestSession(h.s())};
        const auto difference = game::firstDifference(a, b);
        ASSERT_TRUE(difference) << c.field;
        EXPECT_EQ(difference->field, c.field);
    }
}

TEST(GameDeterminism, TheFirstDifferingStepAndFieldAreNamed) {
    SessionDigest d;
    d.randomState = 0x1234;
    d.area = 1;
    d.playerYaw = 0x43340000;
    d.scenario = 0xDEADBEEF;
    const std::vector<SessionDigest> base(6, d);
    struct Case {
        std::size_t step;
        void (*change)(SessionDigest&);
        const char* field;
    };
    const std::vector<Case> cases = {
        {0, [](SessionDigest& x) { x.randomState ^= 1; }, "random state"},
        {3, [](SessionDigest& x) { x.playerZ ^= 1; }, "player z"},
        {5, [](SessionDigest& x) { x.scenario ^= 1; }, "scenario state"},
        {4, [](SessionDigest& x) { x.combat ^= 1; }, "combat"},
        {2, [](SessionDigest& x) { x.characters ^= 1; x.area = 0; }, "area"},  // the first field in order
    };
    for (const Case& c : cases) {
        std::vector<SessionDigest> other = base;
        c.change(other[c.step]);
        other[5].playerMode = 9;  // a later difference is not the one reported
        if (c.step == 5) other[5].playerMode = d.playerMode;
        const auto difference = game::firstDifference(base, other);
        ASSERT_TRUE(difference) << c.field;
        EXPECT_EQ(difference->step, c.step);
        EXPECT_EQ(difference->field, c.field);
    }
    const std::vector<SessionDigest> shorter(base.begin(), base.end() - 2);
    const auto cut = game::firstDifference(base, shorter);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->step, 4u);
    EXPECT_EQ(cut->field, "length");
    EXPECT_FALSE(game::firstDifference(base, base));
}

TEST(GameDeterminism, ADigestLineReadsBackAsWrittenAndAnythingElseIsRefused) {
    SessionDigest d;
    d.randomState = 0xFFFFFFFF;
    d.area = -1;
    d.playerX = 0x80000000;
    d.playerMode = 16;
    d.characters = 7;
    d.hud = 0xABCDEF01;
    d.duel = 0xFEDCBA98;
    d.screens = 0x13579BDF;
    d.crowd = 0x2468ACE0;
    d.combat = 0x0F1E2D3C;
    ASSERT_TRUE(SessionDigest::parse(d.text()));
    EXPECT_EQ(*SessionDigest::parse(d.text()), d);
    EXPECT_EQ(*SessionDigest::parse(d.text() + "\r"), d);
    const std::string full = d.text();
    for (const std::string& bad : {std::string(), full.substr(0, full.size() - 9), full + " 1", std::string("x") + full,
                                   std::string("1 2 3 4 5 6 7 8 9 a b 1ffffffff")}) {
        EXPECT_FALSE(SessionDigest::parse(bad)) << bad;
    }
}

}  // namespace
}  // namespace velmora::integration
