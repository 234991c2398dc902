#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "core/game_random.h"
#include "core/result.h"
#include "formats/area_scene.h"
#include "formats/scenario_state.h"
#include "game/scene/object_lists.h"
#include "game/script/game_timer.h"
#include "vm/tag_vm.h"

namespace velmora::game {

class SceneSlots;
class AreaTransition;
class TagCharacters;
class Duel;
class Shooter;

// The tag machine's host: holds the live scenario state, the object lists and the game
// timer, and routes every world opcode to the part of the game that carries it out. An
// opcode whose target is not linked (or declines it) is ignored: it succeeds and does
// nothing.
class World : public vm::TagHost {
public:
    // The world's reports to the frame loop.
    class Listener {
    public:
        struct CameraCut {
            std::int32_t opcode = 0;
            const formats::CameraRecord* camera = nullptr;
            std::int32_t time = 0;
            std::int32_t flags = 0;
            std::int32_t waitingSlot = -1;
            std::int32_t sceneSlot = 0;
            std::int32_t key = -1;
        };

        virtual ~Listener() = default;
        // A tag zone was switched (64, 65).
        virtual void zonesChanged() = 0;
        // Cut to a scene camera (95, 96, 126).
        virtual void cameraCut(const CameraCut& cut) = 0;
        // 136.
        virtual void cameraShake(float amplitude, int time) = 0;
        // A presentation opcode; false when not handled.
        virtual bool presentation(std::uint16_t opcode, std::span<const std::int32_t> operands,
                                  const vm::TagContext& context) = 0;
        // A track on the player character (63, 89); `waitingSlot` is the context to release
        // afterwards, -1 none.
        virtual void startPersoAnimation(std::uint32_t track, int waitingSlot) = 0;
        // A full-screen interface bitmap (70); false when not handled.
        virtual bool showI2DBitmap(int screen, int waitingSlot, int a, int b) = 0;
        // A best time (142); false when not handled.
        virtual bool insertBestTime(int a, int b, int c) = 0;
    };

    // The scenario engine's side of the world.
    class ScenarioHooks {
    public:
        virtual ~ScenarioHooks() = default;
        virtual int scenarioMode() = 0;
        virtual void contextFreed(const vm::TagContext& context) = 0;
        virtual void startDialogue(int dialogue) = 0;
        virtual void startCinematicScene() = 0;
    };

    static constexpr std::size_t kSnapshotSize = 23;

    // Game time in milliseconds, written by the game view every step.
    std::int32_t clockNow = 0;
    // Base of the elapsed time, or the elapsed time itself while frozen.
    std::int32_t clockBase = 0;
    bool clockFrozen = false;
    // The session's game clock in milliseconds, read by the timer opcodes; 0 when empty.
    std::function<std::uint32_t()> timerClock;
    // Tries the player's action (the frame loop fills it): asked by the machine once the
    // action scripts an object use waited for have ended. Empty: nothing follows.
    std::function<void()> persoActionHook;
    // A byte, as the radar keeps its address as its on switch.
    std::uint8_t radarEnabled = 0;
    formats::ScenarioState state;
    ObjectLists lists;
    GameTimer timer;
    // List 0's entries (0 to 17) and five values of the active character record (18 to 22).
    std::array<std::int32_t, kSnapshotSize> snapshot{};
    // Set by the first snapshot (148); a restore (149) before it changes nothing, instead of
    // filling the inventory with object 0 and zeroing the record's values.
    bool snapshotTaken = false;
    // The game's random numbers, which the machine's random pick draws from. The session
    // points this at the generator it owns; until then the world's own serves, so the
    // scripts' random picks work without further wiring.
    GameRandom* random = &ownRandom_;
    Listener* listener = nullptr;
    ScenarioHooks* hooks = nullptr;
    SceneSlots* slots = nullptr;
    AreaTransition* transition = nullptr;
    TagCharacters* characters = nullptr;
    Duel* duel = nullptr;
    Shooter* shooter = nullptr;

    explicit World(formats::ScenarioState initial);
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Result<int> getVariable(int index) override;
    bool setVariable(int index, int value) override;
    Result<vm::TagWorldResult> world(const vm::TagWorldCall& call) override;
    void contextFreed(const vm::TagContext& context) override;
    int scenarioMode() override;
    int elapsedTime() override;
    void activateSceneObject(int object, int area, int waitingPoolSlot, int mode) override;
    GameRandom* gameRandom() override { return random; }
    void maybeTriggerPersoAction() override {
        if (persoActionHook) persoActionHook();
    }

private:
    GameRandom ownRandom_;

    Result<vm::TagWorldResult> transitionOpcode(const vm::TagWorldCall& call);
    Result<vm::TagWorldResult> objectListOpcode(const vm::TagWorldCall& call);
    Result<vm::TagWorldResult> listOpcode(const vm::TagWorldCall& call);
    Result<vm::TagWorldResult> cameraOpcode(const vm::TagWorldCall& call);
    Result<vm::TagWorldResult> musicOpcode(const vm::TagWorldCall& call);
    Result<vm::TagWorldResult> timerOpcode(const vm::TagWorldCall& call);
    Result<vm::TagWorldResult> moveBetweenLists(const vm::TagWorldCall& call);
    Result<vm::TagWorldResult> saveSnapshot();
    Result<vm::TagWorldResult> restoreSnapshot();
};

}  // namespace velmora::game
