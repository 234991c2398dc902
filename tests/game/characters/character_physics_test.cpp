#include "game/characters/character_physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/md_commands.h"
#include "game/characters/perso_system.h"
#include "tests/game/characters/animation_fixtures.h"
#include "tests/game/characters/character_fixtures.h"
#include "tests/game/characters/perso_system_fixture.h"
#include "tests/support/decor_builder.h"
#include "tests/support/scene_model_builder.h"

namespace velmora::game {
namespace {

using Vec3 = std::array<float, 3>;
namespace room = testkit::room;

class OneModel : public PersoModelSource {
public:
    // The capsule's bottom end sphere is raised by the step height; with spheres smaller
    // than the step it stays clear of the edge the character walks off.
    std::shared_ptr<const formats::ThreeDoModel> hero = testkit::characterModelBuilder(10.0f).shared();
    ModelResult model(std::string_view) override { return hero; }
};

// Keeps what the physics asks of the game; the camera mode follows the requests.
class RecordingHost : public CharacterHost {
public:
    int mode = 0;
    std::vector<int> cameraModes;
    std::vector<int> zoneEvents;
    std::vector<std::pair<int, int>> persoZoneEvents;
    std::vector<int> airBar;

    int cameraMode() override { return mode; }
    void setCameraMode(const CameraModeRequest& request) override {
        cameraModes.push_back(request.mode);
        mode = request.mode;
    }
    void addZoneToScene(int address) override { zoneEvents.push_back(address); }
    void addZoneToSceneForPerso(int address, int perso) override { persoZoneEvents.emplace_back(address, perso); }
    void drawHudBar(int value, int length) override {
        EXPECT_EQ(length, 1000);
        airBar.push_back(value);
    }
};

// The standard room in scene entry 0 (area 1) with the player, a character of two touch
// spheres of radius 10 standing on its feet, in slot 0; its walker plays a graph with the
// tables the physics starts.
class PhysicsStepTest : public ::testing::Test, protected testfix::SceneSlotsFixture {
protected:
    testfix::NoScripts scripts;
    SceneGraph graph{scripts, nullptr};
    OneModel models;
    PersoSystem system{graph, slots, scenario, models};
    RecordingHost host;
    CharacterUpdater updater{system, host};
    CollisionWorld world;
    CharacterPhysics physics{updater, graph, world};
    std::shared_ptr<const formats::CtlFile> moves =
        testfix::graphWithTables({1, 2, 4, 5, 41, 100, 143, 300, 301, 303, 600});
    std::vector<std::uint32_t> started;  // ids of the tables started, in order

    void SetUp() override { setUpDecor(testkit::roomDecor()); }

    void setUpDecor(const testkit::DecorBuilder& decor) {
        testkit::installDecor(graph, 0, 1, decor);
        graph.playingArea = 1;
        world.rebuild(graph);
        ASSERT_TRUE(system.load(0, "HERO.3DO", 0));
        ASSERT_TRUE(system.attach(0));
        system.activate(0);
        Perso& p = hero();
        p.mode = 1;
        p.moveGraph = moves;
        p.controlHost = std::make_unique<PersoControlHost>(updater, 0);
        p.control = std::make_unique<CharacterControl>(*p.moveGraph, *p.animation, *p.controlHost);
        updater.controller.perso = &p;
    }

    Perso& hero() { return system.persos[0]; }

    void place(const Vec3& at, float heading = 0.0f) {
        system.setPosition(0, at, heading);
        hero().previousPosition = at;
        hero().heading = heading;
        hero().orientation = orientationMatrix(0.0f, heading, 0.0f);
    }

