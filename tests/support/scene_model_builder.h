#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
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

// Builds a 3DO model in memory with geometry: named nodes (as makeModel lays them out),
// each owning its own vertices, triangles and quads, plus the model's touch spheres. At
// build() the vertex and face runs are laid out node after node, the face references are
// marked resolved, and each node's bounding sphere and box are computed from its vertices
// (node-local) unless set explicitly.
//
//     ModelBuilder b;
//     const int root = b.node({"Root"});
//     const int head = b.node({"Tete", root, 0, {0, -60, 0}});
//     b.quad(root, {{{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}});
//     b.touchSphere({0, -30, 0}, 12);
//     auto model = b.shared();
class ModelBuilder {
public:
    using Vec3 = std::array<float, 3>;

    // Adds a node; returns its index.
    int node(ModelNodeSpec spec) {
        specs_.push_back(std::move(spec));
        geometry_.emplace_back();
        return static_cast<int>(specs_.size()) - 1;
    }
    // The id of the animation track that drives the node (the stored `id`); nodes start
    // with 0, as a zeroed record reads.
    ModelBuilder& track(int node, std::uint32_t id) {
        at(node).trackId = id;
        return *this;
    }
    ModelBuilder& secondFlags(int node, std::uint32_t flags) {
        at(node).secondFlags = flags;
        return *this;
    }
    // Flags as stored (they are also the draw flags the scene node tree copies).
    ModelBuilder& flags(int node, std::uint32_t flags) {
        specs_.at(static_cast<std::size_t>(node)).drawFlags = flags;
        return *this;
    }
    ModelBuilder& boundingSphere(int node, const Vec3& centre, float radius) {
        at(node).sphere = std::pair<Vec3, float>{centre, radius};
        return *this;
    }
    ModelBuilder& boundingBox(int node, const Vec3& min, const Vec3& max) {
        at(node).box = std::pair<Vec3, Vec3>{min, max};
        return *this;
    }

    // A vertex of the node (node-local); returns its index relative to the node's first.
    std::uint16_t vertex(int node, const Vec3& position) {
        auto& g = at(node);
        g.vertices.push_back(position);
        return static_cast<std::uint16_t>(g.vertices.size() - 1);
    }
    // A triangle over three new vertices. Without a normal the face normal is the unit
    // cross product (b - a) x (c - a): with Y growing downward, corners going from +X
    // toward +Z give an upward floor normal (0, -1, 0).
    ModelBuilder& triangle(int node, const std::array<Vec3, 3>& corners, std::optional<Vec3> normal = std::nullopt) {
        std::array<std::uint16_t, 3> refs{};
        for (std::size_t k = 0; k < 3; ++k) refs[k] = vertex(node, corners[k]);
        return triangleOf(node, refs, normal.value_or(faceNormal(corners[0], corners[1], corners[2])));
    }
    // A triangle over vertices already added (indices relative to the node's first vertex;
    // bit 15 names a vertex of the parent node).
    ModelBuilder& triangleOf(int node, const std::array<std::uint16_t, 3>& refs, const Vec3& normal) {
        formats::Triangle t;
        t.vertices = refs;
        t.normal = normal;
        at(node).triangles.push_back(t);
        return *this;
    }
    // A quad over four new vertices, normal as for triangle() from its first three corners.
    ModelBuilder& quad(int node, const std::array<Vec3, 4>& corners, std::optional<Vec3> normal = std::nullopt) {
        std::array<std::uint16_t, 4> refs{};
        for (std::size_t k = 0; k < 4; ++k) refs[k] = vertex(node, corners[k]);
        return quadOf(node, refs, normal.value_or(faceNormal(corners[0], corners[1], corners[2])));
    }
    ModelBuilder& quadOf(int node, const std::array<std::uint16_t, 4>& refs, const Vec3& normal) {
        formats::Quad q;
        q.vertices = refs;
        q.normal = normal;
        at(node).quads.push_back(q);
        return *this;
    }
    ModelBuilder& touchSphere(const Vec3& centre, float radius) {
        touchSpheres_.push_back({centre, radius});
        return *this;
    }

    formats::ThreeDoModel build() const {
        formats::ThreeDoModel model = makeModel(specs_);
        for (std::size_t i = 0; i < specs_.size(); ++i) {
            formats::Node& n = model.nodes[i];
            const Geometry& g = geometry_[i];
            n.flags = specs_[i].drawFlags;
            n.id = g.trackId;
            n.value4 = g.secondFlags;
            n.firstVertex = static_cast<std::uint32_t>(model.vertices.size());
            n.vertexCount = static_cast<std::uint32_t>(g.vertices.size());
            n.firstTriangle = static_cast<std::uint32_t>(model.triangles.size());
            n.triangleCount = static_cast<std::uint32_t>(g.triangles.size());
            n.firstQuad = static_cast<std::uint32_t>(model.quads.size());
            n.quadCount = static_cast<std::uint32_t>(g.quads.size());
            for (const Vec3& p : g.vertices) {
                formats::Vertex v;
                v.position = p;
                model.vertices.push_back(v);
            }
            model.triangles.insert(model.triangles.end(), g.triangles.begin(), g.triangles.end());
            model.quads.insert(model.quads.end(), g.quads.begin(), g.quads.end());
            setBounds(n, g);
        }
        for (std::size_t i = 0; i < specs_.size(); ++i) {
            const formats::Node& n = model.nodes[i];
            for (std::uint32_t t = 0; t < n.triangleCount; ++t) {
                formats::Triangle& tri = model.triangles[n.firstTriangle + t];
                tri.verticesInRange = true;
                for (auto ref : tri.vertices) tri.verticesInRange = tri.verticesInRange && model.vertexIndex(i, ref) >= 0;
                tri.textureInRange = false;
            }
            for (std::uint32_t q = 0; q < n.quadCount; ++q) {
                formats::Quad& quad = model.quads[n.firstQuad + q];
                quad.verticesInRange = true;
                for (auto ref : quad.vertices) quad.verticesInRange = quad.verticesInRange && model.vertexIndex(i, ref) >= 0;
                quad.textureInRange = false;
            }
        }
        model.touchSpheres = touchSpheres_;
        static std::atomic<std::uint64_t> serial{std::uint64_t{1} << 48};
        model.serial = serial.fetch_add(1);
        return model;
    }
    std::shared_ptr<const formats::ThreeDoModel> shared() const {
        return std::make_shared<const formats::ThreeDoModel>(build());
    }

