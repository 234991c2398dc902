#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/ui/element_text.h"
#include "game/ui/ui_element_view.h"
#include "game/ui/ui_system.h"

// The texts of elements whose text routine is a formatter: object names and prices of the
// object lists, the title lines of the sneak, shop and multiplan screens, statistic lines,
// the paid-advice lines and the terminal's line choice. Each builds a string
// (Windows-1252, with brace markup where noted) and changes nothing.

namespace velmora::game::ui {

// One object of a list as the texts show it.
struct ObjectEntry {
    std::string name;  // as stored; cut to 32 bytes and at its first NUL when shown
    std::uint16_t type = 0;
    std::uint16_t flags = 0;
    std::int16_t count = 0;
    std::int16_t price = 0;
};

// The objects of the list in use, built by the session for each frame. An empty callable
// answers as no object (an empty entry), a count of 0 and no override.
struct ObjectTextSource {
    std::int32_t list = -1;  // 0 to 3; -1 none
    std::int32_t count = 0;
    std::function<ObjectEntry(int position)> entry;
    // How many objects of a type the player holds.
    std::function<int(int type)> typeCount;
    // The name of an object in the enabled-objects view, when it has one.
    std::function<std::optional<std::string>(int position, std::uint32_t stateFlags)> nameOverride;
};

// The state of an object screen for its texts.
struct ObjectTextScreen {
    System* engine = nullptr;
    std::int32_t classIndex = -1;
    std::int32_t fullPrice = 0;  // 0: prices are shown halved
    const TextObject* texts = nullptr;
    // With the switch 1 the title lines show the override text instead.
    std::int32_t overrideSwitch = 0;
    std::string overrideText;
    const ObjectTextSource* source = nullptr;
    std::function<int(int stat)> stat;
};

// The entry flag that shows a count after the name, and the row state flag of the
// enabled-objects view.
inline constexpr std::uint16_t kEntryShowsCount = 0x20;
inline constexpr std::uint32_t kRowEnabledView = 0x1000;

// The object's name with its count; a position outside the list clears the name, and no
// list leaves it as it was.
void getObjectName(const ObjectTextSource& source, int position, std::string& name);
// The object's price; 0 for a position that names no object.
std::int16_t getObjectFieldValue(const ObjectTextSource& source, int position);
// 0 for -1 or a position outside the list, 3 without a list; else 4 (type 15), 5 (type 16)
// or 2.
int getObjectTypeCode(const ObjectTextSource& source, int position);
// The name a list row shows: the object's name, or in the enabled-objects view its
// override (the name stays as it was without one).
void copyObjectDisplayName(const ObjectTextSource& source, int position, std::uint32_t stateFlags, std::string& name);

std::string formatUiElementDisplayText(const ObjectTextScreen& screen);
std::string formatShopTitleText(const ObjectTextScreen& screen);
std::string formatMultiplanTitleText(const ObjectTextScreen& screen);
// The view's text and the price of the object selected in the shop list.
std::string formatSelectedObjectValue(const ObjectTextScreen& screen, const UiElementView& view);
// The name of the object selected in the shop list, or in the multiplan list.
std::string displaySelectedObjectName(const ObjectTextScreen& screen);
std::string copySelectedObjectName(const ObjectTextScreen& screen);
std::string selectedObjectName(const ObjectTextScreen& screen, std::uint32_t widgetId);

// The time of day the sneak screen's clock shows: the clock within its day, 0 for a day
// length of 0 or -1.
int sneakClockTimeOfDay(int clock, int dayLength);
// The sneak screen's clock line: the date of the game day, then the time within the day.
std::string formatSneakClockText(int day, int clock, int dayLength);
std::string formatCharacterStatText(const std::string& label, int value);
std::string formatAdviceRingsText(const TextObject* texts, const UiElementView& view, int available, int amount);
std::string formatAdviceCostText(const TextObject* texts, const UiElementView& view, int available, int cost);
// The terminal text's line: -1 for none.
int menuEntryHelpLine(int mode, bool keypadPage, bool holdOff, bool closing, int keyValue);

}  // namespace velmora::game::ui
