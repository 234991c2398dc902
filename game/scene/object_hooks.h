#pragma once

#include <cstdint>

namespace velmora::game {

// The object side of the area loader: the scene graph tells the scene objects when the
// object placements of an area or linked scene are to be placed or removed. Implemented by
// the scene objects.
class ObjectHooks {
public:
    ObjectHooks() = default;
    ObjectHooks(const ObjectHooks&) = delete;
    ObjectHooks& operator=(const ObjectHooks&) = delete;
    virtual ~ObjectHooks() = default;

    // Places the objects of the linked scene `scene` (-1 none) and, with `withArea`, of the
    // area into the area's entry.
    virtual void loadObjects(std::uint32_t area, std::int32_t scene, bool withArea) = 0;
    // Places the objects of scene slot `slot`'s area and linked scene.
    virtual void loadSlot(std::int32_t slot, std::uint32_t area) = 0;
    // Removes the objects of the scene and, with `withArea`, of the area.
    virtual void unloadObjects(std::uint32_t area, std::int32_t scene, bool withArea) = 0;
};

}  // namespace velmora::game
