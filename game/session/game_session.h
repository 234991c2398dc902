#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file_lock.h"
#include "core/game_files.h"
#include "core/game_random.h"
#include "core/result.h"
#include "formats/bmp.h"
#include "formats/global_record.h"
#include "formats/save_games.h"
#include "formats/scenario_state.h"
#include "formats/bmp.h"
#include "game/characters/camera_host.h"
#include "game/characters/camera_request.h"
#include "game/characters/camera_system.h"
#include "game/characters/character_physics.h"
#include "game/characters/character_updater.h"
#include "game/characters/collision_world.h"
#include "game/characters/perso_system.h"
#include "game/combat/combat_action_log.h"
#include "game/combat/duel.h"
#include "game/combat/nav_map.h"
#include "game/combat/shooter.h"
#include "game/crowd/passer_system.h"
#include "game/crowd/slider_drive.h"
#include "game/effects/effect_system.h"
#include "game/effects/game_audio.h"
#include "game/effects/speech_morph.h"
#include "game/effects/weather.h"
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
#include "game/screens/hud.h"
#include "game/screens/hud_draw.h"
#include "game/screens/i2d_screens.h"
#include "game/screens/radar.h"
#include "game/screens/start_menu.h"
#include "game/script/dialogue.h"
#include "game/script/scenario_zones.h"
#include "game/script/tag_characters.h"
#include "game/script/world.h"
#include "game/session/display_control.h"
#include "game/session/game_character_host.h"
#include "game/session/game_loop.h"
#include "game/session/movies.h"
#include "game/session/screen_fade.h"
#include "game/session/session_combat.h"
#include "game/ui/cloud_overlay.h"
#include "game/ui/element_text.h"
#include "game/ui/font_set_slot.h"
#include "game/ui/particle_emitter.h"
#include "game/ui/text_call.h"
#include "game/ui/text_layout.h"
#include "game/ui/text_message.h"
#include "game/ui/ui_predraw_hooks.h"
#include "game/ui/ui_scenes.h"
#include "render/character_shadows.h"
#include "render/screen_effects.h"
#include "render/screen_fade_noise.h"
#include "render/screen_noise.h"
#include "render/ui2d_list.h"
#include "render/vertex_lighting.h"
#include "vm/tag_vm.h"

namespace velmora::game {

namespace ui {
struct UiHookState;
struct ObjectTextSource;
struct ObjectTextScreen;
struct UiTextEnv;
struct UiDrawEnv;
class System;
}
class Weather;
class CameraSystem;

// The root of the game side: builds, owns and wires the game's subsystem objects, runs the
// game step and holds them until it goes. An object only ever receives references to
// members declared before it, and the members go in the reverse order. The number beside a
// member is its place in the session's full member order. A few members (the step's texts,
// the interface scenes, the menu host, the save state) are declared out of that order,
// beside what uses them, and carry their number all the same.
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
    // Every one of the hook slots is filled: most by fillHooks, the crowd's and the
    // vehicle's by wireCrowd, the duel's and the shooting mode's by wireDuel and
    // fillCombatHooks, and the weather's 75 - 77 by fillWeatherHooks on the weather member.
    static constexpr int kHookCount = 100;

    // The frame-sized image the step's texts are drawn into; the window's UI renderer
    // copies the text blits out of it.
    using TextPlane = TextSurface;

