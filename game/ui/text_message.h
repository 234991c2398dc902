#pragma once

#include <cstdint>
#include <string>

#include "game/ui/text_layout.h"

namespace velmora::game {

// The timed message at the bottom of the screen (voice-over lines and game messages): it
// stays for a time that grows with its length, 16 pixels above the bottom edge however
// many lines it takes. The game session owns one.
struct TextMessage {
    std::string text;
    bool shown = false;
    std::uint32_t endTime = 0;  // game clock, milliseconds
    std::int32_t top = 0;       // y of the text's top edge, output pixels

    // Replaces any message being shown and restarts its time; returns the text's height.
    int show(const std::string& message, std::uint32_t now, const TextLayoutHost& host);
    // Draws the message unless suppressed (or `draw` is false) and hides it once its time
    // has passed; 1 when it was drawn.
    int frame(std::uint32_t now, bool suppressed, const TextLayoutHost& host, bool draw);
};

// The on-screen timer's text, centred in a band below y = 20; returns the laid-out height.
int drawTimerText(const std::string& text, const TextLayoutHost& host);

}  // namespace velmora::game
