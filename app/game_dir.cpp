#include "app/game_dir.h"

#include <pthread.h>
#include <signal.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

#if defined(__linux__)
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#endif

#include "game/screens/engine_settings.h"
#include "core/install_discovery.h"

namespace velmora::debug {

namespace t = game_dir_text;

bool hasInteractiveDisplay() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

int SdlHostDialogs::ask(SDL_Window* window, const QuestionBox& box) {
    if (!hasInteractiveDisplay()) return -1;
    SDL_MessageBoxButtonData buttons[2]{};
    buttons[0].flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    buttons[0].buttonID = 1;
    buttons[0].text = box.acceptButton.c_str();
    buttons[1].flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons[1].buttonID = 0;
    buttons[1].text = box.cancelButton.c_str();
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = window;
    data.title = t::kTitle;
    data.message = box.text.c_str();
    data.numbuttons = 2;
    data.buttons = buttons;
    int pressed = -1;
    if (!SDL_ShowMessageBox(&data, &pressed)) return -1;
    return pressed;
}

void SdlHostDialogs::showError(SDL_Window* window, const std::string& text) {
    if (!hasInteractiveDisplay()) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, t::kTitle, text.c_str(), window);
}

void SdlHostDialogs::openFolderDialog(SDL_Window* window, SDL_DialogFileCallback callback, void* userdata,
                                      const char* defaultLocation) {
    if (!hasInteractiveDisplay()) {
        SDL_SetError("no display to show a folder dialog on");
        callback(userdata, nullptr, -1);
        return;
    }
    SDL_ShowOpenFolderDialog(callback, userdata, window, defaultLocation, false);
}

WaitOutcome SdlHostDialogs::waitEvent(int ms) {
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, ms)) return WaitOutcome::Nothing;
    if (event.type == SDL_EVENT_QUIT) {
        SDL_PushEvent(&event);
        return WaitOutcome::Quit;
    }
    return WaitOutcome::Event;
}

void SdlHostDialogs::flushKeyEvents() { SDL_FlushEvents(SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_UP); }

void SDLCALL onFolderChosen(void* userdata, const char* const* fileList, int /*filter*/) {
    std::unique_ptr<std::shared_ptr<FolderChoice>> owner(static_cast<std::shared_ptr<FolderChoice>*>(userdata));
    FolderChoice& choice = **owner;
    {
        std::lock_guard<std::mutex> lock(choice.mutex);
        if (!fileList) choice.failed = true;
        else if (fileList[0]) choice.path = std::string(fileList[0]);
    }
    choice.done.store(true, std::memory_order_seq_cst);
}

bool systemShiftDown() { return false; }

bool startupShiftDown(SDL_GPUDevice* /*device*/, SDL_Window* /*window*/) {
    SDL_PumpEvents();
    if (systemShiftDown()) return true;
    if (SDL_GetModState() & SDL_KMOD_SHIFT) return true;
    int count = 0;
    const bool* keys = SDL_GetKeyboardState(&count);
    if (!keys) return false;
    const auto down = [&](SDL_Scancode s) { return int(s) < count && keys[s]; };
    return down(SDL_SCANCODE_LSHIFT) || down(SDL_SCANCODE_RSHIFT);
}

void showFatalError(HostDialogs& dialogs, SDL_Window* window, const std::string& text) {
    dialogs.showError(window, text);
}

Result<std::string> readRememberedGameDir(const std::filesystem::path& iniPath) {
    auto settings = game::loadEngineSettings(iniPath);
    if (!settings) return settings.error();
    return settings.value().game_dir;
}

bool writeRememberedGameDir(const std::filesystem::path& iniPath, const std::string& value, std::string* error) {
    // A folder the file could not give back unchanged (a line break would plant further keys)
    // is not stored: the folder is asked for again instead.
    auto settings = iniPath.empty() || !game::engineGameDirStorable(value)
                        ? Result<game::EngineSettings>(Error{""})
                        : game::loadEngineSettings(iniPath);
    if (!settings) {
        if (error) *error = "Engine settings: cannot write " + pathToUtf8(iniPath);
        return false;
    }
    settings.value().game_dir = value;
    std::string warning;
    const bool saved = game::saveEngineSettings(iniPath, settings.value(), error, nullptr, &warning);
    if (!warning.empty()) spdlog::warn("Game folder: {}", warning);
    return saved;
}

std::filesystem::path engineIniPath(const std::filesystem::path& preferences) {
    if (preferences.empty()) return {};
    return preferences / "engine.ini";
}

void rememberGameDir(const std::filesystem::path& iniPath, const std::filesystem::path& folder) {
    if (iniPath.empty()) return;
    auto current = readRememberedGameDir(iniPath);
    if (!current) return;
    std::string error;
    if (!writeRememberedGameDir(iniPath, pathToUtf8(folder), &error)) spdlog::warn("Game folder: {}", error);
}

