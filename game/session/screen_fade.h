#pragma once

#include <cstdint>
#include <vector>

#include "render/ui2d_list.h"

namespace velmora::game {

// The session's full-screen colour fade and the letterbox bars. Flashes, tag fades, the duel
// and the character host start it; the loop host renders it into quads once per step.
class ScreenFade {
public:
    // A quad of the step's 2D list: the blend mode is kept in the quad's flags.
    struct Quad {
        render::Ui2dQuad quad;
        std::int32_t layer = 9;
    };

    static constexpr std::int32_t kLayer = 9;

    // 0 idle, 1 fade to the colour and hold it, 2 fade back from the colour.
    std::int32_t colorMode = 0;
    // 0xRRGGBB.
    std::uint32_t color = 0;
    float duration = 0.0f;
    float elapsed = 0.0f;
    // Counted down before the fade shows.
    float delay = 0.0f;
    // 0 no bars, 3 opening or open, 4 closing.
    std::int32_t barMode = 0;
    float barElapsed = 0.0f;
    float barDuration = 0.0f;

    // Accepted when idle, or for a fade back that follows a held fade to colour.
    bool startColorFade(std::int32_t mode, std::uint32_t color, std::int32_t durationTicks,
                        std::int32_t delayTicks);
    // Non-zero opens the bars; zero closes them only while they are opening or open.
    void setMode(std::int32_t request);
    void reset();
    // Returns the fade quad (when shown), then the bottom and top bars; advances both.
    std::vector<Quad> render(float dt, std::uint16_t width, std::uint16_t height, bool gradient);
};

}  // namespace velmora::game
