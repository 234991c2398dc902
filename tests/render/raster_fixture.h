/*
 * Builds small scenes and reads back the results for the raster-list and renderer tests: a fixed
 * view and pipeline settings, constructors for vertices and faces, a model builder made of nodes,
 * a point light and a material source. buildModel passes the NodeGeometry hierarchy to
 * testkit::makeModel and then appends each node's geometry to the model's shared arrays, recording
 * the ranges in the node. After the scene code has run, filed and filedTriangles turn a
 * SceneRasterList back into whole triangles, and batchSum reduces a frame's draw batches to one
 * number for comparison.
 */
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/three_do.h"
#include "game/scene/scene_node_tree.h"
#include "render/draw_batches.h"
#include "render/scene_raster_list.h"
#include "render/scene_view.h"
#include "tests/support/scene_model_builder.h"

namespace velmora::render::testing {

// A view from the origin along +z with field of view 0, so that both screen scales are
// exactly 320: a view point (x, y, z) lands on (320 + 320 x / z, 240 + 320 y / z).
inline SceneView plainView() {
    SceneView view;
    view.eye = {0.0f, 0.0f, 0.0f};
    view.target = {0.0f, 0.0f, 100.0f};
    view.fieldOfView = 0.0f;
    view.width = 640;
    view.height = 480;
    view.nearPlane = 2.0f;
    view.fogStart = 1000.0f;
    view.fogEnd = 3000.0f;
    view.farPlane = 4000.0f;
    return view;
}

inline PipelineSettings plainSettings() {
    PipelineSettings settings;
    settings.baseColour = 0;
    settings.colourCeiling = 0xFFFFFFFFu;
    settings.maxTriangles = 131072;
    return settings;
}

// The default normal points along -z, toward the eye that plainView puts at the origin.
inline formats::Vertex vtx(float x, float y, float z, std::uint32_t colour = 0, std::array<float, 3> normal = {0, 0, -1}) {
    formats::Vertex v;
    v.position = {x, y, z};
    v.normal = normal;
    v.colour = colour;
    return v;
}

inline formats::Triangle tri(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint32_t material = 0) {
    formats::Triangle t;
    t.vertices = {a, b, c};
    t.textureIndex = material;
    // Every triangle gets the same fixed texture coordinates; quads keep their defaults.
    t.uv = {0, 0, 0, 128, 128, 0};
    return t;
}

inline formats::Quad quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d, std::uint32_t material = 0) {
    formats::Quad q;
    q.vertices = {a, b, c, d};
    q.textureIndex = material;
    return q;
}

// One node of a test model with its own geometry; face references are node-relative.
struct NodeGeometry {
    std::string name;
    std::int32_t parent = -1;
    std::uint32_t flags = 0;
    std::array<float, 3> position{};
    std::array<float, 3> offset{};
    float radius = 50.0f;
    float opacity = 1.0f;
    std::uint32_t track = 0;
    std::vector<formats::Vertex> vertices;
    std::vector<formats::Triangle> triangles;
    std::vector<formats::Quad> quads;
};

inline std::shared_ptr<formats::ThreeDoModel> buildModel(const std::vector<NodeGeometry>& nodes,
                                                         std::vector<formats::Light> lights = {}) {
    std::vector<testkit::ModelNodeSpec> specs;
    // makeModel gets only the hierarchy fields. Radius, opacity, track and geometry are filled in
    // below.
    for (const auto& n : nodes) specs.push_back({n.name, n.parent, n.flags, n.position, n.offset});
    auto model = std::make_shared<formats::ThreeDoModel>(testkit::makeModel(specs));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        formats::Node& node = model->nodes[i];
        const NodeGeometry& g = nodes[i];
        // The radius is stored as the bit pattern of a float in values[3], so bit_cast keeps 50.0f
        // exact rather than converting it to the integer 50.
        node.values[3] = std::bit_cast<std::uint32_t>(g.radius);
        node.opacity = g.opacity;
        node.id = g.track;
        // The offsets are read before the inserts below, so each node starts after everything from
        // earlier nodes. For example, nodes with 3 and 4 vertices get firstVertex 0 and 3.
        node.firstVertex = static_cast<std::uint32_t>(model->vertices.size());
        node.vertexCount = static_cast<std::uint32_t>(g.vertices.size());
        node.firstTriangle = static_cast<std::uint32_t>(model->triangles.size());
        node.triangleCount = static_cast<std::uint32_t>(g.triangles.size());
        node.firstQuad = static_cast<std::uint32_t>(model->quads.size());
        node.quadCount = static_cast<std::uint32_t>(g.quads.size());
        model->vertices.insert(model->vertices.end(), g.vertices.begin(), g.vertices.end());
        model->triangles.insert(model->triangles.end(), g.triangles.begin(), g.triangles.end());
        model->quads.insert(model->quads.end(), g.quads.begin(), g.quads.end());
    }
    model->lights = std::move(lights);
    return model;
}

