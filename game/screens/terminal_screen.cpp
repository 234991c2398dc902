/*
 * Runs the terminal screen. The constructor resolves the page classes, keypad widget, text and key
 * elements, then binds five handler codes. initialize finds the slot's row in kModes, prepares key
 * values and texts, arms any hold-off and activates the keypad. moveSelection walks a 3×3 grid
 * (0–8), a key below it (9) and exit (10), copying the position into the text's section.
 * entryAction acts by mode, writing result_ (a reference shared with the owner) and arming close
 * delays; release derives a slot-5 result from the choice flags.
 */
#include "game/screens/terminal_screen.h"

#include <cstddef>

#include "game/ui/ui_draw.h"

namespace velmora::game {

namespace {

// Delay hook codes: 5 arms the close delay, 6 the input hold-off.
constexpr int kCloseDelay = 5;
constexpr int kHoldOff = 6;
// The value a mode-1 key shows once it has been chosen.
constexpr std::int32_t kChosenKeyValue = 6;

// Position 10 is the exit key and position 9 the key below the grid of positions 0 to 8.
constexpr std::int32_t kExitPosition = 10;
constexpr std::int32_t kBelowGrid = 9;

// A text index keeps its line and takes a section (the high half).
std::int32_t withSection(std::int32_t textIndex, std::uint32_t section) {
    // Example: index 0x00030007 with section 2 gives 0x00020007; section 0xFFFF gives 0xFFFF0007.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(textIndex) & 0xFFFFu) | (section << 16));
}

}  // namespace

// Example rows: slot 5 prepares five keys with values 0–4, texts 5–9 and exit text 10, and holds
// input off. Slots 16 and 17 prepare no keys and leave the exit text alone.
const std::array<TerminalScreen::ModeRow, 7> TerminalScreen::kModes{{
    {5, 0, 5, 0, 5, 10, kHoldOffMs},
    {11, 1, 3, -1, 0, 3, kHoldOffMs},
    {15, 4, 0, -1, 0, 0, 0},
    {16, 5, 0, -1, 0, -1, 0},
    {17, 6, 0, -1, 0, -1, 0},
    {18, 3, 4, 6, 0, 4, 0},
    {19, 2, 5, -1, 0, 5, 0},
}};

TerminalScreen::TerminalScreen(ui::System& system, std::int32_t& result) : system_(system), result_(result) {
    keys.fill(-1);
    bindHandlers();
}

void TerminalScreen::bindHandlers() {
    keypadClass = system_.classAt(kKeypadPage);
    textClass = system_.classAt(kTextPage);
    keypad = system_.widgetAt(kKeypad);
    terminalText = system_.elementAt(kTerminalText);
    // Key i lies kKeyStride (72) past key i−1, for i from 0 to 9; the exit key is resolved on its
    // own into the last slot.
    for (std::uint32_t i = 0; i < kKeyCount; ++i) keys[i] = system_.elementAt(kFirstKey + kKeyStride * i);
    keys[kKeyCount] = system_.elementAt(kExitKey);

    system_.bind(kEnterKeypad, [this](ui::Instance&, int) {
        // Entering the keypad drops the text frame and sets the edge input mask, the same mask
        // leaving the text page sets.
        if (ui::Element* text = element(terminalText)) text->styleFlags &= ~ui::kStyleFrame;
        system_.host->setInputButtonMask(ui::kInputEdgeMask);
        return 0;
    });
    // The text page shows the whole terminal text, whatever key was selected.
    system_.bind(kEnterText, [this](ui::Instance&, int) {
        if (ui::Element* text = element(terminalText)) {
            text->styleFlags |= ui::kStyleFrame;
            text->textIndex = withSection(text->textIndex, 0xFFFFu);
        }
        return 0;
    });
    system_.bind(kLeaveText, [this](ui::Instance&, int) {
        system_.host->setInputButtonMask(ui::kInputEdgeMask);
        return 0;
    });
    // Input on the keypad goes to moveSelection and key activation to entryAction.
    system_.bind(kKeypadInput, [this](ui::Instance& instance, int widget) { return moveSelection(instance, widget); });
    system_.bind(kKeyActivation, [this](ui::Instance& instance, int) { return entryAction(instance); });
}

// Returns the first row with this slot; a slot not listed gives -1.
int TerminalScreen::modeOf(int slot) {
    for (const ModeRow& row : kModes) {
        if (row.slot == slot) return row.mode;
    }
    return -1;
}

int TerminalScreen::selection() const {
    // Gives -1 while the keypad is unresolved or out of range.
    if (keypad < 0 || static_cast<std::size_t>(keypad) >= system_.widgets.size()) return -1;
    return system_.widgets[static_cast<std::size_t>(keypad)].selectedPosition;
}

ui::Element* TerminalScreen::element(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= system_.elements.size()) return nullptr;
    return &system_.elements[static_cast<std::size_t>(index)];
}

