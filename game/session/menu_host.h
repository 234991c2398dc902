#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/screens/options_screen.h"
#include "game/screens/pause_menu.h"
#include "game/screens/start_menu.h"
#include "game/session/game_session.h"

namespace velmora::game {

// The session's side of the start menu, the pause menu and the options screen, on one
// object. Besides the link to its session it keeps the typed-character capture and, while
// the saved-games file may not be written, the session overlay: the slots saved and cleared
// during the session, which the slot readers lay over what the file holds.
class GameSession::MenuHost final : public StartMenu::Host, public PauseMenu::Host, public OptionsScreen::Host {
public:
    static constexpr int kSlotCount = StartMenu::kSlotCount;
    static constexpr const char* kTestVoice = "VOICEOFF\\zvod001.adp";

    explicit MenuHost(GameSession* session) : session(session) {}

    bool quitRequested = false;
    // The pause screen's quit was confirmed; the session ends the game after the step.
    bool gameEndRequested = false;
    GameSession* session;
    bool captureText = false;
    char typedChar = 0;
    std::map<int, std::string> savedSlotNames;
    std::map<int, SaveSlotDetails> savedSlotDetails;
    std::set<int> clearedSlots;
    // The saves written since the session began and the last slot written, for the
    // program's log.
    std::uint32_t savesWritten = 0;
    int lastSavedSlot = -1;
    // Why the last change of the saved-games file failed, for the start menu's message.
    StartMenu::SaveProblem saveProblem = StartMenu::SaveProblem::None;
    // Why the last settings save did not save everything, for the options screen.
    SaveProblem settingsProblem = SaveProblem::None;
    // The file as last listed: of the wrong size or without a settings header; read while
    // the settings were not; why it could not be read at all (None: there is none).
    bool listedFileDamaged = false;
    bool listedSettingsUnread = false;
    SaveProblem listedProblem = SaveProblem::None;

    // The start menu.
    bool loadSlotNames(std::array<std::string, kSlotCount>& names) override;
    void loadSlotDetails(std::array<SaveSlotDetails, kSlotCount>& details) override;
    // False when the slot could not be cleared in the file (the reason is in the session's
    // error list, the cause in lastSaveProblem).
    bool clearSlot(int slot) override;
    void clearSlotsByName(const std::string& name) override;
    void setNewGameName(const std::string& name) override;
    // Makes a new saved-games file, but only where none exists: a file that is there but
    // could not be read is reported and left alone, never replaced by an empty one; false
    // then, so that no game starts whose saves would have nowhere to go.
    bool createSaveFile() override;
    void setPendingScenarioId(int slot) override;
    void captureChars(bool on) override;
    int consumeChar() override;
    void quit() override;
    int characterStat(int stat) override;
    void setCharacterStat(int stat, int value) override;
    std::string saveName() override;
    // False when the game was not saved (the reason is in the session's error list).
    bool saveToSlot(int slot) override;
    int addZoneAndGetVariable() override;
    bool buyAdvice(int cost) override;
    StartMenu::SaveProblem lastSaveProblem() override { return saveProblem; }
    bool saveFileDamaged() override { return listedFileDamaged; }
    bool savedSettingsUnread() override { return listedSettingsUnread; }
    SaveProblem listProblem() override { return listedProblem; }

    // The options screen.
    GameSettings& settings() override;
    EngineSettings& engineSettings() override;
    void settingsChanged() override;
    void testVoiceVolume() override;
    void setSound3dMode(bool on) override;
    void saveSettings() override;
    SaveProblem lastSettingsProblem() override { return settingsProblem; }
    std::vector<DisplayMode> displayModes() override;
    void applyDisplayMode(int width, int height) override;
    std::string graphicsDeviceName() override;
    bool msaaSupported(int samples) override;
    bool firstPressedButton(int device, std::uint32_t& button) override;

    // The pause menu (applyInputBindings serves the options screen too).
    void applyInputBindings(int config) override;
    int inputConfigIndex() override;
    void startTimer() override;
    void stopTimer() override;
    void suspendAudio() override;
    void resumeAudio() override;
    // Returns at once: the game step is never held.
    void sleep(unsigned ms) override;
    void resetInputRepeat() override;
    void flushInputBuffers() override;
    void resetPlayerControl() override;
    void setPlayerControlHidden(bool hidden) override;
    void enableCinematicScene() override;
    void endGame() override;

private:
    void forgetSlot(int slot);
};

}  // namespace velmora::game
