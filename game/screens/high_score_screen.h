#pragma once

#include <cstdint>
#include <functional>

#include "game/screens/sneak.h"
#include "game/ui/ui_system.h"

namespace velmora::game {

// The high-score screen (slot code 36): the four tables of best times, browsed with left
// and right, or announced after a timed event, when it shows a message, lets the game go on
// and closes by itself after ten seconds. The instance's mode is the table shown.
class HighScoreScreen {
public:
    static constexpr std::uint32_t kPage = 0x4E22F0;
    static constexpr std::uint32_t kInputHandler = 0x4ADA80;
    static constexpr std::int32_t kSlot = 36;
    static constexpr std::int32_t kTableCount = 4;
    static constexpr int kAnnouncementMs = 10000;
    // Delay hook code that arms the screen manager's close delay.
    static constexpr int kCloseDelayCode = 5;

    HighScoreScreen(ui::System& system, Sneak::Host& host);

    int input(ui::Instance& instance);
    // `argument` picks the announcement's message line (0 when non-zero, 1 when 0);
    // `resume` lets the game go on during an announcement.
    void initialize(ui::Instance& instance, int argument, const std::function<void()>& resume);

    std::int32_t pageClass = -1;

private:
    ui::System& system_;
    Sneak::Host& host_;
};

}  // namespace velmora::game
