// A dialogue on the synthetic installation: the player walks into the guide's corner, the
// zone's script starts dialogue 0, and the player talks it through the text menu; the
// answers' scripts run on the machine and the scenario goes on when the dialogue ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/integration/game_fixture.h"
#include "tests/integration/game_route.h"

namespace velmora::integration {
namespace {

using namespace testkit::synthetic;
using game::Dialogue;

class DialogueRunTest : public ::testing::Test {
protected:
    Game game;

    void SetUp() override {
        game.startNewGame();
        game.step();
        game.moveTo(kGuidePoint);
        game.steps(2);  // the zone is entered, its script starts the dialogue
    }

    int menuState() const { return game.updater->menuState; }
    std::vector<std::string> choiceTexts() const {
        std::vector<std::string> out;
        for (const auto& c : game.dialogue->choices) out.push_back(c.text);
        return out;
    }
    int guideSlot() const {
        const auto& ids = game.slots->characterIds;
        return static_cast<int>(std::find(ids.begin(), ids.end(), kGuideId) - ids.begin());
    }
};

TEST_F(DialogueRunTest, TheGuideIsAskedTheWayAndTheScenarioGoesOn) {
    ASSERT_EQ(game.engine->mode, game::ScenarioEngine::Mode::Dialogue);
    ASSERT_NE(game.dialogue->dialog, nullptr);
    EXPECT_EQ(game.dialogue->ownerSlot, guideSlot());
    EXPECT_EQ(game.player()->mode, 16);

    // The greeting: spoken by the guide, with its camera.
    game.step();
    EXPECT_EQ(menuState(), Dialogue::kMenuLine);
    EXPECT_EQ(game.dialogue->shownText, "Welcome to the hall, traveller.");
    EXPECT_EQ(game.dialogue->menu.visible, 1);
    EXPECT_EQ(game.dialogue->speakerSlot, guideSlot());
    EXPECT_EQ(game.updater->cameraRequest.mode, 12);

    // Confirmed, no prompt: the answers whose conditions hold.
    game.press(Dialogue::kInputConfirm);
    game.steps(2);
    ASSERT_EQ(menuState(), Dialogue::kMenuChoices);
    EXPECT_EQ(choiceTexts(), (std::vector<std::string>{"Where is the yard?", "Goodbye."}));
    game.press(Dialogue::kInputDown);
    EXPECT_EQ(game.dialogue->cursor, 1);
    game.press(Dialogue::kInputUp);
    EXPECT_EQ(game.dialogue->cursor, 0);

    // The first answer's script runs, and the next entry speaks.
    game.press(Dialogue::kInputConfirm);
    EXPECT_EQ(game.variable(kAnswerVar), 1);
    EXPECT_EQ(menuState(), Dialogue::kMenuLine);
    EXPECT_EQ(game.dialogue->shownText, "Through the east door, past the fountain.");

    // Its prompt, then its one answer ends the dialogue.
    game.press(Dialogue::kInputConfirm);
    game.step();
    EXPECT_EQ(menuState(), Dialogue::kMenuPrompt);
    EXPECT_EQ(game.dialogue->shownText, "What now?");
    game.press(Dialogue::kInputConfirm);
    game.step();
    ASSERT_EQ(choiceTexts(), std::vector<std::string>{"Thank you."});
    game.press(Dialogue::kInputConfirm);

    EXPECT_EQ(menuState(), Dialogue::kMenuIdle);
    EXPECT_EQ(game.engine->mode, game::ScenarioEngine::Mode::Running);
    EXPECT_EQ(game.dialogue->dialog, nullptr);
    EXPECT_EQ(game.dialogue->menu.visible, 0);
    EXPECT_EQ(game.player()->mode, 1);
    EXPECT_NE(std::find(game.sessionHost.calls.begin(), game.sessionHost.calls.end(), "endDialogue"),
              game.sessionHost.calls.end());

    // The scenario runs again: the player's action in the hall rings the bell.
    ASSERT_TRUE(game.slots->addZone(kActionEvent, 0, 0));
    game.step();
    EXPECT_EQ(game.variable(kActionVar), 60);
    EXPECT_EQ(game.allErrors(), Log{});
}

TEST_F(DialogueRunTest, GoodbyeEndsTheDialogueAtOnce) {
    game.step();
    game.press(Dialogue::kInputConfirm);
    game.steps(2);
    game.press(Dialogue::kInputDown);
    game.press(Dialogue::kInputConfirm);
    EXPECT_EQ(game.variable(kAnswerVar), 2);
    EXPECT_EQ(menuState(), Dialogue::kMenuIdle);
    EXPECT_EQ(game.engine->mode, game::ScenarioEngine::Mode::Running);
    EXPECT_EQ(game.allErrors(), Log{});
}


// However long a line waits for its key, the talking player stands where the dialogue
// caught it: the loops of its talk clip neither move nor turn it, at the whole steps of
// the headless runs nor at the uneven step times of a played game's clock, whose steps end
// between a clip's last two frames. Nothing pushes a player out of a wall during a
// dialogue, so any drift would in time carry it through one.
TEST(DialogueStance, APlayerWaitingOnALineStandsStill) {
    struct Case {
        const char* name;
        std::vector<float> stepTimes;  // used in turn
    };
    const Case cases[] = {
        {"whole steps", {1.0f}},
        {"half steps", {0.5f}},
        {"uneven steps", {0.5f, 1.3f, 0.9f, 2.0f, 1.0f, 0.37f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayedSession g;
        g.s().start();
        route::settle(g);
        ASSERT_TRUE(route::reachGuideCorner(g));
        ASSERT_NE(g.s().dialogue.dialog, nullptr);
        const game::Perso& p = *g.player();
        g.steps(30);  // the walk's last frames and the fade into the talk clip
        const auto standing = p.position;
        const float heading = p.heading;
        // Dozens of loops of the talk clip, with no key down.
        for (int i = 0; i < 400; ++i) {
            g.s().characterHost.inputQueue.assign(PlayedSession::kQueueCopies, 0u);
            g.s().frame(c.stepTimes[static_cast<std::size_t>(i) % c.stepTimes.size()]);
            ASSERT_EQ(p.mode, 16) << "step " << i;
            ASSERT_NE(g.s().dialogue.dialog, nullptr) << "step " << i;
        }
        EXPECT_EQ(p.position, standing);
        EXPECT_EQ(p.heading, heading);
    }
}

// A person's tap on Enter keeps the key down for a few steps (60 to 120 ms), and each tap
// moves the dialogue on by one stage only: the line, the answer, the next line, its prompt
// and its answer each wait for their own tap, however many steps the key stays down.
TEST(DialogueKeys, EachTapOfEnterMovesTheDialogueOnByOneStage) {
    struct Stage {
        const char* after;
        int menuState;
        const char* shownText;                  // checked when not null
        std::vector<std::string> choices;       // checked when not empty
        int answer;                             // the answer scripts' variable
    };
    const std::vector<Stage> stages = {
        {"the greeting", Dialogue::kMenuChoices, nullptr, {"Where is the yard?", "Goodbye."}, 0},
        {"the first answer", Dialogue::kMenuLine, "Through the east door, past the fountain.", {}, 1},
        {"the second line", Dialogue::kMenuPrompt, "What now?", {}, 1},
        {"the prompt", Dialogue::kMenuChoices, nullptr, {"Thank you."}, 1},
    };
    for (const int held : {1, 2, 3, 4}) {
        SCOPED_TRACE(::testing::Message() << "Enter down for " << held << " steps");
        PlayedSession g;
        g.s().start();
        route::settle(g);
        ASSERT_TRUE(route::reachGuideCorner(g));
        g.steps(route::kAnswerPause);
        ASSERT_EQ(g.s().updater.menuState, Dialogue::kMenuLine);
        ASSERT_EQ(g.s().dialogue.shownText, "Welcome to the hall, traveller.");
        const auto answered = [&] { return g.s().world.state.getScenarioVariable(kAnswerVar).value(); };
        ASSERT_EQ(answered(), 0);
        for (const Stage& stage : stages) {
            SCOPED_TRACE(stage.after);
            g.steps(held, kConfirmInput);
            g.steps(route::kAnswerPause);
            EXPECT_EQ(g.s().updater.menuState, stage.menuState);
            if (stage.shownText != nullptr) {
                EXPECT_EQ(g.s().dialogue.shownText, stage.shownText);
            }
            if (!stage.choices.empty()) {
                std::vector<std::string> shown;
                for (const auto& c : g.s().dialogue.choices) shown.push_back(c.text);
                EXPECT_EQ(shown, stage.choices);
                EXPECT_EQ(g.s().dialogue.cursor, 0);
            }
            EXPECT_EQ(answered(), stage.answer);
            ASSERT_NE(g.s().dialogue.dialog, nullptr);
        }
        g.steps(held, kConfirmInput);
        g.steps(route::kAnswerPause);
        EXPECT_EQ(g.s().dialogue.dialog, nullptr) << "the last answer ends the dialogue";
        EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
    }
}

// Both ways out of the guide's dialogue give the view back: once it has ended, the camera
// is behind the player again and stays there as the player walks off toward the yard door.
TEST(DialogueCamera, TheCameraIsBackBehindThePlayerAfterEitherWayOut) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> keys;  // pressed in turn, one every route::kAnswerPause steps
    };
    const Case cases[] = {
        {"asked the way, then thanked", {kConfirmInput, kConfirmInput, kConfirmInput, kConfirmInput, kConfirmInput}},
        {"goodbye", {kConfirmInput, kBackInput, kConfirmInput}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayedSession g;
        g.s().start();
        route::settle(g);
        ASSERT_TRUE(route::reachGuideCorner(g));
        std::size_t pressed = 0;
        for (int i = 0; i < 300 && g.s().dialogue.dialog != nullptr; ++i) {
            const bool press = i % route::kAnswerPause == route::kAnswerPause - 1 && pressed < c.keys.size();
            g.step(press ? c.keys[pressed++] : 0u);
        }
        ASSERT_EQ(g.s().dialogue.dialog, nullptr) << "the dialogue ended";
        g.steps(15);  // the walking mode's first steps
        EXPECT_TRUE(route::cameraFollowsPlayer(g)) << "standing where the dialogue ended";
        ASSERT_TRUE(g.walkTo(0.0f, 600.0f, 30.0f, 300));
        EXPECT_TRUE(route::cameraFollowsPlayer(g)) << "at the way to the yard door";
        EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
    }
}

}  // namespace
}  // namespace velmora::integration
