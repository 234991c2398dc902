// The session's side of the interface screens: the screen manager's host, the texts of
// the IAM folder, and each open screen drawn into the frame with the session's hooks and
// the cloud overlay.
#include <algorithm>
#include <limits>

#include "game/session/game_session.h"
#include "game/session/menu_host.h"
#include "game/session/screen_host.h"
#include "game/session/session_options.h"
#include "game/ui/ui_draw.h"
#include "game/ui/ui_formatters.h"
#include "game/ui/ui_predraw_hooks.h"
#include "game/ui/ui_tables.h"

namespace velmora::game {

namespace {

// The one text every screen falls back on when its own names none.
constexpr const char* kSneakText = "Sneak";
// Read only by queueCloudOverlay; one failed read or parse sets cloudOverlayFailed, and the file
// is not tried again.
constexpr const char* kCloudFile = "IMAGES/cloud.bmp";

// Clamps a screen timer to a byte for the draw environment: 300 gives 255, -5 gives 0.
std::uint8_t timerByte(std::int32_t value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

// ---- The screen host ------------------------------------------------------------------------

void GameSession::ScreenHost::setObjectListContext(int list) { session->objectListContext = list; }

void GameSession::ScreenHost::loadCinematicScenes() { session->loadCinematicScenes(); }

void GameSession::ScreenHost::releaseCinematicScenes() { session->releaseCinematicScenes(); }

// Gives 0 when there is no player slot (a negative playerSlot) or when the stat lookup fails, so
// callers never see an error.
int GameSession::ScreenHost::characterStat(int stat) {
    const int player = session->persos.playerSlot;
    if (player < 0) return 0;
    auto value = session->tagCharacters.getCharacterStat(player, stat, 0);
    return value ? value.value() : 0;
}

// Leaves position untouched and answers false when there is no player.
bool GameSession::ScreenHost::playerPosition(std::array<float, 3>& position) {
    const Perso* player = session->persos.player();
    if (player == nullptr) return false;
    position = player->position;
    return true;
}

void GameSession::ScreenHost::enableCinematicScene() { session->enableCinematicScene(); }

// Looks the line up in the shared "Sneak" text; if its file is missing, textObject yields empty
// lines.
void GameSession::ScreenHost::message(int line) {
    session->interfaceScreens->showMessage(ui::textLineByIndex(session->textObject(kSneakText), line, -1));
}

// Screens with no asset or no short name fall back to the shared text through message().
void GameSession::ScreenHost::screenMessage(int slot, int line) {
    const ui::ScreenAsset* asset = ui::screenAsset(slot);
    if (asset == nullptr || asset->shortName == nullptr) {
        message(line);
        return;
    }
    session->interfaceScreens->showMessage(ui::textLineByIndex(session->textObject(asset->shortName), line, -1));
}

void GameSession::ScreenHost::playUiSound(int id) { session->audio.playUiSound(id); }

void GameSession::ScreenHost::resumeGame() {
    if (Perso* player = session->persos.player()) session->characterHost.resumeGame(*player);
}

void GameSession::ScreenHost::flushPendingBitmap() { session->characterHost.flushPendingI2DBitmap(); }

// Widens the screen's 12 int ids into the fixed int32 array the audio side takes; freeUiSounds
// does the same.
void GameSession::ScreenHost::loadUiSounds(const int (&sounds)[12]) {
    std::array<std::int32_t, 12> ids{};
    std::copy(std::begin(sounds), std::end(sounds), ids.begin());
    session->audio.loadUiSounds(ids);
}

void GameSession::ScreenHost::freeUiSounds(const int (&sounds)[12]) {
    std::array<std::int32_t, 12> ids{};
    std::copy(std::begin(sounds), std::end(sounds), ids.begin());
    session->audio.freeUiSounds(ids);
}

void GameSession::ScreenHost::sound(int id) { session->audio.playUiSound(id); }

// Any nonzero cinematicScene in the loop counts as active.
bool GameSession::ScreenHost::cinematicSceneActive() { return session->loop->cinematicScene != 0; }

// ---- Wiring -----------------------------------------------------------------------------------

void GameSession::wireScreens() {
    // Order matters: I2dScreens keeps a reference to the host, so the host must exist first, and
    // the open hook dereferences interfaceScreens, so it is set last.
    screenHost = std::make_unique<ScreenHost>(this);
    interfaceScreens = std::make_unique<I2dScreens>(updater, *screenHost, menuHost.get(), menuHost.get(), menuHost.get());
    characterHost.openScreenHook = [this](int code, int a, int b) { interfaceScreens->open(code, a, b); };
}

// Each IAM file is read at most once per name; later requests return the stored entry, and a
// failed read is stored too.
const ui::TextObject* GameSession::textObject(const std::string& name) {
    const auto found = textObjects.find(name);
    if (found != textObjects.end()) return &found->second;
    ui::TextObject text;
    // A missing file gives a text whose every line is empty; nothing is reported.
    if (auto bytes = files.read("IAM/" + name)) text.bytes.assign(bytes.value().begin(), bytes.value().end());
    // The name was just found absent, so emplace always inserts here.
    return &textObjects.emplace(name, std::move(text)).first->second;
}

// ---- Drawing ----------------------------------------------------------------------------------

void GameSession::drawScreen(const I2dScreens::Instance& instance, FontSet* fonts) {
    I2dScreens& screens = *interfaceScreens;
    const ui::ScreenAsset* asset = ui::screenAsset(instance.slotCode);
    const auto [frameWidth, frameHeight] = logicalScreen();
    const ui::TextObject* texts =
        asset != nullptr && asset->shortName != nullptr ? textObject(asset->shortName) : nullptr;

    ui::UiDrawEnv env;
    env.text.fonts = fonts;
    env.text.width = frameWidth;
    env.text.height = frameHeight;
    // The four screen timers feed the environment in a fixed order: 0 the focus flag, 1 the fade,
    // 2 the sparkle and 3 the turn angle.
    env.text.focusFlag = screens.timers.timers[0].value != 0 ? 1 : 0;
    env.text.surface = uiDrawingEnabled ? &textPlane : nullptr;
    env.text.scrollLimit = screens.system.scrollWord;
    env.text.texts = texts;
    env.target = &frameList;
    env.fade = timerByte(screens.timers.timers[1].value);
    // Screen image ids are the slot code plus one, and screenImage maps ids 1 to 255 back with id
    // - 1. For example, slot 0 gives id 1, which reads screenAsset(0)'s bitmap. The value 0 means
    // the screen has no picture.
    env.screenImage = asset != nullptr && asset->bitmap != nullptr ? instance.slotCode + 1 : 0;
    env.particlesEnabled = instance.focus;
    env.emitter = &uiParticles;
    env.sparkle = timerByte(screens.timers.timers[2].value);
    env.turnAngle = screens.timers.timers[3].value;
    env.stepTime = rawStepTime;
    env.stepPages = false;  // the step moves the slides (stepScreenPages)
    env.random = [this] { return uiRandom(); };

    const ui::ObjectTextSource objects = objectTextSource();
    const ui::ObjectTextScreen objectScreen = objectTextScreen(instance, texts, objects);
    registerTextRoutines(instance, objectScreen, env.text);

    ui::UiHookState state;
    state.system = &screens.system;
    state.slotCode = static_cast<std::uint32_t>(instance.slotCode);
    // texts may be null; the lookup is then passed null and used as it answers.
    state.screenText = [texts](int line) { return ui::textLineByIndex(texts, line, -1); };
    state.raceIndex = static_cast<std::uint32_t>(instance.mode);
    state.bestTime = [this](int race, int entry) {
        ui::BestTimeRow row;
        // A race outside [0, kBestTimeTableCount) or an entry outside [0, 5) gives an empty
        // default row instead of indexing settings.
        if (race < 0 || race >= GameSettings::kBestTimeTableCount || entry < 0 || entry >= 5) return row;
        const BestTimeEntry& stored = settings.bestTimes[static_cast<std::size_t>(race)][static_cast<std::size_t>(entry)];
        row.name = stored.name;
        row.time = stored.time;
        return row;
    };
    // Goes through the screenImage store, so asking for a size also reads and keeps the picture. A
    // missing picture reports 0 by 0, and a side of 40000 reports 32767.
    state.surfaceSize = [this](std::int32_t image) {
        const std::shared_ptr<const formats::Bitmap> picture = screenImage(image);
        if (!picture) return std::pair<std::int32_t, std::int32_t>{0, 0};
        // A decoded picture's sides fit in 32 bits; clamp them all the same.
        return std::pair<std::int32_t, std::int32_t>{static_cast<std::int32_t>(std::min<std::uint32_t>(picture->width, 0x7FFF)),
                                                     static_cast<std::int32_t>(std::min<std::uint32_t>(picture->height, 0x7FFF))};
    };
    fillObjectHooks(instance, state);
    fillActiveObjectHooks(state);
    fillSceneHooks(state);
    // Only the options companion screen gets the option state; a pending options message replaces
    // the save-question element's text.
    if (instance.slotCode == I2dScreens::kOptionsCompanion && screens.options) {
        fillOptionHookState(state, *screens.options);
        if (!screens.options->message.empty()) env.text.elementTexts[OptionsScreen::kSaveQuestion] = screens.options->message;
    }
    fillStartMenuHooks(instance, texts, env, state);
    // Captures env and state by reference, so it is valid only while drawInstance below runs in
    // this call.
    env.preDrawHook = [&env, &state](std::uint32_t hookId, ui::UiElementView& view, ui::PagePosition position) {
        if (!ui::runPreDrawHook(hookId, view, position, env, state)) env.countMissing(ui::preDrawMissingName(hookId));
    };
    env.cloudOverlayHook = [this, &env] { queueCloudOverlay(env.text.width, env.text.height); };

    ui::drawInstance(screens.system, instance, env);
    // Written back so the scroll position carried by the text environment survives into the next
    // frame.
    screens.system.scrollWord = env.text.scrollLimit;
    // Hook ids that had no handler are summed per name across frames; zero counts are skipped.
    for (const auto& [name, count] : env.missingHookCounts) {
        if (count > 0) unhandledHookCounts[name] += static_cast<std::uint32_t>(count);
    }
}

ui::ObjectTextScreen GameSession::objectTextScreen(const I2dScreens::Instance& instance, const ui::TextObject* texts,
                                                   const ui::ObjectTextSource& source) {
    ui::System& system = interfaceScreens->system;
    ui::ObjectTextScreen screen;
    screen.engine = &system;
    screen.classIndex = instance.currentClass;
    // The instance's mode is passed as fullPrice here, just as drawScreen passes it as the race
    // index.
    screen.fullPrice = instance.mode;
    screen.texts = texts;
    // The switch and the text travel together: the engine's byte says whether the title
    // lines give way to the active object's text.
    screen.overrideSwitch = system.titleOverride;
    screen.overrideText = activeObjectText;
    screen.source = &source;
    // Goes through the screen host, which already answers 0 without a player; 0 is also returned
    // before wireScreens has made the host.
    screen.stat = [this](int stat) { return screenHost ? screenHost->characterStat(stat) : 0; };
    return screen;
}

// The overlay is loaded on first use. After one failed read or load, every later call returns at
// once without queuing a cloud.
void GameSession::queueCloudOverlay(int width, int height) {
    if (!cloudOverlay) {
        if (cloudOverlayFailed) return;
        auto bytes = files.read(kCloudFile);
        if (!bytes) {
            cloudOverlayFailed = true;
            return;
        }
        auto overlay = CloudOverlay::load(bytes.value());
        if (!overlay) {
            cloudOverlayFailed = true;
            return;
        }
        cloudOverlay = std::make_unique<CloudOverlay>(std::move(overlay.value()));
    }
    const std::int64_t margin = uiFrameLeft();
    const std::int64_t frameWidth = logicalScreen().first;
    // The left margin is rescaled to a 640-wide frame, rounded: a margin of 80 in a 1280 frame
    // gives (51200 + 640) / 1280 = 40. Margins below 1 give 0.
    cloudOverlay->setMargin(margin >= 1 ? static_cast<int>((margin * 640 + frameWidth / 2) / frameWidth) : 0);
    cloudOverlay->render();
    // A fresh bitmap is built each call from the rendered overlay and replaces cloudImage.
    formats::Bitmap picture;
    picture.width = static_cast<std::uint32_t>(cloudOverlay->imageWidth());
    picture.height = CloudOverlay::kHeight;
    picture.pixels = cloudOverlay->rgba();
    cloudImage = std::make_shared<const formats::Bitmap>(std::move(picture));
    // Without a margin the cloud covers the logical frame at the overlay's fixed width.
    if (cloudOverlay->margin < 1) {
        frameList.queueCloud(width, height, 0, CloudOverlay::kWidth);
        return;
    }
    // The anchor is saved and restored so the cloud alone is left-aligned across the full screen
    // width, and later draws keep theirs.
    const std::uint8_t anchor = frameList.anchor;
    frameList.anchor = render::Ui2dList::kLeftAligned;
    frameList.queueCloud(screenResolution().first, height, 0, cloudOverlay->imageWidth());
    frameList.anchor = anchor;
}

}  // namespace velmora::game
