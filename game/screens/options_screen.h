#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/screens/engine_settings.h"
#include "game/screens/game_settings.h"
#include "game/screens/options_records.h"
#include "game/screens/save_problem.h"
#include "game/ui/ui_system.h"

namespace velmora::game {

// The options screen (slot 35): a main page and fourteen sub-pages built from one table of
// option records. Every change goes at once into the settings header or the engine
// settings and is announced to the host; the host writes them to disk when the user saves.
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
        // Why the last saveSettings did not save everything; None when it did.
        virtual SaveProblem lastSettingsProblem() { return SaveProblem::None; }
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
    static constexpr std::uint32_t kSavePage = 0x4DD3D0;
    static constexpr std::uint32_t kDisplayPage = 0x4DD4A0;
    static constexpr std::uint32_t kControlsPage = 0x4DD5D8;
    static constexpr std::uint32_t kConfigurationsPage = 0x4DD640;
    static constexpr std::uint32_t kEntryList = 0x4DD2A8;
    static constexpr std::uint32_t kSaveList = 0x4DD3B0;
    static constexpr std::uint32_t kFirstEntry = 0x4DCDE8;  // then every 0x48
    static constexpr std::uint32_t kListColourElement = 0x4DE0D0;
    // The save page's question, which says why a save failed in its place.
    static constexpr std::uint32_t kSaveQuestion = 0x4DD310;
    static constexpr int kPositions = 16;

    OptionsScreen(ui::System& system, Host& host);

    void bindHandlers();
    void initialize(ui::Instance& instance);

    // 1 keyboard, 2 joypad, else 0: the selection the controls page keeps.
    int deviceMode() const;
    // The captions of a runtime list once it is ready (record 8 the devices, 2 the display
    // modes); null otherwise.
    const std::vector<std::string>* displayNames(int record) const;
    int currentPageSelection() const;
    // Column `column` of record `record` as the draw hook reads it: a game record's
    // column counts on through the records that follow it (the game's 74 rows are one
    // table), an added record's stays within it; 0 outside.
    std::int32_t optionField(int record, int column) const;
    void layoutListEntryPositions(ui::Instance& instance);

    void enterPage(ui::Instance& instance, int classIndex);
    void leavePage(ui::Instance& instance, int classIndex);
    int menuInput(ui::Instance& instance, int widget);
    int screenInput(ui::Instance& instance);

    // Reads a record from the settings (out-of-range stored values are clamped) and writes
    // one back; records outside 0 to 93 are ignored.
    void clamp(int record);
    void apply(int record);
    // A record's value changed: applied at once, or marked for later.
    void recordChanged(int record);

    void enumerateDisplayModes();
    void applyDisplayResolution(int record);

    // Set when an option changes and not yet saved; a save of the game clears it, and so
    // does leaving the save-changes page.
    bool changed = false;
    // What the save page's question line says in its place, empty for its own text: why
    // the settings were not saved.
    std::string message;
    // "Not saved: <why>", short enough for the question's line.
    static std::string notSavedText(SaveProblem problem);
    bool capturing = false;
    std::array<OptionRecord, kOptionRecordCount> records{};
    std::vector<Host::DisplayMode> displayModes;
    std::vector<std::string> displayModeNames;
    std::int32_t currentDisplayMode = 0;
    bool modesReady = false;
    std::vector<std::string> deviceNames;
    std::int32_t currentDevice = 0;
    bool devicesReady = false;
    // The entry position each page keeps, by row of kPages.
    std::array<std::int32_t, kOptionPageCount> keptSelection{};

    std::int32_t mainClass = -1;
    std::int32_t saveClass = -1;
    std::int32_t entryList = -1;
    std::int32_t saveList = -1;
    std::int32_t controlsClass = -1;
    std::array<std::int32_t, kPositions> entries{};

private:
    int pageRow(std::uint32_t classId) const;
    void configureSlot(int position, int record, std::uint32_t target);
    void choiceInput(int record, std::uint32_t input);
    void sliderInput(int record, std::uint32_t input);
    void bindingInput(ui::Instance& instance, int record, std::uint32_t input);
    bool captureButton(int record, int column);
    void restoreDefaults(ui::Instance& instance);
    void readAdded(OptionRecord& r, int record);
    void applyAdded(const OptionRecord& r, int record);

    ui::System& system_;
    Host& host_;
};

}  // namespace velmora::game
