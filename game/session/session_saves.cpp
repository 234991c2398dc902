// The session's side of the saved-games file: where it lives, how it is changed (read whole,
// edited in memory, replaced whole through a temporary file), the game written into a slot,
// the slot lists of the start menu with the session overlay laid over them, thumbnails, best
// times and advice.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include "core/file_replace.h"
#include "formats/le_bytes.h"
#include "game/session/game_session.h"
#include "game/session/menu_host.h"

namespace velmora::game {

namespace {

constexpr int kSlotCount = static_cast<int>(formats::kSaveSlotCount);
constexpr std::size_t kNameBytes = 32;
constexpr std::size_t kDetailWordsAt = 32;  // game hours, then the clock within the hour
constexpr std::size_t kDetailTextAt = 108;  // inside the scenario state, at its byte 68
constexpr std::size_t kThumbnailAt = formats::kSaveSlotRecordSize;
constexpr int kHighScoreScreen = 36;
constexpr int kAdviceZone = 25;
constexpr int kMoneyStat = 5;

bool validSlot(int slot) { return slot >= 0 && slot < kSlotCount; }

std::string textBefore(const std::uint8_t* bytes, std::size_t size) {
    const auto* end = std::find(bytes, bytes + size, std::uint8_t{0});
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(end - bytes));
}

// The saved-games file opened for the slot readers. Only a regular file is read, and the
// open never waits: a FIFO in the file's place is refused instead of stalling the menu.
class SaveFileReader {
public:
    explicit SaveFileReader(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
        struct stat info {};
        if (!fd_.valid()) {
            error_ = errno;
        } else if (formats::detail::saveFileStat(fd_.get(), &info) != 0) {
            // Nothing is known of what is there: told by why, as a failed read is.
            error_ = errno;
            fd_.close();
        } else if (!S_ISREG(info.st_mode)) {
            error_ = S_ISDIR(info.st_mode) ? EISDIR : ENODEV;
            fd_.close();
        }
        if (fd_.valid()) size_ = static_cast<std::uint64_t>(info.st_size);
    }
    bool open() const { return fd_.valid(); }
    // Why the file could not be opened: the errno of the open or of its status, EISDIR or
    // ENODEV for what is not a regular file.
    int error() const { return error_; }
    std::uint64_t size() const { return size_; }

    // Exactly out.size() bytes at `offset`; false when the file ends before or a read fails.
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::pread(fd_.get(), out.data() + done, out.size() - done,
                                      static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    UniqueFd fd_;
    int error_ = 0;
    std::uint64_t size_ = 0;
};

// Where the readers look: the override, else the installation's own file; none when the
// installation has none.
std::optional<std::filesystem::path> existingSaveFile(const GameSession& session) {
    if (!session.saveFileOverride.empty()) return session.saveFileOverride;
    auto resolved = session.files.resolve("IAM/GAMES");
    if (!resolved) return std::nullopt;
    return resolved.value();
}

enum class PathState { Missing, Present, Unknown };

// Only "not found" counts as missing: a status that cannot be read may hide a file, which
// must never be replaced by a new, empty one.
PathState pathState(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::symlink_status(path, ec);
    if (st.type() == std::filesystem::file_type::not_found) return PathState::Missing;
    if (ec || st.type() == std::filesystem::file_type::none) return PathState::Unknown;
    return PathState::Present;
}

using SaveProblem = StartMenu::SaveProblem;

// What the player is told of a failed write, from the errno of the step that failed.
SaveProblem problemOf(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return SaveProblem::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM: return SaveProblem::ReadOnly;
    case ENOENT:
    case ENOTDIR: return SaveProblem::FolderMissing;
    case ELOOP: return SaveProblem::BrokenLink;
    default: return SaveProblem::Other;
    }
}

// Why nothing could be opened at `path`: a link that leads nowhere, a folder that is gone,
// or None when the file is simply not there.
SaveProblem absenceOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return SaveProblem::BrokenLink;
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return SaveProblem::FolderMissing;
    return SaveProblem::None;
}

