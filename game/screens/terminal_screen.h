#pragma once

#include <cstdint>

#include "game/ui/ui_system.h"

namespace velmora::game {

// The terminals (slot codes 5, 11 and 15 to 19). Awaits the terminal screen of the screens
// subsystem: only its construction, its opening on the keypad page and its release stand
// here so far.
class TerminalScreen {
public:
    static constexpr std::uint32_t kKeypadPage = 0x4E4108;

    TerminalScreen(ui::System& system, std::int32_t& result) : system_(system), result_(result) { bindHandlers(); }

    void bindHandlers() { keypadClass_ = system_.classAt(kKeypadPage); }
    void initialize(ui::Instance& instance, int slot) {
        (void)slot;
        instance.currentClass = keypadClass_;
        system_.activate(instance);
    }
    void release(ui::Instance& instance) { (void)instance; }

private:
    ui::System& system_;
    [[maybe_unused]] std::int32_t& result_;
    std::int32_t keypadClass_ = -1;
};

}  // namespace velmora::game
