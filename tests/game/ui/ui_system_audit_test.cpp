#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <span>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/ui/element_text.h"
#include "game/ui/font_set.h"
#include "game/ui/font_table.h"
#include "game/ui/text_surface.h"
#include "game/ui/ui_draw.h"
#include "game/ui/ui_predraw_hooks.h"
#include "game/ui/ui_records.h"
#include "game/ui/ui_system.h"
#include "game/ui/ui_tables.h"
#include "tests/game/ui/text_test_fonts.h"
#include "tests/game/ui/ui_audit.h"
#include "tests/game/ui/ui_audit_layout.h"
#include "tests/game/ui/ui_audit_run.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/temp_dir.h"

namespace velmora::game::ui {
namespace {

using namespace audit_kit;

// The audit's view of the records a System builds: what the screens will really address,
// derived pages included.
class SystemLookup : public audit::UiLookup {
public:
    explicit SystemLookup(const System& system) : system_(system) {}
    int elementCount() const override { return static_cast<int>(system_.elements.size()); }
    int classCount() const override { return static_cast<int>(system_.classes.size()); }
    int elementAt(std::uint32_t id) const override { return system_.elementAt(id); }
    int widgetAt(std::uint32_t id) const override { return system_.widgetAt(id); }
    int classAt(std::uint32_t id) const override { return system_.classAt(id); }

    audit::ElementWords element(int index) const override {
        const Element& e = system_.elements.at(static_cast<std::size_t>(index));
        return {e.id, e.textIndex, e.textRoutine, e.fontKey, e.activationHandler, e.targetClass, e.stateFlags, e.styleFlags, e.thirdFlags};
    }
    audit::WidgetWords widget(int index) const override {
        const Widget& w = system_.widgets.at(static_cast<std::size_t>(index));
        return {w.id, w.elementCount, w.selectedPosition, w.inputHandler, w.elements, w.firstListWord};
    }
    audit::ClassWords classRecord(int index) const override {
        const Class& c = system_.classes.at(static_cast<std::size_t>(index));
        return {c.id, c.parent, c.enterHandler, c.leaveHandler, c.updateHandler, c.currentWidget, c.widgets, c.behaviourFlags, c.renderFlags};
    }

private:
    const System& system_;
};

TEST(UiSystemAudit, BuiltRecordsHoldWhatTheScreensRelyOn) {
    const System system;
    const SystemLookup lookup(system);
    std::string text;
    for (const std::string& line : audit::runAudit(lookup)) {
        text += line + "\n";
    }
    EXPECT_TRUE(text.empty()) << text;
}


// Rows that carry display data must place an element a player can see and pick: inside the
// 640 x 480 screen, not on top of another selectable entry of its own list, and with a font
// the text layer has when it shows text. Rows still zero belong to screens not laid out yet.
TEST(UiSystemAudit, DisplayRowsFitTheScreenAndListsDoNotOverlap) {
    const System system;
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < kElementDisplay.size(); ++i) {
        const ElementDisplay& d = kElementDisplay[i];
        const ElementDef& def = kElementDefs[i];
        if (!hasDisplay(d)) {
            continue;
        }
        if (d.x < 0 || d.y < 0 || d.width < 0 || d.height < 0 || d.x + d.width > 640 || d.y + d.height > 480) {
            faults.push_back("element " + std::to_string(i) + " outside the screen");
        }
        const bool hasText = showsText(system, static_cast<int>(i));
        const unsigned font = def.fontKey & 0xFFu;
        if (hasText && font != 'J' && font != 'S' && font != 'I' && font != 'C' && font != 'L') {
            faults.push_back("element " + std::to_string(i) + " shows text without a bitmap font");
        }
        if (d.fontKey != font) {
            faults.push_back("element " + std::to_string(i) + " display font differs from its definition");
        }
    }
    for (const WidgetDef& w : kWidgetDefs) {
        for (std::int32_t a = 0; a < w.elementCount; ++a) {
            for (std::int32_t b = a + 1; b < w.elementCount; ++b) {
                const auto ia = static_cast<std::size_t>(kWidgetElements[static_cast<std::size_t>(w.firstElement + a)]);
                const auto ib = static_cast<std::size_t>(kWidgetElements[static_cast<std::size_t>(w.firstElement + b)]);
                const bool selectable = (kElementDefs[ia].stateFlags & kStateNotSelectable) == 0 &&
                                        (kElementDefs[ib].stateFlags & kStateNotSelectable) == 0;
                if (selectable && hasDisplay(kElementDisplay[ia]) && hasDisplay(kElementDisplay[ib]) &&
                    overlap(kElementDisplay[ia], kElementDisplay[ib])) {
                    faults.push_back("elements " + std::to_string(ia) + " and " + std::to_string(ib) + " overlap");
                }
            }
        }
    }
    std::string text;
    for (const std::string& line : faults) {
        text += line + "\n";
    }
    EXPECT_TRUE(text.empty()) << text;
}


// How far the font's glyphs reach above the line top and below the baseline.
struct FontReach {
    int above = 0;   // rows of ink above the line top (the layout places none there)
    int descent = 0;  // rows below the baseline
};

FontReach reachOf(const FontSet::Entry& font) {
    FontReach reach;
    for (int code = 0x20; code <= 0xFF; ++code) {
        if (!font.hasGlyph(static_cast<std::uint8_t>(code))) continue;
        const FontGlyph& g = font.glyphs[static_cast<std::size_t>(code)];
        reach.descent = std::max(reach.descent, int{g.adjust});
        reach.above = std::max(reach.above, int{g.height} - int{font.height} - int{g.adjust});
    }
    return reach;
}

// Fonts a screen puts into an element at run time besides its own: the options screen
// shows its titles and back entries in 'S'.
std::vector<unsigned> fontsShownIn(std::size_t element) {
    std::vector<unsigned> fonts{kElementDefs[element].fontKey & 0xFFu};
    if (element >= 92 && element <= 107) fonts.push_back('S');
    return fonts;
}

// A one-line text stands whole in its element's box: with the clip at the box, the box must
// hold the font's line and the glyphs' descent below it, wherever the element's text flags
// place the line (top, middle or bottom). Only a scrolling text may run past its box.
TEST(UiSystemAudit, OneLineTextsFitTheirBoxesWithTheirDescent) {
    const System system;
    const FontSet& fonts = kitFonts();
    ASSERT_FALSE(fonts.activeEntries().empty());
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < kElementDisplay.size(); ++i) {
        const ElementDisplay& d = kElementDisplay[i];
        const ElementDef& def = kElementDefs[i];
        if (!hasDisplay(d) || (def.thirdFlags & kTextFlagScroll) != 0) continue;
        if (!showsText(system, static_cast<int>(i))) continue;
        for (const unsigned key : fontsShownIn(i)) {
            const FontSet::Entry* font = fonts.find(static_cast<int>(key));
            ASSERT_NE(font, nullptr);
            ASSERT_EQ(font->key, static_cast<int>(key)) << "the kit writes every font of the table";
            const FontReach reach = reachOf(*font);
            const int line = font->height;
            int top = 0;  // the line top within the box
            if ((def.thirdFlags & 0x40) != 0) {
                top = 0;
            } else if ((def.thirdFlags & 0x80) != 0) {
                top = d.height - line;
            } else if ((def.thirdFlags & 0x100) != 0) {
                top = (d.height - line) / 2;
            }
            if (top - reach.above < 0 || top + line + reach.descent > d.height) {
                faults.push_back("element " + std::to_string(i) + " (font '" + std::string(1, static_cast<char>(key)) +
                                 "'): box " + std::to_string(d.height) + " high, its line needs " +
                                 std::to_string(line + reach.descent) + " from " + std::to_string(top));
            }
        }
    }
    std::string text;
    for (const std::string& line : faults) text += line + "\n";
    EXPECT_TRUE(text.empty()) << text;
}


