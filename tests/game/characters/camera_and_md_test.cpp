/*
 * Checks three pieces of character code. The first is CameraModeRequest::reset and CameraState's
 * defaults, and the second is how cameraStateFromRecord copies a camera record. The third is the
 * MD command table, with MdQueue's lookup and queueing. The queue takes a name only when the first
 * character is the same non-null character as the second, the name is in the table, and fewer than
 * ten codes are held.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/characters/camera_request.h"
#include "game/characters/md_commands.h"
#include "game/characters/perso.h"

namespace velmora::game {
namespace {

TEST(CameraRequestTest, ResetGivesTheClearedRequest) {
    CameraModeRequest request;
    CameraState state;
    request.state = &state;
    request.mode = 12;
    request.targetArgA = request.eyeArgA = request.targetArgB = request.eyeArgB = 3;
    request.duration = 30.0f;
    request.easing = 1;
    request.transitionKind = 1;
    request.waitId = 5;
    request.waitEntry = 0;
    // Of the fields checked, reset sets each to -1 except state, duration and transitionKind,
    // which become nullptr, 0 and 0.
    request.reset();
    EXPECT_EQ(request.state, nullptr);
    EXPECT_EQ(request.mode, -1);
    EXPECT_EQ(request.targetArgA, -1);
    EXPECT_EQ(request.eyeArgA, -1);
    EXPECT_EQ(request.targetArgB, -1);
    EXPECT_EQ(request.eyeArgB, -1);
    EXPECT_EQ(request.duration, 0.0f);
    EXPECT_EQ(request.easing, -1);
    EXPECT_EQ(request.transitionKind, 0);
    EXPECT_EQ(request.waitId, -1);
    EXPECT_EQ(request.waitEntry, -1);

    // A fresh state has its kind and both bindings at -1 and a field of view of 0.
    const CameraState fresh;
    EXPECT_EQ(fresh.kind, -1);
    EXPECT_EQ(fresh.eyeBinding, -1);
    EXPECT_EQ(fresh.targetBinding, -1);
    EXPECT_EQ(fresh.fov, 0.0f);
}

TEST(CameraRequestTest, StateFromRecordTakesEveryWordInPlace) {
    formats::CameraRecord record;
    record.coords = {10, -20, 30, 40, 50, -60};
    record.id = 7;
    record.mode = 12;
    record.angle = -15;
    record.fieldOfView = 60;
    record.targetBinding = 2;
    record.eyeBinding = 3;
    record.targetEasingFrames = 4;
    record.eyeEasingFrames = 5;
    record.angleEasingFrames = 6;
    // record.id becomes kind. The first three coords are the eye and the last three the target,
    // and each easing-frame count lands in the matching smoothing field.
    const CameraState state = cameraStateFromRecord(record);
    EXPECT_EQ(state.kind, 7);
    EXPECT_EQ(state.eye, (std::array<float, 3>{10, -20, 30}));
    EXPECT_EQ(state.target, (std::array<float, 3>{40, 50, -60}));
    EXPECT_EQ(state.angle, -15.0f);
    EXPECT_EQ(state.fov, 60.0f);
    EXPECT_EQ(state.mode, 12);
    EXPECT_EQ(state.targetBinding, 2);
    EXPECT_EQ(state.eyeBinding, 3);
    EXPECT_EQ(state.targetSmoothing, 4);
    EXPECT_EQ(state.eyeSmoothing, 5);
    EXPECT_EQ(state.angleSmoothing, 6);
}

TEST(MdCommandsTest, TableRowsAndLookup) {
    const auto& table = mdMessageTable();
    ASSERT_EQ(table.size(), 66u);
    EXPECT_EQ(table[0], "MDSNEAK0");
    EXPECT_EQ(table[33], "I2DMU");
    EXPECT_EQ(table[46], "I2DM9");
    EXPECT_EQ(table[52], "MDHEAD01");
    EXPECT_EQ(table[65], "MDDIVBEG");
    for (const auto& name : table) EXPECT_LE(name.size(), 8u) << name;

    // find compares up to 8 characters exactly and case-sensitively and returns the first matching
    // row, so MDHEAD01 gives 2, never its repeat at 52. MDJUMP03xyz matches row 50 by its first 8
    // characters, while MDRU and MDRUNX, which equal no row, give -1.
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"MDSNEAK0", 0},  {"MDHEAD01", 2},      // the repeated row 52 is never found
        {"MDRUN", 59},    {"MDDIVBEG", 65}, {"MDJUMP03xyz", 50},  // only 8 characters count
        {"MDRU", -1},     {"mdrun", -1},        {"", -1},           {"MDRUNX", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(MdQueue::find(c.name), c.code) << c.name;
}

TEST(MdCommandsTest, QueueTakesOnlyThePlayersKnownCommandsUpToTen) {
    Perso player;
    Perso other;
    MdQueue queue;
    EXPECT_FALSE(queue.queue(&player, &player, ""));
    EXPECT_FALSE(queue.queue(&player, &player, "none"));
    EXPECT_FALSE(queue.queue(&other, &player, "MDRUN"));
    EXPECT_FALSE(queue.queue(nullptr, nullptr, "MDRUN"));
    EXPECT_FALSE(queue.queue(&player, &player, "UNKNOWN"));
    EXPECT_TRUE(queue.codes.empty());

    // Ten alternating names fill the queue and the eleventh is refused. codes holds the table rows
    // in order: 59 for MDRUN and 60 for MDWALK.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(queue.queue(&player, &player, i % 2 == 0 ? "MDRUN" : "MDWALK"));
    EXPECT_FALSE(queue.queue(&player, &player, "MDRUN"));
    ASSERT_EQ(queue.codes.size(), 10u);
    EXPECT_EQ(queue.codes[0], 59u);
    EXPECT_EQ(queue.codes[1], 60u);
}

}  // namespace
}  // namespace velmora::game
