/*
 * Drives the Sneak screen through a real ui::System with a scripted host. It checks the two
 * opening modes, the slider destination flow, the identity and leave pages, and the inventory
 * actions (use, combine, examine, map) and memory list. TestSneakHost keeps four object lists of
 * ids, makes the one named by setObjectListContext current, and logs each call as a string so
 * tests can assert what the screen asked for. Each test opens the screen through the fixture, then
 * steps the engine with press or pick, or calls switchClass and System::call directly. It then
 * checks page ids, element flags, the host lists and the logged calls.
 */
#include "game/screens/sneak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "game/ui/ui_instance.h"

namespace velmora::game {
namespace {

// A game with object lists of ids and a small combination rule: ids 10 and 11 make 12;
// id 10 passes the single-object test. Destinations are known by number.
class TestSneakHost : public Sneak::Host {
public:
    // Indexed by the context number; the tests fill list 0 for the inventory and list 2 for the
    // memories.
    std::array<std::vector<int>, 4> lists{};
    // Stays -1 until setObjectListContext is called; current() returns null for any value outside
    // 0..3, and the list methods then answer as if no list were open.
    int selectedList = -1;
    // Written only by the single-object branch of combineObjects: 1 when the object at the given
    // row has id 10, otherwise 0.
    int combineState = 0;
    std::vector<int> usable;  // ids that can be used
    // destinationPosition accepts only these numbers, and countVisibleObjects reports their count,
    // so the destination list shows rows 0 and 1 in both modes.
    std::vector<int> destinations{0, 1};
    bool hasPlayer = true;
    // Returned by callSliderToPosition; false makes the screen report that the slider cannot come.
    bool sliderComes = true;
    // Read and written through the scene-area transition id calls; -1 means no destination is
    // waiting.
    int pendingDestination = -1;
    std::string sceneName;
    int backgroundImage = 0;
    // Each logged call with its arguments as one string, matched whole by called().
    std::vector<std::string> calls;
    std::vector<int> messages;
    std::vector<int> sounds;

