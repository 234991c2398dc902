#pragma once

// AWAITING the game screens' engine settings (game::EngineSettings, game::loadEngineSettings,
// game::saveEngineSettings): this placeholder reads and writes only the remembered
// installation folder, the "game_dir" key, and keeps every other line of engine.ini as it
// stands. The "key=value" line form is inferred, not specified. Replace it with the settings
// reader and writer when they exist; it is not the settings file's implementation.

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace velmora::debug {

// The "game_dir" value; empty for an empty path, a missing file or a file without the key.
// Error "Engine settings: cannot read <path>" when the file exists but cannot be opened.
Result<std::string> readRememberedGameDir(const std::filesystem::path& iniPath);

// Sets "game_dir" (creating missing parent folders and the file), keeping the other lines.
// false with "Engine settings: cannot write <path>" in `error` on failure.
bool writeRememberedGameDir(const std::filesystem::path& iniPath, const std::string& value, std::string* error);

}  // namespace velmora::debug
