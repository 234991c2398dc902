/*
 * Parses a 3DO model file. The header gives the root node offset and the offset of each table, the
 * root node holds the table counts, and fixed-size rows are copied into the ThreeDoModel's
 * vectors. parseThreeDo first runs parseTextureTable, which also checks the magic, version and
 * root offset. It then reads vertices, triangles and quads, gives each node a consecutive slice of
 * those tables, resolves node ids to positions and flags polygon references that do not resolve.
 * Last it reads materials, touch spheres, lights and cameras. Every table is bounds-checked
 * against the file before it is read, and any failure returns an Error.
 */
#include "formats/three_do.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "core/text_encoding.h"
#include "formats/le_bytes.h"

namespace velmora::formats {
namespace {

constexpr std::uint32_t kMagic = 0x5833444F;  // "OD3X"
constexpr std::uint32_t kVersion = 4;

// Row sizes in bytes of each table's fixed-size records.
constexpr std::size_t kTextureRow = 80;
constexpr std::size_t kVertexRow = 32;
constexpr std::size_t kTriangleRow = 28;
constexpr std::size_t kQuadRow = 32;
constexpr std::size_t kNodeRow = 140;
constexpr std::size_t kMaterialRow = 28;
constexpr std::size_t kTouchSphereRow = 16;
constexpr std::size_t kLightRow = 304;
constexpr std::size_t kCameraRow = 52;

// Root node fields, relative to the root offset.
constexpr std::uint64_t kRootTopNode = 180;
constexpr std::uint64_t kRootValue = 184;
constexpr std::uint64_t kRootTriangles = 188;
constexpr std::uint64_t kRootQuads = 192;
constexpr std::uint64_t kRootVertices = 196;
constexpr std::uint64_t kRootTextures = 208;
constexpr std::uint64_t kRootCameras = 220;
constexpr std::uint64_t kRootNodes = 224;
constexpr std::uint64_t kRootMaterials = 228;
constexpr std::uint64_t kRootLights = 240;
constexpr std::uint64_t kRootTouchSpheres = 244;
constexpr std::uint64_t kRootTouchSphereRows = 248;
constexpr std::uint64_t kRootExtra = 260;

constexpr std::uint32_t kOpacityHalf = 0x1000;
constexpr std::uint32_t kTranslucent = 0x20000000;
constexpr std::uint32_t kBlendBits = 0x7000;
constexpr std::uint16_t kParentVertex = 0x8000;

// Shared by every parse in the process; each model takes the next value as its serial.
std::atomic<std::uint64_t> gSerialCounter{0};

// The uv bytes are copied raw, with no per-byte conversion.
void readTriangle(const std::uint8_t* p, Triangle& t) {
    for (int k = 0; k < 3; ++k) t.vertices[k] = le::u16(p + 2 * k);
    std::memcpy(t.uv.data(), p + 6, 6);
    t.textureIndex = le::u32(p + 12);
    t.normal = le::vec3(p + 16);
}

void readQuad(const std::uint8_t* p, Quad& q) {
    for (int k = 0; k < 4; ++k) q.vertices[k] = le::u16(p + 2 * k);
    std::memcpy(q.uv.data(), p + 8, 8);
    q.textureIndex = le::u32(p + 16);
    q.normal = le::vec3(p + 20);
}

void readNode(const std::uint8_t* p, Node& n) {
    n.flags = le::u32(p);
    n.value4 = le::u32(p + 4);
    n.id = le::u32(p + 8);
    n.value12 = le::u32(p + 12);
    n.name = le::rawText(p + 16, 20);
    n.position = le::vec3(p + 36);
    n.parentId = le::u32(p + 48);
    n.childId = le::u32(p + 52);
    n.siblingId = le::u32(p + 56);
    n.vertexCount = le::u32(p + 64);
    n.triangleCount = le::u32(p + 68);
    n.quadCount = le::u32(p + 72);
    for (int k = 0; k < 10; ++k) n.values[k] = le::u32(p + 76 + 4 * k);
    n.offset = le::vec3(p + 128);
    // Worked case: flags 0x20003000 carries the translucent bit, so opacity becomes 0.7 and
    // drawFlags becomes 0x20001000, with the blend bits cleared and the half bit set. Without the
    // translucent bit, 0x1000 alone gives 0.5 and drawFlags stays equal to flags.
    n.opacity = (n.flags & kOpacityHalf) != 0 ? 0.5f : 1.0f;
    n.drawFlags = n.flags;
    if ((n.flags & kTranslucent) != 0) {
        n.opacity = 0.7f;
        n.drawFlags = (n.flags & ~kBlendBits) | kOpacityHalf;
    }
}

void readLight(const std::uint8_t* p, Light& l) {
    l.value0 = le::u32(p);
    l.name = le::rawText(p + 4, 20);
    l.distances = {le::f32(p + 24), le::f32(p + 28)};
    for (int k = 0; k < 3; ++k) l.values[k] = le::u32(p + 32 + 4 * k);
    std::memcpy(l.colour.data(), p + 44, 3);
    for (int k = 0; k < 6; ++k) l.points[k] = le::vec3(p + 48 + 32 * k);

    // The difference is taken in double precision. A light whose target sits on its
    // position (or whose points are not finite) has no direction: it gets the zero vector
    // rather than NaNs that would spread through lighting.
    const double dx = static_cast<double>(l.points[1][0]) - static_cast<double>(l.points[0][0]);
    const double dy = static_cast<double>(l.points[1][1]) - static_cast<double>(l.points[0][1]);
    const double dz = static_cast<double>(l.points[1][2]) - static_cast<double>(l.points[0][2]);
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (length > 0.0 && std::isfinite(length)) {
        l.direction = {static_cast<float>(dx / length), static_cast<float>(dy / length),
                       static_cast<float>(dz / length)};
    } else {
        l.direction = {0.0f, 0.0f, 0.0f};
    }
    // Each distance is squared as read, with no check of sign; for example, 3 and 5 give 9 and 25.
    l.distanceSquares = {l.distances[0] * l.distances[0], l.distances[1] * l.distances[1]};
}

// Records whether each polygon's vertex references resolve through vertexIndex for its own node,
// and whether its texture index names a loaded texture, without rejecting the model. The loop
// bound is widened to 64 bits so first + count cannot wrap. The caller's coverage check keeps the
// range inside the vector.
template <typename Polygon>
void checkPolygons(const ThreeDoModel& model, std::size_t node, std::vector<Polygon>& polygons,
                   std::uint32_t first, std::uint32_t count) {
    const std::uint64_t textureCount = model.textures.size();
    for (std::uint64_t i = first; i < std::uint64_t{first} + count; ++i) {
        Polygon& p = polygons[i];
        p.verticesInRange = std::all_of(p.vertices.begin(), p.vertices.end(), [&](std::uint16_t ref) {
            return model.vertexIndex(node, ref) >= 0;
        });
        p.textureInRange = p.textureIndex < textureCount;
    }
}

}  // namespace

// Reinterprets the raw 32-bit word's bits as a float, with no numeric conversion.
float Node::sizeValue() const { return std::bit_cast<float>(value12); }

// values[0..2] hold the centre bits and values[3] the radius, each bit-cast to a float.
BoundingSphere Node::boundingSphere() const {
    return {{std::bit_cast<float>(values[0]), std::bit_cast<float>(values[1]), std::bit_cast<float>(values[2])},
            std::bit_cast<float>(values[3])};
}

// The first triple comes from values[4..6] and the second from values[7..9], bit-cast like the
// sphere.
BoundingBox Node::boundingBox() const {
    return {{std::bit_cast<float>(values[4]), std::bit_cast<float>(values[5]), std::bit_cast<float>(values[6])},
            {std::bit_cast<float>(values[7]), std::bit_cast<float>(values[8]), std::bit_cast<float>(values[9])}};
}

float Light::intensity() const { return std::bit_cast<float>(values[0]); }

// min and max must each point to three floats. Each axis takes the smallest and the largest
// coordinate over all six points.
void Light::bounds(float* min, float* max) const {
    for (int axis = 0; axis < 3; ++axis) {
        min[axis] = points[0][axis];
        max[axis] = points[0][axis];
        for (std::size_t k = 1; k < points.size(); ++k) {
            min[axis] = std::min(min[axis], points[k][axis]);
            max[axis] = std::max(max[axis], points[k][axis]);
        }
    }
}

float ThreeDoModel::ambientLevel() const { return std::bit_cast<float>(rootValue); }

// rootExtra is zero when the file ends before that field, and that bit-casts to 0.0f.
float ThreeDoModel::modelSize() const { return std::bit_cast<float>(rootExtra); }

// A reference with bit 0x8000 set addresses the parent node's vertices instead of the node's own.
// Example: the node's parent has firstVertex 10 and vertexCount 8. Reference 0x8003 yields 13,
// provided the table has that many vertices. Reference 0x8009 yields -1, because 9 is past the
// parent's 8 vertices. Parent indices must already be resolved.
std::int64_t ThreeDoModel::vertexIndex(std::size_t node, std::uint16_t reference) const {
    if (node >= nodes.size()) return -1;
    const Node* owner = &nodes[node];
    std::uint32_t local = reference;
    if ((reference & kParentVertex) != 0) {
        if (owner->parent < 0 || static_cast<std::size_t>(owner->parent) >= nodes.size()) return -1;
        owner = &nodes[static_cast<std::size_t>(owner->parent)];
        local = reference & ~kParentVertex;
    }
    if (local >= owner->vertexCount) return -1;
    const std::uint64_t index = std::uint64_t{owner->firstVertex} + local;
    if (index >= vertices.size()) return -1;
    return static_cast<std::int64_t>(index);
}

// Validates the magic, version and root offset, then reads the texture rows alone; parseThreeDo
// relies on it as its header check.
Result<std::vector<TextureDescriptor>> parseTextureTable(std::span<const std::uint8_t> file) {
    const std::uint8_t* data = file.data();
    const std::uint64_t size = file.size();
    if (size < 4 || le::u32(data) != kMagic) return Error{"3DO: bad file type"};
    // A file of 4 to 7 bytes reads as version 0 and fails with the version message rather than a
    // truncation one.
    const std::uint32_t version = size < 8 ? 0 : le::u32(data + 4);
    if (version != kVersion) {
        return Error{"3DO: bad version number (" + std::to_string(version) + ") need " + std::to_string(kVersion)};
    }
    if (size < 16) return Error{"3DO: truncated header"};
    const std::uint64_t root = le::u32(data + 8);
    // kRootTextures + 4 = 212, so this covers the texture count. The later root fields are checked
    // by parseThreeDo.
    if (root + 212 > size) return Error{"3DO: root node outside the file"};

    std::vector<TextureDescriptor> textures;
    const std::uint32_t count = le::u32(data + root + kRootTextures);
    // An empty table returns before its offset is checked, so any table offset is accepted then.
    if (count == 0) return textures;
    const std::uint64_t table = le::u32(data + 12);
    if (!le::fits(size, table, kTextureRow * count)) return Error{"3DO: texture table outside the file"};

    textures.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* row = data + table + std::uint64_t{i} * kTextureRow;
        TextureDescriptor& t = textures[i];
        t.format = row[72];
        if (t.format < 1 || t.format > 8) {
            return Error{"3DO: texture " + std::to_string(i) + ": format code " + std::to_string(t.format) +
                         " outside 1..8"};
        }
        // The width is read signed, so a stored value above 0x7FFF comes out negative and fails
        // the range check.
        t.width = le::i16(row + 76);
        t.height = le::u16(row + 78);
        if (t.width < 1 || t.width > 256 || t.height < 1 || t.height > 256) {
            return Error{"3DO: texture " + std::to_string(i) + ": invalid dimensions"};
        }
        t.name = le::rawText(row, 20);
        t.textureName = le::rawText(row + 20, 20);
        t.paletteName = le::rawText(row + 40, 19);
        t.dataSize = le::u32(row + 60);
    }
    return textures;
}

