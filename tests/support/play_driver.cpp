// Plays the real program by key presses on the X display it runs on, as a player would,
// following a script of steps (play_script.h). It starts the program as a child process in
// lockstep with it (--lockstep): the program plays one game step for each turn the driver
// grants on its standard input and marks the turn's end on its standard output, after the
// turn's log lines. The driver presses keys through XTest into the program's window, grants
// a turn, reads the log up to the turn's marker and decides again, so that a walk, an aim
// or a key held is steered step by step, on a fast machine as on a slow one; the scripts'
// seconds are game time, counted in steps. A clock on the wall only guards against a turn
// that never ends. It reads the window's picture back from the X server.
//
//   velmora_play_driver --program PATH --script FILE [--value NAME=VALUE]... [--logs FOLDER]
//                       [--pace FPS] [--turn-limit SECONDS]
//
// --pace FPS has the program draw at most FPS frames a second (its --pace): a slow machine
// on any machine. --turn-limit is how long a granted turn may take (180 s: the first takes
// the start-up movie, and a sanitizer build on a loaded machine is slow). Each started
// program's log is kept in FOLDER (run-1.log, run-2.log, ...). The exit status is 0 when
// every step passed; a failed step is named with its line and the program's last log lines
// are printed.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/bmp.h"
#include "formats/save_games.h"
#include "tests/support/play_script.h"
#include "tests/support/window_bmp.h"

