#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/characters/character_updater.h"
#include "game/screens/combination_locks.h"
#include "game/screens/high_score_screen.h"
#include "game/screens/multiplan_screen.h"
#include "game/screens/options_screen.h"
#include "game/screens/pause_menu.h"
#include "game/screens/shop_screen.h"
#include "game/screens/sneak.h"
#include "game/screens/start_menu.h"
#include "game/screens/terminal_screen.h"
#include "game/ui/ui_system.h"
#include "game/ui/ui_timers.h"

namespace velmora::game {

// The screen manager: opens and closes the game's 2D screens by slot code, keeps the list of
// open screens, hands the step's input to the focused one, runs the interface engine for it,
// plays the screens' sounds, times close delays and input hold-offs, and tells the game when
// the last screen has closed. It owns the interface engine and every screen controller.
// Main thread only.
//
// The character globals' fields it uses: resetCounter (+1 when the last screen closes),
// pauseFlags (the pause menu's flag), inputEvents (this step's raw input), previousEvents,
// inputMask (bits that fire on press edges only), freshEvents (the input screens receive),
// screenValue (copied into the last closed report), screenPause (the game resumes when the
// last screen closes), videophoneDone and screenResult.
//
// Two timers, the close delay and the input hold-off, name the instance they act on by its
// identity, not by its place in the list: a release of an earlier screen shifts the places,
// and a place would then close another screen. The clock of the last update is kept
// current while no screen is open, so a delay armed when a screen opens counts from the
// opening, not from the last time a screen was open.
class I2dScreens {
public:
    // Slot codes.
    static constexpr std::int32_t kVideophone = 0;
    static constexpr std::int32_t kMultiplan = 2;
    static constexpr std::int32_t kLift = 4;
    static constexpr std::int32_t kSneakPlain = 7;
    static constexpr std::int32_t kSneakWithOptions = 9;
    static constexpr std::int32_t kStartMenu = 29;
    static constexpr std::int32_t kSaveMenu = 30;
    static constexpr std::int32_t kPause = 31;
    static constexpr std::int32_t kShootMeca = 33;
    static constexpr std::int32_t kShootOnFoot = 34;
    static constexpr std::int32_t kOptionsCompanion = 35;
    static constexpr std::int32_t kHighScore = 36;

    static constexpr std::uint32_t kLiftClass = 0x4E50E8;
    static constexpr std::uint32_t kLiftKeypad = 0x4E5058;
    static constexpr std::uint32_t kLiftKeypadHandler = 0x4B00D0;
    static constexpr std::uint32_t kShootMecaClass = 0x4C4578;
    static constexpr std::uint32_t kShootOnFootClass = 0x4C4618;
    static constexpr std::int32_t kMessageMs = 5000;
    static constexpr std::int32_t kMessageBytes = 127;
    static constexpr std::int32_t kThrottleMs = 200;
    static constexpr std::int32_t kVideophoneCloseMs = 100;

    // The game as the manager reaches it, beyond what the sneak screen asks.
    class Host : public Sneak::Host {
    public:
        // Set by the manager at construction; the input mask lives in the globals.
        CharacterGlobals* globals = nullptr;

        void setInputButtonMask(std::uint32_t mask) override;
        std::uint32_t inputButtonMask() override;

        // Resumes the game after the last screen has closed.
        virtual void resumeGame();
        virtual void flushPendingBitmap();
        // The twelve sounds of a screen asset row (-1 none).
        virtual void loadUiSounds(const int (&sounds)[12]);
        virtual void freeUiSounds(const int (&sounds)[12]);
        // Every sound of the manager goes through here.
        virtual void sound(int sound);
        virtual bool cinematicSceneActive();
    };

    // One open screen: the engine's instance and what kind of screen it is. A kind byte is
    // 1 for the screen it names. Transient instances go when another screen is opened; a
    // companion belongs to the screen opened with it.
    struct Instance : ui::Instance {
        std::uint8_t lift = 0;
        std::uint8_t sneak = 0;
        std::uint8_t shop = 0;
        std::uint8_t terminal = 0;
        std::uint8_t lock = 0;
        std::uint8_t multiplan = 0;
        std::uint8_t highScore = 0;
        std::uint8_t shooting = 0;
        std::uint8_t transient = 0;
        std::uint8_t videophone = 0;
        std::uint8_t options = 0;
        std::uint8_t pause = 0;
        std::uint8_t startMenu = 0;
        std::uint8_t companion = 0;
        // Identity of the opening, unique for the manager's life; never 0.
        std::uint32_t serial = 0;
    };

    // The options screen's host: the manager's own instances for slots, the given host (or
    // the defaults) for everything else.
    class OptionsBridge : public OptionsScreen::Host {
    public:
        OptionsBridge(I2dScreens& screens, OptionsScreen::Host* host) : screens(screens), host(host) {}

