/*
 * Dispatches each world call of the tag machine by opcode. Groups of opcodes go to the area
 * transition, the character opcodes, the object lists, the presentation listener and the game
 * timer, and the rest are handled in one switch. Each optional service (transition, characters,
 * slots, listener, hooks, duel, shooter) is checked for null, and an absent service turns its
 * opcode into a plain success. Failures come only from out-of-range state accesses, bad list
 * numbers, a missing object header, a missing profile record, and errors passed back from
 * services.
 */
#include "game/script/world.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "game/combat/duel.h"
#include "game/combat/shooter.h"
#include "game/scene/area_transition.h"
#include "game/scene/scene_slots.h"
#include "game/script/tag_characters.h"

namespace velmora::game {

namespace {

// The snapshot holds the first 18 ids of list 0, then five signed 16-bit values from the active
// profile record at bytes 260..269.
constexpr std::size_t kSnapshotEntries = 18;
constexpr std::size_t kProfileValuesAt = 260;
constexpr std::size_t kProfileValueCount = 5;
// 270 is exactly the end of the fifth value: 260 + 5 × 2.
constexpr std::size_t kProfileMinimumSize = 270;

Result<vm::TagWorldResult> ignored() { return vm::TagWorldResult{}; }

// Keeps the low 16 bits as a signed value; for example, 0x1FFFF gives -1.
std::int16_t low16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// Subtracts in unsigned arithmetic so a wrapped clock still gives the difference; for example, now
// 5 and start -5 (0xFFFFFFFB) give 10.
std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::string number(std::int32_t v) { return std::to_string(v); }

// Keeps only a service's error and drops its value.
template <typename T>
Result<vm::TagWorldResult> passOn(Result<T> result) {
    if (!result) return result.error();
    return vm::TagWorldResult{};
}

bool isOneOf(std::uint16_t opcode, std::initializer_list<std::uint16_t> set) {
    return std::find(set.begin(), set.end(), opcode) != set.end();
}

// An opcode in this set that TagCharacters::handles rejects is answered with success and never
// reaches the switch below.
bool isCharacterOpcode(std::uint16_t op) {
    return isOneOf(op, {46, 54, 56, 59, 60, 66, 67, 68, 69, 73, 75, 76, 77, 78, 79, 86, 90, 91, 93, 98, 104, 105, 127,
                        129, 130, 138, 139});
}

bool isPresentationOpcode(std::uint16_t op) {
    return isOneOf(op, {92, 94, 118, 119, 122, 123, 131, 132, 133, 134, 135, 137, 144, 150, 151});
}

}  // namespace

// lists is given the address of this object's own state member.
World::World(formats::ScenarioState initial) : state(std::move(initial)), lists(&state) {}

Result<int> World::getVariable(int index) { return state.getScenarioVariable(index); }

bool World::setVariable(int index, int value) { return state.setScenarioVariable(index, value); }

void World::contextFreed(const vm::TagContext& context) {
    if (slots != nullptr) slots->forgetContext(&context);
    if (hooks != nullptr) hooks->contextFreed(context);
}

// Without hooks the scenario mode is taken as 1.
int World::scenarioMode() { return hooks != nullptr ? hooks->scenarioMode() : 1; }

// A frozen clock reports clockBase itself rather than a difference.
int World::elapsedTime() { return clockFrozen ? clockBase : wrapSub(clockNow, clockBase); }

void World::activateSceneObject(int object, int area, int waitingPoolSlot, int mode) {
    if (slots != nullptr && slots->hooks != nullptr) slots->hooks->activateSceneObject(object, area, waitingPoolSlot, mode);
}

Result<vm::TagWorldResult> World::world(const vm::TagWorldCall& call) {
    const std::uint16_t op = call.opcode;
    const auto& o = call.operands;
    vm::TagContext& context = call.context;

    // Groups are tested before the switch, so an opcode that belongs to a group never reaches it.
    if (isOneOf(op, {45, 47, 48, 57, 58, vm::kTagContextReadyOpcode})) return transitionOpcode(call);
    if (isCharacterOpcode(op)) {
        if (characters == nullptr || !characters->handles(op)) return ignored();
        return characters->opcode(call);
    }
    if (op >= 49 && op <= 52) return objectListOpcode(call);
    if (isPresentationOpcode(op)) {
        if (listener != nullptr) {
            // Passes only the operands the call carries, capped at the size of the operand array.
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(call.count, o.size()));
            listener->presentation(op, std::span<const std::int32_t>(o.data(), n), context);
        }
        return ignored();
    }
    if (op >= 110 && op <= 115) return timerOpcode(call);

