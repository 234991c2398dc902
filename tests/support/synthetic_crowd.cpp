// The yard's crowd: its path file with the traffic's nodes, the passers' catalogue, two
// passer skins, the traffic's and the vehicle's models, and the shadow mesh that passers
// and characters share.

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ani_builder.h"
#include "tests/support/anim_bank_builder.h"
#include "tests/support/crowd_paths.h"
#include "tests/support/opt_builder.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/synthetic_vehicle.h"
#include "tests/support/three_do_builder.h"

namespace velmora::testkit::synthetic_parts {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Corner = std::array<float, 3>;
using Face = std::array<Corner, 4>;

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A walk or a pose of `frames` frames: the root track steps `stride` forward (along -z, the
// way a slot's orientation turns a track toward its cursor) each frame.
Bytes passerBank(std::uint32_t frames, float stride) {
    AnimBankBuilder bank;
    bank.frameCount(frames);
    bank.track(1, "Corps", std::vector<std::array<float, 3>>(frames, {0.0f, 0.0f, -stride}));
    return bank.build();
}

// Class 1 and class 2 walk (kind 9) and stand (kind 11); class 1 also greets at the yard's
// event: the greeting (the event's animation id) with its entry (14) and exit (16).
Bytes passerCatalogue() {
    AniBuilder ani;
    for (std::uint32_t id : {1u, 2u}) {
        AniBuilder::Class cls;
        cls.id = id;
        cls.animations.push_back({9, 1, passerBank(16, id == 1 ? 2.0f : 1.5f), {2.0f, 10.0f}, {1, 1}, "marche"});
        cls.animations.push_back({11, 2, passerBank(8, 0.0f), {0.0f, 0.0f}, {0, 0}, "attente"});
        if (id == 1) {
            cls.animations.push_back({0, kYardEventAnimation, passerBank(12, 0.0f), {}, {}, "salut"});
            cls.animations.push_back({14, 20, passerBank(6, 0.0f), {}, {}, "salut"});
            cls.animations.push_back({16, 21, passerBank(6, 0.0f), {}, {}, "salut"});
        }
        ani.cls(cls);
    }
    addArenaClasses(ani);  // the arena's fighters animate from the yard's catalogue
    addEnemyClasses(ani);
    return ani.build().bytes;
}

// One node of a model: its faces (node-local corners) and its size value.
struct Part {
    std::uint32_t id;
    std::string name;
    int parent;  // index in the list
    Corner offset;
    std::vector<Face> faces;
    float size = 0.0f;
};

// A box between two corners as its four upright sides and its top (y grows downward).
std::vector<Face> box(Corner lo, Corner hi) {
    const auto [x0, y0, z0] = lo;
    const auto [x1, y1, z1] = hi;
    return {{{{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}},
            {{{x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}}},
            {{{x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}}},
            {{{x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}}},
            {{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}}};
}

struct ModelBytes {
    Bytes model;
    Bytes texture;
};

// A model of the parts with one 16-colour 64 x 64 texture of one hue: the size of the
// renderer's texture cells, so that the texture takes one.
ModelBytes buildParts(const std::vector<Part>& parts, const std::string& texture, std::array<std::uint8_t, 3> rgb,
                      const std::vector<std::array<float, 4>>& touchSpheres = {}) {
    ThreeDoSpec spec;
    spec.touchSpheres = touchSpheres;
    ModelBytes out;
    for (unsigned c = 0; c < 16; ++c) {
        const unsigned shade = 60 + 40 * c / 15;
        for (std::uint8_t k : rgb) out.texture.push_back(static_cast<std::uint8_t>(k * shade / 100));
    }
    constexpr unsigned kSide = 64;
    for (unsigned i = 0; i < kSide * kSide; ++i) {
        out.texture.push_back(static_cast<std::uint8_t>((i / kSide / 8 + i % kSide / 8) % 16));
    }
    ThreeDoSpec::Texture tex;
    tex.name = texture;
    tex.textureName = texture;
    tex.paletteName = texture + "PAL";
    tex.dataSize = kSide * kSide;
    tex.format = 4;
    tex.width = kSide;
    tex.height = kSide;
    spec.textures.push_back(tex);

    ThreeDoSpec::Material material;
    material.name = texture;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        ThreeDoSpec::Node node;
        node.id = p.id;
        node.name = p.name;
        node.offset = p.offset;
        node.position = p.offset;
        node.value12 = bits(p.size);
        if (p.parent >= 0) node.parentId = parts[static_cast<std::size_t>(p.parent)].id;
        for (std::size_t j = i + 1; j < parts.size(); ++j) {
            if (parts[j].parent == static_cast<int>(i) && node.childId == ThreeDoSpec::kNone) node.childId = parts[j].id;
        }
        for (std::size_t j = i + 1; j < parts.size(); ++j) {
            if (parts[j].parent == p.parent) {
                node.siblingId = parts[j].id;
                break;
            }
        }
        const float reach = 80.0f;
        node.values = {bits(0), bits(0), bits(0), bits(reach), bits(-reach), bits(-reach), bits(-reach),
                       bits(reach), bits(reach), bits(reach)};
        for (std::size_t f = 0; f < p.faces.size(); ++f) {
            const Face& face = p.faces[f];
            for (const Corner& c : face) {
                ThreeDoSpec::Vertex v;
                v.position = c;
                v.normal = {0.0f, -1.0f, 0.0f};
                v.colour = 0xFF808080u;
                spec.vertices.push_back(v);
            }
            ThreeDoSpec::Quad quad;
            const auto first = static_cast<std::uint16_t>(4 * f);
            quad.vertices = {first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2),
                             static_cast<std::uint16_t>(first + 3)};
            quad.uv = {0, 0, 63, 0, 63, 63, 0, 63};  // the texture's 64 x 64 texels
            quad.normal = {0.0f, -1.0f, 0.0f};
            spec.quads.push_back(quad);
        }
        node.vertexCount = static_cast<std::uint32_t>(4 * p.faces.size());
        node.quadCount = static_cast<std::uint32_t>(p.faces.size());
        if (!p.faces.empty()) material.nodeIds.push_back(p.id);
        spec.nodes.push_back(node);
    }
    spec.materials.push_back(material);
    spec.topNodeId = parts.front().id;
    spec.rootValue = bits(0.4f);
    spec.rootExtra = bits(60.0f);
    out.model = buildThreeDo(spec);
    return out;
}

// A passer: a figure `height` tall whose root stands half its height above the feet (its
// size value, which the crowd lowers it by), the two feet named as the shadow looks for
// them; and a plain post as the distant level. One touch sphere around the body is what
// the player bumps into.
ModelBytes passerSkin(float height, const std::string& texture, std::array<std::uint8_t, 3> rgb) {
    const float half = height / 2.0f;
    std::vector<Part> parts = {
        {1, "Corps", -1, {0, 0, 0}, box({-9, -half, -6}, {9, half - 4, 6}), half},
        {2, "Piedg", 0, {-5, half - 2, 0}, box({-3, -2, -4}, {3, 2, 4})},
        {3, "Piedd", 0, {5, half - 2, 0}, box({-3, -2, -4}, {3, 2, 4})},
        {4, "CorpsLoin", -1, {0, 0, 0}, box({-8, -half, -5}, {8, half, 5}), half},
    };
    return buildParts(parts, texture, rgb, {{0.0f, 0.0f, 0.0f, 12.0f}});
}

// A flying machine: a detailed body with two skids named as feet, and a plain slab as
// its distant level; `length` along z, `width` along x (y grows downward).
ModelBytes flyerSkin(float length, float width, float size, const std::string& texture, std::array<std::uint8_t, 3> rgb) {
    const float l = length / 2.0f;
    const float w = width / 2.0f;
    std::vector<Face> detailed = box({-w, -8, -l}, {w, 4, l});
    for (const Face& f : box({-w / 2, -16, -l / 2}, {w / 2, -8, l / 3})) detailed.push_back(f);
    std::vector<Part> parts = {
        {1, "Coque", -1, {0, 0, 0}, detailed, size},
        {2, "Piedg", 0, {-w, 6, 0}, box({-2, -2, -l}, {2, 2, l})},
        {3, "Piedd", 0, {w, 6, 0}, box({-2, -2, -l}, {2, 2, l})},
        {4, "CoqueLoin", -1, {0, 0, 0}, box({-w, -8, -l}, {w, 4, l}), size},
    };
    return buildParts(parts, texture, rgb);
}

}  // namespace

