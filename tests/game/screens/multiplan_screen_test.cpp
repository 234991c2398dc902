/*
 * Plays the multiplan screen through the screen manager against the object-list host and checks
 * where objects end up, which messages the host gets, and which widget or page has the focus. Each
 * test fills the host's lists and refusal sets before opening the screen, then drives it with
 * presses. It reads the results from the host's records and from the manager's widgets, classes
 * and instances. The button modes are passed with down in the order deposit, withdraw, examine,
 * destroy.
 */
#include "game/screens/multiplan_screen.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "game/screens/i2d_screens.h"
#include "tests/game/screens/object_lists_host.h"
#include "tests/game/screens/screens_stepper.h"

namespace velmora::game {
namespace {

using testkit::kKey;
using testkit::kLamp;
using testkit::kRope;

class MultiplanTest : public testkit::ScreensStepper<testkit::ObjectListsHost> {
protected:
    // Bound when the fixture is built, after the stepper base has made the manager; the tests read
    // the page's class and widget indices and its mode through it.
    MultiplanScreen& multiplan = *screens.multiplan;

    void SetUp() override {
        bindQuestionRows();
        ScreensStepper::SetUp();
    }
    void openMultiplan() {
        ASSERT_TRUE(screens.open(I2dScreens::kMultiplan, -1, -1));
        // One empty step after opening lets the manager update the new screen once, so the first
        // press of each test reaches a page that is already active.
        step(0);
    }
    // Focused widget of the main page: 0 is the button column, 1 the object list, as the presses
    // below show.
    std::int32_t currentWidget() {
        return screens.system.classes[static_cast<std::size_t>(multiplan.mainClass)].currentWidget;
    }
    // The tests mask this word with 0x18000; it reads 0x10000 in deposit, 0 in withdraw and 0x8000
    // in destroy.
    std::uint32_t marks() { return screens.system.widgets[static_cast<std::size_t>(multiplan.list)].firstListWord; }
    // The page shown by the newest instance, which tells the main page from the delete question
    // and the description page.
    std::int32_t currentClass() { return screens.instances.back().currentClass; }
};

TEST_F(MultiplanTest, DepositingTheLastObjectEmptiesTheListAndFocusesTheButtons) {
    host.lists[0] = {kKey};
    openMultiplan();
    EXPECT_EQ(multiplan.listShown, MultiplanScreen::kInventory);
    EXPECT_EQ(marks() & 0x18000u, 0x10000u);
    press(ui::kInputValidate);  // deposit: focus the inventory
    ASSERT_EQ(currentWidget(), 1);
    // The first validate only focused the list; this one acts on its selected key, which the host
    // moves to the front of the store.
    press(ui::kInputValidate);
    EXPECT_TRUE(host.lists[0].empty());
    EXPECT_EQ(host.lists[1], (std::vector<int>{kKey}));
    EXPECT_EQ(host.messages, (std::vector<int>{MultiplanScreen::kMovedMessage}));
    // With the inventory now empty, the focus falls back to the buttons.
    EXPECT_EQ(currentWidget(), 0);
    // Left and right on the buttons with an empty list do nothing.
    press(ui::kInputRight);
    EXPECT_EQ(currentWidget(), 0);
}

TEST_F(MultiplanTest, RefusedMovesKeepTheObjectsAndSayWhy) {
    host.lists[0] = {kKey, kRope};
    host.lists[1] = {kLamp};
    host.unstorable = {kKey};
    // With capacity 2 the inventory, already holding two objects, can take no more, while the
    // store, holding one, has room. So the first refusal comes from the unstorable key and the
    // second from the full inventory.
    host.capacity = 2;
    openMultiplan();
    press(ui::kInputValidate);
    press(ui::kInputValidate);  // the key cannot be stored
    EXPECT_EQ(host.messages, (std::vector<int>{MultiplanScreen::kCannotStoreMessage}));
    EXPECT_EQ(host.lists[0], (std::vector<int>{kKey, kRope}));

    host.messages.clear();
    press(ui::kInputLeft);  // back to the buttons
    ASSERT_EQ(currentWidget(), 0);
    press(ui::kInputDown);  // withdraw: the store is shown
    EXPECT_EQ(multiplan.listShown, MultiplanScreen::kStore);
    EXPECT_EQ(marks() & 0x18000u, 0u);
    press(ui::kInputValidate);
    press(ui::kInputValidate);  // into a full inventory
    EXPECT_EQ(host.messages, (std::vector<int>{MultiplanScreen::kInventoryFullMessage}));
    EXPECT_EQ(host.lists[1], (std::vector<int>{kLamp}));
}

TEST_F(MultiplanTest, DestroyingMarksTheFixedObjectsAndKeepsThem) {
    host.lists[1] = {kKey, kLamp};
    host.fixed = {kKey};
    openMultiplan();
    for (int i = 0; i < 3; ++i) press(ui::kInputDown);
    // Three downs from deposit pass withdraw and examine to reach destroy.
    ASSERT_EQ(multiplan.mode(), MultiplanScreen::kDestroy);
    EXPECT_EQ(marks() & 0x18000u, 0x8000u);
    press(ui::kInputValidate);
    press(ui::kInputValidate);  // the key: the question
    ASSERT_EQ(currentClass(), multiplan.deleteClass);
    press(ui::kInputValidate);  // confirm
    EXPECT_EQ(host.messages, (std::vector<int>{MultiplanScreen::kCannotDestroyMessage}));
    EXPECT_EQ(host.lists[1], (std::vector<int>{kKey, kLamp}));
    EXPECT_EQ(currentClass(), multiplan.mainClass);

    // The list kept the focus after the refusal, so down selects the lamp, and the question and
    // its confirmation remove it.
    press(ui::kInputDown);
    press(ui::kInputValidate);
    press(ui::kInputValidate);  // the lamp goes
    EXPECT_EQ(host.lists[1], (std::vector<int>{kKey}));
}

// Examining the lamp (type code 5) shows its picture; leaving the page frees it and
// restores the press-edge input mask. Every mode but deposit shows the store.
TEST_F(MultiplanTest, TheDescriptionPageShowsAndFreesThePicture) {
    host.lists[1] = {kKey, kLamp};
    openMultiplan();
    press(ui::kInputDown);
    press(ui::kInputDown);
    ASSERT_EQ(multiplan.mode(), MultiplanScreen::kExamine);
    press(ui::kInputValidate);
    // Down moves within the focused store list from the key to the lamp.
    press(ui::kInputDown);
    press(ui::kInputValidate);
    ASSERT_EQ(currentClass(), multiplan.descriptionClass);
    EXPECT_EQ(host.pictureShown, kLamp);
    EXPECT_EQ(host.zones, (std::vector<int>{kLamp}));
    EXPECT_EQ(screens.instances.back().silent, 1);
    EXPECT_EQ(screens.system.elements[static_cast<std::size_t>(multiplan.description)].value, 1);
    step(0, 600);  // the scrolling text holds input off for a moment
    // The mask is cleared by hand, so finding the edge mask back after cancel shows that leaving
    // the page restored it.
    globals.inputMask = 0;
    press(ui::kInputCancel);
    EXPECT_EQ(currentClass(), multiplan.mainClass);
    EXPECT_EQ(host.pictureShown, -1);
    EXPECT_EQ(globals.inputMask, ui::kInputEdgeMask);
    EXPECT_EQ(screens.instances.back().silent, 0);
}

}  // namespace
}  // namespace velmora::game
