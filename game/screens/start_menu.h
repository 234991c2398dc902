#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "game/ui/ui_system.h"

namespace velmora::game {

// What the start menu shows of a saved game besides its name: the game hours, the clock
// within the hour and the detail text.
struct SaveSlotDetails {
    std::uint32_t hours = 0;
    std::uint32_t clock = 0;  // milliseconds within the hour
    std::string text;
    bool operator==(const SaveSlotDetails&) const = default;
};

// The start menu with its 256 save slots. Awaits the start menu screen of the screens
// subsystem: only its host interface, its construction and its opening on the main page
// stand here so far.
class StartMenu {
public:
    static constexpr int kSlotCount = 256;
    static constexpr std::uint32_t kMainPage = 0x4CF218;

    // How the start menu reaches the game. Every operation has a default, so a host that
    // provides nothing still lets the menu run: no saved games, nothing saved or cleared.
    class Host {
    public:
        virtual ~Host() = default;

        // Fills the name of every slot (empty for a free one); false when no saved-games
        // file could be read.
        virtual bool loadSlotNames(std::array<std::string, kSlotCount>& names) {
            names.fill(std::string());
            return false;
        }
        virtual void loadSlotDetails(std::array<SaveSlotDetails, kSlotCount>& details) {
            details.fill(SaveSlotDetails{});
        }
        virtual void clearSlot(int slot) { (void)slot; }
        virtual void clearSlotsByName(const std::string& name) { (void)name; }
        virtual void setNewGameName(const std::string& name) { (void)name; }
        // Called only after loadSlotNames answered false.
        virtual void createSaveFile() {}
        virtual void setPendingScenarioId(int slot) { (void)slot; }
        virtual void captureChars(bool on) { (void)on; }
        virtual int consumeChar() { return 0; }
        virtual void quit() {}
        virtual int characterStat(int stat) {
            (void)stat;
            return 0;
        }
        virtual void setCharacterStat(int stat, int value) { (void)stat, (void)value; }
        virtual std::string saveName() { return std::string(); }
        virtual void saveToSlot(int slot) { (void)slot; }
        virtual int addZoneAndGetVariable() { return 0; }
        virtual bool buyAdvice(int cost) {
            (void)cost;
            return false;
        }
    };

    StartMenu(ui::System& system, Host& host, std::int32_t& result) : system_(system), host_(host), result_(result) {
        bindHandlers();
    }

    void bindHandlers() { mainClass_ = system_.classAt(kMainPage); }
    void initialize(ui::Instance& instance) {
        instance.currentClass = mainClass_;
        system_.activate(instance);
    }

    // Filled by the screen manager: focus the options companion.
    std::function<void()> focusOptions;

private:
    ui::System& system_;
    [[maybe_unused]] Host& host_;
    [[maybe_unused]] std::int32_t& result_;
    std::int32_t mainClass_ = -1;
};

}  // namespace velmora::game
