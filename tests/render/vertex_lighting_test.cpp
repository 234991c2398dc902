/*
 * Checks the per-vertex lighting in four parts. First, a single light on one vertex: its distance
 * fall-off and its integer channel sums. Second, a step-by-step reference that the batched
 * many-light call must match bit for bit. Third, transformLight moving a model light into view
 * space, and LightFade smoothing each light's weight over time, restarting and purging its
 * entries. The last tests light a small scene through SceneRasterList and check which roots get
 * lit, which fade keys are used and how enhanced lighting gathers the lights that reach into light
 * sets.
 */
#include "render/vertex_lighting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "render/scene_raster_list.h"
#include "render/float_to_int.h"
#include "tests/render/raster_fixture.h"

namespace velmora::render {
namespace {

using testing::filed;
using testing::buildModel;
using testing::frontTriangleNode;
using testing::NodeGeometry;
using testing::pagesSource;
using testing::plainSettings;
using testing::plainView;
using testing::pointLight;
using testing::vtx;

// Builds a white light from radii in plain units. The lighting compares squared distances, so the
// maximum and inner distances are stored squared; maxDistance 100 becomes 10000.
ViewLight whiteLight(float intensity, std::array<float, 3> direction, float outer = 100.0f, float inner = 50.0f,
                     float maxDistance = 100.0f) {
    ViewLight light;
    light.direction = direction;
    light.outerRadius = outer;
    light.innerRadius = inner;
    light.maxDistanceSquared = maxDistance * maxDistance;
    light.innerDistanceSquared = inner * inner;
    light.intensity = intensity;
    light.blue = light.green = light.red = 255;
    return light;
}

// Lights one vertex at the node-local origin with the identity rotation, so the node position
// alone sets the distance and the normal alone sets the facing. Returns the vertex's new colour.
std::uint32_t lightOne(const ViewLight& light, std::array<float, 3> nodePosition, std::uint32_t colour,
                       std::array<float, 3> normal = {0, 0, -1}, std::uint32_t flags = 0) {
    const formats::Vertex vertices[] = {vtx(0, 0, 0, 0, normal)};
    std::uint32_t colours[] = {colour};
    computeVertexLighting(light, nodePosition, game::kIdentity3, flags, vertices, colours);
    return colours[0];
}

TEST(VertexLightingTest, ChannelsGainTheLightAndStayInRange) {
    const ViewLight light = whiteLight(0.5f, {0, 0, 1});
    // Intensity 0.5 becomes a strength of 0.5 * 256 = 128. Against the normal (0, 0, -1), the
    // direction (0, 0, 1) gives a product of -128, and only a negative product lights.
    EXPECT_EQ(lightOne(light, {0, 0, 0}, 0xFF000000), 0xFF7F7F7Fu);  // (255 * 128) >> 8 = 127
    EXPECT_EQ(lightOne(light, {0, 0, 0}, 0x00FA0000), 0x00FF7F7Fu);  // 250 caps at 255
    EXPECT_EQ(lightOne(light, {0, 0, 0}, 0x00000000, {0, 0, 1}), 0x00000000u);  // facing along the light
    EXPECT_EQ(lightOne(light, {0, 0, 0}, 0x00000000, {0, 0, -1}, 0x01000000), 0u);  // scrolling: unlit
    // Distance 101 squares to 10201, which is past the stored 10000, so the colour passes through
    // unchanged.
    EXPECT_EQ(lightOne(light, {0, 0, 101}, 0x00000000), 0u);  // beyond the maximum distance
    // Half way through the fall-off band: half the strength.
    EXPECT_EQ(lightOne(light, {0, 0, 75}, 0x00000000), 0x003F3F3Fu);
    // A coloured light adds per channel: blue, green, red bytes.
    ViewLight blue = light;
    blue.green = blue.red = 0;
    EXPECT_EQ(lightOne(blue, {0, 0, 0}, 0), 0x0000007Fu);
}

TEST(VertexLightingTest, FallOffTurnsNegativeBeyondTheOuterRadius) {
    // The maximum distance reaches past the outer radius: the strength changes sign there
    // and faces turned along the light are lit instead, as the game computes it.
    const ViewLight light = whiteLight(0.5f, {0, 0, 1}, 100.0f, 50.0f, 200.0f);
    // At 150 the factor is 1 - (150 - 50) / (100 - 50) = -1, so the strength is -128. The normal
    // that faced the light now gives +128 and stays unlit.
    EXPECT_EQ(lightOne(light, {0, 0, 150}, 0, {0, 0, -1}), 0u);
    EXPECT_EQ(lightOne(light, {0, 0, 150}, 0, {0, 0, 1}), 0x007F7F7Fu);  // factor -1
}

TEST(VertexLightingTest, DegenerateLightsGiveDefinedColours) {
    // Equal radii: no band to fall off over, so nothing beyond the inner radius.
    const ViewLight equal = whiteLight(0.5f, {0, 0, 1}, 50.0f, 50.0f, 100.0f);
    // Distance 60 squares to 3600, which is past the inner 2500. The zero band returns the colour
    // before any division.
    EXPECT_EQ(lightOne(equal, {0, 0, 60}, 0x00102030), 0x00102030u);
    // Distance 40 is inside the inner radius, where no fall-off applies, and the full strength 128
    // gives 127 per channel.
    EXPECT_EQ(lightOne(equal, {0, 0, 40}, 0x00000000), 0x007F7F7Fu);
    // A strength past the 32-bit range takes the renderer's out-of-range value; the sum is
    // formed in 64 bits and ends at a channel bound instead of wrapping.
    const ViewLight huge = whiteLight(1e30f, {0, 0, 1});
    // The strength 1e30 * 256 truncates to the out-of-range value, which is negative. Each
    // channel's product is far below zero and clamps to 0, while the top byte 0xAA is kept.
    EXPECT_EQ(lightOne(huge, {0, 0, 0}, 0xAA808080), 0xAA000000u);
    const ViewLight notANumber = whiteLight(std::numeric_limits<float>::quiet_NaN(), {0, 0, 1});
    // A NaN product fails the less-than-zero test, so the vertex is left as it was.
    EXPECT_EQ(lightOne(notANumber, {0, 0, 0}, 0x00808080), 0x00808080u);
}

// One light on one vertex, one step after another in 64-bit integers, as the lighting is
// defined; the renderer's batched form must give the same colour bit for bit.
std::uint32_t referenceLight(const ViewLight& light, std::array<float, 3> p, const std::array<float, 9>& m,
                             std::array<float, 3> n, std::uint32_t colour) {
    // The squared distance is summed in double from float per-axis differences and compared in
    // double against maxDistanceSquared.
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k) {
        const float d = p[k] - light.position[k];
        d2 += static_cast<double>(d) * d;
    }
    // The test is strictly greater, so a vertex exactly at the maximum distance is still lit.
    if (d2 > light.maxDistanceSquared) return colour;
    // Scaling by 256 lets the later >> 8 turn channel * strength into a fraction of the channel:
    // 255 * 128 >> 8 = 127.
    float f = light.intensity * 256.0f;
    if (d2 > light.innerDistanceSquared) {
        const float band = light.outerRadius - light.innerRadius;
        if (band == 0.0f) return colour;
        // The factor runs from 1 at the inner radius to 0 at the outer radius and goes negative
        // past it; distance 75 with radii 50 and 100 gives 0.5.
        f *= 1.0f - (static_cast<float>(std::sqrt(d2)) - light.innerRadius) / band;
    }
    // The light direction is turned by the node matrix m, row by row, and scaled by the strength
    // before the dot product with the normal.
    float t[3];
    for (int k = 0; k < 3; ++k)
        t[k] = f * (m[k * 3 + 0] * light.direction[0] + m[k * 3 + 1] * light.direction[1] +
                    m[k * 3 + 2] * light.direction[2]);
    const float a = t[0] * n[0] + t[1] * n[1] + t[2] * n[2];
    // Only a negative product lights; zero, a positive value or NaN all return the colour
    // unchanged.
    if (!(a < 0.0f)) return colour;
    // Negating in double before truncation makes c positive for ordinary strengths. Strengths past
    // the 32-bit range come back as truncToI32's out-of-range value.
    const std::int64_t c = truncToI32(-static_cast<double>(a));
    const std::int64_t channels[3] = {light.blue, light.green, light.red};
    // The top byte is carried over as it is; the loop fills bytes 0 to 2 with blue, green and red.
    std::uint32_t out = colour & 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
        // Forming the product in 64 bits keeps 255 * c from wrapping when c is near the 32-bit
        // limit. Each sum is then clamped to 0..255.
        const std::int64_t sum = ((colour >> (8 * k)) & 0xFF) + ((channels[k] * c) >> 8);
        out |= static_cast<std::uint32_t>(std::clamp<std::int64_t>(sum, 0, 255)) << (8 * k);
    }
    return out;
}