    class SessionCameraHost;
    class LoopHost;
    class ZoneHost;
    class DuelHost;
    class HudHost;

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
    // 24
    render::ScreenNoise screenNoise;
    // 25 - 26: the rain and snow cycle and what it produced for the last step, one drawing
    // per shown area.
    Weather weather;
    std::vector<Weather::Drawing> weatherDrawings;
    // 27 - 28
    render::ScreenFadeNoise fadeNoise;
    std::shared_ptr<const render::ShiftEffect> frameShiftEffect;
    // 31: the head-up display's strips and panel texts, loaded by the first enableUiDrawing.
    std::optional<hud_draw::Resources> hudResources;
    // 17: the step's laid-out texts, read back by the frame.
    std::vector<TextCall> textCalls;
    // 33: pictures by id; an id once asked for keeps its answer, a missing one included.
    std::map<std::int32_t, std::shared_ptr<const formats::Bitmap>> screenImages;
    // 30: the noise cache.
    std::int64_t noiseStep = -1;
    std::vector<render::Ui2dRect> cachedNoiseRects;
    std::vector<std::shared_ptr<const render::NoiseEffect>> noiseEffects;
    // 32
    TextPlane textPlane;
    // 14: the fonts, loaded by textHost on first use; a failed load is remembered (and
    // counted on each refused use) until the installation or the scale changes.
    FontSetSlot fontSlot;
    // The font set load whose rune font was installed: the TrueType file is read once per
    // loaded set.
    std::uint64_t vectorFontLoad = 0;
    // The object catalogue of IAM/OBJECT, by object id; filled by objectHeader on first use.
    struct ObjectCatalogue {
        bool loaded = false;
        std::vector<ObjectLists::Header> headers;
        std::vector<std::string> texts;       // Windows-1252, as stored
        std::vector<std::int16_t> types;
        std::vector<std::string> shortNames;  // also the stem of the voice and picture files
        std::vector<std::string> names;       // Windows-1252, as stored
    };
    ObjectCatalogue objectCatalogue;
    // The one timed message on screen.
    TextMessage textMessage;
    // 35
    std::uint32_t uiRandomState = 1;
    // 38: hooks that the drawn screens asked for and that have no handler (an element naming
    // an unknown hook id), by name; counted afresh each frame.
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
    // The crowd of the active area's paths, the traffic host's client; made here, before the
    // shooting mode that draws its characters' animations from the crowd's catalogue.
    std::unique_ptr<PasserSystem> crowd = std::make_unique<PasserSystem>(files, persoModelSource, persos.bodies);
    EffectSystem effects;
    ErrorList effectErrors;
    AreaTransition transition;
    ScenarioZones zones;
    GameCharacterHost characterHost;
    CharacterUpdater updater;
    TagCharacters tagCharacters;
    Dialogue dialogue;
    SpeechMorph speechMorph;
    // 63 - 64
    GameSettings settings;
    EngineSettings engineSettings;
    // 65: the renderer's light blending, kept across frames.
    render::LightFade lightFade;
    // 66
    std::filesystem::path engineSettingsPath;
    // Why engine.ini could not be read at the last load, empty when it could. A file that
    // could not be read may still hold the remembered installation folder and every setting,
    // so the settings save never replaces it with what the session holds instead.
    std::string engineSettingsUnread;
    // Where the settings came from as far as the saved-games file is concerned: no file to
    // take them from at the start, its header (read at the start, or written by the session
    // since), or a file whose header could not be taken (unreadable, or no settings header).
    // While they are Unread any header, and otherwise one that is no settings header, is
    // kept aside with its file before a save writes the session's settings over it.
    enum class SettingsSource { Defaults, SaveFile, Unread };
    SettingsSource settingsSource = SettingsSource::Defaults;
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
    // The screens' object side (session_objects.cpp): the active object shown as a model in
    // interface scene kObjectSceneBase + its object slot, its text, the examined object's
    // picture, and the outcome of the last single-object combination test.
    static constexpr std::int32_t kObjectSceneBase = 256;
    std::int32_t activeObjectId = -1;
    std::int32_t activeObjectSlot = -1;
    std::string activeObjectText;
    std::int32_t scenarObjectImage = -1;
    std::int32_t combineState = 0;
    ui::Host::Reply loadActiveObject(int position);
    std::int32_t registerZone(std::int32_t objectId);
    void unloadActiveObject();
    ui::Host::Reply useObjectFromList(int position);
    void removeUsedObject(int position, std::int16_t id);
    ui::Host::Reply combineObjects(std::uint32_t packed);
    // The id at a position of the selected list; nullopt when no list 0 to 3 is selected
    // or the position is outside it.
    std::optional<std::int16_t> selectedObjectAt(int position) const;
    // What the draw hooks show of the active object: its text, the examined object's
    // picture, and the sneak screen's combination in progress.
    void fillActiveObjectHooks(ui::UiHookState& state);
    CollisionWorld collisionWorld;
    std::unique_ptr<CharacterPhysics> physics;
    GameRandom random;
    // 80
    Duel duel;
    // 81 - 87: session adapters (scenario start, traffic, camera, navigation doors) and the
    // navigation map they serve; then 107, the thumbnail refresh flag that the camera host arms.
    class TrafficHost;
    class StartHost;
    class NavDoorHost;
    NavMap navMap;
    std::unique_ptr<NavDoorHost> navDoorHost;
    // The shooting mode, its way to the effects, and what the shooting screens show of it
    // (session_combat.cpp). Its characters animate from the crowd's ANI catalogue.
    Shooter shooter{persos, updater, tagCharacters, slots, navMap, *crowd, sceneObjects};
    SessionShotEffects shotEffects{effects};
    CombatActionLog actionLog;
    // 96: the shooting screen's visibility this step, the rings counter's last text (the
    // element shows it) and the weapon model waiting to be reloaded.
    bool shootScreenVisible = false;
    std::string ringsText;
    bool weaponModelChanged = false;
    void fillCombatHooks();
    void clearCombatHooks();
    void loadNavigationMap(const std::string& name, std::uint32_t area);
    void openShootingScreen(int code);
    // The shooting screens (session_shoot_screen.cpp): the visibility decided each step,
    // the open screen drawn each frame, and its spinning weapon.
    void renderShootScreen();
    void drawShootScreen(int slotCode);
    void drawShootWeapon(ui::UiElementView& view, ui::PagePosition position, ui::UiDrawEnv& env);
    std::string heldObjectName();
    void applyBarBounds(ui::System& system, ui::UiElementView& view);
    void drawShootRadar();
    void loadShootWeapon();
    std::unique_ptr<StartHost> startHost;
    std::unique_ptr<TrafficHost> trafficHost;
    // The camera request the crowd fills for the vehicle.
    CameraModeRequest crowdRequest;
    void wireCrowd();
    void unwireCrowd();
    // The drive of the player's vehicle over the crowd's camera object; on while the player
    // flies it, when it runs in place of the character update.
    std::unique_ptr<SliderDrive> sliderDrive;
    void wireVehicle();
    void unwireVehicle();
    std::unique_ptr<SessionCameraHost> cameraHost;
    bool thumbnailRefresh = false;
    // 88: the camera system, built on the camera host.
    std::unique_ptr<CameraSystem> cameraSystem;
    // 89 - 91
    std::unique_ptr<LoopHost> loopHost;
    std::unique_ptr<ZoneHost> zoneHost;
    std::unique_ptr<DuelHost> duelHost;
    // 92 - 93: the head-up display and its host, which draws it into stepQueue.
    std::unique_ptr<HudHost> hudHost;
    std::unique_ptr<Hud> hud;
    // 95: the shooting screens' radar, switched by the world's radar flag.
    Radar radar{world.radarEnabled};
    // 94, 98, 99
    std::int32_t pendingSceneRelease = 0;
    std::int32_t renderBackend1 = 0;
    bool cameraUnderwater = false;
    // 100: the camera state that camera cuts fill.
    CameraState cutCameraState;
    // 101
    std::unique_ptr<GameLoop> loop;
    // 104, 108, 109
    bool settingsWritable = false;
    bool saveFileWritable = false;
    // How long a change of the saved-games file waits for another program's change of it.
    // The wait holds the main thread (the window and a quit request go unanswered), so it is
    // short: another program's read, edit and rewrite is over well within it, and a lock
    // kept longer is told to the player as the file in use, for another try.
    std::chrono::milliseconds saveLockPatience = std::chrono::milliseconds(500);
    // Each text once, with a count: a fault met on every step (a file asked for each step, a
    // refused save repeated from the menu) must not grow the list for as long as the game runs.
    ErrorList errorList;
    // 97: character blob shadows, one set per scene entry slot, rebuilt every drawn frame.
    std::array<InsertedPolygons, 2> characterShadows;
    void buildCharacterShadows();

