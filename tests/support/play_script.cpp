/*
 * Turns a line-based play script into a list of validated Steps and reads values out of single log
 * lines. parseScript splits each line with tokenize (quotes, '#' comments, ${NAME} substitution),
 * looks the first word up in kCommands, checks the word count, and hands the words to fill, which
 * range-checks each argument with number, keyNamed and stepsIn. The first bad line ends parsing
 * with a "line N: why" error. The remaining functions are independent parsers for position, input,
 * frame, ignored-key and turn-marker lines, plus heading arithmetic that picks turn and walk key
 * bits.
 */
#include "tests/support/play_script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace velmora::play {

namespace {

// The top bit of a key word; in the table below only Escape carries it.
constexpr std::uint32_t kPauseBit = 0x80000000u;

// Each entry is a name, its key symbol, its bit and false; the table is searched before keyNamed's
// single-letter rule, so "Q" comes from here while "q" is built as a typed letter.
constexpr Key kNamedKeys[] = {
    {"Return", 0xFF0D, 0x10, false}, {"Escape", 0xFF1B, kPauseBit, false}, {"Up", 0xFF52, 0x04, false},
    {"Down", 0xFF54, 0x08, false},   {"Left", 0xFF51, 0x01, false},        {"Right", 0xFF53, 0x02, false},
    {"Space", 0x0020, 0x20, false},  {"Tab", 0xFF09, 0x2000, false},  {"Control_R", 0xFFE4, 0x400, false},
    // The duel's first attack key: pressed like the keys above (not typed), by the bit the
    // duel's own configuration gives it.
    {"Q", 0x0071, 0x10, false},
};

// When error is non-empty, tokenize returned early and words holds only the words read so far.
struct Tokens {
    std::vector<std::string> words;
    std::string error;
};

// Words split at blanks; a word in double or single quotes keeps its blanks (and the other
// kind of quote). "${NAME}" inside a word
// is replaced by its value.
Tokens tokenize(std::string_view line, const std::map<std::string, std::string>& values) {
    Tokens t;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // A '#' starts a comment only where a word would begin; inside an unquoted word it is kept
        // as text.
        if (i >= line.size() || line[i] == '#') break;
        std::string word;
        // The closing quote ends the word even if text follows at once, so "ab"cd gives the two
        // words ab and cd; "" gives an empty word, which fill rejects wherever text is required.
        if (line[i] == '"' || line[i] == '\'') {
            const std::size_t end = line.find(line[i], i + 1);
            if (end == std::string_view::npos) {
                t.error = "a quote is not closed";
                return t;
            }
            word = std::string(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            word = std::string(line.substr(start, i - start));
        }
        // Substitution runs on quoted and unquoted words alike and does not rescan a substituted
        // value, e.g. with P=7 the word "hp ${P}" becomes "hp 7".
        std::string out;
        for (std::size_t k = 0; k < word.size();) {
            if (word.compare(k, 2, "${") == 0) {
                const std::size_t close = word.find('}', k + 2);
                if (close == std::string::npos) {
                    t.error = "\"${\" without \"}\"";
                    return t;
                }
                const std::string name = word.substr(k + 2, close - k - 2);
                const auto found = values.find(name);
                if (found == values.end()) {
                    t.error = "no value for ${" + name + "}";
                    return t;
                }
                out += found->second;
                k = close + 1;
            } else {
                out += word[k++];
            }
        }
        t.words.push_back(std::move(out));
    }
    return t;
}

// A number in [low, high]; nothing for text that is not wholly a finite number.
std::optional<double> number(const std::string& text, double low, double high) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod must consume every character, so "5s" fails while "1e3" gives 1000; "inf" and "nan"
    // fail the finite check.
    if (end != text.c_str() + text.size() || !std::isfinite(v) || v < low || v > high) return std::nullopt;
    return v;
}

struct Command {
    std::string_view name;
    StepKind kind;
    std::size_t arguments;  // after the command; Start takes any number
};

