#pragma once

// Small models, banks and move graphs built in memory for the character tests.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/ctl.h"
#include "formats/three_do.h"

namespace velmora::game::testfix {

inline constexpr std::uint32_t kNoTrack = 0xFFFFFFFFu;

// A model whose nodes carry the given track ids; node 0 is its root node.
inline std::shared_ptr<formats::ThreeDoModel> modelWithTracks(std::initializer_list<std::uint32_t> trackIds) {
    auto model = std::make_shared<formats::ThreeDoModel>();
    std::int32_t index = 0;
    for (std::uint32_t id : trackIds) {
        formats::Node node;
        node.id = id;
        node.name = "node" + std::to_string(index);
        node.parent = index == 0 ? -1 : 0;
        model->nodes.push_back(node);
        ++index;
    }
    model->topNode = model->nodes.empty() ? -1 : 0;
    return model;
}

// A rotation key turning by `quarter` quarter turns about y (an exact quaternion).
inline std::array<float, 4> yTurn(int quarter) {
    switch (quarter & 3) {
        case 0: return {1.0f, 0.0f, 0.0f, 0.0f};
        case 1: return {0.70710677f, 0.0f, 0.70710677f, 0.0f};
        case 2: return {0.0f, 0.0f, 1.0f, 0.0f};
        default: return {-0.70710677f, 0.0f, 0.70710677f, 0.0f};
    }
}

inline formats::AnimTrack track(std::uint32_t id, std::size_t keys, std::array<float, 3> step = {1.0f, 0.0f, 0.0f}) {
    formats::AnimTrack t;
    t.id = id;
    for (std::size_t k = 0; k < keys; ++k) {
        t.rotationKeys.push_back(yTurn(static_cast<int>(k)));
        t.translationKeys.push_back(step);
    }
    return t;
}

// A move graph whose tables have the given ids; the first table is the start table and
// each table's single move is its start move.
inline std::shared_ptr<formats::CtlFile> graphWithTables(std::initializer_list<std::uint32_t> ids) {
    auto file = std::make_shared<formats::CtlFile>();
    bool first = true;
    for (std::uint32_t id : ids) {
        formats::CtlTable table;
        table.id = id;
        table.flags = first ? 1u : 0u;
        first = false;
        formats::CtlMove move;
        move.flags = formats::kCtlMoveStart;
        table.moves.push_back(move);
        file->tables.push_back(table);
    }
    return file;
}

}  // namespace velmora::game::testfix