    // Save slots, the settings and the menu host.
    class MenuHost;
    using DisplayControl = SessionDisplayControl;
    using SaveEdit = std::function<Result<bool>(std::span<std::uint8_t> file)>;
    // 102: when set, the saved-games file wherever the installation is.
    std::filesystem::path saveFileOverride;
    // 105
    std::string gameName;
    std::array<std::uint8_t, 32> gameNameField{};
    // 106: 128 x 96 pixels, X1R5G5B5 little-endian, top row first; the host application renders it.
    std::array<std::uint8_t, formats::kSaveThumbnailSize> thumbnail{};
    // 103
    DisplayControl displayControl;
    KeyCaptureHook keyCaptureHook;
    // The crowd's level as the settings give it; the crowd takes it clamped to 0 - 4.
    std::int32_t crowdLevel = 3;
    // 61: the start menu's, the pause menu's and the options screen's host.
    std::unique_ptr<MenuHost> menuHost;
    // 62: the interface screens, built on the character globals, the screen host and the
    // menu host, after both.
    class ScreenHost;
    std::unique_ptr<ScreenHost> screenHost;
    std::unique_ptr<I2dScreens> interfaceScreens;
    // The texts of the IAM folder by name, read once each; the screens' particles; the
    // cloud overlay (created on first use, a failed load final) and this frame's picture of it.
    std::map<std::string, ui::TextObject, std::less<>> textObjects;
    ui::ParticleEmitter uiParticles;
    std::unique_ptr<CloudOverlay> cloudOverlay;
    bool cloudOverlayFailed = false;
    std::shared_ptr<const formats::Bitmap> cloudImage;
    // 1: the frame is drawn in greys, its colours and fog alike.
    std::int32_t greyscale = 0;
    // The bytes of IAM/<name>; empty when the file cannot be read.
    const ui::TextObject* textObject(const std::string& name);
    // One open interface screen into the frame's list, with the session's hooks.
    void drawScreen(const I2dScreens::Instance& instance, FontSet* fonts);
    // The interface scenes and the game's camera, as the screens' draw hooks show them.
    void fillSceneHooks(ui::UiHookState& state);
    // The camera's current output (eye, target, angle, field of view); all zero without a
    // camera system. The screens' draw hooks receive the same record.
    ui::SceneCamera gameCameraState() const;
    // The object, character and map values of the draw hooks for one screen.
    void fillObjectHooks(const I2dScreens::Instance& instance, ui::UiHookState& state);
    std::vector<const formats::GlobalDestination*> enabledDestinations() const;
    // The objects of the selected list as the screens' texts read them.
    ui::ObjectTextSource objectTextSource();
    // The state the object texts of one screen read; `source` must outlive it.
    ui::ObjectTextScreen objectTextScreen(const I2dScreens::Instance& instance, const ui::TextObject* texts,
                                          const ui::ObjectTextSource& source);
    // The element text routines of one screen; `objects` must outlive the drawing.
    void registerTextRoutines(const I2dScreens::Instance& instance, const ui::ObjectTextScreen& objects,
                              ui::UiTextEnv& text);
    void queueCloudOverlay(int width, int height);
    void wireScreens();
    std::filesystem::path saveFilePath() const;
    bool editSaveFile(const char* name, const SaveEdit& edit);
    std::optional<std::vector<std::uint8_t>> rebuildDamagedSaveFile(const char* name, const std::filesystem::path& path,
                                                                    std::span<const std::uint8_t> damaged);
    // The saved-games file's lock for one read, edit and rewrite (no lock where none can be
    // had); none, reported, when another program kept it for the whole patience.
    std::optional<FileLock> lockSaveFile(const char* name, const std::filesystem::path& path);
    // Takes from a sound settings header at the start of `file` what a save must not lose
    // before it writes the session's own: its best times, and, for a session that found no
    // file at its start, every setting the player has not changed. Whether the header may
    // then be written over without a copy kept: not for a header that is no settings header
    // (nothing is taken from it), nor while the session runs on settings it could not read.
    bool takeStoredSettings(std::span<const std::uint8_t> file);
    void noteSaveProblem(StartMenu::SaveProblem problem);
    bool saveCurrentGameToSlot(int slot);
    void setNewGameName(const std::string& name);
    void setSaveHeaderName(const std::string& name);
    std::shared_ptr<const formats::Bitmap> loadSlotThumbnail(int slot);
    int insertBestTimeAndShowScores(int characterSlot, int variable, int table);
    bool payAdvice(int cost);
    std::filesystem::path settingsFile() const;
    void loadSettings();
    void applySettings();

