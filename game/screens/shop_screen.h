#pragma once

#include <cstdint>

#include "game/screens/sneak.h"
#include "game/ui/ui_system.h"

namespace velmora::game {

// The shop (slot codes 20 to 28 and 32). Awaits the shop screen of the screens subsystem:
// only its construction and its opening on the shop page stand here so far.
class ShopScreen {
public:
    static constexpr std::uint32_t kShopPage = 0x4E3970;

    ShopScreen(ui::System& system, Sneak::Host& host) : system_(system), host_(host) { bindHandlers(); }

    void bindHandlers() { shopClass_ = system_.classAt(kShopPage); }
    void initialize(ui::Instance& instance) {
        instance.currentClass = shopClass_;
        system_.activate(instance);
    }

private:
    ui::System& system_;
    [[maybe_unused]] Sneak::Host& host_;
    std::int32_t shopClass_ = -1;
};

}  // namespace velmora::game
