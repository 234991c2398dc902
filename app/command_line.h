#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::debug {

// The program's version text, shown in the start-up log line, the overlay and recordings.
std::string_view engineVersion();

inline constexpr const char* kWindowTitle = "Velmora - The Sorvane";
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 960;

// One `--hold` entry: the input mask that replaces the player's for `steps` steps.
struct InputHold {
    std::uint32_t mask = 0;
    std::int32_t steps = 0;
};

// Everything the command line can say. Value options keep their last value; flags only
// switch on. Numbers that do not parse read as 0.
struct CommandLine {
    std::string play;
    bool loop = false;
    std::optional<std::string> gameDir;
    bool debug = false;
    bool deterministic = false;
    bool realtime = false;
    bool noFmv = false;
    std::int32_t frames = -1;
    std::int32_t slot = -1;
    std::string save;
    std::optional<std::uint32_t> seed;
    std::string record;
    std::string replay;
    // A replay that parts from its recording, or a recording that lost records, ends the
    // program with a non-zero status (for unattended checks).
    bool strictReplay = false;
    std::string screenshot;
    std::int32_t screenshotSequence = 0;
    std::int32_t runFrames = 0;
    std::int32_t bench = 0;
    std::string benchCsv;
    std::vector<InputHold> holds;
    std::int32_t openScreen = -1;
    std::int32_t openScreenAfter = 50;
    std::int32_t tagMessage = -1;
    std::int32_t tagMessageSteps = 0;
    std::int32_t speakCharacter = -1;
    std::string speakText;
    std::int32_t speakSteps = 0;
    bool forceNoise = false;
    bool forceFade = false;
    bool forceFadeNoise = false;
    bool forceWeather = false;
    bool forceGrayscale = false;
    // Logs every change of the input the game's steps read and each character the game
    // takes, so that a driver pressing keys can wait until the game has seen them.
    bool logInput = false;
    // A driver grants the main loop its turns, one line of standard input each, and reads a
    // marker line on standard output after each: one step a turn on the deterministic clock,
    // whatever the machine's pace (see app/lockstep.h).
    bool lockstep = false;
    // Each turn that draws the window lasts at least 1/pace of a second (0: no pause): a
    // slow machine, played on any machine.
    std::int32_t pace = 0;

    // "{option}: viewer option, pass it to velmora-viewer", one per viewer option met.
    std::vector<std::string> viewerWarnings;
};

// `args` are the elements after the program name. Every element is examined as an option,
// including those that an earlier option takes as its values; unknown ones are ignored.
CommandLine parseCommandLine(std::span<const std::string> args);
CommandLine parseCommandLine(int argc, const char* const* argv);

enum class RunKind { SoundTest, Interactive, Unattended, Batch };

// What the options decide before anything starts.
struct RunDecision {
    RunKind kind = RunKind::Interactive;
    bool unattended = false;
    bool batch = false;
    bool deterministicClock = false;
    std::optional<std::uint32_t> seed;  // handed to the game view
    bool skipMovies = false;
    // Whether the run may wait on a dialog (the folder prompt, a fatal error's box): never
    // unattended, nor under a driver, where nobody answers it.
    bool dialogs = true;
    // Warnings about options that have no effect in this combination, in the order the
    // program logs them (the recording-dependent ones are logged where they arise).
    std::vector<std::string> warnings;
};

RunDecision decideRun(const CommandLine& options);

// Whether Shift held at start-up forces the folder prompt: never with a turn limit; else the
// Shift state sampled before SDL existed, or (when that was up) the later SDL-based check.
bool shiftForcesPrompt(std::int32_t frames, bool shiftAtStart, bool (*laterCheck)(void*), void* context);

}  // namespace velmora::debug
