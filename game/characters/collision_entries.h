#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "formats/three_do.h"

namespace velmora::game {

// The bodies that push each other apart: characters (id = slot + 1, static), passers-by
// and traffic (dynamic, ids from 0x10000). One or more movers (the player) are resolved
// against all other bodies each step. The table is sized once and never grows: a body that
// finds it full simply does not collide.
class CollisionEntries {
public:
    static constexpr std::uint32_t kDynamic = 0x1;
    static constexpr std::uint32_t kPushed = 0x2;

    struct Entry {
        std::int32_t id = 0;  // 0 = free
        std::uint32_t flags = 0;
        std::array<float, 3> position{};
    };

    // A body's shape for one resolution, filled by the caller's lookup.
    struct Body {
        float radius = 0.0f;
        const std::array<float, 9>* orientation = nullptr;
        const formats::ThreeDoModel* model = nullptr;  // its touch spheres are the shape
    };

    // Fills the body of an id (dynamic or not); false when it has no shape now.
    using Lookup = std::function<bool(std::int32_t id, bool dynamic, Body& body)>;

    std::vector<Entry> entries;
    std::vector<std::int32_t> movers;  // body ids; 0 = free slot
    std::int32_t used = 0;
    std::int32_t lastPusher = 0;

    explicit CollisionEntries(std::size_t entryCount = 320, std::size_t moverCount = 8);

    // Id 0 marks a free entry and is refused (-1) by both.
    std::int32_t addStatic(std::int32_t id, const std::array<float, 3>& position);
    std::int32_t addDynamic(std::int32_t id);
    void remove(std::int32_t id);
    void setPosition(std::int32_t index, const std::array<float, 3>& position);
    bool pushed(std::int32_t index) const;
    std::int32_t addObject(std::int32_t id);
    void removeObject(std::int32_t slot);

    // Pushes the body of mover slot `slot` at `position` out of every other body; the summed
    // horizontal push goes to `push` (zero when the mover has no shape). Slot -1 returns at
    // once and leaves `push` alone. Each entry's pushed bit tells whether it pushed.
    void resolve(std::int32_t slot, const std::array<float, 3>& position, const Lookup& lookup,
                 std::array<float, 3>& push);
    // Against a static body: every pair of touch spheres placed and turned; true when any
    // pair overlapped.
    bool resolveSphere(const Body& mover, const Body& other, const Entry& entry, const std::array<float, 3>& position,
                       std::array<float, 3>& push);
    // Against a dynamic body: an ellipse around its position, twice as long along its
    // facing as across; the mover gets a quarter of each correction.
    bool resolveCapsule(const Body& mover, const Body& other, const Entry& entry, const std::array<float, 3>& position,
                        std::array<float, 3>& push);
};

}  // namespace velmora::game
