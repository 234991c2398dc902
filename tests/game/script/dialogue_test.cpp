/*
 * Drives Dialogue through whole conversations: dialogue records are written into an IAM/DIALOG
 * container in a temporary directory, loaded by index, and played by stepping the menu state that
 * CharacterUpdater keeps. The fixture builds the game objects in declaration order, each taking
 * references to earlier ones. SetUp links the world to the slots, transition and scenario engine,
 * and routes the dialogue's end back through the engine to SessionScenarioHost, which finishes the
 * dialogue. pump stands in for the updater's dispatch on menuState, and settle repeats it until
 * the menu waits for input. SpeechMorphTest adds a graph entry with script objects to check how
 * speech suspends and resumes a character's script.
 */
#include "game/script/dialogue.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/rotation.h"
#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/scene/area_transition.h"
#include "game/scene/asset_sources.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_slots.h"
#include "game/script/scenario_engine.h"
#include "game/script/scenario_zones.h"
#include "game/script/world.h"
#include "tests/support/dialog_builder.h"
#include "tests/support/iam_builder.h"
#include "tests/support/scene_world_builder.h"
#include "tests/support/tag_assembler.h"
#include "tests/support/temp_dir.h"
#include "vm/tag_vm.h"

namespace velmora::game {
namespace {

using testkit::DialogEntrySpec;
using testkit::DialogRecordBuilder;
using testkit::TagAssembler;

// Slot 0 is the player, and slot 5 is the dialogue owner, holding character 42 after SetUp. Slot 9
// is reached only through controlledCharacter.
constexpr int kPlayer = 0;
constexpr int kOwner = 5;
constexpr int kControlled = 9;
constexpr std::int16_t kOwnerId = 42;

// A condition script that leaves `value` on the stack.
std::vector<std::uint8_t> leaves(int value) {
    // The condition's outcome is what is left on the stack when the script ends. leaves(0) hides
    // an answer, while leaves(1) and leaves(7) show it.
    return TagAssembler().op("PushTagConstantShort", value).op("EndTagScriptBlock").bytes();
}

// A condition script that leaves scenario variable `index`.
std::vector<std::uint8_t> leavesVariable(int index) {
    return TagAssembler().op("PushTagScenarioVariable", index).op("EndTagScriptBlock").bytes();
}

// An action script that sets scenario variable `index` to `value`.
std::vector<std::uint8_t> sets(int index, int value) {
    return TagAssembler().op("SetTagVariableShort", index, value).op("EndTagScriptBlock").bytes();
}

// The character host as far as the dialogue reaches it: camera requests with the state
// they point at, camera flags, and the calls the dialogue state makes.
class RecordingHost : public CharacterHost {
public:
    // Each entry copies the pointed state at the time of the call, so it keeps that state even if
    // the pointed object later changes. A null pointer records a default state.
    struct Camera {
        CameraModeRequest request;
        CameraState state;
    };
    std::vector<Camera> cameras;
    // Flag changes are kept in call order as bits and on/off.
    std::vector<std::pair<std::uint32_t, bool>> flags;
    std::vector<int> musicTargets;

    void setCameraMode(const CameraModeRequest& request) override {
        cameras.push_back(Camera{request, request.state != nullptr ? *request.state : CameraState{}});
    }
    void setCameraFlag(std::uint32_t bits, bool on) override { flags.emplace_back(bits, on); }
    void setMusicVolumeTarget(int level) override { musicTargets.push_back(level); }
};

// The session's side of the scenario engine, as far as dialogues go.
class SessionScenarioHost : public ScenarioEngine::Host {
public:
    // Must be set before the engine calls back; SetUp points it at the fixture's dialogue.
    Dialogue* dialogue = nullptr;
    std::vector<std::string> errors;
    int ends = 0;

    // Each end requested by the engine is counted and then closes the dialogue. Tests read the
    // count through ended.
    void endDialogue() override {
        ++ends;
        dialogue->finish();
    }
    // Load failures are collected instead of returned, and tests check them in errors.
    void loadDialogue(int n) override {
        auto loaded = dialogue->load(n);
        if (!loaded) errors.push_back(loaded.error().message);
    }
};

// Members are built in declaration order, and later ones hold references to earlier ones.
// Reordering them could hand a constructor an object that is not built yet.
class DialogueTest : public ::testing::Test {
protected:
    testkit::TempDir dir;
    GameFiles files{dir.path()};
    World world{testkit::liveState()};
    vm::TagVm vm{world};
    testkit::MemorySceneSource sceneSource;
    GameScxSource scxSource{files};
    SceneGraph graph{scxSource, nullptr};
    SceneSlots slots{sceneSource, world.state, vm, &graph};
    GamePersoModelSource models{files};
    PersoSystem persos{graph, slots, world.state, models};
    RecordingHost host;
    CharacterUpdater updater{persos, host};
    Dialogue dialogue{files, slots, graph, persos, updater, vm};
    AreaTransition transition{vm, slots};
    ScenarioZones zones;
    SessionScenarioHost scenarioHost;
    ScenarioEngine engine{world, vm, slots, transition, zones, &scenarioHost};
    // Read-only alias of the end counter.
    const int& ended = scenarioHost.ends;

    // Slot 0 is loaded in mode 1, the mode tests expect back after a dialogue. Slot 5 is loaded
    // and names character 42, so records owned by 42 find their owner there. onEnd closes the
    // loop: dialogue to engine, engine to host, host back to dialogue.finish.
    void SetUp() override {
        world.slots = &slots;
        world.transition = &transition;
        world.hooks = &engine;
        engine.mode = ScenarioEngine::Mode::Running;
        scenarioHost.dialogue = &dialogue;
        dialogue.onEnd = [this] { engine.endDialogue(); };
        persos.persos[kPlayer].state = kPersoLoaded;
        persos.persos[kPlayer].mode = 1;
        persos.persos[kOwner].state = kPersoLoaded;
        persos.playerSlot = kPlayer;
        slots.characterIds[kOwner] = kOwnerId;
    }

    void writeDialogs(const std::vector<std::vector<std::uint8_t>>& records) {
        // The dialogue keeps the container after its first read. A test that rewrites the file
        // must also reset dialogue.container to see the change.
        dir.write("IAM/DIALOG", testkit::iamContainer(records));
    }