TEST(VertexLightingTest, ManyLightsAtOnceMatchOneLightAtATimeBitForBit) {
    // Random lights (some far beyond the 32-bit strength range, some opposite in sign)
    // over node sizes that leave every remainder of the four-vertex groups, and more
    // lights than one pass holds.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float strengths[] = {0.001f, 0.3f, 1.0f, 40.0f, 1e6f, 1e12f, -0.5f, -1e9f};
    for (std::size_t vertexCount : {1u, 3u, 4u, 5u, 11u, 121u}) {
        std::vector<ViewLight> lights;
        for (int i = 0; i < 19; ++i) {
            // Every fifth light has equal inner and outer radii of 100, which takes the zero-band
            // path. Strengths cycle through the eight-entry table.
            ViewLight light = whiteLight(strengths[static_cast<std::size_t>(i) % 8], {unit(random), unit(random), unit(random)},
                                         100.0f, i % 5 == 0 ? 100.0f : 40.0f, 150.0f);
            light.position = {unit(random) * 60, unit(random) * 60, unit(random) * 60};
            light.blue = static_cast<std::uint8_t>(random());
            light.green = static_cast<std::uint8_t>(random());
            // About a third of the lights get no red, mixing zero and non-zero channels in one
            // batch.
            light.red = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random());
            lights.push_back(light);
        }
        std::vector<formats::Vertex> vertices;
        std::vector<std::uint32_t> colours, expected;
        for (std::size_t i = 0; i < vertexCount; ++i) {
            vertices.push_back(vtx(0, 0, 0, 0, {unit(random), unit(random), unit(random)}));
            colours.push_back(static_cast<std::uint32_t>(random()));
        }
        // m turns about z by the angle with cosine 0.8 and sine 0.6, so the light directions are
        // rotated before they meet the normals.
        const std::array<float, 9> m = {0.8f, 0.6f, 0, -0.6f, 0.8f, 0, 0, 0, 1};
        const std::array<float, 3> node = {5, -3, 20};
        // The reference applies the lights one after another, each starting from the previous
        // light's clamped colour. The batched call must therefore keep the light order and clamp
        // after each light.
        expected = colours;
        for (const ViewLight& light : lights)
            for (std::size_t i = 0; i < vertexCount; ++i)
                expected[i] = referenceLight(light, node, m, vertices[i].normal, expected[i]);
        computeVertexLighting(lights, node, m, 0, vertices, colours);
        EXPECT_EQ(colours, expected) << vertexCount << " vertices";
    }
}

