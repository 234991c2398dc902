/*
 * Tests parseThreeDo and parseTextureTable on models that ThreeDoSpec describes and buildThreeDo
 * lays out, sometimes patching single header or row words to reach their error messages. The
 * checks follow a model from its tables to derived data: per-node runs of vertices, triangles and
 * quads taken in node order; parent, child and sibling indices resolved from node ids; materials
 * assigned by node id; opacity and draw flags from node flags; and light directions and bounds.
 * They also cover polygon reference flags, serial counting, and the helpers that match one mesh
 * path and list its hidden nodes.
 */
#include "formats/three_do.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/byte_writer.h"
#include "tests/support/three_do_builder.h"

namespace velmora::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testkit::ThreeDoLayout;
using testkit::ThreeDoSpec;

// Stores a float's bit pattern in a 32-bit word, for spec fields the builder writes as raw words.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

ThreeDoSpec::Node node(std::uint32_t id, std::string name) {
    ThreeDoSpec::Node n;
    n.id = id;
    n.name = std::move(name);
    return n;
}

// One node, id 7, that is the top node; nothing else.
ThreeDoSpec minimalSpec() {
    ThreeDoSpec spec;
    spec.nodes.push_back(node(7, "top"));
    spec.topNodeId = 7;
    return spec;
}

// A small hierarchy: "body" (id 10) with children "head" (id 11) and "arm" (id 12).
ThreeDoSpec bodySpec() {
    ThreeDoSpec spec;
    ThreeDoSpec::Texture tex;
    tex.name = "first";
    tex.textureName = "second";
    tex.paletteName = "third";
    tex.dataSize = 4096;
    tex.format = 4;
    tex.width = 64;
    tex.height = 64;
    spec.textures.push_back(tex);

    // The accessors below read these words back: value4 as secondFlags, value12 as sizeValue, the
    // first four values as a bounding sphere, and the next six as a box's min and max.
    auto body = node(10, "body");
    body.flags = 0x00100001;
    body.value4 = 0x130;
    body.value12 = bits(2.5f);
    body.position = {1, 2, 3};
    body.childId = 11;
    body.vertexCount = 3;
    body.triangleCount = 1;
    body.values = {bits(0.5f), bits(1.5f), bits(2.5f), bits(4.0f), bits(-1), bits(-2), bits(-3), bits(1), bits(2), bits(3)};
    body.offset = {0.25f, 0.5f, 0.75f};
    auto head = node(11, "head");
    head.parentId = 10;
    head.siblingId = 12;
    head.vertexCount = 2;
    head.quadCount = 1;
    auto arm = node(12, "arm");
    arm.parentId = 10;
    arm.triangleCount = 1;
    spec.nodes = {body, head, arm};
    spec.topNodeId = 10;

    for (int i = 0; i < 5; ++i) {
        ThreeDoSpec::Vertex v;
        v.position = {float(i), float(i * 2), float(i * 3)};
        v.normal = {0, 1, 0};
        v.value24 = 100u + i;
        v.colour = 0xFF102030u + i;
        spec.vertices.push_back(v);
    }
    spec.triangles.push_back({{0, 1, 2}, {1, 2, 3, 4, 5, 6}, 0, {0, 0, 1}});
    spec.triangles.push_back({{0x8000, 0x8001, 0x8002}, {}, 0, {}});  // the arm uses its parent's vertices
    // The quad's 0x8000 and 0x8002 reach the body's vertices 0 and 2 through the head's parent.
    spec.quads.push_back({{0, 1, 0x8000, 0x8002}, {9, 8, 7, 6, 5, 4, 3, 2}, 0, {1, 0, 0}});

    // Node id 11 is the head; 99 names no node and is ignored.
    spec.materials.push_back({"skin", {11, 99}});
    spec.touchSpheres.push_back({4, 5, 6, 7});
    spec.touchSpheres.push_back({-1, -2, -3, 0.5f});

    ThreeDoSpec::Light light;
    light.value0 = 5;
    light.name = "sun";
    // Distances 10 and 3 come back as outer and inner radius, and as the squares 100 and 9.
    light.distances = {10, 3};
    light.values = {bits(0.75f), 0x11, 0x22};
    light.colour = {0x10, 0x20, 0x30};
    // Position (1, 2, 3) and target (4, 6, 3) differ by (3, 4, 0), of length 5, which gives the
    // direction (0.6, 0.8, 0) checked below.
    light.points = {{{1, 2, 3}, {4, 6, 3}, {-50, 0, 0}, {0, 9, 0}, {0, 0, -8}, {2, 2, 2}}};
    spec.lights.push_back(light);

    ThreeDoSpec::Camera camera;
    camera.name = "cam one";
    for (std::uint32_t k = 0; k < 9; ++k) camera.values[k] = 0x100 + k;
    spec.cameras.push_back(camera);
    // Read back as ambientLevel.
    spec.rootValue = bits(0.6f);
    return spec;
}