void TerminalScreen::initialize(ui::Instance& instance, int slot) {
    instance.slotCode = slot;
    instance.mode = modeOf(slot);
    const ModeRow* row = nullptr;
    for (const ModeRow& candidate : kModes) {
        if (candidate.slot == slot) row = &candidate;
    }
    if (row != nullptr) {
        for (std::int32_t i = 0; i < row->keys; ++i) {
            ui::Element* key = element(keys[static_cast<std::size_t>(i)]);
            if (key == nullptr) continue;
            // Example: slot 18 has four keys, valueBase 6 and textBase 0, so key 0 gets value 6
            // and text 0, and key 3 gets value 9 and text 3.
            if (row->valueBase >= 0) key->value = row->valueBase + i;
            key->textIndex = row->textBase + i;
        }
        if (row->exitText >= 0) {
            if (ui::Element* exit = element(keys[kKeyCount])) exit->textIndex = row->exitText;
        }
        // The choice flags are cleared on each opening, so release reports only the pages read
        // this visit.
        if (slot == 5) {
            firstChoice = 0;
            secondChoice = 0;
        }
        // Only slots 5 and 11 have a hold-off, and it is armed only when a delay hook is set.
        if (row->holdOffMs > 0 && system_.delayHook) system_.delayHook(kHoldOff, row->holdOffMs, instance);
    }
    if (keypadClass >= 0) system_.classes[static_cast<std::size_t>(keypadClass)].currentWidget = 0;
    if (keypad >= 0) system_.widgets[static_cast<std::size_t>(keypad)].selectedPosition = 0;
    instance.currentClass = keypadClass;
    system_.activate(instance);
    // Set after activation, so a slot-19 keypad opens on the key last chosen; other slots start at
    // 0.
    if (slot == 19 && keypad >= 0) system_.widgets[static_cast<std::size_t>(keypad)].selectedPosition = rememberedPage;
}

void TerminalScreen::release(const ui::Instance& instance) {
    // Both pages read gives 3, page 3 only gives 2, page 4 only gives 1, neither gives 0.
    if (instance.slotCode != 5) return;
    if (firstChoice != 0 && secondChoice != 0) {
        result_ = 3;
    } else if (firstChoice != 0) {
        result_ = 2;
    } else if (secondChoice != 0) {
        result_ = 1;
    } else {
        result_ = 0;
    }
}

int TerminalScreen::moveSelection(ui::Instance& instance, int widget) {
    if (widget < 0 || static_cast<std::size_t>(widget) >= system_.widgets.size()) return 0;
    const std::int32_t a = system_.widgets[static_cast<std::size_t>(widget)].selectedPosition;
    // A position off the keypad takes no move; validate still reaches the engine, which
    // checks the position itself.
    if (a < 0 || a > kExitPosition) return system_.handleMenuElementActivation(instance, widget);
    const std::uint32_t input = instance.input;
    std::int32_t next = a;
    if ((input & ui::kInputUp) != 0) {
        // Up goes 10→9 and 9→7; the top row stays put and others move up a row, e.g. 5→2.
        next = a == kExitPosition ? kBelowGrid : a == kBelowGrid ? 7 : a <= 2 ? a : a - 3;
    } else if ((input & ui::kInputDown) != 0) {
        // Down goes from the bottom row to 9, from 9 or 10 to 10, and others move down a row, e.g.
        // 4→7.
        next = a >= 6 && a <= 8 ? kBelowGrid : a >= kBelowGrid ? kExitPosition : a + 3;
    } else if ((input & ui::kInputLeft) != 0) {
        // Left wraps within the row, so 3→5 and 4→3; positions 9 and 10 do not move.
        if (a <= 8) next = a / 3 * 3 + (a % 3 + 2) % 3;
    } else if ((input & ui::kInputRight) != 0) {
        if (a <= 8) next = a / 3 * 3 + (a % 3 + 1) % 3;
    }
    system_.widgets[static_cast<std::size_t>(widget)].selectedPosition = next;
    if (ui::Element* text = element(terminalText)) text->textIndex = withSection(text->textIndex, static_cast<std::uint32_t>(next));
    // An unchanged position, e.g. no direction, Up on the top row or Down on 10, passes the input
    // to engine activation; a move returns 1.
    if (next == a) return system_.handleMenuElementActivation(instance, widget);
    return 1;
}

void TerminalScreen::openTextPage(ui::Instance& instance) {
    system_.switchClass(instance, textClass);
    system_.scrollWord = 0;
}

int TerminalScreen::entryAction(ui::Instance& instance) {
    // Returns 1 only when a text page opens; answers and closes return 0.
    const std::int32_t a = selection();
    if (a < 0) return 0;
    switch (instance.mode) {
    // Mode 0 (slot 5): keys 0–4 open the text page, and keys 3 and 4 set the flags release reads.
    case 0:
        if (a > 4) return 0;
        openTextPage(instance);
        if (a == 3) firstChoice = 1;
        if (a == 4) secondChoice = 1;
        return 1;
    case 1:
        // Mode 1 (slot 11): keys 0–2 answer; the key shows the chosen value, the result becomes
        // a+1 and the screen closes after 4500 ms.
        if (a > 2) return 0;
        if (ui::Element* key = element(keys[static_cast<std::size_t>(a)])) key->value = kChosenKeyValue;
        if (system_.soundHook) system_.soundHook(kAnswerSound);
        result_ = a + 1;
        if (system_.delayHook) system_.delayHook(kCloseDelay, kAnswerCloseMs, instance);
        return 0;
    case 2:
        // Mode 2 (slot 19): keys 0–4 give result a+1 and are remembered for the next opening.
        if (a > 4) return 0;
        result_ = a + 1;
        rememberedPage = a;
        if (system_.delayHook) system_.delayHook(kCloseDelay, kCloseMs, instance);
        return 0;
    case 3:
        // Mode 3 (slot 18): keys 0–3 open the text page, and key 2 also sets result 1.
        if (a > 3) return 0;
        openTextPage(instance);
        if (a == 2) result_ = 1;
        return 1;
    case 4:
    // Modes 4 and 6 (slots 15 and 17): any key arms the close delay, and key 0 also sets result 1.
    case 6:
        if (a == 0) result_ = 1;
        if (system_.delayHook) system_.delayHook(kCloseDelay, kCloseMs, instance);
        return 0;
    case 5:
        if (system_.delayHook) system_.delayHook(kCloseDelay, kCloseMs, instance);
        return 0;
    default:
        return 0;
    }
}

}  // namespace velmora::game
