/*
 * Runs the camera from requests and steps. setCameraMode first decides whether a request repeats
 * the running camera. If not, it restores collision-altered offsets, flips the live camera between
 * objects 0 and 1, starts or refuses a transition from the old camera, and applies the new state.
 * updateAudioSwitch advances the live object and, for transition kind 0, the source. On a
 * transition's first step it computes easing coefficients, then blends into object 2 and publishes
 * the view. It may also issue a follow-camera request. A waiting script's wait is released through
 * completeCameraWait whenever the transition holding it ends, is refused, cancelled or replaced.
 */
#include "game/characters/camera_system.h"

#include <cmath>
#include <limits>

#include "game/characters/camera_math.h"
#include "game/characters/camera_mode_table.h"

namespace velmora::game {

using namespace camera_flags;
namespace cm = camera_math;

namespace {

// Limit for mode-21 transitions, compared in canTransitionProceed with the player's distance to
// the old eye. Beyond it the change is a cut instead of an ease.
constexpr float kMode21Reach = 393.70078f;      // 10 m
// Once a return-to-follow mode-17 camera's target is farther than this from its eye, each step
// starts a 60-tick transition back to the follow camera.
constexpr float kMode17Leash = 236.22047f;      // 6 m
// Added to swayPhase per tick of step. With step 1 the phase wraps after 2500 ticks.
constexpr double kSwayPerTick = 0.0004;
constexpr double kInchesPerCentimetre = 0.3937007784843445;

// Player modes 11, 13 and 14 count as in water. A transition started then gets transitionKind 1,
// so its source object is not updated while the blend runs.
bool inWater(const CameraPersoSnapshot& perso) { return perso.mode == 11 || perso.mode == 13 || perso.mode == 14; }

// Every field but the id and the wait entry back to the state of a fresh object.
void resetObject(CameraObject& object, std::int32_t id) {
    // Kind, mode, both bindings and all four binding arguments are set to -1 (none) explicitly,
    // whatever the CameraObject defaults hold. Only the id and the pending wait entry survive.
    const std::int32_t waitEntry = object.waitEntry;
    object = CameraObject{};
    object.id = id;
    object.waitEntry = waitEntry;
    object.kind = -1;
    object.mode = -1;
    object.targetBinding = object.eyeBinding = -1;
    object.targetArgA = object.targetArgB = object.eyeArgA = object.eyeArgB = -1;
}

}  // namespace

CameraSystem::CameraSystem(CameraHost& cameraHost) : host(cameraHost) { initialize(); }

void CameraSystem::initialize() {
    // Objects get ids 1 to 4 by index. setCameraMode relies on ids 1 and 2 to tell which of
    // objects 0 and 1 is live.
    for (std::size_t n = 0; n < objects.size(); ++n) resetObject(objects[n], static_cast<std::int32_t>(n + 1));
    current = 0;
    transitionActive = 0;
    transitionKind = 0;
    transitionDuration = transitionElapsed = 0.0f;
    easedValue = easedDelta = 0.0f;
    easeDistance = movedDistance = 0.0f;
    easing = -1;
    waitId = -1;
    frozen = 0;
    easeSplit = 0.0f;
    easeA = {};
    easeB = {};
}

// Counts each distinct text, with null counted under the empty key. Once 64 distinct texts are
// kept, a new text only bumps droppedUnsupported. A count stops at the int32 maximum instead of
// overflowing.
void CameraSystem::unsupported(const char* text) {
    const std::string key = text != nullptr ? text : "";
    auto it = unsupportedCounts.find(key);
    if (it == unsupportedCounts.end()) {
        if (unsupportedCounts.size() >= kMaxUnsupportedTexts) {
            ++droppedUnsupported;
            return;
        }
        unsupportedCounts.emplace(key, 1);
        return;
    }
    if (it->second < std::numeric_limits<std::int32_t>::max()) ++it->second;
}

// Does not release waitId. Callers that must free the waiting script call completeCameraWait
// before this.
void CameraSystem::clearTransition() {
    transitionActive = 0;
    transitionKind = 0;
    transitionDuration = transitionElapsed = 0.0f;
    easedValue = easedDelta = 0.0f;
    easing = -1;
    waitId = -1;
}

CameraPersoSnapshot CameraSystem::persoIn(int slot) {
    if (slot < 0 || slot > 99) return CameraPersoSnapshot{};
    return host.perso(slot);
}

CameraPersoNodes CameraSystem::nodesIn(int slot) {
    if (slot < 0 || slot > 99) return CameraPersoNodes{};
    return host.persoNodes(slot);
}

// A bound side stores the state's vector as an offset from its anchor and leaves the position to
// the binding update. An unbound side takes it as the position. The flag word is replaced by kSnap
// alone, dropping every other flag the object had.
void CameraSystem::applyState(const CameraState& state) {
    CameraObject& object = live();
    object.kind = state.kind;
    object.mode = state.mode;
    object.eyeBinding = state.eyeBinding;
    object.targetBinding = state.targetBinding;
    if (state.eyeBinding == -1) {
        object.eye = state.eye;
    } else {
        object.eyeOffset = state.eye;
    }
    if (state.targetBinding == -1) {
        object.target = state.target;
    } else {
        object.targetOffset = state.target;
    }
    object.angle = cm::wrapOnce(state.angle);
    object.fov = state.fov;
    object.eyeSmoothing = state.eyeSmoothing;
    object.angleSmoothing = state.angleSmoothing;
    object.targetSmoothing = state.targetSmoothing;
    object.flags = kSnap;
}

void CameraSystem::setCameraMode(const CameraModeRequest& request) {
    // Truncation to signed 16 bits makes 0x1000C become 12. A mode-12 request whose state names
    // another mode (not 12 or 20) is handled as that mode. In that case the table row of that mode
    // is applied, not the record's own values.
    std::int32_t m = static_cast<std::int16_t>(request.mode);
    if (m == 12 && request.state != nullptr && request.state->mode != 12 && request.state->mode != 20) {
        m = request.state->mode;
    }

    // While frozen is 1 every request is carried out, even one repeating the running camera.
    if (frozen != 1) {
        bool running = false;
        const CameraPersoSnapshot player = host.player();
        // While the player is in mode 2, any request but mode 14 is treated as already running. It
        // only releases its own wait.
        if (player.valid != 0 && player.mode == 2 && m != 14) {
            running = true;  // a hand-to-hand duel keeps its own camera
        } else {
            const CameraObject& object = live();
            // A request repeats the live camera when the mode, the scene kind (only if a state is
            // given) and all four binding arguments match. Duration and easing are not compared.
            running = m == object.mode && (request.state == nullptr || request.state->kind == object.kind) &&
                      request.targetArgA == object.targetArgA && request.eyeArgA == object.eyeArgA &&
                      request.targetArgB == object.targetArgB && request.eyeArgB == object.eyeArgB;
        }
        if (running) {
            // No new transition will start to release this wait, so it is released here, and a
            // running transition is cancelled with it.
            if (request.waitId != -1) {
                host.completeCameraWait(request.waitId);
                // The running transition's own wait is released too: its script would wait
                // for ever once the transition that should release it is gone.
                if (transitionActive != 0 && waitId != -1 && waitId != request.waitId) host.completeCameraWait(waitId);
                clearTransition();
            }
            return;
        }
    }

    CameraObject& previous = live();
    // Collision handling may have swapped in other offsets and smoothing. The saved ones go back
    // before this object becomes the transition's source.
    if (previous.has(kBlendCollision) && previous.collisionState != 0) {
        previous.eyeOffset = previous.savedEyeOffset;
        previous.targetOffset = previous.savedTargetOffset;
        previous.eyeSmoothing = previous.savedEyeSmoothing;
        previous.targetSmoothing = previous.savedTargetSmoothing;
        previous.collisionState = 0;
    }

    // The old live object becomes the source the ease runs from, and the other one becomes live.
    // Ids other than 1 and 2 leave source and current unchanged.
    if (previous.id == 1) {
        source = 0;
        current = 1;
    } else if (previous.id == 2) {
        source = 1;
        current = 0;
    }

    // Runs after the flip because canTransitionProceed inspects objects[source], the camera being
    // left. An interrupted transition redirects source to the snapshot in object 3.
    initializeTransition(request);

    // Mode 16 only flips objects and starts the transition. The new live object keeps whatever
    // set-up it last had.
    if (m != 16) {
        if (m == 12) {
            if (request.state == nullptr) {
                // Returning here leaves the transition already started, with the live object not
                // set up for this request.
                unsupported("SetCameraMode(0xC without state)");
                return;
            }
            applyState(*request.state);
        } else if (const CameraState* row = predefinedCameraState(m)) {
            applyState(*row);
        } else {
            // The live object keeps its previous set-up but still takes the request's arguments
            // below and is re-run by its mode.
            unsupported("SetCameraMode(mode outside table)");
        }

        CameraObject& object = live();
        object.heightTraceActive = 0;
        object.waitEntry = request.waitEntry;
        object.targetArgA = request.targetArgA;
        object.targetArgB = request.targetArgB;
        object.eyeArgA = request.eyeArgA;
        object.eyeArgB = request.eyeArgB;
        // The collision fields are reset by the set-up itself.
        updateCameraByMode(object);
    }

    // The blended view takes only the underwater-switch bit from the new camera. underwaterSwitch
    // during the blend therefore follows the new camera's setting.
    if (transitionActive != 0) objects[2].flags = live().flags & kUnderwaterSwitch;
}

// When a change interrupts a transition, the blended view of that moment is copied into object 3
// and used as the source. The new ease then starts from what was shown. The old transition's wait
// is released because nothing else would release it.
void CameraSystem::initializeTransition(const CameraModeRequest& request) {
    if (transitionActive != 0) {
        const CameraObject& blended = objects[2];
        CameraObject& snapshot = objects[3];
        snapshot.eye = blended.eye;
        snapshot.target = blended.target;
        snapshot.angle = blended.angle;
        snapshot.fov = blended.fov;
        snapshot.pivotAngles = blended.pivotAngles;
        source = 3;
        if (waitId != -1) host.completeCameraWait(waitId);
        clearTransition();
    }
    // Either starts a transition from the request's fields, or releases the request's wait at once
    // and leaves a cut.
    if (canTransitionProceed(request)) {
        easing = request.easing;
        transitionActive = 1;
        transitionDuration = request.duration;
        transitionElapsed = 0.0f;
        easedValue = 0.0f;
        transitionKind = request.transitionKind;
        waitId = request.waitId;
        const CameraPersoSnapshot player = host.player();
        if (player.valid != 0 && inWater(player)) transitionKind = 1;
        return;
    }
    if (request.waitId != -1) host.completeCameraWait(request.waitId);
    clearTransition();
}

bool CameraSystem::canTransitionProceed(const CameraModeRequest& request) {
    // Easings 2 and 4 derive their own length in computeEasingCoefficients, so the request's
    // duration is not checked for them.
    if (request.easing == 2 || request.easing == 4) return true;
    // An endless transition would never release its wait: it is taken as a cut.
    if (!(request.duration > 0.0f) || !std::isfinite(request.duration)) return false;
    // With no source nothing can block the ease. The blend then runs from the live object to
    // itself.
    if (source == -1) return true;
    const CameraObject& from = objects[static_cast<std::size_t>(source)];
    // A previous mode-8 camera is cut from, not eased from, when the host reports that the segment
    // from the player's position to its eye intersects something.
    if (from.mode == 8) {
        const CameraPersoSnapshot player = host.player();
        Vec3 hit{};
        bool flagged = false;
        if (player.valid != 0 && host.intersectSegment(player.position, from.eye, hit, flagged)) return false;
    }
    if (request.mode == 21) {
        const CameraPersoSnapshot player = host.player();
        if (player.valid != 0 && cm::distance(player.position, from.eye) > kMode21Reach) return false;
    }
    return true;
}

// Sets the piecewise polynomial that easedAt evaluates. Easing 0 is linear, v = t/T. Easing 3 is
// t²/T². Easing 1 is 2t²/T² up to T/2, then -1 + 4t/T - 2t²/T², which is 0.5 at T/2 and 1 at T.
// Easings 2 and 4 replace the duration with one derived from the last step's blend speed.
void CameraSystem::computeEasingCoefficients(double step) {
    const float t = transitionDuration;
    easeSplit = t;
    easeA = {};
    easeB = {};
    switch (easing) {
        case 0:
            easeA[1] = t;
            break;
        case 1:
            easeSplit = t / 2.0f;
            easeA[2] = t * t / 2.0f;
            easeB[0] = -1.0f;
            easeB[1] = t / 4.0f;
            easeB[2] = -(t * t) / 2.0f;
            break;
        case 3:
            easeA[2] = t * t;
            break;
        case 2:
        case 4: {
            // Without a source the coefficients stay zero, so easedAt returns 0 for the whole
            // transition.
            if (source == -1) break;
            const float b = cm::distance(live().eye, objects[static_cast<std::size_t>(source)].eye);
            // The speed-matched curves continue the speed the view had; without one (every
            // set-up clears easedDelta) there is nothing to match and the change is a cut.
            const double r = (b != 0.0f && easedDelta != 0.0f)
                                 ? (static_cast<double>(easeDistance) / b * easedDelta) / step
                                 : 0.0;
            // A zero, negative or non-finite rate cancels the transition, releasing its wait.
            // updateAudioSwitch sees transitionActive drop and shows the live camera this same
            // step.
            if (!(r > 0.0) || !std::isfinite(r)) {
                if (waitId != -1) host.completeCameraWait(waitId);
                clearTransition();
                break;
            }
            easeDistance = b;
            // r is the blend speed per tick to continue. Easing 2 rises linearly and reaches 1
            // after 1/r ticks. Easing 4 starts at slope r and flattens to 1 at 2/r. For example r
            // = 0.05 gives 20 ticks for easing 2, and v = t/20 - t²/1600 reaching 1 at t = 40 for
            // easing 4.
            const float length = roundToFloat((easing == 2 ? 1.0 : 2.0) / r);
            transitionDuration = length;
            easeSplit = length;
            if (easing == 2) {
                easeA[1] = length;
            } else {
                easeA[1] = length / 2.0f;
                easeA[2] = -(length * length);
            }
            break;
        }
        default:
            break;
    }
}

// Sums c0, t/c1 and t²/c2, where a zero divisor means the term is absent. Take easing 1 with T =
// 20. At t = 10, easeA gives 100/200 = 0.5. At t = 15, easeB gives -1 + 15/5 - 225/200 = 0.875. At
// t = 20 the value is 1.
float CameraSystem::easedAt(float t) const {
    const Vec3& c = t <= easeSplit ? easeA : easeB;
    float v = c[0];
    if (c[1] != 0.0f) v += t / c[1];
    if (c[2] != 0.0f) v += t * t / c[2];
    return v;
}

// The host is called only when underwater changes, so repeated calls in the same state do nothing.
// An eye exactly at waterLevel never switches. Without the flag the state is forced off.
void CameraSystem::underwaterSwitch(const CameraObject& object) {
    if (object.has(kUnderwaterSwitch)) {
        if (underwater == 1 && object.eye[1] < waterLevel) {
            host.setPlayerUnderwater(false);
            underwater = 0;
        } else if (underwater != 1 && object.eye[1] > waterLevel) {
            host.setPlayerUnderwater(true);
            underwater = 1;
        }
    } else if (underwater != 0) {
        host.setPlayerUnderwater(false);
        underwater = 0;
    }
}

// The flag is cleared once the host is asked, so one set-up arms one refresh, not one per step.
void CameraSystem::armThumbnail(CameraObject& object) {
    if (!object.has(kThumbnail)) return;
    host.armThumbnailRefresh();
    object.flags &= ~kThumbnail;
}

// The live object updates unless frozen is 1. The source updates only for transition kind 0.
// Elapsed time is advanced before blending, so with duration 3 and step 1 the blend shows t = 1, 2
// and 3, and the step reaching 4 ends the transition and shows the live camera.
void CameraSystem::updateAudioSwitch(float step) {
    stepTime = step;
    if (frozen != 1) updateObject(live(), step);

    bool blending = false;
    if (transitionActive != 0) {
        if (transitionKind == 0 && source != -1) updateObject(objects[static_cast<std::size_t>(source)], step);
        // Elapsed is exactly 0 only before the first advance, so the coefficients are computed
        // once per transition using this step's length.
        if (transitionElapsed == 0.0f) computeEasingCoefficients(stepTime);
        if (transitionActive != 0) {
            transitionElapsed = roundToFloat(transitionElapsed + stepTime);
            if (transitionElapsed > transitionDuration) {
                if (waitId != -1) host.completeCameraWait(waitId);
                clearTransition();
            } else {
                const float v = easedAt(transitionElapsed);
                // easedDelta keeps the last change in v, which computeEasingCoefficients reads for
                // the speed-matched easings.
                easedDelta = v - easedValue;
                easedValue = v;
                const CameraObject& to = live();
                // With no source, from is the live object itself, so the blend equals it.
                const CameraObject& from = objects[static_cast<std::size_t>(source == -1 ? current : source)];
                CameraObject& blend = objects[2];
                const Vec3 before = blend.eye;
                for (std::size_t i = 0; i < 3; ++i) {
                    blend.eye[i] = v * to.eye[i] + (1.0f - v) * from.eye[i];
                    blend.target[i] = v * to.target[i] + (1.0f - v) * from.target[i];
                }
                blend.workEye = blend.eye;
                blend.workTarget = blend.target;
                blend.angle = v * to.angle + (1.0f - v) * from.angle;
                blend.fov = v * to.fov + (1.0f - v) * from.fov;
                // movedDistance is how far the blended eye moved in this step.
                movedDistance = cm::distance(blend.eye, before);
                underwaterSwitch(blend);
                armThumbnail(blend);
                blending = true;
            }
        }
    }
    if (!blending) {
        underwaterSwitch(live());
        armThumbnail(live());
    }

    const CameraObject& shown = blending ? objects[2] : live();
    viewEye = shown.eye;
    viewTarget = shown.target;
    viewAngle = shown.angle;
    viewFov = shown.fov;

    // The fallback request is the follow camera (mode 0), bound on both sides to the active scene
    // index, with easing 1.
    CameraModeRequest follow;
    follow.mode = 0;
    follow.targetArgA = follow.eyeArgA = host.activeSceneIndex();
    follow.targetArgB = follow.eyeArgB = -1;
    follow.easing = 1;
    follow.transitionKind = 0;
    follow.waitId = -1;
    follow.waitEntry = -1;
    const CameraObject& object = live();
    // A return-to-follow mode-17 camera pulled over the leash eases back over 60 ticks. A camera
    // whose requesting scene entry is no longer active gets duration 0, which canTransitionProceed
    // refuses, so that return is a cut. A follow set-up stores waitEntry -1, so the second test
    // stops firing after it.
    if (object.has(kReturnToFollow) && object.mode == 17 && cm::distance(object.target, object.eye) > kMode17Leash) {
        follow.duration = 60.0f;
        setCameraMode(follow);
    } else if (object.waitEntry != -1 && !host.sceneEntryActive(object.waitEntry)) {
        follow.duration = 0.0f;
        setCameraMode(follow);
    }
}

// The previous phase is kept beside the new one. The phase wraps by one subtraction of 1.
void CameraSystem::advanceEnvironmentMap(float step) {
    previousSwayPhase = swayPhase;
    swayPhase = roundToFloat(swayPhase + step * kSwayPerTick);
    if (swayPhase > 1.0f) swayPhase -= 1.0f;
}

// Only the live object gets the shake. The amount is scaled by kInchesPerCentimetre, so 10 becomes
// about 3.937.
void CameraSystem::startShake(float duration, int amount) {
    // A shake without an end would leave the camera's height undefined for good.
    if (!std::isfinite(duration)) return;
    CameraObject& object = live();
    object.shakeDuration = duration;
    object.shakeAmplitude = roundToFloat(amount * kInchesPerCentimetre);
}

}  // namespace velmora::game