    std::vector<int>* current() { return selectedList >= 0 && selectedList < 4 ? &lists[static_cast<std::size_t>(selectedList)] : nullptr; }
    void log(const std::string& call) { calls.push_back(call); }
    bool called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    void setObjectListContext(int list) override { selectedList = list; }
    Reply objectListCount() override {
        // Answers {0, 3} when no list is selected, otherwise the list size with code 0.
        if (current() == nullptr) return {0, 3};
        return {static_cast<std::int32_t>(current()->size()), 0};
    }
    Reply loadActiveObjectRecord(int index) override {
        log("loadActiveObjectRecord " + std::to_string(index));
        // Every record load answers 7, which is why the tests expect "addZoneToScene 20 7" and
        // "addZoneToScene 4 7".
        return {7, 0};
    }
    int countVisibleObjects() override { return static_cast<int>(destinations.size()); }
    void loadScenarObjectImage(int index) override { log("loadScenarObjectImage " + std::to_string(index)); }
    void freeScenarObjectImage() override { log("freeScenarObjectImage"); }
    void loadCinematicScenes() override { log("loadCinematicScenes"); }
    void releaseCinematicScenes() override { log("releaseCinematicScenes"); }
    void setInputButtonMask(std::uint32_t) override {}
    std::uint32_t inputButtonMask() override { return 0; }
    // Answers code 2 for a row out of range or an id missing from usable, and leaves the list as
    // it is. On success it removes the row and answers 30 plus the id, so using id 10 gives 40,
    // seen later as "attachObjectToPlayer 40".
    Reply useObjectFromList(int index) override {
        std::vector<int>* list = current();
        if (list == nullptr) return {0, 3};
        if (index < 0 || index >= static_cast<int>(list->size())) return {0, 2};
        const int id = (*list)[static_cast<std::size_t>(index)];
        if (std::find(usable.begin(), usable.end(), id) == usable.end()) return {0, 2};
        list->erase(list->begin() + index);
        return {30 + id, 1};
    }
    void addZoneToScene(int zone, int record) override {
        log("addZoneToScene " + std::to_string(zone) + " " + std::to_string(record));
    }
    void attachObjectToPlayer(int object) override { log("attachObjectToPlayer " + std::to_string(object)); }
    bool combineObjects(int first, int second) override {
        // Logged before any check, so a refused combination still shows up in calls.
        log("combineObjects " + std::to_string(first) + " " + std::to_string(second));
        std::vector<int>* list = current();
        if (first == -1 || list == nullptr) return false;
        // Rows outside the list read as -1, which matches neither 10 nor 11, so a bad row never
        // combines.
        auto at = [&](int p) { return p >= 0 && p < static_cast<int>(list->size()) ? (*list)[static_cast<std::size_t>(p)] : -1; };
        // A second of -1 is the single-object test: it passes only for id 10.
        if (second == -1) {
            combineState = at(first) == 10 ? 1 : 0;
            return combineState == 1;
        }
        const int a = at(first);
        const int b = at(second);
        // Only the pair 10 and 11 combines, in either order; {11, 12} fails here and leaves the
        // list untouched.
        if (!((a == 10 && b == 11) || (a == 11 && b == 10))) return false;
        // Both ids are removed wherever they sit and 12 is put first, so {11, 10} becomes {12} and
        // the screen then shows one row.
        std::erase(*list, 10);
        std::erase(*list, 11);
        list->insert(list->begin(), 12);
        return true;
    }
    // The player stands at x = 1. In mode 0 the slider is called to this position, which is why
    // the activation test expects x 1 there.
    bool playerPosition(std::array<float, 3>& position) override {
        if (!hasPlayer) return false;
        position = {1.0f, 2.0f, 3.0f};
        return true;
    }
    bool destinationPosition(int destination, std::array<float, 3>& position) override {
        log("destinationPosition " + std::to_string(destination));
        if (std::find(destinations.begin(), destinations.end(), destination) == destinations.end()) return false;
        // x is 100 times the destination number, so destination 1 is logged as
        // "callSliderToPosition 100".
        position = {100.0f * static_cast<float>(destination), 0.0f, 0.0f};
        return true;
    }
    std::string activeSceneBaseName() override { return sceneName; }
    int loadSceneBackgroundImage(const std::string& name) override {
        log("loadSceneBackgroundImage " + name);
        return backgroundImage;
    }
    void freeSceneBackgroundImage(int image) override { log("freeSceneBackgroundImage " + std::to_string(image)); }
    bool callSliderToPosition(const std::array<float, 3>& position) override {
        // Only the truncated x is logged, enough to tell the player's position (1) from a
        // destination (a multiple of 100).
        log("callSliderToPosition " + std::to_string(static_cast<int>(position[0])));
        return sliderComes;
    }
    // The getter and setter share pendingDestination, so a test can plant a destination before an
    // update and read what the screen left behind.
    int sceneAreaTransitionId() override { return pendingDestination; }
    void setSceneAreaTransitionId(int id) override { pendingDestination = id; }
    void clearActiveObjectSlot() override { log("clearActiveObjectSlot"); }
    bool startCameraFollow() override { return true; }
    void seatPlayerInSlider() override { log("seatPlayerInSlider"); }
    void enableCinematicScene() override { log("enableCinematicScene"); }
    void message(int line) override { messages.push_back(line); }
    void playUiSound(int sound) override { sounds.push_back(sound); }
    int objectTypeCode(int index) override {
        std::vector<int>* list = current();
        if (list == nullptr || index < 0 || index >= static_cast<int>(list->size())) return 0;
        // Id 11 gets type code 5 and every other id 2; the preview test relies on 5 as the code of
        // an object with a picture.
        return (*list)[static_cast<std::size_t>(index)] == 11 ? 5 : 2;
    }
};

class SneakTest : public ::testing::Test {
protected:
    ui::System system;
    TestSneakHost host;
    // Declared after system and host, so both exist when sneak is built from them.
    Sneak sneak{system, host};
    ui::Instance instance;

    // The engine reaches the host through this pointer; it is set before any step runs.
    void SetUp() override { system.host = &host; }