    switch (op) {
        case 61:
            if (hooks != nullptr) hooks->startDialogue(o[0]);
            return ignored();
        case 62:
            return duel != nullptr ? duel->startTagDuel(call) : ignored();
        case 63:
        case 89:
            if (listener != nullptr) {
                // Opcode 89 passes the pool slot of the context to the listener, and 63 passes -1
                // instead.
                listener->startPersoAnimation(static_cast<std::uint16_t>(o[0]), op == 89 ? context.poolSlot : -1);
            }
            return ignored();
        case 64:
        case 65:
            // 64 enables the zone and 65 disables it; the listener hears of the change only when
            // the write succeeded.
            if (!state.setTagZoneEnabled(static_cast<unsigned>(o[0]), op == 64)) {
                return Error{"World: zone " + number(o[0]) + " outside the scenario state"};
            }
            if (listener != nullptr) listener->zonesChanged();
            return ignored();
        case 70:
            if (listener != nullptr) listener->showI2DBitmap(o[0], context.poolSlot, o[1], o[2]);
            return ignored();
        case 71:
            if (slots == nullptr) return ignored();
            return passOn(slots->loadLinkedScene(static_cast<std::uint32_t>(o[0]), o[1], &context));
        case 72:
            if (slots == nullptr) return ignored();
            return passOn(slots->unloadLinkedScene(static_cast<std::uint32_t>(o[0]), context));
        case 80:
            return shooter != nullptr ? shooter->startSpawnSearch(call) : ignored();
        case 81:
            return duel != nullptr ? duel->endTagFight(call) : ignored();
        case 82:
            return shooter != nullptr ? shooter->triggerCharacterAction(call) : ignored();
        case 84:
            return shooter != nullptr ? shooter->combatTag(call) : ignored();
        case 87:
        case 88:
            if (!state.setAddressEnabled(o[0], op == 87)) {
                return Error{"World: address " + number(o[0]) + " outside the scenario state"};
            }
            return ignored();
        case 95:
        case 96:
        case 126:
            return cameraOpcode(call);
        case 103:
            return musicOpcode(call);
        case 106:
        case 107:
            if (shooter != nullptr) shooter->setCombatFlag(op == 106);
            return ignored();
        case 116:
            return shooter != nullptr ? passOn(shooter->resetInventory()) : ignored();
        case 117:
            return shooter != nullptr ? passOn(shooter->resetSpawn()) : ignored();
        case 128:
        case 148:
        case 149:
            return listOpcode(call);
        case 136:
            if (listener != nullptr) listener->cameraShake(static_cast<float>(low16(o[0])), low16(o[1]));
            return ignored();
        case 142:
            if (listener != nullptr) listener->insertBestTime(o[0], o[1], o[2]);
            return ignored();
        case 146:
        case 147:
            radarEnabled = op == 146 ? 1 : 0;
            return ignored();
        case 152:
            if (hooks != nullptr) hooks->startCinematicScene();
            return ignored();
        default:
            // 53 and the opcodes the game never carried out (55, 83, 85, 97, 99, 143, 145).
            return ignored();
    }
}

// The default case is reached only by vm::kTagContextReadyOpcode, the one other opcode world()
// sends here.
Result<vm::TagWorldResult> World::transitionOpcode(const vm::TagWorldCall& call) {
    if (transition == nullptr) return ignored();
    const auto& o = call.operands;
    vm::TagContext& context = call.context;
    switch (call.opcode) {
        case 45:
            return passOn(transition->switchTagArea(context, o[0]));
        case 47: {
            auto accepted = transition->areasTag(context, o[0], o[1], o[2]);
            if (!accepted) return accepted.error();
            // The result is built from the transition's answer, negated.
            return vm::TagWorldResult{!accepted.value()};
        }
        case 48:
            return passOn(transition->startTagAreaTransition(context, o[0]));
        case 57:
        case 58:
            transition->activateTagSceneObject(context, o[0], o[1], o[2], call.opcode == 58);
            return ignored();
        default:
            return passOn(transition->contextReady(context));
    }
}

