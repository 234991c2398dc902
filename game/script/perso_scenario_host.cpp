/*
 * Implements the scenario engine's host for the frame loop. The three player queries read
 * persos.player() and answer false when there is no player. triggerPersoAction clears the scene
 * request and runs the character bank move with the current demo flag. Every other operation is
 * forwarded to the wrapped host; with no wrapped host it does nothing, and loadScenarioFromSave
 * returns false.
 */
#include "game/script/perso_scenario_host.h"

#include "game/characters/character_updater.h"
#include "game/characters/move_helpers.h"
#include "game/characters/perso_system.h"

namespace velmora::game {

namespace {

// Player modes the engine asks about.
constexpr std::int32_t kModeShooting = 3;
// Compared with the player's mode, not its state.
constexpr std::int32_t kModeFightOver = 15;

}  // namespace

bool PersoScenarioHost::playerHoldsObject() {
    const Perso* player = persos.player();
    // The player counts as holding an object only when its state is not kPersoFree and heldObject
    // is not -1.
    return player != nullptr && player->state != kPersoFree && player->heldObject != -1;
}

bool PersoScenarioHost::playerShooting() {
    const Perso* player = persos.player();
    return player != nullptr && player->mode == kModeShooting;
}

bool PersoScenarioHost::playerCombatComplete() {
    const Perso* player = persos.player();
    return player != nullptr && player->mode == kModeFightOver;
}

void PersoScenarioHost::triggerPersoAction() {
    // The pending scene request is cleared before the bank move runs.
    globals.sceneRequest = -1;
    triggerPersoBankMove(persos, characterHost, globals, demo);
}

void PersoScenarioHost::startScreenFlash(std::uint32_t colour, int duration) {
    if (wrapped != nullptr) wrapped->startScreenFlash(colour, duration);
}

void PersoScenarioHost::seedScenarioStart() {
    if (wrapped != nullptr) wrapped->seedScenarioStart();
}

void PersoScenarioHost::loadScenarioStart() {
    if (wrapped != nullptr) wrapped->loadScenarioStart();
}

void PersoScenarioHost::endDialogue() {
    if (wrapped != nullptr) wrapped->endDialogue();
}

void PersoScenarioHost::loadDialogue(int dialogue) {
    if (wrapped != nullptr) wrapped->loadDialogue(dialogue);
}

void PersoScenarioHost::swapActiveScene() {
    if (wrapped != nullptr) wrapped->swapActiveScene();
}

void PersoScenarioHost::freeScenarioData() {
    if (wrapped != nullptr) wrapped->freeScenarioData();
}

void PersoScenarioHost::loadPersoAnimBank() {
    if (wrapped != nullptr) wrapped->loadPersoAnimBank();
}

bool PersoScenarioHost::loadScenarioFromSave(int slot) {
    // Reports false when there is no host to load from.
    return wrapped != nullptr && wrapped->loadScenarioFromSave(slot);
}

}  // namespace velmora::game
