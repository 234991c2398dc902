#pragma once

#include <cstdint>

namespace velmora::game {

class CharacterHost;
class PersoSystem;
struct CharacterGlobals;
struct MdState;
struct Perso;

// Starts the move-graph table with that id on the character's walker: false, changing
// nothing, without a walker, a graph or such a table.
bool configureBankMove(Perso& perso, std::uint32_t table);

// Starts the move-graph table like configureBankMove, except in the duel and shooting
// modes (2, 3 and 15), where nothing happens.
void applyBankMoveFromAnimation(Perso& perso, std::uint32_t table);

// The action key's fallback when no object was taken: false when the scenario blocks
// actions; the player holding an object gets a pending bank move, anyone else in mode 1
// starts table 45.
bool tryStartPersoMove(PersoSystem& system, CharacterHost& host, CharacterGlobals& globals, Perso& perso);

// Asks for a character camera mode with that mode's duration and transition kind; nothing
// for a character in shooting mode.
void startCameraMode(PersoSystem& system, CharacterHost& host, CharacterGlobals& globals, Perso& perso, int mode,
                     bool far);

// Puts a character into the dialogue state (mode 16, or 17 from a screen pause) with its
// walker's input reset and table 400 started.
void startPersoDeathState(Perso& perso, CharacterHost& host, CharacterGlobals& globals);

// Leaves the dialogue state: table 100, the walker's rendering state back, the mode before.
void endPersoDeathState(Perso& perso, CharacterHost& host, CharacterGlobals& globals);

// Carries out a pending bank move of the player (scene request -1) in two calls: the first
// starts table 150 when the player holds an object (with text message 2 unless `silent`),
// the second clears the request.
void triggerPersoBankMove(PersoSystem& system, CharacterHost& host, CharacterGlobals& globals, bool silent);

}  // namespace velmora::game
