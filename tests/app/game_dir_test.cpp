#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>
#include <optional>
#include <thread>

#include "game/screens/engine_settings.h"
#include "app/game_dir.h"
#include "core/install_discovery.h"
#include "tests/app/fake_dialogs.h"
#include "tests/app/log_capture.h"
#include "tests/support/temp_dir.h"

namespace velmora::debug {
namespace {

using testkit::FakeDialogs;
namespace t = game_dir_text;

void makeInstall(const testkit::TempDir& dir, const std::string& relative) {
    dir.write(relative + "/IAM/START", std::string_view("s"));
    dir.write(relative + "/IAM/GLOBAL", std::string_view("g"));
}

TEST(GameDirPrompt, FirstBoxTextsAndButtonsAreExact) {
    testkit::LogCapture log;
    FakeDialogs none;
    none.buttons = {0};
    EXPECT_TRUE(promptGameDir(none, nullptr, {}).empty());
    ASSERT_EQ(none.asked.size(), 1u);
    EXPECT_EQ(none.asked[0].text,
              "The Velmora: The Sorvane installation folder was not found.\n\nPlease select the folder where the game "
              "is installed (the one that contains the IAM folder).");
    EXPECT_EQ(none.asked[0].acceptButton, "Select folder...");
    EXPECT_EQ(none.asked[0].cancelButton, "Quit");
    EXPECT_TRUE(none.defaultLocations.empty()) << "cancel must not open the dialog";

    FakeDialogs known;  // no answer at all: the box could not be shown
    EXPECT_TRUE(promptGameDir(known, nullptr, "/games/velmora").empty());
    ASSERT_EQ(known.asked.size(), 1u);
    EXPECT_EQ(known.asked[0].text,
              "The current Velmora: The Sorvane installation folder is:\n/games/velmora\n\nPlease select the folder "
              "where the game is installed (the one that contains the IAM folder).");
    EXPECT_EQ(known.asked[0].cancelButton, "Keep current folder");
}

TEST(GameDirPrompt, AcceptsAnInstallationOneLevelDown) {
    testkit::LogCapture log;
    testkit::TempDir dir;
    makeInstall(dir, "outer/Velmora");
    FakeDialogs d;
    d.buttons = {1};
    d.dialogs.push_back({FakeDialogs::DialogAnswer::Path, pathToUtf8(dir.path() / "outer")});
    const auto chosen = promptGameDir(d, nullptr, dir.path());
    EXPECT_EQ(chosen, dir.path() / "outer" / "Velmora");
    ASSERT_EQ(d.defaultLocations.size(), 1u);
    EXPECT_EQ(d.defaultLocations[0], pathToUtf8(dir.path()) + "/");
}

TEST(GameDirPrompt, FolderWithoutInstallationAsksAgainThenEscapeGivesNothing) {
    testkit::LogCapture log;
    testkit::TempDir dir;
    dir.makeDir("empty");
    FakeDialogs d;
    d.buttons = {1, 0};
    d.dialogs.push_back({FakeDialogs::DialogAnswer::Path, pathToUtf8(dir.path() / "empty")});
    EXPECT_TRUE(promptGameDir(d, nullptr, "/nonexistent/old").empty());
    EXPECT_TRUE(d.defaultLocations[0].empty()) << "a folder that does not exist is no default location";
    ASSERT_EQ(d.asked.size(), 2u);
    EXPECT_EQ(d.asked[1].text,
              "This folder does not contain an Velmora: The Sorvane installation (no IAM\\START file).");
    EXPECT_EQ(d.asked[1].acceptButton, "Select another folder...");
    EXPECT_EQ(d.asked[1].cancelButton, "Keep current folder");
    EXPECT_EQ(log.count("warning", "Game folder: " + pathToUtf8(dir.path() / "empty") + " contains no installation"), 1);

    // The program keeps the old folder, or ends when there was none.
    std::filesystem::path folder = "/nonexistent/old";
    EXPECT_EQ(acceptPromptAnswer(d, {}, folder, {}), PromptAnswer::Kept);
    EXPECT_EQ(folder, "/nonexistent/old");
    EXPECT_EQ(log.count("info", "Game folder: /nonexistent/old (kept)"), 1);
    folder.clear();
    EXPECT_EQ(acceptPromptAnswer(d, {}, folder, {}), PromptAnswer::None);
    EXPECT_EQ(log.count("info", "Game folder: none chosen, exiting"), 1);
    EXPECT_EQ(d.flushes, 2);
}

TEST(GameDirPrompt, SelectAnotherFolderOpensAFreshDialog) {
    testkit::LogCapture log;
    testkit::TempDir dir;
    dir.makeDir("empty");
    makeInstall(dir, "good");
    FakeDialogs d;
    d.buttons = {1, 1};
    d.dialogs.push_back({FakeDialogs::DialogAnswer::Path, pathToUtf8(dir.path() / "empty")});
    d.dialogs.push_back({FakeDialogs::DialogAnswer::Path, pathToUtf8(dir.path() / "good")});
    EXPECT_EQ(promptGameDir(d, nullptr, {}), dir.path() / "good");
    EXPECT_EQ(d.defaultLocations.size(), 2u);
}

// Both forms a cancelled dialog takes: no entry, or (zenity's) one empty entry. Neither is
// a folder to look into.
TEST(GameDirPrompt, CancelledDialogGivesNothing) {
    for (const FakeDialogs::Dialog& cancel : {FakeDialogs::Dialog{FakeDialogs::DialogAnswer::Cancel, ""},
                                             FakeDialogs::Dialog{FakeDialogs::DialogAnswer::Path, ""}}) {
        SCOPED_TRACE(cancel.answer == FakeDialogs::DialogAnswer::Cancel ? "no entry" : "an empty entry");
        testkit::LogCapture log;
        FakeDialogs d;
        d.buttons = {1, 1};
        d.dialogs.push_back(cancel);
        EXPECT_TRUE(promptGameDir(d, nullptr, {}).empty());
        EXPECT_TRUE(d.errors.empty());
        EXPECT_EQ(d.asked.size(), 1u) << "not asked again, as after a folder without an installation";
        EXPECT_EQ(log.lines(), std::vector<std::string>{});
    }
}

TEST(GameDirPrompt, NoFolderDialogLogsAndShowsTheErrorBox) {
    testkit::LogCapture log;
    FakeDialogs d;
    d.buttons = {1};
    d.dialogs.push_back({FakeDialogs::DialogAnswer::Failure, ""});
    EXPECT_TRUE(promptGameDir(d, nullptr, {}).empty());
    ASSERT_EQ(d.errors.size(), 1u);
    EXPECT_EQ(d.errors[0],
              "No folder dialog is available on this system.\n\nStart the game with --game-dir <folder> or set "
              "VELMORA_GAME_DIR.");
    EXPECT_TRUE(log.contains("error|Game folder: no folder dialog ("));
}

TEST(GameDirPrompt, QuitWhileTheDialogIsOpenReturnsAtOnceAndTheLateAnswerIsSafe) {
    testkit::LogCapture log;
    FakeDialogs d;
    d.buttons = {1};
    d.dialogs.push_back({FakeDialogs::DialogAnswer::Never, ""});
    d.quitWhileWaiting = true;
    EXPECT_TRUE(promptGameDir(d, nullptr, {}).empty());
    EXPECT_EQ(d.waits, 1);
    // The record is still owned by the dialog's reference; its late callback releases it.
    d.answerPendingLate();
}

// Waits for a prompting program (a process of its own) until `until`: its wait status, or
// nullopt for a program still there then, which is killed.
std::optional<int> programStatus(pid_t program, std::chrono::steady_clock::time_point until) {
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(program, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ended != 0) return status;
    ::kill(program, SIGKILL);
    ::waitpid(program, &status, 0);
    return std::nullopt;
}

// The prompting program ends by `signal` before `until`, or, for 0, returns and exits with 0.
void expectEndedBy(pid_t program, std::chrono::steady_clock::time_point until, int signal) {
    if (const auto status = programStatus(program, until); !status) {
        ADD_FAILURE() << "the program did not end";
    } else if (signal != 0) {
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << "status " << *status;
    } else {
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    }
}

// The signals the prompt is asked to end by, set as the program has them (SDL's handlers turn
// them into a quit event), whatever the test was started with: a background job or nohup
// starts it with SIGINT ignored, which the prompt rightly keeps ignored.
void handleTerminationAsTheProgramDoes() {
    struct sigaction quitEvent {};
    quitEvent.sa_handler = [](int) {};
    sigemptyset(&quitEvent.sa_mask);
    sigset_t both;
    sigemptyset(&both);
    for (const int signal : {SIGINT, SIGTERM}) {
        sigaction(signal, &quitEvent, nullptr);
        sigaddset(&both, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &both, nullptr);
}

// A child that starts slowly, as one may on a busy machine: set in a prompting program of
// its own, every process it forks sleeps before the prompt's own fork handler runs in it, so
// that the program has ended before the child could ask to be told of that. Registered before
// any prompt registers its handler: child handlers run in the order they were registered.
volatile sig_atomic_t slowChildren = 0;
extern "C" void startSlowly() {
    if (slowChildren == 0) return;
    timespec pause{0, 300'000'000};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}
[[maybe_unused]] const int slowChildrenRegistered = ::pthread_atfork(nullptr, nullptr, startSlowly);

// The box as SDL shows it on X11: in a child process that the program waits for, retrying
// the wait when a signal interrupts it. The child stands for a box nobody answers: it
// lives kBoxSeconds. While it is shown, the program is asked to end.
class BoxInAChild : public FakeDialogs {
public:
    static constexpr int kBoxSeconds = 30;
    BoxInAChild(int signal, int boxEnd) : signal_(signal), boxEnd_(boxEnd) {}
    int ask(SDL_Window*, const QuestionBox&) override {
        const pid_t box = ::fork();
        if (box == 0) {
            // Holds boxEnd_ open while it lives.
            for (int second = 0; second < kBoxSeconds; ++second) ::sleep(1);
            ::_exit(0);
        }
        ::close(boxEnd_);
        ::kill(::getpid(), signal_);
        int status = 0;
        while (::waitpid(box, &status, 0) < 0 && errno == EINTR) {
        }
        return 0;
    }

private:
    int signal_;
    int boxEnd_;
};

// Run in a process of its own: the program (with SDL's handlers, which turn the signals
// into a quit event) prompts, and is sent the signal while the box is shown. It must end
// by that signal at once, and take the box with it, also a box whose process starts late
// and whatever way the program ends.
TEST(GameDirPrompt, ATerminationRequestEndsTheProgramAndItsBoxWhileABoxIsShown) {
    struct Case {
        int signal;
        bool slowBox;
    };
    // SIGKILL stands for any end the program has no say in: its box must go all the same.
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGKILL, false}, Case{SIGTERM, true},
                         Case{SIGINT, true}, Case{SIGKILL, true}}) {
        const int signal = c.signal;
        SCOPED_TRACE(::testing::Message() << "signal " << signal << (c.slowBox ? ", the box starts late" : ""));
        int box[2];
        ASSERT_EQ(::pipe(box), 0);
        const pid_t program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            ::close(box[0]);
            slowChildren = c.slowBox ? 1 : 0;
            handleTerminationAsTheProgramDoes();
            BoxInAChild dialogs(signal, box[1]);
            (void)promptGameDir(dialogs, nullptr, {});
            ::_exit(0);
        }
        ::close(box[1]);
        // Well inside the box's life: a program that waited for its box ends later.
        constexpr auto kBound = std::chrono::seconds(BoxInAChild::kBoxSeconds * 2 / 3);
        const auto until = std::chrono::steady_clock::now() + kBound;
        if (const auto status = programStatus(program, until); !status) {
            ADD_FAILURE() << "the program still waits for its box";
        } else {
            EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal)
                << "status " << *status << ": the program must end by the signal";
        }
        pollfd boxGone{box[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        ASSERT_EQ(::poll(&boxGone, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 1000))), 1)
            << "the box is still shown without its program";
        char byte = 0;
        EXPECT_EQ(::read(box[0], &byte, 1), 0);
        ::close(box[0]);
    }
}

