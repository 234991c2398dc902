#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "game/scene/asset_sources.h"
#include "game/scene/scene_slots.h"

namespace velmora::testkit {

// Sources that hold nothing, for fixtures that never load a script, an area or a model.
class NoScripts : public game::ScxSource {
public:
    game::ScxResult scx(std::string_view name) override { return Error{"no script " + std::string(name)}; }
};

class NoScenes : public game::SceneSource {
public:
    Result<std::shared_ptr<formats::Area>> area(std::uint32_t) override { return Error{"no area"}; }
    Result<std::shared_ptr<formats::Scene>> scene(std::int32_t) override { return Error{"no scene"}; }
};

class NoModels : public game::PersoModelSource {
public:
    game::ModelResult model(std::string_view name) override { return Error{"no model " + std::string(name)}; }
};

}  // namespace velmora::testkit
