#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/session/screen_host.h"
#include "game/ui/ui_formatters.h"
#include "game/ui/ui_tables.h"
#include "tests/app/game_window.h"
#include "tests/app/text_ink.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/synthetic_sneak.h"

namespace velmora::debug {
namespace {

namespace syn = testkit::synthetic;

using namespace game_window;

constexpr std::int32_t kSneak = 9;
// The object preview page's element that shows the examined object.
constexpr std::size_t kPreviewElement = 36;

// The saved game in the hall with the key picked up, the sneak screen opened on it as
// --open-screen 9 opens it, and keys pressed through the X server as a player presses them.
class SneakWindow : public GameWindow<> {
protected:
    void SetUp() override {
        if (auto why = windowUnavailable(app, "sneak", 320, 240)) GTEST_SKIP() << *why;
        ASSERT_NO_FATAL_FAILURE(startTheSavedGame());
        turnsAfterPress = 2;
    }

    static std::uint32_t rgbAt(const formats::Bitmap& b, int x, int y) {
        const std::uint32_t p = b.pixels[static_cast<std::size_t>(y) * b.width + static_cast<std::size_t>(x)];
        return (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
    }
    static int channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFFu); }

    game::GameSession& session() { return *view.session; }
    game::I2dScreens& screens() { return *view.session->interfaceScreens; }
    std::uint32_t page() { return screens().activeClassAddress(); }
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        const game::Sneak& sneak = *screens().sneak;
        const game::ui::Widget& list = screens().system.widgets[static_cast<std::size_t>(sneak.objectList)];
        const game::ui::ObjectTextSource source = session().objectTextSource();
        for (int p = 0; p < list.elementCount; ++p) {
            const int value = screens().system.elements[static_cast<std::size_t>(list.elements[static_cast<std::size_t>(p)])].value;
            if (value < 0) continue;
            names.push_back(sneak.listMode == game::Sneak::kListDestinations ? source.nameOverride(value, 0).value_or("")
                                                                             : source.entry(value).name);
        }
        return names;
    }

    // The sneak screen open on the inventory, its list in hand, as --open-screen 9 opens it.
    void openSneak() {
        view.openScreen = kSneak;
        turns(12);
        for (int i = 0; i < 40 && !screens().slotPresent(kSneak); ++i) turn();
        turns(10);  // past the screen's input hold-off
    }
    // The id of the entry that has the sneak screen's focus: the selected entry of its
    // page's current list; 0 for none.
    std::uint32_t focused() {
        for (const game::I2dScreens::Instance& i : screens().instances) {
            if (i.slotCode != kSneak || i.currentClass < 0) continue;
            game::ui::System& system = screens().system;
            const game::ui::Class& page = system.classes[static_cast<std::size_t>(i.currentClass)];
            if (page.currentWidget < 0 || static_cast<std::size_t>(page.currentWidget) >= page.widgets.size()) return 0;
            const int e = system.selectedElement(page.widgets[static_cast<std::size_t>(page.currentWidget)]);
            return e < 0 ? 0 : system.elements[static_cast<std::size_t>(e)].id;
        }
        return 0;
    }
    text_ink::Box boxOf(std::uint32_t id) {
        const game::ui::System& system = screens().system;
        return text_ink::boxOf(system.elements[static_cast<std::size_t>(system.elementAt(id))]);
    }
};

