#include "render/world_entry_frame.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <deque>
#include <vector>

#include "game/effects/effect_system.h"
#include "render/vertex_lighting.h"
#include "tests/render/world_fixture.h"

namespace velmora::render {
namespace {

using testing::buildModel;
using testing::CharacterWorld;
using testing::frontTriangleNode;
using testing::NodeGeometry;
using testing::pagesSource;
using testing::plainView;
using testing::tri;
using testing::vtx;

constexpr std::uint32_t kArea = 7;

// A node whose first face is a triangle with the given stored normal, its first vertex at
// `at` (node-local), the node itself at `position`.
NodeGeometry mirrorNode(std::array<float, 3> normal, std::array<float, 3> at = {0, 0, 0},
                        std::array<float, 3> position = {0, 0, 0}) {
    NodeGeometry n;
    n.name = "Miroir";
    n.position = position;
    n.vertices = {vtx(at[0], at[1], at[2]), vtx(at[0] + 1, at[1], at[2]), vtx(at[0], at[1] + 1, at[2])};
    formats::Triangle t = tri(0, 1, 2);
    t.normal = normal;
    n.triangles = {t};
    return n;
}

TEST(ReflectViewTest, AVerticalMirrorMovesTheEyeBehindItWithoutRoll) {
    for (const float length : {1.0f, 2.0f, 0.25f}) {  // stored normals need not be unit vectors
        game::SceneNodeTree tree(buildModel({mirrorNode({0, 0, -length}, {0, 0, 150}, {0, 0, 50})}));
        SceneView view = plainView();
        view.roll = 33.0f;
        ASSERT_TRUE(reflectView(tree, 0, view)) << length;
        EXPECT_EQ(view.eye, (std::array<float, 3>{0, 0, 400})) << length;
        EXPECT_EQ(view.target, (std::array<float, 3>{0, 0, 300})) << length;
        EXPECT_NEAR(view.roll, 0.0f, 1e-4f);
    }
}

TEST(ReflectViewTest, AHorizontalMirrorTurnsTheViewUpsideDown) {
    for (const float ny : {1.0f, 2.0f}) {  // a y beyond 1 would leave acos' domain unless normalised
        game::SceneNodeTree tree(buildModel({mirrorNode({0, ny, 0}, {0, -100, 0})}));
        SceneView view = plainView();
        ASSERT_TRUE(reflectView(tree, 0, view));
        EXPECT_FALSE(std::isnan(view.roll));
        EXPECT_NEAR(view.roll, 180.0f, 1e-3f);
        EXPECT_EQ(view.eye, (std::array<float, 3>{0, -200, 0}));
    }
}

TEST(ReflectViewTest, RefusedWithTheViewUntouched) {
    struct Case {
        const char* what;
        std::array<float, 3> normal;
        std::array<float, 3> at;
    };
    for (const Case c : {Case{"eye behind", {0, 0, 1}, {0, 0, 150}}, Case{"eye on the plane", {0, 0, -1}, {0, 0, 0}},
                         Case{"no length", {0, 0, 0}, {0, 0, 150}}, Case{"not a number", {NAN, 0, -1}, {0, 0, 150}}}) {
        game::SceneNodeTree tree(buildModel({mirrorNode(c.normal, c.at)}));
        SceneView view = plainView();
        EXPECT_FALSE(reflectView(tree, 0, view)) << c.what;
        EXPECT_EQ(view.eye, plainView().eye) << c.what;
        EXPECT_EQ(view.roll, 0.0f) << c.what;
    }
    NodeGeometry empty;
    empty.name = "Vide";
    game::SceneNodeTree tree(buildModel({mirrorNode({0, 0, -1}, {0, 0, 150}), empty}));
    SceneView view = plainView();
    EXPECT_FALSE(reflectView(tree, 1, view));  // no geometry
    EXPECT_FALSE(reflectView(tree, 2, view));  // no node
    EXPECT_FALSE(reflectView(tree, -1, view));
}

TEST(ReflectViewTest, WithoutTrianglesTheFirstQuadGivesTheNormal) {
    NodeGeometry n = mirrorNode({0, 0, 1}, {0, 0, 150});
    n.triangles.clear();
    n.vertices.push_back(vtx(1, 1, 150));
    formats::Quad q = testing::quad(0, 1, 3, 2);
    q.normal = {0, 0, -1};
    n.quads = {q};
    game::SceneNodeTree tree(buildModel({n}));
    SceneView view = plainView();
    ASSERT_TRUE(reflectView(tree, 0, view));
    EXPECT_EQ(view.eye, (std::array<float, 3>{0, 0, 300}));
}

TEST(CrowdDetailScaleTest, LevelsAreClampedAndMaxDrawsEverythingAtLevelZero) {
    EXPECT_EQ(crowdDetailScale(0), 1.0f);
    EXPECT_EQ(crowdDetailScale(1), 2.0f);
    EXPECT_EQ(crowdDetailScale(2), 4.0f);
    EXPECT_EQ(crowdDetailScale(3), 0.0f);
    EXPECT_EQ(crowdDetailScale(-4), 1.0f);
    EXPECT_EQ(crowdDetailScale(99), 0.0f);
}

// A model source that has no model: the crowd under test is given its skins directly.
class NoModels : public game::PersoModelSource {
public:
    game::ModelResult model(std::string_view name) override { return makeError(std::string(name) + ": absent"); }
};

// A crowd skin of two levels of detail, each a root with one triangle, worn by slot 3.
struct CrowdFixture {
    GameFiles files;
    NoModels models;
    game::CollisionEntries bodies;
    game::PasserSystem crowd{files, models, bodies};
    game::PasserSystem::Skin skin;