// Step names must match exactly, case included; Start is the only entry whose count parseScript
// does not check.
constexpr Command kCommands[] = {
    {"start", StepKind::Start, 0},  {"wait", StepKind::Wait, 2},       {"press", StepKind::Press, 1},
    {"hold", StepKind::Hold, 3},    {"type", StepKind::Type, 1},       {"sleep", StepKind::Sleep, 1},
    {"walk", StepKind::Walk, 4},    {"approach", StepKind::Approach, 3},    {"face", StepKind::Face, 2},  {"sweep", StepKind::Sweep, 5},      {"stride", StepKind::Stride, 4},      {"matched", StepKind::Matched, 1},   {"remember", StepKind::Remember, 1}, {"near", StepKind::Near, 2}, {"apart", StepKind::Apart, 2},
    {"screenshot", StepKind::Screenshot, 2}, {"saved", StepKind::Saved, 2}, {"stop", StepKind::Stop, 1},
    {"exit", StepKind::Exit, 2},
};

// Fills the step from its words; an error text otherwise.
std::string fill(Step& step, const Command& command, const std::vector<std::string>& w) {
    // Each timeout stores both the seconds and the whole number of steps stepsIn derives from
    // them.
    const auto seconds = [&](const std::string& text) -> std::string {
        const auto v = number(text, 0.001, kMaxWaitSeconds);
        if (!v) return "a timeout is seconds from 0.001 to " + std::to_string(static_cast<int>(kMaxWaitSeconds));
        step.seconds = *v;
        step.steps = stepsIn(*v);
        return {};
    };
    const auto key = [&](const std::string& text) -> std::string {
        const auto k = keyNamed(text);
        if (!k) return "no key named \"" + text + "\"";
        step.key = *k;
        return {};
    };
    // parseScript has already checked the word count, so every index used below exists.
    switch (command.kind) {
    case StepKind::Start:
        step.args.assign(w.begin() + 1, w.end());
        return {};
    case StepKind::Wait:
        step.text = w[2];
        if (step.text.empty()) return "the text to wait for is empty";
        return seconds(w[1]);
    case StepKind::Press:
        // Long form: press KEY until SECONDS TEXT [STEPS], with the word "until" checked by
        // parseScript. The short form "press KEY" has two words and skips both blocks.
        if (w.size() >= 5) {
            step.text = w[4];
            if (step.text.empty()) return "the text to wait for is empty";
            if (std::string e = seconds(w[3]); !e.empty()) return e;
        }
        if (w.size() == 6) {
            char* end = nullptr;
            const double steps = std::strtod(w[5].c_str(), &end);
            // The extra '\0' test and the negated range test reject trailing text, NaN and
            // fractions, so "2.5" and "3x" fail while "3" is stored as 3.0.
            if (end == w[5].c_str() || *end != '\0' || !(steps >= 1.0 && steps <= 1000.0) || steps != std::floor(steps))
                return "a press's steps held are a whole number from 1 to 1000";
            step.amount = steps;
        }
        return key(w[1]);
    case StepKind::Hold:
        step.text = w[3];
        if (step.text.empty()) return "the text to wait for is empty";
        if (std::string e = key(w[1]); !e.empty()) return e;
        return seconds(w[2]);
    case StepKind::Type:
        step.text = w[1];
        // Only ASCII letters in either case pass; the empty check follows because the loop never
        // runs on an empty text.
        for (const char c : step.text) {
            const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (lower < 'a' || lower > 'z') return "only letters can be typed";
        }
        if (step.text.empty()) return "nothing to type";
        return {};
    // Milliseconds become seconds, e.g. 250 is stored as 0.25; a pause of 0 gets 0 steps from
    // stepsIn.
    case StepKind::Sleep: {
        const auto v = number(w[1], 0.0, kMaxSleepMs);
        if (!v) return "a pause is milliseconds from 0 to " + std::to_string(static_cast<int>(kMaxSleepMs));
        step.seconds = *v / 1000.0;
        step.steps = stepsIn(step.seconds);
        return {};
    }
    case StepKind::Walk:
    case StepKind::Stride: {
        const auto x = number(w[1], -1e6, 1e6), z = number(w[2], -1e6, 1e6), r = number(w[3], 1.0, 1e6);
        if (!x || !z) return "a place is inches from -1000000 to 1000000";
        if (!r) return "a distance is inches from 1 to 1000000";
        step.x = *x;
        step.z = *z;
        step.amount = *r;
        // Only walk can have six words, parseScript allows that for Walk alone, so this optional
        // text at w[5] (with no "until") is never set for stride.
        if (w.size() == 6) {
            step.text = w[5];
            if (step.text.empty()) return "the text to wait for is empty";
        }
        return seconds(w[4]);
    }
    case StepKind::Face: {
        const auto h = number(w[1], 0.0, 360.0);
        if (!h) return "a heading is degrees from 0 to 360";
        step.amount = *h;
        return seconds(w[2]);
    }
    // sweep KEY FROM TO SECONDS TEXT keeps the start heading in x and the end heading in z.
    case StepKind::Sweep: {
        const auto from = number(w[2], -360.0, 360.0), to = number(w[3], -360.0, 360.0);
        if (!from || !to) return "a sweep's headings are degrees from -360 to 360";
        step.x = *from;
        step.z = *to;
        step.text = w[5];
        if (step.text.empty()) return "the text to wait for is empty";
        if (std::string e = key(w[1]); !e.empty()) return e;
        return seconds(w[4]);
    }
    case StepKind::Matched:
        step.text = w[1];
        if (step.text.empty()) return "the text to look for is empty";
        return {};
    // Remember is the one step whose text may be empty.
    case StepKind::Remember: step.text = w[1]; return {};
    case StepKind::Approach: {
        step.text = w[1];
        const auto r = number(w[2], 1.0, 1e6);
        if (!r) return "a distance is inches from 1 to 1000000";
        step.amount = *r;
        return seconds(w[3]);
    }
    case StepKind::Near:
    case StepKind::Apart: {
        step.text = w[1];
        const auto v = number(w[2], 0.0, 1e6);
        if (!v) return "a distance is inches from 0 to 1000000";
        step.amount = *v;
        return {};
    }
    case StepKind::Screenshot: {
        step.text = w[1];
        const auto v = number(w[2], 0.0, 100.0);
        if (!v) return "a share of pixels is a percentage from 0 to 100";
        step.amount = *v;
        return {};
    }
    case StepKind::Saved:
        step.text = w[1];
        step.name = w[2];
        if (step.name.empty() || step.name.size() > 32) return "a save's name has 1 to 32 characters";
        return {};
    case StepKind::Stop: return seconds(w[1]);
    // exit SECONDS STATUS: the status is checked before the timeout, so a bad status is reported
    // first.
    case StepKind::Exit: {
        const auto v = number(w[2], 0.0, 255.0);
        if (!v || *v != std::floor(*v)) return "an exit status is a whole number from 0 to 255";
        step.status = static_cast<int>(*v);
        return seconds(w[1]);
    }
    }
    return "unknown step";
}

}  // namespace