Result<ThreeDoModel> parseThreeDo(std::span<const std::uint8_t> file) {
    auto textures = parseTextureTable(file);
    if (!textures) return textures.error();

    const std::uint8_t* data = file.data();
    const std::uint64_t size = file.size();
    // The texture table's checks guarantee the whole 44-byte header and root + 212.
    const std::uint64_t root = le::u32(data + 8);
    // The touch sphere rows begin at root + 248, so the root must reach that far before any later
    // root field is read.
    if (root + kRootTouchSphereRows > size) return Error{"3DO: truncated root node"};
    const std::uint8_t* rootRow = data + root;

    ThreeDoModel model;
    // fetch_add returns the previous value, so the first model parsed gets 1 and no model gets
    // zero. Relaxed order still gives each call a distinct value.
    model.serial = gSerialCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    model.textures = std::move(textures.value());
    model.topNode = -1;
    model.rootValue = le::u32(rootRow + kRootValue);
    // Optional field: it is read only when the file reaches root + 264, else it is 0.
    model.rootExtra = root + kRootExtra + 4 <= size ? le::u32(rootRow + kRootExtra) : 0;
    model.lightCount = le::u32(rootRow + kRootLights);

    const std::uint32_t vertexCount = le::u32(rootRow + kRootVertices);
    const std::uint32_t triangleCount = le::u32(rootRow + kRootTriangles);
    const std::uint32_t quadCount = le::u32(rootRow + kRootQuads);
    const std::uint64_t vertexTable = le::u32(data + 16);
    const std::uint64_t triangleTable = le::u32(data + 20);
    const std::uint64_t quadTable = le::u32(data + 24);
    // fits checks the offset plus the length against size. The row products are 64-bit because the
    // row sizes are size_t and the counts 32-bit.
    if (!le::fits(size, vertexTable, kVertexRow * vertexCount) ||
        !le::fits(size, triangleTable, kTriangleRow * triangleCount) ||
        !le::fits(size, quadTable, kQuadRow * quadCount)) {
        return Error{"3DO: vertex, triangle or quad table outside the file"};
    }
    model.vertices.resize(vertexCount);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        const std::uint8_t* row = data + vertexTable + std::uint64_t{i} * kVertexRow;
        Vertex& v = model.vertices[i];
        v.position = le::vec3(row);
        v.normal = le::vec3(row + 12);
        v.value24 = le::u32(row + 24);
        v.colour = le::u32(row + 28);
    }
    model.triangles.resize(triangleCount);
    for (std::uint32_t i = 0; i < triangleCount; ++i) {
        readTriangle(data + triangleTable + std::uint64_t{i} * kTriangleRow, model.triangles[i]);
    }
    model.quads.resize(quadCount);
    for (std::uint32_t i = 0; i < quadCount; ++i) {
        readQuad(data + quadTable + std::uint64_t{i} * kQuadRow, model.quads[i]);
    }

    const std::uint32_t nodeCount = le::u32(rootRow + kRootNodes);
    const std::uint64_t nodeTable = le::u32(data + 28);
    if (!le::fits(size, nodeTable, kNodeRow * nodeCount)) return Error{"3DO: node table outside the file"};
    model.nodes.resize(nodeCount);
    // Summed in 64 bits so that counts which wrap around 32 bits cannot pass for a cover.
    std::uint64_t vertexSum = 0;
    std::uint64_t triangleSum = 0;
    std::uint64_t quadSum = 0;
    for (std::uint32_t i = 0; i < nodeCount; ++i) {
        Node& n = model.nodes[i];
        readNode(data + nodeTable + std::uint64_t{i} * kNodeRow, n);
        // Nodes own consecutive slices in node order. Vertex counts 3 and 5 give firstVertex 0 and
        // 3, and their sum 8 must equal the root's vertex count.
        n.firstVertex = static_cast<std::uint32_t>(vertexSum);
        n.firstTriangle = static_cast<std::uint32_t>(triangleSum);
        n.firstQuad = static_cast<std::uint32_t>(quadSum);
        vertexSum += n.vertexCount;
        triangleSum += n.triangleCount;
        quadSum += n.quadCount;
    }
    if (vertexSum != vertexCount || triangleSum != triangleCount || quadSum != quadCount) {
        return Error{"3DO: node counts do not cover the tables"};
    }

    // Links go to the last node carrying an id; the top node and materials to the first.
    std::unordered_map<std::uint32_t, std::int32_t> firstWithId;
    std::unordered_map<std::uint32_t, std::int32_t> lastWithId;
    firstWithId.reserve(nodeCount);
    lastWithId.reserve(nodeCount);
    for (std::uint32_t i = 0; i < nodeCount; ++i) {
        // try_emplace keeps the first index for an id, while the assignment below overwrites it.
        // With nodes 0 and 4 both carrying id 7, firstWithId[7] is 0 and lastWithId[7] is 4.
        firstWithId.try_emplace(model.nodes[i].id, static_cast<std::int32_t>(i));
        lastWithId[model.nodes[i].id] = static_cast<std::int32_t>(i);
    }
    const auto lastIndex = [&](std::uint32_t id) {
        const auto it = lastWithId.find(id);
        return it == lastWithId.end() ? -1 : it->second;
    };
    // An id that no node carries resolves to -1.
    for (Node& n : model.nodes) {
        n.parent = lastIndex(n.parentId);
        n.firstChild = lastIndex(n.childId);
        n.nextSibling = lastIndex(n.siblingId);
    }
    // Runs only after the parents are resolved, because vertexIndex follows parent for references
    // with bit 0x8000.
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const Node& n = model.nodes[i];
        checkPolygons(model, i, model.triangles, n.firstTriangle, n.triangleCount);
        checkPolygons(model, i, model.quads, n.firstQuad, n.quadCount);
    }

    const auto top = firstWithId.find(le::u32(rootRow + kRootTopNode));
    if (top == firstWithId.end()) return Error{"3DO: Internal Error: no top object found"};
    model.topNode = top->second;

    const std::uint32_t materialCount = le::u32(rootRow + kRootMaterials);
    const std::uint64_t materialTable = le::u32(data + 32);
    if (!le::fits(size, materialTable, kMaterialRow * materialCount)) {
        return Error{"3DO: material table outside the file"};
    }
    model.materials.resize(materialCount);
    // Id lists of different materials may overlap in the file; their total is held to what
    // the file could hold without overlap, so that a small file cannot ask for unbounded
    // memory.
    std::uint64_t idTotal = 0;
    for (std::uint32_t j = 0; j < materialCount; ++j) {
        const std::uint8_t* row = data + materialTable + std::uint64_t{j} * kMaterialRow;
        Material& m = model.materials[j];
        m.name = le::rawText(row, 20);
        const std::uint32_t idCount = le::u32(row + 20);
        // The list offset is relative to the start of the material table, not to the file.
        const std::uint64_t idList = materialTable + le::u32(row + 24);
        if (!le::fits(size, idList, 4ull * idCount)) return Error{"3DO: material ids outside the file"};
        idTotal += idCount;
        // Example: a 1000-byte file allows 250 ids across all materials together.
        if (idTotal > size / 4) return Error{"3DO: material id lists larger than the file"};
        m.nodeIds.resize(idCount);
        for (std::uint32_t k = 0; k < idCount; ++k) {
            const std::uint32_t id = le::u32(data + idList + std::uint64_t{k} * 4);
            m.nodeIds[k] = id;
            // An id names the first node carrying it. A node listed by several materials keeps the
            // last material that lists it. Unknown ids stay in nodeIds but set nothing.
            const auto node = firstWithId.find(id);
            if (node != firstWithId.end()) model.nodes[static_cast<std::size_t>(node->second)].material =
                static_cast<std::int32_t>(j);
        }
    }

    const std::uint32_t sphereCount = le::u32(rootRow + kRootTouchSpheres);
    // The touch spheres are stored inside the root node itself, right after offset 248.
    if (!le::fits(size, root + kRootTouchSphereRows, kTouchSphereRow * sphereCount)) {
        return Error{"3DO: touch spheres outside the file"};
    }
    model.touchSpheres.resize(sphereCount);
    for (std::uint32_t i = 0; i < sphereCount; ++i) {
        const std::uint8_t* row = rootRow + kRootTouchSphereRows + std::uint64_t{i} * kTouchSphereRow;
        model.touchSpheres[i].centre = le::vec3(row);
        model.touchSpheres[i].radius = le::f32(row + 12);
    }

    // lightCount was taken from the root earlier, before this check of the light table.
    const std::uint64_t lightTable = le::u32(data + 40);
    if (!le::fits(size, lightTable, kLightRow * model.lightCount)) return Error{"3DO: light table outside the file"};
    model.lights.resize(model.lightCount);
    for (std::uint32_t i = 0; i < model.lightCount; ++i) {
        readLight(data + lightTable + std::uint64_t{i} * kLightRow, model.lights[i]);
    }

    const std::uint32_t cameraCount = le::u32(rootRow + kRootCameras);
    const std::uint64_t cameraTable = le::u32(data + 36);
    if (!le::fits(size, cameraTable, kCameraRow * cameraCount)) return Error{"3DO: camera table outside the file"};
    model.cameras.resize(cameraCount);
    for (std::uint32_t i = 0; i < cameraCount; ++i) {
        const std::uint8_t* row = data + cameraTable + std::uint64_t{i} * kCameraRow;
        model.cameras[i].name = le::rawText(row, 16);
        // A camera row keeps its nine words raw after a 16-byte name.
        for (int k = 0; k < 9; ++k) model.cameras[i].values[k] = le::u32(row + 16 + 4 * k);
    }
    return model;
}

// Lengths are compared first, so the lower-cased comparison runs only for paths as long as the
// constant. The backslashes must match exactly.
bool isAapkaylPath(std::string_view path) {
    constexpr std::string_view kPath = "meshes\\decors\\aapkayl.3do";
    return path.size() == kPath.size() && asciiLower(path) == kPath;
}

// Returns the positions, in node order, of nodes whose names exactly match one of the listed
// names, case-sensitive. A name held by several nodes yields each of them.
std::vector<std::uint32_t> aapkaylHiddenNodes(const ThreeDoModel& model) {
    static constexpr std::array<std::string_view, 20> kHidden = {
        "eclair c01", "eclair c02", "eclair c03", "eclair c010", "eclair c020", "eclair c030", "cent ext",
        "cent int",   "cent med",   "cent ext0",  "cent int0",   "cent med0",   "lum fx1",     "lum fx2",
        "lum fx3",    "lum fx10",   "lum fx20",   "lum fx30",    "lum ext",     "lum ext0",
    };
    std::vector<std::uint32_t> hidden;
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const std::string& name = model.nodes[i].name;
        if (std::find(kHidden.begin(), kHidden.end(), name) != kHidden.end()) {
            hidden.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return hidden;
}

}  // namespace velmora::formats
