#pragma once

#include <cstdint>

#include "game/ui/ui_system.h"

namespace velmora::game {

// The pause screen (slot code 31): a main page (resume, quit) and a confirmation page. While
// it is open the game is paused: the pause flag is raised, the input bindings switch to
// configuration 0, the pause timer runs and the game audio is suspended; its release undoes
// all of it and restores the configuration in use before the pause.
class PauseMenu {
public:
    // How the pause menu reaches the game; the defaults do nothing and answer 0.
    class Host {
    public:
        virtual ~Host() = default;

        virtual void resetPlayerControl() {}
        virtual void setPlayerControlHidden(bool hidden) { (void)hidden; }
        virtual void enableCinematicScene() {}
        virtual int inputConfigIndex() { return 0; }
        virtual void applyInputBindings(int config) { (void)config; }
        virtual void startTimer() {}
        virtual void stopTimer() {}
        virtual void suspendAudio() {}
        virtual void resumeAudio() {}
        // Lets time pass for the session's clock; never blocks.
        virtual void sleep(unsigned ms) { (void)ms; }
        virtual void resetInputRepeat() {}
        virtual void flushInputBuffers() {}
        // The quit entry was confirmed: the game in play ends once the screen has closed.
        virtual void endGame() {}
    };

    static constexpr std::uint32_t kMainPage = 0x4E26C8;
    static constexpr std::uint32_t kConfirmPage = 0x4E2730;
    static constexpr std::uint32_t kMainList = 0x4E2530;
    static constexpr std::uint32_t kConfirmList = 0x4E2638;
    static constexpr std::uint32_t kResume = 0x4ADF20;
    static constexpr std::uint32_t kAskQuit = 0x4ADF40;
    static constexpr std::uint32_t kEnterConfirm = 0x4ADF60;
    static constexpr std::uint32_t kQuit = 0x4ADF70;
    static constexpr std::uint32_t kBack = 0x4ADF90;

    // `paused` is the character globals' pause flag word: 1 while the pause screen holds
    // the game, 0 otherwise.
    PauseMenu(ui::System& system, Host& host, std::uint8_t& paused);

    void bindHandlers();
    // Prepares an instance the screen manager has just created; `openInstances` counts the
    // open instances, this one included.
    void initialize(ui::Instance& instance, int openInstances);
    // Undoes the pause; the screen manager calls it when it releases a pause instance.
    void release();

    std::int32_t mainClass = -1;
    std::int32_t confirmClass = -1;
    std::int32_t mainWidget = -1;
    std::int32_t confirmWidget = -1;
    std::int32_t savedConfiguration = 0;

private:
    ui::System& system_;
    Host& host_;
    std::uint8_t& paused_;
};

}  // namespace velmora::game
