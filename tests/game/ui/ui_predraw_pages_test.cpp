/*
 * Exercises the page routines: scenario text sections, object entries drawn by type, the use-on
 * selection quad, the vitals and stat panels, the map overlay and the marker name parser. The
 * PageHooks fixture puts the element at 40,40, 400 by 300, on layer 7 over a 640 by 480 output, so
 * queued coordinates equal layout ones. It stubs screen and value text as "T<n>" and "V<n>" and
 * records which screen lines are asked for. Tests run routines through runPreDrawHook or by direct
 * call. They then compare the logged text runs and the commands read back in list order with their
 * layers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "game/ui/text_surface.h"
#include "game/ui/ui_predraw_routines.h"
#include "game/ui/ui_tables.h"
#include "tests/game/ui/text_test_fonts.h"

namespace velmora::game::ui {
namespace {

class PageHooks : public ::testing::Test {
protected:
    FontSet fonts = testing::makeTestFonts({{'J', 20}, {'C', 16}});
    TextSurface surface;
    std::vector<TextCall> calls;
    render::Ui2dList list;
    UiDrawEnv env;
    UiHookState state;
    UiElementView view;
    // Screen line numbers in the order a routine asks for them; the vitals test checks that order.
    std::vector<int> linesAsked;

    void SetUp() override {
        surface.width = 640;
        surface.height = 480;
        surface.pixels.assign(640 * 480, 0u);
        env.text.fonts = &fonts;
        env.text.width = 640;
        env.text.height = 480;
        env.text.surface = &surface;
        env.text.calls = &calls;
        env.target = &list;
        // Fade 200 shows up as alpha. Half of it, 0x64, appears in the gauge and cone colours; all
        // of it, 0xC8, appears in the map marker.
        env.fade = 200;
        view.x = 40;
        view.y = 40;
        view.width = 400;
        view.height = 300;
        view.red = 10;
        view.green = 20;
        view.blue = 30;
        view.layer = 7;
        view.fontKey = 'C';
        state.screenText = [this](int line) {
            linesAsked.push_back(line);
            return "T" + std::to_string(line);
        };
        state.valueText = [](int n) { return "V" + std::to_string(n); };
    }

    template <typename T>
    std::vector<std::pair<int, T>> queued() const {
        std::vector<std::pair<int, T>> out;
        for (const auto& node : list.ordered()) {
            if (const auto* c = std::get_if<T>(&node.get().command)) out.emplace_back(node.get().layer, *c);
        }
        return out;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const TextCall& call : calls) out.push_back(call.text);
        return out;
    }
    bool shown(const std::string& text) const {
        const std::vector<std::string> all = texts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
};

// Id 0 is not a hook either.
TEST_F(PageHooks, UnknownIdsAreNotHandled) {
    EXPECT_FALSE(runPreDrawHook(0x12345678, view, {}, env, state));
    EXPECT_FALSE(runPreDrawHook(0, view, {}, env, state));
    EXPECT_TRUE(list.nodes.empty());
}

// scenarioText holds bracketed sections, and sectionIndex 1 picks the second. No run, whole or by
// section, yields "Brass key" as a text of its own. An elementValue of -1 draws nothing even when
// drawScenarTextElement is called directly.
TEST_F(PageHooks, ScenarioTextWholeOrOneSection) {
    state.scenarioText = "[Brass key][Opens the gate]";
    view.elementValue = 3;
    ASSERT_TRUE(runPreDrawHook(kHookScenarText, view, {}, env, state));
    view.sectionIndex = 1;
    ASSERT_TRUE(runPreDrawHook(kHookScenarText, view, {}, env, state));
    EXPECT_TRUE(shown("Opens the gate")) << ::testing::PrintToString(texts());
    EXPECT_FALSE(shown("Brass key"));
    calls.clear();
    view.elementValue = -1;
    drawScenarTextElement(view, {}, env, state);
    EXPECT_TRUE(calls.empty());
}

TEST_F(PageHooks, ObjectsShownByTheirType) {
    struct Case {
        const char* name;
        int type;
        std::int32_t value;
        std::size_t blits, layers;
        bool text;
    };
    const Case cases[] = {
        {"picture and text", 5, 4, 1, 0, true},  {"text alone", 4, 4, 0, 0, true},
        {"model and text", 2, 4, 0, 1, true},    {"other types draw nothing", 3, 4, 0, 0, false},
        {"no object", 5, -1, 0, 0, false},
    };
    // A one-node model in slot 256. objectSceneIndex maps any object to 0 and sceneView adds 256,
    // so the model case finds it.
    UiScenes scenes;
    auto model = std::make_shared<formats::ThreeDoModel>();
    model->nodes.resize(1);
    model->topNode = 0;
    scenes.load(256, model);
    state.scenarioText = "Lamp";
    state.pictureId = 1030;
    state.pictureWidth = 64;
    state.pictureHeight = 32;
    state.objectSceneIndex = [](int) { return 0; };
    state.sceneView = [&scenes](int n) { return scenes.view(256 + n); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        calls.clear();
        // elementType captures the case by reference and is reassigned on each pass, so every case
        // sees its own type.
        state.elementType = [&c](int) { return c.type; };
        view.elementValue = c.value;
        ASSERT_TRUE(runPreDrawHook(kHookByType, view, {}, env, state));
        const auto blits = queued<render::Ui2dBlit>();
        std::size_t pictures = 0;
        for (const auto& [layer, blit] : blits) {
            // Text runs are queued as blits too, so only blits of picture 1030 are counted.
            if (blit.image != 1030) continue;
            ++pictures;
            // The picture sits one layer below the element and covers it: left 40 is view.x,
            // bottom 340 is 40 + 300, and the source is the 64-wide picture.
            EXPECT_EQ(layer, 6);
            EXPECT_EQ(blit.source.right, 64);
            EXPECT_EQ(blit.target.left, 40);
            EXPECT_EQ(blit.target.bottom, 340);
        }
        EXPECT_EQ(pictures, c.blits);
        EXPECT_EQ(queued<render::Ui2dSceneLayer>().size(), c.layers);
        EXPECT_EQ(shown("Lamp"), c.text);
    }
}

// The quad marks the row whose elementId equals selectedObjectElement, only on kUseOnPageClass and
// only for a value other than -1. With combineSwitch 1 it instead marks any row whose value is in
// combineObjects, whatever its element.
TEST_F(PageHooks, SelectedEntryQuadOnlyOnTheUseOnPage) {
    struct Case {
        const char* name;
        std::uint32_t page;
        std::uint8_t combine;
        std::int32_t value;
        std::uint32_t element;
        bool quad;
    };
    const Case cases[] = {
        {"the selected row", kUseOnPageClass, 0, 5, 0x4DE440, true},
        {"another row", kUseOnPageClass, 0, 5, 0x4DE488, false},
        {"another page", 0x4DE000, 0, 5, 0x4DE440, false},
        {"an empty row", kUseOnPageClass, 0, -1, 0x4DE440, false},
        {"combining: one of the pair", kUseOnPageClass, 1, 9, 0x4DE488, true},
        {"combining: not in the pair", kUseOnPageClass, 1, 5, 0x4DE440, false},
    };
    state.selectedObjectElement = 0x4DE440;
    // Value 9 is in the pair; value 5 is not.
    state.combineObjects = {9, 12, -1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        state.pageClassId = c.page;
        state.combineSwitch = c.combine;
        view.elementValue = c.value;
        view.elementId = c.element;
        ASSERT_TRUE(runPreDrawHook(kHookSelectedEntryQuad, view, {}, env, state));
        EXPECT_EQ(queued<render::Ui2dQuad>().size(), c.quad ? 1u : 0u);
    }
}

TEST_F(PageHooks, VitalsMoodWordAndGauges) {
    struct Case {
        int mood;
        int line;
    };
    // Words 36 to 40 cover -40 to 204; outside, the fallback line 27.
    const Case cases[] = {{-41, 27}, {-40, 36}, {0, 36}, {40, 36}, {41, 37}, {204, 40}, {205, 27}, {100000, 27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mood);
        list.clear();
        linesAsked.clear();
        // Stat 19 carries the mood; every other stat reads 50.
        state.characterStat = [&c](int stat) { return stat == 19 ? c.mood : 50; };
        ASSERT_TRUE(runPreDrawHook(kHookVitalsPanel, view, {}, env, state));
        // The labels, then the mood word asked right after label 27.
        const std::vector<int> expected = {25, 26, 27, c.line, 28, 29, 30, 31};
        EXPECT_EQ(linesAsked, expected);
        // Six gauges of two quads each on layer 6, the bar ending at x + 50 scaled.
        const auto quads = queued<render::Ui2dQuad>();
        ASSERT_EQ(quads.size(), 12u);
        for (const auto& [layer, quad] : quads) EXPECT_EQ(layer, 6);
        // The gauges start at the element's horizontal middle, (40 + 440) / 2 = 240, so the first
        // bar's x0 is 240 + 50 - 1 = 289.
        const int mid = (40 + 440) / 2;
        EXPECT_EQ(quads[0].second.x0, mid + 50 - 1);
        // Alpha 0x64 is half the fade of 200; 0x0A, 0x14 and 0x1E are the view's 10, 20 and 30.
        EXPECT_EQ(quads[0].second.color0, 0x640A141Eu);
        EXPECT_EQ(quads[0].second.color2, 0u);
        // The two quads of a gauge differ in flags, 12 then 4.
        EXPECT_EQ(quads[0].second.flags, 12u);
        EXPECT_EQ(quads[1].second.flags, 4u);
        // Four lines per gauge, 24 for six.
        EXPECT_EQ(queued<render::Ui2dLine>().size(), 24u);
    }
}

// A 1 << 20 wide output scales x by 1048576 / 640 = 1638.4, so an int-max value overflows int
// unless the routine clamps. With no text surface the test checks only the quads and the font key.
TEST_F(PageHooks, GaugeOfAHugeValueStaysInRange) {
    TextRenderParams params;
    params.fontKey = 'X';
    env.text.surface = nullptr;
    env.text.width = 1 << 20;
    drawStatValueGauge(100, 100, 0x64FFFFFF, 2147483647, 20, params, env);
    // drawStatValueGauge writes 'C' into the caller's params, replacing 'X'.
    EXPECT_EQ(params.fontKey, 'C');
    const auto quads = queued<render::Ui2dQuad>();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].second.x2, 2147483647);  // clamped, not wrapped
}

// characterStat returns stat * 10, and the panel draws one stat as its bare number, 80. The labels
// are white at the element's left edge. The value text V6 takes the first kElementDisplay entry's
// colour.
TEST_F(PageHooks, StatPanelLabelsWhiteValuesInTheFirstElementColour) {
    state.characterStat = [](int stat) { return stat * 10; };
    ASSERT_TRUE(runPreDrawHook(kHookStatPanel, view, {}, env, state));
    for (const char* text : {"T15", "V6", "T16", "80", "V0", "V13", "V9", "V12", "V11"}) {
        EXPECT_TRUE(shown(text)) << text << " " << ::testing::PrintToString(texts());
    }
    const ElementDisplay& first = kElementDisplay.front();
    for (const TextCall& call : calls) {
        if (call.text == "V6") {
            EXPECT_EQ(call.red, first.red);
            EXPECT_EQ(call.green, first.green);
            EXPECT_EQ(call.blue, first.blue);
        }
        if (call.text == "T15") {
            EXPECT_EQ(call.red, 255);
            EXPECT_EQ(call.x, 40);
        }
    }
}

// markerPlaceName matches the district name ignoring case and returns what follows it. The cases
// fit this rule: skip two characters after the name, then any leading spaces, and keep at most 32
// characters. The skip never runs past the end, so short tails give an empty name. A marker of
// another district, a marker shorter than the name, or an empty one gives no value.
TEST(MarkerPlaceName, TheRestAfterTheDistrictNeverPastTheEnd) {
    struct Case {
        const char* marker;
        const char* place;  // null: not of the district
    };
    const Case cases[] = {
        {"ANEKBAH - Bookstore Sector 9", "Bookstore Sector 9"},
        {"anekbah, Hide Out", "Hide Out"},  // compared upper-cased, shown as written
        {"ANEKBAH", ""},
        {"ANEKBAH ", ""},
        {"ANEKBAH -", ""},
        {"ANEKBAHxy", ""},
        {"ANEKBAH - ", ""},
        {"ANEKBAH:xyz", "yz"},
        {"QALISAR - Dock", nullptr},
        {"ANEK", nullptr},
        {"", nullptr},
        {"ANEKBAH - 0123456789012345678901234567890123456789", "01234567890123456789012345678901"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        const std::optional<std::string> place = markerPlaceName(c.marker, "ANEKBAH");
        ASSERT_EQ(place.has_value(), c.place != nullptr);
        if (place) EXPECT_EQ(*place, c.place);
    }
}

TEST_F(PageHooks, MapShowsThePlayerAndTheDistrictsMarkers) {
    view.x = 0;
    view.y = 0;
    view.width = 640;
    view.height = 480;
    view.elementValue = 0;  // ANEKBAH
    const MapZone& zone = kMapZones[0];
    // The player stands at the zone's centre facing heading 90, so the cone's tip lands in the
    // middle of the 640 by 480 element.
    state.playerPosition = [&zone](float& x, float& z, float& heading) {
        x = zone.xOrigin + zone.xExtent / 2;
        z = zone.zOrigin + zone.zExtent / 2;
        heading = 90.0f;
        return true;
    };
    const std::vector<std::string> markers = {"ANEKBAH - Bookstore Sector 9", "QALISAR - Bookstore Sector 9",
                                              "ANEKBAH - Unknown", "ANEKBAH - Placed", "ANEKBAH"};
    state.markerCount = [&markers] { return static_cast<int>(markers.size()); };
    state.markerName = [&markers](int i) { return markers[static_cast<std::size_t>(i)]; };
    // Every known position is the zone origin, so a marker drawn elsewhere took its place from
    // kMapPlaces instead.
    state.markerPosition = [&zone](int i, std::array<float, 3>& p) {
        if (i == 2) return false;
        p = {zone.xOrigin, 0.0f, zone.zOrigin};
        return true;
    };
    ASSERT_TRUE(runPreDrawHook(kHookAreaLocation, view, PagePosition::of(100, 100), env, state));
    const auto triangles = queued<render::Ui2dTriangle>();
    ASSERT_EQ(triangles.size(), 4u);  // the cone, the bookstore, the placed marker, the bare district
    const render::Ui2dTriangle& cone = triangles[0].second;
    EXPECT_EQ(cone.x0, 320);  // the page position is not applied
    EXPECT_EQ(cone.y0, 240);
    EXPECT_EQ(cone.color0, 0x640000FFu);  // blue at half the fade
    EXPECT_EQ(cone.flags, 12u);
    // Heading 90: the sides at 30 and -30 degrees.
    EXPECT_EQ(cone.x1, 320 + 34);
    EXPECT_EQ(cone.x2, 320 + 34);
    EXPECT_EQ(cone.y1, 240 + 19);  // 40 sin 30 falls just short of 20
    EXPECT_EQ(cone.y2, 240 - 19);
    EXPECT_EQ(cone.color1, 0xFFFFFFFFu);
    EXPECT_TRUE(shown("V6"));

    const MapPlace& bookstore = kMapPlaces[0];
    const render::Ui2dTriangle& marker = triangles[1].second;
    // The bookstore marker takes its x from kMapPlaces[0], not from markerPosition, which would
    // give x 0. The tip x2 sits on the place and x0 sits five pixels to its left.
    const int mx = static_cast<int>((bookstore.x - zone.xOrigin) * 640.0f / zone.xExtent);
    EXPECT_EQ(marker.x2, mx);
    EXPECT_EQ(marker.x0, mx - 5);
    // Alpha 0xC8 is the full fade of 200. The marker stays on the element's layer 7, not one
    // below.
    EXPECT_EQ(marker.color0, 0xC8FF0000u);
    EXPECT_EQ(triangles[1].first, 7);
    EXPECT_TRUE(shown("Bookstore Sector 9"));
    EXPECT_EQ(triangles[2].second.x2, 0);  // placed by its position
    // A marker with no position and no table place is neither drawn nor labelled.
    EXPECT_FALSE(shown("Unknown"));

    list.clear();
    view.elementValue = 4;  // no such district
    // Value 4 has no zone and queues nothing at all, cone included.
    drawAreaLocationOverlay(view, {}, env, state);
    EXPECT_TRUE(list.nodes.empty());
}

}  // namespace
}  // namespace velmora::game::ui