TEST(VertexLightingTest, TransformLightMovesPositionAndTurnsDirection) {
    formats::Light light = pointLight({1, 2, 3}, {0, 0, 1}, 0.75f, 30.0f, 10.0f);
    light.colour = {1, 2, 3};
    const std::array<float, 9> turn{0, 1, 0, -1, 0, 0, 0, 0, 1};  // x -> y, y -> -x
    const ViewLight v = transformLight(light, turn, {10, 20, 30});
    // Taking the position as a row times the matrix, (1, 2, 3) becomes (-2, 1, 3); adding the
    // offset (10, 20, 30) gives (8, 21, 33). A turn about z leaves the direction (0, 0, 1) as it
    // is.
    EXPECT_EQ(v.position, (std::array<float, 3>{8, 21, 33}));
    EXPECT_EQ(v.direction, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(v.intensity, 0.75f);
    EXPECT_EQ(v.outerRadius, 30.0f);
    // The inner radius 10 is stored squared.
    EXPECT_EQ(v.innerDistanceSquared, 100.0f);
    // The light colour's first component becomes blue and its third becomes red.
    EXPECT_EQ(v.blue, 1);
    EXPECT_EQ(v.red, 3);
}

TEST(LightFadeTest, WeightsBlendOverHalfASecond) {
    LightFade fade;
    int model = 0, object = 0;
    bool inside = false;
    const auto reaches = [&](std::size_t) { return inside; };
    EXPECT_EQ(fade.weights(&object, 1, &model, 1, reaches, 1000)[0], 0.0f);
    inside = true;
    // 100 ms of a 500 ms fade raise the raw weight by 0.2. The returned weight is the smoothstep
    // 3x^2 - 2x^3 of it: 0.12 - 0.016 = 0.104.
    const std::vector<float>& w = fade.weights(&object, 1, &model, 1, reaches, 1100);
    EXPECT_FLOAT_EQ(fade.objects.at({&object, 1}).raw[0], 0.2f);
    EXPECT_NEAR(w[0], 0.104f, 1e-6);
    // 3 * 0.49 - 2 * 0.343 = 0.784.
    EXPECT_NEAR(fade.weights(&object, 1, &model, 1, reaches, 1350)[0], 0.784f, 1e-6);  // raw 0.7
    // No time passing changes nothing; a step of 250 ms still blends.
    EXPECT_FLOAT_EQ(fade.objects.at({&object, 1}).raw[0], 0.7f);
    fade.weights(&object, 1, &model, 1, reaches, 1350);
    EXPECT_FLOAT_EQ(fade.objects.at({&object, 1}).raw[0], 0.7f);
    // 0.7 + 0.5 would pass 1, so the raw weight stops at 1.
    fade.weights(&object, 1, &model, 1, reaches, 1600);
    EXPECT_FLOAT_EQ(fade.objects.at({&object, 1}).raw[0], 1.0f);

    inside = false;
    // Key 2 on the same object is a separate entry with its own raw weight, starting from 0.
    EXPECT_FLOAT_EQ(fade.weights(&object, 2, &model, 1, reaches, 0)[0], 0.0f);
    inside = true;
    // After 250 ms the raw weight is 0.5, and the smoothstep of 0.5 is 0.5.
    EXPECT_FLOAT_EQ(fade.weights(&object, 2, &model, 1, reaches, 250)[0], 0.5f);
}

TEST(LightFadeTest, RestartsAfterAGapABackwardClockOrAnotherModel) {
    LightFade fade;
    int model = 0, other = 0, object = 0;
    bool inside = false;
    const auto reaches = [&](std::size_t) { return inside; };
    fade.weights(&object, 0, &model, 1, reaches, 5000);
    inside = true;
    EXPECT_EQ(fade.weights(&object, 0, &model, 1, reaches, 5251)[0], 1.0f);  // 251 ms: hard value
    inside = false;
    EXPECT_EQ(fade.weights(&object, 0, &model, 1, reaches, 5200)[0], 0.0f);  // clock went back
    inside = true;
    EXPECT_EQ(fade.weights(&object, 0, &other, 1, reaches, 5210)[0], 1.0f);  // lights of another model
    // Asking for two lights returns two weights.
    EXPECT_EQ(fade.weights(&object, 0, &other, 2, reaches, 5220).size(), 2u);
}

TEST(LightFadeTest, PurgeRemovesStaleEntriesOnlyAfterASecond) {
    LightFade fade;
    int model = 0, a = 0, b = 0;
    const auto reaches = [](std::size_t) { return true; };
    fade.weights(&a, 0, &model, 1, reaches, 2000);  // purges (more than 1000 after 0)
    EXPECT_EQ(fade.lastPurge, 2000u);
    fade.weights(&b, 0, &model, 1, reaches, 2900);
    EXPECT_EQ(fade.objects.size(), 2u);  // a is stale but no purge is due
    fade.weights(&b, 0, &model, 1, reaches, 3001);
    // Now 1001 ms after the last purge, a (last used at 2000) is dropped and b (used at 3001) is
    // kept.
    EXPECT_EQ(fade.objects.size(), 1u);
    EXPECT_EQ(fade.lastPurge, 3001u);
    EXPECT_EQ(fade.objects.count({&b, 0}), 1u);
}

// A lit root of radius 10 at (0, 0, 100), lit by lights placed around it.
struct LitScene {
    std::shared_ptr<formats::ThreeDoModel> model;
    game::SceneNodeTree tree;
    SceneRasterList list;

    // objectLighting is set on the tree's node after the tree is built from the model. Assigning
    // the tree replaces its nodes, so setting the flag earlier would be lost.
    LitScene(std::vector<formats::Light> lights, PipelineSettings settings, std::uint32_t childFlags = 0)
        : list(plainView(), settings) {
        NodeGeometry root = frontTriangleNode("Root", {0, 0, 100});
        root.radius = 10.0f;
        // Normals toward -z give a negative product with lights pointing along +z, so lit corners
        // gain colour.
        for (auto& v : root.vertices) v.normal = {0, 0, -1};
        NodeGeometry child = frontTriangleNode("Child", {});
        child.parent = 0;
        child.flags = childFlags;
        model = buildModel({root, child}, std::move(lights));
        tree = game::SceneNodeTree(model);
        tree.nodes[0].objectLighting = true;
    }
};

// An opaque black base colour makes any gain from lighting show directly, as the 0x7F values these
// tests expect.
PipelineSettings litSettings() {
    PipelineSettings settings = plainSettings();
    settings.vertexLighting = 1;
    settings.baseColour = 0xFF000000;
    return settings;
}

TEST(VertexLightingTest, ALightWhoseBoxTouchesTheObjectReachesIt) {
    const struct {
        float x;
        bool reaches;
    } cases[] = {{10.0f, true}, {10.001f, false}, {-10.0f, true}};
    for (const auto& c : cases) {
        LitScene scene({pointLight({c.x, 0, 100}, {0, 0, 1}, 0.5f)}, litSettings());
        scene.list.submitScene(scene.tree, 0, pagesSource({1}), -1);
        EXPECT_EQ(scene.list.stats.rootsLit, 1u);
        EXPECT_EQ(scene.list.stats.lightPasses, c.reaches ? 2u : 0u) << c.x;
        ASSERT_FALSE(scene.list.triangles.empty());
        EXPECT_EQ(filed(scene.list, 0).corners[0].colour, c.reaches ? 0xFF7F7F7Fu : 0xFF000000u) << c.x;
    }
}

TEST(VertexLightingTest, LightingNeedsTheSettingAndTheRootsFlag) {
    LitScene off({pointLight({0, 0, 100}, {0, 0, 1}, 0.5f)}, plainSettings());
    off.list.submitScene(off.tree, 0, pagesSource({1}), -1);
    EXPECT_EQ(off.list.stats.rootsLit, 0u);
    LitScene unflagged({pointLight({0, 0, 100}, {0, 0, 1}, 0.5f)}, litSettings());
    unflagged.tree.nodes[0].objectLighting = false;
    unflagged.list.submitScene(unflagged.tree, 0, pagesSource({1}), -1);
    EXPECT_EQ(unflagged.list.stats.rootsLit, 0u);
}

TEST(VertexLightingTest, FadedLightsScaleTheIntensity) {
    LightFade fade;
    PipelineSettings settings = litSettings();
    settings.lightFade = &fade;
    settings.fadeTime = 10000;
    LitScene first({pointLight({0, 0, 100}, {0, 0, 1}, 0.5f)}, settings);
    // A first sight is a hard start at full weight.
    first.list.submitScene(first.tree, 0, pagesSource({1}), -1);
    // Full weight gives the same 127 per channel as an unfaded light of intensity 0.5.
    EXPECT_EQ(filed(first.list, 0).corners[0].colour, 0xFF7F7F7Fu);
    ASSERT_EQ(fade.objects.size(), 1u);
    EXPECT_EQ(fade.objects.begin()->first.second, 0);  // scene roots are keyed by their node
}

TEST(VertexLightingTest, EnhancedLightingHandsOutLightSets) {
    PipelineSettings settings = litSettings();
    settings.enhancedLighting = 1;
    // The child animates its colour: it keeps no per-pixel data.
    LitScene scene({pointLight({0, 0, 100}, {0, 0, 1}, 0.5f), pointLight({500, 0, 100}, {0, 0, 1}, 0.5f),
                    pointLight({0, 5, 100}, {0, 0, 1}, 0.25f)},
                   settings, 0x08000000);
    scene.list.submitScene(scene.tree, 0, pagesSource({1}), -1);
    ASSERT_EQ(scene.list.lightSets.size(), 1u);
    EXPECT_EQ(scene.list.lightSets[0].first, 0u);
    EXPECT_EQ(scene.list.lightSets[0].count, 2u);
    EXPECT_EQ(scene.list.lights[1].intensity, 0.25f);
    ASSERT_EQ(scene.list.triangles.size(), 2u);
    const auto root = filed(scene.list, 0).corners[0];
    EXPECT_EQ(root.lightSet, 0);
    EXPECT_EQ(root.baseColour, 0xFF000000u);  // the colour before vertex lighting
    EXPECT_FLOAT_EQ(root.normalZ, -1.0f);
    // The child's animated-colour flag keeps it out of any light set.
    EXPECT_EQ(filed(scene.list, 1).corners[0].lightSet, -1);

    LitScene dark({pointLight({500, 0, 100}, {0, 0, 1}, 0.5f)}, settings);
    dark.list.submitScene(dark.tree, 0, pagesSource({1}), -1);
    // With no light reaching the root, no set is made and the root's corners carry -1.
    EXPECT_TRUE(dark.list.lightSets.empty());
    EXPECT_EQ(filed(dark.list, 0).corners[0].lightSet, -1);
}

TEST(VertexLightingTest, InstancesUseTheirLightsModelAndFadeKey) {
    LightFade fade;
    PipelineSettings settings = litSettings();
    settings.lightFade = &fade;
    LitScene scene({}, settings);
    const auto lights = buildModel({frontTriangleNode("L", {})}, {pointLight({0, 0, 100}, {0, 0, 1}, 0.5f)});
    SceneRasterList::ObjectInstance instance;
    instance.tree = &scene.tree;
    instance.rootNode = 0;
    instance.position = {0, 0, 100};
    instance.lit = 1;
    instance.lightsModel = lights.get();
    instance.fadeKey = 5;
    ASSERT_TRUE(scene.list.submitInstance(instance, pagesSource({1})));
    EXPECT_EQ(scene.list.stats.lightPasses, 2u);
    ASSERT_EQ(fade.objects.size(), 1u);
    // The instance's fade key 5 is stored under the key -7, whereas scene roots are keyed by their
    // node index.
    EXPECT_EQ(fade.objects.begin()->first.second, -7);
    instance.fadeKey = 0x80000000u;  // negative: not faded
    ASSERT_TRUE(scene.list.submitInstance(instance, pagesSource({1})));
    // The negative key adds no fade entry, but the light still reaches the instance and adds two
    // more passes.
    EXPECT_EQ(fade.objects.size(), 1u);
    EXPECT_EQ(scene.list.stats.lightPasses, 4u);
}

}  // namespace
}  // namespace velmora::render
