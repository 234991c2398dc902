#include "game/screens/i2d_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velmora::game {
namespace {

class RecordingHost : public I2dScreens::Host {
public:
    std::vector<int> sounds;
    std::vector<std::string> calls;
    int resumes = 0;
    int cleared = 0;
    bool cinematic = false;

    // Each input mask set, with the state of the newest screen when it came: a mask set
    // while that screen is still being built (state 1) comes from its opener or from the
    // enter handler of its first page, one set once it is active from System::activate.
    std::vector<std::pair<std::uint32_t, std::int32_t>> masks;
    const std::vector<I2dScreens::Instance>* instances = nullptr;

    void sound(int id) override { sounds.push_back(id); }
    void setInputButtonMask(std::uint32_t mask) override {
        masks.emplace_back(mask, instances != nullptr && !instances->empty() ? instances->back().state : -1);
        I2dScreens::Host::setInputButtonMask(mask);
    }
    void resumeGame() override { ++resumes; }
    void clearActiveObjectSlot() override { ++cleared; }
    bool cinematicSceneActive() override { return cinematic; }
    void screenMessage(int slot, int line) override {
        calls.push_back("screenMessage " + std::to_string(slot) + " " + std::to_string(line));
    }
};

class RecordingPauseHost : public PauseMenu::Host {
public:
    std::vector<std::string> calls;
    int configuration = 2;

    void resetPlayerControl() override { calls.push_back("resetPlayerControl"); }
    void setPlayerControlHidden(bool hidden) override {
        calls.push_back(std::string("setPlayerControlHidden ") + (hidden ? "1" : "0"));
    }
    void enableCinematicScene() override { calls.push_back("enableCinematicScene"); }
    int inputConfigIndex() override { return configuration; }
    void applyInputBindings(int config) override { calls.push_back("applyInputBindings " + std::to_string(config)); }
    void startTimer() override { calls.push_back("startTimer"); }
    void stopTimer() override { calls.push_back("stopTimer"); }
    void suspendAudio() override { calls.push_back("suspendAudio"); }
    void resumeAudio() override { calls.push_back("resumeAudio"); }
    void sleep(unsigned ms) override { calls.push_back("sleep " + std::to_string(ms)); }
    void resetInputRepeat() override { calls.push_back("resetInputRepeat"); }
    void flushInputBuffers() override { calls.push_back("flushInputBuffers"); }
    void endGame() override { calls.push_back("endGame"); }
};

class ScreensTest : public ::testing::Test {
protected:
    CharacterGlobals globals;
    RecordingHost host;
    RecordingPauseHost pauseHost;
    I2dScreens screens{globals, host, nullptr, &pauseHost, nullptr};
    std::uint32_t clock = 1000;

    // The session updates the manager on every step, screens open or not.
    void SetUp() override {
        host.instances = &screens.instances;
        screens.update(clock);
    }

