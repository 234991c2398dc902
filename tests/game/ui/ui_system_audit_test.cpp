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
#include "tests/game/ui/ui_audit_run.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/temp_dir.h"

namespace velmora::game::ui {
namespace {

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

bool hasDisplay(const ElementDisplay& d) { return d.width != 0 || d.height != 0; }

// Whether the element's draw hook lays out a text of its own when everything it reads
// answers (the memory text, the object previews, the panels, the option rows, the save list,
// the map's names, the best times): such a text needs its room and its font like any
// element text.
bool hookDrawsText(const System& system, int e) {
    static FontSet fonts = testing::makeTestFonts({{'J', 20}, {'S', 20}, {'C', 16}, {'I', 16}, {'L', 12}});
    UiElementView view = elementView(system, e);
    if (view.drawHookId == 0) return false;
    view.elementValue = 0;
    TextObject texts;
    for (int line = 0; line < 100; ++line) texts.bytes += "[Line][Line]" + std::string(1, '\0');
    TextSurface surface{640, 480, std::vector<std::uint32_t>(640 * 480, 0u)};
    std::vector<TextCall> calls;
    UiDrawEnv env;
    env.text.fonts = &fonts;
    env.text.width = 640;
    env.text.height = 480;
    env.text.surface = &surface;
    env.text.calls = &calls;
    env.text.texts = &texts;
    UiHookState state;
    state.screenText = [](int) { return std::string("Text"); };
    state.slotName = [](int) { return std::string("Name"); };
    state.valueText = [](int) { return std::string("Value"); };
    state.characterStat = [](int) { return 1; };
    state.elementType = [](int) { return 4; };  // an object shown by its text
    state.scenarioText = "[Scenario][Scenario]";
    state.optionField = [](int, int) { return 0; };
    state.playerPosition = [](float& x, float& z, float& heading) { return (x = 0.0f, z = 0.0f, heading = 0.0f), true; };
    state.bestTime = [](int, int) { return BestTimeRow{}; };
    runPreDrawHook(view.drawHookId, view, {}, env, state);
    return std::any_of(calls.begin(), calls.end(), [](const TextCall& call) { return !call.text.empty(); });
}

bool showsText(const System& system, int e) {
    const ElementDef& def = kElementDefs[static_cast<std::size_t>(e)];
    return def.textRoutine != 0 || kElementDisplay[static_cast<std::size_t>(e)].staticText != nullptr ||
           hookDrawsText(system, e);
}

bool overlap(const ElementDisplay& a, const ElementDisplay& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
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

// The fonts the test kit writes for the installation, as the game loads them.
const FontSet& kitFonts() {
    static const FontSet fonts = [] {
        testkit::synthetic_parts::Files files;
        testkit::synthetic_parts::addTextFiles(files);
        testkit::TempDir dir;
        for (const auto& [name, bytes] : files) {
            if (name.rfind("FONTS/", 0) == 0) dir.write(name, bytes);
        }
        Result<FontSet> loaded = FontSet::load(GameFiles{dir.path()});
        if (!loaded.ok()) ADD_FAILURE() << loaded.error().message;
        return loaded.ok() ? std::move(loaded.value()) : FontSet({});
    }();
    return fonts;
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

// What the screens change on their pages before a player sees them, as far as it moves or
// hides texts: the sneak screen places its object list's rows at y 95 + 30 i when it opens
// and shows five of them on the memory pages; the advice chosen page puts the message line
// at y 290.
void arrangeAsTheScreensDo(System& system, int page) {
    const std::uint32_t id = system.classes[static_cast<std::size_t>(page)].id;
    if (const int list = system.widgetAt(0x4DE6F0); list >= 0) {
        Widget& rows = system.widgets[static_cast<std::size_t>(list)];
        for (std::size_t i = 0; i < rows.elements.size(); ++i) {
            system.elements[static_cast<std::size_t>(rows.elements[i])].y = static_cast<std::int16_t>(95 + 30 * i);
        }
        rows.elementCount = id == 0x4DEF88 || id == 0x4DEFF0 ? 5 : kWidgetDefs[static_cast<std::size_t>(list)].elementCount;
    }
    if (const int line = system.elementAt(0x4E2CF0); line >= 0) {
        system.elements[static_cast<std::size_t>(line)].y = static_cast<std::int16_t>(id == 0x4E3080 ? 290 : 400);
    }
}

// Texts that a page never shows at once: the identity tab shows one of its two panels; the
// advice notice appears once the advice is paid, when the message line and the pay and back
// buttons have gone.
const std::set<std::pair<std::uint32_t, std::uint32_t>> kNeverTogether = {
    {0x4DE810, 0x4DE858}, {0x4E2CF0, 0x4E2CA8}, {0x4E2B80, 0x4E2CA8}, {0x4E2BC8, 0x4E2CA8}};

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

// The display modes the game is played at: the grid and the fonts scale with them (the fonts
// in steps of 1/8, each glyph side rounded on its own), so a text that stands whole at
// 640 x 480 may lose rows or columns, or break, at another.
constexpr std::array<std::pair<int, int>, 6> kOutputSizes{
    {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 960}, {1920, 1080}}};

// The test kit's text resource of the screen that shows each element row, where the row's
// own text index is the line the screen shows (the terminals' keys take theirs from their
// controller).
struct ScreenTextRows {
    std::size_t first;
    std::size_t last;
    const char* file;
};
constexpr ScreenTextRows kScreenTextRows[] = {
    {0, 40, "IAM/Sneak"}, {41, 68, "IAM/Menu"},    {69, 84, "IAM/Save"},    {85, 91, "IAM/Pause"},
    {111, 132, "IAM/Buy"}, {168, 187, "IAM/Multip"}, {188, 188, "IAM/HScore"},
    {189, 196, "IAM/Lift"}};

const TextObject* kitTextsOf(std::size_t element) {
    static const std::map<std::string, TextObject> texts = [] {
        const testkit::SyntheticInstall install;
        std::map<std::string, TextObject> out;
        for (const auto& [name, bytes] : install.files) {
            if (name.rfind("IAM/", 0) == 0) out[name].bytes.assign(bytes.begin(), bytes.end());
        }
        return out;
    }();
    for (const ScreenTextRows& rows : kScreenTextRows) {
        if (element < rows.first || element > rows.last) continue;
        const auto found = texts.find(rows.file);
        return found == texts.end() ? nullptr : &found->second;
    }
    return nullptr;
}

// A text short enough for the smallest key that reaches every part of a line: an accented
// capital at the top, descenders at the bottom, a digit.
constexpr const char* kProbeText = "\xC9gy9";

// The ink a run leaves, placed as drawTextString places its glyphs, in output pixels; right
// and bottom excluded.
struct InkBox {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
};

InkBox inkOf(const FontSet& fonts, const TextCall& call) {
    const FontSet::Entry& font = *fonts.find(call.fontKey);
    InkBox ink;
    std::int64_t pen = call.x;
    for (const char ch : call.text) {
        const auto code = static_cast<std::uint8_t>(ch);
        if (!font.hasGlyph(code)) {
            pen += font.defaultWidth + font.spacing;
            continue;
        }
        const FontGlyph& g = font.glyphs[code];
        const std::span<const std::uint8_t> pixels = font.glyphPixels(code);
        const std::int64_t top = std::int64_t{call.y} + font.height + g.adjust - g.height;
        for (int r = 0; r < g.height; ++r) {
            for (int c = 0; c < g.width; ++c) {
                if (pixels.empty() || pixels[static_cast<std::size_t>(r * g.width + c)] == 0) continue;
                const std::int64_t x = pen + c;
                const std::int64_t y = top + r;
                ink = ink.any ? InkBox{std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                                       std::max(ink.bottom, y + 1), true}
                              : InkBox{x, y, x + 1, y + 1, true};
            }
        }
        pen += g.width + font.spacing;
    }
    return ink;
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

// The runs of one element's text as the draw pass lays it out at an output size: its own
// text (`text`, or the kit's line when empty) or, for an element whose draw hook lays out
// texts, what the hook draws from texts and names that all read `text`.
std::vector<TextCall> layOut(const System& system, FontSet& fonts, TextSurface& surface, int e, const std::string& text) {
    UiElementView view = elementView(system, e);
    std::vector<TextCall> calls;
    UiDrawEnv env;
    env.text.fonts = &fonts;
    env.text.width = surface.width;
    env.text.height = surface.height;
    env.text.surface = &surface;
    env.text.calls = &calls;
    env.text.texts = kitTextsOf(static_cast<std::size_t>(e));
    if (!text.empty()) {
        env.text.elementTexts[view.elementId] = text;
        env.text.formatters[view.textRoutine] = [&](const UiElementView&) { return text; };
    }
    if (view.textRoutine != 0 || view.staticText != nullptr) drawUiElementText(view, {}, env.text, nullptr);
    if (view.drawHookId == 0 || text.empty()) return calls;
    TextObject lines;
    for (int line = 0; line < 100; ++line) lines.bytes += "[" + text + "][" + text + "]" + std::string(1, '\0');
    env.text.texts = &lines;
    view.elementValue = 0;
    UiHookState state;
    state.screenText = [&](int) { return text; };
    state.slotName = [&](int) { return text; };
    state.valueText = [&](int) { return text; };
    state.characterStat = [](int) { return 1; };
    state.elementType = [](int) { return 4; };
    state.scenarioText = "[" + text + "][" + text + "]";
    state.optionField = [](int, int) { return 0; };
    state.playerPosition = [](float& x, float& z, float& heading) { return (x = 0.0f, z = 0.0f, heading = 0.0f), true; };
    state.raceIndex = 1;
    // A time of the widest digits, which the page sets against the screen's right edge.
    state.bestTime = [&](int, int) {
        BestTimeRow row;
        std::copy_n(text.begin(), std::min(text.size(), row.name.size() - 1), row.name.begin());
        row.time = 9 * 60000 + 59 * 1000 + 990;
        return row;
    };
    runPreDrawHook(view.drawHookId, view, {}, env, state);
    return calls;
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
