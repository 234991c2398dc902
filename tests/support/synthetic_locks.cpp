#include "tests/support/synthetic_locks.h"

#include "tests/support/iam_builder.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/tag_assembler.h"

// The doors of the dial and the board lock (see synthetic_locks.h): each opens its lock as
// the game's scripts do, through the interface bitmap opcode with the lock's slot code and
// the variable that takes the answer.

namespace velmora::testkit::synthetic_parts {

namespace {

constexpr std::int16_t kBoardLockSlot = 12;
constexpr std::int16_t kDialLockSlot = 14;

void lockDoor(SceneRecordBuilder& hall, std::int16_t zone, const synthetic::Point& at, std::int16_t slot, int answer) {
    TagAssembler door;
    door.op("DisableTagZone", zone).op("ShowTagI2DBitmap", slot, -1, answer).op("EndTagScriptBlock");
    hall.row(2, squareZone(zone, at, synthetic::kLockDoorHalf, hall.payload(door.bytes())));
}

}  // namespace

void addLockDoorRows(SceneRecordBuilder& hall) {
    using namespace synthetic;
    lockDoor(hall, kDialDoorZone, kDialDoorPoint, kDialLockSlot, kDialLockAnswerVar);
    lockDoor(hall, kBoardDoorZone, kBoardDoorPoint, kBoardLockSlot, kBoardLockAnswerVar);
}

}  // namespace velmora::testkit::synthetic_parts
