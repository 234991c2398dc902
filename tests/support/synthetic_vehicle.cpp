// The player's move graph for the flying vehicle: the action move of the exploring table,
// which the game turns into boarding beside the vehicle, and the two tables the vehicle
// starts on the player, boarding and seated.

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

// A still pose of the character's three nodes whose root stands `rootZ` along z.
std::vector<std::uint8_t> poseBank(std::uint32_t frames, float rootZ) {
    AnimBankBuilder bank;
    bank.frameCount(frames);
    const std::array<const char*, 3> names = {"root", "body", "head"};
    for (std::uint32_t id = 1; id <= 3; ++id) {
        const std::vector<std::array<float, 3>> at(frames, {0.0f, 0.0f, id == 1 ? rootZ : 0.0f});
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
    CtlBuilder::Move board;
    board.id = 60;
    board.flags = 0x20 | 0x10;  // start move, its command sent once on entry
    board.name = "SLIDIN";
    board.script = "MDSLIDIN";
    board.bank = poseBank(12, synthetic::kBoardRootZ);
    ctl.table({synthetic::kBoardTable, 0, "SLIDER_IN", {board}});

    CtlBuilder::Move seated;
    seated.id = 61;
    seated.flags = 0x20 | 0x1000;  // start move; it queues only the key its child takes
    seated.name = "SLIDSEAT";
    seated.bank = poseBank(8, 0.0f);
    seated.children = {62};
    CtlBuilder::Move out;
    out.id = 62;
    out.inputKey = kActionInput;
    out.flags = kKeyCommand;
    out.link = 61;
    out.script = "MDSLIDOU";
    ctl.table({synthetic::kSeatTable, 0, "SLIDER_SEAT", {seated, out}});
}

}  // namespace velmora::testkit::synthetic_parts