    // New game, scenario start and saved-game loading.
    void start();
    // The game at its title: settings and the opening script scene loaded, no scenario
    // running, the start menu open. Its closing starts the new game or loads the save.
    void startAtMenu();
    void followStartMenu();
    // Back at the title: the start menu open on its main page, no scenario running.
    void reopenTitleMenu();
    // The game in play ends (the pause screen's quit, confirmed) and the title comes back.
    void returnToTitle();
    bool startedAtMenu = false;
    bool titleMenuOpen = false;
    std::uint32_t newGamesStarted = 0;
    // The title's menu closed for a saved game, which the scenario engine has yet to load.
    bool titleLoadAwaited = false;
    // A saved game asked for at the title could not be read.
    bool titleSaveUnread = false;
    // Whether an area stands in the active scene slot (none at the title).
    bool sceneLoaded() const;
    // Forgets the picture kept for a slot, which has just been written.
    void dropSlotThumbnail(int slot);
    void fillStartMenuHooks(const I2dScreens::Instance& instance, const ui::TextObject* texts, ui::UiDrawEnv& env,
                            ui::UiHookState& state);
    void playStartupMovies(bool showSplash);
    void seedScenario(bool reseed);
    void initializeScenario();
    void createActivePlayer();
    // False, with the error in the session's list, when the slot could not be loaded.
    // The running game (or the title) is then as it was.
    bool loadScenarioFromSave(int slot);
    void swapActiveScene();
    void resetEngineAndReloadAdventureScene();

