#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/scene/scene_graph.h"
#include "game/scene/scene_node_tree.h"
#include "tests/support/scene_model_builder.h"

// Decor models for the collision and physics tests: floors, walls, ceilings, boxes, slopes
// and water, each shape a node of its own under the root node "Decor", built with the
// model builder. World inches with Y growing downward: "up" is negative Y, a floor faces
// (0, -1, 0), a ceiling (0, 1, 0).
namespace velmora::testkit {

inline constexpr float kInchesPerMetre = 39.370079f;

// Scene-node flag bits the collision code honours (the decor's stored node flags become
// the scene nodes' flags).
inline constexpr std::uint32_t kNodeNoCollision = 0x40;
inline constexpr std::uint32_t kNodeOptionalRay = 0x800;
inline constexpr std::uint32_t kNodeRotated = 0x80000;
inline constexpr std::uint32_t kNodeNoSegment = 0x800000;
inline constexpr std::uint32_t kNodeWaterVolume = 0x8000000;
inline constexpr std::uint32_t kNodeWaterSurface = 0x20000000;

class DecorBuilder {
public:
    using Vec3 = std::array<float, 3>;

    DecorBuilder() { root_ = model_.node({"Decor", -1}); }

    // A horizontal quad at height y over [x0, x1] x [z0, z1], facing up.
    int floor(const std::string& name, float x0, float x1, float z0, float z1, float y, std::uint32_t flags = 0) {
        const int n = add(name, flags);
        model_.quad(n, {{{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}}});
        return n;
    }
    // The same floor as two triangles sharing the diagonal (x0, z0)-(x1, z1).
    int floorTriangles(const std::string& name, float x0, float x1, float z0, float z1, float y,
                       std::uint32_t flags = 0) {
        const int n = add(name, flags);
        model_.triangle(n, {{{x0, y, z0}, {x1, y, z0}, {x1, y, z1}}});
        model_.triangle(n, {{{x0, y, z0}, {x1, y, z1}, {x0, y, z1}}});
        return n;
    }
    // A horizontal quad at height y, facing down.
    int ceiling(const std::string& name, float x0, float x1, float z0, float z1, float y, std::uint32_t flags = 0) {
        const int n = add(name, flags);
        model_.quad(n, {{{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}}});
        return n;
    }
    // A vertical quad from (ax, az) to (bx, bz) between heights yBottom and yTop (yTop is
    // above, so smaller). It faces (bz - az, 0, ax - bx) normalised: a = (-1, 0) to
    // b = (1, 0) faces -Z, a = (0, -1) to b = (0, 1) faces +X.
    int wall(const std::string& name, float ax, float az, float bx, float bz, float yBottom, float yTop,
             std::uint32_t flags = 0) {
        const int n = add(name, flags);
        addWall(n, ax, az, bx, bz, yBottom, yTop);
        return n;
    }
    // A box standing on height `base` with its top `height` inches higher: the top faces up,
    // the four sides face outward.
    int platform(const std::string& name, float x0, float x1, float z0, float z1, float height, float base = 0.0f,
                 std::uint32_t flags = 0) {
        const int n = add(name, flags);
        const float top = base - height;
        model_.quad(n, {{{x0, top, z0}, {x1, top, z0}, {x1, top, z1}, {x0, top, z1}}});
        addWall(n, x0, z0, x1, z0, base, top);
        addWall(n, x1, z1, x0, z1, base, top);
        addWall(n, x0, z1, x0, z0, base, top);
        addWall(n, x1, z0, x1, z1, base, top);
        return n;
    }
    // A ramp over [x0, x1] x [z0, z1] rising at `degrees` from height `base` at x1 toward
    // x0; its face looks up and toward +X, at `degrees` from the horizontal.
    int slope(const std::string& name, float x0, float x1, float z0, float z1, float degrees, float base = 0.0f,
              std::uint32_t flags = 0) {
        const int n = add(name, flags);
        const float high = base - slopeRise(x1 - x0, degrees);
        model_.quad(n, {{{x0, high, z0}, {x1, base, z0}, {x1, base, z1}, {x0, high, z1}}});
        addWall(n, x0, z1, x0, z0, base, high);
        return n;
    }
    // A node placed at `position` whose geometry is a floor quad of half-size `half` around
    // its own origin, turned by `rotation` (world to node-local, rows) once installed.
    int rotatedFloor(const std::string& name, const Vec3& position, float half, const std::array<float, 9>& rotation,
                     std::uint32_t flags = 0) {
        const int n = model_.node({name, root_, flags, position});
        model_.quad(n, {{{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}}});
        rotations_.emplace_back(n, rotation);
        return n;
    }

