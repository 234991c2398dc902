#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "game/ui/ui_system.h"

namespace velmora::game {

// The sneak screen: the player's own screen during play. Six tabs (identity, slider call,
// inventory, memory, options, leave) and four sub-pages (use-on, object preview, memory
// detail, map). Slot 9 opens it on the inventory (mode 0) with the options companion
// beside it; slot 7 opens the slider call alone (mode 1). The controller only sets element
// and widget state in the interface engine and answers the handlers the engine calls; the
// draw pass draws it. The tabs are in sneak.cpp, the inventory and its sub-pages in
// sneak_inventory.cpp.
class Sneak {
public:
    // The game as the sneak screen and the shop-like screens reach it, beyond the object
    // lists of the interface engine. Every operation has a body: the defaults do nothing or
    // answer the neutral reply and count the call by name, so a screen runs on a host that
    // provides nothing.
    class Host : public ui::Host {
    public:
        // A position of the selected list used: code 1 with the scene object number when
        // it was placed, 2 refused, 3 no list selected.
        virtual Reply useObjectFromList(int index);
        virtual Reply buyObject(int index);
        virtual Reply sellObject(int index);
        // A statistic of the player (4 the money); 0 when it has none.
        virtual int characterStat(int stat);
        virtual void addZoneToScene(int zone, int record);
        virtual void attachObjectToPlayer(int object);
        // Two positions of the selected list combined; `second` -1 tests the first alone.
        virtual bool combineObjects(int first, int second);
        virtual bool playerPosition(std::array<float, 3>& position);
        virtual bool destinationPosition(int destination, std::array<float, 3>& position);
        virtual std::string activeSceneBaseName();
        // A picture id of the scene's district map; 0 when there is none.
        virtual int loadSceneBackgroundImage(const std::string& name);
        virtual void freeSceneBackgroundImage(int image);
        virtual bool callSliderToPosition(const std::array<float, 3>& position);
        // The destination chosen for the slider; -1 none.
        virtual int sceneAreaTransitionId();
        virtual void setSceneAreaTransitionId(int id);
        virtual void clearActiveObjectSlot();
        virtual bool startCameraFollow();
        virtual void seatPlayerInSlider();
        virtual void enableCinematicScene();
        // Line `line` of the sneak screen's texts as the screens' message.
        virtual void message(int line);
        // Line `line` of the text named by the slot's screen asset as the screens' message.
        virtual void screenMessage(int slot, int line);
        virtual void playUiSound(int sound);
        // 0 nothing, 2 a model, 3 no list, 4 a text, 5 a picture.
        virtual int objectTypeCode(int index);
    };

    // Pages.
    static constexpr std::uint32_t kIdentityTab = 0x4DED80;
    static constexpr std::uint32_t kSliderTab = 0x4DEDE8;
    static constexpr std::uint32_t kInventoryTab = 0x4DEE50;
    static constexpr std::uint32_t kMemoryTab = 0x4DEF88;
    static constexpr std::uint32_t kOptionsTab = 0x4DF058;
    static constexpr std::uint32_t kLeaveTab = 0x4DF0C0;
    static constexpr std::uint32_t kUseOnPage = 0x4DEEB8;
    static constexpr std::uint32_t kMemoryDetailPage = 0x4DEFF0;
    static constexpr std::uint32_t kPreviewPage = 0x4DEF20;
    static constexpr std::uint32_t kMapPage = 0x4DF190;
    // Widgets.
    static constexpr std::uint32_t kTabBar = 0x4DE210;
    static constexpr std::uint32_t kObjectList = 0x4DE6F0;
    static constexpr std::uint32_t kInventoryActions = 0x4DE318;
    static constexpr std::uint32_t kInventoryExtras = 0x4DE420;
    static constexpr std::uint32_t kSliderActions = 0x4DEA08;
    static constexpr std::uint32_t kIdentitySubTabs = 0x4DE900;
    static constexpr std::uint32_t kLeaveQuestion = 0x4DEBA0;
    static constexpr std::uint32_t kPageFrame = 0x4DEC58;
    // Elements.
    static constexpr std::array<std::uint32_t, 6> kTabs = {0x4DDFB0, 0x4DDFF8, 0x4DE040, 0x4DE088, 0x4DE0D0, 0x4DE118};
    static constexpr std::uint32_t kFramePanel = 0x4DEC08;
    static constexpr std::uint32_t kCallHere = 0x4DE920;
    static constexpr std::uint32_t kChooseDestination = 0x4DE968;
    static constexpr std::uint32_t kTakeControls = 0x4DE9B0;
    static constexpr std::uint32_t kStatisticsPanel = 0x4DE810;
    static constexpr std::uint32_t kVitalsPanel = 0x4DE858;
    static constexpr std::uint32_t kMemoryText = 0x4DEA98;
    static constexpr std::uint32_t kCombineAction = 0x4DE278;
    static constexpr std::uint32_t kExamineAction = 0x4DE2C0;
    static constexpr std::uint32_t kPreviewElement = 0x4DE710;
    static constexpr std::uint32_t kMapPicture = 0x4DEC78;
    static constexpr std::uint32_t kMapOverlay = 0x4DECC0;

