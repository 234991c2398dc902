#include "tests/support/synthetic_install.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "game/screens/game_settings.h"
#include "formats/save_games.h"
#include "formats/scenario_state.h"
#include "tests/support/ani_builder.h"
#include "tests/support/anim_bank_builder.h"
#include "tests/support/byte_writer.h"
#include "tests/support/ctl_builder.h"
#include "tests/support/dialog_builder.h"
#include "tests/support/ima_encoder.h"
#include "tests/support/iam_builder.h"
#include "tests/support/lzss_encoder.h"
#include "tests/support/morph_stream_builder.h"
#include "tests/support/scene_world_builder.h"
#include "tests/support/scx_builder.h"
#include "tests/support/scx_camera_builder.h"
#include "tests/support/synthetic_locks.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/synthetic_play.h"
#include "tests/support/synthetic_route.h"
#include "tests/support/synthetic_shops.h"
#include "tests/support/synthetic_terminals.h"
#include "tests/support/tag_assembler.h"
#include "tests/support/three_do_builder.h"
#include "tests/support/wav_builder.h"

namespace velmora::testkit {
namespace {

using namespace synthetic;
using Bytes = std::vector<std::uint8_t>;

std::uint32_t floatBits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Positions in the records are in 1/256 m: 2560 is ten metres.
constexpr std::int32_t kTenMetres = 2560;
// Camera records: eye and target bound to the player (binding kind 0, turning with its
// heading), easing over 3 (target) and 8 frames (eye and angles), no roll and a field of
// view of 60 degrees in the records' angle unit (4096 a turn). A bound point lies at its
// anchor minus the offset, turned by the player's angles, and the world's y grows
// downward: an offset of +y puts the point above the player's position, its hips, and one
// of -z behind it (a character faces along its own -z). Offsets
// in 1/256 m; heights below are above the feet, kHipUnits (kHipHeight) less in the rows.
constexpr std::int16_t kSixtyDegrees = 683;
constexpr std::array<std::int16_t, 6> kFollowBindings = {0, 0, 3, 8, 8, 0};
// The areas' follow cameras: the eye 70 inches up and 180 behind the player, the target
// 40 up at the player.
constexpr std::array<std::int32_t, 6> kFollowOffsets = {0, 462 - kHipUnits, -1177, 0, 267 - kHipUnits, 0};
// The dialogue's camera: the eye 60 inches up and 120 in front of the player, the target
// at its head.
constexpr std::array<std::int32_t, 6> kFaceOffsets = {0, 397 - kHipUnits, 774, 0, 332 - kHipUnits, 0};
// Mode 12: the camera takes the record's own eye and target (the follow mode 0 would put
// its eye 20 inches behind the player's head).
constexpr std::int16_t kBoundCameraMode = 12;
constexpr std::int16_t kHallCamera = 1;
constexpr std::int16_t kYardCamera = 2;
// The guide's dialogue camera: a key of its own, since a camera asked for again with the
// key of the one in use is taken for that camera and changes nothing.
constexpr std::int16_t kGuideCamera = 3;
// Ticks of the move from the door's camera to the hall's follow camera.
constexpr int kCameraMoveTicks = 30;

// ---------------------------------------------------------------------------------------
// Models and their textures

// Every texture is one 64 x 64 cell of the game's texture pool with 16 colours (256 for
// the grass), and faces map it whole: texel coordinates 0 to 63.
constexpr std::uint8_t kUvMax = 63;

// The yard's textures: the lawn's grass (and everything else of the yard), the vehicle's
// lane and the passers' pavement, each its own colour so a picture tells them apart.
constexpr int kYardGrassTexture = 0;
constexpr int kYardLaneTexture = 1;
constexpr int kYardPavingTexture = 2;

struct TextureSpec {
    std::string name;
    std::uint8_t format = 8;  // 2^format palette colours
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    bool compressed = false;
};

struct NodeSpec {
    std::uint32_t id = 0;
    std::string name;
    int parent = -1;  // index in the list
    bool geometry = true;
    std::array<float, 3> offset{};
    float extent = 0.0f;  // half the side of the node's square; 0: half the model's size
    // Shapes of their own instead of the square: quads of four corners each.
    std::vector<std::array<std::array<float, 3>, 4>> quads{};
    std::uint32_t flags = 0;  // the node's flags word (water volume, water surface)
    int texture = -1;         // index in the model's textures; -1: the textures cycle
};

using Quad = std::array<std::array<float, 3>, 4>;

// The face normal of a quad from its first three corners.
std::array<float, 3> faceNormal(const Quad& q) {
    const double ux = q[1][0] - q[0][0], uy = q[1][1] - q[0][1], uz = q[1][2] - q[0][2];
    const double vx = q[2][0] - q[0][0], vy = q[2][1] - q[0][1], vz = q[2][2] - q[0][2];
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    return {static_cast<float>(nx / length), static_cast<float>(ny / length), static_cast<float>(nz / length)};
}

// A vertical quad from a to b (x, z) between the heights bottom and top (top smaller): it
// faces (bz - az, 0, ax - bx).
Quad wallQuad(float ax, float az, float bx, float bz, float bottom, float top) {
    return {{{ax, bottom, az}, {bx, bottom, bz}, {bx, top, bz}, {ax, top, az}}};
}

// A floor at height 0 over [x0, x1] x [z0, z1], facing up.
Quad floorQuad(float x0, float x1, float z0, float z1) {
    return {{{x0, 0.0f, z0}, {x1, 0.0f, z0}, {x1, 0.0f, z1}, {x0, 0.0f, z1}}};
}

// A box standing on the floor (height 0) with its top `height` inches up: the top faces
// up, the sides outward.
std::vector<Quad> boxQuads(float x0, float x1, float z0, float z1, float height) {
    const float top = -height;
    return {{{{x0, top, z0}, {x1, top, z0}, {x1, top, z1}, {x0, top, z1}}},
            wallQuad(x0, z0, x1, z0, 0.0f, top), wallQuad(x1, z1, x0, z1, 0.0f, top),
            wallQuad(x0, z1, x0, z0, 0.0f, top), wallQuad(x1, z0, x1, z1, 0.0f, top)};
}

// A closed box from `bottom` up to `top` (top smaller, as y grows downward) over
// [x0, x1] x [z0, z1]: every face points outward.
std::vector<Quad> solidBox(float x0, float x1, float bottom, float top, float z0, float z1) {
    return {{{{x0, top, z0}, {x1, top, z0}, {x1, top, z1}, {x0, top, z1}}},
            {{{x0, bottom, z1}, {x1, bottom, z1}, {x1, bottom, z0}, {x0, bottom, z0}}},
            wallQuad(x0, z0, x1, z0, bottom, top), wallQuad(x1, z1, x0, z1, bottom, top),
            wallQuad(x0, z1, x0, z0, bottom, top), wallQuad(x1, z0, x1, z1, bottom, top)};
}

// The walls around the hall's floor, facing in, with the doorway to the yard left open.
std::vector<Quad> hallWallQuads() {
    const float top = -kHallWallHeight;
    return {wallQuad(1000.0f, -1000.0f, -1000.0f, -1000.0f, 0.0f, top),
            wallQuad(-1000.0f, -1000.0f, -1000.0f, kHallFloorEnd, 0.0f, top),
            wallQuad(1000.0f, kHallFloorEnd, 1000.0f, -1000.0f, 0.0f, top),
            wallQuad(-1000.0f, kHallFloorEnd, -kDoorwayHalf - 30.0f, kHallFloorEnd, 0.0f, top),
            wallQuad(kDoorwayHalf + 30.0f, kHallFloorEnd, 1000.0f, kHallFloorEnd, 0.0f, top)};
}

// The arch over the doorway where the hall's floor ends: two posts and a lintel. Both
// decors hold it, with the same geometry.
std::vector<Quad> archQuads() {
    constexpr float kDepth = 15.0f;
    const float z0 = kHallFloorEnd - kDepth, z1 = kHallFloorEnd + kDepth;
    std::vector<Quad> quads = solidBox(-kDoorwayHalf - 30.0f, -kDoorwayHalf, 0.0f, -kArchHeight, z0, z1);
    for (const Quad& q : solidBox(kDoorwayHalf, kDoorwayHalf + 30.0f, 0.0f, -kArchHeight, z0, z1)) quads.push_back(q);
    for (const Quad& q : solidBox(-kDoorwayHalf - 30.0f, kDoorwayHalf + 30.0f, -kArchHeight, -kArchHeight - 20.0f, z0, z1)) {
        quads.push_back(q);
    }
    return quads;
}

// The yard's tree: a trunk and a crown above it, around the node's own origin.
std::vector<Quad> treeQuads() {
    std::vector<Quad> quads = solidBox(-15.0f, 15.0f, 0.0f, -150.0f, -15.0f, 15.0f);
    for (const Quad& q : solidBox(-70.0f, 70.0f, -150.0f, -240.0f, -70.0f, 70.0f)) quads.push_back(q);
    return quads;
}

// Window content: the colours a player sees. Each named texture gets a palette of one hue
// from dark to light, so the hall's stone, the wood, the yard's grass, the sky and the two
// characters are told apart on screen; other textures keep their generated palette.
std::optional<std::array<std::uint8_t, 3>> tintedPaletteColour(const std::string& texture, unsigned index,
                                                                unsigned colours) {
    struct Tint {
        const char* name;
        std::array<std::uint8_t, 3> rgb;
    };
    static constexpr std::array<Tint, 12> kTints = {{{"STONE", {150, 140, 130}},
                                                    {"WOOD", {150, 95, 45}},
                                                    {"GRASS", {70, 160, 60}},
                                                    {"LANE", {kLaneColour[0], kLaneColour[1], kLaneColour[2]}},
                                                    {"PAVING", {kPavingColour[0], kPavingColour[1], kPavingColour[2]}},
                                                    {"CLOUDS", {120, 170, 235}},
                                                    {"KAELSKIN", {200, 60, 50}},
                                                    {"MIRASKIN", {60, 90, 200}},
                                                    {"BRONZE", {205, 150, 60}},
                                                    {"SETEK", {180, 180, 190}},
                                                    {"ZAZUSKIN", {kBossColour[0], kBossColour[1], kBossColour[2]}},
                                                    {"SKIMSKIN", {kFlyerColour[0], kFlyerColour[1], kFlyerColour[2]}}}};
    for (const Tint& tint : kTints) {
        if (texture != tint.name) continue;
        // Brightness from 55% to 100% over the palette, so stripes stay visible.
        const unsigned shade = colours > 1 ? 55 + 45 * index / (colours - 1) : 100;
        std::array<std::uint8_t, 3> rgb{};
        for (std::size_t k = 0; k < 3; ++k) rgb[k] = static_cast<std::uint8_t>(tint.rgb[k] * shade / 100);
        return rgb;
    }
    return std::nullopt;
}

// A level face `depth` inches below the floor (Y grows downward) over [x0, x1] x [z0, z1],
// facing up.
Quad levelQuad(float x0, float x1, float z0, float z1, float depth) {
    return {{{x0, depth, z0}, {x1, depth, z0}, {x1, depth, z1}, {x0, depth, z1}}};
}

// The yard's lawn, around the passers' pavement, which lies level with it: a probe of the
// ground where a passer stands finds the pavement, not the lawn.
std::vector<Quad> lawnQuads() {
    return {floorQuad(-1000.0f, 1000.0f, kHallFloorEnd, kPavementZ0), floorQuad(-1000.0f, 1000.0f, kPavementZ1, 2000.0f),
            floorQuad(-1000.0f, kPavementX0, kPavementZ0, kPavementZ1),
            floorQuad(kPavementX1, 1000.0f, kPavementZ0, kPavementZ1)};
}

// The hedge round the yard, outside the lawn's west, north and east edges; beside the pool
// it runs round the pool's far sides from the pool's bottom up, so the pool stays open to
// the lawn and closed to everything else.
std::vector<Quad> hedgeQuads() {
    constexpr float kHalf = kYardFloorHalf, kEnd = kYardFloorEnd, kThick = kYardHedgeThickness;
    constexpr float kTop = -kYardHedgeHeight;
    std::vector<Quad> quads;
    const auto add = [&quads](const std::vector<Quad>& box) { quads.insert(quads.end(), box.begin(), box.end()); };
    add(boxQuads(-kHalf - kThick, -kHalf, kHallFloorEnd, kEnd + kThick, kYardHedgeHeight));  // west
    add(boxQuads(-kHalf, kHalf + kThick, kEnd, kEnd + kThick, kYardHedgeHeight));            // north
    add(boxQuads(kHalf, kHalf + kThick, kHallFloorEnd, kPoolZ0 - kThick, kYardHedgeHeight));  // east, south of the pool
    add(boxQuads(kHalf, kHalf + kThick, kPoolZ1 + kThick, kEnd, kYardHedgeHeight));           // east, north of the pool
    add(solidBox(kHalf, kPoolX1 + kThick, kPoolDepth, kTop, kPoolZ0 - kThick, kPoolZ0));      // the pool's south side
    add(solidBox(kHalf, kPoolX1 + kThick, kPoolDepth, kTop, kPoolZ1, kPoolZ1 + kThick));      // its north side
    add(solidBox(kPoolX1, kPoolX1 + kThick, kPoolDepth, kTop, kPoolZ0, kPoolZ1));             // its east side
    return quads;
}

// The vehicle's lane an inch above the lawn: the far end, and the ground around the
// pavement, so a vehicle can turn off the far end toward the pavement and fly along it with
// the lane under its corners.
std::vector<Quad> laneQuads() {
    constexpr float kSide = kPavementSide;
    return {levelQuad(-1000.0f, 1000.0f, kLaneZ0, 2000.0f, -1.0f),
            levelQuad(kLaneApproachX0, kPavementX0, kLaneApproachZ0, kLaneZ0, -1.0f),
            levelQuad(kPavementX0 - kSide, kPavementX0, kPavementZ0 - 50.0f, kLaneApproachZ0, -1.0f),
            levelQuad(kPavementX1, kPavementX1 + kSide, kPavementZ0 - 50.0f, kLaneZ0, -1.0f),
            levelQuad(kPavementX0, kPavementX1, kPavementZ1, kLaneZ0, -1.0f),
            levelQuad(kPavementX0, kPavementX1, kPavementZ0 - 50.0f, kPavementZ0, -1.0f)};
}

// Node flags of the decor: inside a water volume, and the water's surface.
constexpr std::uint32_t kWaterVolumeNode = 0x8000000;
constexpr std::uint32_t kWaterSurfaceNode = 0x20000000;

// The ledge: a flight of kLedgeStairCount boxes along +X, each kStepHeight higher than the
// one before, whose last one's far side drops kLedgeHeight to the floor.
std::vector<Quad> ledgeStairQuads() {
    std::vector<Quad> quads;
    for (int i = 0; i < kLedgeStairCount; ++i) {
        const float x0 = kLedgeStairX0 + kLedgeStairDepth * static_cast<float>(i);
        const std::vector<Quad> box =
            boxQuads(x0, x0 + kLedgeStairDepth, kLedgeZ0, kLedgeZ1, kStepHeight * static_cast<float>(i + 1));
        quads.insert(quads.end(), box.begin(), box.end());
    }
    return quads;
}

struct ModelFiles {
    Bytes model;
    Bytes textures;  // the companion 3DT file
};

// The palette and pixels of one texture, and the bytes the 3DT file stores for them.
Bytes texturePixels(const TextureSpec& t, std::size_t seed) {
    Bytes pixels(std::size_t{t.width} * t.height);
    const unsigned colours = 1u << t.format;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Stripes, so that the compressed form really is shorter.
        const std::size_t x = i % t.width;
        const std::size_t y = i / t.width;
        pixels[i] = static_cast<std::uint8_t>(((x / 4 + y / 4 + seed) % colours));
    }
    return pixels;
}

// The texture of the geometry node that comes `geometryIndex`th: its own, or the next of
// the cycle.
std::uint32_t nodeTexture(const NodeSpec& n, std::size_t geometryIndex, std::size_t textures) {
    if (textures == 0) return 0;
    if (n.texture >= 0) return static_cast<std::uint32_t>(n.texture);
    return static_cast<std::uint32_t>(geometryIndex % textures);
}

// Weak point i of the boss: a box of the yard's decor named "PAame0" + (i + 1), at
// kWeakPointX[i] on the boss's line, at the height of the player's shots.
NodeSpec weakPoint(int i) {
    const float h = kWeakPointHalf;
    return {static_cast<std::uint32_t>(10 + i), "PAame0" + std::to_string(i + 1), 0, true,
            {kWeakPointX[static_cast<std::size_t>(i)], kWeakPointY, kBossPoint.z}, 0.0f, solidBox(-h, h, h, -h, -h, h)};
}

// A model whose geometry nodes each own a textured quad over four vertices and a triangle
// over three of them; the textures cycle over the nodes unless a node names its own.
// Faces point up (0, -1, 0), as floors do with Y growing downward; `touchSpheres`
// (centre and radius) are a character's collision spheres.
ModelFiles buildModel(const std::vector<NodeSpec>& nodes, const std::vector<TextureSpec>& textures,
                      bool withLightAndCamera, float size, const std::vector<std::array<float, 4>>& touchSpheres = {}) {
    ThreeDoSpec spec;
    ModelFiles files;
    for (std::size_t t = 0; t < textures.size(); ++t) {
        const TextureSpec& tex = textures[t];
        ByteWriter palette;
        for (unsigned c = 0; c < (1u << tex.format); ++c) {
            const auto tinted = tintedPaletteColour(tex.name, c, 1u << tex.format);
            if (tinted) {
                palette.u8((*tinted)[0]).u8((*tinted)[1]).u8((*tinted)[2]);
                continue;
            }
            palette.u8(static_cast<std::uint8_t>(c * 7 + t)).u8(static_cast<std::uint8_t>(c * 3)).u8(
                static_cast<std::uint8_t>(255 - c));
        }
        const Bytes pixels = texturePixels(tex, t);
        Bytes stored = tex.compressed ? compressLzss(pixels) : pixels;
        if (tex.compressed && stored.size() == pixels.size()) {
            throw std::logic_error("synthetic texture " + tex.name + " does not compress");
        }
        files.textures.insert(files.textures.end(), palette.data().begin(), palette.data().end());
        files.textures.insert(files.textures.end(), stored.begin(), stored.end());

        ThreeDoSpec::Texture row;
        row.name = tex.name;
        row.textureName = tex.name;
        row.paletteName = tex.name + "PAL";
        row.dataSize = static_cast<std::uint32_t>(stored.size());
        row.format = tex.format;
        row.width = static_cast<std::int16_t>(tex.width);
        row.height = tex.height;
        spec.textures.push_back(row);
    }

    // How far the model's geometry reaches from its origin: a node without geometry of its
    // own (a decor's or a character's root) is culled by a sphere that must hold all of it.
    double reach = size / 2.0;
    for (const NodeSpec& n : nodes) {
        const double offset = std::sqrt(double(n.offset[0]) * n.offset[0] + double(n.offset[1]) * n.offset[1] +
                                        double(n.offset[2]) * n.offset[2]);
        for (const Quad& q : n.quads) {
            for (const auto& c : q) {
                reach = std::max(reach, offset + std::sqrt(double(c[0]) * c[0] + double(c[1]) * c[1] + double(c[2]) * c[2]));
            }
        }
    }

    std::size_t geometryIndex = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const NodeSpec& n = nodes[i];
        ThreeDoSpec::Node node;
        node.id = n.id;
        node.name = n.name;
        node.offset = n.offset;
        node.position = n.offset;
        node.flags = n.flags;
        if (n.parent >= 0) node.parentId = nodes[static_cast<std::size_t>(n.parent)].id;
        for (std::size_t j = i + 1; j < nodes.size(); ++j) {
            if (nodes[j].parent == static_cast<int>(i) && node.childId == ThreeDoSpec::kNone) node.childId = nodes[j].id;
        }
        for (std::size_t j = i + 1; j < nodes.size(); ++j) {
            if (nodes[j].parent == n.parent) {
                node.siblingId = nodes[j].id;
                break;
            }
        }
        // Bounding sphere (centre, radius) and box, as the bits of ten floats.
        const float half = size / 2.0f;
        const float wide = std::max(half, n.extent);
        const float radius = n.geometry ? (n.extent > half ? wide * 1.5f : half) : static_cast<float>(reach);
        node.values = {floatBits(0.0f), floatBits(0.0f), floatBits(0.0f), floatBits(radius),
                       floatBits(-wide), floatBits(-half), floatBits(-wide),
                       floatBits(wide),  floatBits(half),  floatBits(wide)};
        if (n.geometry && !n.quads.empty()) {
            std::array<float, 3> low{}, high{};
            for (std::size_t k = 0; k < 3; ++k) {
                low[k] = n.quads.front()[0][k];
                high[k] = low[k];
            }
            for (const Quad& q : n.quads) {
                const std::array<float, 3> normal = faceNormal(q);
                for (std::size_t c = 0; c < 4; ++c) {
                    for (std::size_t k = 0; k < 3; ++k) {
                        low[k] = std::min(low[k], q[c][k]);
                        high[k] = std::max(high[k], q[c][k]);
                    }
                    ThreeDoSpec::Vertex v;
                    v.position = q[c];
                    v.normal = normal;
                    v.colour = 0xFF000000u | static_cast<std::uint32_t>(0x202020 * (c + 1));
                    spec.vertices.push_back(v);
                }
                ThreeDoSpec::Quad quad;
                const auto first = static_cast<std::uint16_t>(4 * (&q - n.quads.data()));
                quad.vertices = {first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2),
                                 static_cast<std::uint16_t>(first + 3)};
                quad.uv = {0, 0, kUvMax, 0, kUvMax, kUvMax, 0, kUvMax};
                quad.texture = nodeTexture(n, geometryIndex, textures.size());
                quad.normal = normal;
                spec.quads.push_back(quad);
            }
            float radius = 0.0f;
            for (std::size_t k = 0; k < 3; ++k) radius += std::max(low[k] * low[k], high[k] * high[k]);
            node.values = {floatBits(0.0f), floatBits(0.0f), floatBits(0.0f), floatBits(std::sqrt(radius)),
                           floatBits(low[0]), floatBits(low[1]), floatBits(low[2]),
                           floatBits(high[0]), floatBits(high[1]), floatBits(high[2])};
            node.vertexCount = static_cast<std::uint32_t>(4 * n.quads.size());
            node.quadCount = static_cast<std::uint32_t>(n.quads.size());
            node.triangleCount = 0;
            ++geometryIndex;
        } else if (n.geometry) {
            const auto base = static_cast<float>(geometryIndex);
            const float e = n.extent > 0.0f ? n.extent : half;
            const std::array<std::array<float, 3>, 4> corners = {{{-e, base, -e},
                                                                  {e, base, -e},
                                                                  {e, base, e},
                                                                  {-e, base, e}}};
            for (std::size_t c = 0; c < corners.size(); ++c) {
                ThreeDoSpec::Vertex v;
                v.position = corners[c];
                v.normal = {0.0f, 1.0f, 0.0f};
                v.colour = 0xFF000000u | static_cast<std::uint32_t>(0x202020 * (c + 1));
                spec.vertices.push_back(v);
            }
            ThreeDoSpec::Quad quad;
            quad.vertices = {0, 1, 2, 3};
            quad.uv = {0, 0, kUvMax, 0, kUvMax, kUvMax, 0, kUvMax};
            quad.texture = nodeTexture(n, geometryIndex, textures.size());
            quad.normal = {0.0f, -1.0f, 0.0f};
            spec.quads.push_back(quad);
            ThreeDoSpec::Triangle triangle;
            triangle.vertices = {0, 1, 2};
            triangle.uv = {0, 0, kUvMax, 0, kUvMax, kUvMax};
            triangle.texture = quad.texture;
            triangle.normal = {0.0f, -1.0f, 0.0f};
            spec.triangles.push_back(triangle);
            node.vertexCount = 4;
            node.quadCount = 1;
            node.triangleCount = 1;
            ++geometryIndex;
        }
        spec.nodes.push_back(node);
    }
    spec.topNodeId = nodes.front().id;
    spec.touchSpheres.insert(spec.touchSpheres.end(), touchSpheres.begin(), touchSpheres.end());
    spec.rootValue = floatBits(0.4f);  // ambient level
    spec.rootExtra = floatBits(size);  // model size

    // One material per texture, naming the geometry nodes that use it.
    for (std::size_t t = 0; t < textures.size(); ++t) {
        ThreeDoSpec::Material material;
        material.name = textures[t].name;
        std::size_t g = 0;
        for (const NodeSpec& n : nodes) {
            if (!n.geometry) continue;
            if (nodeTexture(n, g++, textures.size()) == t) material.nodeIds.push_back(n.id);
        }
        spec.materials.push_back(material);
    }

    if (withLightAndCamera) {
        ThreeDoSpec::Light light;
        light.name = "lamp";
        light.distances = {size * 4.0f, size};
        light.values = {floatBits(1.0f), 0, 0};
        light.colour = {200, 230, 255};
        light.points[0] = {0.0f, size * 2.0f, 0.0f};
        light.points[1] = {0.0f, 0.0f, 0.0f};
        spec.lights.push_back(light);
        ThreeDoSpec::Camera camera;
        camera.name = "view";
        camera.values = {floatBits(0.0f), floatBits(size), floatBits(-size), 0, 0, 0, 0, 0, 0};
        spec.cameras.push_back(camera);
        spec.touchSpheres.push_back({0.0f, 0.0f, 0.0f, size});
    }

    files.model = buildThreeDo(spec);
    return files;
}

