#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/three_do.h"

namespace velmora::testkit {

// A 3DO model built in memory, as the reader would have resolved it: nodes given by name
// and parent index; children are listed in node order, and the roots are chained in node
// order with the first root as the model's top node.
struct ModelNodeSpec {
    std::string name;
    std::int32_t parent = -1;
    std::uint32_t drawFlags = 0;
    std::array<float, 3> position{};
    std::array<float, 3> offset{};
};

inline formats::ThreeDoModel makeModel(const std::vector<ModelNodeSpec>& specs) {
    formats::ThreeDoModel model;
    model.nodes.resize(specs.size());
    std::vector<std::int32_t> lastChild(specs.size(), -1);
    std::int32_t lastRoot = -1;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        formats::Node& node = model.nodes[i];
        node.name = specs[i].name;
        node.drawFlags = specs[i].drawFlags;
        node.position = specs[i].position;
        node.offset = specs[i].offset;
        node.parent = specs[i].parent;
        if (specs[i].parent < 0) {
            if (lastRoot < 0) {
                model.topNode = index;
            } else {
                model.nodes[static_cast<std::size_t>(lastRoot)].nextSibling = index;
            }
            lastRoot = index;
        } else {
            const auto p = static_cast<std::size_t>(specs[i].parent);
            if (lastChild[p] < 0) {
                model.nodes[p].firstChild = index;
            } else {
                model.nodes[static_cast<std::size_t>(lastChild[p])].nextSibling = index;
            }
            lastChild[p] = index;
        }
    }
    return model;
}

inline std::shared_ptr<const formats::ThreeDoModel> makeSharedModel(const std::vector<ModelNodeSpec>& specs) {
    return std::make_shared<const formats::ThreeDoModel>(makeModel(specs));
}

}  // namespace velmora::testkit
