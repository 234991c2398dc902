#pragma once

// The compiled-in tables of the interface: pages (classes), lists (widgets) and items
// (elements) of every 2D screen, how they link, their display rows, the screen assets and
// the sneak screen's map tables. The engine builds its runtime records from these once;
// the draw pass reads the display rows and tile maps while drawing.
//
// Links between the class, widget and element tables are by index (position), never by
// id; ids are opaque constants compared for equality. Each table lives in its own source
// file beside this header.

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora::game::ui {

inline constexpr std::int32_t kElementDefCount = 210;
inline constexpr std::int32_t kWidgetDefCount = 64;
inline constexpr std::int32_t kClassDefCount = 52;
inline constexpr std::int32_t kScreenAssetCount = 37;
inline constexpr std::int32_t kClassWidgetCount = 123;    // entries of kClassWidgets
inline constexpr std::int32_t kWidgetElementCount = 212;  // entries of kWidgetElements
inline constexpr std::int32_t kClassTileMapCount = 9;
inline constexpr std::int32_t kClassTileCount = 80;  // 10 x 8 tiles of 64 x 64 per map
inline constexpr std::int32_t kDerivedClassCount = 3;
inline constexpr std::int32_t kMapZoneCount = 4;
inline constexpr std::int32_t kMapPlaceCount = 15;

// The naming bits that every stored flag word keeps.
inline constexpr std::uint32_t kFirstWordBit = 0x20000000;   // element state, class behaviour, widget first list word
inline constexpr std::uint32_t kSecondWordBit = 0x40000000;  // element style, class render, widget second list word
inline constexpr std::uint32_t kThirdWordBit = 0x80000000;   // element third word

// Text routine that takes an element's text from the screen's numbered text resource.
inline constexpr std::uint32_t kNumberedTextRoutine = 0x476860;
// Background routine of the pages that show the animated cloud overlay.
inline constexpr std::uint32_t kCloudBackgroundRoutine = 0x476490;
// Font key of an element without text.
inline constexpr std::uint32_t kNoFont = 0xFF;

// One page of a screen: eleven 32-bit words.
struct ClassDef {
    std::uint32_t id = 0;
    std::int32_t parent = -1;          // class the cancel input returns to; -1 a root page
    std::uint32_t enterHandler = 0;    // 0 none
    std::uint32_t leaveHandler = 0;    // 0 none
    std::uint32_t updateHandler = 0;   // 0 none
    std::int32_t currentWidget = 0;    // position in the class's widget list
    std::int32_t widgetCount = 0;      // entries of the class's slice of kClassWidgets
    std::int32_t firstWidget = 0;      // start of that slice
    std::uint32_t behaviourFlags = 0;  // naming bit 0x20000000
    std::uint32_t renderFlags = 0;     // naming bit 0x40000000; 0 when none
    std::uint32_t reserved = 0;
};

// One list of elements on a page: nine 32-bit words.
struct WidgetDef {
    std::uint32_t id = 0;
    std::int32_t elementCount = 0;   // entries of the widget's slice of kWidgetElements
    std::int32_t selected = 0;       // position of the selected element; -1 none
    std::uint32_t inputHandler = 0;  // 0: the engine's own selection movement
    std::uint32_t reserved = 0;
    std::int32_t firstElement = 0;   // start of the slice
    std::uint32_t firstListWord = 0;   // naming bit 0x20000000; 0 when none
    std::uint32_t secondListWord = 0;  // naming bit 0x40000000
    std::int32_t itemCount = 0;
};

// One item: nine 32-bit words.
struct ElementDef {
    std::uint32_t id = 0;
    // Low 16 bits (signed): line of the screen's numbered text, -1 none. High 16 bits
    // (signed): section of that line, -1 the whole line.
    std::int32_t textIndex = 0;
    std::uint32_t textRoutine = 0;  // 0x476860 numbered text; other nonzero: a formatter key
    std::uint32_t fontKey = kNoFont;  // low byte: font letter, or 0xFF without text
    std::uint32_t activationHandler = 0;
    std::int32_t targetClass = -1;
    std::uint32_t stateFlags = 0;  // naming bit 0x20000000
    std::uint32_t styleFlags = 0;  // naming bit 0x40000000
    std::uint32_t thirdFlags = 0;  // naming bit 0x80000000; 0 when none
};

// The line number of a text index: its low half, signed.
constexpr std::int32_t textLine(std::int32_t textIndex) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(textIndex) & 0xFFFFu);
}
// The section of a text index: its high half, signed (-1 the whole line).
constexpr std::int32_t textSection(std::int32_t textIndex) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(textIndex) >> 16);
}