    void open(int mode) {
        // The instance is rebuilt on each open, so nothing from an earlier open in the same test
        // survives; mode 1 gets slot code 7 and mode 0 gets 9.
        instance = ui::Instance{};
        instance.slotCode = mode == 1 ? 7 : 9;
        instance.focus = 1;
        sneak.initialize(instance, mode);
    }
    void press(std::uint32_t input) {
        instance.input = input;
        system.updateInstance(instance);
        // Cleared after the step so the next update sees no input unless one is given.
        instance.input = 0;
    }
    std::uint32_t pageId() const {
        // 0 stands for an instance with no current class.
        return instance.currentClass >= 0 ? system.classes[static_cast<std::size_t>(instance.currentClass)].id : 0;
    }
    const ui::Element& element(std::uint32_t id) const {
        return system.elements[static_cast<std::size_t>(system.elementAt(id))];
    }
    // Bit 0x1 of the style flags is read as the hidden mark.
    bool hidden(std::uint32_t id) const { return (element(id).styleFlags & 0x1u) != 0; }
    bool selectable(std::uint32_t id) const { return (element(id).stateFlags & ui::kStateNotSelectable) == 0; }
    int pagePosition() const { return system.classes[static_cast<std::size_t>(instance.currentClass)].currentWidget; }
    int selected(int widget) const { return system.widgets[static_cast<std::size_t>(widget)].selectedPosition; }
    // The value of each shown row of the object list.
    std::vector<int> rows() const {
        std::vector<int> values;
        // Walks every element slot of the list widget. Slots with value -1 are empty and skipped;
        // the others hold row numbers, not object ids: list 2 {3, 4, 5} reads as {0, 1, 2}.
        const ui::Widget& list = system.widgets[static_cast<std::size_t>(sneak.objectList)];
        for (int p = 0; p < list.elementCount; ++p) {
            const int value = system.elements[static_cast<std::size_t>(list.elements[static_cast<std::size_t>(p)])].value;
            if (value != -1) values.push_back(value);
        }
        return values;
    }
    // Selects row `position` of the object list and validates it.
    void pick(int position) {
        // Setting the position directly skips navigation; the validate step then acts on that row.
        system.widgets[static_cast<std::size_t>(sneak.objectList)].selectedPosition = position;
        press(ui::kInputValidate);
    }
    // From the inventory list: validate a row, then the action at `action` (0 use, 1
    // combine, 2 examine).
    void act(int position, int action) {
        pick(position);
        // Validating an inventory row must open the use-on page, where the action list lives;
        // ASSERT stops the helper when it does not.
        ASSERT_EQ(pageId(), Sneak::kUseOnPage);
        system.widgets[static_cast<std::size_t>(sneak.inventoryActions)].selectedPosition = action;
        press(ui::kInputValidate);
    }
};

// Mode 0 opens on the inventory tab and has to be switched to the slider tab, while mode 1 opens
// there directly. The call-here action and the other two actions are shown and selectable in
// opposite modes.
TEST_F(SneakTest, TheTwoModesShowTheirOwnSliderActions) {
    struct Case {
        int mode;
        std::uint32_t page;
        bool callHereShown;
    };
    for (const Case& c : {Case{0, Sneak::kInventoryTab, true}, Case{1, Sneak::kSliderTab, false}}) {
        SCOPED_TRACE(c.mode);
        open(c.mode);
        EXPECT_EQ(instance.mode, c.mode);
        EXPECT_EQ(instance.state, ui::kInstanceActive);
        EXPECT_EQ(pageId(), c.page);
        if (c.mode == 0) {
            system.switchClass(instance, system.classAt(Sneak::kSliderTab));
        }
        EXPECT_EQ(!hidden(Sneak::kCallHere), c.callHereShown);
        EXPECT_EQ(selectable(Sneak::kCallHere), c.callHereShown);
        for (const std::uint32_t id : {Sneak::kChooseDestination, Sneak::kTakeControls}) {
            EXPECT_EQ(hidden(id), c.callHereShown);
            EXPECT_EQ(selectable(id), !c.callHereShown);
        }
        // Rows are 0 and 1 because the host has destinations 0 and 1.
        EXPECT_EQ(rows(), (std::vector<int>{0, 1})) << "the destinations are listed";
        const bool tabBarSkipped =
            (system.widgets[static_cast<std::size_t>(sneak.tabBar)].firstListWord & ui::kListSkippedByPageSelection) != 0;
        EXPECT_EQ(tabBarSkipped, c.mode == 1);
    }
    // The loop opened twice, but only the mode 0 open loaded the cinematic scenes.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "loadCinematicScenes"), 1) << "mode 0 only";
}

// In the destination list, up on the first destination and down on the last leave for the
// actions; left and right leave for the tab bar, which mode 1 never lets take the focus.
TEST_F(SneakTest, TheDestinationListExits) {
    struct Case {
        int mode;
        int row;
        std::uint32_t input;
        int position;  // the slider tab's current widget afterwards
    };
    // Widget 2 of the slider tab is the destination list, set before each press. For example, mode
    // 0 row 0 up ends on widget 1, while mode 1 left ends still on widget 2 because the tab bar is
    // skipped.
    const Case cases[] = {
        {0, 0, ui::kInputUp, 1},    {0, 1, ui::kInputDown, 1}, {0, 0, ui::kInputLeft, 0},
        {0, 1, ui::kInputRight, 0}, {1, 0, ui::kInputUp, 1},   {1, 0, ui::kInputLeft, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.row) + " " + std::to_string(c.input));
        open(c.mode);
        if (c.mode == 0) system.switchClass(instance, system.classAt(Sneak::kSliderTab));
        system.classes[static_cast<std::size_t>(instance.currentClass)].currentWidget = 2;
        system.widgets[static_cast<std::size_t>(sneak.objectList)].selectedPosition = c.row;
        press(c.input);
        EXPECT_EQ(pagePosition(), c.position);
        EXPECT_EQ(pageId(), Sneak::kSliderTab);
    }
}

TEST_F(SneakTest, ActivatingADestinationCallsTheSliderThereOrSaysItCannotCome) {
    struct Case {
        int mode;
        bool comes;
        int expectedX;  // the position the slider is called to
    };
    // Mode 0 calls the slider to the player's x (1); mode 1 calls it to destination 1 (x 100),
    // once with the slider refusing.
    for (const Case& c : {Case{0, true, 1}, Case{1, true, 100}, Case{1, false, 100}}) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.comes ? " comes" : " refused"));
        host.calls.clear();
        host.messages.clear();
        host.sliderComes = c.comes;
        open(c.mode);
        // Cleared after open: a mode 1 open serves a destination still pending from an earlier
        // case at its first update, which would close the screen before pick.
        host.pendingDestination = -1;
        if (c.mode == 0) system.switchClass(instance, system.classAt(Sneak::kSliderTab));
        system.classes[static_cast<std::size_t>(instance.currentClass)].currentWidget = 2;
        pick(1);
        EXPECT_TRUE(host.called("callSliderToPosition " + std::to_string(c.expectedX)));
        EXPECT_EQ(instance.state == ui::kInstanceClosing, c.comes);
        // Both modes store destination 1 when the slider comes and leave -1 when it refuses.
        EXPECT_EQ(host.pendingDestination, c.comes ? 1 : -1);
        EXPECT_EQ(host.messages, c.comes ? std::vector<int>{} : std::vector<int>{Sneak::kMessageSliderCannotCome});
    }
}