namespace velmora::play {
namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned long kShiftKeysym = 0xFFE1;
// How long a program asked to stop gets before it is killed.
constexpr double kKillAfterSeconds = 20.0;

struct Failure {
    std::string text;
};

Clock::time_point after(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// One started program in lockstep: its process, the lines of its log as they arrive, and
// the turns it has played.
class Program {
public:
    Program(const std::string& path, const std::vector<std::string>& args, const std::filesystem::path& logFile) {
        int out[2], in[2];
        if (pipe2(out, O_CLOEXEC) != 0) throw Failure{"pipe: " + std::string(std::strerror(errno))};
        if (pipe2(in, O_CLOEXEC) != 0) {
            const std::string why = std::strerror(errno);
            close(out[0]);
            close(out[1]);
            throw Failure{"pipe: " + why};
        }
        std::vector<std::string> argv{path};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        pid_ = fork();
        if (pid_ < 0) {
            const std::string why = std::strerror(errno);
            for (const int fd : {out[0], out[1], in[0], in[1]}) close(fd);
            throw Failure{"fork: " + why};
        }
        if (pid_ == 0) {
            // A group of its own, so that teardown reaches whatever the program starts: SDL
            // shows a fatal error's message box from a forked process, which keeps the log
            // pipe open and would leave the reader waiting on it for ever. The pipes' other
            // ends close on exec.
            setpgid(0, 0);
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            execv(raw[0], raw.data());
            std::perror("execv");
            _exit(127);
        }
        setpgid(pid_, pid_);  // also here: either side may run first
        close(out[1]);
        close(in[0]);
        fd_ = out[0];
        in_ = in[1];
        log_.open(logFile);
        reader_ = std::thread([this] { read(); });
    }
    ~Program() {
        // The end of its input ends a program in lockstep as SIGTERM does.
        closeInput();
        if (running()) {
            kill(pid_, SIGTERM);
            if (!waitExit(kKillAfterSeconds)) {
                kill(-pid_, SIGKILL);
                waitExit(kKillAfterSeconds);
            }
        }
        // Anything the program left behind in its group goes too (the pipe ends with it).
        kill(-pid_, SIGKILL);
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) close(fd_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }

    // Grants the program a turn, drawn or not, and waits until it has played it: true then;
    // false when the program ended instead. A turn that takes longer than `limit` seconds
    // fails the step.
    bool turn(double limit, bool drawn) {
        std::unique_lock lock(mutex_);
        if (ended_) return false;
        const std::uint64_t before = turns_;
        lock.unlock();
        // A refused write means the program has closed its input on its way out; the end of
        // its output tells when it is gone.
        const std::string_view grant = drawn ? "draw\n" : "step\n";
        lastDrawn_ = drawn;
        for (std::size_t at = 0; at < grant.size();) {
            const ssize_t n = ::write(in_, grant.data() + at, grant.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        lock.lock();
        const auto deadline = after(limit);
        while (turns_ == before && !ended_) {
            if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && turns_ == before && !ended_) {
                throw Failure{"the program did not play turn " + std::to_string(before + 1) + " within " +
                              std::to_string(limit) + " s"};
            }
        }
        return turns_ != before;
    }
    // Turns the program has played, and the game's step count after the last of them.
    std::uint64_t turns() {
        std::lock_guard lock(mutex_);
        return turns_;
    }
    std::uint32_t frame() {
        std::lock_guard lock(mutex_);
        return frame_;
    }
    // Whether the last turn granted was drawn: the window shows the game as it is.
    bool lastDrawn() const { return lastDrawn_; }

    // The first line from `next` on that `match` accepts: its index; or -1 with `next` moved
    // past the lines looked at, so that a caller asking after every turn reads each line once.
    template <typename Match>
    long scan(std::size_t& next, Match match) {
        std::lock_guard lock(mutex_);
        for (std::size_t i = next; i < lines_.size(); ++i) {
            if (match(lines_[i])) return static_cast<long>(i);
        }
        next = std::max(next, lines_.size());
        return -1;
    }
    std::string line(std::size_t i) {
        std::lock_guard lock(mutex_);
        return i < lines_.size() ? lines_[i] : std::string();
    }
    std::size_t lineCount() {
        std::lock_guard lock(mutex_);
        return lines_.size();
    }
    std::vector<std::string> tail(std::size_t n) {
        std::lock_guard lock(mutex_);
        const std::size_t from = lines_.size() > n ? lines_.size() - n : 0;
        return {lines_.begin() + static_cast<long>(from), lines_.end()};
    }
    bool running() {
        if (exited_) return false;
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            status_ = status;
        }
        return !exited_;
    }
    // Waits for the process to end; false on timeout.
    bool waitExit(double seconds) {
        const auto deadline = after(seconds);
        while (running()) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    // The exit status, or 128 + the signal that ended it.
    int exitStatus() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_); }
    void terminate() {
        if (running()) kill(pid_, SIGTERM);
    }

private:
    void closeInput() {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }
    void read() {
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            std::size_t start = 0;
            for (std::size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
                std::string one = pending.substr(start, nl - start);
                // A turn's marker comes after the turn's lines: once it is counted, they are
                // all there. The markers stay out of the kept log.
                if (const auto marker = turnMarkerIn(one)) {
                    std::lock_guard lock(mutex_);
                    turns_ = marker->turn;
                    frame_ = marker->frame;
                    changed_.notify_all();
                    continue;
                }
                log_ << one << '\n';
                std::lock_guard lock(mutex_);
                lines_.push_back(std::move(one));
            }
            pending.erase(0, start);
        }
        log_.flush();
        std::lock_guard lock(mutex_);
        if (!pending.empty()) lines_.push_back(pending);
        ended_ = true;
        changed_.notify_all();
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    int in_ = -1;
    std::ofstream log_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::uint64_t turns_ = 0;
    std::uint32_t frame_ = 0;
    bool lastDrawn_ = false;
    bool ended_ = false;
    bool exited_ = false;
    int status_ = 0;
};

// An X error (a window gone between two requests, a picture outside the screen) is
// reported by the request's result, never by ending the driver as Xlib's default does.
int ignoreXError(::Display*, XErrorEvent*) { return 0; }

// The X display the program's window is on.
class XDisplay {
public:
    XDisplay() : display_(XOpenDisplay(nullptr)) {
        if (!display_) throw Failure{"no X display (DISPLAY is not set or cannot be opened)"};
        XSetErrorHandler(&ignoreXError);
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
            XCloseDisplay(display_);
            throw Failure{"the X display has no XTest extension"};
        }
        // A key is held until the program has taken it, which at a frame a second lasts well
        // past the X server's repeat delay: a repeat would type a letter twice or walk a step
        // further. Keys do not repeat while the driver plays, on whatever display it is given.
        XKeyboardState state;
        XGetKeyboardControl(display_, &state);
        repeatedKeys_ = state.global_auto_repeat == AutoRepeatModeOn;
        if (repeatedKeys_) XAutoRepeatOff(display_);
        XSync(display_, False);
    }
    ~XDisplay() {
        if (repeatedKeys_) XAutoRepeatOn(display_);
        XCloseDisplay(display_);
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // The mapped top-level window of the process, 0 when it has none yet.
    Window windowOf(pid_t pid) {
        const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", True);
        if (pidAtom == None) return 0;
        return search(DefaultRootWindow(display_), pidAtom, pid, 0);
    }
    // Gives the window the keyboard focus and the pointer, as a click into it would; whether
    // it had to.
    bool focus(Window w) {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(display_, &focused, &revert);
        if (focused == w) return false;
        XRaiseWindow(display_, w);
        XSetInputFocus(display_, w, RevertToParent, CurrentTime);
        XWarpPointer(display_, None, w, 0, 0, 0, 0, 10, 10);
        XSync(display_, False);
        return true;
    }
    void key(unsigned long keysym, bool down) {
        const KeyCode code = XKeysymToKeycode(display_, keysym);
        if (code == 0) throw Failure{"the display has no key for key symbol " + std::to_string(keysym)};
        XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
        XSync(display_, False);
    }
    // Moves the pointer by (dx, dy) as a mouse would, wherever it is.
    void mouse(int dx, int dy) {
        XTestFakeRelativeMotionEvent(display_, dx, dy, CurrentTime);
        XSync(display_, False);
    }
    // The window's picture as 0xAARRGGBB rows from the top; empty when it cannot be read.
    std::vector<std::uint32_t> picture(Window w, std::uint32_t& width, std::uint32_t& height) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, w, &a) || a.width <= 0 || a.height <= 0) return {};
        XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                  AllPlanes, ZPixmap);
        if (!image) return {};
        width = static_cast<std::uint32_t>(a.width);
        height = static_cast<std::uint32_t>(a.height);
        std::vector<std::uint32_t> pixels(std::size_t{width} * height);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
                const auto channel = [&](unsigned long mask) {
                    if (mask == 0) return 0u;
                    int shift = 0;
                    while (((mask >> shift) & 1u) == 0) ++shift;
                    const unsigned long v = (p & mask) >> shift;
                    const unsigned long max = mask >> shift;
                    return static_cast<std::uint32_t>(v * 255u / max);
                };
                pixels[std::size_t{y} * width + x] = 0xFF000000u | channel(image->red_mask) << 16 |
                                                      channel(image->green_mask) << 8 | channel(image->blue_mask);
            }
        }
        XDestroyImage(image);
        return pixels;
    }

