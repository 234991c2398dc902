/*
 * Reads and rewrites the game_dir entry of a plain key=value settings file. Reading returns the
 * value of the last matching line. Writing keeps every other line as it was, drops every existing
 * game_dir line and appends one new line, so repeated writes leave a single entry.
 */
#include "app/engine_ini_placeholder.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/install_discovery.h"

namespace velmora::debug {

namespace {

constexpr std::string_view kKey = "game_dir";

// Blanks are trimmed only after the key, so " game_dir=x" doesn't match. The value loses
// surrounding blanks and a trailing carriage return: "game_dir = /games/x \r" gives "/games/x".
bool isGameDirLine(const std::string& line, std::string* value) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    std::string key = line.substr(0, eq);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    if (key != kKey) return false;
    if (value) {
        std::string v = line.substr(eq + 1);
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.erase(v.begin());
        while (!v.empty() && (v.back() == '\r' || v.back() == ' ' || v.back() == '\t')) v.pop_back();
        *value = v;
    }
    return true;
}

}  // namespace

Result<std::string> readRememberedGameDir(const std::filesystem::path& iniPath) {
    // An empty path or a missing file is no error: it yields an empty value, the same as a file
    // without the key.
    if (iniPath.empty()) return std::string();
    std::error_code ec;
    if (!std::filesystem::exists(iniPath, ec)) return std::string();
    std::ifstream in(iniPath, std::ios::binary);
    // A path that exists but isn't a regular file, or that can't be opened, is an error.
    if (!std::filesystem::is_regular_file(iniPath, ec) || !in)
        return Error{"Engine settings: cannot read " + pathToUtf8(iniPath)};
    std::string line, value;
    std::string found;
    while (std::getline(in, line)) {
        // A later line overrides an earlier one.
        if (isGameDirLine(line, &value)) found = value;
    }
    return found;
}

bool writeRememberedGameDir(const std::filesystem::path& iniPath, const std::string& value, std::string* error) {
    const auto fail = [&] {
        if (error) *error = "Engine settings: cannot write " + pathToUtf8(iniPath);
        return false;
    };
    // A line break in the value would plant further keys in the file.
    if (iniPath.empty() || value.find_first_of("\r\n") != std::string::npos) return fail();
    std::vector<std::string> lines;
    {
        // When the file can't be opened, as on a first write, the list stays empty.
        std::ifstream in(iniPath, std::ios::binary);
        std::string line;
        while (in && std::getline(in, line)) {
            if (!isGameDirLine(line, nullptr)) lines.push_back(line);
        }
    }
    lines.push_back(std::string(kKey) + "=" + value);
    std::error_code ec;
    // A failure to create the folders shows up as the open below failing.
    if (iniPath.has_parent_path()) std::filesystem::create_directories(iniPath.parent_path(), ec);
    // The file is rewritten whole from the collected lines, which keep any carriage return they
    // had.
    std::ofstream out(iniPath, std::ios::binary | std::ios::trunc);
    if (!out) return fail();
    for (const auto& l : lines) out << l << '\n';
    // Flushing makes a write error visible in the stream state before the check.
    out.flush();
    if (!out) return fail();
    return true;
}

}  // namespace velmora::debug