    CrowdFixture() {
        skin.tree = std::make_shared<game::SceneNodeTree>(
            buildModel({frontTriangleNode("Passant0", {0, 0, 0}), frontTriangleNode("Passant1", {0, 0, 0})}));
        skin.levels = 2;
        skin.root = {0, 1, -1, -1};
        skin.lods = {{0, 100.0f}, {1, 1000.0f}};
        crowd.slots.resize(game::PasserSystem::kSlotCount);
        for (auto& slot : crowd.slots) slot.visible = 7;
    }
    const game::SceneNodeTree& tree() const { return *skin.tree; }

    game::PasserSystem::RenderInstance instance(std::int32_t slot, float z = 500.0f) {
        game::PasserSystem::RenderInstance i;
        i.skin = &skin;
        i.node = 0;
        i.useLods = true;
        i.position = {0, 0, z};
        i.slot = slot;
        return i;
    }
    bool submit(const game::PasserSystem::RenderInstance& i, float lodScale = 1.0f) {
        SceneRasterList list(plainView(), testing::plainSettings());
        return submitCrowdInstance(list, crowd, i, 0, lodScale, nullptr, {});
    }
};

TEST(CrowdInstanceTest, TheLevelOfDetailFollowsTheScaleAndZeroDrawsLevelZero) {
    struct Case {
        float scale;
        bool useLods;
        std::int32_t placed;
    };
    for (const Case c : {Case{1.0f, true, 1}, Case{0.0f, true, 0}, Case{1.0f, false, 0}}) {
        CrowdFixture f;
        auto i = f.instance(3);
        i.useLods = c.useLods;
        EXPECT_TRUE(f.submit(i, c.scale));
        EXPECT_EQ(f.tree().nodes[static_cast<std::size_t>(c.placed)].worldPosition, (std::array<float, 3>{0, 0, 500}))
            << c.scale << c.useLods;
        EXPECT_EQ(f.tree().nodes[static_cast<std::size_t>(1 - c.placed)].worldPosition, (std::array<float, 3>{0, 0, 0}));
    }
}

TEST(CrowdInstanceTest, DrawnFlagsGoBackToTheSlotOrTheSavedVehicle) {
    CrowdFixture f;
    EXPECT_TRUE(f.submit(f.instance(3)));
    EXPECT_EQ(f.crowd.slots[3].visible, 1);
    EXPECT_FALSE(f.submit(f.instance(3, -500.0f)));
    EXPECT_EQ(f.crowd.slots[3].visible, 0);
    // Slots outside the crowd change nothing.
    EXPECT_TRUE(f.submit(f.instance(250)));
    EXPECT_TRUE(f.submit(f.instance(-2)));
    for (std::size_t i = 0; i < f.crowd.slots.size(); ++i) EXPECT_EQ(f.crowd.slots[i].visible, i == 3 ? 0 : 7) << i;

    // Slot 240 is the saved vehicle's, and only while there is one.
    EXPECT_TRUE(f.submit(f.instance(game::PasserSystem::kSavedVehicleSlot)));
    f.crowd.saved.emplace();
    f.crowd.saved->slot.visible = 5;
    EXPECT_TRUE(f.submit(f.instance(game::PasserSystem::kSavedVehicleSlot)));
    EXPECT_EQ(f.crowd.saved->slot.visible, 1);

    auto noSkin = f.instance(4);
    noSkin.skin = nullptr;
    EXPECT_FALSE(f.submit(noSkin));
    EXPECT_EQ(f.crowd.slots[4].visible, 7);
}

// A scene graph whose entry 0 holds a decor of one triangle in front of the plain view and
// the characters of the character world.
class WorldEntryFrameTest : public ::testing::Test {
protected:
    CharacterWorld w;
    formats::Area area;
    std::array<game::InsertedPolygons, 2> shadows;
    std::shared_ptr<formats::ThreeDoModel> decor;
    // Each frame a test builds gets storage of its own, so that the frames it compares all
    // stay valid.
    std::deque<ScenePasses> passes;

