#include "render/area_colors.h"

#include "render/float_to_int.h"

namespace velmora::render {

AreaColors areaColors(const std::array<std::uint32_t, 4>& colours, int mode, std::uint32_t timeMs) {
    constexpr std::int32_t kHour = 3600000;
    constexpr std::int32_t kQuarter = 900000;
    const std::int32_t t = static_cast<std::int32_t>(timeMs) % kHour;
    // A clock past 2^31 ms reads as negative, giving a negative quarter and remainder as
    // in the game; the quarter then picks its colours (and levels) by its low two bits.
    const std::int32_t q = t / kQuarter;
    const std::int32_t r = t % kQuarter;
    const float a = static_cast<float>(r) / 900000.0f;

    const std::uint32_t from = colours[static_cast<std::uint32_t>(q) & 3u];
    const std::uint32_t to = colours[static_cast<std::uint32_t>(q + 1) & 3u];
    AreaColors result;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int32_t f = static_cast<std::int32_t>((from >> shift) & 0xFFu);
        const std::int32_t g = static_cast<std::int32_t>((to >> shift) & 0xFFu);
        const float delta = static_cast<float>(g - f) * a;
        // Each channel is stored back into its byte (inferred: only a negative clock can
        // carry it out of 0..255).
        const std::uint32_t channel = static_cast<std::uint32_t>(f + truncToI32(delta)) & 0xFFu;
        result.color |= channel << shift;
    }

    if (mode == 1) {
        const std::int32_t w = (r * 64) / kQuarter;
        std::int32_t v = 0;
        switch (static_cast<std::uint32_t>(q) & 3u) {
            case 0: v = w + 64; break;
            case 1: v = 128 - w; break;
            case 2: v = 64 - w; break;
            default: v = w; break;
        }
        result.baseGrey = (static_cast<std::uint32_t>(v) & 0xFFu) * 0x010101u;
        result.ceilingGrey = (static_cast<std::uint32_t>(v + 127) & 0xFFu) * 0x010101u;
        result.dayCycle = 1;
    }
    return result;
}

std::size_t clearColorScene(std::span<const bool> candidates, std::size_t fallback) {
    std::size_t found = fallback;
    int count = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!candidates[i]) continue;
        found = i;
        ++count;
    }
    return count == 1 ? found : fallback;
}

}  // namespace velmora::render