// What the player is told of a saved-games file that could not be read, from why
// (formats::readSaveFile's failure, or the open's errno). None only when no file is there.
SaveProblem readProblemOf(const std::filesystem::path& path, int error) {
    switch (error) {
    case EACCES:
    case EPERM: return SaveProblem::NoAccess;
    case EISDIR:
    case ENODEV:
    case ENXIO: return SaveProblem::NotAFile;
    case ELOOP: return SaveProblem::BrokenLink;
    case EFBIG: return SaveProblem::TooLarge;
    case ENOENT:
    case ENOTDIR: return absenceOf(path);
    default: return SaveProblem::Unreadable;
    }
}

bool headersDiffer(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return a.size() < formats::kSaveHeaderSize || b.size() < formats::kSaveHeaderSize ||
           !std::equal(a.begin(), a.begin() + formats::kSaveHeaderSize, b.begin());
}

std::uint32_t hourOffset(const CharacterGlobals& g) {
    return static_cast<std::uint32_t>(
        formats::gameTimeHourOffset(static_cast<unsigned>(g.gameClock), static_cast<unsigned>(g.hourLength)));
}

}  // namespace

std::filesystem::path GameSession::saveFilePath() const {
    if (!saveFileOverride.empty()) return saveFileOverride;
    if (auto file = files.resolve("IAM/GAMES")) return file.value();
    if (auto folder = files.resolve("IAM")) return folder.value() / "GAMES";
    return files.root / "IAM" / "GAMES";
}

void GameSession::noteSaveProblem(StartMenu::SaveProblem problem) {
    if (menuHost) menuHost->saveProblem = problem;
}

std::optional<FileLock> GameSession::lockSaveFile(const char* name, const std::filesystem::path& path) {
    FileLock lock = FileLock::take(path, saveLockPatience);
    if (lock.status() == FileLock::Status::Busy) {
        fail(std::string(name) + ": IAM\\GAMES: " + lock.lockPath().string() + " is held by another program");
        noteSaveProblem(SaveProblem::Busy);
        return std::nullopt;
    }
    return lock;
}

bool GameSession::takeStoredSettings(std::span<const std::uint8_t> file) {
    if (file.size() < GameSettings::kHeaderSize) return false;
    auto stored = GameSettings::fromHeader(file.first(GameSettings::kHeaderSize));
    if (!stored) return false;
    // Whoever recorded them, another program meanwhile too, the file's best times stay.
    settings.mergeBestTimes(stored.value().bestTimes);
    // A session that could not read the settings at its start told the player so, and keeps
    // the file aside before it writes its own.
    if (settingsSource == SettingsSource::Unread) return false;
    // One that found no file at its start runs on the defaults and the player's changes to
    // them; a file there now (a backup copied in, a drive mounted late, another program's)
    // holds the player's settings, which the defaults must not replace. Taken now, they are
    // the session's from here on.
    if (settingsSource == SettingsSource::Defaults) {
        settings.takeUnchangedFrom(GameSettings(), stored.value());
        settingsSource = SettingsSource::SaveFile;
        applySettings();
    }
    return true;
}