// Table names win; otherwise only a single lower-case letter is accepted, marked true and given no
// bit.
std::optional<Key> keyNamed(std::string_view name) {
    for (const Key& k : kNamedKeys) {
        if (k.name == name) return k;
    }
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        // X key symbols of the Latin letters are their lower-case codes.
        return Key{name, static_cast<unsigned long>(name[0]), 0, true};
    }
    return std::nullopt;
}

ParseResult parseScript(std::string_view text, const std::map<std::string, std::string>& values) {
    ParseResult result;
    Script script;
    int lineNumber = 0;
    std::size_t at = 0;
    // Using <= reads a last line with no newline, and text ending in '\n' yields one empty final
    // line, which is skipped; empty text gives an empty script.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        // A trailing CR is dropped so CRLF scripts parse like LF ones; the counter still counts
        // blank and comment lines.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = end + 1;
        ++lineNumber;
        // Returns the result with only the error set, so nothing parsed so far is kept.
        const auto fail = [&](const std::string& why) {
            result.error = "line " + std::to_string(lineNumber) + ": " + why;
            return result;
        };
        Tokens tokens = tokenize(line, values);
        if (!tokens.error.empty()) return fail(tokens.error);
        if (tokens.words.empty()) continue;
        const Command* command = nullptr;
        for (const Command& c : kCommands) {
            if (c.name == tokens.words[0]) command = &c;
        }
        if (!command) return fail("no step named \"" + tokens.words[0] + "\"");
        // "press KEY until SECONDS TEXT [STEPS]" is the one step with a longer form.
        const bool pressUntil = command->kind == StepKind::Press &&
                                (tokens.words.size() == 5 || tokens.words.size() == 6) && tokens.words[2] == "until";
        // walk X Z R SECONDS TEXT is the six-word form of walk; a five-word press must have
        // "until" as its third word or it fails the count check below.
        const bool walkUntil = command->kind == StepKind::Walk && tokens.words.size() == 6;
        if (command->kind != StepKind::Start && !pressUntil && !walkUntil && tokens.words.size() != command->arguments + 1)
            return fail("\"" + tokens.words[0] + "\" takes " + std::to_string(command->arguments) + " argument(s)");
        Step step;
        step.kind = command->kind;
        step.line = lineNumber;
        // The source keeps the line as written, before ${NAME} substitution.
        step.source = std::string(line);
        if (std::string e = fill(step, *command, tokens.words); !e.empty()) return fail(e);
        script.steps.push_back(std::move(step));
    }
    result.script = std::move(script);
    return result;
}