TEST_F(SneakWindow, TheInventoryCombinesTheKeyAndTheLampAndTheMapMarksThePlayer) {
    view.openScreen = kSneak;  // as --open-screen 9 asks: some steps after the save is loaded
    turns(12);                 // the save loads and the hall comes into view
    ASSERT_NE(view.port->player(), nullptr);
    ASSERT_FALSE(screens().slotPresent(kSneak));
    ASSERT_TRUE(session().world.lists.insert(0, syn::kKeyObject));
    for (int i = 0; i < 40 && !screens().slotPresent(kSneak); ++i) turn();
    turns(10);  // past the screen's input hold-off
    ASSERT_TRUE(screens().slotPresent(kSneak));
    ASSERT_EQ(page(), game::Sneak::kInventoryTab);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Bronze key", "Oil lamp"}));

    // The map: from the list to the extras, down to their third entry.
    press(kXkLeft);
    press(kXkDown);
    press(kXkDown);
    press(kXkReturn);
    ASSERT_EQ(page(), game::Sneak::kMapPage);
    turns(2);
    const formats::Bitmap map = screenshot("map.bmp");
    ASSERT_EQ(map.width, 640u);
    // The district's picture fills the page's picture element; the player's cone stands on
    // it where the hall lies in the district.
    const game::ui::MapZone& zone = game::ui::kMapZones[0];
    const game::Perso& player = *view.port->player();
    const int px = 90 + static_cast<int>((player.position[0] - zone.xOrigin) * 540.0f / zone.xExtent);
    const int py = 60 + static_cast<int>((player.position[2] - zone.zOrigin) * 405.0f / zone.zExtent);
    ASSERT_GT(px, 130);
    ASSERT_LT(px, 590);
    ASSERT_GT(py, 100);
    ASSERT_LT(py, 420);
    EXPECT_EQ(rgbAt(map, 100, 455), syn::kDistrictMapColour) << "the map picture, away from the cone";
    int cone = 0;
    for (int y = py - 45; y <= py + 45; ++y) {
        for (int x = px - 45; x <= px + 45; ++x) {
            const std::uint32_t c = rgbAt(map, x, y);
            if (channel(c, 0) > channel(c, 16) + 60 && channel(c, 0) > channel(syn::kDistrictMapColour, 0) + 60) ++cone;
        }
    }
    EXPECT_GT(cone, 30) << "the blue of the camera cone at the player's place";
    press(kXkReturn);  // the picture leads back to the inventory
    ASSERT_EQ(page(), game::Sneak::kInventoryTab);

    // The slider tab lists the destinations.
    press(kXkLeft);
    press(kXkUp);
    ASSERT_EQ(page(), game::Sneak::kSliderTab);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Hall of Velmora", "Yard"}));
    press(kXkDown);
    ASSERT_EQ(page(), game::Sneak::kInventoryTab);
    press(kXkRight);
    press(kXkRight);

    // The key, combine, then the lamp and the key.
    press(kXkReturn);
    ASSERT_EQ(page(), game::Sneak::kUseOnPage);
    press(kXkRight);
    press(kXkReturn);
    press(kXkDown);
    press(kXkReturn);
    press(kXkUp);
    press(kXkReturn);
    std::vector<std::int16_t> held;
    for (int p = 0; p < session().world.lists.count[0]; ++p) held.push_back(session().world.lists.slot(0, static_cast<std::size_t>(p)));
    EXPECT_EQ(held, (std::vector<std::int16_t>{syn::kLanternObject}));
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Lantern"}));
    EXPECT_EQ(page(), game::Sneak::kInventoryTab);

    // Examine the lantern: the preview page draws its model inside the preview element.
    press(kXkReturn);
    ASSERT_EQ(page(), game::Sneak::kUseOnPage);
    press(kXkRight);
    press(kXkReturn);
    ASSERT_EQ(page(), game::Sneak::kPreviewPage);
    turns(2);
    const formats::Bitmap preview = screenshot("preview.bmp");
    ASSERT_EQ(preview.width, 640u);
    // The page's background is the sneak bitmap, whose tiles all have green 96, and nothing
    // else of the preview page lies in the preview rectangle: any other green is the model.
    const auto model = [](std::uint32_t c) { return std::abs(channel(c, 8) - 96) > 6; };
    int inside = 0;
    for (int y = 100; y < 370; ++y) {
        for (int x = 190; x < 590; ++x) inside += model(rgbAt(preview, x, y)) ? 1 : 0;
    }
    EXPECT_GT(inside, 200) << "the model's pixels inside the preview rectangle";
    // Below the rectangle, between it and the actions, the background alone.
    int below = 0;
    for (int y = 372; y < 398; ++y) {
        for (int x = 190; x < 590; ++x) below += model(rgbAt(preview, x, y)) ? 1 : 0;
    }
    EXPECT_EQ(below, 0);

    // The model is the lantern's bronze box, turning about its own centre, which the preview
    // aims at: bronze at the preview's middle, and the whole box inside the rectangle with
    // the background's tiles above and below it, none cut off at an edge.
    const auto bronze = [&](std::uint32_t c) {
        const int r = channel(c, 16), g = channel(c, 8), b = channel(c, 0);
        return model(c) && r > g && g > b && 10 * r < 17 * g && 10 * g > 16 * b;
    };
    const game::ui::ElementDisplay& box = game::ui::kElementDisplay[kPreviewElement];
    const int middleX = box.x + box.width / 2;
    const int middleY = box.y + box.height / 2;
    for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{0, 0}, {-20, 0}, {20, 0}, {0, -20}, {0, 20}}) {
        EXPECT_TRUE(bronze(rgbAt(preview, middleX + dx, middleY + dy))) << "the model at " << dx << "," << dy;
    }
    int top = box.y + box.height;
    int bottom = box.y;
    int bronzePixels = 0;
    for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) {
            if (!bronze(rgbAt(preview, x, y))) continue;
            ++bronzePixels;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_GT(bronzePixels, 4000);
    EXPECT_GT(top, box.y + 8) << "the model's top is inside the preview";
    EXPECT_LT(bottom, box.y + box.height - 8) << "and so is its foot";
    EXPECT_LT(std::abs((top + bottom) / 2 - middleY), 12) << "centred in the preview";
}