// A destination chosen in mode 0 stays pending while the slider comes; the next open in
// mode 1 sends the slider on at its first update and closes.
TEST_F(SneakTest, APendingDestinationIsServedByTheNextCallOnlyOpen) {
    open(1);
    host.pendingDestination = 1;
    // One update with no input is enough for mode 1 to serve the pending destination and close.
    press(0);
    EXPECT_TRUE(host.called("callSliderToPosition 100"));
    EXPECT_EQ(instance.state, ui::kInstanceClosing);
    open(0);
    EXPECT_EQ(host.pendingDestination, -1) << "a mode 0 open clears it";
}

TEST_F(SneakTest, CancelOnTheCallOnlySliderTabSeatsThePlayer) {
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        host.calls.clear();
        open(mode);
        host.pendingDestination = -1;
        if (mode == 0) system.switchClass(instance, system.classAt(Sneak::kSliderTab));
        // Cancel closes in both modes; only mode 1 also seats the player in the slider.
        press(ui::kInputCancel);
        EXPECT_EQ(instance.state, ui::kInstanceClosing);
        EXPECT_EQ(host.called("seatPlayerInSlider"), mode == 1);
    }
}

// Moving onto the identity sub-tabs from the left lands on the second (vitals), from the
// right on the first (statistics).
TEST_F(SneakTest, EnteringTheIdentitySubTabsPicksThePanelByDirection) {
    struct Case {
        int from;  // the identity page's current widget before
        std::uint32_t input;
        int subTab;
        bool vitals;
    };
    // From widget 2, left lands on sub-tab 1 (vitals); from widget 0, right lands on sub-tab 0
    // (statistics). Both end on widget 1.
    for (const Case& c : {Case{2, ui::kInputLeft, 1, true}, Case{0, ui::kInputRight, 0, false}}) {
        SCOPED_TRACE(c.input);
        open(0);
        system.switchClass(instance, system.classAt(Sneak::kIdentityTab));
        EXPECT_FALSE(hidden(Sneak::kStatisticsPanel));
        EXPECT_TRUE(hidden(Sneak::kVitalsPanel));
        system.classes[static_cast<std::size_t>(instance.currentClass)].currentWidget = c.from;
        // Preset to the other sub-tab so the assertions show that the move chose the panel.
        system.widgets[static_cast<std::size_t>(sneak.identitySubTabs)].selectedPosition = 1 - c.subTab;
        press(c.input);
        EXPECT_EQ(pagePosition(), 1);
        EXPECT_EQ(selected(sneak.identitySubTabs), c.subTab);
        EXPECT_EQ(hidden(Sneak::kVitalsPanel), !c.vitals);
        EXPECT_EQ(hidden(Sneak::kStatisticsPanel), c.vitals);
    }
}

