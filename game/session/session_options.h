#pragma once

#include "game/screens/options_screen.h"
#include "game/ui/ui_predraw_hooks.h"

namespace velmora::game {

// What the options screen's entry hook reads while that screen is drawn: its records, its
// device mode, the controls' names and its runtime lists. The state refers to `options`,
// which must outlive it.
void fillOptionHookState(ui::UiHookState& state, const OptionsScreen& options);

}  // namespace velmora::game
