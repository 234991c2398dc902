#include "game/screens/engine_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "core/file_replace.h"

namespace velmora::game {
namespace {

constexpr std::string_view kHeaderLine =
    "# Reimplementation-only settings (Video Enhancement, Joypad Enhancement "
    "and Interface Enhancement pages of "
    "the options screen)";
constexpr std::string_view kGameDirComment = "# Game installation folder (found or chosen on first launch)";
constexpr std::string_view kGameDirKey = "game_dir";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool parseSwitch(std::string_view value, bool& field) {
    if (value == "on") {
        field = true;
        return true;
    }
    if (value == "off") {
        field = false;
        return true;
    }
    return false;
}

// One of the listed decimal texts, stored as its number.
bool parseChoice(std::string_view value, std::initializer_list<std::string_view> texts, std::int32_t& field) {
    for (std::string_view t : texts) {
        if (value == t) {
            std::from_chars(t.data(), t.data() + t.size(), field);
            return true;
        }
    }
    return false;
}

bool parseName(std::string_view value, const std::array<std::string_view, 4>& names, std::int32_t& field) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (value == names[i]) {
            field = static_cast<std::int32_t>(i);
            return true;
        }
    }
    return false;
}

// A decimal integer filling the whole value (an optional minus, no plus), 0 to 100.
bool parseSensitivity(std::string_view value, std::int32_t& field) {
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (ec != std::errc() || end != value.data() + value.size() || v < 0 || v > 100) return false;
    field = v;
    return true;
}

void applyLine(EngineSettings& s, std::string_view key, std::string_view value) {
    if (key == "texture_filter") {
        if (value == "bilinear") s.texture_filter = 0;
        if (value == "nearest") s.texture_filter = 1;
    } else if (key == "supersampling") {
        parseChoice(value, {"1", "2", "4"}, s.supersampling);
    } else if (key == "msaa") {
        parseChoice(value, {"1", "2", "4", "8"}, s.msaa);
    } else if (key == "font_scaling") {
        parseSwitch(value, s.font_scaling);
    } else if (key == "vector_rune_font") {
        parseSwitch(value, s.vector_rune_font);
    } else if (key == "right_stick_aiming") {
        parseSwitch(value, s.right_stick_aiming);
    } else if (key == "widescreen") {
        parseSwitch(value, s.widescreen);
    } else if (key == "enhanced_lighting") {
        parseSwitch(value, s.enhanced_lighting);
    } else if (key == "ambient_occlusion") {
        parseSwitch(value, s.ambient_occlusion);
    } else if (key == "smooth_light_transitions") {
        parseSwitch(value, s.smooth_light_transitions);
    } else if (key == "film_grain") {
        parseName(value, EngineSettings::kFilmGrainNames, s.film_grain);
    } else if (key == "frame_rate") {
        parseChoice(value, {"30", "60"}, s.frame_rate);
    } else if (key == "crowd_detail") {
        parseName(value, EngineSettings::kCrowdDetailNames, s.crowd_detail);
    } else if (key == "loading_logo") {
        parseSwitch(value, s.loading_logo);
    } else if (key == "subtitles") {
        parseSwitch(value, s.subtitles);
    } else if (key == "left_stick_sensitivity") {
        parseSensitivity(value, s.left_stick_sensitivity);
    } else if (key == "right_stick_sensitivity") {
        parseSensitivity(value, s.right_stick_sensitivity);
    }
}

constexpr std::string_view kKeys[] = {"texture_filter",
                                      "supersampling",
                                      "msaa",
                                      "font_scaling",
                                      "vector_rune_font",
                                      "right_stick_aiming",
                                      "widescreen",
                                      "enhanced_lighting",
                                      "ambient_occlusion",
                                      "smooth_light_transitions",
                                      "film_grain",
                                      "frame_rate",
                                      "crowd_detail",
                                      "loading_logo",
                                      "subtitles",
                                      "left_stick_sensitivity",
                                      "right_stick_sensitivity",
                                      kGameDirKey};