// A file cut short (emptied, or cut by a crash while something else wrote it) would refuse
// every save from now on, and one longer than its layout would lose its tail to the next
// save. Its bytes are kept aside first, under a name of their own, and never deleted; the
// file is then rebuilt around the slots it still holds whole, or cut to its layout.
std::optional<std::vector<std::uint8_t>> GameSession::rebuildDamagedSaveFile(const char* name,
                                                                             const std::filesystem::path& path,
                                                                             std::span<const std::uint8_t> damaged) {
    int failure = 0;
    auto kept = formats::keepDamagedSaveFile(path, damaged, &failure);
    if (!kept) {
        fail(std::string(name) + ": " + kept.error().message);
        noteSaveProblem(problemOf(failure));
        return std::nullopt;
    }
    const std::string was = std::string(name) + ": IAM\\GAMES: " + path.string() + " was " +
                            std::to_string(damaged.size()) + " bytes, expected " + std::to_string(formats::kSaveFileSize) +
                            "; kept as " + kept.value().string();
    if (damaged.size() > formats::kSaveFileSize) {
        fail(was + " and cut to its slots");
        return std::vector<std::uint8_t>(damaged.begin(), damaged.begin() + formats::kSaveFileSize);
    }
    auto rebuilt = formats::salvageSaveFile(damaged, settings.toHeader());
    if (!rebuilt) {
        fail(std::string(name) + ": " + rebuilt.error().message);
        noteSaveProblem(SaveProblem::Other);
        return std::nullopt;
    }
    fail(was + " and rebuilt around its whole saves");
    return std::move(rebuilt.value());
}

bool GameSession::editSaveFile(const char* name, const SaveEdit& edit) {
    noteSaveProblem(SaveProblem::None);
    const std::filesystem::path path = saveFilePath();
    // Read, edit and rewrite are one step for every program saving into the file: another
    // one's save between the read and the rewrite would be lost.
    const std::optional<FileLock> lock = lockSaveFile(name, path);
    if (!lock) return false;
    int readFailure = 0;
    auto bytes = formats::readSaveFileBytes(path, &readFailure);
    if (!bytes) {
        fail(std::string(name) + ": " + bytes.error().message);
        const SaveProblem problem = readProblemOf(path, readFailure);
        noteSaveProblem(problem == SaveProblem::None ? SaveProblem::Unreadable : problem);
        return false;
    }
    std::vector<std::uint8_t>& file = bytes.value();
    bool keptAside = false;
    if (file.size() != formats::kSaveFileSize) {
        auto rebuilt = rebuildDamagedSaveFile(name, path, file);
        if (!rebuilt) return false;
        file = std::move(*rebuilt);
        keptAside = true;
    }
    // A settings header that is no settings header at all, or any while the session runs on
    // settings it could not read, is the player's only copy of them: the file is kept aside
    // before the edit writes over it.
    std::vector<std::uint8_t> before;
    if (!keptAside && !takeStoredSettings(file)) before = file;
    auto edited = edit(std::span<std::uint8_t>(file));
    if (!edited) {
        fail(std::string(name) + ": " + edited.error().message);
        noteSaveProblem(SaveProblem::Other);
        return false;
    }
    if (!before.empty() && headersDiffer(before, file)) {
        int failure = 0;
        auto kept = formats::keepDamagedSaveFile(path, before, &failure);
        if (!kept) {
            fail(std::string(name) + ": " + kept.error().message);
            noteSaveProblem(problemOf(failure));
            return false;
        }
        fail(std::string(name) + ": IAM\\GAMES: the settings of " + path.string() + " were not read (" +
             (settingsSource == SettingsSource::Unread ? "the game started without them" : "it holds no settings header") +
             "); kept as " + kept.value().string() + " before they were written over");
    }
    int failure = 0;
    auto written = formats::writeSaveFile(path, file, nullptr, &failure);
    if (!written) {
        fail(std::string(name) + ": " + written.error().message);
        noteSaveProblem(problemOf(failure));
        return false;
    }
    if (!headersDiffer(file, settings.toHeader())) settingsSource = SettingsSource::SaveFile;
    return true;
}

