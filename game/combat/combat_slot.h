#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/ani.h"
#include "formats/mpt.h"

namespace velmora::game {

// One weapon: how often it fires, how fast and how hard its projectiles fly, the object kind
// that selects it and where its ammunition is counted.
struct WeaponRow {
    float interval = 0.0f;     // ticks between shots
    float speed = 0.0f;        // inches per tick of its projectiles
    std::int32_t damage = 0;   // of each projectile
    std::int32_t kind = 0;     // the object kind that selects the row
    std::int32_t ammunition = 0;  // 1 + the entry of statistic 35 counting its shots; 0 unlimited
};

// Rows 0 to 5 are kinds 1 to 6, row 6 kind -2 (the kind-1 objects whose model name marks them
// as the other hand weapon).
inline constexpr std::size_t kWeaponRows = 7;
inline constexpr std::array<WeaponRow, kWeaponRows> kPlayerWeapons{{
    {10.0f, 124.8f, 5, 1, 0},
    {8.0f, 124.8f, 7, 2, 1},
    {2.0f, 124.8f, 5, 3, 2},
    {2.0f, 124.8f, 7, 4, 3},
    {20.0f, 124.8f, 13, 5, 4},
    {25.0f, 124.8f, 20, 6, 5},
    {5.0f, 104.0f, 6, -2, 0},
}};
inline constexpr std::array<WeaponRow, kWeaponRows> kEnemyWeapons{{
    {15.0f, 124.8f, 5, 1, 0},
    {10.0f, 124.8f, 7, 2, 1},
    {4.0f, 124.8f, 5, 3, 2},
    {4.0f, 124.8f, 7, 4, 3},
    {20.0f, 124.8f, 13, 5, 4},
    {25.0f, 124.8f, 20, 6, 5},
    {10.0f, 31.2f, 6, -2, 0},
}};

// The row of an object kind in a weapon table; -1 for a kind that selects none.
inline int weaponRowOfKind(int kind) {
    if (kind >= 1 && kind <= 6) return kind - 1;
    if (kind == -2) return 6;
    return -1;
}

// Which bones of the aimed skeleton follow the aim (1) and which the body animation (0).
inline constexpr std::array<std::int32_t, 23> kAimMaskClass13{1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1,
                                                              1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1};
inline constexpr std::array<std::int32_t, 43> kAimMaskNormal{1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1,
                                                             0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0,
                                                             0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1};

// The combat record of one character slot. Pointers point into the fight's navigation map,
// the ANI catalogue and the weapon tables; none is owned.
struct CombatSlot {
    // Values of `routine`, by ANI class.
    static constexpr std::uint32_t kRoutineClass7 = 0x47FBA0;
    static constexpr std::uint32_t kRoutineClass10 = 0x47F6F0;
    static constexpr std::uint32_t kRoutineClass13 = 0x4800C0;
    static constexpr std::uint32_t kRoutineOther = 0x424DE0;

    // Bits of `flags`.
    static constexpr std::uint32_t kUpdatedBefore = 0x1;
    static constexpr std::uint32_t kStands = 0x2;
    static constexpr std::uint32_t kCloseHit = 0x4;
    static constexpr std::uint32_t kTransition = 0x8;
    static constexpr std::uint32_t kAttackChosen = 0x10;
    static constexpr std::uint32_t kEngaged = 0x20;
    static constexpr std::uint32_t kSetUp = 0x40;
    static constexpr std::uint32_t kStruckOnce = 0x80;
    static constexpr std::uint32_t kCornered = 0x100;
    static constexpr std::uint32_t kTurning = 0x200;
    static constexpr std::uint32_t kDoorClosed = 0x400;
    static constexpr std::uint32_t kBehaviour = 0x800;
    static constexpr std::uint32_t kStruck = 0x1000;
    static constexpr std::uint32_t kBackingOff = 0x2000;
    static constexpr std::uint32_t kBoss = 0x4000;
    static constexpr std::uint32_t kCombatHold = 0x8000;
    static constexpr std::uint32_t kShotFired = 0x10000;
    static constexpr std::uint32_t kTileChanged = 0x20000;
    static constexpr std::uint32_t kAttacking = 0x40000;
    static constexpr std::uint32_t kAttackFlagsSet = 0x80000;
    static constexpr std::uint32_t kStrikeBit = 0x100000;
    static constexpr std::uint32_t kBackOffSecond = 0x200000;
    static constexpr std::uint32_t kIdleSecond = 0x600000;
    static constexpr std::uint32_t kLongRange = 0x800000;
    static constexpr std::uint32_t kNeverBacksOff = 0x1000000;
    static constexpr std::uint32_t kPausesAfterAttacks = 0x2000000;
    static constexpr std::uint32_t kZone19OnRetreat = 0x4000000;
    static constexpr std::uint32_t kDeferredAction = 0x8000000;
    static constexpr std::uint32_t kMaskedBank = 0x80000000;

    std::uint32_t routine = 0;
    const formats::MptLink* link = nullptr;
    const formats::AniAnimation* moveAnimation = nullptr;
    const formats::AniAnimation* previousAnimation = nullptr;
    const formats::AniAnimation* pendingAnimation = nullptr;
    const formats::AniClass* bankClass = nullptr;
    formats::MptPoint* pathPoint = nullptr;
    float closeRange = 0.0f;
    float sightRange = 0.0f;
    float chaseRange = 0.0f;
    float sightCosine = 0.0f;
    float waypointX = 0.0f;
    float waypointZ = 0.0f;
    float lastX = 0.0f;
    float lastZ = 0.0f;
    float groundY = 0.0f;
    float height = 0.0f;
    float travel = 0.0f;
    float doorX = 0.0f;
    float doorZ = 0.0f;
    std::int32_t aniClass = 0;
    std::int32_t aimKind = 0;
    std::int32_t idleCount = 0;
    std::int32_t health = 0;
    std::int32_t target = 0;
    std::int32_t step = 0;
    std::int32_t downhill = 0;
    std::uint32_t chosenAttack = 0;
    std::array<std::uint32_t, 4> attackOptions{};
    std::int32_t actionParam = 0;
    std::int32_t deferredParam = 0;
    std::int32_t tileX = 0;
    std::int32_t tileZ = 0;
    std::int32_t action = 0;
    std::int32_t requestedAction = 0;
    std::int32_t deferredAction = 0;
    std::int32_t state = 0;
    std::uint32_t flags = 0;
    float fireTimer = 0.0f;
    float stateTimer = 0.0f;
    float cooldown = 0.0f;
    float aimWeight = 0.0f;
    const WeaponRow* weapon = nullptr;
    float turnRate = 0.0f;
    std::int8_t layer = 0;
    std::int8_t tileType = 0;
    std::uint8_t phase = 0;
};

// The aim mask a slot's aim kind selects: the class-13 mask for kind 2, else the normal one.
inline std::span<const std::int32_t> kAimMaskFor(const CombatSlot& slot) {
    if (slot.aimKind == 2) return kAimMaskClass13;
    return kAimMaskNormal;
}

}  // namespace velmora::game
