#pragma once

#include <cstdint>

#include "game/screens/options_screen.h"

namespace velmora::game {

// The interface screens as the session calls them. Awaits the interface screens of the
// screens subsystem: until they come, no screen is ever present, every query answers as
// absent and every operation does nothing.
class I2dScreens {
public:
    virtual ~I2dScreens() = default;

    // Whether a screen occupies the slot (29: the start menu).
    virtual bool present(std::int32_t slot) {
        (void)slot;
        return false;
    }
    // The interface class shown in the slot; 0 when none.
    virtual std::uint32_t shownClass(std::int32_t slot) {
        (void)slot;
        return 0;
    }
    virtual void open(std::int32_t code, std::int32_t a, std::int32_t b) { (void)code, (void)a, (void)b; }
    virtual void resumePause() {}
    virtual void processSlotNow(std::int32_t slot) { (void)slot; }
    virtual void pollInput() {}
    virtual void dispatchObjectTick() {}
    virtual void update(std::int32_t elapsed) { (void)elapsed; }
    // The options screen, whose unsaved-changes flag a save of the game clears; null when none.
    virtual OptionsScreen* optionsScreen() { return nullptr; }
};

}  // namespace velmora::game
