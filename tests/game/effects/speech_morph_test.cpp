#include "game/effects/speech_morph.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/quaternion.h"
#include "core/rotation.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_graph.h"
#include "tests/game/characters/character_fixtures.h"
#include "tests/game/characters/perso_system_fixture.h"
#include "tests/support/morph_stream_builder.h"
#include "tests/support/scene_model_builder.h"
#include "tests/support/temp_dir.h"

namespace velmora::game {
namespace {

using testkit::MorphStreamBuilder;
using Quat = std::array<float, 4>;
using Vec3 = std::array<float, 3>;

constexpr std::int32_t kSpeaker = 4;
constexpr std::uint32_t kRootId = 20;
constexpr std::uint32_t kFaceId = 21;
constexpr std::uint32_t kHeadId = 22;

class ModelFiles : public PersoModelSource {
public:
    std::map<std::string, std::shared_ptr<const formats::ThreeDoModel>> files;
    ModelResult model(std::string_view name) override {
        const auto it = files.find(std::string(name));
        if (it == files.end()) return Error{"not found"};
        return it->second;
    }
};

// A speaker: the body root, a face of two vertices and a head.
std::shared_ptr<const formats::ThreeDoModel> speakerModel(std::size_t faceVertices = 2) {
    formats::ThreeDoModel model = testkit::makeModel({{"Corps", -1}, {"Visage", 0}, {"Tete", 0}});
    const std::uint32_t ids[] = {kRootId, kFaceId, kHeadId};
    for (std::size_t i = 0; i < 3; ++i) model.nodes[i].id = ids[i];
    for (std::size_t i = 0; i < faceVertices; ++i) {
        formats::Vertex v;
        v.position = {0, static_cast<float>(i), 0};
        v.normal = {0, 1, 0};
        model.vertices.push_back(v);
    }
    model.nodes[1].vertexCount = static_cast<std::uint32_t>(faceVertices);
    return std::make_shared<const formats::ThreeDoModel>(std::move(model));
}

// A line of `frames` frames over tracks {root, head}: the root steps 1 along x per frame,
// the head holds `head`, and both face vertices sit at (10, i, 0) facing +x.
std::vector<std::uint8_t> line(std::size_t frames, const Quat& head, std::uint32_t vertices = 2) {
    MorphStreamBuilder b;
    b.trackIds = {kRootId, kHeadId};
    b.selectedTrack = 0;
    b.vertexCount = vertices;
    b.audioBytesPerFrame = 4;
    for (std::size_t f = 0; f < frames; ++f) {
        MorphStreamBuilder::Frame frame;
        frame.rotations = {{1, 0, 0, 0}, head};
        frame.translation = {1, 0, 0};
        for (std::uint32_t i = 0; i < vertices; ++i) frame.vertices.push_back({10, static_cast<float>(i), 0, 1, 0, 0});
        b.frames.push_back(frame);
    }
    return b.build();
}

class SpeechMorphTest : public ::testing::Test, protected testfix::SceneSlotsFixture {
protected:
    void SetUp() override {
        models.files["SPEAKER.3DO"] = speakerModel();
        models.files["MUTE.3DO"] = speakerModel(3);
        // Characters load only into a scene entry that holds a scene.
        graph.entries[0].state = SceneGraph::kEntryInUse;
        ASSERT_TRUE(system.load(kSpeaker, "SPEAKER.3DO", 0));
        ownBank.frameCount = 4;
        ownBank.tracks.push_back(testfix::track(kHeadId, 4));  // keys yTurn(0), (1), (2), (3)
        ownBank.tracks.push_back(testfix::track(99, 2));       // a track the line does not move
    }
    Perso& speaker() { return system.persos[kSpeaker]; }
    SceneNode& node(std::int32_t index) { return graph.entries[0].tree.nodes[static_cast<std::size_t>(index)]; }
    void playing(float position) {
        speaker().animation->bank = &ownBank;
        speaker().animation->frame = position;
    }
    // The speech pose's posed rotation of a track, or nothing when the track is left out.
    std::optional<Quat> posed(std::uint32_t id) const {
        if (system.speechBank == nullptr) return std::nullopt;
        const formats::AnimTrack* t = system.speechBank->findTrack(id);
        if (t == nullptr) return std::nullopt;
        EXPECT_EQ(t->rotationKeys.size(), 2u);
        EXPECT_EQ(t->rotationKeys[0], (Quat{1, 0, 0, 0}));
        return t->rotationKeys[1];
    }
    // Milliseconds at which frame position t is reached (rounded up).
    static std::uint32_t at(double t) { return static_cast<std::uint32_t>(std::ceil(t * 1000.0 / 30.0)); }

