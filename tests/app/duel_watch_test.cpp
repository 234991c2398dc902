// The fight lines cover the duel: its start, and its end with who fell, although the duel
// resets both fighters in the step it ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/duel_watch.h"

namespace velmora::debug {
namespace {

using Lines = std::vector<std::string>;

// One step of a duel as the watch sees it: the opponent's slot (-1: no duel) and which
// fighter the running finisher has falling (-1: none).
struct DuelStep {
    std::int32_t opponent;
    int loser;
};

Lines play(const std::vector<DuelStep>& steps) {
    game::Duel duel;
    DuelWatch watch;
    GameEventsLog log;
    Lines lines;
    std::uint32_t frame = 0;
    for (const DuelStep& s : steps) {
        duel.opponent = s.opponent;
        duel.finisherRunning = s.loser >= 0 ? 1 : 0;
        duel.finisherLoser = s.loser >= 0 ? &duel.duelFighters[static_cast<std::size_t>(s.loser)] : nullptr;
        duel.finisherWinner = s.loser >= 0 ? &duel.duelFighters[static_cast<std::size_t>(1 - s.loser)] : nullptr;
        GameEventsLog::Observation o;
        o.frame = ++frame;
        watch.observe(duel, o);
        log.observe(o, [&](const std::string& l) { lines.push_back(l); });
    }
    return lines;
}

TEST(DuelWatch, TheDuelsEndSaysWhoFell) {
    struct Case {
        std::vector<DuelStep> steps;
        Lines lines;
    } const cases[] = {
            // The partner falls; the duel's reset clears the finisher before it ends.
            {{{-1, -1}, {6, -1}, {6, -1}, {6, 1}, {6, 1}, {6, -1}, {-1, -1}, {-1, -1}},
             {"Game view: frame 2: a fight starts", "Game view: frame 7: the fight ends: won"}},
            // The player falls.
            {{{6, -1}, {6, 0}, {-1, -1}},
             {"Game view: frame 1: a fight starts", "Game view: frame 3: the fight ends: lost"}},
            // The first fall decides, whatever the finisher shows later.
            {{{6, -1}, {6, 0}, {6, 1}, {-1, -1}},
             {"Game view: frame 1: a fight starts", "Game view: frame 4: the fight ends: lost"}},
            // Ended with nobody down.
            {{{6, -1}, {-1, -1}},
             {"Game view: frame 1: a fight starts",
              "Game view: frame 2: the fight ends: broken off, 1 opponent(s) standing"}},
            // A second duel starts afresh: the first one's fall does not decide it.
            {{{6, 1}, {-1, -1}, {6, -1}, {6, 0}, {-1, -1}},
             {"Game view: frame 1: a fight starts", "Game view: frame 2: the fight ends: won",
              "Game view: frame 3: a fight starts", "Game view: frame 5: the fight ends: lost"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        EXPECT_EQ(play(c.steps), c.lines);
    }
}

// Without a duel the watch leaves a shooting fight's observation as it is.
TEST(DuelWatch, NoDuelLeavesTheObservationAlone) {
    game::Duel duel;
    DuelWatch watch;
    GameEventsLog::Observation o;
    o.fight = true;
    o.opponentsDown = 2;
    o.playerDown = true;
    EXPECT_FALSE(watch.observe(duel, o));
    EXPECT_TRUE(o.fight);
    EXPECT_EQ(o.opponentsDown, 2);
    EXPECT_TRUE(o.playerDown);
}

}  // namespace
}  // namespace velmora::debug
