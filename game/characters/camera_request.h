#pragma once

#include <array>
#include <cstdint>

#include "formats/area_scene.h"

namespace velmora::game {

// One camera set-up: a row of the mode table or a scene camera record converted.
struct CameraState {
    std::int32_t kind = -1;            // kind word of a scene camera; -1 in the predefined rows
    std::array<float, 3> eye{};        // position, or offset from the eye's anchor when bound
    std::array<float, 3> target{};     // position, or offset from the target's anchor when bound
    float angle = 0.0f;                // roll, degrees
    float fov = 0.0f;                  // degrees
    std::int16_t mode = 0;
    std::int16_t eyeBinding = -1;      // -1 none
    std::int16_t targetBinding = -1;   // -1 none
    std::int16_t targetSmoothing = 0;  // easing frames; 0 at once, 1 counts as 2
    std::int16_t eyeSmoothing = 0;
    std::int16_t angleSmoothing = 0;
};

// A request for a camera mode. Character code keeps one in the character globals, fills
// the fields it needs and hands the whole request to the character host.
struct CameraModeRequest {
    const CameraState* state = nullptr;  // the scene camera state of mode 12
    std::int32_t mode = -1;              // compared as a signed 16-bit value
    // Binding arguments: a character slot, 0x20000000 + a raw track key, or a traffic or
    // vehicle object id.
    std::int32_t targetArgA = -1;
    std::int32_t eyeArgA = -1;
    std::int32_t targetArgB = -1;
    std::int32_t eyeArgB = -1;
    float duration = 0.0f;               // transition length, ticks
    std::int32_t easing = -1;            // 0 to 4; -1 none
    std::int32_t transitionKind = 0;     // 0: the previous camera keeps updating meanwhile
    std::int32_t waitId = -1;            // pool slot of the waiting script context; -1 none
    std::int32_t waitEntry = -1;         // scene entry of the script that asked; -1 none

    // Back to the values of a request that asks for nothing (the host clears the
    // character globals' request this way after using it).
    void reset() { *this = CameraModeRequest{}; }
};

// The camera state of a scene camera record, for a mode-12 request.
CameraState cameraStateFromRecord(const formats::CameraRecord& record);

}  // namespace velmora::game
