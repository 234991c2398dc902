// The hall's save point behind the start (see synthetic_play.h). It lies where no other walk
// of the hall goes: the start faces the other way, and the ledge's stairs end well to the
// west of it.

#include <array>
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
// The save point's camera: the hall's follow camera (the same eye, target, easing and field
// of view) in mode 20, which asks for the picture a save keeps as its thumbnail when it
// takes over; the hall's own camera (id 1) takes over again once the screen has closed.
constexpr std::int16_t kSaveCamera = 9;
constexpr std::int16_t kHallCamera = 1;
constexpr std::int16_t kThumbnailCameraMode = 20;
constexpr std::int16_t kSixtyDegrees = 683;
constexpr std::array<std::int16_t, 6> kFollowBindings = {0, 0, 3, 8, 8, 0};
constexpr std::array<std::int32_t, 6> kFollowOffsets = {0, 462 - kHipUnits, -1177, 0, 267 - kHipUnits, 0};

}  // namespace

void addStartSaveRows(SceneRecordBuilder& hall) {
    TagAssembler save;
    save.op("DisableTagZone", kStartSaveZone)
        .op("SetTagCameraEntity", kSaveCamera, 0, 0)
        .op("SetTagVariableShort", kStartSaveRingVar, 1)
        .op("AssignTagCharacterStatFromVar", -1, kRingsStatistic, kStartSaveRingVar)
        .op("ShowTagI2DBitmap", kSaveScreen, -1, kStartSaveAnswerVar)
        .op("SetTagCameraEntity", kHallCamera, 0, 0)
        .op("EndTagScriptBlock");
    hall.row(6, cameraRow(kFollowOffsets, kSaveCamera, kThumbnailCameraMode, 0, kSixtyDegrees, kFollowBindings));
    hall.row(2, squareZone(kStartSaveZone, kStartSavePoint, kStartSaveHalf, hall.payload(save.bytes())));
}

}  // namespace velmora::testkit::synthetic_parts
