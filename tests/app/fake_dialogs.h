/*
 * Stands in for the host's dialogs in tests. ask() and openFolderDialog() hand out scripted
 * answers from their queues in order and record what they were asked, while waitEvent and
 * flushKeyEvents only count their calls. Folder answers are delivered on their own threads, joined
 * by joinAll or the destructor, so a test joins them before reading what a callback changed. A
 * Never answer holds its callback until answerPendingLate.
 */
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/game_dir.h"

namespace velmora::testkit {

// Scripted answers for the host's boxes and folder dialog. A dialog answer is delivered
// from another thread, as a real dialog may; a missing answer never arrives.
class FakeDialogs : public debug::HostDialogs {
public:
    enum class DialogAnswer { Path, Cancel, Failure, Never };
    struct Dialog {
        DialogAnswer answer = DialogAnswer::Cancel;
        std::string path;
    };

    std::deque<int> buttons;  // answers of ask(); -1 when empty
    std::deque<Dialog> dialogs;
    bool quitWhileWaiting = false;

    std::vector<debug::QuestionBox> asked;
    std::vector<std::string> errors;
    std::vector<std::string> defaultLocations;
    int flushes = 0;
    int waits = 0;

    ~FakeDialogs() override { joinAll(); }

    void joinAll() {
        for (auto& t : threads_) t.join();
        threads_.clear();
    }

    int ask(SDL_Window*, const debug::QuestionBox& box) override {
        asked.push_back(box);
        if (buttons.empty()) return -1;
        const int b = buttons.front();
        buttons.pop_front();
        return b;
    }
    void showError(SDL_Window*, const std::string& text) override { errors.push_back(text); }
    void openFolderDialog(SDL_Window*, SDL_DialogFileCallback callback, void* userdata,
                          const char* defaultLocation) override {
        // A null default location is recorded as an empty string, so the list keeps one entry per
        // call.
        defaultLocations.push_back(defaultLocation ? defaultLocation : "");
        Dialog d;
        // With the queue empty, the default-constructed Dialog answers Cancel.
        if (!dialogs.empty()) {
            d = dialogs.front();
            dialogs.pop_front();
        }
        if (d.answer == DialogAnswer::Never) {
            pending_.push_back({callback, userdata});
            return;
        }
        // The lambda captures d by value, so the path's c_str() stays valid inside the thread
        // after the queue entry is gone.
        threads_.emplace_back([callback, userdata, d] {
            // Failure passes a null list, Cancel passes a list holding only the terminating null,
            // and Path passes one entry followed by the null.
            if (d.answer == DialogAnswer::Failure) {
                callback(userdata, nullptr, -1);
            } else if (d.answer == DialogAnswer::Cancel) {
                const char* none[] = {nullptr};
                callback(userdata, none, -1);
            } else {
                const char* list[] = {d.path.c_str(), nullptr};
                callback(userdata, list, -1);
            }
        });
    }
    debug::WaitOutcome waitEvent(int) override {
        ++waits;
        if (quitWhileWaiting) return debug::WaitOutcome::Quit;
        // Yielding gives the callback threads a chance to run between polls.
        std::this_thread::yield();
        return debug::WaitOutcome::Nothing;
    }
    void flushKeyEvents() override { ++flushes; }

    // Delivers the answers of dialogs that were left open (a late callback), as cancels.
    void answerPendingLate() {
        for (auto& p : pending_) {
            const char* none[] = {nullptr};
            p.first(p.second, none, -1);
        }
        pending_.clear();
    }

private:
    std::vector<std::thread> threads_;
    std::vector<std::pair<SDL_DialogFileCallback, void*>> pending_;
};

}  // namespace velmora::testkit