bool GameSession::saveCurrentGameToSlot(int slot) {
    noteSaveProblem(SaveProblem::None);
    if (!validSlot(slot)) return false;
    formats::SavePose pose;
    if (const Perso* player = persos.player()) {
        pose.valid = true;
        pose.x = player->position[0];
        pose.y = player->position[1];
        pose.z = player->position[2];
        pose.yaw = player->heading;
    }
    std::int32_t area = -1;
    std::int32_t scene = -1;
    if (SceneSlots::validSlot(slots.activeSlot)) {
        const SceneSlots::Slot& active = slots.slots[static_cast<std::size_t>(slots.activeSlot)];
        area = active.areaId;
        scene = active.sceneId;
    }
    // A state stamped with no area could never be loaded again; it must not take the place
    // of whatever the slot holds.
    if (area < 0 || area > std::numeric_limits<std::int16_t>::max()) {
        fail("SaveCurrentGameToSlot: no area loaded");
        noteSaveProblem(SaveProblem::Other);
        return false;
    }
    const std::vector<std::uint8_t> state =
        world.state.serializeForSave(static_cast<short>(area), static_cast<short>(scene), pose);
    const std::array<std::uint8_t, formats::kSaveThumbnailSize> picture = thumbnail;
    formats::SaveSlotImage image;
    image.name = gameNameField;
    image.day = static_cast<std::uint32_t>(updater.hours);
    image.timeOfDay = hourOffset(updater);
    image.state = state;
    image.thumbnail = picture;
    if (!saveFileWritable) return true;
    // The header is made once the file's own has been taken in.
    return editSaveFile("SaveCurrentGameToSlot", [&](std::span<std::uint8_t> file) {
        return formats::writeSaveSlot(file, slot, settings.toHeader(), image);
    });
}

void GameSession::setNewGameName(const std::string& name) {
    gameName = name;
    gameNameField.fill(0);
    std::memcpy(gameNameField.data(), name.data(), std::min(name.size(), gameNameField.size()));
}

void GameSession::setSaveHeaderName(const std::string& name) { setNewGameName(name); }

std::shared_ptr<const formats::Bitmap> GameSession::loadSlotThumbnail(int slot) {
    if (!validSlot(slot)) return nullptr;
    const auto path = existingSaveFile(*this);
    if (!path) return nullptr;
    const SaveFileReader reader(*path);
    std::vector<std::uint8_t> raw(formats::kSaveThumbnailSize);
    if (!reader.open() || !reader.readAt(formats::saveSlotOffset(static_cast<std::size_t>(slot)) + kThumbnailAt, raw)) {
        return nullptr;
    }
    auto bitmap = std::make_shared<formats::Bitmap>();
    bitmap->width = 128;
    bitmap->height = 96;
    bitmap->pixels.resize(raw.size() / 2);
    const auto widen = [](std::uint32_t five) { return (five << 3) | (five >> 2); };
    for (std::size_t i = 0; i < bitmap->pixels.size(); ++i) {
        const std::uint32_t v = raw[2 * i] | (static_cast<std::uint32_t>(raw[2 * i + 1]) << 8);
        const std::uint32_t r = widen((v >> 10) & 31u);
        const std::uint32_t g = widen((v >> 5) & 31u);
        const std::uint32_t b = widen(v & 31u);
        bitmap->pixels[i] = r | (g << 8) | (b << 16) | 0xFF000000u;
    }
    return bitmap;
}

int GameSession::insertBestTimeAndShowScores(int characterSlot, int variable, int table) {
    // The table number comes from a script; the settings keep four tables, and the score
    // screen is shown only for one of them.
    if (table < 0 || table >= GameSettings::kBestTimeTableCount) {
        fail("InsertTagBestTimeAndShowScores: table " + std::to_string(table) + " out of range");
        return 1;
    }
    const int slot = characterSlot == -1 ? persos.playerSlot : characterSlot;
    std::int16_t id = -1;
    if (slot >= 0 && slot < static_cast<int>(SceneSlots::kCharacterSlots)) {
        id = slots.characterIds[static_cast<std::size_t>(slot)];
    }
    std::array<std::uint8_t, 32> name{};
    const std::span<std::uint8_t> record = persos.ficheBytes(id);
    if (record.size() > 39) std::copy_n(record.begin() + 8, name.size(), name.begin());
    auto time = world.state.getScenarioVariable(variable);
    if (!time) {
        fail("InsertTagBestTimeAndShowScores: variable " + std::to_string(variable) + " out of state");
        return 1;
    }
    settings.insertBestTime(table, name, time.value());
    characterHost.pauseForScreen(kHighScoreScreen, -1, table);
    return 1;
}

