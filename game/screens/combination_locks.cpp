/*
 * Runs three puzzle locks on one ui::System screen: a dial lock turned by four buttons, a
 * four-wheel digit lock, and a board on which four pieces are placed. The constructor caches the
 * class, widget and element indices the locks use and binds four input handlers. initialize then
 * resets the chosen lock and activates the instance. Each handler edits element values and sprite
 * source points directly and compares them with the solutions from the locks data. On a solve it
 * writes 1 to the shared result, plays a sound and arms a close delay through the system's hooks.
 */
#include "game/screens/combination_locks.h"

#include <algorithm>
#include <cstddef>

#include "game/screens/combination_locks_data.h"
#include "game/ui/ui_draw.h"

namespace velmora::game {

namespace {

// Delay hook code that arms the screen manager's close delay.
constexpr int kCloseDelay = 5;

// Style bits of the wheels' selection frame: the frame itself and the blink.
constexpr std::uint32_t kSelectionFrame = ui::kStyleFrame | ui::kStyleHighlightWithFocusFlag;
// State bit the digit lock's two lock pieces get when it opens.
constexpr std::uint32_t kLockPieceState = 0x2;
// Where a solved dial lock's buttons take their marker sprite from.
constexpr std::int16_t kMarkerX = 0;
constexpr std::int16_t kMarkerY = 23;

// A cell's corner is the board origin plus whole cell sides: column 0 sits at kBoardLeft, column 2
// at kBoardLeft plus two cell sides.
constexpr std::int16_t cellX(std::int32_t column) {
    return static_cast<std::int16_t>(CombinationLocks::kBoardLeft + CombinationLocks::kCellSide * column);
}
constexpr std::int16_t cellY(std::int32_t row) {
    return static_cast<std::int16_t>(CombinationLocks::kBoardTop + CombinationLocks::kCellSide * row);
}

// Places an element on a board cell: its position and its normal source point.
void putOnCell(ui::Element& e, std::int32_t column, std::int32_t row) {
    // The position and the normal source point are both set to the cell corner, so the two stay
    // equal for every element placed here.
    e.x = cellX(column);
    e.normalSourceX = e.x;
    e.y = cellY(row);
    e.normalSourceY = e.y;
}

}  // namespace

CombinationLocks::CombinationLocks(ui::System& system, std::int32_t& result) : system_(system), result_(result) {
    // Entries start at -1 before bindHandlers fills them; element() answers null for any negative
    // index, so such an entry is skipped everywhere.
    elements.fill(-1);
    bindHandlers();
}

void CombinationLocks::bindHandlers() {
    // Indices are resolved once here, and the handlers below use these cached numbers rather than
    // looking them up again.
    classes = {system_.classAt(kDialLock), system_.classAt(kDigitLock), system_.classAt(kBoardLock)};
    widgets = {system_.widgetAt(kDialButtons), system_.widgetAt(kWheels), system_.widgetAt(kBoard)};
    // The dials, dial buttons, wheels and pieces each lie kElementStride ids apart, so entry i is
    // the first id plus i strides.
    for (std::uint32_t i = 0; i < 4; ++i) {
        elements[kDials + i] = system_.elementAt(kFirstDial + kElementStride * i);
        elements[kButtons + i] = system_.elementAt(kFirstDialButton + kElementStride * i);
        elements[kWheelSlots + i] = system_.elementAt(kFirstWheel + kElementStride * i);
        elements[kPieces + i] = system_.elementAt(kFirstPiece + kElementStride * i);
    }
    elements[kLockPieces] = system_.elementAt(kLockPieceA);
    elements[kLockPieces + 1] = system_.elementAt(kLockPieceB);
    cursor = system_.elementAt(kCursor);

    // The lambdas capture this, so this object must outlive the system's use of these bindings.
    // Three handlers always answer 0, while moveCursor passes its own answer through.
    system_.bind(kRotateDial, [this](ui::Instance& instance, int button) {
        rotateDial(instance, button);
        return 0;
    });
    system_.bind(kDigitInput, [this](ui::Instance& instance, int widget) {
        denInput(instance, widget);
        return 0;
    });
    system_.bind(kCursorInput, [this](ui::Instance& instance, int widget) { return moveCursor(instance, widget); });
    system_.bind(kPlaceSymbol, [this](ui::Instance& instance, int cursorElement) {
        placeSymbol(instance, cursorElement);
        return 0;
    });
}

ui::Element* CombinationLocks::element(int index) {
    // Negative or out-of-range indices give null instead of reaching into the system's vector,
    // which is why every caller checks the pointer.
    if (index < 0 || static_cast<std::size_t>(index) >= system_.elements.size()) return nullptr;
    return &system_.elements[static_cast<std::size_t>(index)];
}

void CombinationLocks::initialize(ui::Instance& instance, int slot) {
    instance.slotCode = slot;
    instance.mode = -1;
    // A lock answers 0 until it is solved, also when it is cancelled or the board is
    // filled wrongly: the opener's -1 ("no answer yet") must not reach the game as the
    // answer of a lock that was tried.
    result_ = 0;
    // The slot picks the lock: the digit slot, the dial slot, and any other slot gets the board.
    if (slot == kDigitSlot) {
        const int page = classes[1];
        if (page >= 0) system_.classes[static_cast<std::size_t>(page)].currentWidget = 0;
        // A wheel left framed or blinking by an earlier opening loses it: only the
        // selected wheel carries the frame.
        for (int i = 0; i < 4; ++i) {
            if (ui::Element* wheel = element(elements[kWheelSlots + i])) wheel->styleFlags &= ~kSelectionFrame;
        }
        // Only the wheel that the wheels widget still has selected gets the frame, and only when
        // that position is 0 to 3; otherwise no wheel is framed.
        const int wheels = widgets[1];
        const std::int32_t selected = wheels >= 0 ? system_.widgets[static_cast<std::size_t>(wheels)].selectedPosition : -1;
        if (selected >= 0 && selected < 4) {
            if (ui::Element* wheel = element(elements[kWheelSlots + selected])) wheel->styleFlags |= kSelectionFrame;
        }
        for (int i = 0; i < 2; ++i) {
            // Both lock pieces get the state bit on every opening; bits already set stay set.
            if (ui::Element* piece = element(elements[kLockPieces + i])) piece->stateFlags |= kLockPieceState;
        }
        for (int i = 0; i < 4; ++i) {
            ui::Element* wheel = element(elements[kWheelSlots + i]);
            if (wheel == nullptr) continue;
            // Each wheel goes back to digit 0: value 0, source row 0, and red until solved.
            wheel->value = 0;
            wheel->normalSourceY = 0;
            wheel->red = 255;
            wheel->green = 0;
            wheel->blue = 0;
        }
        instance.currentClass = page;
    } else if (slot == kDialSlot) {
        const int buttons = widgets[0];
        // The button widget's selection goes back to the first button.
        if (buttons >= 0) system_.widgets[static_cast<std::size_t>(buttons)].selectedPosition = 0;
        for (int i = 0; i < 4; ++i) {
            // A button names its dial by its value (inferred, not specified).
            if (ui::Element* button = element(elements[kButtons + i])) {
                button->value = i;
                button->styleFlags &= ~ui::kStyleAlwaysHighlighted;
                button->highlightedSourceX = 0;
                button->highlightedSourceY = 0;
            }
            if (ui::Element* dial = element(elements[kDials + i])) {
                // Each dial starts on its kDialStart symbol, drawn from the sprite point that
                // symbolSprite gives for it.
                const std::int32_t symbol = locks::kDialStart[static_cast<std::size_t>(i)];
                const locks::SpritePoint sprite = locks::symbolSprite(symbol);
                dial->value = symbol;
                dial->highlightedSourceX = sprite.x;
                dial->highlightedSourceY = sprite.y;
            }
        }
        instance.currentClass = classes[0];
    } else {
        const int page = classes[2];
        if (page >= 0) system_.classes[static_cast<std::size_t>(page)].currentWidget = 0;
        const int board = widgets[2];
        if (board >= 0) system_.widgets[static_cast<std::size_t>(board)].selectedPosition = 0;
        if (ui::Element* c = element(cursor)) {
            c->value = 0;
            // The cursor stands where its value says, also after an earlier opening moved it.
            putOnCell(*c, 0, 0);
        }
        for (int i = 0; i < 4; ++i) {
            // All four pieces are hidden again, and the placed count and solved-cell bits return
            // to 0, so this opening starts with an empty board.
            if (ui::Element* piece = element(elements[kPieces + i])) piece->styleFlags |= ui::kStyleHidden;
        }
        placed = 0;
        correctCells = 0;
        instance.currentClass = page;
    }
    // Activation comes last, once currentClass names the chosen lock's page.
    system_.activate(instance);
}

void CombinationLocks::rotateDial(ui::Instance& instance, int button) {
    const ui::Element* pressed = element(button);
    if (pressed == nullptr) return;
    // Any button whose id is not one of the first three dial button ids turns dial 3.
    int dial = 3;
    if (pressed->id == kFirstDialButton) {
        dial = 0;
    } else if (pressed->id == kFirstDialButton + kElementStride) {
        dial = 1;
    } else if (pressed->id == kFirstDialButton + 2 * kElementStride) {
        dial = 2;
    }
    ui::Element* turned = element(elements[static_cast<std::size_t>(kDials + dial)]);
    if (turned == nullptr) return;
    // The dial advances to the next symbol, and its highlighted source point follows that symbol's
    // sprite.
    const std::int32_t symbol = locks::nextSymbol(turned->value);
    const locks::SpritePoint sprite = locks::symbolSprite(symbol);
    turned->value = symbol;
    turned->highlightedSourceX = sprite.x;
    turned->highlightedSourceY = sprite.y;

    // The check stops at the first dial that is missing or off its solution symbol, so a turn that
    // leaves any dial wrong changes nothing else.
    for (int i = 0; i < 4; ++i) {
        const ui::Element* d = element(elements[static_cast<std::size_t>(kDials + i)]);
        if (d == nullptr || d->value != locks::kDialSolution[static_cast<std::size_t>(i)]) return;
    }
    // On a solve, every button shows the marker sprite and stays highlighted.
    for (int i = 0; i < 4; ++i) {
        if (ui::Element* b = element(elements[static_cast<std::size_t>(kButtons + i)])) {
            b->highlightedSourceX = kMarkerX;
            b->highlightedSourceY = kMarkerY;
            b->styleFlags |= ui::kStyleAlwaysHighlighted;
        }
    }
    // Sound and close delay happen only when the system has those hooks set; the result is written
    // either way.
    if (system_.soundHook) system_.soundHook(kDialSound);
    result_ = 1;
    if (system_.delayHook) system_.delayHook(kCloseDelay, kDialCloseMs, instance);
}

void CombinationLocks::moveFrame(int from, int to) {
    // Clears both frame bits on the old wheel and sets them on the new one.
    if (ui::Element* e = element(elements[static_cast<std::size_t>(kWheelSlots + from)])) e->styleFlags &= ~kSelectionFrame;
    if (ui::Element* e = element(elements[static_cast<std::size_t>(kWheelSlots + to)])) e->styleFlags |= kSelectionFrame;
}

bool CombinationLocks::digitsSolved() {
    for (int i = 0; i < 4; ++i) {
        const ui::Element* wheel = element(elements[static_cast<std::size_t>(kWheelSlots + i)]);
        if (wheel == nullptr || wheel->value != locks::kDigitSolution[static_cast<std::size_t>(i)]) return false;
    }
    return true;
}

void CombinationLocks::denInput(ui::Instance& instance, int widget) {
    if (widget < 0 || static_cast<std::size_t>(widget) >= system_.widgets.size()) return;
    ui::Widget& wheels = system_.widgets[static_cast<std::size_t>(widget)];
    const std::int32_t p = wheels.selectedPosition;
    // Only the four wheels take input; the two lock pieces after them never do.
    if (p < 0 || p > 3) return;
    ui::Element* wheel = element(elements[static_cast<std::size_t>(kWheelSlots + p)]);
    if (wheel == nullptr) return;
    // A value no input of this screen writes reads as 0.
    const std::int32_t d = wheel->value >= 0 && wheel->value <= 9 ? wheel->value : 0;
    const std::uint32_t input = instance.input;
    if ((input & ui::kInputUp) != 0) {
        // Up counts down with wrap (4 becomes 3, 0 becomes 9); down counts up, and 9 wraps to 0.
        // The source row is kDigitHeight times the new digit, so digit 3 draws from 3 ×
        // kDigitHeight.
        const std::int32_t digit = d == 0 ? 9 : d - 1;
        wheel->value = digit;
        wheel->normalSourceY = static_cast<std::int16_t>(kDigitHeight * digit);
    } else if ((input & ui::kInputDown) != 0) {
        const std::int32_t digit = d == 9 ? 0 : d + 1;
        wheel->value = digit;
        wheel->normalSourceY = static_cast<std::int16_t>(kDigitHeight * digit);
    } else if ((input & ui::kInputLeft) != 0) {
        // Left stops at wheel 0 and right at wheel 3; at either end the frame and the selection
        // stay where they are.
        if (p > 0) {
            moveFrame(p, p - 1);
            wheels.selectedPosition = p - 1;
        }
    } else if ((input & ui::kInputRight) != 0) {
        if (p <= 2) {
            moveFrame(p, p + 1);
            wheels.selectedPosition = p + 1;
        }
    }
    // The solution check follows every input, a frame move as well as a turn.
    if (!digitsSolved()) return;
    for (int i = 0; i < 4; ++i) {
        if (ui::Element* w = element(elements[static_cast<std::size_t>(kWheelSlots + i)])) {
            // Solved wheels turn from red to green, lose the frame bit and keep the
            // focus-highlight bit.
            w->red = 0;
            w->green = 255;
            w->styleFlags = (w->styleFlags | ui::kStyleHighlightWithFocusFlag) & ~ui::kStyleFrame;
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (ui::Element* piece = element(elements[static_cast<std::size_t>(kLockPieces + i)])) {
            // Each lock piece's style is replaced whole by the single kSecondWordBit, which drops
            // any other style bits it had.
            piece->styleFlags = ui::kSecondWordBit;
        }
    }
    if (system_.soundHook) system_.soundHook(kDigitSound);
    result_ = 1;
    if (system_.delayHook) system_.delayHook(kCloseDelay, kDigitCloseMs, instance);
}

int CombinationLocks::moveCursor(ui::Instance& instance, int widget) {
    ui::Element* c = element(cursor);
    if (c == nullptr) return 0;
    // The value packs the column in the low 16 bits and the row in the high 16, each read as
    // signed. For example, column 2, row 3 is 2 | 3 << 16 = 196610.
    const auto value = static_cast<std::uint32_t>(c->value);
    // The cursor's value holds its cell; anything past the board's edge is brought back to it.
    const std::int32_t column = std::clamp(static_cast<std::int32_t>(static_cast<std::int16_t>(value & 0xFFFFu)), 0, 5);
    const std::int32_t row = std::clamp(static_cast<std::int32_t>(static_cast<std::int16_t>(value >> 16)), 0, 5);
    std::int32_t newColumn = column;
    std::int32_t newRow = row;
    const std::uint32_t input = instance.input;
    // Only one direction counts per call, tested in the order up, down, left, right, and the move
    // stops at the board's edge.
    if ((input & ui::kInputUp) != 0) {
        newRow = std::max(row - 1, 0);
    } else if ((input & ui::kInputDown) != 0) {
        newRow = std::min(row + 1, locks::kBoardSide - 1);
    } else if ((input & ui::kInputLeft) != 0) {
        newColumn = std::max(column - 1, 0);
    } else if ((input & ui::kInputRight) != 0) {
        newColumn = std::min(column + 1, locks::kBoardSide - 1);
    }
    putOnCell(*c, newColumn, newRow);
    // The value is written back packed even when the cell is unchanged, so a value that was out of
    // range is stored clamped.
    c->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(newColumn) | static_cast<std::uint32_t>(newRow) << 16);
    // When the cursor did not move, because no direction was pressed or it stood at the edge, the
    // press goes on to the system's menu activation and that answer is returned; a real move
    // answers 1.
    if (newColumn == column && newRow == row) return system_.handleMenuElementActivation(instance, widget);
    return 1;
}

void CombinationLocks::placeSymbol(ui::Instance& instance, int cursorElement) {
    const ui::Element* c = element(cursorElement);
    if (c == nullptr) return;
    const auto value = static_cast<std::uint32_t>(c->value);
    // The same unpacking as in moveCursor gives the cell under the cursor.
    const std::int32_t column = std::clamp(static_cast<std::int32_t>(static_cast<std::int16_t>(value & 0xFFFFu)), 0, 5);
    const std::int32_t row = std::clamp(static_cast<std::int32_t>(static_cast<std::int16_t>(value >> 16)), 0, 5);
    const std::uint32_t n = placed;
    // Unsigned: presses past the fourth (none reach here once the close delay runs) wrap
    // rather than overflow.
    placed = n + 1;
    // Only the first four presses show a piece: press n puts piece n on the cursor's cell.
    if (n <= 3) {
        if (ui::Element* piece = element(elements[static_cast<std::size_t>(kPieces + n)])) {
            putOnCell(*piece, column, row);
            piece->styleFlags &= ~ui::kStyleHidden;
        }
    }
    // Every press on a solution cell sets that cell's bit. Pressing the same cell again sets the
    // same bit, so it never counts twice, and the order of placing does not matter.
    for (std::size_t i = 0; i < locks::kBoardSolution.size(); ++i) {
        if (locks::kBoardSolution[i].column == column && locks::kBoardSolution[i].row == row) correctCells |= 1u << i;
    }
    // The fourth press always arms the wrong-board delay and sound, whether or not the board is
    // right.
    if (placed == 4) {
        if (system_.delayHook) system_.delayHook(kCloseDelay, kWrongBoardCloseMs, instance);
        if (system_.soundHook) system_.soundHook(kFourthPieceSound);
    }
    // When all four solution bits are set (0xF), the board is solved: result 1, then the board's
    // delay and sound. If the fourth press completes the solution, these come after the
    // wrong-board calls above.
    if (correctCells == 0xFu) {
        result_ = 1;
        if (system_.delayHook) system_.delayHook(kCloseDelay, kBoardCloseMs, instance);
        if (system_.soundHook) system_.soundHook(kBoardSound);
    }
}

}  // namespace velmora::game
