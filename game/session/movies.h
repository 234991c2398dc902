#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velmora::game {

// How input acts on a playing movie.
enum class MoviePoll : std::uint32_t {
    // The start-up sequence: a stop input ends the movie; left Alt also skips the ones after it.
    StartupSequence = 0,
    // The attract movie and the splash picture: any stop input ends it, nothing more.
    Attract = 1,
};

// The host's player of movies and splash pictures. Both operations block until the movie or
// picture is over: the step that asks for one waits for it.
class MoviePlayer {
public:
    virtual ~MoviePlayer() = default;
    // name is a file of the game files ("FLIS/GAME.mpg"); the player sets skipFollowing when
    // the user asks to skip the movies that follow.
    virtual void play(const std::string& name, MoviePoll poll, bool& skipFollowing,
                      bool clearFirst) = 0;
    virtual void showImage(const std::string& name, std::int32_t ms) = 0;
};

// The stop state of one playing movie, driven once per step of the player's loop.
struct MovieRun {
    MoviePoll poll = MoviePoll::StartupSequence;
    bool windowed = true;
    bool* skipFollowing = nullptr;
    bool playing = true;
    bool paused = false;
    // Input held when the movie starts is ignored until it has once been released.
    bool armed = false;

    void input(int stopCode);
    void focus(bool focused);
};

// Keyboard state indexed by DirectInput key code.
using MovieKeyTable = std::array<bool, 256>;

// 0: nothing pressed; 1: stop this movie; 2: stop it and skip the following ones (left Alt).
int movieStopCode(MovieKeyTable keys, bool padButton);

struct MovieRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const MovieRect&, const MovieRect&) = default;
};

// Where a movie frame is drawn in the window: full height and centred when the window is
// wider than the movie and the aspect is kept, otherwise the whole window.
MovieRect movieDestination(int srcW, int srcH, int dstW, int dstH, bool keepAspect);

// The three start-up movies, then the splash picture for five seconds when asked.
void playStartupMovies(MoviePlayer& player, bool skipMovies, bool& skipFollowing,
                       bool showSplash);

// Idle time on the start menu's main page, in ticks; the attract movie plays when it fires.
struct StartMenuIdle {
    float total = 0.0f;
    bool update(bool onMainPage, unsigned heldInput, float dt);
};

}  // namespace velmora::game
