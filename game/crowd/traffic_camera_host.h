#pragma once

#include <array>

#include "game/characters/camera_request.h"

namespace velmora::game {

struct Perso;

// How the crowd and the flying vehicle drive reach the player, the camera and the scene
// areas. The defaults are those the crowd uses while no host is set: nothing happens and
// the answers say "none".
class TrafficCameraHost {
public:
    using Vec3 = std::array<float, 3>;

    virtual ~TrafficCameraHost() = default;

    virtual Perso* player() { return nullptr; }
    virtual int activeSceneIndex() { return -1; }
    virtual int cameraMode() { return 0; }
    virtual void setCameraMode(const CameraModeRequest& request) { (void)request; }
    virtual void setScreenFadeMode(int mode) { (void)mode; }
    virtual void setPlayerVisible(bool visible) { (void)visible; }
    virtual void showPlayerModel() {}
    virtual void offsetPlayerNode(const Vec3& offset) { (void)offset; }
    virtual void setPlayerNodeMatrix(const std::array<float, 9>& m) { (void)m; }
    virtual void movePlayerWithCollision() {}
    virtual void resetPositionInterpolation() {}
    virtual int switchSceneArea(int area, Vec3* point) {
        (void)area, (void)point;
        return -1;
    }
    virtual bool pathSceneActive() { return true; }
    virtual int activeSceneArea() { return -1; }
    virtual int persoSceneArea(const Perso& perso) {
        (void)perso;
        return -1;
    }
    virtual void dispatchObjectTick() {}
    virtual bool playerOnSpecialObject(const Vec3& point) {
        (void)point;
        return false;
    }
};

}  // namespace velmora::game
