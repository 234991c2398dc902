#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "game/ui/ui_host.h"
#include "game/ui/ui_instance.h"
#include "game/ui/ui_records.h"
#include "game/ui/ui_tables.h"

namespace velmora::game::ui {

// The tables the engine builds its records from: the compiled-in ones for the game, small
// ones for tests.
struct TableSet {
    std::span<const ClassDef> classDefs;
    std::span<const std::int32_t> classWidgets;
    std::span<const WidgetDef> widgetDefs;
    std::span<const std::int32_t> widgetElements;
    std::span<const ElementDef> elementDefs;
    std::span<const ElementDisplay> elementDisplay;
    std::span<const DerivedClass> derivedClasses;

    static TableSet game();
};

// The interface engine: the runtime copies of every class, widget and element, the handlers
// bound to the tables' handler ids, and the hooks the screen manager fills. Screens are
// driven by calling handlers by id; an id nobody bound is counted and yields 0, so a screen
// whose handlers are not all written still runs. Main thread only.
//
// The element rows are written by hand, so a link between records may not resolve. Every
// operation resolves the class, widget and element indices it is given or reads from a
// record before touching the record: one that does not resolve is counted in
// badIndexCounts under the operation's name and the operation (or, in a loop over a list,
// that entry) does nothing. A widget's rows are the entries of its element list that its
// element count covers; a stale selected position outside them is treated as no row.
//
// Inferred, not specified: a selection walk that meets only skipped entries stops after
// 256 steps in all, the first included; page selection on a page without widgets does
// nothing; object-list navigation answers true whenever it goes on to the active object.
class System {
public:
    using Handler = std::function<int(Instance&, int)>;

    struct SlideCall {
        std::uint32_t classId = 0;
        std::int32_t direction = 0;
        float duration = 0.0f;
        std::uint32_t flags = 0;
    };

    static constexpr std::uint32_t kCloseHandler = 0x42A990;
    static constexpr std::uint32_t kMenuInputHandler = 0x42A9A0;

    // The vertical offset of scrolling texts; the menu input handler moves it by 8, the
    // session hands it to the draw pass as its scroll limit. The engine never reads it.
    std::int32_t scrollWord = 0;
    // The title override switch: while it is 1, the title lines of the sneak screen, the
    // shop and the multiplan show the active object's text instead of their own. The session
    // hands it to the object texts of every drawn screen. No screen sets it in the game's
    // own flow; it is 0 from construction (inferred, not specified).
    std::uint8_t titleOverride = 0;
    // When attached, every directional slide is logged here.
    std::vector<SlideCall>* slideLog = nullptr;
    Host defaultHost;
    Host* host = &defaultHost;
    std::function<void(int code, int milliseconds, Instance&)> delayHook;
    std::function<void(Instance&)> activateHook;  // at the end of activate
    std::function<void(Instance&)> updateHook;    // at the end of updateInstance
    std::function<void(int sound)> soundHook;     // called by the screen controllers only
    std::vector<Class> classes;
    std::vector<Widget> widgets;
    std::vector<Element> elements;
    std::map<std::uint32_t, Handler> handlers;
    // Calls to ids with no handler, by id; kept for diagnostics.
    std::map<std::uint32_t, std::uint32_t> missingHandlerCounts;
    // Indices that did not resolve, by the operation that met them; kept for diagnostics.
    // A fault met every step counts without allocating.
    std::map<std::string, std::uint32_t, std::less<>> badIndexCounts;

    System();
    explicit System(const TableSet& tables);
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Rebuilds every record from the tables, discarding all run-time changes; handlers and
    // the counts stay.
    void reset();
    void bind(std::uint32_t id, Handler handler);
    int call(std::uint32_t id, Instance& instance, int argument);
    // The first record with the id; -1 when none.
    int classAt(std::uint32_t id) const;
    int widgetAt(std::uint32_t id) const;
    int elementAt(std::uint32_t id) const;
    // The constant display row of an element; null when the tables have no row for it.
    const ElementDisplay* elementDisplay(int elementIndex) const;

    // Screen instances and page flow.
    int switchClass(Instance& instance, int classIndex);
    void activate(Instance& instance);
    void updateInstance(Instance& instance);
    int updateClassState(Instance& instance, int classIndex);
    int moveMenuElementSelection(Instance& instance, int widgetIndex, std::uint32_t previousBits,
                                 std::uint32_t nextBits);
    int handleMenuElementActivation(Instance& instance, int widgetIndex);
    bool moveMenuPageSelection(Instance& instance, int classIndex, std::uint32_t previousBits, std::uint32_t nextBits);

    // Flag words: the argument's naming bit picks the word.
    void setObjectRenderFlags(int element, std::uint32_t flags, bool on);
    void applyObjectFlagsToList(int widget, std::uint32_t flags, bool on);
    void setObjectSecondaryFlags(int widget, std::uint32_t flags, bool on);
    std::uint32_t getObjectSecondaryFlags(int widget, std::uint32_t flags);
    static void setRenderFlagBits(Class& page, std::uint32_t flags, bool on);
    static std::uint32_t getRenderFlagBits(const Class& page, std::uint32_t flags);

    // List geometry and colour.
    void setListX(int widget, std::int16_t x);
    void setListHeight(int widget, std::int16_t height);
    void distributeListY(int widget, std::int16_t start, std::int16_t step);
    void setListColor(int widget, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void setElementColor(int element, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void copyListColor(int widget, int element);

    // Object lists: 0 to 3 a list of the game, 4 the enabled objects, -1 the list selected before.
    void applyObjectListSelectionRender(int widget, int selected, int list);
    void applyObjectListElementRender(int widget, int first);
    bool handleObjectListNavigation(Instance& instance, int widget);
    int selectedElement(int widget);

    // Page slides.
    void startObjectMoveTween(int classIndex, std::int16_t x, std::int16_t y, float duration, std::uint32_t flags);
    void startDirectionalSlide(int classIndex, int direction, float duration, std::uint32_t flags);
    void stepPage(int classIndex, float stepTime);
    // The pages an instance shows: its current page, and its previous one while both are
    // shown as they slide past each other.
    void stepInstancePages(const Instance& instance, float stepTime);

private:
    // Resolve an index, counting it under `where` when it does not resolve.
    Class* classRecord(int index, const char* where);
    Widget* widgetRecord(int index, const char* where);
    Element* elementRecord(int index, const char* where);
    void countBadIndex(const char* where);
    // Entries of a widget's element list that exist and that its element count covers.
    static int rows(const Widget& widget);
    // The element at a position of a widget's element list; null (counted) when the
    // position or the element does not resolve.
    Element* rowElement(int widget, int position, const char* where);
    // The value of a row; -1 (an empty row) when the row does not resolve.
    std::int32_t rowValue(int widget, int position, const char* where);
    int menuInput(Instance& instance, int widget);

    TableSet tables_;
};

}  // namespace velmora::game::ui
