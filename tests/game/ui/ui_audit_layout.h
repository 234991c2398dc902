#pragma once

// What the audits of the interface tables lay out and measure: the test kit's fonts and
// screen texts, the element texts as the draw pass lays them out at an output size, the ink
// those texts leave, and how the screens arrange their pages before a player sees them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "game/ui/element_text.h"
#include "game/ui/font_set.h"
#include "game/ui/text_surface.h"
#include "game/ui/ui_draw.h"
#include "game/ui/ui_predraw_hooks.h"
#include "game/ui/ui_records.h"
#include "game/ui/ui_system.h"
#include "game/ui/ui_tables.h"
#include "tests/game/ui/text_test_fonts.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/temp_dir.h"

namespace velmora::game::ui::audit_kit {

inline bool hasDisplay(const ElementDisplay& d) { return d.width != 0 || d.height != 0; }

// Whether the element's draw hook lays out a text of its own when everything it reads
// answers (the memory text, the object previews, the panels, the option rows, the save list,
// the map's names, the best times): such a text needs its room and its font like any
// element text.
inline bool hookDrawsText(const System& system, int e) {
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

inline bool showsText(const System& system, int e) {
    const ElementDef& def = kElementDefs[static_cast<std::size_t>(e)];
    return def.textRoutine != 0 || kElementDisplay[static_cast<std::size_t>(e)].staticText != nullptr ||
           hookDrawsText(system, e);
}

inline bool overlap(const ElementDisplay& a, const ElementDisplay& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The fonts the test kit writes for the installation, as the game loads them.
inline const FontSet& kitFonts() {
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

// What the screens change on their pages before a player sees them, as far as it moves or
// hides texts: the sneak screen places its object list's rows at y 95 + 30 i when it opens
// and shows five of them on the memory pages; the advice chosen page puts the message line
// at y 290.
inline void arrangeAsTheScreensDo(System& system, int page) {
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
inline const std::set<std::pair<std::uint32_t, std::uint32_t>> kNeverTogether = {
    {0x4DE810, 0x4DE858}, {0x4E2CF0, 0x4E2CA8}, {0x4E2B80, 0x4E2CA8}, {0x4E2BC8, 0x4E2CA8}};

// The display modes the game is played at: the grid and the fonts scale with them (the fonts
// in steps of 1/8, each glyph side rounded on its own), so a text that stands whole at
// 640 x 480 may lose rows or columns, or break, at another.
inline constexpr std::array<std::pair<int, int>, 6> kOutputSizes{
    {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 960}, {1920, 1080}}};

// The test kit's text resource of the screen that shows each element row, where the row's
// own text index is the line the screen shows (the terminals' keys take theirs from their
// controller).
struct ScreenTextRows {
    std::size_t first;
    std::size_t last;
    const char* file;
};
inline constexpr ScreenTextRows kScreenTextRows[] = {
    {0, 40, "IAM/Sneak"}, {41, 68, "IAM/Menu"},    {69, 84, "IAM/Save"},    {85, 91, "IAM/Pause"},
    {111, 132, "IAM/Buy"}, {168, 187, "IAM/Multip"}, {188, 188, "IAM/HScore"},
    {189, 196, "IAM/Lift"}};

inline const TextObject* kitTextsOf(std::size_t element) {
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
inline constexpr const char* kProbeText = "\xC9gy9";

// The ink a run leaves, placed as drawTextString places its glyphs, in output pixels; right
// and bottom excluded.
struct InkBox {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
};

inline InkBox inkOf(const FontSet& fonts, const TextCall& call) {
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

// The runs of one element's text as the draw pass lays it out at an output size: its own
// text (`text`, or the kit's line when empty) or, for an element whose draw hook lays out
// texts, what the hook draws from texts and names that all read `text`.
inline std::vector<TextCall> layOut(const System& system, FontSet& fonts, TextSurface& surface, int e, const std::string& text) {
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

}  // namespace velmora::game::ui::audit_kit
