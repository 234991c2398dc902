/*
 * Provides the test double and fixture for CameraSystem tests. ScriptedCameraHost answers each
 * CameraHost query from maps and plane lists that the test fills in, and logs the calls a test
 * checks. cameraRequest builds a plain CameraModeRequest. CameraFixture wires a CameraSystem to
 * the host with the player at slot 0. step advances the camera one tick at a time, and cut applies
 * a request with no duration and settles it with one step.
 */
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/characters/camera_host.h"
#include "game/characters/camera_request.h"
#include "game/characters/camera_system.h"

namespace velmora::game::testing {

// A camera host whose world is scripted by the test: characters by slot, traffic objects,
// track points, scene objects, and collision made of analytic planes (x, y or z = value),
// each of which may be a water surface. Every call that the camera must make exactly once
// is recorded.
class ScriptedCameraHost : public CameraHost {
public:
    // axis is used as an index into Vec3, so it must be 0, 1 or 2.
    struct Wall {
        int axis = 2;        // the plane axis = value
        float value = 0.0f;
        bool water = false;
    };

    std::map<int, CameraPersoSnapshot> persos;
    std::map<int, CameraPersoNodes> nodes;
    // -1 means no player, and player() then returns a default snapshot.
    int playerSlot = -1;
    std::vector<Wall> walls;
    std::vector<Wall> floors;  // planes y = value, for pickBelow
    std::map<int, Vec3> objectPositions;
    std::map<int, Vec3> objectDirections;
    std::map<int, std::pair<Vec3, short>> trackPoints;
    std::map<int, std::pair<Vec3, Vec3>> sceneObjects;
    std::optional<CameraSceneState> scene;
    bool duel = false;
    bool rigWorks = true;
    Vec3 rigEye{};
    Vec3 rigTarget{};
    // Only entries 0 and 1 exist; sceneEntryActive checks the range before it indexes.
    std::array<bool, 2> entryActive{true, true};

    // Logged in call order.
    std::vector<int> completedWaits;
    std::vector<bool> underwaterCalls;
    int thumbnailArms = 0;
    // Every slot passed to perso or persoNodes, so tests can check the range.
    std::vector<int> slotsAsked;
    // Counts intersectSegment calls.
    int segmentTests = 0;

    // Marks the snapshot valid with its root at the same point; adding a slot again overwrites it.
    CameraPersoSnapshot& addPerso(int slot, const Vec3& position, float height = 70.0f, int mode = 1) {
        CameraPersoSnapshot& perso = persos[slot];
        perso.valid = 1;
        perso.position = position;
        perso.rootPosition = position;
        perso.height = height;
        perso.mode = mode;
        return perso;
    }