bool GameSession::payAdvice(int cost) {
    const int player = persos.playerSlot;
    if (player < 0 || player >= static_cast<int>(SceneSlots::kCharacterSlots)) return false;
    auto stat = tagCharacters.getCharacterStat(player, kMoneyStat, 0);
    const auto money = static_cast<std::int16_t>(stat ? stat.value() : 0);
    const auto price = static_cast<std::int16_t>(cost);
    if (money < price) return false;
    const auto left = static_cast<std::int16_t>(static_cast<std::uint16_t>(money) - static_cast<std::uint16_t>(price));
    // Advice the money could not be taken for is not paid.
    auto set = tagCharacters.setCharacterStat(player, kMoneyStat, left);
    return static_cast<bool>(set);
}

// ---- The menu host's slots ---------------------------------------------------------------

void GameSession::MenuHost::forgetSlot(int slot) {
    savedSlotNames.erase(slot);
    savedSlotDetails.erase(slot);
}

bool GameSession::MenuHost::loadSlotNames(std::array<std::string, kSlotCount>& names) {
    names.fill(std::string());
    listedFileDamaged = false;
    listedSettingsUnread = false;
    listedProblem = SaveProblem::None;
    const auto path = existingSaveFile(*session);
    if (!path) {
        listedProblem = absenceOf(session->saveFilePath());
        return false;
    }
    const SaveFileReader reader(*path);
    if (!reader.open()) {
        listedProblem = readProblemOf(*path, reader.error());
        return false;
    }
    // Only a file that saving may rebuild is named damaged to the player: one of the wrong
    // size, or whose header holds no settings; one over the cap is refused by every save,
    // which says so.
    if (session->saveFileWritable && reader.size() <= formats::kMaxSaveFileBytes) {
        std::vector<std::uint8_t> header(GameSettings::kHeaderSize);
        listedFileDamaged = reader.size() != formats::kSaveFileSize || !reader.readAt(0, header) ||
                            !GameSettings::fromHeader(header).ok();
        listedSettingsUnread = session->settingsSource == SettingsSource::Unread;
    }
    std::array<std::uint8_t, kNameBytes> name{};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!reader.readAt(formats::saveSlotOffset(static_cast<std::size_t>(slot)), name)) break;
        if (clearedSlots.count(slot) == 0) names[static_cast<std::size_t>(slot)] = textBefore(name.data(), name.size());
    }
    for (const auto& [slot, saved] : savedSlotNames) names[static_cast<std::size_t>(slot)] = saved.substr(0, kNameBytes);
    return true;
}

void GameSession::MenuHost::loadSlotDetails(std::array<SaveSlotDetails, kSlotCount>& details) {
    details.fill(SaveSlotDetails{});
    const auto path = existingSaveFile(*session);
    if (!path) return;
    const SaveFileReader reader(*path);
    if (reader.open()) {
        std::array<std::uint8_t, 8> words{};
        std::array<std::uint8_t, 32> text{};
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const std::uint64_t at = formats::saveSlotOffset(static_cast<std::size_t>(slot));
            if (!reader.readAt(at + kDetailWordsAt, words) || !reader.readAt(at + kDetailTextAt, text)) break;
            SaveSlotDetails& d = details[static_cast<std::size_t>(slot)];
            d.hours = formats::le::u32(words.data());
            d.clock = formats::le::u32(words.data() + 4);
            d.text = textBefore(text.data(), text.size());
        }
    }
    for (const auto& [slot, saved] : savedSlotDetails) details[static_cast<std::size_t>(slot)] = saved;
}

