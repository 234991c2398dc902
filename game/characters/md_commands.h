#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::game {

class CharacterHost;
class PersoSystem;
struct CharacterGlobals;
struct Perso;
struct PlayerController;

// An MD command: its row number in the command table, 0 to 65.
using Md = std::uint32_t;

inline constexpr std::size_t kMdCommandCount = 66;

// The command names, one per code.
const std::array<std::string_view, kMdCommandCount>& mdMessageTable();

// The state the MD commands share.
struct MdState {
    std::int32_t jumpState = 0;  // 1 after a jump start, 0 after its landing
    std::array<float, 3> jumpStart{};
    std::array<float, 3> jumpVelocity{};
    std::uint32_t jumpFrames = 0;
    float shortJump = 98.425194f;   // 2.5 m
    float longJump = 137.795273f;   // 3.5 m
    float lowFall = 59.055119f;     // 1.5 m
    std::int32_t runCount = 0;
    std::int32_t walkCount = 0;
    std::int32_t idleMove = 0;
    std::int32_t idleCount = 0;
    std::int32_t approach = -1;         // -1 none
    std::int32_t approachObject = -1;
    std::int32_t nearestObject = -1;
    std::int32_t motionScaled = 0;
    float motionScale = 0.0f;
    float lastObjectDistance = 0.0f;
    std::uint8_t mouseFlushPending = 0;
    std::uint8_t shootRequest = 0;
};

// The player's MD commands queued by its walker for the player's next step.
struct MdQueue {
    static constexpr std::size_t kCapacity = 10;

    std::vector<std::uint32_t> codes;

    MdQueue() { codes.reserve(kCapacity); }

    // The code whose name equals the first 8 characters of `name` (all of it when
    // shorter), the first row winning; -1 when none.
    static int find(std::string_view name);
    // Queues the command of that name for the player; false for an empty name or "none",
    // a full queue, a character other than the player, or an unknown name.
    bool queue(const Perso* character, const Perso* player, const std::string& name);
};

// What the MD commands act on during one player step.
struct MdContext {
    PersoSystem& persoSystem;
    CharacterHost& host;
    CharacterGlobals& globals;
    PlayerController& controller;
    MdState& state;
};

// Runs one MD command for the player; a code above 65 does nothing.
void runMdHandler(Md code, MdContext& context, Perso& player);

// Hands the camera back from the object close-up (mode 1) to the character camera.
void releaseObjectCamera(MdContext& context);

// Sets up a jump of `distance` inches along the player's facing, lasting the frame count
// that the current move carries. A move without a frame count (none, or the shooting
// marker -1) starts no jump: the jump parameters stay as they were and the jump is not
// armed for MDJUMP01.
void jumpStart(MdState& state, Perso& player, float distance);

}  // namespace velmora::game