// Reads three comma-separated numbers between the first '(' and the next ')', e.g. "(1.5, 0, -3)"
// gives {1.5, 0, -3}; blanks may surround commas and the numbers, and anything after ')' is
// ignored.
std::optional<std::array<double, 3>> positionIn(std::string_view line) {
    const std::size_t open = line.find('(');
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = line.find(')', open);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string inside(line.substr(open + 1, close - open - 1));
    std::array<double, 3> p{};
    const char* s = inside.c_str();
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        p[static_cast<std::size_t>(i)] = std::strtod(s, &end);
        if (end == s || !std::isfinite(p[static_cast<std::size_t>(i)])) return std::nullopt;
        s = end;
        while (*s == ' ') ++s;
        if (i < 2) {
            if (*s != ',') return std::nullopt;
            ++s;
        }
    }
    while (*s == ' ') ++s;
    if (*s != '\0') return std::nullopt;
    return p;
}

// Expects "player at (X, Y, Z), heading H"; the heading may be followed by any text, e.g. "player
// at (10, 0, -4), heading 90.5 deg" gives {10, 0, -4, 90.5}.
std::optional<Place> placeIn(std::string_view line) {
    static constexpr std::string_view kAt = "player at (";
    static constexpr std::string_view kHeading = ", heading ";
    const std::size_t at = line.find(kAt);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t close = line.find(')', at);
    if (close == std::string_view::npos || line.substr(close + 1, kHeading.size()) != kHeading) return std::nullopt;
    const auto p = positionIn(line.substr(at, close - at + 1));
    if (!p) return std::nullopt;
    const std::string rest(line.substr(close + 1 + kHeading.size()));
    char* end = nullptr;
    const double h = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str() || !std::isfinite(h)) return std::nullopt;
    return Place{(*p)[0], (*p)[1], (*p)[2], h};
}

// The sign is inverted and the size clamped to 200, with any non-zero change moving at least one
// unit: 1.0 gives -5, 0.05 gives -1 after rounding to 0, and 100 gives -200.
int mouseUnitsFor(double change) {
    if (!std::isfinite(change) || change == 0.0) return 0;
    const double units = std::clamp(-change / 0.2, -200.0, 200.0);
    const auto whole = static_cast<int>(std::lround(units));
    return whole != 0 ? whole : (units < 0.0 ? -1 : 1);
}

// Degrees clockwise from the -z direction in [0, 360): dx=0, dz=-1 gives 0; dx=1, dz=0 gives 90;
// dx=-1, dz=0 gives -90 shifted to 270.
double headingToward(double dx, double dz) {
    const double h = std::atan2(dx, -dz) * 57.29577951308232;
    return h < 0.0 ? h + 360.0 : h;
}

std::uint32_t steerKeys(double heading, double wanted, bool walk, bool walking) {
    // d is the signed turn from heading to wanted in [-180, 180), e.g. heading 350 and wanted 10
    // give d = 20. Bits 1, 2 and 4 match Left, Right and Up in kNamedKeys.
    const double d = std::fmod(std::fmod(wanted - heading, 360.0) + 540.0, 360.0) - 180.0;
    std::uint32_t keys = 0;
    // Within 6 degrees neither turn bit is set, so small errors cause no turning.
    if (d < -6.0) keys |= 1u;
    if (d > 6.0) keys |= 2u;
    // Walking already keeps going up to 35 degrees off, while starting needs under 25, so a
    // heading near the limit does not toggle the walk bit each call.
    if (walk && std::fabs(d) < (walking ? 35.0 : 25.0)) keys |= 4u;
    return keys;
}

