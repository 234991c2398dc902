#pragma once

namespace velmora::game {

// The pause menu. Awaits the pause menu screen of the screens subsystem: only its host
// interface stands here so far.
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
        virtual void sleep(unsigned ms) { (void)ms; }
        virtual void resetInputRepeat() {}
        virtual void flushInputBuffers() {}
    };
};

}  // namespace velmora::game
