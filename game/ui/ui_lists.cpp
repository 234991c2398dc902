// Flag words of elements, widgets and classes, and the geometry and colour of whole lists.

#include <cstddef>

#include "game/ui/ui_system.h"

namespace velmora::game::ui {
namespace {

// The masks keep the stored naming bit of each word out of the applied bits.
constexpr std::uint32_t kFirstWordMask = 0xDFFFFFFF;
// 0x9FFFFFFF clears bits 29 and 30 (0x60000000), so a second-word argument applies only bits 0 to
// 28 and bit 31.
constexpr std::uint32_t kSecondWordMask = 0x9FFFFFFF;
// 0x5FFFFFFF clears bits 29 and 31 (0xA0000000) and keeps bit 30.
constexpr std::uint32_t kThirdWordMask = 0x5FFFFFFF;

void apply(std::uint32_t& word, std::uint32_t bits, bool on) {
    if (on) {
        word |= bits;
    } else {
        word &= ~bits;
    }
}

// The word of an element that the argument's naming bit selects, with the bits to apply;
// null for an argument without a naming bit.
std::uint32_t* elementWord(Element& e, std::uint32_t flags, std::uint32_t& bits) {
    // The tests run in this order, so an argument that carries both naming bits goes to the first
    // word.
    if ((flags & kFirstWordBit) != 0) {
        bits = flags & kFirstWordMask;
        return &e.stateFlags;
    }
    if ((flags & kSecondWordBit) != 0) {
        bits = flags & kSecondWordMask;
        return &e.styleFlags;
    }
    // This is reached only without either naming bit. Any value above 0x1FFFFFFF has one of bits
    // 29 to 31 set and selects the third word.
    if (flags > 0x1FFFFFFF) {
        bits = flags & kThirdWordMask;
        return &e.thirdFlags;
    }
    // An argument below 0x20000000 with no naming bit names no word, so the callers change and
    // read nothing.
    return nullptr;
}

// Makes the same choice as elementWord, but between two words of one record and with no third
// word. Record deduces as const for a const page, so getRenderFlagBits gets a read-only pointer.
template <typename Record>
auto* pairedWord(Record& first, Record& second, std::uint32_t flags, std::uint32_t& bits) {
    if ((flags & kFirstWordBit) != 0) {
        bits = flags & kFirstWordMask;
        return &first;
    }
    if ((flags & kSecondWordBit) != 0) {
        bits = flags & kSecondWordMask;
        return &second;
    }
    return static_cast<Record*>(nullptr);
}

}  // namespace

// Does nothing when the element does not resolve or when the argument names no word.
void System::setObjectRenderFlags(int element, std::uint32_t flags, bool on) {
    Element* e = elementRecord(element, "setObjectRenderFlags: element");
    if (e == nullptr) {
        return;
    }
    std::uint32_t bits = 0;
    if (std::uint32_t* word = elementWord(*e, flags, bits)) {
        apply(*word, bits, on);
    }
}

// Applies the flags to every row that rows() reports. Each row is resolved on its own, so a bad
// row index skips only that row.
void System::applyObjectFlagsToList(int widget, std::uint32_t flags, bool on) {
    const Widget* w = widgetRecord(widget, "applyObjectFlagsToList: widget");
    if (w == nullptr) {
        return;
    }
    for (int i = 0; i < rows(*w); ++i) {
        setObjectRenderFlags(w->elements[static_cast<std::size_t>(i)], flags, on);
    }
}

void System::setObjectSecondaryFlags(int widget, std::uint32_t flags, bool on) {
    Widget* w = widgetRecord(widget, "setObjectSecondaryFlags: widget");
    if (w == nullptr) {
        return;
    }
    std::uint32_t bits = 0;
    if (std::uint32_t* word = pairedWord(w->firstListWord, w->secondListWord, flags, bits)) {
        apply(*word, bits, on);
    }
}

// Returns only the requested bits that are set in the chosen word, and 0 without a widget or a
// naming bit. For example, a second-word argument asking for 0x4 against a word of 0x6 yields 0x4.
std::uint32_t System::getObjectSecondaryFlags(int widget, std::uint32_t flags) {
    Widget* w = widgetRecord(widget, "getObjectSecondaryFlags: widget");
    if (w == nullptr) {
        return 0;
    }
    std::uint32_t bits = 0;
    const std::uint32_t* word = pairedWord(w->firstListWord, w->secondListWord, flags, bits);
    return word != nullptr ? *word & bits : 0;
}

// For a class, the first naming bit selects behaviourFlags and the second selects renderFlags; any
// other argument changes nothing.
void System::setRenderFlagBits(Class& page, std::uint32_t flags, bool on) {
    std::uint32_t bits = 0;
    if (std::uint32_t* word = pairedWord(page.behaviourFlags, page.renderFlags, flags, bits)) {
        apply(*word, bits, on);
    }
}

std::uint32_t System::getRenderFlagBits(const Class& page, std::uint32_t flags) {
    std::uint32_t bits = 0;
    const std::uint32_t* word = pairedWord(page.behaviourFlags, page.renderFlags, flags, bits);
    return word != nullptr ? *word & bits : 0;
}

// An unresolved widget ends the loop at once; an unresolved row is skipped and the rest still get
// x.
void System::setListX(int widget, std::int16_t x) {
    const Widget* w = widgetRecord(widget, "setListX: widget");
    for (int i = 0; w != nullptr && i < rows(*w); ++i) {
        if (Element* e = elementRecord(w->elements[static_cast<std::size_t>(i)], "setListX: element")) {
            e->x = x;
        }
    }
}

void System::setListHeight(int widget, std::int16_t height) {
    const Widget* w = widgetRecord(widget, "setListHeight: widget");
    for (int i = 0; w != nullptr && i < rows(*w); ++i) {
        if (Element* e = elementRecord(w->elements[static_cast<std::size_t>(i)], "setListHeight: element")) {
            e->height = height;
        }
    }
}

// An unresolved row is skipped and keeps its y, while later rows still get start + i * step by
// their own position.
void System::distributeListY(int widget, std::int16_t start, std::int16_t step) {
    const Widget* w = widgetRecord(widget, "distributeListY: widget");
    for (int i = 0; w != nullptr && i < rows(*w); ++i) {
        if (Element* e = elementRecord(w->elements[static_cast<std::size_t>(i)], "distributeListY: element")) {
            // 16-bit arithmetic: a long list wraps rather than overflowing.
            const std::uint32_t y = static_cast<std::uint32_t>(start) +
                                    static_cast<std::uint32_t>(i) * static_cast<std::uint32_t>(step);
            // Row i gets start + i * step cut to 16 bits. For example, start 30000, step 1000, row
            // 3 gives 33000, stored as -32536; start 100, step -20, row 2 gives 60.
            e->y = static_cast<std::int16_t>(static_cast<std::uint16_t>(y));
        }
    }
}

// Writes all three channels to every row element that resolves.
void System::setListColor(int widget, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const Widget* w = widgetRecord(widget, "setListColor: widget");
    for (int i = 0; w != nullptr && i < rows(*w); ++i) {
        if (Element* e = elementRecord(w->elements[static_cast<std::size_t>(i)], "setListColor: element")) {
            e->red = red;
            e->green = green;
            e->blue = blue;
        }
    }
}

void System::setElementColor(int element, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    if (Element* e = elementRecord(element, "setElementColor: element")) {
        e->red = red;
        e->green = green;
        e->blue = blue;
    }
}

// Copies one element's colour onto every row of the widget; nothing changes when the source
// element does not resolve.
void System::copyListColor(int widget, int element) {
    const Element* source = elementRecord(element, "copyListColor: element");
    if (source != nullptr) {
        setListColor(widget, source->red, source->green, source->blue);
    }
}

}  // namespace velmora::game::ui