    void SetUp() override {
        NodeGeometry wall = frontTriangleNode("Mur", {0, 0, 200});
        wall.vertices[0].colour = 0x00102030;
        decor = buildModel({wall, mirrorNode({0, 0, -1}, {0, 0, 0}, {0, 0, 500})});
        decor->nodes[1].drawFlags = 0x1;  // hidden: the mirror's plane, never drawn itself
        decor->serial = 77;
        decor->rootValue = std::bit_cast<std::uint32_t>(0.5f);
        game::SceneGraph::Entry& entry = w.graph.entries[0];
        entry.tree = game::SceneNodeTree(decor);
        entry.state = game::SceneGraph::kEntryInUse;
        entry.areaId = kArea;
        w.graph.activeChain = {kArea};
        area.viewDistance = 150;
        area.colors = {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC};
    }

    WorldEntrySource source() {
        WorldEntrySource s;
        s.graph = &w.graph;
        s.characters = &w.characters;
        s.characterShadows = &shadows;
        return s;
    }
    WorldEntryFrame build(const WorldEntrySource& s, int entry = 0) {
        DrawListSettings settings;
        settings.noCpuFog = 1;
        return buildWorldEntryFrame(s, entry, area, plainView(), settings, EnvironmentAnimation{}, pagesSource({0, 0, 0, 4}),
                                    passes.emplace_back());
    }
    const DrawBatch* batch(const WorldEntryFrame& frame, std::uint32_t key) const {
        for (std::size_t i = frame.mirrorBatches; i < frame.batches.size(); ++i)
            if (frame.batches[i].flags == key) return &frame.batches[i];
        return nullptr;
    }
};

TEST_F(WorldEntryFrameTest, AnEntryThatIsNotShownGivesNothing) {
    for (const auto& [entry, state] : std::vector<std::pair<int, std::uint8_t>>{
             {0, game::SceneGraph::kEntryFree}, {0, game::SceneGraph::kEntryParked}, {-1, 2}, {2, 2}}) {
        w.graph.entries[0].state = state;
        const WorldEntryFrame frame = build(source(), entry);
        EXPECT_EQ(frame.ok, 0);
        EXPECT_TRUE(frame.batches.empty());
        EXPECT_EQ(frame.view.fieldOfView, 80.0f);
        EXPECT_EQ(frame.view.width, 1280);
        EXPECT_EQ(frame.view.height, 720);
        EXPECT_EQ(frame.view.target, (std::array<float, 3>{0, 0, 1}));
        EXPECT_EQ(frame.view.farPlane, 0.0f);
        EXPECT_EQ(frame.fogColour, 0u);
    }
    EXPECT_EQ(build(WorldEntrySource{}).ok, 0);
}

TEST_F(WorldEntryFrameTest, TheViewReachesTheAreasDistanceUpTo200Metres) {
    struct Case {
        std::int32_t metres;
        bool closeFog;
        float far, fogStart, fogEnd;
    };
    for (const Case c : {Case{0, false, 7874.0156f, 1968.5039f, 7480.315f}, Case{300, false, 7874.0156f, 1968.5039f, 7480.315f},
                         Case{200, false, 7874.0156f, 1968.5039f, 7480.315f}, Case{100, false, 3937.008f, 984.252f, 3740.1575f},
                         Case{-5, false, 7874.0156f, 1968.5039f, 7480.315f}, Case{100, true, 590.5512f, 147.6378f, 561.0237f}}) {
        area.viewDistance = c.metres;
        WorldEntrySource s = source();
        s.closeFog = c.closeFog;
        const WorldEntryFrame frame = build(s);
        ASSERT_EQ(frame.ok, 1);
        EXPECT_EQ(frame.view.nearPlane, 2.0f);
        EXPECT_FLOAT_EQ(frame.view.farPlane, c.far) << c.metres;
        EXPECT_FLOAT_EQ(frame.view.fogStart, c.fogStart) << c.metres;
        EXPECT_FLOAT_EQ(frame.view.fogEnd, c.fogEnd) << c.metres;
        EXPECT_EQ(frame.fogColour, c.closeFog ? 0x405028u : 0x00112233u);
        EXPECT_EQ(frame.view.eye, plainView().eye);
    }
}

TEST_F(WorldEntryFrameTest, DayCycleAreasTakeTheirGreysAndOthersTheAmbientLevel) {
    // Clock 0 in a mode 1 area: level 64, base 0x404040 and ceiling 0xBFBFBF.
    area.colorMode = 1;
    WorldEntryFrame frame = build(source());
    EXPECT_EQ(frame.dayCycle, 1);
    EXPECT_EQ(frame.baseGrey, 0x404040u);
    EXPECT_EQ(frame.ceilingGrey, 0xBFBFBFu);
    const DrawBatch* wall = batch(frame, 0x80);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->vertices.back().colour & 0x00FFFFFFu, 0x404040u);  // the wall's dark corner is raised

