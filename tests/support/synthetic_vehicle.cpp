// The player's move graph for the flying vehicle: the action move of the exploring table,
// which the game turns into boarding beside the vehicle, and the two tables the vehicle
// starts on the player, boarding and seated (with the step out of the hull).

#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/anim_bank_builder.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/synthetic_vehicle.h"

namespace velmora::testkit::synthetic_parts {
namespace {

using synthetic::kActionInput;

// Link move, script sent on entry, the key used up on entry.
constexpr std::uint32_t kKeyCommand = 0x2 | 0x10 | 0x100000;

// A still pose of the character's three nodes whose root stands `rootZ` along z. The
// clip's last frame step reads the root's translation key `frames`, one past the frames, so
// each track has that key too: read past its keys, a move graph's bank gives the bytes that
// follow them, here the root's first rotation, which reads as an inch to the side.
std::vector<std::uint8_t> poseBank(std::uint32_t frames, float rootZ) {
    AnimBankBuilder bank;
    bank.frameCount(frames);
    const std::array<const char*, 3> names = {"root", "body", "Tete"};
    for (std::uint32_t id = 1; id <= 3; ++id) {
        const std::vector<std::array<float, 3>> at(frames + 1, {0.0f, 0.0f, id == 1 ? rootZ : 0.0f});
        const std::vector<std::array<float, 4>> still(frames, {1.0f, 0.0f, 0.0f, 0.0f});
        bank.track(id, names[id - 1], at, still);
    }
    return bank.build();
}

// A clip whose root steps `perFrame` along z every frame: forward for a negative step, as
// the figures face their own -z. As in poseBank, the root has a key one past the frames.
std::vector<std::uint8_t> strideBank(std::uint32_t frames, float perFrame) {
    AnimBankBuilder bank;
    bank.frameCount(frames);
    const std::array<const char*, 3> names = {"root", "body", "Tete"};
    for (std::uint32_t id = 1; id <= 3; ++id) {
        const std::vector<std::array<float, 3>> at(frames + 1, {0.0f, 0.0f, id == 1 ? perFrame : 0.0f});
        const std::vector<std::array<float, 4>> still(frames, {1.0f, 0.0f, 0.0f, 0.0f});
        bank.track(id, names[id - 1], at, still);
    }
    return bank.build();
}

}  // namespace

CtlBuilder::Move vehicleActionMove(std::uint32_t id, std::uint32_t link) {
    CtlBuilder::Move action;
    action.id = id;
    action.inputKey = kActionInput;
    action.flags = kKeyCommand;
    action.link = link;
    action.script = "MDACTION";
    return action;
}

void addVehicleTables(CtlBuilder& ctl) {
    // The climb in, then the pose whose entry readies the vehicle. The command cannot go
    // with the climb itself: the boarding starts the table from inside the action key's
    // command, and commands queued while the queue runs are dropped with it.
    CtlBuilder::Move board;
    board.id = 60;
    board.flags = 0x20 | 0x1;  // start move; at the end of its clip, on through its link
    board.link = 63;
    board.name = "SLIDIN";
    board.bank = poseBank(12, synthetic::kBoardRootZ);
    CtlBuilder::Move ready;
    ready.id = 63;
    ready.flags = 0x10;  // its command sent once on entry
    ready.name = "SLIDRDY";
    ready.script = "MDSLIDIN";
    ready.bank = poseBank(8, synthetic::kBoardRootZ);
    ctl.table({synthetic::kBoardTable, 0, "SLIDER_IN", {board, ready}});

    CtlBuilder::Move seated;
    seated.id = 61;
    // Start move; interrupted by a queued key, it queues only the key its child takes and
    // uses it up.
    seated.flags = 0x20 | 0x400 | 0x1000 | 0x100000;
    seated.name = "SLIDSEAT";
    seated.bank = poseBank(8, 0.0f);
    seated.children = {62};
    CtlBuilder::Move out;
    out.id = 62;
    out.inputKey = kActionInput;
    out.flags = kKeyCommand;
    out.link = 64;  // the step out of the hull
    out.script = "MDSLIDOU";
    CtlBuilder::Move step;
    step.id = 64;
    // At the end of its clip, on through its link. It queues only keys a child of its takes,
    // so none: a key held while he steps out is still new to the idle move after it, which
    // uses up the key that led to it.
    step.flags = 0x1 | 0x1000;
    step.link = 1;  // back to the exploring table's idle move
    step.name = "SLIDOUT";
    step.bank = strideBank(synthetic::kStepOutFrames, -synthetic::kStepOutStride);
    ctl.table({synthetic::kSeatTable, 0, "SLIDER_SEAT", {seated, out, step}});
}

}  // namespace velmora::testkit::synthetic_parts
