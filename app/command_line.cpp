/*
 * Turns the program's arguments into a CommandLine record, then into a RunDecision about the kind
 * of run and the clock, seed, movie and dialog settings. Parsing walks every element in one pass
 * against a fixed chain of option names. It reads the elements that follow as values but does not
 * skip them. Viewer-only options are reported and not read. Numbers go through saturating helpers,
 * so oversized input clamps instead of overflowing. decideRun reads nothing but the parsed record.
 */
#include "app/command_line.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace velmora::debug {

std::string_view engineVersion() { return "0.1.1"; }

namespace {

// atoi's reading (leading blanks, sign, decimal digits, 0 for no number) without its
// undefined result on overflow: values beyond the 32-bit range saturate.
std::int32_t readInt(const std::string& text) {
    errno = 0;
    // Reading stops at the first character that isn't part of the number, so "12px" gives 12, "px"
    // gives 0 and "9999999999" gives INT32_MAX.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// strtol with base 0 (decimal, 0x hexadecimal, 0 octal), saturated to 32 bits.
std::int32_t readLongBase0(const std::string& text) {
    // Base 0 takes the base from the prefix: "0x10" gives 16, "010" gives 8, "10" gives 10.
    const long long v = std::strtoll(text.c_str(), nullptr, 0);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// strtoul with base 0, keeping the low 32 bits.
std::uint32_t readUnsignedBase0(const std::string& text) {
    // The cast keeps the low 32 bits, so "0x100000001" gives 1. strtoull negates a leading minus,
    // so "-1" gives 0xFFFFFFFF.
    return static_cast<std::uint32_t>(std::strtoull(text.c_str(), nullptr, 0));
}

// Each of these only adds a warning and is otherwise skipped. The elements after it are still
// examined as options in their own right.
constexpr std::array<std::string_view, 16> kViewerOptions = {
    "--model",     "--texture",   "--yaw",      "--pitch",     "--anim",       "--anim-class",
    "--anim-id",   "--anim-frame", "--walk-frames", "--fade-id", "--fade-frames", "--fade-steps",
    "--ctl-input", "--ctl-frames", "--area",     "--eye"};

}  // namespace

CommandLine parseCommandLine(std::span<const std::string> args) {
    CommandLine o;
    const std::size_t n = args.size();
    // Values are examined too: "--frames --debug" sets frames from "--debug", which reads as 0,
    // and then also sets debug.
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& a = args[i];
        // How many elements follow this one.
        const std::size_t after = n - i - 1;
        // value(k) is the k-th element after the option. Every use is guarded by an after ≥ k
        // test, for example three for --speak.
        const auto value = [&](std::size_t k) -> const std::string& { return args[i + k]; };

        bool viewer = false;
        for (std::string_view v : kViewerOptions) {
            if (a == v) {
                o.viewerWarnings.push_back(a + ": viewer option, pass it to velmora-viewer");
                viewer = true;
                break;
            }
        }
        if (viewer) continue;

        // An option short of its values falls through the whole chain and is ignored. A repeated
        // option overwrites the earlier value, except --hold, which appends one entry each time.
        if (a == "--play" && after >= 1) o.play = value(1);
        else if (a == "--loop") o.loop = true;
        else if (a == "--game-dir" && after >= 1) o.gameDir = value(1);
        else if (a == "--debug") o.debug = true;
        else if (a == "--deterministic") o.deterministic = true;
        else if (a == "--realtime") o.realtime = true;
        else if (a == "NOFMV" || a == "--nofmv") o.noFmv = true;
        else if (a == "--frames" && after >= 1) o.frames = readInt(value(1));
        else if (a == "--slot" && after >= 1) o.slot = readInt(value(1));
        else if (a == "--save" && after >= 1) o.save = value(1);
        else if (a == "--seed" && after >= 1) o.seed = readUnsignedBase0(value(1));
        else if (a == "--record" && after >= 1) o.record = value(1);
        else if (a == "--replay" && after >= 1) o.replay = value(1);
        else if (a == "--strict-replay") o.strictReplay = true;
        else if (a == "--screenshot" && after >= 1) o.screenshot = value(1);
        else if (a == "--screenshot-sequence" && after >= 1) o.screenshotSequence = readInt(value(1));
        else if (a == "--run-frames" && after >= 1) o.runFrames = readInt(value(1));
        else if (a == "--bench" && after >= 1) o.bench = readInt(value(1));
        else if (a == "--bench-csv" && after >= 1) o.benchCsv = value(1);
        else if (a == "--hold" && after >= 2) o.holds.push_back({readUnsignedBase0(value(1)), readInt(value(2))});
        else if (a == "--open-screen" && after >= 1) o.openScreen = readInt(value(1));
        else if (a == "--open-screen-after" && after >= 1) o.openScreenAfter = readInt(value(1));
        else if (a == "--tag-message" && after >= 2) {
            o.tagMessage = readLongBase0(value(1));
            o.tagMessageSteps = readInt(value(2));
        } else if (a == "--speak" && after >= 3) {
            o.speakCharacter = readInt(value(1));
            o.speakText = value(2);
            o.speakSteps = readInt(value(3));
        } else if (a == "--force-noise") o.forceNoise = true;
        else if (a == "--force-fade") o.forceFade = true;
        else if (a == "--force-fade-noise") o.forceFadeNoise = true;
        else if (a == "--force-weather") o.forceWeather = true;
        else if (a == "--force-grayscale") o.forceGrayscale = true;
        else if (a == "--log-input") o.logInput = true;
        else if (a == "--lockstep") o.lockstep = true;
        else if (a == "--pace" && after >= 1) o.pace = readInt(value(1));
    }
    return o;
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return parseCommandLine(std::span<const std::string>(args));
}

RunDecision decideRun(const CommandLine& o) {
    RunDecision d;
    // batch needs a screenshot or at least one benchmark frame. unattended also covers a load slot
    // and a replay, so every batch run is unattended as well.
    d.batch = !o.screenshot.empty() || o.bench >= 1;
    d.unattended = o.slot >= 0 || !o.replay.empty() || !o.screenshot.empty() || o.bench > 0;
    // Kinds are chosen in this order: a sound test outranks everything, so --play with
    // --screenshot still plays sound, then batch, then unattended.
    if (!o.play.empty()) d.kind = RunKind::SoundTest;
    else if (d.batch) d.kind = RunKind::Batch;
    else if (d.unattended) d.kind = RunKind::Unattended;
    else d.kind = RunKind::Interactive;

    // A slot alone uses the deterministic clock unless --realtime is given. The other triggers
    // override --realtime, which the warning below reports.
    d.deterministicClock = o.deterministic || o.lockstep || !o.replay.empty() || !o.screenshot.empty() ||
                           o.bench > 0 || (o.slot >= 0 && !o.realtime);
    // On a replay the seed stays unset.
    if (o.replay.empty()) d.seed = o.seed;
    d.skipMovies = o.noFmv || d.unattended;
    d.dialogs = !d.unattended && !o.lockstep;

    if (o.realtime && (o.deterministic || !o.replay.empty() || !o.screenshot.empty() || o.bench > 0))
        d.warnings.push_back("--realtime: no effect with --deterministic, --replay, --screenshot or --bench");
    if (o.seed && !o.replay.empty()) d.warnings.push_back("--seed: no effect on replay, the trace's seed is used");
    return d;
}

// A frame count of 0 or more means a turn limit. The later check runs only when Shift wasn't seen
// at start, receives the context untouched, and a null check counts as not held.
bool shiftForcesPrompt(std::int32_t frames, bool shiftAtStart, bool (*laterCheck)(void*), void* context) {
    if (frames >= 0) return false;
    if (shiftAtStart) return true;
    return laterCheck ? laterCheck(context) : false;
}

}  // namespace velmora::debug
