#pragma once

#include <array>
#include <cstdint>

#include "core/result.h"
#include "vm/tag_vm.h"

namespace velmora::game {

struct Perso;

// The duel's collision grid of the fighters. Awaits the duel: it holds no cells yet.
struct FightGrid {
    void resetFlags() {}
};

// The hand-to-hand duel between the player and one opponent, as the world's duel opcodes
// reach it. The defaults carry nothing out and succeed without repeating the instruction.
class Duel {
public:
    using Vec3 = std::array<float, 3>;

    // What the session reads and calls of the duel; awaits the duel's fights: no opponent,
    // no fighters, and the steps do nothing.
    FightGrid fightGrid;
    std::array<std::int32_t, 2> fighters{-1, -1};  // character indices of the two fighters
    std::int32_t opponent = -1;                    // -1 while no duel runs
    Vec3 rigEye{};
    Vec3 rigTarget{};

    virtual ~Duel() = default;

    // The duel step of one fighter.
    virtual void updateDuelAI(Perso& perso) { (void)perso; }
    // After all characters; true when the fighters' gauges are to be drawn.
    virtual bool afterCharacters() { return false; }
    // Moves the camera rig; its eye and target are then in rigEye and rigTarget.
    virtual void updateCameraRig() {}
    // Written by the session from the settings; a fight reads them when it starts.
    std::int32_t level = 1;  // 0 to 2
    bool fightFlag = true;

    // StartTagDuel (62).
    virtual Result<vm::TagWorldResult> startTagDuel(const vm::TagWorldCall& call);
    // EndTagFight (81).
    virtual Result<vm::TagWorldResult> endTagFight(const vm::TagWorldCall& call);
};

}  // namespace velmora::game
