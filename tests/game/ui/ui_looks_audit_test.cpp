// How the interface's pages look, as far as the authored rows decide it: the light around a
// selected entry stays on that entry, framed texts keep off their frames, texts keep off the
// window's edges, and the options lists stand where their screens centre them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "game/ui/element_text.h"
#include "game/ui/font_set.h"
#include "game/ui/text_surface.h"
#include "game/ui/ui_draw.h"
#include "game/ui/ui_records.h"
#include "game/ui/ui_system.h"
#include "game/ui/ui_tables.h"
#include "tests/game/ui/ui_audit_layout.h"

namespace velmora::game::ui {
namespace {

using namespace audit_kit;

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom excluded

    bool meets(const Rect& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

Rect rectOf(const Element& e) { return {e.x, e.y, e.x + e.width, e.y + e.height}; }

std::string where(const System& system, std::size_t page, int e) {
    char text[96];
    std::snprintf(text, sizeof text, "page %zu (0x%X), element %d (0x%X)", page, system.classes[page].id, e,
                  system.elements[static_cast<std::size_t>(e)].id);
    return text;
}

// The elements a page shows, in the order it draws them: every listed element of its
// widgets up to their counts, hidden ones left out, each once.
std::vector<int> shownOn(const System& system, std::size_t page) {
    std::vector<int> shown;
    for (const std::int32_t w : system.classes[page].widgets) {
        const Widget& widget = system.widgets[static_cast<std::size_t>(w)];
        if ((widget.secondListWord & 0x1u) != 0) continue;
        const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max(widget.elementCount, 0)), widget.elements.size());
        for (std::size_t i = 0; i < count; ++i) {
            const int e = widget.elements[i];
            const Element& element = system.elements[static_cast<std::size_t>(e)];
            if ((element.styleFlags & kStyleHidden) != 0) continue;
            if (element.width == 0 && element.height == 0) continue;
            if (std::find(shown.begin(), shown.end(), e) == shown.end()) shown.push_back(e);
        }
    }
    return shown;
}

// Widgets whose light the screens' own rules give them, whatever the rows say: the sneak
// screen's tab bar and object lists (the first tab and the first object row carry it), the
// shop's and the multiplan's lists (their screens light the rows), the options lists (the
// options screen lights them in game); and widgets whose light every screen that shows them
// puts out (the start menu's main menu, new-game and quit buttons, the save screen's
// entries, the pause screen's lists).
const std::set<std::uint32_t> kLightGivenBy{0x4DE210, 0x4DE6F0, 0x4E3640, 0x4E5670, 0x4DD2A8, 0x4DD3B0};
const std::set<std::uint32_t> kLightPutOutBy{0x4CE820, 0x4CE948, 0x4CEF10, 0x4E2AF0, 0x4E2C18, 0x4E2950, 0x4E2530, 0x4E2638};

// A focused entry with particles is lit by sixteen quads of its own size, each circling its
// centre at up to the particles' radius less one in each direction (the radius being its
// smaller side, halved for an entry about as wide as it is high): that whole rectangle is
// its light. On the page that shows it, the light must stay off every other entry that can
// be picked or that shows a text, and off every frame's line: a light over the next button
// or across the panel's frame reads as a fault, and the label under another light does not
// read at all.
TEST(UiSystemAudit, AuthoredLightsStayOnTheirOwnEntries) {
    System system;
    std::vector<std::string> faults;
    for (std::size_t page = 0; page < system.classes.size(); ++page) {
        system.reset();
        arrangeAsTheScreensDo(system, static_cast<int>(page));
        for (const std::int32_t w : system.classes[page].widgets) {
            const Widget& widget = system.widgets[static_cast<std::size_t>(w)];
            if (kLightPutOutBy.count(widget.id) == 0) continue;
            for (const int e : widget.elements) system.elements[static_cast<std::size_t>(e)].styleFlags &= ~(kStyleParticles);
        }
        std::set<int> given;
        for (const std::int32_t w : system.classes[page].widgets) {
            const Widget& widget = system.widgets[static_cast<std::size_t>(w)];
            if (kLightGivenBy.count(widget.id) != 0) given.insert(widget.elements.begin(), widget.elements.end());
        }
        const std::vector<int> shown = shownOn(system, page);
        for (const int e : shown) {
            const Element& lit = system.elements[static_cast<std::size_t>(e)];
            const bool selectable = (lit.stateFlags & kStateNotSelectable) == 0;
            if (!selectable || (lit.styleFlags & kStyleParticles) == 0 || given.count(e) != 0) continue;
            const int w = lit.width, h = lit.height;
            int radius = std::min(w, h);
            if (h < 2 * w && w < 2 * h) radius /= 2;
            const int reach = std::max(radius - 1, 0);
            const Rect light{lit.x - reach, lit.y - reach, lit.x + w + reach, lit.y + h + reach};
            for (const int o : shown) {
                if (o == e) continue;
                const Element& other = system.elements[static_cast<std::size_t>(o)];
                if (kNeverTogether.count({lit.id, other.id}) != 0 || kNeverTogether.count({other.id, lit.id}) != 0) continue;
                const Rect box = rectOf(other);
                if ((other.styleFlags & kStyleFrame) != 0) {
                    // The frame's line: one unit round its rectangle.
                    const Rect outer{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
                    const bool inside = light.left >= box.left && light.top >= box.top && light.right <= box.right &&
                                        light.bottom <= box.bottom;
                    if (light.meets(outer) && !inside) {
                        faults.push_back(where(system, page, e) + ": its light crosses the frame of element " + std::to_string(o));
                    }
                    continue;
                }
                const bool pickable = (other.stateFlags & kStateNotSelectable) == 0;
                if ((pickable || showsText(system, o)) && light.meets(box)) {
                    faults.push_back(where(system, page, e) + ": its light reaches element " + std::to_string(o));
                }
            }
        }
    }
    std::string text;
    for (const std::string& line : faults) text += line + "\n";
    EXPECT_TRUE(text.empty()) << text;
}

// Elements the screens frame on some page although their rows do not: the terminal's text
// on its text page, the memory text on the memory detail page.
constexpr std::uint32_t kFramedByTheirScreens[] = {0x4E4000, 0x4DEA98};

// A long text whose lines each begin with a letter inked in its first column.
std::string linesOfProbes() {
    std::string text;
    for (int i = 0; i < 24; ++i) text += std::string(i % 2 == 0 ? "L" : "\xC9") + "gy9 ";
    return text;
}

// A framed text stands inside its frame with room to spare: the frame's line lies just
// outside the element's box, so ink in the box's first column or row, or in its last column,
// sits on the line and the letter reads as part of it.
TEST(UiSystemAudit, FramedTextsKeepOffTheirFrames) {
    const System system;
    std::vector<int> framed;
    for (std::size_t i = 0; i < kElementDefs.size(); ++i) {
        const bool own = (kElementDefs[i].styleFlags & kStyleFrame) != 0;
        const bool screens = std::find(std::begin(kFramedByTheirScreens), std::end(kFramedByTheirScreens), kElementDefs[i].id) !=
                             std::end(kFramedByTheirScreens);
        if ((own || screens) && hasDisplay(kElementDisplay[i]) && showsText(system, static_cast<int>(i))) {
            framed.push_back(static_cast<int>(i));
        }
    }
    ASSERT_GE(framed.size(), 2u);
    std::vector<std::string> faults;
    for (const auto& [width, height] : kOutputSizes) {
        FontSet fonts = kitFonts();
        fonts.setScale(fontScaleForScreen(width, height));
        TextSurface surface{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0u)};
        for (const int e : framed) {
            const Element& element = system.elements[static_cast<std::size_t>(e)];
            const std::int64_t left = std::int64_t{width} * element.x / 640;
            const std::int64_t top = std::int64_t{height} * element.y / 480;
            const std::int64_t right = std::int64_t{width} * (element.x + element.width) / 640;
            for (const std::string& text : {std::string(kProbeText), linesOfProbes()}) {
                for (const TextCall& call : layOut(system, fonts, surface, e, text)) {
                    const InkBox ink = inkOf(fonts, call);
                    if (!ink.any) continue;
                    if (ink.left <= left || ink.top <= top || ink.right >= right) {
                        faults.push_back(std::to_string(width) + " x " + std::to_string(height) + ", element " +
                                         std::to_string(e) + ": \"" + call.text + "\" ink " + std::to_string(ink.left) +
                                         "," + std::to_string(ink.top) + " to " + std::to_string(ink.right) +
                                         " in the frame's box " + std::to_string(left) + "," + std::to_string(top) +
                                         " to " + std::to_string(right));
                    }
                }
            }
        }
    }
    std::string text;
    for (const std::string& line : faults) text += line + "\n";
    EXPECT_TRUE(text.empty()) << text;
}

// No text runs up to the window's edge: every element text, and every text a draw hook lays
// out, keeps four units of the 640 x 480 grid clear of each edge at every output size.
TEST(UiSystemAudit, TextsKeepOffTheWindowEdges) {
    const System system;
    std::vector<std::size_t> texts;
    for (std::size_t i = 0; i < kElementDisplay.size(); ++i) {
        if (hasDisplay(kElementDisplay[i]) && showsText(system, static_cast<int>(i))) texts.push_back(i);
    }
    std::vector<std::string> faults;
    for (const auto& [width, height] : kOutputSizes) {
        FontSet fonts = kitFonts();
        fonts.setScale(fontScaleForScreen(width, height));
        TextSurface surface{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0u)};
        const std::int64_t mx = 4 * std::int64_t{width} / 640, my = 4 * std::int64_t{height} / 480;
        for (const std::size_t i : texts) {
            for (const std::string& text : {std::string(kProbeText), std::string()}) {
                for (const TextCall& call : layOut(system, fonts, surface, static_cast<int>(i), text)) {
                    const InkBox ink = inkOf(fonts, call);
                    if (!ink.any || !call.boxValid) continue;
                    // Ink the text's own box cuts off is not drawn.
                    const std::int64_t l = std::max<std::int64_t>(ink.left, call.rect.left);
                    const std::int64_t t = std::max<std::int64_t>(ink.top, call.rect.top);
                    const std::int64_t r = std::min<std::int64_t>(ink.right, call.rect.right);
                    const std::int64_t b = std::min<std::int64_t>(ink.bottom, call.rect.bottom);
                    if (l >= r || t >= b) continue;
                    if (l < mx || t < my || r > width - mx || b > height - my) {
                        faults.push_back(std::to_string(width) + " x " + std::to_string(height) + ", element " +
                                         std::to_string(i) + ": \"" + call.text + "\" ink " + std::to_string(l) + "," +
                                         std::to_string(t) + " to " + std::to_string(r) + "," + std::to_string(b));
                    }
                }
            }
        }
    }
    std::string text;
    for (const std::string& line : faults) text += line + "\n";
    EXPECT_TRUE(text.empty()) << text;
}

