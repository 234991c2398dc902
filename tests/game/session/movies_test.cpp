/*
 * Checks the movie side of the session: playStartupMovies driven through a scripted MoviePlayer,
 * MovieRun turning per-step stop codes and focus changes into ending or skipping, the
 * key-table-to-stop-code mapping, letterbox placement and the start-menu idle timer.
 * ScriptedPlayer records every name it is asked to show and feeds each movie's codes into a
 * MovieRun that points at the caller's skip flag, so a case can assert both the sequence played
 * and the flag left behind. In startup polling, code 1 ends the current movie and code 2 also sets
 * the skip flag, but a run reacts only after it has first seen a 0.
 */
#include "game/session/movies.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velmora::game {
namespace {

// Plays each movie by feeding its scripted stop codes through a MovieRun, the way the
// host's player does once per step; a movie whose script runs out ends by itself.
class ScriptedPlayer : public MoviePlayer {
public:
    // Read with operator[], so a movie with no script gets an empty list and its loop feeds
    // nothing.
    std::map<std::string, std::vector<int>> codes;
    // Names in call order, images as name@milliseconds; each case's expected list is compared
    // against this whole vector.
    std::vector<std::string> played;

    // The last flag is ignored; the run keeps a pointer to the caller's skipFollowing, so a 2 seen
    // here is what playStartupMovies reads before choosing the next movie.
    void play(const std::string& name, MoviePoll poll, bool& skipFollowing, bool) override {
        played.push_back(name);
        MovieRun run;
        run.poll = poll;
        run.skipFollowing = &skipFollowing;
        for (int code : codes[name]) {
            run.input(code);
            // Codes after the one that ended the run are never fed, so a script can hold more
            // codes than a movie reacts to.
            if (!run.playing) break;
        }
    }
    // The display time is kept in the record so the splash case checks both the image name and its
    // 5000 ms.
    void showImage(const std::string& name, std::int32_t ms) override {
        played.push_back(name + "@" + std::to_string(ms));
    }
};

TEST(StartupMovies, SequenceFollowsStopCodesAndFlags) {
    const std::string kivra = "FLIS/KIVRA.mpg", tarvisk = "FLIS/TARVISK.mpg",
                      game = "FLIS/GAME.mpg", splash = "IMAGES/velmora.BMP@5000";
    struct Case {
        const char* what;
        bool skipMovies;
        bool skipFollowing;
        bool showSplash;
        std::vector<int> kivraCodes;
        std::vector<std::string> expected;
        bool skipAfter;
    };
    // Traced for "left Alt skips the rest": the 0 arms the first movie and the 2 ends it and sets
    // skip, so the other two movies are left out but the splash, governed by showSplash, still
    // follows; with {2, 2} the run is never armed and all three play.
    const Case cases[] = {
        {"all play", false, false, true, {0, 0}, {kivra, tarvisk, game, splash}, false},
        {"skip movies, splash still shown", true, false, true, {}, {splash}, false},
        {"skip flag already set", false, true, false, {}, {}, true},
        {"left Alt skips the rest", false, false, true, {0, 2}, {kivra, splash}, true},
        {"another key ends only this movie", false, false, false, {0, 1}, {kivra, tarvisk, game},
         false},
        {"key held at start is ignored", false, false, false, {2, 2}, {kivra, tarvisk, game}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPlayer player;
        player.codes[kivra] = c.kivraCodes;
        // Passed by reference, so its value after the call is what the movies left in it.
        bool skip = c.skipFollowing;
        playStartupMovies(player, c.skipMovies, skip, c.showSplash);
        EXPECT_EQ(player.played, c.expected);
        EXPECT_EQ(skip, c.skipAfter);
    }
}

TEST(MovieRun, ArmsOnlyAfterInputIsReleased) {
    bool skip = false;
    MovieRun run;
    run.skipFollowing = &skip;
    // Both 1s come before any 0, so they count as input held from before the movie and do not end
    // it.
    run.input(1);
    run.input(1);
    EXPECT_TRUE(run.playing);
    run.input(0);
    EXPECT_TRUE(run.playing);
    // After the 0 the run is armed, and 1 ends the movie without touching the skip flag.
    run.input(1);
    EXPECT_FALSE(run.playing);
    EXPECT_FALSE(skip);
}

TEST(MovieRun, AttractPollIgnoresSkipFlag) {
    bool skip = false;
    MovieRun run;
    run.poll = MoviePoll::Attract;
    run.skipFollowing = &skip;
    // In attract polling an armed 2 ends the movie as 1 would, leaving skip false.
    run.input(0);
    run.input(2);
    EXPECT_FALSE(run.playing);
    EXPECT_FALSE(skip);
}

TEST(MovieRun, StartupPollDoesNotStopOnceSkipIsSet) {
    bool skip = true;
    MovieRun run;
    run.skipFollowing = &skip;
    // With skip already true before the run, an armed 1 no longer ends the movie.
    run.input(0);
    run.input(1);
    EXPECT_TRUE(run.playing);
}

TEST(MovieRun, FocusPausesInWindowAndEndsInFullScreen) {
    bool skip = false;
    MovieRun windowed;
    windowed.skipFollowing = &skip;
    // In a window, losing focus only pauses the movie, and regaining it resumes without ending or
    // skipping.
    windowed.focus(false);
    EXPECT_TRUE(windowed.paused);
    EXPECT_TRUE(windowed.playing);
    windowed.focus(true);
    EXPECT_FALSE(windowed.paused);
    EXPECT_FALSE(skip);

    MovieRun full;
    // Outside a window, losing focus ends the movie and sets skip, so the rest of a sequence is
    // passed over.
    full.windowed = false;
    full.skipFollowing = &skip;
    full.focus(false);
    EXPECT_FALSE(full.playing);
    EXPECT_TRUE(skip);
}

TEST(MovieStopCode, ModifiersAndHighestKeyDecide) {
    struct Case {
        std::vector<int> down;
        bool pad;
        int expected;
    };
    // An empty table gives 0, or 1 with the pad flag; index 56 alone gives 2 but 1 with the pad
    // flag; 29 with 56 gives 1 while 15 with 56 gives 2; each other single index listed gives 1.
    const Case cases[] = {
        {{}, false, 0},         {{}, true, 1},          {{56}, false, 2},
        {{1}, false, 1},        {{29, 56}, false, 1},   {{15, 56}, false, 2},
        {{42}, false, 1},       {{54}, false, 1},       {{56}, true, 1},
        {{15}, false, 1},
    };
    for (const Case& c : cases) {
        // Value-initialised, so only the listed indices are down.
        MovieKeyTable keys{};
        for (int k : c.down) keys[static_cast<std::size_t>(k)] = true;
        EXPECT_EQ(movieStopCode(keys, c.pad), c.expected) << "first key " << (c.down.empty() ? -1 : c.down[0]);
    }
}

TEST(MovieDestination, LetterboxOnlyForWiderWindows) {
    struct Case {
        int sw, sh, dw, dh;
        bool keep;
        MovieRect expected;
    };
    // Worked case: 320x240 in 1920x1080 keeps height 1080 and takes width 1080*320/240 = 1440,
    // centred at x (1920-1440)/2 = 240; without keep, with a zero or negative source size, or with
    // a target no wider than the source aspect (1024x768, 640x480), the whole target is used.
    const Case cases[] = {
        {320, 240, 1920, 1080, true, {240, 0, 1440, 1080}},
        {320, 240, 1920, 1080, false, {0, 0, 1920, 1080}},
        {1920, 1080, 1024, 768, true, {0, 0, 1024, 768}},
        {320, 0, 1920, 1080, true, {0, 0, 1920, 1080}},
        {-320, 240, 1920, 1080, true, {0, 0, 1920, 1080}},
        {320, 240, 640, 480, true, {0, 0, 640, 480}},
        // Products beyond 32 bits still compare and divide exactly.
        {1, 1, 2000000000, 1000000000, true, {500000000, 0, 1000000000, 1000000000}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(movieDestination(c.sw, c.sh, c.dw, c.dh, c.keep), c.expected)
            << c.sw << "x" << c.sh << " in " << c.dw << "x" << c.dh;
    }
}

TEST(StartMenuIdle, FiresAfterMoreThan1800IdleTicks) {
    StartMenuIdle idle;
    int firedAt = 0;
    // From a fresh timer, updates of 1.0 with no input first fire on step 1802.
    for (int step = 1; step <= 1802 && firedAt == 0; ++step) {
        if (idle.update(true, 0, 1.0f)) firedAt = step;
    }
    EXPECT_EQ(firedAt, 1802);
    int again = 0;
    // The next firing comes 1801 steps later, one step sooner than the first.
    for (int step = 1; step <= 1801 && again == 0; ++step) {
        if (idle.update(true, 0, 1.0f)) again = step;
    }
    EXPECT_EQ(again, 1801);

    // Nonzero input on the menu page returns false and puts total back to 0.
    EXPECT_FALSE(idle.update(true, 0x10, 1.0f));
    EXPECT_EQ(idle.total, 0.0f);  // held input starts it again
    idle.update(true, 0, 500.0f);
    // With the first argument false the 500 of this call is not added and nothing fires.
    EXPECT_FALSE(idle.update(false, 0, 500.0f));
    EXPECT_EQ(idle.total, 500.0f);  // another page keeps the count
}

}  // namespace
}  // namespace velmora::game