    // Area switching, music and camera cuts.
    std::int32_t switchSceneArea(int n, std::array<float, 3>* out);
    void loadDestinationArea(std::uint32_t area);
    void playMusic(std::int16_t track, int mode);
    void cameraCut(const World::Listener::CameraCut& cut);
    void cameraFromZone(const ZoneRef& zone);
    void loadExplorationBank();
    void leaveSlider(Perso& character);
    // The heading of a character leaving the vehicle, from its root's world rotation.
    static float exitHeading(const std::array<float, 9>& rotation);
    void syncCollisionWorld();
    bool rightStickAimActive() const;
    // Sets the matrix of the player's node: the player's own orientation clears the
    // override a ride set, any other matrix becomes that override.
    void setPlayerNodeMatrix(const std::array<float, 9>& matrix);

    // Scene effects and script scenes; 73, the sprite cache.
    std::map<std::string, std::vector<EffectSpriteModel>> spriteCache;
    void loadEffects(std::uint32_t area, const std::string& name, const formats::Scx& scx);
    void loadScptDataScene(const std::string& name);
    void loadGlobalEffects(const std::vector<unsigned char>& bytes);
    const formats::GlobalPair* findScenarioObjectByPair(int first, int second) const;
    // The key of a scene node for the effects: its first four characters, the first in
    // the low byte, absent ones 0.
    static std::int32_t sceneObjectKey(const std::string& name);

    // Cinematic scenes: 13, the interface scene slots, and what loads them.
    UiScenes uiScenes;
    void loadCinematicScenes();
    void releaseCinematicScenes();
    void enableCinematicScene();
    void loadAnimationFile(const std::string& name);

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
    // Tag presentation: lip sync of a spawned character, and the speech step that runs
    // after the frame loop.
    void startTagSpeechMorph(std::span<const std::int32_t> operands, const vm::TagContext& context);
    void updateSpeech();
    // Whether a line is being spoken and how far it is in ticks, counted from its start
    // even after it ends: the game view steers the game speed by it.
    struct SpeechClock {
        bool playing = false;
        double position = 0.0;
    };
    SpeechClock speechClock() const;
    // Interface drawing on or off; the first time on loads the head-up display's resources.
    void enableUiDrawing(bool on);
    // The 640 x 480 screen of the head-up display laid over the 4:3 frame.
    Hud::Screen hudScreen() const;
    // The radar's part of an area's navigation map load: `name` is the map's file name.
    void loadRadar(const std::string& name);
    // The text layout of every text the session draws; `capture` (may be null) receives
    // the laid-out runs, and with it the runs are drawn into textPlane.
    TextLayoutHost textHost(std::vector<TextCall>* capture);
    // The catalogue header of an object id (loading the catalogue on first use); null
    // when the catalogue has no such object.
    const ObjectLists::Header* objectHeader(std::int32_t id);
    // The game timer's time in milliseconds, the clock of the message and the speech.
    std::uint32_t gameTime();
    // Tag messages, still pictures, picked-object and global messages.
    void displayTagMessage(std::span<const std::int32_t> operands);
    void loadTagBitmap(std::span<const std::int32_t> operands);
    void showPickedObject(int index);
    void showGlobalMessage(int index);
    // Every step of a character in mode 10: shows the still picture until the player
    // dismisses it.
    void updateCutscene(Perso& character);
    // End of step: the dialogue's text menu and the message.
    void drawTextMenu();
    void drawMessage();
    // The interface screens' object tick and the release of the shooting screens' scenes.
    void objectTick();

    // ---- The 2D frame: composition, weather, fades and screen noise ----
    static constexpr std::int32_t kLogoImage = 400;
    static constexpr std::int32_t kSnowImage = 384;
    static constexpr std::int32_t kSandImage = 385;

