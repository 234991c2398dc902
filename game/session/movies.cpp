/*
 * Decides when a playing movie stops: movieStopCode turns a keyboard snapshot into a stop code,
 * and MovieRun applies codes and focus changes to one movie's state. movieDestination letterboxes
 * frames, playStartupMovies chains the start-up movies through the shared skip flag, and
 * StartMenuIdle counts idle time toward the attract movie.
 */
#include "game/session/movies.h"

namespace velmora::game {

namespace {
constexpr int kKeyTab = 15;
constexpr int kKeyLeftControl = 29;
constexpr int kKeyLeftShift = 42;
constexpr int kKeyRightShift = 54;
constexpr int kKeyLeftAlt = 56;
constexpr int kKeyRightControl = 157;
}  // namespace

void MovieRun::input(int stopCode) {
    if (!armed) {
        // The first zero code arms the run; until then every call only looks for that release.
        armed = stopCode == 0;
        return;
    }
    if (stopCode == 0) return;
    if (poll != MoviePoll::StartupSequence) {
        playing = false;
        return;
    }
    if (skipFollowing != nullptr && *skipFollowing) return;
    playing = false;
    if (stopCode == 2 && skipFollowing != nullptr) *skipFollowing = true;
}

void MovieRun::focus(bool focused) {
    if (focused) {
        paused = false;
    } else if (windowed) {
        paused = true;
    } else {
        playing = false;
        if (skipFollowing != nullptr) *skipFollowing = true;
    }
}

int movieStopCode(MovieKeyTable keys, bool padButton) {
    if (padButton) return 1;
    // Modifier pairs count as one key, and Alt+Tab (switching windows) is not a stop.
    if (keys[kKeyLeftShift]) {
        keys[kKeyRightShift] = true;
    } else if (keys[kKeyRightShift]) {
        keys[kKeyLeftShift] = true;
    }
    if (keys[kKeyLeftControl]) keys[kKeyRightControl] = true;
    if (keys[kKeyTab] && keys[kKeyLeftAlt]) keys[kKeyTab] = false;
    // Keys are scanned from the highest code down, so left Alt gives 2 only when no higher key is
    // down; Alt with left Control yields 157 first and gives 1.
    for (int key = static_cast<int>(keys.size()) - 1; key >= 0; --key) {
        if (keys[static_cast<std::size_t>(key)]) return key == kKeyLeftAlt ? 2 : 1;
    }
    return 0;
}

MovieRect movieDestination(int srcW, int srcH, int dstW, int dstH, bool keepAspect) {
    // Example: 640x480 into 1920x1080: 921600 > 691200, so width is 1440 and x is 240.
    if (keepAspect && srcW > 0 && srcH > 0 &&
        static_cast<std::int64_t>(dstW) * srcH > static_cast<std::int64_t>(dstH) * srcW) {
        // dstW * srcH > dstH * srcW keeps the quotient below dstW, so it fits 32 bits.
        auto width = static_cast<std::int32_t>(static_cast<std::int64_t>(dstH) * srcW / srcH);
        auto x = static_cast<std::int32_t>((static_cast<std::int64_t>(dstW) - width) / 2);
        return {x, 0, width, dstH};
    }
    return {0, 0, dstW, dstH};
}

void playStartupMovies(MoviePlayer& player, bool skipMovies, bool& skipFollowing,
                       bool showSplash) {
    // skipFollowing is checked again before each movie because play may set it; the splash still
    // shows when movies are skipped.
    if (!skipMovies && !skipFollowing) {
        player.play("FLIS/KIVRA.mpg", MoviePoll::StartupSequence, skipFollowing, false);
    }
    if (!skipMovies && !skipFollowing) {
        player.play("FLIS/TARVISK.mpg", MoviePoll::StartupSequence, skipFollowing, false);
        if (!skipFollowing) {
            player.play("FLIS/GAME.mpg", MoviePoll::StartupSequence, skipFollowing, false);
        }
    }
    if (showSplash) player.showImage("IMAGES/velmora.BMP", 5000);
}

bool StartMenuIdle::update(bool onMainPage, unsigned heldInput, float dt) {
    if (heldInput != 0) {
        total = 0.0f;
        return false;
    }
    if (!onMainPage) return false;
    // Off the main page the count pauses rather than resets. Firing tests the total before adding
    // dt, then restarts it from dt.
    bool fired = total > 1800.0f;
    total = (fired ? 0.0f : total) + dt;
    return fired;
}

}  // namespace velmora::game
