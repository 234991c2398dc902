#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/game_files.h"
#include "core/game_random.h"
#include "core/result.h"
#include "formats/global_record.h"
#include "formats/scenario_state.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/collision_world.h"
#include "game/characters/perso_system.h"
#include "game/effects/effect_system.h"
#include "game/effects/game_audio.h"
#include "game/effects/speech_morph.h"
#include "game/scene/area_transition.h"
#include "game/scene/asset_sources.h"
#include "game/scene/async_files.h"
#include "game/scene/projectile_nodes.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_graph_effects.h"
#include "game/scene/scene_objects.h"
#include "game/scene/scene_scripts.h"
#include "game/scene/scene_slots.h"
#include "game/screens/engine_settings.h"
#include "game/screens/game_settings.h"
#include "game/screens/i2d_screens.h"
#include "game/script/dialogue.h"
#include "game/script/scenario_zones.h"
#include "game/script/tag_characters.h"
#include "game/script/world.h"
#include "game/session/game_character_host.h"
#include "game/session/game_loop.h"
#include "game/session/movies.h"
#include "game/session/screen_fade.h"
#include "render/character_shadows.h"
#include "render/screen_effects.h"
#include "render/screen_fade_noise.h"
#include "render/screen_noise.h"
#include "render/ui2d_list.h"
#include "vm/tag_vm.h"

namespace velmora::game {

// The root of the game side: builds, owns and wires the game's subsystem objects, runs the
// game step and holds them until it goes. The members are declared in the order they are
// built; an object only ever receives references to members declared before it, and the
// members go in the reverse order. The subsystems that are not built yet (interface
// screens, combat, crowd, camera, head-up display) have no member here: their services
// answer as absent and their hook slots stay empty.
class GameSession {
public:
    // Display sizes as stored in the saved-games header are any 16-bit values; nothing is
    // sized from them beyond what a screen can be (inferred, not specified).
    static constexpr std::uint16_t kMaxDisplayWidth = 7680;
    static constexpr std::uint16_t kMaxDisplayHeight = 4320;
    static constexpr std::uint16_t kDefaultDisplayWidth = 640;
    static constexpr std::uint16_t kDefaultDisplayHeight = 480;
    // The start menu's screen slot, the pause screen's code and the start menu's main page.
    static constexpr std::int32_t kStartMenuSlot = 29;
    static constexpr std::int32_t kPauseScreen = 31;
    static constexpr std::uint32_t kStartMenuMainPage = 0x4CF218;
    static constexpr std::uint32_t kStartMenuButtonEvent = 0x10;
    static constexpr int kHookCount = 100;

    struct TextPlane {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::vector<std::int32_t> cells;
    };

    class LoopHost;
    class ZoneHost;
    class DuelHost;

    // 1
    std::map<std::uint16_t, std::uint64_t> presentationCounts;
    // 2
    GameFiles& files;
    // 3
    bool pauseButtonDown = false;
    bool pauseButtonWasDown = true;
    // 4
    GameAudio audio;
    // 5
    AsyncFiles fileQueue;
    // 6
    std::shared_ptr<const formats::Global> global;
    // 7 - 12
    GameSceneSource sceneSource;
    GameScxSource scxSource;
    GameDecorSource decorSource;
    GameMiscMeshSource miscMeshSource;
    GamePersoModelSource persoModelSource;
    GameObjectModelSource objectModelSource;
    // 18 - 23
    bool uiDrawingEnabled = false;
    render::Ui2dList frameList;
    render::Ui2dList stepQueue;
    ScreenFade screenFade;
    std::int32_t worldLayerCount = 0;
    std::vector<ScreenFade::Quad> fadeQuads;
    // 24, 27 - 28
    render::ScreenNoise screenNoise;
    render::ScreenFadeNoise fadeNoise;
    std::shared_ptr<const render::ShiftEffect> frameShiftEffect;
    // 30: the noise cache.
    std::int64_t noiseStep = -1;
    std::vector<render::Ui2dRect> cachedNoiseRects;
    std::vector<std::shared_ptr<const render::NoiseEffect>> noiseEffects;
    // 32
    TextPlane textPlane;
    // 35
    std::uint32_t uiRandomState = 1;
    // 38: calls to session services that are not there yet, by name.
    std::map<std::string, std::uint32_t> unhandledHookCounts;
    // 39: the tag presentation state.
    std::string voiceFileName;
    std::string cutsceneMessageName;
    bool voicePresent = false;
    std::int32_t pictureIndex = -1;
    std::string pictureName;
    std::uint8_t pictureShown = 0;
    std::uint8_t pictureFreed = 0;
    std::uint8_t pictureFromMessage = 0;
    std::int32_t pictureCounter = 0;
    // 41 - 59
    World world;
    vm::TagVm vm;
    SceneGraphEffects sceneGraphEffects;
    SceneScripts sceneScripts;
    SceneGraph graph;
    SceneSlots slots;
    PersoSystem persos;
    SceneObjects sceneObjects;
    ProjectileNodes projectileNodes;
    EffectSystem effects;
    std::vector<std::string> effectErrors;
    AreaTransition transition;
    ScenarioZones zones;
    GameCharacterHost characterHost;
    CharacterUpdater updater;
    TagCharacters tagCharacters;
    Dialogue dialogue;
    SpeechMorph speechMorph;
    // 62: the interface screens; null until they exist, and every call then answers as absent.
    I2dScreens* interfaceScreens = nullptr;
    // 63 - 64
    GameSettings settings;
    EngineSettings engineSettings;
    std::filesystem::path engineSettingsPath;
    // 67 - 71
    float stepTime = 0.0f;
    float rawStepTime = 0.0f;
    std::uint8_t pausedAtStepEnd = 0;
    MoviePlayer* moviePlayer = nullptr;
    bool skipMovies = false;
    bool skipFollowingMovies = false;
    StartMenuIdle startMenuIdle;
    // 76 - 79
    std::int32_t objectListContext = -1;
    CollisionWorld collisionWorld;
    std::unique_ptr<CharacterPhysics> physics;
    GameRandom random;
    // 89 - 91
    std::unique_ptr<LoopHost> loopHost;
    std::unique_ptr<ZoneHost> zoneHost;
    std::unique_ptr<DuelHost> duelHost;
    // 94, 98, 99
    std::int32_t pendingSceneRelease = 0;
    std::int32_t renderBackend1 = 0;
    bool cameraUnderwater = false;
    // 101
    std::unique_ptr<GameLoop> loop;
    // 104, 108, 109
    bool settingsWritable = false;
    bool saveFileWritable = false;
    ErrorList errorList;
    // Character blob shadows: one set per scene entry slot, rebuilt every drawn frame.
    std::array<InsertedPolygons, 2> characterShadows;
    void buildCharacterShadows();
    static std::int32_t detailLevel(const GameSettings& settings);

