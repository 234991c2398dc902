/*
 * Checks the adapters a GameSession builds to expose its state to the camera, traffic,
 * navigation-door and start hosts. AdapterTest builds on SessionFixture, adding a room decor tree
 * that floorNamed installs as the sole collision tree, and areaInSlot, which gives a slot a fresh
 * area. Each test sets session fields directly, calls one adapter method and checks what it reads
 * back or writes, including the empty results for slots, indices and ids out of range. Tests that
 * install the room clear the collision trees before they end.
 */
#include "game/session/session_adapters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/session/session_test_fixture.h"
#include "tests/support/decor_builder.h"

namespace velmora::game {
namespace {

using Vec3 = std::array<float, 3>;

class AdapterTest : public testfix::SessionFixture {
protected:
    // Built per test from the shared room decor; floorNamed points the collision world at it.
    SceneNodeTree room = testkit::roomDecor().tree();

    // The standard room as the collision world; its floor renamed.
    void floorNamed(const std::string& name) {
        for (SceneNode& node : room.nodes) {
            // Matching the previous name as well as "Floor" lets repeated calls across cases keep
            // renaming the same node.
            if (node.name == "Floor" || node.name == floorName) node.name = name;
        }
        floorName = name;
        // Replaced on each call, so picks see only the room.
        session->collisionWorld.trees = {&room};
    }
    std::string floorName = "Floor";

