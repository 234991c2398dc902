// The sneak screen in a running game, driven only by the step's input bits: the inventory
// lists the player's objects, the key and the lamp combine into the lantern, the slider tab
// lists the destinations and the map page shows the hall's district.
#include <gtest/gtest.h>

#include <vector>

#include "game/session/screen_host.h"
#include "game/session/session_digest.h"
#include "tests/integration/game_route.h"
#include "tests/integration/played_session.h"
#include "tests/support/screen_keys.h"
#include "tests/support/synthetic_sneak.h"

namespace velmora::integration {
namespace {

namespace syn = testkit::synthetic;

using namespace testkit::keys;
using route::press;

class SneakScreen : public ::testing::Test {
protected:
    PlayedSession g;
    game::I2dScreens* screens = nullptr;
    game::Sneak* sneak = nullptr;

    void SetUp() override {
        g.s().start();
        route::settle(g);
        ASSERT_NE(g.player(), nullptr);
        // The key picked up: the inventory holds it in front of the lamp.
        ASSERT_TRUE(g.s().world.lists.insert(0, syn::kKeyObject));
        screens = g.s().interfaceScreens.get();
        sneak = screens->sneak.get();
        ASSERT_TRUE(screens->open(kSneakScreen, -1, -1));
        for (int i = 0; i < 20; ++i) press(g, 0);  // past the screen's input hold-off
    }

    std::uint32_t page() const { return screens->activeClassAddress(); }
    std::vector<std::int16_t> inventory() {
        std::vector<std::int16_t> ids;
        for (int p = 0; p < g.s().world.lists.count[0]; ++p) ids.push_back(g.s().world.lists.slot(0, static_cast<std::size_t>(p)));
        return ids;
    }
    // The objects the list rows stand for, by the catalogue's names.
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        const game::ui::Widget& list = screens->system.widgets[static_cast<std::size_t>(sneak->objectList)];
        for (int p = 0; p < list.elementCount; ++p) {
            const int value = screens->system.elements[static_cast<std::size_t>(list.elements[static_cast<std::size_t>(p)])].value;
            if (value < 0) continue;
            const std::int16_t id = g.s().world.lists.slot(g.s().objectListContext, static_cast<std::size_t>(value));
            names.push_back(g.s().objectCatalogue.names[static_cast<std::size_t>(id)]);
        }
        return names;
    }
};

TEST_F(SneakScreen, TheKeyAndTheLampCombineIntoTheLantern) {
    ASSERT_EQ(page(), game::Sneak::kInventoryTab);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Bronze key", "Oil lamp"}));
    press(g, kReturn);  // the key: to the use-on page, on its actions
    ASSERT_EQ(page(), game::Sneak::kUseOnPage);
    press(g, kRight);  // from use to combine
    press(g, kReturn);  // the key passes the single test alone: two more picks follow
    ASSERT_TRUE(sneak->combining);
    press(g, kDown);
    press(g, kReturn);  // the lamp
    press(g, kUp);
    press(g, kReturn);  // the key
    EXPECT_EQ(inventory(), (std::vector<std::int16_t>{syn::kLanternObject}));
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Lantern"}));
    EXPECT_EQ(page(), game::Sneak::kInventoryTab);
    EXPECT_FALSE(sneak->combining);
    // Examined, the lantern is the active object, its model in an interface scene that the
    // preview element shows.
    g.s().uiDrawingEnabled = true;
    press(g, kReturn);
    press(g, kRight);
    press(g, kReturn);
    ASSERT_EQ(page(), game::Sneak::kPreviewPage);
    EXPECT_EQ(g.s().activeObjectId, syn::kLanternObject);
    ASSERT_GE(g.s().activeObjectSlot, 0);
    g.s().buildUiFrame();
    std::vector<std::int32_t> scenes;
    for (const render::Ui2dList::Node& node : g.s().frameList.insertionOrder()) {
        if (const auto* layer = std::get_if<render::Ui2dSceneLayer>(&node.command)) scenes.push_back(layer->scene);
    }
    EXPECT_EQ(scenes, (std::vector<std::int32_t>{game::GameSession::kObjectSceneBase + g.s().activeObjectSlot}));
    for (int i = 0; i < 20; ++i) press(g, 0);  // the preview holds input back a moment
    press(g, kSpace);  // the preview gives way to the use-on page, that to the inventory
    press(g, kSpace);
    ASSERT_EQ(page(), game::Sneak::kInventoryTab);
    press(g, kSpace);
    EXPECT_FALSE(screens->slotPresent(kSneakScreen));
    EXPECT_EQ(g.s().activeObjectSlot, -1) << "the preview's object slot is freed";
    EXPECT_TRUE(g.s().errors().empty()) << g.s().errors().front();
}

TEST_F(SneakScreen, TheSliderTabListsTheDestinationsAndTheMapShowsTheDistrict) {
    // Left from the list past the extras to the tab bar, then up the tabs to the slider tab.
    press(g, kLeft);
    press(g, kLeft);
    press(g, kUp);
    ASSERT_EQ(page(), game::Sneak::kSliderTab);
    EXPECT_EQ(sneak->listMode, game::Sneak::kListDestinations);
    EXPECT_EQ(g.s().screenHost->countVisibleObjects(), 2);
    press(g, kDown);
    ASSERT_EQ(page(), game::Sneak::kInventoryTab);
    // The extras row: its third entry opens the map.
    press(g, kRight);
    const game::ui::Widget& extras = screens->system.widgets[static_cast<std::size_t>(sneak->inventoryExtras)];
    for (int i = 0; i < 3 && extras.selectedPosition != 2; ++i) press(g, kDown);
    ASSERT_EQ(extras.selectedPosition, 2);
    press(g, kReturn);
    ASSERT_EQ(page(), game::Sneak::kMapPage);
    const auto element = [&](std::uint32_t id) {
        return screens->system.elements[static_cast<std::size_t>(screens->system.elementAt(id))].value;
    };
    EXPECT_EQ(element(game::Sneak::kMapPicture), 768) << "ANEKBAH's picture";
    EXPECT_EQ(element(game::Sneak::kMapOverlay), 0);
    ASSERT_TRUE(g.s().screenImage(768));
    EXPECT_EQ(g.s().screenImage(768)->width, syn::kDistrictMapWidth);
    press(g, kSpace);
    EXPECT_EQ(page(), game::Sneak::kInventoryTab);
    EXPECT_EQ(g.s().screenImages.count(768), 0u) << "the map's picture is freed with its page";
}

// The digest follows the screen's focus: a selection moved in the list changes it.
TEST_F(SneakScreen, TheDigestFollowsTheSelection) {
    const game::SessionDigest before = game::digestSession(g.s());
    game::ui::Widget& list = screens->system.widgets[static_cast<std::size_t>(sneak->objectList)];
    list.selectedPosition = 1;
    const game::SessionDigest after = game::digestSession(g.s());
    EXPECT_NE(before.screens, after.screens);
    EXPECT_EQ(before.scenario, after.scenario);
}

// At the altar with empty hands the player's action opens the inventory and waits for it.
// The lamp used on the world from there goes into the player's hand while that action still
// runs, so the altar cannot take the player's action yet (the closing screen's own ask finds
// it busy); once the action has ended, the altar's action runs again and sees the lamp in
// the hand, once. With the check dropped, nothing more comes of the use.
TEST(ObjectUse, AnObjectUsedFromTheAltarsInventoryIsOfferedOnceTheAltarsActionEnds) {
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "the check dropped" : "the check kept");
        PlayedSession g;
        g.s().start();
        route::settle(g);
        ASSERT_NE(g.player(), nullptr);
        game::GameSession& s = g.s();
        const auto variable = [&s](int n) { return s.world.state.getScenarioVariable(n).value(); };
        ASSERT_TRUE(s.world.state.setTagZoneEnabled(static_cast<unsigned>(syn::kAltarZone), true));
        s.loop->engine.zonesChanged();
        s.persos.setPosition(s.persos.playerSlot, {syn::kAltarPoint.x, syn::kAltarPoint.y, syn::kAltarPoint.z}, 0.0f);
        g.steps(2);
        ASSERT_EQ(s.zones.blocks.count, 1);