bool GameSession::MenuHost::clearSlot(int slot) {
    if (!validSlot(slot)) return true;
    if (session->saveFileWritable) {
        return session->editSaveFile(
            "ClearSaveSlot", [slot](std::span<std::uint8_t> file) { return formats::clearSaveSlot(file, slot); });
    }
    clearedSlots.insert(slot);
    forgetSlot(slot);
    return true;
}

void GameSession::MenuHost::clearSlotsByName(const std::string& name) {
    if (session->saveFileWritable) {
        if (pathState(session->saveFilePath()) != PathState::Present) return;
        session->editSaveFile("ClearSaveSlotsByName", [&name](std::span<std::uint8_t> file) -> Result<bool> {
            auto cleared = formats::clearSaveSlotsByName(file, name);
            if (!cleared) return cleared.error();
            return true;
        });
        return;
    }
    std::array<std::string, kSlotCount> names;
    loadSlotNames(names);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (names[static_cast<std::size_t>(slot)] != name) continue;
        clearedSlots.insert(slot);
        forgetSlot(slot);
    }
}

void GameSession::MenuHost::setNewGameName(const std::string& name) { session->setNewGameName(name); }

std::string GameSession::MenuHost::saveName() { return session->gameName; }

bool GameSession::MenuHost::createSaveFile() {
    session->characterHost.note("WriteSaveGameData (new game)");
    saveProblem = SaveProblem::None;
    if (!session->saveFileWritable) return true;
    const std::filesystem::path path = session->saveFilePath();
    // Checked under the lock: another program may be making the file at the same moment.
    const std::optional<FileLock> lock = session->lockSaveFile("WriteSaveGameData", path);
    if (!lock) return false;
    switch (pathState(path)) {
        case PathState::Missing:
            break;
        case PathState::Unknown:
            session->fail("WriteSaveGameData: IAM\\GAMES: cannot check " + path.string() + "; not replaced");
            saveProblem = SaveProblem::Unreadable;
            return false;
        case PathState::Present: {
            // The start menu asks for a new file when it could not read the old one; the
            // old one may still hold every saved game, so it stays as it is.
            int failure = 0;
            auto existing = formats::readSaveFile(path, &failure);
            if (!existing) {
                session->fail("WriteSaveGameData: " + existing.error().message + "; not replaced");
                const SaveProblem problem = readProblemOf(path, failure);
                saveProblem = problem == SaveProblem::None ? SaveProblem::Unreadable : problem;
                return false;
            }
            return true;
        }
    }
    auto bytes = formats::makeNewSaveFile(session->settings.toHeader());
    if (!bytes) {
        session->fail("WriteSaveGameData: " + bytes.error().message);
        saveProblem = SaveProblem::Other;
        return false;
    }
    int failure = 0;
    auto written = formats::writeSaveFile(path, bytes.value(), nullptr, &failure);
    if (!written) {
        session->fail("WriteSaveGameData: " + written.error().message);
        saveProblem = problemOf(failure);
        return false;
    }
    session->settingsSource = SettingsSource::SaveFile;
    return true;
}

bool GameSession::MenuHost::saveToSlot(int slot) {
    if (!validSlot(slot)) return false;
    const bool ok = session->saveCurrentGameToSlot(slot);
    // The slot's picture kept for the save list is the old game's once the slot is written.
    if (ok) {
        session->dropSlotThumbnail(slot);
        ++savesWritten;
        lastSavedSlot = slot;
    }
    if (session->interfaceScreens != nullptr) {
        if (OptionsScreen* options = session->interfaceScreens->options.get()) options->changed = false;
    }
    if (session->saveFileWritable) {
        if (ok) {
            clearedSlots.erase(slot);
            forgetSlot(slot);
        }
        return ok;
    }
    // A save that was refused (no area to stamp the state with) left the slot as it was;
    // the overlay must not show a game there that could never be loaded.
    if (!ok) return false;
    clearedSlots.erase(slot);
    savedSlotNames[slot] = session->gameName;
    savedSlotDetails[slot] = SaveSlotDetails{static_cast<std::uint32_t>(session->updater.hours),
                                             hourOffset(session->updater), std::string()};
    return true;
}

