#include "core/game_files.h"

#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

#include "core/text_encoding.h"

namespace velmora {
namespace fs = std::filesystem;

namespace {

bool isDriveLetter(std::string_view part) {
    return part.size() == 2 && part[1] == ':' &&
           ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

bool entryExists(const fs::path& p) {
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    if (ec) return false;
    return st.type() != fs::file_type::not_found && st.type() != fs::file_type::none;
}

// The first entry of `folder` whose ASCII-lowered name equals `lowered`, in enumeration order.
bool findFolded(const fs::path& folder, const std::string& lowered, fs::path& found) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        const std::string entry = it->path().filename().string();
        if (entry.size() == lowered.size() && asciiLower(entry) == lowered) {
            found = it->path();
            return true;
        }
    }
    return false;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

Result<fs::path> GameFiles::resolve(std::string_view name) const {
    fs::path current = root;
    std::size_t pos = 0;
    bool first = true;
    while (pos <= name.size()) {
        std::size_t end = name.find_first_of("/\\", pos);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty()) continue;
        // A drive letter would replace the root on some systems; game data never names one.
        if (part == "." || part == ".." || (first && isDriveLetter(part))) {
            return Error{"Game files: path not allowed: " + std::string(name)};
        }
        first = false;
        fs::path candidate = current / fs::path(std::string(part));
        if (entryExists(candidate)) {
            current = std::move(candidate);
            continue;
        }
        fs::path found;
        if (!findFolded(current, asciiLower(part), found)) {
            return Error{"Game files: not found: " + std::string(name)};
        }
        current = std::move(found);
    }
    return current;
}

Result<std::vector<std::uint8_t>> GameFiles::read(std::string_view name) const {
    auto path = resolve(name);
    if (!path.ok()) return path.error();

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.value().c_str(), "rb"));
    if (!file) return Error{"Game files: cannot read: " + std::string(name)};

    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path.value(), ec);
    if (ec) return Error{"Game files: cannot read: " + std::string(name)};
    if (size > kMaxReadBytes) return Error{"Game files: file too large: " + std::string(name)};

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (size == 0) return bytes;
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        return Error{"Game files: incomplete read: " + std::string(name)};
    }
    return bytes;
}

}  // namespace velmora
