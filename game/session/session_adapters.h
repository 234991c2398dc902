#pragma once

#include <array>
#include <cstdint>

#include "game/characters/camera_host.h"
#include "game/combat/nav_map.h"
#include "game/crowd/traffic_camera_host.h"
#include "game/script/scenario_engine.h"
#include "game/session/game_session.h"

namespace velmora::game {

// Small adapters through which subsystems that declare a host interface reach the session
// without depending on it. Each holds only the pointer back to the session and answers by
// reading the session's members or calling its operations; a missing player, entry, node
// or object gives the empty or negative answer. Slot numbers from outside are checked
// against 0..99 before any slot is touched.

// The camera system's way to the game.
//
// Inferred, not specified: a scene object's direction is its stored angle triple, the
// only direction the scene objects keep. Without a duel, the duel rig answers false and
// leaves eye and target as they were.
class GameSession::SessionCameraHost final : public CameraHost {
public:
    explicit SessionCameraHost(GameSession* session) : session(session) {}
    GameSession* session;

    // Track point ids are this base plus the point's 16-bit key.
    static constexpr std::int64_t kTrackPointBase = 0x20000000;
    // Node flag bits: a water surface, and a node under water.
    static constexpr std::uint32_t kWaterSurface = 0x20000000;
    static constexpr std::uint32_t kUnderwater = 0x8000000;

    bool sceneCamera(CameraSceneState& out) override;
    CameraPersoSnapshot perso(int slot) override;
    CameraPersoSnapshot player() override;
    CameraPersoNodes persoNodes(int slot) override;
    bool sceneObject(int index, Vec3& position, Vec3& direction) override;
    int activeSceneIndex() override;
    bool sceneEntryActive(int entry) override;
    bool pickBelow(const Vec3& point, float& distance, bool& flagged) override;
    bool intersectSegment(const Vec3& from, const Vec3& to, Vec3& hit, bool& flagged) override;
    void armThumbnailRefresh() override;
    void completeCameraWait(int waitId) override;
    void setPlayerUnderwater(bool underwater) override;
    bool objectWorldPosition(int id, Vec3& out) override;
    bool objectAimDirection(int id, Vec3& out) override;
    bool rawTrackPoint(int id, Vec3& point, short& value) override;
    bool duelActive() override;
    bool updateDuelCameraRig(Vec3& eye, Vec3& target) override;
};

// The crowd's and the vehicle drive's way to the player, the camera and the scene areas.
class GameSession::TrafficHost final : public TrafficCameraHost {
public:
    explicit TrafficHost(GameSession* session) : session(session) {}
    GameSession* session;

    Perso* player() override;
    int activeSceneIndex() override;
    int cameraMode() override;
    void setCameraMode(const CameraModeRequest& request) override;
    void setScreenFadeMode(int mode) override;
    void setPlayerVisible(bool visible) override;
    void showPlayerModel() override;
    void offsetPlayerNode(const Vec3& offset) override;
    void setPlayerNodeMatrix(const std::array<float, 9>& m) override;
    void movePlayerWithCollision() override;
    void resetPositionInterpolation() override;
    int switchSceneArea(int area, Vec3* point) override;
    bool pathSceneActive() override;
    int activeSceneArea() override;
    int persoSceneArea(const Perso& perso) override;
    void dispatchObjectTick() override;
    bool playerOnSpecialObject(const Vec3& point) override;
};

// The scenario engine's way to the session: screen flash, scenario start, dialogue, scene
// swap, animation bank and saved-game load. The player-state operations keep the
// interface's defaults, as the freeing of scenario data does: the engine's character-aware
// wrapper answers the player-state operations itself.
class GameSession::StartHost final : public ScenarioEngine::Host {
public:
    explicit StartHost(GameSession* session) : session(session) {}
    GameSession* session;

    // A screen flash fades back from the colour (fade mode 2).
    static constexpr std::int32_t kFlashFadeMode = 2;

    void startScreenFlash(std::uint32_t colour, int duration) override;
    void seedScenarioStart() override;
    void loadScenarioStart() override;
    void endDialogue() override;
    void loadDialogue(int dialogue) override;
    void swapActiveScene() override;
    void loadPersoAnimBank() override;
    bool loadScenarioFromSave(int slot) override;
};

// The navigation map's way to the door objects of the scene that owns it.
class GameSession::NavDoorHost final : public NavMap::Host {
public:
    explicit NavDoorHost(GameSession* session) : session(session) {}
    GameSession* session;

    // Door state codes.
    static constexpr int kFirstPlaying = 64;
    static constexpr int kSecondPlaying = 192;
    static constexpr int kFirstHoldsTurn = 48;
    static constexpr int kIdle = 16;

    int doorPairState(int first, int second) override;
    bool ownerLoaded() override;
    void activateDoorObject(int n) override;
};

}  // namespace velmora::game