    // The model builder, for nodes of other shapes.
    ModelBuilder& model() { return model_; }
    int root() const { return root_; }

    std::shared_ptr<const formats::ThreeDoModel> build() const { return model_.shared(); }

    // Sets the rotations of the rotated nodes on the nodes that `scene` of `tree` made from
    // this decor (scene 0 by default), which also flags them 0x80000.
    void applyRotations(game::SceneNodeTree& tree, std::int32_t scene = 0) const {
        if (scene < 0 || scene >= tree.sceneCount()) return;
        const std::int32_t base = tree.sceneBase[static_cast<std::size_t>(scene)];
        for (const auto& [node, rotation] : rotations_) tree.setRotation(base + node, rotation);
    }

    // A tree holding this decor as its first model, with the rotations applied.
    game::SceneNodeTree tree() const {
        game::SceneNodeTree t(build());
        applyRotations(t);
        return t;
    }

    // Rise of a ramp of horizontal length `run` at `degrees`.
    static float slopeRise(float run, float degrees) {
        return static_cast<float>(static_cast<double>(run) * std::tan(static_cast<double>(degrees) * 3.14159265358979323846 / 180.0));
    }

private:
    int add(const std::string& name, std::uint32_t flags) { return model_.node({name, root_, flags}); }

    void addWall(int n, float ax, float az, float bx, float bz, float yBottom, float yTop) {
        model_.quad(n, {{{ax, yBottom, az}, {bx, yBottom, bz}, {bx, yTop, bz}, {ax, yTop, az}}});
    }

