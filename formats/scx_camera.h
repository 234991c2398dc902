#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/result.h"

namespace velmora::formats {

// Scripted camera moves of a scene script: states placed in time by keys, keys chained
// into takes, takes chained into editings that belong to script objects. Every id of the
// file is already resolved to a position (an id that occurs twice means its first one).
struct ScxCameraState {
    std::array<float, 8> values{};  // two 3-vectors and two scalars, interpolated component-wise
};

struct ScxCameraKey {
    std::int32_t state = 0;  // position in `states`
    float time = 0.0f;       // within its take
};

struct ScxCameraTake {
    std::vector<std::int32_t> keyIndices;
};

struct ScxCameraEditing {
    std::uint8_t id = 0;
    std::uint32_t duration = 0;
    std::uint16_t objectId = 0;
    std::vector<std::int32_t> takeIndices;
};

struct ScxCameraFile {
    std::vector<ScxCameraState> states;
    std::vector<ScxCameraKey> keys;
    std::vector<ScxCameraTake> takes;
    std::vector<ScxCameraEditing> editingList;

    const ScxCameraEditing* findEditing(std::uint8_t id) const;
};

Result<ScxCameraFile> parseCameraFile(std::span<const std::uint8_t> data);

}  // namespace velmora::formats
