// The characters' compiled-in tables and construction values: spot rows and the rules
// the tables are read by, not a copy of every row.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/characters/camera_mode_table.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso.h"
#include "game/characters/player_controller.h"
#include "tests/support/iam_builder.h"

namespace velmora::game {
namespace {

// Pins each construction value of CharacterGlobals listed here, so a changed default fails by
// field name instead of as a changed behaviour elsewhere.
TEST(CharacterTablesTest, GlobalsConstructionValues) {
    const CharacterGlobals g;
    EXPECT_EQ(g.frameDelta, 1.0f);
    EXPECT_EQ(g.pauseRequest, 0);
    EXPECT_EQ(g.resetCounter, 0);
    EXPECT_EQ(g.pauseFlags, 0);
    EXPECT_EQ(g.inputEvents, 0u);
    EXPECT_EQ(g.previousEvents, 0u);
    EXPECT_EQ(g.inputMask, 0u);
    EXPECT_EQ(g.freshEvents, 0u);
    EXPECT_EQ(g.menuChoice, 0);
    EXPECT_EQ(g.menuState, 0);
    EXPECT_EQ(g.dialogueLatch, 1);
    EXPECT_EQ(g.savedRenderEnabled, 0);
    EXPECT_EQ(g.snapToFloor, 0);
    EXPECT_EQ(g.duelFreeze, 0);
    // The camera request starts with no state and -1 in its mode, argument, easing and wait
    // fields; the free-look test below relies on waitEntry still being -1 after a request.
    EXPECT_EQ(g.cameraRequest.state, nullptr);
    EXPECT_EQ(g.cameraRequest.mode, -1);
    EXPECT_EQ(g.cameraRequest.targetArgA, -1);
    EXPECT_EQ(g.cameraRequest.eyeArgA, -1);
    EXPECT_EQ(g.cameraRequest.targetArgB, -1);
    EXPECT_EQ(g.cameraRequest.eyeArgB, -1);
    EXPECT_EQ(g.cameraRequest.duration, 0.0f);
    EXPECT_EQ(g.cameraRequest.easing, -1);
    EXPECT_EQ(g.cameraRequest.transitionKind, 0);
    EXPECT_EQ(g.cameraRequest.waitId, -1);
    EXPECT_EQ(g.cameraRequest.waitEntry, -1);
    EXPECT_EQ(g.sceneRequest, 0);
    EXPECT_EQ(g.sceneTarget, -1);
    EXPECT_EQ(g.fireRequest, 0);
    EXPECT_EQ(g.screenPause, 0);
    EXPECT_EQ(g.worldBehindScreens, 1);
    EXPECT_EQ(g.screenResult, -1);
    EXPECT_EQ(g.bankMoveArmed, 1);
    EXPECT_EQ(g.hours, 52);
    EXPECT_EQ(g.gameClock, 2000000);
    EXPECT_EQ(g.clockTicks, 0.0f);
    EXPECT_EQ(g.hourLength, 3600000);
    EXPECT_EQ(g.diveStart, 0);
    EXPECT_EQ(g.outOfAir, 0);
}

// Walks all 22 rows, modes 0 to 21: a second lookup must return the same pointer, and each row
// stores its own index as mode, with kind -1 and angle 0.
TEST(CharacterTablesTest, ModeTableRowsAndLookup) {
    for (int mode = 0; mode < 22; ++mode) {
        const CameraState* row = predefinedCameraState(mode);
        ASSERT_NE(row, nullptr) << mode;
        EXPECT_EQ(row, predefinedCameraState(mode));  // one shared array
        EXPECT_EQ(row->mode, mode);
        EXPECT_EQ(row->kind, -1);
        EXPECT_EQ(row->angle, 0.0f);
    }
    // The bad modes cover negatives, the first index past the end and a value beyond 16 bits, so
    // both bounds must be checked and none may read past the array.
    for (int mode : {-1, -22, 22, 0x10000}) EXPECT_EQ(predefinedCameraState(mode), nullptr) << mode;

    // Mode 3's eye height is the game's own 5, not a centimetre conversion.
    EXPECT_EQ(predefinedCameraState(3)->eye, (std::array<float, 3>{0.0f, 5.0f, 6.8897638f}));
    // Spot values from single rows, compared with exact float equality, so each literal must match
    // the stored constant bit for bit.
    EXPECT_EQ(predefinedCameraState(3)->targetSmoothing, 4);
    const CameraState& follow = *predefinedCameraState(0);
    EXPECT_EQ(follow.eye[2], -118.11024f);
    EXPECT_EQ(follow.fov, 75.0f);
    EXPECT_EQ(follow.eyeSmoothing, 8);
    const CameraState& duel = *predefinedCameraState(10);
    EXPECT_EQ(duel.eyeBinding, 5);
    EXPECT_EQ(duel.targetBinding, 9);
    EXPECT_EQ(duel.angleSmoothing, 16);
    EXPECT_EQ(predefinedCameraState(4)->target[2], 787.40155f);
    EXPECT_EQ(predefinedCameraState(14)->eyeBinding, 8);
    // A zero fov and a -1 eye binding are checked as they stand, as stored row values.
    EXPECT_EQ(predefinedCameraState(14)->fov, 0.0f);
    EXPECT_EQ(predefinedCameraState(12)->eyeBinding, -1);
    EXPECT_EQ(predefinedCameraState(21)->eye, (std::array<float, 3>{0.0f, 78.740158f, -19.685040f}));
}

// A 44-byte scene camera record as stored, read and converted: every word lands in its
// field of the state.
TEST(CharacterTablesTest, CameraStateFromAStoredRecord) {
    // The six coordinates differ and mix signs, and the last list puts 2 to 6 in the five binding
    // and smoothing words, so a swapped or shifted word shows as a wrong value.
    const std::vector<std::uint8_t> bytes =
        testkit::cameraRow({256, -512, 1024, 2560, 0, -256}, 77, 12, 512, 1024, {2, 3, 4, 5, 6, 0});
    ASSERT_EQ(bytes.size(), formats::kCameraRecordSize);
    const auto record = formats::parseCameraRecord(bytes);
    ASSERT_TRUE(record.ok());
    const CameraState state = cameraStateFromRecord(record.value());
    EXPECT_EQ(state.kind, 77);
    EXPECT_EQ(state.mode, 12);
    // The first three coordinates become eye and the next three target, each cast from the
    // record's integer to float.
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(state.eye[k], static_cast<float>(record.value().coords[k]));
        EXPECT_EQ(state.target[k], static_cast<float>(record.value().coords[k + 3]));
    }
    // Guards the sign: eye x must stay positive and eye y below it, which an unsigned read of the
    // negative word would break.
    EXPECT_GT(state.eye[0], 0.0f);
    EXPECT_LT(state.eye[1], state.eye[0]);
    EXPECT_EQ(state.angle, static_cast<float>(record.value().angle));
    EXPECT_EQ(state.fov, static_cast<float>(record.value().fieldOfView));
    // Angle and fov differ, so a conversion copying one word into both fields fails.
    EXPECT_NE(state.angle, state.fov);
    EXPECT_EQ(state.targetBinding, 2);
    EXPECT_EQ(state.eyeBinding, 3);
    EXPECT_EQ(state.targetSmoothing, 4);
    EXPECT_EQ(state.eyeSmoothing, 5);
    EXPECT_EQ(state.angleSmoothing, 6);
}

// The cases show the lookup taking the first row whose bound is not below the statistic: 110 has
// no exact row and takes the one bounded by 115, anything under the first bound takes the first
// row, and 5000 takes the last.
TEST(CharacterTablesTest, SpeedTableRowChoice) {
    const struct {
        std::int32_t statistic;
        std::int32_t speed;
        std::int32_t accel;
    } cases[] = {
        {-5, 9, 7}, {0, 9, 7}, {50, 9, 7}, {51, 9, 8}, {105, 14, 13},
        {106, 15, 13}, {110, 15, 13}, {115, 15, 13},  // no row for 110: row 12 (bound 115)
        {195, 23, 23}, {196, 24, 23}, {200, 24, 23}, {5000, 24, 23},
    };
    for (const auto& c : cases) {
        const SpeedRow& row = speedTableRow(c.statistic);
        EXPECT_EQ(row.speed, c.speed) << c.statistic;
        EXPECT_EQ(row.accel, c.accel) << c.statistic;
    }
    // Pointer checks tie the choice to exact indices, not just equal values: 110 lands on index 12
    // and 196 on index 29.
    EXPECT_EQ(&speedTableRow(110), &kSpeedTable[12]);
    EXPECT_EQ(&speedTableRow(196), &kSpeedTable[29]);
    // The row search depends on strictly rising bounds; a duplicated or out-of-order bound fails
    // here.
    for (std::size_t i = 1; i < kSpeedTable.size(); ++i) EXPECT_LT(kSpeedTable[i - 1].bound, kSpeedTable[i].bound);

    const PlayerController::InitStats stats;
    EXPECT_EQ(stats.speed, 0);
    EXPECT_EQ(stats.cameraOffset, (std::array<float, 3>{0, 0, 0}));
}

TEST(CharacterTablesTest, PartNames) {
    EXPECT_EQ(kPartNames[0], "Visage");
    EXPECT_EQ(kPartNames[kHeadPart], "Tete");
    EXPECT_EQ(kPartNames[kHandPart], "Maing");
    EXPECT_EQ(kPartNames[16], "Ventre");
    // The set drops duplicates, so its size equals kPartCount only when every name is distinct.
    EXPECT_EQ(std::set<std::string_view>(kPartNames.begin(), kPartNames.end()).size(), kPartCount);
}

}  // namespace
}  // namespace velmora::game
