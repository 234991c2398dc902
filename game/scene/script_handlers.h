#pragma once

#include <cstdint>

#include "formats/scx.h"

namespace velmora::game {

// What the scene graph calls to carry out the commands of a scene script's objects.
// `play` runs one command for one engine step of `dt` ticks (1/30 s) and answers 0 when
// the command has finished, 1 while it still holds its step, 255 after an error;
// `reinit` prepares a command for a new pass of its object. Commands keep their running
// state in the script copy they are given, so the defaults do nothing.
class ScriptHandlers {
public:
    virtual ~ScriptHandlers() = default;

    virtual void reinit(formats::Scx& scx, formats::ScxObject& object, formats::ScxCommand& command) {
        (void)scx;
        (void)object;
        (void)command;
    }

    virtual std::uint8_t play(formats::Scx& scx, formats::ScxObject& object, formats::ScxCommand& command,
                              float dt) {
        (void)scx;
        (void)object;
        (void)command;
        (void)dt;
        return 0;
    }
};

}  // namespace velmora::game