    // Otherwise the decor's ambient level 0.5 is the floor of unlit colours.
    area.colorMode = 0;
    frame = build(source());
    EXPECT_EQ(frame.dayCycle, 0);
    EXPECT_EQ(frame.baseGrey, 0u);
    wall = batch(frame, 0x80);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->vertices.back().colour & 0x00FFFFFFu, 0x7F7F7Fu);
}

TEST_F(WorldEntryFrameTest, TheMainPassMarksWhichCharactersWereDrawn) {
    game::Perso& front = w.place(3, 0, {0, 0, 300});
    game::Perso& behind = w.place(4, 0, {0, 0, -300});
    game::Perso& elsewhere = w.place(5, 1, {0, 0, -300});
    behind.onScreen = 1;
    front.onScreen = 0;
    const WorldEntryFrame frame = build(source());
    ASSERT_EQ(frame.ok, 1);
    EXPECT_EQ(front.onScreen, 1);
    EXPECT_EQ(behind.onScreen, 0);
    EXPECT_EQ(elsewhere.onScreen, 1);  // another entry's character is left alone
    EXPECT_EQ(frame.stats.rootsDrawn, 3u);  // the wall, the mirror's plane and the front character
}

TEST_F(WorldEntryFrameTest, AMirrorFacingTheEyeAddsAPassFirstAndNeverMarksCharacters) {
    // Seen only in the mirror, from its back: two-sided so that the mirror pass draws it.
    w.model->nodes[0].drawFlags |= 0x20000000;
    game::Perso& behind = w.place(4, 0, {0, 0, -300});
    behind.onScreen = 1;
    w.graph.mirror = {0, 1, 77};
    const WorldEntryFrame frame = build(source());
    ASSERT_EQ(frame.ok, 1);
    ASSERT_GT(frame.mirrorBatches, 0u);
    std::uint64_t triangles = 0;
    for (std::size_t i = 0; i < frame.mirrorBatches; ++i) triangles += frame.batches[i].vertices.size() / 3;
    EXPECT_EQ(frame.mirrorTriangles, triangles);
    EXPECT_GT(frame.batches.size(), frame.mirrorBatches);
    EXPECT_EQ(behind.onScreen, 0);

    // Seen from behind, the mirror gives no pass.
    const auto reversed = buildModel({frontTriangleNode("Mur", {0, 0, 200}), mirrorNode({0, 0, 1}, {0, 0, 0}, {0, 0, 500})});
    reversed->serial = 77;
    w.graph.entries[0].tree = game::SceneNodeTree(reversed);
    const WorldEntryFrame none = build(source());
    EXPECT_EQ(none.mirrorBatches, 0u);
    EXPECT_EQ(none.mirrorTriangles, 0u);
    // A mirror of the other entry, or of a model since replaced, gives none either.
    w.graph.entries[0].tree = game::SceneNodeTree(decor);
    w.graph.mirror = {1, 1, 77};
    EXPECT_EQ(build(source()).mirrorBatches, 0u);
    w.graph.mirror = {0, 1, 78};
    EXPECT_EQ(build(source()).mirrorBatches, 0u);
}

