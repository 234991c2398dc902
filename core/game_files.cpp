#include "core/game_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>

#include "core/text_encoding.h"

namespace velmora {
namespace fs = std::filesystem;

// Folder path -> (ASCII-lowered entry name -> the entry's own name). The first entry of the
// folder's enumeration wins among names that differ only in letter case, as a scan would.
struct GameFolderIndexes {
    struct Folder {
        bool listed = false;  // false: the folder could not be opened
        std::unordered_map<std::string, std::string> names;
    };
    std::mutex mutex;
    std::unordered_map<std::string, Folder> folders;
};

std::shared_ptr<GameFolderIndexes> makeGameFolderIndexes() { return std::make_shared<GameFolderIndexes>(); }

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

GameFolderIndexes::Folder listFolder(const fs::path& folder) {
    GameFolderIndexes::Folder listing;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return listing;
    listing.listed = true;
    // A listing that fails part way keeps the names read so far.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string entry = it->path().filename().string();
        listing.names.emplace(asciiLower(entry), std::move(entry));
    }
    return listing;
}

// The entry of `folder` whose ASCII-lowered name equals `lowered`, from the folder's index.
bool findFolded(GameFolderIndexes& indexes, const fs::path& folder, const std::string& lowered, fs::path& found) {
    const std::lock_guard<std::mutex> lock(indexes.mutex);
    auto at = indexes.folders.find(folder.native());
    if (at == indexes.folders.end()) at = indexes.folders.emplace(folder.native(), listFolder(folder)).first;
    const GameFolderIndexes::Folder& listing = at->second;
    if (!listing.listed) return false;
    const auto name = listing.names.find(lowered);
    if (name == listing.names.end()) return false;
    found = folder / name->second;
    return true;
}

// A file descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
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
        // A default-made GameFiles always has indexes; one whose pointer was cleared
        // still resolves, listing each folder it searches into a throw-away index.
        std::shared_ptr<GameFolderIndexes> indexes = folderIndexes ? folderIndexes : makeGameFolderIndexes();
        fs::path found;
        if (!findFolded(*indexes, current, asciiLower(part), found)) {
            return Error{"Game files: not found: " + std::string(name)};
        }
        current = std::move(found);
    }
    return current;
}

Result<std::vector<std::uint8_t>> GameFiles::read(std::string_view name) const {
    auto path = resolve(name);
    if (!path.ok()) return path.error();

    // Opened without waiting (a FIFO would block the open until a writer came) and then
    // refused unless it is a regular file.
    const Fd fd(::open(path.value().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return Error{"Game files: cannot read: " + std::string(name)};
    }
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size > kMaxReadBytes) return Error{"Game files: file too large: " + std::string(name)};

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Error{"Game files: incomplete read: " + std::string(name)};
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

}  // namespace velmora
