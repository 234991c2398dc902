#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace velmora {

// The game's installation folder, read-only. Every game file is opened through here, so a
// name built from game data can never leave the installation.
struct GameFiles {
    std::filesystem::path root;

    // Reads larger than this fail instead of allocating: no game file comes near it.
    static constexpr std::uintmax_t kMaxReadBytes = 256u * 1024u * 1024u;

    // A name relative to the installation, "/" or "\" separated, in any letter case; the
    // result is spelled as on disk where the spelling had to be searched.
    Result<std::filesystem::path> resolve(std::string_view name) const;

    // The whole file.
    Result<std::vector<std::uint8_t>> read(std::string_view name) const;
};

}  // namespace velmora
