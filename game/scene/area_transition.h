#pragma once

#include <cstdint>

#include "core/result.h"
#include "game/scene/scene_slots.h"
#include "vm/tag_vm.h"

namespace velmora::game {

// Carries out the scripts' area switches: the destination area loads into the slot that is
// not active while the requesting context waits, and the scene objects of arrival and
// departure are activated around the switch. The state of the switch in progress is the
// machine's area-switch record (`vm::TagVm::transition`), which the machine also times out.
class AreaTransition {
public:
    // States of the area-switch record.
    struct State {
        static constexpr std::int32_t None = 0;
        static constexpr std::int32_t LoadingWithArrival = 1;
        static constexpr std::int32_t LoadingReleased = 2;
        static constexpr std::int32_t Loading = 3;
        static constexpr std::int32_t LeaveWhenLoaded = 4;
        static constexpr std::int32_t Arrived = 5;
        static constexpr std::int32_t ArrivedReleased = 6;
        static constexpr std::int32_t ArrivedSceneStep = 7;
        static constexpr std::int32_t ArrivedWithoutObject = 8;
        static constexpr std::int32_t Leaving = 9;
    };

    vm::TagVm& vm;
    SceneSlots& slots;

    AreaTransition(vm::TagVm& machine, SceneSlots& sceneSlots) : vm(machine), slots(sceneSlots) {}

    // SwitchTagArea (45): a direct switch without scene objects.
    Result<bool> switchTagArea(vm::TagContext& context, std::int32_t area);
    // HandleAreasTag (47): false while the instruction must be repeated.
    Result<bool> areasTag(vm::TagContext& context, std::int32_t target, std::int32_t objectA, std::int32_t objectB);
    // StartTagAreaTransition (48).
    Result<bool> startTagAreaTransition(vm::TagContext& context, std::int32_t area);
    // ActivateTagAreaScene (57, no wait) and LoadTagAreaScene (58, wait).
    void activateTagSceneObject(vm::TagContext& context, std::int32_t object, std::int32_t camera,
                                std::int32_t mode, bool wait);
    // The pseudo-opcode sent when request 3 reaches a parked context.
    Result<bool> contextReady(vm::TagContext& context);
    // The frame loop's scene transition for a pool slot.
    Result<bool> transitionScene(std::int32_t poolSlot);
    // Once per frame, after the contexts ran: pumps the load and releases the waiting context.
    Result<bool> endOfFrame();

private:
    std::int32_t now() const;
    std::int32_t areaOf(std::int32_t slot) const;
    std::int32_t otherArea() const;
    SceneHooks& hooks() const { return slots.hooks != nullptr ? *slots.hooks : slots.defaultHooks; }
    void resetRecord();
    Result<bool> startLoad(std::int32_t slot, std::int32_t target);
    bool ownsRecord(const vm::TagContext& context) const;
    Result<bool> loadDone(vm::TagContext& context);
};

}  // namespace velmora::game
