#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/game_files.h"
#include "formats/ani.h"
#include "game/crowd/passer_system.h"
#include "tests/support/scene_model_builder.h"

namespace velmora::game::crowd_testing {

// Models by file name; any other name is missing.
class MapModels : public PersoModelSource {
public:
    std::map<std::string, std::shared_ptr<const formats::ThreeDoModel>> byName;
    std::vector<std::string> asked;

    ModelResult model(std::string_view name) override {
        asked.emplace_back(name);
        const auto it = byName.find(std::string(name));
        if (it == byName.end()) return makeError(std::string(name) + ": no such model");
        return it->second;
    }
};

// A keyframe bank of `frames` frames whose one track moves `step` forward each frame: along
// -z, which a slot's orientation turns toward its cursor.
inline formats::AnimBank walkBank(std::uint32_t frames, float step) {
    formats::AnimBank bank;
    bank.frameCount = frames;
    formats::AnimTrack track;
    track.id = 1;
    track.translationKeys.assign(frames, {0.0f, 0.0f, -step});
    bank.tracks.push_back(track);
    return bank;
}

inline formats::AniAnimation animation(std::uint32_t kind, std::uint32_t id, std::string name,
                                       std::uint32_t frames = 0, float step = 0.0f) {
    formats::AniAnimation a;
    a.kind = kind;
    a.id = id;
    a.name = std::move(name);
    if (frames > 0) {
        a.hasBank = true;
        a.bank = walkBank(frames, step);
    }
    return a;
}

// A passer skin: a level-1 root with the two feet below it and a smaller level-2 root.
inline std::shared_ptr<const formats::ThreeDoModel> passerModel(float size = 20.0f) {
    formats::ThreeDoModel model = testkit::makeModel({{"Corps", -1, 0, {0, 0, 0}, {0, 0, 0}},
                                                      {"Piedg", 0, 0, {-5, 60, 0}, {-5, 60, 0}},
                                                      {"Piedd", 0, 0, {5, 60, 0}, {5, 60, 0}},
                                                      {"Corps2", -1, 0, {0, 0, 0}, {0, 0, 0}}});
    model.nodes[0].triangleCount = 8;
    model.nodes[0].value12 = std::bit_cast<std::uint32_t>(size);
    model.nodes[3].triangleCount = 2;
    model.nodes[3].value12 = std::bit_cast<std::uint32_t>(size / 2);
    return std::make_shared<const formats::ThreeDoModel>(std::move(model));
}

// A crowd over an empty installation, with its own model source and collision bodies.
struct CrowdWorld {
    GameFiles files;
    MapModels models;
    CollisionEntries bodies{600, 8};
    PasserSystem crowd{files, models, bodies};
    std::vector<unsigned> traces;

    CrowdWorld() {
        crowd.trace = [this](unsigned id) { traces.push_back(id); };
    }

    // Class 1 walks (kind 9) and stands (kind 11); class 2 only walks.
    void giveCatalogue() {
        formats::AniFile ani;
        formats::AniClass one;
        one.id = 1;
        one.animations.push_back(animation(9, 1, "walk", 10, 2.0f));
        one.animations.push_back(animation(11, 2, "stand", 4, 0.0f));
        one.animations.push_back(animation(9, 3, "stroll", 10, 1.0f));
        formats::AniClass two;
        two.id = 2;
        two.animations.push_back(animation(9, 1, "walk", 10, 2.0f));
        ani.classes = {one, two};
        crowd.catalogue = std::move(ani);
    }
};

}  // namespace velmora::game::crowd_testing
