/*
 * Builds the bytes of a 3DO model for tests from a ThreeDoSpec. buildThreeDo first writes a
 * 44-byte header whose offsets are zero. It then writes the root block (first, or last with
 * rootLast) and the texture, vertex, triangle, quad, node, material, camera and light tables back
 * to back. Last it patches each table's start into the header. Row counts are stored only in the
 * root block and come from the sizes of the spec's vectors. The optional ThreeDoLayout receives
 * the same offsets the header gets, so a test can damage a chosen table in place.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/byte_writer.h"

namespace velmora::testkit {

// Describes a 3DO model; build() lays it out as the game's files do: the 44-byte header,
// the root node (with its touch spheres), then the tables.
struct ThreeDoSpec {
    // Default for every node link field (parentId, childId, siblingId).
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    // Each texture becomes an 80-byte row: three 20-byte name fields, dataSize, 8 zero bytes,
    // format, 3 zero bytes, then width and height.
    struct Texture {
        std::string name = "tex";
        std::string textureName = "second";
        std::string paletteName = "palette";
        std::uint32_t dataSize = 0;
        std::uint8_t format = 8;
        std::int16_t width = 1;
        std::uint16_t height = 1;
    };
    // Each node becomes a 140-byte row: value4 and value12 sit at row bytes 4 and 12, name at 16,
    // position at 36, the three links at 48, the three counts at 64, `values` at 76 and `offset`
    // at 128.
    struct Node {
        std::uint32_t flags = 0;
        std::uint32_t value4 = 0;
        std::uint32_t id = 0;
        std::uint32_t value12 = 0;
        std::string name;
        std::array<float, 3> position{};
        std::uint32_t parentId = kNone;
        std::uint32_t childId = kNone;
        std::uint32_t siblingId = kNone;
        std::uint32_t vertexCount = 0;
        std::uint32_t triangleCount = 0;
        std::uint32_t quadCount = 0;
        std::array<std::uint32_t, 10> values{};
        std::array<float, 3> offset{};
    };
    // A 32-byte row: position, normal, then value24 at byte 24 and colour at byte 28.
    struct Vertex {
        std::array<float, 3> position{};
        std::array<float, 3> normal{};
        std::uint32_t value24 = 0;
        std::uint32_t colour = 0;
    };
    // A 28-byte row: three 16-bit vertex indices, six uv bytes, the texture index, then the
    // normal.
    struct Triangle {
        std::array<std::uint16_t, 3> vertices{};
        std::array<std::uint8_t, 6> uv{};
        std::uint32_t texture = 0;
        std::array<float, 3> normal{};
    };
    // Laid out like Triangle with a fourth index and two more uv bytes, so each row is 32 bytes.
    struct Quad {
        std::array<std::uint16_t, 4> vertices{};
        std::array<std::uint8_t, 8> uv{};
        std::uint32_t texture = 0;
        std::array<float, 3> normal{};
    };
    // Each material yields a 28-byte row (20-byte name, id count, list offset), and its ids are
    // written only after all the rows.
    struct Material {
        std::string name;
        std::vector<std::uint32_t> nodeIds;
    };
    // Each light becomes a 304-byte row; the point loop in buildThreeDo spaces the six points.
    struct Light {
        std::uint32_t value0 = 0;
        std::string name;
        std::array<float, 2> distances{};
        std::array<std::uint32_t, 3> values{};
        std::array<std::uint8_t, 3> colour{};
        std::array<std::array<float, 3>, 6> points{};
    };
    // A 52-byte row: a 16-byte name field followed by nine 32-bit values.
    struct Camera {
        std::string name;
        std::array<std::uint32_t, 9> values{};
    };

    std::vector<Texture> textures;
    std::vector<Node> nodes;
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
    std::vector<Quad> quads;
    std::vector<Material> materials;
    // Each sphere is four floats, 16 bytes, written in order from root byte 248.
    std::vector<std::array<float, 4>> touchSpheres;
    std::vector<Light> lights;
    std::vector<Camera> cameras;
    // Stored at root byte 180; rootValue follows at 184.
    std::uint32_t topNodeId = 0;
    std::uint32_t rootValue = 0;
    std::uint32_t rootExtra = 0;  // written at root + 260 when there is no touch sphere
    // The root node last in the file, its block cut to `rootBlockSize` bytes (at least 248
    // plus the touch spheres).
    bool rootLast = false;
    // Read only when rootLast is set; otherwise the block is padded to at least 264 bytes and
    // never cut.
    std::uint32_t rootBlockSize = 264;
};

// Where build() put each part, for tests that patch the bytes.
struct ThreeDoLayout {
    // Absolute offsets into the built file, equal to the values patched into header bytes 8 to 43,
    // in field order.
    std::uint32_t root = 0;
    std::uint32_t textures = 0;
    std::uint32_t vertices = 0;
    std::uint32_t triangles = 0;
    std::uint32_t quads = 0;
    std::uint32_t nodes = 0;
    std::uint32_t materials = 0;
    std::uint32_t cameras = 0;
    std::uint32_t lights = 0;
};

inline std::vector<std::uint8_t> buildThreeDo(const ThreeDoSpec& spec, ThreeDoLayout* layoutOut = nullptr) {
    ByteWriter w;
    // Magic, the value 4, then 36 zero bytes that become the nine table offsets at header bytes 8
    // to 43.
    w.text("OD3X").u32(4).zeros(36);  // offsets patched below
    ThreeDoLayout layout;

    // Root layout: topNodeId at 180, rootValue at 184, triangle, quad and vertex counts at 188 to
    // 199, then the texture count at 208 and the camera count at 220. Node and material counts
    // follow at 224 and 228, the light count at 240, the sphere count at 244 and the spheres from
    // 248. With no spheres, rootExtra fills bytes 260 to 263; two spheres make a 280-byte block.
    const auto writeRoot = [&] {
        layout.root = static_cast<std::uint32_t>(w.size());
        ByteWriter r;
        r.zeros(180).u32(spec.topNodeId).u32(spec.rootValue);
        r.u32(static_cast<std::uint32_t>(spec.triangles.size()));
        r.u32(static_cast<std::uint32_t>(spec.quads.size()));
        r.u32(static_cast<std::uint32_t>(spec.vertices.size()));
        r.zeros(8).u32(static_cast<std::uint32_t>(spec.textures.size()));
        r.zeros(8).u32(static_cast<std::uint32_t>(spec.cameras.size()));
        r.u32(static_cast<std::uint32_t>(spec.nodes.size()));
        r.u32(static_cast<std::uint32_t>(spec.materials.size()));
        r.zeros(8).u32(static_cast<std::uint32_t>(spec.lights.size()));
        r.u32(static_cast<std::uint32_t>(spec.touchSpheres.size()));
        for (const auto& s : spec.touchSpheres) r.f32(s[0]).f32(s[1]).f32(s[2]).f32(s[3]);
        if (spec.touchSpheres.empty()) r.padTo(264).patchU32(260, spec.rootExtra);
        std::vector<std::uint8_t> block = r.take();
        // With rootLast the block is exactly rootBlockSize bytes, cut or zero-filled. For example,
        // 248 with no spheres drops rootExtra, and 256 with one sphere keeps only that sphere's
        // first two floats.
        block.resize(spec.rootLast ? spec.rootBlockSize : std::max<std::size_t>(block.size(), 264), 0);
        w.bytes(block);
    };

    // Written here, the root starts at byte 44 right after the header; with rootLast the texture
    // table starts there instead.
    if (!spec.rootLast) writeRoot();

    layout.textures = static_cast<std::uint32_t>(w.size());
    for (const auto& t : spec.textures) {
        w.fixed(t.name, 20).fixed(t.textureName, 20).fixed(t.paletteName, 20);
        w.u32(t.dataSize).zeros(8).u8(t.format).zeros(3).i16(t.width).u16(t.height);
    }
    layout.vertices = static_cast<std::uint32_t>(w.size());
    for (const auto& v : spec.vertices) {
        for (float f : v.position) w.f32(f);
        for (float f : v.normal) w.f32(f);
        w.u32(v.value24).u32(v.colour);
    }
    layout.triangles = static_cast<std::uint32_t>(w.size());
    for (const auto& t : spec.triangles) {
        for (auto r : t.vertices) w.u16(r);
        w.bytes(t.uv.data(), t.uv.size()).u32(t.texture);
        for (float f : t.normal) w.f32(f);
    }
    layout.quads = static_cast<std::uint32_t>(w.size());
    for (const auto& q : spec.quads) {
        for (auto r : q.vertices) w.u16(r);
        w.bytes(q.uv.data(), q.uv.size()).u32(q.texture);
        for (float f : q.normal) w.f32(f);
    }
    layout.nodes = static_cast<std::uint32_t>(w.size());
    for (const auto& n : spec.nodes) {
        w.u32(n.flags).u32(n.value4).u32(n.id).u32(n.value12).fixed(n.name, 20);
        for (float f : n.position) w.f32(f);
        w.u32(n.parentId).u32(n.childId).u32(n.siblingId).zeros(4);
        w.u32(n.vertexCount).u32(n.triangleCount).u32(n.quadCount);
        for (auto v : n.values) w.u32(v);
        w.zeros(12);
        for (float f : n.offset) w.f32(f);
    }
    layout.materials = static_cast<std::uint32_t>(w.size());
    {
        // Id lists follow the rows; their offsets count from the table's start.
        std::uint32_t listOffset = static_cast<std::uint32_t>(28 * spec.materials.size());
        // Example: two materials with 3 and 1 ids take 56 bytes of rows, so the first list starts
        // at table offset 56 and the second at 68.
        for (const auto& m : spec.materials) {
            w.fixed(m.name, 20).u32(static_cast<std::uint32_t>(m.nodeIds.size())).u32(listOffset);
            listOffset += static_cast<std::uint32_t>(4 * m.nodeIds.size());
        }
        // Lists follow in row order, which is what keeps the offsets computed above pointing at
        // them.
        for (const auto& m : spec.materials) {
            for (auto id : m.nodeIds) w.u32(id);
        }
    }
    layout.cameras = static_cast<std::uint32_t>(w.size());
    for (const auto& c : spec.cameras) {
        w.fixed(c.name, 16);
        for (auto v : c.values) w.u32(v);
    }
    layout.lights = static_cast<std::uint32_t>(w.size());
    for (const auto& l : spec.lights) {
        w.u32(l.value0).fixed(l.name, 20).f32(l.distances[0]).f32(l.distances[1]);
        for (auto v : l.values) w.u32(v);
        w.bytes(l.colour.data(), 3).u8(0);
        // Each point is followed by 20 unread bytes, except the last, which ends at 220.
        for (std::size_t k = 0; k < l.points.size(); ++k) {
            w.f32(l.points[k][0]).f32(l.points[k][1]).f32(l.points[k][2]);
            // 48 bytes precede the points, the first five points take 32 bytes each and the last
            // 96, so the row is 304 bytes with the last point at row byte 208.
            w.zeros(k + 1 < l.points.size() ? 20 : 84);
        }
    }

    // Placed after the lights, layout.root becomes the largest offset, while the table offsets
    // already recorded stay valid.
    if (spec.rootLast) writeRoot();

    // Runs only once both possible root positions are past, so all nine offsets are known.
    w.patchU32(8, layout.root).patchU32(12, layout.textures).patchU32(16, layout.vertices);
    w.patchU32(20, layout.triangles).patchU32(24, layout.quads).patchU32(28, layout.nodes);
    w.patchU32(32, layout.materials).patchU32(36, layout.cameras).patchU32(40, layout.lights);
    if (layoutOut) *layoutOut = layout;
    return w.take();
}

}  // namespace velmora::testkit
