#pragma once

#include <cstdint>
#include <string>

#include "formats/area_scene.h"

namespace velmora::game {

// The crowd side of the area loader: the scene graph hands the crowd the files it builds
// the passers-by and the traffic from, and tells it when what it built must go. Implemented
// by the crowd.
class PathHooks {
public:
    PathHooks() = default;
    PathHooks(const PathHooks&) = delete;
    PathHooks& operator=(const PathHooks&) = delete;
    virtual ~PathHooks() = default;

    // Reads the crowd's animation catalogue (an ".ANI" file name); false when it failed.
    virtual bool loadAnimationBank(const std::string& name) = 0;
    // Builds the crowd and traffic of the area from its path table (an ".OPT" file name);
    // false when the table could not be had.
    virtual bool loadScenePaths(const std::string& name, std::uint32_t area, const formats::Area& record) = 0;
    // Releases everything built from the paths loaded last.
    virtual void freePersoControl() = 0;
};

}  // namespace velmora::game
