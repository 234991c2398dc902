/*
 * Binds the pause screen's five handlers and prepares and releases each pause instance.
 * bindHandlers looks up the two pages and two lists first, and the page-switching handlers use the
 * indices it found. initialize saves the input configuration in use, raises the shared pause flag,
 * switches to configuration 0, starts the timer and suspends audio. release reverses these steps
 * and puts the saved configuration back.
 */
#include "game/screens/pause_menu.h"

#include "game/ui/ui_draw.h"

namespace velmora::game {

namespace {

// Element style word: particles behind the focused entry.
constexpr std::uint32_t kParticlesStyle = 0x40000200;

}  // namespace

PauseMenu::PauseMenu(ui::System& system, Host& host, std::uint8_t& paused)
    : system_(system), host_(host), paused_(paused) {
    bindHandlers();
}

void PauseMenu::bindHandlers() {
    mainClass = system_.classAt(kMainPage);
    confirmClass = system_.classAt(kConfirmPage);
    mainWidget = system_.widgetAt(kMainList);
    confirmWidget = system_.widgetAt(kConfirmList);
    // Resume only marks the instance closing; undoing the pause is left to release.
    system_.bind(kResume, [](ui::Instance& instance, int) {
        instance.state = ui::kInstanceClosing;
        return 1;
    });
    system_.bind(kAskQuit, [this](ui::Instance& instance, int) {
        system_.switchClass(instance, confirmClass);
        return 1;
    });
    // Entering the confirmation preselects "no", the entry that goes back.
    system_.bind(kEnterConfirm, [this](ui::Instance&, int) {
        if (confirmWidget >= 0) system_.widgets[static_cast<std::size_t>(confirmWidget)].selectedPosition = 2;
        return 0;
    });
    // The cinematic scene is enabled and the game ended before the instance is marked closing.
    system_.bind(kQuit, [this](ui::Instance& instance, int) {
        host_.enableCinematicScene();
        host_.endGame();
        instance.state = ui::kInstanceClosing;
        return 1;
    });
    system_.bind(kBack, [this](ui::Instance& instance, int) {
        system_.switchClass(instance, mainClass);
        return 1;
    });
}

void PauseMenu::initialize(ui::Instance& instance, int openInstances) {
    instance.currentClass = mainClass;
    // The main list opens on its first entry, position 1.
    if (mainWidget >= 0) system_.widgets[static_cast<std::size_t>(mainWidget)].selectedPosition = 1;
    system_.applyObjectFlagsToList(mainWidget, kParticlesStyle, false);
    system_.applyObjectFlagsToList(confirmWidget, kParticlesStyle, false);
    // The page is dimmed over the world only when the pause screen is alone.
    for (const std::int32_t page : {mainClass, confirmClass}) {
        if (page < 0) continue;
        // openInstances includes this instance, so fewer than 2 means no other screen is open;
        // with another open, the dim bit is cleared rather than left as it was.
        ui::System::setRenderFlagBits(system_.classes[static_cast<std::size_t>(page)], ui::kRenderDimmed,
                                      openInstances < 2);
    }
    system_.activate(instance);
    paused_ = 1;
    // Read before configuration 0 is applied, so release can restore the player's own
    // configuration.
    savedConfiguration = host_.inputConfigIndex();
    host_.applyInputBindings(0);
    host_.startTimer();
    host_.suspendAudio();
    host_.resetPlayerControl();
    host_.setPlayerControlHidden(false);
}

void PauseMenu::release() {
    paused_ = 0;
    host_.applyInputBindings(savedConfiguration);
    host_.resumeAudio();
    host_.stopTimer();
    // Lets 500 ms pass on the session clock before input repeat and the input buffers are reset.
    host_.sleep(500);
    host_.resetInputRepeat();
    host_.flushInputBuffers();
    host_.setPlayerControlHidden(true);
}

}  // namespace velmora::game