    // What the object list shows.
    static constexpr int kListInventory = 0;
    static constexpr int kListMemories = 2;
    static constexpr int kListDestinations = 4;
    // The district of a scene that names none.
    static constexpr int kNoDistrict = 255;

    // Messages and interface sounds.
    static constexpr int kMessageSliderCannotCome = 42;
    static constexpr int kMessageNoCombination = 35;
    static constexpr int kSoundPreviewOpen = 8;
    static constexpr int kSoundPreviewClose = 9;
    static constexpr int kSoundCombined = 12;
    static constexpr int kSoundUnusable = 13;

    Sneak(ui::System& system, Host& host);

    // Resolves the pages and widgets and binds the screen's handlers.
    void bindHandlers();
    // Mode 0: the sneak screen on the inventory (slot 9); mode 1: the slider call alone (slot 7).
    void initialize(ui::Instance& instance, int mode);
    void release(ui::Instance& instance);

    int currentWidget(int classIndex) const;
    // The value of the object list's selected row; -1 when no row is selected.
    int highlightedListObject();

    // The tabs (sneak.cpp).
    int enterSliderTab(ui::Instance& instance, int classIndex);
    int sliderTabInput(ui::Instance& instance, int classIndex);
    int sliderCallToPlayer(ui::Instance& instance);
    int identityTabInput(ui::Instance& instance, int classIndex);
    int identitySubTabInput(ui::Instance& instance, int widget);
    int enterMemoryTab(ui::Instance& instance, int classIndex);

    // The inventory and its sub-pages (sneak_inventory.cpp).
    int enterInventory(ui::Instance& instance, int classIndex);
    int confirmObject(ui::Instance& instance, int element);
    int enterUseOnPage();
    int leaveUseOnPage();
    int useHighlightedObject(ui::Instance& instance);
    int combineStart(ui::Instance& instance, int value);
    int previewObject(ui::Instance& instance, int value);
    int enterPreviewPage(ui::Instance& instance);
    int leavePreviewPage(ui::Instance& instance);
    int enterSceneBackground(ui::Instance& instance);
    int leaveSceneBackground();

    // Filled by the screen manager: focus the options companion, and hide or show it.
    std::function<void()> focusOptions;
    std::function<void(bool)> hideOptions;

    // What the object list shows: kListInventory, kListMemories or kListDestinations.
    int listMode = kListInventory;
    // The combine state: on while two objects are being picked, and the first of them.
    bool combining = false;
    int firstObject = -1;

    // Engine indices, -1 until bindHandlers resolves them.
    std::array<std::int32_t, 6> tabClasses{-1, -1, -1, -1, -1, -1};  // identity to leave
    std::int32_t useOnClass = -1;
    std::int32_t memoryDetailClass = -1;
    std::int32_t previewClass = -1;
    std::int32_t tabBar = -1;
    std::int32_t objectList = -1;
    std::int32_t inventoryActions = -1;
    std::int32_t inventoryExtras = -1;
    std::int32_t sliderActions = -1;
    std::int32_t identitySubTabs = -1;
    std::int32_t leaveQuestion = -1;
    std::int32_t pageFrame = -1;

private:
    // Flag words, each with its naming bit.
    static constexpr std::uint32_t kWidgetSkipped = 0x20000004;  // widget: skipped by page selection
    static constexpr std::uint32_t kStyleHidden = 0x40000001;
    static constexpr std::uint32_t kStateNotSelectable = 0x20000004;
    static constexpr std::uint32_t kStyleLit = 0x40000002;
    static constexpr std::uint32_t kStyleMarked = 0x40000008;
    static constexpr std::uint32_t kStyleListArrows = 0x40300000;

    ui::System& system_;
    Host& host_;

    int element(std::uint32_t id) const { return system_.elementAt(id); }
    int classIndex(std::uint32_t id) const { return system_.classAt(id); }
    void setCurrentWidget(int classIndex, int position);
    void setSelected(int widget, int position);
    int selectedPosition(int widget) const;
    void setSkipped(int widget, bool skipped);
    // The frame, and the list where the tab uses it, take the colour of tab `tab`.
    void paintTab(int tab, bool withList);
    void paintPanelBlack();
    bool listEmpty() const;
    void showPanel(int position);
    int toTabBar(ui::Instance& instance, int classIndex);
    int toActions(ui::Instance& instance, int classIndex);
    int activateDestination(ui::Instance& instance, int value);
    void closeInstance(ui::Instance& instance) { instance.state = ui::kInstanceClosing; }
};

}  // namespace velmora::game