void addCrowdFiles(Files& files) {
    files["TRAJECTOIRES/YARD.OPT"] = optBytes(yardTrafficPaths());
    files["ANIMS/PASSERS.ANI"] = passerCatalogue();
    const ModelBytes first = passerSkin(64.0f, "PSHSKIN", {230, 200, 40});
    files["MESHES/PERSOS/PSH_FN.3DO"] = first.model;
    files["MESHES/PERSOS/PSH_FN.3DT"] = first.texture;
    const ModelBytes second = passerSkin(60.0f, "FSHSKIN", {190, 60, 200});
    files["MESHES/PERSOS/FSH_FN.3DO"] = second.model;
    files["MESHES/PERSOS/FSH_FN.3DT"] = second.texture;
    // The shadow: a flat dark square, which the crowd scales by 0.07 (about 2.5 feet wide).
    const ModelBytes shadow =
        buildParts({{1, "Ombre", -1, {0, 0, 0}, {{{{-200, 0, -200}, {200, 0, -200}, {200, 0, 200}, {-200, 0, 200}}}}, 0}},
                   "OMBRE", {20, 20, 20});
    files["MESHES/PERSOS/SHADOWS.3DO"] = shadow.model;
    // The traffic's machines and the player's vehicle, which the yard's masks enable.
    const ModelBytes moto = flyerSkin(70.0f, 30.0f, 20.0f, "MOTOSKIN", {240, 130, 30});
    files["MESHES/PERSOS/MOTO.3DO"] = moto.model;
    files["MESHES/PERSOS/MOTO.3DT"] = moto.texture;
    const ModelBytes slider = flyerSkin(synthetic::kVehicleLength, synthetic::kVehicleWidth, 40.0f, "SLISKIN", {40, 220, 230});
    files["MESHES/PERSOS/SLI_FN.3DO"] = slider.model;
    files["MESHES/PERSOS/SLI_FN.3DT"] = slider.texture;
    files["MESHES/PERSOS/SHADOWS.3DT"] = shadow.texture;
}

}  // namespace velmora::testkit::synthetic_parts