Result<vm::TagWorldResult> World::objectListOpcode(const vm::TagWorldCall& call) {
    // Without a header source the list opcodes are ignored, before the list number is even
    // checked.
    if (!lists.headerOf) return ignored();
    const auto& o = call.operands;
    const std::int32_t list = o[0];
    if (!ObjectLists::validList(list)) return Error{"World: no object list " + number(list)};
    const std::int32_t id = o[1];
    switch (call.opcode) {
        case 49:
            if (!state.setScenarioVariable(o[2], lists.find(list, id) >= 0 ? 1 : 0)) {
                return Error{"World: variable " + number(o[2]) + " outside the scenario state"};
            }
            return ignored();
        case 50: {
            // Inserting an id that lists 2 or 3 already hold does nothing.
            if ((list == 2 || list == 3) && lists.find(list, id) >= 0) return ignored();
            const ObjectLists::Header* header = lists.headerOf(id);
            if (header == nullptr) return Error{"World: object " + number(id) + " missing from IAM\\OBJECT"};
            // Held by value: the header source may hand out storage that the absorb hook
            // (called from acceptsInsertion) could replace.
            const ObjectLists::Header offered = *header;
            if (lists.acceptsInsertion(list, offered)) lists.insert(list, id);
            return ignored();
        }
        case 51:
            lists.remove(list, id);
            return ignored();
        default:
            // Opcode 52 is the only one left for the default case.
            lists.removeTagged(list, id);
            return ignored();
    }
}

Result<vm::TagWorldResult> World::listOpcode(const vm::TagWorldCall& call) {
    switch (call.opcode) {
        case 128:
            return moveBetweenLists(call);
        case 148:
            return saveSnapshot();
        default:
            return restoreSnapshot();
    }
}

Result<vm::TagWorldResult> World::moveBetweenLists(const vm::TagWorldCall& call) {
    const auto& o = call.operands;
    const std::int32_t from = o[0];
    const std::int32_t to = o[1];
    if (!ObjectLists::validList(from) || !ObjectLists::validList(to)) {
        // The error names the first invalid list, checking from before to.
        return Error{"World: MoveTagObjectsBetweenLists has no list " + number(ObjectLists::validList(from) ? to : from)};
    }
    auto requested = state.getScenarioVariable(o[2]);
    if (!requested) return withPrefix("World: MoveTagObjectsBetweenLists", requested.error());
    const std::int32_t n = requested.value();
    const std::int32_t available = lists.count[from];
    const std::int32_t room = static_cast<std::int32_t>(lists.capacity[to]) - lists.count[to];
    // A count of -1 moves everything; the move is capped by what the source holds and the room
    // left in the target. Example: n = 10, with 4 ids in from and a target of capacity 6 holding
    // 3, moves 3.
    const std::int32_t moved = std::min({n == -1 ? available : n, available, room});
    for (std::int32_t i = 0; i < moved; ++i) {
        // Each step takes the current head of the source, and removeAt then takes that entry away.
        const std::int16_t id = lists.slot(from, 0);
        lists.insert(to, id);
        lists.removeAt(from, 0);
    }
    // A result variable of -1 skips reporting the count.
    if (o[3] != -1 && !state.setScenarioVariable(o[3], moved)) {
        return Error{"World: MoveTagObjectsBetweenLists variable " + number(o[3]) + " outside the scenario state"};
    }
    return ignored();
}

Result<vm::TagWorldResult> World::saveSnapshot() {
    const std::span<const std::uint8_t> record = state.activePersoRecord();
    if (record.size() < kProfileMinimumSize) return Error{"World: no active profile record"};
    for (std::size_t i = 0; i < kSnapshotEntries; ++i) {
        // Entries past the list's count are padded with -1, which restoreSnapshot reads as the
        // end.
        snapshot[i] = static_cast<std::int32_t>(i) < lists.count[0] ? lists.slot(0, i) : -1;
    }
    for (std::size_t i = 0; i < kProfileValueCount; ++i) {
        const std::size_t at = kProfileValuesAt + 2 * i;
        snapshot[kSnapshotEntries + i] =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(record[at] | (record[at + 1] << 8)));
    }
    snapshotTaken = true;
    return ignored();
}