// ---------------------------------------------------------------------------------------
// Animation banks, move graph, catalogue

// A bank driving nodes 1 to 3 of a character model over `frames` frames, with
// `translationKeys` translation keys per track (the root's each a step of `stride`).
Bytes characterBank(std::uint32_t frames, float stride, std::uint32_t translationKeys) {
    AnimBankBuilder bank;
    bank.frameCount(frames);
    const std::array<const char*, 3> names = {"root", "body", "Tete"};
    for (std::uint32_t id = 1; id <= 3; ++id) {
        const std::array<float, 3> step = {0.0f, 0.0f, id == 1 ? stride : 0.0f};
        std::vector<std::array<float, 3>> translations(translationKeys, step);
        std::vector<std::array<float, 4>> rotations;
        for (std::uint32_t f = 0; f < frames; ++f) {
            const float angle = 0.05f * static_cast<float>(f);
            rotations.push_back({std::cos(angle / 2.0f), 0.0f, std::sin(angle / 2.0f), 0.0f});
        }
        bank.track(id, names[id - 1], translations, rotations);
    }
    return bank.build();
}

Bytes characterBank(std::uint32_t frames, float stride) { return characterBank(frames, stride, frames); }

// A bank of the player's move graph. The walker reads the root's translation key
// `frames` whenever a step ends between the last two frames, one past a bank's own
// `frames` keys; read past its keys, a move graph's bank gives the bytes that follow
// them, here the root's first rotation, which reads as an inch to the side. So each of
// these banks has that key too: a standing clip stands, a walk keeps its stride.
Bytes moveBank(std::uint32_t frames, float stride) { return characterBank(frames, stride, frames + 1); }

