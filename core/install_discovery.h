#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Recognising and finding the game's installation folder. These only look at the file
// system; the host supplies the platform's answers (its base folder, APPIMAGE).

// A folder holding IAM/START and IAM/GLOBAL in any letter case. The files are not opened.
bool isGameInstall(const std::filesystem::path& folder);

// The folder itself when it is an installation, else the first of its direct subfolders
// (in byte order of their names) that is one. Only one level is searched.
std::optional<std::filesystem::path> findGameInstallIn(const std::filesystem::path& folder);

// Where an installation next to the program may sit, in the order to try: the folder of
// the packaged executable (APPIMAGE; empty path when unset), the program's own folder, and
// the folder holding its application bundle. A folder reached twice (through "..", a
// symbolic link) is listed once.
std::vector<std::filesystem::path> executableGameDirCandidates(const std::filesystem::path& executableFolder,
                                                               const std::filesystem::path& packagedExecutable);

std::optional<std::filesystem::path> gameInstallNextToExecutable(const std::filesystem::path& executableFolder,
                                                                 const std::filesystem::path& packagedExecutable);

// Installations known to the system by other means. There are none on this platform.
std::vector<std::filesystem::path> knownGameInstalls();

// Paths are UTF-8 byte strings on this platform; both are plain copies.
std::string pathToUtf8(const std::filesystem::path& path);
std::filesystem::path pathFromUtf8(std::string_view text);

}  // namespace velmora