int GameSession::MenuHost::addZoneAndGetVariable() {
    session->characterHost.addZoneToScene(kAdviceZone);
    const int variable = session->global->headerValues[formats::Global::kAdviceCostVariable];
    auto cost = session->world.state.getScenarioVariable(variable);
    if (!cost) {
        session->fail("AddZoneAndGetVariable: " + cost.error().message);
        return 0;
    }
    return cost.value();
}

bool GameSession::MenuHost::buyAdvice(int cost) { return session->payAdvice(cost); }

void GameSession::MenuHost::saveSettings() {
    GameSession& s = *session;
    settingsProblem = SaveProblem::None;
    if (!s.settingsWritable) return;
    if (!s.engineSettingsPath.empty() && !s.engineSettingsUnread.empty()) {
        // The session holds the defaults in place of what the file could not give; writing
        // them would lose the remembered installation folder and every setting.
        s.fail(s.engineSettingsUnread + "; not replaced");
        settingsProblem = SaveProblem::SettingsUnreadable;
    } else if (!s.engineSettingsPath.empty()) {
        std::string message;
        std::string warning;
        int failure = 0;
        bool unreadable = false;
        const bool saved =
            saveEngineSettings(s.engineSettingsPath, s.engineSettings, &message, &failure, &warning, &unreadable);
        if (!warning.empty()) s.fail(warning);
        if (!saved) {
            s.fail(message);
            settingsProblem = unreadable ? SaveProblem::SettingsUnreadable : problemOf(failure);
        }
    }
    // The first failure is the one the player is told of.
    const auto note = [this](SaveProblem problem) {
        if (settingsProblem == SaveProblem::None) settingsProblem = problem;
    };
    // The header is made once the file's own has been taken in.
    const SaveEdit writeHeader = [&s](std::span<std::uint8_t> file) {
        return formats::replaceSaveHeader(file, s.settings.toHeader());
    };
    const std::filesystem::path path = s.saveFilePath();
    if (pathState(path) == PathState::Present) {
        if (!s.editSaveFile("SaveGamesDataBase", writeHeader)) note(saveProblem);
        return;
    }
    // Checked again under the lock: another program may have made the file meanwhile.
    std::optional<FileLock> lock = s.lockSaveFile("SaveGamesDataBase", path);
    if (!lock) {
        note(saveProblem);
        return;
    }
    switch (pathState(path)) {
        case PathState::Present:
            break;
        case PathState::Unknown:
            s.fail("SaveGamesDataBase: IAM\\GAMES: cannot check " + path.string() + "; not replaced");
            note(SaveProblem::Unreadable);
            return;
        case PathState::Missing: {
            auto bytes = formats::makeNewSaveFile(s.settings.toHeader());
            if (!bytes) {
                s.fail("SaveGamesDataBase: " + bytes.error().message);
                note(SaveProblem::Other);
                return;
            }
            int failure = 0;
            auto written = formats::writeSaveFile(path, bytes.value(), nullptr, &failure);
            if (!written) {
                s.fail("SaveGamesDataBase: " + written.error().message);
                note(problemOf(failure));
                return;
            }
            s.settingsSource = SettingsSource::SaveFile;
            return;
        }
    }
    // Made by another program between the two checks: its file gets the header like any
    // other, under a lock of its own.
    lock.reset();
    if (!s.editSaveFile("SaveGamesDataBase", writeHeader)) note(saveProblem);
}

}  // namespace velmora::game
