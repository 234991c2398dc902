#pragma once

#include <array>
#include <cstdint>

#include "game/ui/ui_system.h"

namespace velmora::game {

// The three puzzle locks: a board on which four pieces go on the right cells (slot 12),
// four digit wheels that must show the right number (slot 13) and four symbol dials that
// must show the right symbols (slot 14). Solving one sets the screen result to 1, plays a
// success sound and closes the screen after a delay; cancel closes it at any time. A lock
// that is not solved answers 0. The solutions live in combination_locks_data.cpp.
class CombinationLocks {
public:
    static constexpr std::int32_t kBoardSlot = 12;
    static constexpr std::int32_t kDigitSlot = 13;
    static constexpr std::int32_t kDialSlot = 14;

    static constexpr std::uint32_t kDialLock = 0x4E4620;
    static constexpr std::uint32_t kDigitLock = 0x4E4990;
    static constexpr std::uint32_t kBoardLock = 0x4E4CB8;
    static constexpr std::uint32_t kDialButtons = 0x4E44B0;
    static constexpr std::uint32_t kWheels = 0x4E4970;
    static constexpr std::uint32_t kBoard = 0x4E4C98;
    static constexpr std::uint32_t kFirstDial = 0x4E44D0;
    static constexpr std::uint32_t kFirstDialButton = 0x4E4380;
    static constexpr std::uint32_t kFirstWheel = 0x4E47A8;
    static constexpr std::uint32_t kFirstPiece = 0x4E4B60;
    static constexpr std::uint32_t kLockPieceA = 0x4E48C8;
    static constexpr std::uint32_t kLockPieceB = 0x4E4910;
    static constexpr std::uint32_t kCursor = 0x4E4B18;
    static constexpr std::uint32_t kElementStride = 72;

    static constexpr std::uint32_t kRotateDial = 0x4AF9D0;
    static constexpr std::uint32_t kDigitInput = 0x4AFBE0;
    static constexpr std::uint32_t kCursorInput = 0x4AFE90;
    static constexpr std::uint32_t kPlaceSymbol = 0x4AFF90;

    // Sounds (numbers of the interface sound table) and close delays.
    static constexpr int kDialSound = 43;
    static constexpr int kDigitSound = 34;
    static constexpr int kFourthPieceSound = 38;
    static constexpr int kBoardSound = 39;
    static constexpr int kDialCloseMs = 4000;
    static constexpr int kDigitCloseMs = 2000;
    static constexpr int kWrongBoardCloseMs = 1500;
    static constexpr int kBoardCloseMs = 4000;

    // The digit strip: digit d's sprite starts 46 * d below the strip's top.
    static constexpr std::int16_t kDigitHeight = 46;
    // The board's cells: cell (c, r) lies at (135 + 63 c, 61 + 63 r).
    static constexpr std::int16_t kBoardLeft = 135;
    static constexpr std::int16_t kBoardTop = 61;
    static constexpr std::int16_t kCellSide = 63;

    // Element slots of `elements`.
    static constexpr int kDials = 0;
    static constexpr int kButtons = 4;
    static constexpr int kWheelSlots = 8;
    static constexpr int kPieces = 12;
    static constexpr int kLockPieces = 16;

    CombinationLocks(ui::System& system, std::int32_t& result);

    void bindHandlers();
    void initialize(ui::Instance& instance, int slot);

    void rotateDial(ui::Instance& instance, int button);
    void denInput(ui::Instance& instance, int widget);
    int moveCursor(ui::Instance& instance, int widget);
    void placeSymbol(ui::Instance& instance, int cursor);

    // Classes: dial, digit and board page; widgets: dial buttons, wheels, board.
    std::array<std::int32_t, 3> classes{-1, -1, -1};
    std::array<std::int32_t, 3> widgets{-1, -1, -1};
    // Dials 0-3, dial buttons 4-7, wheels 8-11, pieces 12-15, the digit lock's two lock
    // pieces 16-17.
    std::array<std::int32_t, 18> elements{};
    std::int32_t cursor = -1;
    std::uint32_t placed = 0;       // pieces placed on the board since it opened
    std::uint32_t correctCells = 0;  // one bit per solution cell holding a piece

private:
    ui::Element* element(int index);
    // Moves the wheels' selection frame from one wheel to another.
    void moveFrame(int from, int to);
    bool digitsSolved();

    ui::System& system_;
    std::int32_t& result_;
};

}  // namespace velmora::game