    ModelBuilder model_;
    int root_ = -1;
    std::vector<std::pair<int, std::array<float, 9>>> rotations_;
};

// The standard room. Every feature stands on its own ground so that a character placed
// over it meets nothing else; the constants say where.
namespace room {

inline constexpr float kWallHeight = 120.0f;
// The main floor at y 0: a quad over x, z in [-200, 200] x [-200, 120] ("Floor") and two
// triangles over [-200, 200] x [120, 200] ("FloorTris").
inline constexpr float kFloorMin = -200.0f;
inline constexpr float kFloorMax = 200.0f;
inline constexpr float kFloorTrisZ = 120.0f;
// Walls: "WallNorth" at z 200 facing -Z, "WallWest" at x -200 facing +X, both 120 high.
// "Wall45" a wall at 45 degrees from (40, 100) to (120, 20), facing (-1, 0, -1)/sqrt 2.
// "Ceiling" over [100, 180] x [100, 180] at y -60, facing down.
inline constexpr float kCeilingY = -60.0f;
// Boxes standing on the floor, 60 x 60, over z in [-60, 0]: "Step11" over x [-180, -120]
// (11 inches high), "Step12" over x [-110, -50] (12 inches high).
inline constexpr float kStep11X = -150.0f;
inline constexpr float kStep12X = -80.0f;
inline constexpr float kStepZ = -30.0f;
// "Slope40": a ramp over x [-180, -60], z [20, 80] rising at 40 degrees toward -X.
inline constexpr float kSlopeX0 = -180.0f;
inline constexpr float kSlopeX1 = -60.0f;
inline constexpr float kSlopeZ = 50.0f;
// Ledges: boxes over z in [-180, -120] whose tops lie 0.1, 0.3, 2, 4 and 6 m above the
// floor ("Ledge010", "Ledge030", "Ledge200", "Ledge400", "Ledge600"); the centres' x.
inline constexpr std::array<float, 5> kLedgeHeights{0.1f * kInchesPerMetre, 0.3f * kInchesPerMetre,
                                                   2.0f * kInchesPerMetre, 4.0f * kInchesPerMetre,
                                                   6.0f * kInchesPerMetre};
inline constexpr std::array<float, 5> kLedgeX{-150.0f, -80.0f, -10.0f, 60.0f, 130.0f};
inline constexpr float kLedgeZ = -150.0f;
inline constexpr float kLedgeHalf = 30.0f;
// The pool beside the room, over x [200, 400], z [-200, 200]: "PoolBottom" (water volume
// floor, flag 0x8000000) 3 m down, "WaterSurface" (flag 0x20000000) 0.2 m below the floor,
// and "PoolWall" under the room's edge at x 200 facing +X.
inline constexpr float kPoolX0 = 200.0f;
inline constexpr float kPoolX1 = 400.0f;
inline constexpr float kPoolBottomY = 3.0f * kInchesPerMetre;
inline constexpr float kWaterY = 0.2f * kInchesPerMetre;
// Flagged plates over [140, 180] x [20, 60]: "NoCollide" (0x40) at y -20, "OptionalRay"
// (0x800) at y -30, "NoSegment" (0x800000) at y -40.
inline constexpr float kPlateX = 160.0f;
inline constexpr float kPlateZ = 40.0f;
inline constexpr std::array<float, 3> kPlateY{-20.0f, -30.0f, -40.0f};
// "Rotated": a 20 x 20 floor plate placed at (160, -50, -80) and turned by a quarter turn
// about Z, so that it stands in the world as a vertical plate in the plane x = 160.
inline constexpr std::array<float, 3> kRotatedAt{160.0f, -50.0f, -80.0f};
inline constexpr std::array<float, 9> kQuarterTurnZ{0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace room

inline DecorBuilder roomDecor() {
    using namespace room;
    DecorBuilder b;
    b.floor("Floor", kFloorMin, kFloorMax, kFloorMin, kFloorTrisZ, 0.0f);
    b.floorTriangles("FloorTris", kFloorMin, kFloorMax, kFloorTrisZ, kFloorMax, 0.0f);
    b.wall("WallNorth", kFloorMin, kFloorMax, kFloorMax, kFloorMax, 0.0f, -kWallHeight);
    b.wall("WallWest", kFloorMin, kFloorMin, kFloorMin, kFloorMax, 0.0f, -kWallHeight);
    b.wall("Wall45", 40.0f, 100.0f, 120.0f, 20.0f, 0.0f, -kWallHeight);
    b.ceiling("Ceiling", 100.0f, 180.0f, 100.0f, 180.0f, kCeilingY);
    b.platform("Step11", kStep11X - 30.0f, kStep11X + 30.0f, kStepZ - 30.0f, kStepZ + 30.0f, 11.0f);
    b.platform("Step12", kStep12X - 30.0f, kStep12X + 30.0f, kStepZ - 30.0f, kStepZ + 30.0f, 12.0f);
    b.slope("Slope40", kSlopeX0, kSlopeX1, kSlopeZ - 30.0f, kSlopeZ + 30.0f, 40.0f);
    const std::array<const char*, 5> ledgeNames{"Ledge010", "Ledge030", "Ledge200", "Ledge400", "Ledge600"};
    for (std::size_t i = 0; i < ledgeNames.size(); ++i) {
        b.platform(ledgeNames[i], kLedgeX[i] - kLedgeHalf, kLedgeX[i] + kLedgeHalf, kLedgeZ - kLedgeHalf,
                   kLedgeZ + kLedgeHalf, kLedgeHeights[i]);
    }
    b.floor("PoolBottom", kPoolX0, kPoolX1, kFloorMin, kFloorMax, kPoolBottomY, kNodeWaterVolume);
    b.floor("WaterSurface", kPoolX0, kPoolX1, kFloorMin, kFloorMax, kWaterY, kNodeWaterSurface);
    b.wall("PoolWall", kPoolX0, kFloorMin, kPoolX0, kFloorMax, kPoolBottomY, 0.0f);
    const std::array<const char*, 3> plateNames{"NoCollide", "OptionalRay", "NoSegment"};
    const std::array<std::uint32_t, 3> plateFlags{kNodeNoCollision, kNodeOptionalRay, kNodeNoSegment};
    for (std::size_t i = 0; i < plateNames.size(); ++i) {
        b.floor(plateNames[i], kPlateX - 20.0f, kPlateX + 20.0f, kPlateZ - 20.0f, kPlateZ + 20.0f, kPlateY[i],
                plateFlags[i]);
    }
    b.rotatedFloor("Rotated", kRotatedAt, 10.0f, kQuarterTurnZ);
    return b;
}

// A small second decor for the other scene entry: "AnnexFloor", a floor over
// [x0, x0 + 200] x [-100, 100] at height y.
inline DecorBuilder annexDecor(float x0 = 600.0f, float y = 0.0f) {
    DecorBuilder b;
    b.floor("AnnexFloor", x0, x0 + 200.0f, -100.0f, 100.0f, y);
    return b;
}

// Puts a decor into scene-graph entry `entry` as a finished area load leaves it: the tree
// with the decor as its first model (rotations applied), the entry in use for `areaId`,
// and the area appended to the active chain.
inline void installDecor(game::SceneGraph& graph, std::size_t entry, std::uint32_t areaId, const DecorBuilder& decor) {
    game::SceneGraph::Entry& e = graph.entries.at(entry);
    e.tree = decor.tree();
    e.areaId = areaId;
    e.state = game::SceneGraph::kEntryInUse;
    e.decorName = "DECOR" + std::to_string(areaId);
    e.decorReady = true;
    graph.activeChain.push_back(areaId);
}

}  // namespace velmora::testkit
