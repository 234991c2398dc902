#include "game/session/game_character_host.h"

#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"

namespace velmora::game {

void GameCharacterHost::screenPause(int code, int a, int b) {
    if (persos == nullptr || globals == nullptr) return;
    Perso* player = persos->player();
    if (player == nullptr) return;
    if (code == kPauseScreen || code == kMechScreen || code == kOnFootScreen) return;
    if (globals->screenPause == 0) {
        pauseVoices(true);
        globals->screenPause = 1;
    }
    globals->worldBehindScreens = 0;
    player->mode = kScreenPauseMode;
    globals->inputMask = kScreenPauseInputMask;
    if (openScreenHook) openScreenHook(code, a, b);
}

void GameCharacterHost::clearHooks() {
    openScreenHook = nullptr;
    setScreenFadeModeHook = nullptr;
    dispatchObjectTickHook = nullptr;
    selectObjectListHook = nullptr;
    setObjectListHook = nullptr;
}

}  // namespace velmora::game
