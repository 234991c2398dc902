#pragma once

#include "game/characters/camera_host.h"
#include "game/session/game_session.h"

namespace velmora::game {

// The session's adapters. Only the camera's is here so far.

// The camera's view of the session. Awaits the session's camera adapter: until it comes,
// every query answers as absent (no scene camera, no characters, no objects, nothing under
// or along a ray, no duel) and every request does nothing, so the camera keeps the place it
// was given.
class GameSession::SessionCameraHost final : public CameraHost {
public:
    explicit SessionCameraHost(GameSession* session) : session(session) {}
    GameSession* session;

    bool sceneCamera(CameraSceneState&) override { return false; }
    CameraPersoSnapshot perso(int) override { return {}; }
    CameraPersoSnapshot player() override { return {}; }
    CameraPersoNodes persoNodes(int) override { return {}; }
    bool sceneObject(int, Vec3&, Vec3&) override { return false; }
    int activeSceneIndex() override { return -1; }
    bool sceneEntryActive(int) override { return false; }
    bool pickBelow(const Vec3&, float&, bool&) override { return false; }
    bool intersectSegment(const Vec3&, const Vec3&, Vec3&, bool&) override { return false; }
    void armThumbnailRefresh() override {}
    void completeCameraWait(int) override {}
    void setPlayerUnderwater(bool) override {}
    bool objectWorldPosition(int, Vec3&) override { return false; }
    bool objectAimDirection(int, Vec3&) override { return false; }
    bool rawTrackPoint(int, Vec3&, short&) override { return false; }
    bool duelActive() override { return false; }
    bool updateDuelCameraRig(Vec3&, Vec3&) override { return false; }
};

}  // namespace velmora::game