    int nodeCount() const { return static_cast<int>(specs_.size()); }

    static Vec3 faceNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
        const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
        const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (length == 0.0) return {0.0f, 0.0f, 0.0f};
        return {static_cast<float>(nx / length), static_cast<float>(ny / length), static_cast<float>(nz / length)};
    }

private:
    struct Geometry {
        std::uint32_t trackId = 0;
        std::uint32_t secondFlags = 0;
        std::vector<Vec3> vertices;
        std::vector<formats::Triangle> triangles;
        std::vector<formats::Quad> quads;
        std::optional<std::pair<Vec3, float>> sphere;
        std::optional<std::pair<Vec3, Vec3>> box;
    };

    Geometry& at(int node) { return geometry_.at(static_cast<std::size_t>(node)); }

    static void setBounds(formats::Node& n, const Geometry& g) {
        Vec3 min{0, 0, 0};
        Vec3 max{0, 0, 0};
        if (!g.vertices.empty()) {
            min = max = g.vertices[0];
            for (const Vec3& p : g.vertices) {
                for (std::size_t k = 0; k < 3; ++k) {
                    min[k] = std::min(min[k], p[k]);
                    max[k] = std::max(max[k], p[k]);
                }
            }
        }
        if (g.box) std::tie(min, max) = *g.box;
        Vec3 centre{(min[0] + max[0]) * 0.5f, (min[1] + max[1]) * 0.5f, (min[2] + max[2]) * 0.5f};
        float radius = 0.0f;
        for (const Vec3& p : g.vertices) {
            const float dx = p[0] - centre[0], dy = p[1] - centre[1], dz = p[2] - centre[2];
            radius = std::max(radius, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        if (g.sphere) std::tie(centre, radius) = *g.sphere;
        const std::array<float, 10> values{centre[0], centre[1], centre[2], radius, min[0], min[1], min[2],
                                           max[0],    max[1],    max[2]};
        for (std::size_t k = 0; k < 10; ++k) n.values[k] = std::bit_cast<std::uint32_t>(values[k]);
    }

    std::vector<ModelNodeSpec> specs_;
    std::vector<Geometry> geometry_;
    std::vector<formats::TouchSphere> touchSpheres_;
};

// A character model of the shape the character code expects: a root node "Corps" with the
// most faces (the character's root), under it the body parts "Buste", "Tete" (head, 60 in
// up), "Epauleg" (shoulder) and "Maing" (the hand that holds objects), with track ids 0 to 4
// in that order, and touch spheres stacked on two levels (feet and chest) of radius
// `radius`. Y grows downward, so "up" is negative Y.
inline ModelBuilder characterModelBuilder(float radius = 12.0f) {
    ModelBuilder b;
    const int root = b.node({"Corps", -1});
    const int bust = b.node({"Buste", root, 0, {0.0f, -40.0f, 0.0f}, {0.0f, -40.0f, 0.0f}});
    const int head = b.node({"Tete", bust, 0, {0.0f, -60.0f, 0.0f}, {0.0f, -20.0f, 0.0f}});
    const int shoulder = b.node({"Epauleg", bust, 0, {-8.0f, -52.0f, 0.0f}, {-8.0f, -12.0f, 0.0f}});
    const int hand = b.node({"Maing", shoulder, 0, {-10.0f, -30.0f, 0.0f}, {-2.0f, 22.0f, 0.0f}});
    for (int n : {root, bust, head, shoulder, hand}) b.track(n, static_cast<std::uint32_t>(n));
    // Two faces on the root so it wins the "most faces" choice, one on the head.
    b.quad(root, {{{-6, -40, -4}, {6, -40, -4}, {6, 0, -4}, {-6, 0, -4}}});
    b.quad(root, {{{-6, -40, 4}, {6, -40, 4}, {6, 0, 4}, {-6, 0, 4}}});
    b.triangle(head, {{{-4, -8, 0}, {4, -8, 0}, {0, 0, 0}}});
    b.touchSphere({0.0f, -radius, 0.0f}, radius);
    b.touchSphere({0.0f, -3.0f * radius, 0.0f}, radius);
    return b;
}

}  // namespace velmora::testkit
