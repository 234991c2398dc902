#pragma once

#include <SDL3/SDL.h>

// A gamepad made by SDL itself (a virtual joystick of gamepad type, its buttons and axes
// numbered as SDL's gamepad buttons and axes), so gamepad code runs without hardware.
class VirtualPad {
public:
    VirtualPad() = default;
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;
    ~VirtualPad() { detach(); }

    bool attach(const char* name) {
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.name = name;
        id_ = SDL_AttachVirtualJoystick(&desc);
        if (id_ == 0) return false;
        joystick_ = SDL_OpenJoystick(id_);
        settle();
        return joystick_ != nullptr;
    }
    void detach() {
        if (joystick_) SDL_CloseJoystick(joystick_);
        joystick_ = nullptr;
        if (id_ != 0) SDL_DetachVirtualJoystick(id_);
        id_ = 0;
        settle();
    }
    void axis(SDL_GamepadAxis a, Sint16 value) {
        SDL_SetJoystickVirtualAxis(joystick_, a, value);
        settle();
    }
    void button(SDL_GamepadButton b, bool down) {
        SDL_SetJoystickVirtualButton(joystick_, b, down);
        settle();
    }
    static void settle() {
        SDL_UpdateJoysticks();
        SDL_PumpEvents();
        SDL_UpdateGamepads();
    }

private:
    SDL_JoystickID id_ = 0;
    SDL_Joystick* joystick_ = nullptr;
};
