/*
 * Carries a script context through an area switch by stepping the shared record `vm.transition`
 * through the `State` values. `areasTag` claims the record, starts loading the destination into
 * the slot opposite the caller, parks the context and stores its pool slot in `vm.areaSwitchSlot`.
 * `endOfFrame` pumps that load and, once it finishes, hands the parked context to `loadDone`. From
 * there `contextReady` and `transitionScene` move the arrival states on, activating the arrival
 * object `objectA` and departure object `objectB` through the hooks, until `Leaving` drops the old
 * area and `resetRecord` resets the record with the current time.
 */
#include "game/scene/area_transition.h"

#include <string>

namespace velmora::game {

namespace {

using Wait = vm::TagWaitState;
using S = AreaTransition::State;

// HandleAreasTag is an opcode byte and three two-byte operands.
constexpr std::uint32_t kHandleAreasTagSize = 7;

}  // namespace

std::int32_t AreaTransition::now() const { return vm.host().elapsedTime(); }

// A slot that validSlot rejects reads as area -1.
std::int32_t AreaTransition::areaOf(std::int32_t slot) const {
    return SceneSlots::validSlot(slot) ? slots.slots[slot].areaId : -1;
}

std::int32_t AreaTransition::otherArea() const {
    // With no valid active slot there is no other area; otherwise 1 - slot pairs slot 0 with slot
    // 1.
    return SceneSlots::validSlot(slots.activeSlot) ? areaOf(1 - slots.activeSlot) : -1;
}

void AreaTransition::resetRecord() { vm.transition.reset(now()); }

// The load goes into the slot opposite the requester, so a context in scene slot 0 loads its
// target into slot 1. An invalid slot fails before anything loads.
Result<bool> AreaTransition::startLoad(std::int32_t slot, std::int32_t target) {
    if (!SceneSlots::validSlot(slot)) {
        return Error{"Area transition: slot " + std::to_string(slot) + " does not exist"};
    }
    return slots.switchAreaSlot(1 - slot, static_cast<std::uint32_t>(target));
}

bool AreaTransition::ownsRecord(const vm::TagContext& context) const {
    // Ownership needs both the scene slot and the pool slot stored when the record was claimed or
    // taken over.
    return static_cast<std::int32_t>(context.sceneSlot) == vm.transition.slot &&
           static_cast<std::int32_t>(context.poolSlot) == vm.transition.contextSlot;
}

Result<bool> AreaTransition::switchTagArea(vm::TagContext& context, std::int32_t area) {
    const std::int32_t active = slots.activeSlot;
    if (!SceneSlots::validSlot(active)) {
        // With no active slot, -1 asks for nothing, and any other area loads into the active slot
        // itself.
        if (area == -1) return true;
        auto switched = slots.switchAreaSlot(active, static_cast<std::uint32_t>(area));
        if (!switched) return switched.error();
    } else {
        if (areaOf(active) == area) return true;
        // An empty active slot takes the load itself; otherwise the load goes to the opposite
        // slot. If that slot already holds the area, the area only joins the active list and the
        // context does not wait.
        const std::int32_t other = areaOf(active) == -1 ? active : 1 - active;
        if (areaOf(other) == area) {
            hooks().addSceneToActiveList(area);
            return true;
        }
        auto switched = slots.switchAreaSlot(other, static_cast<std::uint32_t>(area));
        if (!switched) return switched.error();
    }
    // The context stays parked until endOfFrame sees the load finish; because it is not in
    // TransitionWait, it is then simply set Running.
    context.waitState = Wait::AreaSwitchRequested;
    vm.areaSwitchSlot = context.poolSlot;
    return true;
}

Result<bool> AreaTransition::areasTag(vm::TagContext& context, std::int32_t target, std::int32_t objectA,
                                      std::int32_t objectB) {
    vm::TagAreaSwitch& record = vm.transition;
    switch (record.state) {
        case S::None: {
            const std::int32_t slot = context.sceneSlot;
            auto loaded = startLoad(slot, target);
            if (!loaded) return loaded.error();
            // The slot and contextSlot stored here make this context the owner that ownsRecord
            // checks for.
            record.slot = slot;
            record.contextSlot = context.poolSlot;
            record.objectA = objectA;
            record.objectB = objectB;
            // An objectA of -1 means there is no arrival object, so the switch takes the plain
            // Loading path.
            record.state = objectA == -1 ? S::Loading : S::LoadingWithArrival;
            // This is the requester's current area, later passed with objectA and objectB to
            // activateSceneObject.
            record.area = areaOf(slot);
            record.target = target;
            context.waitState = Wait::TransitionWait;
            record.time = now();
            vm.areaSwitchSlot = context.poolSlot;
            return true;
        }
        case S::LoadingWithArrival:
            // Any other request waits blocked and the instruction repeats; contextReady later
            // skips it for contexts that do not own the record.
            context.waitState = Wait::AreaSwitchBlocked;
            return false;
        case S::Loading:
            // A request during a plain load passes at once without touching the record.
            return true;
        case S::LeaveWhenLoaded: {
            // The same target is already loading, so the instruction repeats; a new target takes
            // the switch over.
            if (target == record.target) return false;
            auto loaded = startLoad(context.sceneSlot, target);
            if (!loaded) return loaded.error();
            if (record.contextSlot >= 0) {
                if (vm::TagContext* first = vm.slot(static_cast<std::size_t>(record.contextSlot))) {
                    // The previous owner is marked as taken over, and the record restarts as a
                    // plain load with no objects.
                    first->waitState = Wait::AreaSwitchTakenOver;
                }
            }
            record.contextSlot = context.poolSlot;
            record.target = target;
            record.objectA = -1;
            record.area = areaOf(context.sceneSlot);
            record.objectB = -1;
            context.waitState = Wait::TransitionWait;
            record.state = S::Loading;
            record.time = now();
            vm.areaSwitchSlot = context.poolSlot;
            return true;
        }
        case S::ArrivedWithoutObject:
            // Only a request without an arrival object passes; one with an arrival object blocks.
            if (objectA == -1) return true;
            context.waitState = Wait::AreaSwitchBlocked;
            return false;
        default:
            // In every other state the owner passes and any other context blocks.
            if (ownsRecord(context)) return true;
            context.waitState = Wait::AreaSwitchBlocked;
            return false;
    }
}

Result<bool> AreaTransition::startTagAreaTransition(vm::TagContext&, std::int32_t area) {
    vm::TagAreaSwitch& record = vm.transition;
    // After an arrival without an object, the given area leaves the active list (for -1, the other
    // slot's area) and the record is reset. During a plain load the record only notes that the old
    // area must go once loading ends. Other states are left untouched.
    if (record.state == S::ArrivedWithoutObject) {
        hooks().removeSceneFromActiveList(area == -1 ? otherArea() : area);
        resetRecord();
    } else if (record.state == S::Loading) {
        record.state = S::LeaveWhenLoaded;
        record.time = now();
    }
    return true;
}

void AreaTransition::activateTagSceneObject(vm::TagContext& context, std::int32_t object, std::int32_t camera,
                                            std::int32_t mode, bool wait) {
    const std::int32_t area = areaOf(context.sceneSlot);
    // When waiting, the context's pool slot is passed to the hook; otherwise -1 is passed.
    hooks().activateSceneObject(static_cast<std::uint16_t>(object), area, wait ? context.poolSlot : -1, mode);
    // A negative camera index becomes 0.
    if (hooks().objectHasPlayerSlotFlags(object, area)) hooks().startTransitionCamera(camera < 0 ? 0 : camera);
}

Result<bool> AreaTransition::contextReady(vm::TagContext& context) {
    vm::TagAreaSwitch& record = vm.transition;
    if (context.waitState == Wait::AreaSwitchBlocked) {
        // A blocked context that does not own the record resumes; the owner stays as it is.
        if (!ownsRecord(context)) {
            context.waitState = Wait::Running;
            // The HandleAreasTag it was blocked on is skipped, never carried out.
            context.cursor += kHandleAreasTagSize;
        }
        return true;
    }
    // Otherwise the request moves the record on: a pending scene step activates objectB and starts
    // leaving, an arrival is released, and a load with arrival is marked released so loadDone
    // resets it.
    switch (record.state) {
        case S::ArrivedSceneStep:
            hooks().activateSceneObject(record.objectB, record.area, record.contextSlot, 1);
            context.waitState = Wait::TransitionWait;
            record.state = S::Leaving;
            record.time = now();
            break;
        case S::Arrived:
            record.state = S::ArrivedReleased;
            context.waitState = Wait::TransitionWait;
            record.time = now();
            break;
        case S::LoadingWithArrival:
            record.state = S::LoadingReleased;
            context.waitState = Wait::TransitionWait;
            record.time = now();
            break;
        default:
            break;
    }
    return true;
}

// endOfFrame calls this when the parked context is in TransitionWait and the destination slot has
// finished loading.
Result<bool> AreaTransition::loadDone(vm::TagContext& context) {
    vm::TagAreaSwitch& record = vm.transition;
    switch (record.state) {
        case S::LoadingWithArrival:
            // The destination joins the active list and the arrival object starts; the context
            // keeps waiting for contextReady or transitionScene.
            hooks().addSceneToActiveList(record.target);
            hooks().activateSceneObject(record.objectA, record.area, record.contextSlot, 1);
            record.state = S::Arrived;
            record.time = now();
            break;
        case S::LoadingReleased:
            // The arrival was released before the load finished, so the record resets and the
            // destination never joins the active list.
            resetRecord();
            break;
        case S::Loading:
            hooks().addSceneToActiveList(record.target);
            record.state = S::ArrivedWithoutObject;
            // A plain load ends here: the context runs again and no arrival object is needed.
            context.waitState = Wait::Running;
            record.time = now();
            break;
        case S::LeaveWhenLoaded:
            // A departure was requested during loading, so the area of the slot opposite the
            // active one leaves the active list.
            hooks().removeSceneFromActiveList(otherArea());
            resetRecord();
            break;
        default:
            break;
    }
    return true;
}

Result<bool> AreaTransition::endOfFrame() {
    if (!SceneSlots::validSlot(slots.activeSlot)) return true;
    // A new game, a loaded save or a destination area pumps its area only so many times and
    // leaves the rest of the load to the steps that follow. While the other slot holds no
    // area, the load under way is the active slot's own: it is pumped here, or it would
    // never finish.
    const std::int32_t other = 1 - slots.activeSlot;
    if (slots.loadStep != 0 && !slots.slots[static_cast<std::size_t>(other)].area) {
        auto own = slots.loadSlotAsync(slots.activeSlot);
        if (!own) return own.error();
        return true;
    }
    auto done = slots.loadSlotAsync(other);
    if (!done) return done.error();
    // A true value means the other slot has finished loading; only then is a parked context
    // released.
    if (!done.value() || vm.areaSwitchSlot == -1) return true;
    vm::TagContext* context =
        vm.areaSwitchSlot >= 0 ? vm.slot(static_cast<std::size_t>(vm.areaSwitchSlot)) : nullptr;
    // If the pool slot in areaSwitchSlot no longer holds a context, this is reported as an error
    // rather than ignored.
    if (context == nullptr) {
        return Error{"Area transition: waiting context (slot " + std::to_string(vm.areaSwitchSlot) +
                     ") no longer exists"};
    }
    if (context->waitState == Wait::TransitionWait) {
        // A context in TransitionWait steps the record; any other parked context, such as one from
        // switchTagArea, just resumes.
        auto stepped = loadDone(*context);
        if (!stepped) return stepped.error();
    } else {
        context->waitState = Wait::Running;
    }
    // Clearing the slot makes sure the context is released only once.
    vm.areaSwitchSlot = -1;
    return true;
}

Result<bool> AreaTransition::transitionScene(std::int32_t poolSlot) {
    // An out-of-range or empty pool slot does nothing and succeeds.
    if (poolSlot < 0 || poolSlot >= static_cast<std::int32_t>(vm::kTagPoolSize)) return true;
    vm::TagContext* context = vm.slot(static_cast<std::size_t>(poolSlot));
    if (context == nullptr) return true;
    // The context's own wait states come first: TransitionDone drops the other area, and Action
    // simply resumes.
    if (context->waitState == Wait::TransitionDone) {
        hooks().removeSceneFromActiveList(otherArea());
        context->waitState = Wait::Running;
        return true;
    }
    if (context->waitState == Wait::Action) {
        context->waitState = Wait::Running;
        return true;
    }
    vm::TagAreaSwitch& record = vm.transition;
    // Then the record decides: Leaving ends the switch and frees the context, ArrivedReleased
    // starts the departure object, and Arrived moves to ArrivedSceneStep for contextReady to
    // finish.
    switch (record.state) {
        case S::Leaving:
            hooks().removeSceneFromActiveList(otherArea());
            resetRecord();
            context->waitState = Wait::Running;
            break;
        case S::ArrivedReleased:
            hooks().activateSceneObject(record.objectB, record.area, record.contextSlot, 1);
            record.state = S::Leaving;
            context->waitState = Wait::TransitionWait;
            record.time = now();
            break;
        case S::Arrived:
            record.state = S::ArrivedSceneStep;
            context->waitState = Wait::TransitionWait;
            record.time = now();
            break;
        default:
            break;
    }
    return true;
}

}  // namespace velmora::game