    testfix::NoScripts scripts;
    SceneGraph graph{scripts, nullptr};
    ModelFiles models;
    PersoSystem system{graph, slots, scenario, models};
    testkit::TempDir dir;
    GameFiles files{dir.path()};
    SpeechMorph speech{files, system};
    formats::AnimBank ownBank;
};

TEST_F(SpeechMorphTest, RefusesSlotsOutsideTheTableAndCharactersWithoutNodes) {
    dir.write("MORPH/a.3dm", line(10, testfix::yTurn(1)));
    for (std::int32_t slot : {-1, -2, 100, 7}) {  // 7 is an empty slot
        EXPECT_FALSE(speech.start(slot, "a.3dm", 0)) << slot;
        EXPECT_EQ(speech.character, -1);
        EXPECT_TRUE(speech.finished(0));
    }
    speech.stop();  // idle: nothing to undo
    EXPECT_EQ(speech.character, -1);
    EXPECT_EQ(system.speechBank, nullptr);
}

TEST_F(SpeechMorphTest, BlendLengthsAndLineLength) {
    const struct {
        std::size_t frames;
        const char* name;
        bool bank;
        float blendIn;
        float blendOut;
        std::uint32_t lastUnfinished;
    } cases[] = {
        {120, "a.3dm", true, 30, 30, 4032},  // finished (120 x 1000 + 1000) / 30 = 4033 ms on
        {40, "a.3dm", true, 10, 10, 1365},
        {41, "a.3dm", true, 10, 10, 1399},   // a quarter in whole frames
        {40, "x02E19Ay.3dm", true, 10, 0, 1365},
        {120, "a.3dm", false, 0, 0, 4032},
    };
    for (const auto& c : cases) {
        dir.write(std::string("MORPH/") + c.name, line(c.frames, testfix::yTurn(1)));
        speaker().animation->bank = c.bank ? &ownBank : nullptr;
        ASSERT_TRUE(speech.start(kSpeaker, c.name, 1000));
        EXPECT_EQ(speech.frameCount(), c.frames);
        EXPECT_EQ(speech.blendIn, c.blendIn) << c.frames << c.name;
        EXPECT_EQ(speech.blendOut, c.blendOut) << c.frames << c.name;
        EXPECT_FALSE(speech.finished(1000 + c.lastUnfinished)) << c.frames;
        EXPECT_TRUE(speech.finished(1000 + c.lastUnfinished + 1)) << c.frames;
    }
}

TEST_F(SpeechMorphTest, MissingOrBrokenFilesWaitFiveSeconds) {
    EXPECT_TRUE(speech.start(kSpeaker, "none.3dm", 100));
    EXPECT_TRUE(speech.failed);
    EXPECT_TRUE(speech.errors.empty());
    EXPECT_FALSE(speech.finished(5100));
    EXPECT_TRUE(speech.finished(5101));

    dir.write("SPEECH/short.3dm", std::vector<std::uint8_t>(10, 0));
    EXPECT_TRUE(speech.start(kSpeaker, "SPEECH\\short.3dm", 0));
    EXPECT_TRUE(speech.failed);
    ASSERT_EQ(speech.errors.size(), 1u);
    EXPECT_EQ(speech.errors[0], "Speech: SPEECH\\short.3dm: 3DM: file too short");
    speech.update(2000);  // nothing to pose
    EXPECT_EQ(system.speechBank, nullptr);
}

TEST_F(SpeechMorphTest, BlendsInFromTheCharactersPoseAndOutToIt) {
    dir.write("MORPH/a.3dm", line(40, testfix::yTurn(0)));
    playing(2.7f);  // key 2 of the head track: yTurn(2)
    ASSERT_TRUE(speech.start(kSpeaker, "a.3dm", 1000));
    EXPECT_EQ(speech.yaw, 0.0f);
    // v = 0: the character's own rotation.
    EXPECT_EQ(posed(kHeadId), testfix::yTurn(2));
    EXPECT_EQ(posed(kRootId), (Quat{1, 0, 0, 0}));
    EXPECT_EQ(posed(99), std::nullopt);  // not a track of the line
    // Half way in.
    speech.update(1000 + at(5));
    EXPECT_EQ(posed(kHeadId), slerpQuaternion(testfix::yTurn(2), testfix::yTurn(0), 127));
    // v = blend-in: the line's own rotation.
    speech.update(1000 + at(10));
    EXPECT_EQ(posed(kHeadId), testfix::yTurn(0));
    speech.update(1000 + at(30));
    EXPECT_EQ(posed(kHeadId), testfix::yTurn(0));
    // Blending out toward the character's second key, on the character's tracks only.
    speech.update(1000 + at(35));
    EXPECT_EQ(posed(kHeadId), slerpQuaternion(testfix::yTurn(0), testfix::yTurn(1), 127));
    EXPECT_EQ(posed(kRootId), std::nullopt);
    EXPECT_EQ(posed(99), std::nullopt);
    // Past the end the last frame is held at its blend weight (v = 39).
    speech.update(1000 + at(60));
    EXPECT_EQ(speech.currentFrame, 39u);
    EXPECT_EQ(posed(kHeadId), slerpQuaternion(testfix::yTurn(0), testfix::yTurn(1), 229));

    // The session leaves the head to the character while it looks at someone.
    speech.excludedTrack = kHeadId;
    speech.update(1000 + at(20));
    EXPECT_EQ(posed(kHeadId), std::nullopt);
    EXPECT_EQ(posed(kRootId), (Quat{1, 0, 0, 0}));

    speech.stop();
    EXPECT_EQ(system.speechBank, nullptr);
    EXPECT_EQ(system.speechSlot, -1);
}

TEST_F(SpeechMorphTest, TheRootFollowsTheLinesPathTurnedByTheYaw) {
    dir.write("MORPH/a.3dm", line(40, testfix::yTurn(0)));
    system.setNodePosition(kSpeaker, {100, 0, 50});
    ASSERT_TRUE(speech.start(kSpeaker, "a.3dm", 0));
    ASSERT_EQ(speech.rootPath.size(), 40u);
    EXPECT_EQ(speech.rootPath[4], (Vec3{5, 0, 0}));
    const std::int32_t root = speaker().rootNode;
    EXPECT_EQ(node(root).worldPosition, (Vec3{100, 0, 50}));
    speech.update(at(5));
    EXPECT_EQ(node(root).worldPosition, (Vec3{105, 0, 50}));

    // A character turned by its heading: the path turns with the yaw.
    speech.stop();
    system.setNodePosition(kSpeaker, {0, 0, 0});
    speaker().heading = -90.0f;
    ASSERT_TRUE(speech.start(kSpeaker, "a.3dm", 0));
    EXPECT_FLOAT_EQ(speech.yaw, 90.0f);
    speech.update(at(5));
    const Vec3 expected = transform({5, 0, 0}, speech.yawMatrix);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(node(root).worldPosition[i], expected[i], 1e-5f) << i;
    EXPECT_NEAR(std::fabs(expected[2]), 5.0f, 1e-5f);  // a quarter turn: x became z
    // The selected (root) track is turned by the yaw too.
    const Quat rootPose = *posed(kRootId);
    EXPECT_EQ(rootPose, multiplyQuaternion({1, 0, 0, 0}, speech.yawQuaternion));
}

TEST_F(SpeechMorphTest, TheRootBlendsBackToItsStartWhileBlendingOut) {
    dir.write("MORPH/a.3dm", line(40, testfix::yTurn(0)));
    playing(0.0f);  // a bank: blends of 10 frames
    system.setNodePosition(kSpeaker, {100, 0, 50});
    ASSERT_TRUE(speech.start(kSpeaker, "a.3dm", 0));
    const std::int32_t root = speaker().rootNode;
    const struct {
        std::uint32_t now;
        float x;
    } cases[] = {
        {900, 127.0f},   // frame 27: path 28 - path 0 = 27 ahead, before the blend-out
        {1200, 114.4f},  // frame 36, weight 0.6: 136 x 0.4 + 100 x 0.6
        {2000, 103.9f},  // held at frame 39, weight 0.9: 139 x 0.1 + 100 x 0.9
    };
    for (const auto& c : cases) {
        speech.update(c.now);
        EXPECT_FLOAT_EQ(node(root).worldPosition[0], c.x) << c.now;
        EXPECT_FLOAT_EQ(node(root).worldPosition[2], 50.0f) << c.now;
    }
}

TEST_F(SpeechMorphTest, TheFaceFollowsTheLineAndReturnsOverTheLastTenFrames) {
    dir.write("MORPH/a.3dm", line(40, testfix::yTurn(0)));
    ASSERT_TRUE(speech.start(kSpeaker, "a.3dm", 0));
    const std::int32_t face = speaker().partNodes[0];
    ASSERT_NE(node(face).morphVertices, nullptr);
    const std::vector<formats::Vertex>& shown = *node(face).morphVertices;
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].position, (Vec3{10, 1, 0}));
    EXPECT_EQ(shown[1].normal, (Vec3{1, 0, 0}));

