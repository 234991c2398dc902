/*
 * Script opcodes that load a character's motion graph from ANIMS/<name>.CTL and pass it to the
 * character updater. readMoveGraph builds the path from a name in the character's decoded scene
 * record and parses the file. Both loaders find that record from the slot's character id through
 * bankRecord, and read the graph before they touch the character. Only after a good read do they
 * release its control and camera state. loadTagCharacterModelBank always uses the record's first
 * name and makes the slot active; loadAnimBank picks one of three names and starts control
 * directly only for the player slot.
 */
#include <memory>
#include <string>

#include "formats/ctl.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso.h"
#include "game/characters/perso_system.h"
#include "game/script/tag_characters.h"
#include "game/script/tag_opcode_support.h"

namespace velmora::game {

using tagops::number;
using tagops::validPersoSlot;

namespace {

// Number of move graph names a record offers; loadAnimBank rejects banks outside 0 to 2 before
// using the bank to index ctlNames.
constexpr int kBankCount = 3;

// The decoded record that names a slot's move graphs. A free slot (id -1) has none: -1
// would otherwise name the active character's record.
const formats::ScenePerso* bankRecord(PersoSystem& persos, int id) {
    if (id == -1) return nullptr;
    return persos.findFicheConst(static_cast<std::int16_t>(id));
}

// Both loaders call this only after the new graph has been read and parsed, so a failing read
// leaves the character's current control untouched.
void releaseControl(Perso& perso) {
    perso.control.reset();
    perso.controlHost.reset();
    perso.cameraKind = 0;
}

}  // namespace

Result<bool> TagCharacters::readMoveGraph(const std::string& name, std::string& path,
                                          std::shared_ptr<const formats::CtlFile>& graph) const {
    // The path is filled before reading so callers can name the file in their own error about a
    // missing start move.
    path = "ANIMS/" + name + ".CTL";
    auto bytes = files.read(path);
    if (!bytes) return withPrefix(path, bytes.error());
    auto parsed = formats::parseCtl(bytes.value());
    if (!parsed) return withPrefix(path, parsed.error());
    // `graph` is replaced only on success; on any failure it keeps its prior value and the error
    // is prefixed with the path.
    graph = std::make_shared<const formats::CtlFile>(std::move(parsed.value()));
    return true;
}

Result<bool> TagCharacters::loadTagCharacterModelBank(int slot) {
    if (!validPersoSlot(slot)) return Error{"LoadTagCharacterModelBank: slot " + number(slot) + " out of the table"};
    const int id = idBySlot(slot);
    const formats::ScenePerso* record = bankRecord(persos, id);
    if (record == nullptr) return Error{"LoadTagCharacterModelBank: record of character " + number(id) + " not found"};
    Perso& perso = persos.persos[static_cast<std::size_t>(slot)];
    // A free slot succeeds without doing anything, but only after the record lookup, so a missing
    // record still fails for a free slot.
    if (perso.state == kPersoFree) return true;

    std::string path;
    std::shared_ptr<const formats::CtlFile> graph;
    auto read = readMoveGraph(record->ctlNames[0], path, graph);
    if (!read) return read.error();

    releaseControl(perso);
    // startControl runs with the character already in mode 1 and active; a false result becomes an
    // error naming the file.
    perso.mode = 1;
    persos.activate(slot);
    if (!updater.startControl(slot, graph, true)) return Error{path + ": motion graph has no start move"};
    return true;
}

Result<bool> TagCharacters::loadAnimBank(int slot, int bank) {
    Perso* perso = loadedPerso(slot);
    // Unloaded or out-of-range slots succeed silently, before the bank number is even checked.
    if (perso == nullptr) return true;
    if (bank < 0 || bank >= kBankCount) return Error{"LoadPersoAnimBank: bank " + number(bank) + " out of the table"};
    const int id = idBySlot(slot);
    const formats::ScenePerso* record = bankRecord(persos, id);
    if (record == nullptr) return Error{"LoadPersoAnimBank: record of character " + number(id) + " not found"};

    std::string path;
    std::shared_ptr<const formats::CtlFile> graph;
    auto read = readMoveGraph(record->ctlNames[static_cast<std::size_t>(bank)], path, graph);
    if (!read) return read.error();

    // A character that already holds a stored graph drops to mode 0 while its script and control
    // are reset; it is set back to 1 once the new graph is in place.
    if (perso->moveGraph) perso->mode = 0;
    persos.resetScript(slot);
    releaseControl(*perso);
    if (slot == persos.playerSlot) {
        if (!updater.startControl(slot, graph, true)) return Error{path + ": motion graph has no start move"};
    } else {
        // Other characters walk their stored graph once the updater runs them in mode 1.
        perso->moveGraph = std::move(graph);
        perso->controlSlot = -1;
    }
    perso->mode = 1;
    return true;
}

}  // namespace velmora::game