    // Reads IAM/START and IAM/GLOBAL, then builds the session.
    static Result<std::unique_ptr<GameSession>> create(GameFiles& files);

    GameSession(GameFiles& files, formats::ScenarioState state, std::shared_ptr<const formats::Global> global);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Every error text collected so far, in a fixed order of producers.
    std::vector<std::string> errors() const;
    void fail(std::string text);

    // One game step; `dt` in ticks of 1/30 s as the host application gives it.
    void frame(float dt);
    void updateStartMenuIdle(float dt);

    // The display size of the applied settings, each side clamped to what a screen can be;
    // 640 x 480 when either side is unset.
    std::pair<std::uint16_t, std::uint16_t> displaySize() const;
    // Counts a call to a session service that is not there yet.
    void absent(const char* name);
    // The interface screens' object tick and the release of the shooting screens' scenes.
    void objectTick();

private:
    void fillHooks();
    void clearHooks();
};

// The frame loop's view of the session.
class GameSession::LoopHost final : public GameLoop::Host {
public:
    explicit LoopHost(GameSession* session) : session(session) {}
    GameSession* session;

    static constexpr std::uint16_t kDisplayTagMessage = 92;
    static constexpr std::uint16_t kLoadTagBitmap = 94;
    static constexpr std::uint16_t kEnableTagPath = 122;
    static constexpr std::uint16_t kDisableTagPath = 123;
    static constexpr std::uint16_t kStartTagMusicVolumeFade = 131;
    static constexpr std::uint16_t kRestoreTagMirrorNode = 134;
    static constexpr std::uint16_t kSuspendTagMirrorNode = 135;
    static constexpr std::uint16_t kStopTagCutscene = 137;
    static constexpr std::uint16_t kStartTagSpeechMorph = 144;
    static constexpr std::uint16_t kEnableTagRenderBackend1 = 150;
    static constexpr std::uint16_t kEnableTagRenderBackend0 = 151;

    bool cameraFollowEnabled() override;
    void cameraCut(const World::Listener::CameraCut& cut) override;
    void pollInput() override;
    bool presentation(std::uint16_t opcode, std::span<const std::int32_t> operands,
                      const vm::TagContext& context) override;
    void cameraShake(float duration, std::int32_t amplitude) override;
    void updateCameraSystem() override;
    void updateProjectiles() override;
    void addFireProjectile(Perso* perso) override;
    void updateObjectTimers() override;
    void updateCameraAudioSwitch() override;
    void placeSky() override;
    void flush2DRenderList() override;
    void drawTimerText(const std::string& text) override;
    void updateAreaSlotObjectColors() override;

    // The stages of flush2DRenderList.
    void queueWorldLayers();
    void applyPageViewports();
    void drawTextMenuAndMessage();
    void advanceFades();
};

// The scenario zones' view of the session.
class GameSession::ZoneHost final : public ScenarioZones::Host {
public:
    explicit ZoneHost(GameSession* session) : session(session) {}
    GameSession* session;

    void cameraFromSceneEntity(const ZoneRef& zone) override;
};

// The duel's view of the session. The duel does not declare its host yet; these are the
// operations it will reach through it.
class GameSession::DuelHost {
public:
    explicit DuelHost(GameSession* session) : session(session) {}
    GameSession* session;

    static constexpr const char* kReturnToAdventure = "LoadScptDataScene(aventure.scx)";

    void startDuelScene();
    void initializeHud();
    void setScreenFadeMode(std::int32_t mode);
    void presentation(const std::string& text);
};

}  // namespace velmora::game
