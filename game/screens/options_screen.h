#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/screens/engine_settings.h"
#include "game/screens/game_settings.h"
#include "game/ui/ui_system.h"

namespace velmora::game {

// The options screen. Awaits the options screen of the screens subsystem: only its host
// interface, its unsaved-changes flag, its construction and its opening on the main page
// stand here so far.
class OptionsScreen {
public:
    // How the options screen reaches the game. The defaults edit settings of the host's
    // own that nothing else reads, offer no display modes and report every MSAA count as
    // supported.
    class Host {
    public:
        struct DisplayMode {
            std::int32_t width = 0;
            std::int32_t height = 0;
            std::int32_t depth = 32;  // bits per pixel
            bool operator==(const DisplayMode&) const = default;
        };

        virtual ~Host() = default;

        virtual GameSettings& settings() { return defaultSettings_; }
        virtual EngineSettings& engineSettings() { return defaultEngineSettings_; }
        virtual void settingsChanged() {}
        virtual void testVoiceVolume() {}
        virtual void setSound3dMode(bool on) { (void)on; }
        virtual void saveSettings() {}
        virtual std::vector<DisplayMode> displayModes() { return {}; }
        virtual void applyDisplayMode(int width, int height) { (void)width, (void)height; }
        virtual std::string graphicsDeviceName() { return std::string(); }
        virtual bool msaaSupported(int samples) {
            (void)samples;
            return true;
        }
        // Device 1 keyboard, 2 mouse, 4 joystick: true with the code of the first control
        // held down.
        virtual bool firstPressedButton(int device, std::uint32_t& button) {
            (void)device;
            button = 0;
            return false;
        }
        virtual void applyInputBindings(int config) { (void)config; }
        virtual bool slotPresent(int slot) {
            (void)slot;
            return false;
        }
        virtual void activateSlot(int slot) { (void)slot; }
        virtual void processSlot(int slot) { (void)slot; }

    private:
        GameSettings defaultSettings_;
        EngineSettings defaultEngineSettings_;
    };

    static constexpr std::uint32_t kMainPage = 0x4DD438;

    OptionsScreen(ui::System& system, Host& host) : system_(system), host_(host) { bindHandlers(); }

    void bindHandlers() { mainClass_ = system_.classAt(kMainPage); }
    void initialize(ui::Instance& instance) {
        instance.currentClass = mainClass_;
        system_.activate(instance);
    }

    // Set when an option changes and not yet saved; a save of the game clears it.
    bool changed = false;

private:
    ui::System& system_;
    [[maybe_unused]] Host& host_;
    std::int32_t mainClass_ = -1;
};

}  // namespace velmora::game