TEST_F(WorldEntryFrameTest, TheSkyBelongsToTheEntryOfTheFirstAreaOfTheChain) {
    w.graph.sky.tree = game::SceneNodeTree(buildModel({frontTriangleNode("Ciel", {0, 0, 1000})}));
    EXPECT_EQ(build(source()).stats.rootsConsidered, 3u);  // sky, wall, mirror
    w.graph.activeChain = {kArea + 1, kArea};
    EXPECT_EQ(build(source()).stats.rootsConsidered, 2u);
}

TEST_F(WorldEntryFrameTest, ThePlayerOutsideTheOriginalFrameIsLeftOut) {
    game::Perso& player = w.place(0, 0, {0, 0, 300});
    w.characters.playerSlot = 0;
    WorldEntrySource s = source();
    EXPECT_EQ(build(s).stats.rootsDrawn, 3u);
    EXPECT_EQ(player.onScreen, 1);
    s.playerOutsideOriginalFrame = true;
    EXPECT_EQ(build(s).stats.rootsDrawn, 2u);
    EXPECT_EQ(player.onScreen, 0);
}

TEST_F(WorldEntryFrameTest, CharacterShadowsAndEffectSpritesJoinTheMainPass) {
    shadows[0].points = {{-10, -10, 100}, {-10, 10, 100}, {10, -10, 100}};
    game::InsertedPolygon polygon;
    polygon.corners = {0, 1, 2};
    polygon.cornerColours = {0x00808080, 0x00808080, 0x00808080};
    polygon.opacity = 0.5f;
    polygon.flags = 0x8000;  // translucent: bucket 0x400
    shadows[0].polygons = {polygon};
    shadows[1] = shadows[0];
    shadows[1].polygons[0].flags = 0x4000;  // would be bucket 0x200 if the wrong set were used

    auto spriteMesh = std::make_shared<formats::ThreeDoModel>();
    spriteMesh->vertices.resize(4);
    spriteMesh->vertices[2].position = {20, 10, 0};
    spriteMesh->quads.push_back(testing::quad(0, 1, 2, 3, 3));
    game::EffectSpriteModel spriteModel{1, spriteMesh};
    game::EffectSprite sprite;
    sprite.model = &spriteModel;
    sprite.quad = 0;
    sprite.position = {0, 0, 150};
    sprite.blendMode = 5;
    std::vector<std::uint32_t> asked;
    WorldEntrySource s = source();
    s.sprites = [&](std::uint32_t areaId) {
        asked.push_back(areaId);
        return std::vector<const game::EffectSprite*>{&sprite};
    };
    const WorldEntryFrame frame = build(s);
    ASSERT_EQ(frame.ok, 1);
    EXPECT_EQ(asked, std::vector<std::uint32_t>{kArea});
    ASSERT_NE(batch(frame, 0x400), nullptr);
    EXPECT_EQ(batch(frame, 0x400)->vertices.size(), 3u);
    EXPECT_EQ(batch(frame, 0x200), nullptr);
    ASSERT_NE(batch(frame, 0x2504 | 0x80), nullptr);  // page 4, blend mode 5, nearer than the fog
    EXPECT_EQ(batch(frame, 0x2504 | 0x80)->vertices.size(), 6u);
}

TEST_F(WorldEntryFrameTest, TheLightFadeIsUsedOnlyWithSmoothTransitions) {
    decor->lights = {testing::pointLight({0, 0, 150}, {0, 0, 1}, 1.0f)};
    w.graph.entries[0].tree = game::SceneNodeTree(decor);
    w.graph.entries[0].tree.nodes[0].objectLighting = true;
    LightFade fade;
    WorldEntrySource s = source();
    s.lightFade = &fade;
    s.elapsedTime = 1234;
    ASSERT_EQ(build(s).ok, 1);
    EXPECT_TRUE(fade.objects.empty());
    s.smoothLightTransitions = true;
    ASSERT_EQ(build(s).ok, 1);
    ASSERT_EQ(fade.objects.size(), 1u);
    EXPECT_EQ(fade.objects.begin()->first, (std::pair<const void*, std::int32_t>{&w.graph.entries[0].tree, 0}));
    EXPECT_EQ(fade.objects.begin()->second.lastUsed, 1234u);
}

