/*
 * FakeTagHost implements TagHost for VM tests, holding its state in public fields that tests
 * preset and inspect afterwards. Each callback appends what it received: variable reads, world
 * calls with the context's slot, flags and wait state, released scene slots, freed contexts and
 * activations. It answers mode and time queries from the fields mode and now. Setting onWorld and
 * onContextFreed before the machine runs lets a test steer world results and react to freed
 * contexts.
 */
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vm/tag_vm.h"

namespace velmora::vm::testing {

// A host that keeps 64 scenario variables and records everything the machine asks of it.
class FakeTagHost : public TagHost {
public:
    struct WorldRecord {
        std::uint16_t opcode;
        std::uint8_t poolSlot;
        std::array<std::int32_t, 4> operands;
        std::uint64_t count;
        std::uint8_t flagsAtCall;
        std::int16_t waitAtCall;
    };
    struct Activation {
        int object, area, poolSlot, mode;
    };

    std::vector<int> variables = std::vector<int>(64, 0);
    std::vector<WorldRecord> worldCalls;
    std::vector<std::uint8_t> releasedSceneSlots;
    std::vector<std::uint8_t> freedSlots;  // pool slots reported through contextFreed
    std::vector<Activation> activations;
    std::vector<int> variableReads;
    int mode = 0;
    int now = 0;
    int persoActionsAsked = 0;  // maybeTriggerPersoAction calls
    // Answers world opcodes after they are recorded; success without repeat when empty.
    std::function<Result<TagWorldResult>(const TagWorldCall&)> onWorld;
    std::function<void(const TagContext&)> onContextFreed;

    // Every index asked for is logged, even one out of range, before the range check turns it into
    // an error.
    Result<int> getVariable(int index) override {
        variableReads.push_back(index);
        if (index < 0 || index >= static_cast<int>(variables.size())) {
            return Error{"State: variable " + std::to_string(index) + " outside the state"};
        }
        return variables[static_cast<std::size_t>(index)];
    }
    // Writes are not logged; an index outside the vector returns false and leaves every variable
    // unchanged.
    bool setVariable(int index, int value) override {
        if (index < 0 || index >= static_cast<int>(variables.size())) return false;
        variables[static_cast<std::size_t>(index)] = value;
        return true;
    }
    Result<TagWorldResult> world(const TagWorldCall& call) override {
        // Flags and wait state are copied before onWorld runs, so the record keeps their values at
        // the moment of the call.
        worldCalls.push_back(WorldRecord{call.opcode, call.context.poolSlot, call.operands, call.count,
                                         call.context.flags, call.context.waitState});
        if (onWorld) return onWorld(call);
        return TagWorldResult{};
    }
    void releaseSceneSlotRef(std::uint8_t sceneSlot) override { releasedSceneSlots.push_back(sceneSlot); }
    // The slot is recorded before onContextFreed runs, so the callback already finds this call in
    // freedSlots.
    void contextFreed(const TagContext& context) override {
        freedSlots.push_back(context.poolSlot);
        if (onContextFreed) onContextFreed(context);
    }
    int scenarioMode() override { return mode; }
    int elapsedTime() override { return now; }
    void maybeTriggerPersoAction() override { ++persoActionsAsked; }
    // The last argument is stored as Activation::mode, and the waiting pool slot as poolSlot.
    void activateSceneObject(int object, int area, int waitingPoolSlot, int m) override {
        activations.push_back(Activation{object, area, waitingPoolSlot, m});
    }
};

}  // namespace velmora::vm::testing
