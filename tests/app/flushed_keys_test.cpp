/*
 * Checks FlushedKeys, which hides the keys held at the moment the game flushed its input. The test
 * passes a running flush count to read before each step and to stepEnded after it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/flushed_keys.h"

namespace velmora::debug {
namespace {

// Steps of held keys and flushes: what the game sees of the keys at each step's read.
TEST(FlushedKeys, HidesOnlyTheKeysHeldWhenTheGameFlushed) {
    struct Step {
        std::uint32_t held;
        bool flushBefore;  // between the last step and this one's read
        bool flushWithin;  // during this step, after its read
        std::uint32_t seen;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } const cases[] = {
            {"a key held across a flush within a step stays hidden until it comes up",
             {{0x4, false, true, 0x4}, {0x4, false, false, 0}, {0x4, false, false, 0}, {0, false, false, 0},
              {0x4, false, false, 0x4}}},
            {"a key that goes down after the step that flushed counts at once",
             {{0x4, false, true, 0x4}, {0x6, false, false, 0x2}, {0x2, false, false, 0x2}}},
            {"a key pressed after a screen closed, read first by the next step",
             {{0, false, true, 0}, {0x2, false, false, 0x2}}},
            {"a flush between steps hides every key held at the next read",
             {{0x10, false, false, 0x10}, {0x30, true, false, 0}, {0x30, false, false, 0}, {0x20, false, false, 0},
              {0x30, false, false, 0x10}}},
            {"a second flush while a key is hidden keeps it hidden",
             {{0x4, false, true, 0x4}, {0x4, false, true, 0}, {0x4, false, false, 0}, {0, false, false, 0}}},
            {"no flush: every held key counts",
             {{0x1, false, false, 0x1}, {0x5, false, false, 0x5}, {0, false, false, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlushedKeys keys;
        std::uint32_t flushes = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // A flush before the read takes effect at that read. In the fourth case, 0x30 is
            // hidden whole, 0x20 stays hidden after 0x10 comes up, and 0x10 pressed again returns
            // on its own.
            if (s.flushBefore) ++flushes;
            // In the second case, 0x4 is held through the flush within step 0, so at step 1,
            // holding 0x6, only 0x2 is seen. 0x4 shows again only after a read finds it released.
            EXPECT_EQ(keys.read(s.held, flushes), s.seen) << "step " << i;
            if (s.flushWithin) ++flushes;
            // stepEnded receives the count after any flush within the step, so a key held then is
            // hidden from the next read.
            keys.stepEnded(flushes);
        }
    }
}

}  // namespace
}  // namespace velmora::debug