Result<vm::TagWorldResult> World::restoreSnapshot() {
    // Restoring before any save does nothing and succeeds.
    if (!snapshotTaken) return ignored();
    const std::span<std::uint8_t> record = state.activePersoRecordMutable();
    if (record.size() < kProfileMinimumSize) return Error{"World: no active profile record"};
    // Each removal lowers the count, so this ends.
    while (lists.count[0] > 0) lists.removeAt(0, 0);
    // The first -1 in the saved ids ends the refill of list 0.
    for (std::size_t i = 0; i < kSnapshotEntries && snapshot[i] != -1; ++i) lists.insert(0, snapshot[i]);
    for (std::size_t i = 0; i < kProfileValueCount; ++i) {
        // Writes back the low 16 bits little-endian, so a value read as -2 returns as 0xFE, 0xFF.
        const auto value = static_cast<std::uint16_t>(snapshot[kSnapshotEntries + i]);
        const std::size_t at = kProfileValuesAt + 2 * i;
        record[at] = static_cast<std::uint8_t>(value & 0xFF);
        record[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    return ignored();
}

Result<vm::TagWorldResult> World::cameraOpcode(const vm::TagWorldCall& call) {
    if (slots == nullptr) return ignored();
    const auto& o = call.operands;
    vm::TagContext& context = call.context;
    const formats::CameraRecord* camera = slots->findCameraEntity(low16(o[0]));
    // An unknown camera makes the opcode do nothing, with no wait set.
    if (camera == nullptr) return ignored();
    Listener::CameraCut cut;
    cut.opcode = call.opcode;
    cut.camera = camera;
    cut.waitingSlot = -1;
    cut.sceneSlot = context.sceneSlot;
    cut.key = -1;
    switch (call.opcode) {
        case 95:
            cut.time = low16(o[1]);
            cut.flags = 1;
            break;
        case 96:
            cut.time = low16(o[1]);
            // Example: a mode 4 camera with time 7 cuts in 3, since the division is on integers.
            if (camera->mode == 4) cut.time /= 2;
            // Bit 0x20 of operand 2 becomes cut flag 0x10.
            cut.flags = (o[2] & 0x20) != 0 ? 0x10 : 0;
            // Only a nonzero time makes the context wait for the camera.
            if (cut.time != 0) {
                context.waitState = vm::TagWaitState::Camera;
                cut.waitingSlot = context.poolSlot;
            }
            break;
        // Opcode 126 reads the key from operand 1 and the time from operand 2, and it always
        // waits, even with a time of zero.
        default:
            cut.time = low16(o[2]);
            cut.flags = 1;
            cut.key = low16(o[1]);
            context.waitState = vm::TagWaitState::Camera;
            cut.waitingSlot = context.poolSlot;
            break;
    }
    if (listener != nullptr) listener->cameraCut(cut);
    return ignored();
}

Result<vm::TagWorldResult> World::musicOpcode(const vm::TagWorldCall& call) {
    if (slots == nullptr) return ignored();
    const auto& o = call.operands;
    const std::int16_t music = low16(o[0]);
    // Asking for the music already playing does nothing at all, including the async chunk size.
    if (music == slots->currentMusic) return ignored();
    SceneHooks& scene = slots->hooks != nullptr ? *slots->hooks : slots->defaultHooks;
    // With a third operand of 0 and async file type 2, the chunk size is 2 for this play only; it
    // goes back to 0 afterwards in every case.
    if (call.count >= 3 && o[2] == 0 && scene.asyncFileType() == 2) scene.setAsyncChunkSize(2);
    // A missing second operand defaults to 1.
    scene.playAreaMusic(music, call.count >= 2 ? low16(o[1]) : 1);
    scene.setAsyncChunkSize(0);
    slots->currentMusic = music;
    return ignored();
}

Result<vm::TagWorldResult> World::timerOpcode(const vm::TagWorldCall& call) {
    // Without a clock, the time reads as 0.
    const auto now = static_cast<std::int32_t>(timerClock ? timerClock() : 0u);
    const std::int32_t op0 = call.operands[0];
    // stopped is read before the switch, so 112, 113 and 114 act only on a timer that was stopped
    // when the call began.
    const bool stopped = (timer.flags & GameTimer::kStopped) != 0;
    switch (call.opcode) {
        case 110:
            // 110 clears every flag except kStopped, kRunOut included.
            timer.flags = GameTimer::kStopped;
            break;
        case 111:
            timer.flags |= GameTimer::kStopped;
            break;
        case 112:
            if (stopped) {
                timer.startMs = now;
                timer.flags &= ~(GameTimer::kStopped | GameTimer::kRunOut);
            }
            break;
        case 113:
            // Seconds become milliseconds in unsigned arithmetic, so large values wrap instead of
            // overflowing; for example, 3 gives 3000.
            if (stopped) timer.limitMs = static_cast<std::int32_t>(static_cast<std::uint32_t>(op0) * 1000u);
            break;
        case 114:
            // 114 replaces the flags with operand 0 but keeps the timer stopped.
            if (stopped) timer.flags = op0 | GameTimer::kStopped;
            break;
        default: {
            std::int32_t value = 0;
            // A timer that has run out reports its full limit, and one whose flags are exactly
            // kStopped reports 0. Anything else, including a stopped timer with other bits,
            // reports the time since startMs.
            if ((timer.flags & GameTimer::kRunOut) != 0) {
                value = timer.limitMs;
            } else if (timer.flags != GameTimer::kStopped) {
                value = wrapSub(now, timer.startMs);
            }
            if (!state.setScenarioVariable(op0, value)) {
                return Error{"World: QueryTagGameTimerElapsed variable " + number(op0) + " outside the scenario state"};
            }
            break;
        }
    }
    return ignored();
}

}  // namespace velmora::game
