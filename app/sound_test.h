#pragma once

#include <cstdint>
#include <string>

#include "core/game_files.h"

namespace velmora::debug {

// How the sound test treats a file name.
enum class PlayKind { Wav, Music, Voice };

struct PlayFormat {
    PlayKind kind = PlayKind::Voice;
    std::uint32_t outputRate = 0;  // ADP streams only
    std::uint32_t channels = 0;    // ADP streams only
};

// Decided on a lower-case copy of the name: ".wav" after at least one character is a WAV
// sound; else an ADP stream, music when the name begins with "tracks", a voice otherwise.
PlayFormat classifyPlayFile(const std::string& name);

// Plays one game file through a mixer of its own and the audio output, then returns the
// exit status. A looping sound plays until the program is stopped from outside.
int runSoundTest(const GameFiles& files, const std::string& name, bool loop);

}  // namespace velmora::debug