// Turning on the spot or while walking: link moves that turn the character at once by
// kTurnPerStep degrees a step while their key is held, without changing the move played.
std::array<CtlBuilder::Move, 2> turnMoves() {
    std::array<CtlBuilder::Move, 2> turns;
    const std::array<std::uint32_t, 2> keys = {kTurnLeftInput, kTurnRightInput};
    for (std::size_t i = 0; i < turns.size(); ++i) {
        CtlBuilder::Move& turn = turns[i];
        turn.id = static_cast<std::uint32_t>(3 + i);
        turn.inputKey = keys[i];
        turn.flags = 0x2 | 0x100;  // link move, rotation at once
        turn.rotationBlock = {0.0f, 0.0f, 0.0f, i == 0 ? -kTurnPerStep : kTurnPerStep, 0.0f};
    }
    return turns;
}

// The text menu of a dialogue: the up and down arrows move its cursor, Enter picks the
// answer, each through the menu command of a link move that the talk move takes from the
// queue. The menu takes a command at every step, so it is sent once per press: a key held
// for a few steps is queued once, and its move sends the command on entry, uses the key up
// and leads straight back to the talk move.
std::array<CtlBuilder::Move, 3> dialogueMenuMoves(std::uint32_t talk) {
    std::array<CtlBuilder::Move, 3> moves;
    const std::array<std::uint32_t, 3> keys = {kForwardInput, kBackInput, kConfirmInput};
    const std::array<const char*, 3> commands = {"I2DMU", "I2DMD", "I2DM0"};
    for (std::size_t i = 0; i < moves.size(); ++i) {
        moves[i].id = static_cast<std::uint32_t>(11 + i);
        moves[i].inputKey = keys[i];
        moves[i].flags = 0x2 | 0x10 | 0x100000;  // link move, script on entry, the key used up
        moves[i].link = talk;
        moves[i].script = commands[i];
    }
    return moves;
}

Bytes moveGraph() {
    CtlBuilder ctl;
    CtlBuilder::Move idle;
    idle.id = 1;
    // Start move of its table; the walk key interrupts it. It queues only input one of its
    // moves takes and uses up the key that led to it, so that keys the table has no move
    // for do not block the queue.
    idle.flags = 0x420 | 0x1000 | 0x100000;
    idle.name = "IDLE";
    idle.inputKey = kForwardInput << 15;  // any input without the walk key: a walk stops
    idle.children = {2, 3, 4, 5, 6};
    idle.parents = {2};
    idle.bank = moveBank(8, 0.0f);
    CtlBuilder::Move walk;
    walk.id = 2;
    walk.inputKey = kForwardInput;
    // Translation block; interruptible and using up its key, so releasing the key stops it.
    walk.flags = 0x80 | 0x400 | 0x100000;
    walk.name = "WALK";
    walk.windowStart = 2.0f;
    walk.windowEnd = 6.0f;
    walk.children = {1, 3, 4, 5};
    walk.parents = {1};
    // Forward is along the character's own -z: heading h walks along (sin h, -cos h).
    walk.translationBlock = {0.0f, 8.0f, 0.0f, 0.0f, -24.0f};
    walk.bank = moveBank(8, -3.0f);
    CtlBuilder::Move talk;
    talk.id = 10;
    // Start move of its table, interrupted by a queued key. It queues every key, the
    // release too, so that a key pressed again after its release is queued again.
    talk.flags = 0x20 | 0x400;
    talk.name = "TALK";
    talk.bank = moveBank(12, 0.0f);
    const std::array<CtlBuilder::Move, 2> turns = turnMoves();
    // The sneak key opens the sneak screen, standing or walking.
    CtlBuilder::Move sneak;
    sneak.id = 5;
    sneak.inputKey = kSneakInput;
    sneak.flags = 0x2 | 0x10 | 0x200000;  // link move, script, sent while the key is down
    sneak.script = "MDSNEAK0";
    ctl.table({100, 1, "EXPLORE", {idle, walk, turns[0], turns[1], sneak, synthetic_parts::vehicleActionMove(6, 1)}});
    talk.children = {11, 12, 13};
    const std::array<CtlBuilder::Move, 3> answers = dialogueMenuMoves(talk.id);
    ctl.table({400, 0, "DIALOGUE", {talk, answers[0], answers[1], answers[2]}});
    // The shooting stance: the table a fight starts the player's graph at.
    CtlBuilder::Move aim;
    aim.id = 20;
    aim.flags = 0x20;
    aim.name = "AIM";
    aim.bank = moveBank(8, 0.0f);
    aim.children = {21, 22};
    // The fire key sends the shot command.
    CtlBuilder::Move fire;
    fire.id = 21;
    fire.inputKey = kFireInput;
    fire.flags = 0x2 | 0x10 | 0x200000;  // link move, script, sent each step the key is down
    fire.script = "MDSHOOT0";
    // The walk key sends the forward command: in a fight the player controller walks.
    CtlBuilder::Move forward = fire;
    forward.id = 22;
    forward.inputKey = kForwardInput;
    forward.script = "MDAV";
    ctl.table({200, 0, "SHOOT", {aim, fire, forward}});
    CtlBuilder::Profile profile;
    profile.id = 1;
    profile.values = {10, 30, 0, 0};
    profile.groups[0].value = 1;
    profile.groups[0].items.push_back({1, 0, {1, 2}});
    ctl.profile(profile);
    synthetic_parts::addVehicleTables(ctl);
    return ctl.build();
}

