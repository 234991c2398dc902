#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/byte_writer.h"
#include "tests/support/iam_builder.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/synthetic_route.h"
#include "tests/support/tag_assembler.h"

// The zones that let a player go the whole route from a new game with input only: the key
// to combine with the lamp, a lock to open, and a save point (see synthetic_route.h).

namespace velmora::testkit::synthetic_parts {

namespace {

using namespace synthetic;
using Bytes = std::vector<std::uint8_t>;

}  // namespace

void addRouteHallRows(SceneRecordBuilder& hall) {
    TagAssembler key;
    key.op("DisableTagZone", kKeyNicheZone).op("AddTaggedObject", 0, kKeyObject).op("EndTagScriptBlock");
    hall.row(2, squareZone(kKeyNicheZone, kKeyNichePoint, kRouteZoneHalf, hall.payload(key.bytes())));
    TagAssembler lock;
    lock.op("DisableTagZone", kLockDoorZone)
        .op("ShowTagI2DBitmap", 13, -1, kDigitLockVar)
        .op("AssignTagVariableFromVar", kLockCopyVar, kDigitLockVar)
        .op("EndTagScriptBlock");
    hall.row(2, squareZone(kLockDoorZone, kLockDoorPoint, kRouteZoneHalf, hall.payload(lock.bytes())));
}

void addRouteYardRows(SceneRecordBuilder& yard) {
    // Switched off first: a game saved here and loaded again does not find itself at the
    // save point once more.
    TagAssembler save;
    save.op("DisableTagZone", kSavePointZone)
        .op("SetTagVariableShort", kRingVar, 1)
        .op("AssignTagCharacterStatFromVar", -1, kRingStat, kRingVar)
        .op("ShowTagI2DBitmap", 30, -1, kSavePointVar)
        .op("EndTagScriptBlock");
    yard.row(2, squareZone(kSavePointZone, kSavePointPoint, kRouteZoneHalf, yard.payload(save.bytes())));
}

}  // namespace velmora::testkit::synthetic_parts
