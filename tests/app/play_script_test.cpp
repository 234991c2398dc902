/*
 * Tests the play-script reader and the helpers that a script driver uses. One group of tests turns
 * script text into steps with their kinds and values, or into an error that names the line; the
 * 30-steps-a-second game-time counts come from the same parse. Another group reads frame numbers,
 * input words, ignored keys, positions, places and lockstep turn markers out of program log lines,
 * and rejects near-miss lines. The last tests check the steering and mouse-turn numbers that aim
 * the player toward a point.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

#include "game/screens/game_settings.h"
#include "tests/support/play_script.h"
#include "tests/support/synthetic_vehicle.h"

namespace velmora::play {
namespace {

// Values for ${GAME} and ${OUT}. GAME holds a space, so the first test can show that a substituted
// value stays one argument.
const std::map<std::string, std::string> kValues{{"GAME", "/tmp/game dir"}, {"OUT", "/tmp/out"}};

TEST(PlayScript, ReadsEachStepWithItsArguments) {
    // The script mixes a whole-line comment, a blank line, a trailing # comment, a CRLF line end,
    // and double quotes nested in single ones. The 23 lines give 21 steps once the comment and the
    // blank line are dropped.
    const std::string text =
        "# a comment line\n"
        "start --game-dir ${GAME} --record ${OUT}/run1\n"
        "\n"
        "wait 90 \"the start menu is open\"   # the movie first\n"
        "press Return\n"
        "press Down until 5 'name \"Ana\"'\n"
        "type Ana\n"
        "hold Down 30 \"screen 30 opened\"\r\n"
        "sleep 250\n"
        "matched \"all identical\"\n"
        "remember saved\n"
        "near saved 8.5\n"
        "apart start 100\n"
        "screenshot ${OUT}/menu.bmp 75\n"
        "saved ${GAME}/IAM/GAMES \"Ana\"\n"
        "stop 30\n"
        "exit 20 0\n"
        "walk 850 -12.5 30 60\n"
        "walk 0 -930 60 90 \"screen 30 opened\"\n"
        "face 270 20\n"
        "sweep Return -30 330 200 \"the fight ends\"\n"
        "stride -380 1700.5 10 60\n"
        "approach vehicle 120 60";
    // A failed parse leaves script empty and puts the reason in error, so the assertion prints it.
    const ParseResult r = parseScript(text, kValues);
    ASSERT_TRUE(r.script) << r.error;
    std::vector<Step> s = r.script->steps;
    ASSERT_EQ(s.size(), 21u);
    // approach keeps its first word as text, the distance as amount and the timeout as seconds.
    EXPECT_EQ(s[20].kind, StepKind::Approach);
    EXPECT_EQ(s[20].text, "vehicle");
    EXPECT_EQ(s[20].amount, 120.0);
    EXPECT_EQ(s[20].seconds, 60.0);
    EXPECT_EQ(s[0].kind, StepKind::Start);
    // "/tmp/game dir" stays one argument even with its space, so ${...} is replaced after the line
    // is split into words.
    EXPECT_EQ(s[0].args, (std::vector<std::string>{"--game-dir", "/tmp/game dir", "--record", "/tmp/out/run1"}));
    EXPECT_EQ(s[0].line, 2);
    EXPECT_EQ(s[1].kind, StepKind::Wait);
    EXPECT_EQ(s[1].text, "the start menu is open");
    EXPECT_EQ(s[1].seconds, 90.0);
    EXPECT_EQ(s[1].line, 4);
    EXPECT_EQ(s[2].key.name, "Return");
    // Return and Q (below) share input bit 0x10.
    EXPECT_EQ(s[2].key.inputBit, 0x10u);
    EXPECT_TRUE(s[2].text.empty());
    EXPECT_EQ(s[3].kind, StepKind::Press);
    EXPECT_EQ(s[3].key.name, "Down");
    // The single quotes keep the inner double quotes, and "until 5" goes to seconds.
    EXPECT_EQ(s[3].text, "name \"Ana\"");
    EXPECT_EQ(s[3].seconds, 5.0);
    // Dropping the press-until step shifts every later index down by one. From here s[3] is type,
    // s[5] is sleep, s[8] is near, s[10] is screenshot, up to s[18] for stride.
    s.erase(s.begin() + 3);
    EXPECT_EQ(s[3].text, "Ana");
    EXPECT_EQ(s[4].kind, StepKind::Hold);
    EXPECT_EQ(s[4].key.name, "Down");
    EXPECT_EQ(s[4].text, "screen 30 opened");
    // sleep is written in milliseconds and stored as seconds: 250 becomes 0.25.
    EXPECT_DOUBLE_EQ(s[5].seconds, 0.25);
    EXPECT_EQ(s[6].kind, StepKind::Matched);
    EXPECT_EQ(s[6].text, "all identical");
    EXPECT_EQ(s[8].amount, 8.5);
    EXPECT_EQ(s[10].text, "/tmp/out/menu.bmp");
    EXPECT_EQ(s[10].amount, 75.0);
    EXPECT_EQ(s[11].text, "/tmp/game dir/IAM/GAMES");
    EXPECT_EQ(s[11].name, "Ana");
    EXPECT_EQ(s[12].kind, StepKind::Stop);
    EXPECT_EQ(s[13].kind, StepKind::Exit);
    EXPECT_EQ(s[13].status, 0);
    EXPECT_EQ(s[14].kind, StepKind::Walk);
    EXPECT_EQ(s[14].x, 850.0);
    EXPECT_EQ(s[14].z, -12.5);
    EXPECT_EQ(s[14].amount, 30.0);
    EXPECT_EQ(s[14].seconds, 60.0);
    EXPECT_TRUE(s[14].text.empty());
    EXPECT_EQ(s[15].text, "screen 30 opened");
    EXPECT_EQ(s[16].kind, StepKind::Face);
    EXPECT_EQ(s[16].amount, 270.0);
    EXPECT_EQ(s[17].kind, StepKind::Sweep);
    EXPECT_EQ(s[17].key.name, "Return");
    EXPECT_EQ(s[17].x, -30.0);
    EXPECT_EQ(s[17].z, 330.0);
    EXPECT_EQ(s[17].seconds, 200.0);
    EXPECT_EQ(s[17].text, "the fight ends");
    EXPECT_EQ(s[18].kind, StepKind::Stride);
    EXPECT_EQ(s[18].x, -380.0);
    EXPECT_EQ(s[18].z, 1700.5);
    EXPECT_EQ(s[18].amount, 10.0);
    EXPECT_EQ(s[18].seconds, 60.0);
}

// Every refused script names the line at fault and why.
// The duel's attack key is pressed and confirmed by its input bit; the same letter in lower
// case is typed and confirmed by the character the game takes.
TEST(PlayScript, TheDuelsAttackKeyIsPressedAndItsLetterTyped) {
    // The upper- and lower-case names give the same keysym and differ only in the typed flag.
    const auto pressed = keyNamed("Q");
    ASSERT_TRUE(pressed.has_value());
    EXPECT_FALSE(pressed->typed);
    EXPECT_EQ(pressed->inputBit, 0x10u);
    EXPECT_EQ(pressed->keysym, 0x71u);
    const auto typed = keyNamed("q");
    ASSERT_TRUE(typed.has_value());
    EXPECT_TRUE(typed->typed);
    EXPECT_EQ(typed->keysym, 0x71u);
}

// The yard vehicle's action key, which boards it and gets the player out, is one a player can
// press: the synthetic move graph's key is an action that the first configuration of a fresh
// installation binds to a key (right Ctrl, DirectInput code 157), the key the driver presses
// by name.
TEST(PlayScript, TheVehiclesActionKeyIsTheBoundKeyTheDriverPresses) {
    const auto key = keyNamed("Control_R");
    ASSERT_TRUE(key.has_value());
    EXPECT_FALSE(key->typed);
    EXPECT_EQ(key->keysym, 0xFFE4u);
    EXPECT_EQ(key->inputBit, testkit::synthetic::kActionInput);
    // A single-bit input mask makes countr_zero its index into the default bindings. The index is
    // checked to be below 14 before it reads the table.
    ASSERT_EQ(std::popcount(testkit::synthetic::kActionInput), 1);
    const int action = std::countr_zero(testkit::synthetic::kActionInput);
    ASSERT_LT(action, 14);
    EXPECT_EQ(game::kDefaultKeyboardBindings[static_cast<std::size_t>(action)], 157);
}

TEST(PlayScript, APressUntilATextMayHoldTheKeyForSomeSteps) {
    // The trailing 12 on a press-until step is stored in amount. The second step has none, so its
    // amount is 0.
    const auto r = parseScript("press Q until 200 \"the fight ends\" 12\npress Return until 20 \"x\"", kValues);
    ASSERT_TRUE(r.script.has_value()) << r.error;
    const auto& s = r.script->steps;
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].text, "the fight ends");
    EXPECT_EQ(s[0].seconds, 200.0);
    EXPECT_EQ(s[0].amount, 12.0);
    EXPECT_EQ(s[1].amount, 0.0);
    // Zero, a fraction, 1001 and a non-number all give the same message, so only whole numbers
    // from 1 to 1000 pass.
    for (const char* bad : {"press Q until 20 \"x\" 0", "press Q until 20 \"x\" 1.5", "press Q until 20 \"x\" 1001",
                            "press Q until 20 \"x\" many"}) {
        EXPECT_EQ(parseScript(bad, kValues).error, "line 1: a press's steps held are a whole number from 1 to 1000") << bad;
    }
}

TEST(PlayScript, RefusesWhatCannotBeRunNamingTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } const cases[] = {
        {"jump 3", "line 1: no step named \"jump\""},
        {"start\nwait 10", "line 2: \"wait\" takes 2 argument(s)"},
        {"wait 10 \"open", "line 1: a quote is not closed"},
        {"wait 10 'open\"", "line 1: a quote is not closed"},
        {"wait 0 \"x\"", "line 1: a timeout is seconds from 0.001 to 600"},
        {"wait 601 \"x\"", "line 1: a timeout is seconds from 0.001 to 600"},
        {"wait nan \"x\"", "line 1: a timeout is seconds from 0.001 to 600"},
        {"wait 10s \"x\"", "line 1: a timeout is seconds from 0.001 to 600"},
        {"wait 10 \"\"", "line 1: the text to wait for is empty"},
        {"matched ''", "line 1: the text to look for is empty"},
        {"press Enter", "line 1: no key named \"Enter\""},
        {"press Down until \"entry 2\"", "line 1: \"press\" takes 1 argument(s)"},
        {"press Down while 5 \"entry 2\"", "line 1: \"press\" takes 1 argument(s)"},
        {"press Down until 5 \"\"", "line 1: the text to wait for is empty"},
        {"press A", "line 1: no key named \"A\""},
        {"type \"Ana 2\"", "line 1: only letters can be typed"},
        {"sleep -1", "line 1: a pause is milliseconds from 0 to 60000"},
        {"sleep 1e9", "line 1: a pause is milliseconds from 0 to 60000"},
        {"screenshot a.bmp 101", "line 1: a share of pixels is a percentage from 0 to 100"},
        {"near here -1", "line 1: a distance is inches from 0 to 1000000"},
        {"exit 10 1.5", "line 1: an exit status is a whole number from 0 to 255"},
        {"exit 10 256", "line 1: an exit status is a whole number from 0 to 255"},
        {"walk 1e7 0 30 60", "line 1: a place is inches from -1000000 to 1000000"},
        {"walk 0 0 0 60", "line 1: a distance is inches from 1 to 1000000"},
        {"walk 0 0 30", "line 1: \"walk\" takes 4 argument(s)"},
        {"approach vehicle 0 60", "line 1: a distance is inches from 1 to 1000000"},
        {"approach vehicle 120", "line 1: \"approach\" takes 3 argument(s)"},
        {"face 361 10", "line 1: a heading is degrees from 0 to 360"},
        {"sweep Return 0 400 60 \"x\"", "line 1: a sweep's headings are degrees from -360 to 360"},
        {"sweep Return nan 30 60 \"x\"", "line 1: a sweep's headings are degrees from -360 to 360"},
        {"sweep Enter 0 30 60 \"x\"", "line 1: no key named \"Enter\""},
        {"sweep Return 0 30 0 \"x\"", "line 1: a timeout is seconds from 0.001 to 600"},
        {"sweep Return 0 30 60 \"\"", "line 1: the text to wait for is empty"},
        {"sweep Return 0 30 60", "line 1: \"sweep\" takes 5 argument(s)"},
        {"stride 0 0 0.5 60", "line 1: a distance is inches from 1 to 1000000"},
        {"stride 0 0 10 60 \"x\"", "line 1: \"stride\" takes 4 argument(s)"},
        {"saved ${GAME}/GAMES \"\"", "line 1: a save's name has 1 to 32 characters"},
        {"start --game-dir ${NOWHERE}", "line 1: no value for ${NOWHERE}"},
        {"start --game-dir ${GAME", "line 1: \"${\" without \"}\""},
    };
    // Both the empty script and the exact error text are checked for each case.
    for (const Case& c : cases) {
        const ParseResult r = parseScript(c.text, kValues);
        EXPECT_FALSE(r.script) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
    }
}

// A position needs exactly three finite numbers after "player at (" and a closing parenthesis. Two
// or four values, a word, NaN or a missing ")" all give nullopt.
TEST(PlayScript, ReadsPositionsAndInputWordsFromLogLines) {
    struct Position {
        const char* line;
        std::optional<std::array<double, 3>> expected;
    } const positions[] = {
        {"[info] Game view: frame 9: saved into slot 5, player at (-1.5, 0.0, -930.2)", {{-1.5, 0.0, -930.2}}},
        {"the game starts in area 0, player at (10, 20, 30)", {{10.0, 20.0, 30.0}}},
        {"no position here", std::nullopt},
        {"player at (1.0, 2.0)", std::nullopt},
        {"player at (1.0, 2.0, 3.0, 4.0)", std::nullopt},
        {"player at (1.0, x, 3.0)", std::nullopt},
        {"player at (1.0, 2.0, 3.0", std::nullopt},
        {"player at (nan, 2.0, 3.0)", std::nullopt},
    };
    for (const Position& p : positions) EXPECT_EQ(positionIn(p.line), p.expected) << p.line;

    // An input word needs exactly eight hex digits after "input 0x": seven, nine, or a non-hex
    // digit are refused, and a "typed" line has none.
    struct Word {
        const char* line;
        std::optional<std::uint32_t> expected;
    } const words[] = {
        {"[info] Game view: frame 12: input 0x00000010", 0x10u},
        {"Game view: frame 12: input 0x80000004", 0x80000004u},
        {"Game view: frame 12: input 0x0000001", std::nullopt},
        {"Game view: frame 12: input 0x0000001g", std::nullopt},
        {"Game view: frame 12: input 0x000000100", std::nullopt},
        {"Game view: frame 12: typed 'a'", std::nullopt},
    };
    for (const Word& w : words) EXPECT_EQ(inputWordIn(w.line), w.expected) << w.line;

    // The ignored-keys reader takes the same eight-digit form after its own label. The all-zero
    // word reads as 0, not as absent, and an input line is not taken for one.
    const Word ignored[] = {
        {"[info] Game view: frame 80: keys ignored until released: 0x00000005", 0x5u},
        {"Game view: frame 81: keys ignored until released: 0x00000000", 0u},
        {"Game view: frame 80: keys ignored until released: 0x0000005", std::nullopt},
        {"Game view: frame 80: input 0x00000005", std::nullopt},
    };
    for (const Word& w : ignored) EXPECT_EQ(ignoredKeysIn(w.line), w.expected) << w.line;
    // The input reader in turn does not take an ignored-keys line.
    EXPECT_FALSE(inputWordIn("Game view: frame 80: keys ignored until released: 0x00000005"));

    // A frame number must fit 32 bits and be followed by a colon. 4294967295 reads, 4294967296
    // does not, and "Record: 2018 frames" has no frame field.
    const Word frames[] = {
        {"[info] Game view: frame 1202: a fight starts", 1202u},
        {"Game view: frame 0: input 0x00000000", 0u},
        {"Game view: frame 4294967295: input 0x00000000", 4294967295u},
        {"Game view: frame 4294967296: input 0x00000000", std::nullopt},
        {"Game view: frame : input 0x00000000", std::nullopt},
        {"Game view: frame 12 input 0x00000000", std::nullopt},
        {"Game view: frame 12", std::nullopt},
        {"Record: 2018 frames", std::nullopt},
    };
    for (const Word& w : frames) EXPECT_EQ(frameIn(w.line), w.expected) << w.line;
}

// The program plays in lockstep with the driver, one step a turn: a script's seconds and
// milliseconds are game time, counted in steps, never fewer than asked.
TEST(PlayScript, CountsTheScriptsSecondsInGameSteps) {
    // At 30 steps a second, fractions round up so that a wait is never shorter than asked. 0.25 s
    // is 7.5 steps, which gives 8, and 0.001 s gives 1. Zero, negatives and NaN give 0, and 1e12
    // is capped at the largest 32-bit count.
    struct Case {
        double seconds;
        std::uint32_t steps;
    } const cases[] = {
        {0.001, 1}, {0.1, 3}, {0.25, 8}, {0.5, 15}, {1.5, 45}, {2.5, 75}, {20.0, 600}, {600.0, 18000},
        {0.0, 0},   {-1.0, 0}, {std::nan(""), 0}, {1e12, 4294967295u},
    };
    for (const Case& c : cases) EXPECT_EQ(stepsIn(c.seconds), c.steps) << c.seconds;

    // Each step kind takes its count from a different argument. wait 2 gives 60, and sleep 1500 ms
    // gives 45. walk's fourth value 90 gives 2700, and press-until's 200 gives 6000 (not its 12).
    // face's second value 10 gives 300. stop 60 gives 1800, and exit's first value 10 gives 300.
    const auto r = parseScript(
        "wait 2 \"x\"\nsleep 1500\nsleep 0\nsleep 100\nwalk 0 0 10 90\npress Q until 200 \"x\" 12\n"
        "hold Down 0.5 \"x\"\nsweep Return 0 30 120 \"x\"\nstride 0 0 10 20\nface 90 10\napproach v 10 60\n"
        "stop 60\nexit 10 0",
        kValues);
    ASSERT_TRUE(r.script) << r.error;
    const std::uint32_t expected[] = {60, 45, 0, 3, 2700, 6000, 15, 3600, 600, 300, 1800, 1800, 300};
    ASSERT_EQ(r.script->steps.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(r.script->steps[i].steps, expected[i]) << r.script->steps[i].source;
}

// The marker a program in lockstep writes when it has played a turn starts its line: a log
// line that quotes one is not one.
TEST(PlayScript, ReadsTheTurnMarkersOfAProgramInLockstep) {
    // A marker must start its line with "Lockstep: turn ", then a turn from 1 to the 64-bit
    // maximum, ", frame ", and a frame that fits 32 bits. A trailing \r is allowed. A sign, zero,
    // overflow, a missing comma, extra characters or a log prefix all give nullopt.
    struct Case {
        const char* line;
        std::optional<std::pair<std::uint64_t, std::uint32_t>> expected;
    } const cases[] = {
        {"Lockstep: turn 1, frame 1", {{1, 1}}},
        {"Lockstep: turn 7, frame 0", {{7, 0}}},
        {"Lockstep: turn 12, frame 9\r", {{12, 9}}},
        {"Lockstep: turn 18446744073709551615, frame 4294967295", {{UINT64_MAX, UINT32_MAX}}},
        {"Lockstep: turn 18446744073709551616, frame 1", std::nullopt},
        {"Lockstep: turn 1, frame 4294967296", std::nullopt},
        {"Lockstep: turn 0, frame 1", std::nullopt},
        {"Lockstep: turn -1, frame 1", std::nullopt},
        {"Lockstep: turn , frame 1", std::nullopt},
        {"Lockstep: turn 1, frame ", std::nullopt},
        {"Lockstep: turn 1 frame 1", std::nullopt},
        {"Lockstep: turn 1, frame 1x", std::nullopt},
        {"Lockstep: turn +1, frame 1", std::nullopt},
        {"[info] Lockstep: turn 1, frame 1", std::nullopt},
        {"Game view: frame 1: input 0x00000000", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = turnMarkerIn(c.line);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.line;
        // The presence check above comes first, so the fields are read only when a marker was
        // found.
        if (!got) continue;
        EXPECT_EQ(got->turn, c.expected->first) << c.line;
        EXPECT_EQ(got->frame, c.expected->second) << c.line;
    }
}

// A place needs ", heading N" after the position, so a position line without a heading, or with a
// non-number heading, gives nothing.
TEST(PlayScript, ReadsThePlayersPlaceAndSteersTowardAPoint) {
    const auto place = placeIn("[info] Game view: frame 40: player at (12.5, -1.0, -790.0), heading 357.0");
    ASSERT_TRUE(place);
    EXPECT_EQ(place->x, 12.5);
    EXPECT_EQ(place->z, -790.0);
    EXPECT_EQ(place->heading, 357.0);
    EXPECT_FALSE(placeIn("Game view: frame 9: saved into slot 5, player at (1.0, 2.0, 3.0)"));
    EXPECT_FALSE(placeIn("player at (1.0, 2.0, 3.0), heading x"));

    // Exploring or in a fight, the player walks the way it faces and aims: heading 0 toward
    // -Z, 90 toward +X.
    EXPECT_DOUBLE_EQ(headingToward(0.0, -10.0), 0.0);
    // The arguments are the x and z changes: (10, 0) gives 90, (-10, 0) gives 270 and (0, 10)
    // gives 180.
    EXPECT_DOUBLE_EQ(headingToward(10.0, 0.0), 90.0);
    EXPECT_DOUBLE_EQ(headingToward(-10.0, 0.0), 270.0);
    EXPECT_DOUBLE_EQ(headingToward(0.0, 10.0), 180.0);
    // From these cases, bit 4 walks, and bits 1 and 2 turn the shorter way toward a lower or
    // higher heading across 0/360. From 359 to 1 is 2 degrees, so it walks with no turn. From 10
    // to 200, the shorter way is 170 degrees lower, so it gives 1 alone. A 30-degree gap turns
    // without walking, unless the player is already walking.
    struct Case {
        double heading, wanted;
        bool walking;
        std::uint32_t keys;
    } const cases[] = {
        {0.0, 0.0, false, 4u},      {0.0, 5.0, false, 4u},      {0.0, 20.0, false, 2u | 4u},
        {0.0, 30.0, false, 2u},     {0.0, 30.0, true, 2u | 4u}, {0.0, 90.0, true, 2u},
        {0.0, 350.0, false, 1u | 4u}, {350.0, 10.0, false, 2u | 4u}, {10.0, 200.0, false, 1u},
        {359.0, 1.0, false, 4u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(steerKeys(c.heading, c.wanted, true, c.walking), c.keys) << c.heading << " to " << c.wanted;
    // With the third argument false no key is given, even with a 3-degree gap.
    EXPECT_EQ(steerKeys(0.0, 3.0, false, false), 0u) << "facing: no walk key";
}

// A rightward unit of mouse turns by -0.2 degree: every change moves at least one unit the
// right way, large ones are cut so that a wrong reading cannot fling the aim round.
TEST(PlayScript, TurnsByTheMouseTheWayTheChangeGoes) {
    // Units are -5 per degree, rounded away from zero to at least one and cut to ±200. For
    // example, 0.05 degrees gives -0.25, which becomes -1. 90 degrees gives -450, which is cut to
    // -200. NaN gives 0.
    struct Case {
        double change;
        int units;
    } const cases[] = {
        {0.0, 0}, {1.0, -5}, {-1.0, 5}, {0.05, -1}, {-0.05, 1}, {10.0, -50}, {90.0, -200}, {-500.0, 200},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(mouseUnitsFor(c.change), c.units) << c.change;
}

}  // namespace
}  // namespace velmora::play
