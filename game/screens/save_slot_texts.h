#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "game/screens/save_thumbnail.h"
#include "game/ui/calendar_texts.h"

namespace velmora::game {

// What the start menu shows of a saved game besides its name: the game hours (the
// in-world day of the save), the clock within the hour (its time of day) and the detail
// text (the place).
struct SaveSlotDetails {
    std::uint32_t hours = 0;
    std::uint32_t clock = 0;  // milliseconds within the hour
    std::string text;
    bool operator==(const SaveSlotDetails&) const = default;
};

// The state the save-list texts are made from: the start menu's list, one row at a time.
struct SlotListView {
    int slotCode = 29;
    bool editing = false;  // the overwrite page is current: slot 29 shows the typed name
    int row = -1;          // -1 the header, 0 to count - 1 the saves, count the new-save row
    int count = 0;
    std::string selectedName;
    std::string typedName;
    int dayLength = 3600000;
    std::function<std::string(int)> lineText;
    std::function<const SaveSlotDetails*(const std::string& name, int row)> slotDetails;
};

std::string formatUiListEntryText(const SlotListView& view);
std::string formatSaveSlotListText(const SlotListView& view);

}  // namespace velmora::game
