// The hall's save point behind the start (see synthetic_play.h). It lies where no other walk
// of the hall goes: the start faces the other way, and the ledge's stairs end well to the
// west of it.

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/byte_writer.h"
#include "tests/support/iam_builder.h"
#include "tests/support/synthetic_play.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/tag_assembler.h"

namespace velmora::testkit::synthetic_parts {

namespace {

using namespace synthetic;
using Bytes = std::vector<std::uint8_t>;

// The player's rings, which a save made at a save point costs, and the save screen's code.
constexpr int kRingsStatistic = 5;
constexpr int kSaveScreen = 30;

// Record positions are in 1/256 m.
std::int32_t recordUnits(float inches) { return static_cast<std::int32_t>(std::lround(inches * 0.0254f * 256.0f)); }

// A square zone on the ground with two corners two metres up, no camera of its own.
Bytes squareZone(std::int16_t tag, const Point& at, float half, std::uint32_t entry) {
    const std::int32_t x = recordUnits(at.x), z = recordUnits(at.z), h = recordUnits(half);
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

void addStartSaveRows(SceneRecordBuilder& hall) {
    TagAssembler save;
    save.op("DisableTagZone", kStartSaveZone)
        .op("SetTagVariableShort", kStartSaveRingVar, 1)
        .op("AssignTagCharacterStatFromVar", -1, kRingsStatistic, kStartSaveRingVar)
        .op("ShowTagI2DBitmap", kSaveScreen, -1, kStartSaveAnswerVar)
        .op("EndTagScriptBlock");
    hall.row(2, squareZone(kStartSaveZone, kStartSavePoint, kStartSaveHalf, hall.payload(save.bytes())));
}

}  // namespace velmora::testkit::synthetic_parts
