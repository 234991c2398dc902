/*
 * Drives the scenario once per frame and answers the world's scenario hooks. run first loads a
 * pending save once no remembered context is alive. update then handles the one-off run types or,
 * for a frame, applies a requested cinematic swap, advances the blocks and runs every tag context
 * under the budget. updateBlocks walks the states the zone scan left: Entered blocks get a context
 * and entry 1, Inside blocks may take a pending action with entry 2, and Left blocks get requests
 * 3 and 4 and are released.
 */
#include "game/script/scenario_engine.h"

#include <algorithm>
#include <string>
#include <utility>

#include "game/scene/area_transition.h"
#include "game/scene/scene_slots.h"
#include "game/script/scenario_zones.h"

namespace velmora::game {

namespace {

using Block = ScenarioBlocks::Block;
using BlockState = ScenarioBlocks::State;

// Requests 1 and 2 are queued only when the zone's first or second script is non-zero; 3 and 4 go
// out together when a block is left.
constexpr std::uint8_t kRequestEntry1 = 1;
constexpr std::uint8_t kRequestEntry2 = 2;
constexpr std::uint8_t kRequestEntry3 = 3;
constexpr std::uint8_t kRequestFree = 4;

}  // namespace

// A null host falls back to defaultHost, whose answers are all false and whose operations do
// nothing. Registering as the world's hooks replaces any earlier hooks.
ScenarioEngine::ScenarioEngine(World& world, vm::TagVm& vm, SceneSlots& slots, AreaTransition& transition,
                               ScenarioZones& zones, Host* host)
    : world(world),
      vm(vm),
      slots(slots),
      transition(transition),
      zones(zones),
      host(host != nullptr ? *host : defaultHost) {
    world.hooks = this;
}

ScenarioEngine::~ScenarioEngine() {
    // Clears the hooks only when no other engine has taken them over since.
    if (world.hooks == this) world.hooks = nullptr;
}

void ScenarioEngine::fail(std::string text, int source) { errors.add(std::move(text), source); }

vm::TagContext* ScenarioEngine::contextAt(int poolSlot) {
    if (poolSlot < 0 || poolSlot >= static_cast<int>(vm::kTagPoolSize)) return nullptr;
    return vm.slot(static_cast<std::size_t>(poolSlot));
}

void ScenarioEngine::resetAreaSwitch() { vm.transition.reset(vm.host().elapsedTime()); }

int ScenarioEngine::run(int type) {
    // The save waits while the remembered context still resolves; a non-zero value in
    // setScenarioVariable clears that handle. The slot is consumed before loading, so a failed
    // load is not retried.
    if (vm.find(vm.rememberedContext) == nullptr && pendingSaveSlot != -1) {
        const std::int32_t slot = std::exchange(pendingSaveSlot, -1);
        // A save that could not be read leaves what was there: nothing to flash over.
        if (host.loadScenarioFromSave(slot)) host.startScreenFlash(kFlashColour, kFlashDuration);
    }
    // An unknown type is logged but still passed on; update returns 1 for it without doing
    // anything.
    if (type < RunType::NewScenario || type > RunType::FreeData) fail("ScenarEngine " + std::to_string(type));
    return update(type);
}

int ScenarioEngine::update(int type) {
    switch (type) {
        case RunType::NewScenario:
            host.seedScenarioStart();
            resetAreaSwitch();
            mode = Mode::Running;
            return 1;
        case RunType::Frame:
            break;
        case RunType::ScenarioStart:
            host.loadScenarioStart();
            return 1;
        case RunType::SceneSwap:
            if (mode == Mode::Dialogue) {
                host.endDialogue();
                mode = Mode::Running;
            }
            host.swapActiveScene();
            resetAreaSwitch();
            return 1;
        case RunType::FreeData:
            host.freeScenarioData();
            return 1;
        default:
            return 1;
    }

    // A cinematic asked for during the last frame is applied before the blocks run: any dialogue
    // ends, the scene swaps as for SceneSwap, and the scenario start reloads under a flash.
    if (cinematicRequested) {
        if (mode == Mode::Dialogue) {
            host.endDialogue();
            mode = Mode::Running;
        }
        host.swapActiveScene();
        resetAreaSwitch();
        cinematicRequested = false;
        host.loadScenarioStart();
        host.startScreenFlash(kFlashColour, kFlashDuration);
    }
    // The first frame only switches to Running; blocks and contexts start on the next one.
    if (mode == Mode::NotStarted) {
        mode = Mode::Running;
        return 1;
    }
    // In Dialogue mode the frame stops here, so no block or context advances while a dialogue
    // runs.
    if (mode != Mode::Running) return 1;

    updateBlocks();
    // The handle is taken before advance, and a context gone after advancing no longer resolves
    // through it, so its run is skipped.
    for (std::size_t i = 0; i < vm::kTagPoolSize; ++i) {
        vm::TagContext* context = vm.slot(i);
        if (context == nullptr) continue;
        const vm::TagHandle handle = context->handle();
        vm.advance(*context);
        context = vm.find(handle);
        if (context == nullptr) continue;
        Result<vm::TagRun> ran = vm.run(*context, vm::kTagBudget);
        if (!ran) fail(ran.error().message, static_cast<int>(i));
    }
    vm.checkActionScripts();
    Result<bool> ended = transition.endOfFrame();
    if (!ended) fail(ended.error().message);
    return 1;
}

void ScenarioEngine::updateBlocks() {
    // blocksRun counts only this frame's entry-2 requests; the fallback action below runs only
    // while it is zero.
    blocksRun = 0;
    for (std::size_t i = 0; i < ScenarioBlocks::kBlockCount; ++i) {
        Block& block = zones.blocks.blocks[i];
        if (block.zoneTag == -1) continue;
        // States cycle with the scan: enterBlock and actOnBlock leave a block Left, and the next
        // scan's activate turns it back to Inside. A block not activated in between is still Left
        // here and is released, one frame after the player left.
        switch (block.state) {
            case BlockState::Entered:
                enterBlock(i);
                break;
            case BlockState::Inside:
                actOnBlock(i);
                break;
            case BlockState::Left:
            case BlockState::QuietLeft:
                if (vm::TagContext* context = vm.find(block.context)) {
                    // Request 3 lets the context out of an area-switch wait; request 4 then
                    // frees it once it comes up.
                    vm.addParam(*context, kRequestEntry3);
                    // The handle is resolved again before request 4, so a context gone after
                    // request 3 gets nothing more.
                    if ((context = vm.find(block.context)) != nullptr) vm.addParam(*context, kRequestFree);
                }
                // The block keeps its context handle, which enterBlock finds again if the zone is
                // re-entered before the context frees itself.
                zones.blocks.release(block);
                break;
            case BlockState::QuietInside:
                // Quiet blocks are never acted on; one not activated again by the next scan is
                // released on the following update.
                block.state = BlockState::QuietLeft;
                break;
            default:
                break;
        }
    }

    // No block took the action. A player holding an object triggers the character action unless
    // shooting or with combat complete; otherwise, outside demo mode, the script at kActionAddress
    // starts in the active slot.
    if (actionRequested && blocksRun == 0) {
        if (host.playerHoldsObject()) {
            if (!host.playerShooting() && !host.playerCombatComplete()) host.triggerPersoAction();
        } else if (!host.demoMode()) {
            Result<bool> started = slots.addZone(kActionAddress, slots.activeSlot, 0);
            if (!started) fail(started.error().message);
        }
    }
    actionRequested = false;
}

void ScenarioEngine::enterBlock(std::size_t index) {
    Block& block = zones.blocks.blocks[index];
    const std::optional<ZoneRef> found = slots.findZoneByTag(block.zoneTag);

    vm::TagContext* context = vm.find(block.context);
    // The shift drops the free request: params [4, 1] with count 2 become [1, 0] with count 1.
    if (context != nullptr && context->blockKey == block.zoneTag && context->paramCount > 0 &&
        context->params[0] == kRequestFree) {
        // Back in the zone before the context freed itself: withdraw the free and keep it.
        // The requests behind it move up, as when the machine takes a request.
        const std::size_t count = std::min(static_cast<std::size_t>(context->paramCount), vm::kTagQueueSize);
        for (std::size_t i = 0; i + 1 < count; ++i) context->params[i] = context->params[i + 1];
        context->params[count - 1] = 0;
        context->paramCount = static_cast<std::int16_t>(count - 1);
    } else {
        context = nullptr;
        if (found) {
            // Table 0 names the slot's area record and table 1 its scene record; the context gets
            // that record's bytes and the zone's three scripts.
            const SceneSlots::Slot& slot = slots.slots[static_cast<std::size_t>(found->slot)];
            const std::shared_ptr<const formats::Scene> record =
                found->table == 0 ? std::shared_ptr<const formats::Scene>(slot.area) : slot.scene;
            const formats::SceneZone& zone = *found->zone;
            context = vm.createContext(static_cast<std::uint8_t>(block.sceneSlot), record->bytes, zone.scripts[0],
                                       zone.scripts[1], zone.scripts[2], record);
            if (context == nullptr) {
                fail("Scenario block: tag context pool full");
            } else {
                // blockKey ties the context to its zone tag; contextFreed and purgeContexts use it
                // to recognise block contexts.
                context->blockKey = block.zoneTag;
                block.context = context->handle();
            }
        }
    }
    // Entry 1 goes to a kept and a new context alike, but only while the zone still exists and has
    // a first script.
    if (found && context != nullptr && found->zone->scripts[0] != 0) vm.addParam(*context, kRequestEntry1);
    if (!found) fail("Scenario block: zone of tag " + std::to_string(block.zoneTag) + " no longer exists");
    // Left even when no context was made, so the block is released unless the next scan activates
    // it.
    block.state = BlockState::Left;
}

void ScenarioEngine::actOnBlock(std::size_t index) {
    Block& block = zones.blocks.blocks[index];
    // Set first, so every early return leaves the block Left.
    block.state = BlockState::Left;
    if (!actionRequested) return;
    vm::TagContext* context = vm.find(block.context);
    if (context == nullptr || context->entries[1] == 0) return;
    if (!blockMatches(*context)) return;
    ++blocksRun;
    // blockMatches runs the context's opcodes, so the handle is resolved again before entry 2 is
    // queued.
    if ((context = vm.find(block.context)) != nullptr) vm.addParam(*context, kRequestEntry2);
    // A block with a negative tag ends QuietLeft and from then on is only kept or released, never
    // acted on again.
    block.state = block.zoneTag < 0 ? BlockState::QuietLeft : BlockState::Left;
}

bool ScenarioEngine::blockMatches(vm::TagContext& context) {
    const int source = context.poolSlot;
    if (host.playerHoldsObject()) {
        Result<bool> walked = vm.resumeOpcodes(context);
        if (!walked) {
            fail(walked.error().message, source);
            return false;
        }
        // True: stopped at ReadTagSelectedObjectId; false: reached the end of the block.
        return walked.value() || host.playerShooting();
    }
    Result<bool> walked = vm.executeBlock(context);
    if (!walked) {
        fail(walked.error().message, source);
        return false;
    }
    return true;
}

bool ScenarioEngine::checkScenarioActive(int type) {
    // Only type 4, outside demo mode and dialogue and with at least one block in use, arms the
    // next updateBlocks.
    if (host.demoMode() || type != 4 || mode == Mode::Dialogue || zones.blocks.count == 0) return false;
    actionRequested = true;
    return true;
}

void ScenarioEngine::setScenarioVariable(int poolSlot, int value) {
    if (host.demoMode()) return;
    // The pending variable is consumed even when the write fails; in demo mode it stays pending
    // for a later delivery.
    if (pendingVariable != -1) {
        if (!world.state.setScenarioVariable(pendingVariable, value)) {
            fail("SetScenarioVariable: variable " + std::to_string(pendingVariable) + " outside the scenario state");
        }
        pendingVariable = -1;
    }
    vm::TagContext* context = contextAt(poolSlot);
    if (context == nullptr) return;
    context->waitState = vm::TagWaitState::Running;
    // Clearing the remembered handle lets the next run carry out a pending save load.
    if (value != 0 && vm.rememberedContext == context->handle()) vm.rememberedContext = vm::TagHandle{};
}

void ScenarioEngine::completeCameraWait(int poolSlot) {
    if (host.demoMode()) return;
    vm::TagContext* context = contextAt(poolSlot);
    if (context != nullptr && context->waitState == vm::TagWaitState::Camera) {
        context->waitState = vm::TagWaitState::Running;
    }
}

void ScenarioEngine::loadPersoAnimBank() {
    if (!host.demoMode()) {
        for (std::size_t i = 0; i < vm::kTagPoolSize; ++i) {
            vm::TagContext* context = vm.slot(i);
            // Only the first duel-waiting context by pool slot resumes; the bank reloads even in
            // demo mode.
            if (context == nullptr || context->waitState != vm::TagWaitState::Duel) continue;
            context->waitState = vm::TagWaitState::Running;
            break;
        }
    }
    host.loadPersoAnimBank();
}

void ScenarioEngine::endDialogue() {
    host.endDialogue();
    mode = Mode::Running;
}

void ScenarioEngine::zonesChanged() {
    // The purge runs even after a failed rebuild, since it looks zones up in the slots, not in the
    // grid.
    if (!zones.rebuild(slots, world.state)) fail("AddSceneZonesToCollision: cant add zone !");
    zones.purgeContexts(slots, vm);
}

void ScenarioEngine::contextFreed(const vm::TagContext& context) {
    // Only block contexts carry a blockKey; dropping their handle keeps enterBlock from trying to
    // reuse them.
    if (context.blockKey != -1) zones.blocks.forgetContext(context.handle());
}

void ScenarioEngine::startDialogue(int dialogue) {
    mode = Mode::Dialogue;
    host.loadDialogue(dialogue);
}

// Deferred: the swap runs at the start of the next Frame update.
void ScenarioEngine::startCinematicScene() { cinematicRequested = true; }

}  // namespace velmora::game