std::filesystem::path searchGameDir(const std::filesystem::path& current, const std::filesystem::path& baseFolder,
                                    const std::filesystem::path& packagedExecutable,
                                    const std::filesystem::path& iniPath) {
    if (!current.empty()) return current;
    if (auto next = gameInstallNextToExecutable(baseFolder, packagedExecutable)) {
        spdlog::info("Game folder: {} (next to the executable)", pathToUtf8(*next));
        return *next;
    }
    auto remembered = readRememberedGameDir(iniPath);
    if (remembered && !remembered.value().empty()) {
        const std::filesystem::path folder = pathFromUtf8(remembered.value());
        if (isGameInstall(folder)) return folder;
        spdlog::warn("Game folder: {} (engine.ini) no longer holds an install", remembered.value());
    }
    const auto known = knownGameInstalls();
    if (!known.empty()) {
        spdlog::info("Game folder: {} (found)", pathToUtf8(known.front()));
        rememberGameDir(iniPath, known.front());
        return known.front();
    }
    return {};
}

namespace {

// While the prompt is shown, a termination request (Ctrl-C in a terminal, `timeout`, `kill`)
// ends the program. SDL turns SIGINT and SIGTERM into a quit event that a modal box never
// reads: the X11 box runs in a child process, and SDL waits for that child, retrying the
// wait whenever a signal interrupts it, so the program stayed until someone answered a box
// nobody may be there to see. No box or dialog may stay on the screen without its program:
// the processes the prompt started end with it, however they were started. A forked one
// (the X11 box) inherits the handler and on Linux is also told when the program ends first;
// one started by posix_spawn (the folder dialog's helper, zenity, which SDL starts from a
// thread of its own) runs no fork handler, so the program ends it itself, on the way out.
constexpr std::array<int, 2> kTerminationSignals = {SIGINT, SIGTERM};
volatile sig_atomic_t promptProcess = 0;  // the prompting process's id while the prompt is shown

#if defined(__linux__)
// The children the program had before the prompt was shown: they are not the prompt's to end.
// Past the table's size nothing is ended, rather than something that was not the prompt's.
constexpr std::size_t kEarlierChildrenMax = 256;
std::array<pid_t, kEarlierChildrenMax> earlierChildren{};
std::size_t earlierChildCount = 0;
bool earlierChildrenOverflow = false;

// Calls `each` with every child process of this program, as each of its threads lists the
// children it started (/proc/self/task/<thread>/children). System calls only, no allocation:
// it runs in a signal handler too.
template <typename Each>
void forEachChild(Each&& each) {
    const int tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0) return;
    alignas(dirent64) char entries[2048];
    for (;;) {
        const ssize_t size = getdents64(tasks, entries, sizeof entries);
        if (size <= 0) break;
        for (ssize_t at = 0; at < size;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
            char name[64];
            std::size_t length = 0;
            for (const char* c = entry->d_name; *c != '\0' && length < 40; ++c) name[length++] = *c;
            static constexpr char kChildren[] = "/children";
            for (const char c : kChildren) name[length++] = c;  // with its terminating zero
            const int list = openat(tasks, name, O_RDONLY | O_CLOEXEC);
            if (list < 0) continue;
            // Space-separated process ids, read in pieces: a number may straddle two.
            char text[256];
            pid_t pid = 0;
            bool inNumber = false;
            ssize_t got = 0;
            while ((got = read(list, text, sizeof text)) > 0 || (got < 0 && errno == EINTR)) {
                for (ssize_t i = 0; i < got; ++i) {
                    if (text[i] >= '0' && text[i] <= '9' && pid < 100000000) {
                        pid = pid * 10 + (text[i] - '0');
                        inNumber = true;
                    } else if (inNumber) {
                        each(pid);
                        pid = 0;
                        inNumber = false;
                    }
                }
            }
            if (inNumber) each(pid);
            close(list);
        }
    }
    close(tasks);
}

void noteEarlierChildren() {
    earlierChildCount = 0;
    earlierChildrenOverflow = false;
    forEachChild([](pid_t pid) {
        if (earlierChildCount < earlierChildren.size()) earlierChildren[earlierChildCount++] = pid;
        else earlierChildrenOverflow = true;
    });
}

// Ends the processes the prompt started that are still there: a box or a folder dialog nobody
// answered, which has nothing to keep. SIGKILL, as a termination request cannot reach them:
// SDL's threads block SIGTERM and SIGINT, and a process started from one inherits that mask.
// Safe in a signal handler.
void endThePromptsProcesses() {
    if (earlierChildrenOverflow) return;
    forEachChild([](pid_t pid) {
        for (std::size_t i = 0; i < earlierChildCount; ++i)
            if (earlierChildren[i] == pid) return;
        kill(pid, SIGKILL);
    });
}
#else
void noteEarlierChildren() {}
void endThePromptsProcesses() {}
#endif