// Whether the line names a setting, whatever its value: the key as parseLine finds it.
bool namesAKey(std::string_view line) {
    const std::string_view body = line.substr(0, line.find('#'));
    std::size_t eq = body.find('=');
    if (eq == std::string_view::npos) eq = line.find('=');  // the folder line may hold "#"
    if (eq == std::string_view::npos) return false;
    const std::string_view key = trim(line.substr(0, eq));
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

void parseLine(EngineSettings& s, std::string_view line) {
    const std::size_t eq = line.find('=');
    // A folder name may hold "#", so the folder line is taken whole.
    if (eq != std::string_view::npos && trim(line.substr(0, eq)) == kGameDirKey) {
        s.game_dir = std::string(trim(line.substr(eq + 1)));
        return;
    }
    const std::string_view body = line.substr(0, line.find('#'));
    const std::size_t bodyEq = body.find('=');
    if (bodyEq == std::string_view::npos) return;
    applyLine(s, trim(body.substr(0, bodyEq)), trim(body.substr(bodyEq + 1)));
}

std::string_view onOff(bool v) { return v ? "on" : "off"; }

void addLine(std::string& out, std::string_view key, std::string_view value, std::string_view comment) {
    out.append(key).append(" = ").append(value).append("  ").append(comment).push_back('\n');
}

Error cannotRead(const std::filesystem::path& path) {
    return makeError("Engine settings: cannot read " + path.string());
}

}  // namespace

bool engineSettingsRecognised(std::string_view text) {
    bool blank = true;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf);
        if (namesAKey(line)) return true;
        if (!trim(line).empty()) blank = false;
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return blank;
}

bool engineGameDirStorable(std::string_view dir) {
    if (dir.find('\n') != std::string_view::npos) return false;
    return dir.empty() || (!isBlank(dir.front()) && !isBlank(dir.back()));
}

EngineSettings EngineSettings::parse(std::string_view text) {
    EngineSettings s;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        parseLine(s, text.substr(0, lf));
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return s;
}

std::string EngineSettings::serialize() const {
    constexpr std::string_view kVideo = "(page Video Enhancement)";
    std::string out;
    out.append(kHeaderLine).push_back('\n');
    addLine(out, "texture_filter", texture_filter == 1 ? "nearest" : "bilinear",
            "# bilinear | nearest (page Video Enhancement)");
    addLine(out, "supersampling", std::to_string(supersampling), "# 1 | 2 | 4 (page Video Enhancement)");
    addLine(out, "msaa", std::to_string(msaa), "# 1 | 2 | 4 | 8 (page Video Enhancement)");
    addLine(out, "font_scaling", onOff(font_scaling), "# off | on (page Interface Enhancement)");
    addLine(out, "vector_rune_font", onOff(vector_rune_font), "# off | on (page Interface Enhancement)");
    addLine(out, "right_stick_aiming", onOff(right_stick_aiming), "# off | on (page Joypad Enhancement)");
    const std::string videoSwitch = std::string("# off | on ") + std::string(kVideo);
    addLine(out, "widescreen", onOff(widescreen), videoSwitch);
    addLine(out, "enhanced_lighting", onOff(enhanced_lighting), videoSwitch);
    addLine(out, "ambient_occlusion", onOff(ambient_occlusion), videoSwitch);
    addLine(out, "smooth_light_transitions", onOff(smooth_light_transitions), videoSwitch);
    const bool grainKnown = film_grain >= 0 && film_grain < 4;
    addLine(out, "film_grain", grainKnown ? kFilmGrainNames[static_cast<std::size_t>(film_grain)] : "off",
            "# off | low | medium | high (page Video Enhancement)");
    addLine(out, "frame_rate", std::to_string(frame_rate), "# 30 | 60 (page Video Enhancement)");
    const bool crowdKnown = crowd_detail >= 0 && crowd_detail < 4;
    addLine(out, "crowd_detail", crowdKnown ? kCrowdDetailNames[static_cast<std::size_t>(crowd_detail)] : "original",
            "# original | near | far | max (page Video Enhancement)");
    addLine(out, "loading_logo", onOff(loading_logo), "# on | off (page Interface Enhancement)");
    addLine(out, "subtitles", onOff(subtitles), "# on | off (page Interface Enhancement)");
    addLine(out, "left_stick_sensitivity", std::to_string(left_stick_sensitivity),
            "# 0 .. 100 (page Joypad Enhancement)");
    addLine(out, "right_stick_sensitivity", std::to_string(right_stick_sensitivity),
            "# 0 .. 100 (page Joypad Enhancement)");
    if (!game_dir.empty() && engineGameDirStorable(game_dir)) {
        out.append(kGameDirComment).push_back('\n');
        out.append(kGameDirKey).append(" = ").append(game_dir).push_back('\n');
    }
    return out;
}

