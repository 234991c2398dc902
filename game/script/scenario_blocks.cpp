/*
 * Keeps the fixed set of scenario blocks. activate either marks a zone's block as still visited,
 * turning Left into Inside and QuietLeft into QuietInside, or claims the first free block for a
 * new tag. release and reset free blocks and keep count in step, while forgetContext only drops a
 * handle.
 */
#include "game/script/scenario_blocks.h"

namespace velmora::game {

bool ScenarioBlocks::activate(const formats::SceneZone& zone, int sceneSlot) {
    for (Block& block : blocks) {
        if (block.zoneTag != zone.tag) continue;
        if (block.state == State::QuietLeft) {
            block.state = State::QuietInside;
        } else if (block.state == State::Left) {
            block.state = State::Inside;
        }
        return true;
    }
    // Reached only when no block holds the tag, so activate never gives one tag two blocks.
    for (Block& block : blocks) {
        if (block.zoneTag != -1) continue;
        block.zoneTag = zone.tag;
        block.state = State::Entered;
        block.zone = zone;
        block.sceneSlot = static_cast<std::int16_t>(sceneSlot);
        ++count;
        return true;
    }
    return false;
}

void ScenarioBlocks::reset() {
    for (Block& block : blocks) {
        block.context = vm::TagHandle{};
        block.state = State::Free;
        block.zoneTag = -1;
    }
    count = 0;
}

void ScenarioBlocks::forgetContext(vm::TagHandle context) {
    if (context.empty()) return;
    for (Block& block : blocks) {
        if (block.context == context) block.context = vm::TagHandle{};
    }
}

void ScenarioBlocks::release(Block& block) {
    // A free block still holding its last context is not counted: releasing it again
    // must not take a place off the blocks in use.
    if (block.zoneTag == -1) return;
    block.state = State::Free;
    block.zoneTag = -1;
    if (count > 0) --count;
}

}  // namespace velmora::game