// Copies the bytes and overwrites one 32-bit word at the given byte offset.
Bytes patched(const Bytes& bytes, std::size_t at, std::uint32_t value) {
    return testkit::ByteWriter().bytes(bytes).patchU32(at, value).take();
}

Result<ThreeDoModel> parse(const ThreeDoSpec& spec) {
    const Bytes bytes = testkit::buildThreeDo(spec);
    return parseThreeDo(bytes);
}

TEST(ParseThreeDo, ReadsEveryTableOfAModel) {
    const auto result = parse(bodySpec());
    ASSERT_TRUE(result.ok()) << result.error().message;
    const ThreeDoModel& m = result.value();

    EXPECT_TRUE(m.name.empty());
    EXPECT_TRUE(m.meshPath.empty());
    EXPECT_EQ(m.textureData, nullptr);
    // serial is nonzero even for this model; the serial test below shows how it advances.
    EXPECT_NE(m.serial, 0u);

    ASSERT_EQ(m.textures.size(), 1u);
    EXPECT_EQ(m.textures[0].name, "first");
    EXPECT_EQ(m.textures[0].textureName, "second");
    EXPECT_EQ(m.textures[0].paletteName, "third");
    EXPECT_EQ(m.textures[0].dataSize, 4096u);
    EXPECT_EQ(m.textures[0].format, 4);
    EXPECT_EQ(m.textures[0].width, 64);
    EXPECT_EQ(m.textures[0].height, 64);

    ASSERT_EQ(m.nodes.size(), 3u);
    const Node& body = m.nodes[0];
    EXPECT_EQ(body.name, "body");
    EXPECT_EQ(body.flags, 0x00100001u);
    EXPECT_EQ(body.drawFlags, 0x00100001u);
    // Flags 0x00100001 carry neither translucency bit, so opacity stays 1.
    EXPECT_EQ(body.opacity, 1.0f);
    EXPECT_EQ(body.position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(body.offset, (std::array<float, 3>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(body.parentId, ThreeDoSpec::kNone);
    EXPECT_EQ(body.childId, 11u);
    EXPECT_EQ(body.parent, -1);
    EXPECT_EQ(body.firstChild, 1);
    EXPECT_EQ(body.nextSibling, -1);
    EXPECT_EQ(m.nodes[1].parent, 0);
    EXPECT_EQ(m.nodes[1].nextSibling, 2);
    EXPECT_EQ(m.nodes[2].parent, 0);
    EXPECT_EQ(m.topNode, 0);

    // The named words other subsystems read.
    EXPECT_EQ(body.secondFlags(), 0x130u);
    // trackId equals the node id, 10, here.
    EXPECT_EQ(body.trackId(), 10u);
    EXPECT_EQ(body.sizeValue(), 2.5f);
    const BoundingSphere sphere = body.boundingSphere();
    EXPECT_EQ(sphere.centre, (std::array<float, 3>{0.5f, 1.5f, 2.5f}));
    EXPECT_EQ(sphere.radius, 4.0f);
    const BoundingBox box = body.boundingBox();
    EXPECT_EQ(box.min, (std::array<float, 3>{-1, -2, -3}));
    EXPECT_EQ(box.max, (std::array<float, 3>{1, 2, 3}));
    EXPECT_FLOAT_EQ(m.ambientLevel(), 0.6f);

    // Runs of the tables are grouped by node, in node order.
    const std::uint32_t expected[3][6] = {{0, 3, 0, 1, 0, 0}, {3, 2, 1, 0, 0, 1}, {5, 0, 1, 1, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        const Node& n = m.nodes[i];
        const std::uint32_t got[6] = {n.firstVertex, n.vertexCount, n.firstTriangle, n.triangleCount, n.firstQuad,
                                      n.quadCount};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], expected[i][k]) << "node " << i << " field " << k;
    }

    ASSERT_EQ(m.vertices.size(), 5u);
    EXPECT_EQ(m.vertices[4].position, (std::array<float, 3>{4, 8, 12}));
    EXPECT_EQ(m.vertices[4].normal, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(m.vertices[4].value24, 104u);
    EXPECT_EQ(m.vertices[4].colour, 0xFF102034u);
    ASSERT_EQ(m.triangles.size(), 2u);
    EXPECT_EQ(m.triangles[0].vertices, (std::array<std::uint16_t, 3>{0, 1, 2}));
    EXPECT_EQ(m.triangles[0].uv, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m.triangles[0].normal, (std::array<float, 3>{0, 0, 1}));
    ASSERT_EQ(m.quads.size(), 1u);
    EXPECT_EQ(m.quads[0].vertices, (std::array<std::uint16_t, 4>{0, 1, 0x8000, 0x8002}));
    EXPECT_EQ(m.quads[0].uv, (std::array<std::uint8_t, 8>{9, 8, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(m.quads[0].normal, (std::array<float, 3>{1, 0, 0}));

    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.materials[0].name, "skin");
    EXPECT_EQ(m.materials[0].nodeIds, (std::vector<std::uint32_t>{11, 99}));
    // Only the head, id 11, is named by the material.
    EXPECT_EQ(m.nodes[0].material, -1);
    EXPECT_EQ(m.nodes[1].material, 0);

    ASSERT_EQ(m.touchSpheres.size(), 2u);
    EXPECT_EQ(m.touchSpheres[1].centre, (std::array<float, 3>{-1, -2, -3}));
    EXPECT_EQ(m.touchSpheres[1].radius, 0.5f);
    // Root + 260 is the first touch sphere's radius here.
    EXPECT_EQ(m.rootExtra, bits(7.0f));
    // modelSize reads rootExtra as a float.
    EXPECT_EQ(m.modelSize(), 7.0f);

    ASSERT_EQ(m.lights.size(), 1u);
    EXPECT_EQ(m.lightCount, 1u);
    const Light& l = m.lights[0];
    EXPECT_EQ(l.value0, 5u);
    EXPECT_EQ(l.name, "sun");
    EXPECT_EQ(l.outerRadius(), 10.0f);
    EXPECT_EQ(l.innerRadius(), 3.0f);
    EXPECT_EQ(l.distanceSquares, (std::array<float, 2>{100, 9}));
    EXPECT_EQ(l.intensity(), 0.75f);
    EXPECT_EQ(l.values[1], 0x11u);
    EXPECT_EQ(l.colour, (std::array<std::uint8_t, 3>{0x10, 0x20, 0x30}));
    EXPECT_EQ(l.position(), (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(l.target(), (std::array<float, 3>{4, 6, 3}));
    EXPECT_EQ(l.points[5], (std::array<float, 3>{2, 2, 2}));
    EXPECT_FLOAT_EQ(l.direction[0], 0.6f);
    EXPECT_FLOAT_EQ(l.direction[1], 0.8f);
    EXPECT_EQ(l.direction[2], 0.0f);

    ASSERT_EQ(m.cameras.size(), 1u);
    EXPECT_EQ(m.cameras[0].name, "cam one");
    EXPECT_EQ(m.cameras[0].values[8], 0x108u);
}

TEST(ParseThreeDo, ModelsHandOutSharedReferencesToThemselves) {
    auto result = parse(minimalSpec());
    ASSERT_TRUE(result.ok());
    auto shared = std::make_shared<ThreeDoModel>(std::move(result).value());
    std::shared_ptr<const ThreeDoModel> again = shared->shared_from_this();
    EXPECT_EQ(again.get(), shared.get());
    // The self reference shares ownership with the owning pointer, so the use count rises to 2.
    EXPECT_EQ(shared.use_count(), 2);
}

TEST(ParseThreeDo, FlagsPolygonReferencesThatLeaveTheModel) {
    ThreeDoSpec spec = bodySpec();
    // Body: own vertices 0..2, no parent. Head: own 0..1, parent's 0..2. Arm: no own
    // vertices, parent's 0..2.
    spec.nodes[0].triangleCount = 3;
    spec.nodes[2].triangleCount = 2;
    spec.nodes[1].quadCount = 2;
    spec.triangles = {
        {{0, 1, 2}, {}, 0, {}},           // body: fine
        {{0, 1, 3}, {}, 0, {}},           // body: 3 is past its own vertices
        {{0, 1, 0x8000}, {}, 1, {}},      // body: no parent; texture 1 does not exist
        {{0x8000, 0x8001, 0x8002}, {}, 0, {}},  // arm: its parent's vertices
        {{0x8000, 0x8001, 0x8003}, {}, 0, {}},  // arm: past the parent's vertices
    };
    spec.quads = {
        {{0, 1, 0x8000, 0x8002}, {}, 0xFFFFFFFF, {}},  // head: fine, untextured index
        {{0, 2, 0x8000, 0x8002}, {}, 0, {}},           // head: 2 is past its own vertices
    };
    // Out-of-range references are only flagged, not refused: the parse still succeeds.
    const auto result = parse(spec);
    ASSERT_TRUE(result.ok()) << result.error().message;
    const ThreeDoModel& m = result.value();

    // With one texture, indices 1 and 0xFFFFFFFF are out of range.
    const bool triangleVertices[] = {true, false, false, true, false};
    const bool triangleTextures[] = {true, true, false, true, true};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m.triangles[i].verticesInRange, triangleVertices[i]) << "triangle " << i;
        EXPECT_EQ(m.triangles[i].textureInRange, triangleTextures[i]) << "triangle " << i;
    }
    EXPECT_TRUE(m.quads[0].verticesInRange);
    EXPECT_FALSE(m.quads[0].textureInRange);
    EXPECT_FALSE(m.quads[1].verticesInRange);
    EXPECT_TRUE(m.quads[1].textureInRange);

    // The raw references are kept as stored and resolve through vertexIndex.
    EXPECT_EQ(m.triangles[4].vertices[2], 0x8003);
    // vertexIndex gives a model-wide index: the head's own vertex 1 is 3 + 1 = 4, and 0x8002 is
    // the body's vertex 2. The head has no own vertex 2, the body has no parent, and node 3 does
    // not exist, so those give -1.
    EXPECT_EQ(m.vertexIndex(1, 1), 4);
    EXPECT_EQ(m.vertexIndex(1, 0x8002), 2);
    EXPECT_EQ(m.vertexIndex(1, 2), -1);
    EXPECT_EQ(m.vertexIndex(0, 0x8000), -1);
    EXPECT_EQ(m.vertexIndex(3, 0), -1);
}

TEST(ParseThreeDo, DuplicateNodeIdsLinkToTheLaterNodeButTopAndMaterialToTheEarlier) {
    ThreeDoSpec spec;
    auto a = node(5, "first five");
    auto b = node(5, "second five");
    auto c = node(6, "child");
    c.parentId = 5;
    c.siblingId = 5;
    a.childId = 6;
    spec.nodes = {a, b, c};
    spec.topNodeId = 5;
    spec.materials.push_back({"m", {5}});
    const auto result = parse(spec);
    ASSERT_TRUE(result.ok()) << result.error().message;
    const ThreeDoModel& m = result.value();
    // Links from ids (c's parent and sibling, both 5) go to the later node, index 1, while the top
    // node and the material go to the earlier one, index 0.
    EXPECT_EQ(m.topNode, 0);
    EXPECT_EQ(m.nodes[2].parent, 1);
    EXPECT_EQ(m.nodes[2].nextSibling, 1);
    EXPECT_EQ(m.nodes[0].firstChild, 2);
    EXPECT_EQ(m.nodes[0].material, 0);
    EXPECT_EQ(m.nodes[1].material, -1);
}

TEST(ParseThreeDo, LaterMaterialsOverrideEarlierOnes) {
    ThreeDoSpec spec;
    spec.nodes = {node(1, "a"), node(2, "b"), node(3, "c")};
    spec.topNodeId = 1;
    spec.materials = {{"m0", {1, 2}}, {"m1", {2, 42}}, {"m2", {}}};
    const auto result = parse(spec);
    ASSERT_TRUE(result.ok()) << result.error().message;
    const ThreeDoModel& m = result.value();
    // Node 2 is named by both m0 and m1 and takes m1; id 42 matches no node, and the empty m2
    // assigns nothing.
    EXPECT_EQ(m.nodes[0].material, 0);
    EXPECT_EQ(m.nodes[1].material, 1);
    EXPECT_EQ(m.nodes[2].material, -1);
    EXPECT_EQ(m.materials[1].nodeIds, (std::vector<std::uint32_t>{2, 42}));
    EXPECT_TRUE(m.materials[2].nodeIds.empty());
}

TEST(ParseThreeDo, TranslucencyFlagsSetOpacityAndDrawFlags) {
    struct Case {
        std::uint32_t flags;
        float opacity;
        std::uint32_t drawFlags;
    };
    // In these cases 0x20000000 gives opacity 0.7 and reduces the 0x7000 bits of drawFlags to just
    // 0x1000. Otherwise 0x1000 gives 0.5, and 0x6000 alone changes nothing. flags keeps the stored
    // value in every case.
    const Case cases[] = {
        {0, 1.0f, 0},
        {0x1000, 0.5f, 0x1000},
        {0x20002000, 0.7f, 0x20001000},
        {0x20007001, 0.7f, 0x20001001},
        {0x20000000, 0.7f, 0x20001000},
        {0x6000, 1.0f, 0x6000},
    };
    for (const auto& c : cases) {
        ThreeDoSpec spec = minimalSpec();
        spec.nodes[0].flags = c.flags;
        const auto result = parse(spec);
        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_EQ(result.value().nodes[0].opacity, c.opacity) << std::hex << c.flags;
        EXPECT_EQ(result.value().nodes[0].drawFlags, c.drawFlags) << std::hex << c.flags;
        EXPECT_EQ(result.value().nodes[0].flags, c.flags);
    }
}

TEST(ParseThreeDo, LightWithoutLengthHasAZeroDirection) {
    ThreeDoSpec spec = minimalSpec();
    ThreeDoSpec::Light light;
    light.points = {{{5, 5, 5}, {5, 5, 5}, {}, {}, {}, {}}};
    spec.lights.push_back(light);
    light.points = {{{0, 0, 0}, {0, 0, -1e-30f}, {}, {}, {}, {}}};  // tiny, but not zero
    spec.lights.push_back(light);
    const auto result = parse(spec);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result.value().lights[0].direction, (std::array<float, 3>{0, 0, 0}));
    // Squared in float, 1e-30 underflows to zero, yet the direction still comes back as the unit
    // vector (0, 0, -1); only equal points give zero.
    EXPECT_EQ(result.value().lights[1].direction, (std::array<float, 3>{0, 0, -1}));
}

TEST(LightBounds, SpanAllSixStoredPoints) {
    Light l;
    l.points = {{{1, 2, 3}, {4, 6, 3}, {-50, 0, 0}, {0, 9, 0}, {0, 0, -8}, {2, 2, 2}}};
    l.direction = {0.6f, 0.8f, 0};
    float min[3], max[3];
    // The bounds take each axis's minimum and maximum over all six points, e.g. x from -50 to 4;
    // the direction plays no part.
    l.bounds(min, max);
    EXPECT_EQ((std::array<float, 3>{min[0], min[1], min[2]}), (std::array<float, 3>{-50, 0, -8}));
    EXPECT_EQ((std::array<float, 3>{max[0], max[1], max[2]}), (std::array<float, 3>{4, 9, 3}));
}

TEST(ParseThreeDo, KeepsTheWordAtRoot260OnlyWhenTheFileReachesIt) {
    // The word at root + 260 needs a root block of 264 bytes; at 248 or 263 it reads as 0.
    for (const std::uint32_t block : {248u, 263u, 264u}) {
        ThreeDoSpec spec = minimalSpec();
        spec.rootExtra = bits(3.25f);
        spec.rootLast = true;
        spec.rootBlockSize = block;
        const auto result = parse(spec);
        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_EQ(result.value().rootExtra, block == 264 ? bits(3.25f) : 0u) << block;
    }
}

TEST(ParseThreeDo, NodeCountsThatWrapIn32BitsDoNotCoverTheTables) {
    ThreeDoSpec spec = minimalSpec();
    spec.nodes.push_back(node(8, "other"));
    spec.nodes[0].vertexCount = 0xFFFFFFFF;
    spec.nodes[1].vertexCount = 1;  // 2^32 in all, 0 in 32 bits
    const auto result = parse(spec);
    ASSERT_FALSE(result.ok());
    // Kept in 32 bits the sum would be 0 and match the empty vertex table, so the refusal shows
    // the counts are added without wrapping.
    EXPECT_EQ(result.error().message, "3DO: node counts do not cover the tables");
}

TEST(ParseThreeDo, SerialsCountParsesThatGetPastTheRootNodeCheck) {
    const Bytes good = testkit::buildThreeDo(minimalSpec());
    // The root sits at 44: cut so that root + 212 fits but root + 248 does not.
    const Bytes shortRoot(good.begin(), good.begin() + 44 + 230);
    // Header word 28 holds the node table's offset; 0xFFFF lies past this small file, and that
    // error is met only after the root check.
    const Bytes badNodes = patched(good, 28, 0xFFFF);

    const auto first = parseThreeDo(good);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(parseThreeDo(shortRoot).error().message, "3DO: truncated root node");
    EXPECT_EQ(parseThreeDo(badNodes).error().message, "3DO: node table outside the file");
    const auto second = parseThreeDo(good);
    ASSERT_TRUE(second.ok());
    // badNodes used one serial and shortRoot none, so second is two past first.
    EXPECT_EQ(second.value().serial - first.value().serial, 2u);
}

struct ErrorCase {
    const char* what;
    Bytes bytes;
    std::string error;
};

TEST(ParseThreeDo, ReportsEachBrokenPartOfTheFile) {
    ThreeDoLayout layout;
    const Bytes good = testkit::buildThreeDo(bodySpec(), &layout);
    const std::size_t root = layout.root;
    const auto size = static_cast<std::uint32_t>(good.size());
    ASSERT_TRUE(parseThreeDo(good).ok());

    ThreeDoSpec topless = bodySpec();
    topless.topNodeId = 77;
    ThreeDoSpec uncovered = bodySpec();
    uncovered.nodes[2].triangleCount = 0;
    // Two ids starting 4 bytes before the end of the file.
    const Bytes cutIds = patched(good, layout.materials + 24, size - layout.materials - 4);

    // The patched header words are 8 root, 12 textures, 16 vertices, 20 triangles, 28 nodes, 32
    // materials, 36 cameras and 40 lights, each an offset. Root + 192, 208 and 244 hold quad,
    // texture and touch-sphere counts. The root needs 212 bytes to lie inside the file and 248 to
    // be whole. The cuts show row sizes, e.g. five 32-byte vertices or three 140-byte nodes, each
    // one byte short. A version word cut to three bytes reports 0, and offsets or counts near 4
    // GiB are refused, not wrapped.
    const ErrorCase cases[] = {
        {"three bytes", {'O', 'D', '3'}, "3DO: bad file type"},
        {"other magic", patched(good, 0, 0x5833444E), "3DO: bad file type"},
        {"seven bytes", {'O', 'D', '3', 'X', 4, 0, 0}, "3DO: bad version number (0) need 4"},
        {"version 3", patched(good, 4, 3), "3DO: bad version number (3) need 4"},
        {"fifteen bytes", Bytes(good.begin(), good.begin() + 15), "3DO: truncated header"},
        {"root offset past the end", patched(good, 8, size - 211), "3DO: root node outside the file"},
        {"root offset near 4 GiB", patched(good, 8, 0xFFFFFFF0), "3DO: root node outside the file"},
        {"texture rows past the end", patched(good, 12, size - 79), "3DO: texture table outside the file"},
        {"texture count near 4 GiB", patched(good, root + 208, 0x40000000), "3DO: texture table outside the file"},
        {"root node cut at 247", patched(good, 8, size - 247), "3DO: truncated root node"},
        {"vertex rows past the end", patched(good, 16, size - 32 * 5 + 1),
         "3DO: vertex, triangle or quad table outside the file"},
        {"triangle rows past the end", patched(good, 20, size), "3DO: vertex, triangle or quad table outside the file"},
        {"quad count near 4 GiB", patched(good, root + 192, 0xFFFFFFFF),
         "3DO: vertex, triangle or quad table outside the file"},
        {"node rows past the end", patched(good, 28, size - 140 * 3 + 1), "3DO: node table outside the file"},
        {"node counts short of the tables", testkit::buildThreeDo(uncovered), "3DO: node counts do not cover the tables"},
        {"no node with the top id", testkit::buildThreeDo(topless), "3DO: Internal Error: no top object found"},
        {"material rows past the end", patched(good, 32, size - 27), "3DO: material table outside the file"},
        {"material ids past the end", cutIds, "3DO: material ids outside the file"},
        {"material id count near 4 GiB", patched(good, layout.materials + 20, 0xFFFFFFFF),
         "3DO: material ids outside the file"},
        {"touch spheres past the end", patched(good, root + 244, (size - root - 248) / 16 + 1),
         "3DO: touch spheres outside the file"},
        {"light rows past the end", patched(good, 40, size - 303), "3DO: light table outside the file"},
        {"camera rows past the end", patched(good, 36, size - 51), "3DO: camera table outside the file"},
    };
    for (const auto& c : cases) {
        const auto result = parseThreeDo(c.bytes);
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error().message, c.error) << c.what;
    }
}

TEST(ParseThreeDo, NoNodesMeansNoTopNode) {
    ThreeDoSpec spec;
    spec.topNodeId = 0;
    // With no nodes, no id can match the top id, not even 0.
    const auto result = parse(spec);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "3DO: Internal Error: no top object found");
}

TEST(ParseThreeDo, MaterialsSharingOneIdListCannotOutgrowTheFile) {
    ThreeDoSpec spec = minimalSpec();
    ThreeDoSpec::Material big{"big", std::vector<std::uint32_t>(100, 7)};
    spec.materials = {big};
    for (int i = 0; i < 40; ++i) spec.materials.push_back({"twin", {}});
    ThreeDoLayout layout;
    Bytes bytes = testkit::buildThreeDo(spec, &layout);
    // Every twin points at the big list: 4100 ids from a file of a few kilobytes.
    for (std::size_t j = 1; j < spec.materials.size(); ++j) {
        // Each twin's count (word 20) is set to 100 and its id offset (word 24) to 28 * 41, just
        // past the 41 material rows, where the big list lies.
        bytes = patched(bytes, layout.materials + 28 * j + 20, 100);
        bytes = patched(bytes, layout.materials + 28 * j + 24, 28 * 41);
    }
    // 41 lists of 100 ids need 16400 bytes, more than the file holds, even though each list alone
    // fits: the lists are totalled against the file size.
    ASSERT_LT(bytes.size(), 4100u * 4);
    const auto result = parseThreeDo(bytes);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "3DO: material id lists larger than the file");

    // Two materials sharing a short list stay well inside and parse.
    ThreeDoSpec pair = minimalSpec();
    pair.materials = {{"a", {7}}, {"b", {}}};
    Bytes shared = testkit::buildThreeDo(pair, &layout);
    shared = patched(shared, layout.materials + 28 + 20, 1);
    // Offset 56 is just past the two 28-byte rows, where a's single id lies, so b shares it and,
    // as the later material, takes node 7.
    shared = patched(shared, layout.materials + 28 + 24, 56);
    const auto ok = parseThreeDo(shared);
    ASSERT_TRUE(ok.ok()) << ok.error().message;
    EXPECT_EQ(ok.value().materials[1].nodeIds, (std::vector<std::uint32_t>{7}));
    EXPECT_EQ(ok.value().nodes[0].material, 1);
}

TEST(ParseTextureTable, ChecksFormatBeforeDimensions) {
    struct Case {
        std::uint8_t format;
        std::int16_t width;
        std::uint16_t height;
        std::string error;  // empty: accepted
    };
    // Format must lie in 1..8, and width and height in 1..256; width is signed, so -1 fails. The
    // format 9 case also has bad dimensions, yet reports the format.
    const Case cases[] = {
        {8, 256, 1, ""},
        {1, 1, 256, ""},
        {8, 0, 1, "3DO: texture 1: invalid dimensions"},
        {8, 257, 1, "3DO: texture 1: invalid dimensions"},
        {8, -1, 1, "3DO: texture 1: invalid dimensions"},
        {8, 1, 0, "3DO: texture 1: invalid dimensions"},
        {8, 1, 257, "3DO: texture 1: invalid dimensions"},
        {9, 0, 0, "3DO: texture 1: format code 9 outside 1..8"},
        {0, 1, 1, "3DO: texture 1: format code 0 outside 1..8"},
    };
    for (const auto& c : cases) {
        ThreeDoSpec spec = minimalSpec();
        spec.textures.resize(2);
        spec.textures[1].format = c.format;
        spec.textures[1].width = c.width;
        spec.textures[1].height = c.height;
        const Bytes bytes = testkit::buildThreeDo(spec);
        const auto table = parseTextureTable(bytes);
        const auto model = parseThreeDo(bytes);
        if (c.error.empty()) {
            ASSERT_TRUE(table.ok()) << table.error().message;
            EXPECT_EQ(table.value()[1].width, c.width);
            EXPECT_EQ(table.value()[1].height, c.height);
            EXPECT_TRUE(model.ok());
        } else {
            ASSERT_FALSE(table.ok()) << int(c.format) << " " << c.width << " " << c.height;
            EXPECT_EQ(table.error().message, c.error);
            // parseThreeDo reports the texture table's error unchanged.
            EXPECT_EQ(model.error().message, c.error);
        }
    }
}

TEST(ParseTextureTable, ReadsNamesUpToTheirFirstNulAndOnly19BytesOfTheThird) {
    ThreeDoSpec spec = minimalSpec();
    spec.textures.resize(1);
    spec.textures[0].name = std::string("ab\0cd", 5);
    spec.textures[0].textureName = "exactly twenty chars";
    spec.textures[0].paletteName = "twenty bytes palette";
    const auto table = parseTextureTable(testkit::buildThreeDo(spec));
    ASSERT_TRUE(table.ok()) << table.error().message;
    EXPECT_EQ(table.value()[0].name, "ab");
    EXPECT_EQ(table.value()[0].textureName, "exactly twenty chars");
    // Names stop at their first NUL; a 20-character texture name survives whole, while the palette
    // name keeps only 19 bytes.
    EXPECT_EQ(table.value()[0].paletteName, "twenty bytes palett");
}

TEST(ParseTextureTable, NoTexturesMeansNoTableWhateverItsOffset) {
    // Header word 12 is the texture table offset; with zero textures even 0xFFFFFFFF is never
    // read.
    const Bytes bytes = patched(testkit::buildThreeDo(minimalSpec()), 12, 0xFFFFFFFF);
    const auto table = parseTextureTable(bytes);
    ASSERT_TRUE(table.ok()) << table.error().message;
    EXPECT_TRUE(table.value().empty());
    const auto model = parseThreeDo(bytes);
    ASSERT_TRUE(model.ok()) << model.error().message;
    EXPECT_TRUE(model.value().textures.empty());
}

TEST(IsAapkaylPath, MatchesOnlyTheBackslashPathInAnyLetterCase) {
    const std::pair<const char*, bool> cases[] = {
        {"MESHES\\DECORS\\AAPKAYL.3DO", true},
        {"meshes\\decors\\aapkayl.3do", true},
        {"Meshes\\Decors\\AapKayl.3Do", true},
        {"MESHES/DECORS/AAPKAYL.3DO", false},
        {"MESHES\\DECORS\\AAPKAYL.3DO ", false},
        {"MESHES\\DECORS\\AAPKAYL.3D", false},
        {"DECORS\\AAPKAYL.3DO", false},
        {"", false},
    };
    // Matching ignores letter case but needs backslashes and the exact full path, with no extra or
    // missing characters.
    for (const auto& [path, expected] : cases) EXPECT_EQ(isAapkaylPath(path), expected) << path;
}

TEST(AapkaylHiddenNodes, ListsTheHelperNodesByExactName) {
    ThreeDoSpec spec;
    const char* names[] = {"street", "eclair c01", "Eclair c01", "cent med", "lum ext0", "lum ext00",
                           "eclair c030", "lum fx", "cent int0", "lum fx20"};
    std::uint32_t id = 1;
    for (const char* n : names) spec.nodes.push_back(node(id++, n));
    spec.topNodeId = 1;
    const auto result = parse(spec);
    ASSERT_TRUE(result.ok()) << result.error().message;
    // The ids come back in node order as 1, 3, 4, 6, 8 and 9. Names match exactly and
    // case-sensitively, so "eclair c01", "lum ext0", "eclair c030" and "lum fx20" are left out.
    EXPECT_EQ(aapkaylHiddenNodes(result.value()), (std::vector<std::uint32_t>{1, 3, 4, 6, 8, 9}));
}

}  // namespace
}  // namespace velmora::formats
