#pragma once

#include <cstdint>

#include "app/game_dir.h"

namespace velmora::debug {

// What a run did, for the program's tests.
struct ProgramReport {
    std::uint64_t turns = 0;
    bool windowOpened = false;
    bool promptShown = false;
};

// The program: start-up sequence, main loop and exit status. `dialogs` answers every box
// and folder dialog.
int runProgram(int argc, const char* const* argv, HostDialogs& dialogs, ProgramReport* report = nullptr);

}  // namespace velmora::debug