        // The player asks for an action: the altar takes it.
        ASSERT_TRUE(s.loop->engine.checkScenarioActive(4));
        g.steps(2);
        EXPECT_EQ(variable(syn::kAltarObjectVar), -1) << "empty hands";
        game::I2dScreens& screens = *s.interfaceScreens;
        ASSERT_TRUE(screens.slotPresent(kSneakScreen));
        for (int i = 0; i < 20; ++i) press(g, 0);  // past the screen's input hold-off
        ASSERT_EQ(s.world.lists.slot(0, 0), syn::kLampObject);
        press(g, kReturn);  // the lamp: to the use-on page, on its first action, use
        ASSERT_EQ(screens.activeClassAddress(), game::Sneak::kUseOnPage);
        // The use, in the first step of the press: the check waits for the altar's action.
        s.updater.inputEvents = kReturn;
        s.world.clockNow += 33;
        g.step(kReturn);
        EXPECT_FALSE(screens.slotPresent(kSneakScreen)) << "the use closes the inventory";
        EXPECT_EQ(s.world.lists.find(0, syn::kLampObject), -1);
        ASSERT_NE(g.player()->heldObject, -1);
        EXPECT_EQ(s.vm.actionCheck, 1);
        EXPECT_EQ(variable(syn::kAltarOfferingsVar), 0);
        if (dropped) s.vm.actionCheck = 0;
        press(g, 0);

        g.steps(5);
        EXPECT_EQ(variable(syn::kAltarObjectVar), dropped ? -1 : syn::kLampObject);
        EXPECT_EQ(variable(syn::kAltarOfferingsVar), dropped ? 0 : 1);
        g.steps(10);
        EXPECT_EQ(variable(syn::kAltarOfferingsVar), dropped ? 0 : 1) << "asked once";
        EXPECT_EQ(s.vm.actionCheck, 0);
        EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    }
}

}  // namespace
}  // namespace velmora::integration
