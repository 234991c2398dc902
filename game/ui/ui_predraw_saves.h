#pragma once

#include <cstdint>

#include "game/ui/ui_predraw_hooks.h"

// The draw hooks of the start menu's and the save screen's pages: the typed name with its
// cursor, the visible rows of the save list, the connector from the selected row to the
// slot's details, and the slot's thumbnail.

namespace velmora::game::ui {

inline constexpr std::uint32_t kHookThumbnail = 0x477E00;
inline constexpr std::uint32_t kHookSaveNameEntry = 0x47A510;
inline constexpr std::uint32_t kHookSaveList = 0x47B180;
inline constexpr std::uint32_t kHookSaveListHighlight = 0x47B470;

// The element whose display row places the save list, and the list's header text.
inline constexpr std::uint32_t kSaveListElement = 0x4CEB70;
inline constexpr std::uint32_t kSaveListText = 0x4CEBB8;
// The element whose colour the selected row's frame takes.
inline constexpr std::uint32_t kSaveDetailsFrame = 0x4CEAB8;

// The list's first visible row: -1 (the header) while everything fits or the selection is
// near the top, else the row that keeps the selection fifth, at most so far that the list
// end is the last visible row.
std::int32_t firstVisibleSaveRow(std::int32_t selected, std::int32_t listEnd);

void drawUiSaveThumbnail(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state);
void drawSaveSlotEntryText(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state);
void drawUiListEntries(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state);
void drawUiListHighlight(const UiElementView& view, PagePosition position, UiDrawEnv& env, const UiHookState& state);

}  // namespace velmora::game::ui
