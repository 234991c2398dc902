#pragma once

// An audit of the interface records against what the screens rely on: which element a
// screen's handler is bound to, which page an entry opens, which text line it shows, which
// widgets a page holds. The expected values (ui_audit_claims.h) are kept apart from how the
// records are looked up (UiLookup), so the same audit runs over the compiled-in tables and
// over any structure built from them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::game::ui::audit {

struct ElementWords {
    std::uint32_t id = 0;
    std::int32_t textIndex = 0;
    std::uint32_t textRoutine = 0;
    std::uint32_t fontKey = 0;
    std::uint32_t activationHandler = 0;
    std::int32_t targetClass = -1;
    std::uint32_t stateFlags = 0;
    std::uint32_t styleFlags = 0;
    std::uint32_t thirdFlags = 0;
};

struct WidgetWords {
    std::uint32_t id = 0;
    std::int32_t elementCount = 0;
    std::int32_t selected = 0;
    std::uint32_t inputHandler = 0;
    std::vector<std::int32_t> elements;
    std::uint32_t firstListWord = 0;
};

struct ClassWords {
    std::uint32_t id = 0;
    std::int32_t parent = -1;
    std::uint32_t enterHandler = 0;
    std::uint32_t leaveHandler = 0;
    std::uint32_t updateHandler = 0;
    std::int32_t currentWidget = 0;
    std::vector<std::int32_t> widgets;
    std::uint32_t behaviourFlags = 0;
    std::uint32_t renderFlags = 0;
};

// How the audit reaches the records. Indices are positions; -1 means "no such id".
class UiLookup {
public:
    virtual ~UiLookup() = default;
    virtual int elementCount() const = 0;
    virtual int classCount() const = 0;
    virtual int elementAt(std::uint32_t id) const = 0;
    virtual int widgetAt(std::uint32_t id) const = 0;
    virtual int classAt(std::uint32_t id) const = 0;
    virtual ElementWords element(int index) const = 0;
    virtual WidgetWords widget(int index) const = 0;
    virtual ClassWords classRecord(int index) const = 0;
};

inline constexpr std::uint32_t kNoParent = 0xFFFFFFFF;  // a class claim's parent: none

struct LineRange {
    std::int32_t first = 0;
    std::int32_t last = 0;
};

// What a screen states about one element; unset fields are not stated.
struct ElementClaim {
    std::uint32_t id = 0;
    std::optional<std::uint32_t> activationHandler;
    std::optional<std::uint32_t> targetClassId;
    std::optional<LineRange> textLine;
    std::optional<std::uint32_t> textRoutine;
    std::uint32_t stateBits = 0;  // bits that must be set in the state word
    std::string what;
};

struct WidgetClaim {
    std::uint32_t id = 0;
    std::optional<std::int32_t> elementCount;
    std::optional<std::uint32_t> inputHandler;
    std::vector<std::uint32_t> elementIds;  // in order; empty when not stated
    std::string what;
};

struct ClassClaim {
    std::uint32_t id = 0;
    std::optional<std::uint32_t> parentId;  // kNoParent for a root page
    std::optional<std::uint32_t> enterHandler;
    std::optional<std::uint32_t> leaveHandler;
    std::optional<std::uint32_t> updateHandler;
    std::optional<std::int32_t> currentWidget;
    std::vector<std::uint32_t> widgetIds;  // in order; empty when not stated
    std::uint32_t behaviourBits = 0;  // bits that must be set in the behaviour word
    std::optional<std::uint32_t> renderFlags;
    std::string what;
};

}  // namespace velmora::game::ui::audit
