#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace velmora::formats {

// One row of a model's texture table; the pixels are in the companion 3DT file.
struct TextureDescriptor {
    std::string name;
    std::string textureName;  // the row's second name
    std::string paletteName;  // the row's third name
    std::uint32_t dataSize = 0;  // bytes of pixel data in the 3DT file
    std::uint8_t format = 0;     // 1..8: the palette has 2^format colours
    std::int16_t width = 0;      // 1..256
    std::uint16_t height = 0;    // 1..256
};

struct BoundingSphere {
    std::array<float, 3> centre{};  // node-local
    float radius = 0.0f;
};

struct BoundingBox {
    std::array<float, 3> min{};  // node-local corners
    std::array<float, 3> max{};
};

// One node of the model's hierarchy. It owns a run of the model's vertices, triangles and
// quads; links are kept both as the stored ids and as resolved node indices.
struct Node {
    std::uint32_t flags = 0;   // as stored
    std::uint32_t value4 = 0;  // the second flags word (see secondFlags)
    std::uint32_t id = 0;      // also the id of the animation track that drives the node
    std::uint32_t value12 = 0;  // the size value's bits (see sizeValue)
    std::string name;
    std::array<float, 3> position{};
    std::uint32_t parentId = 0;
    std::uint32_t childId = 0;
    std::uint32_t siblingId = 0;
    // Bytes 76..115: the bounding sphere (centre, radius) then the bounding box (minimum
    // corner, maximum corner), as the bits of ten floats.
    std::array<std::uint32_t, 10> values{};
    std::array<float, 3> offset{};  // from the parent
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t firstTriangle = 0;
    std::uint32_t triangleCount = 0;
    std::uint32_t firstQuad = 0;
    std::uint32_t quadCount = 0;
    std::int32_t parent = -1;
    std::int32_t firstChild = -1;
    std::int32_t nextSibling = -1;
    std::int32_t material = -1;
    float opacity = 1.0f;
    std::uint32_t drawFlags = 0;  // flags after the translucency adjustment

    // Bits 0x10..0x80 move characters standing on the node; 0x8 and 0x100 say what a
    // moving node does to the player it runs into.
    std::uint32_t secondFlags() const { return value4; }
    // 0xFFFFFFFF: no track.
    std::uint32_t trackId() const { return id; }
    // Scales character shadows.
    float sizeValue() const;
    // Which kept words hold the sphere (values[0..3]) and which the box (values[4..9]) is
    // inferred, not specified: a consumer must not trust the order without real models.
    BoundingSphere boundingSphere() const;
    BoundingBox boundingBox() const;
};

struct Vertex {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::uint32_t value24 = 0;
    std::uint32_t colour = 0;  // 0xAARRGGBB
};

// A vertex reference with bit 15 set names a vertex of the owning node's parent (low 15
// bits), otherwise one of the node's own. References and the texture index are kept as
// stored; the two flags say whether they resolve inside this model, and consumers must not
// index with a reference whose flag is false.
struct Triangle {
    std::array<std::uint16_t, 3> vertices{};
    std::array<std::uint8_t, 6> uv{};  // u0 v0 u1 v1 u2 v2
    std::uint32_t textureIndex = 0;
    std::array<float, 3> normal{};
    bool verticesInRange = false;
    bool textureInRange = false;
};

struct Quad {
    std::array<std::uint16_t, 4> vertices{};
    std::array<std::uint8_t, 8> uv{};
    std::uint32_t textureIndex = 0;
    std::array<float, 3> normal{};
    bool verticesInRange = false;
    bool textureInRange = false;
};

struct Material {
    std::string name;
    std::vector<std::uint32_t> nodeIds;
};

struct TouchSphere {
    std::array<float, 3> centre{};  // model coordinates
    float radius = 0.0f;
};

struct Light {
    std::uint32_t value0 = 0;
    std::string name;
    std::array<float, 2> distances{};       // outer radius (maximum distance), inner radius
    std::array<std::uint32_t, 3> values{};  // bytes 32..43; the first is the intensity's bits
    std::array<std::uint8_t, 3> colour{};   // blue, green, red
    // In file order: position, target, then four further points.
    std::array<std::array<float, 3>, 6> points{};
    std::array<float, 3> direction{};        // unit vector from position to target, or zero
    std::array<float, 2> distanceSquares{};  // squared maximum distance, squared inner distance

    const std::array<float, 3>& position() const { return points[0]; }
    const std::array<float, 3>& target() const { return points[1]; }
    float outerRadius() const { return distances[0]; }
    float innerRadius() const { return distances[1]; }
    float intensity() const;

    // The box that holds all six of the light's stored points.
    void bounds(float* min, float* max) const;
};

struct SceneCamera {
    std::string name;
    std::array<std::uint32_t, 9> values{};
};

// A parsed 3DO model. Immutable once its owner has set the path and name, and shared
// read-only; it can hand out shared references to itself.
struct ThreeDoModel : std::enable_shared_from_this<ThreeDoModel> {
    // Attached 3DT bytes; when present the renderer uses them instead of the file.
    std::shared_ptr<const std::vector<std::uint8_t>> textureData;
    std::string name;
    std::string meshPath;  // below MESHES, e.g. "DECORS/X.3DO"; ".3DT" replaces the extension
    std::vector<TextureDescriptor> textures;
    std::vector<Node> nodes;
    std::vector<Vertex> vertices;
    std::vector<Triangle> triangles;
    std::vector<Quad> quads;
    std::vector<Material> materials;
    std::vector<TouchSphere> touchSpheres;
    std::vector<Light> lights;
    std::vector<SceneCamera> cameras;
    std::int32_t topNode = -1;
    std::uint32_t rootValue = 0;  // the ambient level's bits (see ambientLevel)
    std::uint32_t rootExtra = 0;  // the model size's bits (see modelSize)
    std::uint32_t lightCount = 0;
    // Unique within the process: a model parsed again is a different model.
    std::uint64_t serial = 0;

    // Which root word is the ambient level (root+184) and which the model size (root+260)
    // is inferred, not specified; the two could be the other way round.
    // Nominally 0..1.
    float ambientLevel() const;
    // Used with the nodes' size values to scale character shadows.
    float modelSize() const;

    // Index into `vertices` of a triangle or quad corner of node `node`, or -1 when the
    // reference does not resolve inside the model.
    std::int64_t vertexIndex(std::size_t node, std::uint16_t reference) const;
};

// Reads only the texture table (with the header checks it needs).
Result<std::vector<TextureDescriptor>> parseTextureTable(std::span<const std::uint8_t> file);

Result<ThreeDoModel> parseThreeDo(std::span<const std::uint8_t> file);

// True for "MESHES\DECORS\AAPKAYL.3DO" in any ASCII letter case.
bool isAapkaylPath(std::string_view path);

// The helper nodes of that decor that are never shown: indices in node order.
std::vector<std::uint32_t> aapkaylHiddenNodes(const ThreeDoModel& model);

}  // namespace velmora::formats
