#pragma once

#include <SDL3/SDL.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/result.h"

namespace velmora::debug {

// The message-box texts of the host, word for word.
namespace game_dir_text {
inline constexpr const char* kTitle = "Velmora - The Sorvane";
inline constexpr const char* kKnownFolder = "The current Velmora: The Sorvane installation folder is:\n";
inline constexpr const char* kNoFolder = "The Velmora: The Sorvane installation folder was not found.";
inline constexpr const char* kClosing =
    "\n\nPlease select the folder where the game is installed (the one that contains the IAM folder).";
inline constexpr const char* kSelectFolder = "Select folder...";
inline constexpr const char* kKeepCurrent = "Keep current folder";
inline constexpr const char* kQuit = "Quit";
inline constexpr const char* kNotAnInstall =
    "This folder does not contain an Velmora: The Sorvane installation (no IAM\\START file).";
inline constexpr const char* kSelectAnother = "Select another folder...";
inline constexpr const char* kNoDialog =
    "No folder dialog is available on this system.\n\nStart the game with --game-dir <folder> or set "
    "VELMORA_GAME_DIR.";
}  // namespace game_dir_text

// A two-button question: button 1 (Return) and the cancel button 0 (Escape).
struct QuestionBox {
    std::string text;
    std::string acceptButton;
    std::string cancelButton;
};

enum class WaitOutcome { Nothing, Event, Quit };

// Everything of the folder prompt that needs a person: boxes, the folder dialog and the
// waits for events. The program uses the SDL one; tests script their own, so nothing ever
// blocks on a dialog that nobody can answer.
class HostDialogs {
public:
    virtual ~HostDialogs() = default;
    // The button pressed (1 or 0), or -1 when the box could not be shown. Information icon.
    virtual int ask(SDL_Window* window, const QuestionBox& box) = 0;
    // An error-icon box with one OK button; over `window` or without a parent.
    virtual void showError(SDL_Window* window, const std::string& text) = 0;
    // Opens a one-folder dialog; `callback` is called once, possibly on another thread.
    virtual void openFolderDialog(SDL_Window* window, SDL_DialogFileCallback callback, void* userdata,
                                  const char* defaultLocation) = 0;
    // Waits up to `ms` for an event; a quit event is put back on the queue and reported.
    virtual WaitOutcome waitEvent(int ms) = 0;
    // Removes pending key-down and key-up events.
    virtual void flushKeyEvents() = 0;
};

// The SDL implementation. It shows nothing (every box "fails") when SDL's video has no
// real display, so a headless run can never hang on a prompt.
class SdlHostDialogs final : public HostDialogs {
public:
    int ask(SDL_Window* window, const QuestionBox& box) override;
    void showError(SDL_Window* window, const std::string& text) override;
    void openFolderDialog(SDL_Window* window, SDL_DialogFileCallback callback, void* userdata,
                          const char* defaultLocation) override;
    WaitOutcome waitEvent(int ms) override;
    void flushKeyEvents() override;
};

// Whether a person can see and answer a dialog here.
bool hasInteractiveDisplay();

// Shared by the prompt and the dialog's callback; alive until both have let go.
struct FolderChoice {
    std::mutex mutex;
    std::atomic<bool> done{false};
    bool failed = false;
    std::optional<std::string> path;
};

// The folder dialog's callback: `userdata` is a heap-allocated std::shared_ptr<FolderChoice>,
// which it takes over and releases.
void SDLCALL onFolderChosen(void* userdata, const char* const* fileList, int filter);

// Shift at start-up, before SDL exists. This platform has no session-wide keyboard query
// outside a display connection, so the stand-in answers false and leaves the decision to
// startupShiftDown.
bool systemShiftDown();
// Pumps SDL's events, then reads SDL's modifier and keyboard state for either Shift.
bool startupShiftDown(SDL_GPUDevice* device, SDL_Window* window);

// The fatal-error box (error icon, the program's title) through `dialogs`.
void showFatalError(HostDialogs& dialogs, SDL_Window* window, const std::string& text);

// engine.ini's "game_dir"; empty for an empty path, a missing file or no folder remembered.
// Error "Engine settings: cannot read <path>" when the file exists but cannot be read.
Result<std::string> readRememberedGameDir(const std::filesystem::path& iniPath);

// Sets "game_dir" keeping the other settings (creating missing parent folders and the file).
// false with "Engine settings: cannot write <path>" in `error` on failure, and for a folder
// text the file could not give back unchanged.
bool writeRememberedGameDir(const std::filesystem::path& iniPath, const std::string& value, std::string* error);

// Where engine.ini lives: the preferences folder joined with "engine.ini"; empty without one.
std::filesystem::path engineIniPath(const std::filesystem::path& preferences);

// The automatic search before the window opens: next to the executable, the folder
// remembered in engine.ini, the known installations. Returns `current` unchanged when set.
std::filesystem::path searchGameDir(const std::filesystem::path& current, const std::filesystem::path& baseFolder,
                                    const std::filesystem::path& packagedExecutable,
                                    const std::filesystem::path& iniPath);

// Stores the folder as engine.ini's game_dir; a write failure is logged as a warning.
void rememberGameDir(const std::filesystem::path& iniPath, const std::filesystem::path& folder);

// Asks for the folder over the window; an empty path means none. A termination request
// (SIGINT, SIGTERM) while it is shown ends the program by that signal. No box or folder
// dialog it started outlives its return or such a request.
std::filesystem::path promptGameDir(HostDialogs& dialogs, SDL_Window* window, const std::filesystem::path& current);

enum class PromptAnswer { Chosen, Kept, None };
// The program's handling of the prompt's answer: flushes key events, logs, remembers a
// new folder. `folder` is updated for Chosen.
PromptAnswer acceptPromptAnswer(HostDialogs& dialogs, const std::filesystem::path& answer,
                                std::filesystem::path& folder, const std::filesystem::path& iniPath);

}  // namespace velmora::debug