    // One step: the input of the step, polled, then the manager's update after `ms`.
    void step(std::uint32_t input, std::uint32_t ms = 33) {
        globals.inputEvents = input;
        screens.pollInput();
        clock += ms;
        screens.update(clock);
    }
    // Lets the engine's first update (which turns input to repeating and holds it off for
    // 500 ms) pass.
    void settle() {
        step(0);
        step(0, 600);
    }
    std::vector<int> slots() const {
        std::vector<int> out;
        for (const I2dScreens::Instance& instance : screens.instances) out.push_back(instance.slotCode);
        return out;
    }
};

TEST_F(ScreensTest, OpenDispatchesByCodeAndRefusesUnknownOnes) {
    struct Case {
        int slot;
        bool opens;
        std::vector<int> open;
    };
    const Case cases[] = {
        {35, false, {}},   {1, false, {}},     {3, false, {}},        {6, false, {}},     {37, false, {}},
        {-1, false, {}},   {2, true, {2}},     {4, true, {4}},        {5, true, {5}},     {9, true, {9, 35}},
        {13, true, {13}},  {20, true, {20}},   {32, true, {32}},      {29, true, {29, 35}}, {30, true, {30}},
        {31, true, {31}},  {33, true, {33}},   {36, true, {36}},      {0, true, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        I2dScreens fresh{globals, host, nullptr, nullptr, nullptr};
        EXPECT_EQ(fresh.open(c.slot, -1, -1), c.opens);
        std::vector<int> open;
        for (const I2dScreens::Instance& instance : fresh.instances) open.push_back(instance.slotCode);
        EXPECT_EQ(open, c.open);
    }
}

TEST_F(ScreensTest, ASecondOpenIsIgnoredExceptForTheSneakScreen) {
    EXPECT_TRUE(screens.open(2, -1, -1));
    EXPECT_TRUE(screens.open(2, -1, -1));
    EXPECT_EQ(slots(), (std::vector<int>{2}));
    EXPECT_TRUE(screens.open(7, -1, -1));
    EXPECT_TRUE(screens.open(7, -1, -1));
    EXPECT_EQ(slots(), (std::vector<int>{2, 7, 7}));
    // Only the newest screen has the focus.
    EXPECT_EQ(screens.instances[0].focus, 0);
    EXPECT_EQ(screens.instances[2].focus, 1);
}

TEST_F(ScreensTest, StartMenuOverThePauseScreenReleasesItAndBringsItsCompanion) {
    ASSERT_TRUE(screens.open(31, -1, -1));
    EXPECT_EQ(globals.pauseFlags, 1);
    ASSERT_TRUE(screens.open(29, 5, -1));
    EXPECT_EQ(slots(), (std::vector<int>{29, 35}));
    EXPECT_EQ(globals.pauseFlags, 0);  // the pause menu's release ran
    EXPECT_EQ(screens.instances[0].argument, 5);
    EXPECT_EQ(screens.instances[1].companion, 1);
    EXPECT_EQ(screens.instances[1].focus, 0);

    // The pause screen does not open over the start menu.
    EXPECT_TRUE(screens.open(31, -1, -1));
    EXPECT_EQ(slots(), (std::vector<int>{29, 35}));

    // Releasing the start menu takes the companion with it, and only then is the last
    // screen gone.
    const std::int32_t resets = globals.resetCounter;
    screens.release(0);
    EXPECT_TRUE(screens.instances.empty());
    EXPECT_EQ(globals.resetCounter, resets + 1);
    EXPECT_EQ(screens.lastClosed.slot, 29);
}

// Both start-menu pages keep the pause screen out, whatever else is open under them.
TEST_F(ScreensTest, ThePauseScreenNeverOpensOverAStartMenuPage) {
    struct Case {
        const char* name;
        std::vector<int> before;
        std::vector<int> open;
    };
    const Case cases[] = {
        {"main menu", {29}, {29, 35}},
        {"save menu", {30}, {30}},
        {"save menu over the multiplan", {2, 30}, {2, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterGlobals fresh;
        RecordingHost recorder;
        RecordingPauseHost pauses;
        I2dScreens manager{fresh, recorder, nullptr, &pauses, nullptr};
        for (const int slot : c.before) ASSERT_TRUE(manager.open(slot, -1, -1));
        EXPECT_TRUE(manager.open(31, -1, -1)) << "a known code, refused as already open";
        std::vector<int> open;
        for (const I2dScreens::Instance& instance : manager.instances) open.push_back(instance.slotCode);
        EXPECT_EQ(open, c.open);
        EXPECT_EQ(fresh.pauseFlags, 0);
        EXPECT_TRUE(pauses.calls.empty()) << "the pause menu was never set up";
    }
}

// Only the pause, start-menu, sneak, shop and videophone openers set the edge mask
// themselves; the others leave it to their page's activation. Counted are the sets made
// while the new screen is still being built.
TEST_F(ScreensTest, OnlyTheMenuOpenersSetTheEdgeMaskBeforeTheirPageIsActive) {
    struct Case {
        int slot;
        std::size_t beforeActive;
    };
    const Case cases[] = {
        // The openers that leave the mask to the page's activation.
        {2, 0},  // multiplan
        {12, 0},
        {13, 0},
        {14, 0},  // the three locks
        {36, 0},  // best times
        {15, 1},  // a terminal: its keypad page's enter handler sets it
        // The openers that set it.
        {31, 1},
        {20, 1},
        {7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        CharacterGlobals fresh;
        RecordingHost recorder;
        RecordingPauseHost pauses;
        I2dScreens manager{fresh, recorder, nullptr, &pauses, nullptr};
        recorder.instances = &manager.instances;
        ASSERT_TRUE(manager.open(c.slot, -1, -1));
        std::size_t building = 0;
        for (const auto& [mask, state] : recorder.masks) {
            EXPECT_EQ(mask, ui::kInputEdgeMask);
            if (state == ui::kInstanceCreated) ++building;
        }
        EXPECT_EQ(building, c.beforeActive);
        ASSERT_FALSE(recorder.masks.empty());
        EXPECT_EQ(recorder.masks.back().second, ui::kInstanceActive) << "the activation sets it last";
        EXPECT_EQ(fresh.inputMask, ui::kInputEdgeMask);
    }

    // The options companion, appended alone, leaves the mask to its page's activation too.
    host.masks.clear();
    screens.addOptionsInstance();
    ASSERT_FALSE(host.masks.empty());
    for (const auto& [mask, state] : host.masks) EXPECT_NE(state, ui::kInstanceCreated) << mask;
}

TEST_F(ScreensTest, MaskedInputFiresOncePerPressAndUnmaskedInputRepeats) {
    globals.inputMask = ui::kInputEdgeMask;
    std::vector<std::uint32_t> delivered;
    for (int i = 0; i < 3; ++i) {
        globals.inputEvents = ui::kInputValidate;
        screens.pollInput();
        delivered.push_back(globals.freshEvents);
    }
    EXPECT_EQ(delivered, (std::vector<std::uint32_t>{0x10, 0, 0}));
    globals.inputMask = 0;
    delivered.clear();
    for (int i = 0; i < 3; ++i) {
        globals.inputEvents = ui::kInputLeft;
        screens.pollInput();
        delivered.push_back(globals.freshEvents);
    }
    EXPECT_EQ(delivered, (std::vector<std::uint32_t>{0x1, 0x1, 0x1}));
}

TEST_F(ScreensTest, DelaysHoldUpdatesButTimersMessagesAndReleasesGoOn) {
    ASSERT_TRUE(screens.open(36, -1, 0));  // browsing the best times
    settle();
    for (const bool closeDelay : {false, true}) {
        SCOPED_TRACE(closeDelay ? "close delay" : "hold-off");
        screens.instances[0].mode = 0;
        I2dScreens::InstanceTimer& timer = closeDelay ? screens.closeDelay : screens.holdOff;
        timer = I2dScreens::InstanceTimer{1, 0, 1000, closeDelay ? 0u : screens.instances[0].serial};
        screens.showMessage("hello");
        const std::int32_t turn = screens.timers.timers[3].value;
        step(ui::kInputRight, 100);
        EXPECT_EQ(screens.instances[0].mode, 0);  // not updated
        EXPECT_NE(screens.timers.timers[3].value, turn);
        screens.releaseQueue.push_back(99);  // a queued release still runs (nothing to take)
        step(0, 5000);
        EXPECT_EQ(screens.message.shown, 0);
        EXPECT_EQ(timer.armed, 0);
        step(ui::kInputRight);
        EXPECT_EQ(screens.instances[0].mode, 1);
    }
}

TEST_F(ScreensTest, AThrottledInstanceUpdatesAtMostOncePer200Ms) {
    ASSERT_TRUE(screens.open(36, -1, 0));
    settle();
    screens.instances[0].throttled = 1;
    globals.inputMask = 0;  // held input repeats
    std::vector<int> modes;
    for (int i = 0; i < 8; ++i) {
        step(ui::kInputRight, 50);
        modes.push_back(screens.instances[0].mode);
    }
    // Input starts the throttle; the instance waits while it runs (it ends after more
    // than 199 ms).
    EXPECT_EQ(modes, (std::vector<int>{1, 1, 1, 1, 2, 2, 2, 2}));
}

TEST_F(ScreensTest, ObjectTickClosesAllButTheVideophoneWhichClosesItsOwnWay) {
    globals.screenPause = 1;
    ASSERT_TRUE(screens.open(9, -1, -1));  // sneak screen with its options companion
    ASSERT_TRUE(screens.open(0, -1, -1));  // videophone
    ASSERT_EQ(slots(), (std::vector<int>{9, 35, 0}));
    screens.dispatchObjectTick();
    EXPECT_EQ(slots(), (std::vector<int>{0}));
    EXPECT_EQ(host.resumes, 1);  // the videophone let the game go on
    EXPECT_EQ(screens.closeDelay.armed, 1);
    EXPECT_EQ(screens.closeDelay.duration, 100);

    // Within the 100 ms a second tick waits, unless a cinematic scene runs.
    screens.dispatchObjectTick();
    EXPECT_EQ(slots(), (std::vector<int>{0}));
    EXPECT_EQ(globals.videophoneDone, 0);
    step(0, 50);
    EXPECT_EQ(slots(), (std::vector<int>{0}));
    step(0, 50);
    EXPECT_TRUE(screens.instances.empty());
    EXPECT_EQ(globals.videophoneDone, 1);
    EXPECT_EQ(host.resumes, 2);  // and again when the last screen went

    globals.videophoneDone = 0;
    ASSERT_TRUE(screens.open(0, -1, -1));
    screens.dispatchObjectTick();
    host.cinematic = true;
    screens.dispatchObjectTick();
    EXPECT_TRUE(screens.instances.empty());
    EXPECT_EQ(globals.videophoneDone, 1);
}

TEST_F(ScreensTest, TheLastReleaseResumesOnceAndCountsTheClose) {
    globals.screenPause = 1;
    globals.screenResult = 4;
    globals.screenValue = 9;
    ASSERT_TRUE(screens.open(2, -1, -1));
    // A terminal whose closing leaves the result as it is (slot 5 would set it from the
    // pages read).
    ASSERT_TRUE(screens.open(15, -1, -1));
    const std::int32_t resets = globals.resetCounter;
    EXPECT_TRUE(screens.processSlotNow(2));
    EXPECT_EQ(host.resumes, 0);
    EXPECT_EQ(screens.instances[0].focus, 1);
    EXPECT_TRUE(screens.processSlotNow(15));
    EXPECT_FALSE(screens.processSlotNow(15));
    EXPECT_EQ(host.resumes, 1);
    EXPECT_EQ(globals.resetCounter, resets + 1);
    EXPECT_EQ(globals.inputMask, 0u);
    EXPECT_EQ(screens.lastClosed.slot, 15);
    EXPECT_EQ(screens.lastClosed.result, 4);
    EXPECT_EQ(screens.lastClosed.value, 9);
    EXPECT_EQ(screens.lastClosed.count, 2);
    EXPECT_EQ(host.cleared, 1);  // the multiplan forgot the active object
}

TEST_F(ScreensTest, OpeningAnotherScreenReleasesTheTransientHighScores) {
    ASSERT_TRUE(screens.open(36, 0, 0));
    ASSERT_TRUE(screens.open(2, -1, -1));
    EXPECT_EQ(slots(), (std::vector<int>{2}));
    // A refused code leaves it.
    ASSERT_TRUE(screens.open(36, 0, 0));
    EXPECT_FALSE(screens.open(35, -1, -1));
    EXPECT_EQ(slots(), (std::vector<int>{2, 36}));
}

TEST_F(ScreensTest, ScreenSoundsFollowTheAssetRow) {
    ASSERT_TRUE(screens.open(31, -1, -1));
    EXPECT_EQ(host.sounds, (std::vector<int>{3}));  // open sound of the pause row
    settle();
    host.sounds.clear();
    step(ui::kInputDown);
    step(ui::kInputValidate);
    step(ui::kInputCancel);
    EXPECT_EQ(host.sounds, (std::vector<int>{0, 1, 2}));  // move, validate, cancel
    host.sounds.clear();
    // A row without sounds plays nothing.
    ASSERT_TRUE(screens.open(36, -1, 0));
    EXPECT_TRUE(host.sounds.empty());
}

TEST_F(ScreensTest, TheLiftKeypadMovesWithinItsRowsAndAnswersItsFloor) {
    ASSERT_GE(screens.liftKeypad, 0);
    ui::Widget& keypad = screens.system.widgets[static_cast<std::size_t>(screens.liftKeypad)];
    struct Case {
        std::int32_t from;
        std::uint32_t input;
        std::int32_t to;
        int changed;
    };
    const Case cases[] = {
        {0, ui::kInputLeft, 2, 1},  {2, ui::kInputRight, 0, 1}, {4, ui::kInputLeft, 3, 1},
        {5, ui::kInputRight, 3, 1}, {6, ui::kInputLeft, 6, 0},  {6, ui::kInputRight, 6, 0},
        {1, ui::kInputUp, 6, 1},    {6, ui::kInputUp, 4, 1},    {5, ui::kInputUp, 2, 1},
        {2, ui::kInputDown, 5, 1},  {6, ui::kInputDown, 1, 1},  {3, ui::kInputDown, 6, 1},
        // Up is tested first, then down, left and right.
        {0, ui::kInputLeft | ui::kInputUp, 6, 1}, {9, ui::kInputLeft, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " input " << c.input);
        ui::Instance instance;
        instance.input = c.input;
        keypad.selectedPosition = c.from;
        EXPECT_EQ(screens.system.call(I2dScreens::kLiftKeypadHandler, instance, screens.liftKeypad), c.changed);
        EXPECT_EQ(keypad.selectedPosition, c.to);
    }
    for (const auto& [position, floor] : {std::pair{0, 6}, std::pair{1, 0}, std::pair{6, 5}}) {
        ui::Instance instance;
        instance.input = ui::kInputValidate;
        keypad.selectedPosition = position;
        screens.system.call(I2dScreens::kLiftKeypadHandler, instance, screens.liftKeypad);
        EXPECT_EQ(globals.screenResult, floor);
        EXPECT_EQ(instance.state, ui::kInstanceClosing);
    }
}

// The announcement of a new best time closes after its ten seconds, however long the game
// ran without screens before it.
TEST_F(ScreensTest, AnAnnouncementAfterLongIdleStaysItsFullTenSeconds) {
    ASSERT_TRUE(screens.open(2, -1, -1));
    step(0);
    screens.processSlotNow(2);
    for (int i = 0; i < 20; ++i) step(0, 1000);  // twenty idle seconds
    globals.screenPause = 1;
    ASSERT_TRUE(screens.open(36, 1, 2));
    EXPECT_EQ(host.resumes, 1);  // the game goes on at once
    EXPECT_EQ(host.calls, (std::vector<std::string>{"screenMessage 36 0"}));
    for (int i = 0; i < 99; ++i) step(ui::kInputLeft, 100);
    ASSERT_EQ(slots(), (std::vector<int>{36}));
    EXPECT_EQ(screens.instances[0].mode, 2);  // held: left changes nothing
    step(0, 100);
    EXPECT_TRUE(screens.instances.empty());
}

// The close delay names its screen: releasing an earlier screen before it runs out must
// not make it close the screen that moved into its place.
TEST_F(ScreensTest, TheCloseDelayClosesItsOwnScreenAfterAnEarlierOneWent) {
    ASSERT_TRUE(screens.open(7, -1, -1));
    ASSERT_TRUE(screens.open(5, -1, -1));
    ASSERT_TRUE(screens.open(13, -1, -1));
    screens.arm(1000, 1);  // the terminal
    screens.processSlotNow(7);
    step(0, 1100);
    EXPECT_EQ(slots(), (std::vector<int>{13}));
    // A place outside the list arms nothing.
    screens.arm(1000, 5);
    EXPECT_EQ(screens.closeDelay.armed, 0);
}

TEST_F(ScreensTest, QueriesAndFocusFollowTheInstances) {
    EXPECT_EQ(screens.activeMode(), -1);
    EXPECT_EQ(screens.activeClassAddress(), 0u);
    ASSERT_TRUE(screens.open(31, -1, -1));
    ASSERT_TRUE(screens.open(22, -1, -1));
    EXPECT_EQ(screens.slotClassAddress(31), PauseMenu::kMainPage);
    EXPECT_EQ(screens.slotClassAddress(99), 0u);
    EXPECT_EQ(screens.activeClassAddress(), ShopScreen::kShopPage);
    EXPECT_EQ(screens.activeMode(), 2);  // the shop number
    screens.activateSlot(31);
    EXPECT_EQ(screens.activeClassAddress(), PauseMenu::kMainPage);
    screens.activateSlot(99);  // nothing has it: nothing changes
    EXPECT_EQ(screens.instances[0].focus, 1);
    EXPECT_TRUE(screens.resumePause());
    EXPECT_FALSE(screens.resumePause());
    EXPECT_FALSE(screens.closeStartMenu());
    screens.showMessage(std::string(300, 'x'));
    EXPECT_EQ(screens.message.text.size(), 127u);
}

// ---- The pause menu ------------------------------------------------------------------------

TEST_F(ScreensTest, PauseDimsTheWorldOnlyWhenAlone) {
    const int main = screens.pause->mainClass;
    const int confirm = screens.pause->confirmClass;
    ASSERT_TRUE(screens.open(31, -1, -1));
    for (const int page : {main, confirm}) {
        EXPECT_NE(ui::System::getRenderFlagBits(screens.system.classes[static_cast<std::size_t>(page)], 0x40000800), 0u);
    }
    screens.processSlotNow(31);
    ASSERT_TRUE(screens.open(2, -1, -1));
    ASSERT_TRUE(screens.open(31, -1, -1));
    for (const int page : {main, confirm}) {
        EXPECT_EQ(ui::System::getRenderFlagBits(screens.system.classes[static_cast<std::size_t>(page)], 0x40000800), 0u);
    }
}

TEST_F(ScreensTest, ResumingRestoresTheConfigurationInUseBeforeThePause) {
    pauseHost.configuration = 2;
    ASSERT_TRUE(screens.open(31, -1, -1));
    EXPECT_EQ(pauseHost.calls, (std::vector<std::string>{"applyInputBindings 0", "startTimer", "suspendAudio",
                                                         "resetPlayerControl", "setPlayerControlHidden 0"}));
    EXPECT_EQ(globals.pauseFlags, 1);
    pauseHost.calls.clear();
    settle();
    step(ui::kInputValidate);  // the first entry: resume
    EXPECT_TRUE(screens.instances.empty());
    EXPECT_EQ(globals.pauseFlags, 0);
    EXPECT_EQ(pauseHost.calls,
              (std::vector<std::string>{"applyInputBindings 2", "resumeAudio", "stopTimer", "sleep 500",
                                        "resetInputRepeat", "flushInputBuffers", "setPlayerControlHidden 1"}));
}

TEST_F(ScreensTest, TheConfirmationPreselectsGoingBackAndBackKeepsTheMainSelection) {
    ASSERT_TRUE(screens.open(31, -1, -1));
    settle();
    const ui::Widget& main = screens.system.widgets[static_cast<std::size_t>(screens.pause->mainWidget)];
    const ui::Widget& confirm = screens.system.widgets[static_cast<std::size_t>(screens.pause->confirmWidget)];
    step(ui::kInputDown);
    EXPECT_EQ(main.selectedPosition, 2);
    step(0);
    step(ui::kInputValidate);
    EXPECT_EQ(screens.slotClassAddress(31), PauseMenu::kConfirmPage);
    EXPECT_EQ(confirm.selectedPosition, 2);
    step(0);
    step(ui::kInputValidate);  // "no"
    EXPECT_EQ(screens.slotClassAddress(31), PauseMenu::kMainPage);
    EXPECT_EQ(main.selectedPosition, 2);
    EXPECT_EQ(std::find(pauseHost.calls.begin(), pauseHost.calls.end(), "endGame"), pauseHost.calls.end())
        << "going back ends nothing";
    // "yes" asks for the cinematic switch and the end of the game, and closes.
    step(0);
    step(ui::kInputValidate);
    step(0);
    step(ui::kInputUp);
    step(0);
    pauseHost.calls.clear();
    step(ui::kInputValidate);
    EXPECT_TRUE(screens.instances.empty());
    EXPECT_EQ(pauseHost.calls,
              (std::vector<std::string>{"enableCinematicScene", "endGame", "applyInputBindings 2", "resumeAudio",
                                        "stopTimer", "sleep 500", "resetInputRepeat", "flushInputBuffers",
                                        "setPlayerControlHidden 1"}));
}

// ---- The high-score screen -------------------------------------------------------------------

TEST_F(ScreensTest, BestTimesBrowseRoundTheFourTables) {
    ASSERT_TRUE(screens.open(36, 0, -1));
    EXPECT_EQ(screens.instances[0].mode, 0);  // -1 browses from table 0
    EXPECT_EQ(screens.instances[0].held, 0);
    settle();
    std::vector<int> modes;
    for (const std::uint32_t input : {ui::kInputLeft, ui::kInputRight, ui::kInputRight, ui::kInputRight,
                                      ui::kInputRight, ui::kInputRight}) {
        step(input);  // a press: the input fires on its edge only
        step(0);
        modes.push_back(screens.instances[0].mode);
    }
    EXPECT_EQ(modes, (std::vector<int>{3, 0, 1, 2, 3, 0}));
    EXPECT_TRUE(host.calls.empty());
    // An announcement with a zero argument shows the other line.
    screens.processSlotNow(36);
    ASSERT_TRUE(screens.open(36, 0, 3));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"screenMessage 36 1"}));
    EXPECT_EQ(screens.instances[0].held, 1);
}

}  // namespace
}  // namespace velmora::game
