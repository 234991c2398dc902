#pragma once

#include <filesystem>
#include <string_view>

namespace velmora::debug {

// The per-user folder holding the log and engine.ini (SDL creates it); empty when SDL
// cannot name one.
std::filesystem::path preferencesDir();

// Installs the program's one default logger: colour console first, then the log file in
// the preferences folder (truncated at each start) when there is one. Warnings and errors
// are flushed at once, everything else once a second.
void initGameLog(std::string_view fileName);

}  // namespace velmora::debug
