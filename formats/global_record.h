#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "formats/area_scene.h"

namespace velmora::formats {

struct GlobalEventScript {
    std::uint32_t offset = 0;  // bytecode offset in Global::bytes
    std::int16_t event = 0;
    std::int16_t extra = 0;    // kept, not used
};

// Objects first and second, in either order, combine into result.
struct GlobalPair {
    std::int16_t first = 0;
    std::int16_t second = 0;
    std::int16_t result = 0;
    std::int16_t flag = 0;       // 1 when flagValue is non-zero, else 0
    std::int16_t flagValue = 0;  // as stored
};

// A travel destination: offered while scenario address `address` is enabled; loads `area`.
struct GlobalDestination {
    std::int16_t address = 0;
    std::int16_t area = 0;
    std::string name;     // UTF-8
    std::string rawName;  // as stored, before the first NUL
};

// IAM/GLOBAL: the game-wide record.
struct Global {
    std::array<std::uint32_t, 2> leadWords{};
    std::vector<GlobalEventScript> eventScripts;
    std::vector<GlobalPair> pairs;
    std::vector<GlobalDestination> destinations;
    std::vector<CameraRecord> cameras;
    std::array<std::int16_t, 24> headerValues{};
    std::vector<std::uint8_t> bytes;  // the whole file

    // Roles of headerValues, by index.
    static constexpr std::size_t kWeaponObjects = 0;       // 16 object ids looked up by the shooting mode
    static constexpr std::size_t kWeaponObjectCount = 16;
    static constexpr std::size_t kSingleObjectTest = 16;   // compared with an object used on its own
    static constexpr std::size_t kGlobalMessages = 17;     // objects whose texts are global messages 0 to 2
    static constexpr std::size_t kGlobalMessageCount = 3;
    static constexpr std::size_t kAdviceCostVariable = 20; // scenario variable read by the menu host
};

Result<Global> parseGlobal(std::span<const std::uint8_t> file);

}  // namespace velmora::formats
