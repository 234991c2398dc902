#include "game/ui/text_message.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "game/ui/text_menu.h"
#include "tests/game/ui/text_test_fonts.h"

namespace velmora::game {
namespace {

// A 640 x 480 output; the message font 'V' is 23 high (a line advances 27), the menu font
// 'D' 17 (20).
struct Output {
    FontSet fonts = testing::makeLayoutFonts();
    TextSurface surface{640, 480, std::vector<std::uint32_t>(640 * 480, 0)};
    std::vector<TextCall> calls;

    TextLayoutHost host() {
        TextLayoutHost h;
        h.fonts = &fonts;
        h.screen.width = 640;
        h.screen.height = 480;
        h.surface = &surface;
        h.calls = &calls;
        return h;
    }
};

TEST(TextMessage, DurationPlacementAndHiding) {
    struct Case {
        std::string text;
        std::uint32_t duration;
        int top;
    };
    // At least two seconds, 80 ms a byte beyond; the top sits 16 above the bottom edge
    // under however many lines the text takes.
    const std::vector<Case> cases = {
        {"0123456789", 2000, 480 - 27 - 16},
        {std::string(30, 'A'), 2400, 480 - 27 - 16},
        {"ONE\nTWO\nTHREE", 2000, 480 - 3 * 27 - 16},
    };
    for (const Case& c : cases) {
        Output out;
        TextMessage message;
        EXPECT_EQ(message.show(c.text, 1000, out.host()), 480 - 16 - c.top) << c.text;
        EXPECT_TRUE(message.shown);
        EXPECT_EQ(message.endTime, 1000 + c.duration) << c.text;
        EXPECT_EQ(message.top, c.top) << c.text;
        EXPECT_TRUE(out.calls.empty()) << "show only measures";
    }

    Output out;
    TextMessage message;
    message.show("HELLO", 1000, out.host());
    // Suppressed: nothing drawn, not hidden even after its time.
    EXPECT_EQ(message.frame(5000, true, out.host(), true), 0);
    EXPECT_TRUE(message.shown);
    // Drawn while its time runs, at its top, in its font.
    EXPECT_EQ(message.frame(2000, false, out.host(), true), 1);
    ASSERT_EQ(out.calls.size(), 1u);
    EXPECT_EQ((std::vector<int>{out.calls[0].x, out.calls[0].y, out.calls[0].fontKey}),
              (std::vector<int>{16, message.top, 'V'}));
    EXPECT_TRUE(message.shown);
    // Not drawn and past its time: hidden without drawing.
    EXPECT_EQ(message.frame(3000, false, out.host(), false), 0);
    EXPECT_FALSE(message.shown);
    EXPECT_EQ(out.calls.size(), 1u);
    EXPECT_EQ(message.frame(3001, false, out.host(), true), 0);
}

TEST(TimerText, BandFollowsTheFontScale) {
    for (double scale : {1.0, 1.5}) {
        Output out;
        out.fonts.setScale(scale);
        // The bottom code puts the line on the band's bottom edge: 20 + round(30 x scale).
        drawTimerText("{L}12", out.host());
        ASSERT_EQ(out.calls.size(), 1u);
        const int band = scale == 1.0 ? 30 : 45;
        const int height = out.fonts.find('C')->height;
        const int width = out.fonts.stringWidth("12", 'C');
        EXPECT_EQ((std::vector<int>{out.calls[0].x, out.calls[0].y, out.calls[0].fontKey}),
                  (std::vector<int>{(640 - width) / 2, 20 + band - height, 'C'}))
            << scale;
    }
    TextLayoutHost none;
    EXPECT_EQ(drawTimerText("12", none), 0);
}

TEST(TextMenuPanel, PanelItemsAndArrows) {
    struct Case {
        const char* name;
        std::uint32_t panel;
        TextMenuBlend blend;
        int panelTop;
        std::uint32_t quadColour;
        std::uint32_t quadMode;
    };
    const std::vector<Case> cases = {
        {"grey", kTextMenuGreyPanel, {1, 1, 1}, 296, kTextMenuGreyPanel, 2},
        {"grey without its switch", kTextMenuGreyPanel, {1, 0, 1}, 296, 0, 0},
        {"red", kTextMenuRedPanel, {1, 1, 1}, 268, kTextMenuRedPanel, 4},
        {"red without its switch", kTextMenuRedPanel, {1, 1, 0}, 268, kTextMenuRedPanel, 0},
        {"another colour", 0x40102030, {1, 1, 1}, 300, 0x40102030, 0},
    };
    for (const Case& c : cases) {
        Output out;
        TextMenu menu;
        menu.panelColour = c.panel;
        menu.items = {{0, 0x00FF00, "AB", 10, 0, 200, 100}, {0, 0x0000FF, "CD\nEF", 10, 4, 200, 100}};
        render::Ui2dList list;
        drawTextMenuPanel(menu, 30, 300, 5, 479, 3, 1500, out.host(), list, c.blend);

        const auto nodes = list.insertionOrder();
        ASSERT_EQ(nodes.size(), 3u) << c.name;
        const auto* quad = std::get_if<render::Ui2dQuad>(&nodes[0].get().command);
        ASSERT_NE(quad, nullptr);
        EXPECT_EQ(nodes[0].get().layer, 10);
        const int top = c.panelTop - 8;
        EXPECT_EQ((std::vector<int>{quad->x0, quad->y0, quad->x1, quad->y1, quad->x2, quad->y2, quad->x3, quad->y3}),
                  (std::vector<int>{18, top, 18, 462, 622, 462, 622, top}))
            << c.name;
        EXPECT_EQ((std::vector<std::uint32_t>{quad->color0, quad->color3, quad->flags}),
                  (std::vector<std::uint32_t>{c.quadColour, c.quadColour, c.quadMode}))
            << c.name;

        // The arrows pulse once a second: half a second in, alpha 127.
        const auto* up = std::get_if<render::Ui2dTriangle>(&nodes[1].get().command);
        const auto* down = std::get_if<render::Ui2dTriangle>(&nodes[2].get().command);
        ASSERT_NE(up, nullptr);
        ASSERT_NE(down, nullptr);
        EXPECT_EQ((std::vector<int>{up->x0, up->y0, up->x1, up->y1, up->x2, up->y2}),
                  (std::vector<int>{608, c.panelTop + 7, 615, c.panelTop + 7, 611, c.panelTop}));
        EXPECT_EQ((std::vector<int>{down->x0, down->y0, down->x1, down->y1, down->x2, down->y2}),
                  (std::vector<int>{608, 472, 615, 472, 611, 479}));
        EXPECT_EQ((std::vector<std::uint32_t>{up->color0, down->color2, up->flags, down->flags}),
                  (std::vector<std::uint32_t>{0x7FFF0000u, 0x7FFF0000u, 4, 4}));
        EXPECT_EQ(nodes[1].get().layer, 11);

        // Items stack by the height each took (one line of 20, then two), moved up by
        // the scroll, in their colours and the dialogue font.
        ASSERT_EQ(out.calls.size(), 3u);
        EXPECT_EQ((std::vector<int>{out.calls[0].x, out.calls[0].y, out.calls[1].y, out.calls[2].y}),
                  (std::vector<int>{40, c.panelTop - 5, c.panelTop + 20 + 4 - 5, c.panelTop + 20 + 4 + 20 - 5}))
            << c.name;
        EXPECT_EQ((std::vector<int>{out.calls[0].green, out.calls[0].red, out.calls[1].blue, out.calls[1].fontKey}),
                  (std::vector<int>{255, 0, 255, 'D'}));
    }

    // Arrow bits pick the arrows.
    Output out;
    TextMenu menu;
    render::Ui2dList list;
    drawTextMenuPanel(menu, 0, 300, 0, 479, 2, 0, out.host(), list, TextMenuBlend{1, 1, 1});
    const auto nodes = list.insertionOrder();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(std::get<render::Ui2dTriangle>(nodes[1].get().command).y2, 479);
    EXPECT_EQ(std::get<render::Ui2dTriangle>(nodes[1].get().command).color0, 0x00FF0000u);
}

}  // namespace
}  // namespace velmora::game
