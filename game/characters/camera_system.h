#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "game/characters/camera_host.h"
#include "game/characters/camera_object.h"
#include "game/characters/camera_request.h"

namespace velmora::game {

// The game's 3D camera. Requests for a camera mode turn into a camera state (a row of the
// mode table or a scene camera); the eye and target are bound to characters, objects or
// track points, moved every step, eased from the previous camera to the new one, and the
// result is published for the renderer, the sky, the listener and the debug view.
//
// Objects 0 and 1 take turns as the live camera; object 2 holds the blended view while a
// transition runs; object 3 keeps a snapshot of that blended view when a change interrupts
// the transition, and becomes the new transition's source.
class CameraSystem {
public:
    using Vec3 = std::array<float, 3>;

    // Distinct unsupported texts kept; later new texts are only counted in droppedUnsupported.
    static constexpr std::size_t kMaxUnsupportedTexts = 64;

    double stepTime = 0.0;
    CameraHost& host;
    std::array<CameraObject, 4> objects{};
    std::int32_t current = 0;
    std::int32_t source = -1;
    std::int32_t transitionActive = 0;
    std::int32_t transitionKind = 0;
    float transitionDuration = 0.0f;
    float transitionElapsed = 0.0f;
    float easedValue = 0.0f;
    float easedDelta = 0.0f;
    float easeDistance = 0.0f;
    float movedDistance = 0.0f;
    std::int32_t easing = -1;
    std::int32_t waitId = -1;
    float easeSplit = 0.0f;
    Vec3 easeA{};
    Vec3 easeB{};
    Vec3 viewEye{};
    Vec3 viewTarget{};
    float viewAngle = 0.0f;
    float viewFov = 0.0f;
    float waterLevel = 0.0f;
    float swayPhase = 0.0f;
    float previousSwayPhase = 0.0f;
    std::int32_t underwater = 0;
    std::uint8_t frozen = 0;
    std::map<std::string, std::int32_t> unsupportedCounts;
    std::uint64_t droppedUnsupported = 0;

    explicit CameraSystem(CameraHost& cameraHost);
    CameraSystem(const CameraSystem&) = delete;
    CameraSystem& operator=(const CameraSystem&) = delete;

    CameraObject& live() { return objects[static_cast<std::size_t>(current)]; }
    const CameraObject& live() const { return objects[static_cast<std::size_t>(current)]; }

    void initialize();
    void setCameraMode(const CameraModeRequest& request);
    // One camera step: object updates, transition blend, underwater switch, thumbnail
    // request, publication of the view and the automatic return to the follow camera.
    void updateAudioSwitch(float stepTime);
    void advanceEnvironmentMap(float stepTime);
    // duration in ticks, amount in centimetres.
    void startShake(float duration, int amount);
    void unsupported(const char* text);

    void initializeTransition(const CameraModeRequest& request);
    bool canTransitionProceed(const CameraModeRequest& request);
    void computeEasingCoefficients(double stepTime);
    float easedAt(float t) const;

    // The per-object work of one step.
    void updateCameraByMode(CameraObject& object);
    void followPlayer(CameraObject& object);
    void configureDefaultFollow(CameraObject& object);
    void configurePersoSpecialState(CameraObject& object, bool fromMode21);
    void computeAimAngleToTarget(CameraObject& object);
    void computeTwoPersoDistanceScale(CameraObject& object);
    void flipFacingDirection(CameraObject& object);
    // side 1 the eye, 0 the target; false for binding kinds without a binding.
    bool updateBinding(CameraObject& object, int side);
    void resolvePivot(CameraObject& object);
    void resolveAimPoint(CameraObject& object);
    void updateObject(CameraObject& object, float stepTime);
    void pushOutOfCollision(CameraObject& object);
    void updateCollision(CameraObject& object);
    void blendToDefault(CameraObject& object);
    std::int32_t collisionSmoothing(const CameraObject& object) const;
    void applyShake(CameraObject& object, float stepTime);
    void applyIdleSway(CameraObject& object);

private:
    void clearTransition();
    void applyState(const CameraState& state);
    void underwaterSwitch(const CameraObject& object);
    void armThumbnail(CameraObject& object);
    // The character snapshot of a slot; the host is asked only for slots 0..99.
    CameraPersoSnapshot persoIn(int slot);
    CameraPersoNodes nodesIn(int slot);
    bool bindSide(CameraObject& object, int kind, int argA, Vec3& anchor, Vec3& angles);
    float blendFactor(const CameraObject& object) const;
};

}  // namespace velmora::game
