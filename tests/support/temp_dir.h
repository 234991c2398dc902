#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace velmora::testkit {

// A fresh folder under the system's temporary folder, removed with everything in it when
// the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes a file below the folder (relative name with "/" separators), creating the
    // folders on the way; returns its full path.
    std::filesystem::path write(std::string_view relative, const std::vector<std::uint8_t>& bytes) const;
    std::filesystem::path write(std::string_view relative, std::string_view text) const;
    std::filesystem::path makeDir(std::string_view relative) const;

private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path);

}  // namespace velmora::testkit