Bytes crowdCatalogue() {
    AniBuilder ani;
    AniBuilder::Class walkers;
    walkers.id = 1;
    walkers.value = 2;
    walkers.params = {1, 2, 3};
    walkers.animations.push_back({0, 1, characterBank(8, -2.0f), {1.0f, 0.5f}, {1, 0}, "walk"});
    walkers.animations.push_back({1, 2, characterBank(4, 0.0f), {0.0f, 0.0f}, {0, 0}, "stand"});
    ani.cls(walkers);
    return ani.build().bytes;
}

// ---------------------------------------------------------------------------------------
// Sounds, fonts, navigation map

// 16-bit mono PCM at 22050 Hz: a tenth of a second of a square wave.
Bytes wavSound(std::uint16_t period) {
    ByteWriter samples;
    for (int i = 0; i < 2205; ++i) samples.i16((i / (period / 2)) % 2 == 0 ? 8000 : -8000);
    return wavFile(1, 22050, 16, samples.take());
}

// One layer of 8 x 8 cells of 100 inches over the hall, with two triangles, a walking
// path and the 16 door slots.
Bytes navigationMap() {
    constexpr std::int32_t kCells = 8;
    ByteWriter w;
    w.f32(100.0f).u32(1);
    w.i32(2);
    w.i32(1).f32(-400.0f).f32(-400.0f).f32(400.0f).f32(-400.0f).f32(400.0f).f32(400.0f);
    w.i32(2).f32(-400.0f).f32(-400.0f).f32(400.0f).f32(400.0f).f32(-400.0f).f32(400.0f);
    w.f32(-400.0f).f32(0.0f).f32(0.0f).f32(0.0f).f32(-400.0f).f32(0.0f).i32(kCells).i32(kCells);
    for (std::int32_t r = 0; r < kCells; ++r) {
        for (std::int32_t c = 0; c < kCells; ++c) {
            const bool wall = r == 0 || c == 0 || r == kCells - 1 || c == kCells - 1;
            w.u8(wall ? static_cast<std::uint8_t>(0xFF) : static_cast<std::uint8_t>((r + c) % 2));
        }
    }
    w.i32(1);                              // one point
    w.i32(3).i32(0).i32(1);                // three nodes, flags, id
    w.u8(1).u8(1).u16(0).u8(4).u8(1).u16(0).u8(4).u8(6).u16(0);
    for (int d = 0; d < 16; ++d) w.i32(d == 0 ? 0 : -1).i32(d == 0 ? 1 : -1).i32(-1);
    return w.take();
}

// ---------------------------------------------------------------------------------------
// Scene scripts

constexpr std::uint32_t kMoveCommand = 0x3000008;
constexpr std::uint32_t kPlaySoundCommand = 0x5000014;
constexpr std::uint32_t kWaitCommand = 0x6000017;

Bytes hallScript() {
    ScxBuilder scx;
    ScxBuilder::Path path;
    path.name = "door";
    path.value = 60;
    path.keys = {{0, {0.0f, 0.0f, 0.0f}}, {30, {0.0f, -40.0f, 0.0f}}, {60, {0.0f, -80.0f, 0.0f}}};
    scx.pathTable({{"DOORPATH", 0}}, {{path}});
    AnimBankBuilder swing;
    swing.frameCount(10).track(3, "pillar", {{0.0f, -1.0f, 0.0f}}, {{1.0f, 0.0f, 0.0f, 0.0f}});
    scx.animTable({{"SWING", 0}}, {swing.build()});

    // The door slides the pillar along the path once, then waits a second; the bell rings.
    std::vector<std::uint32_t> pool;
    const auto at = [&] { return static_cast<std::uint32_t>(pool.size()); };
    // Move: node 0 of the object's names, path set 0, path 0, linear keys, forwards,
    // relative to where the node stands, over 60 ticks; then its running time, previous time,
    // origin and three rotation angles.
    const std::uint32_t move = at();
    for (std::uint32_t w : {0u, 0u, 0u, 1u, 0u, 1u, floatBits(60.0f), 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u}) pool.push_back(w);
    const std::uint32_t wait = at();
    pool.push_back(floatBits(30.0f));
    pool.push_back(0);
    // Sound 0 of the script, not looping, not started, not placed on a node.
    const std::uint32_t ring = at();
    for (std::uint32_t w : {0u, 0u, 0u, 0xFFFFFFFFu}) pool.push_back(w);

    ScxBuilder::Object door;
    door.name = "door";
    door.id = kDoorObject;
    door.objectNames = {"pillar"};
    door.steps = {{kMoveCommand, 0, move, -1, 1, 0}, {kWaitCommand, 0, wait, -1, 1, 0}};
    ScxBuilder::Object bell;
    bell.name = "bell";
    bell.id = kBellObject;
    bell.steps = {{kPlaySoundCommand, 0, ring, -1, -1, 0}};
    scx.objectTable({door, bell}, pool);
    scx.wavTable({{"BELL", 0}}, {wavSound(50)});
    scx.messageNames({"DOOR_OPEN"});

    // The door's camera: eye, target, roll and field of view, from the hall's middle toward
    // the pillar as it rises, the eye a little above a standing player's head.
    ScxCameraBuilder camera;
    camera.state({1, {kDoorCameraEye.x, kDoorCameraEye.y, kDoorCameraEye.z, kPillarPoint.x, -60.0f, kPillarPoint.z,
                      0.0f, 60.0f}});
    camera.state({2, {kDoorCameraEye.x + 60.0f, kDoorCameraEye.y - 20.0f, kDoorCameraEye.z - 60.0f, kPillarPoint.x,
                      -90.0f, kPillarPoint.z, 0.0f, 55.0f}});
    camera.key({1, 1, 0.0f}).key({2, 2, 30.0f});
    camera.take({1, {1, 2}});
    camera.editing({1, {1}, 60, static_cast<std::uint16_t>(kDoorObject)});
    scx.camera(camera.build());
    return scx.build();
}

// SCPTDATA/HALL.SFX, the hall's scene effects ("HALL.SfX" as the game asks for it): no
// descriptors, animation records or sound emitters; one slot, the fountain's spray, whose
// direction is randomised (flag 0x40) and which shows no sprite and plays no sound; and one
// effect path over a group of four nodes above the fountain, started when the effects load
// (start mode 1, no owner) and run for ever (999 passes), whose first node carries the
// spray: the path spawns it while it is on its first segment (kSprayOnTicks long) of every
// kSprayCycleTicks.
Bytes hallEffects() {
    constexpr std::int32_t kSpraySlot = 1;
    constexpr std::uint32_t kFountainGroup = 1;
    ByteWriter w;
    w.text("5.0V").u8(0).zeros(3);  // no descriptors
    w.u8(0).zeros(3);               // no animation records
    w.u8(1).zeros(3);               // one slot
    const std::size_t slot = w.size();
    w.i32(kSpraySlot).i32(-1).i32(-1).u32(0x40);  // id, no sound, no sprite, random direction
    w.f32(0.0f).f32(-2.0f).f32(0.0f);             // upward
    w.f32(0.5f).f32(20.0f).f32(0.0f).f32(0.0f);   // gravity, life, sound and emission delays
    w.u32(0).u32(0xFFFFFFFF).u32(0xFFFFFFFF).f32(4.0f).f32(15.0f).f32(0.0f).i16(0).fixed("SPRAY", 8).u8(0);
    w.padTo(slot + 80);
    w.u8(0).zeros(3);  // no sound emitters
    w.u8(1).zeros(3);  // one path
    const std::size_t path = w.size();
    w.u32(1).fixed("SPRY", 4).i32(1).i32(-1).i32(static_cast<std::int32_t>(kFountainGroup));
    w.padTo(path + 40).i32(0).i32(0).zeros(4).i32(0);  // no parent, no effect of its own
    w.f32(0.0f).f32(0.0f).i32(999).i32(0).u32(0);      // no wait, time 0, for ever, pass 0, flags
    w.padTo(path + 76);
    w.u8(1).zeros(3);  // one node group
    const std::array<float, 4> lengths = {kSprayOnTicks, (kSprayCycleTicks - kSprayOnTicks) / 2.0f,
                                          (kSprayCycleTicks - kSprayOnTicks) / 2.0f, 0.0f};
    w.u32(kFountainGroup).fixed("FONT", 4).i32(static_cast<std::int32_t>(lengths.size())).f32(0.0f);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const float x = i == 1 ? 10.0f : (i == 2 ? -10.0f : 0.0f);
        w.i32(static_cast<std::int32_t>(i)).i32(i == 0 ? kSpraySlot : 0);
        w.f32(kFountainPoint.x + x).f32(-40.0f).f32(kFountainPoint.z).f32(lengths[i]).i32(0).i32(0).zeros(4);
    }
    return w.take();
}

Bytes yardScript() {
    ScxBuilder scx;
    std::vector<std::uint32_t> pool = {floatBits(45.0f), 0};
    ScxBuilder::Object breeze;
    breeze.name = "breeze";
    breeze.id = 1;
    breeze.repeatCount = -1;
    breeze.objectNames = {"tree"};
    breeze.steps = {{kWaitCommand, 0, 0, -1, 1, 0}};
    scx.objectTable({breeze}, pool);
    return scx.build();
}

// ---------------------------------------------------------------------------------------
// IAM records

std::vector<std::uint8_t> script(const TagAssembler& a) { return a.bytes(); }

TagAssembler setVariable(int variable, int value) {
    TagAssembler a;
    a.op("SetTagVariableShort", variable, value).op("EndTagScriptBlock");
    return a;
}

// A character record: names, move graphs (all three banks on one graph) and model.
Bytes characterRecord(std::int16_t id, std::string_view name, std::string_view second, std::string_view model,
                      std::uint32_t text0, std::uint32_t text1) {
    ByteWriter w;
    w.bytes(persoRow(id, name, model, text0, text1));
    w.patchFixed(40, second, 32);
    for (std::size_t b = 0; b < 2; ++b) w.patchFixed(72 + 9 * b, "KAEL", 9);
    w.patchFixed(72 + 9 * 2, "KAELDUEL", 9);  // the fight graph
    // A short text: the identity panel shows it in a column 30 units wide.
    w.patchFixed(108, "ADV", 8);
    if (id == kPlayerId) {
        // Class 5 (statistic 7): the player fights from the mech screen; and the arena
        // weapon's ammunition (statistic 35, entry 0).
        w.patchU32(176, 5);
        w.patchI16(260, static_cast<std::int16_t>(kPlayerAmmunition));
    }
    return w.take();
}

