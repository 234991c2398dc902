/*
 * Turns object lists and selected interface elements into display strings for the sneak, shop and
 * multiplan screens, plus clock, stat, advice and help-line texts. Most formatters start from an
 * ObjectTextScreen: an override switch of 1 returns its override text, otherwise they find a
 * widget by id, take its selected element, and either render that element's text through
 * elementView and copyUiElementDisplayText or treat the element's value as a position in the
 * ObjectTextSource. Out-of-range indices, a null engine or source and missing callbacks give an
 * empty string or zero instead of a lookup.
 */
#include "game/ui/ui_formatters.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "game/ui/calendar_texts.h"
#include "game/ui/ui_draw.h"

namespace velmora::game::ui {

namespace {

// Object names are cut to at most this many characters, then at their first NUL.
constexpr std::size_t kNameLimit = 32;

// The sneak screen's title elements.
constexpr std::uint32_t kSectionTitles[] = {0x4DE230, 0x4DE278, 0x4DE2C0, 0x4DE710};
constexpr std::uint32_t kStat4Title = 0x4DE338;
constexpr std::uint32_t kStat5Title = 0x4DE380;
constexpr std::uint32_t kPlainTitle = 0x4DE3C8;
constexpr std::uint32_t kTabWidget = 0x4DE210;
constexpr std::uint32_t kInventoryTab = 0x4DE040;
constexpr std::uint32_t kObjectListWidget = 0x4DE6F0;
constexpr int kInventorySize = 18;
// The shop's and the multiplan screen's title and object lists.
constexpr std::uint32_t kShopTitleWidget = 0x4E3370;
constexpr std::uint32_t kShopListWidget = 0x4E3640;
constexpr std::uint32_t kMultiplanTitleWidget = 0x4E53A0;
constexpr std::uint32_t kMultiplanListWidget = 0x4E5670;

// The terminal text line of the keypad page by terminal mode.
constexpr std::array<int, 7> kLines = {12, 5, 6, 5, 1, 3, 2};

// find gives npos when there is no NUL, and substr(0, npos) keeps the whole prefix; "Rifle\0xx"
// becomes "Rifle".
std::string cutName(const std::string& name) {
    const std::string first = name.substr(0, kNameLimit);
    return first.substr(0, first.find('\0'));
}

// Positions count only in [0, count), so the -1 used for "no object" is rejected.
bool inList(const ObjectTextSource& source, int position) { return position >= 0 && position < source.count; }

// The element index selected in the widget of that id; -1 when the widget or a
// selection is missing.
int selectedIn(System& engine, std::uint32_t widgetId) {
    // A negative widget index means the widget is absent; it is passed on as -1.
    const int widget = engine.widgetAt(widgetId);
    return widget < 0 ? -1 : engine.selectedElement(widget);
}

// Bounds-checked so that the -1 from selectedIn yields null rather than an index.
const Element* elementRecord(const System& engine, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= engine.elements.size()) return nullptr;
    return &engine.elements[static_cast<std::size_t>(index)];
}

// -2 is the sentinel for keeping the view's own section, because -1 already means the whole line.
std::string elementText(const ObjectTextScreen& screen, int index, std::int16_t section = -2) {
    UiElementView view = elementView(*screen.engine, index);
    if (section != -2) view.sectionIndex = section;
    return copyUiElementDisplayText(screen.texts, view);
}

std::string withNumber(const std::string& text, int value) { return text + " " + std::to_string(value); }

std::string overrideText(const ObjectTextScreen& screen) { return screen.overrideText.substr(0, screen.overrideText.find('\0')); }

// An override switch of 1 wins even when no engine is attached.
std::string selectedTitle(const ObjectTextScreen& screen, std::uint32_t widgetId) {
    if (screen.overrideSwitch == 1) return overrideText(screen);
    if (screen.engine == nullptr) return {};
    const int selected = selectedIn(*screen.engine, widgetId);
    return selected < 0 ? std::string() : elementText(screen, selected);
}

}  // namespace

