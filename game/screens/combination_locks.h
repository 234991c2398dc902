#pragma once

#include <cstdint>

#include "game/ui/ui_system.h"

namespace velmora::game {

// The three combination locks (slot codes 12 to 14: dial, digits, board). Awaits the locks
// of the screens subsystem: only their construction and their opening stand here so far.
class CombinationLocks {
public:
    static constexpr std::uint32_t kDialLock = 0x4E4620;
    static constexpr std::uint32_t kDigitLock = 0x4E4990;
    static constexpr std::uint32_t kBoardLock = 0x4E4CB8;

    CombinationLocks(ui::System& system, std::int32_t& result) : system_(system), result_(result) { bindHandlers(); }

    void bindHandlers() {
        lockClasses_[0] = system_.classAt(kDialLock);
        lockClasses_[1] = system_.classAt(kDigitLock);
        lockClasses_[2] = system_.classAt(kBoardLock);
    }
    // Slot 12 is the dial, 13 the digits and 14 the board; any other slot opens nothing.
    void initialize(ui::Instance& instance, int slot) {
        if (slot < 12 || slot > 14) return;
        instance.currentClass = lockClasses_[static_cast<std::size_t>(slot - 12)];
        system_.activate(instance);
    }

private:
    ui::System& system_;
    [[maybe_unused]] std::int32_t& result_;
    std::int32_t lockClasses_[3] = {-1, -1, -1};
};

}  // namespace velmora::game
