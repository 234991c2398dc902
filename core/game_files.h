#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace velmora {

// What GameFiles has learnt of the installation's folders; defined with GameFiles.
struct GameFolderIndexes;
std::shared_ptr<GameFolderIndexes> makeGameFolderIndexes();

// The game's installation folder, read-only. Every game file is opened through here, so a
// name built from game data can never leave the installation.
struct GameFiles {
    std::filesystem::path root;
    // Each folder whose names had to be searched is listed once, on first use, into an index
    // by ASCII-lowered name: an installation copied from a disc spells its names in capitals
    // and an area load asks for hundreds of them. The installation is read-only, so the index
    // is never refreshed; copies of a GameFiles share it.
    std::shared_ptr<GameFolderIndexes> folderIndexes = makeGameFolderIndexes();

    // Reads larger than this fail instead of allocating: no game file comes near it.
    static constexpr std::uintmax_t kMaxReadBytes = 256u * 1024u * 1024u;

    // A name relative to the installation, "/" or "\" separated, in any letter case; the
    // result is spelled as on disk where the spelling had to be searched.
    Result<std::filesystem::path> resolve(std::string_view name) const;

    // The whole file. Only regular files are read: a FIFO or device in the installation
    // fails with "cannot read" instead of blocking the game.
    Result<std::vector<std::uint8_t>> read(std::string_view name) const;
};

}  // namespace velmora