// A white point light at `position` shining along `direction`; its box is the point.
inline formats::Light pointLight(std::array<float, 3> position, std::array<float, 3> direction, float intensity,
                                 float outer = 1000.0f, float inner = 1000.0f) {
    formats::Light light;
    // Every corner of the box is the same position, which reduces the box to that point.
    for (auto& p : light.points) p = position;
    light.direction = direction;
    light.distances = {outer, inner};
    // The squares are kept next to the distances: an outer distance of 1000 gives 1000000.
    light.distanceSquares = {outer * outer, inner * inner};
    // The intensity is stored as float bits, like the node radius.
    light.values[0] = std::bit_cast<std::uint32_t>(intensity);
    light.colour = {255, 255, 255};
    return light;
}

// A front-facing triangle (in this view) of three vertices around the node's origin.
inline NodeGeometry frontTriangleNode(std::string name, std::array<float, 3> position, std::uint32_t flags = 0) {
    NodeGeometry n;
    n.name = std::move(name);
    n.position = position;
    n.flags = flags;
    // The corners are relative to the node's origin, and position places them in the model.
    n.vertices = {vtx(-10, -10, 0), vtx(-10, 10, 0), vtx(10, -10, 0)};
    n.triangles = {tri(0, 1, 2)};
    return n;
}

inline SceneRasterList::MaterialSource pagesSource(std::vector<std::uint16_t> pages) {
    // The lambda captures a shared pointer to the pages, so the data pointer it hands out stays
    // valid for as long as any copy of the source lives.
    auto held = std::make_shared<std::vector<std::uint16_t>>(std::move(pages));
    return [held](const formats::ThreeDoModel&) {
        // Every model gets the same pages and a null atlas.
        return SceneRasterList::ModelMaterials{held->data(), held->size(), nullptr};
    };
}

// A queued triangle with its corners in full, as the list gives them back.
struct FiledTriangle : QueuedTriangle {
    std::array<QueuedTriangle::Corner, 3> corners{};
};

inline FiledTriangle filed(const SceneRasterList& list, std::size_t id) {
    FiledTriangle t;
    // The base part is copied only for an id inside the list, while the corners are always asked
    // of the list.
    if (id < list.triangles.size()) static_cast<QueuedTriangle&>(t) = list.triangles[id];
    for (int k = 0; k < 3; ++k) t.corners[static_cast<std::size_t>(k)] = list.corner(id, k);
    return t;
}

inline std::vector<FiledTriangle> filedTriangles(const SceneRasterList& list) {
    std::vector<FiledTriangle> all;
    for (std::size_t id = 0; id < list.triangles.size(); ++id) all.push_back(filed(list, id));
    return all;
}

// Every byte of a frame's batches in one FNV-1a sum, so that a change in any vertex, light
// or order shows.
inline std::uint64_t batchSum(std::span<const DrawBatch> batches) {
    // FNV-1a over 64 bits: this offset basis and the prime in add.
    std::uint64_t sum = 0xCBF29CE484222325ull;
    const auto add = [&sum](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) sum = (sum ^ bytes[i]) * 0x100000001B3ull;
    };
    for (const DrawBatch& batch : batches) {
        // The counts go in before the contents, so moving a vertex or a light from one batch to
        // the next changes the sum even when the bytes stay the same.
        const std::uint64_t counts[3] = {batch.flags, batch.vertices.size(), batch.lights.size()};
        add(counts, sizeof counts);
        // Each vertex is hashed as raw bytes of its struct.
        for (const DrawBatchVertex& v : batch.vertices) add(&v, sizeof v);
        for (const ViewLight& light : batch.lights) {
            // Lights are hashed field by field, with the colour in the order blue, green, red.
            add(light.position.data(), sizeof light.position);
            add(light.direction.data(), sizeof light.direction);
            const float values[5] = {light.outerRadius, light.innerRadius, light.maxDistanceSquared,
                                     light.innerDistanceSquared, light.intensity};
            add(values, sizeof values);
            const std::uint8_t colour[3] = {light.blue, light.green, light.red};
            add(colour, sizeof colour);
        }
    }
    return sum;
}

}  // namespace velmora::render::testing
