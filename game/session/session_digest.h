#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::game {

class GameSession;

// A fingerprint of the game state after one step, for checking that the same input gives
// the same game: the random generator, the active area and the player's placement as they
// stand (floats by their bits, so that any change of rounding shows), the player's mode,
// and one FNV-1a hash each over every character's placement, over the scenario state, over
// the message, its voice and the still picture on screen, over the head-up display's state
// (its particles draw from the game's generator), over the duel, over the open interface
// screens and over the crowd.
// The first six fields are the ones a recording keeps per step; the others widen the check
// for the tests. Comparing two sequences names the first step and field that differ.
struct SessionDigest {
    std::uint32_t randomState = 0;
    std::int32_t area = -1;
    std::uint32_t playerX = 0;  // float bits; 0 with no player
    std::uint32_t playerY = 0;
    std::uint32_t playerZ = 0;
    std::uint32_t playerYaw = 0;
    std::int32_t playerMode = -1;
    std::uint32_t characters = 0;  // slot, id, state, modes, position, velocity and angles of each character
    std::uint32_t scenario = 0;    // the scenario state's bytes (variables, flags, areas, zones, ...)
    std::uint32_t textState = 0;   // the message on screen, its voice and the still picture
    std::uint32_t hud = 0;         // gauge particles, the active gauge, timing, phase and panel values
    std::uint32_t duel = 0;        // the duel's fighters, finisher, record, replay and camera rig
    std::uint32_t screens = 0;     // the open screens, their pages and timers, the pause flag, the options screen
    std::uint32_t crowd = 0;       // the crowd's path choices, each passer's place, motion and animation, the traffic and the vehicle
    // Shooting mode: whether it runs, the pending log code, each set-up combat slot's health,
    // flags, state and tile, and each projectile in flight.
    std::uint32_t combat = 0;

    static constexpr std::size_t kFieldCount = 15;
    static constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
        "random state", "area", "player x", "player y", "player z", "player yaw", "player mode", "characters",
        "scenario state", "text", "hud", "duel", "screens", "crowd", "combat"};

    std::array<std::uint32_t, kFieldCount> values() const;
    bool operator==(const SessionDigest&) const = default;

    // One line of text: the fields in order, in hexadecimal, separated by spaces.
    std::string text() const;
    // The reverse of text(); nothing for a line that is not one.
    static std::optional<SessionDigest> parse(std::string_view line);
};

// The digest of the session as it stands.
SessionDigest digestSession(const GameSession& session);

// Where two digest sequences first part: the step (index in the sequences) and the field's
// name; a sequence that ends early differs at its end with the field "length".
struct DigestDifference {
    std::size_t step = 0;
    std::string field;
};
std::optional<DigestDifference> firstDifference(std::span<const SessionDigest> a, std::span<const SessionDigest> b);

}  // namespace velmora::game