// Every text a page shows, its elements' own and those their draw hooks lay out, has room of
// its own: no two of them share a pixel, whichever lists of the page they belong to.
TEST(UiSystemAudit, TextsAPageShowsTogetherDoNotOverlap) {
    System system;
    std::vector<int> texts(static_cast<std::size_t>(kElementDefCount), -1);
    std::vector<std::string> faults;
    for (std::size_t page = 0; page < system.classes.size(); ++page) {
        system.reset();
        arrangeAsTheScreensDo(system, static_cast<int>(page));
        std::vector<int> shown;
        for (const std::int32_t w : system.classes[page].widgets) {
            const Widget& widget = system.widgets[static_cast<std::size_t>(w)];
            const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max(widget.elementCount, 0)), widget.elements.size());
            for (std::size_t i = 0; i < count; ++i) {
                const int e = widget.elements[i];
                if (std::find(shown.begin(), shown.end(), e) != shown.end()) continue;
                int& text = texts[static_cast<std::size_t>(e)];
                if (text < 0) text = showsText(system, e) ? 1 : 0;
                if (text == 1 && hasDisplay(kElementDisplay[static_cast<std::size_t>(e)])) shown.push_back(e);
            }
        }
        for (std::size_t a = 0; a < shown.size(); ++a) {
            for (std::size_t b = a + 1; b < shown.size(); ++b) {
                const Element& ea = system.elements[static_cast<std::size_t>(shown[a])];
                const Element& eb = system.elements[static_cast<std::size_t>(shown[b])];
                if (kNeverTogether.count({ea.id, eb.id}) != 0 || kNeverTogether.count({eb.id, ea.id}) != 0) continue;
                if (ea.x < eb.x + eb.width && eb.x < ea.x + ea.width && ea.y < eb.y + eb.height && eb.y < ea.y + ea.height) {
                    faults.push_back("page " + std::to_string(page) + ": texts of elements " + std::to_string(shown[a]) +
                                     " and " + std::to_string(shown[b]) + " overlap");
                }
            }
        }
    }
    std::string text;
    for (const std::string& line : faults) text += line + "\n";
    EXPECT_TRUE(text.empty()) << text;
}


