#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/screens/options_screen.h"

namespace velmora::game {

// The display services the host application gives the session once, for the options
// screen: each callable may stay empty, and the menu host then answers neutrally (no modes,
// no change, no name, every MSAA count supported).
struct SessionDisplayControl {
    using DisplayMode = OptionsScreen::Host::DisplayMode;

    std::function<std::vector<DisplayMode>()> displayModes;
    std::function<void(int width, int height)> applyDisplayMode;
    std::function<std::string()> graphicsDeviceName;
    std::function<bool(int samples)> msaaSupported;
};

// Binding capture for the options screen: device 1 keyboard, 2 mouse, 4 joystick; true
// with the code of the first control held down written to `button`.
using KeyCaptureHook = std::function<bool(int device, std::uint32_t& button)>;

}  // namespace velmora::game