private:
    Window search(Window w, Atom pidAtom, pid_t pid, int depth) {
        if (depth > 3) return 0;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
                Success &&
            data) {
            const bool match = format == 32 && count == 1 && static_cast<pid_t>(*reinterpret_cast<long*>(data)) == pid;
            XFree(data);
            XWindowAttributes a;
            if (match && XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable) return w;
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(display_, w, &root, &parent, &children, &n)) return 0;
        Window found = 0;
        for (unsigned int i = 0; i < n && found == 0; ++i) found = search(children[i], pidAtom, pid, depth + 1);
        if (children) XFree(children);
        return found;
    }

    ::Display* display_;
    bool repeatedKeys_ = false;
};

// A little-endian 32-bit BMP of 0xAARRGGBB rows from the top.
void writeBmp(const std::filesystem::path& path, const std::vector<std::uint32_t>& pixels, std::uint32_t width,
              std::uint32_t height) {
    const std::vector<std::uint8_t> out = testkit::windowBmp(width, static_cast<std::int32_t>(height), 32, pixels);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                static_cast<std::streamsize>(out.size()));
}

bool lit(std::uint32_t p) { return (p & 0xFFu) > 16 || ((p >> 8) & 0xFFu) > 16 || ((p >> 16) & 0xFFu) > 16; }

class Driver {
public:
    struct Options {
        std::int32_t pace = 0;      // the program's --pace; 0: its own
        double turnLimit = 180.0;   // seconds a granted turn may take
    };

    Driver(std::string program, std::filesystem::path logs, Options options)
        : programPath_(std::move(program)), logs_(std::move(logs)), options_(options) {}

    void run(const Script& script) {
        for (const Step& step : script.steps) {
            current_ = &step;
            std::cout << "play: line " << step.line << ": " << step.source << std::endl;
            runStep(step);
        }
        current_ = nullptr;
        if (programRunning()) fail("the script ended with the program still running");
    }
    void reportFailure(const std::string& why) {
        try {
            releaseAll();
        } catch (const Failure&) {
        }
        std::cerr << "play: FAILED";
        if (current_) std::cerr << " at line " << current_->line << " (" << current_->source << ")";
        std::cerr << ": " << why << "\n";
        if (child_) {
            std::cerr << "play: run " << runs_ << " had played " << child_->turns() << " turn(s), game step "
                      << child_->frame() << "; the program's last log lines:\n";
            for (const std::string& l : child_->tail(40)) std::cerr << "  " << l << "\n";
        }
    }

private:
    [[noreturn]] static void fail(const std::string& why) { throw Failure{why}; }

    bool programRunning() { return child_ && child_->running(); }
    Program& program() {
        if (!child_) fail("no program started");
        return *child_;
    }
    static std::string steps(std::uint64_t n) {
        return std::to_string(n) + " steps (" + std::to_string(static_cast<double>(n) / kStepsPerSecond) +
               " s of game time)";
    }
    static auto containing(const std::string& text) {
        return [&text](const std::string& l) { return l.find(text) != std::string::npos; };
    }

    // Grants the program one turn, drawn every kDrawEvery turns: false when it ended instead.
    bool turn() {
        return program().turn(options_.turnLimit, (program().turns() + 1) % kDrawEvery == 0);
    }
    // Grants turns one at a time until `done` holds, asked before the first turn and after
    // each, or until `count` turns have been played: whether `done` held. A program that
    // ends is asked once more.
    template <typename Done>
    bool play(std::uint64_t count, Done done) {
        for (std::uint64_t taken = 0;; ++taken) {
            if (done()) return true;
            if (taken >= count) return false;
            if (!turn()) return done();
        }
    }
    // Lets the game play `count` steps (fewer when it ends).
    void playSteps(std::uint64_t count) {
        play(count, [] { return false; });
    }
    // Turns left before `limit` (a count of the program's turns).
    std::uint64_t left(std::uint64_t limit) {
        const std::uint64_t now = program().turns();
        return limit > now ? limit - now : 0;
    }
    // The line at `i` becomes the last matched one, and the cursor moves past it.
    void take(long i) {
        cursor_ = static_cast<std::size_t>(i) + 1;
        matched_ = program().line(static_cast<std::size_t>(i));
    }