// The folder dialog as SDL shows it where no desktop portal answers: a zenity process that
// SDL starts with posix_spawn from a thread of its own, so no fork handler runs in it. The
// stand-in found first on PATH answers SDL's "--version" probe, then, as the dialog, says it
// is open (a marker file), holds the test's FIFO open and waits for an answer that never
// comes. Once the program has gone, the dialog must be gone too: the FIFO then ends.
class StandInFolderDialog : public FakeDialogs {
public:
    enum class End { Quit, Signal };
    StandInFolderDialog(End end, int signal, std::filesystem::path opened)
        : end_(end), signal_(signal), opened_(std::move(opened)) {}
    void openFolderDialog(SDL_Window*, SDL_DialogFileCallback callback, void* userdata,
                          const char* defaultLocation) override {
        SDL_ShowOpenFolderDialog(callback, userdata, nullptr, defaultLocation, false);
    }
    WaitOutcome waitEvent(int ms) override {
        std::error_code ec;
        if (!std::filesystem::exists(opened_, ec)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return WaitOutcome::Nothing;
        }
        if (end_ == End::Quit) return WaitOutcome::Quit;  // the window closed
        ::kill(::getpid(), signal_);
        return WaitOutcome::Nothing;
    }

private:
    End end_;
    int signal_;
    std::filesystem::path opened_;
};