        GameSettings& settings() override;
        EngineSettings& engineSettings() override;
        void settingsChanged() override;
        void testVoiceVolume() override;
        void setSound3dMode(bool on) override;
        void saveSettings() override;
        SaveProblem lastSettingsProblem() override;
        std::vector<DisplayMode> displayModes() override;
        void applyDisplayMode(int width, int height) override;
        std::string graphicsDeviceName() override;
        bool msaaSupported(int samples) override;
        bool firstPressedButton(int device, std::uint32_t& button) override;
        void applyInputBindings(int config) override;
        bool slotPresent(int slot) override;
        void activateSlot(int slot) override;
        void processSlot(int slot) override;

        I2dScreens& screens;
        OptionsScreen::Host* host;
    };

    // A timer acting on one instance: the close delay and the input hold-off.
    struct InstanceTimer {
        std::uint8_t armed = 0;
        std::int32_t elapsed = 0;   // ms
        std::int32_t duration = 0;  // ms
        std::uint32_t instance = 0;  // serial; 0 none
    };
    struct Throttle {
        std::uint8_t running = 0;
        std::int32_t elapsed = 0;
    };
    struct Message {
        std::uint8_t shown = 0;
        std::int32_t elapsed = 0;
        std::string text;
    };
    struct ClosedReport {
        std::int32_t slot = -1;
        std::int32_t result = -1;
        std::int32_t value = -1;
        std::int32_t count = 0;
    };

    I2dScreens(CharacterGlobals& globals, Host& host, StartMenu::Host* startHost, PauseMenu::Host* pauseHost,
               OptionsScreen::Host* optionsHost);
    I2dScreens(const I2dScreens&) = delete;
    I2dScreens& operator=(const I2dScreens&) = delete;

    bool open(int slot, int a, int b);
    bool openScreen(int slot, int a, int b);
    void pollInput();
    void update(std::uint32_t clock);
    void release(std::size_t index);
    bool processSlotNow(int slot);
    void dispatchObjectTick();
    bool closeStartMenu();
    bool resumePause();
    bool slotPresent(int slot) const;
    std::uint32_t slotClassAddress(int slot) const;
    std::uint32_t activeClassAddress() const;
    int activeMode() const;
    void activateSlot(int slot);
    // Arms the close delay for the instance at a place of the list; nothing for a place
    // outside it.
    void arm(int milliseconds, int index);
    void showMessage(const std::string& text);
    void addOptionsInstance();

    // The place of the instance with a serial; -1 when it has gone.
    int indexOf(std::uint32_t serial) const;

    std::uint8_t videophonePending = 0;
    CharacterGlobals* globals;
    Host* host;
    ui::System system;
    std::unique_ptr<Sneak> sneak;
    StartMenu::Host defaultStartHost;
    PauseMenu::Host defaultPauseHost;
    OptionsBridge optionsBridge;
    std::unique_ptr<OptionsScreen> options;
    std::unique_ptr<ShopScreen> shop;
    std::vector<std::int32_t> releaseQueue;
    std::unique_ptr<PauseMenu> pause;
    std::unique_ptr<TerminalScreen> terminal;
    std::unique_ptr<CombinationLocks> locks;
    std::unique_ptr<MultiplanScreen> multiplan;
    std::unique_ptr<HighScoreScreen> highScore;
    std::unique_ptr<StartMenu> startMenu;
    std::vector<Instance> instances;
    ui::UiTimers timers;
    InstanceTimer closeDelay;
    InstanceTimer holdOff;
    Throttle throttle;
    std::int32_t liftClass = -1;
    std::int32_t liftKeypad = -1;
    std::uint32_t lastClock = 0;
    std::uint8_t clockStarted = 0;  // set by the first update
    Message message;
    ClosedReport lastClosed;
    std::uint32_t nextSerial = 1;

private:
    // Steps 1 to 5 of every opener; returns the new instance, or null when the slot is
    // already open (or refused).
    Instance* begin(int slot);
    Instance& append(Instance record);
    Instance record(int slot, int mode, int argument) const;
    void playAssetSound(int slot, int position);
    void loadSounds(int slot);
    void freeSounds(int slot);
    // Releases every companion instance, from the last down.
    void releaseCompanions();
    // The videophone's closing; true when the instance at `index` was released.
    bool closeVideophone(std::size_t index);
    int liftKeypadInput(ui::Instance& instance, int widget);
    Instance* firstWithSlot(int slot);

    bool openVideophone();
    bool openMultiplan();
    bool openLift();
    bool openTerminal(int slot);
    bool openSneak(int slot);
    bool openLock(int slot);
    bool openShop(int slot, int shopNumber);
    bool openStartMenu(int slot, int argument);
    bool openPause();
    bool openShoot(int slot);
    bool openHighScore(int argument, int mode);
};

}  // namespace velmora::game