    bool sceneCamera(CameraSceneState& out) override {
        if (!scene) return false;
        out = *scene;
        return true;
    }
    // Logs the slot even when it is unknown; unknown slots give a default snapshot.
    CameraPersoSnapshot perso(int slot) override {
        slotsAsked.push_back(slot);
        auto it = persos.find(slot);
        return it == persos.end() ? CameraPersoSnapshot{} : it->second;
    }
    CameraPersoSnapshot player() override {
        auto it = persos.find(playerSlot);
        return playerSlot < 0 || it == persos.end() ? CameraPersoSnapshot{} : it->second;
    }
    CameraPersoNodes persoNodes(int slot) override {
        slotsAsked.push_back(slot);
        auto it = nodes.find(slot);
        return it == nodes.end() ? CameraPersoNodes{} : it->second;
    }
    bool sceneObject(int index, Vec3& position, Vec3& direction) override {
        auto it = sceneObjects.find(index);
        if (it == sceneObjects.end()) return false;
        position = it->second.first;
        direction = it->second.second;
        return true;
    }
    // The player slot also serves as the active scene index.
    int activeSceneIndex() override { return playerSlot; }
    bool sceneEntryActive(int entry) override { return (entry == 0 || entry == 1) && entryActive[entry]; }
    // Only planes at or above the point count (d = value - y ≥ 0), and the nearest wins. For a
    // point at y = -30 and a floor at -20, the distance is 10. The incoming distance is compared
    // only after a first hit.
    bool pickBelow(const Vec3& point, float& distance, bool& flagged) override {
        bool found = false;
        for (const Wall& floor : floors) {
            const float d = floor.value - point[1];
            if (d < 0.0f || (found && d >= distance)) continue;
            distance = d;
            flagged = floor.water;
            found = true;
        }
        return found;
    }
    // a and b are the signed offsets of the two ends from the plane. Equal or same-sign offsets
    // mean no crossing. t = a / (a - b) is the crossing fraction: from z 500 to 0 against z = 100,
    // a = 400 and b = -100, so t = 0.8. best starts at 2, so the nearest hit in [0, 1] is kept.
    // Its plane coordinate is set exactly to the value.
    bool intersectSegment(const Vec3& from, const Vec3& to, Vec3& hit, bool& flagged) override {
        ++segmentTests;
        double best = 2.0;
        for (const Wall& wall : walls) {
            const auto axis = static_cast<std::size_t>(wall.axis);
            const double a = from[axis] - wall.value;
            const double b = to[axis] - wall.value;
            if (a == b || (a > 0.0 && b > 0.0) || (a < 0.0 && b < 0.0)) continue;
            const double t = a / (a - b);
            if (t < 0.0 || t > 1.0 || t >= best) continue;
            best = t;
            for (std::size_t i = 0; i < 3; ++i) hit[i] = static_cast<float>(from[i] + t * (to[i] - from[i]));
            hit[axis] = wall.value;
            flagged = wall.water;
        }
        return best <= 1.0;
    }
    void armThumbnailRefresh() override { ++thumbnailArms; }
    void completeCameraWait(int waitId) override { completedWaits.push_back(waitId); }
    void setPlayerUnderwater(bool underwater) override { underwaterCalls.push_back(underwater); }
    bool objectWorldPosition(int id, Vec3& out) override {
        auto it = objectPositions.find(id);
        if (it == objectPositions.end()) return false;
        out = it->second;
        return true;
    }
    bool objectAimDirection(int id, Vec3& out) override {
        auto it = objectDirections.find(id);
        if (it == objectDirections.end()) return false;
        out = it->second;
        return true;
    }
    bool rawTrackPoint(int id, Vec3& point, short& value) override {
        auto it = trackPoints.find(id);
        if (it == trackPoints.end()) return false;
        point = it->second.first;
        value = it->second.second;
        return true;
    }
    bool duelActive() override { return duel; }
    // rigWorks false models a failing rig and leaves the outputs untouched.
    bool updateDuelCameraRig(Vec3& eye, Vec3& target) override {
        if (!rigWorks) return false;
        eye = rigEye;
        target = rigTarget;
        return true;
    }
};

// A request as character code builds one.
inline CameraModeRequest cameraRequest(int mode, int slot, float duration = 0.0f, int easing = 1, int waitId = -1) {
    CameraModeRequest request;
    request.mode = mode;
    // Both the target and the eye argument take the slot; waitId -1 means no wait and waitEntry -1
    // means no scene entry.
    request.targetArgA = request.eyeArgA = slot;
    request.duration = duration;
    request.easing = easing;
    request.waitId = waitId;
    request.waitEntry = -1;
    return request;
}

// A camera system over a scripted host with the player in slot 0 at the origin.
class CameraFixture : public ::testing::Test {
protected:
    // host is declared before camera, so it is built before camera takes it in its constructor.
    ScriptedCameraHost host;
    CameraSystem camera{host};

    void SetUp() override {
        host.playerSlot = 0;
        host.addPerso(0, {0.0f, 0.0f, 0.0f});
    }

    void step(float dt = 1.0f, int count = 1) {
        for (int i = 0; i < count; ++i) {
            // Each tick runs both updates in this order; tests advance transitions, shake and sway
            // through step alone.
            camera.updateAudioSwitch(dt);
            camera.advanceEnvironmentMap(dt);
        }
    }

    // Switches to a mode of the player without a transition and lets it settle one step.
    void cut(int mode) {
        // With the default duration of 0, the request is a cut rather than a blend.
        camera.setCameraMode(cameraRequest(mode, 0));
        step();
    }
};

}  // namespace velmora::game::testing
