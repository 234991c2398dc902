/*
 * Starts move-graph tables on a character's walker and drives the state changes built on them:
 * camera mode requests, entering and leaving modes 16 and 17, and the player's two-call bank move.
 * configureBankMove is the common path, turning a table id into an index into the graph's tables
 * and starting it. The other functions add mode checks and write shared CharacterGlobals fields
 * (sceneRequest, cameraRequest, bankMoveArmed, savedRenderEnabled) that later calls read.
 * startPersoDeathState must run before endPersoDeathState, which restores the saved mode and
 * render flag.
 */
#include "game/characters/move_helpers.h"

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/md_commands.h"
#include "game/characters/perso_system.h"

namespace velmora::game {

namespace {

constexpr std::uint32_t kDialogueTable = 400;
constexpr std::uint32_t kDialogueEndTable = 100;
constexpr std::uint32_t kBankMoveTable = 150;
constexpr std::uint32_t kActionTable = 45;
constexpr int kActionZoneEvent = 26;

}  // namespace

bool configureBankMove(Perso& perso, std::uint32_t table) {
    if (perso.control == nullptr || perso.moveGraph == nullptr) return false;
    const formats::CtlTable* found = perso.moveGraph->findTable(table);
    if (found == nullptr) return false;
    // findTable returns a pointer into tables, so the difference is its index; the walker starts
    // tables by index, not by id.
    perso.control->startTable(static_cast<int>(found - perso.moveGraph->tables.data()));
    return true;
}

void applyBankMoveFromAnimation(Perso& perso, std::uint32_t table) {
    if (perso.mode == 2 || perso.mode == 3 || perso.mode == 15) return;
    configureBankMove(perso, table);
}

void startPersoAnimationTrack(Perso& perso, CharacterGlobals& globals, MdState& md, std::uint32_t table, int scene) {
    const formats::CtlTable* found = perso.moveGraph != nullptr ? perso.moveGraph->findTable(table) : nullptr;
    const int index = found != nullptr ? static_cast<int>(found - perso.moveGraph->tables.data()) : -1;
    if (scene != -1) {
        globals.sceneTarget = scene;
        // index + 1 means a table at index 4 requests 5, and a missing table (-1) requests 0.
        globals.sceneRequest = index + 1;
    }
    if (found != nullptr && perso.control != nullptr) perso.control->startTable(index);
    perso.pitch = 0.0f;
    perso.velocity = {0.0f, 0.0f, 0.0f};
    perso.airState = 0;
    perso.fallDistance = 0.0f;
    perso.maxDrop = 0.0f;
    md.jumpState = 0;
    // The orientation is rebuilt with zero pitch, matching the pitch reset above.
    perso.orientation = orientationMatrix(0.0f, perso.heading, perso.roll);
}

bool tryStartPersoMove(PersoSystem& system, CharacterHost& host, CharacterGlobals& globals, Perso& perso) {
    if (host.scenarioActive4()) return false;
    // When the player holds an object, the request is marked -1 unless the player is shooting.
    // Like the path below, this returns true even when nothing starts.
    if (&perso == system.player() && perso.heldObject >= 0) {
        if (perso.mode != 3) globals.sceneRequest = -1;
        return true;
    }
    if (perso.mode == 1 && configureBankMove(perso, kActionTable)) host.addZoneToScene(kActionZoneEvent);
    return true;
}

void startCameraMode(PersoSystem& system, CharacterHost& host, CharacterGlobals& globals, Perso& perso, int mode,
                     bool far) {
    if (perso.mode == 3) return;
    CameraModeRequest& request = globals.cameraRequest;
    // Only the low 16 bits choose the case, while the full value is stored as the mode. Other
    // modes keep the duration and transition already in the request.
    switch (static_cast<std::uint32_t>(mode) & 0xFFFFu) {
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
    const std::int32_t slot = system.slotOf(perso);
    request.targetArgA = slot;
    request.eyeArgA = slot;
    request.easing = 1;
    request.waitEntry = -1;
    request.mode = mode;
    host.setCameraMode(request);
    if (host.cameraMode() == 19) host.suspendCameraUpdate();
}

void startPersoDeathState(Perso& perso, CharacterHost& host, CharacterGlobals& globals) {
    host.setMusicVolumeTarget(10);
    host.note("FlushInputBuffers");
    // Incremented through unsigned so the counter wraps instead of overflowing.
    globals.resetCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(globals.resetCounter) + 1u);
    if (perso.control != nullptr) {
        globals.savedRenderEnabled = (perso.control->flags & CharacterControl::kRenderEnabled) != 0 ? 1 : 0;
        perso.control->setRenderEnabled(false);
        configureBankMove(perso, kDialogueTable);
    }
    // From mode 9, savedMode keeps its older value, which then decides the frozen flag below.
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
    // Leaving mode 17 sets savedMode to 1 and dispatches an object tick, but leaves the mode at
    // 17.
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
    // Both calls need sceneRequest at -1. The first sets it to 0 and arms, so the second runs only
    // after other code sets -1 again; it then starts table 150 if the player holds an object, and
    // disarms.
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