    speech.update(at(35));  // 5 frames left (4.99): k = 0.499
    const float k = static_cast<float>((40.0 - at(35) * 0.03) * 0.1);
    EXPECT_FLOAT_EQ(shown[1].position[0], 10.0f * k);
    EXPECT_EQ(shown[1].position[1], 1.0f);
    const float length = std::sqrt(k * k + (1 - k) * (1 - k));
    EXPECT_FLOAT_EQ(shown[1].normal[0], k / length);
    EXPECT_FLOAT_EQ(shown[1].normal[1], (1 - k) / length);

    speech.update(at(40));  // the end: the base shape
    EXPECT_EQ(shown[1].position, (Vec3{0, 1, 0}));
    EXPECT_EQ(shown[1].normal, (Vec3{0, 1, 0}));

    speech.stop();
    EXPECT_EQ(node(face).morphVertices, nullptr);
}

TEST_F(SpeechMorphTest, AFaceOfAnotherVertexCountIsLeftAlone) {
    ASSERT_TRUE(system.load(5, "MUTE.3DO", 0));
    dir.write("MORPH/a.3dm", line(20, testfix::yTurn(0)));
    ASSERT_TRUE(speech.start(5, "a.3dm", 0));
    EXPECT_EQ(speech.installedVertices, nullptr);
    EXPECT_EQ(node(system.persos[5].partNodes[0]).morphVertices, nullptr);
    EXPECT_NE(system.speechBank, nullptr);  // the pose still plays
}

TEST_F(SpeechMorphTest, AClockBeforeTheStartReadsAsLongPast) {
    dir.write("MORPH/a.3dm", line(20, testfix::yTurn(0)));
    ASSERT_TRUE(speech.start(kSpeaker, "a.3dm", 1000));
    speech.update(500);
    EXPECT_EQ(speech.currentFrame, 19u);
    EXPECT_TRUE(speech.finished(500));
    EXPECT_FALSE(speech.finished(1000));

    // A new line replaces the current one at once.
    dir.write("MORPH/b.3dm", line(60, testfix::yTurn(0)));
    ASSERT_TRUE(speech.start(kSpeaker, "b.3dm", 3000));
    EXPECT_EQ(speech.frameCount(), 60u);
    EXPECT_EQ(speech.startTime, 3000u);
}

}  // namespace
}  // namespace velmora::game
