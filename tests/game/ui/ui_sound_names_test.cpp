/*
 * Checks that the UI sound table holds 45 rows whose ids equal their row index and whose names are
 * never empty.
 */
#include "game/ui/ui_sound_names.h"

#include <gtest/gtest.h>

namespace velmora::game::ui {
namespace {

TEST(UiSoundNames, NumbersAreRowIndicesAndNamesKeepTheirCase) {
    ASSERT_EQ(kUiSoundNames.size(), 45u);
    for (std::size_t i = 0; i < kUiSoundNames.size(); ++i) {
        EXPECT_EQ(kUiSoundNames[i].id, i);
        EXPECT_FALSE(kUiSoundNames[i].name.empty());
    }
    // The sampled names mix lowercase and uppercase, so any case folding of names fails here.
    EXPECT_EQ(kUiSoundNames[0].name, "men001");
    EXPECT_EQ(kUiSoundNames[5].name, "SNK001");
    EXPECT_EQ(kUiSoundNames[18].name, "SNK004");
    EXPECT_EQ(kUiSoundNames[24].name, "FS001");
    EXPECT_EQ(kUiSoundNames[44].name, "xach004");
}

}  // namespace
}  // namespace velmora::game::ui