    // Waits, step by step, for a line containing `text` after the cursor.
    void waitFor(const std::string& text, std::uint32_t count) {
        std::size_t next = cursor_;
        long i = -1;
        play(count, [&] { return (i = program().scan(next, containing(text))) >= 0; });
        if (i < 0) {
            fail(std::string(program().running() ? "no" : "the program ended with no") + " log line containing \"" +
                 text + "\" within " + steps(count));
        }
        take(i);
    }
    // Waits until a step has read the input with the key's bit set (down) or clear (up), in
    // a line from `from` on: the log's length when the key went down or up, so that no older
    // line can answer. The index just past the answering line.
    std::size_t waitInput(const Key& key, bool down, std::size_t from) {
        return waitWord(key.name, down, from, [&](std::uint32_t word) { return ((word & key.inputBit) != 0) == down; });
    }
    template <typename Accept>
    std::size_t waitWord(std::string_view name, bool down, std::size_t from, Accept accept) {
        long i = -1;
        play(kKeyAckSteps, [&] {
            return (i = program().scan(from, [&](const std::string& l) {
                        const auto word = inputWordIn(l);
                        return word && accept(*word);
                    })) >= 0;
        });
        if (i < 0) {
            fail("the game did not see " + std::string(name) + (down ? " go down" : " come up") + " within " +
                 steps(kKeyAckSteps));
        }
        return static_cast<std::size_t>(i) + 1;
    }
    void waitTyped(char c, std::size_t from) {
        const std::string text = std::string("typed '") + c + "'";
        long i = -1;
        play(kKeyAckSteps, [&] { return (i = program().scan(from, containing(text))) >= 0; });
        if (i < 0) fail(std::string("the game did not take the letter ") + c + " within " + steps(kKeyAckSteps));
    }
    Window window() {
        const auto deadline = after(kWindowSeconds);
        for (;;) {
            if (const Window w = display_.windowOf(program().pid())) {
                // A window takes the focus over some steps, once given it and after it first
                // shows (it grabs the mouse for the game's aim, and its keys are read
                // again): a key pressed meanwhile would read as let go and pressed again.
                if (display_.focus(w) || !windowSettled_) playSteps(kFocusSteps);
                windowSettled_ = true;
                return w;
            }
            if (Clock::now() > deadline || !program().running()) fail("the program has no window on the display");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    void down(const Key& key) {
        window();
        display_.key(key.keysym, true);
        held_.push_back(key.keysym);
    }
    void up(const Key& key) {
        display_.key(key.keysym, false);
        std::erase(held_, key.keysym);
    }
    void releaseAll() {
        for (const unsigned long k : held_) display_.key(k, false);
        held_.clear();
    }
    // Down until a step has seen it, held for `heldSteps` steps counting that one, then up
    // until a step has seen that.
    void press(const Key& key, std::uint32_t heldSteps = kTapSteps) {
        std::size_t from = program().lineCount();
        down(key);
        if (key.typed) {
            waitTyped(static_cast<char>(key.keysym), from);
            up(key);
            return;
        }
        from = waitInput(key, true, from);
        playSteps(heldSteps > 0 ? heldSteps - 1 : 0);
        up(key);
        // Held for some steps, the key may read as up before it is let go (a fight ended and
        // the game's key configuration no longer has it): any line after the down answers.
        waitInput(key, false, from);
    }
    // The player's newest place in the log.
    std::optional<Place> newestPlace() {
        program().scan(placeScanned_, [&](const std::string& l) {
            if (auto p = placeIn(l)) place_ = p;
            return false;
        });
        return place_;
    }
    // The keys the game ignores now, by the newest "keys ignored" line of the program's log.
    std::uint32_t ignoredKeys() {
        program().scan(ignoredScanned_, [&](const std::string& l) {
            if (const auto word = ignoredKeysIn(l)) ignored_ = *word;
            return false;
        });
        return ignored_;
    }
    [[noreturn]] void failAt(const Place& place, std::uint32_t count) {
        fail("the player is at (" + std::to_string(place.x) + ", " + std::to_string(place.z) + "), heading " +
             std::to_string(place.heading) + ", after " + steps(count));
    }
    // Holds the arrow keys a player would, by the place and heading the game logs, decided
    // again after every step, until the player stands within reach of the point (walk) or
    // faces the heading (face).
    void steer(const Step& step) {
        const bool walk = step.kind == StepKind::Walk;
        const Key leftKey = *keyNamed("Left"), rightKey = *keyNamed("Right"), forward = *keyNamed("Up");
        const Key* keys[] = {&leftKey, &rightKey, &forward};
        std::uint32_t held = 0;
        const auto apply = [&](std::uint32_t wanted) {
            for (int i = 0; i < 3; ++i) {
                const std::uint32_t bit = 1u << i;
                if ((wanted & bit) != 0 && (held & bit) == 0) down(*keys[i]);
                if ((wanted & bit) == 0 && (held & bit) != 0) up(*keys[i]);
            }
            held = wanted;
        };
        const std::uint64_t limit = program().turns() + step.steps;
        std::size_t next = cursor_;
        // Up with every key held, and on only once the game has seen them come up: a key
        // pressed again at once would otherwise never show as pressed.
        const auto heldBits = [&] {
            return ((held & 1u) ? leftKey.inputBit : 0u) | ((held & 2u) ? rightKey.inputBit : 0u) |
                   ((held & 4u) ? forward.inputBit : 0u);
        };
        const auto release = [&] {
            const std::uint32_t bits = heldBits();
            const std::size_t releasedAt = program().lineCount();
            apply(0);
            if (bits != 0)
                waitWord("the arrow keys", false, releasedAt, [&](std::uint32_t word) { return (word & bits) == 0; });
        };
        for (;;) {
            if (!step.text.empty()) {
                const long i = program().scan(next, containing(step.text));
                if (i >= 0) {
                    release();
                    take(i);
                    return;
                }
            }
            const std::optional<Place> place = newestPlace();
            if (!place) fail("the game has logged no place of the player (is a game running?)");
            const double dx = step.x - place->x, dz = step.z - place->z;
            const double wanted = walk ? headingToward(dx, dz) : step.amount;
            const std::uint32_t keysNow =
                walk && std::hypot(dx, dz) < step.amount ? 0u : steerKeys(place->heading, wanted, walk, (held & 4u) != 0);
            if (keysNow == 0) {
                release();
                return;
            }
            // Keys held while the game flushed its input (a screen closing, a script taking
            // the player) stay hidden from it until they come up: up, and down again.
            if ((ignoredKeys() & heldBits()) != 0) release();
            if (left(limit) == 0 || !program().running()) {
                apply(0);
                failAt(*place, step.steps);
            }
            apply(keysNow);
            turn();
        }
    }
    // Turns the player by the mouse, by the logged heading, to `step.x`, then a degree at a
    // time over to `step.z` and back, pressing the key for a few game steps on each heading,
    // until a log line holds the text. The key is up while the player turns: the game fires
    // on every step it is held, and a weapon's shots run out.
    void sweep(const Step& step) {
        const std::uint64_t limit = program().turns() + step.steps;
        std::size_t next = cursor_;
        // A fight reads the keys through its own configuration, which gives the key another
        // bit: any bit set shows the key down, none its release.
        const auto press = [&] {
            const std::size_t pressedAt = program().lineCount();
            down(step.key);
            waitWord(step.key.name, true, pressedAt, [](std::uint32_t word) { return word != 0; });
        };
        const auto release = [&] {
            const std::size_t releasedAt = program().lineCount();
            up(step.key);
            waitWord(step.key.name, false, releasedAt, [](std::uint32_t word) { return word == 0; });
        };
        const auto wrap = [](double d) { return std::fmod(std::fmod(d, 360.0) + 540.0, 360.0) - 180.0; };
        const double span = step.z - step.x;
        const int count = std::max(1, static_cast<int>(std::lround(std::fabs(span))));
        int at = 0, direction = 1;
        bool onStart = false;
        for (;;) {
            const long i = program().scan(next, containing(step.text));
            if (i >= 0) {
                take(i);
                return;
            }
            if (left(limit) == 0 || !program().running())
                fail("no log line containing \"" + step.text + "\" after sweeping for " + steps(step.steps));
            const std::optional<Place> place = newestPlace();
            if (!place) fail("the game has logged no place of the player (is a game running?)");
            const double wanted = step.x + span * at / count;
            const double change = wrap(wanted - place->heading);
            if (std::fabs(change) <= 0.5) {
                onStart = true;
                // On the heading: the key down for a few steps of the game, then the next
                // degree. A key the game hides after a flush of its input is hidden only
                // while it stays down, so each press counts.
                press();
                playSteps(kStepsPerHeading);
                release();
                at += direction;
                if (at >= count || at <= 0) direction = -direction;
                at = std::clamp(at, 0, count);
                continue;
            }
            // Turning to the start of the sweep takes larger moves; on it, single degrees.
            window();
            display_.mouse(mouseUnitsFor(onStart ? change : change * 0.8), 0);
            turn();
        }
    }
    // Walks the player in a fight: the mouse turns it toward the point (it aims and walks the
    // way it aims) and Up is held while it faces there, by the logged place and heading,
    // decided again after every step.
    void stride(const Step& step) {
        const Key forward = *keyNamed("Up");
        const std::uint64_t limit = program().turns() + step.steps;
        bool held = false;
        // A fight reads the keys through its own configuration: any bit set shows Up down,
        // none its release.
        const auto hold = [&](bool down) {
            if (down == held) return;
            const std::size_t at = program().lineCount();
            if (down) this->down(forward);
            else up(forward);
            held = down;
            waitWord("Up", down, at, [&](std::uint32_t word) { return (word != 0) == down; });
        };
        for (;;) {
            const std::optional<Place> place = newestPlace();
            if (!place) fail("the game has logged no place of the player (is a game running?)");
            const double dx = step.x - place->x, dz = step.z - place->z;
            if (std::hypot(dx, dz) < step.amount) {
                hold(false);
                return;
            }
            if (left(limit) == 0 || !program().running()) {
                if (held) up(forward);
                failAt(*place, step.steps);
            }
            const double change = std::fmod(std::fmod(headingToward(dx, dz) - place->heading, 360.0) + 540.0, 360.0) - 180.0;
            hold(std::fabs(change) < 10.0);
            if (std::fabs(change) > 1.0) {
                window();
                display_.mouse(mouseUnitsFor(change * 0.8), 0);
            }
            turn();
        }
    }
    std::array<double, 3> matchedPosition() {
        const auto p = positionIn(matched_);
        if (!p) fail("the last matched line holds no position: " + matched_);
        return *p;
    }
    static double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    }
    // The window's picture once it has settled: the program waits for its next turn with its
    // last frame drawn, which may reach the window a moment after the turn's marker, so the
    // picture is read until two reads a moment apart agree.
    std::vector<std::uint32_t> settledPicture(std::uint32_t& width, std::uint32_t& height) {
        // The game as it is now, drawn: a turn that was not drawn left an older picture.
        if (!program().lastDrawn()) program().turn(options_.turnLimit, true);
        const Window w = window();
        std::vector<std::uint32_t> pixels = display_.picture(w, width, height);
        const auto deadline = after(kPictureSeconds);
        for (;;) {
            if (pixels.empty()) fail("the window's picture could not be read");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::uint32_t w2 = 0, h2 = 0;
            std::vector<std::uint32_t> again = display_.picture(w, w2, h2);
            if (again == pixels && w2 == width && h2 == height) return pixels;
            if (Clock::now() > deadline) fail("the window's picture kept changing while the program waited for a turn");
            pixels = std::move(again);
            width = w2;
            height = h2;
        }
    }
    // Waits for the program to end: one asked to (`asked`) ends while it waits for its next
    // turn, and is given a moment for it, so that its recording ends where the script did;
    // then turns are granted until it has ended, and one that plays on is stopped by the
    // step's bound.
    void awaitEnd(const Step& step, bool asked, const char* what) {
        if (asked) program().waitExit(kQuitSeconds);
        const std::uint64_t limit = program().turns() + step.steps;
        while (left(limit) > 0 && turn()) {
        }
        if (!program().waitExit(kKillAfterSeconds)) fail(std::string("the program did not end ") + what);
        std::cout << "play: run " << runs_ << " ended after " << program().turns() << " turn(s), game step "
                  << program().frame() << std::endl;
    }

    void runStep(const Step& step) {
        switch (step.kind) {
        case StepKind::Start: {
            if (programRunning()) fail("a program is still running");
            child_.reset();
            ++runs_;
            std::vector<std::string> args = step.args;
            args.emplace_back("--log-input");
            args.emplace_back("--lockstep");
            if (options_.pace > 0) {
                args.emplace_back("--pace");
                args.push_back(std::to_string(options_.pace));
            }
            child_ = std::make_unique<Program>(programPath_, args, logs_ / ("run-" + std::to_string(runs_) + ".log"));
            cursor_ = 0;
            matched_.clear();
            windowSettled_ = false;
            placeScanned_ = 0;
            place_.reset();
            ignoredScanned_ = 0;
            ignored_ = 0;
            return;
        }
        case StepKind::Wait: waitFor(step.text, step.steps); return;
        case StepKind::Press: {
            if (step.text.empty()) {
                press(step.key);
                return;
            }
            // Lines from here on are the presses' effects.
            std::size_t next = cursor_;
            const std::uint64_t limit = program().turns() + step.steps;
            const bool heldPress = step.amount > 0;
            for (;;) {
                press(step.key, heldPress ? static_cast<std::uint32_t>(step.amount) : kTapSteps);
                // Held presses come in bursts: a short look for the text between them, or the
                // fighter stands idle while the driver waits.
                long i = -1;
                play(std::min(heldPress ? kHeldLookSteps : kEffectSteps, left(limit)),
                     [&] { return (i = program().scan(next, containing(step.text))) >= 0; });
                if (i >= 0) {
                    take(i);
                    return;
                }
                if (left(limit) == 0 || !program().running())
                    fail("no log line containing \"" + step.text + "\" after pressing " + std::string(step.key.name) +
                         " for " + steps(step.steps));
            }
        }
        case StepKind::Hold:
        {
            std::size_t from = program().lineCount();
            down(step.key);
            if (step.key.inputBit != 0) waitInput(step.key, true, from);
            waitFor(step.text, step.steps);
            from = program().lineCount();
            up(step.key);
            if (step.key.inputBit != 0) waitInput(step.key, false, from);
            return;
        }
        case StepKind::Type:
            for (const char c : step.text) {
                const bool capital = c >= 'A' && c <= 'Z';
                const char lower = static_cast<char>(capital ? c - 'A' + 'a' : c);
                const auto key = keyNamed(std::string_view(&lower, 1));
                if (capital) {
                    window();
                    display_.key(kShiftKeysym, true);
                    held_.push_back(kShiftKeysym);
                }
                const std::size_t from = program().lineCount();
                down(*key);
                waitTyped(c, from);
                up(*key);
                if (capital) {
                    display_.key(kShiftKeysym, false);
                    std::erase(held_, kShiftKeysym);
                }
            }
            return;
        case StepKind::Sleep: playSteps(step.steps); return;
        case StepKind::Walk:
        case StepKind::Face: steer(step); return;
        case StepKind::Approach: {
            const auto found = remembered_.find(step.text);
            if (found == remembered_.end()) fail("no position remembered as " + step.text);
            Step walk = step;
            walk.kind = StepKind::Walk;
            walk.text.clear();
            walk.x = found->second[0];
            walk.z = found->second[2];
            steer(walk);
            return;
        }
        case StepKind::Sweep: sweep(step); return;
        case StepKind::Stride: stride(step); return;
        case StepKind::Matched:
            if (matched_.find(step.text) == std::string::npos)
                fail("the last matched line does not contain \"" + step.text + "\": " + matched_);
            return;
        case StepKind::Remember: remembered_[step.text] = matchedPosition(); return;
        case StepKind::Near:
        case StepKind::Apart: {
            const auto found = remembered_.find(step.text);
            if (found == remembered_.end()) fail("no position remembered as " + step.text);
            const double d = distance(matchedPosition(), found->second);
            if (step.kind == StepKind::Near && d > step.amount)
                fail("the player stands " + std::to_string(d) + " inches from " + step.text);
            if (step.kind == StepKind::Apart && d < step.amount)
                fail("the player stands only " + std::to_string(d) + " inches from " + step.text);
            return;
        }
        case StepKind::Screenshot: {
            std::uint32_t width = 0, height = 0;
            const std::vector<std::uint32_t> pixels = settledPicture(width, height);
            writeBmp(step.text, pixels, width, height);
            std::size_t count = 0;
            for (const std::uint32_t p : pixels) count += lit(p) ? 1 : 0;
            const double share = 100.0 * static_cast<double>(count) / static_cast<double>(pixels.size());
            std::cout << "play: " << step.text << ": " << width << " x " << height << ", " << share << " % lit"
                      << std::endl;
            if (share < step.amount) fail("only " + std::to_string(share) + " % of the window's pixels are lit");
            return;
        }
        case StepKind::Saved: checkSaved(step.text, step.name); return;
        case StepKind::Stop: {
            releaseAll();
            program().terminate();
            awaitEnd(step, true, "when asked to");
            if (program().exitStatus() != 0)
                fail("the program ended with status " + std::to_string(program().exitStatus()));
            return;
        }
        case StepKind::Exit: {
            releaseAll();
            awaitEnd(step, false, "by itself");
            if (program().exitStatus() != step.status)
                fail("the program ended with status " + std::to_string(program().exitStatus()));
            return;
        }
        }
    }

    static void checkSaved(const std::filesystem::path& file, const std::string& name) {
        auto bytes = formats::readSaveFile(file);
        if (!bytes) fail("the saved-games file cannot be read: " + bytes.error().message);
        const std::vector<std::uint8_t>& games = bytes.value();
        for (std::size_t slot = 0; slot < formats::kSaveSlotCount; ++slot) {
            const std::size_t at = formats::saveSlotOffset(slot);
            if (at + formats::kSaveSlotSize > games.size()) break;
            const char* text = reinterpret_cast<const char*>(games.data() + at);
            if (std::string(text, strnlen(text, 32)) != name) continue;
            const std::size_t picture = at + formats::kSaveSlotRecordSize;
            std::size_t count = 0;
            for (std::size_t i = 0; i + 1 < formats::kSaveThumbnailSize; i += 2)
                count += (games[picture + i] | games[picture + i + 1]) != 0 ? 1 : 0;
            if (count < formats::kSaveThumbnailSize / 2 / 4)
                fail("the save named " + name + " in slot " + std::to_string(slot) + " has a black thumbnail");
            std::cout << "play: slot " << slot << " holds the save named " << name << std::endl;
            return;
        }
        fail("no save named " + name + " in " + file.string());
    }

    // One turn in this many is drawn: drawing costs a software renderer many times what a
    // step does, and the steps between two pictures are decided one by one all the same
    // (a machine too slow for the game's 30 frames a second draws about as often).
    static constexpr std::uint64_t kDrawEvery = 3;
    // Steps a key is held for a press: a person's tap, some 130 ms.
    static constexpr std::uint32_t kTapSteps = 4;
    // Steps the game may take to see a key go down or come up: the turn after it changed,
    // unless the window lost the keyboard.
    static constexpr std::uint64_t kKeyAckSteps = 150;
    // Steps a press's effect may take to show in the log before the key is pressed again,
    // and between the presses of a key held for its steps (a fighter striking).
    static constexpr std::uint64_t kEffectSteps = 90;
    static constexpr std::uint64_t kHeldLookSteps = 3;
    // Steps a sweep holds the key on each heading after the step that saw it go down.
    static constexpr std::uint64_t kStepsPerHeading = 3;
    // Steps a window given the focus plays before a key goes down.
    static constexpr std::uint64_t kFocusSteps = 4;
    // Wall-clock guards: the program's window to appear, its picture to settle.
    static constexpr double kWindowSeconds = 20.0;
    static constexpr double kPictureSeconds = 10.0;
    // How long a program asked to end is given before turns are granted to it.
    static constexpr double kQuitSeconds = 10.0;

    std::string programPath_;
    std::filesystem::path logs_;
    Options options_;
    XDisplay display_;
    std::unique_ptr<Program> child_;
    const Step* current_ = nullptr;
    int runs_ = 0;
    std::size_t cursor_ = 0;
    std::string matched_;
    std::map<std::string, std::array<double, 3>> remembered_;
    std::vector<unsigned long> held_;
    // Whether the program's window has had its steps to take the focus.
    bool windowSettled_ = false;
    // How far newestPlace() and ignoredKeys() have read the log, and what they found.
    std::size_t placeScanned_ = 0;
    std::optional<Place> place_;
    std::size_t ignoredScanned_ = 0;
    std::uint32_t ignored_ = 0;
};

}  // namespace
}  // namespace velmora::play

