#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "core/game_random.h"
#include "core/result.h"
#include "vm/tag_instruction.h"

namespace velmora::vm {

class TagVm;

inline constexpr std::size_t kTagPoolSize = 32;
inline constexpr std::size_t kTagStackSize = 16;
inline constexpr std::size_t kTagQueueSize = 4;
// The instruction budget of the runs of the scenario engine, the scene slots and the
// dialogue player.
inline constexpr std::uint64_t kTagBudget = 0x100000;
// The pseudo world opcode sent when request 3 reaches a context parked by an area switch.
inline constexpr std::uint16_t kTagContextReadyOpcode = 256;

// Values of `TagContext::waitState`.
struct TagWaitState {
    static constexpr std::int16_t Idle = 0;
    static constexpr std::int16_t Running = 1;
    static constexpr std::int16_t Duel = 3;
    static constexpr std::int16_t Action = 4;
    static constexpr std::int16_t AreaSwitchTakenOver = 5;
    static constexpr std::int16_t Bitmap = 6;
    static constexpr std::int16_t Camera = 7;
    static constexpr std::int16_t AreaSwitchRequested = 8;
    static constexpr std::int16_t AreaSwitchBlocked = 9;
    static constexpr std::int16_t TransitionWait = 10;
    static constexpr std::int16_t TransitionDone = 11;
};

// Bits of `TagContext::flags`.
struct TagContextFlag {
    static constexpr std::uint8_t SwitchArea = 0x01;
    static constexpr std::uint8_t SelectedObjectRead = 0x02;
    static constexpr std::uint8_t AreaSceneLoaded = 0x04;
    static constexpr std::uint8_t ReleaseSceneSlot = 0x08;
    static constexpr std::uint8_t StopsBlockWalk = 0x10;
};

// Names one context for as long as it lives. Pool places are reused, so a context is
// kept by handle: once it is freed, every handle to it stops resolving, even after
// another context takes the same place.
struct TagHandle {
    std::uint8_t slot = 0xFF;
    std::uint32_t generation = 0;

    bool empty() const { return slot == 0xFF; }
    friend bool operator==(const TagHandle&, const TagHandle&) = default;
};

// One script run. Contexts live in the machine's pool and are made only by
// `TagVm::createContext`; their fields are open to the scene slots, the scenario engine,
// the dialogue player and the area transition, which drive some of them directly.
struct TagContext {
    std::span<const std::uint8_t> code;
    std::array<std::uint32_t, 3> entries{};  // offsets of entries 1 to 3; 0 = none
    std::uint32_t cursor = 0;
    std::array<std::int32_t, kTagStackSize> stack{};
    std::uint16_t depth = 0;
    std::int16_t waitState = TagWaitState::Idle;
    std::array<std::uint8_t, kTagQueueSize> params{};  // requests, oldest first
    std::int16_t paramCount = 0;
    std::uint8_t poolSlot = 0;
    std::uint8_t sceneSlot = 0;
    std::int32_t entry = 0;
    std::uint16_t zoneTag = 0;
    std::array<std::int16_t, 3> locals{};
    bool hasLocals = false;
    std::uint8_t flags = 0;
    std::int16_t blockKey = -1;

