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

// Record positions are in 1/256 m.
std::int32_t recordUnits(float inches) { return static_cast<std::int32_t>(std::lround(inches * 0.0254f * 256.0f)); }

// A square zone on the ground with two corners two metres up, no camera of its own.
Bytes squareZone(std::int16_t tag, const Point& at, std::uint32_t entry) {
    const std::int32_t x = recordUnits(at.x), z = recordUnits(at.z), h = recordUnits(kRouteZoneHalf);
    ByteWriter w;
    w.u32(entry).u32(0).u32(0);
    w.i32(x - h).i32(0).i32(z - h);
    w.i32(x + h).i32(0).i32(z - h);
    w.i32(x + h).i32(512).i32(z + h);
    w.i32(x - h).i32(512).i32(z + h);
    w.i16(0).i16(0).i16(tag).u16(0xFFFF);
    return w.take();
}

}  // namespace

void addRouteHallRows(SceneRecordBuilder& hall) {
    TagAssembler key;
    key.op("DisableTagZone", kKeyNicheZone).op("AddTaggedObject", 0, kKeyObject).op("EndTagScriptBlock");
    hall.row(2, squareZone(kKeyNicheZone, kKeyNichePoint, hall.payload(key.bytes())));
    TagAssembler lock;
    lock.op("DisableTagZone", kLockDoorZone)
        .op("ShowTagI2DBitmap", 13, -1, kDigitLockVar)
        .op("AssignTagVariableFromVar", kLockCopyVar, kDigitLockVar)
        .op("EndTagScriptBlock");
    hall.row(2, squareZone(kLockDoorZone, kLockDoorPoint, hall.payload(lock.bytes())));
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
    yard.row(2, squareZone(kSavePointZone, kSavePointPoint, yard.payload(save.bytes())));
}

}  // namespace velmora::testkit::synthetic_parts