extern "C" void endOnTermination(int signal) {
    if (promptProcess != 0 && getpid() == promptProcess) {
        static constexpr char kLine[] = "Game folder: the prompt ends on a termination request\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
        endThePromptsProcesses();
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

#if defined(__linux__)
extern "C" void endWithThePrompt() {
    if (promptProcess == 0) return;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A program that ended between the fork and the line above is never signalled: this
    // process must then see for itself that its parent is gone.
    if (getppid() != promptProcess) raise(SIGTERM);
}
#endif

class TerminationEndsPrompt {
public:
    TerminationEndsPrompt() {
#if defined(__linux__)
        static std::once_flag registered;
        std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, endWithThePrompt); });
#endif
        noteEarlierChildren();
        promptProcess = getpid();
        struct sigaction ending {};
        ending.sa_handler = endOnTermination;
        sigemptyset(&ending.sa_mask);
        for (std::size_t i = 0; i < kTerminationSignals.size(); ++i) {
            sigaction(kTerminationSignals[i], nullptr, &previous_[i]);
            // A signal the program was started to ignore (a job started in the background,
            // nohup) stays ignored.
            if (previous_[i].sa_handler != SIG_IGN) sigaction(kTerminationSignals[i], &ending, nullptr);
        }
    }
    // A prompt left on a quit (the window closed) leaves its folder dialog open: it goes too.
    ~TerminationEndsPrompt() {
        endThePromptsProcesses();
        for (std::size_t i = 0; i < kTerminationSignals.size(); ++i) sigaction(kTerminationSignals[i], &previous_[i], nullptr);
        promptProcess = 0;
    }
    TerminationEndsPrompt(const TerminationEndsPrompt&) = delete;
    TerminationEndsPrompt& operator=(const TerminationEndsPrompt&) = delete;

private:
    std::array<struct sigaction, kTerminationSignals.size()> previous_{};
};

// One dialog round: opens the dialog and waits for its answer. nullopt when a quit
// arrived meanwhile (the callback then releases the record on its own).
std::optional<std::shared_ptr<FolderChoice>> runFolderDialog(HostDialogs& dialogs, SDL_Window* window,
                                                            const std::string& defaultLocation) {
    auto choice = std::make_shared<FolderChoice>();
    auto* second = new std::shared_ptr<FolderChoice>(choice);
    dialogs.openFolderDialog(window, onFolderChosen, second, defaultLocation.empty() ? nullptr : defaultLocation.c_str());
    while (!choice->done.load(std::memory_order_acquire)) {
        if (dialogs.waitEvent(50) == WaitOutcome::Quit) return std::nullopt;
    }
    return choice;
}

}  // namespace

std::filesystem::path promptGameDir(HostDialogs& dialogs, SDL_Window* window, const std::filesystem::path& current) {
    const TerminationEndsPrompt terminationEnds;
    const bool known = !current.empty();
    const std::string cancel = known ? t::kKeepCurrent : t::kQuit;
    QuestionBox first;
    first.text = known ? std::string(t::kKnownFolder) + pathToUtf8(current) + t::kClosing
                       : std::string(t::kNoFolder) + t::kClosing;
    first.acceptButton = t::kSelectFolder;
    first.cancelButton = cancel;
    if (dialogs.ask(window, first) != 1) return {};

    std::string defaultLocation;
    std::error_code ec;
    if (known && std::filesystem::is_directory(current, ec)) {
        defaultLocation = pathToUtf8(current);
        if (defaultLocation.empty() || defaultLocation.back() != '/') defaultLocation += '/';
    }

    for (;;) {
        auto choice = runFolderDialog(dialogs, window, defaultLocation);
        if (!choice) return {};
        bool failed;
        std::optional<std::string> path;
        {
            std::lock_guard<std::mutex> lock((*choice)->mutex);
            failed = (*choice)->failed;
            path = (*choice)->path;
        }
        if (failed) {
            spdlog::error("Game folder: no folder dialog ({})", SDL_GetError());
            dialogs.showError(window, t::kNoDialog);
            return {};
        }
        if (!path) return {};
        if (auto found = findGameInstallIn(pathFromUtf8(*path))) return *found;
        spdlog::warn("Game folder: {} contains no installation", *path);
        QuestionBox again;
        again.text = t::kNotAnInstall;
        again.acceptButton = t::kSelectAnother;
        again.cancelButton = cancel;
        if (dialogs.ask(window, again) != 1) return {};
    }
}

PromptAnswer acceptPromptAnswer(HostDialogs& dialogs, const std::filesystem::path& answer,
                                std::filesystem::path& folder, const std::filesystem::path& iniPath) {
    dialogs.flushKeyEvents();
    if (!answer.empty()) {
        folder = answer;
        spdlog::info("Game folder: {} (chosen)", pathToUtf8(folder));
        rememberGameDir(iniPath, folder);
        return PromptAnswer::Chosen;
    }
    if (!folder.empty()) {
        spdlog::info("Game folder: {} (kept)", pathToUtf8(folder));
        return PromptAnswer::Kept;
    }
    spdlog::info("Game folder: none chosen, exiting");
    return PromptAnswer::None;
}

}  // namespace velmora::debug
