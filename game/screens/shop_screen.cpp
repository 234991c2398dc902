/*
 * Runs the shop screen on the shared ui::System. The constructor resolves the screen's pages,
 * widgets and elements and binds the handler ids. initialize then prepares an instance for one
 * shop number. After that, the handlers buy, sell and examine through the sneak host, choosing by
 * mode(), the mode buttons' selected position. Every handler reads the indices stored by
 * bindHandlers, which the constructor runs before anything can call them.
 */
#include "game/screens/shop_screen.h"

#include <cstddef>

#include "game/ui/ui_draw.h"

namespace velmora::game {

namespace {

// List sources for applyObjectListSelectionRender: shop 0 lists the player's inventory (0), the
// other shops the list selected before the screen opened (-1).
constexpr int kInventory = 0;
constexpr int kSelectedList = -1;
// Host test of moveObjectBetweenLists: code 2 when the object cannot be sold.
constexpr int kSaleTest = 10;

// Flag arguments, each with the naming bit of the word it addresses.
constexpr std::uint32_t kHiddenStyle = ui::kSecondWordBit | ui::kStyleHidden;
constexpr std::uint32_t kNotSelectableState = ui::kFirstWordBit | ui::kStateNotSelectable;
// Shop 0 marks the objects without value and those that cannot be sold; the others mark
// what the player already carries.
constexpr std::uint32_t kSaleMarks = ui::kFirstWordBit | ui::kListTestAvailableField | ui::kListTestObjectFlag;
constexpr std::uint32_t kOwnedMarks = ui::kFirstWordBit | ui::kListTestHeldElsewhere;
// The rows: coloured quad, particles and always lit; no more-above or more-below arrows.
constexpr std::uint32_t kRowStyle =
    ui::kSecondWordBit | ui::kStyleColouredQuad | ui::kStyleParticles | ui::kStyleAlwaysHighlighted;
// Applied with false, so these arrows are cleared from every row.
constexpr std::uint32_t kArrowStyle = ui::kSecondWordBit | ui::kStyleMoreAbove | ui::kStyleMoreBelow;

}  // namespace

// Each bound lambda captures this, so the screen must outlive any call the system makes to these
// ids.
ShopScreen::ShopScreen(ui::System& system, Sneak::Host& host) : system_(system), host_(host) { bindHandlers(); }

void ShopScreen::bindHandlers() {
    shopClass = system_.classAt(kShopPage);
    confirmClass = system_.classAt(kConfirmPage);
    examineClass = system_.classAt(kExaminePage);
    buttons = system_.widgetAt(kModeButtons);
    list = system_.widgetAt(kObjectList);
    titles = system_.widgetAt(kTitleLines);
    buyButton = system_.elementAt(kBuyButton);
    sellButton = system_.elementAt(kSellButton);
    preview = system_.elementAt(kPreview);
    title = system_.elementAt(kTitle);

    system_.bind(kListInput, [this](ui::Instance& instance, int widget) {
        return system_.handleObjectListNavigation(instance, widget) ? 1 : 0;
    });
    system_.bind(kRowActivation, [this](ui::Instance& instance, int e) { return rowActivation(instance, e); });
    // All three mode buttons share one handler; it only moves the focus to the list, and the
    // action is later chosen by mode().
    for (const std::uint32_t id : {kBuyHandler, kSellHandler, kExamineHandler}) {
        system_.bind(id, [this](ui::Instance& instance, int) { return tabButton(instance); });
    }
    system_.bind(kConfirmSale, [this](ui::Instance& instance, int) {
        sellSelected(instance);
        return 0;
    });
    // Cancelling the confirmation returns to the shop page and sells nothing.
    system_.bind(kCancelSale, [this](ui::Instance& instance, int) {
        system_.switchClass(instance, shopClass);
        return 1;
    });
    system_.bind(kPageUpdate, [this](ui::Instance& instance, int c) { return screenInput(instance, c); });
}

// Checked lookup: a negative or out-of-range index, such as an unresolved -1, gives null.
ui::Element* ShopScreen::element(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= system_.elements.size()) return nullptr;
    return &system_.elements[static_cast<std::size_t>(index)];
}

void ShopScreen::setCurrentWidget(int classIndex, std::int32_t widgetPosition) {
    if (classIndex < 0 || static_cast<std::size_t>(classIndex) >= system_.classes.size()) return;
    system_.classes[static_cast<std::size_t>(classIndex)].currentWidget = widgetPosition;
}

std::int32_t ShopScreen::mode() const {
    if (buttons < 0 || static_cast<std::size_t>(buttons) >= system_.widgets.size()) return -1;
    return system_.widgets[static_cast<std::size_t>(buttons)].selectedPosition;
}

