#pragma once

#include <array>
#include <cstdint>

#include "game/ui/ui_system.h"

namespace velmora::game {

// The computer terminals (slot codes 5, 11 and 15 to 19): a keypad of ten keys and an exit
// key beside a text area. By the slot's mode a key picks a page of text to read or answers
// a question; the answer goes back to the game through the screen result, which the screen
// manager reports when the screen closes.
class TerminalScreen {
public:
    static constexpr std::uint32_t kKeypadPage = 0x4E4108;
    static constexpr std::uint32_t kTextPage = 0x4E4170;
    static constexpr std::uint32_t kKeypad = 0x4E3FE0;
    static constexpr std::uint32_t kTerminalText = 0x4E4000;
    static constexpr std::uint32_t kFirstKey = 0x4E3C98;
    static constexpr std::uint32_t kExitKey = 0x4E3F68;
    static constexpr std::uint32_t kKeyStride = 72;

    static constexpr std::uint32_t kEnterKeypad = 0x4AF2B0;
    static constexpr std::uint32_t kEnterText = 0x4AF2D0;
    static constexpr std::uint32_t kLeaveText = 0x4AF2F0;
    static constexpr std::uint32_t kKeypadInput = 0x4AF300;
    static constexpr std::uint32_t kKeyActivation = 0x4AF410;

    static constexpr int kKeyCount = 10;  // the exit key is position 10
    static constexpr int kHoldOffMs = 7000;
    static constexpr int kAnswerCloseMs = 4500;
    static constexpr int kCloseMs = 2000;
    static constexpr int kAnswerSound = 26;

    // How a terminal is prepared, by slot code.
    struct ModeRow {
        std::int32_t slot;
        std::int32_t mode;
        std::int32_t keys;        // keys prepared, from key 0
        std::int32_t valueBase;   // key i gets value valueBase + i; -1 values untouched
        std::int32_t textBase;    // key i gets text index textBase + i
        std::int32_t exitText;    // text index of the exit key; -1 untouched
        std::int32_t holdOffMs;   // input held off after opening; 0 none
    };
    static const std::array<ModeRow, 7> kModes;

    TerminalScreen(ui::System& system, std::int32_t& result);

    void bindHandlers();
    // The terminal mode of a slot code; -1 for a code that is no terminal.
    static int modeOf(int slot);
    // The keypad's selected position; the game's terminal text follows it.
    int selection() const;

    void initialize(ui::Instance& instance, int slot);
    // Sets the result of a slot-5 terminal from the pages read; the manager calls it when
    // it releases a terminal instance.
    void release(const ui::Instance& instance);
    int moveSelection(ui::Instance& instance, int widget);
    int entryAction(ui::Instance& instance);

    std::int32_t keypadClass = -1;
    std::int32_t textClass = -1;
    std::int32_t keypad = -1;
    std::int32_t terminalText = -1;
    std::array<std::int32_t, kKeyCount + 1> keys{};  // key elements; the last is the exit key
    std::uint8_t firstChoice = 0;   // page 3 of a slot-5 terminal was read
    std::uint8_t secondChoice = 0;  // page 4 of a slot-5 terminal was read
    // The key last chosen on a slot-19 terminal; the keypad opens on it the next time.
    std::int32_t rememberedPage = 0;

private:
    ui::Element* element(int index);
    void openTextPage(ui::Instance& instance);

    ui::System& system_;
    std::int32_t& result_;
};

}  // namespace velmora::game