// The faults of the runs an element laid out: ink its box or the screen cut off (the layout
// never draws the screen's last column or row), and, for a one-line element, a text that
// broke into lines.
void checkRuns(const FontSet& fonts, const std::vector<TextCall>& calls, bool oneLine, int width, int height,
               const std::string& where, std::vector<std::string>& faults) {
    std::set<std::int32_t> lines;
    for (const TextCall& call : calls) {
        if (call.text.empty()) continue;
        lines.insert(call.y);
        const InkBox ink = inkOf(fonts, call);
        if (!ink.any) continue;
        const render::Ui2dRect& box = call.rect;
        const bool whole = call.boxValid && box.left <= ink.left && box.top <= ink.top && box.right >= ink.right &&
                           box.bottom >= ink.bottom;
        if (!whole || ink.right > width - 1 || ink.bottom > height - 1) {
            faults.push_back(where + ": \"" + call.text + "\" ink " + std::to_string(ink.left) + "," +
                             std::to_string(ink.top) + " to " + std::to_string(ink.right) + "," +
                             std::to_string(ink.bottom) + " drawn in " + std::to_string(box.left) + "," +
                             std::to_string(box.top) + " to " + std::to_string(box.right) + "," +
                             std::to_string(box.bottom));
        }
    }
    if (oneLine && lines.size() > 1) {
        faults.push_back(where + ": the text breaks into " + std::to_string(lines.size()) + " lines");
    }
}


// Every text an element shows stands whole at every output size the game is played at: a
// text with every part of a line keeps its accents and descenders inside its box and its
// last column off the screen's last one (which the layout never draws), and the test kit's
// own line for a one-line element stays on one line.
TEST(UiSystemAudit, ElementTextsStandWholeAtEveryOutputSize) {
    const System system;
    std::vector<std::size_t> texts;
    for (std::size_t i = 0; i < kElementDisplay.size(); ++i) {
        if (!hasDisplay(kElementDisplay[i]) || (kElementDefs[i].thirdFlags & kTextFlagScroll) != 0) continue;
        if (showsText(system, static_cast<int>(i))) texts.push_back(i);
    }
    std::vector<std::string> faults;
    for (const auto& [width, height] : kOutputSizes) {
        FontSet fonts = kitFonts();
        fonts.setScale(fontScaleForScreen(width, height));
        TextSurface surface{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0u)};
        for (const std::size_t i : texts) {
            const ElementDef& def = kElementDefs[i];
            const bool hooked = kElementDisplay[i].drawHook != 0;
            const std::string where = std::to_string(width) + " x " + std::to_string(height) + ", element " + std::to_string(i);
            checkRuns(fonts, layOut(system, fonts, surface, static_cast<int>(i), kProbeText), false, width, height,
                      where, faults);
            if (!hooked && def.textRoutine == kDisplayTextRoutine && kitTextsOf(i) != nullptr) {
                checkRuns(fonts, layOut(system, fonts, surface, static_cast<int>(i), {}), true, width, height,
                          where + " (the kit's line)", faults);
            }
        }
    }
    std::string text;
    for (const std::string& line : faults) text += line + "\n";
    EXPECT_TRUE(text.empty()) << text;
}

// Every bracketed section the screens show of the test kit's lines is there: an element's
// own section, and the second section of the sneak screen's action lines (use, combine,
// examine, and the preview's line), which the page title shows once the action is chosen.
// A missing one reads as the layout's error marker, whose braces eat part of the text.
TEST(UiSystemAudit, KitLinesHoldEverySectionTheScreensShow) {
    const std::set<std::size_t> actionTitles = {20, 21, 22, 36};
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < kElementDefs.size(); ++i) {
        const TextObject* texts = kitTextsOf(i);
        const auto index = static_cast<std::uint32_t>(kElementDefs[i].textIndex);
        const auto line = static_cast<std::int16_t>(index & 0xFFFFu);
        const auto section = static_cast<std::int16_t>(index >> 16);
        if (texts == nullptr || line < 0 || section < 0) continue;
        std::vector<int> shown{section};
        if (actionTitles.count(i) != 0) shown.push_back(1);
        for (const int part : shown) {
            const std::string text = textLineByIndex(texts, line, part);
            if (text.empty() || text.find("{TEXT ERROR") != std::string::npos) {
                faults.push_back("element " + std::to_string(i) + ": section " + std::to_string(part) + " of line " +
                                 std::to_string(line) + " reads \"" + text + "\"");
            }
        }
    }
    std::string text;
    for (const std::string& line : faults) text += line + "\n";
    EXPECT_TRUE(text.empty()) << text;
}

}  // namespace
}  // namespace velmora::game::ui
