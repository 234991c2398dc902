#pragma once

#include "game/screens/i2d_screens.h"
#include "game/session/game_session.h"

namespace velmora::game {

// The session as the interface engine, the sneak screen, the shop-like screens and the
// screen manager reach it: one adapter for the three nested hosts. Operations whose
// session side is not built yet (the object lists' moves, use, trade and combination, the
// map view) keep the hosts' neutral answers and are counted by name.
class GameSession::ScreenHost final : public I2dScreens::Host {
public:
    explicit ScreenHost(GameSession* session) : session(session) {}

    GameSession* session;

    // The interface engine's object lists.
    void setObjectListContext(int list) override;
    void loadCinematicScenes() override;
    void releaseCinematicScenes() override;
    // The sneak screen's.
    int characterStat(int stat) override;
    bool playerPosition(std::array<float, 3>& position) override;
    void enableCinematicScene() override;
    void message(int line) override;
    void screenMessage(int slot, int line) override;
    void playUiSound(int sound) override;
    // The vehicle call tab's (session_vehicle.cpp).
    bool callSliderToPosition(const std::array<float, 3>& position) override;
    int sceneAreaTransitionId() override;
    void setSceneAreaTransitionId(int id) override;
    bool startCameraFollow() override;
    void seatPlayerInSlider() override;
    // The screen manager's.
    void resumeGame() override;
    void flushPendingBitmap() override;
    void loadUiSounds(const int (&sounds)[12]) override;
    void freeUiSounds(const int (&sounds)[12]) override;
    void sound(int sound) override;
    bool cinematicSceneActive() override;
};

}  // namespace velmora::game
