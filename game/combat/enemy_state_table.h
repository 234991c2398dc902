#pragma once

// The animation an ordinary enemy starts when it enters a combat state, and the value that
// the state gives the step's attack phase. One row per state that has an animation; any
// state not listed starts nothing and gives -1.
//
// Index
//   kEnemyStateAnimations   state -> animation pick, message, result
//   kCombatStepSites        turn draw sites of the step by state
//   other draw sites of the combat-state routine

#include <array>
#include <cstdint>
#include <string_view>

#include "game/combat/enemy_action_table.h"

namespace velmora::game {

// States of the combat-state routine.
inline constexpr std::int32_t kStateToLink = 1;
inline constexpr std::int32_t kStateCrossing = 2;  // holds no tile
inline constexpr std::int32_t kStateIdle = 3;
inline constexpr std::int32_t kStateWalkList = 4;
inline constexpr std::int32_t kStatePointAnimation = 5;
inline constexpr std::int32_t kStateRun = 6;
inline constexpr std::int32_t kStateRetreat = 7;
inline constexpr std::int32_t kStateBackOff = 8;
inline constexpr std::int32_t kStateTurnedIdle = 9;
inline constexpr std::int32_t kStateCloseAttack = 10;
inline constexpr std::int32_t kStateAfterAttack = 11;
inline constexpr std::int32_t kStateTurnRetreat = 12;
inline constexpr std::int32_t kStateSideStep = 13;
inline constexpr std::int32_t kStateWalkPoint = 14;
inline constexpr std::int32_t kStateGuard = 15;
inline constexpr std::int32_t kStateTurnedIdle2 = 28;

// What the animation of a state gives back as the attack phase.
inline constexpr std::int32_t kResultValue = 1000;  // the value passed in

// What happens instead of an animation pick.
enum class StateAnimationSpecial : std::uint8_t {
    none,
    walkOrCommand,  // flags 0x24 cleared; with a point list kind 9, else action command 1
    runCommand,     // action command requestedAction (2 when -1)
};

struct EnemyStateAnimationRow {
    std::int32_t state;
    EnemyAnimationPick pick;
    std::uint32_t site;  // draw site of an idle choice
    std::uint32_t kind;
    std::uint32_t fallbackKind;  // 0 none
    EnemyAim aim;
    StateAnimationSpecial special;
    std::int32_t result;       // kResultValue: the value passed in
    std::string_view missing;  // empty: a missing animation gives -1 silently
};

inline constexpr std::uint32_t kSiteIdleState = 0x4277AD;

inline constexpr std::array<EnemyStateAnimationRow, 14> kEnemyStateAnimations{{
        {1, EnemyAnimationPick::byKind, 0, 10, 9, EnemyAim::byClass, StateAnimationSpecial::none, 0,
         "Shooter AI: run animation not found"},
        {2, EnemyAnimationPick::byKind, 0, 10, 9, EnemyAim::byClass, StateAnimationSpecial::none, 0,
         "Shooter AI: run animation not found"},
        {3, EnemyAnimationPick::idleChoice, kSiteIdleState, 0, 0, EnemyAim::byClass, StateAnimationSpecial::none,
         kResultValue, "Shooter AI: idle animation not found"},
        {4, EnemyAnimationPick::byKind, 0, 9, 0, EnemyAim::plain, StateAnimationSpecial::walkOrCommand, 4,
         "Shooter AI: walk animation not found"},
        {5, EnemyAnimationPick::byPointId, 0, 0, 0, EnemyAim::plain, StateAnimationSpecial::none, 4, ""},
        {6, EnemyAnimationPick::none, 0, 0, 0, EnemyAim::plain, StateAnimationSpecial::runCommand, 1, ""},
        {7, EnemyAnimationPick::none, 0, 0, 0, EnemyAim::plain, StateAnimationSpecial::none, kResultValue, ""},
        {8, EnemyAnimationPick::byKind, 0, 13, 11, EnemyAim::byClass, StateAnimationSpecial::none, kResultValue,
         "Shooter AI: idle and back-off animation not found"},
        {9, EnemyAnimationPick::idleChoice, kSiteIdleState, 0, 0, EnemyAim::byClass, StateAnimationSpecial::none,
         kResultValue, "Shooter AI: idle animation not found"},
        {10, EnemyAnimationPick::byAttackId, 0, 0, 0, EnemyAim::plain, StateAnimationSpecial::none, 2,
         "Shooter AI: close attack animation not found"},
        {11, EnemyAnimationPick::byKind, 0, 23, 11, EnemyAim::plain, StateAnimationSpecial::none, 2,
         "Shooter AI: animation 0xB not found"},
        {12, EnemyAnimationPick::byKind, 0, 10, 9, EnemyAim::byClass, StateAnimationSpecial::none, kResultValue,
         "Shooter AI: animation 0xC not found"},
        {13, EnemyAnimationPick::sideStep, 0, 0, 0, EnemyAim::byClass, StateAnimationSpecial::none, kResultValue,
         "Shooter AI: animation 0xD not found"},
        {28, EnemyAnimationPick::byKind, 0, 11, 0, EnemyAim::byClass, StateAnimationSpecial::none, kResultValue,
         "Shooter AI: animation 0x1C not found"},
}};

// The row of a state; null for a state that starts nothing (result -1).
inline constexpr const EnemyStateAnimationRow* enemyStateAnimation(std::int32_t state) {
    for (const EnemyStateAnimationRow& row : kEnemyStateAnimations) {
        if (row.state == state) return &row;
    }
    return nullptr;
}

// Side step draws.
inline constexpr std::uint32_t kSiteSideStep = 0x427544;
inline constexpr std::uint32_t kSiteSideStepIdle = 0x4275B2;
inline constexpr std::uint32_t kSiteSideStepFallback = 0x4276B7;

// The running enemy that lost its target: bit 0 set idles, else it walks.
inline constexpr std::uint32_t kSiteGiveUp = 0x42722A;

// Turn draw sites of the step (a draw is made only for a 180-degree turn).
inline constexpr std::uint32_t kSiteTurnToLink = 0x425321;
inline constexpr std::uint32_t kSiteTurnWalkList = 0x425623;
inline constexpr std::uint32_t kSiteTurnRunAim = 0x425959;
inline constexpr std::uint32_t kSiteTurnRunCornered = 0x4258A4;
inline constexpr std::uint32_t kSiteTurnRunNoWay = 0x4257EB;
inline constexpr std::uint32_t kSiteTurnBackOff = 0x425C5E;
inline constexpr std::uint32_t kSiteTurnTurnedIdle = 0x425E71;
inline constexpr std::uint32_t kSiteTurnRetreat = 0x425B7F;
inline constexpr std::uint32_t kSiteTurnSideStep = 0x425D7B;
inline constexpr std::uint32_t kSiteTurnWalkPoint = 0x426073;
inline constexpr std::uint32_t kSiteTurnGuard = 0x4261F9;

// Draws of the shared turning helpers and attack choices.
inline constexpr std::uint32_t kSiteTurnAroundLeft = 0x421F37;   // d >= 160
inline constexpr std::uint32_t kSiteTurnAroundRight = 0x421E28;  // d <= -160
inline constexpr std::uint32_t kSiteAttackTie = 0x4210BC;
inline constexpr std::uint32_t kSiteSideAttackChance = 0x42491F;
inline constexpr std::uint32_t kSiteSideAttackPick = 0x424A2C;
inline constexpr std::uint32_t kSiteSideAttackSide = 0x424A4C;
inline constexpr std::uint32_t kSiteRandomBank = 0x4345BF;

}  // namespace velmora::game
