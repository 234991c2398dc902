#pragma once

// The class-10 enemy's fixed behaviour: the sequences of behaviour codes it runs by health,
// what each behaviour type enters, and where its ripostes draw.
//
// Index
//   kSequenceHigh / kSequenceMid / kSequenceLow   code sequences by health
//   behaviourTypeOfCode                            code 16..27 -> behaviour type
//   kBehaviourEntries                              one row per behaviour type 0..11
//   kRiposteSites / riposteThreshold               riposte draws by state and phase
//   kEdgeZones                                     zones for touching the player by layer edge

#include <array>
#include <cstdint>
#include <span>

namespace velmora::game {

// One step of a behaviour sequence: the code entered and how many times in a row.
struct BehaviourStep {
    std::int32_t code;
    std::int32_t repetitions;
};

// Each sequence ends with (0, 1).
inline constexpr std::array<BehaviourStep, 14> kSequenceHigh{{
        {23, 1}, {23, 1}, {24, 2}, {20, 2}, {24, 2}, {23, 1}, {20, 1},  //
        {23, 1}, {22, 1}, {18, 1}, {16, 2}, {17, 1}, {19, 1}, {0, 1},   //
}};
inline constexpr std::array<BehaviourStep, 10> kSequenceMid{{
        {24, 5}, {23, 2}, {20, 5}, {23, 2}, {22, 1}, {18, 1}, {16, 2}, {17, 1}, {19, 1}, {0, 1},
}};
inline constexpr std::array<BehaviourStep, 13> kSequenceLow{{
        {24, 5}, {23, 3}, {24, 5}, {23, 3}, {20, 5}, {24, 5}, {23, 3},  //
        {22, 1}, {18, 1}, {16, 2}, {17, 1}, {19, 1}, {0, 1},             //
}};

// Health phases of the class-10 enemy and the sequence each runs.
inline constexpr std::int32_t kPhaseHigh = 0;  // health above 100
inline constexpr std::int32_t kPhaseMid = 1;   // 51..100
inline constexpr std::int32_t kPhaseLow = 2;   // 50 or less

inline constexpr std::int32_t behaviourPhaseOf(std::int32_t health) {
    return health > 100 ? kPhaseHigh : (health > 50 ? kPhaseMid : kPhaseLow);
}

inline constexpr std::span<const BehaviourStep> behaviourSequence(std::int32_t phase) {
    if (phase == kPhaseMid) return kSequenceMid;
    if (phase == kPhaseLow) return kSequenceLow;
    return kSequenceHigh;
}

// Codes 16 to 27 in order; any other code is type 0.
inline constexpr std::array<std::int32_t, 12> kBehaviourTypeByCode{11, 0, 1, 2, 5, 6, 9, 3, 4, 7, 8, 10};

inline constexpr std::int32_t behaviourTypeOfCode(std::int32_t code) {
    return code >= 16 && code <= 27 ? kBehaviourTypeByCode[static_cast<std::size_t>(code - 16)] : 0;
}

// How a behaviour type picks the animation it starts with.
enum class BehaviourAnimation : std::uint8_t {
    unchanged,  // the current animation plays on
    byKind,     // a random class animation of the kind
    byId,       // the first class animation with the id
};

// What flag 0x800 (a flying or special behaviour) becomes.
enum class FlyingFlag : std::uint8_t { set, cleared, unchanged };

// What timer a behaviour type starts.
enum class BehaviourTimer : std::uint8_t {
    none,
    fireTimerClassTime,  // fireTimer = the class's timing value (0 without class)
    hoverDraw,           // stateTimer = (draw & 31) + 30
};

inline constexpr std::uint32_t kSiteHoverTime = 0x47E4F6;

struct BehaviourEntry {
    std::int32_t state;
    BehaviourAnimation animation;
    std::uint32_t value;  // the kind or the id
    FlyingFlag flying;
    BehaviourTimer timer;
};

// Indexed by behaviour type.
inline constexpr std::array<BehaviourEntry, 12> kBehaviourEntries{{
        {17, BehaviourAnimation::unchanged, 0, FlyingFlag::set, BehaviourTimer::none},                  // 0 descend
        {18, BehaviourAnimation::unchanged, 0, FlyingFlag::set, BehaviourTimer::none},                  // 1 ascend
        {19, BehaviourAnimation::byKind, 17, FlyingFlag::set, BehaviourTimer::none},                    // 2
        {23, BehaviourAnimation::byKind, 19, FlyingFlag::set, BehaviourTimer::fireTimerClassTime},      // 3 shoot
        {24, BehaviourAnimation::byKind, 11, FlyingFlag::cleared, BehaviourTimer::fireTimerClassTime},  // 4 strafe
        {20, BehaviourAnimation::byKind, 11, FlyingFlag::cleared, BehaviourTimer::none},                // 5
        {21, BehaviourAnimation::byKind, 18, FlyingFlag::set, BehaviourTimer::none},                    // 6
        {25, BehaviourAnimation::byId, 1, FlyingFlag::set, BehaviourTimer::none},                       // 7 touch
        {26, BehaviourAnimation::byId, 9, FlyingFlag::set, BehaviourTimer::none},                       // 8 strike
        {22, BehaviourAnimation::byKind, 18, FlyingFlag::set, BehaviourTimer::none},                    // 9
        {27, BehaviourAnimation::byId, 6, FlyingFlag::set, BehaviourTimer::none},                       // 10
        {16, BehaviourAnimation::unchanged, 0, FlyingFlag::unchanged, BehaviourTimer::hoverDraw},       // 11 hover
}};

// The behaviour types a riposte enters: the touch that sends the player away, or the strike.
inline constexpr std::int32_t kBehaviourTouch = 7;
inline constexpr std::int32_t kBehaviourStrike = 8;
inline constexpr std::int32_t kBehaviourAfterTouch = 10;

// Riposte draw sites by behaviour state; 0 for states that never riposte.
inline constexpr std::uint32_t riposteSite(std::int32_t state) {
    switch (state) {
        case 19: return 0x47EB15;
        case 20: return 0x47F1E7;
        case 23: return 0x47F021;
        case 24: return 0x47EE3D;
        default: return 0;
    }
}

// A riposte is a touch when the threshold is below the draw modulo 100, else a strike: in
// phase 0 it is therefore always a strike.
inline constexpr std::int32_t riposteThreshold(std::int32_t phase) {
    return phase == kPhaseMid ? 70 : (phase == kPhaseLow ? 40 : 100);
}

inline constexpr std::uint32_t kSiteStrafeShot = 0x47EDAA;

// Scenario zones for touching the player near the layer's low-x, high-x, low-z and high-z
// edge.
inline constexpr std::array<std::int32_t, 4> kEdgeZones{7, 6, 8, 5};

}  // namespace velmora::game
