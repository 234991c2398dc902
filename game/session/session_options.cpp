#include "game/session/session_options.h"

#include "game/ui/key_names.h"

namespace velmora::game {

namespace {

// The keyboard the controls are named for: English (primary language 9), with no typed
// characters asked of the host, so a key shows its table name.
constexpr std::int32_t kKeyNameLanguage = 9;

}  // namespace

void fillOptionHookState(ui::UiHookState& state, const OptionsScreen& options) {
    state.optionField = [&options](int record, int column) { return options.optionField(record, column); };
    state.bindingDisplayMode = options.deviceMode();
    state.keyName = [](int device, std::uint32_t code) {
        KeyNameHost host;
        host.language = kKeyNameLanguage;
        return keyNameFromScanCode(device, code, host);
    };
    // The game's own name for the first device is not used on the options screen.
    state.deviceSpecialSwitch = 0;
    state.deviceNames = [&options](int record) { return options.displayNames(record); };
}

}  // namespace velmora::game