namespace {

// The eight lower-case hex digits after `mark` in the line, ending the line or followed by
// a blank.
std::optional<std::uint32_t> hexWordAfter(std::string_view line, std::string_view mark) {
    const std::size_t at = line.find(mark);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view digits = line.substr(at + mark.size());
    if (digits.size() < 8) return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const char c = digits[i];
        std::uint32_t d = 0;
        if (c >= '0' && c <= '9') d = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<std::uint32_t>(c - 'a' + 10);
        else return std::nullopt;
        v = v << 4 | d;
    }
    // A carriage return is accepted after the digits as well as a blank; upper-case digits fail,
    // e.g. "0000001a" gives 26 but "0000001A" gives nothing.
    if (digits.size() > 8 && digits[8] != ' ' && digits[8] != '\r') return std::nullopt;
    return v;
}

}  // namespace

std::optional<std::uint32_t> inputWordIn(std::string_view line) { return hexWordAfter(line, ": input 0x"); }

// Reads the decimal number after the marker, which must be followed by ':', e.g. "Game view: frame
// 120: ..." gives 120; no digits or no colon gives nothing.
std::optional<std::uint32_t> frameIn(std::string_view line) {
    static constexpr std::string_view kMark = "Game view: frame ";
    const std::size_t at = line.find(kMark);
    if (at == std::string_view::npos) return std::nullopt;
    std::uint64_t v = 0;
    std::size_t i = at + kMark.size();
    const std::size_t first = i;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        v = v * 10 + static_cast<std::uint64_t>(line[i] - '0');
        // Checked after each digit, so the 64-bit sum never overflows before a value over 32 bits
        // is rejected.
        if (v > 0xFFFFFFFFu) return std::nullopt;
    }
    if (i == first || i >= line.size() || line[i] != ':') return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

std::optional<std::uint32_t> ignoredKeysIn(std::string_view line) {
    return hexWordAfter(line, ": keys ignored until released: 0x");
}

// Zero, negative and NaN seconds give 0; any positive time gives at least 1, and huge times
// saturate at the 32-bit maximum.
std::uint32_t stepsIn(double seconds) {
    if (!(seconds > 0.0)) return 0;
    // Subtracting a third lets a product up to a third past a whole number round down: a product
    // of 6.2 gives 6, 6.5 gives 7 and 0.1 gives 1 after the max below.
    const double steps = std::ceil(seconds * kStepsPerSecond - 1.0 / 3.0);
    return steps >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(std::max(steps, 1.0));
}

// Unlike the other readers, the marker must begin the line; "Lockstep: turn 3, frame 180" gives
// turn 3 and frame 180, and turn 0 is rejected.
std::optional<TurnMarker> turnMarkerIn(std::string_view line) {
    static constexpr std::string_view kTurn = "Lockstep: turn ";
    static constexpr std::string_view kFrame = ", frame ";
    // Whole decimal numbers only, without sign or blanks; `max` bounds the value.
    const auto number = [](std::string_view text, std::uint64_t max) -> std::optional<std::uint64_t> {
        if (text.empty() || text.size() > 20) return std::nullopt;
        std::uint64_t v = 0;
        for (const char c : text) {
            if (c < '0' || c > '9') return std::nullopt;
            const auto d = static_cast<std::uint64_t>(c - '0');
            // Tests v*10+d <= max without overflowing; the 20-digit limit above ends long inputs
            // early.
            if (v > (max - d) / 10) return std::nullopt;
            v = v * 10 + d;
        }
        return v;
    };
    if (line.substr(0, kTurn.size()) != kTurn) return std::nullopt;
    line.remove_prefix(kTurn.size());
    // The CR is removed so the frame number can run to the end of the line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t comma = line.find(kFrame);
    if (comma == std::string_view::npos) return std::nullopt;
    const auto turn = number(line.substr(0, comma), UINT64_MAX);
    const auto frame = number(line.substr(comma + kFrame.size()), UINT32_MAX);
    if (!turn || !frame || *turn == 0) return std::nullopt;
    return TurnMarker{*turn, static_cast<std::uint32_t>(*frame)};
}

}  // namespace velmora::play
