// The duel's content: the sparring partner the hall's duel event fights (a character of
// his own, with a figure that carries every body part a fight strikes at), the fight move
// graph that both fighters switch to (their third move graph, "KAELDUEL") with its duel
// words, code moves, reactions and the partner's fight profile, and the fight's script
// scene.
//
// The fight graph's table has flag bit 1: its moves neither turn freely nor push the
// fighters apart, so two characters put face to face stay where they stand. The strike
// uses the player's hand "Maing", which stands 13 inches to the +x side of the player's
// feet and 38 up, whichever way the player faces: it reaches the partner's chest when the
// partner stands kDuelDistance to that side.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/anim_bank_builder.h"
#include "tests/support/byte_writer.h"
#include "tests/support/ctl_builder.h"
#include "tests/support/iam_builder.h"
#include "tests/support/scene_world_builder.h"
#include "tests/support/scx_builder.h"
#include "tests/support/synthetic_install.h"
#include "tests/support/synthetic_parts.h"
#include "tests/support/tag_assembler.h"
#include "tests/support/three_do_builder.h"

namespace velmora::testkit::synthetic_parts {

namespace {

using namespace synthetic;
using Bytes = std::vector<std::uint8_t>;
using Corner = std::array<float, 3>;

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// ---- The sparring partner's figure --------------------------------------------------------

// One node of the figure: a box between two corners in the node's own frame (y grows
// downward), placed at `offset` from its parent.
struct BodyPart {
    std::uint32_t id;
    const char* name;
    int parent;  // index in the list, before this entry
    Corner offset;
    Corner low;
    Corner high;
};

// The sparring partner stands 66 inches tall with the root at his hips, kHipHeight above
// his feet (heights below are above the feet). Every node stands
// on the body's upright axis at the height of its joint (a node's world position is its
// parent's plus its offset, unturned, so an offset to the side would not turn with him);
// its box reaches out to the side in the node's own frame, which does turn with him. The
// pelvis box is the root's; the chest ("Buste", 36 to 52 inches up) carries the head and
// the arms, which hang from the shoulders down to the hands (18 to 24 inches up); the legs
// hang from the hips. The "g" side is +x. Node ids 1 to 3 are the tracks the fight graph's
// banks drive (root, chest, head), as on the player's figure.
const std::vector<BodyPart>& sparringBody() {
    static const std::vector<BodyPart> parts = {
        {1, "Sparring", -1, {0, 0, 0}, {-8, -36 + kHipHeight, -5}, {8, -28 + kHipHeight, 5}},
        {2, "Buste", 0, {0, -44 + kHipHeight, 0}, {-9, -8, -6}, {9, 8, 6}},
        {3, "Tete", 1, {0, -16, 0}, {-5, -6, -5}, {5, 6, 5}},
        {5, "Brasg", 1, {0, -2, 0}, {9, 0, -3}, {15, 12, 3}},
        {6, "Avantg", 3, {0, 12, 0}, {9, 0, -3}, {15, 10, 3}},
        {4, "Maing", 4, {0, 10, 0}, {9, 0, -3}, {15, 6, 3}},
        {7, "Brasd", 1, {0, -2, 0}, {-15, 0, -3}, {-9, 12, 3}},
        {8, "Avantd", 6, {0, 12, 0}, {-15, 0, -3}, {-9, 10, 3}},
        {9, "Maind", 7, {0, 10, 0}, {-15, 0, -3}, {-9, 6, 3}},
        {10, "Cuisseg", 0, {0, -28 + kHipHeight, 0}, {1, 0, -4}, {9, 13, 4}},
        {11, "Jambeg", 9, {0, 13, 0}, {2, 0, -3}, {8, 11, 3}},
        {12, "Piedg", 10, {0, 11, 0}, {2, 0, -7}, {8, 4, 3}},
        {13, "Cuissed", 0, {0, -28 + kHipHeight, 0}, {-9, 0, -4}, {-1, 13, 4}},
        {14, "Jambed", 12, {0, 13, 0}, {-8, 0, -3}, {-2, 11, 3}},
        {15, "Piedd", 13, {0, 11, 0}, {-8, 0, -7}, {-2, 4, 3}},
    };
    return parts;
}

// The six faces of a box, pointing outward.
std::vector<std::array<Corner, 4>> boxFaces(const Corner& lo, const Corner& hi) {
    const auto [x0, y0, z0] = lo;
    const auto [x1, y1, z1] = hi;
    return {{{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}},
            {{{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}}},
            {{{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}},
            {{{x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}}},
            {{{x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}}},
            {{{x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}}}};
}

// The figure as a 3DO model and its 16-colour texture. Every part's bounding box is its
// box and its bounding sphere is centred in the box; the pelvis node has no faces, and its
// sphere holds the whole figure, so the figure is culled as one.
struct FigureFiles {
    Bytes model;
    Bytes texture;
};

FigureFiles sparringFigure() {
    const std::vector<BodyPart>& parts = sparringBody();
    ThreeDoSpec spec;
    FigureFiles out;
    for (unsigned c = 0; c < 16; ++c) {
        const unsigned shade = 55 + 45 * c / 15;
        for (unsigned k : {60u, 110u, 210u}) out.texture.push_back(static_cast<std::uint8_t>(k * shade / 100));
    }
    for (unsigned i = 0; i < 64; ++i) out.texture.push_back(static_cast<std::uint8_t>((i / 8 + i % 8) % 16));
    ThreeDoSpec::Texture tex;
    tex.name = "SPARSKIN";
    tex.textureName = tex.name;
    tex.paletteName = tex.name + "PAL";
    tex.dataSize = 64;
    tex.format = 4;
    tex.width = 8;
    tex.height = 8;
    spec.textures.push_back(tex);
    ThreeDoSpec::Material material;
    material.name = tex.name;

    for (std::size_t i = 0; i < parts.size(); ++i) {
        const BodyPart& p = parts[i];
        ThreeDoSpec::Node node;
        node.id = p.id;
        node.name = p.name;
        node.offset = p.offset;
        node.position = p.offset;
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
        Corner centre{};
        float radius = 0.0f;
        for (std::size_t k = 0; k < 3; ++k) {
            centre[k] = (p.low[k] + p.high[k]) / 2.0f;
            radius += (p.high[k] - centre[k]) * (p.high[k] - centre[k]);
        }
        radius = std::sqrt(radius);
        if (p.parent < 0) {
            centre = {0.0f, -33.0f + kHipHeight, 0.0f};
            radius = 40.0f;
        }
        node.values = {bits(centre[0]), bits(centre[1]), bits(centre[2]), bits(radius),
                       bits(p.low[0]),  bits(p.low[1]),  bits(p.low[2]),  bits(p.high[0]),
                       bits(p.high[1]), bits(p.high[2])};
        if (p.parent >= 0) {
            const auto faces = boxFaces(p.low, p.high);
            for (std::size_t f = 0; f < faces.size(); ++f) {
                for (const Corner& c : faces[f]) {
                    ThreeDoSpec::Vertex v;
                    v.position = c;
                    v.normal = {0.0f, -1.0f, 0.0f};
                    v.colour = 0xFF909090u;
                    spec.vertices.push_back(v);
                }
                ThreeDoSpec::Quad quad;
                const auto at = static_cast<std::uint16_t>(4 * f);
                quad.vertices = {static_cast<std::uint16_t>(at), static_cast<std::uint16_t>(at + 1),
                                 static_cast<std::uint16_t>(at + 2), static_cast<std::uint16_t>(at + 3)};
                quad.uv = {0, 0, 255, 0, 255, 255, 0, 255};
                quad.normal = {0.0f, -1.0f, 0.0f};
                spec.quads.push_back(quad);
            }
            node.vertexCount = static_cast<std::uint32_t>(4 * faces.size());
            node.quadCount = static_cast<std::uint32_t>(faces.size());
            material.nodeIds.push_back(p.id);
        }
        spec.nodes.push_back(node);
    }
    spec.materials.push_back(material);
    spec.topNodeId = parts.front().id;
    // Collision spheres thinner than the player's (the chest is 12 inches deep), so that
    // the two stand kDuelDistance apart without touching.
    spec.touchSpheres = {{0.0f, kHipHeight - 7.0f, 0.0f, 7.0f},  {0.0f, kHipHeight - 21.0f, 0.0f, 7.0f},
                         {0.0f, kHipHeight - 35.0f, 0.0f, 7.0f}, {0.0f, kHipHeight - 49.0f, 0.0f, 7.0f},
                         {0.0f, kHipHeight - 59.0f, 0.0f, 7.0f}};
    spec.rootValue = bits(0.4f);
    spec.rootExtra = bits(66.0f);
    out.model = buildThreeDo(spec);
    return out;
}

// ---- The fight graph ------------------------------------------------------------------

// Move ids of the fight graph.
constexpr std::uint32_t kGuard = 1;
constexpr std::uint32_t kStrike = 2;
constexpr std::uint32_t kHit = 3;
constexpr std::uint32_t kBlockHigh = 30;  // code 3
constexpr std::uint32_t kBlockLow = 31;   // code 4
constexpr std::uint32_t kFall = 32;       // code 5: the knock-out's fall
constexpr std::uint32_t kDownHit = 33;    // code 9
constexpr std::uint32_t kKnockedOut = 50;

constexpr std::uint32_t kAtClipEnd = 0x1;      // continue through the link at the clip's end
constexpr std::uint32_t kInterruptible = 0x400;
constexpr std::uint32_t kUsesKey = 0x100000;
constexpr std::uint32_t kFallsFlag = 0x01u << 24;  // move flag: the fighter falls

// A duel word: combat state (or code) in the low 16 bits, fall frame and move flags above.
constexpr std::uint32_t duelWord(std::uint32_t code, std::uint32_t fallFrame = 0, std::uint32_t moveFlags = 0) {
    return code | (fallFrame << 16) | moveFlags;
}

CtlBuilder::Move fightMove(std::uint32_t id, const char* name, std::uint32_t frames, std::uint32_t flags,
                           std::uint32_t word, std::uint32_t link = 0) {
    // Tracks of the root, body and head, which both figures have; no displacement.
    CtlBuilder::Move m = CtlBuilder::namedMove(id, name, frames, flags, {}, {1, 2, 3});
    m.duelWord = word;
    m.link = link;
    return m;
}

std::vector<std::uint8_t> fightGraph() {
    // Guard: the start move, a guard stance (combat state 2, from which the partner's fight
    // AI picks its next attack or tactic); the strike key interrupts it. It queues every
    // input, so that a released key lets the next press count. Hits on it take the strike's
    // first reaction (defence bit 0); the strike has no attack flags, so the stance does not
    // turn them aside.
    CtlBuilder::Move guard =
        fightMove(kGuard, "GUARD", 8, formats::kCtlMoveStart | kInterruptible | kUsesKey, duelWord(2));
    guard.inputKey = kStrikeInput << 15;  // any input without the strike key
    guard.hitFlags = 1;
    guard.children = {kStrike};
    guard.parents = {kStrike, kHit, kBlockHigh, kBlockLow, kDownHit};

    CtlBuilder::Move strike = fightMove(kStrike, "STRIKE", 8, kAtClipEnd, duelWord(16), kGuard);
    strike.inputKey = kStrikeInput;
    strike.moveWords[0] = 0x02;  // a striking move
    strike.strikingParts = 0x1;  // the hand "Maing"
    strike.damage = 40;
    strike.reactionIds = {static_cast<std::int32_t>(kHit), -1};
    strike.hitWindowStart = 1.0f;
    strike.hitWindowEnd = 8.0f;
    strike.hitFlags = 1;
    strike.parents = {kGuard};

    CtlBuilder::Move hit = fightMove(kHit, "HIT", 6, kAtClipEnd, duelWord(0), kGuard);
    CtlBuilder::Move blockHigh = fightMove(kBlockHigh, "BLOCKHI", 4, kAtClipEnd, duelWord(3), kGuard);
    CtlBuilder::Move blockLow = fightMove(kBlockLow, "BLOCKLO", 4, kAtClipEnd, duelWord(4), kGuard);
    CtlBuilder::Move fall = fightMove(kFall, "FALL", 8, kAtClipEnd, duelWord(5, 4, kFallsFlag), kKnockedOut);
    CtlBuilder::Move downHit = fightMove(kDownHit, "DOWNHIT", 4, kAtClipEnd, duelWord(9), kGuard);
    CtlBuilder::Move knockedOut = fightMove(kKnockedOut, "DOWN", 8, 0, duelWord(7));

    CtlBuilder ctl;
    // Flag bit 0: the graph's first table; bit 1: no free turning and no separation push.
    ctl.table({700, 0x1 | 0x2, "FIGHT", {guard, strike, hit, blockHigh, blockLow, fall, downHit, knockedOut}});
    // The sparring partner's fight profile (index 0). Each time his tactic runs out he rolls
    // to attack: above group 0's chance he strikes (group 4's only sequence presses the
    // strike key), otherwise he reacts by letting go of the keys. Tactics come from group 8.
    CtlBuilder::Profile profile;
    profile.id = 1;
    profile.values = {500, 1500, 1000, 2000};
    profile.groups[0].value = 30;
    profile.groups[1].value = 100;
    profile.groups[1].items.push_back({1, 0, {0x40000000}});
    profile.groups[4].value = 100;
    profile.groups[4].items.push_back({2, 0, {kStrikeInput, kStrikeInput, kStrikeInput, 0x40000000}});
    profile.groups[7].items.push_back({7, 0, {0x40000000}});
    profile.groups[8].value = 100;
    ctl.profile(profile);
    return ctl.build();
}

}  // namespace

void addDuelFiles(Files& files) {
    files["ANIMS/KAELDUEL.CTL"] = fightGraph();
    files["SCPTDATA/FIGHT.SCX"] = ScxBuilder().build();
    FigureFiles figure = sparringFigure();
    files["MESHES/PERSOS/SPARRING.3DO"] = std::move(figure.model);
    files["MESHES/PERSOS/SPARRING.3DT"] = std::move(figure.texture);
}

// The duel zone on the partner's mark: it switches itself off, gives the player the health
// of a fresh bout, puts the player face to face with the partner and starts the fight; the
// rest is the duel event's.
std::vector<std::uint8_t> duelZoneRow(SceneRecordBuilder& hall) {
    constexpr std::int16_t kHallFollowCamera = 1;
    TagAssembler zone;
    zone.op("DisableTagZone", kDuelZone)
        .op("SetTagVariableShort", kDuelHealthVar, kDuelPlayerHealth)
        .op("AssignTagCharacterStatFromVar", -1, 1, kDuelHealthVar)
        .op("GotoTagSceneAddress", kDuelAddress)
        .op("StartTagDuel", kSparringId, 10, 0)
        .op("EndTagFight", 0)
        .op("RemoveTagCharacterFromScene", kSparringId)
        .op("SetTagCameraEntity", kHallFollowCamera, 0, 0)
        .op("SetTagVariableShort", kDuelOverVar, 150)
        .op("EndTagScriptBlock");
    return squareZone(kDuelZone, kSparringPoint, kDuelZoneHalf, hall.payload(zone.bytes()));
}

// The sparring partner's record and spawn in the hall. His spawn's flag bit is clear, so
// he is loaded but stays out of the scene until a duel brings him in; the duel event's
// script takes him out again once the fight is over.
void addDuelRows(SceneRecordBuilder& hall) {
    ByteWriter w;
    w.bytes(persoRow(kSparringId, "Doran", "SPARRING", 0, 0));
    w.patchFixed(40, "Doran the sparring master", 32);
    for (std::size_t b = 0; b < 2; ++b) w.patchFixed(72 + 9 * b, "KAEL", 9);
    w.patchFixed(72 + 9 * 2, "KAELDUEL", 9);  // the fight graph
    w.patchFixed(108, "ADVENT", 8);
    w.patchI16(170, static_cast<std::int16_t>(kSparringHealth));  // statistic 1
    hall.row(4, w.take());
    const auto units = [](float inches) { return static_cast<std::int32_t>(std::lround(inches * 0.0254f * 256.0f)); };
    hall.row(0, ByteWriter()
                    .i16(-1)
                    .i16(kSparringId)
                    .i32(units(kSparringPoint.x))
                    .i32(units(-kHipHeight))
                    .i32(units(kSparringPoint.z))
                    .i16(0)
                    .u16(static_cast<std::uint16_t>(kSparringShownFlag))
                    .take());
    hall.row(2, duelZoneRow(hall));
    // Where the duel zone puts the player: facing +x, toward the partner.
    hall.row(5, ByteWriter()
                    .i32(recordUnits(kDuelStandPoint.x))
                    .i32(0)
                    .i32(recordUnits(kDuelStandPoint.z))
                    .i16(90)
                    .i16(kDuelAddress)
                    .take());
}

}  // namespace velmora::testkit::synthetic_parts
