#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/screens/i2d_screens.h"

namespace velmora::testkit {

// A screens host that keeps the sounds the screens play, in order.
class SoundRecordingHost : public game::I2dScreens::Host {
public:
    std::vector<int> sounds;
    void sound(int id) override { sounds.push_back(id); }
};

// The screen manager over a host of the test's choice, stepped as the game steps it: per
// step the input word, the input poll and the update with the clock moved on. The first
// update only learns the clock.
template <typename HostType>
class ScreensStepper : public ::testing::Test {
protected:
    game::CharacterGlobals globals;
    HostType host;
    game::I2dScreens screens{globals, host, nullptr, nullptr, nullptr};
    std::uint32_t clock = 1000;

    void SetUp() override { screens.update(clock); }

    void step(std::uint32_t input, std::uint32_t ms = 33) {
        globals.inputEvents = input;
        screens.pollInput();
        clock += ms;
        screens.update(clock);
    }
    // A key pressed for one step and let go for the next.
    void press(std::uint32_t input) {
        step(input);
        step(0);
    }
    bool open(int slot) { return screens.slotPresent(slot); }
    // The question rows' left-right input belongs to the sneak screen's controller, which
    // binds it into the same engine in the game.
    void bindQuestionRows() {
        screens.system.bind(0x42A930, [this](game::ui::Instance& instance, int widgetIndex) {
            return screens.system.moveMenuElementSelection(instance, widgetIndex, game::ui::kInputLeft, game::ui::kInputRight);
        });
    }
};

}  // namespace velmora::testkit
