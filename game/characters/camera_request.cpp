#include "game/characters/camera_request.h"

namespace velmora::game {

CameraState cameraStateFromRecord(const formats::CameraRecord& record) {
    CameraState state;
    state.kind = record.id;
    for (std::size_t i = 0; i < 3; ++i) {
        state.eye[i] = static_cast<float>(record.coords[i]);
        state.target[i] = static_cast<float>(record.coords[i + 3]);
    }
    state.angle = static_cast<float>(record.angle);
    state.fov = static_cast<float>(record.fieldOfView);
    state.mode = record.mode;
    state.targetBinding = record.targetBinding;
    state.eyeBinding = record.eyeBinding;
    state.targetSmoothing = record.targetEasingFrames;
    state.eyeSmoothing = record.eyeEasingFrames;
    state.angleSmoothing = record.angleEasingFrames;
    return state;
}

}  // namespace velmora::game
