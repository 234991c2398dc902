/*
 * Checks a read-only UiLookup against the element, widget and class claim lists, then runs two
 * checks over whole tables: each options page enter handler must sit on exactly one class, and
 * each element's text routine must be zero, 0x476860, a listed formatter or a shooting routine,
 * with every formatter carried somewhere. Each mismatch becomes one line shaped "what (0xID):
 * detail". A claim whose record cannot be found gives a single "no such ..." line and its other
 * fields are skipped. Optional claim fields are checked only when set.
 */
#pragma once

// Runs the claims of ui_audit_claims.h against any UiLookup and lists every mismatch as a
// readable line (empty when everything holds).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/game/ui/ui_audit.h"
#include "tests/game/ui/ui_audit_claims.h"

namespace velmora::game::ui::audit {

namespace detail {

// Upper-case hexadecimal with a 0x prefix. The longest 32-bit value, "0xFFFFFFFF", takes 10
// characters plus the terminator, so 16 bytes always fit.
inline std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

inline std::int32_t lineOf(std::int32_t textIndex) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(textIndex) & 0xFFFFu);
}

}  // namespace detail

inline std::vector<std::string> runAudit(const UiLookup& ui) {
    using detail::hex;
    std::vector<std::string> faults;
    // Every message goes through this lambda, so each line names the claim, its id in hex and the
    // detail.
    const auto fault = [&](const std::string& what, std::uint32_t id, const std::string& text) {
        faults.push_back(what + " (" + hex(id) + "): " + text);
    };

    for (const ElementClaim& claim : elementClaims()) {
        const int index = ui.elementAt(claim.id);
        // The continue matters: without it, ui.element would be read with index -1.
        if (index < 0) {
            fault(claim.what, claim.id, "no such element");
            continue;
        }
        const ElementWords e = ui.element(index);
        if (claim.activationHandler && e.activationHandler != *claim.activationHandler) {
            fault(claim.what, claim.id, "activation handler " + hex(e.activationHandler) + ", expected " + hex(*claim.activationHandler));
        }
        if (claim.targetClassId) {
            // The claim names a class by id but the element stores a class index, so the id is
            // resolved first. An id that resolves to nothing is a mismatch, even when the
            // element's own target is also -1.
            const int expected = ui.classAt(*claim.targetClassId);
            if (expected < 0 || e.targetClass != expected) {
                fault(claim.what, claim.id, "target class " + std::to_string(e.targetClass) + ", expected class " + hex(*claim.targetClassId));
            }
        }
        if (claim.textLine) {
            const std::int32_t line = detail::lineOf(e.textIndex);
            // The range is inclusive. The message adds "to last" only when the range spans more
            // than one line.
            if (line < claim.textLine->first || line > claim.textLine->last) {
                fault(claim.what, claim.id, "text line " + std::to_string(line) + ", expected " + std::to_string(claim.textLine->first) +
                                                (claim.textLine->last != claim.textLine->first ? " to " + std::to_string(claim.textLine->last) : ""));
            }
        }
        if (claim.textRoutine && e.textRoutine != *claim.textRoutine) {
            fault(claim.what, claim.id, "text routine " + hex(e.textRoutine) + ", expected " + hex(*claim.textRoutine));
        }
        // stateBits is a mask of bits that must all be set. Extra bits on the element are allowed,
        // and a zero mask always passes.
        if ((e.stateFlags & claim.stateBits) != claim.stateBits) {
            fault(claim.what, claim.id, "state flags " + hex(e.stateFlags) + " lack " + hex(claim.stateBits));
        }
    }

    for (const WidgetClaim& claim : widgetClaims()) {
        const int index = ui.widgetAt(claim.id);
        if (index < 0) {
            fault(claim.what, claim.id, "no such widget");
            continue;
        }
        const WidgetWords w = ui.widget(index);
        if (claim.elementCount && w.elementCount != *claim.elementCount) {
            fault(claim.what, claim.id, "element count " + std::to_string(w.elementCount) + ", expected " + std::to_string(*claim.elementCount));
        }
        if (claim.inputHandler && w.inputHandler != *claim.inputHandler) {
            fault(claim.what, claim.id, "input handler " + hex(w.inputHandler) + ", expected " + hex(*claim.inputHandler));
        }
        // The element ids are resolved to indices and compared in order and length. An unknown id
        // becomes -1 in the expected list, so the lists then differ unless the widget also holds
        // -1 there.
        if (!claim.elementIds.empty()) {
            std::vector<std::int32_t> expected;
            for (const std::uint32_t id : claim.elementIds) {
                expected.push_back(ui.elementAt(id));
            }
            if (w.elements != expected) {
                fault(claim.what, claim.id, "element list differs");
            }
        }
    }

    for (const ClassClaim& claim : classClaims()) {
        const int index = ui.classAt(claim.id);
        if (index < 0) {
            fault(claim.what, claim.id, "no such class");
            continue;
        }
        const ClassWords k = ui.classRecord(index);
        if (claim.parentId) {
            // kNoParent expects index -1. The second condition reports a named parent that does
            // not resolve, even though its -1 would match a record with no parent.
            const int expected = *claim.parentId == kNoParent ? -1 : ui.classAt(*claim.parentId);
            if (k.parent != expected || (*claim.parentId != kNoParent && expected < 0)) {
                fault(claim.what, claim.id, "parent " + std::to_string(k.parent) + ", expected " +
                                                (*claim.parentId == kNoParent ? std::string("none") : hex(*claim.parentId)));
            }
        }
        const auto handler = [&](const char* name, std::uint32_t actual, const std::optional<std::uint32_t>& expected) {
            if (expected && actual != *expected) {
                fault(claim.what, claim.id, std::string(name) + " handler " + hex(actual) + ", expected " + hex(*expected));
            }
        };
        handler("enter", k.enterHandler, claim.enterHandler);
        handler("leave", k.leaveHandler, claim.leaveHandler);
        handler("update", k.updateHandler, claim.updateHandler);
        if (claim.currentWidget && k.currentWidget != *claim.currentWidget) {
            fault(claim.what, claim.id, "current widget " + std::to_string(k.currentWidget) + ", expected " + std::to_string(*claim.currentWidget));
        }
        if (!claim.widgetIds.empty()) {
            std::vector<std::int32_t> expected;
            for (const std::uint32_t id : claim.widgetIds) {
                expected.push_back(ui.widgetAt(id));
            }
            if (k.widgets != expected) {
                fault(claim.what, claim.id, "widget list differs");
            }
        }
        // Behaviour flags are checked as a subset, while render flags below must match exactly.
        if ((k.behaviourFlags & claim.behaviourBits) != claim.behaviourBits) {
            fault(claim.what, claim.id, "behaviour flags " + hex(k.behaviourFlags) + " lack " + hex(claim.behaviourBits));
        }
        if (claim.renderFlags && k.renderFlags != *claim.renderFlags) {
            fault(claim.what, claim.id, "render flags " + hex(k.renderFlags) + ", expected " + hex(*claim.renderFlags));
        }
    }

    // Every options page handler enters exactly one page.
    for (const std::uint32_t enter : kOptionPageEnterHandlers) {
        int pages = 0;
        // Pages are counted over all classes, so a handler on no page and one shared by two pages
        // are both reported.
        for (int i = 0; i < ui.classCount(); ++i) {
            pages += ui.classRecord(i).enterHandler == enter ? 1 : 0;
        }
        if (pages != 1) {
            fault("options page enter handler", enter, "enters " + std::to_string(pages) + " pages");
        }
    }

    // Every text routine is the numbered text, a registered formatter or a shooting-screen
    // routine, and every formatter is carried by some element.
    std::vector<std::uint32_t> used;
    for (int i = 0; i < ui.elementCount(); ++i) {
        const ElementWords e = ui.element(i);
        const std::uint32_t r = e.textRoutine;
        const bool known = r == 0 || r == 0x476860 || std::ranges::find(kFormatterRoutines, r) != std::end(kFormatterRoutines) ||
                           std::ranges::find(kShootingRoutines, r) != std::end(kShootingRoutines);
        if (!known) {
            fault("element text routine", e.id, "unknown routine " + hex(r));
        }
        // Every routine is recorded, including zero and unknown ones; this list only feeds the
        // formatter check below.
        used.push_back(r);
    }
    for (const std::uint32_t r : kFormatterRoutines) {
        if (std::ranges::find(used, r) == used.end()) {
            // An unused formatter has no element id to report, so the routine value itself fills
            // the id slot of the message.
            fault("formatter", r, "carried by no element");
        }
    }
    return faults;
}

}  // namespace velmora::game::ui::audit
