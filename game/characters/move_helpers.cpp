#include "game/characters/move_helpers.h"

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"

namespace velmora::game {

namespace {

constexpr std::uint32_t kDialogueTable = 400;
constexpr std::uint32_t kDialogueEndTable = 100;
constexpr std::uint32_t kBankMoveTable = 150;

}  // namespace

bool configureBankMove(Perso& perso, std::uint32_t table) {
    if (perso.control == nullptr || perso.moveGraph == nullptr) return false;
    const formats::CtlTable* found = perso.moveGraph->findTable(table);
    if (found == nullptr) return false;
    perso.control->startTable(static_cast<int>(found - perso.moveGraph->tables.data()));
    return true;
}

void startPersoDeathState(Perso& perso, CharacterHost& host, CharacterGlobals& globals) {
    host.setMusicVolumeTarget(10);
    host.note("FlushInputBuffers");
    globals.resetCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(globals.resetCounter) + 1u);
    if (perso.control != nullptr) {
        globals.savedRenderEnabled = (perso.control->flags & CharacterControl::kRenderEnabled) != 0 ? 1 : 0;
        perso.control->setRenderEnabled(false);
        configureBankMove(perso, kDialogueTable);
    }
    if (perso.mode == 9) {
        perso.mode = 17;
    } else {
        perso.savedMode = perso.mode;
        perso.mode = 16;
    }
    if (perso.savedMode == 4 && perso.control != nullptr) perso.control->flags |= CharacterControl::kFrozen;
}

void endPersoDeathState(Perso& perso, CharacterHost& host, CharacterGlobals& globals) {
    host.setMusicVolumeTarget(0);
    configureBankMove(perso, kDialogueEndTable);
    if (globals.savedRenderEnabled == 1 && perso.control != nullptr) perso.control->setRenderEnabled(true);
    if (perso.mode == 17) {
        perso.savedMode = 1;
        host.dispatchObjectTick();
    } else {
        perso.mode = perso.savedMode;
    }
    if (perso.control != nullptr) perso.control->flags &= ~CharacterControl::kFrozen;
}

void triggerPersoBankMove(PersoSystem& system, CharacterHost& host, CharacterGlobals& globals, bool silent) {
    Perso* player = system.player();
    if (player == nullptr || player->mode == 3 || globals.sceneRequest != -1) return;
    if (globals.bankMoveArmed == 1) {
        if (player->heldObject >= 0) {
            configureBankMove(*player, kBankMoveTable);
            if (!silent) host.displayTextMessage(2);
        }
        globals.bankMoveArmed = 0;
    } else {
        globals.sceneRequest = 0;
        globals.bankMoveArmed = 1;
    }
}

}  // namespace velmora::game
