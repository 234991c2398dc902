#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"

namespace velmora::game {

// The settings the game itself does not have, and the remembered installation folder, kept in the text file
// engine.ini (one "key = value" line each). Where the file lies is the host application's choice.
struct EngineSettings {
    static constexpr std::array<std::string_view, 4> kFilmGrainNames{"off", "low", "medium", "high"};
    static constexpr std::array<std::string_view, 4> kCrowdDetailNames{"original", "near", "far", "max"};
    // The crowd's distance scale by crowd_detail; 0 draws every passer whatever its distance.
    static constexpr std::array<float, 4> kCrowdDetailScales{1.0f, 2.0f, 4.0f, 0.0f};

    std::uint8_t texture_filter = 0;  // 0 bilinear, 1 nearest
    std::int32_t supersampling = 1;   // 1, 2 or 4
    std::int32_t msaa = 1;            // 1, 2, 4 or 8
    bool font_scaling = false;
    bool vector_rune_font = false;
    bool right_stick_aiming = false;
    bool widescreen = false;
    bool enhanced_lighting = false;
    bool ambient_occlusion = false;
    bool smooth_light_transitions = false;
    std::int32_t film_grain = 0;    // index into kFilmGrainNames
    std::int32_t frame_rate = 30;   // 30 or 60
    std::int32_t crowd_detail = 0;  // index into kCrowdDetailNames
    bool loading_logo = true;
    bool subtitles = true;
    std::int32_t left_stick_sensitivity = 50;   // 0 to 100
    std::int32_t right_stick_sensitivity = 50;  // 0 to 100
    std::string game_dir;                       // bytes as stored; empty when none remembered

    // Never fails: lines it cannot use are skipped and their fields keep the previous value.
    static EngineSettings parse(std::string_view text);

    // The file's text. A game_dir that the file could not give back unchanged (one holding a line break, or
    // with blanks at either end, which reading trims) is left out, so that the folder is asked for again
    // rather than another folder, or stray settings, being read.
    std::string serialize() const;

    bool operator==(const EngineSettings&) const = default;
};

// Whether serialize can store this folder text so that parse gives it back unchanged.
bool engineGameDirStorable(std::string_view dir);

// Whether the text is a settings file: some line of it names a key (whatever its value), or it holds
// nothing but blanks. Noise, or the file in another encoding (UTF-16), names none: parse would give the
// defaults, remembered folder and all.
bool engineSettingsRecognised(std::string_view text);

// A missing file (or an empty path) gives the defaults; a file that exists but cannot be read, or is larger
// than kMaxEngineSettingsBytes, gives "Engine settings: cannot read <path>". `warning` (when given) receives
// "Engine settings: nothing could be read from <path>; the defaults are used" for a file that is not a
// settings file (engineSettingsRecognised), empty otherwise.
inline constexpr std::uint64_t kMaxEngineSettingsBytes = 1u << 20;
Result<EngineSettings> loadEngineSettings(const std::filesystem::path& path, std::string* warning = nullptr);

// Creates the parent folders and replaces the file crash-safely (a failure leaves the previous file exactly
// as it was). A file that is there but cannot be read is not replaced ("Engine settings: cannot read <path>;
// not replaced"); one that is no settings file is first kept aside beside itself (keepFileAside), and
// `warning` (when given) says where ("Engine settings: nothing could be read from <path>; kept as <copy>"),
// or it is not replaced when that fails ("Engine settings: cannot keep <path> aside"). A failed write gives
// "Engine settings: cannot write <path>". On failure `error` (when given) receives the text and `failure`
// (when given) the errno of the step that failed; `unreadable` (when given) is set when that step was the
// read of what stands there, which was therefore not replaced.
bool saveEngineSettings(const std::filesystem::path& path, const EngineSettings& settings,
                        std::string* error = nullptr, int* failure = nullptr, std::string* warning = nullptr,
                        bool* unreadable = nullptr);

}  // namespace velmora::game
