#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_events_log.h"

namespace velmora::debug {
namespace {

using Lines = std::vector<std::string>;

// Feeds the observations in turn and gathers every line written.
Lines play(GameEventsLog& log, const std::vector<GameEventsLog::Observation>& steps) {
    Lines lines;
    for (const auto& o : steps) log.observe(o, [&](const std::string& l) { lines.push_back(l); });
    return lines;
}

GameEventsLog::Observation at(std::uint32_t frame) {
    GameEventsLog::Observation o;
    o.frame = frame;
    return o;
}

TEST(GameEventsLog, WritesEachEventOnceWhenItHappens) {
    GameEventsLog log;
    std::vector<GameEventsLog::Observation> steps;
    auto o = at(1);
    o.openScreens.set(29);
    steps.push_back(o);
    o.frame = 2;  // nothing changed
    steps.push_back(o);
    o.frame = 3;  // the menu closes and the game starts
    o.openScreens.reset(29);
    o.playerPresent = true;
    o.x = -1.0f, o.y = -1.0f, o.z = -788.0f;
    steps.push_back(o);
    o.frame = 4;  // walking writes nothing
    o.z = -800.25f;
    steps.push_back(o);
    o.frame = 5;  // the key joins the lamp, then both become the lantern
    o.carried = {10, 11};
    o.carriedCount = 2;
    steps.push_back(o);
    o.frame = 6;
    o.carried = {12};
    o.carriedCount = 1;
    steps.push_back(o);
    o.frame = 7;  // the save screen, a save, the screen closes
    o.openScreens.set(30);
    steps.push_back(o);
    o.frame = 8;
    o.savesWritten = 1;
    o.lastSavedSlot = 5;
    o.openScreens.reset(30);
    steps.push_back(o);
    o.frame = 9;  // into the yard
    o.area = 1;
    steps.push_back(o);
    o.frame = 10;  // a dialogue: a line, the answers, then a fight
    o.dialogue = true;
    steps.push_back(o);
    o.frame = 11;
    o.dialogueWaits = true;
    steps.push_back(o);
    o.frame = 12;  // the line taken: on to the answers
    o.dialogueWaits = false;
    steps.push_back(o);
    o.frame = 13;
    o.dialogueWaits = true;
    o.dialogueState = 4;
    steps.push_back(o);
    o.frame = 14;  // an answer taken: the next entry's line within the same step
    o.dialogueState = 8;
    o.dialogueEntry = 2;
    o.dialogueText = "The yard lies north.";
    steps.push_back(o);
    o.frame = 15;  // the same line still shown
    steps.push_back(o);
    o.frame = 16;  // and its prompt, with no step between
    o.dialogueState = 5;
    o.dialogueText = "Anything else?";
    steps.push_back(o);
    o.frame = 17;
    o.dialogue = false;
    o.dialogueWaits = false;
    o.fight = true;
    steps.push_back(o);
    o.frame = 18;
    o.fight = false;
    o.opponentsDown = 1;
    steps.push_back(o);
    o.frame = 19;
    o.playerPresent = false;
    steps.push_back(o);
    EXPECT_EQ(play(log, steps), (Lines{"Game view: frame 1: screen 29 opened",
                                       "Game view: frame 3: screen 29 closed",
                                       "Game view: frame 3: the game starts in area 0, player at (-1.0, -1.0, -788.0)",
                                       "Game view: frame 5: inventory: 10 11",
                                       "Game view: frame 6: inventory: 12",
                                       "Game view: frame 7: screen 30 opened",
                                       "Game view: frame 8: screen 30 closed",
                                       "Game view: frame 8: saved into slot 5, player at (-1.0, -1.0, -800.2)",
                                       "Game view: frame 9: area 1 entered, player at (-1.0, -1.0, -800.2)",
                                       "Game view: frame 10: a dialogue starts",
                                       "Game view: frame 11: the dialogue waits for a key",
                                       "Game view: frame 13: the dialogue waits for a key",
                                       "Game view: frame 14: the dialogue waits for a key",
                                       "Game view: frame 16: the dialogue waits for a key",
                                       "Game view: frame 17: the dialogue ends",
                                       "Game view: frame 17: a fight starts",
                                       "Game view: frame 18: the fight ends: won",
                                       "Game view: frame 19: the game has ended"}));
}

// A screen's page, list and entry are written when any of them changes, for each open
// screen on its own.
TEST(GameEventsLog, WritesWhatEachOpenScreenHasSelected) {
    using Selection = GameEventsLog::Observation::Selection;
    struct Step {
        std::vector<Selection> screens;
    } const steps[] = {
        {{{29, 0x4CF218, 0, 0}}},
        {{{29, 0x4CF218, 0, 0}}},
        {{{29, 0x4CF218, 0, 1}}},
        {{{29, 0x4CF218, 0, 1}, {31, 0x4E26C8, 0, 1}}},
        {{{31, 0x4E26C8, 0, 1}, {29, 0x4CF218, 0, 1}}},
        {{{29, 0x4CF280, 1, 0}}},
        {{{29, 0x4CF280, -1, -1}}},
        {{{29, 0x4CF2E8, 0, 0, true, -1, {'B', 'o'}}}},
        {{{29, 0x4CF2E8, 0, 0, true, -1, {'A', 'n', 'a'}}}},
        {{{29, 0x4CF2E8, 0, 0, true, 0, {'A', 'n', 'a'}}}},
        {{{29, 0x4CF2E8, 0, 0, true, 0, {'A', 'n', 'a'}}}},
    };
    GameEventsLog log;
    Lines lines;
    std::uint32_t frame = 0;
    for (const Step& step : steps) {
        auto o = at(++frame);
        for (const Selection& s : step.screens) {
            o.openScreens.set(static_cast<std::size_t>(s.slot));
            o.selections[o.selectionCount++] = s;
        }
        log.observe(o, [&](const std::string& l) {
            if (l.find(" page ") != std::string::npos) lines.push_back(l);
        });
    }
    EXPECT_EQ(lines, (Lines{"Game view: frame 1: screen 29 page 0x4cf218, list 0, entry 0",
                            "Game view: frame 3: screen 29 page 0x4cf218, list 0, entry 1",
                            "Game view: frame 4: screen 31 page 0x4e26c8, list 0, entry 1",
                            "Game view: frame 6: screen 29 page 0x4cf280, list 1, entry 0",
                            "Game view: frame 7: screen 29 page 0x4cf280, list -1, entry -1",
                            "Game view: frame 8: screen 29 page 0x4cf2e8, list 0, entry 0, row -1, name \"Bo\"",
                            "Game view: frame 9: screen 29 page 0x4cf2e8, list 0, entry 0, row -1, name \"Ana\"",
                            "Game view: frame 10: screen 29 page 0x4cf2e8, list 0, entry 0, row 0, name \"Ana\""}));
}

// The fight's end says who won, from how the player and the opponents stand in the step it
// ends in: a driver waiting for a won fight must not take a lost or broken-off one for it.
TEST(GameEventsLog, TheFightsEndSaysItsOutcome) {
    struct Case {
        bool playerDown;
        std::int32_t standing;
        std::int32_t down;
        const char* line;
    } const cases[] = {
            {false, 0, 1, "Game view: frame 2: the fight ends: won"},
            {false, 0, 2, "Game view: frame 2: the fight ends: won"},
            {true, 0, 1, "Game view: frame 2: the fight ends: lost"},
            {true, 1, 0, "Game view: frame 2: the fight ends: lost"},
            {false, 1, 1, "Game view: frame 2: the fight ends: broken off, 1 opponent(s) standing"},
            // Nobody fought: not a win.
            {false, 0, 0, "Game view: frame 2: the fight ends: broken off, 0 opponent(s) standing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto running = at(1);
        running.fight = true;
        running.opponentsStanding = 1;
        auto ended = at(2);
        ended.playerDown = c.playerDown;
        ended.opponentsStanding = c.standing;
        ended.opponentsDown = c.down;
        GameEventsLog log;
        EXPECT_EQ(play(log, {running, ended}), (Lines{"Game view: frame 1: a fight starts", c.line}));
    }
}

// The input lines are written only when asked for: a player's log stays free of them.
TEST(GameEventsLog, InputChangesAndTypedCharactersOnlyWhenAsked) {
    std::vector<GameEventsLog::Observation> steps;
    auto o = at(1);
    steps.push_back(o);
    o.frame = 2;
    o.input = 0x10;
    o.typed = 13;
    steps.push_back(o);
    o.frame = 3;
    o.typed = 0;
    steps.push_back(o);
    o.frame = 4;
    o.input = 0x80000000u;
    o.typed = 'A';
    steps.push_back(o);
    o.frame = 5;
    o.input = 0x4;  // Up held when the game flushes its input: hidden until it comes up
    o.typed = 0;
    steps.push_back(o);
    o.frame = 6;
    o.ignored = 0x4;
    steps.push_back(o);
    o.frame = 7;
    o.input = 0;
    o.ignored = 0;
    steps.push_back(o);

    GameEventsLog quiet;
    EXPECT_EQ(play(quiet, steps), Lines{});
    GameEventsLog asked;
    asked.logInput = true;
    EXPECT_EQ(play(asked, steps), (Lines{"Game view: frame 2: input 0x00000010", "Game view: frame 2: typed 0x0d",
                                         "Game view: frame 4: input 0x80000000", "Game view: frame 4: typed 'A'",
                                         "Game view: frame 5: input 0x00000004",
                                         "Game view: frame 6: keys ignored until released: 0x00000004",
                                         "Game view: frame 7: input 0x00000000",
                                         "Game view: frame 7: keys ignored until released: 0x00000000"}));
}

// When asked, the player's place and heading each time either changes, so that a driver can
// steer; standing still writes nothing.
TEST(GameEventsLog, ThePlayersPlaceWhenItChangesWhenAsked) {
    struct Place {
        bool present;
        float z;
        float heading;
    } const places[] = {{false, 0.0f, 0.0f}, {true, -788.0f, 0.0f}, {true, -788.0f, 0.0f},
                        {true, -790.5f, 0.0f}, {true, -790.5f, 3.0f}, {true, -790.5f, 3.0f}};
    GameEventsLog log;
    log.logInput = true;
    Lines lines;
    std::uint32_t frame = 0;
    for (const Place& p : places) {
        auto o = at(++frame);
        o.playerPresent = p.present;
        o.z = p.z;
        o.heading = p.heading;
        log.observe(o, [&](const std::string& l) {
            if (l.find("heading") != std::string::npos) lines.push_back(l);
        });
    }
    EXPECT_EQ(lines, (Lines{"Game view: frame 2: player at (0.0, 0.0, -788.0), heading 0.0",
                            "Game view: frame 4: player at (0.0, 0.0, -790.5), heading 0.0",
                            "Game view: frame 5: player at (0.0, 0.0, -790.5), heading 3.0"}));
}

// The player's money is written when the game starts with it and whenever a sale or a
// purchase changes it; a step without the player's record writes nothing.
TEST(GameEventsLog, ThePlayersMoneyWhenItChanges) {
    struct Step {
        bool present;
        bool known;
        std::int32_t money;
    } const steps[] = {{false, false, 0}, {true, true, 0},  {true, true, 0},  {true, true, 10},
                       {true, false, 0},  {true, true, 5},  {true, true, 5},  {false, false, 0}};
    GameEventsLog log;
    Lines lines;
    std::uint32_t frame = 0;
    for (const Step& s : steps) {
        auto o = at(++frame);
        o.playerPresent = s.present;
        o.moneyKnown = s.known;
        o.money = s.money;
        log.observe(o, [&](const std::string& l) {
            if (l.find("money") != std::string::npos) lines.push_back(l);
        });
    }
    EXPECT_EQ(lines, (Lines{"Game view: frame 2: money: 0", "Game view: frame 4: money: 10",
                            "Game view: frame 6: money: 5"}));
}

// The player's vehicle, from the call to the walk away: each camera state once, with where
// the vehicle is; in flight (where the drive keeps a camera state of its own) only that it
// flies, then where it lands, then the state it leaves.
TEST(GameEventsLog, TheVehicleCalledParkedBoardedFlownAndLanded) {
    struct Step {
        std::int32_t state;
        bool flies;
        float x;
    } const steps[] = {{0, false, 0.0f},  {2, false, -700.0f}, {2, false, -650.0f}, {1, false, -420.0f},
                       {1, false, -420.0f}, {3, false, -420.0f}, {4, false, -420.0f}, {3, true, -420.0f},
                       {3, true, -300.0f}, {4, true, -200.0f},  {7, false, -190.5f}, {7, false, -190.5f},
                       {0, false, -190.5f}, {9, false, 0.0f}};
    GameEventsLog log;
    Lines lines;
    std::uint32_t frame = 0;
    for (const Step& s : steps) {
        auto o = at(++frame);
        o.vehicleState = s.state;
        o.vehicleFlies = s.flies;
        o.vehicleX = s.x;
        o.vehicleY = -40.0f;
        o.vehicleZ = 1750.0f;
        log.observe(o, [&](const std::string& l) { lines.push_back(l); });
    }
    EXPECT_EQ(lines, (Lines{"Game view: frame 2: the vehicle is called, at (-700.0, -40.0, 1750.0)",
                            "Game view: frame 4: the vehicle is parked, at (-420.0, -40.0, 1750.0)",
                            "Game view: frame 6: the vehicle is boarded, at (-420.0, -40.0, 1750.0)",
                            "Game view: frame 7: the vehicle is entered, at (-420.0, -40.0, 1750.0)",
                            "Game view: frame 8: the vehicle flies",
                            "Game view: frame 11: the vehicle lands at (-190.5, -40.0, 1750.0)",
                            "Game view: frame 11: the vehicle is left, at (-190.5, -40.0, 1750.0)",
                            "Game view: frame 13: the vehicle is back in the traffic",
                            "Game view: frame 14: the vehicle is in state 9, at (0.0, -40.0, 1750.0)"}));
}

}  // namespace
}  // namespace velmora::debug
