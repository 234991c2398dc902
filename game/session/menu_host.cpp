/*
 * Loads the session's settings from the saved-games header and the engine settings file, falling
 * back to defaults on any failure, and pushes them into the duel, shooter, crowd and mouse
 * controller through applySettings. loadSettings resets everything before reading, so each call
 * starts fresh; settingsChanged re-applies without reading again. MenuHost then forwards the
 * menus' requests to the session, giving a fixed fallback wherever a display callback or
 * key-capture hook is not set.
 */
#include "game/session/menu_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/file_replace.h"
#include "game/combat/duel.h"
#include "game/combat/shooter.h"

namespace velmora::game {

namespace {

// Missing and Unreadable are kept apart so loadSettings can tell a first run, which needs no
// message, from a file that exists but gives no header.
enum class HeaderRead { Missing, Read, Unreadable };

// The first header's worth of the saved-games file. Missing only when no file is there (a
// link to nothing yet included): nothing can be lost then.
HeaderRead readSettingsHeader(const std::filesystem::path& path, std::vector<std::uint8_t>& header) {
    // O_NONBLOCK keeps the open from waiting when the path names a FIFO; the S_ISREG test below
    // then turns such a file away.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // errno is read right after the failed open; ENOENT is the only error taken to mean there is
    // no file.
    if (!fd.valid()) return errno == ENOENT ? HeaderRead::Missing : HeaderRead::Unreadable;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return HeaderRead::Unreadable;
    header.assign(GameSettings::kHeaderSize, 0);
    std::size_t done = 0;
    // read may return fewer bytes than asked, so the loop runs until kHeaderSize bytes are in; a
    // shorter file reaches end of file (n == 0) and counts as unreadable, and a read interrupted
    // by a signal is retried.
    while (done < header.size()) {
        const ssize_t n = ::read(fd.get(), header.data() + done, header.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return HeaderRead::Unreadable;
        done += static_cast<std::size_t>(n);
    }
    return HeaderRead::Read;
}

}  // namespace

// ---- The session's settings --------------------------------------------------------------

std::filesystem::path GameSession::settingsFile() const {
    // An override path wins over the resolved game file; loadSettings treats an empty result as a
    // missing file.
    if (!saveFileOverride.empty()) return saveFileOverride;
    if (auto file = files.resolve("IAM/GAMES")) return file.value();
    return {};
}

void GameSession::loadSettings() {
    const std::filesystem::path path = settingsFile();
    // Defaults are set first, so each failing branch below leaves them in place.
    settings = GameSettings();
    settingsSource = SettingsSource::Defaults;
    std::vector<std::uint8_t> header;
    // The game starts on the defaults when the header cannot be had. Only a missing file is
    // no error; any other is logged, and the file is kept aside before a save writes the
    // session's settings over whatever it holds.
    switch (path.empty() ? HeaderRead::Missing : readSettingsHeader(path, header)) {
        case HeaderRead::Missing:
            break;
        case HeaderRead::Unreadable:
            settingsSource = SettingsSource::Unread;
            fail("Settings: IAM\\GAMES: cannot read the header of " + path.string() + "; the defaults are used");
            break;
        case HeaderRead::Read:
            // A header that reads in full but fails to parse is handled like an unreadable one,
            // logged with the parser's own message.
            if (auto parsed = GameSettings::fromHeader(header)) {
                settings = std::move(parsed.value());
                settingsSource = SettingsSource::SaveFile;
            } else {
                settingsSource = SettingsSource::Unread;
                fail(parsed.error().message + "; the defaults are used");
            }
            break;
    }
    engineSettings = EngineSettings();
    engineSettingsUnread.clear();
    std::string warning;
    // A warning can come back even on success and is logged then; on failure the fresh
    // EngineSettings stay and the message is kept in engineSettingsUnread.
    auto loaded = loadEngineSettings(engineSettingsPath, &warning);
    if (loaded) {
        engineSettings = std::move(loaded.value());
        if (!warning.empty()) fail(warning);
    } else {
        engineSettingsUnread = loaded.error().message;
        fail(loaded.error().message);
    }
    // Runs last, so the world and controller see the values just chosen, read or default.
    applySettings();
    // Only read when a scene loads, so only taken here.
    graph.hideHelperNodes = settings.graphicsDeviceNext != 0;
}

void GameSession::applySettings() {
    // The duel, shooter and crowd may be absent, so each is updated only when present; crowdLevel
    // is stored either way.
    if (world.duel != nullptr) {
        world.duel->level = settings.gameOptionRow16;
        world.duel->fightFlag = settings.gameOptionRow18 != 0;
    }
    if (world.shooter != nullptr) world.shooter->difficulty = static_cast<std::uint32_t>(settings.gameOptionRow17);
    crowdLevel = settings.displayOptionRow6;
    if (crowd) crowd->setPasserDensity(crowdLevel);
    updater.controller.mouseSensitivityX = settings.controlOptionRow23;
    updater.controller.mouseSensitivityY = settings.controlOptionRow24;
    updater.controller.invertY = settings.controlOptionRow25 != 0 ? 1 : 0;
}

// ---- The menu host -----------------------------------------------------------------------

void GameSession::MenuHost::setPendingScenarioId(int slot) { session->loop->engine.pendingSaveSlot = slot; }

void GameSession::MenuHost::captureChars(bool on) {
    captureText = on;
    typedChar = 0;
}

// Each typed character is handed out once, being cleared on reading; 0 means none or capture off.
// The unsigned char cast returns bytes above 127 as 128..255, not negative values.
int GameSession::MenuHost::consumeChar() {
    if (!captureText) return 0;
    const char c = typedChar;
    typedChar = 0;
    return static_cast<unsigned char>(c);
}

void GameSession::MenuHost::quit() { quitRequested = true; }

int GameSession::MenuHost::characterStat(int stat) {
    const int player = session->persos.playerSlot;
    // A negative slot means no player character; the stat then reads 0, as does a failed lookup.
    if (player < 0) return 0;
    auto value = session->tagCharacters.getCharacterStat(player, stat, 0);
    return value ? value.value() : 0;
}

void GameSession::MenuHost::setCharacterStat(int stat, int value) {
    const int player = session->persos.playerSlot;
    if (player < 0) return;
    (void)session->tagCharacters.setCharacterStat(player, stat, value);
}

GameSettings& GameSession::MenuHost::settings() { return session->settings; }

EngineSettings& GameSession::MenuHost::engineSettings() { return session->engineSettings; }

void GameSession::MenuHost::settingsChanged() { session->applySettings(); }

void GameSession::MenuHost::testVoiceVolume() { session->audio.startVoice(kTestVoice); }

void GameSession::MenuHost::setSound3dMode(bool on) { session->audio.soundDevice.set3dMode(on); }

// Each displayControl entry is an optional callback; with none set, the list is empty, the device
// name is empty and every MSAA sample count is reported supported.
std::vector<GameSession::MenuHost::DisplayMode> GameSession::MenuHost::displayModes() {
    const auto& list = session->displayControl.displayModes;
    return list ? list() : std::vector<DisplayMode>{};
}

void GameSession::MenuHost::applyDisplayMode(int width, int height) {
    if (session->displayControl.applyDisplayMode) session->displayControl.applyDisplayMode(width, height);
}

std::string GameSession::MenuHost::graphicsDeviceName() {
    const auto& name = session->displayControl.graphicsDeviceName;
    return name ? name() : std::string();
}

bool GameSession::MenuHost::msaaSupported(int samples) {
    const auto& supported = session->displayControl.msaaSupported;
    return supported ? supported(samples) : true;
}

bool GameSession::MenuHost::firstPressedButton(int device, std::uint32_t& button) {
    // Zeroed first, so button reads 0 when no key-capture hook is installed.
    button = 0;
    return session->keyCaptureHook ? session->keyCaptureHook(device, button) : false;
}

void GameSession::MenuHost::applyInputBindings(int config) {
    session->characterHost.inputConfig = config;
    session->characterHost.note("ApplyInputBindings");
    resetPlayerControl();
}

int GameSession::MenuHost::inputConfigIndex() { return session->characterHost.inputConfig; }

void GameSession::MenuHost::startTimer() {
    // The pause menu freezes the game time where it stands ...
    World& w = session->world;
    w.clockBase = w.elapsedTime();
    w.clockFrozen = true;
}

void GameSession::MenuHost::stopTimer() {
    // ... and lets it run on from there, the time spent in the menu left out.
    World& w = session->world;
    w.clockFrozen = false;
    // Unsigned arithmetic gives a defined result if the clock wraps; e.g. clockNow 5000 with 1200
    // frozen makes the base 3800.
    w.clockBase = static_cast<std::int32_t>(static_cast<std::uint32_t>(w.clockNow) - static_cast<std::uint32_t>(w.clockBase));
}

void GameSession::MenuHost::suspendAudio() { session->audio.suspend(); }

void GameSession::MenuHost::resumeAudio() { session->audio.resume(); }

void GameSession::MenuHost::sleep(unsigned ms) { (void)ms; }

void GameSession::MenuHost::resetInputRepeat() { session->updater.pollCounter = 0; }

void GameSession::MenuHost::flushInputBuffers() {
    // Bumped in unsigned arithmetic so passing the largest int32 wraps instead of overflowing.
    session->updater.resetCounter =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(session->updater.resetCounter) + 1u);
}

void GameSession::MenuHost::resetPlayerControl() {
    Perso* player = session->persos.player();
    // The player or its control may be absent; the call is skipped then.
    if (player != nullptr && player->control) player->control->resetControlSlot();
}

void GameSession::MenuHost::setPlayerControlHidden(bool hidden) {
    Perso* player = session->persos.player();
    if (player != nullptr && player->control) player->control->setHiddenArgument(hidden);
}

void GameSession::MenuHost::enableCinematicScene() { session->enableCinematicScene(); }

void GameSession::MenuHost::endGame() { gameEndRequested = true; }

}  // namespace velmora::game
