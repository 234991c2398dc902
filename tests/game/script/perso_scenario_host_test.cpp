/*
 * Exercises PersoScenarioHost, which answers the scenario engine's questions about the player from
 * the perso system's player slot and forwards the other host calls to an optional session host.
 * The fixture builds one host over a recording session, a perso fixture, a CharacterHost that
 * counts its calls and shared CharacterGlobals. Each test changes the perso, the globals or the
 * session's canned answers, then checks the host's answers and the session's recorded calls.
 * Setting the session's own answers to true shows which answers come from the perso side.
 */
#include "game/script/perso_scenario_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "tests/game/characters/perso_system_fixture.h"
#include "tests/game/script/scenario_fixture.h"

namespace velmora::game {
namespace {

class PersoScenarioHostTest : public ::testing::Test {
protected:
    testfix::PersoSystemFixture persos;
    CharacterHost characterHost;
    CharacterGlobals globals;
    testfix::RecordingScenarioHost session;
    // The host is built over the fixture's session, so tests that want no session build a second
    // host.
    PersoScenarioHost host{&session, persos.system, characterHost, globals};
};

TEST_F(PersoScenarioHostTest, PlayerAnswersComeFromThePlayerSlot) {
    // Each case puts perso slot 4 in a given state with a held object index and a mode, then
    // points the player slot at it; a player slot of -1 means there is no player. In these cases a
    // missing player or a free slot answers false to all three questions. A held index of 0 or 2
    // counts as holding and -1 does not. Mode 3 with a player gives shooting, and mode 15 gives a
    // finished fight.
    const struct {
        const char* name;
        std::int32_t playerSlot;
        std::uint8_t state;
        std::int32_t heldObject;
        std::int32_t mode;
        bool holds, shooting, fightOver;
    } cases[] = {
        {"no player", -1, kPersoLoaded, 2, 3, false, false, false},
        {"holding", 4, kPersoLoaded, 2, 1, true, false, false},
        {"attached, holding nothing", 4, kPersoAttached, -1, 1, false, false, false},
        {"free slot", 4, kPersoFree, 2, 1, false, false, false},
        {"shooting", 4, kPersoAttached, -1, 3, false, true, false},
        {"fight over", 4, kPersoAttached, 0, 15, true, false, true},
    };
    // The session's answers are never asked.
    session.holds = session.shooting = session.combatComplete = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses slot 4, so the held object and mode are set again each time and
        // earlier cases leave nothing behind.
        Perso& perso = persos.loaded(4, c.state);
        perso.heldObject = c.heldObject;
        perso.mode = c.mode;
        persos.system.playerSlot = c.playerSlot;
        EXPECT_EQ(host.playerHoldsObject(), c.holds);
        EXPECT_EQ(host.playerShooting(), c.shooting);
        EXPECT_EQ(host.playerCombatComplete(), c.fightOver);
    }
}

// With the bank move armed, the first action sets sceneRequest to -1 and disarms the move. The
// second action puts sceneRequest back to 0 and arms it again. Demo mode differs only in skipping
// the text message.
TEST_F(PersoScenarioHostTest, ActionRunsThePlayersBankMoveQuietlyInDemoMode) {
    Perso& player = persos.loaded(4, kPersoAttached);
    player.heldObject = 2;
    persos.system.playerSlot = 4;
    for (const bool demo : {false, true}) {
        // Clearing the call counts and resetting the globals on each pass keeps the demo and
        // non-demo runs independent.
        characterHost.callCounts.clear();
        globals.sceneRequest = 0;
        globals.bankMoveArmed = 1;
        // demoMode reads the host's own demo field, set here directly.
        host.demo = demo;
        EXPECT_EQ(host.demoMode(), demo);
        host.triggerPersoAction();
        EXPECT_EQ(globals.sceneRequest, -1) << demo;
        EXPECT_EQ(globals.bankMoveArmed, 0) << demo;
        EXPECT_EQ(characterHost.callCounts.count("DisplayTextMessage"), demo ? 0u : 1u) << demo;
        // The second action completes the move.
        host.triggerPersoAction();
        EXPECT_EQ(globals.sceneRequest, 0) << demo;
        EXPECT_EQ(globals.bankMoveArmed, 1) << demo;
    }
    // Neither the actions nor demoMode reach the session.
    EXPECT_TRUE(session.calls.empty());
}

TEST_F(PersoScenarioHostTest, EverythingElseGoesToTheSessionWhenThereIsOne) {
    // The session claims demo mode, but the host still answers false: demoMode does not ask the
    // session.
    session.demo = true;
    EXPECT_FALSE(host.demoMode());
    auto callAll = [](ScenarioEngine::Host& h) {
        // The recording session writes the colour argument in decimal, so 0xFF00FF appears as
        // 16711935.
        h.startScreenFlash(0xFF00FF, 4);
        h.seedScenarioStart();
        h.loadScenarioStart();
        h.endDialogue();
        h.loadDialogue(6);
        h.swapActiveScene();
        h.freeScenarioData();
        h.loadPersoAnimBank();
        h.loadScenarioFromSave(200);
    };
    callAll(host);
    EXPECT_EQ(session.calls, (std::vector<std::string>{"startScreenFlash 16711935 4", "seedScenarioStart",
                                                       "loadScenarioStart", "endDialogue", "loadDialogue 6",
                                                       "swapActiveScene", "freeScenarioData", "loadPersoAnimBank",
                                                       "loadScenarioFromSave 200"}));
    // Without a session the forwarded calls are dropped, so the shared recording still holds only
    // the first nine.
    PersoScenarioHost alone(nullptr, persos.system, characterHost, globals);
    callAll(alone);
    EXPECT_EQ(session.calls.size(), 9u);
    // Whether the save was loaded comes back from the session; without one nothing was.
    for (const bool loads : {true, false}) {
        session.loadSucceeds = loads;
        // loadScenarioFromSave hands back the session's own success or failure.
        EXPECT_EQ(host.loadScenarioFromSave(3), loads);
    }
    session.loadSucceeds = true;
    // The session would succeed, but the host without one reports that nothing was loaded.
    EXPECT_FALSE(alone.loadScenarioFromSave(3));
}

}  // namespace
}  // namespace velmora::game
