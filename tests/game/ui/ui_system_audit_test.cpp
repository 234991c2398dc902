#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "game/ui/ui_records.h"
#include "game/ui/ui_system.h"
#include "game/ui/ui_tables.h"
#include "tests/game/ui/ui_audit.h"
#include "tests/game/ui/ui_audit_run.h"

namespace velmora::game::ui {
namespace {

// The audit's view of the records a System builds: what the screens will really address,
// derived pages included.
class SystemLookup : public audit::UiLookup {
public:
    explicit SystemLookup(const System& system) : system_(system) {}
    int elementCount() const override { return static_cast<int>(system_.elements.size()); }
    int classCount() const override { return static_cast<int>(system_.classes.size()); }
    int elementAt(std::uint32_t id) const override { return system_.elementAt(id); }
    int widgetAt(std::uint32_t id) const override { return system_.widgetAt(id); }
    int classAt(std::uint32_t id) const override { return system_.classAt(id); }

    audit::ElementWords element(int index) const override {
        const Element& e = system_.elements.at(static_cast<std::size_t>(index));
        return {e.id, e.textIndex, e.textRoutine, e.fontKey, e.activationHandler, e.targetClass, e.stateFlags, e.styleFlags, e.thirdFlags};
    }
    audit::WidgetWords widget(int index) const override {
        const Widget& w = system_.widgets.at(static_cast<std::size_t>(index));
        return {w.id, w.elementCount, w.selectedPosition, w.inputHandler, w.elements, w.firstListWord};
    }
    audit::ClassWords classRecord(int index) const override {
        const Class& c = system_.classes.at(static_cast<std::size_t>(index));
        return {c.id, c.parent, c.enterHandler, c.leaveHandler, c.updateHandler, c.currentWidget, c.widgets, c.behaviourFlags, c.renderFlags};
    }

private:
    const System& system_;
};

TEST(UiSystemAudit, BuiltRecordsHoldWhatTheScreensRelyOn) {
    const System system;
    const SystemLookup lookup(system);
    std::string text;
    for (const std::string& line : audit::runAudit(lookup)) {
        text += line + "\n";
    }
    EXPECT_TRUE(text.empty()) << text;
}

bool hasDisplay(const ElementDisplay& d) { return d.width != 0 || d.height != 0; }

bool overlap(const ElementDisplay& a, const ElementDisplay& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Rows that carry display data must place an element a player can see and pick: inside the
// 640 x 480 screen, not on top of another selectable entry of its own list, and with a font
// the text layer has when it shows text. Rows still zero belong to screens not laid out yet.
TEST(UiSystemAudit, DisplayRowsFitTheScreenAndListsDoNotOverlap) {
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < kElementDisplay.size(); ++i) {
        const ElementDisplay& d = kElementDisplay[i];
        const ElementDef& def = kElementDefs[i];
        if (!hasDisplay(d)) {
            continue;
        }
        if (d.x < 0 || d.y < 0 || d.width < 0 || d.height < 0 || d.x + d.width > 640 || d.y + d.height > 480) {
            faults.push_back("element " + std::to_string(i) + " outside the screen");
        }
        const bool hasText = def.textRoutine != 0 || d.staticText != nullptr;
        const unsigned font = def.fontKey & 0xFFu;
        if (hasText && font != 'J' && font != 'S' && font != 'I' && font != 'C' && font != 'L') {
            faults.push_back("element " + std::to_string(i) + " shows text without a bitmap font");
        }
        if (d.fontKey != font) {
            faults.push_back("element " + std::to_string(i) + " display font differs from its definition");
        }
    }
    for (const WidgetDef& w : kWidgetDefs) {
        for (std::int32_t a = 0; a < w.elementCount; ++a) {
            for (std::int32_t b = a + 1; b < w.elementCount; ++b) {
                const auto ia = static_cast<std::size_t>(kWidgetElements[static_cast<std::size_t>(w.firstElement + a)]);
                const auto ib = static_cast<std::size_t>(kWidgetElements[static_cast<std::size_t>(w.firstElement + b)]);
                const bool selectable = (kElementDefs[ia].stateFlags & kStateNotSelectable) == 0 &&
                                        (kElementDefs[ib].stateFlags & kStateNotSelectable) == 0;
                if (selectable && hasDisplay(kElementDisplay[ia]) && hasDisplay(kElementDisplay[ib]) &&
                    overlap(kElementDisplay[ia], kElementDisplay[ib])) {
                    faults.push_back("elements " + std::to_string(ia) + " and " + std::to_string(ib) + " overlap");
                }
            }
        }
    }
    std::string text;
    for (const std::string& line : faults) {
        text += line + "\n";
    }
    EXPECT_TRUE(text.empty()) << text;
}

}  // namespace
}  // namespace velmora::game::ui