// How an element looks; constant at run time (the engine copies geometry, colour and
// source points into its runtime record and changes only those copies).
struct ElementDisplay {
    std::int16_t x = 0;  // on the 640 x 480 virtual screen
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t layer = 0;  // layer of the element's primitives in render::Ui2dList
    std::uint32_t drawHook = 0;  // 0 none
    const char* staticText = nullptr;  // NUL-terminated, or none
    std::uint8_t fontKey = 0;  // the same byte as the definition's font key
    std::uint8_t displayByte = 0;
    std::int16_t highlightedX = 0;  // source points in the screen bitmap
    std::int16_t highlightedY = 0;
    std::int16_t normalX = 0;
    std::int16_t normalY = 0;
};

// How a page's background is drawn.
struct ClassDisplay {
    std::int32_t reserved = 0;
    std::uint32_t backgroundRoutine = 0;  // 0x476490 the cloud overlay; 0 none
    std::int32_t tileMap = -1;            // index into kClassTiles; -1 no tiled background
};

// A page added to the game's own: a copy of the base class with its own id, enter
// handler and (when nonzero) parent.
struct DerivedClass {
    std::uint32_t id = 0;
    std::uint32_t baseId = 0;
    std::uint32_t enterHandler = 0;
    std::uint32_t parentId = 0;  // 0 keeps the base's parent
};

// Sound positions within a screen asset's twelve sounds.
enum ScreenSound : std::int32_t {
    kSoundValidate = 0,
    kSoundCancel = 1,
    kSoundMove = 2,
    kSoundSpecialKey = 3,
    kSoundOpen = 4,
    kSoundClose = 5,
    // 6 to 11 are the screen's own.
};

// Bit of a screen asset's draw options: keep drawing the previous page while a page slides.
inline constexpr std::uint32_t kKeepPreviousPageWhileSliding = 0x08000000;

// One screen slot: its bitmap, its short name (the name of its text) and its sounds.
struct ScreenAsset {
    std::int32_t slot = 0;
    const char* bitmap = nullptr;     // file name, or none
    const char* shortName = nullptr;  // or none
    std::uint32_t drawOptions = 0;
    std::array<std::int32_t, 12> sounds{};  // indices into kUiSoundNames; -1 none
};

// A district of the sneak screen's map view.
struct MapZone {
    std::int32_t number = 0;
    char name[32] = {};  // NUL-padded, upper case
    float xOrigin = 0.0f;  // world units; a negative extent turns the axis round
    float zOrigin = 0.0f;
    float xExtent = 0.0f;
    float zExtent = 0.0f;
};

// A named place of the map view, in one of five languages (row div 3: English, French,
// German, Italian, Spanish).
struct MapPlace {
    char name[32] = {};  // NUL-padded, Windows-1252 bytes
    float x = 0.0f;  // world position in inches
    float y = 0.0f;
    float z = 0.0f;
};

template <typename T, std::int32_t N>
using Table = std::array<T, static_cast<std::size_t>(N)>;

extern const Table<ClassDef, kClassDefCount> kClassDefs;
extern const Table<std::int32_t, kClassWidgetCount> kClassWidgets;
extern const Table<ClassDisplay, kClassDefCount> kClassDisplay;
extern const Table<Table<std::int8_t, kClassTileCount>, kClassTileMapCount> kClassTiles;
extern const Table<DerivedClass, kDerivedClassCount> kDerivedClasses;
extern const Table<WidgetDef, kWidgetDefCount> kWidgetDefs;
extern const Table<std::int32_t, kWidgetElementCount> kWidgetElements;
extern const Table<ElementDef, kElementDefCount> kElementDefs;
extern const Table<ElementDisplay, kElementDefCount> kElementDisplay;
extern const Table<ScreenAsset, kScreenAssetCount> kScreenAssets;
extern const Table<MapZone, kMapZoneCount> kMapZones;
extern const Table<MapPlace, kMapPlaceCount> kMapPlaces;

// The row of a screen slot code 0 to 36; null for any other code. Every reader goes
// through this.
const ScreenAsset* screenAsset(int slot);

}  // namespace velmora::game::ui
