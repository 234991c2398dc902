/*
 * Tests of the UI draw pass, recorded into a render::Ui2dList that keeps each command with its
 * layer. The helpers flatten that list in insertion order or filter it to one command type, and
 * makeEnv sets the output size, the target list and the screen image. The tests check the tiled
 * page background and the flags that change it, and the element pass over a page's widgets: hidden
 * entries, the highlighted source, page offsets and clipping, slides, outgoing pages, pre-draw
 * hooks and element counts. Further tests cover the clipped-quad source choice, dimming and the
 * cloud overlay hook, and the queue order of a key's piece, label and frame.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "game/ui/text_surface.h"
#include "game/ui/ui_draw.h"
#include "tests/game/ui/text_test_fonts.h"
#include "tests/game/ui/ui_test_tables.h"

namespace velmora::game::ui {
namespace {

using Rect = std::array<std::int32_t, 4>;

// Returns the rectangle as left, top, right, bottom so whole rectangles compare in one EXPECT_EQ.
Rect rect(const render::Ui2dRect& r) { return {r.left, r.top, r.right, r.bottom}; }

struct Queued {
    int layer = 0;
    render::Ui2dCommand command;
};

// Uses insertion order, the order in which draw calls queued their commands, not the list's draw
// order.
std::vector<Queued> queued(const render::Ui2dList& list) {
    std::vector<Queued> out;
    for (const auto& node : list.insertionOrder()) out.push_back({node.get().layer, node.get().command});
    return out;
}

// Keeps each matching command's layer beside it, so tests can check layers as well as contents.
template <typename T>
std::vector<std::pair<int, T>> only(const render::Ui2dList& list) {
    std::vector<std::pair<int, T>> out;
    for (const Queued& q : queued(list)) {
        if (const T* c = std::get_if<T>(&q.command)) out.emplace_back(q.layer, *c);
    }
    return out;
}

// Blits from the screen bitmap carry the image number passed here, which is why the tests expect
// image 7 by default. The width and height set the output scale: at 1280 x 960, targets land at
// twice their 640 x 480 coordinates.
UiDrawEnv makeEnv(render::Ui2dList& list, int width = 640, int height = 480, int image = 7) {
    UiDrawEnv env;
    env.text.width = width;
    env.text.height = height;
    env.target = &list;
    env.screenImage = image;
    return env;
}

TEST(DrawPageBackground, TilesOfTheLastStripMapAtTheirExactPlaces) {
    // The dial lock's page shows the bitmap's last strip (tiles 70 to 79) on every row: the
    // rows above the last copy the strip's 32 lines into 64-high tiles, the last row is 32
    // virtual pixels high.
    struct Size {
        int width, height;
        int column, row, lastRow;  // tile width, row height, height of the last row
    };
    // The sizes scale 640 x 480 by 1, 1.25 and 1.6, with tile sides rounded down. At 1024 x 768,
    // 64 becomes 102.4, giving 102, and 32 becomes 51.2, giving 51, so ten columns end at 1020,
    // not 1024.
    for (const Size s : {Size{640, 480, 64, 64, 32}, Size{800, 600, 80, 80, 40}, Size{1024, 768, 102, 102, 51}}) {
        System ui;
        const int dialLock = 42;
        // The expectations below hold only if this table row uses map 3.
        ASSERT_EQ(kClassDisplay[dialLock].tileMap, 3);
        // Only kSecondWordBit is set, with no background, whole-bitmap or dim flag, so the full
        // tiled path with its black quad runs.
        ui.classes[dialLock].renderFlags = kSecondWordBit;
        render::Ui2dList list;
        UiDrawEnv env = makeEnv(list, s.width, s.height, 9);
        drawPageBackground(ui, dialLock, env);

        const auto commands = queued(list);
        // 81 commands: one black quad, then 10 columns by 8 rows of tiles.
        ASSERT_EQ(commands.size(), 81u) << s.width;
        const auto* black = std::get_if<render::Ui2dQuad>(&commands[0].command);
        ASSERT_NE(black, nullptr);
        EXPECT_EQ(commands[0].layer, 0);
        EXPECT_EQ(std::tie(black->color0, black->flags, black->x2, black->y2),
                  std::make_tuple(0u, 0u, s.width, s.height));
        // Tiles run row by row, ten per row; index i + 1 skips the black quad.
        for (int i = 0; i < 80; ++i) {
            const int c = i % 10;
            const int r = i / 10;
            const auto* blit = std::get_if<render::Ui2dBlit>(&commands[static_cast<std::size_t>(i) + 1].command);
            ASSERT_NE(blit, nullptr) << i;
            EXPECT_EQ(commands[static_cast<std::size_t>(i) + 1].layer, 3);
            EXPECT_EQ(blit->image, 9);
            const int top = r * s.row;
            const Rect target{c * s.column, top, c * s.column + s.column, r == 7 ? top + s.lastRow : top + s.row};
            EXPECT_EQ(rect(blit->target), target) << s.width << " tile " << i;
            // Every source comes from the strip at y 448 to 480, whatever the row, while the
            // target row height still scales.
            EXPECT_EQ(rect(blit->source), (Rect{c * 64, 448, c * 64 + 64, 480})) << s.width << " tile " << i;
        }
    }
}

TEST(DrawPageBackground, IdentityTilesAndTheCasesThatDrawNoTiles) {
    System ui;
    const int shop = 37;  // map 1: the bitmap as it is
    ui.classes[shop].renderFlags = kSecondWordBit;
    render::Ui2dList list;
    UiDrawEnv env = makeEnv(list);
    drawPageBackground(ui, shop, env);
    const auto blits = only<render::Ui2dBlit>(list);
    ASSERT_EQ(blits.size(), 80u);
    // Tile 63 is row 6, column 3, so its source is 192, 384, 256, 448. Tile 73 in the last row is
    // only 32 high, and at 640 x 480 its target equals its source.
    EXPECT_EQ(rect(blits[63].second.source), (Rect{192, 384, 256, 448}));
    EXPECT_EQ(rect(blits[73].second.source), (Rect{192, 448, 256, 480}));
    EXPECT_EQ(rect(blits[73].second.target), (Rect{192, 448, 256, 480}));

    struct Case {
        const char* name;
        std::uint32_t renderFlags;
        int image;
        std::size_t commands;
    };
    for (const Case c : {Case{"no background flag", kRenderNoBackground, 7, 0},
                         Case{"no screen bitmap", 0, 0, 0},
                         Case{"whole bitmap: black quad and one blit", kRenderWholeBitmap, 7, 2},
                         Case{"dimmed page: tiles without the black quad", kRenderDimmed, 7, 80}}) {
        // Each case keeps kSecondWordBit and adds one flag, reusing the same page.
        ui.classes[shop].renderFlags = kSecondWordBit | c.renderFlags;
        render::Ui2dList l;
        UiDrawEnv e = makeEnv(l, 640, 480, c.image);
        drawPageBackground(ui, shop, e);
        EXPECT_EQ(queued(l).size(), c.commands) << c.name;
    }
}

// A page of one list of three bitmap pieces, the middle one hidden; no background.
struct ElementPass : ::testing::Test {
    test::TestTables t;
    int list = 0;

    // Each element row sets x 100 + 100 i, y 50, a 40 x 20 size, colour 10, 20, 30 and layer 6.
    // The lit source is at 300 + i, y 10, and the normal source at 300 + i, y 40. The
    // coloured-quad test below reads these back as 0x140A141E.
    ElementPass() {
        for (int i = 0; i < 3; ++i) {
            const int e = t.element();
            t.elementDefs[static_cast<std::size_t>(e)].styleFlags = kSecondWordBit | kStyleBitmapPiece;
            t.elementDisplay[static_cast<std::size_t>(e)] = {
                static_cast<std::int16_t>(100 + 100 * i), 50, 40, 20, 10, 20, 30, 6, 0, nullptr, 0xFF, 0,
                static_cast<std::int16_t>(300 + i), 10, static_cast<std::int16_t>(300 + i), 40};
        }
        t.elementDefs[1].styleFlags |= kStyleHidden;
        list = t.widget({0, 1, 2});
        t.page(-1, {list}, 0);
        // With no background, the only blits queued are the element pieces.
        t.classDefs[0].renderFlags = kSecondWordBit | kRenderNoBackground;
    }
};

TEST_F(ElementPass, SelectedEntryTakesTheHighlightedPointHiddenEntriesAreNotDrawn) {
    System ui(t.set());
    Instance instance;
    instance.currentClass = 0;
    for (const int selected : {0, 2}) {
        ui.widgets[0].selectedPosition = selected;
        render::Ui2dList list;
        UiDrawEnv env = makeEnv(list, 1280, 960);
        drawInstance(ui, instance, env);
        const auto blits = only<render::Ui2dBlit>(list);
        ASSERT_EQ(blits.size(), 2u) << "the hidden element is not drawn";
        for (std::size_t n = 0; n < 2; ++n) {
            // Blit n belongs to element 0 or 2, because hidden element 1 queues nothing.
            const int e = n == 0 ? 0 : 2;
            const bool lit = e == selected;
            EXPECT_EQ(blits[n].first, 6);
            EXPECT_EQ(blits[n].second.image, 7);
            // Targets are scaled two times; sources are not, so the source rows stay at y 10 or 40
            // with height 20.
            EXPECT_EQ(rect(blits[n].second.target), (Rect{2 * (100 + 100 * e), 100, 2 * (140 + 100 * e), 140}));
            EXPECT_EQ(rect(blits[n].second.source), (Rect{300 + e, lit ? 10 : 40, 340 + e, lit ? 30 : 60}))
                << "selected " << selected << " element " << e;
            // The pass writes the focus bits back into the system: 0x3 on the selected entry,
            // cleared on the others.
            EXPECT_EQ(ui.elements[static_cast<std::size_t>(e)].stateFlags, kFirstWordBit | (lit ? 0x3u : 0u));
        }
        EXPECT_EQ(env.focusedElement, selected);
    }
}

TEST(DrawClippedQuad, SourcePointByStyleStateAndFocusFlag) {
    struct Case {
        std::uint32_t style;
        std::uint32_t state;  // low bits: 1 focused, 2 selected
        int focusFlag;
        bool highlighted;
    };
    // Style 0x2 lights a selected entry only when it is not also focused, unless the focus flag is
    // set, as the last four cases show.
    const Case cases[] = {
        {0, 0, 0, false}, {0, 2, 0, true},  {0, 1, 1, false},   // plain: selected decides
        {0x8, 0, 0, true},                                       // always highlighted
        {0x4, 2, 0, false}, {0x4, 0, 1, true},                   // the focus flag decides
        {0x2, 2, 0, true},  {0x2, 3, 0, false}, {0x2, 3, 1, true}, {0x2, 1, 1, false},
    };
    for (const Case& c : cases) {
        UiElementView view;
        view.x = 10, view.y = 10, view.width = 8, view.height = 8;
        // The lit and normal sources differ only in x, so checking source.left tells which one was
        // taken.
        view.highlightedSourceX = 100, view.normalSourceX = 200;
        view.styleFlags = kSecondWordBit | kStyleBitmapPiece | c.style;
        view.stateFlags = kFirstWordBit | c.state;
        render::Ui2dList list;
        UiDrawEnv env = makeEnv(list);
        env.text.focusFlag = c.focusFlag;
        drawClippedQuad(view, {}, env);
        const auto blits = only<render::Ui2dBlit>(list);
        ASSERT_EQ(blits.size(), 1u);
        EXPECT_EQ(blits[0].second.source.left, c.highlighted ? 100 : 200)
            << "style " << c.style << " state " << c.state << " focus flag " << c.focusFlag;
    }
}

TEST_F(ElementPass, PageOffsetMovesAndClipsTheElements) {
    System ui(t.set());
    ui.classes[0].pageX = -120;  // element 0 (x 100, 40 wide) half off the left edge
    ui.classes[0].pageY = 30;
    Instance instance;
    instance.currentClass = 0;
    render::Ui2dList list;
    UiDrawEnv env = makeEnv(list);
    drawInstance(ui, instance, env);
    const auto blits = only<render::Ui2dBlit>(list);
    ASSERT_EQ(blits.size(), 2u);
    // Element 0 moves to x -20 and y 80. Its left 20 pixels are cut off, so the target starts at 0
    // and the source starts 20 pixels in, at 320.
    EXPECT_EQ(rect(blits[0].second.target), (Rect{0, 80, 20, 100}));
    EXPECT_EQ(rect(blits[0].second.source), (Rect{320, 10, 340, 30})) << "the visible part of the source";
    // Element 2 at x 300 shifts to 180, fully on screen.
    EXPECT_EQ(rect(blits[1].second.target), (Rect{180, 80, 220, 100}));
}

TEST_F(ElementPass, ThePassStepsTheSlideUnlessItsHostStepsIt) {
    for (const bool stepPages : {true, false}) {
        System ui(t.set());
        // Three frames of 5 add up to 15. When the pass steps pages, that finishes the slide here
        // with the page at x 640 and the running flag cleared.
        ui.startDirectionalSlide(0, 3, 15, 0x40010000);
        Instance instance;
        instance.currentClass = 0;
        for (int frame = 0; frame < 3; ++frame) {
            render::Ui2dList list;
            UiDrawEnv env = makeEnv(list);
            env.stepTime = 5;
            env.stepPages = stepPages;
            drawInstance(ui, instance, env);
        }
        const Class& page = ui.classes[0];
        EXPECT_EQ(page.pageX, stepPages ? 640 : 0) << stepPages;
        EXPECT_EQ(page.tweenElapsed, stepPages ? 15.0f : 0.0f) << stepPages;
        // When the host steps pages, the pass leaves the page untouched and the tween still marked
        // as running.
        EXPECT_EQ((page.renderFlags & kTweenRunning) != 0, !stepPages) << stepPages;
    }
}

TEST_F(ElementPass, OutgoingPageIsQueuedAfterTheIncomingOneWithItsOwnOffset) {
    // A second page on the same list, index 1, with the background flags left on, unlike page 0.
    const int incoming = t.page(-1, {list}, 0);
    t.classDefs[static_cast<std::size_t>(incoming)].renderFlags = kSecondWordBit;
    System ui(t.set());
    ui.classes[0].pageX = -80;
    ui.classes[1].pageX = 200;
    Instance instance;
    instance.keepPreviousPage = 1;
    instance.currentClass = 1;
    instance.previousClass = 0;
    render::Ui2dList list;
    UiDrawEnv env = makeEnv(list);
    drawInstance(ui, instance, env);
    std::vector<Rect> pieces;
    for (const auto& [layer, blit] : only<render::Ui2dBlit>(list)) {
        if (layer == 6) pieces.push_back(rect(blit.target));
    }
    // The incoming page at +200 puts x 100 and 300 at 300 and 500; the outgoing page at -80 puts
    // them at 20 and 220.
    const std::vector<Rect> expected{{300, 50, 340, 70}, {500, 50, 540, 70}, {20, 50, 60, 70}, {220, 50, 260, 70}};
    EXPECT_EQ(pieces, expected) << "the incoming page first, then the outgoing page at its own offset";
    EXPECT_EQ(only<render::Ui2dBlit>(list).size(), 80u + 4u) << "a background for the incoming page only";

    // Keep-previous with the same page: only the widgets, no background.
    instance.previousClass = 1;
    render::Ui2dList again;
    UiDrawEnv env2 = makeEnv(again);
    drawInstance(ui, instance, env2);
    EXPECT_EQ(only<render::Ui2dBlit>(again).size(), 2u);
    EXPECT_TRUE(only<render::Ui2dQuad>(again).empty());
}

TEST_F(ElementPass, PreDrawHooksRunInOrderAndUnknownIdsAreCounted) {
    t.elementDisplay[0].drawHook = 0xA1;
    t.elementDisplay[1].drawHook = 0xA1;  // hidden: never reaches its hook
    t.elementDisplay[2].drawHook = 0xB2;
    const int third = t.element();
    t.elementDisplay[static_cast<std::size_t>(third)].drawHook = 0xA1;
    t.elementDisplay[static_cast<std::size_t>(third)].layer = 6;
    t.elementDefs[static_cast<std::size_t>(third)].styleFlags = kSecondWordBit | kStyleColouredQuad;
    // The count is raised to 4 so the appended element is drawn; hidden element 1 stays inside the
    // count.
    t.widgetDefs[0].elementCount = 4;
    t.widgetElements.push_back(third);
    System ui(t.set());
    Instance instance;
    instance.currentClass = 0;

    // install puts the bound hooks into the environment. Id 0xB2 is left unbound, so each pass
    // counts it as missing once.
    PreDrawHooks hooks;
    std::vector<std::uint32_t> seen;
    hooks.bind(0xA1, [&](UiElementView& view, PagePosition, UiDrawEnv&) {
        seen.push_back(view.elementId);
        view.x = 500;  // the hook's change is what gets drawn
    });
    render::Ui2dList list;
    UiDrawEnv env = makeEnv(list);
    hooks.install(env);
    drawInstance(ui, instance, env);
    drawInstance(ui, instance, env);

    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x3000, 0x3003, 0x3000, 0x3003}));
    // Two passes give a count of 2, one per pass.
    EXPECT_EQ(env.missingHookCounts.at("preDraw 0x000000b2"), 2);
    EXPECT_EQ(env.missingHookCounts.size(), 1u);
    const auto quads = only<render::Ui2dQuad>(list);
    // One quad per pass from the appended element; the bitmap pieces queue blits, not quads.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].first, 4) << "coloured quads lie two layers below the element";
    EXPECT_EQ(quads[0].second.x0, 500);
    EXPECT_EQ(quads[0].second.color0, 0xC8000000u) << "alpha 200 for style 0x10";
}

TEST(DrawInstance, DimmingLayerAndTheCloudOverlayHook) {
    test::TestTables t;
    // Twelve pages, so that index 11 exists in the test tables.
    for (int i = 0; i < 12; ++i) t.page(-1, {}, 0);
    const int startPage = 11;  // a page whose display row names the cloud background
    ASSERT_EQ(kClassDisplay[startPage].backgroundRoutine, kCloudBackgroundRoutine);
    t.classDefs[startPage].renderFlags = kSecondWordBit | kRenderDimQuad | kRenderDimmed | kRenderNoBackground;
    System ui(t.set());
    for (const int slot : {31, 5}) {
        Instance instance;
        instance.slotCode = slot;
        instance.currentClass = startPage;
        render::Ui2dList list;
        UiDrawEnv env = makeEnv(list);
        drawInstance(ui, instance, env);
        const auto quads = only<render::Ui2dQuad>(list);
        ASSERT_EQ(quads.size(), 1u);
        // The dim quad's layer depends on the instance's slot code: 12 for slot 31 and 2 for slot
        // 5. Its alpha is 0x64, which is 100.
        EXPECT_EQ(quads[0].first, slot == 31 ? 12 : 2);
        EXPECT_EQ(quads[0].second.color0, 0x64000000u);
        EXPECT_EQ(env.dimmed, 1);
        EXPECT_EQ(env.missingHookCounts.at("DrawCloudOverlayHook"), 1);

        int clouds = 0;
        // The environment reuses the same list, since this part checks only the hook call and the
        // missing-hook counts.
        UiDrawEnv withHook = makeEnv(list);
        withHook.cloudOverlayHook = [&] { ++clouds; };
        drawInstance(ui, instance, withHook);
        EXPECT_EQ(clouds, 1);
        EXPECT_TRUE(withHook.missingHookCounts.empty());
    }
}


// A key of a keypad is a bitmap piece with its label: within the element's layer the label
// is queued after the piece, so that it lies on top and the player reads it, whether the key
// is lit or not; the frame still goes after both.
TEST(DrawUiElement, TheLabelLiesOverTheElementsBitmapPiece) {
    FontSet fonts = testing::makeTestFonts({{'J', 20}});
    TextSurface surface{640, 480, std::vector<std::uint32_t>(640 * 480, 0u)};
    // Both the unlit state and the lit state 0x3 are checked, because style 0x2 picks a different
    // piece in each.
    for (const std::uint32_t state : {0u, 0x3u}) {
        SCOPED_TRACE(state);
        UiElementView key;
        key.x = 40, key.y = 120, key.width = 50, key.height = 40;
        key.red = 120, key.green = 255, key.blue = 140, key.layer = 6;
        key.staticText = "7";
        key.fontKey = 'J';
        key.highlightedSourceX = 580, key.normalSourceX = 40, key.normalSourceY = 120;
        key.styleFlags = kSecondWordBit | kStyleBitmapPiece | 0x2 | kStyleFrame;
        key.stateFlags = kFirstWordBit | state;
        render::Ui2dList list;
        UiDrawEnv env = makeEnv(list);
        env.text.fonts = &fonts;
        env.text.surface = &surface;
        drawUiElement(key, {}, env);
        std::vector<std::size_t> kinds;
        // ordered() gives draw order. Runs of the same command kind are merged, so a label made of
        // several text blits counts as one step.
        for (const auto& node : list.ordered()) {
            EXPECT_EQ(node.get().layer, 6);
            if (kinds.empty() || kinds.back() != node.get().command.index()) kinds.push_back(node.get().command.index());
        }
        // Each kind is the variant's alternative index, taken from a default-built command of that
        // type.
        const std::size_t blit = render::Ui2dCommand(render::Ui2dBlit{}).index();
        const std::size_t text = render::Ui2dCommand(render::Ui2dTextBlit{}).index();
        const std::size_t quad = render::Ui2dCommand(render::Ui2dQuad{}).index();
        EXPECT_EQ(kinds, (std::vector<std::size_t>{blit, text, quad})) << "piece, then label, then frame";
    }
}

TEST_F(ElementPass, ElementCountsPointFeatureAndNoTargetList) {
    struct Case {
        const char* name;
        std::int32_t elementCount;
        std::size_t pieces;
    };
    // The count 9 goes past the three listed entries yet still draws only the two visible ones; a
    // negative count draws nothing.
    for (const Case c : {Case{"count above the list draws the listed ones", 9, 2},
                         Case{"negative count draws none", -1, 0}}) {
        System ui(t.set());
        ui.widgets[0].elementCount = c.elementCount;
        Instance instance;
        instance.currentClass = 0;
        render::Ui2dList list;
        UiDrawEnv env = makeEnv(list);
        drawInstance(ui, instance, env);
        EXPECT_EQ(only<render::Ui2dBlit>(list).size(), c.pieces) << c.name;
    }

    // The point-toward-target feature is counted and the element still drawn, its quad
    // taking its alpha from its green component; without a target list nothing is queued
    // but the focus bits still move.
    t.elementDefs[0].styleFlags = kSecondWordBit | kStylePointTowardTarget | kStyleColouredQuad;
    t.elementDefs[2].styleFlags = kSecondWordBit | kStylePointTowardTarget | kStyleQuadMode1 | kStyleColouredQuad;
    System ui(t.set());
    Instance instance;
    instance.currentClass = 0;
    // The view is reduced to kSecondWordBit, so the quad takes its alpha from green 20, which is
    // 0x14, and its flags are 4.
    UiElementView plain = elementView(ui, 0);
    plain.styleFlags = kSecondWordBit;
    render::Ui2dList list;
    UiDrawEnv env = makeEnv(list);
    drawColoredQuad(plain, {}, env);  // neither 0x10, 0x04000000, 0x20 nor 0x40
    ASSERT_EQ(only<render::Ui2dQuad>(list).size(), 1u);
    EXPECT_EQ(only<render::Ui2dQuad>(list)[0].second.color0, 0x140A141Eu) << "alpha = green 20";
    EXPECT_EQ(only<render::Ui2dQuad>(list)[0].second.flags, 4u);

    render::Ui2dList second;
    UiDrawEnv counted = makeEnv(second);
    drawInstance(ui, instance, counted);
    // Elements 0 and 2 each carry the point-toward-target style, giving one count each per pass.
    EXPECT_EQ(counted.missingHookCounts.at("MovePointTowardTarget"), 2);
    const auto quads = only<render::Ui2dQuad>(second);
    // quads[0] is element 0 and quads[1] is element 2; element 1 is hidden.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[1].second.flags, 1u) << "style 0x20 takes mode 1 before 0x10's alpha";
    EXPECT_EQ(quads[1].second.color0 >> 24, 0u);

    // This environment has no target list, so nothing is queued. Moving the selection to 2 must
    // still shift the focus bits from element 0 to element 2.
    UiDrawEnv blind;
    blind.text.width = 640;
    blind.text.height = 480;
    ui.widgets[0].selectedPosition = 2;
    drawInstance(ui, instance, blind);
    EXPECT_EQ(ui.elements[0].stateFlags, kFirstWordBit);
    EXPECT_EQ(ui.elements[2].stateFlags, kFirstWordBit | 0x3u);
    EXPECT_EQ(blind.focusedElement, 2);
}

}  // namespace
}  // namespace velmora::game::ui
