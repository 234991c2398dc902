/*
 * Prepares the sneak screen and runs its tabs on the shared ui::System. bindHandlers resolves page
 * classes, widgets and elements once and binds each handler id to a lambda. initialize prepares an
 * instance in mode 1, the slider call alone on the slider tab, or mode 0, the full screen on the
 * inventory tab with the cinematic scenes loaded, and release undoes what mode 0 loaded. The
 * slider, inventory and memory tabs share one object list widget; each tab's entry handler resets
 * its row count, list mode, render source and colour. The options tab works through the
 * hideOptions and focusOptions callbacks, each called only when set.
 */
#include "game/screens/sneak.h"

#include "game/ui/ui_draw.h"

// The sneak screen's opening and its tabs: identity, slider call, memory, options and leave.
// The inventory tab is in sneak_inventory.cpp.

namespace velmora::game {

namespace {

constexpr std::uint32_t kStyleMemoryText = 0x40400080;
// The detail pages hold input back as the default menu input does; their end makes every
// input bit fire on press edges again.
constexpr std::uint32_t kRestoredInputMask = ui::kInputEdgeMask;

// The object list's rows are spread from y 95 in steps of 30, so row n sits at 95 + 30n; the ninth
// row (n = 8) lands at 335.
constexpr int kRowsFirstY = 95;
constexpr int kRowsStep = 30;
// The shared list shows nine rows on the slider tab and five on the memory tab.
constexpr int kListRows = 9;
constexpr int kMemoryRows = 5;

// Positions of widgets in their pages.
constexpr int kTabBarPosition = 0;
// On the slider page the tab bar, actions and list are at positions 0, 1 and 2, the inventory
// page's list is at 3, and the leave page's question is at 1.
constexpr int kSliderActionsPosition = 1;
constexpr int kSliderListPosition = 2;
constexpr int kInventoryListPosition = 3;
constexpr int kQuestionPosition = 1;

// Tab numbers index tabClasses and kTabs; the inventory tab is 2, written as a literal in
// initialize.
constexpr int kIdentity = 0;
constexpr int kSlider = 1;
constexpr int kMemory = 3;
constexpr int kOptions = 4;
constexpr int kLeave = 5;

}  // namespace

// Every bound lambda captures this, so the Sneak must outlive any call the system makes to its
// ids.
Sneak::Sneak(ui::System& system, Host& host) : system_(system), host_(host) { bindHandlers(); }

void Sneak::bindHandlers() {
    // tabClasses follows kTabPages' order, and the options entry is left at -1.
    for (std::size_t tab = 0; tab < tabClasses.size(); ++tab) {
        static constexpr std::array<std::uint32_t, 6> kTabPages = {kIdentityTab, kSliderTab, kInventoryTab,
                                                                   kMemoryTab,   kOptionsTab, kLeaveTab};
        // The options tab is reached through the tab bar only; the controller never names it.
        tabClasses[tab] = tab == kOptions ? -1 : classIndex(kTabPages[tab]);
    }
    useOnClass = classIndex(kUseOnPage);
    memoryDetailClass = classIndex(kMemoryDetailPage);
    previewClass = classIndex(kPreviewPage);
    tabBar = system_.widgetAt(kTabBar);
    objectList = system_.widgetAt(kObjectList);
    inventoryActions = system_.widgetAt(kInventoryActions);
    inventoryExtras = system_.widgetAt(kInventoryExtras);
    sliderActions = system_.widgetAt(kSliderActions);
    identitySubTabs = system_.widgetAt(kIdentitySubTabs);
    leaveQuestion = system_.widgetAt(kLeaveQuestion);
    pageFrame = system_.widgetAt(kPageFrame);

    using I = ui::Instance;
    // Wraps system_.bind so each registration below is one call.
    auto bind = [this](std::uint32_t id, ui::System::Handler handler) { system_.bind(id, std::move(handler)); };
    bind(0x42A710, [this](I& i, int c) { return system_.moveMenuPageSelection(i, c, ui::kInputLeft, ui::kInputRight) ? 1 : 0; });
    bind(0x42A930, [this](I& i, int w) { return system_.moveMenuElementSelection(i, w, ui::kInputLeft, ui::kInputRight); });
    bind(0x49C050, [this](I& i, int w) { return system_.handleObjectListNavigation(i, w) ? 1 : 0; });
    // Identity tab.
    bind(0x49C100, [this](I&, int) {
        setSelected(identitySubTabs, 0);
        showPanel(0);
        paintTab(kIdentity, false);
        return 0;
    });
    bind(0x49C160, [this](I& i, int w) { return identitySubTabInput(i, w); });
    bind(0x49C1D0, [this](I& i, int c) { return identityTabInput(i, c); });
    // Slider tab.
    bind(0x49D170, [this](I& i, int c) { return enterSliderTab(i, c); });
    bind(0x49D320, [this](I& i, int) {
        // Only in slider-call mode does cancel or the special input seat the player in the slider.
        if (i.mode == 1 && (i.input & (ui::kInputCancel | ui::kInputSpecial)) != 0) host_.seatPlayerInSlider();
        return 0;
    });
    bind(0x49D4D0, [this](I& i, int c) { return sliderTabInput(i, c); });
    bind(0x49D400, [this](I& i, int) { return sliderCallToPlayer(i); });
    bind(0x49D480, [this](I& i, int) {
        setCurrentWidget(i.currentClass, kSliderListPosition);
        return 1;
    });
    bind(0x49D4A0, [this](I& i, int) {
        // The screen closes only when the camera follow actually starts.
        if (host_.startCameraFollow()) closeInstance(i);
        return 0;
    });
    // Inventory tab and its sub-pages.
    bind(0x49B710, [this](I& i, int c) { return enterInventory(i, c); });
    bind(0x49B800, [](I&, int) { return 0; });
    bind(0x49BC60, [this](I& i, int e) { return confirmObject(i, e); });
    bind(0x49BEA0, [this](I& i, int) { return useHighlightedObject(i); });
    bind(0x49BF30, [this](I& i, int) { return combineStart(i, highlightedListObject()); });
    bind(0x49BFF0, [this](I& i, int) { return previewObject(i, highlightedListObject()); });
    bind(0x49BC30, [](I&, int) { return 1; });
    bind(0x49BC40, [this](I& i, int) {
        // The map page's class is looked up on each use rather than stored.
        system_.switchClass(i, classIndex(kMapPage));
        return 1;
    });
    bind(0x49D9E0, [this](I& i, int) { return enterSceneBackground(i); });
    bind(0x49DB80, [this](I&, int) { return leaveSceneBackground(); });
    bind(0x49B810, [this](I&, int) { return enterUseOnPage(); });
    bind(0x49B8A0, [this](I&, int) { return leaveUseOnPage(); });
    bind(0x49B950, [this](I& i, int) { return enterPreviewPage(i); });
    bind(0x49B9E0, [this](I& i, int) { return leavePreviewPage(i); });
    // Memory tab.
    bind(0x49D750, [this](I& i, int c) { return enterMemoryTab(i, c); });
    bind(0x49D860, [](I&, int) { return 0; });
    bind(0x49D8B0, [this](I& i, int c) {
        // Leaving the list hides the memory text before the page selection moves.
        if (currentWidget(c) != objectList) system_.setObjectRenderFlags(element(kMemoryText), kStyleHidden, true);
        return system_.moveMenuPageSelection(i, c, ui::kInputLeft, ui::kInputRight) ? 1 : 0;
    });
    bind(0x49D870, [this](I&, int) {
        // Entering a memory's detail resets the scroll and sets the detail text style; the
        // matching leave handler clears that style again.
        system_.scrollWord = 0;
        system_.setObjectRenderFlags(element(kMemoryText), kStyleMemoryText, true);
        return 0;
    });
    bind(0x49D890, [this](I&, int) {
        system_.setObjectRenderFlags(element(kMemoryText), kStyleMemoryText, false);
        host_.setInputButtonMask(kRestoredInputMask);
        return 0;
    });
    // Options tab: the options companion beside the sneak instance.
    bind(0x49D8F0, [this](I&, int) {
        // The options companion is shown on entry and hidden on leaving, and only if the callback
        // is set.
        if (hideOptions) hideOptions(false);
        paintTab(kOptions, false);
        paintPanelBlack();
        return 0;
    });
    bind(0x49D940, [this](I&, int) {
        if (hideOptions) hideOptions(true);
        return 0;
    });
    bind(0x49D960, [this](I& i, int) {
        // Only left or right hands the focus to the options companion; other input is left to the
        // page.
        if ((i.input & (ui::kInputLeft | ui::kInputRight)) == 0) return 0;
        if (focusOptions) focusOptions();
        return 1;
    });
    // Leave tab.
    bind(0x49D980, [this](I&, int c) {
        // Entering the leave tab hides the question and puts the focus on the tab bar.
        system_.applyObjectFlagsToList(leaveQuestion, kStyleHidden, true);
        paintTab(kLeave, false);
        paintPanelBlack();
        setSelected(leaveQuestion, 0);
        setCurrentWidget(c, kTabBarPosition);
        return 0;
    });
    bind(0x49DBF0, [this](I& i, int) {
        // Showing the question selects its position 1 and moves the focus there.
        system_.applyObjectFlagsToList(leaveQuestion, kStyleHidden, false);
        setSelected(leaveQuestion, 1);
        setCurrentWidget(i.currentClass, kQuestionPosition);
        return 1;
    });
    bind(0x49DBA0, [this](I& i, int) {
        // The cinematic scene is enabled before the instance closes.
        host_.enableCinematicScene();
        closeInstance(i);
        return 1;
    });
    bind(0x49DBC0, [this](I& i, int) {
        // Backing out of the question returns the focus to the tab bar and hides the question
        // again.
        setCurrentWidget(i.currentClass, kTabBarPosition);
        system_.applyObjectFlagsToList(leaveQuestion, kStyleHidden, true);
        return 1;
    });
}

void Sneak::initialize(ui::Instance& instance, int mode) {
    instance.mode = mode;
    system_.setObjectSecondaryFlags(tabBar, ui::kListHidden, false);
    // Mode 1 opens the slider tab with the focus on its actions and the tab bar skipped; any other
    // mode opens the inventory tab on its list.
    if (mode == 1) {
        // The slider call alone: the tab bar shows but cannot take the focus.
        setSkipped(tabBar, true);
        instance.currentClass = tabClasses[kSlider];
        setCurrentWidget(instance.currentClass, kSliderActionsPosition);
        setSelected(tabBar, 1);
        setSelected(sliderActions, 1);
    } else {
        setSkipped(tabBar, false);
        instance.currentClass = tabClasses[2];
        setCurrentWidget(instance.currentClass, kInventoryListPosition);
        setSelected(objectList, 0);
        // The first row's value is reset to 0 before the list is filled.
        if (objectList >= 0 && !system_.widgets[static_cast<std::size_t>(objectList)].elements.empty()) {
            const int first = system_.widgets[static_cast<std::size_t>(objectList)].elements.front();
            if (first >= 0 && static_cast<std::size_t>(first) < system_.elements.size()) {
                system_.elements[static_cast<std::size_t>(first)].value = 0;
            }
        }
        setSelected(tabBar, 2);
        // Presets the slider page's focus on the tab bar for when that tab is entered later.
        setCurrentWidget(tabClasses[kSlider], kTabBarPosition);
        combining = false;
        firstObject = -1;
        host_.loadCinematicScenes();
        // -1 means no destination is pending, which sliderTabInput checks first.
        host_.setSceneAreaTransitionId(-1);
    }
    // Both modes lay out the list rows and clear the marks on them.
    system_.distributeListY(objectList, kRowsFirstY, kRowsStep);
    system_.applyObjectFlagsToList(objectList, kStyleMarked, false);
    system_.activate(instance);
}

void Sneak::release(ui::Instance& instance) {
    // Cinematic scenes are loaded only in mode 0, so only that mode releases them; the active
    // object slot is cleared in both.
    if (instance.mode == 0) host_.releaseCinematicScenes();
    host_.clearActiveObjectSlot();
}

// ---- Helpers ------------------------------------------------------------------------------------

int Sneak::currentWidget(int c) const {
    // Maps the page's current position to a widget index, giving -1 when the class or the position
    // is out of range.
    if (c < 0 || static_cast<std::size_t>(c) >= system_.classes.size()) return -1;
    const ui::Class& page = system_.classes[static_cast<std::size_t>(c)];
    if (page.currentWidget < 0 || static_cast<std::size_t>(page.currentWidget) >= page.widgets.size()) return -1;
    return page.widgets[static_cast<std::size_t>(page.currentWidget)];
}

int Sneak::highlightedListObject() {
    // The value of the list's selected element (its object or entry), or -1 when nothing valid is
    // selected.
    const int e = system_.selectedElement(objectList);
    if (e < 0 || static_cast<std::size_t>(e) >= system_.elements.size()) return -1;
    return system_.elements[static_cast<std::size_t>(e)].value;
}

void Sneak::setCurrentWidget(int c, int position) {
    if (c >= 0 && static_cast<std::size_t>(c) < system_.classes.size()) {
        system_.classes[static_cast<std::size_t>(c)].currentWidget = position;
    }
}

void Sneak::setSelected(int widget, int position) {
    if (widget >= 0 && static_cast<std::size_t>(widget) < system_.widgets.size()) {
        system_.widgets[static_cast<std::size_t>(widget)].selectedPosition = position;
    }
}

int Sneak::selectedPosition(int widget) const {
    if (widget < 0 || static_cast<std::size_t>(widget) >= system_.widgets.size()) return -1;
    return system_.widgets[static_cast<std::size_t>(widget)].selectedPosition;
}

void Sneak::setSkipped(int widget, bool skipped) { system_.setObjectSecondaryFlags(widget, kWidgetSkipped, skipped); }

void Sneak::paintTab(int tab, bool withList) {
    // Copies the tab element's colour to the page frame, and with withList to the shared list too.
    const int source = element(kTabs[static_cast<std::size_t>(tab)]);
    system_.copyListColor(pageFrame, source);
    if (withList) system_.copyListColor(objectList, source);
}

void Sneak::paintPanelBlack() { system_.setElementColor(element(kFramePanel), 0, 0, 0); }

bool Sneak::listEmpty() const {
    // A missing list widget counts as empty.
    return objectList < 0 || static_cast<std::size_t>(objectList) >= system_.widgets.size() ||
           system_.widgets[static_cast<std::size_t>(objectList)].itemCount <= 0;
}

void Sneak::showPanel(int position) {
    // Position 0 shows statistics and hides vitals; any other position does the opposite.
    system_.setObjectRenderFlags(element(kStatisticsPanel), kStyleHidden, position != 0);
    system_.setObjectRenderFlags(element(kVitalsPanel), kStyleHidden, position == 0);
}

// ---- Identity tab -------------------------------------------------------------------------------

int Sneak::identitySubTabInput(ui::Instance& instance, int widget) {
    // The panel follows only sub-tabs 0 and 1, and only when the element selection actually moved.
    if (system_.moveMenuElementSelection(instance, widget, ui::kInputLeft, ui::kInputRight) != 1) return 0;
    const int position = selectedPosition(widget);
    if (position == 0 || position == 1) showPanel(position);
    return 1;
}

int Sneak::identityTabInput(ui::Instance& instance, int c) {
    // Read before the page selection moves, so the sub-tab in use can be compared afterwards.
    const int before = selectedPosition(identitySubTabs);
    const bool left = (instance.input & ui::kInputLeft) != 0;
    const bool right = (instance.input & ui::kInputRight) != 0;
    if (currentWidget(c) == identitySubTabs) {
        // Only moving out past either end leaves the sub-tabs; inside them the sub-tab
        // input moves the selection.
        if ((left && before == 0) || (right && before == 1)) {
            return system_.moveMenuPageSelection(instance, c, ui::kInputLeft, ui::kInputRight) ? 1 : 0;
        }
        return 0;
    }
    if (!system_.moveMenuPageSelection(instance, c, ui::kInputLeft, ui::kInputRight)) return 0;
    if (currentWidget(c) == identitySubTabs) {
        // Coming in with left lands on sub-tab 1 and with right on sub-tab 0. For example, with
        // sub-tab 0 selected, pressing left from the right of the sub-tabs selects 1 and shows the
        // vitals.
        const int after = left ? 1 : (right ? 0 : before);
        if (after != before) {
            setSelected(identitySubTabs, after);
            showPanel(after);
        }
    }
    return 1;
}

// ---- Slider tab ----------------------------------------------------------------------------------

int Sneak::enterSliderTab(ui::Instance& instance, int c) {
    // In slider-call mode the call-here action is hidden and disabled and the other two are shown;
    // mode 0 reverses this.
    const bool callOnly = instance.mode == 1;
    setSelected(sliderActions, callOnly ? 1 : 0);
    const int callHere = element(kCallHere);
    system_.setObjectRenderFlags(callHere, kStyleHidden, callOnly);
    system_.setObjectRenderFlags(callHere, kStateNotSelectable, callOnly);
    for (const std::uint32_t id : {kChooseDestination, kTakeControls}) {
        system_.setObjectRenderFlags(element(id), kStyleHidden, !callOnly);
        system_.setObjectRenderFlags(element(id), kStateNotSelectable, !callOnly);
    }
    setSkipped(objectList, false);
    if (objectList >= 0) system_.widgets[static_cast<std::size_t>(objectList)].elementCount = kListRows;
    listMode = kListDestinations;
    system_.applyObjectListSelectionRender(objectList, 0, kListDestinations);
    system_.applyObjectFlagsToList(objectList, kStyleListArrows, false);
    paintTab(kSlider, true);
    // An empty list cannot keep the focus, so it falls back to the tab bar.
    if (currentWidget(c) == objectList && listEmpty()) setCurrentWidget(c, kTabBarPosition);
    return 0;
}

int Sneak::sliderCallToPlayer(ui::Instance& instance) {
    std::array<float, 3> position{};
    // Without a known player position nothing happens and the screen stays open.
    if (!host_.playerPosition(position)) return 0;
    if (host_.callSliderToPosition(position)) {
        closeInstance(instance);
    } else {
        host_.message(kMessageSliderCannotCome);
    }
    return 0;
}

int Sneak::toTabBar(ui::Instance&, int c) {
    // The tab bar cannot be reached while page selection skips it.
    if (tabBar < 0 || (system_.widgets[static_cast<std::size_t>(tabBar)].firstListWord & ui::kListSkippedByPageSelection) != 0) {
        return 0;
    }
    setCurrentWidget(c, kTabBarPosition);
    return 1;
}

int Sneak::toActions(ui::Instance&, int c) {
    if (sliderActions < 0 ||
        (system_.widgets[static_cast<std::size_t>(sliderActions)].firstListWord & ui::kListSkippedByPageSelection) != 0) {
        return 0;
    }
    setCurrentWidget(c, kSliderActionsPosition);
    return 1;
}

int Sneak::sliderTabInput(ui::Instance& instance, int c) {
    // A pending destination is handled before any input and always returns 0.
    const int pending = host_.sceneAreaTransitionId();
    if (pending != -1) {
        // A destination chosen in mode 0 while the slider came to the player.
        std::array<float, 3> position{};
        if (!host_.destinationPosition(pending, position)) return 0;
        if (host_.callSliderToPosition(position)) {
            closeInstance(instance);
        } else {
            host_.message(kMessageSliderCannotCome);
        }
        return 0;
    }
    const std::uint32_t input = instance.input;
    const bool up = (input & ui::kInputUp) != 0;
    const bool down = (input & ui::kInputDown) != 0;
    const bool sideways = (input & (ui::kInputLeft | ui::kInputRight)) != 0;
    const int w = c >= 0 && static_cast<std::size_t>(c) < system_.classes.size()
                      ? system_.classes[static_cast<std::size_t>(c)].currentWidget
                      : -1;
    if (w == kSliderListPosition) {
        const int value = highlightedListObject();
        const int items = listEmpty() ? 0 : system_.widgets[static_cast<std::size_t>(objectList)].itemCount;
        // The edges are checked by the highlighted row's value: with 4 items, value 3 plus down,
        // or value 0 plus up, moves the focus to the actions.
        if ((up && value == 0) || (down && value == items - 1)) return toActions(instance, c);
        if (sideways) return toTabBar(instance, c);
        return 0;
    }
    if (w == kSliderActionsPosition) {
        // The first and last actions that can be selected.
        int first = -1;
        int last = -1;
        if (sliderActions >= 0) {
            const ui::Widget& actions = system_.widgets[static_cast<std::size_t>(sliderActions)];
            // Finds the first and last actions not marked unselectable, within elementCount.
            for (int p = 0; p < actions.elementCount && static_cast<std::size_t>(p) < actions.elements.size(); ++p) {
                const int e = actions.elements[static_cast<std::size_t>(p)];
                if (e < 0 || static_cast<std::size_t>(e) >= system_.elements.size()) continue;
                if ((system_.elements[static_cast<std::size_t>(e)].stateFlags & ui::kStateNotSelectable) != 0) continue;
                if (first < 0) first = p;
                last = p;
            }
        }
        const int at = selectedPosition(sliderActions);
        const bool left = (input & ui::kInputLeft) != 0;
        const bool right = (input & ui::kInputRight) != 0;
        // Moving left past the first selectable action or right past the last goes to the tab bar.
        if ((left && at == first) || (right && at == last)) return toTabBar(instance, c);
        if ((up || down) && objectList >= 0 &&
            (system_.widgets[static_cast<std::size_t>(objectList)].firstListWord & ui::kListSkippedByPageSelection) == 0) {
            setCurrentWidget(c, kSliderListPosition);
            const ui::Widget& list = system_.widgets[static_cast<std::size_t>(objectList)];
            int pick = -1;
            // Entering the list from the actions, down picks its first selectable row and up its
            // last.
            for (int p = 0; p < list.elementCount && static_cast<std::size_t>(p) < list.elements.size(); ++p) {
                const int e = list.elements[static_cast<std::size_t>(p)];
                if (e < 0 || static_cast<std::size_t>(e) >= system_.elements.size()) continue;
                if ((system_.elements[static_cast<std::size_t>(e)].stateFlags & ui::kStateNotSelectable) != 0) continue;
                if (down && pick < 0) pick = p;
                if (up) pick = p;
            }
            if (pick >= 0) setSelected(objectList, pick);
            return 1;
        }
        return 0;
    }
    // From the tab bar, left or right moves to the actions.
    if (w == kTabBarPosition && sideways) return toActions(instance, c);
    return 0;
}

int Sneak::activateDestination(ui::Instance& instance, int value) {
    if (value == -1) return 0;
    std::array<float, 3> target{};
    // Mode 1 sends the slider to the chosen destination; other modes send it to the player's
    // position.
    const bool known = instance.mode == 1 ? host_.destinationPosition(value, target) : host_.playerPosition(target);
    if (!known) return 0;
    if (host_.callSliderToPosition(target)) {
        // On success the value becomes the pending transition before the screen closes.
        host_.setSceneAreaTransitionId(value);
        closeInstance(instance);
    } else {
        host_.message(kMessageSliderCannotCome);
    }
    return 0;
}

// ---- Memory tab -----------------------------------------------------------------------------------

int Sneak::enterMemoryTab(ui::Instance& instance, int c) {
    // Back from a memory's detail, the focus stays on the list.
    if (instance.previousClass != memoryDetailClass) setCurrentWidget(c, kTabBarPosition);
    // Five rows here, replacing the slider tab's nine on the shared list.
    if (objectList >= 0) system_.widgets[static_cast<std::size_t>(objectList)].elementCount = kMemoryRows;
    listMode = kListMemories;
    system_.applyObjectListSelectionRender(objectList, 0, kListMemories);
    system_.applyObjectFlagsToList(objectList, kStyleListArrows, false);
    // An empty list cannot keep the focus, so it falls back to the tab bar.
    if (currentWidget(c) == objectList && listEmpty()) setCurrentWidget(c, kTabBarPosition);
    // The memory text stays hidden until a memory's detail is opened.
    system_.setObjectRenderFlags(element(kMemoryText), kStyleHidden, true);
    paintTab(kMemory, true);
    paintPanelBlack();
    return 0;
}

}  // namespace velmora::game