TEST_F(SneakTest, TheLeaveQuestionAsksBeforeLeaving) {
    open(0);
    system.switchClass(instance, system.classAt(Sneak::kLeaveTab));
    // The question element stays hidden until the system call below shows it.
    EXPECT_TRUE(hidden(0x4DEB08));
    system.call(0x49DBF0, instance, 0);
    EXPECT_FALSE(hidden(0x4DEB08));
    EXPECT_EQ(selected(sneak.leaveQuestion), 1) << "no is preselected";
    // "no" is preselected, so this validate hides the question again and leaves the screen active.
    press(ui::kInputValidate);  // no
    EXPECT_TRUE(hidden(0x4DEB08));
    EXPECT_EQ(instance.state, ui::kInstanceActive);
    system.call(0x49DBF0, instance, 0);
    // Moving to position 0 answers yes, which enables the cinematic scene and closes the screen.
    system.widgets[static_cast<std::size_t>(sneak.leaveQuestion)].selectedPosition = 0;
    press(ui::kInputValidate);  // yes
    EXPECT_TRUE(host.called("enableCinematicScene"));
    EXPECT_EQ(instance.state, ui::kInstanceClosing);
}

// ---- Inventory ---------------------------------------------------------------------------------

TEST_F(SneakTest, TheInventoryListsListZeroAndAnEmptyOneLeavesTheFocusOnTheTabBar) {
    // Ids 11 and 10 in list 0 show as rows 0 and 1.
    host.lists[0] = {11, 10};
    open(0);
    EXPECT_EQ(rows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(pagePosition(), 3) << "the object list";
    // With an empty list nothing can take the focus, so it stays on widget 0, the tab bar.
    host.lists[0].clear();
    open(0);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(pagePosition(), 0);
}

TEST_F(SneakTest, CombiningTwoObjectsRefillsTheListAndEndsOnTheInventoryTab) {
    host.lists[0] = {11, 10};
    open(0);
    act(0, 1);  // the lamp (11) does not pass the single test: it is the first of the pair
    EXPECT_TRUE(sneak.combining);
    EXPECT_EQ(sneak.firstObject, 0);
    // Widget 3 holds the rows, and the second object is picked there.
    EXPECT_EQ(pagePosition(), 3) << "the rows are picked next";
    // Row 1 (id 10) is the second of the pair, so the host is asked to combine rows 0 and 1.
    pick(1);
    EXPECT_TRUE(host.called("combineObjects 0 1"));
    EXPECT_EQ(host.lists[0], (std::vector<int>{12}));
    // The refilled list holds only id 12, so a single row is shown.
    EXPECT_EQ(rows(), (std::vector<int>{0}));
    EXPECT_EQ(host.sounds, (std::vector<int>{Sneak::kSoundCombined}));
    EXPECT_EQ(pageId(), Sneak::kInventoryTab);
    EXPECT_FALSE(sneak.combining);
}

// The object that passes the single test alone waits for two more picks: the first of them
// does not combine yet, the second combines with it.
TEST_F(SneakTest, AnObjectAcceptedAloneWaitsForTwoPicks) {
    host.lists[0] = {10, 11};
    open(0);
    // Row 0 holds id 10, which passes the single test, so no first object is kept yet.
    act(0, 1);
    EXPECT_TRUE(sneak.combining);
    EXPECT_EQ(sneak.firstObject, -1);
    // This first pick only records row 1 as the first object and stays on the use-on page.
    pick(1);
    EXPECT_EQ(sneak.firstObject, 1);
    EXPECT_EQ(pageId(), Sneak::kUseOnPage);
    EXPECT_EQ(host.lists[0], (std::vector<int>{10, 11})) << "not combined yet";
    pick(0);
    // The rows are passed in the order picked: the recorded row first.
    EXPECT_TRUE(host.called("combineObjects 1 0"));
    EXPECT_EQ(host.lists[0], (std::vector<int>{12}));
}

TEST_F(SneakTest, ObjectsThatDoNotCombineShowMessage35) {
    // The host refuses the pair 11 and 12, so the screen shows the no-combination message and goes
    // back to the inventory tab with the list unchanged.
    host.lists[0] = {11, 12};
    open(0);
    act(0, 1);
    pick(1);
    EXPECT_EQ(host.messages, (std::vector<int>{Sneak::kMessageNoCombination}));
    EXPECT_EQ(host.lists[0], (std::vector<int>{11, 12}));
    EXPECT_EQ(pageId(), Sneak::kInventoryTab);
    // Bit 0x2 of the style flags is read as the lit mark of the combine action.
    EXPECT_EQ(element(Sneak::kCombineAction).styleFlags & 0x2u, 0u) << "the combine action is no longer lit";
}

TEST_F(SneakTest, LeavingTheUseOnPageAnyWayEndsCombining) {
    struct Case {
        const char* way;
        std::uint32_t input;
    };
    // A zero input marks the case that leaves by switching to another tab instead of pressing.
    for (const Case& c : {Case{"cancel", ui::kInputCancel}, Case{"a tab", 0}}) {
        SCOPED_TRACE(c.way);
        host.lists[0] = {11, 10};
        open(0);
        act(0, 1);
        ASSERT_TRUE(sneak.combining);
        if (c.input != 0) {
            press(c.input);
        } else {
            system.switchClass(instance, system.classAt(Sneak::kMemoryTab));
        }
        EXPECT_NE(pageId(), Sneak::kUseOnPage);
        EXPECT_FALSE(sneak.combining);
        EXPECT_EQ(sneak.firstObject, -1);
    }
}

TEST_F(SneakTest, UsingAnObjectPutsItInTheHandOrPlaysSound13) {
    struct Case {
        bool usable;
        int state;
        std::vector<int> left;
    };
    // The first case can use id 10 and closes with id 11 left. The second case can use nothing, so
    // both ids stay and the screen stays active.
    for (const Case& c : {Case{true, ui::kInstanceClosing, {11}}, Case{false, ui::kInstanceActive, {10, 11}}}) {
        SCOPED_TRACE(c.usable);
        host.calls.clear();
        host.sounds.clear();
        host.lists[0] = {10, 11};
        host.usable = c.usable ? std::vector<int>{10} : std::vector<int>{};
        open(0);
        // Action 0 is use, here on row 0 (id 10).
        act(0, 0);
        // The zone call with record 7 is made whether or not the use then succeeds.
        EXPECT_TRUE(host.called("addZoneToScene 20 7"));
        EXPECT_EQ(instance.state, c.state);
        EXPECT_EQ(host.lists[0], c.left);
        // 40 is 30 plus id 10, the value useObjectFromList answers on success.
        EXPECT_EQ(host.called("attachObjectToPlayer 40"), c.usable);
        EXPECT_EQ(host.sounds, c.usable ? std::vector<int>{} : std::vector<int>{Sneak::kSoundUnusable});
        // A refused use plays the unusable sound and returns to the inventory tab.
        if (!c.usable) EXPECT_EQ(pageId(), Sneak::kInventoryTab);
    }
}

TEST_F(SneakTest, ThePreviewOpensOnceWithItsPictureAndSounds) {
    host.lists[0] = {10, 11};
    open(0);
    act(1, 2);  // the lamp's type code is 5: it has a picture
    EXPECT_EQ(pageId(), Sneak::kPreviewPage);
    // The preview element holds the row number, 1, not the object id.
    EXPECT_EQ(element(Sneak::kPreviewElement).value, 1);
    EXPECT_TRUE(host.called("loadScenarObjectImage 1"));
    EXPECT_TRUE(host.called("addZoneToScene 4 7"));
    // The instance is marked silent while the preview is open and unmarked when it closes.
    EXPECT_EQ(instance.silent, 1);
    EXPECT_EQ(host.sounds, (std::vector<int>{Sneak::kSoundPreviewOpen}));
    // Examine while the preview is open does nothing.
    const std::size_t before = host.calls.size();
    // A second examine while the preview is open returns 0 and makes no host call.
    EXPECT_EQ(sneak.previewObject(instance, 1), 0);
    EXPECT_EQ(host.calls.size(), before);
    press(ui::kInputValidate);  // back to the use-on page, the preview's target
    EXPECT_EQ(pageId(), Sneak::kUseOnPage);
    EXPECT_TRUE(host.called("freeScenarObjectImage"));
    EXPECT_EQ(instance.silent, 0);
    EXPECT_EQ(host.sounds, (std::vector<int>{Sneak::kSoundPreviewOpen, Sneak::kSoundPreviewClose}));
}

TEST_F(SneakTest, TheMapPageFindsTheDistrictOfTheSceneName) {
    struct Case {
        const char* name;
        int image;
        std::uint32_t page;
        int district;
    };
    // Three scene names give districts 1, 3 and 255. A zero background image, or an empty name,
    // keeps the inventory tab, and with an empty name no background load is attempted.
    const Case cases[] = {
        {"qalisar", 769, Sneak::kMapPage, 1},   {"LaHoReH", 771, Sneak::kMapPage, 3},
        {"hall", 900, Sneak::kMapPage, 255},    {"qalisar", 0, Sneak::kInventoryTab, -1},
        {"", 769, Sneak::kInventoryTab, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.image));
        host.calls.clear();
        host.sceneName = c.name;
        host.backgroundImage = c.image;
        open(0);
        // Preset to -1 so the district check proves that the map page wrote the overlay.
        system.elements[static_cast<std::size_t>(system.elementAt(Sneak::kMapOverlay))].value = -1;
        // In the passing cases, the system call made under this id is what brings up the map page.
        system.call(0x49BC40, instance, 0);
        EXPECT_EQ(pageId(), c.page);
        EXPECT_EQ(host.called(std::string("loadSceneBackgroundImage ") + c.name), c.name[0] != '\0');
        if (c.page == Sneak::kMapPage) {
            EXPECT_EQ(element(Sneak::kMapPicture).value, c.image);
            EXPECT_EQ(element(Sneak::kMapOverlay).value, c.district);
            // Cancel leaves the map page, frees the background image it loaded and resets the
            // picture to 0.
            press(ui::kInputCancel);
            EXPECT_EQ(pageId(), Sneak::kInventoryTab);
            EXPECT_TRUE(host.called("freeSceneBackgroundImage " + std::to_string(c.image)));
            EXPECT_EQ(element(Sneak::kMapPicture).value, 0);
        }
    }
}

