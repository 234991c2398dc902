#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/error_list.h"
#include "formats/scx.h"
#include "game/scene/script_effects.h"
#include "game/scene/script_handlers.h"

namespace velmora::game {

// Carries out the commands of scene scripts: waits, moves along paths, body animations of
// nodes and characters, scaling and scene sounds. Each command keeps its running state in
// the parameter pool of the script copy it is given, so it resumes where it stopped on the
// next step; the world is reached only through `effects`.
class SceneScripts final : public ScriptHandlers {
public:
    static constexpr std::uint32_t kBodyAnimation = 0x2000004;
    static constexpr std::uint32_t kBodyAnimationOnPath = 0x200002A;
    static constexpr std::uint32_t kMove = 0x3000008;
    static constexpr std::uint32_t kScaleX = 0x3000023;
    static constexpr std::uint32_t kScaleY = 0x3000024;
    static constexpr std::uint32_t kScaleZ = 0x3000025;
    static constexpr std::uint32_t kSprite3dOnPath = 0x400000D;
    static constexpr std::uint32_t kSpriteFirst = 0x400001B;
    static constexpr std::uint32_t kSpriteLast = 0x400001D;
    static constexpr std::uint32_t kMorphPaletteSprite = 0x4000020;
    static constexpr std::uint32_t kSprite3d = 0x4000028;
    static constexpr std::uint32_t kPlaySound = 0x5000014;
    static constexpr std::uint32_t kSyncSound = 0x5000015;
    static constexpr std::uint32_t kStopSound = 0x5000016;
    static constexpr std::uint32_t kWait = 0x6000017;

    // Without effects of its own choosing the interpreter works on `defaultEffects`.
    explicit SceneScripts(ScriptEffects* effects = nullptr);
    SceneScripts(const SceneScripts&) = delete;
    SceneScripts& operator=(const SceneScripts&) = delete;

    void reinit(formats::Scx& scx, formats::ScxObject& object, formats::ScxCommand& command) override;
    std::uint8_t play(formats::Scx& scx, formats::ScxObject& object, formats::ScxCommand& command,
                      float dt) override;

    ScriptEffects defaultEffects;
    ScriptEffects* effects = nullptr;
    // A command that fails on every step would otherwise add a line per step for as long as
    // the game runs.
    ErrorList errors;

private:
    struct Ctx;

    ScriptEffects& activeEffects() { return effects != nullptr ? *effects : defaultEffects; }

    std::uint8_t wait(Ctx& ctx);
    std::uint8_t scale(Ctx& ctx, char axis);
    std::uint8_t move(Ctx& ctx);
    std::uint8_t bodyAnimation(Ctx& ctx, bool pathForm);
    std::uint8_t playSound(Ctx& ctx);
    std::uint8_t playSyncSound(Ctx& ctx);
    std::uint8_t stopSound(Ctx& ctx);

    void reinitScale(Ctx& ctx);
    void reinitMove(Ctx& ctx);
    void reinitBodyAnimation(Ctx& ctx);
    void reinitPlaySound(Ctx& ctx);
    void reinitSprite(Ctx& ctx);
};

}  // namespace velmora::game
