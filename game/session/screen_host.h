/*
 * Adapts the session to the I2dScreens::Host interface, so that the interface engine, the sneak
 * screen, the vehicle tab and the screen manager all reach the session through one object. It
 * holds only a pointer to the session, set at construction; every member is an override of that
 * interface, grouped here by the screen that uses it.
 */
#pragma once

#include "game/screens/i2d_screens.h"
#include "game/session/game_session.h"

namespace velmora::game {

// The session as the interface engine, the sneak screen, the shop-like screens and the
// screen manager reach it: one adapter for the three nested hosts.
class GameSession::ScreenHost final : public I2dScreens::Host {
public:
    explicit ScreenHost(GameSession* session) : session(session) {}

    // Stored as given by the constructor; the host does not own the session.
    GameSession* session;

    // The interface engine's object lists.
    void setObjectListContext(int list) override;
    Reply objectListCount() override;
    Reply loadActiveObjectRecord(int index) override;
    Reply objectField(int index) override;
    Reply moveObjectBetweenLists(int index, int op) override;
    Reply isObjectInList(int index) override;
    int countVisibleObjects() override;
    void loadScenarObjectImage(int index) override;
    void freeScenarObjectImage() override;
    void loadCinematicScenes() override;
    void releaseCinematicScenes() override;
    // The sneak screen's.
    Reply useObjectFromList(int index) override;
    Reply buyObject(int index) override;
    Reply sellObject(int index) override;
    int characterStat(int stat) override;
    void addZoneToScene(int zone, int record) override;
    void attachObjectToPlayer(int object) override;
    bool combineObjects(int first, int second) override;
    bool playerPosition(std::array<float, 3>& position) override;
    bool destinationPosition(int destination, std::array<float, 3>& position) override;
    std::string activeSceneBaseName() override;
    int loadSceneBackgroundImage(const std::string& name) override;
    void freeSceneBackgroundImage(int image) override;
    void clearActiveObjectSlot() override;
    int objectTypeCode(int index) override;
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
    // The reference-to-array type fixes these at exactly twelve sound ids.
    void loadUiSounds(const int (&sounds)[12]) override;
    void freeUiSounds(const int (&sounds)[12]) override;
    void sound(int sound) override;
    bool cinematicSceneActive() override;
};

}  // namespace velmora::game
