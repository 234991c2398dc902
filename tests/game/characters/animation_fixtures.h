#pragma once

// Skeletons and keyframe banks for the animation tests. Banks go through the bank builder
// and the reader, so the tests pose what a game file would give.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/three_do.h"
#include "tests/support/anim_bank_builder.h"

namespace velmora::game::animfix {

inline constexpr std::uint32_t kNoTrack = 0xFFFFFFFFu;

struct Bone {
    std::uint32_t trackId = kNoTrack;
    std::int32_t parent = -1;
    std::array<float, 3> position{};
    std::array<float, 3> offset{};
};

// A model of the given nodes; `root` names its root node.
inline std::shared_ptr<formats::ThreeDoModel> skeleton(const std::vector<Bone>& bones, std::int32_t root = 0) {
    auto model = std::make_shared<formats::ThreeDoModel>();
    for (std::size_t i = 0; i < bones.size(); ++i) {
        formats::Node node;
        node.id = bones[i].trackId;
        node.name = "bone" + std::to_string(i);
        node.parent = bones[i].parent;
        node.position = bones[i].position;
        node.offset = bones[i].offset;
        model->nodes.push_back(node);
    }
    model->topNode = root;
    return model;
}

// A turn of `degrees` about y as a unit quaternion (w, x, y, z).
inline std::array<float, 4> yRotation(float degrees) {
    const double half = degrees * 3.14159265358979323846 / 360.0;
    return {static_cast<float>(std::cos(half)), 0.0f, static_cast<float>(std::sin(half)), 0.0f};
}
// A turn about x.
inline std::array<float, 4> xRotation(float degrees) {
    const double half = degrees * 3.14159265358979323846 / 360.0;
    return {static_cast<float>(std::cos(half)), static_cast<float>(std::sin(half)), 0.0f, 0.0f};
}

// A track whose rotation key k turns by `base` + 3k degrees about y, so that every key of
// every track differs, with the same position key every frame.
inline testkit::AnimBankBuilder::Track track(std::uint32_t id, std::size_t keys, std::array<float, 3> stepPerFrame = {},
                                             float base = 0.0f) {
    testkit::AnimBankBuilder::Track t;
    t.id = id;
    t.name = "track" + std::to_string(id);
    for (std::size_t k = 0; k < keys; ++k) {
        t.rotations.push_back(yRotation(base + 3.0f * static_cast<float>(k)));
        t.translations.push_back(stepPerFrame);
    }
    return t;
}

inline formats::AnimBank bank(std::uint32_t frames, const std::vector<testkit::AnimBankBuilder::Track>& tracks) {
    testkit::AnimBankBuilder builder;
    builder.frameCount(frames);
    for (const auto& t : tracks) builder.track(t);
    const std::vector<std::uint8_t> bytes = builder.build();
    auto parsed = formats::parseAnimBank(bytes, 0, nullptr);
    EXPECT_TRUE(parsed.ok());
    return parsed.ok() ? std::move(parsed).value() : formats::AnimBank{};
}

}  // namespace velmora::game::animfix