    TagHandle handle() const { return TagHandle{poolSlot, generation_}; }

private:
    friend class TagVm;
    std::shared_ptr<const void> keepAlive_;  // owner of the bytes `code` points into
    std::uint32_t generation_ = 0;
    std::uint32_t pins_ = 0;  // operations of the machine under way on this context
};

// One world opcode handed to the host. `v` operands are resolved, the others passed as
// decoded; entries past `count` are zero.
struct TagWorldCall {
    std::uint16_t opcode = 0;
    TagContext& context;
    TagVm& vm;
    std::array<std::int32_t, 4> operands{};
    std::uint64_t count = 0;
};

struct TagWorldResult {
    // The instruction is not finished and runs again at the next step; honoured for
    // HandleAreasTag only.
    bool repeat = false;
};

// The machine's only way to the game.
class TagHost {
public:
    virtual ~TagHost() = default;
    virtual Result<int> getVariable(int index) = 0;
    // False when `index` is outside the table.
    virtual bool setVariable(int index, int value) = 0;
    virtual Result<TagWorldResult> world(const TagWorldCall& call) = 0;
    virtual void releaseSceneSlotRef(std::uint8_t sceneSlot) { (void)sceneSlot; }
    // A context is about to be freed through its own request 4.
    virtual void contextFreed(const TagContext& context) = 0;
    // 3 while a dialogue runs.
    virtual int scenarioMode() = 0;
    // Elapsed game time in milliseconds; stands still while the game is paused.
    virtual int elapsedTime() = 0;
    virtual void activateSceneObject(int object, int area, int waitingPoolSlot, int mode) = 0;
    // The game's generator, which SetTagVariableRandom draws from unless the machine was
    // given a pick of its own; null when the host has none.
    virtual GameRandom* gameRandom() { return nullptr; }
    // The action scripts that were running when an object was put into the player's hand
    // have all ended: the player's action may follow now that the scenario can take it.
    virtual void maybeTriggerPersoAction() {}
};

// Draws a value in [low, high] that differs from `last` and stores it in both `last` and
// `out`; false when it gives up. Bound by the session to the game's generator.
using TagRandomPick = std::function<bool(int& last, int low, int high, int& out)>;

enum class TagStatus : std::uint8_t { Continue = 0, Unported = 1, Yield = 2 };

struct TagRun {
    enum class Stop : std::uint8_t { NotRunning = 0, Unported = 1, Yielded = 2, AreaSwitchBusy = 3 };
    std::uint64_t executed = 0;
    Stop stop = Stop::NotRunning;
};

enum class TagPass : std::uint8_t { Run = 0, Block = 1 };

// Where a block walk stops early.
enum class BlockStop : std::uint8_t {
    Flag = 0,                // a context flag 0x10 (set by the presentation and wait opcodes)
    ReadSelectedObject = 1,  // the opcode ReadTagSelectedObjectId
};

// The record of the area switch in progress; the area transition drives it, the machine
// applies its time-out.
struct TagAreaSwitch {
    std::int32_t slot = -1;
    std::int32_t contextSlot = -1;
    std::int32_t state = 0;
    std::int32_t area = -1;
    std::int32_t target = -1;
    std::int32_t objectA = -1;
    std::int32_t objectB = -1;
    std::int32_t time = 0;

    void reset(std::int32_t now) { *this = TagAreaSwitch{}; time = now; }
};

class TagVm {
public:
    explicit TagVm(TagHost& host);
    TagVm(const TagVm&) = delete;
    TagVm& operator=(const TagVm&) = delete;

    // Pool slot of the context whose area switch is in progress; -1 when none. Freeing that
    // context clears it, and freeing the context of the area-switch record resets the record.
    std::int32_t areaSwitchSlot = -1;
    // Pool slot of the last context started for a zone of kind 0; 255 = none.
    std::uint8_t zoneScriptSlot = 255;
    // The context that last showed interface bitmap screen 29; empty when none.
    TagHandle rememberedContext;
    // The last value drawn by SetTagVariableRandom, shared by all contexts.
    int lastRandomPick = 0;
    TagAreaSwitch transition;
    // Instructions a block walk may take before it fails: a block that loops would
    // otherwise hold the frame forever.
    std::uint64_t blockBudget = kTagBudget;
    // Set while action scripts run that were running when an object was put into the
    // player's hand; once none runs any more, the host is asked whether the player's action
    // follows. A byte, as the rest of the machine's switches.
    std::uint8_t actionCheck = 0;

    TagHost& host() const { return host_; }
    // A pick replacing the host's generator (a replay, a test); with neither,
    // SetTagVariableRandom fails.
    void setRandom(TagRandomPick pick) { random_ = std::move(pick); }
    bool hasRandom() const { return static_cast<bool>(random_); }