// Passers and their shadows go into the entry that holds the crowd's paths, each where it
// stands: the passer 100 to the right of the view's axis, its shadow 100 to the left.
TEST_F(WorldEntryFrameTest, ThePassersAndTheirShadowsAreDrawnWhereTheyStand) {
    CrowdFixture f;
    f.crowd.passers.assign(game::PasserSystem::kPasserCount, {});
    game::PasserSystem::Slot& slot = f.crowd.slots[5];
    slot.flags = game::PasserSystem::kInUse | game::PasserSystem::kOnPath;
    slot.skin = &f.skin;
    slot.level = 1;
    slot.visible = 0;
    slot.renderPosition = {100.0f, 0.0f, 300.0f};
    game::PasserSystem::Passer& passer = f.crowd.passers[0];
    passer.slot = 5;
    passer.shadowReady = 1;
    passer.shadowPosition = {-100.0f, 0.0f, 300.0f};
    f.crowd.shadowTree = std::make_shared<game::SceneNodeTree>(buildModel({frontTriangleNode("Ombre", {0, 0, 0})}));
    f.crowd.shadowNode = 0;

    // Screen columns of the main pass's vertices: the plain view puts x at 320 + 320 x / z.
    const auto columns = [this](const WorldEntryFrame& frame, float from, float to) {
        int n = 0;
        for (std::size_t i = frame.mirrorBatches; i < frame.batches.size(); ++i) {
            for (const DrawBatchVertex& v : frame.batches[i].vertices) n += v.x >= from && v.x <= to ? 1 : 0;
        }
        return n;
    };
    WorldEntrySource s = source();
    s.crowd = &f.crowd;
    const WorldEntryFrame without = build(s);  // the entry holds no crowd: as at density 0
    ASSERT_EQ(without.ok, 1);
    s.crowdInEntry[0] = true;
    const WorldEntryFrame with = build(s);
    ASSERT_EQ(with.ok, 1);
    EXPECT_EQ(columns(without, 400.0f, 450.0f), 0);
    EXPECT_EQ(columns(without, 190.0f, 240.0f), 0);
    EXPECT_GT(columns(with, 400.0f, 450.0f), 0) << "the passer";
    EXPECT_GT(columns(with, 190.0f, 240.0f), 0) << "its shadow";
    EXPECT_EQ(slot.visible, 1) << "the main pass tells the crowd it was drawn";
}

// A decor lit by two lights: the wall (two-sided, so that the mirror pass draws it), the
// mirror's plane and `rows` walls higher up. The first light reaches everything; the second
// only what reaches above y = 20, which the higher walls at y = 30 (radius 50) leave when
// they step down to y = -40.
std::shared_ptr<formats::ThreeDoModel> litDecor(int rows) {
    std::vector<NodeGeometry> nodes{frontTriangleNode("Mur", {0, 0, 200}, 0x20000000),
                                    mirrorNode({0, 0, -1}, {0, 0, 0}, {0, 0, 500})};
    for (int i = 0; i < rows; ++i)
        nodes.push_back(frontTriangleNode("Haut", {static_cast<float>(i * 25 - 100), 30, static_cast<float>(250 + 10 * i)}));
    std::vector<formats::Light> lights;
    for (const float floor : {-5000.0f, 20.0f}) {
        formats::Light light = testing::pointLight({0, 60, 100}, {0, -0.6f, 0.8f}, 0.8f, 2000.0f, 500.0f);
        light.points[1] = {-5000.0f, floor, -5000.0f};
        light.points[2] = {5000.0f, 5000.0f, 5000.0f};
        lights.push_back(light);
    }
    auto model = buildModel(nodes, std::move(lights));
    model->nodes[1].drawFlags = 0x1;
    model->serial = 77;
    model->rootValue = std::bit_cast<std::uint32_t>(0.25f);
    return model;
}