// A spawn is where the figure's root goes, at its hips above the floor.
Bytes spawnAt(std::int16_t persoId, std::int32_t x, std::int32_t z, std::int16_t angle, std::uint16_t shownFlag) {
    return ByteWriter().i16(-1).i16(persoId).i32(x).i32(synthetic_parts::recordUnits(-kHipHeight)).i32(z).i16(angle).u16(shownFlag).take();
}

Bytes placementAt(std::int16_t objectId, std::int32_t x, std::int32_t z, std::uint16_t flag) {
    return ByteWriter().i16(-1).i16(objectId).i32(x).i32(0).i32(z).i16(0).i16(0).i16(0).u16(flag).take();
}

// A square zone on the ground, `half` to each side of (x, z); two corners stand two metres
// higher so the zone has some height. Its camera key is 0xFFFF: no camera of its own.
Bytes squareZone(std::int16_t tag, std::int32_t x, std::int32_t z, std::int32_t half,
                 const std::array<std::uint32_t, 3>& scripts) {
    ByteWriter w;
    for (std::uint32_t s : scripts) w.u32(s);
    w.i32(x - half).i32(0).i32(z - half);
    w.i32(x + half).i32(0).i32(z - half);
    w.i32(x + half).i32(512).i32(z + half);
    w.i32(x - half).i32(512).i32(z + half);
    w.i16(0).i16(0).i16(tag).u16(0xFFFF);
    return w.take();
}

Bytes objectDefRow(std::int16_t id, std::string_view shortName) {
    return ByteWriter().i16(id).i16(1).zeros(10).fixed(shortName, 10).take();
}

Bytes shortKeyAt(std::int32_t x, std::int32_t z, std::int16_t angle, std::int16_t address) {
    // A scene address is where the feet go: the game lifts the figure by its height.
    return ByteWriter().i32(x).i32(0).i32(z).i16(angle).i16(address).take();
}

void areaColours(SceneRecordBuilder& b, std::int32_t viewDistance) {
    ByteWriter colours;
    for (std::uint32_t c : {0x00406080u, 0x00A0C0E0u, 0x00E0A060u, 0x00101830u}) colours.u32(c);
    b.header(144, colours.take());
    b.header(160, ByteWriter().i32(viewDistance).take());
    b.header(178, ByteWriter().i16(1).take());
}

Bytes hallRecord() {
    SceneRecordBuilder hall = SceneRecordBuilder::area();
    AreaNames names;
    names.decor = "ANEKBAH";  // the district the hall lies in: the map page shows its map
    names.script = "HALL";
    names.navMap = "HALL";
    names.crowdAnim = "CROWD";
    names.sky = "SKY";
    names.music = kHallMusic;
    withNames(hall, names);
    ByteWriter stock;
    stock.i16(kKeyObject).i16(kLampObject);
    for (int i = 2; i < 16; ++i) stock.i16(-1);
    hall.header(8, stock.take());
    areaColours(hall, 150);

    // The door's scene runs with its own camera; once it has ended the hall's camera follows
    // the player.
    TagAssembler entry;
    entry.op("SetTagVariableShort", kHallEnteredVar, 10)
        .op("EnableTagZone", kFountainZone)
        .op("PlayTagMusic", kHallMusic, 1, 0)
        .op("LoadTagAreaScene", kDoorObject, -1, 0)
        .op("SetTagCameraEntity", kHallCamera, kCameraMoveTicks, 0)
        .op("EndTagScriptBlock");
    hall.entryScript(hall.payload(script(entry)));

    // The yard is loaded and shown beside the hall; then the area the player has left
    // (-1: the slot that is not active) leaves the view.
    TagAssembler toYard;
    toYard.op("HandleAreasTag", static_cast<int>(kYard), -1, -1)
        .op("SetTagVariableShort", kLeftHallVar, 40)
        .op("StartTagAreaTransition", -1)
        .op("EndTagScriptBlock");
    const std::uint32_t toYardAt = hall.payload(script(toYard));
    TagAssembler action;
    action.op("ActivateTagAreaScene", kBellObject, -1, 0).op("SetTagVariableShort", kActionVar, 60).op("EndTagScriptBlock");
    const std::uint32_t actionAt = hall.payload(script(action));
    const std::uint32_t fountainIn = hall.payload(script(setVariable(kFountainVar, 50)));
    const std::uint32_t fountainAction = hall.payload(script(setVariable(kActionVar, 61)));
    TagAssembler talk;
    talk.op("LoadTagDialog", kGuideDialogue).op("EndTagScriptBlock");
    const std::uint32_t guideIn = hall.payload(script(talk));
    const std::uint32_t kaelText = hall.text("A traveller from the coast.");
    const std::uint32_t miraText = hall.text("Keeper of the hall.");

    // The player is not a spawn: the session places the active character itself.
    hall.row(0, spawnAt(kGuideId, 6400, 0, 2048, static_cast<std::uint16_t>(kGuideShownFlag)));
    hall.row(1, placementAt(kKeyObject, 1280, 1280, static_cast<std::uint16_t>(kKeyPlacementFlag)));
    hall.row(2, squareZone(kFountainZone, 0, 0, kTenMetres, {fountainIn, fountainAction, 0}));
    hall.row(2, squareZone(kGuideZone, 6400, 0, 1280, {guideIn, 0, 0}));
    synthetic_parts::addSneakRows(hall);
    hall.row(3, objectDefRow(kKeyObject, "KEY"));
    hall.row(4, characterRecord(kPlayerId, "Kael", "Kael of the coast", "KAEL", kaelText, 0));
    hall.row(4, characterRecord(kGuideId, "Mira", "Mira the keeper", "MIRA", miraText, 0));
    hall.row(5, shortKeyAt(0, -2 * kTenMetres, 0, 1));
    hall.row(6, cameraRow(kFollowOffsets, kHallCamera, kBoundCameraMode, 0, kSixtyDegrees, kFollowBindings));
    hall.row(7, addressRow(toYardAt, kToYardEvent));
    hall.row(7, addressRow(actionAt, kActionEvent));
    TagAssembler duel;
    duel.op("StartTagDuel", kSparringId, 10, 0)
        .op("EndTagFight", 0)
        .op("RemoveTagCharacterFromScene", kSparringId)
        .op("SetTagCameraEntity", kHallCamera, 0, 0)
        .op("SetTagVariableShort", kDuelOverVar, 150)
        .op("EndTagScriptBlock");
    hall.row(7, addressRow(hall.payload(script(duel)), kDuelEvent));
    synthetic_parts::addDuelRows(hall);
    // The fall off the ledge and the door zone that loads the yard beside the hall.
    hall.row(7, addressRow(hall.payload(script(setVariable(kLedgeFallVar, 110))), kFallEvent));
    TagAssembler door;
    door.op("HandleAreasTag", static_cast<int>(kYard), -1, -1)
        .op("SetTagVariableShort", kYardDoorVar, kYardDoorValue)
        .op("SetTagVariableShort", kHealthVar, kDoorHealth)
        .op("AssignTagCharacterStatFromVar", -1, 1, kHealthVar)
        .op("EndTagScriptBlock");
    hall.row(2, squareZone(kYardDoorZone, 0, kYardDoorZ, kYardDoorHalf, {hall.payload(script(door)), 0, 0}));
    TagAssembler message;
    message.op("DisplayTagMessage", kLanternObject).op("EndTagScriptBlock");
    hall.row(7, addressRow(hall.payload(script(message)), kMessageEvent));
    TagAssembler picture;
    picture.op("LoadTagBitmap", kStillPicture).op("EndTagScriptBlock");
    hall.row(7, addressRow(hall.payload(script(picture)), kPictureEvent));
    // Two locks opened by script: each result lands in a variable; the digit lock's script
    // then copies its result on.
    TagAssembler digitLock;
    digitLock.op("ShowTagI2DBitmap", 13, -1, kDigitLockVar)
        .op("AssignTagVariableFromVar", kLockCopyVar, kDigitLockVar)
        .op("EndTagScriptBlock");
    hall.row(7, addressRow(hall.payload(script(digitLock)), kDigitLockEvent));
    TagAssembler boardLock;
    boardLock.op("ShowTagI2DBitmap", 12, -1, kBoardLockVar).op("EndTagScriptBlock");
    hall.row(7, addressRow(hall.payload(script(boardLock)), kBoardLockEvent));
    TagAssembler sellShop;
    sellShop.op("ShowTagI2DBitmap", 20, -1, kShopVar).op("EndTagScriptBlock");
    hall.row(7, addressRow(hall.payload(script(sellShop)), kSellShopEvent));
    TagAssembler buyShop;
    buyShop.op("ShowTagI2DBitmap", 21, kStockList, kShopVar).op("EndTagScriptBlock");
    hall.row(7, addressRow(hall.payload(script(buyShop)), kBuyShopEvent));
    synthetic_parts::addRouteHallRows(hall);
    synthetic_parts::addLockDoorRows(hall);
    synthetic_parts::addStartSaveRows(hall);
    synthetic_parts::addTerminalRows(hall);
    return hall.build();
}

Bytes yardRecord() {
    SceneRecordBuilder yard = SceneRecordBuilder::area();
    AreaNames names;
    names.decor = "YARD";
    names.script = "YARD";
    names.sky = "SKY";
    names.paths = "YARD";
    names.crowdAnim = "PASSERS";
    names.navMap = synthetic::kYardMap;
    withNames(yard, names);
    // The crowd's skin masks: the first skin of each passer bank, the vehicle and the traffic.
    yard.header(164, ByteWriter().u32(1).u32(1).u16(1).u16(1).take());
    ByteWriter stock;
    for (int i = 0; i < 16; ++i) stock.i16(-1);
    yard.header(8, stock.take());
    areaColours(yard, 0);
    // Entered, the yard's camera follows the player.
    TagAssembler entry;
    entry.op("SetTagVariableShort", kYardEnteredVar, 30)
        .op("SetTagCameraEntity", kYardCamera, 0, 0)
        .op("EndTagScriptBlock");
    yard.entryScript(yard.payload(script(entry)));
    const std::uint32_t gateIn = yard.payload(script(setVariable(kGateVar, 100)));
    yard.row(2, squareZone(kGateZone, 0, 6400, 1280, {gateIn, 0, 0}));
    yard.row(5, shortKeyAt(0, 0, 1024, 2));
    yard.row(6, cameraRow(kFollowOffsets, kYardCamera, kBoundCameraMode, 0, kSixtyDegrees, kFollowBindings));
    synthetic_parts::addArenaRows(yard, kYardCamera);
    synthetic_parts::addEnemyRows(yard);
    synthetic_parts::addRouteYardRows(yard);
    return yard.build();
}

