/*
 * Turns the live devices into the game's input for each engine step. handleEvent gathers mouse
 * motion and the escape key and types characters into the session port, while gatherInput builds
 * one step's input: the current control profile's keyboard, gamepad and mouse bindings, which an
 * oracle trace, a scripted hold or a replay can override. It then fills the port's input and mouse
 * queues and keeps the same values in frameInput for the recorder. firstPressedButton answers the
 * game's button-capture requests from the recording during a replay and from the devices
 * otherwise. gatherInput uses port without a check, so it must only run once the port exists.
 */
#include <imgui.h>

#include <array>
#include <cmath>

#include "app/dik_keys.h"
#include "app/game_view.h"
#include "app/host_input.h"
#include "game/session/joystick.h"

namespace velmora::debug {

namespace {

constexpr int kDeviceKeyboard = 1;
constexpr int kDeviceMouse = 2;
constexpr int kDeviceGamepad = 4;
// Each control profile has fourteen bindings, so action i of profile p sits at i + 14 × p in every
// binding array; profile 2, action 3 is entry 31.
constexpr int kActionCount = 14;
// The top bit of a mask stands for escape: it is reported in deviceInput and taken off the keys
// before they reach the game.
constexpr std::uint32_t kEscapeBit = 0x80000000u;
// The SDL mouse-state bits of DirectInput mouse offsets 12 to 15.
constexpr std::array<std::uint32_t, 4> kButton{1, 4, 2, 8};
constexpr int kStickLookDeadZone = 8000;
constexpr std::size_t kQueueCopies = 16;
// Accumulated movement beyond this is not movement a step can use; it also keeps the
// conversion to an integer defined whatever the events carried.
constexpr float kMaxMouseStep = 1048576.0f;

// Profiles run from 0 to 3: -1 becomes 0 and 7 becomes 3, so binding indices stay within the four
// profiles' entries.
int clampProfile(int profile) { return profile < 0 ? 0 : (profile > 3 ? 3 : profile); }

// Takes the whole units out of an accumulator, leaving the fraction.
std::int32_t takeWhole(float& acc) {
    if (!std::isfinite(acc)) {
        acc = 0.0f;
        return 0;
    }
    float whole = std::trunc(acc);
    acc -= whole;
    if (whole > kMaxMouseStep) whole = kMaxMouseStep;
    if (whole < -kMaxMouseStep) whole = -kMaxMouseStep;
    return static_cast<std::int32_t>(whole);
}

// Adds in unsigned arithmetic, which wraps modulo 2^32 where a signed overflow would be undefined.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

// The two-byte sequence C3 A9 gives (3 << 6) | 0x29 = 0xE9. The lead byte of a longer sequence, or
// a stray continuation byte, is skipped together with every continuation byte after it.
std::string typedBytes(const char* utf8) {
    std::string out;
    if (!utf8) return out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    std::size_t i = 0;
    while (s[i] != 0) {
        std::uint32_t cp = 0;
        if (s[i] < 0x80) {
            cp = s[i];
            i += 1;
        } else if ((s[i] & 0xE0) == 0xC0 && (s[i + 1] & 0xC0) == 0x80) {
            cp = (static_cast<std::uint32_t>(s[i] & 0x1F) << 6) | (s[i + 1] & 0x3F);
            i += 2;
        } else {
            i += 1;
            while (s[i] != 0 && (s[i] & 0xC0) == 0x80) ++i;
            continue;
        }
        if (cp < 0x20 || cp == 0x7F || cp > 0xFF) continue;
        out.push_back(static_cast<char>(cp));
    }
    return out;
}

bool GameView::overlayWantsKeyboard() {
    return ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantCaptureKeyboard;
}

// Deterministic runs count as 30 steps a second, whatever the configured frame rate.
float GameView::inputFps() const {
    return timing.mode == FrameTiming::Mode::Deterministic ? 30.0f : static_cast<float>(timing.frameRate);
}

// Mouse motion and the escape key are followed before the overlay check, so they stay current
// while the overlay has the keyboard. Vertical motion is scaled by the step rate over 30: at 60
// steps a second, a move of 3 adds 6.
void GameView::handleEvent(const SDL_Event& event) {
    // 1 - 2: followed whatever the overlay wants.
    if (event.type == SDL_EVENT_MOUSE_MOTION) {
        mouseAccX += event.motion.xrel;
        mouseAccY += event.motion.yrel * inputFps() / 30.0f;
    }
    if (event.type == SDL_EVENT_KEY_DOWN && event.key.key == SDLK_ESCAPE && !event.key.repeat) escapeHeld = true;
    if (event.type == SDL_EVENT_KEY_UP && event.key.key == SDLK_ESCAPE) escapeHeld = false;
    // 3
    if (!session || overlayWantsKeyboard()) return;
    // 4
    if (event.type == SDL_EVENT_TEXT_INPUT && event.text.text) {
        for (char c : typedBytes(event.text.text)) typeCharacter(c);
        return;
    }
    // 5: key repeats type again.
    if (event.type == SDL_EVENT_KEY_DOWN) {
        // typedBytes drops control characters, so carriage return, escape, backspace and tab reach
        // the game only through these key presses.
        switch (event.key.key) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER: typeCharacter(13); break;
            case SDLK_ESCAPE: typeCharacter(27); break;
            case SDLK_BACKSPACE: typeCharacter(8); break;
            case SDLK_TAB: typeCharacter(9); break;
            default: break;
        }
    }
}

// A character counts only while the port captures characters; the recorder's copy waits in
// pendingCharacters until gatherInput moves it into the step's record.
void GameView::typeCharacter(char c) {
    if (!port) return;
    // A replay types the recorded characters at their own steps.
    if (recording) return;
    if (recorder && port->capturesCharacters()) pendingCharacters.push_back(c);
    if (port->capturesCharacters()) port->setPendingCharacter(c);
}

// Keyboard bindings go through scancodeOfDik, and a binding with no scancode or one beyond SDL's
// key array sets no bit. The same profile's joystick bindings feed the twin-stick mask while
// right-stick aiming is on, and the plain mask otherwise.
std::uint32_t GameView::inputMask() const {
    if (!port) return 0;
    const int p = clampProfile(port->controlProfile());
    const game::GameSettings& settings = port->session.settings;
    int keyCount = 0;
    const bool* keys = SDL_GetKeyboardState(&keyCount);
    std::uint32_t bits = 0;
    std::array<unsigned, kActionCount> pad{};
    for (int i = 0; i < kActionCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(i + kActionCount * p);
        const SDL_Scancode sc = scancodeOfDik(static_cast<std::uint32_t>(settings.keyboardBindings[at]));
        if (keys && sc != SDL_SCANCODE_UNKNOWN && static_cast<int>(sc) < keyCount && keys[sc]) bits |= 1u << i;
        pad[static_cast<std::size_t>(i)] = static_cast<unsigned>(settings.joystickBindings[at]);
    }
    const game::JoystickState js =
        gamepadState(game::leftStickDeadZone(port->session.engineSettings.left_stick_sensitivity));
    const unsigned padBits =
        port->rightStickAimActive() ? game::joystickTwinStickMask(js, pad) : game::joystickInputMask(js, pad);
    return bits | padBits;
}

std::uint32_t GameView::mouseButtonMask() const {
    if (!port) return 0;
    const int p = clampProfile(port->controlProfile());
    const std::uint32_t b = SDL_GetMouseState(nullptr, nullptr);
    std::uint32_t bits = 0;
    for (int i = 0; i < kActionCount; ++i) {
        const std::int32_t code = port->session.settings.mouseBindings[static_cast<std::size_t>(i + kActionCount * p)];
        if (code >= 12 && code <= 15 && (b & kButton[static_cast<std::size_t>(code - 12)]) != 0) bits |= 1u << i;
    }
    return bits;
}

// Answers nothing while an oracle trace runs or the overlay has the keyboard. The keyboard answer
// is the lowest pressed code from 0 to 255; the mouse prefers left, then right, then middle, so
// code 15 is never answered here.
bool GameView::liveFirstPressedButton(int deviceType, std::uint32_t& code) const {
    code = 0;
    if (traceInputs || overlayWantsKeyboard()) return false;
    if (deviceType == kDeviceKeyboard) {
        int keyCount = 0;
        const bool* keys = SDL_GetKeyboardState(&keyCount);
        if (!keys) return false;
        for (std::uint32_t dik = 0; dik < 256; ++dik) {
            const SDL_Scancode sc = scancodeOfDik(dik);
            if (sc != SDL_SCANCODE_UNKNOWN && static_cast<int>(sc) < keyCount && keys[sc]) {
                code = dik;
                return true;
            }
        }
        return false;
    }
    if (deviceType == kDeviceMouse) {
        const std::uint32_t b = SDL_GetMouseState(nullptr, nullptr);
        if (b & SDL_BUTTON_LMASK) code = 12;
        else if (b & SDL_BUTTON_RMASK) code = 13;
        else if (b & SDL_BUTTON_MMASK) code = 14;
        return code != 0;
    }
    if (deviceType == kDeviceGamepad) {
        const int deadZone =
            game::leftStickDeadZone(port ? port->session.engineSettings.left_stick_sensitivity : 0);
        unsigned answer = 0;
        const bool pressed = game::joystickFirstPressedButton(gamepadState(deadZone), answer);
        code = answer;
        return pressed;
    }
    return false;
}

// A replay hands out the first recorded capture of the asked device and erases it, so a second
// request in the same step gets the next capture or none; live answers are passed to the recorder.
bool GameView::firstPressedButton(int deviceType, std::uint32_t& code) {
    code = 0;
    // A replay answers from the step's recorded captures, each used once.
    if (recording) {
        auto& captures = frameInput.buttonCaptures;
        for (auto it = captures.begin(); it != captures.end(); ++it) {
            if (it->first != static_cast<std::uint32_t>(deviceType)) continue;
            code = it->second;
            captures.erase(it);
            return true;
        }
        return false;
    }
    const bool pressed = liveFirstPressedButton(deviceType, code);
    if (pressed && recorder) recorder->button(static_cast<std::uint32_t>(deviceType), code);
    return pressed;
}

bool GameView::holdRunning() const {
    // Holds start kHoldAfter steps after the save request: a request at step 200 holds from step
    // 260 until every hold is used.
    return holdIndex < holds.size() && slotRequested && frameCount >= slotRequestFrame + kHoldAfter;
}

void GameView::gatherInput(std::uint64_t nowUs) {
    const std::uint32_t n = frameCount + 1;
    const bool overlayKeys = overlayWantsKeyboard();
    // 1 - 2
    const std::uint32_t kb = overlayKeys ? 0u : inputMask();
    const std::uint32_t ms = mouseButtonMask();
    const std::uint32_t all = kb | ms;
    const std::uint32_t live = flushedKeys.read(all, port->inputFlushCount());
    // As the devices hold it, before a flush hides a held key from the game: what a driver
    // pressing keys waits on.
    deviceInput = all | (escapeHeld ? kEscapeBit : 0u);
    std::uint32_t keys = live & kb;
    // 3: an oracle trace's last mask stays in force.
    const TraceInputFrame* tf = traceInputs ? traceInputs->frame(n) : nullptr;
    if (traceInputs) {
        if (tf && tf->hasMask) traceMask = tf->mask;
        keys = traceMask;
    }
    // 4: a held entry replaces the gathered mask.
    const bool holding = holdRunning();
    if (holding) {
        const Hold& hold = holds[holdIndex];
        keys = hold.mask;
        ++holdStepsDone;
        // A hold of 3 steps replaces three steps and then moves on; a hold of 0 steps still
        // replaces one, since the count is checked only after it is raised.
        if (holdStepsDone >= hold.steps) {
            ++holdIndex;
            holdStepsDone = 0;
        }
    }
    // 5: a replay takes the whole step from the recording.
    if (recording) {
        // Live movement is taken and dropped: the recorded movement stands in for it.
        takeWhole(mouseAccX);
        takeWhole(mouseAccY);
        // Returns before anything below runs: gatherRecordedInput sets the whole step's input
        // itself.
        gatherRecordedInput(n);
        return;
    }
    // An escape bit in the mask, as a trace or hold mask can carry, is taken off before the mask
    // reaches the game and goes into the escape flag instead.
    const bool escapeBit = (keys & kEscapeBit) != 0;
    keys &= ~kEscapeBit;
    // 6: mouse buttons reach the game through the queue only.
    if (tf && !tf->keys.empty()) {
        port->inputQueue().clear();
        for (const auto& entry : tf->keys) port->inputQueue().push_back(entry.second);
    } else {
        const std::uint32_t m = (holding || traceInputs) ? 0u : (live & ms);
        // The queue holds 16 copies of the mask; held or traced steps leave the live mouse buttons
        // out.
        port->inputQueue().assign(kQueueCopies, keys | m);
    }
    // 7
    if (traceInputs) {
        port->mouseQueue().clear();
        if (tf)
            for (const auto& [order, dx, dy] : tf->mouse) port->mouseQueue().emplace_back(dx, dy);
        frameInput.mouseDx = 0;
        frameInput.mouseDy = 0;
    } else {
        if (!holding && !overlayKeys && port->rightStickAimActive()) {
            const game::JoystickState g = gamepadState(kStickLookDeadZone);
            const game::StickLook d = game::stickLookDelta(
                g.rightX, g.rightY, game::rightStickGain(port->session.engineSettings.right_stick_sensitivity));
            // Stick look adds to the same accumulators as the mouse; its horizontal part is
            // divided by the step rate over 30, which halves it at 60 steps a second.
            mouseAccX += d.dx / (inputFps() / 30.0f);
            mouseAccY += d.dy;
        }
        const std::int32_t ix = takeWhole(mouseAccX);
        const std::int32_t iy = takeWhole(mouseAccY);
        frameInput.mouseDx = ix;
        frameInput.mouseDy = iy;
        // Movement merges into the queue's first entry with wrapping adds; a step with no movement
        // leaves the queue as it is.
        if (ix != 0 || iy != 0) {
            if (!port->mouseQueue().empty()) {
                auto& front = port->mouseQueue().front();
                front.first = wrapAdd(front.first, ix);
                front.second = wrapAdd(front.second, iy);
            } else {
                port->mouseQueue().emplace_back(ix, iy);
            }
        }
    }
    // 8
    port->setInput(keys);
    // 9
    frameInput.inputMask = keys;
    frameInput.keyQueueHead = port->inputQueue().empty() ? keys : port->inputQueue().front();
    // Under a trace only the trace's escape flag counts; otherwise the held key or the mask's
    // escape bit sets it.
    frameInput.escape = traceInputs ? (tf && tf->escape) : (escapeHeld || escapeBit);
    frameInput.pauseButton =
        !traceInputs && !overlayKeys && (gamepadState(kStickLookDeadZone).buttons[7] & 0x80) != 0;
    frameInput.timeMs = timing.timeMs(n, nowUs);
    frameInput.dt = timing.clock.stepSpeed;
    frameInput.typedCharacters = std::move(pendingCharacters);
    // A moved-from vector's contents are unspecified, so it is cleared to start the next step's
    // characters empty.
    pendingCharacters.clear();
    frameInput.buttonCaptures.clear();
    // 10
    port->setEscape(frameInput.escape);
    port->setPauseButton(frameInput.pauseButton);
    port->setGameTime(frameInput.timeMs);
}

}  // namespace velmora::debug