void ShopScreen::initialize(ui::Instance& instance) {
    const std::int32_t shop = instance.mode;
    setCurrentWidget(shopClass, 0);
    if (list >= 0) system_.widgets[static_cast<std::size_t>(list)].selectedPosition = 0;
    instance.currentClass = shopClass;
    // Shop numbers outside 0 to 9 leave the title's text as it was, since kShopTitleText has ten
    // entries.
    if (shop >= 0 && shop <= 9) {
        if (ui::Element* t = element(title)) t->textIndex = kShopTitleText[static_cast<std::size_t>(shop)];
    }
    const bool buyer = shop == 0;
    // Shop 0 opens in sell mode and the others in buy mode, matching the one button that stays
    // visible.
    if (buttons >= 0) system_.widgets[static_cast<std::size_t>(buttons)].selectedPosition = buyer ? kSell : kBuy;
    // Only one of buy and sell is offered: shop 0 buys from the player, the others sell.
    const int offered = buyer ? sellButton : buyButton;
    const int withheld = buyer ? buyButton : sellButton;
    // Both buttons are set each time because one ShopScreen serves every shop; without this the
    // previous shop's hidden button would stay hidden.
    system_.setObjectRenderFlags(withheld, kHiddenStyle, true);
    system_.setObjectRenderFlags(withheld, kNotSelectableState, true);
    system_.setObjectRenderFlags(offered, kHiddenStyle, false);
    system_.setObjectRenderFlags(offered, kNotSelectableState, false);
    system_.setObjectSecondaryFlags(list, kSaleMarks, buyer);
    system_.setObjectSecondaryFlags(list, kOwnedMarks, !buyer);
    system_.applyObjectListSelectionRender(list, 0, buyer ? kInventory : kSelectedList);
    // The list and the title lines take the colour of the offered button.
    system_.copyListColor(list, offered);
    system_.copyListColor(titles, offered);
    system_.applyObjectFlagsToList(list, kRowStyle, true);
    system_.applyObjectFlagsToList(list, kArrowStyle, false);
    // Activated last, after every flag and colour has been applied.
    system_.activate(instance);
}

int ShopScreen::tabButton(ui::Instance& instance) {
    // The focus moves to the list only on the shop page and only when the list has items;
    // otherwise it stays where it is.
    if (instance.currentClass != shopClass || list < 0) return 0;
    if (system_.widgets[static_cast<std::size_t>(list)].itemCount <= 0) return 0;
    setCurrentWidget(shopClass, 1);
    return 1;
}

int ShopScreen::screenInput(ui::Instance& instance, int classIndex) {
    if (classIndex < 0 || static_cast<std::size_t>(classIndex) >= system_.classes.size()) return 0;
    // With the focus on the exit button, left and right leave it there.
    if (system_.classes[static_cast<std::size_t>(classIndex)].currentWidget != 0 || mode() != kExit) {
        return system_.moveMenuPageSelection(instance, classIndex, ui::kInputLeft, ui::kInputRight) ? 1 : 0;
    }
    return 0;
}

int ShopScreen::rowActivation(ui::Instance& instance, int e) {
    const ui::Element* row = element(e);
    const std::int32_t v = row != nullptr ? row->value : -1;
    const std::int32_t m = mode();
    // In sell mode any row opens the confirmation, even one without an object; sellSelected then
    // refuses that case.
    if (m == kSell) {
        system_.switchClass(instance, confirmClass);
        return 1;
    }
    if (m == kBuy && v != -1) {
        // Code 2 means the object cannot be bought (already carried), so it is refused before any
        // purchase is tried.
        if (host_.isObjectInList(v).code == 2) {
            host_.playUiSound(kRefusedSound);
            return 0;
        }
        const ui::Host::Reply bought = host_.buyObject(v);
        if (bought.code == 2) {
            // The refusal message comes from comparing money with price: money 40 and price 50
            // gives the no-money line, money 60 the inventory-full line.
            host_.message(host_.characterStat(kMoneyStat) < host_.objectField(v).value ? kNoMoneyMessage
                                                                                       : kInventoryFullMessage);
            host_.playUiSound(kRefusedSound);
        } else if (bought.code == 1) {
            // Re-renders the list from the selected list after a successful purchase.
            system_.applyObjectListSelectionRender(list, -1, kSelectedList);
            host_.message(kBoughtMessage);
            host_.playUiSound(kBoughtSound);
        }
        return 0;
    }
    if (m == kExamine && v != -1) {
        system_.switchClass(instance, examineClass);
        // The preview element's value is set to the row's object after switching to the examine
        // page.
        if (ui::Element* p = element(preview)) p->value = v;
    }
    return 0;
}

int ShopScreen::sellSelected(ui::Instance& instance) {
    const ui::Element* row = element(system_.selectedElement(list));
    const std::int32_t v = row != nullptr ? row->value : -1;
    // Without an object under the selection nothing is sold, and the player is told so.
    bool sold = false;
    if (v != -1) {
        // Short-circuit order: the sale test comes first, then a value of at least 1, and only
        // then sellObject, so an object worth 0 is never sold.
        sold = host_.moveObjectBetweenLists(v, kSaleTest).code != 2 && host_.objectField(v).value >= 1 &&
               host_.sellObject(v).code == 1;
    }
    if (!sold) {
        host_.message(kSaleRefusedMessage);
    } else {
        system_.applyObjectListSelectionRender(list, -1, kSelectedList);
        // Selling the last row leaves nothing to focus, so the focus returns to the mode buttons.
        if (system_.widgets[static_cast<std::size_t>(list)].itemCount == 0) setCurrentWidget(shopClass, 0);
        host_.playUiSound(kSoldSound);
    }
    // Whatever the outcome, the confirmation page is left for the shop page.
    system_.switchClass(instance, shopClass);
    return 0;
}

bool ShopScreen::objectAvailable(int position) {
    // Position -1 counts as neither available nor tradable; the sale test below reads code 2 the
    // same way.
    return position != -1 && host_.isObjectInList(position).code != 2;
}

bool ShopScreen::objectTradable(int position) {
    return position != -1 && host_.moveObjectBetweenLists(position, kSaleTest).code != 2;
}

}  // namespace velmora::game