// Frames of the game's path through one storage kept from frame to frame, as an entry's
// renderer keeps it, against the same frames each prepared in new storage: a light fading
// in and out, a mirror pass that comes and goes, and the area changing to a larger decor and
// then a smaller one. Each frame must give the same batches, the same mirror pass and the
// same counts, whatever the frames before it left in the storage.
TEST_F(WorldEntryFrameTest, FramesPreparedInKeptStorageEqualFramesPreparedInNewStorage) {
    const auto enter = [this](int rows) {
        w.graph.entries[0].tree = game::SceneNodeTree(litDecor(rows));
        for (game::SceneNode& node : w.graph.entries[0].tree.nodes) node.objectLighting = true;
    };
    enter(4);
    ScenePasses kept;
    LightFade keptFade, freshFade;
    bool fading = false, mirrored = false, unmirrored = false;
    for (int frame = 0; frame < 48; ++frame) {
        if (frame == 24) enter(12);
        if (frame == 36) enter(1);
        // The higher walls leave the second light's box for 5 frames out of 11, so that it
        // fades out and in without finishing (a step of 33 ms moves a weight by 0.066).
        for (std::size_t i = 2; i < w.graph.entries[0].tree.nodes.size(); ++i)
            w.graph.entries[0].tree.nodes[i].worldPosition[1] = frame % 11 < 5 ? -40.0f : 30.0f;
        // The mirror is the entry's for frames 6 to 17 and 30 to 39, another entry's otherwise.
        w.graph.mirror = {(frame >= 6 && frame < 18) || (frame >= 30 && frame < 40) ? 0 : 1, 1, 77};

        WorldEntrySource s = source();
        s.enhancedLighting = true;
        s.smoothLightTransitions = true;
        s.elapsedTime = 1000 + 33 * static_cast<std::uint32_t>(frame);
        DrawListSettings settings;
        settings.noCpuFog = 1;
        settings.mirrorWidth = 640.0f;
        s.lightFade = &keptFade;
        const WorldEntryFrame again =
            buildWorldEntryFrame(s, 0, area, plainView(), settings, EnvironmentAnimation{}, pagesSource({0, 0, 0, 4}), kept);
        s.lightFade = &freshFade;
        ScenePasses fresh;
        const WorldEntryFrame first =
            buildWorldEntryFrame(s, 0, area, plainView(), settings, EnvironmentAnimation{}, pagesSource({0, 0, 0, 4}), fresh);

        ASSERT_EQ(again.ok, 1) << "frame " << frame;
        ASSERT_EQ(first.ok, 1) << "frame " << frame;
        ASSERT_GT(first.batches.size(), first.mirrorBatches) << "frame " << frame;
        EXPECT_EQ(again.batches.size(), first.batches.size()) << "frame " << frame;
        EXPECT_EQ(testing::batchSum(again.batches), testing::batchSum(first.batches)) << "frame " << frame;
        EXPECT_EQ(again.mirrorBatches, first.mirrorBatches) << "frame " << frame;
        EXPECT_EQ(again.mirrorTriangles, first.mirrorTriangles) << "frame " << frame;
        EXPECT_EQ(again.stats.rootsDrawn, first.stats.rootsDrawn) << "frame " << frame;
        EXPECT_EQ(again.stats.trianglesQueued, first.stats.trianglesQueued) << "frame " << frame;
        EXPECT_EQ(again.stats.lightPasses, first.stats.lightPasses) << "frame " << frame;
        // Nothing of an earlier frame stays in the list either.
        EXPECT_EQ(kept.list.vertices.size(), fresh.list.vertices.size()) << "frame " << frame;
        EXPECT_EQ(kept.list.lightSets.size(), fresh.list.lightSets.size()) << "frame " << frame;
        EXPECT_EQ(kept.list.lights.size(), fresh.list.lights.size()) << "frame " << frame;
        (first.mirrorBatches > 0 ? mirrored : unmirrored) = true;
        for (const auto& [key, entry] : keptFade.objects)
            for (const float weight : entry.raw) fading = fading || (weight > 0.0f && weight < 1.0f);
    }
    EXPECT_TRUE(fading);
    EXPECT_TRUE(mirrored);
    EXPECT_TRUE(unmirrored);
}

}  // namespace
}  // namespace velmora::render
