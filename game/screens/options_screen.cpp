/*
 * Runs the options screen over a private copy of the option records: the constructor fills
 * `records`, resolves page, list and entry ids to indices and binds callbacks for page entry and
 * exit, input and saving in `system_`. Entering a page fills the sixteen shared entries from
 * `kPages` and `kModeSlots`, restores the position kept when that page was last left and lays out
 * the entries. Input on the selected entry is handled according to its record kind, and every
 * change goes through `recordChanged`, which applies it or marks it pending and sets `changed`.
 * The `changed` flag decides whether the save page stays open, and `capturing` carries a key
 * capture across calls of `menuInput`, `bindingInput` and `enterPage`.
 */
#include "game/screens/options_screen.h"

#include <algorithm>
#include <cstddef>

#include "game/ui/ui_instance.h"
#include "game/ui/ui_records.h"

namespace velmora::game {

namespace {

// Every id here gets the same callback, `enterPage`, so the page that is set up comes from the
// class index passed in, not from which id fired.
constexpr std::uint32_t kEnterHandlers[] = {0x491200, 0x4913F0, 0x491640, 0x491810, 0x4919E0,
                                            0x4926C0, 0x492890, 0x491BB0, 0x491DA0, 0x492000,
                                            0x492240, 0x492480, 0xE0000101, 0xE0000103, 0xE0000105};
// The leave callback records the selected position of the page being left; the bindings variant
// does the same and then has the host apply the input bindings.
constexpr std::uint32_t kLeaveHandler = 0x492A60;
constexpr std::uint32_t kLeaveBindingsHandler = 0x491FE0;
constexpr std::uint32_t kScreenInputHandler = 0x492AD0;
constexpr std::uint32_t kMenuInputHandler = 0x492DA0;
constexpr std::uint32_t kEnterSaveHandler = 0x492A70;
constexpr std::uint32_t kLeaveSaveHandler = 0x492AA0;
constexpr std::uint32_t kSaveHandler = 0x492AB0;

// Entering one of these pages calls the delay hook (see `enterPage`).
constexpr std::uint32_t kBindingPages[] = {0x4DD6A8, 0x4DD710, 0x4DD778, 0x4DD7E0};

// Entry flags.
constexpr std::uint32_t kEntryDisabled = 0x20000004;
// The hidden bit is set only on `kModeSlots` positions in joystick mode and cleared again by every
// `configureSlot`.
constexpr std::uint32_t kEntryHidden = 0x40000001;
constexpr std::uint32_t kEntryDimmed = 0x40000008;
constexpr std::uint32_t kEntryCapturing = 0x40000002;
constexpr std::uint32_t kEntryResetBits = 0x8000001C;
constexpr std::uint32_t kEntryEnabled = 0x80000001;
constexpr std::uint32_t kEntryHeading = 0x80000010;
constexpr std::uint32_t kEntryValue = 0x80000008;
constexpr std::uint32_t kListParticles = 0x40000200;
constexpr std::uint32_t kPageCapturing = 0x20000080;
constexpr std::uint32_t kSlideFlags = 0x40010000;
// Inferred, not specified: the page slides of the options screen last 15 steps, as the
// slide that leaves it does.
constexpr float kSlideSteps = 15.0f;

// Passed to the delay hook on entering a binding page and at both the start and the end of a key
// capture.
constexpr int kDelayCode = 6;
constexpr int kDelayMs = 500;

// Host slot numbers: `initialize` picks `instance.mode` from which slot is present, and the input
// handlers activate or process these slots to leave the screen.
constexpr int kStartMenuSlot = 29;
constexpr int kInGameSlot = 9;

// Device codes for `firstPressedButton`; `captureButton` picks one from the binding column.
constexpr int kDeviceKeyboard = 1;
constexpr int kDeviceMouse = 2;
constexpr int kDeviceJoystick = 4;

// Linear search over the four binding page ids.
bool isBindingPage(std::uint32_t id) {
    return std::find(std::begin(kBindingPages), std::end(kBindingPages), id) != std::end(kBindingPages);
}

}  // namespace

// `records` holds the 74 game rows followed by the 20 added rows, copied before `bindHandlers` so
// no callback can see an empty table.
OptionsScreen::OptionsScreen(ui::System& system, Host& host) : system_(system), host_(host) {
    std::copy(kOptionRecordDefs.begin(), kOptionRecordDefs.end(), records.begin());
    std::copy(kAddedOptionRecordDefs.begin(), kAddedOptionRecordDefs.end(), records.begin() + kGameOptionRecordCount);
    bindHandlers();
}

// The callbacks capture `this`, so the screen must keep its address for as long as `system_` can
// call them.
void OptionsScreen::bindHandlers() {
    mainClass = system_.classAt(kMainPage);
    saveClass = system_.classAt(kSavePage);
    controlsClass = system_.classAt(kControlsPage);
    entryList = system_.widgetAt(kEntryList);
    saveList = system_.widgetAt(kSaveList);
    for (int n = 0; n < kPositions; ++n) {
        // Entry elements lie 0x48 apart: position 2, for example, is `kFirstEntry` + 0x90.
        entries[static_cast<std::size_t>(n)] = system_.elementAt(kFirstEntry + 0x48u * static_cast<std::uint32_t>(n));
    }
    for (const std::uint32_t id : kEnterHandlers) {
        system_.bind(id, [this](ui::Instance& instance, int classIndex) {
            enterPage(instance, classIndex);
            return 0;
        });
    }
    system_.bind(kLeaveHandler, [this](ui::Instance& instance, int classIndex) {
        leavePage(instance, classIndex);
        return 0;
    });
    system_.bind(kLeaveBindingsHandler, [this](ui::Instance& instance, int classIndex) {
        leavePage(instance, classIndex);
        host_.applyInputBindings(0);
        return 0;
    });
    system_.bind(kScreenInputHandler, [this](ui::Instance& instance, int) { return screenInput(instance); });
    system_.bind(kMenuInputHandler, [this](ui::Instance& instance, int widget) { return menuInput(instance, widget); });
    system_.bind(kEnterSaveHandler, [this](ui::Instance& instance, int) {
        // With unsaved changes the save page opens with its position 1 selected; with none it
        // switches straight back to the main page.
        if (changed) {
            if (saveList >= 0) system_.widgets[static_cast<std::size_t>(saveList)].selectedPosition = 1;
        } else {
            system_.switchClass(instance, mainClass);
        }
        return 0;
    });
    system_.bind(kLeaveSaveHandler, [this](ui::Instance&, int) {
        // Leaving the save page drops both the change flag and any failure text, whether or not
        // the save succeeded.
        changed = false;
        message.clear();
        return 0;
    });
    // Inferred, not specified: a save that did not save everything keeps the save page, its
    // question saying why, for another try or for leaving the changes unsaved.
    system_.bind(kSaveHandler, [this](ui::Instance& instance, int) {
        // Both outcomes return 1. On failure the instance stays on the save page and `message`
        // holds the reason; on success the message is cleared and the main page is shown.
        host_.saveSettings();
        const SaveProblem problem = host_.lastSettingsProblem();
        if (problem != SaveProblem::None) {
            message = notSavedText(problem);
            return 1;
        }
        message.clear();
        system_.switchClass(instance, mainClass);
        return 1;
    });
}

// Several read problems share one text, and `None` and `Other` both fall through to the general
// text after the switch.
std::string OptionsScreen::notSavedText(SaveProblem problem) {
    switch (problem) {
    case SaveProblem::DiskFull: return "Not saved: the disk is full";
    case SaveProblem::ReadOnly: return "Not saved: the folder cannot be written";
    case SaveProblem::FolderMissing: return "Not saved: the folder is missing";
    case SaveProblem::SettingsUnreadable: return "Not saved: engine.ini cannot be read";
    case SaveProblem::Unreadable:
    case SaveProblem::NotAFile:
    case SaveProblem::NoAccess:
    case SaveProblem::BrokenLink: return "Not saved: the saves cannot be read";
    case SaveProblem::TooLarge: return "Not saved: the saves file is too large";
    case SaveProblem::Busy: return "Not saved: the saves file is in use";
    case SaveProblem::None:
    case SaveProblem::Other: break;
    }
    return "The settings were not saved";
}

// If both slots are present, the in-game slot wins and gives mode 0. If neither is,
// `instance.mode` keeps whatever it held, and neither layout branch nor slide runs, though the
// instance is still activated.
void OptionsScreen::initialize(ui::Instance& instance) {
    instance.currentClass = mainClass;
    if (host_.slotPresent(kInGameSlot)) {
        instance.mode = 0;
    } else if (host_.slotPresent(kStartMenuSlot)) {
        instance.mode = 1;
    }
    // Every row is reset to apply-at-once, which also clears any pending bit, so `recordChanged`
    // applies changes immediately from here on.
    for (OptionRecord& r : records) r[kOptionState] = kOptionApplyAtOnce;
    const int colour = system_.elementAt(kListColourElement);
    if (instance.mode == 1) {
        system_.copyListColor(entryList, colour);
        system_.setListColor(saveList, 255, 255, 255);
        system_.setListX(entryList, 70);
        system_.setListX(saveList, 120);
        system_.applyObjectFlagsToList(entryList, kListParticles, false);
        system_.applyObjectFlagsToList(saveList, kListParticles, false);
        system_.startDirectionalSlide(mainClass, 3, kSlideSteps, kSlideFlags);
    } else if (instance.mode == 0) {
        system_.copyListColor(entryList, colour);
        system_.copyListColor(saveList, colour);
        system_.setListX(entryList, 100);
        system_.setListX(saveList, 160);
        system_.applyObjectFlagsToList(entryList, kListParticles, true);
        system_.applyObjectFlagsToList(saveList, kListParticles, true);
        if (mainClass >= 0) {
            ui::Class& page = system_.classes[static_cast<std::size_t>(mainClass)];
            // Only the bits in `kTweenEndMask` survive, and the elapsed time restarts, so the
            // slide in mode 0 starts from its beginning.
            page.renderFlags &= ui::kTweenEndMask;
            page.tweenElapsed = 0.0f;
        }
        system_.startDirectionalSlide(mainClass, 0, kSlideSteps, kSlideFlags);
    }
    system_.activate(instance);
}

// Returns the first `kPages` row whose class matches, or -1 if there is none.
int OptionsScreen::pageRow(std::uint32_t classId) const {
    for (int i = 0; i < kOptionPageCount; ++i) {
        if (kPages[static_cast<std::size_t>(i)].pageClass == classId) return i;
    }
    return -1;
}

// The selection kept for the controls page doubles as the device choice: 1 selects the keyboard
// and mouse bindings, 2 the joystick bindings. Anything else, including the -1 that `leavePage`
// can store, gives 0.
int OptionsScreen::deviceMode() const {
    const int row = pageRow(kControlsPage);
    const std::int32_t kept = row >= 0 ? keptSelection[static_cast<std::size_t>(row)] : 0;
    return kept == 1 || kept == 2 ? kept : 0;
}

// Only records 8 and 2 have name lists, and each is offered only once its list has been filled.
const std::vector<std::string>* OptionsScreen::displayNames(int record) const {
    if (record == 8) return devicesReady ? &deviceNames : nullptr;
    if (record == 2) return modesReady ? &displayModeNames : nullptr;
    return nullptr;
}

// For game rows the index is taken as if the table were flat, so a column past the end reads the
// next record: record 3 at column `kOptionColumnCount` + 1 reads record 4, column 1. Only an index
// outside the whole game table gives 0. Added rows need an in-range column.
std::int32_t OptionsScreen::optionField(int record, int column) const {
    if (record >= 0 && record < kGameOptionRecordCount) {
        const std::int64_t flat = std::int64_t{record} * kOptionColumnCount + column;
        if (flat < 0 || flat >= std::int64_t{kGameOptionRecordCount} * kOptionColumnCount) return 0;
        return records[static_cast<std::size_t>(flat / kOptionColumnCount)][static_cast<int>(flat % kOptionColumnCount)];
    }
    if (record >= kGameOptionRecordCount && record < kOptionRecordCount && column >= 0 && column < kOptionColumnCount) {
        return records[static_cast<std::size_t>(record)][column];
    }
    return 0;
}

// Returns -1 when the entry list index is not a valid widget.
int OptionsScreen::currentPageSelection() const {
    if (entryList < 0 || static_cast<std::size_t>(entryList) >= system_.widgets.size()) return -1;
    return system_.widgets[static_cast<std::size_t>(entryList)].selectedPosition;
}

// Clears the per-page flags first and then sets them from the record kind, because the same
// element is reused on every page. `clamp` runs on the record before its value is stored in the
// element.
void OptionsScreen::configureSlot(int position, int record, std::uint32_t target) {
    const int element = entries[static_cast<std::size_t>(position)];
    if (element < 0 || static_cast<std::size_t>(element) >= system_.elements.size()) return;
    const bool hasRecord = record >= 0 && record < kOptionRecordCount;
    if (hasRecord) clamp(record);
    {
        ui::Element& e = system_.elements[static_cast<std::size_t>(element)];
        e.value = hasRecord ? record : -1;
        // A target of 0 leaves the entry leading nowhere (-1).
        e.targetClass = target != 0 ? system_.classAt(target) : -1;
    }
    system_.setObjectRenderFlags(element, kEntryResetBits, false);
    system_.setObjectRenderFlags(element, kEntryDimmed, false);
    system_.setObjectRenderFlags(element, kEntryEnabled, true);
    // The sixteen entries serve every page: one hidden on a joypad binding page must show
    // again on the next page that uses its position.
    system_.setObjectRenderFlags(element, kEntryHidden, false);
    system_.setObjectRenderFlags(element, kEntryCapturing, false);
    bool disabled = !hasRecord;
    if (hasRecord) {
        const std::int32_t kind = records[static_cast<std::size_t>(record)][kOptionKind];
        std::uint32_t font = 'J';
        // Back and title rows are headings in the 'S' font; the others keep 'J'. A title that
        // leads to no class is dimmed and disabled.
        if (kind == kOptionBack || kind == kOptionTitle) {
            system_.setObjectRenderFlags(element, kEntryHeading, true);
            font = 'S';
            if (kind == kOptionTitle && target == 0) {
                system_.setObjectRenderFlags(element, kEntryDimmed, true);
                system_.setObjectRenderFlags(element, kEntryEnabled, false);
                disabled = true;
            }
        } else if (kind == kOptionRestoreDefaults) {
            system_.setObjectRenderFlags(element, kEntryHeading, true);
        } else {
            system_.setObjectRenderFlags(element, kEntryValue, true);
        }
        system_.elements[static_cast<std::size_t>(element)].fontKey = font;
    }
    // Written last, so an empty position or a title with no target ends disabled and every other
    // entry ends enabled.
    system_.setObjectRenderFlags(element, kEntryDisabled, disabled);
}

void OptionsScreen::enterPage(ui::Instance& instance, int classIndex) {
    if (classIndex < 0 || static_cast<std::size_t>(classIndex) >= system_.classes.size()) return;
    const std::uint32_t classId = system_.classes[static_cast<std::size_t>(classIndex)].id;
    const int row = pageRow(classId);
    if (row < 0) return;
    // The display page always lists exactly one device, the host's, as device 0, and then rebuilds
    // the display modes for it.
    if (classId == kDisplayPage) {
        deviceNames.assign(1, host_.graphicsDeviceName());
        currentDevice = 0;
        devicesReady = true;
        clamp(8);
        enumerateDisplayModes();
    }
    const OptionPage& page = kPages[static_cast<std::size_t>(row)];
    const int mode = deviceMode();
    for (int n = 0; n < kPositions; ++n) {
        OptionPageSlot slot = page.slots[static_cast<std::size_t>(n)];
        // Position 0 of the configurations page depends on the device mode: record 20 for the
        // keyboard, record 21 for the joystick, and empty otherwise.
        if (classId == kConfigurationsPage && n == 0) slot.record = mode == 1 ? 20 : mode == 2 ? 21 : -1;
        configureSlot(n, slot.record, slot.target);
    }
    // In joystick mode the keyboard-only positions are emptied and hidden; in keyboard mode they
    // show their `kModeSlots` record. In mode 0 they keep what `kPages` gave them.
    for (const OptionModeSlot& m : kModeSlots) {
        if (m.pageClass != classId || m.position < 0 || m.position >= kPositions) continue;
        if (mode == 2) {
            configureSlot(m.position, -1, 0);
            system_.setObjectRenderFlags(entries[static_cast<std::size_t>(m.position)], kEntryHidden, true);
        } else if (mode == 1) {
            configureSlot(m.position, m.record, 0);
        }
    }

    if (entryList >= 0 && static_cast<std::size_t>(entryList) < system_.widgets.size()) {
        const auto enabled = [&](int p) {
            const int e = entries[static_cast<std::size_t>(p)];
            return e >= 0 && (system_.elements[static_cast<std::size_t>(e)].stateFlags & ui::kStateNotSelectable) == 0;
        };
        // A kept -1 becomes 0. If position 0 cannot be selected the choice moves to 1, and if the
        // entry chosen is empty or a Back row, the first selectable position is used instead. When
        // no position is selectable, the clamped value stays.
        std::int32_t selected = std::clamp(keptSelection[static_cast<std::size_t>(row)], 0, kPositions - 1);
        if (selected == 0 && !enabled(0)) selected = 1;
        const int element = entries[static_cast<std::size_t>(selected)];
        const std::int32_t record = element >= 0 ? system_.elements[static_cast<std::size_t>(element)].value : -1;
        if (record < 0 || record >= kOptionRecordCount ||
            records[static_cast<std::size_t>(record)][kOptionKind] == kOptionBack) {
            for (int p = 0; p < kPositions; ++p) {
                if (enabled(p)) {
                    selected = p;
                    break;
                }
            }
        }
        system_.widgets[static_cast<std::size_t>(entryList)].selectedPosition = selected;
    }
    // Runs after every slot is set, so the layout counts the records this page shows.
    layoutListEntryPositions(instance);

    // Clearing the input here means the input handlers, which read `instance.input`, do not see
    // the press that led to this page a second time.
    instance.input = 0;
    // Only a capture set the page's capture bits; a page's own flags stay as defined.
    if (capturing) {
        // Clears the capture bits on the page the instance arrives on, then ends the capture.
        ui::System::setRenderFlagBits(system_.classes[static_cast<std::size_t>(classIndex)], kPageCapturing, false);
        capturing = false;
    }
    if (isBindingPage(classId) && system_.delayHook) system_.delayHook(kDelayCode, kDelayMs, instance);
}

// Spaces only entries holding a valid record, in position order; empty entries keep their y. The
// span is 140 for up to 3 entries and 280 for more. For k = 3 the step is 20 + 80/2 = 60, giving y
// = 80, 140, 200 in mode 0; for k = 4 it is 20 + 200/3 = 86. A single entry sits at the first y.
void OptionsScreen::layoutListEntryPositions(ui::Instance& instance) {
    std::vector<ui::Element*> shown;
    for (const int e : entries) {
        if (e < 0 || static_cast<std::size_t>(e) >= system_.elements.size()) continue;
        ui::Element& element = system_.elements[static_cast<std::size_t>(e)];
        if (element.value >= 0 && element.value < kOptionRecordCount) shown.push_back(&element);
    }
    const int k = static_cast<int>(shown.size());
    if (k == 0) return;
    const int total = k <= 3 ? 140 : 280;
    const int step = k == 1 ? 0 : 20 + (total - 20 * k) / (k - 1);
    const int first = instance.mode == 0 ? 80 : 120;
    for (int i = 0; i < k; ++i) shown[static_cast<std::size_t>(i)]->y = static_cast<std::int16_t>(first + i * step);
}

void OptionsScreen::leavePage(ui::Instance&, int classIndex) {
    if (classIndex < 0 || static_cast<std::size_t>(classIndex) >= system_.classes.size()) return;
    const int row = pageRow(system_.classes[static_cast<std::size_t>(classIndex)].id);
    // The stored value may be -1; `enterPage` and `deviceMode` both handle that.
    if (row >= 0) keptSelection[static_cast<std::size_t>(row)] = currentPageSelection();
}

int OptionsScreen::screenInput(ui::Instance& instance) {
    const std::uint32_t input = instance.input;
    // Mode 1 (start menu) leaves only on cancel, sliding out in direction 3. Mode 0 (in game)
    // activates the in-game slot on left or right and processes it on cancel or special. A return
    // of 1 means the input was handled.
    if (instance.mode == 1) {
        if ((input & ui::kInputCancel) == 0) return 0;
        host_.activateSlot(kStartMenuSlot);
        system_.startDirectionalSlide(instance.currentClass, 3, kSlideSteps, kSlideFlags);
        return 1;
    }
    if (instance.mode == 0) {
        if ((input & (ui::kInputLeft | ui::kInputRight)) != 0) {
            host_.activateSlot(kInGameSlot);
            return 1;
        }
        if ((input & (ui::kInputCancel | ui::kInputSpecial)) != 0) {
            host_.processSlot(kInGameSlot);
            return 1;
        }
    }
    return 0;
}

int OptionsScreen::menuInput(ui::Instance& instance, int widget) {
    const std::uint32_t input = instance.input;
    const int page = instance.currentClass;
    int result = 0;
    // During a capture, up and down must not move the selection, so the move is skipped and the
    // press goes to `bindingInput`.
    if (!capturing) {
        result = system_.moveMenuElementSelection(instance, widget, ui::kInputUp, ui::kInputDown);
        // The entry led to another page: the input belonged to it.
        if (instance.currentClass != page) return result;
    }
    if (widget < 0 || static_cast<std::size_t>(widget) >= system_.widgets.size()) return result;
    const ui::Widget& list = system_.widgets[static_cast<std::size_t>(widget)];
    const int position = list.selectedPosition;
    if (position < 0 || static_cast<std::size_t>(position) >= list.elements.size()) return result;
    // The record comes from the widget's own element list at the selected position, not from
    // `entries`.
    const int element = list.elements[static_cast<std::size_t>(position)];
    if (element < 0 || static_cast<std::size_t>(element) >= system_.elements.size()) return result;
    const std::int32_t record = system_.elements[static_cast<std::size_t>(element)].value;
    if (record < 0 || record >= kOptionRecordCount) return result;

    switch (records[static_cast<std::size_t>(record)][kOptionKind]) {
    case kOptionChoice:
    case kOptionList: choiceInput(record, input); break;
    case kOptionSlider: sliderInput(record, input); break;
    case kOptionBinding: bindingInput(instance, record, input); break;
    case kOptionRestoreDefaults:
        if ((input & ui::kInputValidate) != 0) restoreDefaults(instance);
        break;
    case kOptionBack:
        // Back leaves the screen only from the main page.
        if ((input & ui::kInputValidate) != 0 && instance.currentClass == mainClass) {
            host_.activateSlot(kStartMenuSlot);
            system_.startDirectionalSlide(instance.currentClass, 3, kSlideSteps, kSlideFlags);
        }
        break;
    default: break;
    }
    return result;
}

void OptionsScreen::choiceInput(int record, std::uint32_t input) {
    OptionRecord& r = records[static_cast<std::size_t>(record)];
    const std::int32_t count = r[kOptionValueCount];
    if (count <= 0) return;
    std::int32_t& current = r[kOptionCurrent];
    if ((input & ui::kInputLeft) != 0) {
        // Values wrap around, and an out-of-range current goes to the far end. With count 3, left
        // from 0 gives 2, and right from 2 gives 0.
        current = current <= 0 || current >= count ? count - 1 : current - 1;
    } else if ((input & (ui::kInputRight | ui::kInputValidate)) != 0) {
        current = current >= count - 1 || current < 0 ? 0 : current + 1;
    } else {
        return;
    }
    recordChanged(record);
    // Choosing a new device (record 8) rebuilds the display mode list and clamps the mode row
    // (record 2) to it.
    if (record == 8) {
        enumerateDisplayModes();
        clamp(2);
    }
}

void OptionsScreen::sliderInput(int record, std::uint32_t input) {
    OptionRecord& r = records[static_cast<std::size_t>(record)];
    // The slider value lives in the value column picked by the record's current index, clamped to
    // 0 to `kOptionMaxValues` - 1.
    const std::int32_t current = std::clamp(r[kOptionCurrent], 0, kOptionMaxValues - 1);
    std::int32_t& value = r[kOptionValue + current];
    if ((input & ui::kInputLeft) != 0) {
        // Steps of 10 kept within 0 to 100: 10 goes to 0 but 11 goes to 1, and 85 goes to 95 while
        // 90 goes to 100.
        value = value < 11 ? 0 : value - 10;
    } else if ((input & (ui::kInputRight | ui::kInputValidate)) != 0) {
        value = value >= 90 ? 100 : value + 10;
    } else {
        return;
    }
    recordChanged(record);
}

void OptionsScreen::bindingInput(ui::Instance& instance, int record, std::uint32_t input) {
    const int element = entries[static_cast<std::size_t>(std::clamp(currentPageSelection(), 0, kPositions - 1))];
    ui::Class* page = instance.currentClass >= 0 && static_cast<std::size_t>(instance.currentClass) < system_.classes.size()
                          ? &system_.classes[static_cast<std::size_t>(instance.currentClass)]
                          : nullptr;
    // The capture has two phases. Validate starts it and marks the entry and the page as
    // capturing; each later call polls the devices until a press ends it.
    if (!capturing) {
        if ((input & ui::kInputValidate) == 0) return;
        if (system_.delayHook) system_.delayHook(kDelayCode, kDelayMs, instance);
        capturing = true;
        system_.setObjectRenderFlags(element, kEntryCapturing, true);
        if (page != nullptr) ui::System::setRenderFlagBits(*page, kPageCapturing, true);
        return;
    }
    bool ended = false;
    if (deviceMode() == 2) {
        // In joystick mode any keyboard press also ends the capture, without changing the binding.
        ended = captureButton(record, kOptionJoystickCode);
        std::uint32_t key = 0;
        if (!ended) ended = host_.firstPressedButton(kDeviceKeyboard, key);
    } else {
        // Keyboard comes first; because of the `||`, the mouse is polled only when no keyboard
        // code was taken.
        ended = captureButton(record, kOptionKeyboardCode) || captureButton(record, kOptionMouseCode);
    }
    if (!ended) return;
    if (system_.delayHook) system_.delayHook(kDelayCode, kDelayMs, instance);
    system_.setObjectRenderFlags(element, kEntryCapturing, false);
    if (page != nullptr) ui::System::setRenderFlagBits(*page, kPageCapturing, false);
    capturing = false;
}

bool OptionsScreen::captureButton(int record, int column) {
    const int device = column == kOptionKeyboardCode ? kDeviceKeyboard
                       : column == kOptionJoystickCode ? kDeviceJoystick
                                                       : kDeviceMouse;
    std::uint32_t pressed = 0;
    // Returning false keeps the capture going, both when nothing is pressed and when the code is
    // refused.
    if (!host_.firstPressedButton(device, pressed)) return false;
    // Codes 0, 1 and 4 stay free: 1 is Escape, which must always leave the capture page.
    if (pressed == 0 || pressed == 1 || pressed == 4 || pressed > 255) return false;
    const auto code = static_cast<std::int32_t>(pressed);
    OptionRecord& edited = records[static_cast<std::size_t>(record)];
    const std::int32_t previous = edited[column];
    // Only the first other game row with the same binding config that already holds the code is
    // changed: it takes over the edited row's old code. For example, if this row had 30 and 44 is
    // pressed while row B holds 44, B gets 30 and this row gets 44.
    for (int row = 0; row < kGameOptionRecordCount; ++row) {
        if (row == record) continue;
        OptionRecord& other = records[static_cast<std::size_t>(row)];
        if (other[kOptionKind] != kOptionBinding || other[kOptionBindingConfig] != edited[kOptionBindingConfig]) continue;
        // Compare with the settings, not with a row read when some earlier page was shown.
        clamp(row);
        if (other[column] != code) continue;
        other[column] = previous;
        recordChanged(row);
        break;
    }
    edited[column] = code;
    recordChanged(record);
    return true;
}

void OptionsScreen::restoreDefaults(ui::Instance& instance) {
    GameSettings& s = host_.settings();
    const int mode = deviceMode();
    // Writes the defaults into the host settings for the current device mode only; in mode 0
    // nothing changes. Re-entering the page then reconfigures every slot, clamping each shown
    // record. No `recordChanged` call is made, so `changed` is set here directly.
    if (mode == 1) {
        s.keyboardBindings = kDefaultKeyboardBindings;
        s.mouseBindings = kDefaultMouseBindings;
    } else if (mode == 2) {
        s.joystickBindings = kBrelvicJoystickBindings;
    } else {
        return;
    }
    enterPage(instance, instance.currentClass);
    changed = true;
}

void OptionsScreen::recordChanged(int record) {
    // An out-of-range record is ignored completely, including the `changed` flag.
    if (record < 0 || record >= kOptionRecordCount) return;
    std::int32_t& state = records[static_cast<std::size_t>(record)][kOptionState];
    // A row marked apply-at-once is applied immediately; any other row only gains the pending bit.
    // Either way the screen counts as changed, which keeps the save page open.
    if ((state & kOptionApplyAtOnce) != 0) {
        apply(record);
    } else {
        state |= kOptionPending;
    }
    changed = true;
}

}  // namespace velmora::game