    // One step of the character updater for a player in dialogue mode.
    void pump(std::uint32_t input = 0) {
        // States 1, 3 and 6 advance without input. States 2, 7 and 8 are all passed as 2, a shown
        // line, together with the input. States 4 and 5 take the input as they are. Any other
        // state, 0 included, still calls update with zeros.
        const int state = updater.menuState;
        switch (state) {
            case 1:
            case 3:
            case 6: dialogue.update(state, 0); break;
            case 2:
            case 7:
            case 8: dialogue.update(2, input); break;
            case 4:
            case 5: dialogue.update(state, input); break;
            default: dialogue.update(0, 0); break;
        }
    }

    // Pumps without input until the menu waits for the player (states 2, 4, 5, 7, 8) or
    // has closed.
    void settle() {
        // Eight steps bound the loop, so a state that never settles fails the test instead of
        // hanging it.
        for (int i = 0; i < 8; ++i) {
            const int s = updater.menuState;
            if (s == 0 || s == 2 || s == 4 || s == 5 || s == 7 || s == 8) return;
            pump();
        }
    }

    std::vector<std::string> itemTexts() const {
        std::vector<std::string> out;
        for (const auto& item : dialogue.menu.items) out.push_back(item.text);
        return out;
    }
};

// The input bits come from Dialogue, so tests press the same keys that update checks.
constexpr std::uint32_t kConfirm = Dialogue::kInputConfirm;
constexpr std::uint32_t kDown = Dialogue::kInputDown;
constexpr std::uint32_t kUp = Dialogue::kInputUp;

TEST_F(DialogueTest, PlaysThroughLinesChoicesScriptsAndNextEntryToTheEnd) {
    // Variable 3 is 1, so answer 3's condition shows it. Answer 1's condition leaves 0 and answer
    // 2 is empty, so only answers 0 and 3 reach the menu.
    world.state.setScenarioVariable(3, 1);
    DialogEntrySpec first;
    first.id = 0;
    first.line = "Bonjour, \xE9tranger";
    first.answers = {"Qui \xEAtes-vous ?", "Adieu", "", "Montrez-moi \x93\xE7\x61\x94"};
    first.conditions = {leaves(1), leaves(0), {}, leavesVariable(3)};
    first.actions[3] = sets(7, 9);
    first.next = {-1, -1, -1, 5};
    DialogEntrySpec second;
    second.id = 5;
    second.line = "Voil\xE0";
    second.answers = {"Merci", "", "", ""};
    // Record 0 is an empty placeholder, so LoadTagDialog 1 loads the record owned by character 42.
    writeDialogs({DialogRecordBuilder(1).entry(DialogEntrySpec{}).build(),
                  DialogRecordBuilder(kOwnerId).entry(first).entry(second).build()});

    // A scenario script starts the dialogue.
    const auto opener = TagAssembler().op("LoadTagDialog", 1).op("EndTagScriptBlock").bytes();
    // The opener runs once with the tag budget. Its LoadTagDialog reaches
    // SessionScenarioHost.loadDialogue without error, leaving the engine in Dialogue mode and the
    // player in mode 16.
    vm::TagContext* context = vm.createContext(0, opener, 0, 0, 0);
    ASSERT_NE(context, nullptr);
    context->waitState = vm::TagWaitState::Running;
    ASSERT_TRUE(vm.run(*context, vm::kTagBudget).ok());
    EXPECT_TRUE(scenarioHost.errors.empty());
    EXPECT_EQ(engine.mode, ScenarioEngine::Mode::Dialogue);
    EXPECT_EQ(updater.menuState, 1);
    EXPECT_EQ(dialogue.ownerSlot, kOwner);
    EXPECT_EQ(dialogue.speakerSlot, kOwner);
    EXPECT_EQ(persos.persos[kPlayer].mode, 16);

    // The first step lays out the line with the line panel colour and waits in state 2.
    pump();
    EXPECT_EQ(updater.menuState, 2);
    EXPECT_EQ(dialogue.menu.visible, 1);
    EXPECT_EQ(dialogue.menu.panelColour, Dialogue::kLinePanel);
    EXPECT_EQ(itemTexts(), std::vector<std::string>{"Bonjour, \xE9tranger"});
    EXPECT_EQ(dialogue.shownText, "Bonjour, \xE9tranger");

    pump();
    EXPECT_EQ(updater.menuState, 2) << "a line waits for confirmation";
    pump(kConfirm);
    settle();
    ASSERT_EQ(updater.menuState, 4);
    EXPECT_EQ(dialogue.menu.panelColour, Dialogue::kChoicePanel);
    EXPECT_EQ(itemTexts(), (std::vector<std::string>{"Qui \xEAtes-vous ?", "Montrez-moi \x93\xE7\x61\x94"}));
    // Choices map shown items back to answer numbers: the second shown item is answer 3.
    ASSERT_EQ(dialogue.choices.size(), 2u);
    EXPECT_EQ(dialogue.choices[1].answer, 3);

    // Down moves to answer 3. Confirming it runs its action, setting variable 7 to 9, and follows
    // its next field to entry 5, whose line comes up at once in state 2.
    pump(kDown);
    EXPECT_EQ(dialogue.cursor, 1);
    pump(kConfirm);
    EXPECT_EQ(world.state.getScenarioVariable(7).valueOr(-1), 9) << "the answer's action script ran";
    EXPECT_EQ(dialogue.entryId, 5);
    EXPECT_EQ(updater.menuState, 2);
    EXPECT_EQ(itemTexts(), std::vector<std::string>{"Voil\xE0"});

    pump(kConfirm);
    settle();
    ASSERT_EQ(updater.menuState, 4);
    EXPECT_EQ(itemTexts(), std::vector<std::string>{"Merci"});
    // Merci has no next entry set here, so confirming it ends the dialogue: the engine returns to
    // Running, the menu closes and the player gets its earlier mode back.
    pump(kConfirm);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(engine.mode, ScenarioEngine::Mode::Running);
    EXPECT_EQ(updater.menuState, 0);
    EXPECT_EQ(dialogue.menu.visible, 0);
    EXPECT_EQ(dialogue.dialog, nullptr);
    EXPECT_EQ(persos.persos[kPlayer].mode, 1) << "the player is back in the mode it had";
    EXPECT_TRUE(dialogue.errors.empty());
}


// One entry with a line, and answer 0 "Oui" ending the dialogue.
std::vector<std::uint8_t> oneLine(std::int16_t owner = kOwnerId, std::string voice = {}) {
    DialogEntrySpec e;
    e.line = "Ligne";
    e.answers = {"Oui", "", "", ""};
    e.voice = std::move(voice);
    return DialogRecordBuilder(owner).entry(e).build();
}

TEST_F(DialogueTest, LoadFailures) {
    // Without a file, the load reports the file read error under the LoadDialogFile prefix.
    EXPECT_EQ(dialogue.load(0).error().message, "LoadDialogFile: " + files.read("IAM/DIALOG").error().message);

    dir.write("IAM/DIALOG", std::vector<std::uint8_t>(100, 0));
    EXPECT_EQ(dialogue.load(0).error().message, "LoadDialogFile: IAM: truncated page directory");

    // Record 1 is three bytes, too short to be a dialogue, and indices 2 and -1 fall outside the
    // two records. None of these failures opens a dialogue or changes the menu state.
    writeDialogs({oneLine(), {1, 2, 3}});
    EXPECT_EQ(dialogue.load(2).error().message, "LoadDialogFile: dialogue 2 out of IAM\\DIALOG");
    EXPECT_EQ(dialogue.load(-1).error().message, "LoadDialogFile: dialogue -1 out of IAM\\DIALOG");
    EXPECT_EQ(dialogue.load(1).error().message, "LoadDialogFile: dialogue 1: DIALOG: record too short");
    EXPECT_EQ(dialogue.dialog, nullptr);
    EXPECT_EQ(updater.menuState, 0);
}

TEST_F(DialogueTest, ContainerIsReadOnceAndKept) {
    // The second load still finds record 1 after the file has shrunk to one byte, because the
    // first load's container is kept.
    writeDialogs({oneLine(), oneLine()});
    ASSERT_TRUE(dialogue.load(0).ok());
    dir.write("IAM/DIALOG", std::vector<std::uint8_t>{0});
    ASSERT_TRUE(dialogue.load(1).ok());
    EXPECT_EQ(dialogue.container->entries.size(), 2u);
}

TEST_F(DialogueTest, LoadClearsTheMessageAndStartsOnTheOwner) {
    writeDialogs({oneLine()});
    // clearMessage is called once per load.
    int cleared = 0;
    dialogue.clearMessage = [&] { ++cleared; };
    ASSERT_TRUE(dialogue.load(0).ok());
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(dialogue.speakerSlot, kOwner);
    EXPECT_EQ(dialogue.entryId, 0);
}

TEST_F(DialogueTest, OwnerOutsideTheAreaSpeaksThroughTheControlledCharacter) {
    // Owner 77 is in no slot, so ownerSlot is -1 and the controlled character speaks instead.
    writeDialogs({oneLine(77)});
    dialogue.controlledCharacter = [] { return kControlled; };
    ASSERT_TRUE(dialogue.load(0).ok());
    EXPECT_EQ(dialogue.ownerSlot, -1);
    EXPECT_EQ(dialogue.speakerSlot, kControlled);
}

TEST_F(DialogueTest, StartFailures) {
    // With no controlledCharacter callback, a missing owner makes the load itself fail.
    writeDialogs({oneLine(77)});
    const std::string noCharacter =
        "StartDialogueScene: no dialogue character (owner not in the area, no controlled character)";
    EXPECT_EQ(dialogue.load(0).error().message, noCharacter);
    // A controlled character of 100 is refused the same way. With no player slot, start fails
    // before touching the player or the menu.
    dialogue.controlledCharacter = [] { return 100; };
    EXPECT_EQ(dialogue.start(-1, 0).error().message, noCharacter);
    persos.playerSlot = -1;
    EXPECT_EQ(dialogue.start(kOwner, 0).error().message, "StartDialogueScene: no player");
    EXPECT_EQ(updater.menuState, 0);
    EXPECT_EQ(persos.persos[kPlayer].mode, 1);
}

TEST_F(DialogueTest, StartStopsThePlayerWhereItStands) {
    Perso& player = persos.persos[kPlayer];
    player.pitch = 12.0f;
    player.heading = 90.0f;
    player.roll = 3.0f;
    player.velocity = {1.0f, 2.0f, 3.0f};
    player.fallDistance = 40.0f;
    player.airState = 3;
    updater.mdState.jumpState = 1;
    // start takes entry 7 without looking it up; a missing entry is reported only when the menu
    // reaches it, as MissingEntries shows.
    ASSERT_TRUE(dialogue.start(kOwner, 7).ok());
    EXPECT_EQ(player.mode, 16);
    EXPECT_EQ(player.savedMode, 1);
    EXPECT_EQ(player.pitch, 0.0f);
    // Only the vertical velocity survives. The orientation is rebuilt from pitch 0 with the kept
    // heading and roll, and the music target drops to 10.
    EXPECT_EQ(player.velocity, (std::array<float, 3>{0.0f, 2.0f, 0.0f}));
    EXPECT_EQ(player.fallDistance, 0.0f);
    EXPECT_EQ(player.airState, 0);
    EXPECT_EQ(updater.mdState.jumpState, 0);
    EXPECT_EQ(player.orientation, orientationMatrix(0.0f, 90.0f, 3.0f));
    EXPECT_EQ(host.musicTargets, std::vector<int>{10});
    EXPECT_EQ(dialogue.entryId, 7);
    EXPECT_EQ(updater.menuState, 1);
}

TEST_F(DialogueTest, EmptyLineGoesStraightToTheAnswers) {
    // With no line, the first step goes straight to state 4. The item under the cursor is marked
    // selected and drawn white; the others are grey.
    DialogEntrySpec e;
    e.answers = {"A", "B", "", ""};
    writeDialogs({DialogRecordBuilder(kOwnerId).entry(e).build()});
    ASSERT_TRUE(dialogue.load(0).ok());
    pump();
    EXPECT_EQ(updater.menuState, 4);
    EXPECT_EQ(dialogue.menu.visible, 1);
    EXPECT_EQ(itemTexts(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(dialogue.menu.items[0].selected, 1);
    EXPECT_EQ(dialogue.menu.items[0].colour, 0xFFFFFFu);
    EXPECT_EQ(dialogue.menu.items[1].selected, 0);
    EXPECT_EQ(dialogue.menu.items[1].colour, 0x808080u);
}

TEST_F(DialogueTest, PromptThenNoShownAnswerEndsTheDialogue) {
    // The only answer is hidden, so after the line the prompt shows in state 5. Confirming moves
    // to state 6, and the next step ends the dialogue since nothing can be chosen.
    DialogEntrySpec e;
    e.line = "Ligne";
    e.prompt = "Que faire ?";
    e.answers = {"Cach\xE9", "", "", ""};
    e.conditions[0] = leaves(0);
    writeDialogs({DialogRecordBuilder(kOwnerId).entry(e).build()});
    ASSERT_TRUE(dialogue.load(0).ok());
    pump();
    pump(kConfirm);
    pump();
    ASSERT_EQ(updater.menuState, 5);
    EXPECT_EQ(dialogue.shownText, "Que faire ?");
    ASSERT_EQ(dialogue.menu.items.size(), 1u);
    const TextMenuItem& item = dialogue.menu.items[0];
    EXPECT_EQ(item.colour, 0x8080C0u);
    EXPECT_EQ(item.text, "Que faire ?");
    EXPECT_EQ(item.x, 32);
    EXPECT_EQ(item.width, 576);
    EXPECT_EQ(item.height, 64);
    EXPECT_EQ(dialogue.menu.top, 416);
    pump();
    EXPECT_EQ(updater.menuState, 5) << "the prompt waits for confirmation";
    pump(kConfirm);
    EXPECT_EQ(updater.menuState, 6);
    pump();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(updater.menuState, 0);
}

TEST_F(DialogueTest, LineLayoutFollowsTheScreenAndTheMeasuredText) {
    writeDialogs({oneLine()});
    // On an 800 by 600 screen the line item is 800 - 2 x 32 = 736 wide and 80 high, with its top
    // at 600 - 80 = 520. measureText gets one box per layout and reports a height of 82, so
    // maxScroll is 82 - 80 = 2.
    dialogue.screenSize = [] { return std::pair<int, int>{800, 600}; };
    std::vector<std::vector<int>> boxes;
    dialogue.measureText = [&](int x0, int y0, int x1, int y1, const std::string&) {
        boxes.push_back({x0, y0, x1, y1});
        return 82;
    };
    ASSERT_TRUE(dialogue.load(0).ok());
    pump();
    ASSERT_EQ(dialogue.menu.items.size(), 1u);
    const TextMenuItem& item = dialogue.menu.items[0];
    EXPECT_EQ(item.width, 736);
    EXPECT_EQ(item.height, 80);
    EXPECT_EQ(item.colour, 0xFFFFFFu);
    EXPECT_EQ(dialogue.menu.top, 520);
    EXPECT_EQ(dialogue.menu.maxScroll, 2);
    EXPECT_EQ(boxes, (std::vector<std::vector<int>>{{32, 0, 768, 80}}));

    // Scrolling within the line, with the arrows telling which way more text lies.
    struct Step {
        std::uint32_t input;
        int scroll;
        int arrows;
    };
    // Arrows value 2 means more text below, 1 more above, and 3 both. Scroll stops at 0 and at
    // maxScroll 2.
    for (const Step& s : {Step{kDown, 1, 3}, Step{kDown, 2, 1}, Step{kDown, 2, 1}, Step{kUp, 1, 3}, Step{kUp, 0, 2},
                          Step{kUp, 0, 2}}) {
        pump(s.input);
        EXPECT_EQ(dialogue.menu.scroll, s.scroll);
        EXPECT_EQ(dialogue.menu.arrows, s.arrows);
    }
    EXPECT_EQ(updater.menuState, 2);

    pump(kConfirm);
    settle();
    ASSERT_EQ(updater.menuState, 4);
    // The answer menu is laid out again with the same measure: a 96-high box, and the top at 600 -
    // 82.
    EXPECT_EQ(dialogue.menu.items[0].height, 96);
    EXPECT_EQ(dialogue.menu.items[0].width, 736);
    EXPECT_EQ(dialogue.menu.top, 600 - 82);
    EXPECT_EQ(boxes.back(), (std::vector<int>{32, 0, 768, 96}));
}

TEST_F(DialogueTest, WithoutMeasureTheLineHasNothingToScroll) {
    writeDialogs({oneLine()});
    ASSERT_TRUE(dialogue.load(0).ok());
    pump();
    // Without measureText the maximum is negative, so Down leaves scroll at 0 and shows no arrows.
    EXPECT_EQ(dialogue.menu.maxScroll, -64);
    pump(kDown);
    EXPECT_EQ(dialogue.menu.scroll, 0);
    EXPECT_EQ(dialogue.menu.arrows, 0);
}

TEST_F(DialogueTest, HowALineEndsWithItsVoice) {
    struct Case {
        const char* name;
        std::string voice;
        bool started;
        bool subtitles;
        std::uint32_t input;
        bool speechFinished;
        bool ends;
        bool waits;
    };
    // Each case starts the owner's voice on the first step: the file is the voice name plus .3dm,
    // the owner goes to mode 5 and the latch is cleared. Setting dialogueLatch to 1 stands for the
    // speech finishing. A line that ends stops the voice once and moves to state 3. With subtitles
    // off and the voice playing, the line waits for the voice and also ends on confirm; with
    // subtitles on, it waits for confirmation. The two named voices put the line into states 8 and
    // 7, each with its own ending.
    const std::vector<Case> cases = {
        {"subtitles off: ends with the speech", "V1", true, false, 0, true, true, true},
        {"subtitles off: still speaking", "V1", true, false, 0, false, false, true},
        {"subtitles off: confirmation cuts it", "V1", true, false, kConfirm, false, true, true},
        {"subtitles on: waits for confirmation", "V1", true, true, 0, true, false, false},
        {"voice that did not start", "V1", false, false, 0, true, false, false},
        {"02E19A ends with the speech", "02E19A", true, true, 0, true, true, false},
        {"02E19A still speaking", "02E19A", true, true, 0, false, false, false},
        {"125338 ends on another key", "125338", true, true, 0x01, false, true, false},
        {"125338 not on down", "125338", true, true, kDown, false, false, false},
        {"another voice ignores other keys", "V1", true, true, 0x01, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeDialogs({oneLine(kOwnerId, c.voice)});
        // The cached container is dropped so that this case's voice is read from the file.
        dialogue.container.reset();
        std::vector<std::pair<int, std::string>> voices;
        int stops = 0;
        dialogue.startVoice = [&](int slot, const std::string& file) {
            voices.emplace_back(slot, file);
            return c.started;
        };
        dialogue.stopVoice = [&] { ++stops; };
        dialogue.subtitlesOn = [&] { return c.subtitles; };
        ASSERT_TRUE(dialogue.load(0).ok());
        pump();
        ASSERT_EQ(voices, (std::vector<std::pair<int, std::string>>{{kOwner, c.voice + ".3dm"}}));
        EXPECT_EQ(dialogue.waitForVoice, c.waits);
        EXPECT_EQ(updater.dialogueLatch, 0);
        EXPECT_EQ(persos.persos[kOwner].mode, 5);
        const int stopsBefore = stops;
        const int lineState = updater.menuState;
        EXPECT_EQ(lineState, c.voice == "02E19A" ? 8 : c.voice == "125338" ? 7 : 2);
        if (c.speechFinished) updater.dialogueLatch = 1;
        pump(c.input);
        EXPECT_EQ(updater.menuState, c.ends ? 3 : lineState);
        EXPECT_EQ(stops - stopsBefore, c.ends ? 1 : 0);
        if (c.ends) {
            EXPECT_EQ(updater.dialogueLatch, 1);
        }
        // Closes the dialogue and clears the menu state and the owner's mode, so the next case
        // starts from a fresh load.
        dialogue.finish();
        updater.menuState = 0;
        persos.persos[kOwner].mode = 0;
    }
}

// With every answer hidden, confirming stays in state 4 and logs an error instead of ending.
TEST_F(DialogueTest, ValidationWithoutAChoiceStaysInTheMenu) {
    DialogEntrySpec e;
    e.answers = {"Jamais", "", "", ""};
    e.conditions[0] = leaves(0);
    writeDialogs({DialogRecordBuilder(kOwnerId).entry(e).build()});
    ASSERT_TRUE(dialogue.load(0).ok());
    pump();
    ASSERT_EQ(updater.menuState, 4);
    EXPECT_TRUE(dialogue.choices.empty());
    pump(kConfirm);
    EXPECT_EQ(updater.menuState, 4);
    EXPECT_EQ(dialogue.errors, std::vector<std::string>{"UpdateTextMenu: validation without a choice"});
    EXPECT_EQ(ended, 0);
    // A player who keeps confirming adds no further lines, only to the count.
    for (int i = 0; i < 200; ++i) pump(kConfirm);
    EXPECT_EQ(dialogue.errors, std::vector<std::string>{"UpdateTextMenu: validation without a choice"});
    // There are 201 confirmations in all: the first recorded the line, and each of the other 200
    // is counted as a repeat of entry 0.
    EXPECT_EQ(dialogue.errors.repeats(0), 200u);
}

TEST_F(DialogueTest, CursorMovesWithinTheShownAnswers) {
    DialogEntrySpec e;
    e.answers = {"A", "B", "C", ""};
    writeDialogs({DialogRecordBuilder(kOwnerId).entry(e).build()});
    ASSERT_TRUE(dialogue.load(0).ok());
    pump();
    // Encodes each item as selected x 2, plus 1 when it is white, so the cursor's item reads 3 and
    // every other item 0.
    auto selected = [&] {
        std::vector<int> out;
        for (const auto& item : dialogue.menu.items) {
            out.push_back(item.selected * 2 + (item.colour == 0xFFFFFF ? 1 : 0));
        }
        return out;
    };
    struct Step {
        std::uint32_t input;
        int cursor;
    };
    // Up at the top and Down at the bottom leave the cursor where it is.
    for (const Step& s : {Step{kUp, 0}, Step{kDown, 1}, Step{kDown, 2}, Step{kDown, 2}, Step{kUp, 1}}) {
        pump(s.input);
        EXPECT_EQ(dialogue.cursor, s.cursor);
        std::vector<int> expected(3, 0);
        expected[static_cast<std::size_t>(s.cursor)] = 3;
        EXPECT_EQ(selected(), expected);
    }
}

TEST_F(DialogueTest, ConditionScripts) {
    DialogEntrySpec e;
    e.answers = {"Zero", "Sept", "Vide", "Plein"};
    // A script that fails still answers with what it left on the stack.
    e.conditions = {leaves(0), leaves(7), TagAssembler().op("PushTagConstantByte", 1).bytes(), {}};
    writeDialogs({DialogRecordBuilder(kOwnerId).entry(e).build()});
    ASSERT_TRUE(dialogue.load(0).ok());
    pump();
    // leaves(0) hides Zero. The unended script still left 1, so Vide shows and one error is
    // logged. An empty condition shows Plein. After the layout every context in the pool is free
    // again.
    EXPECT_EQ(itemTexts(), (std::vector<std::string>{"Sept", "Vide", "Plein"}));
    EXPECT_EQ(dialogue.errors, std::vector<std::string>{"Dialogue script: Tags: cursor outside the script"});
    for (std::size_t i = 0; i < vm::kTagPoolSize; ++i) EXPECT_EQ(vm.slot(i), nullptr) << "contexts are freed";
}

TEST_F(DialogueTest, ConditionWithoutAFreeContextCountsAsTrue) {
    DialogEntrySpec e;
    e.answers = {"Zero", "", "", ""};
    e.conditions[0] = leaves(0);
    writeDialogs({DialogRecordBuilder(kOwnerId).entry(e).build()});
    ASSERT_TRUE(dialogue.load(0).ok());
    const std::vector<std::uint8_t> idle = leaves(0);
    // Every context is taken, so the condition cannot run. The answer shows anyway and the pool
    // error is logged.
    for (std::size_t i = 0; i < vm::kTagPoolSize; ++i) ASSERT_NE(vm.createContext(0, idle, 0, 0, 0), nullptr);
    pump();
    EXPECT_EQ(itemTexts(), std::vector<std::string>{"Zero"});
    EXPECT_EQ(dialogue.errors, std::vector<std::string>{"Dialogue script: context pool is full"});
}

TEST_F(DialogueTest, CamerasOfALineAndOfTheAnswers) {
    // Kinds: target 6 (player and speaker), eye 2 (the speaker).
    const auto camera10 = testkit::cameraRow({256, 512, 768, 0, 0, 0}, 10, 12, 0, 0, {6, 2, 0, 0, 0, 0});
    const auto camera11 = testkit::cameraRow({0, 0, 0, 0, 0, 0}, 11, 3, 0, 0, {0, 9, 0, 0, 0, 0});
    DialogEntrySpec e;
    e.line = "Regarde";
    e.lineCamera = 10;
    e.lineCameraArg = 11;
    e.choiceCamera = 11;
    e.answers = {"A", "B", "", ""};
    // The line uses camera 10 with 11 as its follow-up, and the answers use camera 11.
    writeDialogs({DialogRecordBuilder(kOwnerId).camera(camera10).camera(camera11).entry(e).build()});
    std::vector<std::string> taps;
    dialogue.probe = [&](const char* routine, int a, int b, int c, int d) {
        if (std::string(routine) == "SetupDialogCamera") {
            taps.push_back(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                           std::to_string(d));
        }
    };
    ASSERT_TRUE(dialogue.load(0).ok());
    pump();
    // The probe sees the line camera, the follow-up, 0 and the owner slot.
    EXPECT_EQ(taps, std::vector<std::string>{"10 11 0 5"});
    ASSERT_EQ(host.cameras.size(), 2u);
    // The cut comes from row 10: mode 12, duration -1, the player and the owner as targets, and
    // the owner as eye. Its state is held in dialogue.cameraState.
    const CameraModeRequest& cut = host.cameras[0].request;
    EXPECT_EQ(cut.mode, 12);
    EXPECT_EQ(cut.duration, -1.0f);
    EXPECT_EQ(cut.easing, 1);
    EXPECT_EQ(cut.waitEntry, -1);
    EXPECT_EQ(cut.targetArgA, kPlayer);
    EXPECT_EQ(cut.targetArgB, kOwner);
    EXPECT_EQ(cut.eyeArgA, kOwner);
    EXPECT_EQ(cut.eyeArgB, -1);
    EXPECT_EQ(cut.state, &dialogue.cameraState);
    EXPECT_EQ(host.cameras[0].state.kind, 10);
    EXPECT_EQ(host.cameras[0].state.targetBinding, 6);
    // The follow-up from row 11 runs for 160, with the player as its only target.
    const CameraModeRequest& follow = host.cameras[1].request;
    EXPECT_EQ(follow.duration, 160.0f);
    EXPECT_EQ(follow.targetArgA, kPlayer);
    EXPECT_EQ(follow.targetArgB, -1);
    EXPECT_EQ(follow.eyeArgA, -1);
    EXPECT_EQ(follow.eyeArgB, -1);
    EXPECT_EQ(host.cameras[1].state.kind, 11);
    // Each camera request is paired with flag 2 set and flag 4 cleared.
    EXPECT_EQ(host.flags, (std::vector<std::pair<std::uint32_t, bool>>{{2, true}, {4, false}, {2, true}, {4, false}}));

    pump(kConfirm);
    settle();
    ASSERT_EQ(updater.menuState, 4);
    EXPECT_EQ(host.cameras.size(), 4u) << "the answer camera is set up again for every shown answer";
    EXPECT_EQ(taps.size(), 3u);
    EXPECT_TRUE(dialogue.errors.empty());
}

TEST_F(DialogueTest, MissingCameraRecordLeavesTheCameraAlone) {
    DialogEntrySpec e;
    e.line = "Regarde";
    e.lineCamera = 30;
    e.lineCameraArg = 31;
    writeDialogs({DialogRecordBuilder(kOwnerId)
                      .camera(testkit::cameraRow({0, 0, 0, 0, 0, 0}, 30, 12, 0, 0))
                      .entry(e)
                      .build()});
    ASSERT_TRUE(dialogue.load(0).ok());
    pump();
    // Row 30 exists but its follow-up 31 does not, so only the cut is requested and the missing
    // row is logged.
    EXPECT_EQ(host.cameras.size(), 1u) << "the first camera is set, the missing follow-up is not";
    EXPECT_EQ(dialogue.errors, std::vector<std::string>{"SetupDialogCamera: camera 31 missing from the dialogue"});

    // A line camera absent from the record requests no camera at all.
    e.lineCamera = 29;
    writeDialogs({DialogRecordBuilder(kOwnerId).entry(e).build()});
    dialogue.container.reset();
    dialogue.errors.clear();
    host.cameras.clear();
    ASSERT_TRUE(dialogue.load(0).ok());
    pump();
    EXPECT_TRUE(host.cameras.empty());
    EXPECT_EQ(dialogue.errors, std::vector<std::string>{"SetupDialogCamera: camera 29 missing from the dialogue"});
}

TEST_F(DialogueTest, MissingEntries) {
    // Answer Vers 9 points at entry 9, which the record lacks. Confirming it drops the menu to
    // state 0 with the dialogue still loaded and the entry id left at 9.
    DialogEntrySpec e;
    e.line = "Ligne";
    e.answers = {"Vers 9", "", "", ""};
    e.next = {9, -1, -1, -1};
    writeDialogs({DialogRecordBuilder(kOwnerId).entry(e).build()});
    ASSERT_TRUE(dialogue.load(0).ok());
    pump();
    pump(kConfirm);
    settle();
    pump(kConfirm);
    EXPECT_EQ(updater.menuState, 0);
    EXPECT_EQ(dialogue.entryId, 9);
    EXPECT_NE(dialogue.dialog, nullptr) << "the dialogue stays open";
    EXPECT_EQ(dialogue.errors, std::vector<std::string>{"UpdateTextMenu: entry 9 missing from the dialogue"});

    // Starting on the missing entry 4 succeeds, and the failure comes on the first step.
    ASSERT_TRUE(dialogue.start(kOwner, 4).ok());
    pump();
    EXPECT_EQ(updater.menuState, 0);
    EXPECT_EQ(dialogue.errors.back(), "UpdateTextMenu: entry 4 missing from the dialogue");
}

TEST_F(DialogueTest, ActionScriptLoadingAnotherDialogueHandsOverToIt) {
    DialogEntrySpec first;
    first.line = "Premier";
    first.answers = {"Passer", "", "", ""};
    // The answer's action loads record 1 while the first dialogue is still open.
    first.actions[0] = TagAssembler().op("LoadTagDialog", 1).op("EndTagScriptBlock").bytes();
    first.next = {-1, -1, -1, -1};
    DialogEntrySpec second;
    second.line = "Second";
    second.answers = {"Fin", "", "", ""};
    writeDialogs({DialogRecordBuilder(kOwnerId).entry(first).build(),
                  DialogRecordBuilder(kOwnerId).entry(second).build()});
    ASSERT_TRUE(dialogue.load(0).ok());
    pump();
    pump(kConfirm);
    settle();
    ASSERT_EQ(updater.menuState, 4);
    const formats::Dialog* before = dialogue.dialog.get();

    // The confirm runs that action: record 1 replaces the dialog, the engine stays in Dialogue
    // mode, and the menu restarts at state 1 without counting an end.
    pump(kConfirm);
    EXPECT_TRUE(scenarioHost.errors.empty());
    EXPECT_EQ(engine.mode, ScenarioEngine::Mode::Dialogue);
    EXPECT_NE(dialogue.dialog.get(), before);
    EXPECT_EQ(ended, 0) << "the first entry's end does not close the dialogue just loaded";
    EXPECT_EQ(updater.menuState, 1);
    pump();
    EXPECT_EQ(itemTexts(), std::vector<std::string>{"Second"});

    pump(kConfirm);
    settle();
    // Ending the second dialogue counts one end and gives the player its mode back.
    pump(kConfirm);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(persos.persos[kPlayer].mode, 1) << "the player leaves the dialogue state";
}

TEST_F(DialogueTest, ConditionScriptLoadingAnotherDialogueStopsTheChoices) {
    DialogEntrySpec first;
    first.answers = {"A", "B", "", ""};
    // The condition loads record 1 and then leaves 1. The menu restarts at state 1, and the first
    // entry's choices are never shown.
    first.conditions[0] =
        TagAssembler().op("LoadTagDialog", 1).op("PushTagConstantByte", 1).op("EndTagScriptBlock").bytes();
    DialogEntrySpec second;
    second.line = "Second";
    writeDialogs({DialogRecordBuilder(kOwnerId).entry(first).build(),
                  DialogRecordBuilder(kOwnerId).entry(second).build()});
    ASSERT_TRUE(dialogue.load(0).ok());
    pump();
    EXPECT_EQ(updater.menuState, 1);
    pump();
    EXPECT_EQ(itemTexts(), std::vector<std::string>{"Second"});
}

TEST_F(DialogueTest, ProbeSeesTheRoutinesOfAnAnswer) {
    // Answer 1 leads back to entry 3. The other answers are empty, so Deux is the only one shown.
    DialogEntrySpec e;
    e.id = 3;
    e.answers = {"", "Deux", "", ""};
    e.next = {-1, 3, -1, -1};
    e.line = "L";
    writeDialogs({DialogRecordBuilder(kOwnerId).entry(e).build()});
    std::vector<std::string> seen;
    dialogue.probe = [&](const char* routine, int a, int b, int, int) {
        seen.push_back(std::string(routine) + " " + std::to_string(a) + " " + std::to_string(b));
    };
    // load starts on entry 0, which this record lacks; start then moves the dialogue to entry 3.
    ASSERT_TRUE(dialogue.load(0).ok());
    ASSERT_TRUE(dialogue.start(kOwner, 3).ok());
    pump();
    pump(kConfirm);
    pump();
    pump();
    // The probe log is cleared, so only the confirm that picks answer 1 is recorded: its script
    // and value for entry 3, then the reset and reads of entry 3 as it is entered again.
    seen.clear();
    pump(kConfirm);
    EXPECT_EQ(seen, (std::vector<std::string>{"RunDialogEntryScript 3 1", "GetDialogEntryValuePtr 3 1",
                                              "ResetDialogParam 3 0", "GetDialogEntryFields3C3E 3 0",
                                              "GetDialogEntryText 3 0", "GetDialogEntryData 3 0"}));
}


// Builds a script command that sets only a limit and the index of the next command.
formats::ScxCommand command(std::int32_t limit, std::int32_t next) {
    formats::ScxCommand c;
    c.limit = limit;
    c.next = next;
    return c;
}

// Builds a script object with its id, link, steps and commands.
formats::ScxObject scriptObject(std::int16_t id, std::int32_t link, std::vector<formats::ScxCommand> steps,
                                std::vector<formats::ScxCommand> commands) {
    formats::ScxObject o;
    o.id = id;
    o.link = link;
    o.steps = std::move(steps);
    o.commands = std::move(commands);
    return o;
}

class SpeechMorphTest : public DialogueTest {
protected:
    static constexpr std::int32_t kArea = 7;

    std::vector<std::pair<int, std::string>> voices;
    int stops = 0;

    // Graph entry 1 is set to area 7 with state 2, and its script holds objects 20, 21, 22, 24 and
    // 25. startVoice always reports success and records each call, and stopVoice is counted.
    void SetUp() override {
        DialogueTest::SetUp();
        formats::Scx scx;
        scx.objects = {
            scriptObject(20, -1, {command(3, -1)}, {}),
            scriptObject(21, 0, {command(3, 0)}, {command(2, 1), command(-1, -1)}),
            scriptObject(22, 0, {command(3, 0)}, {command(2, 1), command(2, 0)}),
            scriptObject(24, 0, {command(3, -1), command(-1, -1)}, {}),
            scriptObject(25, 0, {command(3, 0)}, {command(2, -1)}),
        };
        graph.entries[1].areaId = kArea;
        graph.entries[1].state = 2;
        graph.entries[1].scx = std::move(scx);
        dialogue.startVoice = [this](int slot, const std::string& file) {
            voices.emplace_back(slot, file);
            return true;
        };
        dialogue.stopVoice = [this] { ++stops; };
    }

    // Takes a position in the object list, not an object id.
    formats::ScxObject& object(std::size_t i) { return graph.entries[1].scx->objects[i]; }
};

TEST_F(SpeechMorphTest, ACharacterPlayingItsScriptIsResumedAfterItsSpeech) {
    struct Case {
        const char* name;
        std::int32_t object;
        bool resumable;
    };
    // Resumable means the speech parks the speaker's script and hands it back afterwards. The case
    // names give the object shapes that decide this, and id 23 is not in the script at all.
    const std::vector<Case> cases = {
        {"no partner", 20, true},
        {"a chained command without end", 21, true},
        {"a looping chain that never reaches one", 22, false},
        {"a step without end", 24, true},
        {"a partner and every command with an end", 25, false},
        {"an object not in the script", 23, false},
    };
    Perso& speaker = persos.persos[kOwner];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case puts the speaker in mode 4 on the object under test and clears every object's
        // active flag, so the restart check sees only this case.
        speaker.mode = 4;
        speaker.scriptArea = kArea;
        speaker.scriptObject = c.object;
        for (auto& o : graph.entries[1].scx->objects) o.active = 0;
        voices.clear();
        stops = 0;

        // The speech stops any voice and starts the new one, clears the latch and puts the speaker
        // in mode 5. It moves the script into the pending fields only when the script can resume.
        dialogue.startSpeechMorph(kOwner, "P1.3dm");
        EXPECT_EQ(voices, (std::vector<std::pair<int, std::string>>{{kOwner, "P1.3dm"}}));
        EXPECT_EQ(stops, 1);
        EXPECT_TRUE(dialogue.voiceStarted);
        EXPECT_EQ(updater.dialogueLatch, 0);
        EXPECT_EQ(speaker.mode, 5);
        EXPECT_EQ(speaker.scriptObject, -1);
        EXPECT_EQ(speaker.scriptArea, -1);
        EXPECT_EQ(speaker.pendingScriptObject, c.resumable ? c.object : -1);
        EXPECT_EQ(speaker.pendingScriptArea, c.resumable ? kArea : -1);

        // While the latch is 0 the speaker keeps speaking and nothing is stopped.
        dialogue.reinitCharacterSceneState(speaker);
        EXPECT_EQ(speaker.mode, 5) << "still speaking";
        EXPECT_EQ(stops, 1);

        // Once the latch is set, the voice is stopped and the pending fields are cleared. The
        // speaker then either returns to mode 4 with its object restarted in area 7, or drops to
        // mode 0.
        updater.dialogueLatch = 1;
        dialogue.reinitCharacterSceneState(speaker);
        EXPECT_EQ(stops, 2);
        EXPECT_EQ(speaker.pendingScriptObject, -1);
        EXPECT_EQ(speaker.pendingScriptArea, -1);
        if (c.resumable) {
            EXPECT_EQ(speaker.mode, 4);
            EXPECT_EQ(speaker.scriptObject, c.object);
            EXPECT_EQ(speaker.scriptArea, kArea);
            EXPECT_EQ(graph.playingArea, kArea);
            EXPECT_EQ(graph.findObject(c.object, kArea)->active, 1) << "the object starts again";
        } else {
            EXPECT_EQ(speaker.mode, 0);
            EXPECT_EQ(speaker.scriptObject, -1);
        }
    }
}

TEST_F(SpeechMorphTest, PendingScriptOfAnAreaNoLongerLoadedStillGivesBackTheScriptMode) {
    // Area 3 is not in the graph, yet the pending script is still handed back and area 3 becomes
    // the playing one. The object in area 7 stays inactive.
    Perso& speaker = persos.persos[kOwner];
    speaker.mode = 5;
    speaker.pendingScriptArea = 3;
    speaker.pendingScriptObject = 20;
    updater.dialogueLatch = 1;
    dialogue.reinitCharacterSceneState(speaker);
    EXPECT_EQ(speaker.mode, 4);
    EXPECT_EQ(speaker.scriptArea, 3);
    EXPECT_EQ(speaker.scriptObject, 20);
    EXPECT_EQ(graph.playingArea, 3);
    EXPECT_EQ(object(0).active, 0);
}

TEST_F(SpeechMorphTest, SpeakerSlots) {
    // With no controlled character, the speech plays nothing, still stops the voice, and sets the
    // latch as if the speech had already ended.
    dialogue.startSpeechMorph(-1, "A.3dm");
    EXPECT_TRUE(voices.empty()) << "no controlled character";
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(updater.dialogueLatch, 1);

    dialogue.controlledCharacter = [] { return kControlled; };
    dialogue.startSpeechMorph(-1, "B.3dm");
    EXPECT_EQ(voices, (std::vector<std::pair<int, std::string>>{{kControlled, "B.3dm"}}));
    EXPECT_EQ(persos.persos[kControlled].mode, 5);

    // Slot 100 starts no voice and leaves the latch set.
    dialogue.startSpeechMorph(100, "C.3dm");
    EXPECT_EQ(voices.size(), 1u);
    EXPECT_EQ(updater.dialogueLatch, 1);

    // Without a startVoice callback, no voice starts, but the latch is still cleared and the
    // speaker goes to mode 5.
    dialogue.startVoice = nullptr;
    dialogue.startSpeechMorph(kOwner, "D.3dm");
    EXPECT_FALSE(dialogue.voiceStarted);
    EXPECT_EQ(updater.dialogueLatch, 0);
    EXPECT_EQ(persos.persos[kOwner].mode, 5);
}

}  // namespace
}  // namespace velmora::game
