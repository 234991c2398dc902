/*
 * Runs the high-score page: the constructor looks up the page class and binds the input handler.
 * input steps the instance's mode through the four tables with wrap-around. initialize opens the
 * page either for browsing or, for modes 1 to 3, as an announcement that resumes the game and arms
 * a timed close.
 */
#include "game/screens/high_score_screen.h"

namespace velmora::game {

HighScoreScreen::HighScoreScreen(ui::System& system, Sneak::Host& host) : system_(system), host_(host) {
    pageClass = system_.classAt(kPage);
    system_.bind(kInputHandler, [this](ui::Instance& instance, int) { return input(instance); });
}

int HighScoreScreen::input(ui::Instance& instance) {
    if ((instance.input & ui::kInputLeft) != 0) {
        // Wraps around: left from table 0 goes to 3, and right from 3 goes to 0; returning 1 marks
        // the input as handled.
        instance.mode = instance.mode <= 0 ? kTableCount - 1 : instance.mode - 1;
        return 1;
    }
    if ((instance.input & ui::kInputRight) != 0) {
        instance.mode = instance.mode >= kTableCount - 1 ? 0 : instance.mode + 1;
        return 1;
    }
    return 0;
}

void HighScoreScreen::initialize(ui::Instance& instance, int argument, const std::function<void()>& resume) {
    instance.currentClass = pageClass;
    system_.activate(instance);
    // Mode -1 is reset to table 0; modes above 3 change nothing here beyond activating the page.
    if (instance.mode == 0) {
        instance.held = 0;
    } else if (instance.mode == -1) {
        instance.mode = 0;
        instance.held = 0;
    } else if (instance.mode >= 1 && instance.mode <= 3) {
        // An announcement: the table stays as opened and the game goes on underneath.
        instance.held = 1;
        host_.screenMessage(kSlot, argument != 0 ? 0 : 1);
        if (resume) resume();
        // The close is armed only when a delayHook is set, and only after resume has run.
        if (system_.delayHook) system_.delayHook(kCloseDelayCode, kAnnouncementMs, instance);
    }
}

}  // namespace velmora::game
