/*
 * Keeps the stack of open 2D interface screens. Each opener builds an Instance record and appends
 * it, which takes focus, stamps a serial and loads its sounds, then hands it to the screen object
 * that drives it. update, paced by a millisecond clock, advances the message, close-delay,
 * hold-off and throttle timers and passes the input from pollInput to the focused instance. It
 * then releases instances marked closing, finding them again by serial or index because handlers
 * can open and close screens during the loop. release tears an instance down and hands focus to
 * the topmost non-companion; when the list empties, it clears input and resumes the game.
 */
#include "game/screens/i2d_screens.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "game/ui/ui_tables.h"

namespace velmora::game {

namespace {

// Ids given to system.widgetAt, elementAt and classAt to find the videophone's parts.
constexpr std::uint32_t kVideophoneHiddenList = 0x4DE210;
constexpr std::uint32_t kVideophoneShownElement = 0x4DE1A8;
constexpr std::uint32_t kVideophonePage = 0x4DF128;
constexpr std::uint32_t kVideophoneRows = 0x4DE6F0;
// A delay with this code arms closeDelay; any other code arms holdOff.
constexpr int kDelayCloseCode = 5;

// Milliseconds added without wrapping: a clock jump of weeks must not turn a running
// timer negative and keep it from ever ending.
std::int32_t addMs(std::int32_t a, std::int32_t d) {
    // The sum is taken in 64 bits and capped: 2147483000 plus 1000 gives 2147483647.
    const std::int64_t sum = std::int64_t{a} + d;
    return static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

// Instances with none of these flags are not stepped by update, but update still releases them
// once they are marked closing.
bool updatedByManager(const I2dScreens::Instance& in) {
    // A shooting screen is drawn and driven by the shooting mode, never updated here.
    return in.lift != 0 || in.sneak != 0 || in.shop != 0 || in.terminal != 0 || in.lock != 0 || in.multiplan != 0 ||
           in.highScore != 0 || in.videophone != 0 || in.options != 0 || in.pause != 0 || in.startMenu != 0;
}

}  // namespace

// ---- Host ------------------------------------------------------------------------------

void I2dScreens::Host::setInputButtonMask(std::uint32_t mask) {
    // globals is set by the I2dScreens constructor; until then the mask is neither stored nor
    // read.
    if (globals != nullptr) globals->inputMask = mask;
}

std::uint32_t I2dScreens::Host::inputButtonMask() { return globals != nullptr ? globals->inputMask : 0u; }

void I2dScreens::Host::resumeGame() { note("resumeGame"); }

void I2dScreens::Host::flushPendingBitmap() { note("flushPendingBitmap"); }

void I2dScreens::Host::loadUiSounds(const int (&)[12]) { note("loadUiSounds"); }

void I2dScreens::Host::freeUiSounds(const int (&)[12]) { note("freeUiSounds"); }

void I2dScreens::Host::sound(int) { note("sound"); }

bool I2dScreens::Host::cinematicSceneActive() {
    note("cinematicSceneActive");
    // With this default, closeVideophone waits out the whole close delay.
    return false;
}

// ---- Options bridge ----------------------------------------------------------------------

GameSettings& I2dScreens::OptionsBridge::settings() {
    // With no options host, each query falls back to the defaults of OptionsScreen::Host or to an
    // empty value.
    return host != nullptr ? host->settings() : OptionsScreen::Host::settings();
}

EngineSettings& I2dScreens::OptionsBridge::engineSettings() {
    return host != nullptr ? host->engineSettings() : OptionsScreen::Host::engineSettings();
}

void I2dScreens::OptionsBridge::settingsChanged() {
    if (host != nullptr) host->settingsChanged();
}

void I2dScreens::OptionsBridge::testVoiceVolume() {
    if (host != nullptr) host->testVoiceVolume();
}

void I2dScreens::OptionsBridge::setSound3dMode(bool on) {
    if (host != nullptr) host->setSound3dMode(on);
}

void I2dScreens::OptionsBridge::saveSettings() {
    if (host != nullptr) host->saveSettings();
}

// Passed on with the save: without it the screen took every failed save for a saved one and
// left the save page, the player told nothing.
SaveProblem I2dScreens::OptionsBridge::lastSettingsProblem() {
    return host != nullptr ? host->lastSettingsProblem() : OptionsScreen::Host::lastSettingsProblem();
}

std::vector<OptionsScreen::Host::DisplayMode> I2dScreens::OptionsBridge::displayModes() {
    return host != nullptr ? host->displayModes() : std::vector<DisplayMode>{};
}

void I2dScreens::OptionsBridge::applyDisplayMode(int width, int height) {
    if (host != nullptr) host->applyDisplayMode(width, height);
}

std::string I2dScreens::OptionsBridge::graphicsDeviceName() {
    return host != nullptr ? host->graphicsDeviceName() : std::string();
}

bool I2dScreens::OptionsBridge::msaaSupported(int samples) {
    return host != nullptr ? host->msaaSupported(samples) : true;
}

bool I2dScreens::OptionsBridge::firstPressedButton(int device, std::uint32_t& button) {
    if (host != nullptr) return host->firstPressedButton(device, button);
    // The button is cleared so the caller never reads a value left over from before.
    button = 0;
    return false;
}

void I2dScreens::OptionsBridge::applyInputBindings(int config) {
    if (host != nullptr) host->applyInputBindings(config);
}

bool I2dScreens::OptionsBridge::slotPresent(int slot) { return screens.slotPresent(slot); }

void I2dScreens::OptionsBridge::activateSlot(int slot) { screens.activateSlot(slot); }

// The release is deferred: update releases queued slots only after its instance loop, so the list
// does not change under a running handler.
void I2dScreens::OptionsBridge::processSlot(int slot) { screens.releaseQueue.push_back(slot); }

// ---- Construction ------------------------------------------------------------------------

I2dScreens::I2dScreens(CharacterGlobals& globals, Host& host, StartMenu::Host* startHost, PauseMenu::Host* pauseHost,
                       OptionsScreen::Host* optionsHost)
    : globals(&globals), host(&host), optionsBridge(*this, optionsHost) {
    // Set before any screen is built, since the Host mask calls go through it.
    host.globals = &globals;
    system.host = &host;

    sneak = std::make_unique<Sneak>(system, host);
    // Start and pause menus fall back to the default hosts when none is given.
    startMenu =
        std::make_unique<StartMenu>(system, startHost != nullptr ? *startHost : defaultStartHost, globals.screenResult);
    pause = std::make_unique<PauseMenu>(system, pauseHost != nullptr ? *pauseHost : defaultPauseHost, globals.pauseFlags);
    options = std::make_unique<OptionsScreen>(system, optionsBridge);
    shop = std::make_unique<ShopScreen>(system, host);
    terminal = std::make_unique<TerminalScreen>(system, globals.screenResult);
    locks = std::make_unique<CombinationLocks>(system, globals.screenResult);
    multiplan = std::make_unique<MultiplanScreen>(system, host);
    highScore = std::make_unique<HighScoreScreen>(system, host);

    liftClass = system.classAt(kLiftClass);
    liftKeypad = system.widgetAt(kLiftKeypad);
    // The lift keypad's input is handled by liftKeypadInput below.
    system.bind(kLiftKeypadHandler, [this](ui::Instance& instance, int widget) { return liftKeypadInput(instance, widget); });

    system.delayHook = [this](int code, int milliseconds, ui::Instance& instance) {
        InstanceTimer& timer = code == kDelayCloseCode ? closeDelay : holdOff;
        // The timer keeps the instance's serial, not its index, so it still finds the instance
        // after others are added or removed.
        timer = InstanceTimer{1, 0, milliseconds, static_cast<Instance&>(instance).serial};
    };
    system.activateHook = [this](ui::Instance& instance) {
        // Activating a screen cancels a pending close delay, re-arms the timers and plays its open
        // sound.
        closeDelay.armed = 0;
        timers.armAll();
        playAssetSound(instance.slotCode, ui::kSoundOpen);
    };
    system.updateHook = [this](ui::Instance& instance) {
        // Each update plays at most one sound, chosen in the order validate, cancel, special, then
        // any of the low four input bits.
        if (instance.silent != 0) return;
        const std::uint32_t input = instance.input;
        if ((input & ui::kInputValidate) != 0) {
            playAssetSound(instance.slotCode, ui::kSoundValidate);
        } else if ((input & ui::kInputCancel) != 0) {
            playAssetSound(instance.slotCode, ui::kSoundCancel);
        } else if ((input & ui::kInputSpecial) != 0) {
            playAssetSound(instance.slotCode, ui::kSoundSpecialKey);
        } else if ((input & 0xFu) != 0) {
            playAssetSound(instance.slotCode, ui::kSoundMove);
        }
    };
    system.soundHook = [this](int sound) { this->host->sound(sound); };

    startMenu->focusOptions = [this] { optionsBridge.activateSlot(kOptionsCompanion); };
    sneak->focusOptions = [this] { optionsBridge.activateSlot(kOptionsCompanion); };
    // Hides or shows every options companion at once.
    sneak->hideOptions = [this](bool hidden) {
        for (Instance& instance : instances) {
            if (instance.slotCode == kOptionsCompanion) instance.hidden = hidden ? 1 : 0;
        }
    };
}

// ---- Sounds --------------------------------------------------------------------------------

void I2dScreens::playAssetSound(int slot, int position) {
    const ui::ScreenAsset* asset = ui::screenAsset(slot);
    // position picks one of the asset's 12 sounds; a negative sound id means none is played.
    if (asset == nullptr || position < 0 || position >= 12) return;
    const std::int32_t sound = asset->sounds[static_cast<std::size_t>(position)];
    if (sound >= 0) host->sound(sound);
}

void I2dScreens::loadSounds(int slot) {
    const ui::ScreenAsset* asset = ui::screenAsset(slot);
    if (asset == nullptr) return;
    // The host takes a fixed array of 12 ids, so the asset's sounds are copied into one.
    int sounds[12];
    std::copy(asset->sounds.begin(), asset->sounds.end(), sounds);
    host->loadUiSounds(sounds);
}

void I2dScreens::freeSounds(int slot) {
    const ui::ScreenAsset* asset = ui::screenAsset(slot);
    if (asset == nullptr) return;
    int sounds[12];
    std::copy(asset->sounds.begin(), asset->sounds.end(), sounds);
    host->freeUiSounds(sounds);
}

// ---- Openers ---------------------------------------------------------------------------------

I2dScreens::Instance I2dScreens::record(int slot, int mode, int argument) const {
    // New records start in the created state and focused; mode and argument depend on the screen.
    Instance r;
    r.slotCode = slot;
    r.mode = mode;
    r.state = ui::kInstanceCreated;
    r.focus = 1;
    r.argument = argument;
    return r;
}

I2dScreens::Instance* I2dScreens::firstWithSlot(int slot) {
    for (Instance& instance : instances) {
        if (instance.slotCode == slot) return &instance;
    }
    return nullptr;
}

I2dScreens::Instance& I2dScreens::append(Instance r) {
    // The new screen takes focus from every other instance. Clearing freshEvents keeps it from
    // seeing input before the next poll.
    for (Instance& instance : instances) instance.focus = 0;
    globals->freshEvents = 0;
    r.serial = nextSerial;
    // Serial 0 stands for none; skip it when the counter wraps.
    nextSerial = nextSerial == std::numeric_limits<std::uint32_t>::max() ? 1u : nextSerial + 1u;
    loadSounds(r.slotCode);
    instances.push_back(std::move(r));
    // The returned reference is valid only until the vector next grows.
    return instances.back();
}

bool I2dScreens::open(int slot, int a, int b) {
    const std::size_t before = instances.size();
    const bool opened = openScreen(slot, a, b);
    if (opened && instances.size() > before) {
        // A successful open that added an instance closes every transient screen of another slot,
        // walking backward. The size check is there because one release can remove several
        // instances.
        for (std::size_t i = instances.size(); i-- > 0;) {
            if (i < instances.size() && instances[i].transient != 0 && instances[i].slotCode != slot) release(i);
        }
    }
    return opened;
}

bool I2dScreens::openScreen(int slot, int a, int b) {
    switch (slot) {
    case kVideophone: return openVideophone();
    case kMultiplan: return openMultiplan();
    case kLift: return openLift();
    case 5:
    case 11:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19: return openTerminal(slot);
    case kSneakPlain:
    case kSneakWithOptions: return openSneak(slot);
    case 12:
    case 13:
    case 14: return openLock(slot);
    case kStartMenu:
    case kSaveMenu: return openStartMenu(slot, a);
    case kPause: return openPause();
    case 32: return openShop(slot, 9);
    case kShootMeca:
    case kShootOnFoot: return openShoot(slot);
    case kHighScore: return openHighScore(a, b);
    default: break;
    }
    // Slots 20 to 28 are shops 0 to 8 and slot 32 is shop 9; an unknown slot opens nothing and
    // returns false.
    if (slot >= 20 && slot <= 28) return openShop(slot, slot - 20);
    return false;
}

bool I2dScreens::openVideophone() {
    // A videophone that is already open is left as it is; the call still reports success.
    if (slotPresent(kVideophone)) return true;
    Instance r = record(kVideophone, 2, -1);
    r.videophone = 1;
    Instance& instance = append(std::move(r));
    const int hiddenList = system.widgetAt(kVideophoneHiddenList);
    system.setObjectSecondaryFlags(hiddenList, 0x20000004, true);
    system.setObjectSecondaryFlags(hiddenList, 0x40000001, true);
    system.setObjectRenderFlags(system.elementAt(kVideophoneShownElement), 0x40000001, false);
    instance.currentClass = system.classAt(kVideophonePage);
    if (instance.currentClass >= 0) system.classes[static_cast<std::size_t>(instance.currentClass)].currentWidget = 1;
    // Makes the first closing request start the close delay instead of releasing; see
    // closeVideophone.
    videophonePending = 1;
    host->flushPendingBitmap();
    const int rows = system.widgetAt(kVideophoneRows);
    system.distributeListY(rows, 95, 30);
    system.applyObjectFlagsToList(rows, 0x40000008, false);
    host->setInputButtonMask(ui::kInputEdgeMask);
    // Activated last, after its class, list layout and input mask are set.
    system.activate(instance);
    return true;
}

bool I2dScreens::openMultiplan() {
    if (slotPresent(kMultiplan)) return true;
    Instance r = record(kMultiplan, -1, -1);
    r.multiplan = 1;
    Instance& instance = append(std::move(r));
    multiplan->initialize(instance);
    return true;
}

bool I2dScreens::openLift() {
    if (slotPresent(kLift)) return true;
    Instance r = record(kLift, 0, -1);
    r.currentClass = liftClass;
    r.lift = 1;
    system.activate(append(std::move(r)));
    return true;
}

bool I2dScreens::openTerminal(int slot) {
    if (slotPresent(slot)) return true;
    Instance r = record(slot, 0, -1);
    r.terminal = 1;
    Instance& instance = append(std::move(r));
    terminal->initialize(instance, slot);
    return true;
}

bool I2dScreens::openSneak(int slot) {
    // No presence check here, so each call adds another sneak instance.
    Instance r = record(slot, 0, -1);
    r.sneak = 1;
    Instance& instance = append(std::move(r));
    host->setInputButtonMask(ui::kInputEdgeMask);
    sneak->initialize(instance, slot == kSneakPlain);
    if (slot == kSneakWithOptions) {
        addOptionsInstance();
        // back() is the options companion just added; it starts hidden.
        instances.back().hidden = 1;
    }
    return true;
}

bool I2dScreens::openLock(int slot) {
    if (slotPresent(slot)) return true;
    Instance r = record(slot, 0, -1);
    r.lock = 1;
    Instance& instance = append(std::move(r));
    locks->initialize(instance, slot);
    return true;
}

bool I2dScreens::openShop(int slot, int shopNumber) {
    if (slotPresent(slot)) return true;
    Instance r = record(slot, shopNumber, -1);
    r.shop = 1;
    Instance& instance = append(std::move(r));
    host->setInputButtonMask(ui::kInputEdgeMask);
    shop->initialize(instance);
    return true;
}

bool I2dScreens::openStartMenu(int slot, int argument) {
    if (slotPresent(slot)) return true;
    Instance r = record(slot, -1, argument);
    r.startMenu = 1;
    // Only the serial is kept, because releasing the pause screen below erases an earlier element
    // and shifts the vector.
    const std::uint32_t serial = append(std::move(r)).serial;
    // The start menu replaces a pause screen open under it.
    if (instances.size() >= 2) {
        // `i + 1 <` stops before the last element, so the new menu itself is never checked.
        for (std::size_t i = 0; i + 1 < instances.size(); ++i) {
            if (instances[i].slotCode == kPause) {
                release(i);
                break;
            }
        }
    }
    const int index = indexOf(serial);
    if (index < 0) return true;
    host->setInputButtonMask(ui::kInputEdgeMask);
    startMenu->initialize(instances[static_cast<std::size_t>(index)]);
    // Only the main start menu gets an options companion; the save menu does not.
    if (slot == kStartMenu) addOptionsInstance();
    return true;
}

bool I2dScreens::openPause() {
    // The save menu is a start-menu page as much as the main menu: the pause screen
    // never opens over either.
    const bool startMenuOpen =
        std::any_of(instances.begin(), instances.end(), [](const Instance& i) { return i.startMenu != 0; });
    if (slotPresent(kPause) || startMenuOpen) return true;
    Instance r = record(kPause, 0, -1);
    r.pause = 1;
    Instance& instance = append(std::move(r));
    host->setInputButtonMask(ui::kInputEdgeMask);
    // The count includes the pause instance just added.
    pause->initialize(instance, static_cast<int>(instances.size()));
    return true;
}

bool I2dScreens::openShoot(int slot) {
    if (slotPresent(slot)) return true;
    Instance r = record(slot, 0, -1);
    r.currentClass = system.classAt(slot == kShootMeca ? kShootMecaClass : kShootOnFootClass);
    // The shooting flag keeps update from stepping it; only its class is activated here.
    r.shooting = 1;
    system.activate(append(std::move(r)));
    return true;
}

// The parameters arrive as (argument, mode) but record takes them as (mode, argument).
bool I2dScreens::openHighScore(int argument, int mode) {
    if (slotPresent(kHighScore)) return true;
    Instance r = record(kHighScore, mode, argument);
    r.highScore = 1;
    // Transient: opening any other screen closes it; see open.
    r.transient = 1;
    Instance& instance = append(std::move(r));
    highScore->initialize(instance, argument, [this] {
        if (globals->screenPause != 0) host->resumeGame();
    });
    return true;
}

void I2dScreens::addOptionsInstance() {
    // Unlike append, this does not take focus or clear freshEvents. The companion flag keeps it
    // out of focus hand-off and the release queue, and releaseCompanions removes it.
    Instance r = record(kOptionsCompanion, 0, -1);
    r.focus = 0;
    r.options = 1;
    r.companion = 1;
    r.serial = nextSerial;
    nextSerial = nextSerial == std::numeric_limits<std::uint32_t>::max() ? 1u : nextSerial + 1u;
    loadSounds(kOptionsCompanion);
    instances.push_back(std::move(r));
    options->initialize(instances.back());
}

// ---- Input and the step ------------------------------------------------------------------------

void I2dScreens::pollInput() {
    // Bits in inputMask count only on the frame they are first pressed; other bits stay fresh
    // while held. With mask 0x1 and bits 0x3 held on both frames, fresh is 0x2.
    globals->freshEvents = globals->inputEvents & ~(globals->previousEvents & globals->inputMask);
    globals->previousEvents = globals->inputEvents;
}

void I2dScreens::update(std::uint32_t clock) {
    // The clock is kept current while nothing is open, and the first update only learns
    // it: a screen opened after a long idle time must not see that time at its first update.
    const std::int32_t diff = clockStarted != 0 ? static_cast<std::int32_t>(clock - lastClock) : 0;
    const std::int32_t d = diff < 0 ? 0 : diff;
    lastClock = clock;
    clockStarted = 1;
    if (instances.empty()) return;

    if (message.shown != 0) {
        message.elapsed = addMs(message.elapsed, d);
        // The message hides once elapsed reaches kMessageMs.
        if (message.elapsed > kMessageMs - 1) message.shown = 0;
    }
    timers.tick(d);
    if (closeDelay.armed != 0) {
        closeDelay.elapsed = addMs(closeDelay.elapsed, d);
        if (closeDelay.elapsed >= closeDelay.duration) {
            closeDelay.armed = 0;
            const int index = indexOf(closeDelay.instance);
            // When the delay ends, the instance is only marked closing; the loop below releases
            // it. If its serial is gone, nothing happens.
            if (index >= 0) instances[static_cast<std::size_t>(index)].state = ui::kInstanceClosing;
        }
    }
    if (holdOff.armed != 0) {
        holdOff.elapsed = addMs(holdOff.elapsed, d);
        if (holdOff.elapsed >= holdOff.duration) holdOff.armed = 0;
    }
    if (throttle.running != 0) {
        throttle.elapsed = addMs(throttle.elapsed, d);
        if (throttle.elapsed > kThrottleMs - 1) throttle.running = 0;
    }

    for (std::size_t i = 0; i < instances.size();) {
        Instance& instance = instances[i];
        if (instance.state == ui::kInstanceActive && updatedByManager(instance)) {
            // While the throttle runs, throttled instances are skipped. Fresh input to one of them
            // restarts the throttle, so it acts at most once per kThrottleMs.
            if (instance.throttled != 0 && throttle.running != 0) {
                ++i;
                continue;
            }
            if (instance.throttled != 0 && globals->freshEvents != 0) throttle = Throttle{1, 0};
            if (instance.focus == 1 && instance.held == 0) {
                instance.input = globals->freshEvents;
                // While a close delay or hold-off is armed, input is stored but the instance is
                // not stepped.
                if (closeDelay.armed == 0 && holdOff.armed == 0) system.updateInstance(instance);
            }
        }
        // A handler may have opened or closed screens: look the place up again.
        if (i < instances.size() && instances[i].state == ui::kInstanceClosing) {
            if (instances[i].videophone != 0) {
                // A videophone that stays is stepped past. A release does not advance i, because
                // erase shifts the next instance into place.
                if (!closeVideophone(i)) ++i;
            } else {
                release(i);
            }
            continue;
        }
        ++i;
    }

    // Moving the queue out means slots queued while these releases run wait for the next update.
    std::vector<std::int32_t> queue = std::move(releaseQueue);
    releaseQueue.clear();
    for (const std::int32_t slot : queue) {
        for (std::size_t i = 0; i < instances.size(); ++i) {
            if (instances[i].slotCode == slot && instances[i].companion == 0) {
                release(i);
                break;
            }
        }
    }
}

bool I2dScreens::closeVideophone(std::size_t index) {
    // With the on-foot shooting screen open, the videophone is released at once.
    if (slotPresent(kShootOnFoot)) {
        host->clearActiveObjectSlot();
        release(index);
        return true;
    }
    if (videophonePending != 0) {
        videophonePending = 0;
        if (globals->screenPause != 0) host->resumeGame();
        // The first closing request resumes the game if it was paused and starts the close delay;
        // the instance stays.
        closeDelay = InstanceTimer{1, 0, kVideophoneCloseMs, instances[index].serial};
        return false;
    }
    // While the close delay runs it stays, unless a cinematic scene is active. When update ends
    // the delay, it clears armed before marking the instance closing again, so the next call gets
    // through.
    if (closeDelay.armed != 0 && !host->cinematicSceneActive()) return false;
    globals->videophoneDone = 1;
    host->clearActiveObjectSlot();
    release(index);
    return true;
}

void I2dScreens::releaseCompanions() {
    // Walks backward so each erase leaves the indexes still to visit in place. It does not touch
    // focus or lastClosed.
    for (std::size_t i = instances.size(); i-- > 0;) {
        if (instances[i].companion == 0) continue;
        const int slot = instances[i].slotCode;
        playAssetSound(slot, ui::kSoundClose);
        freeSounds(slot);
        instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void I2dScreens::release(std::size_t index) {
    if (index >= instances.size()) return;
    const std::uint32_t serial = instances[index].serial;
    if (instances[index].startMenu != 0) releaseCompanions();
    // Looked up again by serial, since releaseCompanions may have shifted the indexes.
    int at = indexOf(serial);
    if (at < 0) return;
    if (instances[static_cast<std::size_t>(at)].terminal != 0) terminal->release(instances[static_cast<std::size_t>(at)]);
    if (instances[static_cast<std::size_t>(at)].shop != 0 || instances[static_cast<std::size_t>(at)].multiplan != 0) {
        host->clearActiveObjectSlot();
    }
    if (instances[static_cast<std::size_t>(at)].sneak != 0) {
        releaseCompanions();
        at = indexOf(serial);
        if (at < 0) return;
        sneak->release(instances[static_cast<std::size_t>(at)]);
    }
    // A copy, because the erase below destroys the element.
    const Instance gone = instances[static_cast<std::size_t>(at)];
    // The count rises on every release, keeping the slot and the result values of the last closed
    // screen.
    lastClosed = ClosedReport{gone.slotCode, globals->screenResult, globals->screenValue, lastClosed.count + 1};
    playAssetSound(gone.slotCode, ui::kSoundClose);
    freeSounds(gone.slotCode);
    instances.erase(instances.begin() + at);

    if (gone.focus != 0 && !instances.empty()) {
        // Focus goes to the topmost non-companion, only if the closed screen had it.
        for (std::size_t i = instances.size(); i-- > 0;) {
            if (instances[i].companion == 0) {
                instances[i].focus = 1;
                break;
            }
        }
    }
    if (instances.empty()) {
        // With no screens left, input is cleared, a paused game resumes and resetCounter is
        // bumped.
        globals->inputMask = 0;
        globals->freshEvents = 0;
        if (globals->screenPause != 0) host->resumeGame();
        ++globals->resetCounter;
    }
    if (gone.pause != 0) pause->release();
}

// The immediate form of processSlot; only the first non-companion with the slot is released.
bool I2dScreens::processSlotNow(int slot) {
    for (std::size_t i = 0; i < instances.size(); ++i) {
        if (instances[i].slotCode == slot && instances[i].companion == 0) {
            release(i);
            return true;
        }
    }
    return false;
}

void I2dScreens::dispatchObjectTick() {
    // Releases every instance except videophones that decline to close; i advances only for those.
    for (std::size_t i = 0; i < instances.size();) {
        if (instances[i].videophone != 0) {
            if (!closeVideophone(i)) ++i;
        } else {
            release(i);
        }
    }
}

bool I2dScreens::closeStartMenu() {
    for (Instance& instance : instances) {
        // Only the main start menu is matched, not the save menu. It is marked closing and
        // released by the next update.
        if (instance.slotCode == kStartMenu && instance.state != ui::kInstanceClosing) {
            instance.state = ui::kInstanceClosing;
            globals->screenResult = 0;
            return true;
        }
    }
    return false;
}

bool I2dScreens::resumePause() {
    for (Instance& instance : instances) {
        if (instance.slotCode == kPause && instance.state != ui::kInstanceClosing) {
            instance.state = ui::kInstanceClosing;
            return true;
        }
    }
    return false;
}

// ---- Queries ---------------------------------------------------------------------------------------

bool I2dScreens::slotPresent(int slot) const {
    return std::any_of(instances.begin(), instances.end(), [slot](const Instance& i) { return i.slotCode == slot; });
}

std::uint32_t I2dScreens::slotClassAddress(int slot) const {
    for (const Instance& instance : instances) {
        if (instance.slotCode != slot) continue;
        const int c = instance.currentClass;
        // Returns 0 for a current class outside system.classes, and also when no instance has the
        // slot.
        if (c < 0 || c >= static_cast<int>(system.classes.size())) return 0;
        return system.classes[static_cast<std::size_t>(c)].id;
    }
    return 0;
}

std::uint32_t I2dScreens::activeClassAddress() const {
    for (const Instance& instance : instances) {
        const int c = instance.currentClass;
        // The first focused instance with a valid class wins.
        if (instance.focus == 1 && c >= 0 && c < static_cast<int>(system.classes.size())) {
            return system.classes[static_cast<std::size_t>(c)].id;
        }
    }
    return 0;
}

int I2dScreens::activeMode() const {
    for (const Instance& instance : instances) {
        if (instance.focus != 0) return instance.mode;
    }
    return -1;
}

void I2dScreens::activateSlot(int slot) {
    // Every instance with the slot gains focus and is unhidden, companions included; fresh input
    // is cleared as in append.
    if (!slotPresent(slot)) return;
    for (Instance& instance : instances) instance.focus = 0;
    globals->freshEvents = 0;
    for (Instance& instance : instances) {
        if (instance.slotCode != slot) continue;
        instance.focus = 1;
        instance.hidden = 0;
    }
}

void I2dScreens::arm(int milliseconds, int index) {
    if (index < 0 || index >= static_cast<int>(instances.size())) return;
    // The instance is given by index but stored by serial.
    closeDelay = InstanceTimer{1, 0, milliseconds, instances[static_cast<std::size_t>(index)].serial};
}

void I2dScreens::showMessage(const std::string& text) {
    // Longer text is cut to kMessageBytes bytes, and the display time starts again.
    message.text = text.substr(0, kMessageBytes);
    message.elapsed = 0;
    message.shown = 1;
}

int I2dScreens::indexOf(std::uint32_t serial) const {
    // Serial 0 means none and never matches.
    if (serial == 0) return -1;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        if (instances[i].serial == serial) return static_cast<int>(i);
    }
    return -1;
}

// ---- Lift keypad ---------------------------------------------------------------------------------

// Positions 0 to 2 are the upper row, 3 to 5 the lower row, 6 a key of its own.
int I2dScreens::liftKeypadInput(ui::Instance& instance, int widget) {
    if (widget < 0 || widget >= static_cast<int>(system.widgets.size())) return 0;
    std::int32_t& selected = system.widgets[static_cast<std::size_t>(widget)].selectedPosition;
    const std::int32_t p = selected;
    // A selection outside 0..6 is left unchanged and the call returns 0.
    if (p < 0 || p > 6) return 0;
    const std::uint32_t input = instance.input;
    std::int32_t next = p;
    if ((input & ui::kInputUp) != 0) {
        // Up from the upper row goes to 6, from 6 to 4, and from the lower row to the key above
        // it.
        next = p <= 2 ? 6 : p == 6 ? 4 : p - 3;
    } else if ((input & ui::kInputDown) != 0) {
        // Down from the upper row goes to the key below it, from 6 to 1, and from the lower row to
        // 6.
        next = p <= 2 ? p + 3 : p == 6 ? 1 : 6;
    } else if ((input & ui::kInputLeft) != 0) {
        // Left and right wrap within a row: left from 3 gives 3/3*3 + (0+2)%3 = 5. Key 6 does not
        // move.
        if (p != 6) next = p / 3 * 3 + (p % 3 + 2) % 3;
    } else if ((input & ui::kInputRight) != 0) {
        if (p != 6) next = p / 3 * 3 + (p % 3 + 1) % 3;
    } else if ((input & ui::kInputValidate) != 0) {
        // Position 0 gives result 6 and the others give p - 1, so 1 gives 0. The keypad then
        // closes.
        globals->screenResult = p == 0 ? 6 : p - 1;
        instance.state = ui::kInstanceClosing;
        return 0;
    }
    selected = next;
    // Returns 1 only when the selection moved.
    return next != p ? 1 : 0;
}

}  // namespace velmora::game