namespace {

enum class TextRead { Missing, Read, Unreadable };

// The file's text, bounded; Missing when nothing is there (a first start). `error` receives
// the errno of the step that failed when it is Unreadable: EISDIR or ENODEV for what is not a
// regular file, EFBIG for one over the bound.
TextRead readSettingsText(const std::filesystem::path& path, std::string& text, int& error) {
    const auto unreadable = [&error](int code) {
        error = code;
        return TextRead::Unreadable;
    };
    error = 0;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // Only a file that is not there means a first start; any other failure must not let the next save
        // replace the player's settings with the defaults.
        return errno == ENOENT || errno == ENOTDIR ? TextRead::Missing : unreadable(errno);
    }
    // Non-blocking so that a FIFO in the file's place cannot stall the open; it is then refused as not a
    // regular file.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0) return unreadable(errno);
    if (!S_ISREG(info.st_mode)) return unreadable(S_ISDIR(info.st_mode) ? EISDIR : ENODEV);
    if (static_cast<std::uint64_t>(info.st_size) > kMaxEngineSettingsBytes) return unreadable(EFBIG);
    text.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unreadable(errno);
        if (n == 0) break;
        // The file may grow while it is read; the bound holds all the same.
        if (text.size() + static_cast<std::size_t>(n) > kMaxEngineSettingsBytes) return unreadable(EFBIG);
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return TextRead::Read;
}

std::string nothingReadFrom(const std::filesystem::path& path) {
    return "Engine settings: nothing could be read from " + path.string();
}

}  // namespace

Result<EngineSettings> loadEngineSettings(const std::filesystem::path& path, std::string* warning) {
    if (warning != nullptr) warning->clear();
    if (path.empty()) return EngineSettings{};
    std::string text;
    int error = 0;
    switch (readSettingsText(path, text, error)) {
        case TextRead::Missing: return EngineSettings{};
        case TextRead::Unreadable: return cannotRead(path);
        case TextRead::Read: break;
    }
    if (warning != nullptr && !engineSettingsRecognised(text)) *warning = nothingReadFrom(path) + "; the defaults are used";
    return EngineSettings::parse(text);
}

bool saveEngineSettings(const std::filesystem::path& path, const EngineSettings& settings, std::string* error,
                        int* failure, std::string* warning, bool* unreadable) {
    if (failure != nullptr) *failure = 0;
    if (warning != nullptr) warning->clear();
    if (unreadable != nullptr) *unreadable = false;
    const auto refuse = [&](const std::string& message, int code) {
        if (error != nullptr) *error = message;
        if (failure != nullptr) *failure = code;
        return false;
    };
    const std::filesystem::path parent = path.parent_path();
    if (!parent.empty()) {
        std::error_code ignored;  // a folder that cannot be made shows as a failed write below
        std::filesystem::create_directories(parent, ignored);
    }
    // What stands there now is replaced only when nothing of it is lost: a file that cannot be read may
    // still hold every setting, and one from which nothing could be read (written by something else, or
    // in another encoding) is kept aside first.
    std::string old;
    int readError = 0;
    switch (readSettingsText(path, old, readError)) {
        case TextRead::Missing: break;
        case TextRead::Unreadable:
            // Told as a file that cannot be read, whatever its errno: the errno of a read says nothing
            // of the disk or the folder, which the player would be sent to look at.
            if (unreadable != nullptr) *unreadable = true;
            return refuse(cannotRead(path).message + "; not replaced", readError != 0 ? readError : EIO);
        case TextRead::Read:
            if (!engineSettingsRecognised(old)) {
                int keepError = 0;
                const auto oldBytes = std::span(reinterpret_cast<const std::uint8_t*>(old.data()), old.size());
                const std::optional<std::filesystem::path> kept = keepFileAside(path, oldBytes, &keepError);
                if (!kept) return refuse("Engine settings: cannot keep " + path.string() + " aside", keepError);
                if (warning != nullptr) *warning = nothingReadFrom(path) + "; kept as " + kept->string();
            }
            break;
    }
    const std::string text = settings.serialize();
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // Once the new file stands in the old one's place the settings are saved, even when the folder could not
    // be flushed.
    const FileReplaceOutcome outcome = replaceFileContents(path, bytes);
    if (outcome.status == FileReplaceStatus::Replaced) return true;
    return refuse("Engine settings: cannot write " + path.string(), outcome.error);
}

}  // namespace velmora::game
