#include "app/replay_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace velmora::debug {
namespace {

bool copyIfPresent(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(from, ec)) return true;
    // copy_options::none refuses to overwrite: the target folder is fresh, so an existing
    // target means someone else is in it.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, ec);
    if (ec) {
        error = "Replay: " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

ReplayFiles::~ReplayFiles() { remove(); }

bool ReplayFiles::prepare(const std::filesystem::path& recordingFolder, const std::filesystem::path& tempRoot,
                          std::string& error) {
    remove();
    std::string pattern = (tempRoot / (std::string(kPrefix) + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp picks an unpredictable name and creates the folder exclusively with mode
    // 0700, so it never reuses an existing entry and never follows a link.
    if (::mkdtemp(buffer.data()) == nullptr) {
        error = "Replay: " + std::string(std::strerror(errno));
        return false;
    }
    folder_ = std::filesystem::path(buffer.data());
    if (!copyIfPresent(recordingFolder / "GAMES", folder_ / "GAMES", error)) return false;
    if (!copyIfPresent(recordingFolder / "engine.ini", folder_ / "engine.ini", error)) return false;
    // The copy keeps the recording's permissions; the game must be able to save into it.
    // The folder is ours alone, so the file can't have been swapped for a link.
    std::error_code ec;
    std::filesystem::permissions(folder_ / "GAMES", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
    return true;
}

void ReplayFiles::remove() {
    if (folder_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    folder_.clear();
}

}  // namespace velmora::debug
