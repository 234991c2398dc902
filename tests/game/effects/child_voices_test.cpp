#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

#include "tests/support/null_control_host.h"
#include "formats/three_do.h"
#include "game/characters/animation_state.h"
#include "game/characters/character_control.h"
#include "game/characters/control_host.h"
#include "game/effects/effect_system.h"
#include "tests/game/effects/effect_fixture.h"

namespace velmora::game {
namespace {

using testkit::NullControlHost;

formats::CtlVoice repeating(float start, float end) {
    formats::CtlVoice v;
    v.words = {std::bit_cast<std::uint32_t>(4.0f), std::bit_cast<std::uint32_t>(start),
               std::bit_cast<std::uint32_t>(end), 0};
    v.spriteId = 3;
    v.arg = 9;
    v.mode = 0x2;  // repeat
    return v;
}

// One table with one move that carries voices.
struct VoiceGraph {
    formats::CtlFile file;
    formats::ThreeDoModel model;
    std::unique_ptr<AnimationState> animation;
    NullControlHost host;
    std::unique_ptr<CharacterControl> control;

    VoiceGraph() {
        formats::CtlTable table;
        formats::CtlMove move;
        move.moveWords[0] = formats::kCtlMoveVoices;
        move.voices = {repeating(2.0f, 6.0f)};
        table.moves = {move};
        file.tables = {table};
        animation = std::make_unique<AnimationState>(model);
        control = std::make_unique<CharacterControl>(file, *animation, host);
        control->current = {0, 0};
        control->previous = {0, 0};
    }
};

TEST(ChildVoicesTest, RepeatingVoiceRegistersAtRestartThenEveryStepOfItsWindow) {
    auto fx = std::make_unique<EffectSystem>();
    fx->setVoiceSprites({testfx::spriteModel(3, 4)});
    VoiceGraph g;
    // Restart: the frame went back. Registered for its sound, with no sprite.
    g.control->previousFrame = 9.0f;
    g.control->frame = 1.0f;
    updateChildVoices(*fx, 4, g.file, *g.control, 1.0f);
    auto voices = fx->voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].character, 4);
    EXPECT_EQ(voices[0].sprite, -1);
    EXPECT_EQ(voices[0].state, 0x2);  // sound pending, sprite not wanted

    // Same move, frame before the window: nothing new.
    g.control->previousFrame = 1.0f;
    g.control->frame = 1.5f;
    updateChildVoices(*fx, 4, g.file, *g.control, 1.5f);
    EXPECT_EQ(fx->voices().size(), 1u);
    // Inside the window: a new sprite voice every step, its sound already done.
    for (float f : {2.0f, 3.0f, 6.0f}) {
        g.control->previousFrame = g.control->frame;
        g.control->frame = f;
        updateChildVoices(*fx, 4, g.file, *g.control, f);
    }
    voices = fx->voices();
    ASSERT_EQ(voices.size(), 4u);
    EXPECT_GE(voices[3].sprite, 0);
    EXPECT_EQ(voices[3].state, 0x1);
    // A frame that did not move registers nothing; past the window neither.
    g.control->previousFrame = 6.0f;
    updateChildVoices(*fx, 4, g.file, *g.control, 6.0f);
    g.control->previousFrame = 6.0f;
    g.control->frame = 7.0f;
    updateChildVoices(*fx, 4, g.file, *g.control, 7.0f);
    EXPECT_EQ(fx->voices().size(), 4u);
    // Characters outside the slot range are refused.
    g.control->previousFrame = 9.0f;
    updateChildVoices(*fx, 100, g.file, *g.control, 1.0f);
    EXPECT_EQ(fx->voices().size(), 4u);
}

}  // namespace
}  // namespace velmora::game