    // The slot index is used unchecked; the area is new and empty for the test to fill.
    formats::Area& areaInSlot(std::int32_t slot, std::int32_t id) {
        auto& s = session->slots.slots[static_cast<std::size_t>(slot)];
        s.area = std::make_shared<formats::Area>();
        s.areaId = id;
        return *s.area;
    }
};

TEST_F(AdapterTest, ConstructionWiresTheAdapters) {
    ASSERT_NE(session->startHost, nullptr);
    ASSERT_NE(session->trafficHost, nullptr);
    ASSERT_NE(session->cameraHost, nullptr);
    // The nav map's door host is the adapter the session owns, and the start host points back at
    // its session.
    EXPECT_EQ(session->navMap.doorHost, session->navDoorHost.get());
    EXPECT_EQ(session->startHost->session, session.get());
}

TEST_F(AdapterTest, CameraSnapshotsOfSlotsOutsideTheTableAreEmptyAndEmptySlotsStillValid) {
    // Slots 100, -1 and 1000 lie outside the table and give the zeroed snapshot with valid 0.
    for (int slot : {100, -1, 1000}) {
        const CameraPersoSnapshot s = session->cameraHost->perso(slot);
        EXPECT_EQ(s.valid, 0) << slot;
        EXPECT_EQ(s.position, Vec3{});
        EXPECT_EQ(session->cameraHost->persoNodes(slot).valid, 0) << slot;
    }
    // Slot 5 holds a perso with no scene entry and still gives valid 1: pitch, heading and roll
    // become angles, sphereMaxY the height, headYaw the first head angle, and with no head node
    // hasHead is 0 and rootPosition zero.
    Perso& p = perso(5);
    p.position = {1, 2, 3};
    p.pitch = 4;
    p.heading = 5;
    p.roll = 6;
    p.sphereMaxY = 7;
    p.mode = 8;
    p.headYaw = 9;
    const CameraPersoSnapshot s = session->cameraHost->perso(5);
    EXPECT_EQ(s.valid, 1);
    EXPECT_EQ(s.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(s.angles, (Vec3{4, 5, 6}));
    EXPECT_EQ(s.height, 7.0f);
    EXPECT_EQ(s.heading, 5.0f);
    EXPECT_EQ(s.mode, 8);
    EXPECT_EQ(s.hasHead, 0);
    EXPECT_EQ(s.rootPosition, Vec3{});
    EXPECT_EQ(s.headAngles, (Vec3{9, 0, 0}));
    // No player: the empty snapshot.
    EXPECT_EQ(session->cameraHost->player().valid, 0);
    EXPECT_EQ(session->cameraHost->activeSceneIndex(), -1);
}

TEST_F(AdapterTest, CameraNodesGiveTheRootHeadingAndTheHeadPositions) {
    // Entry 0 for area 3 with a root at (10,0,0) and a head at (0,-60,0); these positions come
    // back as rootPosition and headWorldPosition, while headPosition takes the head's separate
    // transformedPosition.
    SceneNodeTree& tree = makeEntry(0, 3, {{10, 0, 0}, {0, -60, 0}});
    Perso& p = makePlayer(2);
    p.entry = 0;
    p.rootNode = 0;
    p.partNodes[kHeadPart] = 1;
    tree.nodes[1].transformedPosition = {0, -50, 0};
    // The root turned a quarter: its last row is (-1, 0, 0), atan2(0, 1) + 90.
    p.orientation = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    const CameraPersoNodes nodes = session->cameraHost->persoNodes(2);
    ASSERT_EQ(nodes.valid, 1);
    EXPECT_FLOAT_EQ(nodes.rootHeading, 90.0f);
    EXPECT_EQ(nodes.headPosition, (Vec3{0, -50, 0}));
    EXPECT_EQ(nodes.headWorldPosition, (Vec3{0, -60, 0}));
    EXPECT_EQ(session->cameraHost->player().rootPosition, (Vec3{10, 0, 0}));
    EXPECT_EQ(session->cameraHost->player().hasHead, 1);
    // The active scene index is the player's slot, 2.
    EXPECT_EQ(session->cameraHost->activeSceneIndex(), 2);

    // A root index of -1 makes the node snapshot invalid.
    p.rootNode = -1;
    EXPECT_EQ(session->cameraHost->persoNodes(2).valid, 0);
}

TEST_F(AdapterTest, SceneObjectsOnlyFromTheFortyEightPlacedSlots) {
    Vec3 position{9, 9, 9};
    Vec3 direction{9, 9, 9};
    // 48 and -1 are out of range and the untouched object 3 fails as well; failures leave the
    // outputs as they were.
    for (int index : {48, -1, 3}) {
        EXPECT_FALSE(session->cameraHost->sceneObject(index, position, direction)) << index;
    }
    EXPECT_EQ(position, (Vec3{9, 9, 9}));
    SceneObjects::Object& object = session->sceneObjects.objects[47];
    object.node = 0;
    object.angles = {0, 90, 0};
    // Once object 47 has node 0 it succeeds and direction receives its angles.
    EXPECT_TRUE(session->cameraHost->sceneObject(47, position, direction));
    EXPECT_EQ(direction, (Vec3{0, 90, 0}));
}

TEST_F(AdapterTest, RawTrackPointsOnlyForKeysOfSixteenBits) {
    formats::Area& area = areaInSlot(0, 4);
    formats::SceneShortKey key0;
    key0.address = 0;
    key0.position = {1, -2, 3};
    key0.angle = 90;
    formats::SceneShortKey keyMax = key0;
    keyMax.address = -1;  // 0xFFFF as stored
    area.shortKeys = {key0};
    Vec3 point{};
    short value = 0;
    // Only 0x20000000 picks key 0 of slot 0's area: ids outside that form (0x1FFFFFFF, 0x20010000,
    // 0, -1, the sign bit alone) fail, and 0x20000001 fails because the area holds a single key.
    for (int id : {0x1FFFFFFF, 0x20010000, 0, -1, static_cast<int>(0x80000000u)}) {
        EXPECT_FALSE(session->cameraHost->rawTrackPoint(id, point, value)) << std::hex << id;
    }
    ASSERT_TRUE(session->cameraHost->rawTrackPoint(0x20000000, point, value));
    EXPECT_EQ(point, (Vec3{1, -2, 3}));
    // The key's angle comes back as the short value.
    EXPECT_EQ(value, 90);
    EXPECT_FALSE(session->cameraHost->rawTrackPoint(0x20000001, point, value));
}

TEST_F(AdapterTest, UnderwaterMarksThePlayersWholeSubtree) {
    SceneGraph::Entry& e = session->graph.entries[1];
    e.state = SceneGraph::kEntryInUse;
    // root and child form one subtree and other is a separate root, so only the first two should
    // receive bit 0x8000000.
    const std::int32_t root = e.tree.add("root", -1);
    const std::int32_t child = e.tree.add("child", root);
    const std::int32_t other = e.tree.add("other", -1);
    Perso& p = makePlayer(0);
    p.entry = 1;
    p.rootNode = root;
    session->cameraHost->setPlayerUnderwater(true);
    EXPECT_NE(e.tree.nodes[static_cast<std::size_t>(root)].flags & 0x8000000u, 0u);
    EXPECT_NE(e.tree.nodes[static_cast<std::size_t>(child)].flags & 0x8000000u, 0u);
    EXPECT_EQ(e.tree.nodes[static_cast<std::size_t>(other)].flags & 0x8000000u, 0u);
    // Turning it off clears the bit on the subtree again.
    session->cameraHost->setPlayerUnderwater(false);
    EXPECT_EQ(e.tree.nodes[static_cast<std::size_t>(child)].flags & 0x8000000u, 0u);

    // armThumbnailRefresh sets the session's flag; duelActive is false in the fixture.
    session->cameraHost->armThumbnailRefresh();
    EXPECT_TRUE(session->thumbnailRefresh);
    EXPECT_FALSE(session->cameraHost->duelActive());
}

TEST_F(AdapterTest, PicksBelowReportWaterSurfaces) {
    floorNamed("Floor");
    float distance = -1.0f;
    bool water = true;
    // From y -30 the floor at y 0 is 30 away, and the plain floor is not water.
    ASSERT_TRUE(session->cameraHost->pickBelow({0, -30, 0}, distance, water));
    EXPECT_FLOAT_EQ(distance, 30.0f);
    EXPECT_FALSE(water);
    for (SceneNode& node : room.nodes) {
        // Setting bit 0x20000000 on the floor makes the same pick, and a segment through it ending
        // at y 0, report water.
        if (node.name == "Floor") node.flags |= 0x20000000u;
    }
    ASSERT_TRUE(session->cameraHost->pickBelow({0, -30, 0}, distance, water));
    EXPECT_TRUE(water);
    Vec3 hit{};
    water = false;
    ASSERT_TRUE(session->cameraHost->intersectSegment({0, -30, 0}, {0, 30, 0}, hit, water));
    EXPECT_EQ(hit[1], 0.0f);
    EXPECT_TRUE(water);
    session->collisionWorld.trees.clear();
}

TEST_F(AdapterTest, SpecialObjectsAreNamedXOrOP) {
    struct Case {
        const char* name;
        bool special;
    };
    // Case-sensitive prefixes: names beginning with X or OP count, while xOP, AOP, a lone O and
    // the empty name do not.
    for (const Case& c : {Case{"X", true}, Case{"XA_door", true}, Case{"OPlift", true}, Case{"O", false},
                          Case{"xOP", false}, Case{"AOP", false}, Case{"", false}}) {
        floorNamed(c.name);
        EXPECT_EQ(session->trafficHost->playerOnSpecialObject({0, -10, 0}), c.special) << '"' << c.name << '"';
    }
    // Nothing below the point.
    EXPECT_FALSE(session->trafficHost->playerOnSpecialObject({0, 10, 0}));
    session->collisionWorld.trees.clear();
}

TEST_F(AdapterTest, PlayerMatrixOverridesUnlessItIsThePlayersOwnOrientation) {
    SceneNodeTree& tree = makeEntry(0, 2, {{0, 0, 0}});
    Perso& p = makePlayer(1);
    p.entry = 0;
    p.rootNode = 0;
    // A quarter turn, the same matrix as in the camera node test.
    p.orientation = {0, 0, 1, 0, 1, 0, -1, 0, 0};

    const std::array<float, 9> copy = p.orientation;
    // A copy equal in value to the orientation is stored as an override and also sets the root's
    // part matrix.
    session->trafficHost->setPlayerNodeMatrix(copy);
    ASSERT_TRUE(p.overrideOrientation.has_value());
    EXPECT_EQ(*p.overrideOrientation, copy);
    EXPECT_TRUE(tree.nodes[0].hasPartMatrix);

    tree.nodes[0].hasPartMatrix = false;
    tree.nodes[0].partMatrix = {};
    // Passing the orientation member itself sets no override but still writes the part matrix, so
    // the adapter tells the two apart by address, not by value.
    session->trafficHost->setPlayerNodeMatrix(p.orientation);
    EXPECT_FALSE(p.overrideOrientation.has_value());
    EXPECT_TRUE(tree.nodes[0].hasPartMatrix);
    EXPECT_EQ(tree.nodes[0].partMatrix, p.orientation);
}

TEST_F(AdapterTest, TrafficAreasFollowTheEntries) {
    Perso someone;
    // No entry, entry 2 never made and entry 0 not yet in use all give area -1.
    for (int entry : {-1, 2, 0}) {
        someone.entry = entry;
        EXPECT_EQ(session->trafficHost->persoSceneArea(someone), -1) << entry;
    }
    EXPECT_FALSE(session->trafficHost->pathSceneActive());
    EXPECT_EQ(session->trafficHost->activeSceneArea(), -1);
    makeEntry(1, 12, {});
    someone.entry = 1;
    EXPECT_EQ(session->trafficHost->persoSceneArea(someone), 12);
    // pathSceneActive turns true once this entry has ownsPaths set.
    session->graph.entries[1].ownsPaths = true;
    EXPECT_TRUE(session->trafficHost->pathSceneActive());
    // An active chain of {12} gives 12, while {13} gives -1.
    session->graph.activeChain = {12};
    EXPECT_EQ(session->trafficHost->activeSceneArea(), 12);
    session->graph.activeChain = {13};
    EXPECT_EQ(session->trafficHost->activeSceneArea(), -1);
    session->graph.activeChain.clear();

    // Area switching is not served here: the call returns -1 and counts one SwitchSceneArea hook.
    EXPECT_EQ(session->trafficHost->switchSceneArea(1, nullptr), -1);
    EXPECT_EQ(session->unhandledHookCounts["SwitchSceneArea"], 1u);
    // The mode is read from the session's camera system, and no GetCameraMode call reaches the
    // character host.
    EXPECT_EQ(session->trafficHost->cameraMode(), session->cameraSystem->live().mode);
    EXPECT_EQ(session->characterHost.callCounts.count("GetCameraMode"), 0u);
    session->updater.mdState.jumpState = 1;
    // Resetting interpolation puts the updater's jump state back to 0.
    session->trafficHost->resetPositionInterpolation();
    EXPECT_EQ(session->updater.mdState.jumpState, 0);
}

TEST_F(AdapterTest, DoorPairStatesByPlayingAndTurn) {
    SceneGraph::Entry& e = session->graph.entries[0];
    e.state = SceneGraph::kEntryInUse;
    e.areaId = 6;
    // ownerLoaded holds while an in-use entry has the nav map's owner area 6; owner 7 or -1 gives
    // false.
    session->navMap.ownerArea = 6;
    EXPECT_TRUE(session->navDoorHost->ownerLoaded());
    EXPECT_EQ(session->navDoorHost->doorPairState(1, 2), 0);  // no script copy
    e.scx.emplace();
    e.scx->objects.resize(3);
    e.scx->objects[0].id = 1;
    e.scx->objects[1].id = 2;
    e.scx->objects[2].id = 1;  // a later object with the same id is never asked
    e.scx->objects[2].state = 1;
    struct Case {
        std::uint16_t firstState;
        std::uint16_t secondState;
        std::uint8_t firstFlags;
        std::uint8_t secondFlags;
        int expected;
    };
    // Each case sets both objects' states and flags; for instance with both states 0, only the
    // first flag gives 48, only the second 16, and both give 0.
    for (const Case& c : {Case{1, 1, 0, 0, 64}, Case{0x10, 2, 1, 1, 192}, Case{0, 0, 1, 0, 48}, Case{0, 0, 1, 1, 0},
                          Case{0, 0, 0, 1, 16}, Case{0xFFF0, 0, 0, 0, 16}}) {
        e.scx->objects[0].state = c.firstState;
        e.scx->objects[1].state = c.secondState;
        e.scx->objects[0].flags = c.firstFlags;
        e.scx->objects[1].flags = c.secondFlags;
        EXPECT_EQ(session->navDoorHost->doorPairState(1, 2), c.expected)
            << c.firstState << " " << c.secondState << " " << int{c.firstFlags} << int{c.secondFlags};
    }
    // Id 3 matches no object, so the pair reads 0.
    EXPECT_EQ(session->navDoorHost->doorPairState(1, 3), 0);
    // The identifiers compare as 16-bit values.
    EXPECT_EQ(session->navDoorHost->doorPairState(1 + 0x10000, 2), 16);

    // Once the owner area differs from the entry's, the pair reads 0 again.
    session->navMap.ownerArea = 7;
    EXPECT_FALSE(session->navDoorHost->ownerLoaded());
    EXPECT_EQ(session->navDoorHost->doorPairState(1, 2), 0);
    session->navMap.ownerArea = -1;
    EXPECT_FALSE(session->navDoorHost->ownerLoaded());
}

TEST_F(AdapterTest, StartHostFlashesTheScreenAndReportsDialogueFailures) {
    // A flash starts a colour fade, so the next render of the session's fade yields a quad.
    session->startHost->startScreenFlash(0xFF0000, 10);
    EXPECT_NE(session->screenFade.render(1.0f, 640, 480, false).size(), 0u);

    // Dialogue 4321 cannot load in the fixture, and the failure adds exactly one non-empty error.
    session->startHost->loadDialogue(4321);
    ASSERT_EQ(session->errorList.size(), 1u);
    EXPECT_FALSE(session->errorList[0].empty());

    session->pendingSceneRelease = 34;
    // endDialogue puts the pending scene release back to 0.
    session->startHost->endDialogue();
    EXPECT_EQ(session->pendingSceneRelease, 0);

    // Both scenario hooks are unhandled here, each counted once under its own name.
    session->startHost->seedScenarioStart();
    session->startHost->loadScenarioFromSave(3);
    EXPECT_EQ(session->unhandledHookCounts["SeedScenario(true)"], 1u);
    EXPECT_EQ(session->unhandledHookCounts["LoadScenarioFromSave"], 1u);
}

}  // namespace
}  // namespace velmora::game
