#include "game/characters/md_commands.h"

namespace velmora::game {

const std::array<std::string_view, kMdCommandCount>& mdMessageTable() {
    static constexpr std::array<std::string_view, kMdCommandCount> kNames{
        "MDSNEAK0", "MDHEAD00", "MDHEAD01", "MDACTION", "MDGETOBJ", "MDLETOBJ", "MDPUTSNK", "MDNOTAKE",
        "MDSHOOT0", "MDCAMADV", "MDCAMSHT", "MDCAMFGT", "MDSLIDIN", "MDSLIDOU", "MDJUMP0A", "MDJUMP0B",
        "MDJUMP01", "MDRG",     "MDRD",     "MDAR",     "MDAV",     "MDCO",     "MDRA",     "MDDT",
        "MDDG",     "MDDD",     "MDUP",     "MDDO",     "MDLUP",    "MDLDO",    "MDGUN",    "MDRDP",
        "MDRDM",    "I2DMU",    "I2DMD",    "I2DML",    "I2DMR",    "I2DM0",    "I2DM1",    "I2DM2",
        "I2DM3",    "I2DM4",    "I2DM5",    "I2DM6",    "I2DM7",    "I2DM8",    "I2DM9",    "MDTR",
        "MDJP",     "MDJUMP02", "MDJUMP03", "MDRAISE0", "MDHEAD01", "MDHEAD02", "MDDIVEND", "MDSW2SD",
        "MDSTAND",  "RSTAVNT",  "RSTNAGE",  "MDRUN",    "MDWALK",   "MDSTOPR",  "MDSTOPW",  "MDADJSTP",
        "MDROT000", "MDDIVBEG",
    };
    return kNames;
}

int MdQueue::find(std::string_view name) {
    const std::string_view key = name.substr(0, 8);
    const auto& table = mdMessageTable();
    for (std::size_t code = 0; code < table.size(); ++code) {
        if (table[code] == key) return static_cast<int>(code);
    }
    return -1;
}

bool MdQueue::queue(const Perso* character, const Perso* player, const std::string& name) {
    if (name.empty() || name == "none") return false;
    if (codes.size() >= kCapacity || character == nullptr || character != player) return false;
    const int code = find(name);
    if (code < 0) return false;
    codes.push_back(static_cast<std::uint32_t>(code));
    return true;
}

}  // namespace velmora::game
