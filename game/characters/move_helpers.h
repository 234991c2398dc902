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

// The same start, except for a character in a duel or shooting (modes 2, 3 and 15).
void applyBankMoveFromAnimation(Perso& perso, std::uint32_t table);

// Starts a table as an animation track and stops the character's motion; with a `scene`
// other than -1 the scene changes to it once the player's walker has left the table
// (a table the graph lacks asks for no change).
void startPersoAnimationTrack(Perso& perso, CharacterGlobals& globals, MdState& md, std::uint32_t table, int scene);

// The character action: for the player holding an object a pending bank move (not while
// shooting), for anyone else in mode 1 table 45 with zone event 26. False only when the
// scenario forbids actions.
bool tryStartPersoMove(PersoSystem& system, CharacterHost& host, CharacterGlobals& globals, Perso& perso);

// Asks for one of the character camera modes through the character globals' request; the
// modes 0, 16, 18 and 19 come with their own transition and only from the camera state
// they leave.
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
