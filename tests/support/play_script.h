#pragma once

// The steps of a played game, as the play driver (play_driver.cpp) runs them against the
// real program: start it, wait for its log lines, press keys on the display, check where
// the player stands, what the window shows and what the saved-games file holds. A script is
// a text file, one step a line, so that a longer route is a longer file. The program plays
// in lockstep with the driver, one game step a turn (its --lockstep), so every SECONDS and
// MILLISECONDS below is game time, 30 steps a second, whatever the machine's pace:
//
//   start ARG...              starts the program with these arguments (and --log-input and
//                             --lockstep)
//   wait SECONDS "TEXT"       until a log line after the last one matched contains TEXT
//   press KEY                 down until a step has seen it, held as a person taps it (4
//                             steps), then up until a step has seen that
//   press KEY until SECONDS "TEXT" [STEPS]
//                             pressed again while no log line contains TEXT after it (a
//                             screen that ignores keys for a while after it opens), the
//                             text looked for 90 steps after each; with STEPS, each press
//                             stays down for that many game steps (a fighter strikes on a
//                             key held, not on a tap; 1 is a quick tap), 3 steps apart
//   hold KEY SECONDS "TEXT"   down until a log line contains TEXT, then up as press does
//   type "TEXT"               each letter pressed (capitals with Shift) until the game took it
//   sleep MILLISECONDS        the game plays on that long, only ever beside a wait
//   walk X Z INCHES SECONDS ["TEXT"]
//                             steers with the arrow keys by the player's logged place and
//                             heading, decided again after every step, until it stands
//                             within INCHES of (X, Z), or until a log line contains TEXT (a
//                             zone on the way that stops the walk); keys the game logs as
//                             ignored (held through a flush of its input) are let up and
//                             pressed again
//   approach NAME INCHES SECONDS
//                             walks as walk does to the place remembered as NAME (something
//                             the game logged where it stopped, a parked vehicle)
//   face DEGREES SECONDS      turns on the spot until the player faces DEGREES (within 6)
//   sweep KEY FROM TO SECONDS "TEXT"
//                             turns the player with the mouse (relative motion) to heading
//                             FROM, then a degree at a time to TO and back again, holding
//                             KEY down for a few game steps on each heading, until a log
//                             line contains TEXT (a fight aimed by the mouse and fired by
//                             a key);
//                             headings as for face, from -360 to 360, the sweep going the way
//                             from FROM to TO
//   stride X Z INCHES SECONDS in a fight, where the mouse turns the player and the walk key
//                             (Up) walks it the way it aims: turns by the mouse toward (X, Z)
//                             and holds Up while it faces there, until it stands within INCHES
//   matched "TEXT"            the last matched line contains TEXT too
//   remember NAME             the position "(x, y, z)" in the last matched line, kept as NAME
//   near NAME INCHES          the last matched line's position lies within INCHES of NAME
//   apart NAME INCHES         ... at least INCHES away from NAME
//   screenshot FILE PERCENT   the window's picture written to FILE (BMP); at least PERCENT of
//                             its pixels must not be black
//   saved FILE "NAME"         the saved-games FILE holds a slot named NAME whose thumbnail is
//                             not black
//   stop SECONDS              asks the program to end (as closing its window does), status 0
//   exit SECONDS STATUS       waits for the program to end by itself with STATUS
//
// Texts with blanks go in double or single quotes. `#` starts a comment; "${NAME}" is
// replaced by a value the driver was given. Every wait has a bound in game steps, and a
// failed step names its line.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::play {

// A key the driver can press: its X key symbol, the bit the game's input word carries while
// it is down (0: none), and whether the game takes it as a typed character instead.
struct Key {
    std::string_view name;
    unsigned long keysym = 0;
    std::uint32_t inputBit = 0;
    bool typed = false;
};

// Keys by name ("Return", "Escape", "Up", "Down", "Left", "Right", "Space", "Tab", "Control_R"
// (the right Ctrl key), "Q", and
// the letters "a" to "z", typed); empty when the name is not one of them. The input bits are
// those of the first control configuration of a fresh installation, Q's that of the duel's.
std::optional<Key> keyNamed(std::string_view name);

