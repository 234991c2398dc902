#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/area_scene.h"
#include "vm/tag_vm.h"

namespace velmora::game {

// The scenario blocks: each ties a zone the player stands in, found again by its tag, to
// the tag context that runs the zone's three scripts. The zones' scan activates blocks
// and the scenario engine advances them once per frame.
class ScenarioBlocks {
public:
    static constexpr std::size_t kBlockCount = 16;

    // States as the engine's update finds them; the scan of the frame before set them.
    struct State {
        static constexpr std::uint16_t Free = 0;
        static constexpr std::uint16_t Entered = 1;      // no context yet
        static constexpr std::uint16_t Inside = 2;       // activated again: still inside
        static constexpr std::uint16_t Left = 3;         // not activated again
        static constexpr std::uint16_t QuietInside = 4;  // a quiet block, activated again
        static constexpr std::uint16_t QuietLeft = 5;    // a quiet block, not activated again
    };

    struct Block {
        // The context running the zone's scripts. Kept after the block is freed, so that
        // a quick return to the zone finds it again; a handle never resolves to a context
        // created later in the same pool place.
        vm::TagHandle context;
        // A copy of the zone that activated the block: the record it came from may be
        // dropped while the block lives, and the engine finds the zone again by its tag.
        formats::SceneZone zone{};
        std::uint16_t state = State::Free;
        std::int16_t zoneTag = -1;  // -1: the block is free
        std::int16_t sceneSlot = 0;
    };

    std::array<Block, kBlockCount> blocks{};
    std::int32_t count = 0;  // blocks in use

    // Marks the zone's block as visited this frame, or takes the first free block for it;
    // false (nothing changed) when every block is in use.
    bool activate(const formats::SceneZone& zone, int sceneSlot);
    // Empties every block.
    void reset();
    // Drops the context from every block that holds it; states and count stay.
    void forgetContext(vm::TagHandle context);
    // Frees a block in use (state 0, tag -1) and lowers the count, never below 0; a free
    // block stays as it is. The block keeps its context.
    void release(Block& block);
};

}  // namespace velmora::game