    // The display size W x H (clamped as displaySize), the 4:3 frame F x H that the
    // interface lays its 640 x 480 screen over, and the side margin M of a wide frame.
    std::pair<std::uint16_t, std::uint16_t> screenResolution() const;
    std::pair<std::uint16_t, std::uint16_t> logicalScreen() const;
    std::int32_t uiFrameLeft() const;
    // The one small generator of the interface particles, the television noise and the
    // fade noise: 0..32767.
    int uiRandom();
    // The game settings' detail level, 0 to 2.
    std::int32_t detailLevel() const;

    void buildUiFrame();
    // One step of the page slides of the screens the frame shows. The slides follow the
    // steps, not the drawn frames: a run that draws only its last step (a batch run, a
    // screenshot) shows them where the game's time has brought them.
    void stepScreenPages(float dt);
    void queueTurnCdLogo();
    void queueWorldLayers();
    void applyPageViewports();
    bool playerOutsideOriginalFrame() const;
    void runWeather();
    void queueWeather(render::Ui2dList& list, int width, int height);
    void advanceFades();
    void tagFade(std::uint16_t opcode, std::span<const std::int32_t> operands, const vm::TagContext& context);
    void armFadeNoise();
    void applyFadeNoise();
    void generateNoise();
    void dispatchObjectTick();
    void updateCrowd(float dt);
    // The picture of an id, null when it is missing: screen bitmaps, gauges, snow, sand,
    // the loading logo, save thumbnails, district maps, object pictures and the current
    // still picture.
    std::shared_ptr<const formats::Bitmap> screenImage(std::int32_t id);
    std::shared_ptr<const formats::Bitmap> cutscenePicture(std::int32_t id);
    // Session hooks (filled in session_hooks.cpp). The weather's three hooks (75 - 77) are
    // filled on the weather object given, which the session builds with its own member.
    void fillWeatherHooks(Weather& weather);
    void clearWeatherHooks(Weather& weather);

private:
    void fillHooks();
    void clearHooks();
    // The duel's links and hooks (49, 92, 93, 94), and their removal.
    void wireDuel();
    void unwireDuel();
    // What the hooks run, one function per hook that is more than a forward.
    SceneNodeTree* entryTree(std::int32_t entry);
    std::optional<std::uint32_t> firstActiveArea() const;
    bool characterFrame(std::int32_t code, EffectSystem::ParentFrame& out);
    bool effectListener(std::array<float, 3>& position, float& range);
    bool characterNodePosition(std::int32_t slot, std::int32_t kind, std::array<float, 3>& out);
    void updateCharacterVoices(Perso& perso);
    void startTransitionCamera(std::int32_t ticks);
    void effectsStep(float dt);
    std::uint32_t installedFileSize(const std::string& name) const;
    bool startVoice(std::int32_t perso, const std::string& name);
};

// Where a still picture of width x height goes on a box of boxWidth x boxHeight: the whole
// box when the picture fits, else the picture scaled down to fit, centred.
render::Ui2dRect cutsceneRect(int width, int height, int boxWidth, int boxHeight);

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
    bool insertBestTime(std::int32_t a, std::int32_t b, std::int32_t c) override;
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

    // The text stage of flush2DRenderList; the others are session operations.
    void drawTextMenuAndMessage();
};

// The scenario zones' view of the session.
class GameSession::ZoneHost final : public ScenarioZones::Host {
public:
    explicit ZoneHost(GameSession* session) : session(session) {}
    GameSession* session;

    void cameraFromSceneEntity(const ZoneRef& zone) override;
};

// The head-up display's view of the session: its screen, clock and statistics, and the
// drawing of what it shows into the step's 2D list.
class GameSession::HudHost final : public Hud::Host {
public:
    explicit HudHost(GameSession* session) : session(session) {}
    GameSession* session;

    Hud::Screen screen() override;
    int elapsedTime() override;
    int stat(int character, int statistic) override;
    bool hasPlayer() override;
    void drawGauge(const Hud::GaugeView& view) override;
    void drawSwimTimer(const Hud::SwimTimerView& view) override;
    void drawPanels(const Hud::PanelsView& view) override;
    void drawParticle(const Hud::ParticleView& view) override;

private:
    bool drawing() const;
};

// The duel's view of the session.
class GameSession::DuelHost final : public Duel::Host {
public:
    explicit DuelHost(GameSession* session) : session(session) {}
    GameSession* session;

    // The duel's camera rig is asked for as any character's camera.
    void startDuelCamera(const CameraModeRequest& request) override;
    void startDuelScene() override;
    void initializeHud() override;
    void setScreenFadeMode(int mode) override;
    void presentation(const char* text) override;
};

}  // namespace velmora::game
