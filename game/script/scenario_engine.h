#pragma once

#include <cstdint>
#include <string>

#include "game/script/world.h"
#include "vm/tag_error_log.h"
#include "vm/tag_vm.h"

namespace velmora::game {

class SceneSlots;
class AreaTransition;
class ScenarioZones;

// Runs the scenario once per frame: a pending saved-game load, a requested scene swap, the
// scenario blocks the player's zones started, every tag context under the instruction
// budget, and the end of the area transition's frame. As the world's scenario hooks it
// starts dialogues and cinematic scenes for the scripts; the game releases waiting
// contexts through it.
class ScenarioEngine : public World::ScenarioHooks {
public:
    // The engine's way to the game. The first four answers default to false, the other
    // operations to nothing.
    class Host {
    public:
        virtual ~Host() = default;
        // While true, camera and duel waits are not released and values not delivered.
        virtual bool demoMode() { return false; }
        virtual bool playerHoldsObject() { return false; }
        virtual bool playerShooting() { return false; }
        virtual bool playerCombatComplete() { return false; }
        // Carry out the player's pending action (the character bank move).
        virtual void triggerPersoAction() {}
        virtual void startScreenFlash(std::uint32_t colour, int duration) { (void)colour, (void)duration; }
        // Prepare a new scenario.
        virtual void seedScenarioStart() {}
        // Reload the scenario start.
        virtual void loadScenarioStart() {}
        // Stop the running dialogue.
        virtual void endDialogue() {}
        virtual void loadDialogue(int dialogue) { (void)dialogue; }
        virtual void swapActiveScene() {}
        virtual void freeScenarioData() {}
        // Reload the player's animation bank.
        virtual void loadPersoAnimBank() {}
        // True when the saved game of the slot is now the one running; a host that loads
        // nothing answers false.
        virtual bool loadScenarioFromSave(int slot) {
            (void)slot;
            return false;
        }
    };

    // Values of `mode`.
    struct Mode {
        static constexpr std::int32_t NotStarted = 0;
        static constexpr std::int32_t Running = 1;
        static constexpr std::int32_t Dialogue = 3;
    };

    // Types of `run`.
    struct RunType {
        static constexpr int NewScenario = 0;
        static constexpr int Frame = 1;
        static constexpr int ScenarioStart = 2;
        static constexpr int SceneSwap = 3;
        static constexpr int FreeData = 4;
    };

    // The scene address whose script runs when the player asks for an action that no
    // block takes.
    static constexpr int kActionAddress = 26;
    static constexpr std::uint32_t kFlashColour = 0xFFFFFF;
    static constexpr int kFlashDuration = 15;

    // The scenario mode (the hooks' scenarioMode() answers it).
    std::int32_t mode = Mode::NotStarted;
    // The player asked for an action while blocks were in use; cleared by updateBlocks.
    bool actionRequested = false;
    // A script asked for a cinematic scene.
    bool cinematicRequested = false;
    // Save slot to load at the next run, -1 none.
    std::int32_t pendingSaveSlot = -1;
    // Scenario variable that receives the next delivered value, -1 none.
    std::int32_t pendingVariable = -1;
    // Blocks whose entry 2 was queued in this frame's updateBlocks.
    std::int32_t blocksRun = 0;
    World& world;
    vm::TagVm& vm;
    SceneSlots& slots;
    AreaTransition& transition;
    ScenarioZones& zones;
    Host defaultHost;
    Host& host;
    // Every failure met, in order. A context that fails the same way frame after frame is
    // counted on its first entry (the source is its pool slot) instead of stored again.
    vm::TagErrorLog errors;

    ScenarioEngine(World& world, vm::TagVm& vm, SceneSlots& slots, AreaTransition& transition, ScenarioZones& zones,
                   Host* host);
    ~ScenarioEngine() override;
    ScenarioEngine(const ScenarioEngine&) = delete;
    ScenarioEngine& operator=(const ScenarioEngine&) = delete;

    // Carries out a pending saved-game load (its screen flash only once the game was
    // loaded), then update(type).
    int run(int type);
    // 1 for every type.
    int update(int type);
    // Delivers a value to a waiting context: the pending scenario variable receives it and
    // the context at `poolSlot` runs again.
    void setScenarioVariable(int poolSlot, int value);
    // Rebuilds the zones and frees the contexts of zones that vanished.
    void zonesChanged();
    // The player asks for an action (type 4); true when blocks will see it.
    bool checkScenarioActive(int type);
    // A camera transition ended: the context at `poolSlot` waiting for it runs again.
    void completeCameraWait(int poolSlot);
    // Releases a duel wait and reloads the player's animation bank.
    void loadPersoAnimBank();
    // Ends the running dialogue.
    void endDialogue();
    void fail(std::string text, int source = -1);

    // World::ScenarioHooks.
    int scenarioMode() override { return mode; }
    void contextFreed(const vm::TagContext& context) override;
    void startDialogue(int dialogue) override;
    void startCinematicScene() override;

private:
    void updateBlocks();
    void resetAreaSwitch();
    void enterBlock(std::size_t index);
    void actOnBlock(std::size_t index);
    bool blockMatches(vm::TagContext& context);
    // The context of a pool slot 0 to 31, null for any other slot or an empty place.
    vm::TagContext* contextAt(int poolSlot);
};

}  // namespace velmora::game
