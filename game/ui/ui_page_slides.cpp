// Page slides: a page's offset moves from where it is to a target over a duration, one
// step per drawn frame.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/ui/ui_system.h"

namespace velmora::game::ui {
namespace {

// Positions are 16-bit: sums wrap like the stored fields do.
std::int16_t add16(std::int32_t a, std::int32_t b) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(a) +
                                                                static_cast<std::uint32_t>(b)));
}

// elapsed / duration * distance, truncated toward zero; a ratio that is not a number (a
// record whose duration was zeroed by hand) counts as no progress, and the range is checked
// before the conversion.
std::int32_t progress(float elapsed, float duration, std::int16_t distance) {
    const double v = static_cast<double>(elapsed) / static_cast<double>(duration) * static_cast<double>(distance);
    if (!std::isfinite(v)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::trunc(std::clamp(v, -65536.0, 65536.0)));
}

}  // namespace

void System::startObjectMoveTween(int classIndex, std::int16_t x, std::int16_t y, float duration,
                                  std::uint32_t flags) {
    Class* page = classRecord(classIndex, "startObjectMoveTween: class");
    if (page == nullptr || !(duration >= 0.0f)) {
        return;  // negative or not a number
    }
    if (duration == 0.0f) {
        page->pageX = x;
        page->pageY = y;
        return;
    }
    setRenderFlagBits(*page, flags, true);
    page->tweenDistanceX = (page->renderFlags & kTweenKeepX) != 0 ? std::int16_t{0} : add16(x, -page->pageX);
    page->tweenDistanceY = (page->renderFlags & kTweenKeepY) != 0 ? std::int16_t{0} : add16(y, -page->pageY);
    page->tweenStartX = page->pageX;
    page->tweenStartY = page->pageY;
    page->tweenElapsed = 0.0f;
    page->tweenDuration = duration;
    page->renderFlags |= kTweenRunning;
}

void System::startDirectionalSlide(int classIndex, int direction, float duration, std::uint32_t flags) {
    const Class* page = classRecord(classIndex, "startDirectionalSlide: class");
    if (page == nullptr) {
        return;
    }
    if (slideLog != nullptr) {
        slideLog->push_back({page->id, direction, duration, flags});
    }
    std::int16_t x = page->pageX;
    std::int16_t y = page->pageY;
    switch (direction) {
        case 1:
            y = -480;
            break;
        case 2:
            y = 480;
            break;
        case 3:
            x = 640;
            break;
        case 4:
            x = -640;
            break;
        default:
            // Any other value is a position on both axes; 0 slides the page back to its place.
            x = y = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(direction)));
            break;
    }
    startObjectMoveTween(classIndex, x, y, duration, flags);
}

void System::stepPage(int classIndex, float stepTime) {
    Class* page = classRecord(classIndex, "stepPage: class");
    if (page == nullptr || (page->renderFlags & kTweenRunning) == 0) {
        return;
    }
    if ((page->renderFlags & kTweenAdvancing) != 0) {
        // The position is taken before the time advances, so the first step shows the start.
        page->pageX = add16(page->tweenStartX, progress(page->tweenElapsed, page->tweenDuration, page->tweenDistanceX));
        page->pageY = add16(page->tweenStartY, progress(page->tweenElapsed, page->tweenDuration, page->tweenDistanceY));
        page->tweenElapsed += stepTime;
        if (page->tweenElapsed >= page->tweenDuration) {
            page->pageX = add16(page->tweenStartX, page->tweenDistanceX);
            page->pageY = add16(page->tweenStartY, page->tweenDistanceY);
        }
    }
    if (page->tweenElapsed >= page->tweenDuration) {
        page->renderFlags &= kTweenEndMask;
    }
}

void System::stepInstancePages(const Instance& instance, float stepTime) {
    const int current = instance.currentClass;
    const int previous = instance.previousClass;
    if (current >= 0) stepPage(current, stepTime);
    if (instance.keepPreviousPage != 0 && previous >= 0 && previous != current) stepPage(previous, stepTime);
}

}  // namespace velmora::game::ui