Bytes hallSceneRecord() {
    SceneRecordBuilder scene = SceneRecordBuilder::scene();
    scene.entryScript(scene.payload(script(setVariable(kSceneEnteredVar, 20))));
    const std::uint32_t alcoveIn = scene.payload(script(setVariable(kFountainVar, 55)));
    scene.row(2, squareZone(kAlcoveZone, -6400, 0, 1280, {alcoveIn, 0, 0}));
    return scene.build();
}

// The action of an answer that ends the dialogue: the hall's follow camera back behind the
// player, after `before`'s own operations. Nothing else gives the view back: the
// dialogue's camera would stay on the guide while the player walks away.
TagAssembler farewell(TagAssembler before) {
    before.op("SetTagCameraEntity", kHallCamera, 0, 0).op("EndTagScriptBlock");
    return before;
}

// Mira's dialogue: a line with its voice and camera, then two answers (a third one's
// condition fails); asking for the yard leads to a second entry with a prompt. Both ways
// out of it bring the hall's camera back.
Bytes guideDialogue() {
    DialogRecordBuilder dialog(kGuideId);
    DialogEntrySpec greeting;
    greeting.id = 0;
    greeting.line = "Welcome to the hall, traveller.";
    greeting.voice = "MIRA01";
    greeting.lineCamera = kGuideCamera;
    greeting.answers = {"Where is the yard?", "Goodbye.", "Show me the secret.", ""};
    greeting.actions[0] = script(setVariable(kAnswerVar, 1));
    greeting.actions[1] = script(farewell(TagAssembler().op("SetTagVariableShort", kAnswerVar, 2)));
    TagAssembler never;
    never.op("PushTagConstantByte", 0).op("EndTagScriptBlock");
    greeting.conditions[2] = script(never);
    greeting.next = {1, -1, -1, -1};
    dialog.entry(greeting);
    DialogEntrySpec directions;
    directions.id = 1;
    directions.line = "Through the east door, past the fountain.";
    directions.prompt = "What now?";
    directions.answers = {"Thank you.", "", "", ""};
    directions.choiceCamera = kGuideCamera;
    directions.actions[0] = script(farewell(TagAssembler()));
    dialog.entry(directions);
    dialog.camera(cameraRow(kFaceOffsets, kGuideCamera, kBoundCameraMode, 0, kSixtyDegrees, kFollowBindings));
    return dialog.build();
}

formats::ScenarioState startState() {
    Bytes block = scenarioBlock({kVariableCount, static_cast<std::uint16_t>(kAreaCount), kTwoBitFlagCount,
                                 kFlagBitCount, kAddressCount, kTagZoneCount},
                                static_cast<std::int16_t>(kHall));
    ByteWriter w;
    w.bytes(block);
    w.patchU32(0, 0x4D4C4556).patchU32(4, 1);  // signature words, kept as stored
    // The player's position, at its hips above the floor.
    // Facing +Z, into the hall (4096 a turn).
    w.patchI32(44, 0).patchI32(48, -kHipUnits).patchI32(52, -2 * kTenMetres).patchI32(56, 2048);
    w.patchI16(1416, static_cast<std::int16_t>(kHallScene));
    auto parsed = formats::ScenarioState::fromBuffer(w.take());
    if (!parsed) throw std::logic_error("synthetic start state: " + parsed.error().message);
    formats::ScenarioState state = std::move(parsed.value());
    for (int area = 0; area < kAreaCount; ++area) state.setAreaScene(area, -1);
    state.setAreaScene(static_cast<int>(kHall), static_cast<short>(kHallScene));
    const std::array<std::size_t, 3> listSizes = {18, 256, 9};
    for (int list = 0; list < 3; ++list) {
        for (std::size_t i = 0; i < listSizes[static_cast<std::size_t>(list)]; ++i) state.setObjectSlot(list, i, -1);
    }
    state.setObjectSlot(0, 0, kLampObject);
    state.setObjectSlot(1, 0, kLedgerObject);  // the store room's ledger, in the store
    state.copyActivePerso(characterRecord(kPlayerId, "Kael", "Kael of the coast", "KAEL", 0, 0), "Salt and wind",
                          true, "Old maps", true);
    state.setTwoBitFlag(kKeyPlacementFlag, 3);  // the key exists and is shown
    state.writeScenarioFlagBit(kGuideShownFlag, 1);
    state.setTagZoneEnabled(static_cast<unsigned>(kGuideZone), true);
    state.setTagZoneEnabled(static_cast<unsigned>(kGateZone), true);
    state.setTagZoneEnabled(static_cast<unsigned>(kYardDoorZone), true);
    state.setTagZoneEnabled(static_cast<unsigned>(kArenaZone), true);
    state.setTagZoneEnabled(static_cast<unsigned>(kEnemyZone), true);
    state.setTagZoneEnabled(static_cast<unsigned>(kDuelZone), true);
    state.setTagZoneEnabled(static_cast<unsigned>(kBossFightZone), true);
    for (const std::int16_t zone : {kKeyNicheZone, kLockDoorZone, kSavePointZone, kStartSaveZone, kCounterZone,
                                    kTerminalZone, kStoreRoomZone, kLiftZone, kDialDoorZone, kBoardDoorZone}) {
        state.setTagZoneEnabled(static_cast<unsigned>(zone), true);
    }
    state.setAddressEnabled(1, true);
    state.setAddressEnabled(2, true);
    return state;
}

Bytes startFile() {
    const formats::ScenarioState state = startState();
    const auto block = state.bytes();
    return Bytes(block.begin(), block.begin() + formats::ScenarioState::kStartFileSize);
}

Bytes globalFile() {
    constexpr std::uint32_t kEvents = 80;
    constexpr std::uint32_t kPairs = kEvents + 8;
    constexpr std::uint32_t kDestinations = kPairs + 8;
    constexpr std::uint32_t kCameras = kDestinations + 2 * 36;
    constexpr std::uint32_t kCode = kCameras + 44;
    ByteWriter w;
    w.u32(0x424F4C47).u32(1).u32(kEvents).u32(kPairs).u32(kDestinations).u32(kCameras);
    w.i16(1).i16(1).i16(2).i16(1);
    // The shooting mode's weapon objects by inventory slot: the arena's weapon in slot 5, the
    // west fight's in slot kBossWeaponSlot.
    w.i16(kLampObject);
    for (int i = 1; i < 16; ++i) w.i16(i == 5 ? kArenaWeapon : i == kBossWeaponSlot ? kBossWeapon : -1);
    w.i16(kKeyObject).i16(kKeyObject).i16(kLampObject).i16(kLanternObject).i16(kAdviceVar).i16(0).i16(0).i16(0);
    w.u32(kCode).i16(kGlobalEvent).i16(0);
    w.i16(kKeyObject).i16(kLampObject).i16(kLanternObject).i16(1);
    w.i16(1).i16(static_cast<std::int16_t>(kHall)).fixed("Hall of Velmora", 32);
    w.i16(2).i16(static_cast<std::int16_t>(kYard)).fixed("Yard", 32);
    w.bytes(cameraRow(kFollowOffsets, 1, kBoundCameraMode, 0, kSixtyDegrees, kFollowBindings));
    w.bytes(script(setVariable(kGlobalEventVar, 70)));
    return w.take();
}

Bytes objectCatalogue() {
    struct Item {
        std::int16_t id;
        std::int16_t type;
        std::int16_t price;
        std::int16_t flags;  // 0x2: a shop buys it
        const char* shortName;
        const char* name;
        const char* text;
    };
    const std::array<Item, 6> items = {{
        {kKeyObject, 1, 5, 0, "KEY", "Bronze key", "Opens the hall's east door."},
        {kLampObject, 1, 20, 2, "LAMP", "Oil lamp", "Empty, but the wick is dry."},
        {kLanternObject, 1, 40, 0, "LANTERN", "Lantern", "A lamp with a bronze key inside. Tr\xE8s utile."},
        // The arena's weapon: kind 2, whose shots count down the ammunition of entry 0.
        {kArenaWeapon, 2, 60, 0, "BOLT", "Bolt caster", "Throws bolts of light."},
        {kLedgerObject, kLedgerType, 8, 0, "LEDGER", "Store ledger", "The store's accounts, kept in a neat hand."},
        // The west fight's weapon: kind 1, whose model's name makes its shots damage 6.
        {kBossWeapon, 1, 90, 0, kBossWeaponModel, "Blaster", "Breaks armour and weak points."},
    }};
    // The game finds an object's record by its id: record i is object i. The ids below the
    // first item are unused objects without names or texts.
    ByteWriter w;
    for (std::int16_t id = 0; id < items.front().id; ++id) {
        const std::size_t at = w.size();
        w.i16(id);
        w.padTo(at + 2048);
    }
    for (const Item& item : items) {
        for (std::int16_t id = static_cast<std::int16_t>(w.size() / 2048); id < item.id; ++id) {
            const std::size_t unused = w.size();
            w.i16(id);
            w.padTo(unused + 2048);
        }
        const std::size_t at = w.size();
        if (at != static_cast<std::size_t>(item.id) * 2048) {
            throw std::logic_error("synthetic catalogue: ids not in order");
        }
        w.i16(item.id).i16(item.type).i16(item.flags).i16(0).i16(0).i16(item.price).i16(0);
        w.fixed(item.shortName, 10).fixed(item.name, 32).zeros(224).fixed(item.text, 1024);
        w.padTo(at + 2048);
    }
    return w.take();
}

// The three binding tables of the settings header (keyboard, mouse, joystick).
constexpr std::size_t kBindingsStart = 52;
constexpr std::size_t kBindingsEnd = 724;

