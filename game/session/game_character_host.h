#pragma once

#include <cstdint>
#include <functional>

#include "core/error_list.h"
#include "game/characters/character_host.h"

namespace velmora::game {

class Dialogue;
class PersoSystem;
class ScenarioEngine;
class ScenarioZones;
class SceneSlots;
struct CharacterGlobals;

// The session's character host: the step's input queues, the links the frame loop gives it
// and the hooks the session fills. Awaits its full set of operations; until then every
// character operation keeps the counting default of CharacterHost, and only what the frame
// loop and the session hooks use is here: the links, the demo flag, the hooks and the
// screen pause.
class GameCharacterHost : public CharacterHost {
public:
    // Screen codes that never pause the game for a screen (pause menu, shooting screens).
    static constexpr int kPauseScreen = 31;
    static constexpr int kMechScreen = 33;
    static constexpr int kOnFootScreen = 34;
    // The player's mode while paused for a screen, and the input mask of that pause.
    static constexpr std::int32_t kScreenPauseMode = 9;
    static constexpr std::uint32_t kScreenPauseInputMask = 8255;

    bool demo = false;
    // Links given by the frame loop; null until then and after it goes.
    ScenarioEngine* engine = nullptr;
    SceneSlots* slots = nullptr;
    ScenarioZones* zones = nullptr;
    PersoSystem* persos = nullptr;
    CharacterGlobals* globals = nullptr;
    Dialogue* dialogue = nullptr;

    std::function<void(int, int, int)> openScreenHook;
    std::function<void(int)> setScreenFadeModeHook;
    std::function<void()> dispatchObjectTickHook;
    std::function<void(int)> selectObjectListHook;
    std::function<void(int)> setObjectListHook;

    // Errors of zone events; kept apart so the frame loop can list them after its own.
    ErrorList zoneErrors;

    // Pauses the game for an interface screen and opens it. Nothing happens without the
    // character system, its player or the globals, or for the codes that never pause.
    void screenPause(int code, int a, int b);

    // Empties every hook: the session does this first when it goes, so no hook can reach a
    // member that is already destroyed.
    void clearHooks();
};

}  // namespace velmora::game
