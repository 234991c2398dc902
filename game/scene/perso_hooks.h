#pragma once

#include <cstdint>

namespace velmora::game {

// The character side of the area loader: the scene graph tells the character system when
// the characters of an area or linked scene are to be placed or removed, and when a scene
// entry's node tree is about to go. Implemented by the character system.
class PersoHooks {
public:
    PersoHooks() = default;
    PersoHooks(const PersoHooks&) = delete;
    PersoHooks& operator=(const PersoHooks&) = delete;
    virtual ~PersoHooks() = default;

    // Places the characters of the linked scene `scene` (-1 none) and, with `withArea`, of
    // the area into the area's entry.
    virtual void instantiate(std::uint32_t area, std::int32_t scene, bool withArea) = 0;
    // Places the characters of scene slot `slot`'s area and linked scene.
    virtual void instantiateSlot(std::int32_t slot, std::uint32_t area) = 0;
    // Removes the characters of the scene and, with `withArea`, of the area.
    virtual void unloadScene(std::uint32_t area, std::int32_t scene, bool withArea) = 0;
    // The entry's node tree is about to be discarded: no character may keep a node of it.
    virtual void entryFreed(std::int32_t entry) = 0;
};

}  // namespace velmora::game
