// One update of an open screen allocates nothing once warm: page switches, handler calls,
// counts of missing handlers and of indices that do not resolve, selection moves and slides.

#include <gtest/gtest.h>

#include <array>

#include "game/ui/ui_system.h"
#include "tests/game/ui/ui_test_tables.h"
#include "tests/support/counting_allocator.h"

namespace velmora::game::ui {
namespace {

TEST(UiStepAllocation, UpdatesAllocateNothingOnceWarm) {
    test::TestTables t;
    const int a = t.element(), b = t.element(0, 1), c = t.element(0, -1, 0x600);
    const int menu = t.widget({a, b, c});
    const int dangling = t.widget({a, 99});
    const int root = t.page(-1, {menu}, 0, 0x500, 0x501, 0x502);
    const int child = t.page(root, {dangling}, 0, 0x510, 0, 0);
    System ui(t.set());
    int calls = 0;
    ui.bind(0x500, [&](Instance&, int) { ++calls;
        return 0;
    });
    ui.bind(0x600, [&](Instance&, int) { ++calls;
        return 1;
    });
    ui.updateHook = [&](Instance&) { ++calls; };

    Instance instance;
    instance.currentClass = root;
    ui.activate(instance);
    instance.focus = 1;
    // Down and up move the selection; validate on row 1 opens the child page, whose list
    // has an entry that does not resolve; cancel returns; validate on row 2 runs a handler.
    const std::array<std::uint32_t, 8> inputs{kInputDown, kInputValidate, kInputDown, kInputCancel,
                                              kInputDown, kInputValidate, kInputUp,   kInputUp};
    auto cycle = [&] {
        for (std::uint32_t input : inputs) {
            instance.input = input;
            ui.updateInstance(instance);
            ui.startDirectionalSlide(instance.currentClass, 3, 15, 0x40010000);
            ui.stepPage(instance.currentClass, 5);
        }
    };
    cycle();
    cycle();
    ASSERT_FALSE(ui.missingHandlerCounts.empty());
    ASSERT_FALSE(ui.badIndexCounts.empty());

    const std::size_t before = testkit::gAllocations.load();
    for (int i = 0; i < 100; ++i) cycle();
    EXPECT_EQ(testkit::gAllocations.load(), before);
    EXPECT_EQ(instance.state, kInstanceActive);
    EXPECT_GT(calls, 100);
    EXPECT_EQ(child, 1);
}

}  // namespace
}  // namespace velmora::game::ui
