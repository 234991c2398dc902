#pragma once

#include <cstdint>
#include <vector>

#include "game/ui/ui_tables.h"

namespace velmora::game::ui {

// Flag words carry their naming bits (kFirstWordBit, kSecondWordBit, kThirdWordBit of the
// tables); an operation picks the word by the naming bit of its argument and never changes
// the naming bit stored in the word.

// Element state flags the engine interprets.
inline constexpr std::uint32_t kStateNotSelectable = 0x4;
inline constexpr std::uint32_t kStateSelectSwitches = 0x40;  // selecting (not only activating) switches page
inline constexpr std::uint32_t kStateObjectList = 0x800;
inline constexpr std::uint32_t kStateVisibleObjectList = 0x1000;

// Element style flags the engine sets.
inline constexpr std::uint32_t kStyleHidden = 0x1;
inline constexpr std::uint32_t kStyleMoreAbove = 0x100000;
inline constexpr std::uint32_t kStyleMoreBelow = 0x200000;
inline constexpr std::uint32_t kStyleUnavailable = 0x02000000;

// Widget first list word.
inline constexpr std::uint32_t kListSkippedByPageSelection = 0x4;
inline constexpr std::uint32_t kListTestAvailableField = 0x4000;
inline constexpr std::uint32_t kListTestObjectFlag = 0x8000;
inline constexpr std::uint32_t kListTestObjectType = 0x10000;
inline constexpr std::uint32_t kListTestHeldElsewhere = 0x20000;
inline constexpr std::uint32_t kListNoWrap = 0x80000;

// Class behaviour flags.
inline constexpr std::uint32_t kClassFrozen = 0x8;
inline constexpr std::uint32_t kClassCancelCloses = 0x10;
inline constexpr std::uint32_t kClassSpecialKeyCloses = 0x20;
inline constexpr std::uint32_t kClassCancelStays = 0x80;
inline constexpr std::uint32_t kClassAutoReturn = 0x100;
inline constexpr std::uint32_t kClassNoWrap = 0x80000;

// Class render flags of the page tween.
inline constexpr std::uint32_t kTweenRunning = 0x8000;
inline constexpr std::uint32_t kTweenAdvancing = 0x10000;
inline constexpr std::uint32_t kTweenKeepX = 0x800000;
inline constexpr std::uint32_t kTweenKeepY = 0x1000000;
inline constexpr std::uint32_t kTweenEndMask = 0xFE7C7FFF;

// One item of a list at run time: the definition row's nine words, then what the screens
// change (the value and the display row's geometry, colour, layer and source points). The
// draw hook, static text and display byte stay in the constant display row.
struct Element {
    std::uint32_t id = 0;
    std::int32_t textIndex = -1;  // low half: text line (-1 none); high half: section (-1 the whole line)
    std::uint32_t textRoutine = 0;
    std::uint32_t fontKey = 0xFF;
    std::uint32_t activationHandler = 0;
    std::int32_t targetClass = -1;
    std::uint32_t stateFlags = kFirstWordBit;
    std::uint32_t styleFlags = kSecondWordBit;
    std::uint32_t thirdFlags = 0;
    // Object lists store the object number a row shows (-1 an empty row); screens may
    // store numbers of their own.
    std::int32_t value = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t layer = 0;
    std::int16_t highlightedSourceX = 0;
    std::int16_t highlightedSourceY = 0;
    std::int16_t normalSourceX = 0;
    std::int16_t normalSourceY = 0;
};

// One list of elements on a page.
struct Widget {
    std::uint32_t id = 0;
    std::int32_t elementCount = 0;
    std::int32_t selectedPosition = 0;  // within `elements`; -1 none
    std::uint32_t inputHandler = 0;     // 0: the engine's own selection movement
    std::uint32_t reserved = 0;
    std::vector<std::int32_t> elements;  // element indices
    std::uint32_t firstListWord = 0;
    std::uint32_t secondListWord = 0;
    std::int32_t itemCount = 0;  // objects an object list shows
};

// One page of a screen, with the offset and tween of its page slide.
struct Class {
    std::uint32_t id = 0;
    std::int32_t parent = -1;  // the page cancel returns to; -1 a root page
    std::uint32_t enterHandler = 0;
    std::uint32_t leaveHandler = 0;
    std::uint32_t updateHandler = 0;
    std::int32_t currentWidget = 0;  // position in `widgets` of the widget that takes input; -1 none
    std::vector<std::int32_t> widgets;  // widget indices, in drawing and input order
    std::uint32_t behaviourFlags = kFirstWordBit;
    std::uint32_t renderFlags = 0;
    std::uint32_t reserved = 0;
    std::int32_t displayRow = 0;  // row of the class display table; a derived page uses its base's
    std::int16_t pageX = 0;
    std::int16_t pageY = 0;
    std::int16_t tweenStartX = 0;
    std::int16_t tweenStartY = 0;
    std::int16_t tweenDistanceX = 0;
    std::int16_t tweenDistanceY = 0;
    float tweenDuration = 0.0f;
    float tweenElapsed = 0.0f;
};

}  // namespace velmora::game::ui