    // Steps the character, noting every table its walker starts.
    void step(int count = 1) {
        for (int i = 0; i < count; ++i) {
            hero().control->lastInput = 0x1234;
            physics.applyCharacterPhysics(hero());
            const std::int32_t table = hero().control->current.table;
            if (hero().control->lastInput == CharacterControl::kNeutralInput && table >= 0) {
                started.push_back(moves->tables[static_cast<std::size_t>(table)].id);
            }
        }
    }
};

TEST_F(PhysicsStepTest, StandsStillOnAFlatFloor) {
    place({0.0f, 0.0f, -100.0f});
    for (int i = 0; i < 5; ++i) {
        step();
        EXPECT_EQ(hero().velocity, (Vec3{0.0f, 0.0f, 0.0f}));
        EXPECT_EQ(hero().airState, 0);
        EXPECT_NEAR(hero().position[1], 0.0f, 1e-3f);
    }
    EXPECT_EQ(hero().previousPosition, hero().position);
    EXPECT_NEAR(system.nodePosition(0)[1], 0.0f, 1e-3f);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(host.cameraModes.empty());
    EXPECT_TRUE(physics.errors.empty());
}

TEST_F(PhysicsStepTest, GravityIsCappedAtTwentyMetresPerSecond) {
    place({0.0f, -2000.0f, -100.0f});
    hero().velocity = {0.0f, 780.0f, 0.0f};
    hero().airState = 4;  // already falling: no new fall starts
    step();
    EXPECT_EQ(hero().velocity[1], 787.40155f);
    EXPECT_NEAR(hero().position[1], -2000.0f + 787.40155f * 0.033333335f, 1e-2f);
}

// Walking off the ledges: how far the character drops decides the fall class, the moves
// and the camera; landing closes the fall.
TEST_F(PhysicsStepTest, FallsOffLedgesByHeight) {
    const struct {
        std::size_t ledge;
        std::uint8_t airState;  // right after leaving the edge; 0 no fall
        std::vector<std::uint32_t> tables;
        std::vector<int> cameras;
        std::vector<int> zones;
    } cases[] = {
        {0, 0, {}, {}, {}},
        {1, 2, {}, {}, {}},
        {2, 1, {2, 4}, {18, 16}, {}},
        {3, 3, {2, 4}, {18, 16}, {10}},
        {4, 4, {2, 5}, {18, 19}, {11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ledge);
        started.clear();
        host.cameraModes.clear();
        host.zoneEvents.clear();
        host.mode = 0;
        const float top = -room::kLedgeHeights[c.ledge];
        // Walking +Z off the ledge's open side; once in the air the character drops straight.
        place({room::kLedgeX[c.ledge], top, room::kLedgeZ + room::kLedgeHalf - 14.0f});
        hero().velocity = {0.0f, 0.0f, 0.0f};
        step();
        EXPECT_NEAR(hero().position[1], top, 1e-3f);
        // Just past the edge the probe may still rest on it for a step: the character lands
        // there at once and walks on; the last fall is the one off the ledge.
        std::uint8_t fallClass = 0;
        for (int i = 0; i < 200 && hero().position[1] < -0.01f; ++i) {
            hero().velocity[2] = hero().airState == 0 ? 8.0f : 0.0f;
            step();
            fallClass = std::max(fallClass, hero().airState);
        }
        EXPECT_EQ(fallClass, c.airState);
        step();
        EXPECT_NEAR(hero().position[1], 0.0f, 1e-2f);
        EXPECT_EQ(hero().airState, 0);
        EXPECT_EQ(hero().fallDistance, 0.0f);
        if (c.tables.empty()) {
            EXPECT_TRUE(started.empty());
            EXPECT_TRUE(host.cameraModes.empty());
        } else {
            ASSERT_GE(started.size(), 2u);
            EXPECT_EQ(started.front(), 2u);
            EXPECT_EQ(started.back(), c.tables.back());
            ASSERT_GE(host.cameraModes.size(), 2u);
            EXPECT_EQ(host.cameraModes.front(), 18);
            EXPECT_EQ(host.cameraModes.back(), c.cameras.back());
            EXPECT_EQ(host.cameraModes[host.cameraModes.size() - 2], 18);  // the last fall asked for it
        }
        EXPECT_EQ(host.zoneEvents, c.zones);
    }
}

TEST_F(PhysicsStepTest, SmallDropWithoutControllerStartsAFallClass) {
    // Nobody controlled: even a 0.1 m drop starts the fall (class 2, no move).
    updater.controller.perso = nullptr;
    place({room::kLedgeX[0], -room::kLedgeHeights[0], room::kLedgeZ + room::kLedgeHalf - 14.0f});
    std::uint8_t seen = 0;
    for (int i = 0; i < 20; ++i) {
        hero().velocity[2] = 4.0f;
        step();
        seen |= hero().airState;
    }
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(started.empty());
}

TEST_F(PhysicsStepTest, SteepSlopeSlides) {
    // On the 40-degree ramp the floor is too steep: the slide starts.
    const float x = -120.0f;
    const float surface = -testkit::DecorBuilder::slopeRise(room::kSlopeX1 - x, 40.0f);
    place({x, surface - 2.0f, room::kSlopeZ});
    step();
    step();
    EXPECT_EQ(hero().velocity[1], physics.stepHeight);
    EXPECT_GT(hero().velocity[0], 0.5f);  // the normal's X leans toward +X
    EXPECT_NEAR(hero().velocity[2], 0.0f, 1e-4f);
}

TEST_F(PhysicsStepTest, StepsUpElevenInchesButNotTwelve) {
    const struct {
        float x;
        float height;
        bool climbs;
    } cases[] = {{room::kStep11X, 11.0f, true}, {room::kStep12X, 12.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        place({c.x, 0.0f, room::kStepZ - 50.0f});
        for (int i = 0; i < 12; ++i) {
            hero().velocity[2] = 4.0f;
            step();
        }
        if (c.climbs) {
            EXPECT_NEAR(hero().position[1], -c.height, 1e-3f);
            EXPECT_GT(hero().position[2], room::kStepZ - 30.0f);
        } else {
            EXPECT_NEAR(hero().position[1], 0.0f, 1e-3f);
            EXPECT_LT(hero().position[2], room::kStepZ - 30.0f - 9.0f);
        }
        EXPECT_EQ(hero().airState, 0);
    }
}

TEST_F(PhysicsStepTest, WallSlideTurnsTheHeadingByAnEighth) {
    place({0.0f, 0.0f, room::kFloorMax - 13.0f}, 90.0f);
    float turned = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const Vec3 before = hero().position;
        const float heading = hero().heading;
        hero().velocity = {8.660254f, 0.0f, 5.0f};  // 30 degrees into the wall
        step();
        const float dx = hero().position[0] - before[0];
        const float dz = hero().position[2] - before[2];
        if (hero().velocity[0] == 0.0f && std::fabs(dx) > 0.0001f) {
            const float deflection = (std::atan2(dz, dx) - std::atan2(5.0f, 8.660254f)) * 57.29578f;
            EXPECT_NEAR(hero().heading - heading, deflection / 8.0f, 1e-3f);
            turned += hero().heading - heading;
        }
    }
    EXPECT_LT(turned, -3.0f);  // about 30 / 8 per step once against the wall

    // Walking straight along Z into a wall never turns.
    place({0.0f, 0.0f, room::kFloorMax - 13.0f}, 90.0f);
    for (int i = 0; i < 3; ++i) {
        hero().velocity = {0.0f, 0.0f, 5.0f};
        step();
    }
    EXPECT_EQ(hero().heading, 90.0f);
    EXPECT_LT(hero().position[2], room::kFloorMax);
}

// A decor of the test's own instead of the room.
class OwnDecorTest : public PhysicsStepTest {
protected:
    void SetUp() override {}
};

TEST_F(OwnDecorTest, WalkingOntoAWaterVolumeFloorEntersTheWater) {
    testkit::DecorBuilder decor;
    decor.floor("Bank", -200.0f, 0.0f, -200.0f, 200.0f, 0.0f);
    decor.floor("Deep", 0.0f, 200.0f, -200.0f, 200.0f, 100.0f, testkit::kNodeWaterVolume);
    setUpDecor(decor);
    place({-14.0f, 0.0f, 0.0f});
    for (int i = 0; i < 10 && hero().mode == 1; ++i) {
        hero().velocity[0] = 6.0f;
        step();
    }
    EXPECT_EQ(hero().mode, CharacterPhysics::kModeEnteringWater);
    EXPECT_EQ(started, (std::vector<std::uint32_t>{300}));
    EXPECT_EQ(host.inputConfig, 1);
    EXPECT_EQ(host.cameraModes, (std::vector<int>{21}));
    EXPECT_EQ(updater.cameraRequest.duration, 50.0f);
    EXPECT_EQ(updater.cameraRequest.easing, 1);
    EXPECT_EQ(updater.cameraRequest.targetArgA, 0);
    EXPECT_EQ(updater.cameraRequest.waitId, -1);
}

TEST_F(PhysicsStepTest, NoFloorUndoesTheMove) {
    const Vec3 start{0.0f, 0.0f, room::kFloorMin + 15.0f};
    place(start);
    hero().position = {start[0], start[1], -600.0f};  // a move far out of the room
    physics.settleAfterMove(hero(), nullptr);
    EXPECT_EQ(hero().position, start);
    EXPECT_EQ(hero().previousPosition, start);
}

TEST_F(PhysicsStepTest, WithoutTouchSpheresThereIsNoFloor) {
    models.hero = testkit::ModelBuilder().shared();
    Perso p;
    p.model = models.hero;
    ObjectRef ref;
    Vec3 normal{};
    Vec3 point{};
    EXPECT_EQ(physics.moveCharacterWithCollision(p, ref, normal, point), 0);
    EXPECT_EQ(ref.tree, nullptr);
}

TEST_F(PhysicsStepTest, SceneChangesBetweenEntries) {
    testkit::installDecor(graph, 1, 2, testkit::annexDecor());
    world.rebuild(graph);
    std::vector<std::int32_t> areas;
    physics.activateArea = [&areas](std::int32_t area) { areas.push_back(area); };
    const ObjectRef annex{&graph.entries[1].tree, 1, 0};

    EXPECT_TRUE(physics.changeScene(hero(), annex, true));
    EXPECT_EQ(hero().entry, 1);
    EXPECT_EQ(hero().targetEntry, 1);
    EXPECT_EQ(physics.sceneChanges, 1u);
    EXPECT_EQ(areas, (std::vector<std::int32_t>{2}));

    // An entry that is not ready refuses and rolls back, still reporting success.
    graph.entries[0].state = SceneGraph::kEntryParked;
    place({700.0f, 0.0f, 0.0f});
    hero().position = {710.0f, 0.0f, 0.0f};
    EXPECT_TRUE(physics.changeScene(hero(), ObjectRef{&graph.entries[0].tree, 1, 0}, true));
    EXPECT_EQ(hero().position, (Vec3{700.0f, 0.0f, 0.0f}));
    EXPECT_EQ(hero().targetEntry, 1);
    EXPECT_EQ(physics.sceneChanges, 1u);

    SceneNodeTree stray;
    EXPECT_FALSE(physics.changeScene(hero(), ObjectRef{&stray, 0, 0}, true));
    EXPECT_EQ(physics.errors.texts(), (std::vector<std::string>{"cant find scene for perso !!"}));
}

TEST_F(PhysicsStepTest, WalkingOntoTheOtherEntrysFloorMovesTheCharacter) {
    testkit::installDecor(graph, 1, 2, testkit::annexDecor());
    world.rebuild(graph);
    std::vector<std::int32_t> areas;
    physics.activateArea = [&areas](std::int32_t area) { areas.push_back(area); };
    place({650.0f, 0.0f, 0.0f});
    step();
    EXPECT_NEAR(hero().position[1], 0.0f, 1e-3f);
    EXPECT_EQ(areas, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(hero().entry, 1);
    EXPECT_EQ(hero().targetEntry, 1);
}


TEST_F(PhysicsStepTest, PickReassignsTheSceneWithoutRollingBack) {
    testkit::installDecor(graph, 1, 2, testkit::annexDecor());
    world.rebuild(graph);
    std::vector<std::int32_t> areas;
    physics.activateArea = [&areas](std::int32_t area) { areas.push_back(area); };
    place({650.0f, -30.0f, 0.0f});
    EXPECT_TRUE(physics.reassignSceneFromPick(hero()));
    EXPECT_NEAR(hero().floorHeight, 30.0f, 1e-3f);
    EXPECT_EQ(hero().entry, 1);
    EXPECT_EQ(areas, (std::vector<std::int32_t>{2}));

    place({1000.0f, 0.0f, 0.0f});  // nothing below
    EXPECT_FALSE(physics.reassignSceneFromPick(hero()));
}

// The room's pool: the water surface 0.2 m below the floor, its bottom 3 m down.
TEST_F(PhysicsStepTest, DivingRunsOutOfAirAfterFortySeconds) {
    place({300.0f, 100.0f, 0.0f});  // feet 18 inches above the bottom, head well under
    hero().mode = CharacterPhysics::kModeDiving;
    hero().flags |= CharacterPhysics::kDiving;
    hero().pitch = 90.0f;
    updater.gameClock = 5000000;
    for (int second = 0; second <= 45; ++second) {
        step();
        updater.gameClock += 1000;
    }
    EXPECT_EQ(hero().mode, CharacterPhysics::kModeDiving);
    EXPECT_EQ(updater.diveStart, 5000000);
    EXPECT_EQ(updater.outOfAir, 1);
    ASSERT_EQ(host.airBar.size(), 41u);
    EXPECT_EQ(host.airBar.front(), 1000);
    EXPECT_EQ(host.airBar[20], 500);
    EXPECT_EQ(host.airBar.back(), 0);
    EXPECT_EQ(host.persoZoneEvents, (std::vector<std::pair<int, int>>{{12, 0}}));
    EXPECT_EQ(host.callCounts["InitializeHudGauges"], 1u);
    EXPECT_GT(hero().pitch, 180.0f);  // a dive points down
    EXPECT_LT(hero().position[1], 100.0f);  // it rises slowly over the volume floor
}

TEST_F(PhysicsStepTest, SwimmerHeadIsKeptAboveTheSurface) {
    Perso& p = hero();
    p.mode = CharacterPhysics::kModeSwimming;
    // Where the head's top ends up for the character standing at y 0.
    place({300.0f, 0.0f, 0.0f});
    SceneNodeTree& tree = graph.entries[0].tree;
    tree.applyTransforms(p.rootNode);
    const float headAt = tree.nodes[static_cast<std::size_t>(p.partNodes[kHeadPart])].transformedPosition[1];
    const formats::Node* headNode = world.view(ObjectRef{&tree, p.partNodes[kHeadPart], 0}).modelNode;
    const float topOffset = headAt + (headNode != nullptr ? headNode->boundingBox().min[1] : 0.0f);

    const struct {
        float above;  // head top above the surface
        float after;
    } cases[] = {{20.0f, 11.811024f}, {5.0f, 5.0f}};
    for (const auto& c : cases) {
        place({300.0f, room::kWaterY - c.above - topOffset, 0.0f});
        step();
        EXPECT_NEAR(room::kWaterY - (p.position[1] + topOffset), c.after, 1e-3f) << c.above;
        EXPECT_EQ(p.mode, CharacterPhysics::kModeSwimming);
    }
}

TEST_F(PhysicsStepTest, MissingHeadNodeIsReportedOnce) {
    hero().mode = CharacterPhysics::kModeSwimming;
    hero().partNodes[kHeadPart] = -1;
    step(3);
    ASSERT_EQ(physics.errors.size(), 1u);
    EXPECT_EQ(physics.errors[0], "UpdatePersoFallState: character has no head node");
    EXPECT_EQ(physics.errors.repeats(0), 2u);
    EXPECT_FALSE(physics.tryClimbLedge(hero()));
}

// Water at y 0 over x [0, 200] with a ledge over x [-100, 0]; the swimmer faces it.
class LedgeClimbTest : public PhysicsStepTest {
protected:
    void SetUp() override {}
    bool climb(float metres) {
        testkit::DecorBuilder decor;
        decor.floor("Surface", 0.0f, 200.0f, -200.0f, 200.0f, 0.0f, testkit::kNodeWaterSurface);
        decor.floor("Bottom", 0.0f, 200.0f, -200.0f, 200.0f, 150.0f, testkit::kNodeWaterVolume);
        decor.platform("Ledge", -100.0f, 0.0f, -200.0f, 200.0f, metres * testkit::kInchesPerMetre + 150.0f, 150.0f);
        setUpDecor(decor);
        hero().mode = CharacterPhysics::kModeSwimming;
        place({20.0f, 50.0f, 0.0f}, 270.0f);  // facing -X, head above the water
        return physics.tryClimbLedge(hero());
    }
};

TEST_F(LedgeClimbTest, HalfAMetreIsClimbed) {
    ASSERT_TRUE(climb(0.5f));
    Perso& p = hero();
    EXPECT_EQ(p.mode, CharacterPhysics::kModeClimbingOut);
    EXPECT_EQ(p.control->current.table, 9);  // table 303
    EXPECT_NEAR(p.position[1], -0.5f * testkit::kInchesPerMetre + 27.559055f, 1e-3f);
    EXPECT_GT(p.position[0], 0.0f);
    EXPECT_EQ(system.nodePosition(0), p.position);
}

TEST_F(LedgeClimbTest, EightyCentimetresAreRefused) {
    EXPECT_FALSE(climb(0.8f));
    EXPECT_EQ(hero().mode, CharacterPhysics::kModeSwimming);
    EXPECT_EQ(hero().position, (Vec3{20.0f, 50.0f, 0.0f}));
}

TEST_F(PhysicsStepTest, ReachTargets) {
    Perso& p = hero();
    place({0.0f, 0.0f, 0.0f}, 0.0f);  // facing -Z
    SceneNodeTree& tree = graph.entries[0].tree;
    tree.applyTransforms(p.rootNode);
    const Vec3 shoulder = tree.nodes[static_cast<std::size_t>(p.partNodes[3])].worldPosition;
    const float lowReach = 23.622047f;
    const auto ahead = [&](float distance, float degrees, float dy) {
        const float a = degrees * 0.017453292f;
        return Vec3{shoulder[0] + std::sin(a) * distance, shoulder[1] + dy, shoulder[2] - std::cos(a) * distance};
    };

    // Mode 1, a low target 60 degrees aside: refused.
    EXPECT_EQ(physics.moveTowardTarget(p, ahead(lowReach * 2.0f, 60.0f, 10.0f), 1), 0);
    EXPECT_EQ(updater.mdState.motionScaled, 0);
    // At or behind a right angle, and straight above: refused without a NaN.
    for (float degrees : {90.0f, 135.0f, 180.0f}) {
        EXPECT_EQ(physics.moveTowardTarget(p, ahead(lowReach, degrees, 0.0f), 0), 0) << degrees;
    }
    EXPECT_EQ(physics.moveTowardTarget(p, ahead(0.0f, 0.0f, -30.0f), 0), 0);
    EXPECT_EQ(p.position, (Vec3{0.0f, 0.0f, 0.0f}));

    // Mode 0, straight ahead at 1.05 times the reach: placed at once, low reach.
    EXPECT_EQ(physics.moveTowardTarget(p, ahead(lowReach * 1.05f, 0.0f, 10.0f), 0), 2);
    EXPECT_NEAR(p.position[2], -lowReach * 0.05f, 1e-3f);
    EXPECT_EQ(p.control->current.table, 6);  // table 143
    EXPECT_EQ(updater.mdState.motionScaled, 0);
    EXPECT_NEAR(p.reachYaw, 0.0f, 1e-3f);
    EXPECT_LT(p.reachPitch, 0.0f);  // the target is below the shoulder

    // Farther: an approach walk.
    place({0.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_EQ(physics.moveTowardTarget(p, ahead(lowReach * 2.0f, 0.0f, 10.0f), 0), 1);
    EXPECT_EQ(updater.mdState.motionScaled, 1);
    EXPECT_NEAR(updater.mdState.motionScale, lowReach * 0.0508f, 1e-4f);
    EXPECT_EQ(p.control->current.table, 10);  // table 600
    EXPECT_EQ(p.position, (Vec3{0.0f, 0.0f, 0.0f}));

    // High target: the high reach, turned 10 degrees.
    place({0.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_EQ(physics.moveTowardTarget(p, ahead(15.748032f, 0.0f, 40.0f), 2), 1);
    EXPECT_EQ(p.control->current.table, 4);  // table 41
    EXPECT_NEAR(p.reachYaw, -10.0f, 1e-3f);
    EXPECT_NEAR(p.reachPitch, 40.0f - 57.0f + 29.527559f, 1e-3f);
}

// The reach pose mixes the bank's variants by the reach angles, the approach walk by the
// approach angle; a fresh animation player given the same angles shows what to expect.
TEST_F(PhysicsStepTest, ReachAndApproachSetTheBlends) {
    Perso& p = hero();
    const formats::AnimBank nine = animfix::bank(90, {animfix::track(0, 100)});
    const formats::AnimBank six = animfix::bank(61, {animfix::track(0, 70)});
    const float lowReach = 23.622047f;
    const auto aside = [&](float distance, float degrees, float dy) {
        place({0.0f, 0.0f, 0.0f}, 0.0f);
        SceneNodeTree& tree = graph.entries[0].tree;
        tree.applyTransforms(p.rootNode);
        const Vec3 s = tree.nodes[static_cast<std::size_t>(p.partNodes[3])].worldPosition;
        const float a = degrees * 0.017453292f;
        return Vec3{s[0] + std::sin(a) * distance, s[1] + dy, s[2] - std::cos(a) * distance};
    };
    const auto expected = [&](const formats::AnimBank& bank, std::uint32_t variants) {
        auto reference = std::make_unique<AnimationState>(*p.animation->model);
        reference->setAnimation(bank, variants);
        return reference;
    };

    // Low reach 20 degrees aside at exactly the reach distance: placed, reach blend.
    p.animation->setAnimation(nine, 9);
    const float cosine = std::cos(20.0f * 0.017453292f);
    ASSERT_EQ(physics.moveTowardTarget(p, aside(lowReach / cosine, 20.0f, 10.0f), 0), 2);
    ASSERT_GT(std::fabs(p.reachYaw), 10.0f);
    auto reach = expected(nine, 9);
    reach->setReachBlend(p.reachYaw, p.reachPitch);
    EXPECT_GT(reach->quadWeightB, 0);
    EXPECT_EQ(p.animation->quadKeys, reach->quadKeys);
    EXPECT_EQ(p.animation->quadWeightA, reach->quadWeightA);
    EXPECT_EQ(p.animation->quadWeightB, reach->quadWeightB);

    // Twice as far, 30 degrees aside: an approach walk, approach blend by the reach yaw.
    p.animation->setAnimation(six, 6);
    ASSERT_EQ(physics.moveTowardTarget(p, aside(lowReach * 2.0f, 30.0f, 10.0f), 0), 1);
    ASSERT_EQ(updater.mdState.motionScaled, 1);
    auto approach = expected(six, 6);
    approach->setApproachBlend(p.reachYaw);
    EXPECT_GT(approach->quadWeightA, 0);
    EXPECT_EQ(p.animation->quadKeys, approach->quadKeys);
    EXPECT_EQ(p.animation->quadWeightA, approach->quadWeightA);
    EXPECT_EQ(p.animation->quadWeightB, 0);

    // Without variants the approach keeps the primed keys.
    p.animation->setAnimation(nine, 1);
    p.animation->quadKeys = {7, 7, 7, 7};
    ASSERT_EQ(physics.moveTowardTarget(p, aside(lowReach * 2.0f, 30.0f, 10.0f), 0), 1);
    EXPECT_EQ(p.animation->quadKeys, (std::array<std::uint16_t, 4>{1, 1, 1, 1}));
}

}  // namespace
}  // namespace velmora::game
