#include "game/ui/text_message.h"

#include <algorithm>
#include <cmath>

namespace velmora::game {
namespace {

constexpr std::int32_t kMessageMargin = 16;
constexpr std::int32_t kMessageFont = 'V';
constexpr std::uint32_t kMinimumDuration = 2000;
constexpr std::uint32_t kPerByte = 80;

constexpr std::int32_t kTimerTop = 20;
constexpr std::int32_t kTimerBand = 30;

TextRenderParams messageParams(std::uint32_t extra) {
    TextRenderParams params;
    params.flags = kTextFont | extra;
    params.fontKey = kMessageFont;
    return params;
}

// The timer band's height at the font scale, rounded half away from zero; a scale outside
// any sensible range (the set clamps it to 1 and above) keeps the unscaled band.
std::int32_t timerBand(const FontSet* fonts) {
    if (fonts == nullptr) return kTimerBand;
    const double band = std::round(kTimerBand * fonts->scale());
    if (!(band >= 0.0 && band <= 1.0e6)) return kTimerBand;
    return static_cast<std::int32_t>(band);
}

}  // namespace

int TextMessage::show(const std::string& message, std::uint32_t now, const TextLayoutHost& host) {
    text = message;
    shown = true;
    // The length is a byte count; above 2^32 / 80 bytes the product saturates instead of
    // wrapping to a short time.
    const std::uint64_t duration = std::max<std::uint64_t>(kMinimumDuration, std::uint64_t{kPerByte} * message.size());
    endTime = now + static_cast<std::uint32_t>(std::min<std::uint64_t>(duration, 0xFFFFFFFFu));
    const TextRenderParams params = messageParams(kTextMeasureOnly);
    TextRenderState state;
    const int height = configureTextRenderer(state, host, kMessageMargin, 0, host.screen.width - kMessageMargin,
                                             host.screen.height, text, &params);
    top = host.screen.height - height - kMessageMargin;
    return height;
}

int TextMessage::frame(std::uint32_t now, bool suppressed, const TextLayoutHost& host, bool draw) {
    if (suppressed || !shown) return 0;
    if (!draw) {
        if (now >= endTime) shown = false;
        return 0;
    }
    const TextRenderParams params = messageParams(0);
    TextRenderState state;
    configureTextRenderer(state, host, kMessageMargin, top, host.screen.width - kMessageMargin, host.screen.height,
                          text, &params);
    if (now >= endTime) shown = false;
    return 1;
}

int drawTimerText(const std::string& text, const TextLayoutHost& host) {
    TextRenderParams params;
    params.flags = kTextAlignCentre | kTextFont;
    params.fontKey = 'C';
    TextRenderState state;
    return configureTextRenderer(state, host, 0, kTimerTop, host.screen.width, kTimerTop + timerBand(host.fonts), text,
                                 &params);
}

}  // namespace velmora::game
