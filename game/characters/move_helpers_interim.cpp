// Interim bodies of three move helpers, marked weak so that the full move helpers replace
// them as soon as they are linked in. Delete this file once move_helpers.cpp defines them.

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/move_helpers.h"
#include "game/characters/perso_system.h"

namespace velmora::game {

// Does nothing while the character's mode is 2, 3 or 15. In any other mode it hands the table
// straight to configureBankMove and ignores the result.
__attribute__((weak)) void applyBankMoveFromAnimation(Perso& perso, std::uint32_t table) {
    if (perso.mode == 2 || perso.mode == 3 || perso.mode == 15) return;
    configureBankMove(perso, table);
}

// Returns false only while host.scenarioActive4() is true. If perso is the player and holds an
// object (heldObject 0 or more), it counts as started without configuring any move, and
// globals.sceneRequest is cleared to -1 unless the mode is 3. A mode-1 character gets bank move
// 45, and zone 26 is added to the scene only when configuring that move succeeds. Every other case
// returns true with nothing changed.
__attribute__((weak)) bool tryStartPersoMove(PersoSystem& system, CharacterHost& host, CharacterGlobals& globals,
                                             Perso& perso) {
    if (host.scenarioActive4()) return false;
    if (&perso == system.player() && perso.heldObject >= 0) {
        if (perso.mode != 3) globals.sceneRequest = -1;
        return true;
    }
    if (perso.mode == 1 && configureBankMove(perso, 45)) host.addZoneToScene(26);
    return true;
}

// The low 16 bits of mode pick the duration and transition kind. Cases 0, 16 and 19 go on only
// while host.cameraMode() has the listed value, and case 18 only while the pivot bind mode is 0;
// otherwise nothing is written. Any other value keeps the request's previous duration and
// transition kind. The full mode, high bits included, is what gets stored.
__attribute__((weak)) void startCameraMode(PersoSystem& system, CharacterHost& host, CharacterGlobals& globals,
                                           Perso& perso, int mode, bool far) {
    if (perso.mode == 3) return;
    CameraModeRequest& request = globals.cameraRequest;
    switch (mode & 0xFFFF) {
        case 0:
            if (host.cameraMode() != 19) return;
            request.duration = 90.0f;
            request.transitionKind = 1;
            break;
        case 16:
            if (host.cameraMode() != 18) return;
            request.duration = 30.0f;
            request.transitionKind = 0;
            break;
        case 18:
            if (host.cameraPivotBindMode() != 0) return;
            request.duration = far ? 60.0f : 30.0f;
            request.transitionKind = far ? 0 : 1;
            break;
        case 19:
            if (host.cameraMode() != 18) return;
            request.duration = 60.0f;
            request.transitionKind = 1;
            break;
        default:
            break;
    }
    // The index in system.persos whose address is perso's, or -1 when perso is not in that array.
    // Both the target and eye arguments take it.
    std::int32_t slot = -1;
    for (std::int32_t i = 0; i < kPersoSlotCount; ++i) {
        if (&system.persos[static_cast<std::size_t>(i)] == &perso) slot = i;
    }
    request.targetArgA = slot;
    request.eyeArgA = slot;
    request.easing = 1;
    request.waitEntry = -1;
    request.mode = mode;
    host.setCameraMode(request);
    // Checked after setCameraMode, so it reads the mode the host reports once the request has been
    // applied.
    if (host.cameraMode() == 19) host.suspendCameraUpdate();
}

}  // namespace velmora::game