// With list -1 the name is left as the caller gave it; an invalid position or a missing entry
// callback clears it. A count suffix is added only when the entry has kEntryShowsCount: types 2 to
// 6 show the held count of that type (list 0 only), types 7 to 11 the entry's own count, so "Ammo"
// of type 3 with 12 held becomes "Ammo - 12".
void getObjectName(const ObjectTextSource& source, int position, std::string& name) {
    if (source.list == -1) return;
    if (!inList(source, position) || !source.entry) {
        name.clear();
        return;
    }
    const ObjectEntry entry = source.entry(position);
    name = cutName(entry.name);
    if ((entry.flags & kEntryShowsCount) == 0) return;
    if (entry.type >= 2 && entry.type <= 6) {
        if (source.list != 0 || !source.typeCount) return;
        // The int16 cast makes a held count above 32767 negative, and negative counts are not
        // shown.
        const auto held = static_cast<std::int16_t>(source.typeCount(entry.type));
        if (held >= 0) name += " - " + std::to_string(held);
    } else if (entry.type >= 7 && entry.type <= 11) {
        name += " - " + std::to_string(entry.count);
    }
}

std::int16_t getObjectFieldValue(const ObjectTextSource& source, int position) {
    if (!inList(source, position) || !source.entry) return 0;
    return source.entry(position).price;
}

// The position check comes first, so position -1 gives 0 even for list -1; then list -1 gives 3,
// type 15 gives 4, type 16 gives 5 and any other valid type 2.
int getObjectTypeCode(const ObjectTextSource& source, int position) {
    if (position == -1) return 0;
    if (source.list == -1) return 3;
    if (!inList(source, position) || !source.entry) return 0;
    switch (source.entry(position).type) {
    case 15: return 4;
    case 16: return 5;
    default: return 2;
    }
}

// Without the enabled-view flag the plain name is used; with it the override callback replaces the
// name only when it returns a value, otherwise the name stays as given.
void copyObjectDisplayName(const ObjectTextSource& source, int position, std::uint32_t stateFlags, std::string& name) {
    if (position == -1) return;
    if ((stateFlags & kRowEnabledView) == 0) {
        getObjectName(source, position, name);
        return;
    }
    if (!source.nameOverride) return;
    if (std::optional<std::string> shown = source.nameOverride(position, stateFlags)) name = std::move(*shown);
}

// Follows class, current widget and its selected element: section titles use section 1, the two
// stat titles append stat 4 or 5 (0 without a callback), and other elements show the selected
// tab's text, the inventory tab adding "  (7 / 18)" for seven listed items.
std::string formatUiElementDisplayText(const ObjectTextScreen& screen) {
    if (screen.overrideSwitch == 1) return overrideText(screen);
    if (screen.engine == nullptr) return {};
    System& engine = *screen.engine;
    if (screen.classIndex < 0 || static_cast<std::size_t>(screen.classIndex) >= engine.classes.size()) return {};
    const Class& page = engine.classes[static_cast<std::size_t>(screen.classIndex)];
    if (page.currentWidget < 0 || static_cast<std::size_t>(page.currentWidget) >= page.widgets.size()) return {};
    const int widget = page.widgets[static_cast<std::size_t>(page.currentWidget)];
    if (widget < 0 || static_cast<std::size_t>(widget) >= engine.widgets.size()) return {};
    const int selected = engine.selectedElement(widget);
    const Element* element = elementRecord(engine, selected);
    if (element == nullptr) return {};

    const std::uint32_t id = element->id;
    if (std::find(std::begin(kSectionTitles), std::end(kSectionTitles), id) != std::end(kSectionTitles)) {
        return elementText(screen, selected, 1);
    }
    if (id == kStat4Title || id == kStat5Title) {
        const int stat = screen.stat ? screen.stat(id == kStat4Title ? 4 : 5) : 0;
        return withNumber(elementText(screen, selected), stat);
    }
    if (id == kPlainTitle) return elementText(screen, selected);

    const int tab = selectedIn(engine, kTabWidget);
    const Element* tabElement = elementRecord(engine, tab);
    if (tabElement == nullptr) return {};
    std::string text = elementText(screen, tab);
    if (tabElement->id == kInventoryTab) {
        const int list = engine.widgetAt(kObjectListWidget);
        // A missing object list widget counts as zero items.
        const int items = list < 0 ? 0 : engine.widgets[static_cast<std::size_t>(list)].itemCount;
        text += "  (" + std::to_string(items) + " / " + std::to_string(kInventorySize) + ")";
    }
    return text;
}

