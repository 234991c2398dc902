/*
 * Recognises the game's installation by resolving IAM/START and IAM/GLOBAL through GameFiles, so
 * letter case does not matter. It searches one folder and its direct subfolders, and lists
 * candidate folders around the executable. Candidates are compared by their weakly canonical
 * forms, so one folder reached by two spellings is tried once, under its first spelling.
 */
#include "core/install_discovery.h"

#include <algorithm>
#include <system_error>
#include <type_traits>

#include "core/game_files.h"
#include "core/text_encoding.h"

namespace velmora {
namespace fs = std::filesystem;

// pathToUtf8 returns native() as a std::string, which only compiles with char paths.
static_assert(std::is_same_v<fs::path::value_type, char>, "paths are expected to be byte strings");

namespace {

bool isFolder(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    return !ec && st.type() == fs::file_type::directory;
}

fs::path comparable(const fs::path& path) {
    std::error_code ec;
    // Symbolic links and ".." in the existing part of the path are resolved. On failure the path
    // is compared as written.
    fs::path canonical = fs::weakly_canonical(path, ec);
    if (ec) return path;
    // A ".." in the part that does not exist normalises to a trailing separator, which
    // would make "/a/b/.." and "/a" look different.
    if (!canonical.has_filename() && canonical.has_relative_path()) canonical = canonical.parent_path();
    return canonical;
}

void addUnique(std::vector<fs::path>& list, const fs::path& path) {
    const fs::path key = comparable(path);
    // Every listed path is canonicalised again on each call. The lists stay a few entries long.
    for (const fs::path& listed : list) {
        if (comparable(listed) == key) return;
    }
    list.push_back(path);
}

bool isBundleName(const fs::path& component) {
    const std::string name = asciiLower(pathToUtf8(component));
    return name.size() >= 4 && name.ends_with(".app");
}

}  // namespace

bool isGameInstall(const fs::path& folder) {
    if (folder.empty() || !isFolder(folder)) return false;
    // A fresh GameFiles, so each check lists folders into its own index.
    const GameFiles files{folder};
    return files.resolve("IAM/START").ok() && files.resolve("IAM/GLOBAL").ok();
}

std::optional<fs::path> findGameInstallIn(const fs::path& folder) {
    if (isGameInstall(folder)) return folder;

    std::vector<fs::path> folders;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (!ec) {
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::error_code typeEc;
            const bool dir = it->is_directory(typeEc);
            // Entries whose type cannot be read are skipped rather than ending the search.
            if (!typeEc && dir) folders.push_back(it->path());
        }
    }
    // Sorted so the subfolder chosen does not depend on the order the system enumerates them.
    std::sort(folders.begin(), folders.end());
    for (const fs::path& candidate : folders) {
        if (isGameInstall(candidate)) return candidate;
    }
    return std::nullopt;
}

std::vector<fs::path> executableGameDirCandidates(const fs::path& executableFolder,
                                                  const fs::path& packagedExecutable) {
    std::vector<fs::path> list;
    if (!packagedExecutable.empty() && packagedExecutable.has_parent_path()) {
        addUnique(list, packagedExecutable.parent_path());
    }
    if (executableFolder.empty()) return list;

    // The platform reports the base folder with a trailing separator.
    const fs::path base = executableFolder.filename().empty() ? executableFolder.parent_path() : executableFolder;
    addUnique(list, base);

    // A program inside Name.app/Contents/MacOS: the installation may sit beside the bundle.
    for (fs::path current = base; current.has_relative_path();) {
        if (isBundleName(current.filename())) {
            addUnique(list, current.parent_path());
            break;
        }
        fs::path parent = current.parent_path();
        if (parent == current) break;
        current = std::move(parent);
    }
    return list;
}

std::optional<fs::path> gameInstallNextToExecutable(const fs::path& executableFolder,
                                                    const fs::path& packagedExecutable) {
    for (const fs::path& candidate : executableGameDirCandidates(executableFolder, packagedExecutable)) {
        if (isGameInstall(candidate)) return candidate;
    }
    return std::nullopt;
}

std::vector<fs::path> knownGameInstalls() { return {}; }

std::string pathToUtf8(const fs::path& path) { return path.native(); }

fs::path pathFromUtf8(std::string_view text) { return fs::path(std::string(text)); }

}  // namespace velmora
