#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "core/rotation.h"
#include "formats/ctl.h"
#include "formats/three_do.h"
#include "game/characters/animation_state.h"
#include "game/characters/character_control.h"
#include "game/characters/control_host.h"

namespace velmora::game {

inline constexpr std::int32_t kPersoSlotCount = 100;
inline constexpr std::size_t kPartCount = 17;
inline constexpr std::size_t kFireNodeCount = 4;

// Body-part node names, matched as substrings of the model's node names.
inline constexpr std::array<std::string_view, kPartCount> kPartNames{
    "Visage", "Tete",    "Buste",   "Epauleg", "Brasd",   "Brasg",   "Avantd", "Avantg", "Maing",
    "Maind",  "Cuisseg", "Cuissed", "Jambeg",  "Jambed",  "Piedg",   "Piedd",  "Ventre",
};
inline constexpr std::size_t kHeadPart = 1;  // "Tete"
inline constexpr std::size_t kHandPart = 8;  // "Maing": held objects hang under it

// Values of Perso::state.
inline constexpr std::uint8_t kPersoFree = 0;
inline constexpr std::uint8_t kPersoLoaded = 1;    // model and nodes, not linked into the scene
inline constexpr std::uint8_t kPersoAttached = 2;  // linked into the scene and updated

// The largest finite float: no floor height seen yet.
inline constexpr float kNoHeight = 3.4028235e38f;

// One character slot: its model and the nodes the model occupies in one of the two scene
// entries, its mode, placement and motion, head and look state, collision bodies, the
// scene-script object that may drive it, its move graph with the walker and animation
// player that play it, and its timers. Move-only; a default-constructed record is an
// empty slot.
struct Perso {
    // Where a model's nodes are in one scene entry's node tree.
    struct NodeCache {
        std::int32_t modelScene = -1;
        std::int32_t rootNode = -1;
        std::array<std::int32_t, kPartCount> partNodes;
        std::array<std::int32_t, kFireNodeCount> fireNodes;

        NodeCache() {
            partNodes.fill(-1);
            fireNodes.fill(-1);
        }
    };

    std::int16_t id = -1;
    std::shared_ptr<const formats::ThreeDoModel> model;
    std::int32_t entry = -1;
    std::int32_t modelScene = -1;
    std::int32_t rootNode = -1;
    std::array<std::int32_t, kPartCount> partNodes;
    std::array<std::int32_t, kFireNodeCount> fireNodes;
    std::array<std::array<float, 3>, kFireNodeCount> fireDirections{};
    std::array<NodeCache, 2> nodeCache;
    std::int32_t targetEntry = -1;  // -1: the head entry
    std::uint8_t state = kPersoFree;
    std::uint8_t onScreen = 0;
    std::int32_t mode = 0;
    std::int32_t savedMode = 0;
    std::array<float, 3> previousPosition{};
    std::array<float, 3> position{};
    std::array<float, 3> velocity{};  // x and z inches per tick, y inches per second
    float gravity = 0.0f;
    float floorOffset = 0.0f;
    float lastFloorHeight = 0.0f;
    float floorHeight = 0.0f;
    float ceilingGap = 0.0f;
    float sphereMinY = 0.0f;
    float sphereMaxY = 0.0f;
    float fallDistance = 0.0f;
    float maxDrop = 0.0f;
    float pitch = 0.0f;
    float heading = 0.0f;
    float roll = 0.0f;
    float scriptEndHeading = 0.0f;
    float headYaw = 0.0f;
    float headPitch = 0.0f;
    float headRoll = 0.0f;
    float reachYaw = 0.0f;
    float reachPitch = 0.0f;
    std::array<float, 9> orientation = kIdentity3;
    std::array<float, 9> headMatrix = kIdentity3;
    std::optional<std::array<float, 9>> overrideOrientation;
    // The slot's own number once a walker was started for it; -1 none. The duel's AI
    // state of the character.
    std::int32_t controlSlot = -1;
    std::int32_t lookTarget = -1;
    std::int16_t zoneOwner = -1;
    std::int16_t fightIndex = -1;
    std::int16_t bodyIndex = -1;
    std::int16_t staticBodyIndex = -1;
    std::int16_t renderIndex = -1;
    std::uint32_t flags = 0;
    std::uint8_t airState = 0;
    std::uint8_t freeHeadLook = 0;
    std::uint8_t reorient = 0;
    std::uint8_t inZone = 0;
    // The scene object held, -1 for none. "Holds an object" is read as 0 or more, not as
    // "not -1": an index that went negative some other way must never reach the object slots.
    std::int32_t heldObject = -1;
    std::int32_t scriptArea = -1;
    std::int32_t scriptObject = -1;
    std::int32_t pendingScriptArea = -1;
    std::int32_t pendingScriptObject = -1;
    std::array<float, 4> timers{};
    // The character's camera kind; 0 the adventure camera. Reset when a motion graph is
    // loaded for the character.
    std::int16_t cameraKind = 0;
    // Released in the reverse order: animation player, walker, control host, move graph,
    // model.
    std::shared_ptr<const formats::CtlFile> moveGraph;
    std::unique_ptr<ControlHost> controlHost;
    std::unique_ptr<CharacterControl> control;
    std::unique_ptr<AnimationState> animation;

    Perso() {
        partNodes.fill(-1);
        fireNodes.fill(-1);
    }
    Perso(Perso&&) noexcept = default;
    // The destination's previous objects go in the order a destroyed slot releases them
    // (a member-wise assignment would drop the model before the animation player that
    // points into it).
    Perso& operator=(Perso&& other) noexcept {
        if (this != &other) {
            std::destroy_at(this);
            std::construct_at(this, std::move(other));
        }
        return *this;
    }
    ~Perso() = default;
    Perso(const Perso&) = delete;
    Perso& operator=(const Perso&) = delete;

    // The orientation that poses are written with: the override when one is set.
    const std::array<float, 9>& activeOrientation() const {
        return overrideOrientation ? *overrideOrientation : orientation;
    }
};

}  // namespace velmora::game
