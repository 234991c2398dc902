#pragma once

#include <cstdint>
#include <optional>
#include <span>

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

    // The open screen instances as the session's 2D frame reads them, and the two interface
    // engine answers it needs about them; none and zero until the screens come.
    struct Instance {
        std::int32_t slotCode = 0;
        std::uint8_t state = 0;  // 2: active
        std::int32_t currentClass = -1;
        std::int32_t previousClass = -1;
        std::uint8_t hide = 0;   // bit 0: hidden
        std::uint8_t slide = 0;  // bit 0: a sliding screen
        std::uint8_t particles = 0;
        std::int32_t firstValue = 0;
    };
    virtual std::span<const Instance> instances() const { return {}; }
    // The interface system's render flag bits of a class selected by the mask.
    virtual std::uint32_t getRenderFlagBits(std::int32_t classIndex, std::uint32_t mask) const {
        (void)classIndex, (void)mask;
        return 0;
    }
    // The flags byte of the slot code's screen asset row; none when there is no row.
    virtual std::optional<std::uint8_t> screenAssetFlags(std::int32_t slotCode) const {
        (void)slotCode;
        return std::nullopt;
    }
    // The options screen, whose unsaved-changes flag a save of the game clears; null when none.
    virtual OptionsScreen* optionsScreen() { return nullptr; }
};

}  // namespace velmora::game
