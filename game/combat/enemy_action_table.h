#pragma once

// The action commands of an ordinary enemy: what each of the eleven commands starts, which
// state it enters, which flags it changes and what it reports when its animation is
// missing. One row per command, 0 to 10.

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora::game {

// How an action or a state picks its animation.
enum class EnemyAnimationPick : std::uint8_t {
    none,        // no animation
    idleChoice,  // the idle choice (kind 11 or 25) drawn at `site`
    byKind,      // random of `kind`, else random of `fallbackKind` when that is not 0
    byAttackId,  // the class animation with id `chosenAttack`
    byPointId,   // the class animation named by the point list's entry `step`
    sideStep,    // the side step of state 13
};

// Whether the upper body aims while the animation plays.
enum class EnemyAim : std::uint8_t {
    byClass,  // aimed when the class's aim flag is set
    plain,    // never aimed
};

// What else a command does.
enum class ActionExtra : std::uint8_t {
    none,
    walkPointList,  // pathPoint = point list (param & 255) at the slot's tile; step 0; waypoint
    runTimer,       // stateTimer = statistic 31 x 30
    retreatTimer,   // downhill 0; stateTimer = statistic 23 x 30
    turnAndRetreat, // stateTimer = statistic 25 x 30; heading + 180; downhill 0
};

inline constexpr std::int32_t kActionIsCommand = -2;  // the action field takes the command
inline constexpr std::int32_t kStateUnchanged = -1;

struct EnemyActionRow {
    EnemyAnimationPick pick;
    std::uint32_t site;  // idle choice draw site
    std::uint32_t kind;
    std::uint32_t fallbackKind;  // 0 none
    std::int32_t actionField;    // kActionIsCommand: the command itself
    std::int32_t state;          // kStateUnchanged: left alone
    std::uint32_t clearFlags;
    std::uint32_t setFlags;
    EnemyAim aim;
    ActionExtra extra;
    std::string_view missing;  // appended when the animation is missing
};

inline constexpr std::uint32_t kSiteIdleAction = 0x423300;
inline constexpr std::uint32_t kSiteIdleStanding = 0x423792;

inline constexpr std::array<EnemyActionRow, 11> kEnemyActions{{
        // 0 idle
        {EnemyAnimationPick::idleChoice, kSiteIdleAction, 0, 0, 0, 3, 0x22, 0, EnemyAim::byClass, ActionExtra::none,
         "PersoCombatAction: idle animation not found"},
        // 1 walk a point list
        {EnemyAnimationPick::byKind, 0, 9, 0, 1, 4, 0x2, 0, EnemyAim::plain, ActionExtra::walkPointList,
         "PersoCombatAction: walk animation not found"},
        // 2 run
        {EnemyAnimationPick::byKind, 0, 10, 9, kActionIsCommand, 6, 0x2, 0x20, EnemyAim::byClass,
         ActionExtra::runTimer, "PersoCombatAction: run animation not found"},
        // 3 run
        {EnemyAnimationPick::byKind, 0, 10, 9, kActionIsCommand, 6, 0x2, 0x20, EnemyAim::byClass,
         ActionExtra::runTimer, "PersoCombatAction: run animation not found"},
        // 4 retreat
        {EnemyAnimationPick::byKind, 0, 10, 9, 4, 7, 0x2, 0, EnemyAim::byClass, ActionExtra::retreatTimer,
         "PersoCombatAction: retreat animation not found"},
        // 5 idle standing
        {EnemyAnimationPick::idleChoice, kSiteIdleStanding, 0, 0, 5, 3, 0, 0x2, EnemyAim::plain, ActionExtra::none,
         "PersoCombatAction: idle animation (5) not found"},
        // 6 stand
        {EnemyAnimationPick::byKind, 0, 10, 9, 6, kStateUnchanged, 0, 0x2, EnemyAim::plain, ActionExtra::none,
         "PersoCombatAction: animation (6) not found"},
        // 7 animation
        {EnemyAnimationPick::byKind, 0, 10, 9, 7, 14, 0x2, 0, EnemyAim::plain, ActionExtra::none,
         "PersoCombatAction: animation (7) not found"},
        // 8 back off
        {EnemyAnimationPick::byKind, 0, 11, 0, 8, 15, 0x2, 0x2000, EnemyAim::plain, ActionExtra::none,
         "PersoCombatAction: animation (8) not found"},
        // 9 turn and retreat
        {EnemyAnimationPick::byKind, 0, 10, 9, 9, 7, 0x2, 0, EnemyAim::byClass, ActionExtra::turnAndRetreat,
         "PersoCombatAction: animation (9) not found"},
        // 10 back off, second kind
        {EnemyAnimationPick::byKind, 0, 25, 0, 8, 15, 0x2, 0x202000, EnemyAim::plain, ActionExtra::none,
         "PersoCombatAction: animation (10) not found"},
}};

}  // namespace velmora::game