// The entry a key gives the focus reads as a text reads on what its element draws behind it,
// and nothing its element draws for the focus reaches past it: the neighbours named (the
// next buttons, the page frame's line, the title) look the same as before the key, the
// focus having been elsewhere on the screen. Then the next key, from where the last left.
TEST_F(SneakWindow, TheEntryInFocusReadsAndItsLightStaysOnIt) {
    struct Case {
        const char* name;
        std::vector<unsigned long> keys;  // the last one gives the entry the focus
        std::uint32_t entry;
        std::vector<text_ink::Box> neighbours;  // on the 640 x 480 grid
    };
    const text_ink::Box frameLeftLine{178, 340, 182, 440};
    const std::vector<Case> cases = {
        {"scene", {kXkLeft}, 0x4DE338, {{330, 370, 460, 394}, {190, 400, 320, 430}, frameLeftLine}},
        {"use", {kXkRight, kXkReturn}, 0x4DE230, {{330, 400, 460, 430}, {190, 370, 320, 394}, {178, 438, 330, 442}, frameLeftLine}},
        {"call the slider", {0x20, kXkRight, kXkUp, kXkRight}, 0x4DE920, {{178, 438, 400, 442}, frameLeftLine, {392, 366, 420, 396}}},
        {"statistics", {kXkLeft, kXkUp, kXkRight}, 0x4DE780, {{190, 62, 590, 86}, {190, 110, 590, 130}, {178, 70, 182, 128}}},
    };
    openSneak();
    ASSERT_TRUE(screens().slotPresent(kSneak));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t k = 0; k + 1 < c.keys.size(); ++k) press(c.keys[k]);
        turns(20);
        ASSERT_NE(focused(), c.entry);
        const formats::Bitmap before = screenshot((std::string(c.name) + "-before.bmp").c_str());
        press(c.keys.back());
        turns(20);
        ASSERT_EQ(focused(), c.entry) << std::hex << focused();
        const text_ink::Pictures after = text_ink::picturesWithAndWithoutTexts(
            view, dir.path() / (std::string(c.name) + ".bmp"), dir.path() / (std::string(c.name) + "-behind.bmp"));
        EXPECT_GE(text_ink::contrastRatio(after.shown, after.behind, boxOf(c.entry)), 4.5);
        for (const text_ink::Box& near : c.neighbours) EXPECT_TRUE(text_ink::sameIn(before, after.shown, near));
    }
}

