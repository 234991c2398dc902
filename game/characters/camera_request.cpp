/*
 * Turns a camera mode number into a row of the shared mode table, and a scene camera record into a
 * camera state. These are the two places a mode request's state can come from.
 */
#include "game/characters/camera_request.h"

#include "game/characters/camera_mode_table.h"

namespace velmora::game {

const CameraState* predefinedCameraState(int mode) {
    // Copied once, on first use (thread-safe), into the array every caller shares.
    static const std::array<CameraState, kCameraModeCount> kRows = kModeTable;
    // A negative or too-large mode gives nullptr. setCameraMode reports that as outside the table
    // and applies no row.
    if (mode < 0 || static_cast<std::size_t>(mode) >= kRows.size()) return nullptr;
    return &kRows[static_cast<std::size_t>(mode)];
}

CameraState cameraStateFromRecord(const formats::CameraRecord& record) {
    CameraState state;
    state.kind = record.id;
    // coords holds six values: 0..2 are the eye and 3..5 the target. Each is narrowed to float
    // like the angle and field of view.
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
