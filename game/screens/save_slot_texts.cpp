/*
 * Turns one row of the start menu's save list, described by a SlotListView, into its display text.
 * The header row joins a text line to the selected name. A save row joins place, date and time
 * from the slotDetails callback. The row just past the saves shows a fixed line.
 * formatSaveSlotListText wraps the result in quotes, or the typed name while slot 29 is being
 * edited.
 */
#include "game/screens/save_slot_texts.h"

#include <cstdio>

namespace velmora::game {

namespace {


// Without a lineText callback every text line comes out empty.
std::string line(const SlotListView& view, int n) { return view.lineText ? view.lineText(n) : std::string(); }

}  // namespace

std::string formatUiListEntryText(const SlotListView& view) {
    if (view.row == -1) {
        std::string prefix;
        // Slot codes other than 29 and 30 give an empty prefix, so the header reads " : name".
        if (view.slotCode == 30) prefix = line(view, 14);
        if (view.slotCode == 29) prefix = line(view, 12);
        return prefix + " : " + view.selectedName;
    }
    if (view.row == view.count) return line(view, 15);
    if (view.row >= 0 && view.row < view.count) {
        const SaveSlotDetails* details = view.slotDetails ? view.slotDetails(view.selectedName, view.row) : nullptr;
        if (details == nullptr) return {};
        // Keeps at most 32 characters of the place and upper-cases ASCII letters only.
        std::string place = details->text.substr(0, 32);
        for (char& c : place) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return place + " - " + formatSaveDate(static_cast<int>(details->hours)) + " - " +
               formatSaveTime(static_cast<int>(details->clock), view.dayLength);
    }
    return {};
}

std::string formatSaveSlotListText(const SlotListView& view) {
    const std::string inner = view.slotCode == 29 && view.editing ? view.typedName : formatUiListEntryText(view);
    return "\" " + inner + " \"";
}

}  // namespace velmora::game