int main(int argc, char** argv) {
    using namespace velmora::play;
    static constexpr const char* kUsage =
        "usage: velmora_play_driver --program PATH --script FILE [--value NAME=VALUE]... [--logs DIR] [--pace FPS] "
        "[--turn-limit SECONDS]\n";
    std::string program;
    std::string scriptPath;
    std::filesystem::path logs = ".";
    std::map<std::string, std::string> values;
    Driver::Options options;
    const auto whole = [](const char* text, long low, long high) -> std::optional<long> {
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(text, &end, 10);
        if (end == text || *end != '\0' || errno != 0 || v < low || v > high) return std::nullopt;
        return v;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--program" && hasValue) program = argv[++i];
        else if (a == "--script" && hasValue) scriptPath = argv[++i];
        else if (a == "--logs" && hasValue) logs = argv[++i];
        else if (a == "--pace" && hasValue) {
            const auto v = whole(argv[++i], 1, 1000);
            if (!v) {
                std::cerr << "play: --pace takes frames a second, from 1 to 1000\n";
                return 2;
            }
            options.pace = static_cast<std::int32_t>(*v);
        } else if (a == "--turn-limit" && hasValue) {
            const auto v = whole(argv[++i], 1, 3600);
            if (!v) {
                std::cerr << "play: --turn-limit takes seconds, from 1 to 3600\n";
                return 2;
            }
            options.turnLimit = static_cast<double>(*v);
        }
        else if (a == "--value" && hasValue) {
            const std::string v = argv[++i];
            const std::size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) {
                std::cerr << "play: --value takes NAME=VALUE\n";
                return 2;
            }
            values[v.substr(0, eq)] = v.substr(eq + 1);
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (program.empty() || scriptPath.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
        std::cerr << "play: cannot read " << scriptPath << "\n";
        return 2;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const ParseResult parsed = parseScript(text, values);
    if (!parsed.script) {
        std::cerr << "play: " << scriptPath << ": " << parsed.error << "\n";
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(logs, ec);
    // A broken pipe to a program that has ended is reported by the read, not a signal.
    signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<Driver> driver;
    try {
        driver = std::make_unique<Driver>(program, logs, options);
        driver->run(*parsed.script);
    } catch (const Failure& f) {
        if (driver) driver->reportFailure(f.text);
        else std::cerr << "play: FAILED: " << f.text << "\n";
        return 1;
    }
    std::cout << "play: every step passed" << std::endl;
    return 0;
}
