/*
 * Checks parseCameraFile against byte images from ScxCameraBuilder. One test traces how state, key
 * and take ids in the records become positions in the parsed vectors. The other cuts or patches a
 * known-good 184-byte file to reach its error messages. Repeated ids resolve to their first
 * record, and findEditing looks editings up by their own id.
 */
#include "formats/scx_camera.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/byte_writer.h"
#include "tests/support/scx_camera_builder.h"

namespace velmora::formats {
namespace {

using testkit::ByteWriter;
using testkit::ScxCameraBuilder;
using Indices = std::vector<std::int32_t>;

TEST(ScxCamera, ResolvesIdsToPositions) {
    // Ids become vector positions: key 100 names state 9, which is states[1], and key 101 names
    // state 7, whose first record is states[0]. Take 50 lists keys 101 and 100, which become {1,
    // 0}, because the repeated key id 100 also resolves to its first record.
    const auto bytes = ScxCameraBuilder()
                           .state({7, {1, 2, 3, 4, 5, 6, 7, 8}})
                           .state({9, {}})
                           .state({7, {}})  // a repeated id means its first state
                           .key({100, 9, 0.0f})
                           .key({101, 7, 2.5f})
                           .key({100, 7, 9.0f})
                           .take({50, {101, 100}})
                           .take({51, {}})
                           .editing({0, {51, 50}, 120, 3})
                           .editing({4, {50}, 60, 0xFFFF})
                           .build();
    auto camera = parseCameraFile(bytes);
    ASSERT_TRUE(camera.ok()) << camera.error().message;
    const ScxCameraFile& f = camera.value();
    ASSERT_EQ(f.states.size(), 3u);
    EXPECT_EQ(f.states[0].values, (std::array<float, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(f.keys.size(), 3u);
    EXPECT_EQ(f.keys[0].state, 1);
    EXPECT_EQ(f.keys[1].state, 0);
    EXPECT_EQ(f.keys[1].time, 2.5f);
    ASSERT_EQ(f.takes.size(), 2u);
    EXPECT_EQ(f.takes[0].keyIndices, (Indices{1, 0}));
    EXPECT_TRUE(f.takes[1].keyIndices.empty());
    ASSERT_EQ(f.editingList.size(), 2u);
    EXPECT_EQ(f.editingList[0].takeIndices, (Indices{1, 0}));
    EXPECT_EQ(f.editingList[0].duration, 120u);
    EXPECT_EQ(f.editingList[0].objectId, 3);
    EXPECT_EQ(f.editingList[1].objectId, 0xFFFF);
    // findEditing matches the editing's own first field, 0 or 4 here, not its position; no editing
    // has id 5.
    EXPECT_EQ(f.findEditing(0), &f.editingList[0]);
    EXPECT_EQ(f.findEditing(4), &f.editingList[1]);
    EXPECT_EQ(f.findEditing(5), nullptr);
}

TEST(ScxCamera, Failures) {
    const auto good = ScxCameraBuilder()
                          .state({1, {}})
                          .key({2, 1, 0.0f})
                          .take({3, {2, 2}})
                          .editing({1, {3}, 10, 1})
                          .build();
    // Header 36, state 52, key 28, take 24, take list 8 at 140, editing 32 at 148, its list 4 at 180.
    ASSERT_EQ(good.size(), 184u);
    // Keeps only the first size bytes of the good file.
    auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)); };
    auto patched = [&](std::size_t at, std::uint32_t value) { return ByteWriter().bytes(good).patchU32(at, value).take(); };

    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        const char* message;
    };
    // Cutting to 147 fails as a whole-file truncation, short of the 36 + 52 + 28 + 24 + 32 = 172
    // bytes of fixed records. Cuts at 179 and 183 get past that and fail inside the editing record
    // and its take list. With the header word at 16 zeroed, 140 bytes hold the fixed records and
    // only the take's key list is missing. The patches at 92, 144 and 180 overwrite a key's state
    // id, the take's second key id and the editing's take id.
    const Case cases[] = {
        {"35 bytes", std::vector<std::uint8_t>(35, 0), "SCX: camera file too short"},
        {"version 2", ScxCameraBuilder().version(2).build(), "SCX: camera file version 2 (expected 3)"},
        {"records past the end", cut(147), "SCX: truncated camera file"},
        {"huge state count", patched(4, 0xFFFFFFFF), "SCX: truncated camera file"},
        {"key without states", ScxCameraBuilder().key({1, 1, 0.0f}).build(), "SCX: camera key refers to a missing state"},
        {"key naming another state", patched(36 + 52 + 4, 9), "SCX: camera key refers to a missing state"},
        {"take list past the end", ByteWriter().bytes(cut(140)).patchU32(16, 0).take(), "SCX: truncated camera take"},
        {"take naming a missing key", patched(144, 8), "SCX: camera take refers to a missing key"},
        {"editing pushed past the end", cut(179), "SCX: truncated camera editing"},
        {"editing list past the end", cut(183), "SCX: truncated camera editing"},
        {"editing naming a missing take", patched(180, 4), "SCX: camera editing refers to a missing take"},
    };
    for (const Case& c : cases) {
        auto camera = parseCameraFile(c.data);
        ASSERT_FALSE(camera.ok()) << c.what;
        EXPECT_EQ(camera.error().message, c.message) << c.what;
    }
    // The untouched file still parses, so each failure above comes from its own cut or patch.
    EXPECT_TRUE(parseCameraFile(good).ok());
}

}  // namespace
}  // namespace velmora::formats