    // A new context in the lowest free pool place, or null when all are used. `keepAlive`
    // owns the bytes of `code` and is held until the context is freed.
    TagContext* createContext(std::uint8_t sceneSlot, std::span<const std::uint8_t> code, std::uint32_t entry1,
                              std::uint32_t entry2, std::uint32_t entry3,
                              std::shared_ptr<const void> keepAlive = {});
    // Queues an entry request (1 to 3 = run that entry, 4 = free the context); false only
    // when a request 2 is refused (and for a context that is not in the pool).
    bool addParam(TagContext& context, int request);
    // Per-frame bookkeeping before a run; may free the context.
    void advance(TagContext& context);
    Result<TagRun> run(TagContext& context, std::uint64_t budget);
    // Side-effect-free walks of entry 2 in the block pass; true when they stopped before
    // reaching an EndTagScriptBlock.
    Result<bool> executeBlock(TagContext& context);
    Result<bool> resumeOpcodes(TagContext& context);

    // Freeing a context that one of the machine's operations is running (a script that
    // frees itself, directly or through the host) takes effect when that operation
    // returns; the context counts as freed at once.
    void freeContext(TagContext* context);
    void freeContext(TagHandle handle);
    void freeContextsOfScene(std::uint8_t sceneSlot);
    // Frees every context; a pending action check goes with the scripts it waited for.
    void clearPool();

    // Contexts running their entry 2 (the action entry). Counted from the pool rather than
    // kept as a tally, so that a context freed halfway through its action cannot hold the
    // count above zero for ever.
    int runningActionScripts() const;
    // An object was put into the player's hand. While action scripts run (the one that
    // opened the inventory waits for it), the player's action cannot reach their zone yet:
    // the check waits for them to end. With none running there is nothing to wait for and
    // nothing is set: the closing screen's resume asks already, and asking twice would run a
    // zone's reaction twice.
    void requestActionCheck();
    // Called once per frame after the contexts ran: asks the host once the scripts the
    // check waits for have all ended.
    void checkActionScripts();
    bool owns(const TagContext* context) const;
    bool owns(TagHandle handle) const;

    // Pool place `index` (0 to 31): its context, or null when the place is empty.
    TagContext* slot(std::size_t index);
    const TagContext* slot(std::size_t index) const;
    TagContext* find(TagHandle handle);
    const TagContext* find(TagHandle handle) const;

private:
    enum class SlotState : std::uint8_t { Free, Live, Dying };
    class Pin;

    int indexOf(const TagContext& context) const;
    bool isLive(const TagContext& context) const;
    void retire(std::size_t index);
    void release(std::size_t index);

    Result<bool> walkBlock(TagContext& context, BlockStop rule);
    Result<TagStatus> step(TagContext& context, TagPass pass);
    Result<TagStatus> worldOpcode(TagContext& context, const TagInstruction& instruction, TagPass pass);
    Result<TagStatus> handleAreas(TagContext& context, const TagInstruction& instruction, TagPass pass);
    Result<TagStatus> coreOpcode(TagContext& context, const TagInstruction& instruction, TagPass pass);

    std::optional<Error> resolve(const TagContext& context, const TagOperand& operand, std::int32_t& out) const;
    std::optional<Error> jumpTarget(const TagContext& context, const TagInstruction& instruction,
                                    std::uint32_t& out) const;
    std::optional<Error> readVariable(int index, std::int32_t& out);
    std::optional<Error> writeVariable(int index, std::int32_t value);
    void endScriptBlock(TagContext& context);

    TagHost& host_;
    TagRandomPick random_;
    std::array<TagContext, kTagPoolSize> pool_{};
    std::array<SlotState, kTagPoolSize> states_{};
    std::array<std::uint32_t, kTagPoolSize> generations_{};
};

}  // namespace velmora::vm
