/*
 * Entry point: runs the program with SDL host dialogs and returns its exit code.
 */
#include "app/game_dir.h"
#include "app/program.h"

int main(int argc, char** argv) {
    velmora::debug::SdlHostDialogs dialogs;
    return velmora::debug::runProgram(argc, argv, dialogs);
}