TEST_F(SneakTest, ReleaseFreesWhatTheOpenLoaded) {
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        host.calls.clear();
        open(mode);
        sneak.release(instance);
        // Only mode 0 loaded the cinematic scenes, so only it releases them, while the active
        // object slot is cleared in both modes.
        EXPECT_EQ(host.called("releaseCinematicScenes"), mode == 0);
        EXPECT_TRUE(host.called("clearActiveObjectSlot"));
    }
}

TEST_F(SneakTest, TheMemoryTabListsListTwoAndOpensADetail) {
    host.lists[2] = {3, 4, 5};
    open(0);
    system.switchClass(instance, system.classAt(Sneak::kMemoryTab));
    // Entering the memory tab switches the shared object list to the memories kind.
    EXPECT_EQ(sneak.listMode, Sneak::kListMemories);
    EXPECT_EQ(rows(), (std::vector<int>{0, 1, 2}));
    // The list widget has five element slots; the two beyond the three memories hold -1, which
    // rows() leaves out.
    EXPECT_EQ(system.widgets[static_cast<std::size_t>(sneak.objectList)].elementCount, 5);
    // Widget 1 is the list on the memory tab, and cancel from the detail returns focus to it.
    system.classes[static_cast<std::size_t>(instance.currentClass)].currentWidget = 1;
    pick(2);
    EXPECT_EQ(pageId(), Sneak::kMemoryDetailPage);
    press(ui::kInputCancel);
    EXPECT_EQ(pageId(), Sneak::kMemoryTab);
    EXPECT_EQ(pagePosition(), 1) << "back from the detail, the focus stays on the list";
}

}  // namespace
}  // namespace velmora::game