Bytes savedGames(const Bytes& start) {
    ByteWriter header;
    header.text("VLM_SAVE").u32(0x10001).u16(0).u16(0).u8(1).u8(1).zeros(2).u32(150);
    header.i32(0).i32(0).i32(0).u8(1).u8(1).i16(1).i16(1).u8(1).zeros(1).i16(20).i16(15).u8(0).u8(0);
    header.padTo(724).fixed("Kael", 32).i32(3600);  // one best time
    header.padTo(1446).u8(3).u8(2).padTo(formats::kSaveHeaderSize);
    Bytes settings = header.take();
    // The control bindings of a fresh installation, so that a game started on this file
    // answers the keys, buttons and sticks a player would press.
    const auto defaults = game::GameSettings().toHeader();
    std::copy(defaults.begin() + kBindingsStart, defaults.begin() + kBindingsEnd, settings.begin() + kBindingsStart);

    auto file = formats::makeNewSaveFile(settings);
    if (!file) throw std::logic_error("synthetic saved games: " + file.error().message);
    Bytes image = std::move(file.value());

    auto state = formats::ScenarioState::fromStartFile(start);
    if (!state) throw std::logic_error("synthetic saved games: " + state.error().message);
    formats::SavePose pose;
    pose.valid = true;
    pose.x = synthetic::kFountainPoint.x;
    pose.y = synthetic::kFountainPoint.y - kHipHeight;
    pose.z = synthetic::kFountainPoint.z;
    pose.yaw = 270.0f;  // facing -X
    const Bytes block = state.value().serializeForSave(static_cast<short>(kHall), static_cast<short>(kHallScene), pose);
    Bytes thumbnail(formats::kSaveThumbnailSize);
    for (std::size_t i = 0; i < thumbnail.size(); i += 2) thumbnail[i] = static_cast<std::uint8_t>(i / 256);
    formats::SaveSlotImage slot;
    const std::string_view name = kSavedName;
    std::copy(name.begin(), name.end(), slot.name.begin());
    slot.day = kSavedDay;
    slot.timeOfDay = kSavedTimeOfDay;
    slot.state = block;
    slot.thumbnail = thumbnail;
    auto written = formats::writeSaveSlot(image, kSavedSlot, settings, slot);
    if (!written) throw std::logic_error("synthetic saved games: " + written.error().message);
    return image;
}

// ---------------------------------------------------------------------------------------
// Window content: the hall's music, the footsteps and the splash picture

// TRACKS/<n>.ADP: two seconds of a looping eight-note tune, stereo IMA ADPCM at 22050 Hz in
// frames of a thirtieth of a second, the left channel an octave under the right.
Bytes musicTrack() {
    constexpr std::uint32_t kRate = 22050;
    constexpr std::uint32_t kFrameBytes = kRate / 30;  // one stereo sample per byte
    constexpr std::array<double, 8> kNotes = {392.0, 440.0, 494.0, 523.25, 587.33, 523.25, 494.0, 440.0};
    constexpr std::uint32_t kNoteSamples = kRate / 4;
    const double pi = std::acos(-1.0);
    std::int16_t left = 0, right = 0;
    std::int8_t leftIndex = 0, rightIndex = 0;
    std::vector<Bytes> frames;
    Bytes audio;
    for (std::uint32_t i = 0; i < kNoteSamples * kNotes.size(); ++i) {
        const double frequency = kNotes[i / kNoteSamples];
        const double t = static_cast<double>(i) / kRate;
        // A short fade at both ends of each note keeps the joins from clicking.
        const std::uint32_t inNote = i % kNoteSamples;
        const double envelope = std::min({1.0, inNote / 400.0, (kNoteSamples - inNote) / 400.0});
        const auto l = static_cast<std::int32_t>(6000.0 * envelope * std::sin(pi * frequency * t));
        const auto r = static_cast<std::int32_t>(6000.0 * envelope * std::sin(2.0 * pi * frequency * t));
        const std::uint8_t high = imaEncode(l, left, leftIndex);
        const std::uint8_t low = imaEncode(r, right, rightIndex);
        audio.push_back(static_cast<std::uint8_t>(high << 4 | low));
        if (audio.size() == kFrameBytes) {
            frames.push_back(audio);
            audio.clear();
        }
    }
    if (!audio.empty()) frames.push_back(std::move(audio));
    return MorphStreamBuilder::audioOnly(1, frames, kFrameBytes).build();
}

// A footstep: a twentieth of a second of a low square wave dying away, 16-bit mono.
Bytes footstepSound(std::uint16_t period) {
    ByteWriter samples;
    constexpr int kLength = 1102;
    for (int i = 0; i < kLength; ++i) {
        const int level = 7000 * (kLength - i) / kLength;
        samples.i16(static_cast<std::int16_t>((i / (period / 2)) % 2 == 0 ? level : -level));
    }
    return wavFile(1, 22050, 16, samples.take());
}

// SCPTDATA/AVENTURE.SCX, the adventure's script scene, loaded when a game starts: the
// yard's objects, and the global sound bank with the player's two footsteps and landing.
Bytes adventureScript() {
    ScxBuilder scx;
    std::vector<std::uint32_t> pool = {floatBits(45.0f), 0};
    ScxBuilder::Object breeze;
    breeze.name = "breeze";
    breeze.id = 1;
    breeze.repeatCount = -1;
    breeze.objectNames = {"tree"};
    breeze.steps = {{kWaitCommand, 0, 0, -1, 1, 0}};
    scx.objectTable({breeze}, pool);
    scx.wavTable({{"STEP1", 161}, {"STEP2", 162}, {"LAND", 191}},
                 {footstepSound(180), footstepSound(150), footstepSound(240)});
    return scx.build();
}

// IMAGES/velmora.BMP: a 24-bit picture, dusk-blue at the top to sand at the bottom, with a
// bright diamond in the middle.
Bytes splashPicture() {
    constexpr std::int32_t kWidth = 320;
    constexpr std::int32_t kHeight = 240;
    constexpr std::uint32_t kRowBytes = (kWidth * 3 + 3) / 4 * 4;
    ByteWriter w;
    w.u8('B').u8('M').u32(54 + kRowBytes * kHeight).u32(0).u32(54);
    w.u32(40).i32(kWidth).i32(kHeight).u16(1).u16(24).u32(0).u32(kRowBytes * kHeight).i32(2835).i32(2835).u32(0).u32(0);
    for (std::int32_t row = kHeight - 1; row >= 0; --row) {  // bottom row first
        const std::size_t start = w.size();
        for (std::int32_t x = 0; x < kWidth; ++x) {
            const bool diamond = std::abs(x - kWidth / 2) + std::abs(row - kHeight / 2) < 60;
            const auto blend = [row](int top, int bottom) {
                return static_cast<std::uint8_t>(top + (bottom - top) * row / (kHeight - 1));
            };
            if (diamond) {
                w.u8(90).u8(200).u8(250);  // blue, green, red
            } else {
                w.u8(blend(120, 90)).u8(blend(50, 170)).u8(blend(30, 210));
            }
        }
        w.padTo(start + kRowBytes);
    }
    return w.take();
}

