#pragma once

#include <cstdint>

#include "game/screens/sneak.h"
#include "game/ui/ui_system.h"

namespace velmora::game {

// The multiplan inventory (slot code 2). Awaits the multiplan screen of the screens
// subsystem: only its construction and its opening on the main page stand here so far.
class MultiplanScreen {
public:
    static constexpr std::uint32_t kMainPage = 0x4E5930;

    MultiplanScreen(ui::System& system, Sneak::Host& host) : system_(system), host_(host) { bindHandlers(); }

    void bindHandlers() { mainClass_ = system_.classAt(kMainPage); }
    void initialize(ui::Instance& instance) {
        instance.currentClass = mainClass_;
        system_.activate(instance);
    }

private:
    ui::System& system_;
    [[maybe_unused]] Sneak::Host& host_;
    std::int32_t mainClass_ = -1;
};

}  // namespace velmora::game