std::string formatShopTitleText(const ObjectTextScreen& screen) { return selectedTitle(screen, kShopTitleWidget); }

std::string formatMultiplanTitleText(const ObjectTextScreen& screen) {
    return selectedTitle(screen, kMultiplanTitleWidget);
}

std::string formatSelectedObjectValue(const ObjectTextScreen& screen, const UiElementView& view) {
    if (screen.engine == nullptr || screen.source == nullptr) return {};
    const Element* element = elementRecord(*screen.engine, selectedIn(*screen.engine, kShopListWidget));
    if (element == nullptr) return {};
    // The element value is the object position: -1 gives 0, a valid position gives the entry's
    // price, and any other value stands as the price itself. A fullPrice of 0 halves it by integer
    // division, so 25 becomes 12.
    int price = element->value == -1 ? 0 : element->value;
    if (inList(*screen.source, element->value) && screen.source->entry) price = getObjectFieldValue(*screen.source, element->value);
    if (screen.fullPrice == 0) price /= 2;
    return withNumber(copyUiElementDisplayText(screen.texts, view), price);
}

std::string selectedObjectName(const ObjectTextScreen& screen, std::uint32_t widgetId) {
    if (screen.engine == nullptr || screen.source == nullptr) return {};
    const Element* element = elementRecord(*screen.engine, selectedIn(*screen.engine, widgetId));
    if (element == nullptr) return {};
    std::string name;
    copyObjectDisplayName(*screen.source, element->value, element->stateFlags, name);
    return name;
}

std::string displaySelectedObjectName(const ObjectTextScreen& screen) { return selectedObjectName(screen, kShopListWidget); }

std::string copySelectedObjectName(const ObjectTextScreen& screen) {
    return selectedObjectName(screen, kMultiplanListWidget);
}

// A day length of 0 or -1 gives time 0 instead of a modulo; otherwise clock 1300 with day length
// 1200 gives 100, and a negative clock keeps its sign.
int sneakClockTimeOfDay(int clock, int dayLength) {
    if (dayLength == 0 || dayLength == -1) return 0;
    return clock % dayLength;
}

std::string formatSneakClockText(int day, int clock, int dayLength) {
    return formatSaveDate(day) + " - " + formatSaveTime(sneakClockTimeOfDay(clock, dayLength), dayLength);
}

std::string formatCharacterStatText(const std::string& label, int value) { return withNumber(label, value); }

std::string formatAdviceRingsText(const TextObject* texts, const UiElementView& view, int available, int amount) {
    if (available <= 0) return textLineByIndex(texts, 5, -1);
    if (view.textLine == 6) return "{C}" + withNumber(textLineByIndex(texts, 6, -1), amount);
    return copyUiElementDisplayText(texts, view);
}

// Nothing is shown when no rings are available.
std::string formatAdviceCostText(const TextObject* texts, const UiElementView& view, int available, int cost) {
    if (available <= 0) return {};
    return "{C}" + withNumber(copyUiElementDisplayText(texts, view), cost);
}

// On the keypad page with hold off, mode 0 gives 11 and mode 1 gives 4, other modes falling
// through; off that branch mode 1 while closing gives 6. Off the keypad the key value is returned
// cut to int16, so 70000 becomes 4464; on it, kLines by mode, such as mode 4 giving 1.
int menuEntryHelpLine(int mode, bool keypadPage, bool holdOff, bool closing, int keyValue) {
    if (keypadPage && holdOff) {
        if (mode == 0) return 11;
        if (mode == 1) return 4;
    } else if (mode == 1 && closing) {
        return 6;
    }
    if (!keypadPage) return static_cast<std::int16_t>(keyValue);
    if (mode < 0 || mode >= static_cast<int>(kLines.size())) return -1;
    return kLines[static_cast<std::size_t>(mode)];
}

}  // namespace velmora::game::ui
