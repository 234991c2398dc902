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
#include <time.h>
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
        // A cancelled dialog gives no entry, or (zenity's) one empty entry.
        if (!fileList) choice.failed = true;
        else if (fileList[0] && fileList[0][0] != '\0') choice.path = std::string(fileList[0]);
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
// The prompt's processes are told apart by when they started: the program relies on nothing
// but the prompt's boxes and dialog starting child processes while the prompt is shown. Every
// child that started before it (the program's own helpers, orphans the program adopts as a
// subreaper or as a container's first process) is not the prompt's to end, nor is any
// grandchild. Start times are the kernel's, in clock ticks since boot (/proc/<pid>/stat); the
// prompt begins on a tick of its own, so no earlier process shares its first tick.
unsigned long long promptStartTick = 0;

unsigned long long bootTicksNow(long ticksPerSecond) {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const unsigned long long nanosPerTick = 1'000'000'000ull / static_cast<unsigned long long>(ticksPerSecond);
    const auto nanos =
        static_cast<unsigned long long>(now.tv_sec) * 1'000'000'000ull + static_cast<unsigned long long>(now.tv_nsec);
    return nanos / nanosPerTick;
}

// The tick the prompt starts on: the next one, waited for (a tick is 10 ms).
unsigned long long nextTickStarted() {
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0 || ticksPerSecond > 1'000'000'000) return ~0ull;  // nothing is ever the prompt's
    const unsigned long long now = bootTicksNow(ticksPerSecond);
    unsigned long long tick = now;
    while (tick == now) {
        timespec pause{0, 1'000'000};
        nanosleep(&pause, nullptr);
        tick = bootTicksNow(ticksPerSecond);
    }
    return tick;
}

// A decimal number at `at`, which then stands past it; false when none is there.
bool readNumber(const char*& at, const char* end, unsigned long long& value) {
    value = 0;
    const char* first = at;
    while (at < end && *at >= '0' && *at <= '9' && value < 1'000'000'000'000'000ull) {
        value = value * 10 + unsigned(*at++ - '0');
    }
    return at != first;
}

// Whether process `name` (its /proc folder) is this program's child and started at or after
// `since`, from its status line: "pid (command) state ppid ... starttime(22nd) ...". The
// command may hold spaces and parentheses, so the fields are counted from the last ')'.
bool childStartedSince(int proc, const char* name, pid_t self, unsigned long long since) {
    char path[64];
    std::size_t length = 0;
    for (const char* c = name; *c != '\0' && length < 40; ++c) path[length++] = *c;
    static constexpr char kStat[] = "/stat";
    for (const char c : kStat) path[length++] = c;  // with its terminating zero
    const int file = openat(proc, path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    char text[1024];
    std::size_t size = 0;
    for (;;) {
        const ssize_t got = read(file, text + size, sizeof text - size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        size += static_cast<std::size_t>(got);
        if (size == sizeof text) break;
    }
    close(file);
    const char* end = text + size;
    const char* at = end;
    while (at > text && at[-1] != ')') --at;
    if (at == text) return false;
    // Past ')': " state ppid", then fields 5 to 21, then the start time.
    unsigned long long parent = 0;
    unsigned long long started = 0;
    for (int field = 3; field <= 22; ++field) {
        while (at < end && *at == ' ') ++at;
        if (field == 4 && !readNumber(at, end, parent)) return false;
        if (field == 22) {
            return readNumber(at, end, started) && parent == static_cast<unsigned long long>(self) && started >= since;
        }
        while (at < end && *at != ' ') ++at;
    }
    return false;
}

// Ends the processes the prompt started that are still there: a box or a folder dialog nobody
// answered, which has nothing to keep. SIGKILL, as a termination request cannot reach them:
// SDL's threads block SIGTERM and SIGINT, and a process started from one inherits that mask.
// Every process is looked at, through /proc, whose listing goes by process id and so misses
// none that stays while it is read. System calls only, no allocation: it runs in a signal
// handler too.
void endThePromptsProcesses() {
    const int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return;
    const pid_t self = getpid();
    alignas(dirent64) char entries[4096];
    for (;;) {
        const ssize_t size = getdents64(proc, entries, sizeof entries);
        if (size <= 0) break;
        for (ssize_t at = 0; at < size;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
            if (!childStartedSince(proc, entry->d_name, self, promptStartTick)) continue;
            const char* digits = entry->d_name;
            unsigned long long pid = 0;
            if (readNumber(digits, digits + 20, pid) && *digits == '\0' && pid <= 0x3fffffff) {
                kill(static_cast<pid_t>(pid), SIGKILL);
            }
        }
    }
    close(proc);
}

void notePromptStart() { promptStartTick = nextTickStarted(); }
#else
void notePromptStart() {}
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
volatile sig_atomic_t forkingProcess = 0;  // in a forked child: the process that forked it

extern "C" void noteForkingProcess() { forkingProcess = getpid(); }

extern "C" void endWithThePrompt() {
    // Only the prompting program's own children: a grandchild (a helper's child, a double
    // fork) has another parent, which may well end before it.
    if (promptProcess == 0 || forkingProcess != promptProcess) return;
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
        std::call_once(registered, [] { pthread_atfork(noteForkingProcess, nullptr, endWithThePrompt); });
#endif
        notePromptStart();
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