void buildInstallation(synthetic_parts::Files& files) {
    const Bytes start = startFile();
    files["IAM/START"] = start;
    files["IAM/GLOBAL"] = globalFile();
    files["IAM/AREA"] = iamContainer({hallRecord(), yardRecord()});
    files["IAM/SCENE"] = iamContainer({hallSceneRecord()});
    files["IAM/DIALOG"] = iamContainer({guideDialogue()});
    files["IAM/OBJECT"] = objectCatalogue();
    files["IAM/GAMES"] = savedGames(start);

    const auto addModel = [&files](const std::string& path, const ModelFiles& model) {
        files[path + ".3DO"] = model.model;
        files[path + ".3DT"] = model.textures;
    };
    addModel("MESHES/DECORS/ANEKBAH",
             buildModel({{1, "hall", -1, false},
                         {2, "floor", 0, true, {}, 0.0f, {floorQuad(-1000.0f, 1000.0f, -1000.0f, kHallFloorEnd)}},
                         // The pillar the door raises, its box around the node's origin.
                         {3, "pillar", 0, true, {kPillarPoint.x, kPillarPoint.y, kPillarPoint.z}, 0.0f,
                          solidBox(-kPillarHalf, kPillarHalf, 0.0f, -kPillarHeight, -kPillarHalf, kPillarHalf)},
                         {4, "arch", 0, true, {}, 0.0f, archQuads()},
                         // On the way from the start point toward the gate: a step up onto
                         // a terrace whose far edge drops to the floor, then a slanted wall.
                         {5, "step", 0, true, {}, 0.0f, boxQuads(kStepX0, kStepX1, kStepZ0, kTerraceZ0, kStepHeight)},
                         {6, "terrace", 0, true, {}, 0.0f,
                          boxQuads(kStepX0, kStepX1, kTerraceZ0, kTerraceZ1, 2.0f * kStepHeight)},
                         {7, "wall", 0, true, {}, 0.0f,
                          {wallQuad(kWallA.x, kWallA.z, kWallB.x, kWallB.z, 0.0f, -kWallHeight)}},
                         // The stairs up to the ledge.
                         {8, "stairs", 0, true, {}, 0.0f, ledgeStairQuads()},
                         {9, "walls", 0, true, {}, 0.0f, hallWallQuads()}},
                        {{"STONE", 4, 64, 64, false}, {"WOOD", 4, 64, 64, true}}, true, 800.0f));
    std::vector<NodeSpec> yard = {{1, "yard", -1, false},
                                  // Its own name: a node named as one of the hall's is taken for a
                                  // duplicate while both areas are loaded, and neither drawn nor walked on.
                                  {2, "lawn", 0, true, {}, 0.0f, lawnQuads()},
                                  {3, "tree", 0, true, {kTreePoint.x, kTreePoint.y, kTreePoint.z}, 0.0f, treeQuads()},
                                  // The pool beside the yard's floor.
                                  {4, "PoolBottom", 0, true, {}, 0.0f,
                                   {levelQuad(kPoolX0, kPoolX1, kPoolZ0, kPoolZ1, kPoolDepth)}, kWaterVolumeNode},
                                  {5, "WaterSurface", 0, true, {}, 0.0f,
                                   {levelQuad(kPoolX0, kPoolX1, kPoolZ0, kPoolZ1, kWaterSurfaceDepth)}, kWaterSurfaceNode},
                                  {6, "PoolWall", 0, true, {}, 0.0f,
                                   {wallQuad(kPoolX0, kPoolZ0, kPoolX0, kPoolZ1, kPoolDepth, 0.0f)}},
                                  {7, "arch", 0, true, {}, 0.0f, archQuads()},
                                  // The vehicle's lane: a strip an inch above the lawn's far end.
                                  {8, "OPpiste", 0, true, {}, 0.0f, laneQuads(), 0, kYardLaneTexture},
                                  {9, "O", 0, true, {}, 0.0f,
                                   {floorQuad(kPavementX0, kPavementX1, kPavementZ0, kPavementZ1)}, 0, kYardPavingTexture}};
    // The boss's weak points, beside it.
    for (int i = 0; i < 6; ++i) yard.push_back(weakPoint(i));
    yard.push_back({16, "hedge", 0, true, {}, 0.0f, hedgeQuads()});
    for (NodeSpec& node : yard) {
        if (node.texture < 0) node.texture = kYardGrassTexture;
    }
    addModel("MESHES/DECORS/YARD",
             buildModel(yard, {{"GRASS", 8, 64, 64, true}, {"LANE", 4, 64, 64, false}, {"PAVING", 4, 64, 64, false}},
                        true, 1200.0f));
    addModel("MESHES/MISC/SKY", buildModel({{1, "sky", -1, true}}, {{"CLOUDS", 4, 64, 64, false}}, false, 4000.0f));
    // An upright figure of boxes over the root at the hips, kHipHeight above the feet: the
    // body from the feet up to kBodyTop, the head on it up to kHeadTop, the hand at the
    // body's right side. Offsets are from the parent node, each box around its own node
    // (y grows downward; heights below are above the feet).
    constexpr float kBodyNode = -34.0f;
    constexpr float kHeadNode = -56.0f;
    const float root = -kHipHeight;
    const std::vector<NodeSpec> body = {
        {1, "root", -1, false},
        {2, "body", 0, true, {0.0f, kBodyNode - root, 0.0f}, 0.0f, solidBox(-9.0f, 9.0f, -kBodyNode, kBodyTop - kBodyNode, -6.0f, 6.0f)},
        {3, "Tete", 1, true, {0.0f, kHeadNode - kBodyNode, 0.0f}, 0.0f,
         solidBox(-6.0f, 6.0f, kBodyTop - kHeadNode, kHeadTop - kHeadNode, -6.0f, 6.0f)},
        {4, "Maing", 1, true, {13.0f, -4.0f, 0.0f}, 0.0f, solidBox(-3.0f, 3.0f, 3.0f, -3.0f, -3.0f, 3.0f)}};
    // Two touch spheres of the player's radius, one below the hips down to the feet and one
    // above them.
    const std::vector<std::array<float, 4>> spheres = {{0.0f, kHipHeight - 16.0f, 0.0f, 16.0f},
                                                       {0.0f, kHipHeight - 48.0f, 0.0f, 16.0f}};
    addModel("MESHES/PERSOS/KAEL", buildModel(body, {{"KAELSKIN", 4, 64, 64, false}}, false, 70.0f, spheres));
    addModel("MESHES/PERSOS/MIRA", buildModel(body, {{"MIRASKIN", 4, 64, 64, false}}, false, 66.0f, spheres));
    // The boss and the flyer: the figure with a gun before the body holding two fire nodes
    // and their aim nodes, a left shoulder, a back plate and a head node of their own.
    std::vector<NodeSpec> armed = body;
    armed.push_back({5, "Epauleg", 1, false, {-10.0f, -10.0f, 0.0f}});
    armed.push_back({6, "AstDos", 1, true, {0.0f, -4.0f, kBackPlateBehind}, 0.0f, solidBox(-10.0f, 10.0f, 6.0f, -6.0f, -2.0f, 2.0f)});
    armed.push_back({7, "D3Tete", 2, false, {0.0f, -4.0f, 0.0f}});
    armed.push_back({8, kShotEffect, 1, false, {0.0f, -6.0f, -10.0f}});
    armed.push_back({9, "Tire1", 7, false, {-4.0f, 0.0f, -6.0f}});
    armed.push_back({10, "Vise1", 7, false, {-4.0f, 0.0f, 0.0f}});
    armed.push_back({11, "Tire2", 7, false, {4.0f, 0.0f, -6.0f}});
    armed.push_back({12, "Vise2", 7, false, {4.0f, 0.0f, 0.0f}});
    // Their nodes without geometry keep small boxes (a model's size sets them): a shot takes
    // the first box it meets for the figure it hits, and the back plate, wide and set back,
    // must be the boss's outermost box behind it for a shot in the back to meet the plate.
    constexpr float kArmedSize = 16.0f;
    addModel(std::string("MESHES/PERSOS/") + kEnemyModel,
             buildModel(armed, {{"ZAZUSKIN", 4, 64, 64, false}}, false, kArmedSize, spheres));
    // The flyer hovers 147 inches up: its "D3Tete" hangs from the root down to 10 inches
    // above the floor it hovers over, wide enough that its sphere holds it.
    std::vector<NodeSpec> flyer = armed;
    flyer[6] = {7, "D3Tete", 0, true, {}, 100.0f, solidBox(-8.0f, 8.0f, 137.0f, -10.0f, -8.0f, 8.0f)};
    addModel(std::string("MESHES/PERSOS/") + kFlyerModel,
             buildModel(flyer, {{"SKIMSKIN", 4, 64, 64, false}}, false, kArmedSize, spheres));
    // The objects are boxes around their own origin, lower than they are wide, as the game's
    // object models are: the sneak screen's preview aims at the origin, turns the model about
    // it and backs off by the model's largest extent, with a field of view that spans the
    // preview's width. A model standing on its origin would show in the preview's upper half,
    // cut off at its top; one as tall as it is wide would be cut at the top and bottom.
    addModel("MESHES/OBJETS/KEY",
             buildModel({{1, "key", -1, true, {}, 0.0f, solidBox(-6.0f, 6.0f, 1.5f, -1.5f, -1.5f, 1.5f)}},
                        {{"BRONZE", 4, 64, 64, false}}, false, 6.0f));
    addModel("MESHES/OBJETS/LAMP", buildModel({{1, "lamp", -1, true, {}, 0.0f, solidBox(-4.0f, 4.0f, 2.5f, -2.5f, -3.0f, 3.0f)}},
                                              {{"BRONZE", 4, 64, 64, false}}, false, 8.0f));
    addModel("MESHES/OBJETS/LANTERN",
             buildModel({{1, "lantern", -1, true, {}, 0.0f, solidBox(-6.0f, 6.0f, 4.5f, -4.5f, -4.0f, 4.0f)}},
                        {{"BRONZE", 4, 64, 64, false}}, false, 12.0f));
    // The arena's weapon: its root names its projectile's effect, "tir" is the muzzle; held
    // in the hand it takes no collision (node flag 0x1), so the check that the muzzle is
    // not inside a wall does not meet the weapon itself.
    addModel("MESHES/OBJETS/BOLT",
             buildModel({{1, kShotEffect, -1, true, {}, 0.0f, {}, 0x1}, {2, "tir", 0, false}},
                        {{"BRONZE", 4, 64, 64, false}}, false, 6.0f));
    // The west fight's weapon, built as the arena's.
    addModel(std::string("MESHES/OBJETS/") + kBossWeaponModel,
             buildModel({{1, kShotEffect, -1, true, {}, 0.0f, {}, 0x1}, {2, "tir", 0, false}},
                        {{"BRONZE", 4, 64, 64, false}}, false, 6.0f));
    // The store room's ledger, a box around its own origin, lower than it is wide.
    addModel("MESHES/OBJETS/LEDGER",
             buildModel({{1, "ledger", -1, true, {}, 0.0f, solidBox(-6.0f, 6.0f, 1.5f, -1.5f, -8.0f, 8.0f)}},
                        {{"BRONZE", 4, 64, 64, false}}, false, 8.0f));
    // The interface's cinematic scenes and the pose they show the player in.
    addModel("MESHES/OBJETS/SETEK", buildModel({{1, "setek", -1, true}}, {{"SETEK", 4, 64, 64, false}}, false, 8.0f));
    addModel("MESHES/OBJETS/ANNEAU", buildModel({{1, "anneau", -1, true}}, {{"ANNEAU", 4, 64, 64, false}}, false, 8.0f));
    addModel("MESHES/OBJETS/IMAGER", buildModel({{1, "imager", -1, true}}, {{"IMAGER", 4, 64, 64, false}}, false, 8.0f));

    files["SCPTDATA/HALL.SCX"] = hallScript();
    files["SCPTDATA/YARD.SCX"] = yardScript();
    // The adventure's script scene, loaded when a game starts, and the hall's scene
    // effects: the fountain's spray.
    files["SCPTDATA/AVENTURE.SCX"] = adventureScript();
    files["SCPTDATA/HALL.SFX"] = hallEffects();
    files["ANIMS/KAEL.CTL"] = moveGraph();
    files["ANIMS/F1AVNT.CTL"] = moveGraph();
    files["ANIMS/CROWD.ANI"] = crowdCatalogue();
    files["ANIMS/slf_112.3da"] = characterBank(16, 2.5f);
    files["ANIMS/slf_113.3da"] = characterBank(16, 0.0f);
    files["MAP2D/HALL.MPT"] = navigationMap();
    files["SOUNDS/sliderm01.wav"] = wavSound(20);
    // Window content (with the footsteps of the adventure's script scene above): the hall's
    // music track and the splash picture shown after the
    // start-up movies (the movies themselves are made by the ffmpeg tool where it exists:
    // scripts/make_startup_movie.sh).
    files["TRACKS/" + std::to_string(kHallMusic) + ".ADP"] = musicTrack();
    files["IMAGES/velmora.BMP"] = splashPicture();
    synthetic_parts::addTextFiles(files);
    synthetic_parts::addScreenFiles(files);
    synthetic_parts::addHudFiles(files);
    synthetic_parts::addArenaFiles(files);
    synthetic_parts::addDuelFiles(files);
    synthetic_parts::addCrowdFiles(files);
    synthetic_parts::addShopFiles(files);
    synthetic_parts::addSneakFiles(files);
    synthetic_parts::addOptionsFiles(files);
    synthetic_parts::addMenuFiles(files);
    synthetic_parts::addShootScreenFiles(files);
}

}  // namespace

SyntheticInstall::SyntheticInstall() {
    // Every test starts from the same installation, and building it (pictures, sounds,
    // models) costs many times what copying it does, above all under the sanitizers.
    static const synthetic_parts::Files built = [] {
        synthetic_parts::Files made;
        buildInstallation(made);
        return made;
    }();
    files = built;
}

const std::vector<std::uint8_t>& SyntheticInstall::file(const std::string& name) const {
    const auto found = files.find(name);
    if (found == files.end()) throw std::logic_error("synthetic installation has no file " + name);
    return found->second;
}

void SyntheticInstall::writeTo(const std::filesystem::path& root) const {
    for (const auto& [name, bytes] : files) {
        const std::filesystem::path path = root / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) throw std::runtime_error("synthetic installation: cannot write " + path.string());
    }
}

}  // namespace velmora::testkit

namespace velmora::testkit::synthetic_parts {

std::int32_t recordUnits(float inches) { return static_cast<std::int32_t>(std::lround(inches * 0.0254f * 256.0f)); }

std::vector<std::uint8_t> squareZone(std::int16_t tag, const synthetic::Point& at, float half, std::uint32_t entry) {
    const std::int32_t x = recordUnits(at.x), z = recordUnits(at.z), h = recordUnits(half);
    ByteWriter w;
    w.u32(entry).u32(0).u32(0);
    w.i32(x - h).i32(0).i32(z - h);
    w.i32(x + h).i32(0).i32(z - h);
    w.i32(x + h).i32(512).i32(z + h);
    w.i32(x - h).i32(512).i32(z + h);
    w.i16(0).i16(0).i16(tag).u16(0xFFFF);
    return w.take();
}

}  // namespace velmora::testkit::synthetic_parts