enum class StepKind { Start, Wait, Press, Hold, Type, Sleep, Walk, Approach, Face, Sweep, Stride, Matched, Remember, Near, Apart, Screenshot, Saved, Stop, Exit };

struct Step {
    StepKind kind = StepKind::Wait;
    int line = 0;                   // in the script, from 1
    std::string source;             // the line as written, for failure messages
    std::vector<std::string> args;  // start: the program's arguments
    std::string text;               // wait/hold/type/press until/matched/walk: the text; remember/near/apart: the name;
                                    // screenshot/saved: the file;
                                    // approach: the name
    std::string name;               // saved: the slot's name
    Key key;                        // press/hold
    double seconds = 0.0;           // wait/hold/press until/walk/face/sweep/stride/stop/exit: the timeout;
                                    // sleep: the pause
    std::uint32_t steps = 0;        // the same in game steps (stepsIn)
    double amount = 0.0;            // near/apart/walk/stride: inches; screenshot: percent; face: degrees;
                                    // press until: the steps each press is held (0: a tap)
    double x = 0.0, z = 0.0;        // walk/stride: where to; sweep: the headings from and to
    int status = 0;                 // exit
};

struct Script {
    std::vector<Step> steps;
};

struct ParseResult {
    std::optional<Script> script;
    std::string error;  // "line N: ..." when the script is refused
};

// Longest wait a step may ask for, in seconds, and longest pause in milliseconds: a typo must
// not make a run hang for hours.
inline constexpr double kMaxWaitSeconds = 600.0;
inline constexpr double kMaxSleepMs = 60000.0;

// The game's steps in a second of game time.
inline constexpr double kStepsPerSecond = 30.0;
// The game steps in `seconds` of game time, rounded up, so that a bound is never shorter
// than the script asks (a third of a step's rounding error in the seconds is forgiven).
std::uint32_t stepsIn(double seconds);

ParseResult parseScript(std::string_view text, const std::map<std::string, std::string>& values);

// The first "(x, y, z)" of a log line.
std::optional<std::array<double, 3>> positionIn(std::string_view line);

// The player's place and heading of a "player at (x, y, z), heading h" line.
struct Place {
    double x = 0.0, y = 0.0, z = 0.0, heading = 0.0;
};
std::optional<Place> placeIn(std::string_view line);

// The keys that steer toward a wanted heading from the current one (degrees; heading 0 walks
// toward -Z, 90 toward +X): a turn key while more than 6 degrees off, and the walk key while
// less than 25 degrees off (35 when `walking` already). Bits: 1 left, 2 right, 4 forward.
std::uint32_t steerKeys(double heading, double wanted, bool walk, bool walking);
// The relative mouse motion that turns the player by `change` degrees while the mouse aims
// (a rightward unit turns by -0.2 degree under the default sensitivity), at least one unit
// for any change and at most 200 units at a time.
int mouseUnitsFor(double change);
// The heading that walks along (dx, dz), exploring or in a fight, the way a shot flies:
// heading h faces (sin h, -cos h), 0 toward -Z and 90 toward +X.
double headingToward(double dx, double dz);

// The turn, counted from 1, and the game's step count after it, of the marker line the
// program writes when it has played a turn in lockstep: "Lockstep: turn N, frame F".
struct TurnMarker {
    std::uint64_t turn = 0;
    std::uint32_t frame = 0;
};
std::optional<TurnMarker> turnMarkerIn(std::string_view line);

// The value of an "input 0x..." line, if the line is one.
std::optional<std::uint32_t> inputWordIn(std::string_view line);
// The step a "Game view: frame N: ..." line was written in.
std::optional<std::uint32_t> frameIn(std::string_view line);
// The keys of a "keys ignored until released: 0x..." line: held when the game flushed its
// input, the game does not see them until they come up and go down again.
std::optional<std::uint32_t> ignoredKeysIn(std::string_view line);

}  // namespace velmora::play