// The identity tab's statistics panel sets its labels and the player's values in columns
// across the panel: each text stands whole in its column, up to where the next one begins,
// and nothing else reaches into it (an empty value leaves its column empty).
TEST_F(SneakWindow, TheStatisticsPanelSetsEachTextInItsColumn) {
    openSneak();
    press(kXkRight);  // the tab bar
    press(kXkUp);
    press(kXkUp);
    turns(10);
    ASSERT_EQ(page(), game::Sneak::kIdentityTab);
    game::GameSession& s = session();
    const game::ui::TextObject* texts = s.textObject("Sneak");
    const auto label = [&](int n) { return game::ui::textLineByIndex(texts, n, -1); };
    const auto value = [&](int n) { return s.tagCharacters.characterStatText(s.persos.playerSlot, n); };
    struct Column {
        int row;
        int from;
        int to;
        std::string text;
    };
    const std::vector<Column> columns = {
        {0, 0, 100, label(15)},   {0, 100, 400, value(6)},  {1, 0, 60, label(16)},   {1, 60, 100, std::to_string(s.screenHost->characterStat(8))},
        {1, 100, 170, label(17)},
        {1, 170, 200, value(0)},  {1, 200, 330, label(18)}, {1, 330, 400, value(13)}, {2, 0, 60, label(19)},
        {2, 60, 100, value(9)},   {2, 100, 170, label(20)}, {2, 170, 200, value(10)}, {2, 200, 280, label(21)},
        {2, 280, 400, value(12)}, {3, 0, 100, label(22)},   {3, 100, 400, value(11)},
    };
    const game::ui::Element& panel = screens().system.elements[static_cast<std::size_t>(screens().system.elementAt(0x4DE810))];
    const text_ink::Pictures p = text_ink::picturesWithAndWithoutTexts(view, dir.path() / "identity.bmp",
                                                                      dir.path() / "identity-behind.bmp");
    ASSERT_EQ(p.shown.width, 640u);
    for (const Column& c : columns) {
        // Rows are a 24th of the height apart: 20 units of the grid.
        const text_ink::Box box{panel.x + c.from, panel.y + 20 * c.row, panel.x + c.to, panel.y + 20 * c.row + 20};
        if (c.text.empty()) {
            EXPECT_EQ(text_ink::between(p.shown, p.behind, box).count(), 0) << "row " << c.row << " from " << c.from;
        } else {
            EXPECT_TRUE(text_ink::showsText(p.shown, p.behind, box, c.text, static_cast<int>(panel.fontKey)));
        }
    }
}

// The best times stand off the window's edges: the ranks and names at the left and the
// times set against the right keep the edges' first eight columns clear.
TEST_F(SneakWindow, TheBestTimesKeepOffTheWindowEdges) {
    turns(12);
    ASSERT_TRUE(screens().open(36, 0, 0));
    turns(10);
    const text_ink::Pictures p =
        text_ink::picturesWithAndWithoutTexts(view, dir.path() / "best-times.bmp", dir.path() / "best-times-behind.bmp");
    ASSERT_EQ(p.shown.width, 640u);
    EXPECT_GT(text_ink::between(p.shown, p.behind, {8, 0, 632, 480}).count(), 200) << "the table's texts";
    EXPECT_EQ(text_ink::between(p.shown, p.behind, {0, 0, 8, 480}).count(), 0) << "at the left edge";
    EXPECT_EQ(text_ink::between(p.shown, p.behind, {632, 0, 640, 480}).count(), 0) << "at the right edge";
}

}  // namespace
}  // namespace velmora::debug
