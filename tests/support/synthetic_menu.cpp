#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "formats/save_games.h"
#include "tests/support/synthetic_parts.h"

// The start menu's and the save screen's files: their two texts, and four more saved games
// beside the hall's, so that the load list offers three players and five saves.

namespace velmora::testkit::synthetic_parts {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes lines(std::initializer_list<const char*> texts) {
    Bytes out;
    for (const char* text : texts) {
        for (const char* c = text; *c != '\0'; ++c) out.push_back(static_cast<std::uint8_t>(*c));
        out.push_back(0);
    }
    return out;
}

// The saves added to slot 0's: the same game under other names (slot, player).
struct ExtraSave {
    std::size_t slot;
    const char* name;
};
constexpr ExtraSave kExtraSaves[] = {{1, "Kael in the hall"}, {2, "Mira"}, {3, "Mira"}, {4, "Bo"}};

}  // namespace

void addMenuFiles(Files& files) {
    // The start menu: titles and entries by the line numbers its pages use.
    files["IAM/Menu"] = lines({"NEW GAME", "LOAD", "DELETE", "BACK", "OPTIONS", "QUIT", "YES", "NO",
                               "DELETE THIS SAVE?", "BACK", "REPLACE THIS PLAYER'S SAVES?", "NO SAVED GAME", "PLAYER",
                               "NAME", "PLAYER", "NEW SAVE"});
    // The save screen: its menu, the advice pages' lines and the list's.
    files["IAM/Save"] = lines({"SAVE", "PAY", "COST", "BACK", "BACK", "NO RING LEFT", "RINGS", "ADVICE",
                               "NOT ENOUGH RINGS", "THE ADVICE IS YOURS", "LEAVE", "DELETE", "", "NAME", "PLAYER",
                               "NEW SAVE"});
    auto found = files.find("IAM/GAMES");
    if (found == files.end()) throw std::logic_error("synthetic menu: no saved-games file to add to");
    Bytes& games = found->second;
    const std::size_t first = formats::saveSlotOffset(0);
    if (games.size() < formats::saveSlotOffset(5)) throw std::logic_error("synthetic menu: saved-games file too short");
    for (const ExtraSave& save : kExtraSaves) {
        const std::size_t at = formats::saveSlotOffset(save.slot);
        std::copy_n(games.begin() + static_cast<std::ptrdiff_t>(first), formats::kSaveSlotSize,
                    games.begin() + static_cast<std::ptrdiff_t>(at));
        std::fill_n(games.begin() + static_cast<std::ptrdiff_t>(at), 32, std::uint8_t{0});
        std::memcpy(games.data() + at, save.name, std::strlen(save.name));
    }
}

}  // namespace velmora::testkit::synthetic_parts
