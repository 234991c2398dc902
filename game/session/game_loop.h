#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/error_list.h"
#include "game/script/perso_scenario_host.h"
#include "game/script/scenario_engine.h"
#include "game/script/world.h"

namespace velmora::vm {
class TagVm;
struct TagContext;
}  // namespace velmora::vm

namespace velmora::game {

class AreaTransition;
class AsyncFiles;
class CharacterUpdater;
class GameCharacterHost;
class PersoSystem;
class ScenarioZones;
class SceneGraph;
class SceneSlots;
struct Perso;

// What the frame loop works on. The ninth part is the session's character host: the loop
// gives it its links and its demo flag and reads its zone errors, which only the game's
// own character host has (inferred, not specified).
struct GameParts {
    World& world;
    vm::TagVm& vm;
    SceneSlots& slots;
    SceneGraph& graph;
    PersoSystem& persos;
    AreaTransition& transition;
    ScenarioZones& zones;
    CharacterUpdater& updater;
    GameCharacterHost& characterHost;
};

// Runs the parts of one game step in their fixed order. It owns the scenario engine and the
// host through which the engine reaches the characters, and it is the world's listener.
class GameLoop {
public:
    // The loop's view of the session; every default does nothing or answers false.
    class Host {
    public:
        virtual ~Host() = default;
        virtual bool demoMode() { return false; }
        virtual bool cameraFollowEnabled() { return false; }
        virtual void cameraCut(const World::Listener::CameraCut& cut) { (void)cut; }
        virtual void pollInput() {}
        virtual bool presentation(std::uint16_t opcode, std::span<const std::int32_t> operands,
                                  const vm::TagContext& context) {
            (void)opcode, (void)operands, (void)context;
            return false;
        }
        virtual bool insertBestTime(std::int32_t a, std::int32_t b, std::int32_t c) {
            (void)a, (void)b, (void)c;
            return false;
        }
        virtual void cameraShake(float duration, std::int32_t amplitude) { (void)duration, (void)amplitude; }
        virtual void updateCameraSystem() {}
        virtual void updateProjectiles() {}
        virtual void updatePersoList() {}
        virtual void addFireProjectile(Perso* perso) { (void)perso; }
        virtual void updateObjectTimers() {}
        virtual void updateCameraAudioSwitch() {}
        virtual void placeSky() {}
        virtual void flush2DRenderList() {}
        virtual void endOfFrame() {}
        virtual void drawTimerText(const std::string& text) { (void)text; }
        virtual void updateAreaSlotObjectColors() {}
    };

    class ZoneListener final : public World::Listener {
    public:
        explicit ZoneListener(GameLoop* loop) : loop(loop) {}
        GameLoop* loop;

        void zonesChanged() override;
        void cameraCut(const CameraCut& cut) override;
        void cameraShake(float duration, int amplitude) override;
        bool presentation(std::uint16_t opcode, std::span<const std::int32_t> operands,
                          const vm::TagContext& context) override;
        void startPersoAnimation(std::uint32_t track, int waitingSlot) override;
        bool showI2DBitmap(int screen, int resultVariable, int objectList, int value) override;
        bool insertBestTime(int a, int b, int c) override;
    };

    // The zone event of a timer that ran out.
    static constexpr int kTimerExpiredZone = 18;
    // The game clock's stride and the step-time ticks that make one.
    static constexpr std::int32_t kClockStrideMs = 166;
    static constexpr float kClockStrideTicks = 5.0f;

    std::function<void(float)> crowdUpdateHook;
    AsyncFiles* asyncFiles = nullptr;
    std::function<void(float)> effectsUpdateHook;
    World& world;
    vm::TagVm& vm;
    SceneSlots& slots;
    SceneGraph& graph;
    PersoSystem& persos;
    AreaTransition& transition;
    ScenarioZones& zones;
    CharacterUpdater& updater;
    GameCharacterHost& characterHost;
    Host defaultHost;
    Host* host;
    PersoScenarioHost scenarioHost;
    ScenarioEngine engine;
    ZoneListener listener{this};
    std::uint64_t stepCount = 0;
    // Cinematic scenes: set when a screen enables its cinematic scene.
    std::uint8_t cinematicScene = 0;
    // Each text once, with a count: a scene transition that fails keeps failing on every step
    // that asks for it, and the list must stay bounded however long the game runs.
    ErrorList errorList;

    GameLoop(GameParts parts, Host* host, ScenarioEngine::Host* scenarioEngineHost);
    ~GameLoop();
    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

    // `dt` in ticks of 1/30 s.
    void frame(float dt);
    void transitionScene(std::int32_t target);
    void updateGameClock();
    // The loop's own errors, then the scenario engine's, then the character host's zone errors.
    std::vector<std::string> errors() const;
};

}  // namespace velmora::game
