#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/game_files.h"
#include "core/result.h"
#include "formats/scenario_state.h"
#include "vm/tag_vm.h"

namespace velmora::formats {
struct CtlFile;
}

namespace velmora::game {

class CharacterUpdater;
class PersoSystem;
class SceneGraph;
class SceneObjects;
class SceneSlots;
struct Perso;

// The world opcodes on characters, the player's body, the camera that frames a character
// and the scene objects characters hold; the one way to the character statistics; the
// loader of character move graphs.
//
// Scripts name characters by character id (the key of their 276-byte record) and reach
// their slots through the spawn records and the scene slots' character table. Every slot
// number that comes out of a script or a record is checked against 0..99 before a slot is
// touched, and every statistic read or write is checked against the size of the record it
// lands in.
class TagCharacters {
public:
    // The three values of one fire node of a character record.
    struct FireProfile {
        std::uint16_t timer = 0;
        std::uint16_t speed = 0;
        std::uint16_t kind = 0;
    };

    // Called after every successful setCharacterStat with the slot, the statistic and the
    // value as stored (after its clamp); may be empty.
    std::function<void(int slot, int stat, int value)> statHook;
    const GameFiles& files;
    SceneSlots& slots;
    SceneGraph& graph;
    PersoSystem& persos;
    CharacterUpdater& updater;
    formats::ScenarioState& state;
    // Set by the session once the scene objects exist; while null every object operation
    // does nothing and succeeds.
    SceneObjects* objects = nullptr;

    TagCharacters(const GameFiles& files, SceneSlots& slots, SceneGraph& graph, PersoSystem& persos,
                  CharacterUpdater& updater, formats::ScenarioState& state);
    TagCharacters(const TagCharacters&) = delete;
    TagCharacters& operator=(const TagCharacters&) = delete;

    // Whether `opcode` is one of the opcodes carried out here.
    bool handles(std::uint16_t opcode) const;
    // Carries out a character opcode; any other opcode fails. On success the instruction
    // never repeats.
    Result<vm::TagWorldResult> opcode(const vm::TagWorldCall& call);

    // Character opcodes.
    Result<vm::TagWorldResult> swapCameraObject(const vm::TagWorldCall& call);       // 46
    Result<vm::TagWorldResult> swapActiveCharacter(const vm::TagWorldCall& call);    // 56
    Result<vm::TagWorldResult> bindSceneObject(const vm::TagWorldCall& call);        // 59
    Result<vm::TagWorldResult> placeSceneObject(const vm::TagWorldCall& call);       // 60
    Result<vm::TagWorldResult> gotoSceneAddress(const vm::TagWorldCall& call);       // 73
    Result<vm::TagWorldResult> placeCharacter(const vm::TagWorldCall& call);         // 78
    Result<vm::TagWorldResult> removeCharacter(const vm::TagWorldCall& call);        // 79
    Result<vm::TagWorldResult> replaceSceneObject(const vm::TagWorldCall& call);     // 90
    Result<vm::TagWorldResult> readActiveCharacterId(const vm::TagWorldCall& call);  // 91
    Result<vm::TagWorldResult> setPersoSlotVisible(bool visible);                   // 104, 105
    Result<vm::TagWorldResult> resetPlayerMovement(const vm::TagWorldCall& call);    // 127
    Result<vm::TagWorldResult> setLookAt(const vm::TagWorldCall& call);              // 138, 139

    // Scene-object opcodes.
    Result<vm::TagWorldResult> selectObject(const vm::TagWorldCall& call);                 // 66
    Result<vm::TagWorldResult> activateObject(const vm::TagWorldCall& call);               // 67
    Result<vm::TagWorldResult> clearActiveObject(const vm::TagWorldCall& call);            // 68
    Result<vm::TagWorldResult> detachCharacterItem(const vm::TagWorldCall& call);          // 69
    Result<vm::TagWorldResult> readSelectedObjectId(const vm::TagWorldCall& call);         // 75
    Result<vm::TagWorldResult> linkSceneChild(const vm::TagWorldCall& call, bool attach);  // 76, 77
    Result<vm::TagWorldResult> positionObjectAtCharacter(const vm::TagWorldCall& call);    // 98

    // Statistic opcodes.
    Result<vm::TagWorldResult> readStat(const vm::TagWorldCall& call);    // 86
    Result<vm::TagWorldResult> assignStat(const vm::TagWorldCall& call);  // 93

    // Also called from outside the tag machine.
    bool initCameraForPerso(int slot);
    Result<vm::TagWorldResult> swapAndFrameCamera(int slot, std::int16_t objectKey, std::int16_t time,
                                                  std::uint32_t area, int contextSlot, const char* name);
    // The character id loaded in a slot; -1 for a free slot or a slot outside 0..99.
    int idBySlot(int slot) const;

    // Character statistics. A slot outside 0..99 names the active character.
    Result<int> getCharacterStat(int slot, int stat, int index);
    Result<bool> setCharacterStat(int slot, int stat, int value);
    Result<FireProfile> fireProfile(int slot, int index);
    std::string characterStatText(int slot, int field) const;
    void applyInventoryStatModifiers(int slot, std::uint16_t flags, std::uint16_t type, std::uint16_t kind,
                                     std::int16_t amountA, std::int16_t amountB);

    // Move graphs. loadTagCharacterModelBank gives the slot the graph of its bank 0 and
    // makes it the player; loadAnimBank replaces a slot's graph by one of its three banks.
    Result<bool> loadTagCharacterModelBank(int slot);
    Result<bool> loadAnimBank(int slot, int bank);

private:
    // The area of the scene slot the context runs in; -1 when that slot holds none.
    std::int32_t contextArea(const vm::TagContext& context) const;
    // The character of a slot 0..99 that is not free; null otherwise.
    Perso* loadedPerso(int slot) const;
    Perso* player() const;
    // The record a statistic of `slot` lives in; empty when there is none.
    std::span<std::uint8_t> recordOfSlot(int slot) const;
    // Clears the MD state and lets the player settle against the scene once.
    void settlePlayer(Perso& player);
    // Reads and parses "ANIMS/<name>.CTL"; `path` receives the file name.
    Result<bool> readMoveGraph(const std::string& name, std::string& path,
                               std::shared_ptr<const formats::CtlFile>& graph) const;
    void notifyHud(int stat, int value);
};

}  // namespace velmora::game