constexpr const char* kFolderDialogProgram = "VELMORA_FOLDER_DIALOG_PROGRAM";

// The program of the folder-dialog case below, in a process of its own: the window library's
// dialog thread must not start in a forked copy of a threaded test program, where it may wait
// for ever on a lock the fork copied while another thread held it. Does nothing unless that
// case starts it.
TEST(GameDirPromptProgram, DISABLED_FolderDialog) {
    const char* spec = std::getenv(kFolderDialogProgram);  // "<signal or 0> <opened marker>"
    if (spec == nullptr) return;
    const std::string text = spec;
    const std::size_t space = text.find(' ');
    ASSERT_NE(space, std::string::npos);
    const int signal = std::atoi(text.substr(0, space).c_str());
    handleTerminationAsTheProgramDoes();
    SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "zenity");
    StandInFolderDialog dialogs(signal == 0 ? StandInFolderDialog::End::Quit : StandInFolderDialog::End::Signal, signal,
                                text.substr(space + 1));
    dialogs.buttons = {1};
    (void)promptGameDir(dialogs, nullptr, {});
    std::_Exit(0);
}

// Starts this test program afresh to run one case, with `extra` added to its environment (a
// setting there replaced) and the sharding of the run that started it left out, and the
// termination signals at their defaults, unblocked.
pid_t runCaseAfresh(const std::string& testCase, const std::vector<std::string>& extra) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string line = *entry;
        const std::string name = line.substr(0, line.find('='));
        const bool replaced = std::any_of(extra.begin(), extra.end(),
                                          [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
        if (!replaced && name.rfind("GTEST_", 0) != 0) environment.push_back(line);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "velmora_app_tests";
    std::string filter = "--gtest_filter=" + testCase;
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::string brief = "--gtest_brief=1";
    char* argv[] = {self.data(), filter.data(), disabled.data(), brief.data(), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, "/proc/self/exe", nullptr, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    return failed == 0 ? pid : -1;
}

TEST(GameDirPrompt, TheFolderDialogsHelperEndsWithTheProgramHoweverItEnds) {
    struct Case {
        const char* name;
        int signal;  // the program's end by this signal, or 0: the window closes and it returns from the prompt
    };
    const Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"window closed", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempDir dir;
        const auto fifo = dir.path() / "dialog";
        const auto opened = dir.path() / "opened";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const auto helper = dir.write("bin/zenity", "#!/bin/sh\n"
                                                    "[ \"$1\" = --version ] && exit 0\n"
                                                    "exec 3>'" + fifo.string() + "'\n"
                                                    ": >'" + opened.string() + "'\n"
                                                    "exec sleep 60\n");
        std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
        // Opened before any writer: the FIFO ends only once a writer has come and gone.
        const int dialog = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(dialog, 0);
        const char* path = std::getenv("PATH");
        const pid_t program = runCaseAfresh(
            "GameDirPromptProgram.DISABLED_FolderDialog",
            {"PATH=" + (dir.path() / "bin").string() + ":" + (path ? path : ""),
             std::string(kFolderDialogProgram) + "=" + std::to_string(c.signal) + " " + opened.string()});
        ASSERT_GT(program, 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        expectEndedBy(program, until, c.signal);
        ASSERT_TRUE(std::filesystem::exists(opened)) << "the stand-in dialog was never opened";
        // The dialog holds its end of the FIFO until it ends: then reads find its end.
        char bytes[16];
        ssize_t got = -1;
        while (std::chrono::steady_clock::now() < until + std::chrono::seconds(20)) {
            got = ::read(dialog, bytes, sizeof bytes);
            if (got == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(got, 0) << "the folder dialog is still shown without its program";
        ::close(dialog);
    }
}

// A process of the sweep case below, as it reports itself: who it is, and its id.
struct Reported {
    char role;  // 'E' earlier child, 'O' adopted orphan, 'G' grandchild: to live; 'P' the prompt's: to end
    pid_t pid;
};

void report(int to, char role, pid_t pid) {
    const Reported r{role, pid};
    [[maybe_unused]] const ssize_t written = ::write(to, &r, sizeof r);  // atomic: under PIPE_BUF
}

// A forked process that reports itself and lives long past any case (the test then ends it).
[[noreturn]] void liveOn(int reportTo, char role) {
    report(reportTo, role, ::getpid());
    for (int second = 0; second < 120; ++second) ::sleep(1);
    ::_exit(0);
}

// Whether the process is there and not ended (a zombie has ended).
bool running(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(file, stat);
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// The box of the sweep case: while it is shown, an orphan is adopted (its parent ends), the
// box's own process is started as SDL starts zenity, by posix_spawn, or a helper that forks
// a grandchild; then the window closes (the prompt returns) or the program is asked to end.
class BoxAmongOtherProcesses : public FakeDialogs {
public:
    BoxAmongOtherProcesses(int reportTo, pid_t orphansParent, int releaseOrphan, bool grandchild, int signal)
        : reportTo_(reportTo), orphansParent_(orphansParent), releaseOrphan_(releaseOrphan), grandchild_(grandchild),
          signal_(signal) {}
    int ask(SDL_Window*, const QuestionBox&) override {
        if (orphansParent_ > 0) {
            [[maybe_unused]] const ssize_t written = ::write(releaseOrphan_, "x", 1);
            int status = 0;
            while (::waitpid(orphansParent_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        char sleepName[] = "sleep";
        char seconds[] = "120";
        char* argv[] = {sleepName, seconds, nullptr};
        pid_t box = -1;
        if (::posix_spawnp(&box, "sleep", nullptr, nullptr, argv, environ) == 0) report(reportTo_, 'P', box);
        if (grandchild_) {
            int born[2];
            if (::pipe(born) != 0) return 0;
            const pid_t helper = ::fork();
            if (helper == 0) {
                const pid_t grandchild = ::fork();
                if (grandchild == 0) liveOn(reportTo_, 'G');
                [[maybe_unused]] const ssize_t written = ::write(born[1], &grandchild, sizeof grandchild);
                int status = 0;
                while (::waitpid(grandchild, &status, 0) < 0 && errno == EINTR) {
                }
                ::_exit(0);
            }
            report(reportTo_, 'P', helper);
            pid_t grandchild = 0;  // forked before the prompt ends
            [[maybe_unused]] const ssize_t got = ::read(born[0], &grandchild, sizeof grandchild);
        }
        if (signal_ != 0) ::kill(::getpid(), signal_);
        return 0;
    }

private:
    int reportTo_;
    pid_t orphansParent_;
    int releaseOrphan_;
    bool grandchild_;
    int signal_;
};

// The prompt ends only the processes its own boxes and dialog started, in a program of its
// own: not the children the program started before it (some ending meanwhile), nor an
// orphan the program adopts while the prompt is shown (as a subreaper, or as a container's
// first process, does), nor a grandchild forked while it is shown by a helper the box
// started. The box's own process goes, whether the window closes or the program is asked
// to end.
TEST(GameDirPrompt, ThePromptEndsOnlyItsOwnProcesses) {
    struct Case {
        const char* what;
        bool grandchild;  // else earlier children and an adopted orphan
        int signal;       // or 0: the prompt returns
    };
    for (const Case c : {Case{"earlier children and an orphan, the prompt returns", false, 0},
                         Case{"earlier children and an orphan, a termination request", false, SIGTERM},
                         Case{"a grandchild, the prompt returns", true, 0},
                         Case{"a grandchild, a termination request", true, SIGTERM}}) {
        SCOPED_TRACE(c.what);
        int reports[2];
        ASSERT_EQ(::pipe2(reports, O_CLOEXEC), 0);
        const pid_t program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            ::fcntl(reports[1], F_SETFD, 0);  // inherited by the box's process too
            handleTerminationAsTheProgramDoes();
            pid_t orphansParent = -1;
            int release[2] = {-1, -1};
            if (!c.grandchild) {
                ::prctl(PR_SET_CHILD_SUBREAPER, 1);
                for (int i = 0; i < 8; ++i) {
                    if (::fork() == 0) liveOn(reports[1], 'E');
                }
                // Children that end while the prompt starts.
                for (int i = 0; i < 16; ++i) {
                    if (::fork() == 0) {
                        ::usleep(static_cast<useconds_t>(1000 * i));
                        ::_exit(0);
                    }
                }
                int started[2];
                if (::pipe(release) != 0 || ::pipe(started) != 0) ::_exit(3);
                orphansParent = ::fork();
                if (orphansParent == 0) {
                    if (::fork() == 0) liveOn(reports[1], 'O');
                    [[maybe_unused]] const ssize_t written = ::write(started[1], "x", 1);
                    char byte = 0;
                    [[maybe_unused]] const ssize_t got = ::read(release[0], &byte, 1);
                    ::_exit(0);
                }
                // The orphan-to-be has started before the prompt.
                char byte = 0;
                if (::read(started[0], &byte, 1) != 1) ::_exit(3);
            }
            BoxAmongOtherProcesses dialogs(reports[1], orphansParent, release[1], c.grandchild, c.signal);
            (void)promptGameDir(dialogs, nullptr, {});
            ::_exit(0);
        }
        ::close(reports[1]);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        expectEndedBy(program, until, c.signal);
        // Every process reports itself once it has started, its fork handlers done.
        const std::size_t expected = c.grandchild ? 3 : 10;
        std::vector<Reported> processes;
        ::fcntl(reports[0], F_SETFL, O_NONBLOCK);
        while (processes.size() < expected && std::chrono::steady_clock::now() < until) {
            Reported r{};
            if (::read(reports[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) processes.push_back(r);
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(reports[0]);
        EXPECT_EQ(processes.size(), expected) << (c.grandchild ? "the grandchild ended itself at its start" : "");
        // The prompt's own end first, then the others must still be there.
        for (const Reported& r : processes) {
            if (r.role != 'P') continue;
            while (running(r.pid) && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            EXPECT_FALSE(running(r.pid)) << "the prompt's own process " << r.pid << " outlived it";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (const Reported& r : processes) {
            if (r.role != 'P') EXPECT_TRUE(running(r.pid)) << "process " << r.role << " " << r.pid << " was ended";
        }
        for (const Reported& r : processes) {
            if (running(r.pid)) ::kill(r.pid, SIGKILL);
        }
    }
}

TEST(GameDirPrompt, CallbackRecordsFailureCancelAndPath) {
    struct Case {
        const char* const* list;
        bool failed;
        std::optional<std::string> path;
    };
    const char* cancel[] = {nullptr};
    const char* emptyEntry[] = {"", nullptr};
    const char* chosen[] = {"/a/b", "/c", nullptr};
    const Case cases[] = {{nullptr, true, std::nullopt},
                          {cancel, false, std::nullopt},
                          {emptyEntry, false, std::nullopt},
                          {chosen, false, "/a/b"}};
    for (const Case& c : cases) {
        auto choice = std::make_shared<FolderChoice>();
        std::thread other(onFolderChosen, new std::shared_ptr<FolderChoice>(choice), c.list, -1);
        other.join();
        EXPECT_TRUE(choice->done.load());
        EXPECT_EQ(choice->failed, c.failed);
        EXPECT_EQ(choice->path, c.path);
        EXPECT_EQ(choice.use_count(), 1) << "the callback releases its reference";
    }
}

TEST(GameDirSearch, KeepsAGivenFolderWithoutTestingIt) {
    testkit::LogCapture log;
    EXPECT_EQ(searchGameDir("/not/an/install", {}, {}, {}), "/not/an/install");
    EXPECT_TRUE(log.lines().empty());
}

TEST(GameDirSearch, FindsTheFolderNextToTheExecutable) {
    testkit::LogCapture log;
    testkit::TempDir dir;
    makeInstall(dir, "bin");
    const auto found = searchGameDir({}, dir.path() / "bin", {}, dir.path() / "prefs" / "engine.ini");
    EXPECT_FALSE(found.empty());
    EXPECT_TRUE(isGameInstall(found));
    EXPECT_TRUE(log.contains("info|Game folder: "));
    EXPECT_TRUE(log.contains("(next to the executable)"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "prefs" / "engine.ini")) << "not remembered";
}

TEST(GameDirSearch, RememberedFolderIsUsedSilentlyOrWarnedAboutOnce) {
    testkit::TempDir dir;
    makeInstall(dir, "game");
    const auto ini = dir.path() / "engine.ini";
    {
        testkit::LogCapture log;
        ASSERT_TRUE(writeRememberedGameDir(ini, pathToUtf8(dir.path() / "game"), nullptr));
        EXPECT_EQ(searchGameDir({}, {}, {}, ini), dir.path() / "game");
        EXPECT_TRUE(log.lines().empty());
    }
    {
        testkit::LogCapture log;
        ASSERT_TRUE(writeRememberedGameDir(ini, "/gone/velmora", nullptr));
        EXPECT_TRUE(searchGameDir({}, {}, {}, ini).empty());
        EXPECT_EQ(log.count("warning", "Game folder: /gone/velmora (engine.ini) no longer holds an install"), 1);
        EXPECT_EQ(log.lines().size(), 1u);
    }
    {
        testkit::LogCapture log;
        EXPECT_TRUE(searchGameDir({}, {}, {}, {}).empty());
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(GameDirRemember, CreatesEngineIniAndKeepsOtherSettings) {
    testkit::LogCapture log;
    testkit::TempDir dir;
    const auto ini = dir.path() / "prefs" / "sub" / "engine.ini";
    rememberGameDir(ini, "/games/one");
    auto first = game::loadEngineSettings(ini);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.value().game_dir, "/games/one");
    game::EngineSettings other;
    other.msaa = 4;
    other.widescreen = true;
    other.game_dir = "/old";
    ASSERT_TRUE(game::saveEngineSettings(ini, other));
    rememberGameDir(ini, "/games/two");
    auto kept = game::loadEngineSettings(ini);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.value().msaa, 4);
    EXPECT_TRUE(kept.value().widescreen);
    auto back = readRememberedGameDir(ini);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), "/games/two");
    rememberGameDir({}, "/games/three");  // no preferences folder: nothing happens
    EXPECT_TRUE(log.lines().empty());
}

TEST(GameDirRemember, WriteFailureIsAWarningAndLineBreaksAreRefused) {
    testkit::LogCapture log;
    testkit::TempDir dir;
    dir.write("file", std::string_view("x"));
    const auto ini = dir.path() / "file" / "engine.ini";  // its folder is a file
    rememberGameDir(ini, "/games/one");
    EXPECT_EQ(log.count("warning", "Game folder: Engine settings: cannot write " + pathToUtf8(ini)), 1);

    const auto good = dir.path() / "engine.ini";
    std::string error;
    EXPECT_FALSE(writeRememberedGameDir(good, "/a\nmsaa=8", &error));
    EXPECT_EQ(error, "Engine settings: cannot write " + pathToUtf8(good));
    EXPECT_FALSE(std::filesystem::exists(good));
}

TEST(GameDirRemember, UnreadableSettingsAreLeftAlone) {
    testkit::LogCapture log;
    testkit::TempDir dir;
    dir.makeDir("engine.ini");  // a folder where the file should be: it cannot be read
    rememberGameDir(dir.path() / "engine.ini", "/games/one");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "engine.ini"));
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace velmora::debug