// The options screen moves its two lists to x 70 and 120 when it opens from the start menu,
// where nothing else shares the screen, and to x 100 and 160 in game, beside the sneak
// screen's tab bar: from the start menu both lists stand centred on the screen (the entries'
// labels end and their values begin at the middle of the entry), and in game they stay right
// of the tab bar and inside the sneak screen's page frame.
TEST(UiSystemAudit, OptionsListsStandCentredWhereTheyAreShown) {
    const System system;
    struct List {
        std::uint32_t widget;
        int menuX;
        int gameX;
    };
    int tabsRight = 0;
    for (const int e : system.widgets[static_cast<std::size_t>(system.widgetAt(0x4DE210))].elements) {
        const Element& tab = system.elements[static_cast<std::size_t>(e)];
        if ((tab.stateFlags & kStateSelectSwitches) != 0) tabsRight = std::max(tabsRight, tab.x + tab.width);
    }
    const Element& frame = system.elements[static_cast<std::size_t>(system.elementAt(0x4DEC08))];
    for (const List& list : {List{0x4DD2A8, 70, 100}, List{0x4DD3B0, 120, 160}}) {
        for (const int e : system.widgets[static_cast<std::size_t>(system.widgetAt(list.widget))].elements) {
            const Element& entry = system.elements[static_cast<std::size_t>(e)];
            SCOPED_TRACE("element " + std::to_string(e));
            EXPECT_NEAR(list.menuX + entry.width / 2.0, 320.0, 1.0) << "centred from the start menu";
            EXPECT_GE(list.gameX, tabsRight) << "right of the sneak screen's tabs";
            EXPECT_LE(list.gameX + entry.width, frame.x + frame.width) << "inside the sneak screen's page frame";
        }
    }
}

}  // namespace
}  // namespace velmora::game::ui
