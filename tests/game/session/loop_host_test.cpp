/*
 * Drives GameSession's LoopHost and speech paths over a synthetic session. Each test sets session
 * fields directly, calls one host or session step, and checks what that step leaves on the camera,
 * sky, dialogue hooks or speech morph. SpeechTest loads the start area to get the guide
 * character's slot, and replaces dialogue.startVoice with a recorder, so starting a voice only
 * appends the slot and file name to voices.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/session/game_session.h"
#include "game/session/session_adapters.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/morph_stream_builder.h"

namespace velmora::game {
namespace {

// Gives each test one synthetic session; session and host are references into it, and context is
// the tag context passed to presentation opcodes.
class LoopHostTest : public ::testing::Test {
protected:
    testfix::SyntheticSession synthetic;
    GameSession& session = *synthetic.session;
    GameSession::LoopHost& host = *session.loopHost;
    vm::TagContext context{};
};

TEST_F(LoopHostTest, ShakeAndCameraStepReachTheSessionsCamera) {
    CameraSystem& camera = *session.cameraSystem;
    // The duration is stored as given, while the amplitude 100 becomes 39.37008, that is 100 /
    // 2.54.
    host.cameraShake(12.0f, 100);
    EXPECT_EQ(camera.live().shakeDuration, 12.0f);
    EXPECT_FLOAT_EQ(camera.live().shakeAmplitude, 39.37008f);

    // The camera steps with the character globals' step time, and its sway with it.
    session.updater.frameDelta = 0.0f;
    // With frameDelta at zero the sway phase does not advance.
    host.updateCameraAudioSwitch();
    EXPECT_EQ(camera.swayPhase, 0.0f);
    session.updater.frameDelta = 3.0f;
    host.updateCameraAudioSwitch();
    EXPECT_GT(camera.swayPhase, 0.0f);
    // previousSwayPhase keeps the phase from before this step, and stepTime takes the 3.0 delta.
    EXPECT_EQ(camera.previousSwayPhase, 0.0f);
    EXPECT_EQ(camera.stepTime, 3.0);
}

TEST_F(LoopHostTest, UnderwaterFlagFollowsTheCamera) {
    // Only the value 1 counts as underwater; 2 reads as false, like 0.
    for (auto [underwater, expected] : std::vector<std::pair<int, bool>>{{1, true}, {0, false}, {2, false}}) {
        session.cameraSystem->underwater = underwater;
        host.updateAreaSlotObjectColors();
        EXPECT_EQ(session.cameraUnderwater, expected) << underwater;
    }
}

TEST_F(LoopHostTest, SkyFollowsTheCameraOverTheFrontAreaWhileSwitchedOn) {
    SkyMesh& sky = session.graph.sky;
    ASSERT_TRUE(sky.load(session.miscMeshSource, "SKY.3DO"));
    session.cameraSystem->viewEye = {100.0f, 50.0f, 200.0f};
    const float height = sky.tree.nodes[static_cast<std::size_t>(sky.root)].worldPosition[1];

    // Row 4 switches the sky on, but with an empty active chain there is no front area and the sky
    // stays kUnplaced.
    session.settings.displayOptionRow4 = 1;
    session.graph.activeChain.clear();
    host.placeSky();
    EXPECT_EQ(sky.owner, SkyMesh::kUnplaced);

    // The front area is the chain's first entry, 1. The sky takes the eye's x and z and keeps its
    // own height.
    session.graph.activeChain = {1, 0};
    host.placeSky();
    EXPECT_EQ(sky.owner, 1);
    const auto& placed = sky.tree.nodes[static_cast<std::size_t>(sky.root)].worldPosition;
    EXPECT_EQ(placed[0], 100.0f);
    EXPECT_EQ(placed[1], height);
    EXPECT_EQ(placed[2], 200.0f);

    // Switched off, the sky is marked hidden even though the chain still holds an area; the chain
    // is emptied afterwards.
    session.settings.displayOptionRow4 = 0;
    host.placeSky();
    EXPECT_EQ(sky.owner, SkyMesh::kHidden);
    session.graph.activeChain.clear();
}

class SpeechTest : public LoopHostTest {
protected:
    // Member initialisers run before SetUp, so the start area is loaded first and its slot is
    // checked there.
    std::int32_t guide = synthetic.loadStartArea();
    std::vector<std::pair<int, std::string>> voices;

    void SetUp() override {
        ASSERT_GE(guide, 0);
        // Recording the slot and file shows a started voice without playing anything; returning
        // true reports the start as successful.
        session.dialogue.startVoice = [this](int slot, const std::string& file) {
            voices.emplace_back(slot, file);
            return true;
        };
    }
};

TEST_F(SpeechTest, SpeechOpcodeNamesTheStreamFromTwoOperands) {
    struct Case {
        std::vector<std::int32_t> operands;
        std::uint8_t sceneSlot;
        const char* expected;  // null: nothing starts
    };
    const std::int32_t id = testkit::synthetic::kGuideId;
    // The file name is the third operand shifted left by 16 plus the second, written as 32-bit
    // unsigned hex. So 0x34 << 16 + 0x12 gives 0x340012, and -1 twice gives 0xFFFF0000 +
    // 0xFFFFFFFF, which wraps to 0xfffeffff.
    const std::vector<Case> cases = {
        {{id, 0x12, 0x34}, 0, "340012.3dm"},
        // Computed unsigned: any operands make a name.
        {{id, -1, -1}, 0, "fffeffff.3dm"},
        {{id, 0x12}, 0, nullptr},
        {{77, 0x12, 0x34}, 0, nullptr},
        {{id, 0x12, 0x34}, 1, nullptr},
        {{id, 0x12, 0x34}, 200, nullptr},
    };
    for (const Case& c : cases) {
        voices.clear();
        context.sceneSlot = c.sceneSlot;
        // Opcode 144 reports itself handled even when nothing starts: with too few operands, an id
        // other than the guide's, or a nonzero scene slot.
        EXPECT_TRUE(host.presentation(144, c.operands, context));
        if (c.expected == nullptr) {
            EXPECT_TRUE(voices.empty()) << c.operands.size();
        } else {
            ASSERT_EQ(voices.size(), 1u);
            EXPECT_EQ(voices[0], std::make_pair(static_cast<int>(guide), std::string(c.expected)));
            // A started line also puts the guide into mode 5.
            EXPECT_EQ(session.persos.persos[static_cast<std::size_t>(guide)].mode, 5);
        }
    }
    // presentationCounts counts every call, whether a voice started or not.
    EXPECT_EQ(session.presentationCounts[144], cases.size());
}

TEST_F(SpeechTest, SpeechStepsAfterTheLoopAndLatchesTheDialogueWhenDone) {
    // A missing file still starts; the line then waits out kFailedLineMs silently.
    ASSERT_TRUE(session.speechMorph.start(guide, "MISSING.3dm", 0));
    session.updater.dialogueLatch = 0;
    // Before kFailedLineMs has passed, the frame leaves the latch at 0; one millisecond past it
    // the line is done and the frame sets the latch to 1.
    session.frame(1.0f);
    EXPECT_EQ(session.updater.dialogueLatch, 0);
    session.world.clockNow = static_cast<std::int32_t>(SpeechMorph::kFailedLineMs) + 1;
    session.frame(1.0f);
    EXPECT_EQ(session.updater.dialogueLatch, 1);
}

// A spoken line of 30 frames: it lasts (30 x 1000 + 1000) / 30 = 1033 ms.
std::vector<std::uint8_t> thirtyFrameLine() {
    testkit::MorphStreamBuilder line;
    line.trackIds = {1};
    line.audioBytesPerFrame = 2;
    line.frames.resize(30);
    return line.build();
}

TEST_F(SpeechTest, SpeechClockPlaysWhileALineRunsAndCountsFromItsStart) {
    // The file is written under MORPH, where speechMorph.start finds it by its bare name.
    synthetic.dir.write("MORPH/LINE.3dm", thirtyFrameLine());
    session.world.clockNow = 1000;
    ASSERT_TRUE(session.speechMorph.start(guide, "LINE.3dm", 1000));
    ASSERT_EQ(session.speechMorph.frameCount(), 30u);

    struct Case {
        std::int32_t now;
        bool playing;
        double position;  // ticks since the start
        const char* what;
    };
    // position is (now - start) x 0.03 over 32-bit unsigned milliseconds: 500 ms give 15, and 999
    // - 1000 wraps to 4294967295. playing holds while fewer than 1033 ms have passed.
    const Case cases[] = {
        {1000, true, 0.0, "at its start"},
        {1500, true, 15.0, "half way"},
        {2032, true, 1032 * 0.03, "its last millisecond"},
        {2033, false, 1033 * 0.03, "ended, still counting"},
        {999, false, 4294967295.0 * 0.03, "a clock set back before the start reads far ahead"},
    };
    for (const Case& c : cases) {
        session.world.clockNow = c.now;
        const GameSession::SpeechClock clock = session.speechClock();
        EXPECT_EQ(clock.playing, c.playing) << c.what;
        EXPECT_DOUBLE_EQ(clock.position, c.position) << c.what;
    }

    // The game timer's time is what counts: a frozen timer holds the clock.
    session.world.clockNow = 9000;
    // A frozen timer reads clockBase, 1500, so the line is 500 ms in: 15 ticks, and still playing.
    session.world.clockFrozen = true;
    session.world.clockBase = 1500;
    EXPECT_TRUE(session.speechClock().playing);
    EXPECT_DOUBLE_EQ(session.speechClock().position, 15.0);
    session.world.clockFrozen = false;
    session.world.clockBase = 0;

    // Stopped, the line no longer plays, and the position still counts from its start.
    session.world.clockNow = 1100;
    // After stop, at 1100 the position is still 100 x 0.03 = 3.
    session.speechMorph.stop();
    EXPECT_FALSE(session.speechClock().playing);
    EXPECT_DOUBLE_EQ(session.speechClock().position, 3.0);

    // A line whose file is missing waits out its time silently: never reported playing.
    ASSERT_TRUE(session.speechMorph.start(guide, "MISSING.3dm", 1100));
    session.world.clockNow = 1200;
    // At 1200, 100 ms into the missing line, it is not finished and not reported playing, and it
    // still counts 3.
    EXPECT_FALSE(session.speechMorph.finished(1200));
    EXPECT_FALSE(session.speechClock().playing);
    EXPECT_DOUBLE_EQ(session.speechClock().position, 3.0);
}

TEST_F(SpeechTest, ALineThatNamesNoCharacterGoesToTheCrowdsResolvedOne) {
    struct Case {
        std::int32_t resolved;
        bool spoken;
    };
    for (const Case c : {Case{guide, true}, Case{-1, false}}) {
        voices.clear();
        // A speaker of -1 takes crowd->resolvedSlot instead; a resolved slot of -1 means no voice
        // starts.
        session.crowd->resolvedSlot = c.resolved;
        session.dialogue.startSpeechMorph(-1, "LINE.3dm");
        if (c.spoken) {
            ASSERT_EQ(voices.size(), 1u);
            EXPECT_EQ(voices[0], std::make_pair(static_cast<int>(guide), std::string("LINE.3dm")));
        } else {
            EXPECT_TRUE(voices.empty()) << "no character resolved: nobody speaks";
        }
    }
    // The same character is the owner of a dialogue that names none.
    session.crowd->resolvedSlot = guide;
    // controlledCharacter answers with that same resolved slot.
    EXPECT_EQ(session.dialogue.controlledCharacter(), guide);
}

TEST_F(SpeechTest, SpeakerLookingAtSomeoneKeepsItsHeadOutOfTheLipSync) {
    Perso& speaker = session.persos.persos[static_cast<std::size_t>(guide)];
    const SceneNodeTree& tree = session.graph.entries[static_cast<std::size_t>(speaker.entry)].tree;
    // The head part node is looked up by a substring of its name under the speaker's root node.
    speaker.partNodes[kHeadPart] = tree.findSubstring(speaker.rootNode, "Tete");
    ASSERT_GE(speaker.partNodes[kHeadPart], 0);
    session.dialogue.speakerSlot = guide;
    ASSERT_TRUE(session.speechMorph.start(guide, "MISSING.3dm", 0));

    speaker.lookTarget = 0;
    // While the speaker looks at someone (lookTarget 0), the head's track is left out of the lip
    // sync; at -1, no track is excluded.
    session.updateSpeech();
    EXPECT_EQ(session.speechMorph.excludedTrack, 3u);  // the synthetic head node's id

    speaker.lookTarget = -1;
    session.updateSpeech();
    EXPECT_EQ(session.speechMorph.excludedTrack, SpeechMorph::kNoTrack);

    // A head node outside the tree, or a speaker slot outside 0..99, excludes nothing.
    speaker.lookTarget = 0;
    // 1 << 20 lies past every node of the synthetic tree.
    speaker.partNodes[kHeadPart] = 1 << 20;
    session.updateSpeech();
    EXPECT_EQ(session.speechMorph.excludedTrack, SpeechMorph::kNoTrack);
    for (int slot : {-1, 100}) {
        session.dialogue.speakerSlot = slot;
        session.updateSpeech();
        EXPECT_EQ(session.speechMorph.excludedTrack, SpeechMorph::kNoTrack) << slot;
    }
}

}  // namespace
}  // namespace velmora::game
